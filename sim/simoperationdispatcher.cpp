/*
 * Carries typed operations, placements, weather, fuel loads and flight plans to one aircraft: this
 * computer's simulator while m_target is empty, otherwise the agent whose id it holds. The agent
 * branch has AgentOperations turn the request into an action with parameters, which sendToTarget
 * passes to the agent server; the local branch goes through connectedBackend, which yields nothing
 * while the link is down. Failure and payload operations skip the target check and stay local.
 * Queries such as isConnected, simType, actedOn and availability branch on the same m_target, so
 * what they report follows the aircraft that the next action would reach.
 */
#include "sim/simoperationdispatcher.h"

#include "sim/bridgeserver.h"
#include "sim/agentoperations.h"
#include "sim/agentprotocol.h"
#include "sim/isimbackend.h"
#include "sim/simnames.h"
#include "sim/weatherinjection.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "core/units.h"

#include <QDebug>
#include <QDir>

#include <algorithm>

namespace {

constexpr double MetresPerFoot = units::MetresPerFoot;

// What acts on this computer's simulator whatever the target.
bool alwaysLocal(const SimOperation& op)
{
    // Both availability() and perform() ask this, so a control is enabled by the same simulator
    // that will receive its operation.
    return op.kind == SimOperation::Failure || op.kind == SimOperation::PayloadStation
        || op.kind == SimOperation::PayloadTotal;
}

} // namespace

SimOperationDispatcher::SimOperationDispatcher(QObject* parent)
    : QObject(parent)
{
}

SimOperationDispatcher::~SimOperationDispatcher() = default;

void SimOperationDispatcher::setLocalBackend(ISimBackend* backend)
{
    // Handing over the same back-end again must change nothing: going on would raise the serial
    // and announce a replaced link although the link is still the same.
    if (backend == m_backend)
        return;
    // Cuts the links from the old back-end to this object only; otherwise its later connects and
    // disconnects would still be announced as the current link's.
    if (m_backend)
        QObject::disconnect(m_backend, nullptr, this, nullptr);
    m_backend = backend;
    // Raised before localLinkChanged goes out, so a slot that compares serials already sees the
    // new one. It also rises when the back-end is taken away (null).
    ++m_localLinkSerial;
    if (backend) {
        QObject::connect(backend, &ISimBackend::connected, this, &SimOperationDispatcher::localLinkChanged);
        QObject::connect(backend, &ISimBackend::disconnected, this, &SimOperationDispatcher::localLinkChanged);
    }
    emit localLinkChanged();
}

const ISimBackend* SimOperationDispatcher::localBackend() const
{
    return m_backend.data();
}

void SimOperationDispatcher::setBridgeServer(BridgeServer* server)
{
    m_bridgeServer = server;
}

void SimOperationDispatcher::setTarget(const QString& agentId)
{
    if (agentId == m_target)
        return;
    // Stored before the signal, because slots such as the one in showActingOn read m_target
    // through actingOn().
    m_target = agentId;
    emit targetChanged(agentId);
}

void SimOperationDispatcher::dropTarget(const QString& agentId)
{
    // The departure of an agent that is not the chosen one leaves the target alone.
    if (!agentId.isEmpty() && agentId == m_target)
        setTarget(QString());
}

QString SimOperationDispatcher::target() const
{
    return m_target;
}

QString SimOperationDispatcher::actingOn() const
{
    if (m_target.isEmpty())
        return tr("作用于：本机模拟器");
    // Stays empty without a server, when the target is not among the connections, or when its
    // entry has no callsign; the line then shows the agent id instead.
    QString callsign;
    if (m_bridgeServer) {
        const QList<AgentConnection> agents = m_bridgeServer->connections();
        for (const AgentConnection& agent : agents) {
            if (agent.agentId == m_target)
                callsign = agent.callsign;
        }
    }
    return tr("作用于：学员 %1 的飞机（代理）").arg(callsign.isEmpty() ? m_target : callsign);
}

QString SimOperationDispatcher::actingLocally()
{
    return tr("始终作用于本机模拟器");
}

void SimOperationDispatcher::showActingOn(QObject* label)
{
    if (!label)
        return;
    // Set once here, since the link below only acts on later target changes.
    label->setProperty("text", actingOn());
    // Pages hand their dispatcher over again on every back-end change: one link per label.
    disconnect(this, &SimOperationDispatcher::targetChanged, label, nullptr);
    // The label is the connection's context object, so the link ends when the label is destroyed
    // and the lambda never runs with a dangling pointer.
    connect(this, &SimOperationDispatcher::targetChanged, label,
            [this, label] { label->setProperty("text", actingOn()); });
}

