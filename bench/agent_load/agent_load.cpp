// Drives agent_load_server (its own process) with TLS agents on loopback: each agent registers,
// sends "status" at a fixed rate and a heartbeat every second. Prints what was sent, what the server
// applied and acknowledged, lost messages, the server's CPU time (whole process and its GUI thread)
// per message and peak memory, beside a baseline measured in the same run (parsing and applying the
// same line without sockets). With --baseline-server, the same load then runs against that server
// program too (another build of agent_load_server, e.g. the one before a change), and both are
// printed side by side. With --server-cpus, each server runs pinned to those processors (taskset's
// list, e.g. "6,7"), so that figures of a small machine can be taken beside the driver's load.
//
// The agents are spread over several driver threads, so that the driver itself can send everything
// it means to at a few thousand agents.
//
//   agent_load [--agents 50] [--rate 10] [--seconds 30] [--threads 4] [--baseline-server <path>]
//              [--server-cpus <list>]
#include "loadagents.h"

#include "support/certificatefactory.h"
#include "support/tlsagentclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

// One simulated agent. The timer callbacks keep a raw pointer to it, so it must stay at one
// address, which is why groups hold it by unique_ptr. Members are destroyed in reverse order, so
// both timers are gone before the client they send through.
struct Agent
{
    std::unique_ptr<TlsAgentClient> client;
    QJsonObject status;
    QTimer statusTimer;
    QTimer heartbeatTimer;
    qint64 statusSent = 0;
    qint64 heartbeatsSent = 0;
};

// Includes the answer to the registration: an agent with three answered heartbeats gives 4.
// Callers add or subtract that one themselves.
int acks(const Agent& agent)
{
    return agent.client->count(QStringLiteral("heartbeat_ack"));
}

// What the driver and the server counted over one run.
struct Counts
{
    qint64 statusSent = 0;
    qint64 heartbeatsSent = 0;
    qint64 heartbeatsAcked = 0;
    int closed = 0;
};

// The agents of one driver thread; every method runs on that thread.
class AgentGroup
{
public:
    // The context object has no parent, which moveToThread requires. Work queued to it runs in the
    // given thread's event loop.
    explicit AgentGroup(QThread* thread)
        : m_context(std::make_unique<QObject>())
    {
        m_context->moveToThread(thread);
    }
    // Sockets and timers have to be destroyed on the thread they live on, so the agents are
    // cleared there. That thread's event loop must therefore still be running when a group is
    // destroyed.
    ~AgentGroup()
    {
        run([this] { m_agents.clear(); });
    }

    // Blocks the caller until the work has returned, so lambdas may capture the caller's locals by
    // reference and results need no lock. Calling it from the group's own thread would deadlock.
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(m_context.get(), work, Qt::BlockingQueuedConnection);
    }

    // Has to be called through run(): the client and the timers belong to the thread that creates
    // them. The index is the agent's number over all groups, not its place in this one.
    void add(const AgentServerTlsFiles& tls, const TestCertificate& certificate, quint16 port, int index)
    {
        auto agent = std::make_unique<Agent>();
        agent->client = std::make_unique<TlsAgentClient>();
        agent->status = LoadAgents::status(LoadAgents::id(index), index);
        LoadAgents::connect(*agent->client, tls, certificate, port, index);
        m_indexes.push_back(index);
        m_agents.push_back(std::move(agent));
    }

    // The first acknowledgement answers the registration, so one per agent is enough. A group
    // without agents, as with more threads than agents, counts as registered.
    bool allRegistered() const
    {
        for (const auto& a : m_agents)
            if (acks(*a) < 1)
                return false;
        return true;
    }

    void start(int statusInterval, int agentCount)
    {
        for (size_t k = 0; k < m_agents.size(); ++k) {
            Agent* a = m_agents[k].get();
            // Qt's default coarse timers may be off by about 5 %, which would blur the status
            // rate.
            a->statusTimer.setTimerType(Qt::PreciseTimer);
            a->statusTimer.setInterval(statusInterval);
            // Without a context object the callback runs on the thread that emits the timeout,
            // here the group's own, so the counters need no lock. The agent owns the timer, so the
            // pointer is valid whenever it fires.
            QObject::connect(&a->statusTimer, &QTimer::timeout, [a] {
                a->status.insert("ts", QDateTime::currentMSecsSinceEpoch());
                a->client->send(a->status);
                ++a->statusSent;
            });
            a->heartbeatTimer.setInterval(1000);
            QObject::connect(&a->heartbeatTimer, &QTimer::timeout, [a] {
                a->client->send(QJsonObject{{"type", "heartbeat"}, {"agentId", a->status.value("agentId")}});
                ++a->heartbeatsSent;
            });
            // Spread the agents over one status period instead of firing all at once.
            QTimer::singleShot(statusInterval * m_indexes[k] / agentCount, a->client.get(), [a] {
                // With 50 agents at 10 Hz the period is 100 ms, so agent 25 gets here after 100 *
                // 25 / 50 = 50 ms, and its first status follows one period later, at about 150 ms.
                a->statusTimer.start();
                a->heartbeatTimer.start();
            });
        }
    }

    // Stops the timers and sends one last heartbeat per agent: its answer means every earlier line
    // on that connection was read.
    void stop()
    {
        for (auto& a : m_agents) {
            a->statusTimer.stop();
            a->heartbeatTimer.stop();
            a->client->send(QJsonObject{{"type", "heartbeat"}, {"agentId", a->status.value("agentId")}});
            // Counted like the timed heartbeats, so that drained() waits for this answer too.
            ++a->heartbeatsSent;
        }
    }

    // Only meaningful after stop(), when no timer adds heartbeats any more. An agent that sent 30
    // heartbeats needs 31 acknowledgements, the extra one being for its registration.
    bool drained() const
    {
        for (const auto& a : m_agents)
            if (acks(*a) < a->heartbeatsSent + 1)
                return false;
        return true;
    }

    // Adds to what is already in the counts, so the groups can be summed one after another into
    // the same object.
    void addCounts(Counts& counts) const
    {
        for (const auto& a : m_agents) {
            counts.statusSent += a->statusSent;
            counts.heartbeatsSent += a->heartbeatsSent;
            counts.heartbeatsAcked += acks(*a) - 1;   // the first one answered the registration
            counts.closed += a->client->isClosed() ? 1 : 0;
        }
    }

