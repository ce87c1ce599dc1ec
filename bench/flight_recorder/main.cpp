// Flight recorder benchmark, run by hand.
//
// Part 1: an agent server in this process with TLS agents on loopback (the agents of agent_load,
// one full status each); the recorder writes a one-hour recording at 2 Hz into a file on disk by
// calling its record tick directly, once as it is (write-ahead log, synchronous=NORMAL) and once
// with the rollback journal and full sync the file had before (the baseline). Both files get the
// same rows (a stepping clock gives both runs the same timestamps); prints the median, 99th
// percentile and worst milliseconds per tick and the total.
//
// Part 2: a table of a million rows (50 agents every 500 ms); prints the playback window query and
// the range query, median and worst, beside the same queries forced to scan the table.
//
//   bench_flight_recorder [--agents 50] [--ticks 7200] [--rows 1000000] [--dir <folder on disk>]
//                         [--no-baseline]   (runs the recorder as it is alone)
#include "benchfigures.h"
#include "loadagents.h"

#include "platform/appdir.h"
#include "platform/clock.h"
#include "recording/flightrecorder.h"
#include "recording/flightrecordersql.h"
#include "sim/bridgeserver.h"
#include "support/certificatefactory.h"
#include "support/flightrecorderprobe.h"
#include "support/tlsagentclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr qint64 T0 = 1700000000000;
constexpr qint64 TickMs = 500;

// Recorded time moves by one record interval per tick, whatever the wall clock does.
class SteppingClock : public platform::Clock
{
public:
    qint64 msecsSinceEpoch() const override { return now; }
    qint64 now = T0;
};

QString ms(double value)
{
    return QString::number(value, 'f', 3);
}

// CPU time of the calling thread in milliseconds: on a busy machine the wall time of a tick also
// holds the time other processes had the core.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One recording of `ticks` ticks into `path`; the tick times in milliseconds, wall and (in `cpu`)
// the thread's CPU time.
std::vector<double> record(BridgeServer& server, const QString& path, int ticks, bool rollbackJournal,
                           SteppingClock& clock, bool& ok, std::vector<double>& cpu)
{
    std::vector<double> samples;
    FlightRecorder recorder;
    ok = recorder.init(path);
    if (!ok)
        return samples;
    if (rollbackJournal)
        FlightRecorderProbe::useRollbackJournal(recorder);
    recorder.setBridgeServer(&server);
    clock.now = T0;
    recorder.startRecording(int(TickMs));
    samples.reserve(size_t(ticks));
    QElapsedTimer timer;
    for (int i = 0; i < ticks; ++i) {
        clock.now = T0 + i * TickMs;
        const double cpuBefore = threadCpuMs();
        timer.start();
        recorder.onRecordTick();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuBefore);
    }
    recorder.stopRecording();
    return samples;
}

// What both recordings must agree on: row count and sums over every recorded column.
QString digest(const QString& path)
{
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_digest"));
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open()
            && q.exec(QStringLiteral("SELECT count(*), sum(timestamp), count(DISTINCT agentId), total(lat), total(lon), "
                                     "total(alt), total(heading), total(groundSpeed), total(verticalSpeed), total(pitch), "
                                     "total(roll), sum(onGround), sum(paused), total(fuelTotalKg), "
                                     "group_concat(DISTINCT callsign) FROM flight_records"))
            && q.next()) {
            QStringList parts;
            for (int i = 0; i < 15; ++i)
                parts << q.value(i).toString();
            text = parts.join(QLatin1Char('|'));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_digest"));
    return text;
}

// Runs `sql` with the binds `binds()` gives, reading every row, `rounds` times; milliseconds each.
template<typename Binds>
std::vector<double> timeQuery(QSqlDatabase& db, const QString& sql, int rounds, Binds binds)
{
    std::vector<double> samples;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        const QVariantList values = binds();
        timer.start();
        for (int v = 0; v < values.size(); ++v)
            q.bindValue(v, values[v]);
        q.exec();
        while (q.next())
            q.value(0);
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return samples;
}

