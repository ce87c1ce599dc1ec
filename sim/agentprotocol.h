#pragma once

#include "simtypes/agentconnection.h"
#include "simtypes/remoteaircraft.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// The agent protocol: one compact JSON object per line over the agent's TLS connection, its kind
// in "type". Everything here is free of sockets so that framing, reading and applying can be
// checked on their own.
namespace AgentProtocol {

// Lenient readers: a missing or mistyped key reads as the type's default. An integer reads as
// the fallback also when the number has a fractional part.
QString readString(const QJsonObject& message, const QString& key);
double readNumber(const QJsonObject& message, const QString& key, double fallback = 0.0);
bool readBool(const QJsonObject& message, const QString& key);
int readInt(const QJsonObject& message, const QString& key);
qint64 readInt64(const QJsonObject& message, const QString& key);

// Compact JSON followed by one line feed.
QByteArray encode(const QJsonObject& message);

// A connection's bytes cut into lines where they lie: what is read goes at the end of one buffer,
// and each complete line is handed out as a view into it (trimmed; empty lines skipped), without a
// copy per line. A line, finished or not, longer than the bound is refused: a peer that sends that
// much without a line feed is not speaking this protocol, and its buffer must not grow without end.
class LineSplitter
{
public:
    enum Next { Line, NeedBytes, TooLong };

    // Appends up to `bytes` read from `device`; returns what the device's read returned.
    qint64 readFrom(QIODevice& device, qint64 bytes);
    void append(QByteArrayView bytes);

    // The next line, valid until the next append or read (and while the bytes below live); NeedBytes
    // when no complete line waits, TooLong when the next line (or the unfinished rest) is longer
    // than `maxLineBytes`.
    Next next(QByteArrayView& line, qsizetype maxLineBytes);
    // Whether next would hand out a line or refuse one now, without taking it.
    bool ready(qsizetype maxLineBytes) const;
    // The buffer the lines point into: a copy shares it, so a line stays readable while its
    // handler drops the splitter.
    QByteArray bytes() const { return m_buffer; }
    // The bytes after the lines handed out.
    QByteArrayView rest() const { return QByteArrayView(m_buffer).sliced(m_start); }

    // A buffer that held a long line lets its memory go once it is empty again.
    static constexpr qsizetype KeptCapacity = 64 * 1024;

private:
    // Room for `bytes` more at the end: what was handed out is dropped first.
    char* makeRoom(qsizetype bytes);

    QByteArray m_buffer;
    qsizetype m_start = 0;   // the first byte not handed out
    qsizetype m_scanned = 0; // bytes from m_start on known to hold no line feed end here
};

// Parses one line. An array reads as an object without keys. Returns false with the parser's
// error text when the line is not JSON.
bool parseLine(const QByteArray& line, QJsonObject& message, QString& error);

// Applying a "position": the eight kinematic values are always written (missing ones as 0),
// the callsign is the registered one, every other field is kept.
RemoteAircraft applyPosition(const RemoteAircraft& current, const QJsonObject& message,
                             const QString& registeredCallsign, qint64 nowMs);
// The same, on the stored record itself.
void applyPositionTo(RemoteAircraft& aircraft, const QJsonObject& message,
                     const QString& registeredCallsign, qint64 nowMs);

// Applying a "status": kinematic keys only when present, every other scalar always (missing
// ones as their defaults), engine arrays element by element, "failures" replaced.
RemoteAircraft applyStatus(const RemoteAircraft& current, const QJsonObject& message, qint64 nowMs);
void applyStatusTo(RemoteAircraft& aircraft, const QJsonObject& message, qint64 nowMs);

// A fresh request or transfer id: a UUID in its 36-character form without braces.
QString newRequestId();

// {"type":"command","requestId":…,"action":…} with each parameter as a top-level key, in
// ascending key order; a parameter named like an envelope key overwrites it.
QJsonObject commandMessage(const QString& requestId, const QString& action,
                           const QMap<QString, QVariant>& params);

QJsonObject heartbeatAck();
QJsonObject emptyAgentIdError();
QJsonObject machineIdMismatchError();
// The answer to a registration beyond the number of agents one connection may carry.
QJsonObject tooManyAgentsError(int maxAgents);
QJsonObject handoffRequest(const QString& transferId, const QString& agentId,
                           const QString& callsign, const QString& targetHost, int targetPort);

} // namespace AgentProtocol
