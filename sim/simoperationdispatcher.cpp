#include "sim/simoperationdispatcher.h"

#include "sim/bridgeserver.h"
#include "sim/isimbackend.h"
#include "sim/simroads_p.h"

using simroads::AgentRoad;
using simroads::LocalRoad;

SimOperationDispatcher::SimOperationDispatcher(QObject* parent)
    : QObject(parent)
    , m_local(std::make_shared<LocalRoad>())
{
}

SimOperationDispatcher::~SimOperationDispatcher() = default;

void SimOperationDispatcher::setLocalBackend(ISimBackend* backend)
{
    ISimBackend* previous = m_local->backend();
    if (backend == previous)
        return;
    if (previous)
        QObject::disconnect(previous, nullptr, this, nullptr);
    m_local->setBackend(backend);
    ++m_localLinkSerial;
    if (backend) {
        QObject::connect(backend, &ISimBackend::connected, this, &SimOperationDispatcher::localLinkChanged);
        QObject::connect(backend, &ISimBackend::disconnected, this, &SimOperationDispatcher::localLinkChanged);
    }
    emit localLinkChanged();
}

const ISimBackend* SimOperationDispatcher::localBackend() const
{
    return m_local->backend();
}

// The roads handed out before keep the server they were made with.
void SimOperationDispatcher::setBridgeServer(BridgeServer* server)
{
    if (m_bridgeServer)
        disconnect(m_bridgeServer, nullptr, this, nullptr);
    m_bridgeServer = server;
    m_agentRoads.clear();
    if (server) {
        connect(server, &BridgeServer::aircraftUpdated, this, [this](const RemoteAircraft& aircraft) {
            if (!m_target.isEmpty() && aircraft.agentId == m_target)
                emit chosenAgentUpdated(aircraft);
        });
    }
}

void SimOperationDispatcher::setTarget(const QString& agentId)
{
    if (agentId == m_target)
        return;
    m_target = agentId;
    emit targetChanged(agentId);
}

void SimOperationDispatcher::dropTarget(const QString& agentId)
{
    if (!agentId.isEmpty() && agentId == m_target)
        setTarget(QString());
}

QString SimOperationDispatcher::target() const
{
    return m_target;
}

std::shared_ptr<SimRoad> SimOperationDispatcher::road() const
{
    return m_target.isEmpty() ? localRoad() : agentRoad(m_target);
}

std::shared_ptr<SimRoad> SimOperationDispatcher::localRoad() const
{
    return m_local;
}

std::shared_ptr<SimRoad> SimOperationDispatcher::agentRoad(const QString& agentId) const
{
    if (agentId.isEmpty())
        return localRoad();
    std::shared_ptr<SimRoad>& road = m_agentRoads[agentId];
    if (!road)
        road = std::make_shared<AgentRoad>(m_bridgeServer.data(), agentId, m_local);
    return road;
}

QString SimOperationDispatcher::actingOn() const
{
    return road()->actingOn();
}

QString SimOperationDispatcher::actingLocally()
{
    return tr("始终作用于本机模拟器");
}

void SimOperationDispatcher::showActingOn(QObject* label)
{
    if (!label)
        return;
    label->setProperty("text", actingOn());
    // One link per label, however often a page hands its label over.
    disconnect(this, &SimOperationDispatcher::targetChanged, label, nullptr);
    connect(this, &SimOperationDispatcher::targetChanged, label,
            [this, label] { label->setProperty("text", actingOn()); });
}

bool SimOperationDispatcher::isConnected() const
{
    return road()->isConnected();
}

SimType SimOperationDispatcher::simType() const
{
    return road()->simType();
}

SimType SimOperationDispatcher::simTypeFromAgentText(const QString& text)
{
    const auto is = [&text](const char* name) {
        return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const auto startsWith = [&text](const char* prefix) {
        return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    if (is("X-Plane") || startsWith("xplane"))
        return XPlane12;
    if (is("MSFS") || startsWith("msfs"))
        return MSFS2020;
    if (is("P3D") || startsWith("p3d"))
        return P3D;
    if (is("FSX"))
        return FSX;
    return NoSim;
}

ActedOnAircraft SimOperationDispatcher::actedOn() const
{
    return road()->actedOn();
}

SimNames::Availability SimOperationDispatcher::availability(const SimOperation& op) const
{
    return road()->availability(op);
}

bool SimOperationDispatcher::localConnected() const
{
    return m_local->isConnected();
}

SimType SimOperationDispatcher::localSimType() const
{
    return m_local->simType();
}

AircraftData SimOperationDispatcher::localAircraft() const
{
    return m_local->actedOn().local;
}

bool SimOperationDispatcher::perform(const SimOperation& op)
{
    return road()->perform(op);
}

bool SimOperationDispatcher::performLocally(const SimOperation& op)
{
    return m_local->perform(op);
}

bool SimOperationDispatcher::performFuelLoad(const QList<SimOperation>& tanks)
{
    return road()->performFuelLoad(tanks);
}

bool SimOperationDispatcher::place(const SimPlacement& where)
{
    return road()->place(where);
}

bool SimOperationDispatcher::injectWeather(const WeatherInjection& weather)
{
    return road()->injectWeather(weather);
}

FlightPlanSent SimOperationDispatcher::sendFlightPlan(const FlightPlanDelivery& plan)
{
    return road()->sendFlightPlan(plan);
}

bool SimOperationDispatcher::directTo(const QString& waypoint)
{
    return road()->directTo(waypoint);
}
