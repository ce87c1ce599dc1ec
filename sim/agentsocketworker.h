#pragma once

#include "sim/agentprotocol.h"
#include "sim/agentstatusline.h"
#include "simtypes/agentconnection.h"
#include "simtypes/remoteaircraft.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QAnyStringView>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QSslSocket;
class QTcpSocket;
class QTimer;
class SslTcpServer;

// One thing the agent server's connections did, as the GUI thread learns it.
struct AgentEvent
{
    // Released answers a removal or stop the GUI thread asked for: that thread reported its
    // outcome when it asked, so what came before it for that agent (every agent, for a stop, whose
    // Released has an empty id) is already out of date.
    enum Kind { Registered, Record, Disconnected, Rejected, Message, Released };
    Kind kind = Record;
    QString agentId;
    AgentConnection agent;      // Registered
    RemoteAircraft record;      // Record: the agent's whole latest record
    QString reason;             // Rejected
    QJsonObject message;        // Message
};

// What happened since the GUI thread last looked, in the order it happened for each agent. An
// agent's records that follow one another with nothing else of that agent between them are kept
// as the latest one only, in the place of the first; so are its registrations.
struct AgentEventBatch
{
    QList<AgentEvent> events;
    QHash<QString, qint64> heartbeats;   // each agent's latest heartbeat time
};

// The agent server's network side: the listener, every connection with its TLS, and the parsing
// of what agents send. Lives on the server's own thread; BridgeServer calls its methods on that
// thread and takes the events it collects from any thread with takeEvents.
class AgentSocketWorker : public QObject
{
public:
    explicit AgentSocketWorker(std::function<void()> eventsWaiting);
    ~AgentSocketWorker() override;

    // Worker thread only, through the server.
    // Empty when listening, else the listener's error text; `boundPort` is the port listened on.
    QString listen(const QSslConfiguration& configuration, int port, int* boundPort);
    bool isListening() const;
    // Both end with a Released event.
    void stop();
    bool removeAgent(const QString& agentId);
    // The mode the station set, so that a registration that brings the agent back to "auto" is
    // told from one that changes nothing.
    void setInstructionMode(const QString& agentId, const QString& mode);
    void send(const QString& agentId, const QByteArray& line);
    void broadcast(const QByteArray& line);
    void setHandshakeTimeout(int milliseconds) { m_handshakeTimeoutMs = milliseconds; }
    void setMaxLineBytes(qsizetype bytes) { m_maxLineBytes = bytes; }

    // Any thread. Everything collected since the last call; the callback given at construction
    // runs (on the worker thread) when the first event after a take arrives.
    AgentEventBatch takeEvents();
    // Position and status lines applied to a record since construction.
    quint64 reportsApplied() const { return m_reportsApplied.load(std::memory_order_relaxed); }
    // Events collected and not taken yet.
    qsizetype eventsWaiting();

    // Lines of one connection handled before the others get their turn, and bytes taken off its
    // socket at a time: a seat that sends faster than it is served cannot keep the thread to
    // itself, nor make it hold more than this of its lines.
    static constexpr int LinesPerTurn = 32;
    static constexpr qint64 ReadChunkBytes = 16 * 1024;
    // Bytes a connection's socket keeps before the peer is held back by TCP.
    static constexpr qint64 SocketReadBufferBytes = 64 * 1024;
    // The longest stretch of serving connections before the thread looks at its other work (calls
    // from the GUI thread, new connections, sockets to write).
    static constexpr qint64 ServeSliceMs = 4;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void scheduleServing();
    void serveWaiting();
    // Handles at most LinesPerTurn lines of the connection; true when more are waiting.
    bool serve(QTcpSocket* socket);
    bool writeLine(QTcpSocket* socket, const QByteArray& bytes);
    int agentCountOn(QTcpSocket* socket) const;
    void onSslErrors(QSslSocket* socket, const QList<QSslError>& errors);
    void handleLine(QTcpSocket* socket, QByteArrayView line);
    void handleRegister(QTcpSocket* socket, const QJsonObject& message);
    void handleHeartbeat(QTcpSocket* socket, const QJsonObject& message);
    void handleReport(QTcpSocket* socket, const QJsonObject& message, bool status);
    void handleStatusLine(QTcpSocket* socket, const AgentStatusLine& status);
    // Closes a connection whose line is beyond the bound.
    void refuseOverlong(QTcpSocket* socket);
    void reportApplied(const QString& agentId, const RemoteAircraft& stored);
    void handleCommandResult(QTcpSocket* socket, const QJsonObject& message);
    QString senderAgentId(QTcpSocket* socket, const QJsonObject& message) const;
    QString senderAgentId(QTcpSocket* socket, QAnyStringView agentId) const;
    void forgetConnection(QTcpSocket* socket);
    void closeConnection(QTcpSocket* socket);
    void dropReplacedConnection(QTcpSocket* socket);
    void forgetAgent(const QString& agentId);

    // Adding to the collected events (under the lock).
    void post(AgentEvent event);
    // Records and registrations of an agent take the place of one of the same kind it posted last,
    // when nothing else of it came after.
    void postFolded(AgentEvent event);
    void postReleased(const QString& agentId);
    // Tells the GUI thread that events wait, unless it was told and has not taken them yet; `now`
    // false lets records wait for the end of the frame.
    void announce(bool now);
    // The same in two steps: whether to tell, decided under the lock, and the telling, after it.
    bool announceDue(bool now);
    void tell();

    SslTcpServer* m_listener = nullptr;
    QMap<QString, QTcpSocket*> m_agentSockets;
    struct Connection
    {
        AgentProtocol::LineSplitter lines; // the bytes taken off the socket and not handled yet
        QStringList agentIds;    // the ids bound to this connection
        bool waiting = false;    // in m_waiting
    };
    QHash<QTcpSocket*, Connection> m_connections;
    // Connections with bytes or lines not handled yet, in the order they are served.
    QList<QPointer<QTcpSocket>> m_waiting;
    qsizetype m_nextWaiting = 0;
    bool m_servingScheduled = false;
    QMap<QString, AgentConnection> m_agents;
    QHash<QString, RemoteAircraft> m_aircraft;
    QHash<QString, QString> m_machineBindings;
    AgentStatusLine m_statusLine; // reused for every line: it holds no heap memory
    int m_handshakeTimeoutMs = 10000;
    qsizetype m_maxLineBytes = 1024 * 1024;

    // From this many connections on, the thread rests this long before it waits for the sockets.
    static constexpr int PacedConnections = 64;
    static constexpr unsigned long PaceUs = 5000;
    bool m_paced = false;
    // The shortest time between two announcements of records alone.
    static constexpr qint64 FrameMs = 16;
    QTimer* m_frameTimer = nullptr;
    QElapsedTimer m_sinceAnnounced;

    std::function<void()> m_eventsWaiting;
    QMutex m_eventsLock;
    bool m_announced = false;   // told, and not taken yet
    AgentEventBatch m_events;
    // Where each agent's latest record or registration waits in m_events, while nothing else of it
    // came after.
    QHash<QString, qsizetype> m_openEvents;
    std::atomic<quint64> m_reportsApplied{0};
};
