#pragma once

#include "support/certificatefactory.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSsl>
#include <QSslError>
#include <QString>

class QSslSocket;

// A remote seat as the agent server sees it: a TLS client that writes protocol lines and collects
// every line it gets back as a JSON object.
class TlsAgentClient : public QObject
{
    Q_OBJECT
public:
    explicit TlsAgentClient(QObject* parent = nullptr);
    ~TlsAgentClient() override;

    // The certificate this client presents; none when never set.
    void setClientCertificate(const TestCertificate& certificate);
    // The CA the server's certificate must chain to.
    void setServerCa(const QByteArray& caPem);
    void setProtocol(QSsl::SslProtocol protocol);

    void connectToServer(quint16 port);
    // Plain TCP without TLS: a peer that never starts the handshake.
    void connectPlain(quint16 port);
    void disconnectFromServer();

    void send(const QJsonObject& message);
    void sendRaw(const QByteArray& bytes);
    // {"type":"register","agentId":…,"callsign":…,"sim":…[,"machineId":…]}
    void sendRegister(const QString& agentId, const QString& callsign, const QString& sim,
                      const QString& machineId = QString());

    bool isEncrypted() const;
    bool isClosed() const { return m_closed; }
    QSslSocket* socket() const { return m_socket; }

    QList<QJsonObject> messages() const { return m_messages; }
    int count(const QString& type) const;
    QJsonObject last(const QString& type) const;
    void clearMessages() { m_messages.clear(); }

Q_SIGNALS:
    void messageArrived(const QJsonObject& message);
    void closed();

private:
    void onReadyRead();

    QSslSocket* m_socket = nullptr;
    QByteArray m_buffer;
    QList<QJsonObject> m_messages;
    bool m_closed = false;
};
