#pragma once

#include "simtypes/agentconnection.h"
#include "simtypes/remoteaircraft.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QStringList>

class QSslSocket;
class QTcpSocket;
class SslTcpServer;

// The instructor station's TLS server for agents (other simulator seats). Agents must present a
// client certificate issued by the configured CA; they register, report their aircraft and receive
// commands. Runs on the GUI thread.
class BridgeServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 19999;
    static constexpr int DefaultHandshakeTimeoutMs = 10000;
    static constexpr qsizetype DefaultMaxLineBytes = 1024 * 1024;
    // A seat registers one agent, a few at most; one connection that registers thousands only
    // fills memory.
    static constexpr int MaxAgentsPerConnection = 16;
    // Lines queued for a peer that does not read them; beyond this the peer is dropped like a
    // lost agent instead of the server holding everything sent to it.
    static constexpr qint64 MaxQueuedBytes = 16 * 1024 * 1024;

    explicit BridgeServer(QObject* parent = nullptr);
    ~BridgeServer() override;

    // Reads the TLS material named by the settings afresh, then listens.
    bool start(int port);
    // Why the last start failed, in words for the user: which TLS file was missing or unusable and
    // where it was looked for, or why the port could not be opened. Empty after a start that worked.
    QString lastError() const { return m_lastError; }
    void stop();
    bool isRunning() const;
    int port() const;

    // Lets go of one agent as if it had disconnected: its connection closes when it carries no
    // other agent, else only the id is unbound from it. False when the id is not registered.
    bool removeAgent(const QString& agentId);

    void sendToAgent(const QString& agentId, const QJsonObject& message);
    void broadcast(const QJsonObject& message);

    void setInstructionMode(const QString& agentId, const QString& mode);
    QString instructionMode(const QString& agentId) const;

    void requestHandoff(const QString& agentId, const QString& targetHost, int targetPort);
    void acceptHandoff(const QString& id);
    void rejectHandoff(const QString& id);

    QList<AgentConnection> connections() const;
    RemoteAircraft aircraft(const QString& agentId) const;
    QList<RemoteAircraft> aircraftList() const;

    // The CA fingerprint the TLS material must match (SHA-256 of the CA certificate's DER form,
    // lower-case hex). Fixed by the build; tests replace it with the one of the CA they generate
    // before constructing a server. An empty text restores the build's value.
    static void setExpectedCaFingerprint(const QString& fingerprint);
    static QString expectedCaFingerprint();

    // Bounds on peers that do not speak the protocol; tests shorten them.
    void setHandshakeTimeout(int milliseconds);
    void setMaxLineBytes(qsizetype bytes);

Q_SIGNALS:
    void agentRegistered(const AgentConnection& agent);
    void agentDisconnected(const QString& agentId);
    void agentRejected(const QString& agentId, const QString& reason);
    void aircraftUpdated(const RemoteAircraft& aircraft);
    void messageReceived(const QString& agentId, const QJsonObject& message);
    void serverStarted(int port);
    void serverError(const QString& error);
    void handoffRequested(const QString& transferId, const QString& agentId,
                          const QString& sourceHost, const QString& callsign);
    void handoffAccepted(const QString& id);
    void handoffRejected(const QString& id, const QString& reason);

private Q_SLOTS:
    void onNewConnection();

private:
    // Each connection's signals are bound to its own socket: looking the sender up costs time that
    // grows with the number of connections, on every message.
    void onReadyRead(QTcpSocket* socket);
    void onClientDisconnected(QTcpSocket* socket);
    // Writes one encoded line; a peer whose unsent lines pass the bound is dropped. False then.
    bool writeLine(QTcpSocket* socket, const QByteArray& bytes);
    int agentCountOn(QTcpSocket* socket) const;
    void loadCertificates();
    void onSslErrors(QSslSocket* socket, const QList<QSslError>& errors);
    void handleLine(QTcpSocket* socket, const QByteArray& line);
    void handleRegister(QTcpSocket* socket, const QJsonObject& message);
    void handleHeartbeat(QTcpSocket* socket, const QJsonObject& message);
    void handlePosition(QTcpSocket* socket, const QJsonObject& message);
    void handleStatus(QTcpSocket* socket, const QJsonObject& message);
    void handleCommandResult(QTcpSocket* socket, const QJsonObject& message);
    // The agent id bound to `socket` that `message` names, or empty when the message is not
    // from that agent's own connection.
    QString senderAgentId(QTcpSocket* socket, const QJsonObject& message) const;
    void forgetConnection(QTcpSocket* socket);
    void closeConnection(QTcpSocket* socket);
    void dropReplacedConnection(QTcpSocket* socket);

    SslTcpServer* m_listener = nullptr;
    QSslConfiguration m_sslConfiguration;
    QMap<QString, QTcpSocket*> m_agentSockets;
    // What the server keeps of one connection that finished its handshake.
    struct Connection
    {
        QByteArray buffer;       // the start of a line not finished yet
        QStringList agentIds;    // the ids bound to this connection: m_agentSockets seen from here
    };
    QHash<QTcpSocket*, Connection> m_connections;
    QMap<QString, AgentConnection> m_agents;
    QMap<QString, RemoteAircraft> m_aircraft;
    QMap<QString, QString> m_machineBindings;
    int m_port = DefaultPort;
    bool m_tlsReady = false;
    QString m_tlsProblem;
    QString m_lastError;
    int m_handshakeTimeoutMs = DefaultHandshakeTimeoutMs;
    qsizetype m_maxLineBytes = DefaultMaxLineBytes;
};
