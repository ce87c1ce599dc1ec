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

QString& fingerprintOverride()
{
    static QString value;
    return value;
}

QString normalisedFingerprint(QString text)
{
    text.remove(QLatin1Char(':'));
    return text.trimmed().toLower();
}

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
    contents = file.read(MaxTlsFileBytes + 1);
    if (contents.size() > MaxTlsFileBytes) {
        contents.clear();
        error = QStringLiteral("Larger than %1 bytes").arg(MaxTlsFileBytes);
        return false;
    }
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
    m_worker = new AgentSocketWorker([self, this] {
        QMetaObject::invokeMethod(this, [self] {
            if (self)
                self->deliverEvents();
        }, Qt::QueuedConnection);
    });
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    loadCertificates();
}

BridgeServer::~BridgeServer()
{
    stop();
    m_thread->quit();
    m_thread->wait();
}

void BridgeServer::runOnWorker(const std::function<void()>& work)
{
    QMetaObject::invokeMethod(m_worker, work, Qt::BlockingQueuedConnection);
}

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
    AgentSocketWorker* worker = m_worker;
    QMetaObject::invokeMethod(m_worker, [worker, milliseconds] { worker->setHandshakeTimeout(milliseconds); });
}

void BridgeServer::setMaxLineBytes(qsizetype bytes)
{
    AgentSocketWorker* worker = m_worker;
    QMetaObject::invokeMethod(m_worker, [worker, bytes] { worker->setMaxLineBytes(bytes); });
}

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
    const QString actual = QString::fromLatin1(ca.digest(QCryptographicHash::Sha256).toHex());
    if (ca.isNull() || actual != expected) {
        qWarning().noquote() << "[Bridge] CA certificate FINGERPRINT MISMATCH — possible tampering!";
        qWarning().noquote() << "[Bridge] Expected:" << expected;
        qWarning().noquote() << "[Bridge] Got:     " << actual;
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
    const QSslCertificate cert(pem, QSsl::Pem);

    if (!readTlsFile(keyPath, pem, error)) {
        qWarning().noquote() << "[Bridge] Cannot open server key:" << error;
        m_tlsProblem = tr("无法读取服务器私钥 %1：%2").arg(QDir::toNativeSeparators(keyPath), error);
        return;
    }
    warnIfReadableByOthers(keyPath, QStringLiteral("Agent server key file"));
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
    configuration.setCaCertificates({ca});
    configuration.setProtocol(QSsl::TlsV1_3);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_sslConfiguration = configuration;
    m_tlsReady = true;
    m_tlsProblem.clear();
    qDebug().noquote() << "[Bridge] TLS certificates loaded successfully";
}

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
    runOnWorker([&] { error = m_worker->listen(configuration, port, &bound); });
    if (!error.isEmpty()) {
        qWarning().noquote() << "[Bridge] Cannot start server:" << error;
        m_lastError = tr("无法在端口 %1 上监听：%2").arg(port).arg(error);
        emit serverError(error);
        return false;
    }
    m_lastError.clear();
    m_running = true;
    // Port 0 asks the system for a free port; keep the one actually bound.
    m_port = bound;
    qDebug().noquote() << "[Bridge] TLS server started on port" << m_port;
    emit serverStarted(m_port);
    return true;
}

void BridgeServer::stop()
{
    runOnWorker([this] { m_worker->stop(); });
    m_running = false;
    // Every agent the stop let go is reported now, not at the next turn.
    deliverEvents();
    m_agents.clear();
    m_traffic->clear();
    qDebug().noquote() << "[Bridge] Server stopped";
}

int BridgeServer::port() const
{
    return m_port;
}

bool BridgeServer::removeAgent(const QString& agentId)
{
    bool removed = false;
    runOnWorker([&] { removed = m_worker->removeAgent(agentId); });
    deliverEvents();
    return removed;
}

void BridgeServer::deliverEvents()
{
    AgentEventBatch batch = m_worker->takeEvents();
    m_undelivered.append(std::move(batch.events));
    // Consecutive records go to the registry together: its views then hear of them once.
    QList<RemoteAircraft> records;
    while (!m_undelivered.isEmpty()) {
        if (m_undelivered.constFirst().kind == AgentEvent::Record) {
            records.append(m_undelivered.takeFirst().record);
            if (!m_undelivered.isEmpty() && m_undelivered.constFirst().kind == AgentEvent::Record)
                continue;
            const QList<RemoteAircraft> run = std::exchange(records, {});
            m_traffic->apply(run);
            for (const RemoteAircraft& record : run)
                emit aircraftUpdated(record);
            continue;
        }
        deliver(m_undelivered.takeFirst());
    }
    for (auto it = batch.heartbeats.cbegin(); it != batch.heartbeats.cend(); ++it) {
        const auto agent = m_agents.find(it.key());
        if (agent != m_agents.end())
            agent->lastHeartbeat = std::max(agent->lastHeartbeat, it.value());
    }
}

void BridgeServer::deliver(const AgentEvent& event)
{
    switch (event.kind) {
    case AgentEvent::Registered: {
        AgentConnection agent = event.agent;
        m_agents.insert(agent.agentId, agent);
        emit agentRegistered(agent);
        break;
    }
    case AgentEvent::Disconnected:
        m_agents.remove(event.agentId);
        m_traffic->remove({event.agentId});
        emit agentDisconnected(event.agentId);
        break;
    case AgentEvent::Rejected:
        emit agentRejected(event.agentId, event.reason);
        break;
    case AgentEvent::Message:
        emit messageReceived(event.agentId, event.message);
        break;
    case AgentEvent::Record:
        break;
    }
}

void BridgeServer::sendToAgent(const QString& agentId, const QJsonObject& message)
{
    AgentSocketWorker* worker = m_worker;
    const QByteArray line = AgentProtocol::encode(message);
    QMetaObject::invokeMethod(m_worker, [worker, agentId, line] { worker->send(agentId, line); });
}

void BridgeServer::broadcast(const QJsonObject& message)
{
    AgentSocketWorker* worker = m_worker;
    const QByteArray line = AgentProtocol::encode(message);
    QMetaObject::invokeMethod(m_worker, [worker, line] { worker->broadcast(line); });
}

void BridgeServer::setInstructionMode(const QString& agentId, const QString& mode)
{
    auto it = m_agents.find(agentId);
    if (it == m_agents.end())
        return;
    it->instructionMode = mode;
    sendToAgent(agentId, AgentProtocol::commandMessage(
                             QStringLiteral("mode-") + agentId,
                             QStringLiteral("set_instruction_mode"),
                             {{QStringLiteral("mode"), mode}}));
}

QString BridgeServer::instructionMode(const QString& agentId) const
{
    return m_agents.value(agentId).instructionMode;
}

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
