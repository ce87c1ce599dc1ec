/*
 * Drives a flight recorder against real SQLite files and checks what lands in them: sessions,
 * rows, failure reasons, playback and deletion. Most tests set a test clock, call onRecordTick()
 * themselves instead of waiting for the record timer, and then read the file back over a second
 * connection with rows(). Rows come either from a simulated local aircraft or from agents
 * connected to a real loopback server through AgentFleet. Inner state such as timer intervals, the
 * playback cursor and the checkpoint hook is reached through FlightRecorderProbe. The program can
 * also start itself again as a child that records under a file-size limit, so main() chooses
 * between that role and the test run.
 */
#include "recording/flightrecorder.h"

#include "sim/bridgeserver.h"
#include "support/agentseats.h"
#include "support/childrun.h"
#include "support/flightrecorderprobe.h"
#include "support/flightrecordseed.h"
#include "support/recordingsimbackend.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Base time in milliseconds. Expected timestamps are written as T0 plus an offset, so a test sets
// its clock to T0 before it records; 61500 ms later, for instance, is logged as 61 s in
// recordingStartStop().
constexpr qint64 T0 = 1700000000000;
// Set in the environment of the copy of this program that writes under a file-size limit.
const char* const FillChildVariable = "TOLMAR_RECORDER_FILL_CHILD";

// Rows of `sql` from the database file at `path`, each as its columns joined with "|", read over a
// connection of the test's own.
// A recorder on the default file of its own test folder, fed by a simulator that is up.
struct Rig
{
    // The order of the four fields matters twice. They are destroyed in reverse, so the recorder
    // goes first, while the back-end it was given a pointer to, the clock and the folder still
    // exist. The tests also unpack a Rig by position with `auto& [env, clock, backend, recorder]`,
    // so a field moved or inserted here changes what those names refer to.
    TestEnv env{true};
    TestClock clock{T0};
    RecordingSimBackend backend;
    FlightRecorder recorder;

    Rig() { backend.goUp(); }
    // Hands the result back rather than checking it here, because QVERIFY reports a failure by
    // returning from the function it stands in. The caller has to wrap the call in QVERIFY so that
    // the test itself ends.
    bool ready()
    {
        if (!recorder.init(QString()))
            return false;
        recorder.setSimBackend(&backend);
        return true;
    }
};

// A row (1, T0) comes back as "1|1700000000000". A NULL and an empty text both come out as nothing
// between the bars, so a test that must tell them apart asks for quote(column), as localRow()
// does. A statement that fails gives one row starting with "error: ", and a file that cannot be
// opened gives an empty list, so a test that expects no rows cannot tell that case from success.
QStringList rows(const QString& path, const QString& sql)
{
    QStringList out;
    const QString name = QStringLiteral("tst_flightrecorder_read");
    {
        // The connection and its query live in a block of their own because Qt requires both to be
        // gone before removeDatabase() runs; otherwise it warns that the connection is still in
        // use. Removing it at the end of the call is what lets the next call use the same fixed
        // name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                while (q.next()) {
                    QStringList columns;
                    for (int i = 0; i < q.record().count(); ++i)
                        columns << q.value(i).toString();
                    out << columns.join(QLatin1Char('|'));
                }
            } else {
                out << QStringLiteral("error: ") + sql;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// The path the recorder takes when init() gets an empty string, which schema() pins through the
// logged message. It is worked out from the current directory on each call, so call it while the
// test's own TestEnv is alive.
QString dbPath()
{
    return QDir::currentPath() + QStringLiteral("/flight_records.db");
}

// Writes one row per timestamp for the local aircraft, each at that instant.
void recordAt(FlightRecorder& recorder, TestClock& clock, const QList<qint64>& times)
{
    // The clock is moved before the tick, since a row carries the time at which its tick was
    // taken. Afterwards the clock stays on the last time, so a stopRecording() that follows
    // directly gives the session that end time. An empty list takes no ticks and leaves the clock
    // alone, which is how playbackRange() gets an empty table.
    for (qint64 t : times) {
        clock.set(t);
        recorder.onRecordTick();
    }
}

// An agent server on loopback whose agents are real TLS seats, with the material made in the test's
// application folder.
class AgentFleet
{
public:
    explicit AgentFleet(const TestEnv& env)
        : m_seats(env.appDir())
    {
        // The server is started only if the seats' material could be made. Port 0 leaves the
        // choice of a free port to the system, so add() asks the server which one it got. Tests
        // check isRunning() before they add agents, as a failure here is not reported otherwise.
        m_running = m_seats.isValid() && m_server.start(0);
    }

    bool isRunning() const { return m_running; }
    BridgeServer* server() { return &m_server; }

    // Registers a seat and reports its status; false when either did not arrive in time.
    bool add(const QString& agentId, const QJsonObject& status)
    {
        // Works in two steps: the seat is registered first, then the status is sent as a message
        // of its own, with the type and agent id filled in here so that callers pass only flight
        // values.
        std::unique_ptr<TlsAgentClient> seat =
            m_seats.registered(quint16(m_server.port()), agentId, QStringLiteral("REG") + agentId, QStringLiteral("msfs"));
        if (!seat)
            return false;
        QJsonObject message = status;
        message.insert(QStringLiteral("type"), QStringLiteral("status"));
        message.insert(QStringLiteral("agentId"), agentId);
        seat->send(message);
        const double lat = status.value(QStringLiteral("lat")).toDouble();
        // qWaitFor keeps the event loop running, which the server needs in order to read its
        // sockets, as it lives in this same process. The latitude stands for the whole message: if
        // the server already held this agent with the same latitude, the wait would end before the
        // new status was applied.
        const bool applied = QTest::qWaitFor(
            [&] { return m_server.aircraft(agentId).agentId == agentId && m_server.aircraft(agentId).lat == lat; },
            AgentSeats::TimeoutMs);
        // The client is kept so that its connection outlives this call. Seat and id are appended
        // together, so the position of an id in m_ids is the position of its seat in m_seats_;
        // disconnect() relies on that.
        m_seats_.push_back(std::move(seat));
        m_ids << agentId;
        return applied;
    }

    // Closes the seat's connection and waits until the server dropped its aircraft.
    bool disconnect(const QString& agentId)
    {
        const int index = int(m_ids.indexOf(agentId));
        if (index < 0)
            return false;
        // The seat is closed but stays in the vector, because erasing it would shift the seats
        // behind it away from their ids. The wait matters too: without it the next tick could
        // still find the aircraft on the server and write a row for it.
        m_seats_[size_t(index)]->disconnectFromServer();
        return QTest::qWaitFor([&] { return m_server.aircraft(agentId).agentId.isEmpty(); }, AgentSeats::TimeoutMs);
    }

    // Latitude, callsign, pause and failures vary between agents; the rest is fixed and is spelled
    // out again in agentRows(), and the altitude of 3500 in longRecording(), so change them
    // together. The fixed numbers have exact binary values, such as 2.5 and 5230.5, so they read
    // back from the file as the same text.
    static QJsonObject status(double lat, const QString& callsign, bool paused = false,
                              const QStringList& failures = {})
    {
        return QJsonObject{{"callsign", callsign}, {"lat", lat}, {"lon", 121.5}, {"alt", 3500.0},
                           {"hdg", 172.0}, {"gs", 180.0}, {"vs", -600.0}, {"pitch", 2.5},
                           {"roll", -4.0}, {"on_ground", false}, {"paused", paused},
                           {"fuel_total", 5230.5}, {"failures", QJsonArray::fromStringList(failures)}};
    }

private:
    // Destruction runs from the bottom up: the clients close before the server they are connected
    // to, and m_seats goes last. It is also built first, because the constructor asks it whether
    // it is valid before starting the server.
    AgentSeats m_seats;
    BridgeServer m_server;
    std::vector<std::unique_ptr<TlsAgentClient>> m_seats_;
    QStringList m_ids;
    bool m_running = false;
};

// A view that never ends when read: one row per natural number.
QString endlessView(const QString& name, const QString& columns)
{
    // The recursion has no end condition, so a scan of the view keeps producing x = 1, 2, 3 and so
    // on. Creating it is quick, since CREATE VIEW does not run the SELECT. `columns` is a select
    // list over x: endlessView("numbers", "x") ends in "SELECT x FROM n". Both texts go through
    // one arg() call, so a percent sign in the first is not taken for a placeholder.
    return QStringLiteral("CREATE VIEW %1 AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                          "SELECT %2 FROM n")
        .arg(name, columns);
}

// The bytes of a record file made by `statements`, for files the recorder must refuse.
QByteArray craftedFile(const QStringList& statements)
{
    // The folder disappears when the function returns, so the content is handed back as bytes and
    // badFile() writes it into its own folder. Failure gives an empty array, which badFile()
    // rejects before doing anything else; a crafted file that could not be made therefore does not
    // pass for a refused one.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crafted.db"));
    if (!dir.isValid() || !craftFlightRecordFile(path, statements))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// agentRows() and localRow() compare whole rows against this column order, so a column added or
// moved here has to be changed in both. The row id is left out of the output but sorts it, which
// makes the order of insertion part of what is checked.
const QString RecordColumns = QStringLiteral(
    "SELECT timestamp, agentId, callsign, lat, lon, alt, heading, groundSpeed, verticalSpeed, pitch, roll, "
    "onGround, paused, fuelTotalKg, locDeviation, gsDeviation, failures FROM flight_records ORDER BY id");

} // namespace

// How a record file leaves its path while recording.
enum class Leaves { Deleted, Moved, Replaced };
// Allows a Leaves value to travel through a QTest data column. The macro specialises a template of
// the global namespace, so it has to stand outside any namespace, with the enum already declared.
Q_DECLARE_METATYPE(Leaves)

class tst_FlightRecorder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest finds its tests through this slot list and runs them in the order given. A slot ending
    // in _data fills the table for the slot of the same name, which then runs once per row. A
    // function declared outside the slots section would compile but not run as a test.
    void schema_data();
    void schema();
    void reopen();
    void badFile_data();
    void badFile();
    void recordingStartStop_data();
    void recordingStartStop();
    void repeatedStartAndIdleStop();
    void tickSources_data();
    void tickSources();
    void agentRows();
    void agentLeavesMidRecording();
    void localRow_data();
    void localRow();
    void notANumber();
    void writesFailingPartWay();
    void fileRefusesRows_data();
    void fileRefusesRows();
    void everyTickLands_data();
    void everyTickLands();
    void failureToldOnceWritten_data();
    void failureToldOnceWritten();
    void fileLeavesItsFolder_data();
    void fileLeavesItsFolder();
    void fileLeavesBeforeFirstCheckpoint_data();
    void fileLeavesBeforeFirstCheckpoint();
    void sessions();
    void playbackRange_data();
    void playbackRange();
    void playbackWindows_data();
    void playbackWindows();
    void pauseHoldsCursor();
    void playbackTimerRuns();
    void deleteWhileRecording();
    void hugeTimes();
    void query_data();
    void query();
    void cleanupDeletesOlderRows();
    void longRecording_data();
    void longRecording();
    void logReachesTheFileWhileRecording();
};

void tst_FlightRecorder::schema_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");
    // SQLite creates sqlite_sequence by itself once a table uses AUTOINCREMENT. Its presence here
    // therefore pins that keyword, which keeps the id of a deleted row from being given out again.
    QTest::newRow("tables") << "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"
                            << QStringList{"flight_records", "recording_sessions", "sqlite_sequence"};
    // The fields are position, name, type, not-null flag, default and primary-key position.
    // "2|agentId|TEXT|1||0" is column 2, required, without a default and not part of the key,
    // while the two quotes in the failures row are the literal default, an empty text.
    QTest::newRow("flight_records columns")
        << "PRAGMA table_info(flight_records)"
        << QStringList{"0|id|INTEGER|0||1",          "1|timestamp|INTEGER|1||0",    "2|agentId|TEXT|1||0",
                       "3|callsign|TEXT|0||0",       "4|lat|REAL|0||0",             "5|lon|REAL|0||0",
                       "6|alt|REAL|0||0",            "7|heading|REAL|0||0",         "8|groundSpeed|REAL|0||0",
                       "9|verticalSpeed|REAL|0||0",  "10|pitch|REAL|0||0",          "11|roll|REAL|0||0",
                       "12|onGround|INTEGER|0|0|0",  "13|paused|INTEGER|0|0|0",     "14|fuelTotalKg|REAL|0|0|0",
                       "15|locDeviation|REAL|0|0|0", "16|gsDeviation|REAL|0|0|0",   "17|failures|TEXT|0|''|0"};
    QTest::newRow("recording_sessions columns")
        << "PRAGMA table_info(recording_sessions)"
        << QStringList{"0|id|INTEGER|0||1", "1|start_time|INTEGER|1||0", "2|end_time|INTEGER|0|0|0",
                       "3|record_count|INTEGER|0|0|0"};
    // "unique" is an SQL keyword and needs the quotes to be read as a column. Origin "c" means the
    // index came from a CREATE INDEX statement rather than from a constraint; the zeros say it is
    // neither unique nor partial.
    QTest::newRow("flight_records indexes")
        << "SELECT name, \"unique\", origin, partial FROM pragma_index_list('flight_records') ORDER BY name"
        << QStringList{"idx_records_agent|0|c|0", "idx_records_time|0|c|0"};
    QTest::newRow("recording_sessions indexes") << "PRAGMA index_list(recording_sessions)" << QStringList{};
    QTest::newRow("time index") << "PRAGMA index_info(idx_records_time)" << QStringList{"0|1|timestamp"};
    // The fields are the place in the index, the column's position in the table and its name. The
    // agent comes first and the time second, so one agent's rows lie together in time order;
    // swapped, the index would no longer narrow a search by agent alone.
    QTest::newRow("agent index") << "PRAGMA index_info(idx_records_agent)"
                                 << QStringList{"0|2|agentId", "1|1|timestamp"};
}

