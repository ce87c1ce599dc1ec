// The agent server alone in its own process, for agent_load. Usage:
//   agent_load_server <directory with certs/> <CA fingerprint> [<number of agents>]
// Prints "READY <port>" once listening. Commands on standard input, one per line:
//   "begin"  marks the start of the measured interval (CPU time);
//   "stats"  prints one JSON line with the counts, the CPU time of the whole process and of its
//            GUI thread (the one running main's event loop) and the peak memory since "begin",
//            plus baselines: the CPU time per message of parsing and applying the
//            same status lines without any socket or TLS, measured here before the load (one
//            agent's line over and over, and every agent's line into its own record in turn),
//            parsed into a JSON object and read by the status-line reader;
//   "quit"   ends the process.
#include "loadagents.h"
#include "platform/appdir.h"
#include "sim/agentprotocol.h"
#include "sim/agentstatusline.h"
#include "sim/bridgeserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

// CPU time of the calling thread.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Peak resident set size in kB, as the kernel counted it.
qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

qint64 currentRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// CPU seconds per message for parsing and applying status lines exactly as the server gets them
// from agent_load's agents, without sockets. `agents` lines, agent i's into its own record, taken
// in turn: one agent alone (agents = 1) keeps everything in the caches, a thousand agents make the
// records and lines as many as the server holds.
double protocolBaseline(int agents)
{
    std::vector<QByteArray> lines;
    for (int i = 0; i < agents; ++i)
        lines.push_back(LoadAgents::statusLine(i, QDateTime::currentMSecsSinceEpoch()));
    std::vector<RemoteAircraft> aircraft(static_cast<size_t>(agents));
    const int rounds = std::max(50000, 20 * agents);
    const double start = cpuSeconds();
    for (int i = 0; i < rounds; ++i) {
        const size_t agent = size_t(i % agents);
        QJsonObject message;
        QString error;
        AgentProtocol::parseLine(lines[agent], message, error);
        AgentProtocol::applyStatusTo(aircraft[agent], message, i);
    }
    return (cpuSeconds() - start) / rounds;
}

// The same lines read the way the server reads them now, by the status-line reader.
double statusLineBaseline(int agents)
{
    std::vector<QByteArray> lines;
    for (int i = 0; i < agents; ++i)
        lines.push_back(LoadAgents::statusLine(i, QDateTime::currentMSecsSinceEpoch()));
    std::vector<RemoteAircraft> aircraft(static_cast<size_t>(agents));
    const int rounds = std::max(50000, 20 * agents);
    AgentStatusLine reader;
    const double start = cpuSeconds();
    for (int i = 0; i < rounds; ++i) {
        const size_t agent = size_t(i % agents);
        if (reader.read(lines[agent]))
            reader.applyTo(aircraft[agent], i);
    }
    return (cpuSeconds() - start) / rounds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: agent_load_server <directory> <CA fingerprint> [<agents>]\n";
        return 2;
    }
    platform::setApplicationDirectoryOverride(args.at(1));
    BridgeServer::setExpectedCaFingerprint(args.at(2));

    const int agents = std::max(1, args.value(3, QStringLiteral("1")).toInt());
    const double baselineOne = protocolBaseline(1);
    const double baselineAll = protocolBaseline(agents);
    const double readerOne = statusLineBaseline(1);
    const double readerAll = statusLineBaseline(agents);
    BridgeServer server;
    // Every status and position line the server applied to an agent's record (counted on its own
    // thread), and the records the GUI thread got: reports of one agent between two turns of the
    // GUI's event loop come to it as the latest one.
    quint64 appliedAtBegin = 0;
    qint64 recordsDelivered = 0;
    QObject::connect(&server, &BridgeServer::aircraftUpdated, [&] { ++recordsDelivered; });
    int registered = 0;
    QObject::connect(&server, &BridgeServer::agentRegistered, [&] { ++registered; });
    if (!server.start(0))
        return 1;

    QTextStream out(stdout);
    out << "READY " << server.port() << Qt::endl;

    double cpuAtBegin = cpuSeconds();
    double guiCpuAtBegin = threadCpuSeconds();
    qint64 rssAtBegin = currentRssKb();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        const QByteArray text(buffer, int(n));
        if (text.contains("begin")) {
            cpuAtBegin = cpuSeconds();
            guiCpuAtBegin = threadCpuSeconds();
            rssAtBegin = currentRssKb();
            appliedAtBegin = server.reportsApplied();
            recordsDelivered = 0;
        }
        if (text.contains("stats")) {
            const QJsonObject stats{{"registered", registered},
                                    {"statusApplied", double(server.reportsApplied() - appliedAtBegin)},
                                    {"recordsDelivered", double(recordsDelivered)},
                                    {"cpuSeconds", cpuSeconds() - cpuAtBegin},
                                    {"guiCpuSeconds", threadCpuSeconds() - guiCpuAtBegin},
                                    {"baselineCpuPerMessage", baselineOne},
                                    {"baselineAllAgentsCpuPerMessage", baselineAll},
                                    {"readerCpuPerMessage", readerOne},
                                    {"readerAllAgentsCpuPerMessage", readerAll},
                                    {"rssAtBeginKb", double(rssAtBegin)},
                                    {"peakRssKb", double(peakRssKb())}};
            out << QJsonDocument(stats).toJson(QJsonDocument::Compact) << Qt::endl;
        }
        if (text.contains("quit"))
            app.quit();
    });
    return app.exec();
}
