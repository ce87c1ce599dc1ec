// Throughput of the X-Plane back-end's receive path: a sender thread plays X-Plane on loopback and
// sends RREF replies of 111 values at fixed rates; the back-end decodes them on the main thread's
// event loop. The baseline is a bare UDP socket (default receive buffer) on the same loop that only
// reads the datagrams. The last row sends unpaced and shows where each side saturates.

#include "sim/xplanebackend.h"
#include "sim/xplanedatagram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Measures how many UDP datagrams a receiver on the main thread's event loop keeps up with,
// through a bare socket and then through XPlaneBackend, for each planned rate. In both runs a
// Sender thread paces prebuilt payloads, the receiving slot counts and stamps what it handles, and
// runLoop() returns once that count stands still. The threads pass the start time and the end of
// sending through atomics. The sender is joined before those atomics go out of scope, and print()
// turns the resulting Run into a table row.
struct Run
{
    long sent = 0;
    long received = 0;
    double seconds = 0;  // first send to last datagram handled
};

// A 5-byte header is followed by 8 bytes per dataref row, index then value, both in the host's
// byte order; 111 rows give 5 + 8 × 111 = 893 bytes. For row index 7, sequence 3 gives the value
// 0.03 + 7 = 7.03.
QByteArray reply(int sequence)
{
    QByteArray out("RREF", 4);
    out.append('\0');
    for (const XPlaneDataref& row : s_datarefs) {
        const quint32 index = quint32(row.index);
        const float value = float(sequence % 1000) * 0.01f + float(row.index);
        char record[8];
        memcpy(record, &index, 4);
        memcpy(record + 4, &value, 4);
        out.append(record, 8);
    }
    return out;
}

// Plays X-Plane: a plain socket on 127.0.0.1. When waitForClient is set it first takes the
// receiver's port from the first datagram it gets (the back-end's subscription).
class Sender
{
public:
    Sender()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        // The address was bound with port 0, so the kernel picked a free port; it has to be read
        // back before port() can report it.
        socklen_t len = sizeof(addr);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~Sender() { ::close(m_fd); }

    quint16 port() const { return m_port; }

    // A targetPort of 0 makes the thread wait for the receiver's first datagram. The thread uses
    // this object and both pointers, so join() must run before any of them is destroyed;
    // destroying a std::thread that is still joinable ends the process.
    void start(int rate, long count, quint16 targetPort, std::atomic<bool>* done,
               std::atomic<qint64>* startNs)
    {
        m_thread = std::thread([=] {
            quint16 target = targetPort;
            if (target == 0) {
                char buf[512];
                sockaddr_in from{};
                socklen_t len = sizeof(from);
                ::recvfrom(m_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
                target = ntohs(from.sin_port);
            }
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(target);
            QList<QByteArray> payloads;
            for (int i = 0; i < 16; ++i)
                payloads.append(reply(i));
            using clock = std::chrono::steady_clock;
            // Rate 0: as fast as the sender can go, to show where the receiving side saturates.
            const auto period = std::chrono::nanoseconds(rate > 0 ? 1000000000LL / rate : 0);
            const auto begin = clock::now();
            startNs->store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                               begin.time_since_epoch()).count());
            for (long i = 0; i < count; ++i) {
                // Due times count from the start, not from the previous send, so a late datagram
                // does not delay the later ones. At 2000/s the period is 500000 ns and datagram 10
                // is due after 5 ms; at rate 0 every due time is the start itself and the loop
                // below never waits.
                const auto due = begin + period * i;
                while (clock::now() < due) {
                }
                const QByteArray& p = payloads.at(int(i % payloads.size()));
                ::sendto(m_fd, p.constData(), size_t(p.size()), 0,
                         reinterpret_cast<sockaddr*>(&to), sizeof(to));
            }
            done->store(true);
        });
    }
    void join() { m_thread.join(); }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// Reads the same clock as the sender's start stamp, so the two can be subtracted.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the event loop until the sender is done and nothing more arrived for 300 ms.
void runLoop(std::atomic<bool>& done, std::atomic<long>& received)
{
    QEventLoop loop;
    // No count is ever -1, so the first poll registers a change and restarts the quiet period.
    long last = -1;
    QElapsedTimer quiet;
    quiet.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const long now = received.load();
        if (now != last) {
            last = now;
            quiet.restart();
        } else if (done.load() && quiet.elapsed() > 300) {
            loop.quit();
        }
    });
    poll.start(20);
    loop.exec();
}

Run runBackend(int rate, long count)
{
    Sender sender;
    XPlaneBackend backend;
    backend.setHost(QStringLiteral("127.0.0.1"), sender.port());
    std::atomic<long> received{0};
    std::atomic<qint64> lastNs{0};
    QObject::connect(&backend, &ISimBackend::aircraftDataChanged, [&](const AircraftData&) {
        received.fetch_add(1, std::memory_order_relaxed);
        lastNs.store(nowNs(), std::memory_order_relaxed);
    });
    std::atomic<bool> done{false};
    std::atomic<qint64> startNs{0};
    // The sender's socket is bound since its construction, so the subscription sent by connect()
    // is queued even if the thread has not reached its receive call yet.
    sender.start(rate, count, 0, &done, &startNs);
    backend.connect();
    runLoop(done, received);
    sender.join();
    return {count, received.load(), double(lastNs.load() - startNs.load()) / 1e9};
}

Run runBaseline(int rate, long count)
{
    Sender sender;
    QUdpSocket socket;
    socket.bind(QHostAddress::Any, 0);
    std::atomic<long> received{0};
    std::atomic<qint64> lastNs{0};
    QByteArray buffer(2048, '\0');
    QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
        // Drains the socket on each signal, because QUdpSocket does not emit readyRead again while
        // an earlier datagram is left unread.
        while (socket.hasPendingDatagrams()) {
            QHostAddress from;
            if (socket.readDatagram(buffer.data(), buffer.size(), &from) >= 0) {
                received.fetch_add(1, std::memory_order_relaxed);
                lastNs.store(nowNs(), std::memory_order_relaxed);
            }
        }
    });
    std::atomic<bool> done{false};
    std::atomic<qint64> startNs{0};
    sender.start(rate, count, socket.localPort(), &done, &startNs);
    runLoop(done, received);
    sender.join();
    return {count, received.load(), double(lastNs.load() - startNs.load()) / 1e9};
}

// If nothing was handled, the last stamp is still 0 and seconds comes out negative; the rate is
// then printed as 0 instead of being divided.
void print(const char* what, int rate, const Run& r)
{
    const QByteArray pace = rate > 0 ? QByteArray::number(rate) + "/s" : QByteArray("unpaced");
    std::printf("%-9s %8s  sent %7ld  handled %7ld  lost %6ld  handled/s %9.0f\n", what,
                pace.constData(), r.sent, r.received, r.sent - r.received, r.seconds > 0 ? r.received / r.seconds : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    std::printf("RREF replies of %d values (%d bytes) over loopback\n", XPlaneDatarefCount,
                int(reply(0).size()));
    // The counts keep the paced rows short: 10000 at 2000/s and 50000 at 10000/s take 5 s each,
    // 100000 at 50000/s takes 2 s.
    const struct { int rate; long count; } plan[] = {{2000, 10000}, {10000, 50000}, {50000, 100000},
                                                     {0, 100000}};
    for (const auto& p : plan) {
        print("baseline", p.rate, runBaseline(p.rate, p.count));
        print("back-end", p.rate, runBackend(p.rate, p.count));
    }
    return 0;
}
