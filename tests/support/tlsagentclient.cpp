/*
 * Drives one socket, either over TLS or as plain TCP, and exchanges JSON objects with the server,
 * one per line. Certificates, CA and protocol are set before connecting, since the handshake uses
 * the configuration it starts with. Incoming bytes collect in a buffer until a newline completes a
 * line, which is then stored and signalled. Everything is driven by socket signals, so replies
 * arrive only while the event loop runs or the socket is being waited on.
 */
#include "support/tlsagentclient.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

TlsAgentClient::TlsAgentClient(QObject* parent)
    : QObject(parent)
    , m_socket(new QSslSocket(this))
{
    QSslConfiguration config = m_socket->sslConfiguration();
    // Accepts exactly this TLS version until setProtocol() replaces it.
    config.setProtocol(QSsl::TlsV1_3);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(config);
    connect(m_socket, &QSslSocket::readyRead, this, &TlsAgentClient::onReadyRead);
    connect(m_socket, &QSslSocket::disconnected, this, [this]() {
        m_closed = true;
        emit closed();
    });
    // A connection attempt that fails never emits disconnected(), so closed() has to come from
    // here. Errors that leave the socket connected are passed over, and m_closed prevents a second
    // signal when disconnected() has already been handled.
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket->state() == QAbstractSocket::UnconnectedState && !m_closed) {
            m_closed = true;
            emit closed();
        }
    });
}

TlsAgentClient::~TlsAgentClient() = default;

void TlsAgentClient::setClientCertificate(const TestCertificate& certificate)
{
    m_socket->setLocalCertificate(QSslCertificate(certificate.certificatePem, QSsl::Pem));
    // The key is parsed as RSA; a PEM key of another algorithm would give a null key.
    m_socket->setPrivateKey(QSslKey(certificate.privateKeyPem, QSsl::Rsa, QSsl::Pem));
}

void TlsAgentClient::setServerCa(const QByteArray& caPem)
{
    // Starts from the current configuration so that the protocol and verify mode survive. The list
    // replaces the default CAs rather than adding to them, so only certificates chaining to caPem
    // are accepted.
    QSslConfiguration config = m_socket->sslConfiguration();
    config.setCaCertificates(QSslCertificate::fromData(caPem, QSsl::Pem));
    m_socket->setSslConfiguration(config);
}

void TlsAgentClient::setProtocol(QSsl::SslProtocol protocol)
{
    QSslConfiguration config = m_socket->sslConfiguration();
    config.setProtocol(protocol);
    m_socket->setSslConfiguration(config);
}

void TlsAgentClient::connectToServer(quint16 port)
{
    m_closed = false;
    m_socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
}

void TlsAgentClient::connectPlain(quint16 port)
{
    // Messages from an earlier connection stay in the list until clearMessages() is called.
    m_closed = false;
    m_socket->connectToHost(QHostAddress::LocalHost, port);
}

void TlsAgentClient::disconnectFromServer()
{
    // Bytes still waiting to be written are sent before the socket closes.
    m_socket->disconnectFromHost();
}

void TlsAgentClient::send(const QJsonObject& message)
{
    // Compact output contains no line breaks of its own, so the added newline is the only one and
    // marks the end of the message.
    sendRaw(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

// Adds no newline, so a test can send partial lines, several at once or bytes that are not JSON.
void TlsAgentClient::sendRaw(const QByteArray& bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

void TlsAgentClient::sendRegister(const QString& agentId, const QString& callsign,
                                  const QString& sim, const QString& machineId)
{
    QJsonObject message{{QStringLiteral("type"), QStringLiteral("register")},
                        {QStringLiteral("agentId"), agentId},
                        {QStringLiteral("callsign"), callsign},
                        {QStringLiteral("sim"), sim}};
    // Tests for null, not empty: the default argument leaves the key out, while an empty but
    // non-null string still sends it.
    if (!machineId.isNull())
        message.insert(QStringLiteral("machineId"), machineId);
    send(message);
}

bool TlsAgentClient::isEncrypted() const
{
    return m_socket->isEncrypted();
}

int TlsAgentClient::count(const QString& type) const
{
    int n = 0;
    for (const QJsonObject& message : m_messages)
        n += message.value(QStringLiteral("type")).toString() == type ? 1 : 0;
    return n;
}

QJsonObject TlsAgentClient::last(const QString& type) const
{
    // Searches from the newest message backwards; an empty object means that none of this type has
    // arrived.
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        if (it->value(QStringLiteral("type")).toString() == type)
            return *it;
    }
    return QJsonObject();
}

void TlsAgentClient::onReadyRead()
{
    m_buffer.append(m_socket->readAll());
    // One read may hold several lines or part of one. From {"a":1}, a newline and {"b" the loop
    // takes the first object and leaves {"b" in the buffer for the next read.
    for (;;) {
        const qsizetype newline = m_buffer.indexOf('\n');
        if (newline < 0)
            break;
        const QByteArray line = m_buffer.left(newline);
        m_buffer.remove(0, newline + 1);
        // A line that is not a JSON object becomes an empty object and is still stored and
        // signalled, so the list holds one entry per line.
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        m_messages.append(message);
        emit messageArrived(message);
    }
}
