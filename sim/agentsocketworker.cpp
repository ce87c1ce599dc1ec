// The agent server's network side, on its own thread: accepting TLS connections, cutting each
// connection's bytes into lines and the handler of each message type. What the GUI thread must
// learn is collected as events and taken in one piece per turn of its event loop.
#include "sim/agentsocketworker.h"

#include "platform/clock.h"
#include "sim/agentprotocol.h"
#include "sim/bridgeserver.h"
#include "sim/ssltcpserver.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

AgentSocketWorker::AgentSocketWorker(std::function<void()> eventsWaiting)
    : m_listener(new SslTcpServer(this))
    , m_frameTimer(new QTimer(this))
    , m_eventsWaiting(std::move(eventsWaiting))
{
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, [this] { announce(true); });
    connect(m_listener, &QTcpServer::newConnection, this, [this] { onNewConnection(); });
    connect(m_listener, &SslTcpServer::sslErrors, this,
            [this](QSslSocket* socket, const QList<QSslError>& errors) { onSslErrors(socket, errors); });
}

AgentSocketWorker::~AgentSocketWorker() = default;

QString AgentSocketWorker::listen(const QSslConfiguration& configuration, int port, int* boundPort)
{
    if (!m_paced) {
        // Each wake of this thread polls every connection. With many seats, lines arrive one by one
        // and a wake per line costs more than the line: letting the thread rest a moment before it
        // waits again lets one poll bring many lines, at the price of that moment's delay.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (m_connections.size() >= PacedConnections)
                    QThread::usleep(PaceUs);
            }, Qt::DirectConnection);
        m_paced = true;
    }
    m_listener->setSslConfiguration(configuration);
    if (!m_listener->listen(QHostAddress::Any, quint16(port)))
        return m_listener->errorString();
    *boundPort = m_listener->serverPort();
    return QString();
}

bool AgentSocketWorker::isListening() const
{
    return m_listener->isListening();
}

void AgentSocketWorker::stop()
{
    m_listener->close();

    const QList<QTcpSocket*> registered = m_agentSockets.values();
    for (QTcpSocket* socket : registered)
        closeConnection(socket);

    // Connections that never registered are closed as well, so a stopped server holds no peer.
    const QList<QSslSocket*> accepted =
        m_listener->findChildren<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly);
    for (QSslSocket* socket : accepted)
        closeConnection(socket);

    m_agentSockets.clear();
    m_connections.clear();
    m_waiting.clear();
    m_nextWaiting = 0;
    m_agents.clear();
    m_aircraft.clear();
    m_machineBindings.clear();
    postReleased(QString());
}

AgentEventBatch AgentSocketWorker::takeEvents()
{
    QMutexLocker lock(&m_eventsLock);
    AgentEventBatch taken;
    std::swap(taken, m_events);
    m_openEvents.clear();
    m_announced = false;
    return taken;
}

qsizetype AgentSocketWorker::eventsWaiting()
{
    QMutexLocker lock(&m_eventsLock);
    return m_events.events.size();
}

void AgentSocketWorker::post(AgentEvent event)
{
    {
        QMutexLocker lock(&m_eventsLock);
        // A later record of this agent must not be folded into one from before this event.
        m_openEvents.remove(event.agentId);
        m_events.events.append(std::move(event));
    }
    announce(true);
}

void AgentSocketWorker::postReleased(const QString& agentId)
{
    AgentEvent event;
    event.kind = AgentEvent::Released;
    event.agentId = agentId;
    post(std::move(event));
}

void AgentSocketWorker::announce(bool now)
{
    bool due = false;
    {
        QMutexLocker lock(&m_eventsLock);
        due = announceDue(now);
    }
    if (due)
        tell();
}

