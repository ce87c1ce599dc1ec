/*
 * Accepts TCP clients on loopback and cuts what they send into lines. The newest connection takes
 * over from the one before it, and sending and closing act on that current socket. Its bytes
 * gather in a buffer until a newline completes a line, which is stored before lineReceived is
 * emitted.
 */
#include "support/bridgepeer.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

BridgePeer::BridgePeer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &BridgePeer::onNewConnection);
}

bool BridgePeer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

void BridgePeer::stopListening()
{
    m_server->close();
}

quint16 BridgePeer::port() const
{
    return m_server->serverPort();
}

bool BridgePeer::hasClient() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

QList<QJsonObject> BridgePeer::objects() const
{
    QList<QJsonObject> out;
    for (const QByteArray& line : m_lines)
        out.append(QJsonDocument::fromJson(line).object());
    return out;
}

void BridgePeer::sendObject(const QJsonObject& message)
{
    sendRaw(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

void BridgePeer::sendRaw(const QByteArray& bytes)
{
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void BridgePeer::closeClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}

void BridgePeer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_accepted;
        if (m_client)
            m_client->deleteLater();
        m_client = socket;
        // An unfinished line from the previous connection must not run into the first line of the
        // new one. Complete lines stay.
        m_buffer.clear();
        connect(socket, &QTcpSocket::readyRead, this, &BridgePeer::onReadyRead);
    }
}

void BridgePeer::onReadyRead()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    // A replaced socket lives on until the event loop deletes it, so data it still reports is
    // ignored.
    if (!socket || socket != m_client)
        return;
    m_buffer.append(socket->readAll());
    qsizetype newline;
    // A read may end mid-line: "a\nb" stores "a" and keeps "b" for later.
    while ((newline = m_buffer.indexOf('\n')) >= 0) {
        m_lines.append(m_buffer.left(newline));
        m_buffer.remove(0, newline + 1);
    }
    Q_EMIT lineReceived();
}