private:
    std::unique_ptr<QObject> m_context;
    std::vector<std::unique_ptr<Agent>> m_agents;
    // Runs parallel to m_agents: entry k is the overall number of agent k here. With four threads,
    // the second group holds 1, 5, 9 and so on.
    std::vector<int> m_indexes;
};

// ok only says that the run got to its end; lost messages do not clear it, main judges those. When
// it is false, failure holds the reason and the figures mean nothing.
struct RunResult
{
    bool ok = false;
    QString failure;
    Counts counts;
    QJsonObject stats;
    double wallSeconds = 0;
    bool drained = false;
};

// Waits on this thread, its events running, until `done` holds for every group or `ms` pass.
bool waitForGroups(std::vector<std::unique_ptr<AgentGroup>>& groups,
                   const std::function<bool(const AgentGroup&)>& done, int ms)
{
    // Each poll asks the groups in turn and stops at the first that is not done. The blocking
    // run() guarantees that groupDone is written before it is read here.
    return QTest::qWaitFor([&] {
        for (auto& group : groups) {
            bool groupDone = false;
            group->run([&] { groupDone = done(*group); });
            if (!groupDone)
                return false;
        }
        return true;
    }, ms);
}

// One complete run against one server program, with its own certificates, server process and
// driver threads. The order matters: all agents register before the measurement begins, and their
// answers are awaited before the statistics are requested.
RunResult runLoad(const QString& serverProgram, int agentCount, int rate, int seconds, int threadCount,
                  const QString& serverCpus)
{
    RunResult result;
    QTemporaryDir dir;
    const AgentServerTlsFiles tls = AgentServerTlsFiles::create(dir.path());
    // A single client certificate, issued by this run's own CA, is used by all the agents.
    const TestCertificate clientCert = CertificateFactory::createIssued(tls.ca, "load-agent");

    QProcess server;
    // Keeps warnings on standard error out of the lines parsed from standard output.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setReadChannel(QProcess::StandardOutput);
    server.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // The agent count lets the server measure its second baseline with as many records as the load
    // will use.
    const QStringList serverArguments{dir.path(), tls.caFingerprint, QString::number(agentCount)};
    if (serverCpus.isEmpty())
        server.start(serverProgram, serverArguments);
    else
        server.start(QStringLiteral("taskset"), QStringList{"-c", serverCpus, serverProgram} + serverArguments);
    // The long second wait covers the baselines, which the server measures before it prints its
    // first line.
    if (!server.waitForStarted(5000) || !server.waitForReadyRead(30000)) {
        result.failure = QStringLiteral("server did not start: ") + QString::fromLocal8Bit(server.readAllStandardError());
        return result;
    }
    const QByteArray ready = server.readLine().trimmed();
    if (!ready.startsWith("READY ")) {
        result.failure = QStringLiteral("unexpected server output: ") + QString::fromLocal8Bit(ready);
        return result;
    }
    // "READY 40123" leaves "40123" after the first six characters. The server was started on port
    // 0, so the system picked the port.
    const quint16 port = quint16(ready.mid(6).toUInt());

    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<std::unique_ptr<AgentGroup>> groups;
    for (int t = 0; t < threadCount; ++t) {
        threads.push_back(std::make_unique<QThread>());
        threads.back()->start();
        groups.push_back(std::make_unique<AgentGroup>(threads.back().get()));
    }
    // The groups must go first: their destructors queue work to the threads and wait for it, which
    // would never end once the event loops had stopped.
    const auto finish = [&] {
        groups.clear();
        for (auto& thread : threads) {
            thread->quit();
            thread->wait();
        }
    };
    for (int i = 0; i < agentCount; ++i) {
        // Dealt out in turn, so group sizes differ by at most one: 50 agents on 4 threads give 13,
        // 13, 12 and 12.
        AgentGroup* group = groups[size_t(i % threadCount)].get();
        group->run([&, group, i] { group->add(tls, clientCert, port, i); });
    }
    if (!waitForGroups(groups, [](const AgentGroup& g) { return g.allRegistered(); }, 120000)) {
        result.failure = QStringLiteral("not every agent registered");
        server.kill();
        server.waitForFinished(5000);
        finish();
        return result;
    }

    // Sent only now, so that the TLS handshakes and registrations stay out of the server's
    // measured CPU time.
    server.write("begin\n");
    server.waitForBytesWritten();
    // Whole milliseconds: 10 Hz gives 100 ms, but 30 Hz gives 33 ms, a little faster than asked,
    // so more messages than intended may be sent. The rate must not be 0, which main ensures.
    const int statusInterval = 1000 / rate;
    for (auto& group : groups)
        group->run([&] { group->start(statusInterval, agentCount); });
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(seconds * 1000);
    for (auto& group : groups)
        group->run([&] { group->stop(); });
    result.wallSeconds = wall.elapsed() / 1000.0;
    // Running out of time here does not abort the run; the flag is reported and makes main return
    // 1.
    result.drained = waitForGroups(groups, [](const AgentGroup& g) { return g.drained(); }, 60000);

    server.write("stats\n");
    server.waitForBytesWritten();
    QByteArray statsLine;
    (void)QTest::qWaitFor([&] {
        // Waits for a whole line, as a fragment would not parse as JSON. If none comes in time,
        // the statistics stay an empty object and its values read as 0.
        if (server.canReadLine())
            statsLine = server.readLine();
        return !statsLine.isEmpty();
    }, 10000);
    // Counted before the server goes, which closes every connection.
    for (auto& group : groups)
        group->run([&] { group->addCounts(result.counts); });
    server.write("quit\n");
    server.waitForFinished(5000);
    result.stats = QJsonDocument::fromJson(statsLine).object();
    finish();
    result.ok = true;
    return result;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

// Runs the load against one server after the other, never both at once, then prints the results.
// The exit code is 0 only if every run finished without a lost or unanswered message.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"agents", "Number of agents.", "n", "50"});
    parser.addOption({"rate", "Status messages per second per agent.", "hz", "10"});
    parser.addOption({"seconds", "Length of the measured run.", "s", "30"});
    parser.addOption({"threads", "Driver threads the agents are spread over.", "n", "4"});
    parser.addOption({"baseline-server", "Another agent_load_server program to run the same load against.",
                      "path"});
    parser.addOption({"server-cpus", "Processors each server runs on (taskset -c list, e.g. 6,7).", "list"});
    parser.process(app);
    const QString serverCpus = parser.value("server-cpus");
    const int agentCount = parser.value("agents").toInt();
    // toInt gives 0 for text that is no number. The rate is used as a divisor and the thread count
    // as a modulus, so both are kept at 1 or more.
    const int rate = std::max(1, parser.value("rate").toInt());
    const int seconds = parser.value("seconds").toInt();
    const int threadCount = std::max(1, parser.value("threads").toInt());
    QTextStream out(stdout);

    struct Column
    {
        QString name;
        RunResult result;
    };
    std::vector<Column> columns;
    columns.push_back({QStringLiteral("this build"),
                       runLoad(QCoreApplication::applicationDirPath() + "/agent_load_server", agentCount, rate,
                               seconds, threadCount, serverCpus)});
    if (parser.isSet("baseline-server")) {
        const QString baseline = parser.value("baseline-server");
        // Labels the column with two folder names from the path: for
        // /src/old/build/bench/agent_load_server the folder is /src/old/build/bench, and its
        // fourth and third parts from the end give "src/old".
        columns.push_back({QStringLiteral("baseline ") + QFileInfo(baseline).absolutePath().section('/', -4, -3),
                           runLoad(baseline, agentCount, rate, seconds, threadCount, serverCpus)});
    }

    out << "agent_load: " << agentCount << " TLS agents, status at " << rate << " Hz, heartbeat 1 Hz, " << seconds
        << " s, " << threadCount << " driver threads";
    if (!serverCpus.isEmpty())
        out << ", server on processors " << serverCpus;
    out << "\n";
    bool allGood = true;
    for (const Column& column : columns) {
        const RunResult& r = column.result;
        out << "[" << column.name << "]\n";
        if (!r.ok) {
            out << "  failed: " << r.failure << "\n";
            allGood = false;
            continue;
        }
        const Counts& c = r.counts;
        const qint64 applied = qint64(r.stats.value("statusApplied").toDouble());
        const double cpu = r.stats.value("cpuSeconds").toDouble();
        // A server without its own network thread runs everything on the GUI thread.
        const bool threaded = r.stats.contains("guiCpuSeconds");
        const double guiCpu = threaded ? r.stats.value("guiCpuSeconds").toDouble() : cpu;
        const double baseline = r.stats.value("baselineCpuPerMessage").toDouble();
        const double baselineAll = r.stats.value("baselineAllAgentsCpuPerMessage").toDouble();
        const qint64 handled = applied + c.heartbeatsAcked;
        // Widened before multiplying, so that large loads do not overflow an int. The defaults
        // give 50 * 10 * 30 = 15000.
        const qint64 intended = qint64(agentCount) * rate * seconds;
        out << "  agents registered (server)      " << r.stats.value("registered").toInt() << "\n";
        out << "  status messages intended        " << intended << "  (agents x rate x seconds)\n";
        out << "  status messages sent            " << c.statusSent << "  ("
            << fixed(intended ? 100.0 * double(c.statusSent) / double(intended) : 0, 1) << " % of intended)\n";
        out << "  status messages applied         " << applied << "\n";
        out << "  status messages lost            " << (c.statusSent - applied) << "\n";
        if (threaded)
            out << "  records reaching the GUI thread " << qint64(r.stats.value("recordsDelivered").toDouble())
                << "  (an agent's reports between two GUI turns as its latest)\n";
        out << "  heartbeats sent / acknowledged  " << c.heartbeatsSent << " / " << c.heartbeatsAcked << "\n";
        out << "  connections closed early        " << c.closed << "\n";
        out << "  all answers in before stats     " << (r.drained ? "yes" : "no") << "\n";
        // May exceed 100 %, since the process can keep several cores busy. 1.5 s of CPU over 30 s
        // is 5 %.
        out << "  server CPU, whole process       " << fixed(cpu, 3) << " s (" << fixed(100.0 * cpu / r.wallSeconds, 1)
            << " % of one core)\n";
        out << "  server CPU, GUI thread          " << fixed(guiCpu, 3) << " s ("
            << fixed(100.0 * guiCpu / r.wallSeconds, 1) << " % of one core)" << (threaded ? "" : "  (everything)")
            << "\n";
        // Divides by what the server handled, not by what was sent: 1.5 s over 15000 statuses and
        // 1500 heartbeats is about 90.91 us. With nothing handled it shows 0.
        const double perMessage = handled ? cpu / double(handled) : 0;
        out << "  server CPU per message          " << fixed(perMessage * 1e6, 2)
            << " us  (status + heartbeat, TLS and sockets included)\n";
        out << "  baseline: parse+apply, 1 agent  " << fixed(baseline * 1e6, 2)
            << " us  (one agent's status line over and over, no sockets, same process)  ratio "
            << fixed(baseline > 0 ? perMessage / baseline : 0, 2) << "\n";
        out << "  baseline: parse+apply, all      " << fixed(baselineAll * 1e6, 2)
            << " us  (each agent's line into its own record in turn)  ratio "
            << fixed(baselineAll > 0 ? perMessage / baselineAll : 0, 2) << "\n";
        // A server before the status-line reader reports none.
        if (r.stats.contains("readerCpuPerMessage")) {
            out << "  status-line reader, 1 agent     " << fixed(r.stats.value("readerCpuPerMessage").toDouble() * 1e6, 2)
                << " us  (the same line read without a JSON object)\n";
            out << "  status-line reader, all         "
                << fixed(r.stats.value("readerAllAgentsCpuPerMessage").toDouble() * 1e6, 2) << " us\n";
        }
        out << "  server RSS at start of load     " << fixed(r.stats.value("rssAtBeginKb").toDouble() / 1024.0, 1)
            << " MiB\n";
        out << "  server peak RSS                 " << fixed(r.stats.value("peakRssKb").toDouble() / 1024.0, 1)
            << " MiB\n";
        // A single missing status or acknowledgement fails the run. Sending less than intended
        // does not, nor does the count of closed connections by itself.
        allGood = allGood && c.statusSent == applied && c.heartbeatsSent == c.heartbeatsAcked && r.drained;
    }
    out.flush();
    return allGood ? 0 : 1;
}
