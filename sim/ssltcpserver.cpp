/*
 * Turns each accepted descriptor into an encrypted server-side socket: the stored configuration is
 * copied onto it, its TLS errors are re-emitted together with the socket, and the handshake begins
 * at once.
 */
#include "sim/ssltcpserver.h"

#include <QSslKey>
#include <QSslSocket>

SslTcpServer::SslTcpServer(QObject* parent)
    : QTcpServer(parent)
{
}

void SslTcpServer::setSslConfiguration(const QSslConfiguration& configuration)
{
    // Takes effect for connections accepted from now on; existing sockets keep the configuration
    // they were given.
    m_configuration = configuration;
}

QSslConfiguration SslTcpServer::sslConfiguration() const
{
    return m_configuration;
}

void SslTcpServer::incomingConnection(qintptr socketDescriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite)) {
        socket->deleteLater();
        return;
    }
    socket->setLocalCertificate(m_configuration.localCertificate());
    socket->setPrivateKey(m_configuration.privateKey());
    socket->setSslConfiguration(m_configuration);
    connect(socket, &QSslSocket::sslErrors, this,
            [this, socket](const QList<QSslError>& errors) { emit sslErrors(socket, errors); });
    addPendingConnection(socket);
    socket->startServerEncryption();
}
