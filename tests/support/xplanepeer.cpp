/*
 * Plays the simulator's end of the UDP link for tests and speeds up the back-end at the other end.
 * Incoming datagrams are stored, and from them the peer learns where to reply and which index the
 * client gave each dataref. Replies go out only when a test asks, so the client must have sent
 * something, or setClient() must have been called, beforehand. bringUp() runs that exchange in
 * order, from subscription to first reply to connected link.
 */
#include "support/xplanepeer.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "sim/simbackendmanager.h"
#include "sim/xplanebackend.h"
#include "support/processliststandin.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

#include <cstring>

ISimBackend* fastXPlaneBackend(SimType type, QObject* parent, int silenceMs)
{
    ISimBackend* backend = SimBackendManager::createDefaultBackend(type, parent);
    // Other kinds of back-end fail the cast and are returned unchanged. With the default 300 ms of
    // silence, about seven 40 ms requests fit in before the link counts as lost.
    if (auto* xp = qobject_cast<XPlaneBackend*>(backend)) {
        xp->setRequestInterval(40);
        xp->setSilenceTimeout(silenceMs);
    }
    return backend;
}

FastXPlaneScope::FastXPlaneScope()
{
    ProcessListStandIn::none();
    // The lambda fits the factory's two parameters and leaves silenceMs at its default.
    SimBackendManager::setBackendFactory([](SimType type, QObject* parent) { return fastXPlaneBackend(type, parent); });
}

FastXPlaneScope::~FastXPlaneScope()
{
    // Clears the factory instead of restoring an earlier one, so these scopes must not be nested.
    SimBackendManager::setBackendFactory({});
    ProcessListStandIn::none();
}

XPlanePeer::XPlanePeer(const QHostAddress& address, QObject* parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
{
    // Port 0 lets the system pick a free port, so tests running side by side don't collide; port()
    // tells which. A failed bind shows only in isBound().
    m_socket->bind(address, 0);
    connect(m_socket, &QUdpSocket::readyRead, this, &XPlanePeer::onReadyRead);
}

bool XPlanePeer::isBound() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

quint16 XPlanePeer::port() const
{
    return m_socket->localPort();
}

QList<QByteArray> XPlanePeer::datagramsTagged(const char* tag) const
{
    QList<QByteArray> out;
    for (const Datagram& d : m_datagrams) {
        if (d.data.startsWith(tag))
            out.append(d.data);
    }
    return out;
}

void XPlanePeer::setClient(const QHostAddress& address, quint16 port)
{
    // Holds until the next datagram arrives, as onReadyRead() then puts its sender here.
    m_clientAddress = address;
    m_clientPort = port;
}

QByteArray XPlanePeer::rrefReply(const QList<Record>& records, const QByteArray& separator)
{
    QByteArray out("RREF");
    out += separator;
    for (const Record& r : records) {
        const quint32 index = r.first;
        quint32 bits;
        memcpy(&bits, &r.second, 4);
        // Shifting writes the low byte first on any host. Index 1 with value 1.0 (bits 0x3F800000)
        // becomes 01 00 00 00 00 00 80 3F, eight bytes a record.
        for (quint32 word : {index, bits}) {
            for (int shift = 0; shift < 32; shift += 8)
                out.append(char((word >> shift) & 0xFF));
        }
    }
    return out;
}

void XPlanePeer::sendReply(const QList<Record>& records)
{
    QList<Record> all = records;
    // The version can be answered only under the index the client chose, so nothing is added
    // before it has subscribed.
    if (m_version > 0 && m_versionIndex >= 0)
        all.append({quint32(m_versionIndex), float(m_version)});
    sendRaw(rrefReply(all));
}

void XPlanePeer::sendRaw(const QByteArray& datagram)
{
    m_socket->writeDatagram(datagram, m_clientAddress, m_clientPort);
}

void XPlanePeer::onReadyRead()
{
    // Drains the socket, because readyRead isn't emitted again while datagrams are left unread.
    // One datagramReceived() may therefore stand for several datagrams.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        m_datagrams.append({d.data(), d.senderAddress(), quint16(d.senderPort())});
        // An RREF request: "RREF", a zero byte, frequency and index (32 bits each), the path.
        const QByteArray request = d.data();
        // The header takes 5 + 4 + 4 = 13 bytes, so a longer request has at least one byte of
        // path. The explicit length 5 keeps the zero byte in the comparison.
        if (request.size() > 13 && request.startsWith(QByteArray("RREF\0", 5))) {
            // The path ends at its first NUL or, without one, at the end of the datagram.
            const QByteArray path(request.constData() + 13, int(qstrnlen(request.constData() + 13, request.size() - 13)));
            const qint32 index = qFromLittleEndian<qint32>(request.constData() + 9);
            m_subscriptions.insert(path, index);
            if (path == "sim/version/xplane_internal_version")
                m_versionIndex = index;
        }
        m_clientAddress = d.senderAddress();
        m_clientPort = quint16(d.senderPort());
    }
    Q_EMIT datagramReceived();
}

bool XPlanePeer::bringUp(XPlaneBackend& backend, const QList<Record>& firstReply)
{
    constexpr int Timeout = 5000;
    constexpr int AnHour = 3600 * 1000;
    // Set before connecting, so that no repeated request fires during the test.
    backend.setRequestInterval(AnHour);
    backend.setHost(QStringLiteral("127.0.0.1"), port());
    // With a version to answer, the subscription it answers must have arrived too.
    const auto subscribed = [this] { return m_clientPort != 0 && (m_version == 0 || m_versionIndex >= 0); };
    // Each of the two waits has its own 5 seconds. Call setVersion() before bringUp(), or the
    // version's subscription isn't waited for.
    if (!backend.connect() || !QTest::qWaitFor(subscribed, Timeout))
        return false;
    sendReply(firstReply);
    return QTest::qWaitFor([&backend] { return backend.isConnected(); }, Timeout);
}

bool XPlanePeer::decodeDref(const QByteArray& datagram, QByteArray* path, float* value)
{
    // 5 bytes of header, 4 of value and 500 of path. On a mismatch, path and value stay untouched.
    constexpr int DrefSize = 509;
    if (datagram.size() != DrefSize || !datagram.startsWith(QByteArray("DREF\0", 5)))
        return false;
    const quint32 bits = qFromLittleEndian<quint32>(datagram.constData() + 5);
    memcpy(value, &bits, sizeof *value);
    *path = QByteArray(datagram.constData() + 9);
    return true;
}

void XPlanePeer::writeLinkSettings() const
{
    QSettings settings = appSettings();
    settings.setValue(keys::XPlaneHost, QStringLiteral("127.0.0.1"));
    // Stores the port the system picked, so the peer must be bound by now.
    settings.setValue(keys::XPlanePort, port());
    settings.setValue(keys::AutoConnect, false);
}
