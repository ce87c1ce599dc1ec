/*
 * Checks the instruction log from opening its SQLite file to writing, acknowledging, querying and
 * deleting rows. init has to succeed before the other calls do anything; logInstruction then
 * returns the new row's id, which acknowledge takes and query gives back. Most tests check through
 * the log's own methods, while the schema test closes the log and reads the file with a separate
 * connection. The last tests show how a log that is not open refuses: -1, false or an empty list.
 */
#include "instructor/atcinstructionlog.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

// Reads the log's file through a connection of the test's own.
class FileReader
{
public:
    // Uses a named connection, so it does not disturb the default one. The name is shared by all
    // instances, so keep one reader alive at a time.
    explicit FileReader(const QString& path)
    {
        // The handle is local on purpose: it is gone before the destructor calls removeDatabase,
        // which expects that no handle or query still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(path);
        db.open();
    }
    ~FileReader() { QSqlDatabase::removeDatabase(Name); }

    // Returns the first column of each result row as text. A failed open or statement gives an
    // empty list, so it shows up as a failed comparison.
    QStringList column(const QString& sql) const
    {
        QStringList out;
        QSqlQuery query(QSqlDatabase::database(Name));
        query.exec(sql);
        while (query.next())
            out << query.value(0).toString();
        return out;
    }

private:
    static inline const QString Name = QStringLiteral("reader");
};

// Keeps the order of the entries, so comparing ids also checks the sorting.
QList<qint64> ids(const QList<InstructionLogEntry>& entries)
{
    QList<qint64> out;
    for (const InstructionLogEntry& entry : entries)
        out << entry.id;
    return out;
}

} // namespace

// The instruction log on real SQLite files in each test's own folders; the platform clock gives
// every row the time the test needs.
class tst_AtcInstructionLog : public QObject
{
    Q_OBJECT
private:
    // Rows 1..4 at times 1000, 2000, 3000, 4000 for agents A1, B2, A1, B2 of types heading,
    // squawk, squawk, heading.
    static void fill(AtcInstructionLog& log, TestClock& clock)
    {
        const char* agents[] = {"A1", "B2", "A1", "B2"};
        const char* types[] = {"heading", "squawk", "squawk", "heading"};
        for (int i = 0; i < 4; ++i) {
            // The log takes a row's time from the clock, so the clock has to be set before the row
            // is written.
            clock.set(1000 * (i + 1));
            // Expects an empty log, because the ids must run from 1 to 4. A failed comparison
            // returns from this helper alone; the calling test goes on.
            QCOMPARE(log.logInstruction(agents[i], "CS", types[i], "1", "auto"), qint64(i + 1));
        }
    }

private Q_SLOTS:
    void schemaInCurrentDirectory()
    {
        // The log's default location is the current directory, so this test needs the work folder
        // to be that directory.
        TestEnv env(true);
        {
            AtcInstructionLog log;
            // Without a path, init chooses the file name itself; the file is looked for under that
            // name below.
            QVERIFY(log.init(QString()));
            QCOMPARE(log.logInstruction("A1", "CCA101", "heading", "90", "auto"), qint64(1));
        }
        const QString path = env.workPath(QStringLiteral("tolmar_atc_log.db"));
        QVERIFY(QFile::exists(path));
        {
            // Opening an existing file keeps its rows and does not add a second table.
            AtcInstructionLog log;
            QVERIFY(log.init(path));
            // Id 2 shows that numbering goes on from the row written before the file was closed.
            QCOMPARE(log.logInstruction("A1", "CCA101", "speed", "250", "auto"), qint64(2));
        }
        // Both logs are out of scope here, so the reader sees what was really stored in the file.
        FileReader file(path);
        QCOMPARE(file.column("SELECT name FROM sqlite_master WHERE type='table' AND name='instructions'").size(), 1);
        QCOMPARE(file.column("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='instructions' "
                             "AND name LIKE 'idx_%' ORDER BY name"),
                 (QStringList{"idx_instructions_agent", "idx_instructions_ts"}));
        // Ordered by cid, so the order of the columns is checked along with their names.
        QCOMPARE(file.column("SELECT name FROM pragma_table_info('instructions') ORDER BY cid"),
                 (QStringList{"id", "timestamp", "agentId", "callsign", "type", "value", "mode", "acknowledged",
                              "ack_timestamp", "response_time_ms"}));
        QCOMPARE(file.column("SELECT type || '=' || value FROM instructions ORDER BY id"),
                 (QStringList{"heading=90", "speed=250"}));
    }

