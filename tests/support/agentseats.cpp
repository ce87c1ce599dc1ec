#include "support/agentseats.h"

#include "sim/bridgeserver.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

AgentSeats::AgentSeats(const QString& appDir)
    : files(AgentServerTlsFiles::create(appDir))
    , seat(CertificateFactory::createIssued(files.ca, QStringLiteral("seat")))
{
    BridgeServer::setExpectedCaFingerprint(files.caFingerprint);
}

AgentSeats::~AgentSeats()
{
    BridgeServer::setExpectedCaFingerprint(QString());
}

std::unique_ptr<TlsAgentClient> AgentSeats::connected(quint16 port) const
{
    auto agent = std::make_unique<TlsAgentClient>();
    agent->setServerCa(files.ca.certificatePem);
    agent->setClientCertificate(seat);
    agent->connectToServer(port);
    TlsAgentClient* raw = agent.get();
    if (!QTest::qWaitFor([raw] { return raw->isEncrypted(); }, TimeoutMs))
        return nullptr;
    return agent;
}

std::unique_ptr<TlsAgentClient> AgentSeats::registered(quint16 port, const QString& agentId,
                                                       const QString& callsign, const QString& sim,
                                                       const QString& machineId) const
{
    std::unique_ptr<TlsAgentClient> agent = connected(port);
    if (!agent)
        return nullptr;
    agent->sendRegister(agentId, callsign, sim, machineId);
    TlsAgentClient* raw = agent.get();
    if (!QTest::qWaitFor([raw] { return raw->count(QStringLiteral("heartbeat_ack")) == 1; }, TimeoutMs))
        return nullptr;
    return agent;
}

bool AgentSeats::roundTrip(TlsAgentClient& agent, const QString& agentId)
{
    const int before = agent.count(QStringLiteral("heartbeat_ack"));
    agent.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("heartbeat")}, {QStringLiteral("agentId"), agentId}});
    return QTest::qWaitFor([&agent, before] { return agent.count(QStringLiteral("heartbeat_ack")) > before; },
                           TimeoutMs);
}

int AgentSeats::freePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, 0) && probe.serverPort() >= 1024)
            return probe.serverPort();
    }
    return 0;
}