bool AgentSocketWorker::announceDue(bool now)
{
    if (m_announced)
        return false;
    // Records alone wait for the next frame: at hundreds of reporting seats the GUI thread then
    // takes them in a few large batches instead of waking for each.
    if (!now && m_sinceAnnounced.isValid()) {
        const qint64 since = m_sinceAnnounced.elapsed();
        if (since < FrameMs) {
            if (!m_frameTimer->isActive())
                m_frameTimer->start(int(FrameMs - since));
            return false;
        }
    }
    m_announced = true;
    return true;
}

void AgentSocketWorker::tell()
{
    m_frameTimer->stop();
    m_sinceAnnounced.start();
    m_eventsWaiting();
}

void AgentSocketWorker::postFolded(AgentEvent event)
{
    const bool record = event.kind == AgentEvent::Record;
    bool due = false;
    {
        QMutexLocker lock(&m_eventsLock);
        const auto open = m_openEvents.constFind(event.agentId);
        if (open != m_openEvents.constEnd() && m_events.events.at(open.value()).kind == event.kind) {
            m_events.events[open.value()] = std::move(event);
        } else {
            const QString agentId = event.agentId;
            m_openEvents.insert(agentId, m_events.events.size());
            m_events.events.append(std::move(event));
        }
        due = announceDue(!record);
    }
    if (due)
        tell();
}

// Closes at once and runs the closing steps even when the socket does not report it.
void AgentSocketWorker::closeConnection(QTcpSocket* socket)
{
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    }
    forgetConnection(socket);
}

void AgentSocketWorker::onNewConnection()
{
    while (m_listener->hasPendingConnections()) {
        QTcpSocket* pending = m_listener->nextPendingConnection();
        auto* socket = qobject_cast<QSslSocket*>(pending);
        if (!socket) {
            qWarning().noquote() << "[Bridge] Non-SSL connection rejected";
            pending->deleteLater();
            continue;
        }
        const QString peer = socket->peerAddress().toString();

        // A peer that never finishes the handshake would otherwise hold its socket for ever. A
        // one-off check, so that no timer stays with every connection.
        QTimer::singleShot(m_handshakeTimeoutMs, socket, [this, socket, peer]() {
            if (socket->isEncrypted())
                return;
            qWarning().noquote() << "[Bridge] TLS handshake timed out with" << peer;
            closeConnection(socket);
        });

        connect(socket, &QSslSocket::encrypted, this, [this, socket, peer]() {
            qDebug().noquote() << "[Bridge] TLS handshake completed with" << peer;
            m_connections[socket] = Connection();
        });
        // What a seat sends faster than it is served waits in the network, not in this process.
        socket->setReadBufferSize(SocketReadBufferBytes);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] { forgetConnection(socket); });
        qDebug().noquote() << "[Bridge] New TLS connection from" << peer;
    }
}

void AgentSocketWorker::onSslErrors(QSslSocket* socket, const QList<QSslError>& errors)
{
    QList<QSslError> tolerable;
    for (const QSslError& error : errors) {
        if (error.error() == QSslError::HostNameMismatch)
            tolerable.append(error);
        else
            qWarning().noquote() << "[Bridge] Rejecting SSL error:" << error.errorString();
    }
    if (tolerable.size() == errors.size()) {
        qDebug().noquote() << "[Bridge] Ignoring" << tolerable.size() << "tolerable SSL errors";
        socket->ignoreSslErrors(tolerable);
        return;
    }
    qWarning().noquote() << "[Bridge] SSL handshake rejected:" << errors.size() << "errors,"
                         << tolerable.size() << "expected";
}

void AgentSocketWorker::forgetAgent(const QString& agentId)
{
    m_agentSockets.remove(agentId);
    m_agents.remove(agentId);
    m_aircraft.remove(agentId);
    m_machineBindings.remove(agentId);
}