    void query_data()
    {
        QTest::addColumn<qint64>("fromMs");
        QTest::addColumn<qint64>("toMs");
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<qint64>>("expected");
        // A bound of 0 and an empty text mean no filter.
        QTest::newRow("everything, newest first") << qint64(0) << qint64(0) << "" << "" << 50
                                                  << QList<qint64>{4, 3, 2, 1};
        // Rows are sorted before they are cut, so a limit of 2 keeps ids 4 and 3, not 1 and 2.
        QTest::newRow("limit keeps the newest") << qint64(0) << qint64(0) << "" << "" << 2 << QList<qint64>{4, 3};
        // SQLite treats a negative LIMIT as no limit; later tests use -1 to read back the whole
        // table.
        QTest::newRow("negative limit returns all") << qint64(0) << qint64(0) << "" << "" << -1
                                                    << QList<qint64>{4, 3, 2, 1};
        // Rows 2 and 3 lie exactly on the bounds 2000 and 3000, and both are returned.
        QTest::newRow("window, both ends inclusive") << qint64(2000) << qint64(3000) << "" << "" << 50
                                                     << QList<qint64>{3, 2};
        QTest::newRow("agent") << qint64(0) << qint64(0) << "A1" << "" << 50 << QList<qint64>{3, 1};
        QTest::newRow("agent and type") << qint64(0) << qint64(0) << "B2" << "heading" << 50 << QList<qint64>{4};
        // Pasted into the statement, this text would widen the condition. Passed as a value, it is
        // an agent id that no row has.
        QTest::newRow("SQL in a filter is a value") << qint64(0) << qint64(0) << "A1' OR '1'='1" << "" << 50
                                                    << QList<qint64>{};
    }

    void query()
    {
        QFETCH(qint64, fromMs);
        QFETCH(qint64, toMs);
        QFETCH(QString, agentId);
        QFETCH(QString, type);
        QFETCH(int, limit);
        QFETCH(QList<qint64>, expected);
        TestEnv env;
        TestClock clock;
        AtcInstructionLog log;
        QVERIFY(log.init(env.appPath(QStringLiteral("log.db"))));
        fill(log, clock);
        QCOMPARE(ids(log.query(fromMs, toMs, agentId, type, limit)), expected);
    }

    void entryFields()
    {
        TestEnv env;
        // The odd 123 ms at the end shows that times are stored to the millisecond and not cut to
        // seconds.
        TestClock clock(1700000000123);
        AtcInstructionLog log;
        QVERIFY(log.init(env.appPath(QStringLiteral("log.db"))));
        const qint64 id = log.logInstruction("A1", "CCA101", "squawk", "7700", "auto");
        QCOMPARE(id, qint64(1));
        // The acknowledgement has its own time, 1700000000123 + 500 = 1700000000623, and must
        // leave the row's first timestamp as it was.
        clock.advance(500);
        QVERIFY(log.acknowledge(id));
        const QList<InstructionLogEntry> rows = log.query(0, 0, QString(), QString(), 50);
        QCOMPARE(rows.size(), 1);
        const InstructionLogEntry& row = rows.first();
        QCOMPARE(row.timestamp, qint64(1700000000123));
        QCOMPARE(row.agentId, QStringLiteral("A1"));
        QCOMPARE(row.callsign, QStringLiteral("CCA101"));
        QCOMPARE(row.type, QStringLiteral("squawk"));
        QCOMPARE(row.value, QStringLiteral("7700"));
        QCOMPARE(row.mode, QStringLiteral("auto"));
        QVERIFY(row.acknowledged);
        QCOMPARE(row.ackTimestamp, qint64(1700000000623));
        QCOMPARE(row.responseTimeMs, 0);

        // An id that no row has: the statement runs, nothing changes.
        QVERIFY(log.acknowledge(99));
        QCOMPARE(log.query(0, 0, QString(), QString(), 50).size(), 1);
        // A default entry has id 0, which no stored row uses since ids start at 1, and is not
        // acknowledged.
        InstructionLogEntry empty;
        QCOMPARE(empty.id, qint64(0));
        QVERIFY(!empty.acknowledged);
    }