bool SimOperationDispatcher::isConnected() const
{
    if (m_target.isEmpty())
        return localConnected();
    // An agent counts as reachable only when the server's aircraft record carries its id; being
    // listed among the connections is not enough.
    return m_bridgeServer && m_bridgeServer->aircraft(m_target).agentId == m_target;
}

SimType SimOperationDispatcher::simType() const
{
    if (m_target.isEmpty())
        return localSimType();
    if (!m_bridgeServer)
        return NoSim;
    const QList<AgentConnection> agents = m_bridgeServer->connections();
    for (const AgentConnection& agent : agents) {
        if (agent.agentId == m_target)
            return simTypeFromAgentText(agent.sim);
    }
    return NoSim;
}

SimType SimOperationDispatcher::simTypeFromAgentText(const QString& text)
{
    const auto is = [&text](const char* name) {
        return text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const auto startsWith = [&text](const char* prefix) {
        return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    // Case is ignored throughout. "XPlane11" and "x-plane" both give XPlane12, and "msfs2024"
    // gives MSFS2020; the hyphenated spelling and "FSX" have to match as a whole, and whatever
    // fits no test is NoSim.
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
    ActedOnAircraft acted;
    if (m_target.isEmpty()) {
        // The record is filled in from the back-end even while the link is down; `known` tells the
        // caller whether it stands for a connected simulator.
        acted.known = localConnected();
        if (m_backend)
            acted.local = m_backend->aircraftData();
        return acted;
    }
    acted.isAgent = true;
    if (m_bridgeServer) {
        acted.agent = m_bridgeServer->aircraft(m_target);
        acted.known = acted.agent.agentId == m_target;
    }
    // A record that does not bear the target's id is replaced by a blank one holding just that id,
    // so callers can still tell which agent was chosen without showing another's data.
    if (!acted.known) {
        acted.agent = RemoteAircraft();
        acted.agent.agentId = m_target;
    }
    return acted;
}

SimNames::Availability SimOperationDispatcher::availability(const SimOperation& op) const
{
    // A link that is down tells nothing of the simulator that will answer next (X-Plane 11 or
    // 12 is only known from its reply).
    if (m_target.isEmpty() || alwaysLocal(op))
        return localConnected() ? SimNames::availability(localSimType(), op) : SimNames::Availability::NoSimulator;
    // The encoded command is thrown away; only whether encoding works matters, and perform() makes
    // the same call. The agent's link is not tested here, so this branch answers Available or
    // NotPublished, never NoSimulator.
    AgentOperations::Command command;
    return AgentOperations::encode(op, simType(), &command) ? SimNames::Availability::Available
                                                             : SimNames::Availability::NotPublished;
}

bool SimOperationDispatcher::localConnected() const
{
    return m_backend && m_backend->isConnected();
}

SimType SimOperationDispatcher::localSimType() const
{
    return m_backend ? m_backend->simType() : NoSim;
}

AircraftData SimOperationDispatcher::localAircraft() const
{
    return m_backend ? m_backend->aircraftData() : AircraftData();
}

bool SimOperationDispatcher::hasRemoteTarget() const
{
    return !m_target.isEmpty() && m_bridgeServer;
}

ISimBackend* SimOperationDispatcher::connectedBackend() const
{
    return localConnected() ? m_backend.data() : nullptr;
}

bool SimOperationDispatcher::sendToTarget(const QString& action, const QMap<QString, QVariant>& params)
{
    if (!hasRemoteTarget())
        return false;
    // True below means the command was handed to the agent server, not that the agent carried it
    // out. Each command gets a fresh request id, which is not kept here.
    m_bridgeServer->sendToAgent(
        m_target, AgentProtocol::commandMessage(AgentProtocol::newRequestId(), action, params));
    qDebug().noquote() << "[Dispatcher] Command sent to" << m_target << ":" << action;
    return true;
}

bool SimOperationDispatcher::perform(const SimOperation& op)
{
    // With a target set, an operation that cannot be encoded returns false and does not fall back
    // to the local simulator, which would change the wrong aircraft.
    if (!m_target.isEmpty() && !alwaysLocal(op)) {
        AgentOperations::Command command;
        if (!hasRemoteTarget() || !AgentOperations::encode(op, simType(), &command))
            return false;
        return sendToTarget(command.action, command.params);
    }
    return performLocally(op);
}

bool SimOperationDispatcher::performLocally(const SimOperation& op)
{
    ISimBackend* backend = connectedBackend();
    return backend && backend->perform(op);
}

bool SimOperationDispatcher::performFuelLoad(const QList<SimOperation>& tanks)
{
    if (!m_target.isEmpty()) {
        const AgentOperations::Command command = AgentOperations::encodeFuelLoad(tanks);
        return sendToTarget(command.action, command.params);
    }
    ISimBackend* backend = connectedBackend();
    if (!backend)
        return false;
    bool all = true;
    // perform() stands left of && on purpose: with the order reversed, the first tank that fails
    // would keep the remaining tanks from being written.
    for (const SimOperation& op : tanks)
        all = backend->perform(op) && all;
    return all;
}

bool SimOperationDispatcher::place(const SimPlacement& where)
{
    if (!m_target.isEmpty()) {
        const AgentOperations::Command command = AgentOperations::placement(where);
        return sendToTarget(command.action, command.params);
    }
    ISimBackend* backend = connectedBackend();
    if (!backend)
        return false;
    // The placement holds feet and the back-end takes metres: 1000 ft goes out as 304.8.
    backend->setPosition(where.lat, where.lon, where.altFt * MetresPerFoot, 0.0, 0.0, where.headingDeg,
                         where.onGround, double(where.speedKt));
    return true;
}

bool SimOperationDispatcher::injectWeather(const WeatherInjection& weather)
{
    if (!m_target.isEmpty()) {
        const AgentOperations::Command command = AgentOperations::weather(weather);
        return sendToTarget(command.action, command.params);
    }
    ISimBackend* backend = connectedBackend();
    if (!backend)
        return false;
    // Asked of the connected back-end itself, as the type decides between writing single fields
    // and handing over one observation text.
    const SimType type = backend->simType();
    if (type == XPlane11 || type == XPlane12)
        return writeXPlaneWeather(backend, weather);
    backend->setWeatherObservation(WeatherInjection::observationText(weather));
    return true;
}

// X-Plane takes the fields one by one, in the names and units of the running version (the
// back-end's table); cover is written in eighths, the gust as its gain over the wind. A known sky
// sets all three layers (those it does not name are cleared); an unknown one is not touched.
// Where the version publishes a way to take the weather at once, it is asked to, after the rest.
// The temperature datarefs of both versions, and X-Plane 11's dew point, hold sea-level values:
// the station's are reduced to sea level (X-Plane 12's dew point is its lowest level's own).
bool SimOperationDispatcher::writeXPlaneWeather(ISimBackend* backend, const WeatherInjection& weather)
{
    bool all = true;
    // Every write is attempted even after one has failed; `all` only remembers that something did
    // not go through.
    const auto write = [backend, &all](SimOperation::WeatherFields field, double value, int layer = 0) {
        all = backend->perform(SimOperation::weather(field, value, layer)) && all;
    };
    const auto seaLevel = [&weather](int celsius) {
        return WeatherInjection::seaLevelCelsius(celsius, weather.stationElevationFt);
    };
    write(SimOperation::WindDirection, weather.windDirection);
    write(SimOperation::WindSpeed, weather.windSpeed);
    // Wind 20 with gust 32 writes 12; a gust at or below the wind writes 0, never a negative gain.
    write(SimOperation::WindGust, weather.windGust > weather.windSpeed ? weather.windGust - weather.windSpeed : 0);
    write(SimOperation::Visibility, weather.visibility);
    write(SimOperation::Temperature, seaLevel(weather.temperature));
    write(SimOperation::DewPoint, backend->simType() == XPlane11 ? seaLevel(weather.dewPoint) : weather.dewPoint);
    write(SimOperation::SeaLevelPressure, weather.qnh);
    constexpr int Layers = 3;
    // With one reported cloud, layer 0 is written in full and layers 1 and 2 only get cover 0,
    // their base and tops staying as they were. Clouds after the third are ignored.
    for (int n = 0; n < Layers && !weather.keepClouds; ++n) {
        if (n >= weather.clouds.size()) {
            write(SimOperation::CloudCover, 0, n);
            continue;
        }
        const WeatherInjection::Cloud& cloud = weather.clouds[n];
        // A type that matches none of the names below counts as full cover, 8 eighths.
        double eighths = 8;
        if (cloud.type == QLatin1String("FEW"))
            eighths = 2;
        else if (cloud.type == QLatin1String("SCT"))
            eighths = 4;
        else if (cloud.type == QLatin1String("BKN"))
            eighths = 6;
        write(SimOperation::CloudCover, eighths, n);
        write(SimOperation::CloudBase, cloud.base, n);
        write(SimOperation::CloudTops, cloud.tops, n);
    }
    // Only whether there is precipitation counts: any positive amount is written as 0.7.
    write(SimOperation::Precipitation, weather.precipitation > 0 ? 0.7 : 0.0);
    write(SimOperation::Turbulence, weather.turbulence);
    const SimOperation applyNow = SimOperation::weather(SimOperation::ApplyNow, 1);
    // Asked first because a version without this operation would otherwise turn an otherwise
    // complete injection into a false result.
    if (SimNames::availability(backend->simType(), applyNow) == SimNames::Availability::Available)
        all = backend->perform(applyNow) && all;
    return all;
}

FlightPlanSent SimOperationDispatcher::sendFlightPlan(const FlightPlanDelivery& plan)
{
    if (!m_target.isEmpty()) {
        FlightPlanSent sent;
        const AgentOperations::Command command = AgentOperations::loadPlan(plan.agentPlanName());
        // If nothing was sent, the outcome keeps its default, while the simulator type is filled
        // in either way.
        if (sendToTarget(command.action, command.params))
            sent.outcome = FlightPlanSent::SentToAgent;
        sent.simType = simType();
        return sent;
    }
    ISimBackend* backend = connectedBackend();
    if (!backend)
        return {};
    return writePlanLocally(backend, plan);
}

// The simulators load only their own layout, from their own plan folder: Prepar3D and FSX are
// asked to load the file, MSFS and X-Plane offer no way from outside (the user opens it there).
FlightPlanSent SimOperationDispatcher::writePlanLocally(ISimBackend* backend, const FlightPlanDelivery& plan)
{
    FlightPlanSent sent;
    sent.simType = backend->simType();
    if (sent.simType == XPlane11 || sent.simType == XPlane12) {
        // The running back-end's own path goes first; the stored setting only fills in when that
        // is empty.
        QString directory = backend->simPath();
        if (directory.isEmpty())
            directory = appSettings().value(keys::XPlanePath).toString();
        if (directory.isEmpty()) {
            sent.outcome = FlightPlanSent::NoFolder;
            return sent;
        }
        QDir().mkpath(FlightPlanDelivery::xplanePlanFolder(directory));
        sent.path = plan.xplaneFmsPath(directory);
        // A plan without a writer function counts as WriteFailed, just like a writer that returns
        // false. The path stays in the result so the caller can name the file.
        sent.outcome = plan.writeFms && plan.writeFms(sent.path) ? FlightPlanSent::Exported : FlightPlanSent::WriteFailed;
        return sent;
    }
    const QString folder = FlightPlanDelivery::simulatorPlanFolder(sent.simType);
    if (folder.isEmpty()) {
        sent.outcome = FlightPlanSent::NoFolder;
        return sent;
    }
    QDir().mkpath(folder);
    sent.path = plan.simulatorPlnPath(folder);
    if (!plan.writeSimulatorPln || !plan.writeSimulatorPln(sent.path)) {
        sent.outcome = FlightPlanSent::WriteFailed;
        return sent;
    }
    // The file has to be written before the simulator is asked to open it. Loaded means the
    // request was made; the back-end's call gives no result that is checked here.
    if (sent.simType == P3D || sent.simType == FSX) {
        backend->loadFlightPlan(sent.path);
        sent.outcome = FlightPlanSent::Loaded;
    } else {
        sent.outcome = FlightPlanSent::Exported;
    }
    return sent;
}

bool SimOperationDispatcher::directTo(const QString& waypoint)
{
    // Without a target there is nobody to send to, so the local simulator is left untouched and
    // the caller gets false.
    if (m_target.isEmpty())
        return false;
    const AgentOperations::Command command = AgentOperations::direct(waypoint);
    return sendToTarget(command.action, command.params);
}
