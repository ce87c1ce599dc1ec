#pragma once

#include "sim/bridgeserver.h"
#include "support/certificatefactory.h"
#include "support/testenv.h"
#include "support/tlsagentclient.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class SimOperationDispatcher;
#include <vector>

// A running agent server on loopback with TLS agents registered to it, each a real client that
// collects the lines the server sends it. The server's TLS material and trusted CA are made in the
// station's own application directory.
class AgentStation
{
public:
    static constexpr int Timeout = 5000;

    AgentStation();
    ~AgentStation();

    AgentStation(const AgentStation&) = delete;
    AgentStation& operator=(const AgentStation&) = delete;

    // False when the server could not listen.
    bool isRunning() const { return m_running; }
    BridgeServer* server() const { return m_server.get(); }

    // A registered agent with the given simulator text, or null when registration failed.
    TlsAgentClient* addAgent(const QString& agentId, const QString& sim);
    // A registered agent that the dispatcher targets through this station's server; null when
    // registration failed.
    TlsAgentClient* addTarget(SimOperationDispatcher& dispatcher, const QString& agentId, const QString& sim);
    // Reports a position for the agent and waits until the server holds it; `onGround` adds a
    // status report with the on-ground flag.
    bool reportPosition(TlsAgentClient* agent, const QString& agentId, double lat, double lon,
                        double altFt, double hdg, bool onGround = false);

    // The agent's "command" lines so far, each without its "requestId", which must be a fresh
    // 36-character id; an id of another length leaves its key in place so that a compare fails.
    static QList<QJsonObject> commands(const TlsAgentClient* agent);
    // Everything the dispatcher's target agent got up to now: a marker command is sent after it
    // and waited for, so lines still on their way are counted and none that was never sent is
    // waited for. Returns the commands before the marker and forgets the agent's lines.
    static QList<QJsonObject> drain(SimOperationDispatcher& dispatcher, TlsAgentClient* agent);

private:
    TestEnv m_env;
    AgentServerTlsFiles m_tls;
    TestCertificate m_client;
    std::unique_ptr<BridgeServer> m_server;
    std::vector<std::unique_ptr<TlsAgentClient>> m_agents;
    bool m_running = false;
};
