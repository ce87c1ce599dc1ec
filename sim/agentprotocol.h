#pragma once

#include "simtypes/agentconnection.h"
#include "simtypes/remoteaircraft.h"

#include <QByteArray>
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

// Cuts every complete line off the front of `buffer` (trimmed; empty lines skipped) and appends
// it to `lines`; an unfinished line stays in the buffer. Returns false when a line, finished or
// not, is longer than `maxLineBytes`: a peer that sends that much without a line feed is not
// speaking this protocol, and its buffer must not grow without end.
bool takeLines(QByteArray& buffer, QList<QByteArray>& lines, qsizetype maxLineBytes);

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
