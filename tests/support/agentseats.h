#pragma once

#include "support/certificatefactory.h"
#include "support/tlsagentclient.h"

#include <QString>

#include <memory>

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