void tst_FlightRecorder::schema()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    TestEnv env(true);
    {
        // The recorder lives in an inner block so that it has closed the file before rows() reads
        // it. ignoreMessage() has to come before init(), and it also acts as a check: the test
        // fails if the announced message does not arrive with exactly this text.
        FlightRecorder recorder;
        QTest::ignoreMessage(QtDebugMsg, qPrintable("[FlightRecorder] DB initialized: " + dbPath()));
        QVERIFY(recorder.init(QString()));
    }
    QCOMPARE(rows(dbPath(), sql), expected);
}

// Opening again keeps what is there, and a recorder that is gone leaves the connection name free.
void tst_FlightRecorder::reopen()
{
    TestEnv env(true);
    TestClock clock(T0);
    RecordingSimBackend backend;
    backend.goUp();
    {
        FlightRecorder recorder;
        // The first recorder is given the path in full and the second an empty one; finding the
        // first one's session through the second shows that both lead to the same file.
        QVERIFY(recorder.init(dbPath()));
        recorder.setSimBackend(&backend);
        recorder.startRecording(1000);
        recorder.onRecordTick();
        clock.advance(1000);
        recorder.stopRecording();
    }
    QVERIFY(!QSqlDatabase::contains(QLatin1String(FlightRecorder::ConnectionName)));
    FlightRecorder again;
    QVERIFY(again.init(QString()));
    // Opening twice on one recorder must work as well and must neither drop nor double what is
    // stored. In the query below, a zero bound means no limit on that side and an empty agent
    // means every agent.
    QVERIFY(again.init(QString()));
    QCOMPARE(again.querySessions().size(), 1);
    QCOMPARE(again.query(0, 0, QString(), 10).size(), 1);
}

void tst_FlightRecorder::badFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("reason");
    // A relative path here means that the content becomes a regular file called "blocker" and the
    // record file is asked for beneath it, where no folder can exist. With an empty path, as in
    // the other rows, the content lies at the record file's own place.
    QTest::newRow("parent is a regular file") << QByteArray("plain text") << QStringLiteral("blocker/flight_records.db")
                                              << QString();
    // Forty copies make the file about 2,500 bytes long, well beyond the 100-byte header SQLite
    // reads first, so it is refused for what it contains rather than for being short.
    QTest::newRow("not a database") << QByteArray("This is no database, only a line of text that is long enough.\n")
                                                   .repeated(40)
                                    << QString() << QString();

    // Crafted files: each would hang the recorder's first statement that reads or writes them.
    const QStringList schema = flightRecordSchema();
    // The split relies on flightRecordSchema() listing its three statements for flight_records
    // first and those for the sessions after them. If a statement is added there, move the 3 as
    // well, or a crafted file would define the same name twice or lack a table.
    const QStringList recordsOnly = schema.mid(0, 3);
    const QStringList sessionsOnly = schema.mid(3);
    QTest::newRow("sessions an endless view")
        << craftedFile(recordsOnly
                       + QStringList{endlessView("recording_sessions",
                                                 "x AS id, x AS start_time, x AS end_time, 0 AS record_count")})
        << QString() << "view \\(recording_sessions\\)";
    QTest::newRow("records an endless view")
        << craftedFile(sessionsOnly + QStringList{endlessView("flight_records", "x AS id, x AS timestamp, 'a' AS agentId")})
        << QString() << "view \\(flight_records\\)";
    // The view and the trigger are each a ground for refusal, and the pattern accepts either
    // because the test does not fix which of them is reported first. The reasons in this table are
    // regular expressions, hence the escaped brackets.
    QTest::newRow("insert trigger reading an endless view")
        << craftedFile(schema + QStringList{endlessView("numbers", "x"),
                                          "CREATE TRIGGER endless AFTER INSERT ON flight_records BEGIN "
                                          "SELECT count(*) FROM numbers; END"})
        << QString() << "(view \\(numbers\\)|trigger \\(endless\\))";
    // Unlike the endless views this trigger would finish at once, but each inserted row would also
    // empty the session table. It shows that a trigger is refused for being there, with a schema
    // that is otherwise complete.
    QTest::newRow("trigger alone")
        << craftedFile(schema + QStringList{"CREATE TRIGGER wipe AFTER INSERT ON flight_records BEGIN "
                                          "DELETE FROM recording_sessions; END"})
        << QString() << "trigger \\(wipe\\)";
    // The table has every column but the last, failures, so the check has to compare column names;
    // looking for the table alone would accept this file.
    QTest::newRow("a column missing")
        << craftedFile(sessionsOnly
                       + QStringList{"CREATE TABLE flight_records (id INTEGER PRIMARY KEY, timestamp INTEGER, "
                                     "agentId TEXT, callsign TEXT, lat REAL, lon REAL, alt REAL, heading REAL, "
                                     "groundSpeed REAL, verticalSpeed REAL, pitch REAL, roll REAL, onGround INTEGER, "
                                     "paused INTEGER, fuelTotalKg REAL, locDeviation REAL, gsDeviation REAL)"})
        << QString() << "flight_records lacks the columns failures";
}

