#include "sim/simoperationdispatcher.h"

#include "sim/bridgeserver.h"
#include "sim/agentoperations.h"
#include "sim/agentprotocol.h"
#include "sim/isimbackend.h"
#include "sim/simnames.h"

#include <QDebug>
#include <QJsonArray>
#include <QtMath>

SimOperationDispatcher::SimOperationDispatcher(QObject* parent)
    : QObject(parent)
{
}

SimOperationDispatcher::~SimOperationDispatcher() = default;

void SimOperationDispatcher::setLocalBackend(ISimBackend* backend)
{
    m_backend = backend;
}

void SimOperationDispatcher::setBridgeServer(BridgeServer* server)
{
    m_bridgeServer = server;
}

void SimOperationDispatcher::setTarget(const QString& agentId)
{
    if (agentId == m_target)
        return;
    m_target = agentId;
    emit targetChanged(agentId);
}

QString SimOperationDispatcher::target() const
{
    return m_target;
}

QString SimOperationDispatcher::actingOn() const
{
    if (m_target.isEmpty())
        return tr("作用于：本机模拟器");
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

void SimOperationDispatcher::showActingOn(QObject* label)
{
    if (!label)
        return;
    label->setProperty("text", actingOn());
    // Pages hand their dispatcher over again on every back-end change: one link per label.
    disconnect(this, &SimOperationDispatcher::targetChanged, label, nullptr);
    connect(this, &SimOperationDispatcher::targetChanged, label,
            [this, label] { label->setProperty("text", actingOn()); });
}

bool SimOperationDispatcher::isConnected() const
{
    if (m_target.isEmpty())
        return m_backend && m_backend->isConnected();
    return m_bridgeServer && m_bridgeServer->aircraft(m_target).agentId == m_target;
}

SimType SimOperationDispatcher::simType() const
{
    if (m_target.isEmpty())
        return m_backend ? m_backend->simType() : NoSim;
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

AircraftData SimOperationDispatcher::aircraftData() const
{
    if (m_target.isEmpty() && m_backend)
        return m_backend->aircraftData();
    return AircraftData();
}

double SimOperationDispatcher::agentLat() const
{
    return hasRemoteTarget() ? m_bridgeServer->aircraft(m_target).lat : 0.0;
}

double SimOperationDispatcher::agentLon() const
{
    return hasRemoteTarget() ? m_bridgeServer->aircraft(m_target).lon : 0.0;
}

double SimOperationDispatcher::agentAlt() const
{
    return hasRemoteTarget() ? m_bridgeServer->aircraft(m_target).alt : 0.0;
}

double SimOperationDispatcher::agentHeading() const
{
    return hasRemoteTarget() ? m_bridgeServer->aircraft(m_target).hdg : 0.0;
}

bool SimOperationDispatcher::hasRemoteTarget() const
{
    return !m_target.isEmpty() && m_bridgeServer;
}

ISimBackend* SimOperationDispatcher::connectedBackend() const
{
    return m_backend && m_backend->isConnected() ? m_backend : nullptr;
}

void SimOperationDispatcher::sendAgentCommand(const QString& action,
                                              const QMap<QString, QVariant>& params)
{
    if (!hasRemoteTarget())
        return;
    m_bridgeServer->sendToAgent(
        m_target, AgentProtocol::commandMessage(AgentProtocol::newRequestId(), action, params));
    qDebug().noquote() << "[Dispatcher] Command sent to" << m_target << ":" << action;
}

bool SimOperationDispatcher::perform(const SimOperation& op)
{
    if (!m_target.isEmpty()) {
        AgentOperations::Command command;
        if (!hasRemoteTarget() || !AgentOperations::encode(op, simType(), &command))
            return false;
        sendAgentCommand(command.action, command.params);
        return true;
    }
    ISimBackend* backend = connectedBackend();
    return backend && backend->perform(op);
}

bool SimOperationDispatcher::performFuelLoad(const QList<SimOperation>& tanks)
{
    if (!m_target.isEmpty()) {
        if (!hasRemoteTarget())
            return false;
        const AgentOperations::Command command = AgentOperations::encodeFuelLoad(tanks);
        sendAgentCommand(command.action, command.params);
        return true;
    }
    ISimBackend* backend = connectedBackend();
    if (!backend)
        return false;
    bool all = true;
    for (const SimOperation& op : tanks)
        all = backend->perform(op) && all;
    return all;
}

void SimOperationDispatcher::reposition(const QString& kind, const QMap<QString, QVariant>& params)
{
    Q_UNUSED(kind)
    if (!m_target.isEmpty())
        sendAgentCommand(QStringLiteral("reposition"), params);
}

void SimOperationDispatcher::transmitEvent(const QString& event, quint32 data)
{
    if (!m_target.isEmpty()) {
        sendAgentCommand(QStringLiteral("transmit_event"),
                         {{QStringLiteral("eventId"), event}, {QStringLiteral("data"), data}});
    } else if (ISimBackend* backend = connectedBackend()) {
        backend->transmitEvent(event, data);
    }
}

void SimOperationDispatcher::setData(const QString& name, double value)
{
    if (!m_target.isEmpty()) {
        sendAgentCommand(QStringLiteral("set_data"),
                         {{QStringLiteral("dataRef"), name}, {QStringLiteral("value"), value}});
    } else if (ISimBackend* backend = connectedBackend()) {
        backend->setData(name, value);
    }
}

void SimOperationDispatcher::setData(const QString& name, double value, const QString& unit)
{
    if (!m_target.isEmpty()) {
        sendAgentCommand(QStringLiteral("set_data"), {{QStringLiteral("dataRef"), name},
                                                      {QStringLiteral("value"), value},
                                                      {QStringLiteral("units"), unit}});
    } else if (ISimBackend* backend = connectedBackend()) {
        backend->setData(name, value, unit);
    }
}

quint32 SimOperationDispatcher::frequencyBcd(double freqMHz)
{
    qint64 digits = qRound64(freqMHz * 1000.0) / 10 % 10000;
    return SimNames::bcd(digits < 0 ? 0 : digits);
}

// X-Plane's radio datarefs hold the frequency in 10 kHz steps; Prepar3D's and FSX's radio events
// take BCD16; MSFS takes the variable in MHz.
void SimOperationDispatcher::setFrequency(const QString& simvar, const QString& eventName,
                                          const QString& xpDataRef, double freqMHz)
{
    if (!m_target.isEmpty()) {
        sendAgentCommand(QStringLiteral("set_frequency"),
                         {{QStringLiteral("simvarPrefix"), simvar},
                          {QStringLiteral("eventName"), eventName},
                          {QStringLiteral("xpDataRef"), xpDataRef},
                          {QStringLiteral("freqMHz"), freqMHz}});
        return;
    }
    ISimBackend* backend = connectedBackend();
    if (!backend)
        return;
    switch (backend->simType()) {
    case XPlane11:
    case XPlane12:
        backend->setData(xpDataRef, double(qRound64(freqMHz * 100.0)));
        break;
    case MSFS2020:
    case MSFS2024:
        backend->setData(simvar, freqMHz, QStringLiteral("MHz"));
        break;
    default:
        backend->transmitEvent(eventName, frequencyBcd(freqMHz));
        break;
    }
}

void SimOperationDispatcher::setCameraRelative6DOF(float dx, float dy, float dz, float pitch,
                                                   float bank, float heading)
{
    if (!m_target.isEmpty()) {
        sendAgentCommand(QStringLiteral("camera_6dof"),
                         {{QStringLiteral("dx"), dx}, {QStringLiteral("dy"), dy},
                          {QStringLiteral("dz"), dz}, {QStringLiteral("pitch"), pitch},
                          {QStringLiteral("bank"), bank}, {QStringLiteral("heading"), heading}});
    } else if (ISimBackend* backend = connectedBackend()) {
        backend->setCameraRelative6DOF(dx, dy, dz, pitch, bank, heading);
    }
}

void SimOperationDispatcher::setCameraSmoothRelative6DOF(float dx, float dy, float dz, float pitch,
                                                         float bank, float heading,
                                                         float smoothTime)
{
    if (!m_target.isEmpty()) {
        sendAgentCommand(QStringLiteral("camera_smooth_6dof"),
                         {{QStringLiteral("dx"), dx}, {QStringLiteral("dy"), dy},
                          {QStringLiteral("dz"), dz}, {QStringLiteral("pitch"), pitch},
                          {QStringLiteral("bank"), bank}, {QStringLiteral("heading"), heading},
                          {QStringLiteral("smoothTime"), smoothTime}});
    } else if (ISimBackend* backend = connectedBackend()) {
        backend->setCameraSmoothRelative6DOF(dx, dy, dz, pitch, bank, heading, smoothTime);
    }
}

void SimOperationDispatcher::setFreeze(bool position, bool attitude)
{
    if (!m_target.isEmpty()) {
        sendAgentCommand(QStringLiteral("freeze"), {{QStringLiteral("position"), position},
                                                    {QStringLiteral("attitude"), attitude}});
    }
}

void SimOperationDispatcher::setPause(bool state)
{
    if (!m_target.isEmpty())
        sendAgentCommand(QStringLiteral("pause"), {{QStringLiteral("state"), state}});
}

void SimOperationDispatcher::setWeather(const QJsonObject& weather)
{
    if (m_target.isEmpty())
        return;
    QMap<QString, QVariant> params;
    static const char* const integerKeys[] = {"windDir", "windSpeed", "windGust", "visibility",
                                              "temperature", "dewpoint", "qnh", "precipitation"};
    for (const char* key : integerKeys) {
        const QString k = QLatin1String(key);
        params.insert(k, weather.value(k).toInt(0));
    }
    params.insert(QStringLiteral("turbulence"),
                  weather.value(QStringLiteral("turbulence")).toDouble(0.0));
    if (weather.contains(QStringLiteral("clouds"))) {
        params.insert(QStringLiteral("clouds"),
                      weather.value(QStringLiteral("clouds")).toArray().toVariantList());
    }
    sendAgentCommand(QStringLiteral("weather"), params);
}

void SimOperationDispatcher::setFailure(const QString& component, int index, bool state)
{
    if (!m_target.isEmpty()) {
        sendAgentCommand(QStringLiteral("failure"), {{QStringLiteral("component"), component},
                                                     {QStringLiteral("index"), index},
                                                     {QStringLiteral("state"), state}});
    }
}

void SimOperationDispatcher::loadFuel(int percent)
{
    if (!m_target.isEmpty())
        sendAgentCommand(QStringLiteral("load_fuel"), {{QStringLiteral("percent"), percent}});
}
