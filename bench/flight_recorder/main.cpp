// Flight recorder benchmark, run by hand.
//
// Recording: an agent server in this process with TLS agents on loopback (the agents of agent_load,
// one full status each); the recorder writes a one-hour recording at 2 Hz into a file on disk by
// calling its record tick directly: as it is (write-ahead log, synchronous=NORMAL, the log copied
// back into the file on the checkpoint thread), with the log copied by the recording connection
// itself (the baseline: the write-ahead log as first used), and with the rollback journal and full
// sync the file had before. Every file gets the same rows (a stepping clock gives every run the same
// timestamps); prints the median, 99th percentile and worst milliseconds per tick on the recording
// thread, wall and CPU, the checkpoint thread's time, and what stop and close took.
//
// Playback: a table of a million rows (50 agents every 500 ms); prints the playback window query and
// the range query, median and worst, beside the same queries forced to scan the table.
//
//   bench_flight_recorder [--agents 50] [--ticks 7200] [--rows 1000000] [--dir <folder on disk>]
//                         [--runs 1] [--no-baseline]   (runs the recorder as it is alone)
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
#include <QFile>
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

// How the file is written: as the recorder does it (write-ahead log, copied back into the file on
// the checkpoint thread), with the log copied by the recording connection itself (the log as first
// used: the baseline), and with the rollback journal and full sync the file had before that.
enum class Journal { Worker, InlineCheckpoint, Rollback };

struct Recording
{
    bool ok = false;
    std::vector<double> wall;        // per tick, on the recording (GUI) thread
    std::vector<double> cpu;         // the same thread's CPU time per tick
    std::vector<double> checkpoints; // per checkpoint on the worker
    double stopMs = 0;               // stopRecording plus closing the file
};

// One recording of `ticks` ticks into `path`.
Recording record(BridgeServer& server, const QString& path, int ticks, Journal journal, SteppingClock& clock)
{
    Recording r;
    auto recorder = std::make_unique<FlightRecorder>();
    r.ok = recorder->init(path);
    if (!r.ok)
        return r;
    if (journal == Journal::Rollback)
        FlightRecorderProbe::useRollbackJournal(*recorder);
    else if (journal == Journal::InlineCheckpoint)
        FlightRecorderProbe::checkpointOnRecordThread(*recorder);
    else
        r.ok = FlightRecorderProbe::checkpointsOnWorker(*recorder);
    recorder->setBridgeServer(&server);
    clock.now = T0;
    recorder->startRecording(int(TickMs));
    r.wall.reserve(size_t(ticks));
    r.cpu.reserve(size_t(ticks));
    QElapsedTimer timer;
    for (int i = 0; i < ticks; ++i) {
        clock.now = T0 + i * TickMs;
        const double cpuBefore = threadCpuMs();
        timer.start();
        recorder->onRecordTick();
        r.wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        r.cpu.push_back(threadCpuMs() - cpuBefore);
        // The tick's rows are written, and a checkpoint asked for after them ends, long before the
        // next tick, half a second later; the tick itself is timed without them.
        FlightRecorderProbe::waitForCheckpoints(*recorder);
    }
    const QList<double> done = FlightRecorderProbe::finishCheckpoints(*recorder);
    r.checkpoints.assign(done.begin(), done.end());
    timer.start();
    recorder->stopRecording();
    recorder.reset();
    r.stopMs = double(timer.nsecsElapsed()) / 1e6;
    return r;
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
    parser.addOption({"no-baseline", "Run the recorder as it is alone."});
    parser.addOption({"runs", "Recordings of each kind, interleaved.", "n", "1"});
    parser.addOption({"dir", "Folder on disk for the database files (default: a new folder here).", "path"});
    parser.process(app);
    const int agentCount = parser.value("agents").toInt();
    const int ticks = parser.value("ticks").toInt();
    const int rowCount = parser.value("rows").toInt();
    const int runs = qMax(1, parser.value("runs").toInt());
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

    // Recording, the runs of each kind interleaved.
    SteppingClock clock;
    platform::Clock::setInstance(&clock);
    const bool baseline = !parser.isSet("no-baseline");
    struct Kind
    {
        Journal journal;
        const char* name;
        const char* file;
    };
    std::vector<Kind> kinds{{Journal::Worker, "write-ahead log, checkpoint thread ", "checkpoint_thread.db"}};
    if (baseline) {
        kinds.push_back({Journal::InlineCheckpoint, "  log copied on the GUI (baseline) ", "inline_checkpoint.db"});
        kinds.push_back({Journal::Rollback, "  rollback journal, full sync      ", "rollback_journal.db"});
    }
    out << "flight recorder: " << agentCount << " TLS agents on loopback, " << ticks << " ticks ("
        << qint64(agentCount) * ticks << " rows per run), files in " << dir.path() << "\n";
    bool sameRows = true;
    for (int run = 1; run <= runs; ++run) {
        out << "run " << run << "\n";
        out << "  GUI thread per tick, ms             wall median  p99      worst     CPU median  p99      worst    "
               "stop+close ms\n";
        QString firstDigest;
        for (const Kind& kind : kinds) {
            const QString path = dir.filePath(QString::number(run) + QLatin1Char('_') + QLatin1String(kind.file));
            Recording r = record(server, path, ticks, kind.journal, clock);
            const QString rowsDigest = digest(path);
            // Every agent's row of every tick is there (the digest starts with the row count), the
            // same in every file.
            sameRows = sameRows && r.ok
                       && rowsDigest.section(QLatin1Char('|'), 0, 0).toLongLong() == qint64(agentCount) * ticks
                       && (firstDigest.isEmpty() || rowsDigest == firstDigest);
            if (firstDigest.isEmpty())
                firstDigest = rowsDigest;
            const Figures w = figures(r.wall);
            const Figures c = figures(r.cpu);
            out << "  " << kind.name << "  " << ms(w.median).leftJustified(13) << ms(w.p99).leftJustified(9)
                << ms(w.worst).leftJustified(10) << ms(c.median).leftJustified(12) << ms(c.p99).leftJustified(9)
                << ms(c.worst).leftJustified(9) << ms(r.stopMs) << "\n";
            if (kind.journal == Journal::Worker) {
                const Figures k = figures(r.checkpoints);
                out << "    checkpoint thread: " << r.checkpoints.size() << " checkpoints, ms median "
                    << ms(k.median) << ", worst " << ms(k.worst) << ", total " << ms(k.total) << "\n";
            }
            QFile::remove(path);
        }
        out.flush();
    }
    platform::Clock::setInstance(nullptr);
    out << "  every row written, the same in every file  " << (sameRows ? "yes" : "NO") << "\n";
    out.flush();
    agents.clear();
    server.stop();

    // Playback queries on a large table.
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
