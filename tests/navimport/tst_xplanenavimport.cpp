/*
 * Runs the imports of DatabaseBuilder from end to end: a test writes a small data file to a
 * temporary directory, imports it into an SQLite file and reads the tables back with SQL. Signals
 * are watched through QSignalSpy, since the imports differ in whether they announce their end.
 * Airway files name the ends of a segment without giving coordinates, so navaids and fixes must be
 * imported into the same database first.
 */
#include "navimport/bulkstatement.h"
#include "navimport/databasebuilder.h"

#include "navdbtestutil.h"
#include "support/testenv.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using navdbtest::columns;
using navdbtest::count;
using navdbtest::exec;
using navdbtest::rows;
using navdbtest::value;

class tst_XPlaneNavImport : public QObject
{
    Q_OBJECT
private:
    // Holds all databases and data files. QTemporaryDir removes the directory when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    // Counts databases and data files together, so each call gives a new path: nav1.db may be
    // followed by data2.dat. No test thus meets rows another one wrote.
    int m_serial = 0;

    // Only makes up a path. The file itself comes into being when an import opens the database.
    QString freshDb() { return m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial)); }
    QString write(const QByteArray& content)
    {
        return TestEnv::writeFile(m_dir.filePath(QStringLiteral("data%1.dat").arg(++m_serial)), content);
    }

    // Navaids and fixes of the airway cases: namesakes far apart, one ident in two regions, an
    // NDB and a VOR sharing an ident.
    QString airwayDatabase()
    {
        const QString db = freshDb();
        DatabaseBuilder builder;
        // The order of the rows matters. The XYZ at 10, 10 stands before the one at 50.2, 8.2 in
        // the same region, so neither the first match nor the region alone finds the near one. FF
        // exists as an NDB (row code 2) and as a VOR (row code 3).
        const QString nav = write("I\n1150 Version\n"
                                  "3 50.1 8.1 0 11480 130 1.0 FFM ENRT ED FRANKFURT VOR\n"
                                  "3 40.0 -100.0 0 11480 130 1.0 FFM ENRT K1 OTHER FFM\n"
                                  "3 10.0 10.0 0 11300 130 1.0 XYZ ENRT ED FAR XYZ\n"
                                  "3 50.2 8.2 0 11300 130 1.0 XYZ ENRT ED NEAR XYZ\n"
                                  "3 30.0 30.0 0 11300 130 1.0 ONLY ENRT LF ONLY VOR\n"
                                  "2 51.0 9.0 0 350 50 0.0 FF ENRT ED FF NDB\n"
                                  "3 52.0 10.0 0 11500 130 1.0 FF ENRT ED FF VOR\n"
                                  "99\n");
        // Again the wrong namesake tends to come first: ABC in region YM before ED, TWO in K6
        // before XX, and ZERO at 0, 0 before the usable one at 60, 60.
        const QString fix = write("I\n1101 Version - data cycle 2401\n"
                                  "-30.0 150.0 ABC ENRT YM\n"
                                  "50.0 8.0 ABC ENRT ED\n"
                                  "0.5 0.5 DUP ENRT XX\n"
                                  "40.0 -70.0 DUP ENRT K6\n"
                                  "41.0 -71.0 TWO ENRT K6\n"
                                  "1.0 1.0 TWO ENRT XX\n"
                                  "0.0 0.0 ZERO ENRT XX\n"
                                  "60.0 60.0 ZERO ENRT XX\n"
                                  "99\n");
        // Airway types 2 and 3 are looked up among the navaids and type 11 among the waypoints, so
        // both tables have to be filled before an airway import.
        builder.importXPlaneNavData(db, nav);
        builder.importXPlaneWaypoints(db, fix);
        return db;
    }

