/*
 * Runs DatabaseBuilder's X-Plane CIFP import against throwaway SQLite databases and checks what
 * ends up in the procedures and procedure_legs tables. A typical test builds a database whose
 * airports table decides which files count, writes CIFP text files into a folder, imports them,
 * then compares query results with literal rows. Success and failure are read both from the return
 * value and from the importFinished signal. Later tests cover the edges: no airports, progress
 * reports, an older table layout, a missing folder and a locked database, where the earlier data
 * must survive a failed import.
 */
#include "navimport/databasebuilder.h"

#include "navdbtestutil.h"
#include "support/testenv.h"
#include "support/xplanefixture.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using navdbtest::columns;
using navdbtest::count;
using navdbtest::exec;
using navdbtest::rows;
using navdbtest::value;

namespace {

// Supplies defaults on top of the shared fixture so a test spells out just the fields it cares
// about. The blank altitude and speed are five and three characters wide, the same widths as
// values such as "05000" and "230", and such a leg is expected to store NULL in both columns.
QByteArray leg(const QByteArray& kind, int seq, const QByteArray& proc, const QByteArray& runway,
               const QByteArray& fix, const QByteArray& legType = "TF", const QByteArray& altitude = "     ",
               const QByteArray& speed = "   ")
{
    return xplanefixture::cifpLine(kind, seq, proc, runway, fix, legType, altitude, speed);
}

} // namespace

// Qt Test runs the private slots on a single instance, so the fields below are shared by the
// tests. Isolation comes from each test asking for its own database and folders, not from
// resetting state.
class tst_XPlaneCifpImport : public QObject
{
    Q_OBJECT
private:
    // Holds the databases and CIFP folders made by the tests; QTemporaryDir deletes the lot when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    // Incremented before each use and never reset, so no two databases or folders share a name.
    // Databases and folders draw from the same counter, so gaps in either numbering are normal.
    int m_serial = 0;

    // Returns the path of a new database with the schema in place and one row per given ICAO code.
    // The codes are pasted straight into the SQL, so they must not contain quotes. With no
    // argument the airports table stays empty.
    QString freshDb(const QStringList& airports = {})
    {
        const QString db = m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial));
        DatabaseBuilder builder;
        builder.createSchema(db);
        for (const QString& icao : airports)
            exec(db, {QStringLiteral("INSERT INTO airports (icao) VALUES ('%1')").arg(icao)});
        return db;
    }
    // Maps file names to their lines and writes one file for each entry. QMap keys are
    // case-sensitive, so "eddf.dat" and "EDDF.dat" would be separate entries.
    QString cifpFolder(const QMap<QString, QList<QByteArray>>& files)
    {
        const QString folder = m_dir.filePath(QStringLiteral("CIFP%1").arg(++m_serial));
        QDir().mkpath(folder);
        // Lines end in CR LF, including the last, so the importer has to keep the CR out of the
        // final field. An empty list element becomes a blank line.
        for (auto it = files.begin(); it != files.end(); ++it)
            TestEnv::writeFile(folder + "/" + it.key(), it.value().join("\r\n") + "\r\n");
        return folder;
    }