// Closing steps of one connection. Every agent id bound to it is forgotten: a connection may
// have registered more than one id, and none may keep pointing at a socket about to be deleted.
void AgentSocketWorker::forgetConnection(QTcpSocket* socket)
{
    QStringList agentIds;
    for (auto it = m_agentSockets.constBegin(); it != m_agentSockets.constEnd(); ++it) {
        if (it.value() == socket)
            agentIds.append(it.key());
    }
    m_connections.remove(socket);
    for (const QString& agentId : std::as_const(agentIds))
        forgetAgent(agentId);
    socket->deleteLater();
    for (const QString& agentId : std::as_const(agentIds)) {
        qDebug().noquote() << "[Bridge] Agent disconnected:" << agentId;
        AgentEvent event;
        event.kind = AgentEvent::Disconnected;
        event.agentId = agentId;
        post(std::move(event));
    }
}

bool AgentSocketWorker::removeAgent(const QString& agentId)
{
    const auto released = qScopeGuard([this, &agentId] { postReleased(agentId); });
    QTcpSocket* socket = m_agentSockets.value(agentId);
    if (!socket)
        return false;
    const auto connection = m_connections.find(socket);
    if (connection == m_connections.end() || connection->agentIds.size() <= 1) {
        closeConnection(socket);
        return true;
    }
    // The seat's other agents keep their connection; lines still sent under this id are not
    // from a registered agent any more and are ignored.
    connection->agentIds.removeAll(agentId);
    forgetAgent(agentId);
    qDebug().noquote() << "[Bridge] Agent removed:" << agentId;
    AgentEvent event;
    event.kind = AgentEvent::Disconnected;
    event.agentId = agentId;
    post(std::move(event));
    return true;
}

// The old connection of an agent that registered again elsewhere. Its signals are cut first so
// that its closing is not handled a second time once the deletion closes it.
void AgentSocketWorker::dropReplacedConnection(QTcpSocket* socket)
{
    QObject::disconnect(socket, nullptr, this, nullptr);
    forgetConnection(socket);
}

bool AgentSocketWorker::writeLine(QTcpSocket* socket, const QByteArray& bytes)
{
    // Not flushed here: flushing a TLS socket also reads what arrived meanwhile and reports it at
    // once, so a line's handler would run inside the handling of an earlier line of that peer.
    socket->write(bytes);
    qint64 queued = socket->bytesToWrite();
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
        queued += tls->encryptedBytesToWrite();
    if (queued <= BridgeServer::MaxQueuedBytes)
        return true;
    qWarning().noquote() << "[Bridge] Peer reads nothing," << queued << "bytes waiting, closing connection from"
                         << socket->peerAddress().toString();
    closeConnection(socket);
    return false;
}

int AgentSocketWorker::agentCountOn(QTcpSocket* socket) const
{
    const auto connection = m_connections.constFind(socket);
    return connection == m_connections.constEnd() ? 0 : int(connection->agentIds.size());
}

void AgentSocketWorker::setInstructionMode(const QString& agentId, const QString& mode)
{
    const auto agent = m_agents.find(agentId);
    if (agent != m_agents.end())
        agent->instructionMode = mode;
}

void AgentSocketWorker::send(const QString& agentId, const QByteArray& line)
{
    if (QTcpSocket* socket = m_agentSockets.value(agentId))
        writeLine(socket, line);
}

void AgentSocketWorker::broadcast(const QByteArray& line)
{
    // By id, looked up afresh: a peer dropped on the way takes its ids out of the map.
    const QStringList agentIds = m_agentSockets.keys();
    for (const QString& agentId : agentIds) {
        if (QTcpSocket* socket = m_agentSockets.value(agentId))
            writeLine(socket, line);
    }
}

// A connection's lines are handled at once, at most LinesPerTurn of them; a connection with more
// waits for its next turn among the others, so that one seat's backlog never keeps the thread from
// the rest.
void AgentSocketWorker::onReadyRead(QTcpSocket* socket)
{
    // Only connections that finished the handshake and are not closed yet have an entry.
    const auto connection = m_connections.constFind(socket);
    if (connection == m_connections.constEnd() || connection->waiting)
        return;
    if (!serve(socket))
        return;
    const auto still = m_connections.find(socket);
    if (still == m_connections.end())
        return;
    still->waiting = true;
    m_waiting.append(socket);
    scheduleServing();
}

