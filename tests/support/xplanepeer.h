#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>

class QUdpSocket;

// Stands in for X-Plane on loopback: a real UDP socket that records every datagram it receives
// and answers with RREF replies built here, byte by byte, independently of the program's encoder.
class XPlanePeer : public QObject
{
    Q_OBJECT
public:
    struct Datagram
    {
        QByteArray data;
        QHostAddress sender;
        quint16 senderPort = 0;
    };
    using Record = QPair<quint32, float>;

    explicit XPlanePeer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
                        QObject* parent = nullptr);

    bool isBound() const;
    quint16 port() const;
    const QList<Datagram>& datagrams() const { return m_datagrams; }
    // Datagrams whose first four bytes are this tag.
    QList<QByteArray> datagramsTagged(const char* tag) const;
    void clear() { m_datagrams.clear(); }

    // Where replies go: the sender of the last datagram received, unless set by hand.
    void setClient(const QHostAddress& address, quint16 port);
    quint16 clientPort() const { return m_clientPort; }

    // "RREF" + separator byte + the records; an empty separator gives the 4-byte header.
    static QByteArray rrefReply(const QList<Record>& records, const QByteArray& separator = QByteArray(1, '\0'));
    void sendReply(const QList<Record>& records);
    void sendRaw(const QByteArray& datagram);

Q_SIGNALS:
    void datagramReceived();

private:
    void onReadyRead();

    QUdpSocket* m_socket;
    QList<Datagram> m_datagrams;
    QHostAddress m_clientAddress;
    quint16 m_clientPort = 0;
};
