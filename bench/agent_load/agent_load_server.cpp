// The agent server alone in its own process, for agent_load. Usage:
//   agent_load_server <directory with certs/> <CA fingerprint>
// Prints "READY <port>" once listening. Commands on standard input, one per line:
//   "begin"  marks the start of the measured interval (CPU time);
//   "stats"  prints one JSON line with the counts and the process's CPU time and peak memory
//            since "begin", plus a baseline: the CPU time per message of reading and applying the
//            same status lines without any socket or TLS, measured here before the load;
//   "quit"   ends the process.
#include "platform/appdir.h"
#include "sim/agentprotocol.h"
#include "sim/bridgeserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <sys/resource.h>
#include <unistd.h>

namespace {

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

QByteArray sampleStatusLine()
{
    QJsonObject status{{"type", "status"}, {"agentId", "agent-00"}, {"callsign", "CCA100"},
                       {"lat", 31.1443}, {"lon", 121.8083}, {"alt", 3500.5}, {"hdg", 172.4},
                       {"hdg_true", 166.3}, {"gs", 182.2}, {"track", 171.9}, {"vs", -640.0},
                       {"pitch", 2.3}, {"roll", -4.1}, {"on_ground", false}, {"ias", 160.2},
                       {"tas", 171.8}, {"mach", 0.27}, {"agl", 3320.0}, {"g_force", 1.02},
                       {"eng_count", 2}, {"eng_type", 1},
                       {"eng_running", QJsonArray{true, true}}, {"eng_n1", QJsonArray{62.5, 62.7}},
                       {"eng_n2", QJsonArray{80.1, 80.2}}, {"eng_egt", QJsonArray{540, 545}},
                       {"eng_ff", QJsonArray{1210.5, 1208.0}}, {"throttle", QJsonArray{0.55, 0.55}},
                       {"gear_down", false}, {"flaps", 15}, {"spoiler", 0}, {"brake", 0},
                       {"com1", 118.5}, {"com1_stby", 121.725}, {"nav1", 110.3}, {"xpdr", 4521},
                       {"ap_on", true}, {"ap_hdg", true}, {"ap_tgt_alt", 3000}, {"ap_tgt_hdg", 170},
                       {"fuel_total", 5230.4}, {"weight", 61200}, {"cg", 27.5}, {"temp", 11.0},
                       {"baro", 1013.2}, {"wind_dir", 240}, {"wind_spd", 12},
                       {"failures", QJsonArray{}}, {"ts", qint64(1700000000000)}};
    return QJsonDocument(status).toJson(QJsonDocument::Compact);
}

// CPU seconds per message for parsing and applying one status line, no sockets involved.
double protocolBaseline()
{
    const QByteArray line = sampleStatusLine();
    RemoteAircraft aircraft;
    const int rounds = 50000;
    const double start = cpuSeconds();
    for (int i = 0; i < rounds; ++i) {
        QJsonObject message;
        QString error;
        AgentProtocol::parseLine(line, message, error);
        aircraft = AgentProtocol::applyStatus(aircraft, message, i);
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
        QTextStream(stderr) << "usage: agent_load_server <directory> <CA fingerprint>\n";
        return 2;
    }
    platform::setApplicationDirectoryOverride(args.at(1));
    BridgeServer::setExpectedCaFingerprint(args.at(2));

    const double baseline = protocolBaseline();
    BridgeServer server;
    qint64 statusApplied = 0;
    qint64 positionApplied = 0;
    QObject::connect(&server, &BridgeServer::aircraftUpdated, [&](const RemoteAircraft& a) {
        // "position" never sets ts; status lines from agent_load always carry one.
        if (a.ts != 0)
            ++statusApplied;
        else
            ++positionApplied;
    });
    int registered = 0;
    QObject::connect(&server, &BridgeServer::agentRegistered, [&] { ++registered; });
    if (!server.start(0))
        return 1;

    QTextStream out(stdout);
    out << "READY " << server.port() << Qt::endl;

    double cpuAtBegin = cpuSeconds();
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
            rssAtBegin = currentRssKb();
            statusApplied = 0;
            positionApplied = 0;
        }
        if (text.contains("stats")) {
            const QJsonObject stats{{"registered", registered},
                                    {"statusApplied", double(statusApplied)},
                                    {"otherUpdates", double(positionApplied)},
                                    {"cpuSeconds", cpuSeconds() - cpuAtBegin},
                                    {"baselineCpuPerMessage", baseline},
                                    {"rssAtBeginKb", double(rssAtBegin)},
                                    {"peakRssKb", double(peakRssKb())}};
            out << QJsonDocument(stats).toJson(QJsonDocument::Compact) << Qt::endl;
        }
        if (text.contains("quit"))
            app.quit();
    });
    return app.exec();
}