// The file stays as it was, nothing is recorded and nothing plays.
void tst_FlightRecorder::badFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, relativePath);
    QFETCH(QString, reason);
    // Empty content means that craftedFile() could not build its file while the data table was
    // made.
    QVERIFY(!content.isEmpty());
    TestEnv env(true);
    TestClock clock(T0);
    const QString existing = TestEnv::writeFile(env.workPath(relativePath.isEmpty() ? QStringLiteral("flight_records.db")
                                                                                    : QStringLiteral("blocker")),
                                                content);
    const QString path = relativePath.isEmpty() ? existing : env.workPath(relativePath);
    RecordingSimBackend backend;
    backend.goUp();
    {
        FlightRecorder recorder;
        // The warning must begin with the fixed text and contain the row's reason. Where a row
        // gives none, the single dot asks for at least one more character, so that some
        // explanation has to follow.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FlightRecorder\\] Cannot open DB: .*")
                                                              + (reason.isEmpty() ? QStringLiteral(".") : reason)));
        QVERIFY(!recorder.init(path));
        recorder.setSimBackend(&backend);
        // Nothing says it records: the start fails at once with the file's path.
        QSignalSpy started(&recorder, &FlightRecorder::recordingStarted);
        QSignalSpy failed(&recorder, &FlightRecorder::recordingFailed);
        QVERIFY(!recorder.startRecording(1000));
        QVERIFY(!recorder.isRecording());
        QCOMPARE(started.count(), 0);
        QCOMPARE(failed.count(), 1);
        QVERIFY2(failed.at(0).at(0).toString().contains(QDir::toNativeSeparators(path)),
                 qPrintable(failed.at(0).at(0).toString()));
        QCOMPARE(FlightRecorderProbe::recordInterval(recorder), 0);
        // Ticking and stopping without a recording must do nothing. The session id stays 0, no
        // session is listed, and playback does not start because there is nothing to read.
        recorder.onRecordTick();
        recorder.stopRecording();
        QCOMPARE(FlightRecorderProbe::sessionId(recorder), qint64(0));
        QVERIFY(recorder.querySessions().isEmpty());
        recorder.startPlayback(0, 100);
        QVERIFY(!recorder.isPlaying());
    }
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    // A rollback journal lying beside the path would show that a write to the refused file had
    // been begun. Together with the byte comparison above, this covers both the file and its
    // surroundings.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
}

void tst_FlightRecorder::recordingStartStop_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("period");
    // Intervals below 500 ms are raised to 500 for the timer, so 200 gives a period of 500, while
    // 500 and 1000 pass through unchanged.
    QTest::newRow("200 ms runs at 500") << 200 << 500;
    QTest::newRow("500 ms") << 500 << 500;
    QTest::newRow("statistics page's 1000 ms") << 1000 << 1000;
}

void tst_FlightRecorder::recordingStartStop()
{
    QFETCH(int, interval);
    QFETCH(int, period);
    TestEnv env(true);
    TestClock clock(T0);
    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    QSignalSpy started(&recorder, &FlightRecorder::recordingStarted);
    QSignalSpy stopped(&recorder, &FlightRecorder::recordingStopped);

    // The message names the interval that was asked for, not the one in use: a start with 200 logs
    // "interval: 200 ms" although the timer runs at 500.
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("[FlightRecorder] Recording started, session: 1 interval: %1 ms").arg(interval)));
    recorder.startRecording(interval);
    QCOMPARE(started.size(), 1);
    QCOMPARE(FlightRecorderProbe::recordInterval(recorder), period);
    // Reading this over another connection shows that the session row is committed at the start.
    // While a recording runs, its end time and its count are both 0; stopping fills them in.
    QCOMPARE(rows(dbPath(), "SELECT id, start_time, end_time, record_count FROM recording_sessions"),
             QStringList{QStringLiteral("1|%1|0|0").arg(T0)});

    recorder.onRecordTick();
    recorder.onRecordTick();
    // The clock moves by 61.5 s and the log line says 61, so the duration is cut to whole seconds
    // and not rounded. The file keeps the exact end, T0 + 61500.
    clock.advance(61500);
    QTest::ignoreMessage(QtDebugMsg, "[FlightRecorder] Recording stopped, session: 1 duration: 61 s, records: 2");
    recorder.stopRecording();
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(FlightRecorderProbe::recordInterval(recorder), 0);
    QCOMPARE(rows(dbPath(), "SELECT id, start_time, end_time, record_count FROM recording_sessions"),
             QStringList{QStringLiteral("1|%1|%2|2").arg(T0).arg(T0 + 61500)});
}

void tst_FlightRecorder::repeatedStartAndIdleStop()
{
    TestEnv env(true);
    TestClock clock(T0);
    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    QSignalSpy started(&recorder, &FlightRecorder::recordingStarted);
    QSignalSpy stopped(&recorder, &FlightRecorder::recordingStopped);

    // Without a running recording a stop emits nothing and a tick is not counted, so the recording
    // started below begins with its count at 0.
    recorder.stopRecording();
    QCOMPARE(stopped.size(), 0);
    recorder.onRecordTick();
    QCOMPARE(FlightRecorderProbe::recordCount(recorder), 0);

    recorder.startRecording(1000);
    recorder.onRecordTick();
    clock.advance(5000);
    // A start during a recording is ignored as a whole: no second signal, no second session row,
    // and the interval stays 1000 rather than becoming 500. The count of 1 shows that the tick
    // already taken is not lost.
    recorder.startRecording(200);
    QCOMPARE(started.size(), 1);
    QCOMPARE(FlightRecorderProbe::recordInterval(recorder), 1000);
    QCOMPARE(FlightRecorderProbe::recordCount(recorder), 1);
    QCOMPARE(rows(dbPath(), "SELECT id, start_time FROM recording_sessions"),
             QStringList{QStringLiteral("1|%1").arg(T0)});

    recorder.stopRecording();
    // The second stop must not emit again or write the session row anew; the end time remains T0 +
    // 5000, the moment of the first.
    recorder.stopRecording();
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(rows(dbPath(), "SELECT end_time, record_count FROM recording_sessions"),
             QStringList{QStringLiteral("%1|1").arg(T0 + 5000)});
}

void tst_FlightRecorder::tickSources_data()
{
    QTest::addColumn<int>("agents");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<FlightRecorder::Subject>("subject");
    using S = FlightRecorder::Subject;
    // The back-end column has three states: "none" hands the recorder a null pointer, "down" hands
    // it one whose link is not up, and "up" one that delivers data. The first two both lead to
    // ticks that write nothing.
    QTest::newRow("nothing") << 0 << "none" << QStringList{} << S::Nothing;
    QTest::newRow("back-end whose link is down") << 0 << "down" << QStringList{} << S::Nothing;
    QTest::newRow("local aircraft") << 0 << "up" << QStringList{"self"} << S::LocalAircraft;
    QTest::newRow("agents, no back-end") << 2 << "none" << QStringList{"a1", "a2"} << S::Students;
    QTest::newRow("agents before the local aircraft") << 2 << "up" << QStringList{"a1", "a2"} << S::Students;
}

// Agents when there are any, else the local aircraft, else nothing; every tick counts once and
// says whose rows it wrote.
void tst_FlightRecorder::tickSources()
{
    QFETCH(int, agents);
    QFETCH(QString, backend);
    QFETCH(QStringList, written);
    QFETCH(FlightRecorder::Subject, subject);
    TestEnv env(true);
    TestClock clock(T0);
    AgentFleet fleet(env);
    QVERIFY(fleet.isRunning());
    for (int i = 1; i <= agents; ++i)
        QVERIFY(fleet.add(QStringLiteral("a%1").arg(i), AgentFleet::status(30 + i, QStringLiteral("CS%1").arg(i))));
    RecordingSimBackend sim;
    sim.up = backend == QLatin1String("up");

    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    recorder.setBridgeServer(fleet.server());
    recorder.setSimBackend(backend == QLatin1String("none") ? nullptr : &sim);
    QSignalSpy ticks(&recorder, &FlightRecorder::tickRecorded);
    recorder.startRecording(1000);
    recorder.onRecordTick();
    clock.advance(500);
    recorder.onRecordTick();
    recorder.stopRecording();
    QCOMPARE(ticks.count(), 2);
    // The signal carries the subject and the number of rows. It comes for ticks that found nothing
    // to write as well, then with 0 rows, so two ticks give two signals in each of the cases.
    for (const QList<QVariant>& tick : std::as_const(ticks)) {
        QCOMPARE(tick.at(0).value<FlightRecorder::Subject>(), subject);
        QCOMPARE(tick.at(1).toInt(), int(written.size()));
    }

    QStringList expected;
    for (int tick = 0; tick < 2; ++tick)
        for (const QString& id : written)
            expected << QStringLiteral("%1|%2").arg(T0 + tick * 500).arg(id);
    QCOMPARE(rows(dbPath(), "SELECT timestamp, agentId FROM flight_records ORDER BY id"), expected);
    // record_count counts ticks, not rows. With two agents the two ticks write four rows and with
    // no source they write none, yet the count is 2 either way.
    QCOMPARE(rows(dbPath(), "SELECT record_count FROM recording_sessions"), QStringList{"2"});
}

void tst_FlightRecorder::agentRows()
{
    TestEnv env(true);
    TestClock clock(T0);
    AgentFleet fleet(env);
    QVERIFY(fleet.isRunning());
    // The agents are added as b, a, c and the rows are expected as a, b, c: within a tick they are
    // ordered by agent id and not by when the agent connected.
    QVERIFY(fleet.add("b-agent", AgentFleet::status(31.25, "CCA101", true, {"engine1", "vacuum"})));
    QVERIFY(fleet.add("a-agent", AgentFleet::status(30.5, "CES202")));
    QVERIFY(fleet.add("c-agent", AgentFleet::status(32.75, QString())));

    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    recorder.setBridgeServer(fleet.server());
    recorder.startRecording(1000);
    recorder.onRecordTick();
    QCOMPARE(FlightRecorderProbe::recordCount(recorder), 1);
    // The rows are written behind the tick; the file is read here on a connection of its own.
    recorder.flush();

    // The part of a row that the three agents share, from longitude to failures. The first arg()
    // fills the pause flag and the second the failures, joined with a comma as in
    // "engine1,vacuum". The two zeros after the fuel are the localizer and glideslope deviations,
    // for which these agents send no value.
    const QString rest = QStringLiteral("121.5|3500|172|180|-600|2.5|-4|0|%1|5230.5|0|0|%2");
    QCOMPARE(rows(dbPath(), RecordColumns),
             (QStringList{QStringLiteral("%1|a-agent|CES202|30.5|").arg(T0) + rest.arg(0).arg(QString()),
                          QStringLiteral("%1|b-agent|CCA101|31.25|").arg(T0) + rest.arg(1).arg("engine1,vacuum"),
                          QStringLiteral("%1|c-agent||32.75|").arg(T0) + rest.arg(0).arg(QString())}));
}

