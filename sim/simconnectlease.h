#pragma once

#include "platform/simconnectlender.h"

#include <QPointer>

#include <functional>
#include <memory>

class ISimBackend;
class SimConnectBackend;

namespace platform {
class SimConnectConnection;
}

// The open connection of a SimConnect back-end, lent to one borrower (the MSFS 2024 navigation
// import, one airport-diagram request) that pumps it itself. While the lease lives the back-end's
// own polling is stopped, so the two never take each other's messages; when the lease is
// destroyed the polling starts again if that connection is still open.
//
// A connection has at most one lease at a time: asking again while it is lent is refused as
// busy. A lease is tied to the connection it was granted on: when the back-end is deleted or that
// connection closes, connection() answers null and the back-end is free to poll a new one.
//
// GUI thread only. A lease may outlive its back-end.
class SimConnectLease : public platform::SimConnectLender::Lease
{
public:
    // NotConnected: no back-end, not a SimConnect back-end, or its connection is not open.
    using Refusal = platform::SimConnectLender::Refusal;

    // Lends `backend`'s connection when it is a connected SimConnect back-end nobody holds;
    // otherwise null, with the reason in `refusal`.
    static std::unique_ptr<SimConnectLease> take(ISimBackend* backend, Refusal* refusal = nullptr);
    // Whether `backend` is a SimConnect back-end with an open, connected connection (lent or not).
    static bool canLend(const ISimBackend* backend);
    // Whether a lease holds `backend`'s current connection.
    static bool isLent(const ISimBackend* backend);

    ~SimConnectLease() override;
    SimConnectLease(const SimConnectLease&) = delete;
    SimConnectLease& operator=(const SimConnectLease&) = delete;

    // The lent connection, or null once the back-end or that connection is gone.
    platform::SimConnectConnection* connection() const override;
    // Runs at the end of the lease, after the polling has restarted.
    void setReturnHandler(std::function<void()> handler) { m_onReturn = std::move(handler); }

private:
    SimConnectLease(SimConnectBackend* backend, quint64 serial);

    QPointer<SimConnectBackend> m_backend;
    quint64 m_serial = 0;
    std::function<void()> m_onReturn;
};
