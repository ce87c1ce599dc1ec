/*
 * Gives tests TLS clients with issued certificates, a thread to run them on, and a way to block
 * the agent server's own thread. The seats share one process-wide setting, the server's expected
 * CA fingerprint, which lasts as long as the AgentSeats object. The waits made through QTest keep
 * the calling thread's event loop running, while the two thread classes hand work over with queued
 * calls and semaphores.
 */
#include "support/agentseats.h"

#include "sim/bridgeserver.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QSemaphore>
#include <QTcpServer>
#include <QTest>

#include <atomic>

AgentSeats::AgentSeats(const QString& appDir)
    : files(AgentServerTlsFiles::create(appDir))
    , seat(CertificateFactory::createIssued(files.ca, QStringLiteral("seat")))
{
    // The setter is static, so two AgentSeats alive together would overwrite each other, and the
    // first to go would clear the other's value.
    BridgeServer::setExpectedCaFingerprint(files.caFingerprint);
}

AgentSeats::~AgentSeats()
{
    BridgeServer::setExpectedCaFingerprint(QString());
}

std::unique_ptr<TlsAgentClient> AgentSeats::connected(quint16 port) const
{
    auto agent = std::make_unique<TlsAgentClient>();
    agent->setServerCa(files.ca.certificatePem);
    agent->setClientCertificate(seat);
    agent->connectToServer(port);
    // The predicate only looks at the client. The unique_ptr keeps ownership, so a timeout
    // destroys the client on return.
    TlsAgentClient* raw = agent.get();
    if (!QTest::qWaitFor([raw] { return raw->isEncrypted(); }, TimeoutMs))
        return nullptr;
    return agent;
}

std::unique_ptr<TlsAgentClient> AgentSeats::registered(quint16 port, const QString& agentId,
                                                       const QString& callsign, const QString& sim,
                                                       const QString& machineId) const
{
    std::unique_ptr<TlsAgentClient> agent = connected(port);
    if (!agent)
        return nullptr;
    agent->sendRegister(agentId, callsign, sim, machineId);
    TlsAgentClient* raw = agent.get();
    // A new client has no acknowledgement yet, so the first one answers the registration.
    if (!QTest::qWaitFor([raw] { return raw->count(QStringLiteral("heartbeat_ack")) == 1; }, TimeoutMs))
        return nullptr;
    return agent;
}

bool AgentSeats::roundTrip(TlsAgentClient& agent, const QString& agentId)
{
    // Taken before sending, so old acknowledgements can't end the wait: with 3 already counted, it
    // needs a 4th.
    const int before = agent.count(QStringLiteral("heartbeat_ack"));
    agent.send(QJsonObject{{QStringLiteral("type"), QStringLiteral("heartbeat")}, {QStringLiteral("agentId"), agentId}});
    return QTest::qWaitFor([&agent, before] { return agent.count(QStringLiteral("heartbeat_ack")) > before; },
                           TimeoutMs);
}

int AgentSeats::freePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer probe;
        // Port 0 lets the system choose. The probe closes at the end of its scope, which frees the
        // port before the caller gets it.
        if (probe.listen(QHostAddress::Any, 0) && probe.serverPort() >= 1024)
            return probe.serverPort();
    }
    return 0;
}

SeatThread::SeatThread()
    : m_context(std::make_unique<QObject>())
{
    m_thread.start();
    m_context->moveToThread(&m_thread);
}

SeatThread::~SeatThread()
{
    // The context goes on its own thread, then the thread.
    QObject* context = m_context.release();
    // release() above gave up ownership, so the unique_ptr won't delete the context a second time
    // on the wrong thread.
    QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void SeatThread::run(const std::function<void()>& work)
{
    // Blocks the caller, so work may refer to its locals. Calling this from m_thread itself would
    // deadlock.
    QMetaObject::invokeMethod(m_context.get(), work, Qt::BlockingQueuedConnection);
}

// Shared with the queued lambda, so it outlives the hold if the thread is still inside.
struct AgentServerThreadHold::State
{
    QSemaphore entered;
    QSemaphore released;
    QSemaphore left;
    std::atomic<bool> holding{false};
    std::atomic<bool> gaveUp{false};
};

AgentServerThreadHold::AgentServerThreadHold(const BridgeServer& server, int failsafeMs)
    : m_state(std::make_shared<State>())
{
    QThread* thread = server.findChild<QThread*>(QStringLiteral("AgentServer"));
    if (!thread)
        return;
    m_context = new QObject;
    m_context->moveToThread(thread);
    const std::shared_ptr<State> state = m_state;
    QMetaObject::invokeMethod(m_context, [state, failsafeMs] {
        // Set before entered is released, so a constructor that got the signal leaves isHolding()
        // true.
        state->holding = true;
        state->entered.release();
        state->gaveUp = !state->released.tryAcquire(1, failsafeMs);
        state->holding = false;
        state->left.release();
    }, Qt::QueuedConnection);
    m_state->entered.tryAcquire(1, AgentSeats::TimeoutMs);
}

AgentServerThreadHold::~AgentServerThreadHold()
{
    release();
    if (m_context)
        m_context->deleteLater();
}

bool AgentServerThreadHold::isHolding() const
{
    return m_state->holding;
}

void AgentServerThreadHold::release()
{
    // Makes a second call, such as the destructor's, do nothing once the hold has ended.
    if (!m_context || !m_state->holding)
        return;
    m_state->released.release();
    m_state->left.tryAcquire(1, AgentSeats::TimeoutMs);
}

bool AgentServerThreadHold::gaveUp() const
{
    return m_state->gaveUp;
}
