/*
 * Runs a table of importers against a table of targets that cannot be written, one data row for
 * each pair. The set-up writes small input files, fills one database and builds the importer list;
 * each row then copies that database, puts its obstacle in place, runs one import and removes the
 * obstacle before checking the result. Log messages, finish signals and the requested sleep time
 * are collected during the run. The sleep layer, message handler, open hook and busy time-out
 * apply to the whole process, so their order matters and they are put back afterwards.
 */
#include "navimport/bglreader.h"
#include "navimport/databasebuilder.h"
#include "navimport/msfs2024navimporter.h"
#include "navimport/navdbconnection.h"

#include "navdbtestutil.h"
#include "support/sceneryfixture.h"
#include "support/sqlitefilelock.h"
#include "support/testenv.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <memory>

// Every importer on a target it cannot write: a file that is no database, a database that only
// reads, a database another writer holds locked, and a database that takes the transaction but
// refuses the import's deletes and inserts. Each one reports false (and importFinished with false
// where it has a stage), logs no count or "done" line and leaves the file as it was; the locked
// one gives up after the one busy time-out of the import, not after one per statement.
namespace {

// NotADatabase replaces the file with junk, while the others start from a copy of the filled
// database. ReadOnly and RefusesWrites act through the hook run on an opened connection, and
// Locked through a lock held beside the import.
enum class Target { NotADatabase, ReadOnly, Locked, RefusesWrites };

// Short, so that the locked rows stay quick; the import must not wait for it more than once.
constexpr int kBusyTimeoutMs = 2500;

struct Importer
{
    const char* name;
    QString stage; // empty: the importer emits no importFinished
    // Runs after initTestCase() has returned, so whatever input it needs must be captured by
    // value.
    std::function<bool(DatabaseBuilder&, const QString& db)> run;
    // False leaves out the RefusesWrites row for this importer. The default lets the other entries
    // omit it.
    bool refusalApplies = true;
};

// SQLite's busy handler waits through the file layer's sleep. A layer that notes what it is asked
// to sleep (and sleeps it) tells how long an import chose to wait, whatever a loaded machine adds
// to each sleep.
sqlite3_vfs g_countingVfs;
// Kept apart because the copied layer's own sleep entry is overwritten with countingSleep, which
// still has to reach the real one.
int (*g_realSleep)(sqlite3_vfs*, int) = nullptr;
// Counts requested microseconds, not elapsed time. Atomic, since connections on different threads
// can sleep through the same layer.
std::atomic<qint64> g_requestedSleepUs{0};

int countingSleep(sqlite3_vfs* vfs, int microseconds)
{
    g_requestedSleepUs += microseconds;
    return g_realSleep(vfs, microseconds);
}

// Copies SQLite's default file layer, swaps its name and its sleep, and registers the copy as the
// new default. A connection keeps the layer it was opened with, so this must run before the import
// opens one. SQLite keeps the pointer it is given, which is why the copy is a global. Counting
// also needs the import to use the same SQLite library as this call; if it did not, the locked
// rows would fail on a wait of zero.
void registerCountingVfs()
{
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    g_countingVfs = *base;
    g_countingVfs.zName = "tolmar-counting-sleep";
    g_realSleep = base->xSleep;
    g_countingVfs.xSleep = countingSleep;
    sqlite3_vfs_register(&g_countingVfs, 1);
}

QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

// Passes each message on after noting it, so the test's output still shows what the import logged.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_messages << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Makes every insert, update and delete on the database's tables fail as the statement is
// prepared (a function that does not exist), while the transaction itself begins normally.
void refuseWrites(QSqlDatabase& db)
{
    // The triggers are temporary: they belong to this connection and are never stored in the file,
    // so they cannot show up as a change in it. Creating one succeeds because SQLite looks up
    // refuse_write() only when a statement that would fire the trigger is prepared. The table list
    // is the one at opening, so a table created later in the import has no trigger.
    for (const QString& table : db.tables()) {
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            QSqlQuery(db).exec(QStringLiteral("CREATE TEMP TRIGGER \"refuse_%1_%2\" BEFORE %1 ON main.\"%2\" "
                                              "BEGIN SELECT refuse_write(); END")
                                   .arg(QLatin1String(event), table));
        }
    }
}