void AgentSocketWorker::scheduleServing()
{
    if (m_servingScheduled)
        return;
    m_servingScheduled = true;
    QMetaObject::invokeMethod(this, [this] { serveWaiting(); }, Qt::QueuedConnection);
}

// One slice: the waiting connections in turn, each for at most LinesPerTurn lines, until none waits
// or the slice is over. What is left waits for the next slice, queued behind whatever else the
// thread has to do meanwhile.
void AgentSocketWorker::serveWaiting()
{
    m_servingScheduled = false;
    QElapsedTimer slice;
    slice.start();
    while (m_nextWaiting < m_waiting.size()) {
        const QPointer<QTcpSocket> socket = m_waiting.at(m_nextWaiting++);
        if (!socket)
            continue;
        const auto connection = m_connections.find(socket);
        if (connection == m_connections.end())
            continue;
        connection->waiting = false;
        if (serve(socket)) {
            const auto still = m_connections.find(socket);
            if (still != m_connections.end() && !still->waiting) {
                still->waiting = true;
                m_waiting.append(socket);
            }
        }
        if (slice.elapsed() >= ServeSliceMs)
            break;
    }
    m_waiting.remove(0, m_nextWaiting);
    m_nextWaiting = 0;
    if (!m_waiting.isEmpty())
        scheduleServing();
}

bool AgentSocketWorker::serve(QTcpSocket* socket)
{
    const QPointer<QTcpSocket> guard(socket);
    for (int handled = 0; handled < LinesPerTurn;) {
        // Looked up afresh: a handler may have added or dropped connections.
        const auto connection = m_connections.find(socket);
        if (connection == m_connections.end())
            return false;
        QByteArrayView line;
        switch (connection->lines.next(line, m_maxLineBytes)) {
        case AgentProtocol::LineSplitter::Line: {
            // The line is read where it lies; this copy keeps those bytes while a handler drops
            // the connection.
            const QByteArray held = connection->lines.bytes();
            handleLine(socket, line);
            ++handled;
            // A handler may have closed this connection (a refused registration).
            if (!guard || socket->state() != QAbstractSocket::ConnectedState)
                return false;
            continue;
        }
        case AgentProtocol::LineSplitter::TooLong:
            refuseOverlong(socket);
            return false;
        case AgentProtocol::LineSplitter::NeedBytes:
            break;
        }
        const qint64 available = socket->bytesAvailable();
        if (available <= 0)
            return false;
        if (connection->lines.readFrom(*socket, std::min(available, ReadChunkBytes)) <= 0)
            return false;
    }
    const auto connection = m_connections.find(socket);
    if (connection == m_connections.end())
        return false;
    return connection->lines.ready(m_maxLineBytes) || socket->bytesAvailable() > 0;
}

void AgentSocketWorker::refuseOverlong(QTcpSocket* socket)
{
    qWarning().noquote() << "[Bridge] Line longer than" << m_maxLineBytes << "bytes, closing connection from"
                         << socket->peerAddress().toString();
    closeConnection(socket);
}

void AgentSocketWorker::handleLine(QTcpSocket* socket, QByteArrayView line)
{
    // Status lines are nearly all the traffic: the usual flat ones are read without building a JSON
    // object. Every other line, and a status line that reader does not take, is parsed.
    if (m_statusLine.read(line)) {
        handleStatusLine(socket, m_statusLine);
        return;
    }
    QJsonObject message;
    QString error;
    if (!AgentProtocol::parseLine(QByteArray::fromRawData(line.data(), line.size()), message, error)) {
        qWarning().noquote() << "[Bridge] JSON parse error:" << error;
        return;
    }
    const QString type = AgentProtocol::readString(message, QStringLiteral("type"));
    if (type == QLatin1String("register"))
        handleRegister(socket, message);
    else if (type == QLatin1String("heartbeat"))
        handleHeartbeat(socket, message);
    else if (type == QLatin1String("position"))
        handleReport(socket, message, false);
    else if (type == QLatin1String("status"))
        handleReport(socket, message, true);
    else if (type == QLatin1String("command_result"))
        handleCommandResult(socket, message);
    else
        qDebug().noquote() << "[Bridge] Unknown message type:" << type;
}

