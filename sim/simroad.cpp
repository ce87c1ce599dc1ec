/*
 * Carries one set of typed simulator operations to either of two places: the back-end on this
 * computer, or a student's agent reached through the agent server. The local writes go through
 * connected(), so a missing or disconnected back-end turns them into a refusal. On the agent's
 * side operations are encoded as commands and leave through send(), except failures and payload,
 * which go to the local road it shares. Both sides hold their back-end or server weakly and test
 * it on use, so a road may be kept after either is gone.
 */
#include "sim/simroad.h"
#include "sim/simroads_p.h"

#include "core/units.h"
#include "sim/agentoperations.h"
#include "sim/agentprotocol.h"
#include "sim/bridgeserver.h"
#include "sim/isimbackend.h"
#include "sim/simoperationdispatcher.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// What acts on this computer's simulator whatever the aircraft chosen.
bool alwaysLocal(const SimOperation& op)
{
    // availability() and perform() of an agent's road both ask this, so a control is judged by the
    // same simulator that will act on it.
    return op.kind == SimOperation::Failure || op.kind == SimOperation::PayloadStation
        || op.kind == SimOperation::PayloadTotal;
}

} // namespace

SimRoad::~SimRoad() = default;

// ---- this computer's simulator

void simroads::LocalRoad::setBackend(ISimBackend* backend)
{
    // Setting another back-end redirects everyone who already holds this road. The road does not
    // own it, and null is allowed.
    m_backend = backend;
}

ISimBackend* simroads::LocalRoad::backend() const
{
    return m_backend.data();
}

ISimBackend* simroads::LocalRoad::connected() const
{
    return m_backend && m_backend->isConnected() ? m_backend.data() : nullptr;
}

QString simroads::LocalRoad::actingOn() const
{
    return QCoreApplication::translate("SimOperationDispatcher", "作用于：本机模拟器");
}

bool simroads::LocalRoad::isConnected() const
{
    return connected() != nullptr;
}

// Still names the back-end's type while the link is down; availability() is the one that insists
// on a connection.
SimType simroads::LocalRoad::simType() const
{
    return m_backend ? m_backend->simType() : NoSim;
}

// A link that is down tells nothing of the simulator that will answer next (X-Plane 11 or 12 is
// only known from its reply).
SimNames::Availability simroads::LocalRoad::availability(const SimOperation& op) const
{
    return isConnected() ? SimNames::availability(simType(), op) : SimNames::Availability::NoSimulator;
}

ActedOnAircraft simroads::LocalRoad::actedOn() const
{
    ActedOnAircraft acted;
    acted.known = isConnected();
    // The back-end's record is copied even while it is disconnected; known, set above, tells the
    // two cases apart.
    if (m_backend)
        acted.local = m_backend->aircraftData();
    return acted;
}

bool simroads::LocalRoad::perform(const SimOperation& op)
{
    ISimBackend* backend = connected();
    return backend && backend->perform(op);
}

bool simroads::LocalRoad::performFuelLoad(const QList<SimOperation>& tanks)
{
    ISimBackend* backend = connected();
    if (!backend)
        return false;
    bool all = true;
    // perform() stands left of && so that a failed tank does not stop the ones after it: with
    // results true, false, true all three are attempted and the load reports false.
    for (const SimOperation& op : tanks)
        all = backend->perform(op) && all;
    return all;
}

bool simroads::LocalRoad::place(const SimPlacement& where)
{
    ISimBackend* backend = connected();
    if (!backend)
        return false;
    // The placement is in feet and the back-end takes metres, so 1000 ft goes in as 304.8. The two
    // zeros are pitch and bank: the aircraft is put down level.
    backend->setPosition(where.lat, where.lon, where.altFt * units::MetresPerFoot, 0.0, 0.0, where.headingDeg,
                         where.onGround, double(where.speedKt));
    return true;
}

bool simroads::LocalRoad::injectWeather(const WeatherInjection& weather)
{
    ISimBackend* backend = connected();
    return backend && backend->writeWeather(weather);
}

FlightPlanSent simroads::LocalRoad::sendFlightPlan(const FlightPlanDelivery& plan)
{
    ISimBackend* backend = connected();
    return backend ? backend->writeFlightPlan(plan) : FlightPlanSent();
}

