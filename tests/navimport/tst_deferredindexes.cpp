/*
 * Runs DeferredIndexes on temporary SQLite files and checks which indexes are gone while rows are
 * written and what the file holds afterwards. The tests on the sample table open a connection,
 * begin a transaction, build the DeferredIndexes on it, write rows and commit, in a block that
 * ends before the file is read again by path. Comparing the index statements from before with
 * those from after shows whether an index came back with its exact definition. The last test runs
 * real importers one after another on a single file and compares with the fresh schema after each.
 */
#include "navimport/databasebuilder.h"
#include "navimport/bulkstatement.h"
#include "navimport/deferredindexes.h"
#include "navimport/navdbconnection.h"

#include "navdbtestutil.h"
#include "support/testenv.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using navdbtest::count;
using navdbtest::exec;
using navdbtest::firstColumn;

namespace {

// Every index a file holds that has a statement of its own, with that statement.
QStringList indexStatements(const QString& db)
{
    // SQLite stores a null statement for the index it makes itself for a UNIQUE column, so
    // sqlite_autoindex_t_1 is not in this list. The order by name lets two lists be compared
    // directly.
    return firstColumn(db, QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master "
                                          "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"));
}

// The indexes of a table as the open connection sees them inside its transaction.
QStringList indexNames(QSqlDatabase& db, const QString& table)
{
    QStringList names;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT name FROM pragma_index_list('%1') ORDER BY name").arg(table));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// One index of each kind on t: plain, partial, unique by statement, and the automatic one behind
// k. The INTEGER PRIMARY KEY is the rowid itself and adds no index. The table other is not handed
// to DeferredIndexes, so its plain index has to stay.
const QStringList kSampleTable = {
    QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b REAL, c TEXT, k TEXT UNIQUE)"),
    QStringLiteral("CREATE INDEX idx_t_a ON t(a)"),
    QStringLiteral("CREATE INDEX idx_t_b ON t(b) WHERE b > 0"),
    QStringLiteral("CREATE UNIQUE INDEX uq_t_c ON t(c)"),
    QStringLiteral("CREATE TABLE other (x TEXT)"),
    QStringLiteral("CREATE INDEX idx_other_x ON other(x)"),
};

} // namespace

class tst_DeferredIndexes : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    // Makes a new file for each call by counting m_serial up, since the data rows of a test share
    // m_dir. It returns an empty string on failure because QVERIFY cannot be used in a function
    // that returns a value; callers check for that.
    QString sampleDb(bool filled)
    {
        const QString db = m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial));
        QStringList statements = kSampleTable;
        if (filled)
            statements << QStringLiteral("INSERT INTO t (a, b, c, k) VALUES ('old', 1, 'c0', 'k0')");
        if (!exec(db, statements))
            return QString();
        return db;
    }

