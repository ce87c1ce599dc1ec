/*
 * Checks the RouteFinder text import at two levels. The data-driven tests hand single lines to the
 * routefinder parse functions and compare the parsed fields. The others run
 * DatabaseBuilder::importRouteFinderData on whole folders and compare the tables, the return value
 * and the signals it emits. Most of the whole-folder tests share the files written by
 * routeFinderFolder, so a changed line there also changes the expected rows in folder() and the
 * counts in the tests for missing input.
 */
#include "navimport/databasebuilder.h"
#include "navimport/routefinderformat.h"

#include "navdbreaderlock.h"
#include "navdbtestutil.h"
#include "support/testenv.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using navdbtest::columns;
using navdbtest::count;
using navdbtest::exec;
using navdbtest::rows;

class tst_RouteFinderImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Shared by freshDb and routeFinderFolder, so the numbers in either kind of name may skip;
    // only their uniqueness matters.
    int m_serial = 0;

    // Returns a path only and creates no file. failures() relies on this when it checks that an
    // import without a source folder leaves no database behind.
    QString freshDb() { return m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial)); }

    // A complete RouteFinder folder.
    QString routeFinderFolder(bool withAts = true, bool withProc = true)
    {
        const QString folder = m_dir.filePath(QStringLiteral("rf%1").arg(++m_serial));
        // Three of these lines become waypoints: ZZZ, ABCDE with its blanks trimmed, and EMP,
        // whose empty field is dropped so that 31.5 moves up to the latitude. AB is too short, NUL
        // lies at 0,0 and TWO lacks a coordinate.
        TestEnv::writeFile(folder + "/Waypoints.txt", "ZZZ,31.5,121.2\r\n"
                                                      "AB,31.5,121.2\r\n"
                                                      "NUL,0,0\r\n"
                                                      "  ABCDE , 32.25 , -0.5  \r\n"
                                                      "EMP,,31.5,121.2\r\n"
                                                      "\r\n"
                                                      "TWO,1\r\n");
        // A runway belongs to the airport line before it, so runway 06 at the top has no owner and
        // is dropped. Length 9842.7 and width 196.9 are cut to 9842 and 196. The last ZSSS line
        // wins with elevation 11, and ZSNJ has too few fields to be stored.
        TestEnv::writeFile(folder + "/Airports.txt",
                           "R,06,60.0,9000,150,x,x,x,x,x,31.0,121.0\n"
                           "A,ZSPD,PUDONG INTL,31.1434,121.8052,13,x,x,x\n"
                           "R,17L,169.5,9842.7,196.9,x,x,x,x,x,31.16,121.79\n"
                           "R,35R,349.5,9842,197,x,x,x,x,x,31.12,121.81\n"
                           "R,short,1,2,3\n"
                           "A ,ZSSS,HONGQIAO,31.19,121.33,10,x,x,x\n"
                           "A,ZSSS,HONGQIAO,31.19,121.33,10.9,x,x,x\n"
                           "A,ZSSS,HONGQIAO NEW,31.2,121.34,11,x,x,x\n"
                           "A,ZSNJ,NANJING,31.7,118.8\n");
        // The first four lines are stored. LONGID fails on its six-letter ident, ZER on its
        // position at 0,0, and FEW because it has nine fields where the others have ten.
        TestEnv::writeFile(folder + "/Navaids.txt", "PUD,PUDONG,113.9,x,x,x,31.1,121.8,x,ZSPD\n"
                                                    "OF,NDB ONE,0.385,x,x,x,31.2,121.9,x,ZSPD\n"
                                                    "SX,NDB KHZ,385,x,x,x,31.3,122.0,x,ZSSS\n"
                                                    "HI,EDGE,600,x,x,x,31.4,122.1,x,ZSSS\n"
                                                    "LONGID,TOO LONG,113.9,x,x,x,31.5,122.2,x,ZSSS\n"
                                                    "ZER,ZERO,113.9,x,x,x,0,0,x,ZSSS\n"
                                                    "FEW,FIELDS,113.9,x,x,x,31.6,122.3,x\n");
        if (withAts) {
            // The A line names the segments after it, so BEFORE gets an empty name. In the SASAN
            // line the empty field closes up, which makes x the lower and 9000 the upper altitude.
            // TOO is one field short. The bare "A," does not reset the name, so KEEP still belongs
            // to A593, and its unknown level X is stored as BOTH.
            TestEnv::writeFile(folder + "/ATS.txt", "S,BEFORE,1,2,AFTER,3,4,x,x,10,H,FL100,FL200\n"
                                                    "A,A593,3\n"
                                                    "S,PUD,31.1,121.8,SASAN,31.5,122.5,x,x,42.5,H,FL290,FL600\n"
                                                    "S,SASAN,31.5,122.5,NIRAT,32,123,x,x,30,L,,x,9000,UNL\n"
                                                    "S,NIRAT,32,123,ONE,33,124,x,x,30,B,1,2\n"
                                                    "S,TOO,1,2,FEW,3,4,x,x,10,H,1\n"
                                                    "A,\n"
                                                    "S,KEEP,1,1,NAME,2,2,x,x,1,X,0,0\n");
        }
        if (withProc) {
            // Legs before the first header are dropped, and so are VECT at 0,0 and the TF line
            // without an ident; dropped legs use up no sequence number. The repeated ABC1A header
            // adds no second procedure but restarts the numbering at 1. "SID,SHORT,ALL" is too
            // short for a header, so PD003 goes on as leg 2 of ABC1A. The lower-case file name
            // still yields the airport ZSPD.
            TestEnv::writeFile(folder + "/PROC/zspd.txt",
                               "IF,BEFORE,31,121\n"
                               "SID,ABC1A,ALL,5\n"
                               "IF,PD001,31.1,121.8,0,65000,3000,4000\n"
                               "VM,VECT,0,0\n"
                               "CA,CLIMB,0,0,x,x\n"
                               "TF,,31.2,121.9\n"
                               "HM,HOLD,31.3,122.0,50000\n"
                               "SID,ABC1A,ALL,5\n"
                               "TF,PD002,31.4,122.1\n"
                               "SID,SHORT,ALL\n"
                               "DF,PD003,31.5,122.2\n"
                               "STAR,XYZ2B,17L,x\n"
                               "xx,ignored\n"
                               "RF,PD004,31.6,122.3,1e9,abc,150.5\n");
            // KXXX is not in Airports.txt, so its procedure and leg must not appear in the tables.
            TestEnv::writeFile(folder + "/PROC/KXXX.txt", "SID,NOTREAD,ALL,5\nIF,X,1,1\n");
        }
        return folder;
    }

