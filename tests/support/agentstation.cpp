/*
 * Runs a BridgeServer for a test and keeps the clients registered with it. Certificates and the
 * expected CA fingerprint must be in place before the server is made, and the teardown runs the
 * other way: clients, server, fingerprint. Commands that a dispatcher sends end up in a client's
 * message list, from which drain() takes them up to a marker.
 */
#include "support/agentstation.h"

#include "sim/simoperationdispatcher.h"

#include <QTest>

AgentStation::AgentStation()
    : m_tls(AgentServerTlsFiles::create(m_env.appDir()))
    , m_client(CertificateFactory::createIssued(m_tls.ca, QStringLiteral("seat")))
{
    BridgeServer::setExpectedCaFingerprint(m_tls.caFingerprint);
    m_server = std::make_unique<BridgeServer>();
    // Port 0 lets the system choose a free port; addAgent reads the real one back from port().
    m_running = m_server->start(0);
}

AgentStation::~AgentStation()
{
    m_agents.clear();
    m_server.reset();
    BridgeServer::setExpectedCaFingerprint(QString());
}

TlsAgentClient* AgentStation::addAgent(const QString& agentId, const QString& sim)
{
    if (!m_running)
        return nullptr;
    auto agent = std::make_unique<TlsAgentClient>();
    agent->setServerCa(m_tls.ca.certificatePem);
    agent->setClientCertificate(m_client);
    agent->connectToServer(quint16(m_server->port()));
    TlsAgentClient* client = agent.get();
    if (!QTest::qWaitFor([client] { return client->isEncrypted(); }, Timeout))
        return nullptr;
    client->sendRegister(agentId, QStringLiteral("CCA101"), sim);
    if (!QTest::qWaitFor([client] { return client->count(QStringLiteral("heartbeat_ack")) == 1; },
                         Timeout)) {
        return nullptr;
    }
    // Moving the unique_ptr leaves the client where it is, so the returned pointer is good until
    // the station is destroyed. On the failure paths above the client is destroyed instead.
    m_agents.push_back(std::move(agent));
    return client;
}

TlsAgentClient* AgentStation::addTarget(SimOperationDispatcher& dispatcher, const QString& agentId,
                                        const QString& sim)
{
    TlsAgentClient* agent = addAgent(agentId, sim);
    if (agent) {
        dispatcher.setBridgeServer(m_server.get());
        dispatcher.setTarget(agentId);
    }
    return agent;
}

bool AgentStation::reportPosition(TlsAgentClient* agent, const QString& agentId, double lat,
                                  double lon, double altFt, double hdg, bool onGround)
{
    // The wait below compares the numbers exactly, so it ends only when the server holds the same
    // doubles that were sent here.
    agent->send(QJsonObject{{"type", "position"}, {"agentId", agentId}, {"lat", lat},
                            {"lon", lon}, {"alt", altFt}, {"hdg", hdg}});
    // The on-ground flag travels in the agent's status report, with the parked aircraft's speed.
    if (onGround)
        agent->send(QJsonObject{{"type", "status"}, {"agentId", agentId}, {"on_ground", true}, {"gs", 0.0}});
    BridgeServer* server = m_server.get();
    return QTest::qWaitFor(
        [=] {
            const RemoteAircraft a = server->aircraft(agentId);
            // With onGround false the flag isn't looked at, so an aircraft already reported on the
            // ground still passes.
            return a.agentId == agentId && a.lat == lat && a.lon == lon && a.alt == altFt
                && a.hdg == hdg && (!onGround || a.on_ground);
        },
        Timeout);
}

QList<QJsonObject> AgentStation::commands(const TlsAgentClient* agent)
{
    QList<QJsonObject> out;
    // Each message is a copy, so removing the id leaves the agent's own list unchanged.
    for (QJsonObject message : agent->messages()) {
        if (message.value(QStringLiteral("type")).toString() != QLatin1String("command"))
            continue;
        if (message.value(QStringLiteral("requestId")).toString().size() == 36)
            message.remove(QStringLiteral("requestId"));
        out.append(message);
    }
    return out;
}

QList<QJsonObject> AgentStation::drain(SimOperationDispatcher& dispatcher, TlsAgentClient* agent)
{
    // A direct-to a made-up waypoint: the one command no page under test sends by itself.
    const QString marker = QStringLiteral("test_marker");
    dispatcher.directTo(marker);
    const bool arrived = QTest::qWaitFor(
        [agent, &marker] {
            return agent->last(QStringLiteral("command")).value(QStringLiteral("waypoint")).toString()
                == marker;
        },
        Timeout);
    // Read before the clear below, which empties the agent's list for the next drain.
    QList<QJsonObject> out = commands(agent);
    agent->clearMessages();
    if (!arrived) {
        // Something the caller did not expect: make every compare fail.
        out.append(QJsonObject{{"missing", marker}});
        return out;
    }
    // The marker is the last command here: from A, B, marker the caller gets A, B.
    out.removeLast();
    return out;
}