// The agents still connected go on being recorded.
void tst_FlightRecorder::agentLeavesMidRecording()
{
    TestEnv env(true);
    TestClock clock(T0);
    AgentFleet fleet(env);
    QVERIFY(fleet.isRunning());
    for (const char* id : {"a1", "a2", "a3"})
        QVERIFY(fleet.add(id, AgentFleet::status(30, id)));

    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    recorder.setBridgeServer(fleet.server());
    recorder.startRecording(500);
    recorder.onRecordTick();
    QVERIFY(fleet.disconnect("a2"));
    clock.advance(500);
    recorder.onRecordTick();
    QVERIFY(fleet.disconnect("a1"));
    QVERIFY(fleet.disconnect("a3"));
    clock.advance(500);
    // By now no agent is connected and no back-end was set, so this tick writes nothing but still
    // counts. That gives 3 + 2 + 0 = 5 rows against a record_count of 3.
    recorder.onRecordTick();
    recorder.stopRecording();

    QCOMPARE(rows(dbPath(), "SELECT timestamp, agentId FROM flight_records ORDER BY id"),
             (QStringList{QStringLiteral("%1|a1").arg(T0), QStringLiteral("%1|a2").arg(T0),
                          QStringLiteral("%1|a3").arg(T0), QStringLiteral("%1|a1").arg(T0 + 500),
                          QStringLiteral("%1|a3").arg(T0 + 500)}));
    QCOMPARE(rows(dbPath(), "SELECT record_count FROM recording_sessions"), QStringList{"3"});
}

void tst_FlightRecorder::localRow_data()
{
    QTest::addColumn<QString>("registration");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("recorded");
    // The callsign is preferred, the registration stands in when it is empty, and with neither the
    // text stays empty. The last row adds characters beyond ASCII, among them one that takes two
    // UTF-16 units, so the text must pass through the database undamaged in both directions.
    QTest::newRow("callsign first") << "B-1234" << "CCA1234" << "CCA1234";
    QTest::newRow("registration without callsign") << "B-1234" << "" << "B-1234";
    QTest::newRow("callsign without registration") << "" << "CCA1234" << "CCA1234";
    QTest::newRow("neither") << "" << "" << "";
    QTest::newRow("callsign outside ASCII") << "" << "国航1234 Zürich 🛫" << "国航1234 Zürich 🛫";
}

void tst_FlightRecorder::localRow()
{
    QFETCH(QString, registration);
    QFETCH(QString, callsign);
    QFETCH(QString, recorded);
    TestEnv env(true);
    TestClock clock(T0);
    RecordingSimBackend backend;
    backend.goUp();
    // The values differ from one another so that a mix-up of columns would show. The two headings
    // are there for that reason: the row must hold 95 from `heading`, not 101 from `headingTrue`.
    // The bank ends up in the roll column, cdi and gsi in the two deviation columns, and the pause
    // flag is 0. The fractions are exact in binary, so they compare as text.
    AircraftData& d = backend.data;
    d.icaoType = "A320";
    d.registration = registration;
    d.aircraftModel = "Airbus A320neo";
    d.callsign = callsign;
    d.latitude = 31.125;
    d.longitude = 121.75;
    d.altitude = 4500;
    d.heading = 95;
    d.headingTrue = 101;
    d.groundSpeed = 210;
    d.verticalSpeed = 1200;
    d.pitch = 5.5;
    d.bank = -12.25;
    d.onGround = true;
    d.fuelTotal = 4100.5;
    d.cdi = -0.5;
    d.gsi = 0.25;

    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    recorder.setSimBackend(&backend);
    recorder.startRecording(1000);
    recorder.onRecordTick();
    recorder.flush();

    QCOMPARE(rows(dbPath(), RecordColumns),
             QStringList{QStringLiteral("%1|self|%2|31.125|121.75|4500|95|210|1200|5.5|-12.25|1|0|4100.5|-0.5|0.25|")
                             .arg(T0)
                             .arg(recorded)});
    // Empty texts are stored as '', never as NULL, so a filter on '' finds them.
    QCOMPARE(rows(dbPath(), QStringLiteral("SELECT quote(callsign), quote(failures) FROM flight_records")),
             QStringList{QStringLiteral("'%1'|''").arg(recorded)});
    const QList<FlightRecordEntry> entries = recorder.query(0, 0, QString(), 10);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].callsign, recorded);
    QVERIFY(entries[0].onGround);
    QVERIFY(!entries[0].paused);
    QCOMPARE(entries[0].roll, -12.25);
}

// SQLite stores a NaN as NULL: the row goes in and its fields read back as 0.
void tst_FlightRecorder::notANumber()
{
    TestEnv env(true);
    TestClock clock(T0);
    RecordingSimBackend backend;
    backend.goUp();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    backend.data.latitude = nan;
    backend.data.altitude = nan;
    backend.data.fuelTotal = nan;
    // The longitude stays an ordinary number, which shows that the rest of the row survives beside
    // the NaN fields. A row that was dropped or zeroed as a whole would fail the last comparison.
    backend.data.longitude = 121.5;

    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    recorder.setSimBackend(&backend);
    recorder.startRecording(1000);
    recorder.onRecordTick();

    // There is no flush() before this, unlike where the file is read through rows(): query()
    // itself has to return the tick that was just taken.
    const QList<FlightRecordEntry> entries = recorder.query(0, 0, QString(), 10);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].lat, 0.0);
    QCOMPARE(entries[0].alt, 0.0);
    QCOMPARE(entries[0].fuelTotalKg, 0.0);
    QCOMPARE(entries[0].lon, 121.5);
}

// A copy of this program records under a small file-size limit, so the file stops growing part of
// the way through: every failed write is reported, and every tick is still counted.
void tst_FlightRecorder::writesFailingPartWay()
{
    // The size limit holds for a whole process, so it is set in a child; here it would also hit
    // the files of this test run. The child's exit code and its error output are the sole source
    // for the checks below, which makes the exact texts printed by fillUnderSizeLimit() part of
    // this test.
    TestEnv env(true);
    const ChildRun child = runSelf(FillChildVariable, env.workPath(QStringLiteral("flight_records.db")));
    const QString output = child.errorOutput;
    QVERIFY2(child.succeeded(), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("[FlightRecorder] Insert failed:")), qPrintable(output));
    // The first failed tick ends the recording with its reason, once; no warning every tick after.
    QCOMPARE(output.count(QStringLiteral("[FlightRecorder] Recording stopped:")), 1);
    QCOMPARE(output.count(QStringLiteral("recording failed: ")), 1);
    // The write that failed is the commit's (the log grows only there): its reason is SQLite's
    // own, not the driver's generic "unable to commit".
    QVERIFY2(output.contains(QRegularExpression(QStringLiteral("recording failed: (磁盘已满|记录文件读写错误): "))),
             qPrintable(output));
    // Up to two are accepted, because rows are written behind the ticks and another tick may
    // already have been handed over when the first one fails. More would mean that the recorder
    // went on trying to write.
    QVERIFY2(output.count(QStringLiteral("[FlightRecorder] Insert failed:")) <= 2, qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("records: 2000")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("still recording: no")), qPrintable(output));
    // What was committed before the limit is still there, in a file that still opens.
    const QStringList count = rows(env.workPath(QStringLiteral("flight_records.db")), "SELECT count(*) FROM flight_records");
    QCOMPARE(count.size(), 1);
    QVERIFY2(count[0].toInt() > 0 && count[0].toInt() < 2000, qPrintable(count[0]));
}

void tst_FlightRecorder::fileRefusesRows_data()
{
    QTest::addColumn<QString>("pragma");
    QTest::addColumn<bool>("beforeStart");
    QTest::addColumn<QString>("reason");
    // The file may not grow past the pages it has (SQLite never lowers the limit below them):
    // SQLite's own "database or disk is full".
    QTest::newRow("disk full while recording") << "PRAGMA max_page_count = 1" << false << "磁盘已满";
    // query_only makes SQLite refuse writes on this connection with the same read-only error that
    // a protected file gives, without touching file permissions. The expected Chinese text says
    // that the record file or its folder is read-only; the one in the row above says that the disk
    // is full.
    QTest::newRow("file read-only while recording") << "PRAGMA query_only = 1" << false << "记录文件或文件夹只读";
    QTest::newRow("file read-only at the start") << "PRAGMA query_only = 1" << true << "记录文件或文件夹只读";
}

