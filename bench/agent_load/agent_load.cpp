// Drives agent_load_server (its own process) with TLS agents on loopback: each agent registers,
// sends "status" at a fixed rate and a heartbeat every second. Prints what was sent, what the server
// applied and acknowledged, lost messages, and the server's CPU time per message and peak memory
// beside a baseline measured in the same run (parsing and applying the same line without sockets).
//
//   agent_load [--agents 50] [--rate 10] [--seconds 30]
#include "loadagents.h"

#include "support/certificatefactory.h"
#include "support/tlsagentclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

struct Agent
{
    std::unique_ptr<TlsAgentClient> client;
    QJsonObject status;
    QTimer statusTimer;
    QTimer heartbeatTimer;
    qint64 statusSent = 0;
    qint64 heartbeatsSent = 0;
};

int acks(const Agent& agent)
{
    return agent.client->count(QStringLiteral("heartbeat_ack"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"agents", "Number of agents.", "n", "50"});
    parser.addOption({"rate", "Status messages per second per agent.", "hz", "10"});
    parser.addOption({"seconds", "Length of the measured run.", "s", "30"});
    parser.process(app);
    const int agentCount = parser.value("agents").toInt();
    const int rate = parser.value("rate").toInt();
    const int seconds = parser.value("seconds").toInt();
    QTextStream out(stdout);

    QTemporaryDir dir;
    const AgentServerTlsFiles tls = AgentServerTlsFiles::create(dir.path());
    const TestCertificate clientCert = CertificateFactory::createIssued(tls.ca, "load-agent");

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setReadChannel(QProcess::StandardOutput);
    server.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    server.start(QCoreApplication::applicationDirPath() + "/agent_load_server",
                 {dir.path(), tls.caFingerprint, QString::number(agentCount)});
    if (!server.waitForStarted(5000) || !server.waitForReadyRead(30000)) {
        out << "server did not start: " << server.readAllStandardError() << Qt::endl;
        return 1;
    }
    const QByteArray ready = server.readLine().trimmed();
    if (!ready.startsWith("READY ")) {
        out << "unexpected server output: " << ready << Qt::endl;
        return 1;
    }
    const quint16 port = quint16(ready.mid(6).toUInt());

    std::vector<std::unique_ptr<Agent>> agents;
    for (int i = 0; i < agentCount; ++i) {
        auto agent = std::make_unique<Agent>();
        agent->client = std::make_unique<TlsAgentClient>();
        agent->status = LoadAgents::status(LoadAgents::id(i), i);
        LoadAgents::connect(*agent->client, tls, clientCert, port, i);
        agents.push_back(std::move(agent));
    }
    const bool allRegistered = QTest::qWaitFor([&] {
        for (const auto& a : agents)
            if (acks(*a) < 1)
                return false;
        return true;
    }, 60000);
    if (!allRegistered) {
        out << "not every agent registered" << Qt::endl;
        server.kill();
        return 1;
    }

    server.write("begin\n");
    server.waitForBytesWritten();
    const int statusInterval = 1000 / rate;
    for (int i = 0; i < agentCount; ++i) {
        Agent* a = agents[size_t(i)].get();
        a->statusTimer.setTimerType(Qt::PreciseTimer);
        a->statusTimer.setInterval(statusInterval);
        QObject::connect(&a->statusTimer, &QTimer::timeout, [a] {
            a->status.insert("ts", QDateTime::currentMSecsSinceEpoch());
            a->client->send(a->status);
            ++a->statusSent;
        });
        a->heartbeatTimer.setInterval(1000);
        QObject::connect(&a->heartbeatTimer, &QTimer::timeout, [a] {
            a->client->send(QJsonObject{{"type", "heartbeat"},
                                        {"agentId", a->status.value("agentId")}});
            ++a->heartbeatsSent;
        });
        // Spread the agents over one status period instead of firing all at once.
        QTimer::singleShot(statusInterval * i / agentCount, [a] {
            a->statusTimer.start();
            a->heartbeatTimer.start();
        });
    }
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(seconds * 1000);
    for (auto& a : agents) {
        a->statusTimer.stop();
        a->heartbeatTimer.stop();
    }
    const double wallSeconds = wall.elapsed() / 1000.0;

    // A last heartbeat per agent: its answer means every earlier line on that connection was read.
    for (auto& a : agents) {
        a->client->send(QJsonObject{{"type", "heartbeat"}, {"agentId", a->status.value("agentId")}});
        ++a->heartbeatsSent;
    }
    const bool drained = QTest::qWaitFor([&] {
        for (const auto& a : agents)
            if (acks(*a) < a->heartbeatsSent + 1)
                return false;
        return true;
    }, 30000);

    server.write("stats\n");
    server.waitForBytesWritten();
    QByteArray statsLine;
    (void)QTest::qWaitFor([&] {
        if (server.canReadLine())
            statsLine = server.readLine();
        return !statsLine.isEmpty();
    }, 10000);
    server.write("quit\n");
    server.waitForFinished(5000);
    const QJsonObject stats = QJsonDocument::fromJson(statsLine).object();

    qint64 statusSent = 0, heartbeatsSent = 0, heartbeatsAcked = 0;
    int closed = 0;
    for (const auto& a : agents) {
        statusSent += a->statusSent;
        heartbeatsSent += a->heartbeatsSent;
        heartbeatsAcked += acks(*a) - 1;   // the first one answered the registration
        closed += a->client->isClosed() ? 1 : 0;
    }
    const qint64 applied = qint64(stats.value("statusApplied").toDouble());
    const double cpu = stats.value("cpuSeconds").toDouble();
    const double baseline = stats.value("baselineCpuPerMessage").toDouble();
    const double baselineAll = stats.value("baselineAllAgentsCpuPerMessage").toDouble();
    const qint64 handled = applied + heartbeatsAcked;

    out << "agent_load: " << agentCount << " TLS agents, status at " << rate << " Hz, heartbeat 1 Hz, "
        << QString::number(wallSeconds, 'f', 1) << " s\n";
    out << "  agents registered (server)      " << stats.value("registered").toInt() << "\n";
    out << "  status messages sent            " << statusSent << "\n";
    out << "  status messages applied         " << applied << "\n";
    out << "  status messages lost            " << (statusSent - applied) << "\n";
    out << "  heartbeats sent / acknowledged  " << heartbeatsSent << " / " << heartbeatsAcked << "\n";
    out << "  connections closed early        " << closed << "\n";
    out << "  all answers in before stats     " << (drained ? "yes" : "no") << "\n";
    out << "  server CPU time                 " << QString::number(cpu, 'f', 3) << " s ("
        << QString::number(100.0 * cpu / wallSeconds, 'f', 1) << " % of one core)\n";
    const double perMessage = handled ? cpu / double(handled) : 0;
    out << "  server CPU per message          " << QString::number(perMessage * 1e6, 'f', 2)
        << " us  (status + heartbeat, TLS and sockets included)\n";
    out << "  baseline: parse+apply, 1 agent  " << QString::number(baseline * 1e6, 'f', 2)
        << " us  (one agent's status line over and over, no sockets, same process)  ratio "
        << QString::number(baseline > 0 ? perMessage / baseline : 0, 'f', 2) << "\n";
    out << "  baseline: parse+apply, all      " << QString::number(baselineAll * 1e6, 'f', 2)
        << " us  (each agent's line into its own record in turn, as the server gets them)  ratio "
        << QString::number(baselineAll > 0 ? perMessage / baselineAll : 0, 'f', 2) << "\n";
    out << "  server RSS at start of load     "
        << QString::number(stats.value("rssAtBeginKb").toDouble() / 1024.0, 'f', 1) << " MiB\n";
    out << "  server peak RSS                 "
        << QString::number(stats.value("peakRssKb").toDouble() / 1024.0, 'f', 1) << " MiB\n";
    out.flush();
    return (statusSent == applied && heartbeatsSent == heartbeatsAcked && drained) ? 0 : 1;
}
