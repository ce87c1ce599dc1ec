#pragma once

#include "instructor/alert.h"
#include "simtypes/remoteaircraft.h"
#include "simtypes/trafficregistry.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

class BridgeServer;
class QTimer;
class SectorManager;

// Watches the agents' aircraft and keeps the table of traffic alerts: pairs in conflict,
// deviations from an instructed heading or altitude, aircraft below the sector's minimum safe
// altitude and aircraft flying low. The check runs every 2 s once the first aircraft report has
// arrived; times come from platform::Clock. GUI thread only; the server and the sector manager
// are not owned and must outlive the engine or be replaced first.
//
// The aircraft are those of the traffic registry, read at each check. An agent whose record
// leaves the registry takes its alerts with it; its instructed heading and altitude stay, so a
// reconnecting agent is held to them again. A check reads the records in place, so no receiver of
// the engine's signals may change the registry from inside the signal.
class AlertEngine : public QObject
{
    Q_OBJECT
public:
    // What an agent was told; a negative value means no instruction of that kind.
    struct Target
    {
        double heading = -1; // degrees
        double altitude = -1; // ft
    };

    static constexpr int CheckIntervalMs = 2000;
    // Above ground, fixed: not the conflict band.
    static constexpr double LowAltitudeFt = 1000.0;

    explicit AlertEngine(QObject* parent = nullptr);

    // Reads the server's traffic registry (setTrafficRegistry).
    void setBridgeServer(BridgeServer* server);
    // The records the checks read; its changes start the check timer and clear a leaving agent's
    // alerts. Not owned; null leaves the engine without aircraft.
    void setTrafficRegistry(const TrafficRegistry* traffic);
    // Null turns the minimum-safe-altitude check off.
    void setSectorManager(SectorManager* manager);

    // Limits; they take effect at the next check.
    void setConflictDistanceNm(double nm);
    void setConflictAltitudeFt(double ft);
    void setDeviationHdgDeg(double deg);
    void setDeviationAltFt(double ft);
    void setMsaEnabled(bool on);

    // Great-circle distance between two points given in degrees, latitude first.
    double haversineNm(double lat1, double lon1, double lat2, double lon2) const;

    void setTargetHeading(const QString& agentId, double headingDeg);
    void setTargetAltitude(const QString& agentId, double altitudeFt);
    void clearTarget(const QString& agentId);

    // Every alert in ascending id order, acknowledged ones included.
    QList<Alert> activeAlerts() const;
    // Unknown ids do nothing; a known one is marked and alertsUpdated follows at once.
    void acknowledgeAlert(const QString& alertId);

public Q_SLOTS:
    void onCheckTimer();

Q_SIGNALS:
    void alertTriggered(const Alert& alert);
    void alertCleared(const QString& alertId);
    void alertsUpdated(const QList<Alert>& alerts);

private:
    // What a refreshed alert's text shows: callsigns and numbers as they are printed (a level or
    // a number of feet as its whole part, a distance in the tenths its text rounds to). Equal
    // values make equal text, so a refresh that finds them unchanged makes no text.
    struct Shown
    {
        QString first;
        QString second;
        double numbers[3] = {0.0, 0.0, 0.0};

        bool operator==(const Shown& other) const
        {
            return numbers[0] == other.numbers[0] && numbers[1] == other.numbers[1]
                && numbers[2] == other.numbers[2] && first == other.first && second == other.second;
        }
    };
    // One alert of the table, with the check that last found its condition and what its text
    // was last made from.
    struct Held
    {
        Alert alert;
        quint64 foundIn = 0;
        Shown shown;
    };

    static QString pairKey(const QString& first, const QString& second);
    const QMap<QString, RemoteAircraft>& records() const;
    void onTrafficChanged();
    // Clears every alert that names agents whose records left.
    void onTrafficRemoved(const QStringList& agentIds);

    void checkConflicts();
    // Whether the conflict `key` names two cached agents of which one has no usable position.
    bool unjudgedPair(const QString& key) const;
    void checkDeviations();
    void checkMsa();
    void checkLowAltitude();

    // The id of the agent's alert of that kind, and of the pair's conflict, built in one buffer
    // kept between calls: valid until the next call, and a look-up with it allocates nothing.
    const QString& alertId(const QString& prefix, const QString& agentId);
    const QString& conflictId(const QString& first, const QString& second);
    Held* find(const QString& alertId);
    // `alert` carries every field but the times and the flag; `shown` is what its text shows.
    void raise(Alert alert, const Shown& shown);
    // Raises the alert that `make` builds, or when one of that id is held renews its time, and
    // its text (`text()`) when what it shows changed.
    template <typename Make, typename Text>
    void raiseOrRefresh(const QString& alertId, const Shown& shown, Make&& make, Text&& text);
    // Raises the alert that `make` builds unless one of that id is held: these kinds keep what
    // they showed when raised.
    template <typename Make>
    void raiseOnce(const QString& alertId, Make&& make);
    // Removes the alert when the table holds it.
    void clear(const QString& alertId);
    static Alert agentAlert(const RemoteAircraft& aircraft, const QString& prefix, int severity,
                            const QString& type, const QString& message);

    QPointer<const TrafficRegistry> m_traffic;
    QTimer* m_checkTimer = nullptr;
    // The table in ascending id order, as activeAlerts() lists it. An element stays where it is
    // until it is erased, so the index below may point at it.
    std::map<QString, Held> m_alerts;
    // The same alerts by id: the checks look up one per aircraft and kind and one per pair.
    QHash<QString, Held*> m_byId;
    QString m_idBuffer;
    // The records one check reads, in ascending agent id, gathered by its first step.
    std::vector<const RemoteAircraft*> m_aircraft;
    // Checks begun, numbering each for Held::foundIn; the clock read once at the start of each,
    // the time of every alert it raises or renews.
    quint64 m_checks = 0;
    qint64 m_now = 0;
    double m_conflictDistanceNm = 5.0;
    double m_conflictAltitudeFt = 1000.0;
    double m_deviationHdgDeg = 15.0;
    double m_deviationAltFt = 300.0;
    bool m_msaEnabled = true;
    SectorManager* m_sectorManager = nullptr;
    QMap<QString, Target> m_targets;
};
