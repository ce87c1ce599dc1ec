/*
 * Cuts the bytes of an agent connection into lines, turns each line into a JSON object, folds
 * reports into an aircraft record and builds the messages that go back. Bytes enter the splitter
 * by readFrom or append, next hands the lines out as views, and parseLine makes the object that
 * the readers and the apply functions work on. Between calls the state lives in the splitter's
 * buffer and its two offsets, with m_start never beyond m_scanned. The other functions keep
 * nothing and can be called in any order.
 */
#include "sim/agentprotocol.h"

#include "sim/agentstatusfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUuid>

#include <algorithm>
#include <cstring>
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
    // A number outside the range of int reads as 0 too: 3000000000 gives 0 here but its own value
    // through readInt64.
    return message.value(key).toInt(0);
}

qint64 readInt64(const QJsonObject& message, const QString& key)
{
    return message.value(key).toInteger(0);
}

QByteArray encode(const QJsonObject& message)
{
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // The one raw line feed in the result, since compact JSON has none between tokens and escapes
    // those inside strings. The receiver can therefore split on it without parsing.
    bytes.append('\n');
    return bytes;
}

// Returns where the new bytes go. The buffer already counts them as content, so the caller must
// fill them all or shrink it again. With size 100, m_start 60, m_scanned 100 and 50 bytes wanted,
// the 40 left move to the front, m_scanned becomes 40, the size 90, and the result points at
// offset 40.
char* LineSplitter::makeRoom(qsizetype bytes)
{
    // Moved to the front by hand: the buffer keeps its memory, so a connection that reads line
    // after line reuses the same bytes.
    const qsizetype rest = m_buffer.size() - m_start;
    // m_start may still be above zero after this; the next block then skips the move and brings
    // both offsets to 0.
    if (rest == 0 && m_buffer.capacity() > KeptCapacity)
        m_buffer = QByteArray();
    if (m_start > 0) {
        // The two ranges may overlap, hence memmove. If a copy from bytes() shares the buffer,
        // data() detaches first, so lines viewed through that copy stay intact.
        if (rest > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_start, size_t(rest));
        m_buffer.resize(rest);
        m_scanned -= m_start;
        m_start = 0;
    }
    m_buffer.resize(rest + bytes);
    return m_buffer.data() + rest;
}

qint64 LineSplitter::readFrom(QIODevice& device, qint64 bytes)
{
    // Taken before makeRoom, which resets m_start.
    const qsizetype before = m_buffer.size() - m_start;
    char* room = makeRoom(qsizetype(bytes));
    const qint64 read = device.read(room, bytes);
    // The device may deliver less than asked, or -1 on failure. Cutting back to what arrived keeps
    // unfilled room from being taken for line content.
    m_buffer.resize(before + qsizetype(std::max<qint64>(read, 0)));
    return read;
}

void LineSplitter::append(QByteArrayView bytes)
{
    // The bytes must not be a view into this same splitter, because makeRoom moves or reallocates
    // its buffer before they are copied.
    if (!bytes.isEmpty())
        std::memcpy(makeRoom(bytes.size()), bytes.data(), size_t(bytes.size()));
}

bool LineSplitter::ready(qsizetype maxLineBytes) const
{
    // The copy shares the buffer and next changes offsets alone, so this costs no copy of the
    // bytes and leaves the real position untouched.
    LineSplitter ahead = *this;
    QByteArrayView line;
    return ahead.next(line, maxLineBytes) != NeedBytes;
}

LineSplitter::Next LineSplitter::next(QByteArrayView& line, qsizetype maxLineBytes)
{
    for (;;) {
        const qsizetype newline = m_buffer.indexOf('\n', m_scanned);
        if (newline < 0) {
            // The next call searches from here, so a long line that comes in pieces is not scanned
            // from its start each time.
            m_scanned = m_buffer.size();
            return m_buffer.size() - m_start > maxLineBytes ? TooLong : NeedBytes;
        }
        const qsizetype start = m_start;
        // Moved on before the length check, so a refused complete line is already passed, while an
        // unfinished one stays and is refused again. The length counts before trimming: with a
        // bound of 10, ten bytes including a carriage return pass and eleven do not.
        m_start = m_scanned = newline + 1;
        if (newline - start > maxLineBytes)
            return TooLong;
        line = QByteArrayView(m_buffer).sliced(start, newline - start).trimmed();
        if (!line.isEmpty())
            return Line;
    }
}

bool parseLine(const QByteArray& line, QJsonObject& message, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    // On failure message keeps its former content; on success error does.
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
    // These bits tell a value that was sent from a 0 written for a missing key. "lat" stands for
    // the whole position and "pitch" for the attitude. Bits are added and not cleared here, so
    // after {"lat":50,"lon":8} alt is 0, and Altitude is set only if it was before.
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
    // Must come after the envelope keys: insert replaces an existing key, which is what lets a
    // parameter win.
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        command.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return command;
}

// Also the worker's answer to an accepted registration, not just to a heartbeat.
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

// The worker disconnects the peer after sending this one; after the empty id and too many agents
// errors it leaves the connection open.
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
