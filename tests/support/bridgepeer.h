#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;
#include <QTcpSocket>

// Stands in for the bridge program on loopback: a real TCP server that accepts the client,
// collects every line it writes and sends lines of its own.
class BridgePeer : public QObject
{
    Q_OBJECT
public:
    explicit BridgePeer(QObject* parent = nullptr);

    // Listens on 127.0.0.1 at the given port (0: the system picks one).
    bool listen(quint16 port = 0);
    void stopListening();
    quint16 port() const;

    bool hasClient() const;
    QTcpSocket* client() const { return m_client; }
    int acceptedCount() const { return m_accepted; }

    // Every complete line received, without its newline.
    const QList<QByteArray>& lines() const { return m_lines; }
    // The same lines parsed as JSON objects (a line that is not an object gives an empty one).
    QList<QJsonObject> objects() const;
    void clear() { m_lines.clear(); }

    void sendObject(const QJsonObject& message);
    void sendRaw(const QByteArray& bytes);
    void closeClient();

Q_SIGNALS:
    void lineReceived();

private:
    void onNewConnection();
    void onReadyRead();

    QTcpServer* m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
    int m_accepted = 0;
};