private Q_SLOTS:
    // An empty expected list means that the line must be rejected; otherwise it holds ident,
    // latitude and longitude.
    void fixLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QVariantList>("fix");
        QTest::newRow("fix") << QByteArray("ZZZ,31.5,121.2") << QVariantList{"ZZZ", 31.5, 121.2};
        QTest::newRow("short ident") << QByteArray("AB,31.5,121.2") << QVariantList{};
        QTest::newRow("zero position") << QByteArray("ZZZ,0,0") << QVariantList{};
        QTest::newRow("empty field dropped") << QByteArray("ZZZ,,31.5,121.2") << QVariantList{"ZZZ", 31.5, 121.2};
        // Only a position with both coordinates 0 is rejected. Here the latitude becomes 0 but the
        // longitude is 121.2, so the fix is kept.
        QTest::newRow("not a number counts 0") << QByteArray("ZZZ,x,121.2") << QVariantList{"ZZZ", 0.0, 121.2};
        QTest::newRow("two fields") << QByteArray("ZZZ,31.5") << QVariantList{};
    }
    void fixLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QVariantList, fix);
        textlines::Fields fields;
        routefinder::Fix f;
        const bool ok = routefinder::parseFix(line, f, fields);
        // The result is compared before the fix is read, because the contents of f after a
        // rejected line are not part of the test.
        QCOMPARE(ok, !fix.isEmpty());
        if (ok)
            QCOMPARE(QVariantList({QString::fromUtf8(f.ident.toByteArray()), f.lat, f.lon}), fix);
    }

    // The type follows from the number alone. Values from 200 up to but not including 600 count as
    // kHz and are divided by 1000, so 385 is stored as 0.385. A value such as 0.385 is already in
    // MHz and stays as it is. 600, 1, 0 and negative numbers are taken as VOR, unchanged.
    void navaidFrequency_data()
    {
        QTest::addColumn<QByteArray>("frequency");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("stored");
        QTest::newRow("VOR") << QByteArray("113.9") << "VOR" << 113.9;
        QTest::newRow("NDB in MHz") << QByteArray("0.385") << "NDB" << 0.385;
        QTest::newRow("NDB in kHz") << QByteArray("385") << "NDB" << 0.385;
        QTest::newRow("200 kHz") << QByteArray("200") << "NDB" << 0.2;
        QTest::newRow("600 is a VOR") << QByteArray("600") << "VOR" << 600.0;
        QTest::newRow("1") << QByteArray("1") << "VOR" << 1.0;
        QTest::newRow("0") << QByteArray("0") << "VOR" << 0.0;
        QTest::newRow("negative") << QByteArray("-5") << "VOR" << -5.0;
    }
    void navaidFrequency()
    {
        QFETCH(QByteArray, frequency);
        QFETCH(QString, type);
        QFETCH(double, stored);
        textlines::Fields fields;
        routefinder::Navaid n;
        // The rest of the line is a valid navaid with ten fields and a position away from 0,0, so
        // a failure can only come from the frequency.
        QVERIFY(routefinder::parseNavaid("ABC,NAME," + frequency + ",x,x,x,1,2,x,ZSPD", n, fields));
        QCOMPARE(QString::fromUtf8(n.type.toByteArray()), type);
        // QCOMPARE compares doubles with a small tolerance, so the division by 1000 need not be
        // exact to the last bit.
        QCOMPARE(n.freq, stored);
    }

    void legs_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<double>("altitude");
        // The altitude is the first value above 100 and below 60000 from the fifth field on: 0 and
        // 65000 are passed over and 3000 is taken before 4000.
        QTest::newRow("first altitude strictly inside") << QByteArray("TF,A,1,2,0,65000,3000,4000") << true << 3000.0;
        QTest::newRow("bounds excluded") << QByteArray("TF,A,1,2,100,60000") << true << 0.0;
        // Fields 5 to 18 hold the values 5 to 18, all too low. The 5000 stands in field 19 and is
        // not looked at, so the altitude stays 0.
        QTest::newRow("only fields 5 to 18") << QByteArray("TF,A,1,2,5,6,7,8,9,10,11,12,13,14,15,16,17,18,5000")
                                        << true << 0.0;
        // VM and PI legs at 0,0 are not stored, while a CA leg there is. One coordinate other than
        // 0 is enough to keep a VM leg.
        QTest::newRow("VM at 0,0") << QByteArray("VM,A,0,0") << false << 0.0;
        QTest::newRow("VM with position") << QByteArray("VM,A,1,0") << true << 0.0;
        QTest::newRow("PI at 0,0") << QByteArray("PI,A,0,0") << false << 0.0;
        QTest::newRow("CA at 0,0") << QByteArray("CA,A,0,0") << true << 0.0;
        QTest::newRow("no fix ident") << QByteArray("TF, ,1,2") << false << 0.0;
    }
    void legs()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, stored);
        QFETCH(double, altitude);
        textlines::Fields fields;
        routefinder::ProcRecord r;
        // Lines that will not be stored must parse as legs too; isStoredLeg decides on them
        // afterwards.
        QVERIFY(routefinder::parseProcLine(line, r, fields));
        QCOMPARE(r.kind, routefinder::ProcRecord::Leg);
        QCOMPARE(routefinder::isStoredLeg(r), stored);
        QCOMPARE(r.altitude, altitude);
    }

    // Fractions are cut towards zero, so -3.9 gives -3 and not -4. 1e12 does not fit an int and
    // gives 0; a plain cast of such a value would be undefined behaviour.
    void truncation()
    {
        QCOMPARE(routefinder::truncatedInt(9842.7), 9842);
        QCOMPARE(routefinder::truncatedInt(-3.9), -3);
        QCOMPARE(routefinder::truncatedInt(1e12), 0);
    }

    void folder()
    {
        const QString db = freshDb();
        DatabaseBuilder builder;
        // Rows that the earlier imports left: fixes and airports are added to, airways and
        // procedures replaced.
        builder.createSchema(db);
        QVERIFY(exec(db, {"INSERT INTO waypoints (ident, lat, lon, type) VALUES ('OLD', 1, 1, 'FIX')",
                          "INSERT INTO airports (icao, name) VALUES ('ZSSS', 'OLD NAME')",
                          "INSERT INTO airways (name, from_ident, to_ident) VALUES ('OLD', 'A', 'B')",
                          "INSERT INTO procedures (airport_icao, type, name) VALUES ('ZSSS', 'SID', 'OLD')",
                          "INSERT INTO procedure_legs (airport_icao, proc_name) VALUES ('ZSSS', 'OLD')"}));
        // A spy records only what is emitted after its creation, so both have to exist before the
        // import starts.
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importRouteFinderData(db, routeFinderFolder()));

        // The OLD fix keeps its place in front, and the new ones follow in file order with the
        // type RFIX.
        QCOMPARE(rows(db, "SELECT ident, lat, lon, type FROM waypoints ORDER BY id"),
                 QList<QVariantList>({{"OLD", 1.0, 1.0, "FIX"},
                                      {"ZZZ", 31.5, 121.2, "RFIX"},
                                      {"ABCDE", 32.25, -0.5, "RFIX"},
                                      {"EMP", 31.5, 121.2, "RFIX"}}));
        // runway_count stays 0 even for ZSPD, although two of its runways are stored below.
        QCOMPARE(rows(db, "SELECT icao, name, lat, lon, elevation, has_tower, runway_count FROM airports ORDER BY icao"),
                 QList<QVariantList>({{"ZSPD", "PUDONG INTL", 31.1434, 121.8052, 13, 0, 0},
                                      {"ZSSS", "HONGQIAO NEW", 31.2, 121.34, 11, 0, 0}}));
        QCOMPARE(rows(db, "SELECT airport_icao, ident, length, width, heading, lat, lon, surface FROM runways ORDER BY id"),
                 QList<QVariantList>({{"ZSPD", "17L", 9842, 196, 169.5, 31.16, 121.79, "ASPH"},
                                      {"ZSPD", "35R", 9842, 197, 349.5, 31.12, 121.81, "ASPH"}}));
        // The range of 130 is the same in every row and does not come from the file.
        QCOMPARE(rows(db, "SELECT ident, type, lat, lon, freq, range_nm, airport_icao FROM navaids ORDER BY id"),
                 QList<QVariantList>({{"PUD", "VOR", 31.1, 121.8, 113.9, 130.0, "ZSPD"},
                                      {"OF", "NDB", 31.2, 121.9, 0.385, 130.0, "ZSPD"},
                                      {"SX", "NDB", 31.3, 122.0, 0.385, 130.0, "ZSSS"},
                                      {"HI", "VOR", 31.4, 122.1, 600.0, 130.0, "ZSSS"}}));
        // The direction is B in every row, whatever the line holds. The earlier OLD airway is
        // gone, as the file was readable and replaced the table.
        QCOMPARE(rows(db, "SELECT name, level, from_waypoint_id, to_waypoint_id, from_ident, from_lat, from_lon, "
                          "to_ident, to_lat, to_lon, min_alt, max_alt, distance, direction FROM airways ORDER BY id"),
                 QList<QVariantList>({{"", "HIGH", 0, 0, "BEFORE", 1.0, 2.0, "AFTER", 3.0, 4.0, "FL100", "FL200", 10.0, "B"},
                                      {"A593", "HIGH", 0, 0, "PUD", 31.1, 121.8, "SASAN", 31.5, 122.5, "FL290", "FL600",
                                       42.5, "B"},
                                      {"A593", "LOW", 0, 0, "SASAN", 31.5, 122.5, "NIRAT", 32.0, 123.0, "x", "9000",
                                       30.0, "B"},
                                      {"A593", "BOTH", 0, 0, "NIRAT", 32.0, 123.0, "ONE", 33.0, 124.0, "1", "2", 30.0,
                                       "B"},
                                      {"A593", "BOTH", 0, 0, "KEEP", 1.0, 1.0, "NAME", 2.0, 2.0, "0", "0", 1.0, "B"}}));
        QVERIFY(columns(db, "airways").contains("min_alt"));
        // The runway ALL is stored as an empty text, while 17L is kept.
        QCOMPARE(rows(db, "SELECT airport_icao, type, runway_ident, name FROM procedures ORDER BY id"),
                 QList<QVariantList>({{"ZSPD", "SID", "", "ABC1A"}, {"ZSPD", "STAR", "17L", "XYZ2B"}}));
        // The sequence of ABC1A runs 1, 2, 3 and then 1, 2 because its header occurs twice. PD004
        // shows the altitude search skipping 1e9 and abc before it takes 150.5.
        QCOMPARE(rows(db, "SELECT airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_region, fix_type1, "
                          "leg_type, lat, lon, altitude, speed_limit FROM procedure_legs ORDER BY id"),
                 QList<QVariantList>({{"ZSPD", "ABC1A", "SID", "", 1, "PD001", "", "", "IF", 31.1, 121.8, 3000.0, 0},
                                      {"ZSPD", "ABC1A", "SID", "", 2, "CLIMB", "", "", "CA", 0.0, 0.0, 0.0, 0},
                                      {"ZSPD", "ABC1A", "SID", "", 3, "HOLD", "", "", "HM", 31.3, 122.0, 50000.0, 0},
                                      {"ZSPD", "ABC1A", "SID", "", 1, "PD002", "", "", "TF", 31.4, 122.1, 0.0, 0},
                                      {"ZSPD", "ABC1A", "SID", "", 2, "PD003", "", "", "DF", 31.5, 122.2, 0.0, 0},
                                      {"ZSPD", "XYZ2B", "STAR", "17L", 1, "PD004", "", "", "RF", 31.6, 122.3, 150.5,
                                       0}}));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"routefinder", true}));
        // The folder lists two procedure files, far fewer than the 500 needed for a first report.
        QCOMPARE(progress.count(), 0);
    }

    void procedureProgress()
    {
        // Progress every 500th listed file, counted over every file but given only for files of
        // known airports.
        const QString folder = m_dir.filePath("manyproc");
        // F0500 and F1000 sit on the 500 marks and are known, so both are reported. F0700 is known
        // but lies between the marks: it is imported without a report.
        TestEnv::writeFile(folder + "/Airports.txt", "A,F0500,A,1,1,1,x,x,x\nA,F1000,B,1,1,1,x,x,x\n"
                                                     "A,F0700,C,1,1,1,x,x,x\n");
        // The number is padded to four digits, so that sorting by name gives the same order as
        // counting and F0500 is the 500th file. The odd 1001st file keeps the total apart from the
        // last reported position.
        for (int i = 1; i <= 1001; ++i)
            TestEnv::writeFile(folder + QStringLiteral("/PROC/F%1.txt").arg(i, 4, 10, QLatin1Char('0')),
                               "SID,A,ALL,5\nIF,X,1,1\n");
        const QString db = freshDb();
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        // The database does not exist yet, so the import has to create the schema itself. The
        // folder has no waypoint, navaid or airway file, which does not make the import fail.
        QVERIFY(builder.importRouteFinderData(db, folder));
        QCOMPARE(progress.count(), 2);
        QCOMPARE(progress.at(0), QVariantList({"rf_procedures", 500, 1001}));
        QCOMPARE(progress.at(1), QVariantList({"rf_procedures", 1000, 1001}));
        QCOMPARE(rows(db, "SELECT airport_icao FROM procedures ORDER BY airport_icao"),
                 QList<QVariantList>({{"F0500"}, {"F0700"}, {"F1000"}}));
    }

    void missingAtsKeepsAirways()
    {
        const QString db = freshDb();
        DatabaseBuilder builder;
        builder.createSchema(db);
        QVERIFY(exec(db, {"INSERT INTO airways (name, from_ident, to_ident) VALUES ('OLD', 'A', 'B')"}));
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        // The message has to be announced before the call that logs it, and the test fails if it
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^RouteFinder: cannot read .*ATS.txt"));
        QVERIFY(builder.importRouteFinderData(db, routeFinderFolder(false, true)));
        // Airways are replaced only when ATS.txt can be read. The run then goes on to the
        // procedures, giving the two from the shared folder, and still reports success.
        QCOMPARE(rows(db, "SELECT name FROM airways"), QList<QVariantList>({{"OLD"}}));
        QCOMPARE(count(db, "procedures"), 2);
        QCOMPARE(finished.takeFirst(), QVariantList({"routefinder", true}));
    }

    void missingProcFolder()
    {
        const QString db = freshDb();
        DatabaseBuilder builder;
        builder.createSchema(db);
        QVERIFY(exec(db, {"INSERT INTO procedures (airport_icao, type, name) VALUES ('ZSSS', 'SID', 'OLD')",
                          "INSERT INTO procedure_legs (airport_icao, proc_name) VALUES ('ZSSS', 'OLD')"}));
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QTest::ignoreMessage(QtWarningMsg, "RouteFinder PROC directory not found");
        // Unlike a missing ATS.txt, a missing PROC folder makes the call return false. It also
        // ends without importFinished, so a caller that waits only for the signal would not hear
        // of it.
        QVERIFY(!builder.importRouteFinderData(db, routeFinderFolder(true, false)));
        QCOMPARE(finished.count(), 0);
        // The first four steps stay committed; procedures and legs keep their rows.
        QCOMPARE(count(db, "airports"), 2);
        QCOMPARE(count(db, "airways"), 5);
        QCOMPARE(rows(db, "SELECT name FROM procedures"), QList<QVariantList>({{"OLD"}}));
        QCOMPARE(count(db, "procedure_legs"), 1);
    }

    void failures()
    {
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);

        // A missing source folder is noticed before the database is touched: no file appears and
        // importFinished is not emitted.
        const QString untouched = freshDb();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^RouteFinder navdata dir not found: "));
        QVERIFY(!builder.importRouteFinderData(untouched, m_dir.filePath("missing")));
        QCOMPARE(finished.count(), 0);
        QVERIFY(!QFile::exists(untouched));

        const QString folder = routeFinderFolder();
        // A plain file stands where a directory would be needed, so no database can be opened
        // below it. This failure does emit importFinished, with false.
        const QString blocker = TestEnv::writeFile(m_dir.filePath("blocker"), "x");
        QVERIFY(!builder.importRouteFinderData(blocker + "/nav.db", folder));
        // takeFirst also removes the entry, so the check after the next run sees that run's signal
        // and not this one.
        QCOMPARE(finished.takeFirst(), QVariantList({"routefinder", false}));

        // A write that cannot be committed stops the run there and keeps the rows.
        const QString db = freshDb();
        builder.createSchema(db);
        QVERIFY(exec(db, {"INSERT INTO waypoints (ident, lat, lon, type) VALUES ('OLD', 1, 1, 'FIX')"}));
        {
            // The lock lasts until the end of the block. held() is checked first, since without
            // the lock the import would go through and the test would prove nothing.
            navdbtest::ReaderLock lock(db, "waypoints");
            QVERIFY(lock.held());
            QVERIFY(!builder.importRouteFinderData(db, folder));
        }
        QCOMPARE(finished.takeFirst(), QVariantList({"routefinder", false}));
        QCOMPARE(rows(db, "SELECT ident FROM waypoints"), QList<QVariantList>({{"OLD"}}));
        // Waypoints are written before airports, so an empty airport table shows that the run
        // ended at the failed step.
        QCOMPARE(count(db, "airports"), 0);
    }
};

QTEST_GUILESS_MAIN(tst_RouteFinderImport)
#include "tst_routefinderimport.moc"
