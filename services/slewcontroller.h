#pragma once

#include "core/units.h"

#include <QObject>
#include <QPointer>
#include <QString>

class SimOperationDispatcher;
struct RemoteAircraft;

// Moves the aircraft in small steps by placing it anew each time, on the target agent when the
// dispatcher has one, else in this computer's simulator. It keeps the position it last placed the
// aircraft at, so that a burst of steps builds on itself without reading the simulator back; that
// copy belongs to the route it was read for and goes stale after StaleAfterMs, so a step never
// moves one aircraft to where another stood or to where this one stood long ago. Steps need this
// computer's simulator link even when an agent is the target; a student whose agent has not
// reported where it is gets no step, and the refusal says why. GUI thread only.
class SlewController : public QObject
{
    Q_OBJECT
public:
    static constexpr double FeetPerNm = units::FeetPerNauticalMile;
    static constexpr double NmPerDegreeLatitude = 60.0;
    static constexpr qint64 StaleAfterMs = 5000;

    explicit SlewController(QObject* parent = nullptr);
    ~SlewController() override;

    void enable();
    void disable();
    bool isEnabled() const { return m_enabled; }

    // Reads the position from the route when the kept one is missing, stale or from another route.
    void ensureTarget();
    // Degrees, degrees, feet, degrees; always in the air.
    void slewTo(double lat, double lon, double altFt, double hdg);

    void moveForward(double feet);     // negative = backwards
    void moveRight(double feet);       // negative = to the left
    void moveUp(double feet);          // negative = down
    void rotateRight(double degrees);  // negative = to the left
    void pitchUp(double degrees);      // no effect

    // A kept position for the aircraft the dispatcher acts on now.
    bool hasTarget() const;
    double targetLat() const { return m_targetLat; }
    double targetLon() const { return m_targetLon; }
    double targetAlt() const { return m_targetAlt; }
    double targetHeading() const { return m_targetHeading; }

    // Written by whoever hands the dispatcher around; not owned.
    QPointer<SimOperationDispatcher> dispatcher;

Q_SIGNALS:
    void slewEnabled();
    void slewDisabled();
    void positionUpdated(double lat, double lon, double alt, double hdg);
    // A step that was not taken, with the reason for the user (a student's position unknown).
    void slewRefused(const QString& reason);

private:
    // Whose position a kept one would be: the target agent's id, or this computer's link by its
    // serial (a replaced link drops the kept position).
    QString route() const;
    bool localConnected() const;
    // What of a student's position its agent has not reported, as the refusal says it; empty
    // when every part is known.
    static QString unreported(const RemoteAircraft& aircraft);
    // One step along the bearing (degrees) from the kept position.
    void moveAlong(double bearingOffsetDeg, double feet);
    // Hands a step's result on, kept on the globe; a result that is no number is dropped.
    void stepTo(double lat, double lon, double altFt, double hdg);
    bool prepareStep();
    void remember(double lat, double lon, double altFt, double hdg);

    bool m_enabled = false;
    double m_targetLat = 0.0;
    double m_targetLon = 0.0;
    double m_targetAlt = 0.0;
    double m_targetHeading = 0.0;
    bool m_targetValid = false;
    // Whose position the kept one is (the agent id, empty for this computer) and when it was
    // last written, on the platform clock.
    QString m_targetRoute;
    qint64 m_targetWrittenAt = 0;
};