// A file that stops taking rows ends the recording with the reason, once; one that takes no
// session row starts none. Nothing then claims to record.
void tst_FlightRecorder::fileRefusesRows()
{
    QFETCH(QString, pragma);
    QFETCH(bool, beforeStart);
    QFETCH(QString, reason);
    TestEnv env(true);
    TestClock clock(T0);
    RecordingSimBackend backend;
    backend.goUp();
    backend.data.callsign = QStringLiteral("CCA1234");
    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    recorder.setSimBackend(&backend);
    QSignalSpy started(&recorder, &FlightRecorder::recordingStarted);
    QSignalSpy stopped(&recorder, &FlightRecorder::recordingStopped);
    QSignalSpy failed(&recorder, &FlightRecorder::recordingFailed);
    const auto refuse = [&] { QVERIFY(FlightRecorderProbe::exec(recorder, pragma)); };
    // A message handler is a plain function pointer, so the lambda below may not capture anything;
    // a static list can be used without a capture. Being static it outlives one data row, hence
    // the clear() at the start of each.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    // Puts the former handler back on every way out, including the early return of a failed
    // QVERIFY. Otherwise later tests would lose their output, and their ignoreMessage() calls
    // would find nothing.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    if (beforeStart) {
        refuse();
        QVERIFY(!recorder.startRecording(1000));
        QCOMPARE(started.count(), 0);
    } else {
        // One tick lands before the file turns, so the failure meets a recording that already
        // works. The loop below ends as soon as the recorder gives up, and the bound of 500 keeps
        // the test finite if it does not.
        QVERIFY(recorder.startRecording(1000));
        recordAt(recorder, clock, {T0 + 500});
        refuse();
        // A page holds a few dozen rows: the file is full within a few hundred ticks.
        for (int tick = 0; tick < 500 && recorder.isRecording(); ++tick) {
            clock.advance(500);
            recorder.onRecordTick();
        }
        // The failed tick is told at the next tick after it was written, or here at the latest.
        recorder.flush();
        QCOMPARE(started.count(), 1);
        QCOMPARE(stopped.count(), 1);
    }
    QVERIFY(!recorder.isRecording());
    QCOMPARE(FlightRecorderProbe::recordInterval(recorder), 0);
    QCOMPARE(failed.count(), 1);
    const QString told = failed.at(0).at(0).toString();
    QVERIFY2(told.startsWith(reason), qPrintable(told));
    // Exactly one closing warning is expected, and its wording depends on the case: a recording
    // that ran was "stopped", one that could not write its session row was "not started".
    QCOMPARE(warnings.filter(QString::fromLatin1(beforeStart ? "Recording not started:" : "Recording stopped:")).size(), 1);
    // Later ticks write and warn nothing.
    const qsizetype warned = warnings.size();
    recorder.onRecordTick();
    recorder.onRecordTick();
    QCOMPARE(warnings.size(), warned);
    QCOMPARE(failed.count(), 1);
}

void tst_FlightRecorder::everyTickLands_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("stop") << "stop";
    QTest::newRow("another file") << "another file";
    QTest::newRow("recorder destroyed") << "destroyed";
}

// The ticks are written behind the record timer: many more than the writer holds at once, ended at
// once, are all in the file, in the order they were taken, whichever way the recording ends.
void tst_FlightRecorder::everyTickLands()
{
    QFETCH(QString, end);
    TestEnv env(true);
    TestClock clock(T0);
    RecordingSimBackend backend;
    backend.goUp();
    // Held through a pointer so that one of the cases can destroy the recorder in the middle of
    // the test and read the file afterwards, while the clock and the back-end are still there.
    auto recorder = std::make_unique<FlightRecorder>();
    QVERIFY(recorder->init(QString()));
    recorder->setSimBackend(&backend);
    QVERIFY(recorder->startRecording(500));
    QList<qint64> times;
    QStringList expected;
    for (int tick = 0; tick < 400; ++tick) {
        times << T0 + tick * 500;
        expected << QString::number(times.last());
    }
    recordAt(*recorder, clock, times);
    if (end == QLatin1String("stop")) {
        recorder->stopRecording();
        QCOMPARE(rows(dbPath(), "SELECT record_count FROM recording_sessions"), QStringList{"400"});
    } else if (end == QLatin1String("another file")) {
        // Opening another file must first bring the waiting ticks into the old one. The rows are
        // looked for at dbPath(), not in other.db, so ticks that were dropped or sent to the new
        // file would be missing from the list.
        QVERIFY(recorder->init(env.workPath(QStringLiteral("other.db"))));
    } else {
        recorder.reset();
    }
    QCOMPARE(rows(dbPath(), "SELECT timestamp FROM flight_records ORDER BY id"), expected);
}

void tst_FlightRecorder::failureToldOnceWritten_data()
{
    QTest::addColumn<bool>("byStop");
    QTest::newRow("flushed") << false;
    QTest::newRow("stopped") << true;
}

// A tick whose rows the file refuses is told with SQLite's reason once it has been written: a
// caller that waits for the writes (flush), or stops, learns it then, after recordingStopped.
void tst_FlightRecorder::failureToldOnceWritten()
{
    QFETCH(bool, byStop);
    Rig rig;
    QVERIFY(rig.ready());
    [[maybe_unused]] auto& [env, clock, backend, recorder] = rig;
    QVERIFY(recorder.startRecording(1000));
    // This tick must stay in the file: the last check of the test finds T0 + 500 and nothing of T0
    // + 1000.
    recordAt(recorder, clock, {T0 + 500});
    // The file turns read-only: the next tick's first row is refused.
    QVERIFY(FlightRecorderProbe::exec(recorder, QStringLiteral("PRAGMA query_only = 1")));
    QStringList told;
    // Both signals feed one list, because their order is part of the check. Two separate spies
    // would give the counts but not show that "stopped" came before the reason.
    connect(&recorder, &FlightRecorder::recordingStopped, this, [&] { told << QStringLiteral("stopped"); });
    connect(&recorder, &FlightRecorder::recordingFailed, this, [&](const QString& text) { told << text; });
    // Two warnings are expected, one for the insert and one for the end of the recording. Each
    // call takes up one message, and since both use the same pattern with the two alternatives,
    // they match in whichever order the warnings come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FlightRecorder\\] (Insert failed|Recording stopped):")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FlightRecorder\\] (Insert failed|Recording stopped):")));
    recordAt(recorder, clock, {T0 + 1000});
    if (byStop)
        recorder.stopRecording();
    else
        recorder.flush();
    QVERIFY(!recorder.isRecording());
    QCOMPARE(told.size(), 2);
    QCOMPARE(told[0], QStringLiteral("stopped"));
    QVERIFY2(told[1].startsWith(QStringLiteral("记录文件或文件夹只读: ")), qPrintable(told[1]));
    QCOMPARE(rows(dbPath(), "SELECT timestamp FROM flight_records"), QStringList{QString::number(T0 + 500)});
}

void tst_FlightRecorder::fileLeavesItsFolder_data()
{
    QTest::addColumn<bool>("moved");
    QTest::newRow("deleted") << false;
    QTest::newRow("moved away") << true;
}

// A record file deleted or moved while recording would take the rows into nothing (SQLite writes
// on into the open file): the recording ends with the reason at the next tick, the moved file keeps
// what was recorded, and the next recording goes into a new file at the path.
void tst_FlightRecorder::fileLeavesItsFolder()
{
    QFETCH(bool, moved);
    Rig rig;
    QVERIFY(rig.ready());
    [[maybe_unused]] auto& [env, clock, backend, recorder] = rig;
    QSignalSpy stopped(&recorder, &FlightRecorder::recordingStopped);
    QSignalSpy failed(&recorder, &FlightRecorder::recordingFailed);
    QSignalSpy ticks(&recorder, &FlightRecorder::tickRecorded);
    QVERIFY(recorder.startRecording(1000));
    recordAt(recorder, clock, {T0 + 500, T0 + 1000, T0 + 1500});
    QCOMPARE(ticks.count(), 3);

    const QString away = env.workPath(QStringLiteral("elsewhere.db"));
    if (moved)
        QVERIFY(QFile::rename(dbPath(), away));
    else
        QVERIFY(QFile::remove(dbPath()));
    QTest::ignoreMessage(QtWarningMsg, "[FlightRecorder] Recording stopped: the file left its folder");
    clock.advance(500);
    recorder.onRecordTick();
    QVERIFY(!recorder.isRecording());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("记录文件已被删除或移走: %1").arg(QDir::toNativeSeparators(dbPath())));
    // The tick that notices the loss is not announced as recorded, so the number stays at the
    // three taken while the file was in place.
    QCOMPARE(ticks.count(), 3);
    // Only the database file itself was renamed, and SQLite looks for a log under the name of the
    // file it opens. The three rows must therefore be inside the file by now, not just in the log
    // left at the old path.
    if (moved)
        QCOMPARE(rows(away, "SELECT count(*) FROM flight_records"), QStringList{"3"});

    // The next start makes a new file where the user looks for it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FlightRecorder\\] Record file gone")));
    // The new file starts from nothing: it holds the two rows and the one session of this
    // recording, with nothing carried over from the first. The failure count stays at 1, so the
    // old loss is not told a second time.
    QVERIFY(recorder.startRecording(1000));
    recordAt(recorder, clock, {T0 + 10000, T0 + 10500});
    recorder.stopRecording();
    QVERIFY(QFileInfo::exists(dbPath()));
    QCOMPARE(rows(dbPath(), "SELECT count(*) FROM flight_records"), QStringList{"2"});
    QCOMPARE(recorder.querySessions().size(), 1);
    QCOMPARE(failed.count(), 1);
}

void tst_FlightRecorder::fileLeavesBeforeFirstCheckpoint_data()
{
    QTest::addColumn<Leaves>("leaves");
    QTest::newRow("deleted") << Leaves::Deleted;
    QTest::newRow("moved away") << Leaves::Moved;
    QTest::newRow("another file put in its place") << Leaves::Replaced;
}

