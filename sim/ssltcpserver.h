#pragma once

#include <QList>
#include <QSslConfiguration>
#include <QSslError>
#include <QTcpServer>

class QSslSocket;

// A listener whose accepted connections are TLS server sockets that start their handshake at
// once with the stored configuration.
class SslTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit SslTcpServer(QObject* parent = nullptr);

    void setSslConfiguration(const QSslConfiguration& configuration);
    QSslConfiguration sslConfiguration() const;

Q_SIGNALS:
    void sslErrors(QSslSocket* socket, const QList<QSslError>& errors);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QSslConfiguration m_configuration;
};
