// The agent pages beside a real agent server in this process, watched from the GUI thread's event
// loop: a 1 ms timer stamps every turn it gets, and the longest gap between two stamps in each
// phase is how long the window stood still then; beside it, the longest processor time the GUI
// thread spent between two stamps, which leaves out the time it waited for a core. The pages are
// those the window connects to the server: the agent page, the target list and the ATC bar's agent
// box (arrivals bring the map no aircraft: an agent shows there with its first report). TLS seats
// on loopback run on a thread of their own. Phases, in order:
//   idle       the server listening, nothing connected: what the timer alone shows
//   bare       `--agents` agents register, 16 on each seat, with no page on the server: the
//              baseline of the next phase
//   arrive     the same arrival with the pages on the server, beside `bare`
//   stop       Stop on the page with all of them listed
//   flood      `--flooders` seats register one agent each and send reports as fast as the server
//              takes them (a seat whose connection was closed comes back); every `--reregister`th
//              of them also registers its own id again and again (0: none)
//   remove     10 Removes on the page, one every 100 ms, under the flood
//   stopstart  5 Stops and Starts on the page, 300 ms apart, under the flood
// `--arrive-only` ends after `stop`.
//
// Each phase's row is printed when the phase ends, so a build whose window never comes back still
// shows the phases before.
//
//   agent_pages [--agents 1024] [--flooders 100] [--reregister 4] [--arrive-only]

#include "instructor/atcpanel.h"
#include "instructor/bridgetab.h"
#include "instructor/targetpanel.h"
#include "platform/appdir.h"
#include "sim/bridgeserver.h"
#include "support/certificatefactory.h"
#include "support/tlsagentclient.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int IdsPerSeat = 16;

// Processor time of the calling thread, in nanoseconds; -1 where the system does not tell it.
qint64 threadCpuNs()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
#endif
    return -1;
}

// The longest time between two turns of the GUI thread's event loop since the last reset, and the
// longest processor time the thread spent between two turns: on shared cores the first also holds
// the time the thread waited for a core, the second only its own work.
class GapWatch
{
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { stamp(); });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    void reset()
    {
        stamp();
        m_longest = 0;
        m_longestCpu = 0;
    }
    double longestMs()
    {
        stamp();
        return double(m_longest) / 1e6;
    }
    // -1 where the thread's processor time is not known.
    double longestCpuMs() const { return m_lastCpu < 0 ? -1 : double(m_longestCpu) / 1e6; }

private:
    void stamp()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        const qint64 cpu = threadCpuNs();
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_lastCpu = cpu;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
};

// Runs the event loop for `ms`, or until `done` holds, without sleeping between turns (QTest's waits
// sleep, which would show as gaps of their own).
bool runUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= ms)
            loop.quit();
    });
    poll.start();
    if (!done())
        loop.exec();
    return done();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