// The thread that copies the log opens the file only at the first checkpoint. A file gone from its
// path in the moment before must not come back as a new empty file made by that open, which let the
// recording go on into the old file's data with the page saying it records; nor may a file put at
// the path pass for the one recorded into. The recording ends with the reason at the next tick, and
// the next start records into the file at the path, never into the one that left.
void tst_FlightRecorder::fileLeavesBeforeFirstCheckpoint()
{
    QFETCH(Leaves, leaves);
    Rig rig;
    QVERIFY(rig.ready());
    [[maybe_unused]] auto& [env, clock, backend, recorder] = rig;
    const QString away = env.workPath(QStringLiteral("elsewhere.db"));
    std::atomic<bool> acted{false};
    // The hook acts just before the checkpointing thread opens the file. Its outcome goes through
    // an atomic flag, so the test's own thread can check it once the checkpoints are done; a
    // rename or removal that did not work then ends the test there rather than looking like a
    // pass.
    QVERIFY(FlightRecorderProbe::beforeCheckpointerOpens(recorder, [&] {
        bool done = leaves == Leaves::Moved ? QFile::rename(dbPath(), away) : QFile::remove(dbPath());
        // The replacement is an empty file. Its size of 0 further down proves that nothing of the
        // running recording was written into it, and SQLite accepts a file of zero bytes as a new
        // database, so the next recording can use it.
        if (done && leaves == Leaves::Replaced) {
            QFile other(dbPath());
            done = other.open(QIODevice::WriteOnly);
        }
        acted = done;
    }));
    QSignalSpy failed(&recorder, &FlightRecorder::recordingFailed);
    QVERIFY(recorder.startRecording(500));
    QList<qint64> times;
    // Exactly as many ticks as make the first checkpoint due. With fewer, the thread would have no
    // reason to open the file and the hook would not run, which QVERIFY(acted) would report.
    for (int tick = 0; tick < FlightRecorder::CheckpointTicks; ++tick)
        times << T0 + tick * 500;
    recordAt(recorder, clock, times);
    FlightRecorderProbe::waitForCheckpoints(recorder);
    QVERIFY(acted);
    // A deleted or moved file must still be missing after the checkpoint; finding one here would
    // mean that opening it had created it anew.
    QCOMPARE(QFileInfo::exists(dbPath()), leaves == Leaves::Replaced);

    QTest::ignoreMessage(QtWarningMsg, "[FlightRecorder] Recording stopped: the file left its folder");
    clock.advance(500);
    recorder.onRecordTick();
    QVERIFY(!recorder.isRecording());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("记录文件已被删除或移走: %1").arg(QDir::toNativeSeparators(dbPath())));
    if (leaves == Leaves::Moved)
        QCOMPARE(rows(away, "SELECT count(*) FROM flight_records"),
                 QStringList{QString::number(FlightRecorder::CheckpointTicks)});
    if (leaves == Leaves::Replaced)
        QCOMPARE(QFileInfo(dbPath()).size(), qint64(0));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FlightRecorder\\] Record file gone")));
    QVERIFY(recorder.startRecording(500));
    recordAt(recorder, clock, {T0 + 100000, T0 + 100500});
    recorder.stopRecording();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(rows(dbPath(), "SELECT count(*) FROM flight_records"), QStringList{"2"});
    QCOMPARE(rows(dbPath(), "SELECT record_count FROM recording_sessions"), QStringList{"2"});
    // The moved file is counted a second time after the next recording. An unchanged number shows
    // that the two new rows went to the file at the path.
    if (leaves == Leaves::Moved)
        QCOMPARE(rows(away, "SELECT count(*) FROM flight_records"),
                 QStringList{QString::number(FlightRecorder::CheckpointTicks)});
}

void tst_FlightRecorder::sessions()
{
    TestEnv env(true);
    TestClock clock(T0);
    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    // The second session starts later than the third, so the order of the ids differs from the
    // order of the times. The list has to come back by start time, newest first: 100000, 50000, 0.
    const QList<qint64> starts = {T0, T0 + 100000, T0 + 50000};
    for (int i = 0; i < starts.size(); ++i) {
        clock.set(starts[i]);
        recorder.startRecording(1000);
        // Session i gets i + 1 ticks, giving counts of 1, 2 and 3, so a count attached to the
        // wrong session would be noticed.
        for (int tick = 0; tick <= i; ++tick)
            recorder.onRecordTick();
        clock.advance(10000);
        recorder.stopRecording();
    }
    clock.set(T0 + 200000);
    // Still running when the list is read. It has no end time yet and must not appear among the
    // three that were closed.
    recorder.startRecording(1000);

    const QList<RecordingSession> sessions = recorder.querySessions();
    QStringList listed;
    for (const RecordingSession& s : sessions)
        listed << QStringLiteral("%1|%2|%3").arg(s.startTime - T0).arg(s.endTime - T0).arg(s.recordCount);
    QCOMPARE(listed, (QStringList{"100000|110000|2", "50000|60000|3", "0|10000|1"}));
}

void tst_FlightRecorder::playbackRange_data()
{
    QTest::addColumn<QList<qint64>>("recorded");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<int>("step");
    // Three rows a second apart and then, 58 s later, two more, like two recordings in one table.
    // Playback runs across the gap: its end is the last row of the table, not of the recording it
    // started in.
    const QList<qint64> two = {T0, T0 + 1000, T0 + 2000, T0 + 60000, T0 + 61000};
    QTest::newRow("whole table") << two << qint64(0) << 100 << true << T0 << T0 + 61000 << 100;
    // Steps below 50 ms are raised to 50, so 20 becomes 50.
    QTest::newRow("from a row, short step") << two << T0 + 1000 << 20 << true << T0 + 1000 << T0 + 61000 << 50;
    // The start moves forward to the first row at or after the requested time: 2500 lies in the
    // gap, so playback begins at 60000.
    QTest::newRow("from between rows, into later recordings")
        << two << T0 + 2500 << 200 << true << T0 + 60000 << T0 + 61000 << 200;
    // With no row at or after the requested time, playback does not start and its start, end and
    // cursor are 0. The step is taken over all the same.
    QTest::newRow("after the last row") << two << T0 + 70000 << 100 << false << qint64(0) << qint64(0) << 100;
    QTest::newRow("empty table") << QList<qint64>{} << qint64(0) << 100 << false << qint64(0) << qint64(0) << 100;
}

void tst_FlightRecorder::playbackRange()
{
    QFETCH(QList<qint64>, recorded);
    QFETCH(qint64, from);
    QFETCH(int, stepMs);
    QFETCH(bool, playing);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(int, step);
    Rig rig;
    QVERIFY(rig.ready());
    [[maybe_unused]] auto& [env, clock, backend, recorder] = rig;
    recorder.startRecording(1000);
    recordAt(recorder, clock, recorded);
    recorder.stopRecording();

    recorder.startPlayback(from, stepMs);
    QCOMPARE(recorder.isPlaying(), playing);
    QCOMPARE(FlightRecorderProbe::playbackTimerActive(recorder), playing);
    QCOMPARE(FlightRecorderProbe::playbackStart(recorder), start);
    QCOMPARE(FlightRecorderProbe::playbackEnd(recorder), end);
    QCOMPARE(FlightRecorderProbe::cursor(recorder), start);
    QCOMPARE(FlightRecorderProbe::step(recorder), step);
    // Nothing has been played yet, so progress is 0; in the cases without rows start and end are
    // equal, and the result must still be 0 and not a division by zero.
    QCOMPARE(recorder.playbackProgress(), 0.0);
}

void tst_FlightRecorder::playbackWindows_data()
{
    QTest::addColumn<QList<qint64>>("recorded");
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("ticks");
    // Offsets from the first row; each tick is "cursor:row,row" and "stop" once the end is passed.
    const QList<qint64> rows = {T0, T0 + 50, T0 + 100, T0 + 150, T0 + 400};
    // A tick first moves the cursor and then reads half a step to both sides. With step 100 the
    // first window is [50, 150], which is why the row at 0 is not played, and the second is [150,
    // 250], so the row at 150 comes twice. At 500 the cursor is past the last row, 400, and
    // playback stops.
    QTest::newRow("even step shares ends")
        << rows << 100 << QStringList{"100:50,100,150", "200:150", "300:", "400:400", "stop"};
    // 75 / 2 is 37 in whole numbers, so the cursor at 75 reads [38, 112] and finds 50 and 100, at
    // 150 it reads [113, 187], and at 375 it reads [338, 412] and finds 400.
    QTest::newRow("odd step halves down")
        << rows << 75 << QStringList{"75:50,100", "150:150", "225:", "300:", "375:400", "stop"};
    // Start and end are the same here, so the first move already passes the end and playback stops
    // without having played the row.
    QTest::newRow("one row") << QList<qint64>{T0} << 100 << QStringList{"stop"};
}

// Windows are [cursor - step/2, cursor + step/2] with both ends in; an empty one emits nothing,
// and the tick after the last row stops the playback.
void tst_FlightRecorder::playbackWindows()
{
    QFETCH(QList<qint64>, recorded);
    QFETCH(int, step);
    QFETCH(QStringList, ticks);
    Rig rig;
    QVERIFY(rig.ready());
    [[maybe_unused]] auto& [env, clock, backend, recorder] = rig;
    recorder.startRecording(1000);
    recordAt(recorder, clock, recorded);
    recorder.stopRecording();

    QSignalSpy played(&recorder, &FlightRecorder::playbackTick);
    // This also starts the playback timer, but nothing in this test runs the event loop, so the
    // timer cannot fire and the ticks made through the probe are the only ones.
    recorder.startPlayback(0, step);
    QVERIFY(recorder.isPlaying());
    QStringList seen;
    // The bound lets a playback that does not end produce a couple of extra entries and fail the
    // comparison with `ticks`, instead of looping forever.
    while (recorder.isPlaying() && seen.size() < ticks.size() + 2) {
        const int before = int(played.size());
        FlightRecorderProbe::playbackTick(recorder);
        if (!recorder.isPlaying()) {
            seen << QStringLiteral("stop");
            QCOMPARE(played.size(), before);
            break;
        }
        const qint64 cursor = FlightRecorderProbe::cursor(recorder);
        QStringList offsets;
        if (played.size() > before) {
            QCOMPARE(played.last().at(1).toLongLong(), cursor);
            for (const FlightRecordEntry& e : played.last().at(0).value<QList<FlightRecordEntry>>()) {
                QCOMPARE(e.agentId, QStringLiteral("self"));
                offsets << QString::number(e.timestamp - T0);
            }
            QVERIFY(!offsets.isEmpty());
        }
        seen << QStringLiteral("%1:%2").arg(cursor - T0).arg(offsets.join(QLatin1Char(',')));
        // Progress is the way covered divided by the whole range: at 100 of 400 it is 0.25. The
        // condition keeps a recording with a single row out, where the divisor would be 0.
        if (recorded.last() > recorded.first())
            QCOMPARE(recorder.playbackProgress(), double(cursor - T0) / double(recorded.last() - T0));
    }
    QCOMPARE(seen, ticks);
    QVERIFY(!FlightRecorderProbe::playbackTimerActive(recorder));
}