private Q_SLOTS:
    void proceduresAndLegs()
    {
        // This file is named in lower case while the airport is inserted as EDDF, so the importer
        // has to match the name regardless of case.
        QList<QByteArray> eddf;
        for (int seq = 10; seq <= 100; seq += 10)
            eddf << leg("SID", seq, "TOBAK1A", "RW25C", "FIX" + QByteArray::number(seq));
        eddf << leg("SID", 10, "TOBAK1A", "RW25C", "FIX10");                         // repeated leg
        eddf << leg("SID", 10, "TOBAK1A", "ALL", "ANY", "IF", "05000", "230");       // all runways
        eddf << leg("STAR", 20, "ROKIL1B", "ROKIL", "ROKIL", "IF", "FL120", "250");  // transition
        // This line and the next still create their procedures but contribute no leg: SHORT1A ends
        // before a leg type field, and BLANK1A has that field empty. Both therefore appear among
        // the procedures below and are absent from the leg total.
        eddf << "STAR:010,5,SHORT1A,RW07,FIX,ED,E,A,E,1,2";                          // eleven fields
        eddf << "STAR:020,5,BLANK1A,RW07,FIX,ED,E,A,E, , , ,X";                      // blank leg type
        // None of these three may leave a trace. An imported approach leg would show up as an
        // extra procedure and as a second seq 10 for runway 25C.
        eddf << leg("APPCH", 10, "I25C", "RW25C", "FINAL") << "RWY:RW25C,,,,N50,E008" << "";
        // EDDM repeats a procedure name and runway from EDDF, so procedures must be kept apart by
        // airport. XXXX has no row in airports, and notes.txt has the wrong extension; neither may
        // be imported.
        const QString folder = cifpFolder({{"eddf.dat", eddf},
                                           {"EDDM.dat", {leg("SID", 10, "TOBAK1A", "RW25C", "FIX10")}},
                                           {"XXXX.dat", {leg("SID", 10, "UNKNOWN1", "RW01", "ABC")}},
                                           {"notes.txt", {leg("SID", 10, "NOTES1", "RW01", "ABC")}}});
        const QString db = freshDb({"EDDF", "EDDM"});
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QVERIFY(builder.importXPlaneCifp(db, folder));
        // The spy is read without waiting on an event loop, so the signal has to be emitted before
        // importXPlaneCifp returns.
        QCOMPARE(finished.takeFirst(), QVariantList({"procedures", true}));

        // Ordering by id exposes insertion order: EDDM comes first, as in a case-sensitive sort
        // where "EDDM.dat" precedes "eddf.dat". The runway loses its RW prefix ("RW25C" gives
        // "25C"), ALL becomes an empty string, and a transition name such as ROKIL is kept whole.
        QCOMPARE(rows(db, "SELECT airport_icao, type, runway_ident, name FROM procedures ORDER BY id"),
                 QList<QVariantList>({{"EDDM", "SID", "25C", "TOBAK1A"},
                                      {"EDDF", "SID", "25C", "TOBAK1A"},
                                      {"EDDF", "SID", "", "TOBAK1A"},
                                      {"EDDF", "STAR", "ROKIL", "ROKIL1B"},
                                      {"EDDF", "STAR", "07", "SHORT1A"},
                                      {"EDDF", "STAR", "07", "BLANK1A"}}));
        // Seq 10 was written twice for this runway, yet each number from 10 to 100 is expected
        // once.
        QList<QVariantList> seqs;
        for (int seq = 10; seq <= 100; seq += 10)
            seqs << QVariantList({seq});
        QCOMPARE(rows(db, "SELECT seq FROM procedure_legs WHERE airport_icao='EDDF' AND runway='25C' ORDER BY seq"),
                 seqs);
        // A leg without a constraint stores none.
        QCOMPARE(rows(db, "SELECT airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_region, fix_type1, "
                          "fix_type2, fix_type3, leg_type, lat, lon, quote(altitude), quote(speed_limit) "
                          "FROM procedure_legs WHERE fix_ident IN ('ANY', 'ROKIL', 'FIX20') ORDER BY id"),
                 QList<QVariantList>({{"EDDF", "TOBAK1A", "SID", "25C", 20, "FIX20", "ED", "E", "A", "E", "TF", 0.0,
                                       0.0, "NULL", "NULL"},
                                      {"EDDF", "TOBAK1A", "SID", "", 10, "ANY", "ED", "E", "A", "E", "IF", 0.0, 0.0,
                                       "5000.0", "230"},
                                      {"EDDF", "ROKIL1B", "STAR", "ROKIL", 20, "ROKIL", "ED", "E", "A", "E", "IF",
                                       0.0, 0.0, "12000.0", "250"}}));
        // Ten legs for runway 25C, one for ALL, one for the ROKIL transition and one for EDDM make
        // 13.
        QCOMPARE(count(db, "procedure_legs"), 13);
        QCOMPARE(builder.procedureCount(db), 6);
    }

    // Lines as X-Plane writes them: the constraint, the leg's geometry and the navaid it refers to
    // each come from their own field, and a blank field stores nothing.
    void constraints_data()
    {
        // Each row pairs one raw line with the nine stored values joined by '|'. quote() keeps
        // NULL distinct from an empty string, which prints as two single quotes.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected"); // quote()d: altitude, description, altitude 2, speed,
                                               // course, theta, rho, distance, recommended navaid
        QTest::newRow("at, no speed limit")
            << QByteArray("SID:010,5,OBVER1A,RW16L,OBVER,OT,P,C,E   , ,   ,CF, ,DOH,OT,D, ,      ,0010,0010,1710,"
                          "0160, ,04000,     ,18000, ,   ,    ,   , , , , , , , , ;")
            << "4000.0|''|NULL|NULL|171.0|1.0|1.0|16.0|'DOH'";
        // Theta and course differ here (1985 and 1820), as do rho and distance (0160 and 0158), so
        // swapping any two of these fields would fail the comparison.
        QTest::newRow("at or above, referenced to a navaid")
            << QByteArray("SID:030,2,RID1A,RW16L,RID,OT,D, ,V  Y, ,   ,CF, ,RID,OT,D, ,      ,1985,0160,1820,0158,+,"
                          "04000,     ,18000, ,   ,    ,   , , , , , , , , ;")
            << "4000.0|'+'|NULL|NULL|182.0|198.5|16.0|15.8|'RID'";
        // Flight levels are converted to feet: FL140 gives 14000.0 and FL100 gives 10000.0. The
        // '-' before 250 belongs to a separate field and must not make the speed negative.
        QTest::newRow("between flight levels, speed limit")
            << QByteArray("STAR:040,5,LOWW1A,ALL,BALAD,LO,P,C,E   , ,   ,TF, , , , , ,      ,    ,    ,    ,    ,B,"
                          "FL140,FL100,     ,-,250,    ,   , , , , , , , , ;")
            << "14000.0|'B'|10000.0|250|NULL|NULL|NULL|NULL|NULL";
        QTest::newRow("at or below, speed limit")
            << QByteArray("STAR:050,5,LOWW1A,ALL,MASUR,LO,P,C,E   , ,   ,TF, , , , , ,      ,    ,    ,    ,    ,-,"
                          "08000,     ,     , ,210,    ,   , , , , , , , , ;")
            << "8000.0|'-'|NULL|210|NULL|NULL|NULL|NULL|NULL";
        // With no altitude the descriptor is NULL, unlike the first row, where an altitude is
        // present and the blank descriptor is an empty string.
        QTest::newRow("speed limit alone")
            << QByteArray("SID:040,5,OBVER1A,RW16L,DAVOR,OT,E,A,E   , ,   ,TF, , , , , ,      ,    ,    ,    ,    , ,"
                          "     ,     ,18000,-,230,    ,   , , , , , , , , ;")
            << "NULL|NULL|NULL|230|NULL|NULL|NULL|NULL|NULL";
        QTest::newRow("no constraint")
            << QByteArray("SID:050,5,OBVER1A,RW16L,PEKOS,OT,E,A,E   , ,   ,TF, , , , , ,      ,    ,    ,    ,    , ,"
                          "     ,     ,     , ,   ,    ,   , , , , , , , , ;")
            << "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL";
        // Text that isn't a plain number gives NULL instead of zero or a partial value: 182T must
        // not become 18.2 or 182. The leg is still stored, and its distance 0050 still reads as
        // 5.0.
        QTest::newRow("true course, unknown altitude")
            << QByteArray("SID:060,5,OBVER1A,RW16L,KAPAX,OT,E,A,E   , ,   ,CF, , , , , ,      ,    ,    ,182T,0050, ,"
                          "UNKNN,     ,     , ,   ,    ,   , , , , , , , , ;")
            << "NULL|NULL|NULL|NULL|NULL|NULL|NULL|5.0|NULL";
    }
    void constraints()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        // Qt Test calls this once per data row, and a new database each time means the unfiltered
        // query below can find only that row's leg.
        const QString db = freshDb({"OTHH"});
        DatabaseBuilder builder;
        QVERIFY(builder.importXPlaneCifp(db, cifpFolder({{"OTHH.dat", {line}}})));
        const QList<QVariantList> legs =
            rows(db, "SELECT quote(altitude), quote(alt_descriptor), quote(altitude2), quote(speed_limit), "
                     "quote(course), quote(theta), quote(rho), quote(distance), quote(rec_navaid) FROM procedure_legs");
        QCOMPARE(legs.size(), 1);
        QStringList got;
        for (const QVariant& value : legs.first())
            got << value.toString();
        QCOMPARE(got.join(QLatin1Char('|')), expected);
    }

    void emptyAirportsImportsNothing()
    {
        const QString folder = cifpFolder({{"EDDF.dat", {leg("SID", 10, "TOBAK1A", "RW25C", "FIX10")}}});
        const QString db = freshDb();
        // A leftover procedure shows that the import clears old data even when no airport can
        // match. Finding nothing to import counts as success.
        exec(db, {"INSERT INTO procedures (name) VALUES ('OLD')"});
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QVERIFY(builder.importXPlaneCifp(db, folder));
        QCOMPARE(finished.takeFirst(), QVariantList({"procedures", true}));
        QCOMPARE(count(db, "procedures"), 0);
        QCOMPARE(count(db, "procedure_legs"), 0);
    }

    void progressEvery500Files()
    {
        QMap<QString, QList<QByteArray>> files;
        QStringList airports;
        for (int i = 0; i < 1001; ++i) {
            // Zero padding makes name order equal numeric order, so the file for i = 999 is the
            // 1000th of 1001. Unpadded, "A1000" would sort ahead of "A999" and shift that
            // position.
            const QString icao = QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'));
            files.insert(icao + ".dat", {leg("SID", 10, "P1", "RW01", "F1")});
            if (i != 999)
                airports << icao;
        }
        const QString folder = cifpFolder(files);
        // The airports are inserted below as one batch instead of through freshDb, which would
        // call exec a thousand times.
        const QString db = freshDb();
        {
            QStringList inserts;
            for (const QString& icao : airports)
                inserts << QStringLiteral("INSERT INTO airports (icao) VALUES ('%1')").arg(icao);
            QVERIFY(exec(db, inserts));
        }
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importXPlaneCifp(db, folder));
        // File 1000 is A0999, whose airport is missing: it is skipped before any report.
        QCOMPARE(progress.count(), 1);
        // The arguments are the table, the files handled so far and the total. The total is 1001,
        // so it includes the file whose airport is missing.
        QCOMPARE(progress.at(0), QVariantList({"procedures", 500, 1001}));
        QCOMPARE(count(db, "procedures"), 1000);
    }

    void legacyLegsTableReplaced()
    {
        // Bypasses freshDb because the old table has to exist before createSchema runs. Its layout
        // has altitude1 and a single fix_type, where the current one has altitude and fix_type1 to
        // fix_type3.
        const QString db = m_dir.filePath(QStringLiteral("legacy%1.db").arg(++m_serial));
        QVERIFY(exec(db, {"CREATE TABLE procedure_legs (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, "
                          "proc_name TEXT, proc_type TEXT, runway TEXT, transition TEXT, seq INTEGER, fix_ident TEXT, "
                          "fix_region TEXT, fix_type INTEGER, leg_type INTEGER, course REAL, dist_or_time REAL, "
                          "altitude1 REAL, altitude2 REAL, speed_limit REAL, alt_descriptor INTEGER, "
                          "turn_direction INTEGER, flyover INTEGER, lat REAL DEFAULT 0, lon REAL DEFAULT 0)",
                          "INSERT INTO procedure_legs (proc_name) VALUES ('OLD')"}));
        DatabaseBuilder builder;
        builder.createSchema(db);
        exec(db, {"INSERT INTO airports (icao) VALUES ('EDDF')"});
        QVERIFY(builder.importXPlaneCifp(db, cifpFolder({{"EDDF.dat", {leg("SID", 10, "S1", "RW07", "F1")}}})));
        // Checks one column found only in the new layout and one found only in the old, so adding
        // columns to the old table would not pass. The OLD row must be gone too, and the lookup
        // index has to exist on the replacement, since SQLite drops indexes along with their
        // table.
        QVERIFY(columns(db, "procedure_legs").contains("fix_type1"));
        QVERIFY(!columns(db, "procedure_legs").contains("altitude1"));
        QCOMPARE(rows(db, "SELECT proc_name, fix_ident FROM procedure_legs"), QList<QVariantList>({{"S1", "F1"}}));
        QVERIFY(rows(db, "SELECT name FROM sqlite_master WHERE name='idx_proc_legs_lookup'").size() == 1);
    }

    void missingFolderChangesNothing()
    {
        const QString db = freshDb({"EDDF"});
        DatabaseBuilder builder;
        QVERIFY(builder.importXPlaneCifp(db, cifpFolder({{"EDDF.dat", {leg("SID", 10, "S1", "RW07", "F1")}}})));
        // Created after the first, successful import, so the first recorded signal belongs to the
        // failing call.
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        // The folder has to be checked before anything is deleted: the counts below still show the
        // one procedure and leg from the first import. The failure is signalled as well as
        // returned.
        QVERIFY(!builder.importXPlaneCifp(db, m_dir.filePath("noSuchFolder")));
        QCOMPARE(finished.takeFirst(), QVariantList({"procedures", false}));
        QCOMPARE(count(db, "procedures"), 1);
        QCOMPARE(count(db, "procedure_legs"), 1);
    }

    void failedImportKeepsOldProcedures()
    {
        const QString db = freshDb({"EDDF"});
        DatabaseBuilder builder;
        QVERIFY(builder.importXPlaneCifp(db, cifpFolder({{"EDDF.dat", {leg("SID", 10, "OLD1", "RW07", "F1")}}})));
        // Two legs under a new name, against one under OLD1, let both the names and the counts
        // tell which import is in the tables.
        const QString folder = cifpFolder({{"EDDF.dat", {leg("SID", 10, "NEW1", "RW07", "F1"),
                                                         leg("SID", 20, "NEW1", "RW07", "F2")}}});

        // Another reader holds the file while the import runs, so its commit cannot take the
        // write lock; everything the import did must be rolled back.
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        {
            // A separate named connection is needed because locks in SQLite are held per
            // connection. The inner scope destroys the reader and its query before removeDatabase,
            // which Qt requires to avoid a connection still in use.
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            reader.setDatabaseName(db);
            reader.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(reader.open());
            QSqlQuery hold(reader);
            // BEGIN alone takes no lock; the read lock comes with the first row fetched by next().
            // The open transaction then keeps it until COMMIT, whatever happens to the query.
            QVERIFY(hold.exec(QStringLiteral("BEGIN")));
            QVERIFY(hold.exec(QStringLiteral("SELECT name FROM procedures")));
            QVERIFY(hold.next());
            QVERIFY(!builder.importXPlaneCifp(db, folder));
            // The query is reset first because a SELECT still in progress would keep its read lock
            // past the COMMIT.
            hold.finish();
            QSqlQuery(reader).exec(QStringLiteral("COMMIT"));
            reader.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        QCOMPARE(finished.takeFirst(), QVariantList({"procedures", false}));
        QCOMPARE(rows(db, "SELECT name FROM procedures"), QList<QVariantList>({{"OLD1"}}));
        QCOMPARE(rows(db, "SELECT proc_name, fix_ident FROM procedure_legs"),
                 QList<QVariantList>({{"OLD1", "F1"}}));

        // Once the file is free again the same import goes through.
        QVERIFY(builder.importXPlaneCifp(db, folder));
        // Two legs means that NEW1 replaced OLD1; had the old leg stayed, there would be three.
        // The same builder is reused, so a failed import must not leave it unable to run again.
        QCOMPARE(count(db, "procedure_legs"), 2);
    }
};

// Provides a main() with a QCoreApplication, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_XPlaneCifpImport)
#include "tst_xplanecifpimport.moc"
