#pragma once

#include "sim/flightplandelivery.h"
#include "sim/simnames.h"
#include "sim/simoperation.h"
#include "simtypes/aircraftdata.h"
#include "simtypes/remoteaircraft.h"
#include "simtypes/simtype.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class BridgeServer;
class ISimBackend;
struct WeatherInjection;

// The aircraft the pages act on, as they show it: this simulator's record, or the target
// student's record as its agent reported it (a page shows "--" for what an agent does not report:
// a radio it sent as 0, the fuel tanks, payload stations and type names it never sends).
struct ActedOnAircraft
{
    bool isAgent = false;
    // The simulator is connected, or the agent has reported its aircraft.
    bool known = false;
    AircraftData local;   // with no target
    RemoteAircraft agent; // with a target
};

// The one way pages and services reach an aircraft, and the only holder of the simulator link:
// with no target, the simulator on this computer through the current back-end; with a target
// agent, that agent's aircraft through the agent encoder's commands on the agent server (the local
// simulator is then left alone). Payload and failures always act on this computer's simulator.
// Neither the back-end nor the agent server is owned. GUI thread only.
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
    // This computer's simulator came up, went down or was replaced.
    void localLinkChanged();

private:
    // The local back-end when one is set and connected, else null.
    ISimBackend* connectedBackend() const;
    bool hasRemoteTarget() const;
    // Sends one of the agent encoder's commands to the target agent; false without a target
    // agent server.
    bool sendToTarget(const QString& action, const QMap<QString, QVariant>& params);
    bool writeXPlaneWeather(ISimBackend* backend, const WeatherInjection& weather);
    FlightPlanSent writePlanLocally(ISimBackend* backend, const FlightPlanDelivery& plan);

    QPointer<ISimBackend> m_backend;
    BridgeServer* m_bridgeServer = nullptr;
    QString m_target;
    quint64 m_localLinkSerial = 0;
};
