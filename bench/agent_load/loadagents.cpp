/*
 * Builds simulated agents for load runs, each derived wholly from an integer index, so the same
 * index yields the same identity and readings. The status object can be serialised directly with a
 * timestamp, or an agent can be brought online over TLS, where registration waits for the
 * handshake.
 */
#include "loadagents.h"

#include "support/tlsagentclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>

namespace LoadAgents {

QString id(int index)
{
    // Two is a minimum width: 7 gives "agent-07", while 100 gives "agent-100" uncut, so ids stay
    // distinct.
    return QStringLiteral("agent-%1").arg(index, 2, 10, QLatin1Char('0'));
}

QJsonObject status(const QString& agentId, int index)
{
    // Only callsign and latitude vary with the index: 3 gives CCA103 at 31.1743. Keep the callsign
    // formula equal to the one sent at registration.
    return QJsonObject{{"type", "status"}, {"agentId", agentId},
                       {"callsign", QStringLiteral("CCA%1").arg(100 + index)},
                       {"lat", 31.1443 + index * 0.01}, {"lon", 121.8083}, {"alt", 3500.5},
                       {"hdg", 172.4}, {"hdg_true", 166.3}, {"gs", 182.2}, {"track", 171.9},
                       {"vs", -640.0}, {"pitch", 2.3}, {"roll", -4.1}, {"on_ground", false},
                       {"ias", 160.2}, {"tas", 171.8}, {"mach", 0.27}, {"agl", 3320.0},
                       {"g_force", 1.02}, {"eng_count", 2}, {"eng_type", 1},
                       {"eng_running", QJsonArray{true, true}}, {"eng_n1", QJsonArray{62.5, 62.7}},
                       {"eng_n2", QJsonArray{80.1, 80.2}}, {"eng_egt", QJsonArray{540, 545}},
                       {"eng_ff", QJsonArray{1210.5, 1208.0}}, {"throttle", QJsonArray{0.55, 0.55}},
                       {"gear_down", false}, {"flaps", 15}, {"spoiler", 0}, {"brake", 0},
                       {"com1", 118.5}, {"com1_stby", 121.725}, {"nav1", 110.3}, {"xpdr", 4521},
                       {"ap_on", true}, {"ap_hdg", true}, {"ap_tgt_alt", 3000}, {"ap_tgt_hdg", 170},
                       {"fuel_total", 5230.4}, {"weight", 61200}, {"cg", 27.5}, {"temp", 11.0},
                       {"baro", 1013.2}, {"wind_dir", 240}, {"wind_spd", 12},
                       {"failures", QJsonArray{}}};
}

QByteArray statusLine(int index, qint64 ts)
{
    QJsonObject line = status(id(index), index);
    // QJsonObject orders keys by name, so "ts" is written between "track" and "type" despite being
    // inserted last.
    line.insert("ts", ts);
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

void connect(TlsAgentClient& client, const AgentServerTlsFiles& tls, const TestCertificate& certificate,
             quint16 port, int index)
{
    client.setServerCa(tls.ca.certificatePem);
    client.setClientCertificate(certificate);
    TlsAgentClient* c = &client;
    const QString agentId = id(index);
    // Attached before connecting so the signal cannot be missed. The lambda outlives this call,
    // hence captures by value; `c` as context drops the connection when the client is destroyed.
    QObject::connect(client.socket(), &QSslSocket::encrypted, c, [c, agentId, index] {
        c->sendRegister(agentId, QStringLiteral("CCA%1").arg(100 + index), "msfs2020",
                        QStringLiteral("machine-%1").arg(index));
    });
    client.connectToServer(port);
}

} // namespace LoadAgents
