/*
 * Hands a back-end's open connection to one borrower and gives it back when the lease is
 * destroyed. take() has the back-end mark the connection lent and keeps the serial it returns.
 * That serial ties the lease to one connection, both when it is looked up and when it is returned.
 */
#include "sim/simconnectlease.h"

#include "platform/simconnectapi.h"
#include "sim/simconnectbackend.h"

namespace {

bool isOpen(const SimConnectBackend* simConnect)
{
    return simConnect && simConnect->isConnected() && simConnect->simConnectHandle();
}

} // namespace

std::unique_ptr<SimConnectLease> SimConnectLease::take(ISimBackend* backend, Refusal* refusal)
{
    Refusal why = Refusal::None;
    std::unique_ptr<SimConnectLease> lease;
    // Null for a null pointer and for other kinds of back-end, so both end as NotConnected.
    auto* simConnect = qobject_cast<SimConnectBackend*>(backend);
    if (!isOpen(simConnect))
        why = Refusal::NotConnected;
    else if (simConnect->isLent())
        why = Refusal::Busy;
    else
        lease.reset(new SimConnectLease(simConnect, simConnect->lendConnection()));
    if (refusal)
        *refusal = why;
    return lease;
}

bool SimConnectLease::canLend(const ISimBackend* backend)
{
    return isOpen(qobject_cast<const SimConnectBackend*>(backend));
}

bool SimConnectLease::isLent(const ISimBackend* backend)
{
    const auto* simConnect = qobject_cast<const SimConnectBackend*>(backend);
    return simConnect && simConnect->isLent();
}

SimConnectLease::SimConnectLease(SimConnectBackend* backend, quint64 serial)
    : m_backend(backend)
    , m_serial(serial)
{
}

SimConnectLease::~SimConnectLease()
{
    // Returned before the handler runs, so the handler no longer finds this lease holding the
    // connection.
    if (m_backend)
        m_backend->returnConnection(m_serial);
    if (m_onReturn)
        m_onReturn();
}

platform::SimConnectConnection* SimConnectLease::connection() const
{
    if (!m_backend)
        return nullptr;
    platform::SimConnectConnection* connection = m_backend->simConnectHandle();
    // A lease granted on serial 7 answers null once the back-end holds serial 8.
    return connection && connection->serial() == m_serial ? connection : nullptr;
}
