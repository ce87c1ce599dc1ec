#pragma once

#include "support/certificatefactory.h"
#include "support/tlsagentclient.h"

#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class BridgeServer;
class QObject;
class QSemaphore;

// TLS material for agent servers made at test time in `appDir`, with its CA installed as the one
// servers expect (construct it before any server), and seats that connect and register with it.
// Destruction brings back the build's CA fingerprint.
class AgentSeats
{
public:
    explicit AgentSeats(const QString& appDir);
    ~AgentSeats();

    AgentSeats(const AgentSeats&) = delete;
    AgentSeats& operator=(const AgentSeats&) = delete;

    bool isValid() const { return files.ca.isValid() && files.server.isValid() && seat.isValid(); }

    // A seat whose TLS handshake finished; null when it did not in time.
    std::unique_ptr<TlsAgentClient> connected(quint16 port) const;
    // A seat that registered and got its acknowledgement; null when it did not in time.
    std::unique_ptr<TlsAgentClient> registered(quint16 port, const QString& agentId, const QString& callsign,
                                               const QString& sim, const QString& machineId = QString()) const;

    // Sends a heartbeat and waits for its acknowledgement, so that every line the server wrote to
    // this seat before has arrived.
    static bool roundTrip(TlsAgentClient& agent, const QString& agentId);

    // A port nobody listens on at the moment, from 1024 up (the agent page's range); 0 when none
    // was found.
    static int freePort();

    static constexpr int TimeoutMs = 5000;

    AgentServerTlsFiles files;
    TestCertificate seat;
};

// A thread of the test's own for seats, so that they can talk to the agent server while the GUI
// thread runs no event loop: `run` does the work there and waits for it.
class SeatThread
{
public:
    SeatThread();
    ~SeatThread();

    SeatThread(const SeatThread&) = delete;
    SeatThread& operator=(const SeatThread&) = delete;

    void run(const std::function<void()>& work);

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context;
};

// Keeps the agent server's own thread busy, as a seat's long backlog would, from construction until
// release(); it lets go by itself after `failsafeMs`, so that a caller that waits for that thread
// ends instead of hanging, and gaveUp() then tells it.
class AgentServerThreadHold
{
public:
    explicit AgentServerThreadHold(const BridgeServer& server, int failsafeMs = 5000);
    ~AgentServerThreadHold();

    AgentServerThreadHold(const AgentServerThreadHold&) = delete;
    AgentServerThreadHold& operator=(const AgentServerThreadHold&) = delete;

    // Whether the thread is held now (false when no such thread was found).
    bool isHolding() const;
    void release();
    bool gaveUp() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    QObject* m_context = nullptr;
};