    void cleanupKeepsRowAtBound_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QList<qint64>>("left");
        QTest::newRow("before the first") << qint64(1000) << 0 << QList<qint64>{4, 3, 2, 1};
        // Rows strictly older than the bound go: 1000 and 2000 are deleted, while the row at
        // exactly 3000 stays. For the same reason the case above deletes nothing at 1000.
        QTest::newRow("at a row's time") << qint64(3000) << 2 << QList<qint64>{4, 3};
        QTest::newRow("after the last") << qint64(4001) << 4 << QList<qint64>{};
    }

    void cleanupKeepsRowAtBound()
    {
        QFETCH(qint64, before);
        QFETCH(int, deleted);
        QFETCH(QList<qint64>, left);
        TestEnv env;
        TestClock clock;
        AtcInstructionLog log;
        QVERIFY(log.init(env.appPath(QStringLiteral("log.db"))));
        fill(log, clock);
        // The return value is the number of deleted rows, so 0 means a successful call that found
        // nothing, unlike the -1 of a log that is not open.
        QCOMPARE(log.cleanup(before), deleted);
        QCOMPARE(ids(log.query(0, 0, QString(), QString(), -1)), left);
    }

    // Texts from agents are stored and read back as they came.
    void storesTextsLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << "it's \"quoted\"";
        // Pasted into an INSERT, this text could close the statement and drop the table.
        QTest::newRow("statement") << "x'); DROP TABLE instructions; --";
        // Looks like the bind markers of SQL, but must not be taken for one.
        QTest::newRow("placeholder") << "? ?1 :name";
        QTest::newRow("non-Latin") << "东方 ✈";
    }

    void storesTextsLiterally()
    {
        QFETCH(QString, text);
        TestEnv env;
        AtcInstructionLog log;
        QVERIFY(log.init(env.appPath(QStringLiteral("log.db"))));
        // The text goes into three columns and serves again as a filter below, so both writing and
        // querying have to handle it.
        QCOMPARE(log.logInstruction(text, text, "direct", text, "auto"), qint64(1));
        // A second row that the agent filter has to leave out. It also proves that the table still
        // accepts rows.
        QCOMPARE(log.logInstruction("A1", "CS", "direct", "B", "auto"), qint64(2));
        const QList<InstructionLogEntry> rows = log.query(0, 0, text, "direct", 50);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().agentId, text);
        QCOMPARE(rows.first().callsign, text);
        QCOMPARE(rows.first().value, text);
        QCOMPARE(log.query(0, 0, QString(), QString(), -1).size(), 2);
    }

    // A log that did not open refuses everything and leaves what is at the path as it was.
    void unopenable_data()
    {
        QTest::addColumn<QString>("kind");
        // Each kind fails in its own way: the path is a folder, its parent is not a folder, or the
        // file exists but holds no SQLite data.
        QTest::newRow("a directory") << "directory";
        QTest::newRow("under a regular file") << "under file";
        QTest::newRow("not a database") << "garbage";
    }

    void unopenable()
    {
        QFETCH(QString, kind);
        TestEnv env;
        QString path = env.appPath(QStringLiteral("target"));
        const QByteArray junk(2048, 'x');
        if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("under file")) {
            TestEnv::writeFile(path, "plain");
            path += QStringLiteral("/log.db");
        } else {
            TestEnv::writeFile(path, junk);
        }
        AtcInstructionLog log;
        // SQLite may not look at a file's content until the first statement runs, so the garbage
        // case needs init to notice more than a failed open.
        QVERIFY(!log.init(path));
        QCOMPARE(log.logInstruction("A1", "CS", "heading", "90", "auto"), qint64(-1));
        QCOMPARE(log.cleanup(5000), -1);
        QVERIFY(!log.acknowledge(1));
        QVERIFY(log.query(0, 0, QString(), QString(), 50).isEmpty());
        // The foreign file must keep its bytes and not be turned into a new database.
        if (kind == QLatin1String("garbage")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), junk);
        }
    }

    // Skipping init must give the same refusals as a failed one.
    void neverOpened()
    {
        AtcInstructionLog log;
        QCOMPARE(log.logInstruction("A1", "CS", "heading", "90", "auto"), qint64(-1));
        QVERIFY(log.query(0, 0, QString(), QString(), 50).isEmpty());
    }
};

QTEST_MAIN(tst_AtcInstructionLog)
#include "tst_atcinstructionlog.moc"