QByteArray line(const QJsonObject& message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

// Every seat, on the seats' own thread; the GUI thread only reads the counters.
class Seats : public QObject
{
public:
    Seats(const AgentServerTlsFiles& tls, const TestCertificate& certificate)
        : m_tls(tls)
        , m_certificate(certificate)
    {
    }

    std::atomic<int> acknowledged{0}; // registrations answered on the quiet seats
    std::atomic<int> flooding{0};     // flooders registered now

    // `agents` agents on quiet seats, 16 on each.
    void addQuiet(quint16 port, int agents)
    {
        for (int n = 0; n * IdsPerSeat < agents; ++n) {
            auto* seat = newSeat();
            const int first = n * IdsPerSeat;
            const int count = std::min(IdsPerSeat, agents - first);
            connect(seat->socket(), &QSslSocket::encrypted, seat, [seat, first, count] {
                for (int k = first; k < first + count; ++k)
                    seat->sendRegister(QStringLiteral("Q%1").arg(k, 4, 10, QLatin1Char('0')),
                                       QStringLiteral("CCA%1").arg(k), QStringLiteral("msfs"));
            });
            connect(seat, &TlsAgentClient::messageArrived, seat, [this](const QJsonObject& m) {
                if (m.value(QStringLiteral("type")).toString() == QLatin1String("heartbeat_ack"))
                    ++acknowledged;
            });
            seat->connectToServer(port);
            m_quiet.push_back(seat);
        }
    }

    void dropQuiet()
    {
        qDeleteAll(m_quiet);
        m_quiet.clear();
    }

    // Seats that send reports while their sockets take them; a closed one comes back.
    void startFlood(quint16 port, int seats, int reregister)
    {
        m_port = port;
        m_reregister = reregister;
        m_flooders.assign(size_t(seats), nullptr);
        m_registered.assign(size_t(seats), false);
        m_floodTimer = new QTimer(this);
        m_floodTimer->setInterval(20);
        connect(m_floodTimer, &QTimer::timeout, this, [this] { feed(); });
        m_floodTimer->start();
    }

    void stopFlood()
    {
        delete m_floodTimer;
        m_floodTimer = nullptr;
        for (TlsAgentClient*& seat : m_flooders)
            delete std::exchange(seat, nullptr);
        flooding = 0;
    }

private:
    TlsAgentClient* newSeat()
    {
        auto* seat = new TlsAgentClient(this);
        seat->setServerCa(m_tls.ca.certificatePem);
        seat->setClientCertificate(m_certificate);
        return seat;
    }

    void feed()
    {
        int registered = 0;
        for (size_t i = 0; i < m_flooders.size(); ++i) {
            TlsAgentClient*& seat = m_flooders[i];
            if (seat && seat->isClosed())
                delete std::exchange(seat, nullptr);
            if (!seat) {
                m_registered[i] = false;
                seat = newSeat();
                const QString agentId = QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0'));
                TlsAgentClient* s = seat;
                connect(seat->socket(), &QSslSocket::encrypted, seat,
                        [s, agentId] { s->sendRegister(agentId, agentId, QStringLiteral("xplane12")); });
                seat->connectToServer(m_port);
                continue;
            }
            m_registered[i] = m_registered[i] || seat->count(QStringLiteral("heartbeat_ack")) > 0;
            if (!m_registered[i])
                continue;
            ++registered;
            // As fast as the server takes them, but never more than a few batches ahead of it.
            if (seat->socket()->bytesToWrite() + seat->socket()->encryptedBytesToWrite() > 256 * 1024)
                continue;
            const QString agentId = QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0'));
            // A hostile mix: some seats also register their own id again and again.
            const QByteArray again = line(QJsonObject{{"type", "register"}, {"agentId", agentId},
                                                      {"callsign", agentId}, {"sim", "xplane12"}});
            QByteArray batch;
            for (int k = 0; k < 200; ++k) {
                batch += line(QJsonObject{{"type", "position"}, {"agentId", agentId}, {"lat", 31.0 + k * 1e-4},
                                          {"lon", 121.0}, {"alt", 3000 + k}, {"hdg", 90}, {"gs", 180}});
                if (m_reregister > 0 && i % size_t(m_reregister) == 0)
                    batch += again;
            }
            seat->sendRaw(batch);
            seat->clearMessages();
        }
        flooding = registered;
    }

    AgentServerTlsFiles m_tls;
    TestCertificate m_certificate;
    std::vector<TlsAgentClient*> m_quiet;
    std::vector<TlsAgentClient*> m_flooders;
    std::vector<bool> m_registered;
    QTimer* m_floodTimer = nullptr;
    quint16 m_port = 0;
    int m_reregister = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"agents", "Agents that arrive and are stopped.", "n", "1024"});
    parser.addOption({"flooders", "Seats that flood the server.", "n", "100"});
    parser.addOption({"reregister", "Every n-th flooding seat also registers again and again (0: none).", "n", "4"});
    parser.addOption({"arrive-only", "End after the arrivals and their Stop."});
    parser.process(app);
    const int agents = std::max(1, parser.value("agents").toInt());
    const int flooders = std::max(1, parser.value("flooders").toInt());
    const int reregister = std::max(0, parser.value("reregister").toInt());
    const bool arriveOnly = parser.isSet("arrive-only");
    QTextStream out(stdout);

    QTemporaryDir dir;
    const AgentServerTlsFiles tls = AgentServerTlsFiles::create(dir.path());
    const TestCertificate seatCertificate = CertificateFactory::createIssued(tls.ca, "bench-seat");
    platform::setApplicationDirectoryOverride(dir.path());
    BridgeServer::setExpectedCaFingerprint(tls.caFingerprint);

    BridgeServer server;
    // The agents the server holds, counted without a page.
    QSet<QString> held;
    QObject::connect(&server, &BridgeServer::agentRegistered,
                     [&](const AgentConnection& agent) { held.insert(agent.agentId); });
    QObject::connect(&server, &BridgeServer::agentDisconnected, [&](const QString& agentId) { held.remove(agentId); });
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    const quint16 port = quint16(probe.serverPort());
    probe.close();
    if (!server.start(port)) {
        out << "agent_pages: the server did not start\n";
        return 1;
    }

    QThread seatThread;
    seatThread.start();
    auto* seats = new Seats(tls, seatCertificate);
    seats->moveToThread(&seatThread);
    const auto onSeats = [seats](const std::function<void()>& work) { QMetaObject::invokeMethod(seats, work); };

    GapWatch watch;
    out << "agent_pages: the agent pages (agent page, target list, ATC agent box) with the server in this process, "
        << agents << " agents arriving, " << flooders << " flooding seats (every " << reregister
        << "th registering again and again), " << QThread::idealThreadCount() << " cores\n";
    out << "  phase       longest GUI gap   beside      longest turn running   note\n";
    out.flush();
    const auto report = [&](const QString& phase, double gapMs, const QString& baselinePhase, double baselineMs,
                            const QString& note) {
        out << "  " << phase.leftJustified(10) << "  " << QString::number(gapMs, 'f', 1).rightJustified(9) << " ms  "
            << (baselinePhase.isEmpty()
                    ? QStringLiteral("baseline    ")
                    : (QString::number(baselineMs > 0 ? gapMs / baselineMs : 0, 'f', 1) + QStringLiteral("x ")
                       + baselinePhase)
                          .leftJustified(12))
            << QString::number(watch.longestCpuMs(), 'f', 1).rightJustified(9) << " ms            " << note
            << Qt::endl;
    };
    QElapsedTimer clock;

    watch.reset();
    runFor(1000);
    const double idleMs = watch.longestMs();
    report("idle", idleMs, QString(), 0, "nothing connected");

    // The same arrival without a page: what the server's own signals cost the GUI thread.
    watch.reset();
    clock.start();
    onSeats([seats, port, agents] { seats->addQuiet(port, agents); });
    const bool heldAll = runUntil([&] { return held.size() == agents; }, 120000);
    const qint64 bareArriveMs = clock.elapsed();
    runFor(500);
    const double bareMs = watch.longestMs();
    report("bare", bareMs, "idle", idleMs,
           QStringLiteral("no page; %1 of %2 held after %3 ms").arg(held.size()).arg(agents).arg(bareArriveMs));
    if (!heldAll)
        out << "agent_pages: not every agent arrived without the pages\n";
    server.stop();
    onSeats([seats] { seats->dropQuiet(); });
    runFor(500);

    BridgeTab page;
    page.setBridgeServer(&server);
    TargetPanel targets;
    targets.setBridgeServer(&server);
    targets.togglePanel();
    // The ATC bar's agent box, refilled once per delivery as the window does it.
    AtcPanel atc;
    atc.setBridgeServer(&server);
    QObject::connect(&server, &BridgeServer::agentsChanged, &atc, [&] {
        QStringList agentIds;
        QMap<QString, QString> callsigns;
        for (const AgentConnection& agent : server.connections()) {
            agentIds << agent.agentId;
            callsigns.insert(agent.agentId, agent.callsign);
        }
        atc.refreshAgentList(agentIds, callsigns);
    });
    atc.togglePanel();
    page.show();
    targets.show();
    atc.show();
    auto* start = page.findChild<QPushButton*>("startButton");
    auto* stop = page.findChild<QPushButton*>("stopButton");
    auto* remove = page.findChild<QPushButton*>("removeButton");
    auto* tree = page.findChild<QTreeWidget*>("agentTree");
    page.findChild<QSpinBox*>("portSpin")->setValue(port);
    start->click();
    if (!server.isRunning()) {
        out << "agent_pages: the server did not start again\n";
        return 1;
    }
    // The pages' first layout and paint are no part of the arrival.
    runFor(500);

    watch.reset();
    clock.start();
    onSeats([seats, port, agents] { seats->addQuiet(port, agents); });
    const bool arrived = runUntil([&] { return tree->topLevelItemCount() == agents; }, 120000);
    const qint64 arriveMs = clock.elapsed();
    runFor(500);
    report("arrive", watch.longestMs(), "bare", bareMs,
           QStringLiteral("%1 of %2 listed after %3 ms").arg(tree->topLevelItemCount()).arg(agents).arg(arriveMs));
    if (!arrived)
        out << "agent_pages: not every agent arrived\n";

    watch.reset();
    stop->click();
    runFor(500);
    report("stop", watch.longestMs(), "idle", idleMs, QStringLiteral("%1 agents listed before").arg(agents));
    onSeats([seats] { seats->dropQuiet(); });

    if (!arriveOnly) {
        start->click();
        onSeats([seats, port, flooders, reregister] { seats->startFlood(port, flooders, reregister); });
        if (!runUntil([&] { return seats->flooding.load() >= flooders; }, 60000))
            out << "agent_pages: not every flooding seat registered\n";
        runFor(1000);
        watch.reset();
        runFor(1000);
        report("flood", watch.longestMs(), "idle", idleMs,
               QStringLiteral("%1 seats flooding").arg(seats->flooding.load()));

        watch.reset();
        int removed = 0;
        for (int i = 0; i < 10; ++i) {
            if (tree->topLevelItemCount() > 0) {
                tree->topLevelItem(0)->setSelected(true);
                remove->click();
                ++removed;
            }
            runFor(100);
        }
        report("remove", watch.longestMs(), "idle", idleMs, QStringLiteral("%1 Removes").arg(removed));

        watch.reset();
        for (int i = 0; i < 5; ++i) {
            stop->click();
            runFor(300);
            start->click();
            runFor(300);
        }
        report("stopstart", watch.longestMs(), "idle", idleMs,
               QStringLiteral("running at the end: %1").arg(server.isRunning()));
        onSeats([seats] { seats->stopFlood(); });
    }

    QMetaObject::invokeMethod(seats, [seats] { delete seats; }, Qt::BlockingQueuedConnection);
    seatThread.quit();
    seatThread.wait();
    if (server.isRunning())
        stop->click();

    return 0;
}
