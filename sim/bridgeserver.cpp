#include "sim/bridgeserver.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "platform/appdir.h"
#include "sim/agentprotocol.h"
#include "sim/ssltcpserver.h"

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
#include <QSslSocket>
#include <QTimer>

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
    , m_listener(new SslTcpServer(this))
{
    qRegisterMetaType<AgentConnection>();
    qRegisterMetaType<RemoteAircraft>();
    connect(m_listener, &QTcpServer::newConnection, this, &BridgeServer::onNewConnection);
    connect(m_listener, &SslTcpServer::sslErrors, this, &BridgeServer::onSslErrors);
    loadCertificates();
}

BridgeServer::~BridgeServer()
{
    stop();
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
    m_handshakeTimeoutMs = milliseconds;
}

void BridgeServer::setMaxLineBytes(qsizetype bytes)
{
    m_maxLineBytes = bytes;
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
    m_listener->setSslConfiguration(configuration);
    m_tlsReady = true;
    m_tlsProblem.clear();
    qDebug().noquote() << "[Bridge] TLS certificates loaded successfully";
}

bool BridgeServer::start(int port)
{
    if (m_listener->isListening()) {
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
    if (!m_listener->listen(QHostAddress::Any, quint16(port))) {
        const QString error = m_listener->errorString();
        qWarning().noquote() << "[Bridge] Cannot start server:" << error;
        m_lastError = tr("无法在端口 %1 上监听：%2").arg(port).arg(error);
        emit serverError(error);
        return false;
    }
    m_lastError.clear();
    // Port 0 asks the system for a free port; keep the one actually bound.
    m_port = m_listener->serverPort();
    qDebug().noquote() << "[Bridge] TLS server started on port" << m_port;
    emit serverStarted(m_port);
    return true;
}

void BridgeServer::stop()
{
    m_listener->close();

    const QList<QTcpSocket*> registered = m_agentSockets.values();
    for (QTcpSocket* socket : registered)
        closeConnection(socket);

    // Connections that never registered are closed as well, so a stopped server holds no peer.
    const QList<QSslSocket*> accepted =
        m_listener->findChildren<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly);
    for (QSslSocket* socket : accepted)
        closeConnection(socket);

    m_agentSockets.clear();
    m_connections.clear();
    m_agents.clear();
    m_aircraft.clear();
    m_machineBindings.clear();
    qDebug().noquote() << "[Bridge] Server stopped";
}

// Closes at once and runs the closing steps even when the socket does not report it.
void BridgeServer::closeConnection(QTcpSocket* socket)
{
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    }
    forgetConnection(socket);
}

bool BridgeServer::isRunning() const
{
    return m_listener->isListening();
}

int BridgeServer::port() const
{
    return m_port;
}

void BridgeServer::onNewConnection()
{
    while (m_listener->hasPendingConnections()) {
        QTcpSocket* pending = m_listener->nextPendingConnection();
        auto* socket = qobject_cast<QSslSocket*>(pending);
        if (!socket) {
            qWarning().noquote() << "[Bridge] Non-SSL connection rejected";
            pending->deleteLater();
            continue;
        }
        const QString peer = socket->peerAddress().toString();

        // A peer that never finishes the handshake would otherwise hold its socket for ever. A
        // one-off check, so that no timer stays with every connection.
        QTimer::singleShot(m_handshakeTimeoutMs, socket, [this, socket, peer]() {
            if (socket->isEncrypted())
                return;
            qWarning().noquote() << "[Bridge] TLS handshake timed out with" << peer;
            closeConnection(socket);
        });

        connect(socket, &QSslSocket::encrypted, this, [this, socket, peer]() {
            qDebug().noquote() << "[Bridge] TLS handshake completed with" << peer;
            m_connections[socket].buffer = QByteArray();
        });
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] { onClientDisconnected(socket); });
        qDebug().noquote() << "[Bridge] New TLS connection from" << peer;
    }
}

void BridgeServer::onSslErrors(QSslSocket* socket, const QList<QSslError>& errors)
{
    QList<QSslError> tolerable;
    for (const QSslError& error : errors) {
        if (error.error() == QSslError::HostNameMismatch)
            tolerable.append(error);
        else
            qWarning().noquote() << "[Bridge] Rejecting SSL error:" << error.errorString();
    }
    if (tolerable.size() == errors.size()) {
        qDebug().noquote() << "[Bridge] Ignoring" << tolerable.size() << "tolerable SSL errors";
        socket->ignoreSslErrors(tolerable);
        return;
    }
    qWarning().noquote() << "[Bridge] SSL handshake rejected:" << errors.size() << "errors,"
                         << tolerable.size() << "expected";
}

