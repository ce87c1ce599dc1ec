#pragma once

#include "support/certificatefactory.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class TlsAgentClient;

// The agents of the load benchmarks: TLS seats that register under "agent-NN" and report a full
// airliner status, as a busy instructor station sees them.
namespace LoadAgents {

// "agent-00", "agent-01", …
QString id(int index);
// The "status" line agent `index` sends (without "ts").
QJsonObject status(const QString& agentId, int index);
// The bytes of one status line of agent `index` stamped `ts`, as the server's parser gets them
// (the agent's compact JSON without the line feed).
QByteArray statusLine(int index, qint64 ts);
// Gives `client` the TLS material, registers it as soon as its handshake completes and connects it
// to the server on `port`. Registration is acknowledged with the first "heartbeat_ack".
void connect(TlsAgentClient& client, const AgentServerTlsFiles& tls, const TestCertificate& certificate,
             quint16 port, int index);

} // namespace LoadAgents
