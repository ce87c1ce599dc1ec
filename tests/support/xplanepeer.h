#pragma once

#include "simtypes/simtype.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>

class ISimBackend;
class QUdpSocket;
class XPlaneBackend;

// The back-end manager's default back-end with an X-Plane link's intervals shortened (a request
// every 40 ms, silence after `silenceMs`), so a test sees a link come and go without waiting.
ISimBackend* fastXPlaneBackend(SimType type, QObject* parent, int silenceMs = 300);

// For a main window's tests: while it lives, no simulator process is seen running and the back-end
// manager makes fast X-Plane back-ends (above, silence after 300 ms).
class FastXPlaneScope
{
public:
    FastXPlaneScope();
    ~FastXPlaneScope();
    FastXPlaneScope(const FastXPlaneScope&) = delete;
    FastXPlaneScope& operator=(const FastXPlaneScope&) = delete;
};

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
    // Sends the records; once a version is set, the answer to the client's subscription of
    // sim/version/xplane_internal_version goes along, as X-Plane answers every subscription.
    void sendReply(const QList<Record>& records);
    // The internal version this peer plays (115501 for 11.55r1, 120105 for 12.01b5); 0, the
    // default, answers no version.
    void setVersion(int internalVersion) { m_version = internalVersion; }
    // Whether the client has subscribed to the version.
    bool versionSubscribed() const { return m_versionIndex >= 0; }
    // The index the client last subscribed `path` under, or -1 when it never asked for it.
    qint64 subscribedIndex(const QByteArray& path) const { return m_subscriptions.value(path, -1); }
    void sendRaw(const QByteArray& datagram);

    // Points the back-end at this peer with its request timer out of the way (the test drives
    // the link by its replies), waits for its subscriptions (the version's too, when one is set),
    // answers them with firstReply and
    // waits until the back-end counts as connected. False when any step did not happen in time.
    bool bringUp(XPlaneBackend& backend, const QList<Record>& firstReply);

    // Points Tolmar.ini's X-Plane link at this peer, with automatic connection off, so a main
    // window connects here only when the test asks.
    void writeLinkSettings() const;

    // A DREF datagram as X-Plane reads it: "DREF" and a separator byte, the value as a
    // little-endian 32-bit float, the dataref path, NUL-padded to 509 bytes in all. False for a
    // datagram of another size or tag.
    static bool decodeDref(const QByteArray& datagram, QByteArray* path, float* value);

Q_SIGNALS:
    void datagramReceived();

private:
    void onReadyRead();

    QUdpSocket* m_socket;
    QList<Datagram> m_datagrams;
    QHostAddress m_clientAddress;
    quint16 m_clientPort = 0;
    int m_version = 0;
    qint64 m_versionIndex = -1; // the index the client subscribed the version under
    QHash<QByteArray, qint64> m_subscriptions; // every path the client subscribed, by its index
};
