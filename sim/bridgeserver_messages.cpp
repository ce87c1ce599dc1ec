// Receiving side of the agent server: cutting the byte stream into lines and the handler of each
// message type.
#include "sim/bridgeserver.h"

#include "platform/clock.h"
#include "sim/agentprotocol.h"

#include <QDateTime>
#include <QDebug>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

void BridgeServer::onReadyRead(QTcpSocket* socket)
{
    // Only connections that finished the handshake and are not closed yet have a buffer.
    const auto connection = m_connections.find(socket);
    if (connection == m_connections.end())
        return;
    QByteArray* buffer = &connection->buffer;
    // Most reads bring whole lines into an empty buffer: the bytes read become the buffer as they are.
    if (buffer->isEmpty())
        *buffer = socket->readAll();
    else
        buffer->append(socket->readAll());

    QList<QByteArray> lines;
    // The handlers below may drop connections; the buffer is not touched after this.
    const bool withinBound = AgentProtocol::takeLines(*buffer, lines, m_maxLineBytes);
    QPointer<QTcpSocket> guard(socket);
    for (const QByteArray& line : std::as_const(lines)) {
        handleLine(socket, line);
        // A handler may have closed this connection (a refused registration).
        if (!guard || socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
    if (!withinBound) {
        qWarning().noquote() << "[Bridge] Line longer than" << m_maxLineBytes
                             << "bytes, closing connection from"
                             << socket->peerAddress().toString();
        closeConnection(socket);
    }
}

void BridgeServer::handleLine(QTcpSocket* socket, const QByteArray& line)
{
    QJsonObject message;
    QString error;
    if (!AgentProtocol::parseLine(line, message, error)) {
        qWarning().noquote() << "[Bridge] JSON parse error:" << error;
        return;
    }
    const QString type = AgentProtocol::readString(message, QStringLiteral("type"));
    if (type == QLatin1String("register"))
        handleRegister(socket, message);
    else if (type == QLatin1String("heartbeat"))
        handleHeartbeat(socket, message);
    else if (type == QLatin1String("position"))
        handlePosition(socket, message);
    else if (type == QLatin1String("status"))
        handleStatus(socket, message);
    else if (type == QLatin1String("command_result"))
        handleCommandResult(socket, message);
    else
        qDebug().noquote() << "[Bridge] Unknown message type:" << type;
}

void BridgeServer::handleRegister(QTcpSocket* socket, const QJsonObject& message)
{
    const QString agentId = AgentProtocol::readString(message, QStringLiteral("agentId"));
    if (agentId.isEmpty()) {
        qDebug().noquote() << "[Bridge] Registration rejected: empty agentId";
        writeLine(socket, AgentProtocol::encode(AgentProtocol::emptyAgentIdError()));
        return;
    }
    // A new id beyond the bound is refused; the ids already there keep working.
    if (m_agentSockets.value(agentId) != socket && agentCountOn(socket) >= MaxAgentsPerConnection) {
        qWarning().noquote() << "[Bridge] Registration rejected: the connection already carries"
                             << MaxAgentsPerConnection << "agents:" << agentId;
        writeLine(socket, AgentProtocol::encode(AgentProtocol::tooManyAgentsError(MaxAgentsPerConnection)));
        return;
    }

    // Once an id is bound to a machine, only that machine may use it: a seat that leaves the
    // machine id out must not take over another seat's agent.
    const QString machineId = AgentProtocol::readString(message, QStringLiteral("machineId"));
    const auto bound = m_machineBindings.constFind(agentId);
    if (bound != m_machineBindings.constEnd() && bound.value() != machineId) {
        qDebug().noquote() << "[Bridge] Agent rejected (machineId mismatch):" << agentId;
        socket->write(AgentProtocol::encode(AgentProtocol::machineIdMismatchError()));
        socket->flush();
        socket->disconnectFromHost();
        emit agentRejected(agentId, QStringLiteral("machine_id_mismatch"));
        return;
    }
    if (!machineId.isEmpty())
        m_machineBindings.insert(agentId, machineId);

    QPointer<QTcpSocket> previous = m_agentSockets.value(agentId);
    if (previous == socket)
        previous = nullptr;
    m_agentSockets.insert(agentId, socket);
    if (previous) {
        const auto old = m_connections.find(previous);
        if (old != m_connections.end())
            old->agentIds.removeOne(agentId);
    }
    const auto connection = m_connections.find(socket);
    if (connection != m_connections.end() && !connection->agentIds.contains(agentId))
        connection->agentIds.append(agentId);

    const qint64 now = platform::currentMSecsSinceEpoch();
    AgentConnection agent;
    agent.agentId = agentId;
    agent.callsign = AgentProtocol::readString(message, QStringLiteral("callsign"));
    agent.sim = AgentProtocol::readString(message, QStringLiteral("sim"));
    agent.host = socket->peerAddress().toString();
    agent.port = socket->peerPort();
    agent.machineId = machineId;
    agent.connected = true;
    agent.connectedAt = now;
    agent.lastHeartbeat = now;
    agent.instructionMode = QStringLiteral("auto");
    m_agents.insert(agentId, agent);

    qDebug().noquote() << "[Bridge] Agent registered:" << agentId << agent.callsign << agent.sim;
    emit agentRegistered(agent);
    writeLine(socket, AgentProtocol::encode(AgentProtocol::heartbeatAck()));

    // The agent came back on a new connection. Its own id has moved, so nothing is reported for
    // it; any other id the old connection carried goes with that connection.
    if (previous)
        dropReplacedConnection(previous);
}

QString BridgeServer::senderAgentId(QTcpSocket* socket, const QJsonObject& message) const
{
    // The connection's own ids are the registered ids bound to it: a look-up by socket instead of
    // one by id among every agent's.
    const auto connection = m_connections.constFind(socket);
    if (connection == m_connections.constEnd())
        return QString();
    const QString agentId = AgentProtocol::readString(message, QStringLiteral("agentId"));
    if (agentId.isEmpty() || !connection->agentIds.contains(agentId))
        return QString();
    return agentId;
}

void BridgeServer::handleHeartbeat(QTcpSocket* socket, const QJsonObject& message)
{
    const QString agentId = senderAgentId(socket, message);
    if (agentId.isEmpty())
        return;
    m_agents[agentId].lastHeartbeat = platform::currentMSecsSinceEpoch();
    // The same bytes every time: encoded once.
    static const QByteArray ack = AgentProtocol::encode(AgentProtocol::heartbeatAck());
    writeLine(socket, ack);
}

void BridgeServer::handlePosition(QTcpSocket* socket, const QJsonObject& message)
{
    const QString agentId = senderAgentId(socket, message);
    if (agentId.isEmpty())
        return;
    RemoteAircraft& stored = m_aircraft[agentId];
    AgentProtocol::applyPositionTo(stored, message, m_agents.constFind(agentId)->callsign,
                                   platform::currentMSecsSinceEpoch());
    // A copy: a receiver may stop the server, which empties the map under the reference.
    const RemoteAircraft updated = stored;
    emit aircraftUpdated(updated);
}

void BridgeServer::handleStatus(QTcpSocket* socket, const QJsonObject& message)
{
    const QString agentId = senderAgentId(socket, message);
    if (agentId.isEmpty())
        return;
    RemoteAircraft& stored = m_aircraft[agentId];
    AgentProtocol::applyStatusTo(stored, message, platform::currentMSecsSinceEpoch());
    const RemoteAircraft updated = stored;
    emit aircraftUpdated(updated);
}

void BridgeServer::handleCommandResult(QTcpSocket* socket, const QJsonObject& message)
{
    const QString agentId = senderAgentId(socket, message);
    if (agentId.isEmpty())
        return;
    emit messageReceived(agentId, message);
}
