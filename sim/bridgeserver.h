#pragma once

#include "sim/agentsocketworker.h"
#include "simtypes/agentconnection.h"
#include "simtypes/remoteaircraft.h"
#include "simtypes/trafficregistry.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QStringList>

#include <functional>

class QThread;

// The instructor station's TLS server for agents (other simulator seats). Agents must present a
// client certificate issued by the configured CA; they register, report their aircraft and receive
// commands.
//
// The sockets, the TLS and the parsing of what agents send run on the server's own thread, so that
// a thousand reporting seats do not hold the window. The object itself and every method below
// belong to the GUI thread: what the agents did reaches it once per turn of the GUI event loop, as
// the signals below in the order each agent's connection saw it (registration, reports,
// disconnection). Reports of one agent that arrive between two turns come as its latest record
// only, and so do its registrations; a registration that changes nothing is not reported.
//
// Only start waits for the server's thread, for the listener's answer. stop and removeAgent report
// what they cause before they return, from what this thread knows, and leave the closing of the
// connections to the server's thread, so that no seat's backlog holds the window; what that thread
// still reports about the agents they let go is dropped. The sending methods queue their lines and
// return at once.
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
    bool isRunning() const { return m_running; }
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
    // The agents' aircraft, as the traffic registry holds them.
    RemoteAircraft aircraft(const QString& agentId) const;
    QList<RemoteAircraft> aircraftList() const;
    // Every agent's latest record, written by this server as its reports arrive; the views read it.
    TrafficRegistry* traffic() const { return m_traffic; }

    // Position and status messages applied to an agent's record since construction, counted on the
    // server's thread (reports folded into a later one between two GUI turns count as well): for
    // load measurements.
    quint64 reportsApplied() const;
    // Events collected on the server's thread or taken from it, and not reported yet: for tests.
    qsizetype eventsWaiting() const;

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
    // Once after the agentRegistered and agentDisconnected signals of one delivery (a turn of the
    // event loop, a stop, a removal): views that list the agents rebuild their lists here, once
    // for any number of arrivals and departures.
    void agentsChanged();
    void aircraftUpdated(const RemoteAircraft& aircraft);
    void messageReceived(const QString& agentId, const QJsonObject& message);
    void serverStarted(int port);
    void serverError(const QString& error);
    void handoffRequested(const QString& transferId, const QString& agentId,
                          const QString& sourceHost, const QString& callsign);
    void handoffAccepted(const QString& id);
    void handoffRejected(const QString& id, const QString& reason);

private:
    void loadCertificates();
    // Runs `work` on the server's thread and waits for it.
    void runOnWorker(const std::function<void()>& work);
    // Queues `work` for the server's thread and returns.
    void postToWorker(std::function<void(AgentSocketWorker*)> work);
    // Takes what the server's thread collected and reports it, in order.
    void deliverEvents();
    void deliver(const AgentEvent& event);
    // Reports these agents as gone: the registry first, then one signal per agent.
    void depart(const QStringList& agentIds);
    // Whether the event concerns an agent this thread already reported as let go.
    bool released(const AgentEvent& event) const;

    QThread* m_thread = nullptr;
    AgentSocketWorker* m_worker = nullptr;
    TrafficRegistry* m_traffic = nullptr;
    QSslConfiguration m_sslConfiguration;
    // The registered agents as the GUI thread knows them.
    QMap<QString, AgentConnection> m_agents;
    // Events taken from the server's thread and not reported yet: a receiver that stops the server
    // must not have the stop's events reported before the rest of the batch it is handling.
    QList<AgentEvent> m_undelivered;
    // The agents let go by removeAgent (an empty id: every agent, by stop) whose release the
    // server's thread has not confirmed yet, in the order they were let go.
    QStringList m_releasing;
    // Counts the stops, so that a delivery cut short by one does not go on reporting.
    quint64 m_stops = 0;
    bool m_running = false;
    int m_port = DefaultPort;
    bool m_tlsReady = false;
    QString m_tlsProblem;
    QString m_lastError;
};