private Q_SLOTS:
    // Ten rows go in and five come out. Dropped are the row of nine fields, the glide slope, code
    // 11 and the row with an unreadable latitude, each without making the import fail.
    void navaids()
    {
        const QString db = freshDb();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        // The lines end in CR LF, so the carriage return must harm neither the version line, the
        // end mark nor the last field of a row.
        const QString file = write("I\r\n1150 Version - data cycle 2401\r\n"
                                   "3  47.435 -122.309 354 11680 130 19.0 SEA ENRT K1 SEATTLE VORTAC\r\n"
                                   "3 47.4 -122.3 354 11680 130 19.0 NINE ENRT\r\n"
                                   "2 47.5 -122.4 0 362 50 0.0 BF ENRT K1 NOLLA NDB\r\n"
                                   "4 47.6 -122.5 0 11030 18 180.0 ISEA KSEA K1 16L ILS-cat-I\r\n"
                                   "6 47.6 -122.5 0 11030 10 300180.0 ISEA KSEA K1 16L GS\r\n"
                                   "11 47.7 -122.6 0 11680 130 0.0 SEA ENRT K1 SEATTLE DME\r\n"
                                   "12 47.7 -122.6 0 11680 130 0.0 SEB ENRT K1 DME\r\n"
                                   "13 47.7 -122.6 0 11680 130 0.0 SEC ENRT K1 DME\r\n"
                                   "3 abc -122.0 0 11000 40 0.0 BAD ENRT K2 BAD VOR\r\n"
                                   "99\r\n");
        QVERIFY(builder.importXPlaneNavData(db, file));
        QCOMPARE(rows(db, "SELECT ident, type, lat, lon, freq, range_nm, airport_icao FROM navaids ORDER BY id"),
                 // VHF aids in MHz from the file's 10 kHz units, NDBs in kHz as written.
                 QList<QVariantList>({{"SEA", "VOR", 47.435, -122.309, 116.8, 130.0, "K1"},
                                      {"BF", "NDB", 47.5, -122.4, 362.0, 50.0, "K1"},
                                      {"ISEA", "ILS", 47.6, -122.5, 110.3, 18.0, "KSEA"},
                                      // Code 11 is no row kind of the file; DMEs are 12 and 13.
                                      {"SEB", "DME", 47.7, -122.6, 116.8, 130.0, "K1"},
                                      // A row whose latitude is no number is refused.
                                      {"SEC", "DME", 47.7, -122.6, 116.8, 130.0, "K1"}}));
        // takeFirst() also empties the spy, so later checks see only the signals of later imports.
        QCOMPARE(finished.takeFirst(), QVariantList({"navaids", true}));
        // Progress is reported for long files only; a handful of rows gives none.
        QCOMPARE(progress.count(), 0);

        // A new import replaces every row.
        QVERIFY(builder.importXPlaneNavData(db, write("3 1 2 0 11000 40 0.0 ONE ENRT K2 ONE VOR\n")));
        // That file had neither header nor end mark. Its rows are read in the layout with regions,
        // and the end of the file is enough to finish.
        QCOMPARE(rows(db, "SELECT ident FROM navaids"), QList<QVariantList>({{"ONE"}}));

        // A missing file leaves the table as it is.
        QVERIFY(!builder.importXPlaneNavData(db, m_dir.filePath("missing.dat")));
        // The spy holds two signals by now, true from the second import and false from this one,
        // so the last has to be taken.
        QCOMPARE(finished.takeLast(), QVariantList({"navaids", false}));
        QCOMPARE(count(db, "navaids"), 1);
    }

    // One row of each kind in the layouts X-Plane publishes (810 without the region column, 1100
    // and 1200 with it, and a file without the header lines): the navaid it gives and the runway
    // link it gives, read back from the database.
    void navaidRowKinds_data()
    {
        QTest::addColumn<QByteArray>("version"); // empty: the file starts with its rows
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QVariantList>("navaid"); // ident, type, lat, lon, MHz (kHz for NDBs), range, airport
        QTest::addColumn<QVariantList>("ils");    // airport, runway, ident, MHz, true course

        // Stands for no row expected, in either of the two result columns.
        const QVariantList none;
        for (const QByteArray version : {"1100", "1200"}) {
            // Adds the version to the tag, as in "VOR, 1100", so that the rows of both passes have
            // different names. The return type is spelled out because deduction would drop the
            // reference, and a QTestData cannot be copied.
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow((QByteArray(name) + ", " + version).constData());
            };
            row("VOR") << version << QByteArray(" 3  50.05300000    8.63700000    300 11490 130     1.000 FFM  ENRT ED FRANKFURT VOR/DME")
                       << QVariantList{"FFM", "VOR", 50.053, 8.637, 114.9, 130.0, "ED"} << none;
            row("DME of a VOR") << version
                                << QByteArray("12  50.05300000    8.63700000    300 11490 130     0.000 FFM  ENRT ED FRANKFURT VOR/DME DME")
                                << QVariantList{"FFM", "DME", 50.053, 8.637, 114.9, 130.0, "ED"} << none;
            // A DME paired with an ILS gives a navaid under its region but no runway link,
            // although the line names airport and runway.
            row("DME of an ILS") << version
                                 << QByteArray("12  50.03700000    8.53400000    364 11075  18     0.200 IFNW EDDF ED 25C DME-ILS")
                                 << QVariantList{"IFNW", "DME", 50.037, 8.534, 110.75, 18.0, "ED"} << none;
            row("DME alone") << version
                             << QByteArray("13  49.80000000    9.10000000   1200 11560  40     0.000 TAU  ENRT ED TAUNUS DME")
                             << QVariantList{"TAU", "DME", 49.8, 9.1, 115.6, 40.0, "ED"} << none;
            // 248° magnetic times 360 before the true bearing, as from the 1150 layout on.
            row("localizer without glide slope")
                << version << QByteArray(" 5  50.04100000    8.52900000    364 10955  18 89529.530 IFSW EDDF ED 25L LOC")
                << QVariantList{"IFSW", "ILS", 50.041, 8.529, 109.55, 18.0, "EDDF"}
                << QVariantList{"EDDF", "25L", "IFSW", 109.55, 249.53};
            row("LDA") << version << QByteArray(" 5  50.04100000    8.52900000    364 10955  18 89529.530 IFSW EDDF ED 25L LDA")
                       << QVariantList{"IFSW", "ILS", 50.041, 8.529, 109.55, 18.0, "EDDF"}
                       << QVariantList{"EDDF", "25L", "IFSW", 109.55, 249.53};
            // A glide slope gives a link but no navaid. Its course is packed differently from a
            // localizer's: 300249.530 less 300000 is 249.53, whereas taking off multiples of 360
            // would leave 9.53.
            row("glide slope") << version
                               << QByteArray(" 6  50.03000000    8.55000000    364 11075  10 300249.530 IFNW EDDF ED 25C GS")
                               << none << QVariantList{"EDDF", "25C", "IFNW", 110.75, 249.53};
            // Markers are left out of both tables; this one has neither a frequency nor an ident
            // of its own.
            row("outer marker") << version
                                << QByteArray(" 7  50.06000000    8.70000000    364     0   0 249.530 ---- EDDF ED 25C OM")
                                << none << none;
            row("code 11") << version << QByteArray("11  49.80000000    9.10000000   1200 11560  40     0.000 TAU  ENRT ED TAUNUS DME")
                           << none << none;
        }
        // The 810 layout has no region, so every navaid here except an ILS has an empty airport.
        // Its rows are also a field shorter, which moves the runway to the place where the other
        // layout has the region.
        const QByteArray v810 = "810";
        QTest::newRow("VOR, 810") << v810 << QByteArray("3  50.05300000  008.63700000    300 11490 130    1.0 FFM  FRANKFURT VOR-DME")
                                  << QVariantList{"FFM", "VOR", 50.053, 8.637, 114.9, 130.0, ""} << none;
        QTest::newRow("NDB of a one-word name, 810")
            << v810 << QByteArray("2  50.10000000  008.40000000    300   415  50    0.0 ROD  RODEN")
            << QVariantList{"ROD", "NDB", 50.1, 8.4, 415.0, 50.0, ""} << none;
        QTest::newRow("DME of a VOR, 810")
            << v810 << QByteArray("12  50.05300000  008.63700000    300 11490 130    0.0 FFM  FRANKFURT VOR-DME DME")
            << QVariantList{"FFM", "DME", 50.053, 8.637, 114.9, 130.0, ""} << none;
        QTest::newRow("DME of an ILS, 810") << v810
                                            << QByteArray("12  50.03700000  008.53400000    364 11075  18      0.200 IFNW EDDF 25C DME-ILS")
                                            << QVariantList{"IFNW", "DME", 50.037, 8.534, 110.75, 18.0, ""} << none;
        QTest::newRow("DME alone, 810") << v810 << QByteArray("13  49.80000000  009.10000000   1200 11560  40    0.0 TAU  TAUNUS DME")
                                        << QVariantList{"TAU", "DME", 49.8, 9.1, 115.6, 40.0, ""} << none;
        // The course is written plainly in this layout. 249.530 is below 360 already, so nothing
        // is taken off.
        QTest::newRow("ILS, 810") << v810 << QByteArray("4  50.04100000  008.52900000    364 11075  18     249.530 IFNW EDDF 25C ILS-cat-III")
                                  << QVariantList{"IFNW", "ILS", 50.041, 8.529, 110.75, 18.0, "EDDF"}
                                  << QVariantList{"EDDF", "25C", "IFNW", 110.75, 249.53};
        QTest::newRow("localizer without glide slope, 810")
            << v810 << QByteArray("5  50.04100000  008.52900000    364 10955  18     249.530 IFSW EDDF 25L LOC")
            << QVariantList{"IFSW", "ILS", 50.041, 8.529, 109.55, 18.0, "EDDF"}
            << QVariantList{"EDDF", "25L", "IFSW", 109.55, 249.53};
        // Even in the 810 layout a glide slope has a number in front of the course, so the
        // thousands must be removed here too.
        QTest::newRow("glide slope, 810") << v810 << QByteArray("6  50.03000000  008.55000000    364 11075  10  300249.530 IFNW EDDF 25C GS")
                                          << none << QVariantList{"EDDF", "25C", "IFNW", 110.75, 249.53};
        // Without a version line the layout with regions is assumed: ZM is taken as the region and
        // no part of the name.
        QTest::newRow("DME alone, no header")
            << QByteArray() << QByteArray("13  46.250000000  102.800000000     6004    11560    40      0.000  ARV ENRT ZM ARVAI DME")
            << QVariantList{"ARV", "DME", 46.25, 102.8, 115.6, 40.0, "ZM"} << none;
    }
    void navaidRowKinds()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, line);
        QFETCH(QVariantList, navaid);
        QFETCH(QVariantList, ils);
        // An empty version leaves out the header altogether, so the file begins with the row
        // itself.
        const QByteArray header =
            version.isEmpty() ? QByteArray() : "I\n" + version + " Version - data cycle 2401, build 20240101\n\n";
        const QString db = freshDb();
        QVERIFY(DatabaseBuilder().importXPlaneNavData(db, write(header + line + "\n99\n")));
        const auto navaids = rows(db, "SELECT ident, type, lat, lon, freq, range_nm, airport_icao FROM navaids");
        // Compares the whole table, so a row too many fails the test as surely as a missing one.
        QCOMPARE(navaids, navaid.isEmpty() ? QList<QVariantList>() : QList<QVariantList>{navaid});
        // Taking the multiples off a course leaves binary rounding noise. SQL rounds to three
        // decimals, as many as the file writes, so that the value can be compared with 249.53.
        const auto links = rows(db, "SELECT airport_icao, runway, ident, freq, round(course, 3) FROM runway_ils");
        QCOMPARE(links, ils.isEmpty() ? QList<QVariantList>() : QList<QVariantList>{ils});
    }

    void fixes()
    {
        const QString db = freshDb();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        // Three fields, latitude, longitude and ident, are enough for a fix, as DEF shows. The
        // line with two is skipped, and the import still succeeds.
        QVERIFY(builder.importXPlaneWaypoints(db, write("I\n1101 Version - data cycle 2401, build 20240101\n\n"
                                                        "50.0 8.0 ABC ENRT ED 2\n"
                                                        " 51.5   9.5   DEF\n"
                                                        "52.0 10.0\n"
                                                        "99\n")));
        QCOMPARE(rows(db, "SELECT ident, lat, lon, type FROM waypoints ORDER BY id"),
                 QList<QVariantList>({{"ABC", 50.0, 8.0, "FIX"}, {"DEF", 51.5, 9.5, "FIX"}}));
        QCOMPARE(finished.takeFirst(), QVariantList({"waypoints", true}));

        QVERIFY(!builder.importXPlaneWaypoints(db, m_dir.filePath("missing.dat")));
        // Unlike the airway import, this one does announce a failure. The two fixes already stored
        // stay.
        QCOMPARE(finished.takeFirst(), QVariantList({"waypoints", false}));
        QCOMPARE(count(db, "waypoints"), 2);
    }

    // Each row is one segment and the coordinates expected for its ends, in the order from and to.
    // The finder goes by type code and ident, prefers the region written on the line, and settles
    // remaining doubts by distance.
    void airwayEnds_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QVariantList>("ends");
        // ONLY exists in region LF but the line says ED. With no match in its region the ident is
        // accepted from another one.
        QTest::newRow("fix to VOR known only in another region")
            << QByteArray("ABC ED 11 ONLY ED 3 N 2 180 460 UL1") << QVariantList({50.0, 8.0, 30.0, 30.0});
        QTest::newRow("namesake fix far away is passed over")
            << QByteArray("ABC ED 11 FFM ED 3 N 2 180 460 UL2") << QVariantList({50.0, 8.0, 50.1, 8.1});
        // The region leaves two candidates, so nearness to ABC at 50, 8 decides: 50.2, 8.2 wins
        // over 10, 10.
        QTest::newRow("namesake VOR of the same region far away is passed over")
            << QByteArray("ABC ED 11 XYZ ED 3 N 2 180 460 UL3") << QVariantList({50.0, 8.0, 50.2, 8.2});
        // The FFM at 50.1, 8.1 is next to ABC, but the line says K1. A match in the stated region
        // beats the nearer station.
        QTest::newRow("region first, even when the other region lies nearer")
            << QByteArray("ABC ED 11 FFM K1 3 N 2 180 460 UL4") << QVariantList({50.0, 8.0, 40.0, -100.0});
        // Both idents occur twice. The pair at 0.5, 0.5 and 1, 1 lies closer together than the one
        // near 40, -70 and is also in the region given.
        QTest::newRow("both ends with namesakes: the nearest pair")
            << QByteArray("DUP XX 11 TWO XX 11 N 1 0 180 V5") << QVariantList({0.5, 0.5, 1.0, 1.0});
        QTest::newRow("NDB by type code") << QByteArray("FF ED 2 ABC ED 11 N 1 0 180 V6")
                                          << QVariantList({51.0, 9.0, 50.0, 8.0});
        QTest::newRow("VOR by type code") << QByteArray("FF ED 3 ABC ED 11 N 1 0 180 V7")
                                          << QVariantList({52.0, 10.0, 50.0, 8.0});
        // A position of exactly 0, 0 counts as none, so the other ZERO at 60, 60 is used in spite
        // of its distance.
        QTest::newRow("a fix at 0, 0 is no position") << QByteArray("ZERO XX 11 ABC ED 11 N 1 0 180 V8")
                                                      << QVariantList({60.0, 60.0, 50.0, 8.0});
        // A segment with an end that no record locates is not written (no row expected).
        QTest::newRow("first end only") << QByteArray("FFM ED 3 NONE ED 11 N 1 0 180 V9") << QVariantList();
        QTest::newRow("second end only") << QByteArray("NONE ED 11 FFM ED 3 N 1 0 180 V9") << QVariantList();
        // FFM would be found, but type 1 at the first end is neither a navaid nor a fix code. One
        // unlocated end is enough to drop the segment.
        QTest::newRow("other type codes are not looked up")
            << QByteArray("ABC ED 1 FFM ED 3 N 1 0 180 V10") << QVariantList();
    }
    void airwayEnds()
    {
        QFETCH(QByteArray, line);
        QFETCH(QVariantList, ends);
        const QString db = airwayDatabase();
        DatabaseBuilder builder;
        // ignoreMessage also fails the test when the message does not appear, so this checks the
        // counts. The text must match to the letter, including the blanks that debug streaming
        // puts around each number.
        QTest::ignoreMessage(QtInfoMsg, ends.isEmpty()
                                            ? "importXPlaneAirways: imported 0 airway segments ( 1 skipped, no coords)"
                                            : "importXPlaneAirways: imported 1 airway segments ( 0 skipped, no coords)");
        // A skipped segment is no failure: the import returns true even when its table ends up
        // empty.
        QVERIFY(builder.importXPlaneAirways(db, write("I\n1100 Version\n\n" + line + "\n99\n")));
        QCOMPARE(rows(db, "SELECT from_lat, from_lon, to_lat, to_lon FROM airways"),
                 ends.isEmpty() ? QList<QVariantList>() : QList<QVariantList>({ends}));
    }

    // Long files report how far the reader is under the stage's name, and stop when asked to,
    // keeping the rows the table had.
    void longFiles_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("table");
        QTest::newRow("navaids") << "navaids" << "navaids";
        QTest::newRow("fixes") << "waypoints" << "waypoints";
        QTest::newRow("airways") << "airways" << "airways";
    }
    void longFiles()
    {
        QFETCH(QString, stage);
        QFETCH(QString, table);
        // Enough rows for the reader to report at least twice; the short files of the other tests
        // give no report at all.
        const int rowCount = 25000;
        // Airway files need three lines ahead of the rows, hence the additional newline. The other
        // two kinds begin their rows right after the version line.
        QByteArray content = stage == QLatin1String("navaids")     ? "I\n1150 Version\n"
                             : stage == QLatin1String("waypoints") ? "I\n1101 Version\n"
                                                                   : "I\n1100 Version\n\n";
        // The running number keeps idents or airway names apart, so every row counts and the table
        // must end up with exactly rowCount rows.
        for (int i = 0; i < rowCount; ++i) {
            const QByteArray n = QByteArray::number(i);
            if (stage == QLatin1String("navaids"))
                content += "3 50.1 8.1 0 11480 130 1.0 V" + n + " ENRT ED NAME " + n + " VOR\n";
            else if (stage == QLatin1String("waypoints"))
                content += "50.0 8.0 F" + n + " ENRT ED\n";
            else
                content += "ABC ED 11 FFM ED 3 N 1 0 180 A" + n + "\n";
        }
        content += "99\n";
        const QString file = write(content);
        // Airway rows are dropped unless ABC and FFM can be located, so that stage needs a
        // database with navaids and fixes in it.
        const QString db = stage == QLatin1String("airways") ? airwayDatabase() : freshDb();
        DatabaseBuilder builder;
        // Picks the import for the stage, so that the finished run and the cancelled one below
        // make the very same call.
        const auto run = [&] {
            if (stage == QLatin1String("navaids"))
                return builder.importXPlaneNavData(db, file);
            if (stage == QLatin1String("waypoints"))
                return builder.importXPlaneWaypoints(db, file);
            return builder.importXPlaneAirways(db, file);
        };
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(run());
        QCOMPARE(count(db, table), rowCount);
        QVERIFY(progress.count() >= 2);
        int last = 0;
        // A report holds the stage, how far the reader is and the total. The position may repeat
        // but must not go back or pass the total.
        for (const QVariantList& report : progress) {
            QCOMPARE(report.at(0).toString(), stage);
            QVERIFY(report.at(1).toInt() >= last);
            QVERIFY(report.at(1).toInt() <= report.at(2).toInt());
            last = report.at(1).toInt();
        }

        // The flag is set before the import starts. The run must return false and leave the 25000
        // rows of the first run, so the old rows may not be given up until the new ones are
        // complete.
        std::atomic_bool stop{true};
        builder.setCancelFlag(&stop);
        QVERIFY(!run());
        QCOMPARE(count(db, table), rowCount);
    }

    void airwayRows()
    {
        const QString db = airwayDatabase();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        // The first three lines are skipped unread. Here the third is a good segment instead of
        // the usual blank line, so DROPPED must not appear. Of the others, V3 has no end that can
        // be located and the row of ten fields has no name.
        const QString file = write("I\n1100 Version\n"
                                   "ABC ED 11 FFM ED 3 N 2 180 460 DROPPED\n"
                                   "ABC\tED\t11\tFFM\tED\t3\tF\t2\t180\t460\tUL1-UM2\r\n"
                                   "ABC ED 11 FFM ED 3 B 1 0 180 V1\n"
                                   "ABC ED 11 FFM ED 3 N 3 0 180 V2\n"
                                   "NOPE ED 11 NADA ED 11 N 1 0 180 V3\n"
                                   "ABC ED 11 FFM ED 3 N 1 0 180\n"
                                   "99\n");
        QVERIFY(builder.importXPlaneAirways(db, file));
        // The base and top columns are flight levels, kept as such.
        QCOMPARE(rows(db, "SELECT name, level, direction, from_ident, to_ident, from_waypoint_id, to_waypoint_id, "
                          "distance, min_alt, max_alt FROM airways ORDER BY id"),
                 QList<QVariantList>({{"UL1-UM2", "HIGH", "F", "ABC", "FFM", 0, 0, 0.0, "FL180", "FL460"},
                                      {"V1", "LOW", "B", "ABC", "FFM", 0, 0, 0.0, "FL0", "FL180"},
                                      {"V2", "HIGH", "B", "ABC", "FFM", 0, 0, 0.0, "FL0", "FL180"}}));
        // The airway import sends no finished signal even on success, so a caller has to go by the
        // return value.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(progress.count(), 0);

        // Re-import replaces; a missing file changes nothing and says nothing.
        QVERIFY(builder.importXPlaneAirways(db, write("\n\n\nABC ED 11 FFM ED 3 N 1 0 180 V9\n")));
        // Three empty lines serve as a header just as well, since their contents are not looked
        // at.
        QCOMPARE(rows(db, "SELECT name FROM airways"), QList<QVariantList>({{"V9"}}));
        QVERIFY(!builder.importXPlaneAirways(db, m_dir.filePath("missing.dat")));
        QCOMPARE(count(db, "airways"), 1);
        QCOMPARE(finished.count(), 0);
    }

    // Navaid, fix and airway files in the layouts X-Plane publishes, rows sorted by their first
    // ident as there. Airway V1 runs PONEE, DUPAA, DUPBB, ZEDDY; DUPAA and DUPBB have namesakes
    // that lie nearer each other than the true ones, and GHOST and NOWHR are in no file.
    void publishedAirwayFiles_data()
    {
        // Selects one of the two ways BulkStatement has of passing values. Both must give the same
        // airways, so all that follows is shared.
        QTest::addColumn<bool>("direct");
        QTest::newRow("read straight from SQLite") << true;
        QTest::newRow("read through QSqlQuery") << false;
    }
    void publishedAirwayFiles()
    {
        QFETCH(bool, direct);
        BulkStatement::setDirectBindingEnabled(direct);
        // The switch is static and would stay off for later tests. The guard sets it back even
        // when a failed QCOMPARE or QVERIFY leaves the function early.
        const auto restore = qScopeGuard([] { BulkStatement::setDirectBindingEnabled(true); });
        const QString db = freshDb();
        DatabaseBuilder builder;
        // XPLANE_FIXTURE_DIR is a string literal set by the build; the compiler joins it with the
        // slash.
        const QString dir = QStringLiteral(XPLANE_FIXTURE_DIR "/");
        QVERIFY(builder.importXPlaneNavData(db, dir + "earth_nav.dat"));
        QVERIFY(builder.importXPlaneWaypoints(db, dir + "earth_fix.dat"));
        QTest::ignoreMessage(QtInfoMsg, "importXPlaneAirways: imported 5 airway segments ( 2 skipped, no coords)");
        QVERIFY(builder.importXPlaneAirways(db, dir + "earth_awy.dat"));
        // Rows keep the file's order, by first ident, so DUPAA to DUPBB comes before PONEE to
        // DUPAA. The nearest pair of namesakes would be wrong there; the ends at 40, -98 and 40,
        // -96 can only be told from the other segments of V1.
        QCOMPARE(rows(db, "SELECT name, level, direction, from_ident, from_lat, from_lon, to_ident, to_lat, to_lon "
                          "FROM airways ORDER BY id"),
                 QList<QVariantList>({{"V44", "LOW", "B", "CROSS", 41.0, -97.0, "NB", 41.5, -97.0},
                                      {"V1", "LOW", "B", "DUPAA", 40.0, -98.0, "DUPBB", 40.0, -96.0},
                                      {"V1", "LOW", "B", "DUPBB", 40.0, -96.0, "ZEDDY", 40.0, -94.0},
                                      {"V1", "LOW", "B", "PONEE", 40.0, -100.0, "DUPAA", 40.0, -98.0},
                                      {"J5", "HIGH", "F", "ZEDDY", 40.0, -94.0, "VEE", 40.0, -92.0}}));
    }

    void airwayColumnsAddedToOlderTable()
    {
        const QString db = freshDb();
        // A table with five columns and no place for idents or coordinates. The import has to
        // extend it before it can write its rows.
        QVERIFY(exec(db, {"CREATE TABLE airways (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, level TEXT, "
                          "from_waypoint_id INTEGER, to_waypoint_id INTEGER)"}));
        DatabaseBuilder builder;
        QVERIFY(builder.importXPlaneWaypoints(db, write("50.0 8.0 ABC\n51.0 9.0 DEF\n")));
        // Here the second line is just a number: the airway import needs the three lines but no
        // proper version text.
        QVERIFY(builder.importXPlaneAirways(db, write("I\n1100\n\nABC ED 11 DEF ED 11 F 1 0 180 T1\n")));
        // The five old columns keep their places and the ten new ones follow, because SQLite can
        // only add a column at the end.
        QCOMPARE(columns(db, "airways"),
                 QStringList({"id", "name", "level", "from_waypoint_id", "to_waypoint_id", "from_lat", "from_lon",
                              "to_lat", "to_lon", "from_ident", "to_ident", "distance", "direction", "min_alt",
                              "max_alt"}));
        QCOMPARE(rows(db, "SELECT from_ident, from_lat, from_lon, to_ident, to_lat, to_lon, direction FROM airways"),
                 QList<QVariantList>({{"ABC", 50.0, 8.0, "DEF", 51.0, 9.0, "F"}}));
    }

    void aptMeta()
    {
        const QString db = freshDb();
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        // EDDF has all the fields. EDDM stops before the transition altitude and gets 0 and an
        // empty level, EDDK lacks only the level. EDDS ends before the runway length and is
        // refused. EDDH comes twice, and the later line is the one that stays.
        QByteArray content = "I\n1000 Version\n"
                             "EDDF ED 50.03 8.56 364 large 13123 x 5000 FL70\n"
                             "EDDM ED 48.35 11.78 1487 large 13123 x\n"
                             "EDDK ED 50.8 7.1 302 medium 12516 x 5000\n"
                             "EDDS ED 48.7 9.2 1276 medium\n"
                             "EDDH ED 53.6 10.0 53 large long x 5000 FL70\n"
                             "EDDH ED 53.63 9.99 53 large 10663 x 6000 FL80\n";
        // Ten thousand rows of seven fields, the shortest form accepted, ending with the runway
        // length. They bring the count past both points at which progress is reported.
        for (int i = 0; i < 10000; ++i)
            content += QByteArray("X") + QByteArray::number(i) + " XX 1 1 0 small 1000\n";
        content += "99\n";
        QVERIFY(builder.importAptMeta(db, write(content)));
        QCOMPARE(rows(db, "SELECT icao, region, lat, lon, elevation, type, longest_rwy, trans_alt, trans_level "
                          "FROM aptmeta WHERE icao LIKE 'EDD%' ORDER BY icao"),
                 QList<QVariantList>({{"EDDF", "ED", 50.03, 8.56, 364, "large", 13123, 5000, "FL70"},
                                      {"EDDH", "ED", 53.63, 9.99, 53, "large", 10663, 6000, "FL80"},
                                      {"EDDK", "ED", 50.8, 7.1, 302, "medium", 12516, 5000, ""},
                                      {"EDDM", "ED", 48.35, 11.78, 1487, "large", 13123, 0, ""}}));
        // The 10000 generated airports and the four listed above; EDDH counts once and EDDS not at
        // all.
        QCOMPARE(count(db, "aptmeta"), 10004);
        // Reports come after every 5000 rows, so 10004 rows give two. The total is sent as 0,
        // unlike in the other imports, so a receiver must not divide by it.
        QCOMPARE(progress.count(), 2);
        QCOMPARE(progress.at(0), QVariantList({"aptmeta", 5000, 0}));
        QCOMPARE(progress.at(1), QVariantList({"aptmeta", 10000, 0}));
        QCOMPARE(finished.takeFirst(), QVariantList({"aptmeta", true}));

        // A missing file: false without a signal, table kept.
        QVERIFY(!builder.importAptMeta(db, m_dir.filePath("missing.dat")));
        // Success was announced above, but this failure is not, in contrast to the navaid and
        // waypoint imports. Only the return value tells.
        QCOMPARE(finished.count(), 0);
        QCOMPARE(count(db, "aptmeta"), 10004);
    }

    void unopenableDatabase()
    {
        // An ordinary file stands where the path needs a directory, so the database can be neither
        // opened nor created, whatever rights the user has.
        const QString blocker = TestEnv::writeFile(m_dir.filePath("blocker"), "x");
        const QString db = blocker + "/nav.db";
        // This file exists and can be read, so the failures below come from the database and not
        // from a missing source.
        const QString file = write("3 1 2 0 11000 40 0.0 ONE ENRT K2 ONE VOR\n");
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QVERIFY(!builder.importXPlaneNavData(db, file));
        QVERIFY(!builder.importXPlaneWaypoints(db, file));
        QVERIFY(!builder.importXPlaneAirways(db, file));
        QVERIFY(!builder.importAptMeta(db, file));
        // All four return false, but only the navaid and waypoint imports send a signal. The
        // airway and airport imports stay silent, as they do for a missing file.
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.at(0), QVariantList({"navaids", false}));
        QCOMPARE(finished.at(1), QVariantList({"waypoints", false}));
    }
};

// SQL and files need no window system, so a QCoreApplication is enough. It also has to exist
// before Qt can load its SQL drivers.
QTEST_GUILESS_MAIN(tst_XPlaneNavImport)
#include "tst_xplanenavimport.moc"
