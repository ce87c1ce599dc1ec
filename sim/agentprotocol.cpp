#include "sim/agentprotocol.h"

#include "sim/agentstatusfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUuid>

#include <utility>

namespace AgentProtocol {

QString readString(const QJsonObject& message, const QString& key)
{
    return message.value(key).toString();
}

double readNumber(const QJsonObject& message, const QString& key, double fallback)
{
    return message.value(key).toDouble(fallback);
}

bool readBool(const QJsonObject& message, const QString& key)
{
    return message.value(key).toBool(false);
}

int readInt(const QJsonObject& message, const QString& key)
{
    return message.value(key).toInt(0);
}

qint64 readInt64(const QJsonObject& message, const QString& key)
{
    return message.value(key).toInteger(0);
}

QByteArray encode(const QJsonObject& message)
{
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\n');
    return bytes;
}

bool takeLines(QByteArray& buffer, QList<QByteArray>& lines, qsizetype maxLineBytes)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype newline = buffer.indexOf('\n', start);
        if (newline < 0)
            break;
        if (newline - start > maxLineBytes) {
            buffer.clear();
            return false;
        }
        QByteArray line;
        if (start == 0 && newline == buffer.size() - 1) {
            // The buffer is one whole line, as a read mostly brings: the line takes its bytes.
            line = std::exchange(buffer, QByteArray());
            line.chop(1);
            line = std::move(line).trimmed();
        } else {
            line = buffer.mid(start, newline - start).trimmed();
        }
        if (!line.isEmpty())
            lines.append(std::move(line));
        start = newline + 1;
    }
    buffer.remove(0, start);
    if (buffer.size() > maxLineBytes) {
        buffer.clear();
        return false;
    }
    return true;
}

bool parseLine(const QByteArray& line, QJsonObject& message, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return false;
    }
    message = doc.isObject() ? doc.object() : QJsonObject();
    return true;
}

// Keys are looked up as Latin-1 views: a QString made for every key of every message would cost
// an allocation each, some seventy per status.
void applyPositionTo(RemoteAircraft& a, const QJsonObject& message, const QString& registeredCallsign,
                     qint64 nowMs)
{
    const auto number = [&message](const char* key) {
        return message.value(QLatin1StringView(key)).toDouble(0.0);
    };
    const auto sent = [&message](const char* key) { return message.contains(QLatin1StringView(key)); };
    a.agentId = message.value(QLatin1StringView("agentId")).toString();
    a.callsign = registeredCallsign;
    a.lat = number("lat");
    a.lon = number("lon");
    a.alt = number("alt");
    a.hdg = number("hdg");
    a.gs = number("gs");
    a.vs = number("vs");
    a.pitch = number("pitch");
    a.roll = number("roll");
    const struct { const char* key; RemoteAircraft::Reported what; } keys[] = {
        {"lat", RemoteAircraft::Position}, {"alt", RemoteAircraft::Altitude}, {"hdg", RemoteAircraft::Heading},
        {"gs", RemoteAircraft::GroundSpeed}, {"vs", RemoteAircraft::VerticalSpeed},
        {"pitch", RemoteAircraft::Attitude},
    };
    for (const auto& k : keys) {
        if (sent(k.key))
            a.reported |= k.what;
    }
    a.lastUpdate = nowMs;
}

RemoteAircraft applyPosition(const RemoteAircraft& current, const QJsonObject& message,
                             const QString& registeredCallsign, qint64 nowMs)
{
    RemoteAircraft a = current;
    applyPositionTo(a, message, registeredCallsign, nowMs);
    return a;
}

void applyStatusTo(RemoteAircraft& a, const QJsonObject& message, qint64 nowMs)
{
    AgentStatusFields::apply(a, AgentStatusFields::JsonSource(message), nowMs);
}

RemoteAircraft applyStatus(const RemoteAircraft& current, const QJsonObject& message, qint64 nowMs)
{
    RemoteAircraft a = current;
    applyStatusTo(a, message, nowMs);
    return a;
}

QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject commandMessage(const QString& requestId, const QString& action,
                           const QMap<QString, QVariant>& params)
{
    QJsonObject command;
    command.insert(QStringLiteral("type"), QStringLiteral("command"));
    command.insert(QStringLiteral("requestId"), requestId);
    command.insert(QStringLiteral("action"), action);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        command.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return command;
}

QJsonObject heartbeatAck()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("heartbeat_ack")}};
}

QJsonObject emptyAgentIdError()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                       {QStringLiteral("message"),
                        QStringLiteral("Registration requires a non-empty agentId")}};
}

QJsonObject machineIdMismatchError()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                       {QStringLiteral("reason"), QStringLiteral("machine_id_mismatch")},
                       {QStringLiteral("message"),
                        QStringLiteral("Agent ID already bound to a different machine")}};
}

QJsonObject tooManyAgentsError(int maxAgents)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                       {QStringLiteral("reason"), QStringLiteral("too_many_agents")},
                       {QStringLiteral("message"),
                        QStringLiteral("At most %1 agents may register on one connection").arg(maxAgents)}};
}

QJsonObject handoffRequest(const QString& transferId, const QString& agentId,
                           const QString& callsign, const QString& targetHost, int targetPort)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("handoff_request")},
                       {QStringLiteral("transferId"), transferId},
                       {QStringLiteral("agentId"), agentId},
                       {QStringLiteral("callsign"), callsign},
                       {QStringLiteral("targetHost"), targetHost},
                       {QStringLiteral("targetPort"), targetPort}};
}

} // namespace AgentProtocol