void BridgeServer::onClientDisconnected(QTcpSocket* socket)
{
    forgetConnection(socket);
}

// Closing steps of one connection. Every agent id bound to it is forgotten: a connection may
// have registered more than one id, and none may keep pointing at a socket about to be deleted.
void BridgeServer::forgetConnection(QTcpSocket* socket)
{
    QStringList agentIds;
    for (auto it = m_agentSockets.constBegin(); it != m_agentSockets.constEnd(); ++it) {
        if (it.value() == socket)
            agentIds.append(it.key());
    }
    m_connections.remove(socket);
    for (const QString& agentId : agentIds) {
        m_agentSockets.remove(agentId);
        m_agents.remove(agentId);
        m_aircraft.remove(agentId);
        m_machineBindings.remove(agentId);
    }
    socket->deleteLater();
    for (const QString& agentId : agentIds) {
        qDebug().noquote() << "[Bridge] Agent disconnected:" << agentId;
        emit agentDisconnected(agentId);
    }
}

bool BridgeServer::removeAgent(const QString& agentId)
{
    QTcpSocket* socket = m_agentSockets.value(agentId);
    if (!socket)
        return false;
    const auto connection = m_connections.find(socket);
    if (connection == m_connections.end() || connection->agentIds.size() <= 1) {
        closeConnection(socket);
        return true;
    }
    // The seat's other agents keep their connection; lines still sent under this id are not
    // from a registered agent any more and are ignored.
    connection->agentIds.removeAll(agentId);
    m_agentSockets.remove(agentId);
    m_agents.remove(agentId);
    m_aircraft.remove(agentId);
    m_machineBindings.remove(agentId);
    qDebug().noquote() << "[Bridge] Agent removed:" << agentId;
    emit agentDisconnected(agentId);
    return true;
}

// The old connection of an agent that registered again elsewhere. Its signals are cut first so
// that its closing is not handled a second time once the deletion closes it.
void BridgeServer::dropReplacedConnection(QTcpSocket* socket)
{
    QObject::disconnect(socket, nullptr, this, nullptr);
    forgetConnection(socket);
}

bool BridgeServer::writeLine(QTcpSocket* socket, const QByteArray& bytes)
{
    // Not flushed here: flushing a TLS socket also reads what arrived meanwhile and reports it at
    // once, so a line's handler would run inside the handling of an earlier line of that peer.
    socket->write(bytes);
    qint64 queued = socket->bytesToWrite();
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
        queued += tls->encryptedBytesToWrite();
    if (queued <= MaxQueuedBytes)
        return true;
    qWarning().noquote() << "[Bridge] Peer reads nothing," << queued << "bytes waiting, closing connection from"
                         << socket->peerAddress().toString();
    closeConnection(socket);
    return false;
}

int BridgeServer::agentCountOn(QTcpSocket* socket) const
{
    const auto connection = m_connections.constFind(socket);
    return connection == m_connections.constEnd() ? 0 : int(connection->agentIds.size());
}

void BridgeServer::sendToAgent(const QString& agentId, const QJsonObject& message)
{
    QTcpSocket* socket = m_agentSockets.value(agentId);
    if (!socket)
        return;
    writeLine(socket, AgentProtocol::encode(message));
}

void BridgeServer::broadcast(const QJsonObject& message)
{
    const QByteArray bytes = AgentProtocol::encode(message);
    // By id, looked up afresh: a peer dropped on the way takes its ids out of the map.
    const QStringList agentIds = m_agentSockets.keys();
    for (const QString& agentId : agentIds) {
        if (QTcpSocket* socket = m_agentSockets.value(agentId))
            writeLine(socket, bytes);
    }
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
    const auto it = m_aircraft.constFind(agentId);
    if (it == m_aircraft.constEnd())
        return;
    sendToAgent(agentId, AgentProtocol::handoffRequest(AgentProtocol::newRequestId(), agentId,
                                                       it->callsign, targetHost, targetPort));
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
    return m_aircraft.value(agentId);
}

QList<RemoteAircraft> BridgeServer::aircraftList() const
{
    return m_aircraft.values();
}