void tst_FlightRecorder::pauseHoldsCursor()
{
    Rig rig;
    QVERIFY(rig.ready());
    [[maybe_unused]] auto& [env, clock, backend, recorder] = rig;
    recorder.startRecording(1000);
    recordAt(recorder, clock, {T0, T0 + 100, T0 + 200, T0 + 300, T0 + 400});
    recorder.stopRecording();

    QSignalSpy played(&recorder, &FlightRecorder::playbackTick);
    recorder.startPlayback(0, 100);
    FlightRecorderProbe::playbackTick(recorder);
    QCOMPARE(FlightRecorderProbe::cursor(recorder), T0 + 100);
    QCOMPARE(recorder.playbackProgress(), 0.25);

    recorder.pausePlayback();
    // Pausing leaves the timer running and the playback counted as playing; the ticks just do
    // nothing. The cursor does not move, so resuming goes on with the very next window and skips
    // no rows.
    FlightRecorderProbe::playbackTick(recorder);
    FlightRecorderProbe::playbackTick(recorder);
    QCOMPARE(FlightRecorderProbe::cursor(recorder), T0 + 100);
    QCOMPARE(played.size(), 1);
    QVERIFY(recorder.isPlaying());
    QVERIFY(FlightRecorderProbe::playbackTimerActive(recorder));

    recorder.resumePlayback();
    FlightRecorderProbe::playbackTick(recorder);
    QCOMPARE(FlightRecorderProbe::cursor(recorder), T0 + 200);
    QCOMPARE(played.size(), 2);
    QCOMPARE(played.last().at(0).value<QList<FlightRecordEntry>>().first().timestamp, T0 + 200);

    // A new start during a playback begins afresh; a stop keeps the range and cursor.
    recorder.pausePlayback();
    // Called while paused, this must clear the pause as well as move the cursor; if the pause
    // remained, the new playback would stand still.
    recorder.startPlayback(T0 + 300, 100);
    QVERIFY(!FlightRecorderProbe::paused(recorder));
    QCOMPARE(FlightRecorderProbe::cursor(recorder), T0 + 300);
    QTest::ignoreMessage(QtDebugMsg, "[FlightRecorder] Playback stopped");
    recorder.stopPlayback();
    QVERIFY(!recorder.isPlaying());
    QCOMPARE(FlightRecorderProbe::cursor(recorder), T0 + 300);
    QCOMPARE(FlightRecorderProbe::playbackEnd(recorder), T0 + 400);
}

// The playback's own timer drives the ticks until the end is passed.
void tst_FlightRecorder::playbackTimerRuns()
{
    Rig rig;
    QVERIFY(rig.ready());
    [[maybe_unused]] auto& [env, clock, backend, recorder] = rig;
    recorder.startRecording(1000);
    recordAt(recorder, clock, {T0, T0 + 50, T0 + 100, T0 + 150});
    recorder.stopRecording();

    QSignalSpy played(&recorder, &FlightRecorder::playbackTick);
    // The step of 10 is raised to 50, so the cursor visits 50, 100 and 150, each window holding
    // one row, and stops at 200. That makes three signals, the last with the cursor at T0 + 150.
    // The waiting macro runs the event loop, which the timer needs.
    recorder.startPlayback(0, 10);
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.isPlaying(), 10000);
    QCOMPARE(played.size(), 3);
    QCOMPARE(played.last().at(1).toLongLong(), T0 + 150);
}

// Deleting over a closed session takes every agent's rows in it and its session row; a recording
// running inside the range keeps its session and is listed once it stops.
void tst_FlightRecorder::deleteWhileRecording()
{
    TestEnv env(true);
    TestClock clock(T0);
    AgentFleet fleet(env);
    QVERIFY(fleet.isRunning());
    QVERIFY(fleet.add("a1", AgentFleet::status(30, "A1")));
    QVERIFY(fleet.add("a2", AgentFleet::status(31, "A2")));
    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    recorder.setBridgeServer(fleet.server());

    // An older session outside the range.
    recorder.startRecording(1000);
    recorder.onRecordTick();
    clock.advance(1000);
    recorder.stopRecording();

    clock.set(T0 + 10000);
    recorder.startRecording(1000);
    recordAt(recorder, clock, {T0 + 10000, T0 + 11000});
    clock.advance(1000);
    recorder.stopRecording();

    clock.set(T0 + 20000);
    recorder.startRecording(1000);
    recordAt(recorder, clock, {T0 + 20000, T0 + 21000});
    // Three recordings were started, but the last is still open and therefore not listed.
    QCOMPARE(recorder.querySessions().size(), 2);

    // The range covers the second session whole and the start of the running one. The rows of both
    // go, four from each, and so does the second session's own row. The running session's row
    // stays with end time 0, because the stop later has to find it to fill it in.
    QVERIFY(recorder.deleteRecords(T0 + 10000, T0 + 30000));
    QCOMPARE(rows(dbPath(), "SELECT timestamp, agentId FROM flight_records ORDER BY id"),
             (QStringList{QStringLiteral("%1|a1").arg(T0), QStringLiteral("%1|a2").arg(T0)}));
    QCOMPARE(rows(dbPath(), "SELECT start_time, end_time FROM recording_sessions ORDER BY id"),
             (QStringList{QStringLiteral("%1|%2").arg(T0).arg(T0 + 1000), QStringLiteral("%1|0").arg(T0 + 20000)}));

    clock.set(T0 + 22000);
    recorder.onRecordTick();
    clock.set(T0 + 23000);
    recorder.stopRecording();
    const QList<RecordingSession> sessions = recorder.querySessions();
    QCOMPARE(sessions.size(), 2);
    QCOMPARE(sessions[0].startTime, T0 + 20000);
    QCOMPARE(sessions[0].endTime, T0 + 23000);
    // The count still includes the two ticks whose rows were deleted, 2 + 1 = 3. Of the rows just
    // the later tick's remain, one for each of the two agents, hence the 2 below.
    QCOMPARE(sessions[0].recordCount, 3);
    QCOMPARE(recorder.query(T0 + 20000, 0, QString(), 100).size(), 2);
}

// Times of a crafted file at the ends of the 64-bit range are bounded before any arithmetic.
void tst_FlightRecorder::hugeTimes()
{
    TestEnv env(true);
    // Near the top of what 64 signed bits hold, about 9.22e18. The value itself fits, but the
    // distance from -huge to huge is 1.8e19 and would overflow, so the times are clamped to
    // recordtime::maxMs on either side before being subtracted.
    const qint64 huge = 9000000000000000000;
    FlightRecordEntry early;
    early.timestamp = -huge;
    early.agentId = QStringLiteral("self");
    FlightRecordEntry late = early;
    late.timestamp = huge;
    QVERIFY(seedFlightRecords(dbPath(), {early, late}, {{-huge, huge, 2}}));
    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    const QList<RecordingSession> sessions = recorder.querySessions();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions[0].startTime, -recordtime::maxMs);
    QCOMPARE(sessions[0].endTime, recordtime::maxMs);

    // The zero means "from the first row" and not the time 0. Taken as a time, it would skip the
    // early row, and playback would start at the late one.
    recorder.startPlayback(0, 100);
    QVERIFY(recorder.isPlaying());
    QCOMPARE(FlightRecorderProbe::playbackStart(recorder), -recordtime::maxMs);
    QCOMPARE(FlightRecorderProbe::playbackEnd(recorder), recordtime::maxMs);
    QCOMPARE(recorder.playbackProgress(), 0.0);
    FlightRecorderProbe::playbackTick(recorder);
    // One step of 100 ms in a range of twice maxMs is tiny but must still be above zero, which
    // shows that the division works on the clamped span and does not wrap round.
    QVERIFY(recorder.playbackProgress() > 0.0 && recorder.playbackProgress() < 1e-9);
    const QList<FlightRecordEntry> entries = recorder.query(0, 0, QString(), 10);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].timestamp, -recordtime::maxMs);
    QCOMPARE(entries[1].timestamp, recordtime::maxMs);
}