bool simroads::LocalRoad::directTo(const QString&)
{
    return false;
}

bool simroads::LocalRoad::performStored(const AgentOperations::Command&)
{
    return false;
}

// ---- a student's aircraft

simroads::AgentRoad::AgentRoad(BridgeServer* server, const QString& agentId, std::shared_ptr<SimRoad> local)
    : m_server(server)
    , m_agentId(agentId)
    , m_local(std::move(local))
{
}

QString simroads::AgentRoad::actingOn() const
{
    QString callsign;
    if (m_server) {
        const QList<AgentConnection> agents = m_server->connections();
        for (const AgentConnection& agent : agents) {
            if (agent.agentId == m_agentId)
                callsign = agent.callsign;
        }
    }
    return QCoreApplication::translate("SimOperationDispatcher", "作用于：学员 %1 的飞机（代理）")
        .arg(callsign.isEmpty() ? m_agentId : callsign);
}

bool simroads::AgentRoad::isConnected() const
{
    // A record counts only when it carries this agent's id, so a blank one reads as not connected.
    return m_server && m_server->aircraft(m_agentId).agentId == m_agentId;
}

SimType simroads::AgentRoad::simType() const
{
    if (!m_server)
        return NoSim;
    const QList<AgentConnection> agents = m_server->connections();
    for (const AgentConnection& agent : agents) {
        if (agent.agentId == m_agentId)
            return SimOperationDispatcher::simTypeFromAgentText(agent.sim);
    }
    return NoSim;
}

SimNames::Availability simroads::AgentRoad::availability(const SimOperation& op) const
{
    if (alwaysLocal(op))
        return m_local->availability(op);
    AgentOperations::Command command;
    // Only the success of the encoding matters here and the command is thrown away. perform()
    // encodes in the same way, so for the same simulator type the two agree.
    return AgentOperations::encode(op, simType(), &command) ? SimNames::Availability::Available
                                                             : SimNames::Availability::NotPublished;
}

ActedOnAircraft simroads::AgentRoad::actedOn() const
{
    ActedOnAircraft acted;
    acted.isAgent = true;
    if (m_server) {
        acted.agent = m_server->aircraft(m_agentId);
        acted.known = acted.agent.agentId == m_agentId;
    }
    if (!acted.known) {
        // Starting from a blank record keeps stray values off the page, while the id put back
        // below still tells which student is meant.
        acted.agent = RemoteAircraft();
        acted.agent.agentId = m_agentId;
    }
    return acted;
}

bool simroads::AgentRoad::send(const AgentOperations::Command& command)
{
    if (!m_server)
        return false;
    m_server->sendToAgent(m_agentId,
                          AgentProtocol::commandMessage(AgentProtocol::newRequestId(), command.action, command.params));
    qDebug().noquote() << "[Dispatcher] Command sent to" << m_agentId << ":" << command.action;
    // True says that the message was passed to the server; the agent's answer is not waited for.
    return true;
}

bool simroads::AgentRoad::perform(const SimOperation& op)
{
    if (alwaysLocal(op))
        return m_local->perform(op);
    AgentOperations::Command command;
    return AgentOperations::encode(op, simType(), &command) && send(command);
}

bool simroads::AgentRoad::performFuelLoad(const QList<SimOperation>& tanks)
{
    return send(AgentOperations::encodeFuelLoad(tanks));
}

bool simroads::AgentRoad::place(const SimPlacement& where)
{
    return send(AgentOperations::placement(where));
}

bool simroads::AgentRoad::injectWeather(const WeatherInjection& weather)
{
    return send(AgentOperations::weather(weather));
}

// The agent is told the plan's name and loads it from its own folder: no file is written here.
FlightPlanSent simroads::AgentRoad::sendFlightPlan(const FlightPlanDelivery& plan)
{
    // The outcome keeps its default unless the command was passed on; the simulator type is filled
    // in either way.
    FlightPlanSent sent;
    if (send(AgentOperations::loadPlan(plan.agentPlanName())))
        sent.outcome = FlightPlanSent::SentToAgent;
    sent.simType = simType();
    return sent;
}

bool simroads::AgentRoad::directTo(const QString& waypoint)
{
    return send(AgentOperations::direct(waypoint));
}

bool simroads::AgentRoad::performStored(const AgentOperations::Command& command)
{
    return send(command);
}
