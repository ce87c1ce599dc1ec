/*
 * Runs the GUI thread's half of a TLS server whose sockets live in a worker object on another
 * thread. Requests go to the worker as queued calls; its events come back through deliverEvents(),
 * which updates m_agents and the traffic registry and emits the signals. stop() and removeAgent()
 * change that state at once, and m_releasing then filters out what the worker still reports about
 * the agents concerned. Receivers of the signals may call back into this object, so delivery
 * compares m_stops to notice a stop made meanwhile.
 */
#include "sim/bridgeserver.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "platform/appdir.h"
#include "sim/agentprotocol.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>

#include <algorithm>
#include <utility>

#ifndef TOLMAR_AGENT_CA_FINGERPRINT
#define TOLMAR_AGENT_CA_FINGERPRINT ""
#endif

namespace {

// A static inside the function is built on first use, so it does not depend on the order in which
// other static objects are initialised.
QString& fingerprintOverride()
{
    static QString value;
    return value;
}

// Brings a fingerprint to the form toHex() produces, so that plain string comparison works:
// "AB:CD:0F" becomes "abcd0f". Blanks are removed at the ends only.
QString normalisedFingerprint(QString text)
{
    text.remove(QLatin1Char(':'));
    return text.trimmed().toLower();
}

// The default name is appended to the directory as it is; no separator is put between them.
QString settingPath(const QString& key, const QString& defaultName)
{
    return appSettings()
        .value(key, platform::applicationDirectory() + defaultName)
        .toString();
}

// A PEM certificate or key is a few kilobytes; the bound only keeps a wrong setting harmless.
constexpr qint64 MaxTlsFileBytes = 1024 * 1024;

// Reads one file of the TLS material. The settings may name anything: a device such as /dev/zero
// would fill memory and a FIFO would block start-up, so only a regular file of bounded size is read.
bool readTlsFile(const QString& path, QByteArray& contents, QString& error)
{
    const QFileInfo info(path);
    // A missing path passes this test, so that open() below reports it with the system's own text.
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("Not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // The path may have been replaced after the look above; the open file decides.
    if (file.isSequential()) {
        error = QStringLiteral("Not a regular file");
        return false;
    }
    // One byte more than allowed is requested, which tells a full-sized file from a larger one:
    // 1048576 bytes pass, 1048577 are refused.
    contents = file.read(MaxTlsFileBytes + 1);
    if (contents.size() > MaxTlsFileBytes) {
        contents.clear();
        error = QStringLiteral("Larger than %1 bytes").arg(MaxTlsFileBytes);
        return false;
    }
    // A read that fails midway still returns the bytes it got, so the error state has to be asked
    // for. An empty file is no error here; it fails later, when no certificate or key comes out of
    // it.
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

BridgeServer::BridgeServer(QObject* parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_traffic(new TrafficRegistry(this))
{
    qRegisterMetaType<AgentConnection>();
    qRegisterMetaType<RemoteAircraft>();
    m_thread->setObjectName(QStringLiteral("AgentServer"));
    // Called on the server's thread when events wait: one queued call to take them all, however
    // many arrive before the GUI thread's next turn.
    QPointer<BridgeServer> self(this);
    // The worker gets no parent, because Qt refuses to move an object with a parent to another
    // thread. The callback runs on the worker's thread and only posts; the posted part runs on
    // this object's thread.
    m_worker = new AgentSocketWorker([self, this] {
        QMetaObject::invokeMethod(this, [self] {
            if (self)
                self->deliverEvents();
        }, Qt::QueuedConnection);
    });
    m_worker->moveToThread(m_thread);
    // With no parent to delete it, the worker is freed here once its thread has finished.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    loadCertificates();
}

BridgeServer::~BridgeServer()
{
    stop();
    // The stop queued for the server's thread runs before the thread ends.
    runOnWorker([] {});
    m_thread->quit();
    // Destroying a QThread that still runs aborts the program, and m_thread is a child deleted by
    // the base destructor, so the wait must come first.
    m_thread->wait();
}

// The caller blocks until the work is done, so the work may capture locals by reference. Called
// from the worker's own thread this would deadlock. Work posted earlier runs first.
void BridgeServer::runOnWorker(const std::function<void()>& work)
{
    QMetaObject::invokeMethod(m_worker, work, Qt::BlockingQueuedConnection);
}

// The work runs after the caller has returned, so its captures must be values. Calls posted from
// this thread run in the order they were made, which is what keeps a mode change ahead of the
// command that announces it.
void BridgeServer::postToWorker(std::function<void(AgentSocketWorker*)> work)
{
    AgentSocketWorker* worker = m_worker;
    QMetaObject::invokeMethod(m_worker, [worker, work = std::move(work)] { work(worker); });
}

// The override is shared by all servers in the process and is read in loadCertificates(), so a
// change counts from the next load.
void BridgeServer::setExpectedCaFingerprint(const QString& fingerprint)
{
    fingerprintOverride() = normalisedFingerprint(fingerprint);
}

QString BridgeServer::expectedCaFingerprint()
{
    if (!fingerprintOverride().isEmpty())
        return fingerprintOverride();
    return normalisedFingerprint(QStringLiteral(TOLMAR_AGENT_CA_FINGERPRINT));
}

void BridgeServer::setHandshakeTimeout(int milliseconds)
{
    postToWorker([milliseconds](AgentSocketWorker* worker) { worker->setHandshakeTimeout(milliseconds); });
}

void BridgeServer::setMaxLineBytes(qsizetype bytes)
{
    postToWorker([bytes](AgentSocketWorker* worker) { worker->setMaxLineBytes(bytes); });
}

// Checks the CA file, its fingerprint, the server certificate and the key in that order. Each
// early return leaves m_tlsReady false and m_tlsProblem filled; m_sslConfiguration is replaced
// only when everything has passed.
void BridgeServer::loadCertificates()
{
    const QString caPath = settingPath(keys::AgentCaCertFile, keys::AgentCaCertFileDefault);
    const QString certPath = settingPath(keys::AgentServerCertFile, keys::AgentServerCertFileDefault);
    const QString keyPath = settingPath(keys::AgentServerKeyFile, keys::AgentServerKeyFileDefault);
    // What an earlier read found says nothing about the files now.
    m_tlsReady = false;
    m_tlsProblem.clear();

    QByteArray pem;
    QString error;
    if (!readTlsFile(caPath, pem, error)) {
        qWarning().noquote() << "[Bridge] Cannot open CA cert:" << error;
        m_tlsProblem = tr("无法读取 CA 证书 %1：%2").arg(QDir::toNativeSeparators(caPath), error);
        return;
    }
    const QSslCertificate ca(pem, QSsl::Pem);

    // The CA decides whom the station trusts; a swapped CA file would let anyone in.
    const QString expected = expectedCaFingerprint();
    // The digest covers the whole certificate, so a CA renewed with the same key has another
    // fingerprint and needs another expected value.
    const QString actual = QString::fromLatin1(ca.digest(QCryptographicHash::Sha256).toHex());
    if (ca.isNull() || actual != expected) {
        qWarning().noquote() << "[Bridge] CA certificate FINGERPRINT MISMATCH — possible tampering!";
        qWarning().noquote() << "[Bridge] Expected:" << expected;
        qWarning().noquote() << "[Bridge] Got:     " << actual;
        // A null certificate gets its own message, since a fingerprint comparison would tell the
        // user nothing about a file in the wrong format.
        if (ca.isNull())
            m_tlsProblem = tr("%1 不是 PEM 格式的证书").arg(QDir::toNativeSeparators(caPath));
        else if (expected.isEmpty())
            m_tlsProblem = tr("本程序构建时未指定 CA 证书的指纹，不信任 %1（SHA-256 %2）")
                               .arg(QDir::toNativeSeparators(caPath), actual);
        else
            m_tlsProblem = tr("CA 证书 %1 的指纹 %2 与本程序构建时指定的 %3 不符")
                               .arg(QDir::toNativeSeparators(caPath), actual, expected);
        return;
    }
    qDebug().noquote() << "[Bridge] CA certificate fingerprint verified";

    if (!readTlsFile(certPath, pem, error)) {
        qWarning().noquote() << "[Bridge] Cannot open server cert:" << error;
        m_tlsProblem = tr("无法读取服务器证书 %1：%2").arg(QDir::toNativeSeparators(certPath), error);
        return;
    }
    // This constructor takes the first certificate in the data, so further ones in a bundle are
    // not used.
    const QSslCertificate cert(pem, QSsl::Pem);

    if (!readTlsFile(keyPath, pem, error)) {
        qWarning().noquote() << "[Bridge] Cannot open server key:" << error;
        m_tlsProblem = tr("无法读取服务器私钥 %1：%2").arg(QDir::toNativeSeparators(keyPath), error);
        return;
    }
    warnIfReadableByOthers(keyPath, QStringLiteral("Agent server key file"));
    // The algorithm is fixed and no passphrase is given, so an elliptic curve key or an encrypted
    // one comes out null and is caught by the check below.
    const QSslKey key(pem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);

    if (cert.isNull() || key.isNull()) {
        qWarning().noquote() << "[Bridge] Invalid certificate or key";
        m_tlsProblem = tr("%1 不是 PEM 格式的证书，或 %2 不是未加密的 PEM 格式 RSA 私钥")
                           .arg(QDir::toNativeSeparators(certPath), QDir::toNativeSeparators(keyPath));
        return;
    }

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(cert);
    configuration.setPrivateKey(key);
    // Replaces the list in the default configuration, so a certificate issued by one of the
    // system's CAs does not admit an agent.
    configuration.setCaCertificates({ca});
    // This value means exactly TLS 1.3; a peer that offers only older versions fails the
    // handshake.
    configuration.setProtocol(QSsl::TlsV1_3);
    // Must be set explicitly: by default a server socket asks for the client's certificate but
    // goes on without a valid one.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_sslConfiguration = configuration;
    m_tlsReady = true;
    m_tlsProblem.clear();
    qDebug().noquote() << "[Bridge] TLS certificates loaded successfully";
}

// A call while running returns false without touching lastError() or emitting serverError. The
// other failures set both, with the detailed, translated text in lastError() and a plain English
// one in the signal.
bool BridgeServer::start(int port)
{
    if (m_running) {
        qWarning().noquote() << "[Bridge] Server already running";
        return false;
    }
    // The files are read again at every start: material copied in (or removed, or replaced)
    // while the program runs counts from the next start, and the message names what is there now.
    loadCertificates();
    // Without TLS material every handshake would fail, so listening would only look like success.
    if (!m_tlsReady) {
        const QString error = QStringLiteral("No TLS certificates loaded");
        qWarning().noquote() << "[Bridge] Cannot start server:" << error;
        m_lastError = m_tlsProblem;
        emit serverError(error);
        return false;
    }
    QString error;
    int bound = 0;
    const QSslConfiguration configuration = m_sslConfiguration;
    // An empty error text is the sign of success. The references to locals are valid because
    // runOnWorker() waits.
    runOnWorker([&] { error = m_worker->listen(configuration, port, &bound); });
    if (!error.isEmpty()) {
        qWarning().noquote() << "[Bridge] Cannot start server:" << error;
        m_lastError = tr("无法在端口 %1 上监听：%2").arg(port).arg(error);
        emit serverError(error);
        return false;
    }
    m_lastError.clear();
    // Running state and port are set before serverStarted goes out, so receivers can already ask
    // for them.
    m_running = true;
    // Port 0 asks the system for a free port; keep the one actually bound.
    m_port = bound;
    qDebug().noquote() << "[Bridge] TLS server started on port" << m_port;
    emit serverStarted(m_port);
    return true;
}

// May be called from a slot during delivery, and also while nothing runs. The state is cleared
// before the signals go out, so receivers find no agents left.
void BridgeServer::stop()
{
    postToWorker([](AgentSocketWorker* worker) { worker->stop(); });
    m_running = false;
    // Tells a deliverEvents() further up the call stack that the rest of its batch is void.
    ++m_stops;
    // Each stop adds an entry and each confirmation removes one, so after two quick stops events
    // stay blocked until the worker has confirmed both.
    m_releasing.append(QString());
    // Taken before the stop and not reported yet: about agents that are all gone now.
    m_undelivered.clear();
    // Every agent the station knows is reported now, not when the server's thread gets to it.
    const QStringList gone = m_agents.keys();
    depart(gone);
    m_traffic->clear();
    if (!gone.isEmpty())
        emit agentsChanged();
    qDebug().noquote() << "[Bridge] Server stopped";
}

// Keeps the last bound port after a stop, and gives DefaultPort before the first successful start.
int BridgeServer::port() const
{
    return m_port;
}

bool BridgeServer::removeAgent(const QString& agentId)
{
    if (!m_agents.contains(agentId))
        return false;
    postToWorker([agentId](AgentSocketWorker* worker) { worker->removeAgent(agentId); });
    // Noted before any signal goes out, so that events still on their way for this id are dropped
    // even if a receiver lets a delivery run.
    m_releasing.append(agentId);
    depart({agentId});
    emit agentsChanged();
    return true;
}

// After removeAgent("A") a record of A is dropped while one of B passes; after a stop everything
// is dropped until the worker confirms.
bool BridgeServer::released(const AgentEvent& event) const
{
    for (const QString& agentId : m_releasing) {
        if (agentId.isEmpty() || agentId == event.agentId)
            return true;
    }
    return false;
}

// Map and registry are updated for all ids before the first signal, so receivers see the final
// state. The loop does not end when a receiver stops the server: these ids have left m_agents, so
// stop() would not report them. agentsChanged is left to the callers, which emit it once for many
// departures.
void BridgeServer::depart(const QStringList& agentIds)
{
    for (const QString& agentId : agentIds)
        m_agents.remove(agentId);
    m_traffic->remove(agentIds);
    for (const QString& agentId : agentIds)
        emit agentDisconnected(agentId);
}

void BridgeServer::deliverEvents()
{
    AgentEventBatch batch = m_worker->takeEvents();
    // Appended rather than replaced: if a receiver runs an event loop of its own, a nested
    // delivery goes on with the older events first.
    m_undelivered.append(std::move(batch.events));
    const quint64 stops = m_stops;
    bool agentsMoved = false;
    // Consecutive records go to the registry together, and so do consecutive departures: its views
    // then hear of them once.
    QList<RemoteAircraft> records;
    QStringList departures;
    // The loop below flushes one list before it adds to the other, so only one of them is filled
    // here and the order of events is kept.
    const auto flush = [&] {
        if (!records.isEmpty()) {
            const QList<RemoteAircraft> run = std::exchange(records, {});
            m_traffic->apply(run);
            for (const RemoteAircraft& record : run) {
                // A receiver may have stopped the server, and the remaining records are then about
                // agents already reported gone.
                if (m_stops != stops)
                    return;
                emit aircraftUpdated(record);
            }
        }
        if (!departures.isEmpty())
            depart(std::exchange(departures, {}));
    };
    while (!m_undelivered.isEmpty() && m_stops == stops) {
        AgentEvent event = m_undelivered.takeFirst();
        // Must come before the released() test: the confirmation carries the very id being waited
        // for and would be filtered out, leaving that id blocked.
        if (event.kind == AgentEvent::Released) {
            m_releasing.removeOne(event.agentId);
            continue;
        }
        if (released(event))
            continue;
        if (event.kind == AgentEvent::Record) {
            if (!departures.isEmpty())
                flush();
            records.append(std::move(event.record));
            continue;
        }
        if (event.kind == AgentEvent::Disconnected) {
            if (!records.isEmpty())
                flush();
            departures.append(event.agentId);
            agentsMoved = true;
            continue;
        }
        // Other events depend on what came before them, so waiting records and departures go out
        // first.
        flush();
        agentsMoved = agentsMoved || event.kind == AgentEvent::Registered;
        deliver(event);
    }
    if (m_stops == stops)
        flush();
    // Applied after the events, so that an agent registered in this batch is found. Unknown ids
    // are skipped, and the larger time wins: with 2000 stored, an arriving 1500 changes nothing.
    for (auto it = batch.heartbeats.cbegin(); it != batch.heartbeats.cend(); ++it) {
        const auto agent = m_agents.find(it.key());
        if (agent != m_agents.end())
            agent->lastHeartbeat = std::max(agent->lastHeartbeat, it.value());
    }
    // After a stop in between, stop() has done its own reporting.
    if (agentsMoved && m_stops == stops)
        emit agentsChanged();
}

void BridgeServer::deliver(const AgentEvent& event)
{
    switch (event.kind) {
    case AgentEvent::Registered: {
        AgentConnection agent = event.agent;
        // A second registration under the same id replaces the whole entry, instruction mode and
        // heartbeat included, with what the event carries.
        m_agents.insert(agent.agentId, agent);
        emit agentRegistered(agent);
        break;
    }
    case AgentEvent::Disconnected:
        depart({event.agentId});
        break;
    case AgentEvent::Rejected:
        emit agentRejected(event.agentId, event.reason);
        break;
    case AgentEvent::Message:
        emit messageReceived(event.agentId, event.message);
        break;
    case AgentEvent::Record:
    case AgentEvent::Released:
        break;
    }
}

void BridgeServer::sendToAgent(const QString& agentId, const QJsonObject& message)
{
    const QByteArray line = AgentProtocol::encode(message);
    postToWorker([agentId, line](AgentSocketWorker* worker) { worker->send(agentId, line); });
}

void BridgeServer::broadcast(const QJsonObject& message)
{
    // Encoded once here; the worker sends the same bytes to all.
    const QByteArray line = AgentProtocol::encode(message);
    postToWorker([line](AgentSocketWorker* worker) { worker->broadcast(line); });
}

// The mode is kept in three places: the entry here, the worker's copy and the agent itself. An
// unknown id changes none of them. The command id is built from the agent id, so "A1" gives
// "mode-A1" and repeated changes share it.
void BridgeServer::setInstructionMode(const QString& agentId, const QString& mode)
{
    auto it = m_agents.find(agentId);
    if (it == m_agents.end())
        return;
    it->instructionMode = mode;
    postToWorker([agentId, mode](AgentSocketWorker* worker) { worker->setInstructionMode(agentId, mode); });
    sendToAgent(agentId, AgentProtocol::commandMessage(
                             QStringLiteral("mode-") + agentId,
                             QStringLiteral("set_instruction_mode"),
                             {{QStringLiteral("mode"), mode}}));
}

// An unknown id gives the mode of a default AgentConnection.
QString BridgeServer::instructionMode(const QString& agentId) const
{
    return m_agents.value(agentId).instructionMode;
}

// The callsign comes from the registry, so an agent without a record gets no request and the call
// ends silently. The pointer belongs to the registry and is used only before control returns to
// the event loop.
void BridgeServer::requestHandoff(const QString& agentId, const QString& targetHost, int targetPort)
{
    const RemoteAircraft* record = m_traffic->find(agentId);
    if (!record)
        return;
    sendToAgent(agentId, AgentProtocol::handoffRequest(AgentProtocol::newRequestId(), agentId,
                                                       record->callsign, targetHost, targetPort));
    qDebug().noquote() << "[Bridge] Handoff requested:" << agentId << "→"
                       << QStringLiteral("%1:%2").arg(targetHost).arg(targetPort);
}

void BridgeServer::acceptHandoff(const QString& id)
{
    emit handoffAccepted(id);
}

void BridgeServer::rejectHandoff(const QString& id)
{
    emit handoffRejected(id, QStringLiteral("Rejected by operator"));
}

QList<AgentConnection> BridgeServer::connections() const
{
    // Copies in the order of the agent ids, as QMap keeps its keys sorted.
    return m_agents.values();
}

RemoteAircraft BridgeServer::aircraft(const QString& agentId) const
{
    return m_traffic->record(agentId);
}

QList<RemoteAircraft> BridgeServer::aircraftList() const
{
    return m_traffic->records();
}

quint64 BridgeServer::reportsApplied() const
{
    return m_worker->reportsApplied();
}

// Records and departures that a running deliverEvents() has gathered in its local lists are in
// neither number.
qsizetype BridgeServer::eventsWaiting() const
{
    return m_worker->eventsWaiting() + m_undelivered.size();
}
