#pragma once

#include "sim/flightplandelivery.h"
#include "sim/simnames.h"
#include "sim/simoperation.h"
#include "sim/simroad.h"
#include "simtypes/aircraftdata.h"
#include "simtypes/remoteaircraft.h"
#include "simtypes/simtype.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QString>

#include <memory>

class BridgeServer;
class ISimBackend;
namespace simroads {
class LocalRoad;
}
struct WeatherInjection;

// The one way pages and services reach an aircraft, and the only holder of the simulator link. It
// hands out roads (sim/simroad.h): this computer's simulator through the current back-end, and one
// per student's agent on the agent server. The chosen aircraft (the target) picks the current
// road, which the pages act on and show; an action that lasts takes a road when it starts and keeps
// it. The operations below go along the current road. Payload and failures always act on this
// computer's simulator. Neither the back-end nor the agent server is owned. GUI thread only.
class SimOperationDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit SimOperationDispatcher(QObject* parent = nullptr);
    ~SimOperationDispatcher() override;

    void setLocalBackend(ISimBackend* backend);
    // The local back-end as handed over, connected or not; read-only, since every write goes
    // through the operations below.
    const ISimBackend* localBackend() const;
    void setBridgeServer(BridgeServer* server);

    QString target() const;
    // The road to the chosen aircraft, to this computer's simulator, or to one student's aircraft
    // (the same road for the same agent while this dispatcher lives).
    std::shared_ptr<SimRoad> road() const;
    std::shared_ptr<SimRoad> localRoad() const;
    std::shared_ptr<SimRoad> agentRoad(const QString& agentId) const;
    // Which aircraft the pages' actions reach, for the line they show beside their controls: this
    // simulator, or the target student's aircraft by callsign (the agent id while none is known).
    QString actingOn() const;
    // Keeps `label`'s "text" property on actingOn() from now on; the link ends with the label, and
    // showing on the same label again keeps one link.
    void showActingOn(QObject* label);
    // The line beside controls that act on this simulator whatever the target.
    static QString actingLocally();
    // Whether the aircraft acted on is reachable, and which simulator it runs.
    bool isConnected() const;
    SimType simType() const;
    // Whether `op` can be done on the aircraft it would reach: an agent takes what the agent
    // encoder has a command for, this simulator what its name table publishes (nothing is known
    // of it while its link is down).
    SimNames::Availability availability(const SimOperation& op) const;
    // The record of the aircraft acted on (see ActedOnAircraft).
    ActedOnAircraft actedOn() const;

    // This computer's simulator, for what always acts on it (payload, failures).
    bool localConnected() const;
    SimType localSimType() const;
    AircraftData localAircraft() const;
    // Changes whenever this computer's simulator link is replaced, so that what was read from
    // one link is not taken for another's.
    quint64 localLinkSerial() const { return m_localLinkSerial; }

    // A typed operation: with a target, the agent encoder's command for it (when agents take it);
    // otherwise the connected local back-end in its simulator's names. Payload and failure
    // operations go to the local back-end whatever the target. False when it went nowhere: no
    // target agent server, no connected back-end, or no way on that simulator.
    bool perform(const SimOperation& op);
    // The same on this computer's simulator whatever the target: what acts locally by its nature
    // (payload, failures, the fuel manager's freeze).
    bool performLocally(const SimOperation& op);
    // A whole fuel load (fuel tank operations): a target agent takes it as one command, the local
    // simulator tank by tank. False when it went nowhere or a tank found no way.
    bool performFuelLoad(const QList<SimOperation>& tanks);
    // Places the aircraft; false when it went nowhere.
    bool place(const SimPlacement& where);
    // Writes weather: X-Plane field by field, the other simulators as one observation text, an
    // agent as one command. False when it went nowhere.
    bool injectWeather(const WeatherInjection& weather);
    // Sends a flight plan: a target agent gets its name to load from its own folder (no file is
    // written here); this computer's simulator gets the file in its own plan folder.
    FlightPlanSent sendFlightPlan(const FlightPlanDelivery& plan);
    // Straight to a waypoint; only agents take it. False when no target agent was reached.
    bool directTo(const QString& waypoint);

    // The simulator type an agent's free simulator text stands for (NoSim when unknown).
    static SimType simTypeFromAgentText(const QString& text);

public Q_SLOTS:
    void setTarget(const QString& agentId);
    // Back to this computer's simulator when the target is `agentId` (an agent that left).
    void dropTarget(const QString& agentId);

Q_SIGNALS:
    void targetChanged(const QString& agentId);
    // A record of the chosen student's aircraft arrived.
    void chosenAgentUpdated(const RemoteAircraft& aircraft);
    // This computer's simulator came up, went down or was replaced.
    void localLinkChanged();

private:
    std::shared_ptr<simroads::LocalRoad> m_local;
    QPointer<BridgeServer> m_bridgeServer;
    mutable QHash<QString, std::shared_ptr<SimRoad>> m_agentRoads;
    QString m_target;
    quint64 m_localLinkSerial = 0;
};
