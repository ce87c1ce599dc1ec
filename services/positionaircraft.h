#pragma once

#include "core/units.h"

#include "core/geo.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class NavDataProvider;
class SimOperationDispatcher;

// A computed placement: degrees, degrees, feet above mean sea level, degrees.
struct PositionResult
{
    double lat = 0.0;
    double lon = 0.0;
    double alt = 0.0;
    double hdg = 0.0;
};

// Places an aircraft on a runway end, on final, in the traffic pattern, on vectors, at a parking
// position or at free coordinates. The point is worked out on a sphere and then goes to the target
// agent when the dispatcher has one, else to this computer's simulator. Every placement ends with
// exactly one of positionSet and positionFailed; their texts are fixed and not translated, since
// the pages show them as the simulator link's own messages. GUI thread only.
class PositionAircraft : public QObject
{
    Q_OBJECT
public:
    static constexpr double EarthRadiusNm = geo::EarthRadiusNm;
    static constexpr double FeetPerNmOnApproach = 318.0;
    static constexpr double MinFinalHeightFt = 500.0;
    static constexpr double MinVectorsHeightFt = 1000.0;
    static constexpr double VectorsOffsetNm = 2.0;
    static constexpr double PatternLegOffsetNm = 0.5;

    explicit PositionAircraft(QObject* parent = nullptr);
    ~PositionAircraft() override;

    // Not owned; used for parking positions only.
    void setNavDataProvider(NavDataProvider* provider);

    // Written by whoever hands the dispatcher around; not owned.
    QPointer<SimOperationDispatcher> dispatcher;

    void positionAtRunway(const QString& icao, double lat, double lon, double heading,
                          double altitudeFt);
    void positionAt(double lat, double lon, double altitudeFt, double heading);
    void positionAtFinal(const QString& icao, double lat, double lon, double runwayHeading,
                         double fieldElevationFt, double distanceNm, double extraHeightFt);
    void positionAtPattern(const QString& icao, double lat, double lon, double runwayHeading,
                           double fieldElevationFt, const QString& leg, double patternHeightFt,
                           double distanceNm);
    void positionAtVectors(const QString& icao, double lat, double lon, double runwayHeading,
                           double fieldElevationFt, const QString& side, double distanceNm,
                           double interceptAngle);
    // Refused without this computer's simulator link, also when an agent is the target (the
    // placement itself then goes to the agent).
    void positionAtGate(const QString& icao, const QString& parkingName);

    // Initial great-circle bearing from point 1 to point 2, degrees in [0, 360).
    static double bearing(double lat1, double lon1, double lat2, double lon2);
    // The point reached from (lat, lon) along the bearing over the distance; longitude in [-180, 180).
    static void destination(double lat, double lon, double bearingDeg, double distanceNm,
                            double& latOut, double& lonOut);

    PositionResult calcFinalPosition(double lat, double lon, double runwayHeading,
                                     double fieldElevationFt, double distanceNm,
                                     double extraHeightFt) const;
    PositionResult calcVectorsPosition(double lat, double lon, double runwayHeading,
                                       double fieldElevationFt, const QString& side,
                                       double distanceNm, double interceptAngle) const;
    PositionResult calcPatternPosition(double lat, double lon, double runwayHeading,
                                       double fieldElevationFt, const QString& leg,
                                       double patternHeightFt, double distanceNm) const;

Q_SIGNALS:
    void positionSet(const QString& message);
    void positionFailed(const QString& message);

private:
    // Hands one computed placement to the dispatcher; refused when it went nowhere.
    // An agentAltitude given replaces the altitude in the agent's command only.
    void place(const QString& kind, const PositionResult& target, bool onGround, int speed,
               const QString& message, const QVariant& agentAltitude = QVariant());
    QPointer<NavDataProvider> m_navData;
};