private Q_SLOTS:
    // Only the plain indexes of a table that starts empty wait for its rows; the keys that decide
    // which rows a table keeps never do, and neither do the tables not named.
    void dropsOnlyPlainIndexesOfEmptyTables_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QStringList>("during");
        // The lists are in name order, as indexNames() returns them. With a row in t the two plain
        // indexes stay as well.
        QTest::newRow("empty table") << false << QStringList{"sqlite_autoindex_t_1", "uq_t_c"};
        QTest::newRow("table with rows")
            << true << QStringList{"idx_t_a", "idx_t_b", "sqlite_autoindex_t_1", "uq_t_c"};
    }
    void dropsOnlyPlainIndexesOfEmptyTables()
    {
        QFETCH(bool, filled);
        QFETCH(QStringList, during);
        const QString db = sampleDb(filled);
        QVERIFY(!db.isEmpty());
        const QStringList before = indexStatements(db);
        {
            NavDbConnection conn(QStringLiteral("deferred"), db);
            QVERIFY(conn.open() && conn.begin());
            // Built after begin(), so that dropping the indexes belongs to the transaction that
            // writes the rows.
            DeferredIndexes indexes(conn, {"t"});
            QCOMPARE(indexNames(conn.database(), QStringLiteral("t")), during);
            QCOMPARE(indexNames(conn.database(), QStringLiteral("other")), QStringList{"idx_other_x"});
            {
                BulkStatement insert(conn, "INSERT INTO t (a, b, c, k) VALUES (?, ?, ?, ?)");
                // The 100 rows are chosen to be countable: a is '3' for i = 3, 10, ... 94, which
                // is 14 rows, and b runs from -50 to 49, which leaves 49 rows above zero for the
                // partial index.
                for (int i = 0; i < 100; ++i) {
                    // Bound texts are read when the row is written.
                    const QByteArray a = QByteArray::number(i % 7);
                    // Numbering from 1 keeps c and k clear of the 'c0' and 'k0' of the filled
                    // sample, which the unique keys would otherwise refuse.
                    const QByteArray c = "c" + QByteArray::number(i + 1);
                    const QByteArray k = "k" + QByteArray::number(i + 1);
                    insert.bindText(0, a);
                    insert.bindDouble(1, i - 50);
                    insert.bindText(2, c);
                    insert.bindText(3, k);
                    QVERIFY(insert.exec());
                }
            }
            // Comes before commit(), so that rows and rebuilt indexes reach the file together.
            QVERIFY(indexes.restore());
            QVERIFY(conn.commit());
        }
        QCOMPARE(indexStatements(db), before);
        QCOMPARE(count(db, "t"), filled ? 101 : 100);
        // The rebuilt indexes hold every row: each finds what a scan of the table finds.
        QCOMPARE(navdbtest::value(db, "SELECT COUNT(*) FROM t INDEXED BY idx_t_a WHERE a = '3'").toInt(), 14);
        // INDEXED BY makes the statement fail when the index is missing or cannot serve the query,
        // so a silent table scan cannot give the right number. The filled sample adds its own row
        // with b = 1 to the 49, hence 50.
        QCOMPARE(navdbtest::value(db, "SELECT COUNT(*) FROM t INDEXED BY idx_t_b WHERE b > 0").toInt(),
                 filled ? 50 : 49);
    }

    // While the plain indexes wait, a row that repeats a unique key is still refused.
    void uniqueKeysStillRefuse_data()
    {
        QTest::addColumn<QByteArray>("c");
        QTest::addColumn<QByteArray>("k");
        // Each case repeats one key of the first row (c1, k1) and gives the other a new value, so
        // the refusal can come from that one key alone: the UNIQUE column k here, the index uq_t_c
        // in the next.
        QTest::newRow("unique column") << QByteArray("c-new") << QByteArray("k1");
        QTest::newRow("unique index") << QByteArray("c1") << QByteArray("k-new");
    }
    void uniqueKeysStillRefuse()
    {
        QFETCH(QByteArray, c);
        QFETCH(QByteArray, k);
        const QString db = sampleDb(false);
        QVERIFY(!db.isEmpty());
        {
            NavDbConnection conn(QStringLiteral("deferred"), db);
            QVERIFY(conn.open() && conn.begin());
            DeferredIndexes indexes(conn, {"t"});
            BulkStatement insert(conn, "INSERT INTO t (a, c, k) VALUES ('a', ?, ?)");
            insert.bindText(0, "c1");
            insert.bindText(1, "k1");
            QVERIFY(insert.exec());
            insert.bindText(0, c);
            insert.bindText(1, k);
            QVERIFY(!insert.exec());
            // A refused row is an error of that statement and must not mark the connection as
            // failed, or the commit of the first row below would not go through.
            QVERIFY(!conn.failed());
            QVERIFY(indexes.restore());
            QVERIFY(conn.commit());
        }
        QCOMPARE(count(db, "t"), 1);
    }

    // An import that fails after the indexes were dropped leaves the file as it was, indexes
    // included; one that ends without restoring them gets them back all the same.
    void endsWithTheIndexes_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("failed import") << true;
        QTest::newRow("not restored by hand") << false;
    }
    void endsWithTheIndexes()
    {
        QFETCH(bool, fail);
        const QString db = sampleDb(false);
        QVERIFY(!db.isEmpty());
        const QStringList before = indexStatements(db);
        {
            NavDbConnection conn(QStringLiteral("deferred"), db);
            QVERIFY(conn.open() && conn.begin());
            {
                // This inner block ends the life of the DeferredIndexes before commit() and never
                // calls restore(), so the indexes have to come back as the object goes away, while
                // the transaction is still open.
                DeferredIndexes indexes(conn, {"t"});
                QVERIFY(conn.exec(QStringLiteral("INSERT INTO t (a) VALUES ('new')")));
                // Reports an error by hand although the insert worked. The commit must then return
                // false, and the new row must be gone along with the dropping of the indexes.
                if (fail)
                    conn.recordFailure(QStringLiteral("INSERT INTO t"), QStringLiteral("disk full"));
            }
            QCOMPARE(conn.commit(), !fail);
        }
        QCOMPARE(indexStatements(db), before);
        QCOMPARE(count(db, "t"), fail ? 0 : 1);
    }

    // The whole X-Plane chain on a new file: every index of the schema is there after each step,
    // as the schema made it.
    void xplaneImportsKeepEveryIndex()
    {
        const QString db = m_dir.filePath(QStringLiteral("chain%1.db").arg(++m_serial));
        DatabaseBuilder builder;
        QVERIFY(builder.createSchema(db));
        const QStringList schema = indexStatements(db);
        // An empty or nearly empty list would make the comparisons below pass without proving
        // anything.
        QVERIFY(schema.size() > 10);

        const QDir fixtures(QStringLiteral(XPLANE_FIXTURE_DIR));
        const QString aptMeta = TestEnv::writeFile(m_dir.filePath(QStringLiteral("aptmeta%1.dat").arg(m_serial)),
                                                   "I\n1000 Version\nEDDH ED 53.63 9.99 53 large 10663 x 6000 FL80\n"
                                                   "EDDF ED 50.03 8.56 364 large 13123 x 5000 FL70\n99\n");
        const QString cifp = m_dir.filePath(QStringLiteral("cifp%1").arg(m_serial));
        QVERIFY(QDir().mkpath(cifp));
        TestEnv::writeFile(cifp + "/EDDH.dat", "SID:010,5,SEA1,RW05,HAM,ED,E,A,E, , ,VA, , , , , ,+,02000, , , , , ;\n"
                                               "SID:020,5,SEA1,RW05,BANGR,ED,E,A,E, , ,TF, , , , , , , , , , , ;\n");

        struct Step
        {
            // The name is the message shown when a step fails; the table is one that must hold
            // rows once the step has run.
            const char* name;
            const char* table;
            std::function<bool()> run;
        };
        const Step steps[] = {
            {"airports", "runways",
             [&] { return builder.importXPlaneScenery(db, fixtures.filePath("apt_1100.dat"), true, false); }},
            {"navaids", "navaids", [&] { return builder.importXPlaneNavData(db, fixtures.filePath("earth_nav.dat")); }},
            {"waypoints", "waypoints",
             [&] { return builder.importXPlaneWaypoints(db, fixtures.filePath("earth_fix.dat")); }},
            {"airways", "airways", [&] { return builder.importXPlaneAirways(db, fixtures.filePath("earth_awy.dat")); }},
            {"aptmeta", "aptmeta", [&] { return builder.importAptMeta(db, aptMeta); }},
            {"procedures", "procedure_legs", [&] { return builder.importXPlaneCifp(db, cifp); }},
        };
        // The steps share one database, so later ones meet tables that earlier ones filled. The
        // row count shows that a step really wrote, and comparing with the first list, not the
        // previous step's, catches any drift from the schema.
        for (const Step& step : steps) {
            QVERIFY2(step.run(), step.name);
            QVERIFY2(count(db, step.table) > 0, step.name);
            QCOMPARE(indexStatements(db), schema);
        }
    }
};

QTEST_GUILESS_MAIN(tst_DeferredIndexes)
#include "tst_deferredindexes.moc"