void AgentSocketWorker::handleRegister(QTcpSocket* socket, const QJsonObject& message)
{
    const QString agentId = AgentProtocol::readString(message, QStringLiteral("agentId"));
    if (agentId.isEmpty()) {
        qDebug().noquote() << "[Bridge] Registration rejected: empty agentId";
        writeLine(socket, AgentProtocol::encode(AgentProtocol::emptyAgentIdError()));
        return;
    }
    // A new id beyond the bound is refused; the ids already there keep working.
    if (m_agentSockets.value(agentId) != socket
        && agentCountOn(socket) >= BridgeServer::MaxAgentsPerConnection) {
        qWarning().noquote() << "[Bridge] Registration rejected: the connection already carries"
                             << BridgeServer::MaxAgentsPerConnection << "agents:" << agentId;
        writeLine(socket, AgentProtocol::encode(
                              AgentProtocol::tooManyAgentsError(BridgeServer::MaxAgentsPerConnection)));
        return;
    }

    // Once an id is bound to a machine, only that machine may use it: a seat that leaves the
    // machine id out must not take over another seat's agent.
    const QString machineId = AgentProtocol::readString(message, QStringLiteral("machineId"));
    const auto bound = m_machineBindings.constFind(agentId);
    if (bound != m_machineBindings.constEnd() && bound.value() != machineId) {
        qDebug().noquote() << "[Bridge] Agent rejected (machineId mismatch):" << agentId;
        // The event goes first: whoever learns of the refusal from the agent's side finds the
        // station told as well.
        AgentEvent event;
        event.kind = AgentEvent::Rejected;
        event.agentId = agentId;
        event.reason = QStringLiteral("machine_id_mismatch");
        post(std::move(event));
        socket->write(AgentProtocol::encode(AgentProtocol::machineIdMismatchError()));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    if (!machineId.isEmpty())
        m_machineBindings.insert(agentId, machineId);

    QPointer<QTcpSocket> previous = m_agentSockets.value(agentId);
    if (previous == socket)
        previous = nullptr;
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

    // The same registration again on the agent's own connection changes nothing the station shows:
    // it counts as a heartbeat, so that a seat repeating it cannot flood the station with events.
    const auto known = m_agents.find(agentId);
    if (!previous && m_agentSockets.value(agentId) == socket && known != m_agents.end()
        && known->callsign == agent.callsign && known->sim == agent.sim && known->machineId == agent.machineId
        && known->instructionMode == agent.instructionMode) {
        known->lastHeartbeat = now;
        {
            QMutexLocker lock(&m_eventsLock);
            m_events.heartbeats.insert(agentId, now);
        }
        announce(true);
        writeLine(socket, AgentProtocol::encode(AgentProtocol::heartbeatAck()));
        return;
    }

    m_agentSockets.insert(agentId, socket);
    if (previous) {
        const auto old = m_connections.find(previous);
        if (old != m_connections.end())
            old->agentIds.removeOne(agentId);
    }
    const auto connection = m_connections.find(socket);
    if (connection != m_connections.end() && !connection->agentIds.contains(agentId))
        connection->agentIds.append(agentId);
    m_agents.insert(agentId, agent);

    qDebug().noquote() << "[Bridge] Agent registered:" << agentId << agent.callsign << agent.sim;
    // Posted before the acknowledgement is written, so that the station knows the agent by the
    // time the agent knows it is registered.
    AgentEvent event;
    event.kind = AgentEvent::Registered;
    event.agentId = agentId;
    event.agent = agent;
    postFolded(std::move(event));
    writeLine(socket, AgentProtocol::encode(AgentProtocol::heartbeatAck()));

    // The agent came back on a new connection. Its own id has moved, so nothing is reported for
    // it; any other id the old connection carried goes with that connection.
    if (previous)
        dropReplacedConnection(previous);
}

QString AgentSocketWorker::senderAgentId(QTcpSocket* socket, const QJsonObject& message) const
{
    // The connection's own ids are the registered ids bound to it: a look-up by socket instead of
    // one by id among every agent's.
    return senderAgentId(socket, AgentProtocol::readString(message, QStringLiteral("agentId")));
}

QString AgentSocketWorker::senderAgentId(QTcpSocket* socket, QAnyStringView agentId) const
{
    const auto connection = m_connections.constFind(socket);
    if (connection == m_connections.constEnd() || agentId.isEmpty())
        return QString();
    for (const QString& bound : connection->agentIds) {
        if (QAnyStringView::equal(bound, agentId))
            return bound;
    }
    return QString();
}

void AgentSocketWorker::handleHeartbeat(QTcpSocket* socket, const QJsonObject& message)
{
    const QString agentId = senderAgentId(socket, message);
    if (agentId.isEmpty())
        return;
    const qint64 now = platform::currentMSecsSinceEpoch();
    m_agents[agentId].lastHeartbeat = now;
    {
        QMutexLocker lock(&m_eventsLock);
        m_events.heartbeats.insert(agentId, now);
    }
    // Not held for the frame: whoever has the answer may look at the station at once and must find
    // every record sent before the heartbeat.
    announce(true);
    // The same bytes every time: encoded once.
    static const QByteArray ack = AgentProtocol::encode(AgentProtocol::heartbeatAck());
    writeLine(socket, ack);
}

void AgentSocketWorker::handleReport(QTcpSocket* socket, const QJsonObject& message, bool status)
{
    const QString agentId = senderAgentId(socket, message);
    if (agentId.isEmpty())
        return;
    RemoteAircraft& stored = m_aircraft[agentId];
    const qint64 now = platform::currentMSecsSinceEpoch();
    if (status)
        AgentProtocol::applyStatusTo(stored, message, now);
    else
        AgentProtocol::applyPositionTo(stored, message, m_agents.constFind(agentId)->callsign, now);
    reportApplied(agentId, stored);
}

void AgentSocketWorker::handleStatusLine(QTcpSocket* socket, const AgentStatusLine& status)
{
    const QString agentId = senderAgentId(socket, status.agentIdText());
    if (agentId.isEmpty())
        return;
    RemoteAircraft& stored = m_aircraft[agentId];
    status.applyTo(stored, platform::currentMSecsSinceEpoch());
    reportApplied(agentId, stored);
}

void AgentSocketWorker::reportApplied(const QString& agentId, const RemoteAircraft& stored)
{
    m_reportsApplied.fetch_add(1, std::memory_order_relaxed);
    bool due = false;
    {
        QMutexLocker lock(&m_eventsLock);
        const auto open = m_openEvents.constFind(agentId);
        if (open != m_openEvents.constEnd() && m_events.events.at(open.value()).kind == AgentEvent::Record) {
            // The record waiting since the agent's last report takes this one in its place: an
            // assignment that shares the record's texts, no new event.
            m_events.events[open.value()].record = stored;
        } else {
            m_openEvents.insert(agentId, m_events.events.size());
            AgentEvent& event = m_events.events.emplaceBack();
            event.kind = AgentEvent::Record;
            event.agentId = agentId;
            event.record = stored;
        }
        due = announceDue(false);
    }
    if (due)
        tell();
}

void AgentSocketWorker::handleCommandResult(QTcpSocket* socket, const QJsonObject& message)
{
    const QString agentId = senderAgentId(socket, message);
    if (agentId.isEmpty())
        return;
    AgentEvent event;
    event.kind = AgentEvent::Message;
    event.agentId = agentId;
    event.message = message;
    post(std::move(event));
}