QString notIndexed(const char* sql)
{
    return QString::fromLatin1(sql).replace(QStringLiteral("FROM flight_records"),
                                            QStringLiteral("FROM flight_records NOT INDEXED"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"agents", "Number of agents.", "n", "50"});
    parser.addOption({"ticks", "Record ticks per run (7200: one hour at 2 Hz).", "n", "7200"});
    parser.addOption({"rows", "Rows of the playback table.", "n", "1000000"});
    parser.addOption({"no-baseline", "Skip the run with one autocommit per row."});
    parser.addOption({"dir", "Folder on disk for the database files (default: a new folder here).", "path"});
    parser.process(app);
    const int agentCount = parser.value("agents").toInt();
    const int ticks = parser.value("ticks").toInt();
    const int rowCount = parser.value("rows").toInt();
    QTextStream out(stdout);

    const QString base = parser.isSet("dir") ? parser.value("dir") : QDir::currentPath();
    QTemporaryDir dir(base + QStringLiteral("/flightrecorder-bench-XXXXXX"));
    if (!dir.isValid()) {
        out << "cannot create a folder in " << base << Qt::endl;
        return 1;
    }

    // The agent server and its seats.
    const AgentServerTlsFiles tls = AgentServerTlsFiles::create(dir.path());
    const TestCertificate clientCert = CertificateFactory::createIssued(tls.ca, "load-agent");
    platform::setApplicationDirectoryOverride(dir.path());
    BridgeServer::setExpectedCaFingerprint(tls.caFingerprint);
    BridgeServer server;
    if (!server.start(0)) {
        out << "agent server did not start" << Qt::endl;
        return 1;
    }
    std::vector<std::unique_ptr<TlsAgentClient>> agents;
    for (int i = 0; i < agentCount; ++i) {
        agents.push_back(std::make_unique<TlsAgentClient>());
        LoadAgents::connect(*agents.back(), tls, clientCert, quint16(server.port()), i);
    }
    const bool registered = QTest::qWaitFor([&] {
        for (const auto& a : agents)
            if (a->count(QStringLiteral("heartbeat_ack")) < 1)
                return false;
        return true;
    }, 60000);
    for (int i = 0; registered && i < agentCount; ++i)
        agents[size_t(i)]->send(LoadAgents::status(LoadAgents::id(i), i));
    if (!registered || !QTest::qWaitFor([&] { return server.aircraftList().size() == agentCount; }, 30000)) {
        out << "not every agent registered and reported" << Qt::endl;
        return 1;
    }

    // Part 1: recording.
    SteppingClock clock;
    platform::Clock::setInstance(&clock);
    const QString perTickPath = dir.filePath(QStringLiteral("write_ahead_log.db"));
    const QString perRowPath = dir.filePath(QStringLiteral("rollback_journal.db"));
    bool perTickOk = false;
    bool perRowOk = false;
    std::vector<double> perTickCpu;
    std::vector<double> perRowCpu;
    std::vector<double> perTick = record(server, perTickPath, ticks, false, clock, perTickOk, perTickCpu);
    const bool baseline = !parser.isSet("no-baseline");
    std::vector<double> perRow;
    if (baseline)
        perRow = record(server, perRowPath, ticks, true, clock, perRowOk, perRowCpu);
    platform::Clock::setInstance(nullptr);
    const QString perTickDigest = digest(perTickPath);
    // Every agent's row of every tick is there (the digest starts with the row count).
    const bool sameRows = perTickOk && perTickDigest.section(QLatin1Char('|'), 0, 0).toLongLong() == qint64(agentCount) * ticks
                          && (!baseline || (perRowOk && perTickDigest == digest(perRowPath)));
    const Figures a = figures(perTick);
    const Figures b = figures(perRow);
    const Figures aCpu = figures(perTickCpu);
    const Figures bCpu = figures(perRowCpu);
    out << "flight recorder: " << agentCount << " TLS agents on loopback, " << ticks << " ticks ("
        << qint64(agentCount) * ticks << " rows per run), files in " << dir.path() << "\n";
    out << "  per tick, ms                      median    p99       worst     total s\n";
    out << "  write-ahead log, sync NORMAL      " << ms(a.median).leftJustified(10) << ms(a.p99).leftJustified(10)
        << ms(a.worst).leftJustified(10) << QString::number(a.total / 1000, 'f', 2) << "\n";
    if (baseline) {
        out << "  rollback journal, full (baseline) " << ms(b.median).leftJustified(10) << ms(b.p99).leftJustified(10)
            << ms(b.worst).leftJustified(10) << QString::number(b.total / 1000, 'f', 2) << "\n";
    }
    out << "  thread CPU per tick, ms           median    p99       worst\n";
    out << "  write-ahead log, sync NORMAL      " << ms(aCpu.median).leftJustified(10) << ms(aCpu.p99).leftJustified(10)
        << ms(aCpu.worst) << "\n";
    if (baseline) {
        out << "  rollback journal, full (baseline) " << ms(bCpu.median).leftJustified(10)
            << ms(bCpu.p99).leftJustified(10) << ms(bCpu.worst) << "\n";
        out << "  same rows in both files           " << (sameRows ? "yes" : "NO") << "\n";
    } else {
        out << "  every row written                 " << (sameRows ? "yes" : "NO") << "\n";
    }
    out.flush();
    agents.clear();
    server.stop();

    // Part 2: playback queries on a large table.
    const QString bigPath = dir.filePath(QStringLiteral("playback.db"));
    {
        FlightRecorder recorder;   // creates the schema the recorder queries
        if (!recorder.init(bigPath)) {
            out << "cannot create " << bigPath << Qt::endl;
            return 1;
        }
    }
    bool filled = false;
    const int perTickRows = 50;
    const qint64 lastTick = T0 + qint64(rowCount / perTickRows - 1) * TickMs;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_playback"));
        db.setDatabaseName(bigPath);
        if (db.open()) {
            QElapsedTimer fillTimer;
            fillTimer.start();
            db.transaction();
            QSqlQuery insert(db);
            insert.prepare(QLatin1String(FlightRecorderSql::InsertRecord));
            filled = true;
            for (int row = 0; row < rowCount && filled; ++row) {
                const int agent = row % perTickRows;
                const QVariant values[] = {T0 + qint64(row / perTickRows) * TickMs, LoadAgents::id(agent),
                                           QStringLiteral("CCA%1").arg(100 + agent), 31.1443 + agent * 0.01 + row * 1e-7,
                                           121.8083, 3500.5, 172.4, 182.2, -640.0, 2.3, -4.1, 0, 0, 5230.4, 0.0, 0.0,
                                           QString()};
                for (int v = 0; v < int(std::size(values)); ++v)
                    insert.bindValue(v, values[v]);
                filled = insert.exec();
            }
            filled = db.commit() && filled;
            out << "\nplayback table: " << rowCount << " rows (" << perTickRows << " agents every " << TickMs
                << " ms) written in " << QString::number(fillTimer.elapsed() / 1000.0, 'f', 1) << " s\n";

            QRandomGenerator random(38);
            const int step = 100;
            const qint64 steps = (lastTick - T0) / step;
            const auto window = [&] {
                const qint64 cursor = T0 + random.bounded(steps + 1) * step;
                return QVariantList{cursor - step / 2, cursor + step / 2};
            };
            // A cursor on a recorded tick: the window holds every agent's row of that tick.
            const auto tickWindow = [&] {
                const qint64 cursor = T0 + random.bounded((lastTick - T0) / TickMs + 1) * TickMs;
                return QVariantList{cursor - step / 2, cursor + step / 2};
            };
            const auto from = [&] { return QVariantList{T0 + random.bounded(lastTick - T0 + 1)}; };
            struct Row
            {
                const char* name;
                QString sql;
                int rounds;
                int binds;   // 0 a start time, 1 a window at any step, 2 a window on a tick
            };
            const Row rows[] = {
                {"window query, index over timestamp", QLatin1String(FlightRecorderSql::Window), 5000, 1},
                {"  the same, windows on a tick    ", QLatin1String(FlightRecorderSql::Window), 5000, 2},
                {"window query, NOT INDEXED        ", notIndexed(FlightRecorderSql::Window), 30, 1},
                {"range query, index over timestamp", QLatin1String(FlightRecorderSql::RangeFrom), 1000, 0},
                {"range query, NOT INDEXED         ", notIndexed(FlightRecorderSql::RangeFrom), 30, 0},
            };
            out << "  query, ms                           rounds  median    worst\n";
            for (const Row& r : rows) {
                std::vector<double> samples = r.binds == 1   ? timeQuery(db, r.sql, r.rounds, window)
                                              : r.binds == 2 ? timeQuery(db, r.sql, r.rounds, tickWindow)
                                                             : timeQuery(db, r.sql, r.rounds, from);
                const Figures f = figures(samples);
                out << "  " << r.name << "  " << QString::number(r.rounds).leftJustified(8) << ms(f.median).leftJustified(10)
                    << ms(f.worst) << "\n";
            }
        }
        db = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_playback"));
    out.flush();
    return sameRows && filled ? 0 : 1;
}