void tst_FlightRecorder::query_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("agent");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    // Rows come ordered by time, and by agent within the same time.
    QTest::newRow("everything") << qint64(0) << qint64(0) << "" << 100
                                << QStringList{"0 a1", "0 a2", "1000 a1", "1000 a2", "2000 a1", "2000 a2"};
    QTest::newRow("from") << T0 + 1000 << qint64(0) << "" << 100
                          << QStringList{"1000 a1", "1000 a2", "2000 a1", "2000 a2"};
    // Both bounds are inclusive: the rows at exactly T0 + 1000 are found with it as the upper
    // bound here and as the lower bound in the row above.
    QTest::newRow("to") << qint64(0) << T0 + 1000 << "" << 100
                        << QStringList{"0 a1", "0 a2", "1000 a1", "1000 a2"};
    QTest::newRow("agent between") << T0 + 500 << T0 + 2000 << "a2" << 100 << QStringList{"1000 a2", "2000 a2"};
    // The limit counts rows after the agent filter. Counted before it, the first two rows would be
    // "0 a1" and "0 a2", and just one of them would be left.
    QTest::newRow("limit") << qint64(0) << qint64(0) << "a1" << 2 << QStringList{"0 a1", "1000 a1"};
    QTest::newRow("unknown agent") << qint64(0) << qint64(0) << "zz" << 100 << QStringList{};
}

void tst_FlightRecorder::query()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, agent);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    TestEnv env(true);
    TestClock clock(T0);
    AgentFleet fleet(env);
    QVERIFY(fleet.isRunning());
    QVERIFY(fleet.add("a1", AgentFleet::status(30, "A1")));
    QVERIFY(fleet.add("a2", AgentFleet::status(31, "A2")));
    FlightRecorder recorder;
    QVERIFY(recorder.init(QString()));
    recorder.setBridgeServer(fleet.server());
    recorder.startRecording(1000);
    // The recording is neither stopped nor flushed, so the query has to cope with ticks that were
    // taken a moment before.
    recordAt(recorder, clock, {T0, T0 + 1000, T0 + 2000});

    QStringList got;
    for (const FlightRecordEntry& e : recorder.query(from, to, agent, limit))
        got << QStringLiteral("%1 %2").arg(e.timestamp - T0).arg(e.agentId);
    QCOMPARE(got, expected);
}

void tst_FlightRecorder::cleanupDeletesOlderRows()
{
    TestEnv env(true);
    TestClock clock(T0);
    RecordingSimBackend backend;
    backend.goUp();
    FlightRecorder recorder;
    // Without an open file there is nothing to delete; the call answers 0 instead of failing.
    QCOMPARE(recorder.cleanup(T0), 0);
    QVERIFY(recorder.init(QString()));
    recorder.setSimBackend(&backend);
    recorder.startRecording(1000);
    recordAt(recorder, clock, {T0, T0 + 1000, T0 + 2000, T0 + 3000});
    // The limit itself is kept: rows at 0 and 1000 are older and go, the one at exactly 2000
    // stays. Repeating the call therefore deletes nothing. The recording is still running
    // throughout.
    QCOMPARE(recorder.cleanup(T0 + 2000), 2);
    QCOMPARE(recorder.cleanup(T0 + 2000), 0);
    QCOMPARE(rows(dbPath(), "SELECT timestamp FROM flight_records"),
             (QStringList{QString::number(T0 + 2000), QString::number(T0 + 3000)}));
}

void tst_FlightRecorder::longRecording_data()
{
    QTest::addColumn<int>("agents");
    QTest::addColumn<int>("ticks");
    // The log is copied back after every hundred ticks, or after every thousand rows.
    QTest::newRow("local aircraft") << 0 << 1500;
    // Covers the limit by rows: twelve agents pass a thousand rows at tick 84 (84 × 12 = 1008),
    // before a hundred ticks are reached. The case above writes one row per tick and so reaches
    // the hundred ticks first.
    QTest::newRow("agents") << 12 << 300;
}

// Every row of every tick is in the file once the recording stops, in order, while the log is
// copied back into the file beside the recording; closing leaves the rows in the file alone.
void tst_FlightRecorder::longRecording()
{
    QFETCH(int, agents);
    QFETCH(int, ticks);
    TestEnv env(true);
    TestClock clock(T0);
    AgentFleet fleet(env);
    QVERIFY(fleet.isRunning());
    QStringList ids;
    for (int i = 0; i < agents; ++i) {
        // Padded to two digits so that text order equals number order. Rows are sorted by agent
        // id, and with plain numbers "a10" would come before "a2" and upset the expected list.
        ids << QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(fleet.add(ids.last(), AgentFleet::status(30 + i, QStringLiteral("CS%1").arg(i))));
    }
    RecordingSimBackend backend;
    backend.goUp();

    QStringList expected;
    {
        FlightRecorder recorder;
        QVERIFY(recorder.init(QString()));
        recorder.setBridgeServer(fleet.server());
        recorder.setSimBackend(&backend);
        recorder.startRecording(500);
        for (int tick = 0; tick < ticks; ++tick) {
            // The local aircraft moves on every tick, so that each of its rows differs.
            backend.data.latitude = 20 + tick / 1024.0;
            backend.data.altitude = tick;
            recorder.onRecordTick();
            // Local rows are expected only without agents; the back-end is up in both cases, but
            // agents take precedence. The latitude grows by 1/1024, which is exact in binary, and
            // is printed with the fewest digits that give the same number back, so it can be
            // compared with the text read from the file.
            if (ids.isEmpty())
                expected << QStringLiteral("%1|self|%2|%3")
                                .arg(T0 + tick * 500)
                                .arg(QString::number(backend.data.latitude, 'g', QLocale::FloatingPointShortest))
                                .arg(tick);
            for (int i = 0; i < ids.size(); ++i)
                expected << QStringLiteral("%1|%2|%3|3500").arg(T0 + tick * 500).arg(ids[i]).arg(30 + i);
            clock.advance(500);
        }
        recorder.stopRecording();
        QCOMPARE(rows(dbPath(), "SELECT timestamp, agentId, lat, alt FROM flight_records ORDER BY id"), expected);
        QCOMPARE(rows(dbPath(), "SELECT record_count FROM recording_sessions"), QStringList{QString::number(ticks)});
    }
    // SQLite copies the log back and deletes it when the last connection closes. With the log
    // gone, the comparison that follows reads the database file and nothing else.
    QVERIFY(!QFileInfo::exists(dbPath() + QStringLiteral("-wal")));
    QCOMPARE(rows(dbPath(), "SELECT timestamp, agentId, lat, alt FROM flight_records ORDER BY id"), expected);
}

// While a recording runs, its rows reach the database file itself, not only its log: a copy of the
// file alone (as a backup or a crash without the log leaves it) holds the ticks up to a recent one.
void tst_FlightRecorder::logReachesTheFileWhileRecording()
{
    Rig rig;
    QVERIFY(rig.ready());
    [[maybe_unused]] auto& [env, clock, backend, recorder] = rig;
    recorder.startRecording(500);
    recordAt(recorder, clock, [] {
        QList<qint64> times;
        for (int tick = 0; tick < FlightRecorder::CheckpointTicks; ++tick)
            times << T0 + tick * 500;
        return times;
    }());
    const QString copy = env.workPath(QStringLiteral("copy/flight_records.db"));
    QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
    // The database file is copied without its log. Leftovers of an earlier attempt are removed
    // first, including the -wal and -shm files that opening the copy may have made, since SQLite
    // would apply an old log to the fresh copy.
    const auto copiedRows = [&] {
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-wal"));
        QFile::remove(copy + QStringLiteral("-shm"));
        if (!QFile::copy(dbPath(), copy))
            return QStringList{QStringLiteral("no copy")};
        return rows(copy, "SELECT count(*) FROM flight_records");
    };
    // The log is copied back by another thread, so the first copies may come too early and show
    // fewer rows or no table. The attempt is repeated until the number is right, and the recording
    // is stopped only afterwards, so that the stop cannot be what brought the rows into the file.
    QTRY_COMPARE_WITH_TIMEOUT(copiedRows(), QStringList{QString::number(FlightRecorder::CheckpointTicks)}, 10000);
    recorder.stopRecording();
}

namespace {

// The child side of writesFailingPartWay: records 2000 local rows into `path` while the process may
// write only a little beyond the file's size after opening.
int fillUnderSizeLimit(const QString& path)
{
    TestClock clock(T0);
    RecordingSimBackend backend;
    backend.goUp();
    backend.data.callsign = QStringLiteral("CCA1234");
    FlightRecorder recorder;
    if (!recorder.init(path))
        return 2;
    recorder.setSimBackend(&backend);
    // The wording is matched by writesFailingPartWay(), which counts this text and the "still
    // recording" line below in the child's error output; change them together. The reason is
    // written as UTF-8 because it contains Chinese.
    QObject::connect(&recorder, &FlightRecorder::recordingFailed, [](const QString& reason) {
        std::fprintf(stderr, "recording failed: %s\n", reason.toUtf8().constData());
    });
    recorder.startRecording(1000);
    // Set after the start, so that the tables and the session row are in place and the failure
    // hits the rows. The 16 KiB on top leave room for some ticks to be committed, which the parent
    // checks with a count above 0. The exit codes 2 and 3 tell a failed opening from a limit that
    // could not be set.
    if (!limitFileSize(QFileInfo(path).size() + 16 * 1024))
        return 3;
    // Keeps ticking after the recorder has given up, which lets the parent check that the failure
    // is told once and not again with each later tick.
    for (int i = 0; i < 2000; ++i) {
        clock.advance(500);
        recorder.onRecordTick();
    }
    // Waits for the rows still on their way, so that a failure among them has been told before the
    // state is printed.
    recorder.flush();
    std::fprintf(stderr, "still recording: %s\n", recorder.isRecording() ? "yes" : "no");
    recorder.stopRecording();
    return 0;
}

} // namespace

// Written out instead of using QTest's ready-made main because the program has two roles. The
// variable holds the path the child is to record into, and if it is unset or empty the tests run.
// The application object comes first in both roles, as Qt's database drivers and timers expect
// one.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString fillPath = qEnvironmentVariable(FillChildVariable);
    if (!fillPath.isEmpty())
        return fillUnderSizeLimit(fillPath);
    tst_FlightRecorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_flightrecorder.moc"