// Every row of every table, as text, to see that a failed import changed nothing.
QString contents(const QString& dbPath)
{
    // A table t with one row (1, X) comes out as "t:1|X|" and a line end. The table name is
    // written even when there are no rows, so a table that an import left behind or removed shows
    // up as well.
    QString out;
    for (const QVariantList& table :
         navdbtest::rows(dbPath, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QString name = table.value(0).toString();
        out += name + QLatin1Char(':');
        for (const QVariantList& row : navdbtest::rows(dbPath, QStringLiteral("SELECT * FROM \"%1\"").arg(name))) {
            for (const QVariant& value : row)
                out += value.toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace

class tst_ImportFailures : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_inputs;
    // Filled in initTestCase(), which QTest runs before the data functions. Data rows refer to an
    // entry by its index, so the list must not change after that.
    QList<Importer> m_importers;
    QString m_filled; // the database every writable target starts as a copy of
    int m_serial = 0;

    QString input(const QString& name, const QByteArray& content)
    {
        return TestEnv::writeFile(m_inputs.filePath(name), content);
    }

    // A navigation database with one row in the tables the importers replace or add to.
    static void fillDatabase(const QString& path)
    {
        // The rows are there to be lost: if an import committed its delete and then failed, empty
        // tables would look the same before and after.
        DatabaseBuilder builder;
        QVERIFY(builder.createSchema(path));
        QVERIFY(navdbtest::exec(path, {"INSERT INTO airports (icao, name) VALUES ('EDDF', 'Frankfurt')",
                                       "INSERT INTO navaids (ident, type) VALUES ('FFM', 'VOR')",
                                       "INSERT INTO waypoints (ident, lat, lon) VALUES ('ABC', 50, 8)",
                                       "INSERT INTO airways (name) VALUES ('UL1')",
                                       "INSERT INTO procedures (airport_icao, name) VALUES ('EDDF', 'SID1')",
                                       "INSERT INTO airspaces (name) VALUES ('CTR')",
                                       "INSERT INTO aptmeta (icao) VALUES ('EDDF')",
                                       "INSERT INTO frequencies (airport_icao, type) VALUES ('EDDF', 'TWR')"}));
    }

private slots:
    void initTestCase()
    {
        // Comes first, ahead of fillDatabase(), which opens the first database of the test.
        registerCountingVfs();
        QVERIFY(m_inputs.isValid());
        // Used twice, as the single navaid file and inside the native folder.
        const QByteArray nav = "I\n1150 Version\n3 50.1 8.1 0 11480 130 1.0 FFM ENRT ED FRANKFURT VOR\n99\n";
        const QString aptDat = input("apt.dat", "I\n1000 Version\n1 364 1 0 EDDF Frankfurt Main\n"
                                                "1302 city Frankfurt\n99\n");
        const QString navDat = input("earth_nav.dat", nav);
        const QString fixDat = input("earth_fix.dat", "I\n1101 Version\n50.0 8.0 ABC ENRT ED\n99\n");
        const QString awyDat = input("earth_awy.dat", "I\n1100 Version\n\nABC ED 11 FFM ED 3 N 2 180 460 UL1\n99\n");
        const QString aptMeta = input("earth_aptmeta.dat", "I\n1000 Version\nEDDF ED 50.03 8.56 364 large 13123\n99\n");
        input("cifp/EDDF.dat", "SID:010,5,TOBAK1A,RW25C,FIX10,ED,E,A,E, , ,TF, , , , , , , , , , , , ;\n");
        input("openair/a.txt", "AC D\r\nAN TEST\r\nAL GND\r\nAH 3000 ft\r\nDP 39:29.9 N 119:46.1 W\r\n"
                               "DP 39:35.0 N 119:46.1 W\r\nDP 39:35.0 N 119:40.0 W\r\n");
        // Has no airspace to insert, so this import has to notice the bad target by its other
        // statements.
        const QString openAip = input("openaip.json", "{\"airspace\": []}");
        input("atc/atc.dat", "EDDF 119.9 5 Tower\n");
        input("routefinder/Waypoints.txt", "ZZZ,31.5,121.2\r\n");
        input("native/earth_nav.dat", nav);
        const sceneryfixture::MsfsTree msfs = sceneryfixture::writeMsfsTree(m_inputs.filePath("msfs"));
        const sceneryfixture::P3dTree p3d =
            sceneryfixture::writeP3dTree(m_inputs.filePath("p3d"), m_inputs.filePath("p3d-area"));

        const QString folder = m_inputs.path();
        // Called on the spot to build one reader with an airport and a waypoint. std::function
        // copies its lambda, so the reader is held by a shared pointer: the two entries that use
        // it share the same records and keep them alive.
        const auto reader = [] {
            auto r = std::make_shared<BglReader>(MSFS2020);
            BglAirport a;
            a.ident = QStringLiteral("ZSPD");
            a.name = QStringLiteral("Pudong");
            a.lat = 31.1;
            a.lon = 121.8;
            r->airports << a;
            BglWaypoint w;
            w.ident = QStringLiteral("ALPHA");
            w.lat = 31.0;
            w.lon = 121.0;
            r->waypoints << w;
            return r;
        }();

        // The lambdas capture by value because the local paths are gone when the tests run. A
        // stage text must equal the first argument of the importer's last importFinished signal;
        // an empty one skips that check.
        m_importers = {
            {"apt.dat", "airports", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importXPlaneScenery(db, aptDat, true, true);
             }},
            {"navaids", "navaids", [=](DatabaseBuilder& b, const QString& db) { return b.importXPlaneNavData(db, navDat); }},
            {"fixes", "waypoints", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importXPlaneWaypoints(db, fixDat);
             }},
            {"airways", QString(), [=](DatabaseBuilder& b, const QString& db) { return b.importXPlaneAirways(db, awyDat); }},
            {"airport metadata", "aptmeta", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importAptMeta(db, aptMeta);
             }},
            {"CIFP", "procedures", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importXPlaneCifp(db, folder + "/cifp");
             }},
            {"OpenAir", "airspaces_openair", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importOpenAirAirspaces(db, folder + "/openair");
             }},
            {"OpenAIP", "airspaces", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importOpenAIPAirspaces(db, openAip);
             }},
            {"ATC", "atc_navigraph", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importNavigraphAtc(db, folder + "/atc");
             }},
            {"RouteFinder", "routefinder", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importRouteFinderData(db, folder + "/routefinder");
             }},
            {"native folder", "navigraph_native", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importNavigraphNative(db, folder + "/native");
             }},
            {"MSFS scenery", "msfs_scenery", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importMsfsScenery(db, msfs.localCache);
             }},
            {"P3D scenery", "p3d_scenery", [=](DatabaseBuilder& b, const QString& db) {
                 return b.importP3DScenery(db, p3d.root, p3d.sceneryCfg);
             }},
            {"BGL records", QString(), [=](DatabaseBuilder& b, const QString& db) {
                 return b.importBglRecords(db, *reader, QStringLiteral("msfs_scenery"));
             }},
            {"Navigraph records", QString(), [=](DatabaseBuilder& b, const QString& db) {
                 return b.importNavigraphMsfsRecords(db, *reader);
             }},
            {"MSFS 2024", QString(), [](DatabaseBuilder&, const QString& db) {
                 // Leaves the builder unused, so the signal spy sees nothing from this importer,
                 // and writes without any records loaded into it.
                 Msfs2024NavImporter importer;
                 return importer.writeAllToDatabase(db);
             }, false},
        };
        m_filled = m_inputs.filePath(QStringLiteral("filled.db"));
        fillDatabase(m_filled);
        // Set after the filled database is made, so only the imports under test run with the short
        // time-out.
        NavDbConnection::setBusyTimeoutMs(kBusyTimeoutMs);
    }

    void cleanupTestCase()
    {
        NavDbConnection::setBusyTimeoutMs(5000);
        sqlite3_vfs_unregister(&g_countingVfs);
    }

    // Runs after each data row. A hook left in place would reach the next row's connections, which
    // could then fail for the wrong reason, for example as read-only when the row is about a lock.
    void cleanup()
    {
        NavDbConnection::setOpenHook({});
        qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
    }

    void unwritableTarget_data()
    {
        QTest::addColumn<int>("importer");
        QTest::addColumn<int>("targetCode");
        const QList<QPair<const char*, Target>> targets = {
            {"not a database", Target::NotADatabase},
            {"read-only", Target::ReadOnly},
            {"locked by another writer", Target::Locked},
            {"refusing writes", Target::RefusesWrites},
        };
        // Crosses the 16 importers with the 4 targets and leaves out one pair, which gives 63
        // rows. A row is named like "navaids, read-only".
        for (int i = 0; i < m_importers.size(); ++i) {
            for (const auto& target : targets) {
                // The MSFS 2024 import drops its tables first, and the refusing triggers with them.
                if (target.second == Target::RefusesWrites && !m_importers.at(i).refusalApplies)
                    continue;
                // Both columns are plain integers, the target cast from the enum, which the test
                // casts back.
                QTest::addRow("%s, %s", m_importers.at(i).name, target.first) << i << int(target.second);
            }
        }
    }

    void unwritableTarget()
    {
        QFETCH(int, importer);
        QFETCH(int, targetCode);
        const Target target = Target(targetCode);
        const Importer& under = m_importers.at(importer);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString db = dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial));
        // 4096 bytes of 'x' lack the header of an SQLite file. SQLite reads a file late, so
        // opening may still succeed and the error come with the first statement.
        if (target == Target::NotADatabase)
            TestEnv::writeFile(db, QByteArray(4096, 'x'));
        else
            QVERIFY(QFile::copy(m_filled, db));
        const QByteArray before = [&db] {
            QFile file(db);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Read before the lock is taken and before a hook is set, so that nothing stands in the
        // way of this snapshot.
        const QString rowsBefore = target == Target::NotADatabase ? QString() : contents(db);

        std::unique_ptr<SqliteFileLock> lock;
        if (target == Target::Locked) {
            lock = std::make_unique<SqliteFileLock>(db);
            QVERIFY(lock->locked());
        }
        if (target == Target::ReadOnly) {
            // query_only makes SQLite refuse changes on that connection, whatever rights the user
            // has on the file, which itself stays writable.
            NavDbConnection::setOpenHook(
                [](QSqlDatabase& database) { QSqlQuery(database).exec(QStringLiteral("PRAGMA query_only = ON")); });
        }
        if (target == Target::RefusesWrites)
            NavDbConnection::setOpenHook(refuseWrites);

        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        g_messages.clear();
        g_previousHandler = qInstallMessageHandler(recordMessage);
        // Reset right before the run, so that sleeps from preparing the row do not count.
        g_requestedSleepUs = 0;
        const bool ok = under.run(builder, db);
        const qint64 waitedMs = g_requestedSleepUs / 1000;
        // The handler, hook and lock are taken away before the first check, because a failing
        // QVERIFY returns at once. The lock must also be gone before contents() reads the database
        // below.
        qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
        NavDbConnection::setOpenHook({});
        lock.reset();

        QVERIFY(!ok);
        // No signal may report success, including one from an inner stage of an import made of
        // several.
        for (const QList<QVariant>& signal : finished)
            QVERIFY2(!signal.at(1).toBool(), qPrintable(signal.at(0).toString()));
        // Requires at least one signal and that the last is the importer's own, for example
        // "navigraph_native" with false for the native folder.
        if (!under.stage.isEmpty()) {
            QVERIFY(!finished.isEmpty());
            QCOMPARE(finished.last(), (QList<QVariant>{under.stage, false}));
        }
        for (const QString& message : std::as_const(g_messages)) {
            QVERIFY2(!message.contains(QLatin1String("imported"), Qt::CaseInsensitive), qPrintable(message));
            QVERIFY2(!message.contains(QLatin1String(": done")), qPrintable(message));
        }
        // One wait per connection of the import. Waiting per statement would take three waits or
        // more (every import here runs at least three statements).
        if (target == Target::Locked) {
            // Zero would mean that the import failed for another reason than the lock, or that its
            // sleeps bypassed the counting layer.
            QVERIFY2(waitedMs > 0, "the import never met the lock");
            // One full wait asks for about 2500 ms and two connections for about 5000, both under
            // the bound of 7500, which a third wait would reach.
            QVERIFY2(waitedMs < 3 * kBusyTimeoutMs, qPrintable(QString::number(waitedMs)));
        }

        // Junk has no tables to list, so its bytes are compared; the other targets are compared by
        // their rows.
        if (target == Target::NotADatabase) {
            QFile file(db);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        } else {
            QCOMPARE(contents(db), rowsBefore);
        }
    }
};

QTEST_GUILESS_MAIN(tst_ImportFailures)
#include "tst_importfailures.moc"
