/*
 * Covers the Navigraph package import for MSFS from finding the folders to the finished database,
 * and the question the settings page asks before it. The first tests call the path, file name and
 * duplicate helpers directly; later ones hand ready-made records to the writer, and the last
 * import tests put BGL files on disk and run the whole chain. The database is first filled as a
 * scenery import leaves it, because the import is an overlay: some rows replace the scenery's,
 * others stay beside them, and some tables are untouched. Failures must leave the existing
 * database as it was.
 */
#include "app/settingstab.h"
#include "navimport/bgldbvalues.h"
#include "navimport/bglreader.h"
#include "navimport/databasebuilder.h"
#include "navimport/navigraphmsfs.h"

#include "navdbreaderlock.h"
#include "navdbtestutil.h"
#include "support/bglrecordbuilders.h"
#include "support/bglwriter.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using navdbtest::columns;
using navdbtest::count;
using navdbtest::exec;
using navdbtest::objects;
using navdbtest::rows;

namespace {

// The runways are default objects, since their number is all that reaches the database, as
// runway_count. The runways table itself is not written by the overlay.
BglAirport airportRecord(const QString& ident, const QString& name, bool tower, int runways)
{
    BglAirport a;
    a.ident = ident;
    a.name = name;
    a.lat = 31.14;
    a.lon = 121.8;
    a.elevationFt = 13;
    a.hasTower = tower;
    for (int i = 0; i < runways; ++i)
        a.runways << BglRunway();
    return a;
}

// The flags decide the type that is stored: 0 and 1 give VOR, 2 gives DME, 8 gives VORTAC and 12
// gives TACAN. The fixed range of 200 also tells overlay rows from scenery rows, whose range is
// NULL.
BglVor vorRecord(const QString& ident, int flags, double lat, double lon)
{
    BglVor v;
    v.ident = ident;
    v.flags = flags;
    v.lat = lat;
    v.lon = lon;
    v.frequency = 113.9;
    v.range = 200;
    return v;
}

using bglrecord::waypoint;

// The segment is seen from the waypoint "self", with its neighbours on the airway by name; an
// empty neighbour means the airway ends there. Route type 1 is stored as LOW and 3 as BOTH.
BglAirwaySegment segmentRecord(const QString& name, const QString& self, double lat, double lon,
                               const QString& next, const QString& prev, int routeType = 1)
{
    return bglrecord::airwaySegment(name, self, lat, lon, next, prev, routeType);
}

// The order changes here: callers give the procedure name before the type, and the builder takes
// the type first. Both are strings, so the compiler would not notice a mix-up.
BglProcedureLeg legRecord(const QString& airport, const QString& procedure, const QString& type,
                          const QString& runway, int seq, const QString& fix)
{
    return bglrecord::procedureLeg(airport, type, procedure, runway, seq, fix);
}

// A database as the MSFS scenery import leaves it: its table shapes and a few of its rows.
QString sceneryDatabase(const QString& path)
{
    // The tables come from the same statements the program uses for a scenery import. The airways
    // table made here has no min_alt column yet, which lets the tests see whether the overlay's
    // changes to the schema were kept.
    exec(path, bgldb::bglShapeStatements());
    // The rows are chosen for what should happen to them. ZSPD is replaced and ZSSS kept, PUD has
    // a near twin in the overlay, PUF one that is too far away, and SHA one of another type. The
    // airspace OLD has to disappear.
    exec(path, {"INSERT INTO airports (icao, name, lat, lon, elevation, city) "
                "VALUES ('ZSPD', 'SCENERY NAME', 31, 121, 10, 'Shanghai')",
                "INSERT INTO airports (icao, name) VALUES ('ZSSS', 'HONGQIAO')",
                "INSERT INTO runways (airport_icao, ident) VALUES ('ZSPD', '17L')",
                "INSERT INTO frequencies (airport_icao, type, frequency) VALUES ('ZSPD', 'TWR', 118.1)",
                "INSERT INTO parkings (airport_icao, name) VALUES ('ZSPD', 'G1')",
                "INSERT INTO towers (airport_icao, frequency) VALUES ('ZSPD', 118.1)",
                "INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('PUD', 'VOR', 31.1, 121.8, 113.9)",
                "INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('PUF', 'VOR', 31.1, 121.8, 113.9)",
                "INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('SHA', 'VOR', 31.2, 121.3, 115.0)",
                "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ABC', 10, 10, 'WPT')",
                "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', 'RW09', 'P1')",
                "INSERT INTO airspaces (name, type) VALUES ('OLD', 'CTR')"});
    return path;
}

// A BGL file of one section.
QByteArray bglFile(quint32 type, const QList<QByteArray>& records)
{
    // The records arrive already encoded. Nothing checks that they fit the section type, so the
    // caller has to pass a matching pair.
    bglwriter::FileBuilder f;
    f.addSubsection(f.addSection(type), records);
    return f.build();
}

} // namespace

class tst_NavigraphMsfsImport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    // A folder with the given sub-folders (paths relative to it).
    QString layout(const QStringList& folders)
    {
        // A new root for each call keeps the searches apart, since a package left by an earlier
        // test would change the result. An empty list gives an empty folder that the test fills
        // itself.
        const QString root = m_dir.filePath(QStringLiteral("layout%1").arg(++m_serial));
        QDir().mkpath(root);
        for (const QString& folder : folders)
            QDir().mkpath(root + QLatin1Char('/') + folder);
        return root;
    }

private Q_SLOTS:
    void recognition_data()
    {
        // "recognised" is the answer of the quick folder check, while the other columns describe
        // what the import's own search finds. The two can differ, so they have separate columns.
        // An empty root stands for the chosen folder itself.
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QString>("root"); // relative; "-" when the import finds no packages
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("jepp");

        QTest::newRow("new names") << QStringList{"navigraph-navdata-base", "navigraph-navdata"} << true << ""
                                   << "navigraph-navdata-base" << "navigraph-navdata";
        QTest::newRow("old names") << QStringList{"navigraph-nav-base", "navigraph-nav-jepp"} << true << ""
                                   << "navigraph-nav-base" << "navigraph-nav-jepp";
        QTest::newRow("mixed names") << QStringList{"navigraph-navdata-base", "navigraph-nav-jepp"} << true << ""
                                     << "navigraph-navdata-base" << "navigraph-nav-jepp";
        // With both generations installed the newer name is taken for each package, so the order
        // in which the names are tried matters.
        QTest::newRow("new names win") << QStringList{"navigraph-navdata-base", "navigraph-nav-base",
                                                      "navigraph-navdata", "navigraph-nav-jepp"}
                                       << true << "" << "navigraph-navdata-base" << "navigraph-navdata";
        // The search may well have found the base here. The empty base column only means that the
        // test does not compare it.
        QTest::newRow("base alone") << QStringList{"navigraph-navdata-base"} << false << "-" << "" << "";
        QTest::newRow("jepp alone") << QStringList{"navigraph-navdata"} << false << "-" << "" << "";
        QTest::newRow("community") << QStringList{"Packages/Community/navigraph-nav-base",
                                                  "Packages/Community/navigraph-navdata"}
                                   << true << "Packages/Community" << "navigraph-nav-base" << "navigraph-navdata";
        // The quick check accepts the complete pair in the community folder. The search stays with
        // the base it meets in the chosen folder and finds no second package beside it, so the
        // folder is recognised but cannot be imported; importFailures expects a warning for the
        // same layout.
        QTest::newRow("base here, both in community")
            << QStringList{"navigraph-nav-base", "Packages/Community/navigraph-nav-base",
                           "Packages/Community/navigraph-navdata"}
            << true << "-" << "navigraph-nav-base" << "";
        // Without a base in the chosen folder the search moves on to the community folder and
        // takes the base from there. The jepp package in the chosen folder is not combined with
        // it, because both have to share one root.
        QTest::newRow("jepp here, base in community")
            << QStringList{"navigraph-navdata", "Packages/Community/navigraph-navdata-base"} << false << "-"
            << "navigraph-navdata-base" << "";
        QTest::newRow("nothing") << QStringList{"Packages/Community/other"} << false << "-" << "" << "";
        // The names must match exactly. On a file system that ignores letter case a plain
        // existence test would accept this folder, so the result must not depend on one.
        QTest::newRow("other letter case") << QStringList{"Navigraph-Navdata-Base", "Navigraph-Navdata"} << false
                                           << "-" << "" << "";
    }
    void recognition()
    {
        QFETCH(QStringList, folders);
        QFETCH(bool, recognised);
        QFETCH(QString, root);
        QFETCH(QString, base);
        QFETCH(QString, jepp);
        const QString folder = layout(folders);
        QCOMPARE(DatabaseBuilder::isNavigraphMsfsDir(folder), recognised);

        const navigraphmsfs::Packages packages = navigraphmsfs::findPackages(folder);
        // Both paths must be filled for the result to be usable; one alone counts as not found,
        // even though findPackages still returns it.
        const bool found = !packages.base.isEmpty() && !packages.jepp.isEmpty();
        QCOMPARE(found, root != "-");
        if (found) {
            const QString expectedRoot = root.isEmpty() ? folder : QDir(folder).filePath(root);
            QCOMPARE(packages.root, expectedRoot);
            QCOMPARE(packages.base, QDir(expectedRoot).filePath(base));
            QCOMPARE(packages.jepp, QDir(expectedRoot).filePath(jepp));
        } else if (!base.isEmpty()) {
            QCOMPARE(QFileInfo(packages.base).fileName(), base);
        }
    }

    void notAFolder()
    {
        // A missing path, a null string and a plain file must each give false, because the
        // settings page passes on whatever text the user has entered.
        QVERIFY(!DatabaseBuilder::isNavigraphMsfsDir(m_dir.filePath("missing")));
        QVERIFY(!DatabaseBuilder::isNavigraphMsfsDir(QString()));
        const QString file = TestEnv::writeFile(m_dir.filePath("file"), "x");
        QVERIFY(!DatabaseBuilder::isNavigraphMsfsDir(file));
    }

    void excludedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("excluded");
        // The match is on the beginning of the name and ignores letter case. "AIRACCYCLE_2401.bgl"
        // is left out, but "my_maintenance.bgl" is read because the word does not stand first.
        QTest::newRow("maintenance") << "maintenance_01.bgl" << true;
        QTest::newRow("Maintenance") << "Maintenance.bgl" << true;
        QTest::newRow("cycle marker") << "AiracCycle.bgl" << true;
        QTest::newRow("cycle marker, upper case") << "AIRACCYCLE_2401.bgl" << true;
        QTest::newRow("navigation data") << "navdata.BGL" << false;
        QTest::newRow("name only containing it") << "my_maintenance.bgl" << false;
    }
    void excludedFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, excluded);
        QCOMPARE(navigraphmsfs::isExcludedBgl(name), excluded);
    }

    void fileList()
    {
        const QString folder = layout({});
        const QString base = folder + "/navigraph-navdata-base";
        const QString jepp = folder + "/navigraph-navdata";
        // Nine files are written and four remain. Two are left out in the base and one in the
        // other package by their names, notes.txt has another suffix, and the file called "bgl"
        // has no suffix at all.
        for (const QString& file : {base + "/scenery/world/a.bgl", base + "/b.BGL", base + "/deep/x/y/c.Bgl",
                                    base + "/maintenance_01.bgl", base + "/AiracCycle.bgl", base + "/notes.txt",
                                    base + "/bgl", jepp + "/scenery/d.bgl", jepp + "/AIRACCycle.bgl"})
            TestEnv::writeFile(file, "x");
        // A directory with a matching name must not be listed, since it could not be read as a
        // file.
        QDir().mkpath(base + "/folder.bgl");

        const QStringList files = navigraphmsfs::bglFiles(navigraphmsfs::findPackages(folder));
        QCOMPARE(files.size(), 4);
        QCOMPARE(files.last(), jepp + "/scenery/d.bgl");
        // The order between the packages is fixed, base first, but the order within one depends on
        // the directory walk. The three base entries are therefore sorted before they are
        // compared.
        QStringList baseFiles = files.mid(0, 3);
        baseFiles.sort();
        QCOMPARE(baseFiles, QStringList({base + "/b.BGL", base + "/deep/x/y/c.Bgl", base + "/scenery/world/a.bgl"}));
    }

    void cycleInfoFolder()
    {
        const QString folder = layout({"navigraph-navdata-base/ContentInfo", "navigraph-navdata/ContentInfo"});
        navigraphmsfs::Packages packages = navigraphmsfs::findPackages(folder);
        // The folders exist but hold no cycle_info.txt yet, so the result is empty: it is the file
        // that counts. Once both packages have one, the base package wins, as the last check
        // shows.
        QCOMPARE(navigraphmsfs::cycleInfoFolder(packages), QString());
        TestEnv::writeFile(folder + "/navigraph-navdata/ContentInfo/cycle_info.txt", "AIRAC cycle : 2401\n");
        QCOMPARE(navigraphmsfs::cycleInfoFolder(packages), folder + "/navigraph-navdata/ContentInfo");
        TestEnv::writeFile(folder + "/navigraph-navdata-base/ContentInfo/cycle_info.txt", "AIRAC cycle : 2402\n");
        QCOMPARE(navigraphmsfs::cycleInfoFolder(packages), folder + "/navigraph-navdata-base/ContentInfo");
    }

    void sectionTypes()
    {
        // The input is unsorted and holds 3 and 34 twice. The text lists each type once in rising
        // order, and a type without a known name appears as its bare number.
        QCOMPARE(navigraphmsfs::sectionTypeList({34, 3, 19, 23, 24, 32, 3, 99, 34}),
                 QStringLiteral("AIRPORT(3), ILS_VOR(19), NDB(23), MARKER(24), BOUNDARY(32), WAYPOINT(34), 99"));
        QCOMPARE(navigraphmsfs::sectionTypeList({}), QString());
    }

    void nearDuplicates()
    {
        const QString db = m_dir.filePath("dedup.db");
        // The rows of this block are inserted in the order scenery first, overlay later. That
        // order matters, because of two near duplicates the one with the higher id stays.
        QVERIFY(exec(db, bgldb::bglShapeStatements()));
        QVERIFY(exec(db, {
            // The scenery's row and the overlay's within 0.00005 + 0.00003: the overlay's stays.
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('PUD', 'VOR', 31.1, 121.8)",
            // 0.00005 + 0.00017 apart: both stay.
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('PUD', 'VOR', 31.1, 121.8002)",
            // Another type at the same place: both stay.
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('SHA', 'VOR', 31.2, 121.3)",
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('PUD', 'VOR', 31.10005, 121.80003)",
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('SHA', 'VORTAC', 31.2, 121.3)",
            // A NULL type matches nothing.
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('NUL', NULL, 1, 1)",
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('NUL', NULL, 1, 1)",

            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ABC', 10, 10, 'FIX')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ABC', -30, 150, 'WPT')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ABC', 10.00002, 10.00002, 'WPT')",

            // The same connection listed at both its waypoints, ends within the tolerance.
            "INSERT INTO airways (name, from_ident, to_ident, from_lat, from_lon, to_lat, to_lon) "
            "VALUES ('A1', 'X', 'Y', 1, 1, 2, 2)",
            "INSERT INTO airways (name, from_ident, to_ident, from_lat, from_lon, to_lat, to_lon) "
            "VALUES ('A1', 'X', 'Y', 1.002, 1.002, 2.002, 2.002)",
            "INSERT INTO airways (name, from_ident, to_ident, from_lat, from_lon, to_lat, to_lon) "
            "VALUES ('A1', 'X', 'Y', 1.01, 1, 2, 2)",
            "INSERT INTO airways (name, from_ident, to_ident, from_lat, from_lon, to_lat, to_lon) "
            "VALUES ('A1', 'Y', 'X', 2, 2, 1, 1)",

            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', 'RW17L', 'P1')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', 'RW17L', 'P1')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', 'RW35R', 'P1')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', NULL, 'P2')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD', 'SID', NULL, 'P2')",

            "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_type) "
            "VALUES ('ZSPD', 'P1', 'SID', 'RW17L', 1, 'PD001', 1)",
            "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_type) "
            "VALUES ('ZSPD', 'P1', 'SID', 'RW17L', 2, 'PD001', 2)",
            "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_type) "
            "VALUES ('ZSPD', 'P1', 'SID', 'RW17L', 1, 'PD001', 3)",
        }));
        // Taken before the clean-up, which creates indexes for its own use, so that the list can
        // be compared afterwards.
        const QStringList indexes = objects(db, "index");
        {
            // The connection object lives in a block of its own. Qt wants it gone before
            // removeDatabase is called with its name, or it warns that the connection is still in
            // use.
            QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", "dedup");
            conn.setDatabaseName(db);
            QVERIFY(conn.open());
            // The clean-up is given an open connection and runs inside the caller's transaction,
            // as part of one unit with the rows it tidies.
            QVERIFY(conn.transaction());
            navigraphmsfs::removeNearDuplicates(conn);
            QVERIFY(conn.commit());
            conn.close();
        }
        QSqlDatabase::removeDatabase("dedup");

        // The first PUD row is gone because the fourth insert lies 0.00008 degrees away, adding
        // both offsets. The row at 121.8002 is 0.00022 away from that one and stays, so the limit
        // lies between the two sums.
        QCOMPARE(rows(db, "SELECT ident, COALESCE(type, 'NULL'), lat, lon FROM navaids ORDER BY id"),
                 QList<QVariantList>({{"PUD", "VOR", 31.1, 121.8002},
                                      {"SHA", "VOR", 31.2, 121.3},
                                      {"PUD", "VOR", 31.10005, 121.80003},
                                      {"SHA", "VORTAC", 31.2, 121.3},
                                      {"NUL", "NULL", 1.0, 1.0},
                                      {"NUL", "NULL", 1.0, 1.0}}));
        // The removed waypoint was a FIX and the one that stays is a WPT. For waypoints the type
        // is not compared, unlike for navaids; identifier and position decide.
        QCOMPARE(rows(db, "SELECT lat, type FROM waypoints ORDER BY id"),
                 QList<QVariantList>({{-30.0, "WPT"}, {10.00002, "WPT"}}));
        // Airway ends are allowed a wider gap than points. Ends 0.002 degrees apart count as the
        // same connection, but a start at 1.01 does not match one at 1.002. The reversed
        // connection from Y to X is a row of its own.
        QCOMPARE(rows(db, "SELECT from_ident, from_lat FROM airways ORDER BY id"),
                 QList<QVariantList>({{"X", 1.002}, {"X", 1.01}, {"Y", 2.0}}));
        // Airport, type, runway and name must all agree. RW35R differs in the runway, and the two
        // P2 rows stay because NULL does not equal NULL in SQL.
        QCOMPARE(rows(db, "SELECT COALESCE(runway_ident, 'NULL'), name FROM procedures ORDER BY id"),
                 QList<QVariantList>({{"RW17L", "P1"}, {"RW35R", "P1"}, {"NULL", "P2"}, {"NULL", "P2"}}));
        // The sequence number belongs to what is compared and the fix type does not. Of the two
        // legs with number 1 the later one stays, with fix type 3, after the leg with number 2.
        QCOMPARE(rows(db, "SELECT seq, fix_type FROM procedure_legs ORDER BY id"),
                 QList<QVariantList>({{2, 2}, {1, 3}}));
        // The helper indexes are gone again.
        QCOMPARE(objects(db, "index"), indexes);
    }

    void overlayWriter()
    {
        const QString db = sceneryDatabase(m_dir.filePath("overlay.db"));
        BglReader reader(MSFS2020);
        // ZSPD comes twice, and the later record must win: the expected name is PUDONG with two
        // runways. The record without an identifier has no key to be stored under and is skipped.
        reader.airports << airportRecord("ZSPD", "FIRST", false, 1) << airportRecord("", "NO IDENT", true, 1)
                        << airportRecord("ZSPD", "PUDONG", true, 2) << airportRecord("ZBAA", "CAPITAL", false, 0);
        // Within 0.00005 + 0.00003 of the scenery's PUD: the overlay's row replaces it. PUF lies
        // 0.00022 away from the scenery's and stays beside it.
        reader.vors << vorRecord("PUD", 0, 31.10005, 121.80003) << vorRecord("PUF", 0, 31.10005, 121.80017)
                    << vorRecord("SHA", 8, 31.2, 121.3) << vorRecord("TAC", 12, 30, 120)
                    << vorRecord("DMA", 2, 30, 121) << vorRecord("VOR", 1, 30, 122);
        BglNdb ndb;
        ndb.ident = "OF";
        ndb.lat = 31.3;
        ndb.lon = 121.9;
        ndb.frequency = 385;
        ndb.range = 50;
        reader.ndbs << ndb;
        // The first ABC lies close to the scenery's and replaces it, the second is on the other
        // side of the world and stays. NOPOS has latitude 0: it is written as a waypoint, but its
        // position is not used for airway ends.
        reader.waypoints << waypoint("ABC", 10.00001, 10.00001) << waypoint("ABC", -30, 150)
                         << waypoint("", 5, 5) << waypoint("DEF", 10.5, 10.5)
                         << waypoint("NOPOS", 0, 12);
        // The A1 connection is listed at both its ends: two rows during the run, one after it.
        reader.airwaySegments << segmentRecord("A1", "ABC", 10.00001, 10.00001, "DEF", "")
                              << segmentRecord("A1", "DEF", 10.5, 10.5, "", "ABC")
                              << segmentRecord("B2", "DEF", 10.5, 10.5, "NOPOS", "", 3)
                              << segmentRecord("", "DEF", 10.5, 10.5, "ABC", "")
                              << segmentRecord("C3", "", 1, 1, "ABC", "", 2);
        // The procedure records carry no runway. The writer takes the runways from the legs, so
        // P1, with legs for RW09 and RW27, becomes two rows, and P2 becomes one with an empty
        // runway.
        BglProcedure p1;
        p1.airportIdent = "ZSPD";
        p1.type = "SID";
        p1.name = "P1";
        BglProcedure p2 = p1;
        p2.type = "STAR";
        p2.name = "P2";
        reader.procedures << p1 << p2;
        // The last leg has no airport and must be left out; a row with the fix LOST would mean it
        // was written.
        reader.procedureLegs << legRecord("ZSPD", "P1", "SID", "RW09", 1, "PD001")
                             << legRecord("ZSPD", "P1", "SID", "RW27", 1, "PD002")
                             << legRecord("ZSPD", "P2", "STAR", "", 1, "PD003")
                             << legRecord("", "P1", "SID", "RW09", 2, "LOST");
        // The heights test the conversion to whole feet, which cuts off the fraction: 1500.9
        // becomes 1500 and -0.5 becomes 0. Rounding would give 1501, and rounding down would give
        // -1.
        BglBoundary boundary;
        boundary.type = 0;
        boundary.bottomAltFt = 1500.9;
        boundary.topAltFt = -0.5;
        // Each ring becomes an airspace row, so this boundary yields two with the same name and
        // heights. The boundary without rings yields none.
        boundary.rings << QList<QPointF>{{31.5, 121.25}, {31.6, 121.3}} << QList<QPointF>{{1, 2}};
        BglBoundary noRings;
        noRings.type = 9;
        reader.boundaries << boundary << noRings;

        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QVERIFY(builder.importNavigraphMsfsRecords(db, reader));

        // The city of ZSPD was Shanghai and is NULL now: the airport row is replaced as a whole,
        // not merged field by field. ZSSS is not in the overlay and keeps its row.
        QCOMPARE(rows(db, "SELECT icao, name, has_tower, runway_count, COALESCE(city, 'NULL') FROM airports "
                          "ORDER BY icao"),
                 QList<QVariantList>({{"ZBAA", "CAPITAL", 0, 0, "NULL"},
                                      {"ZSPD", "PUDONG", 1, 2, "NULL"},
                                      {"ZSSS", "HONGQIAO", 0, 0, "NULL"}}));
        // Sorted by id, the surviving scenery rows come first and the overlay's follow in the
        // order of the lists, with the NDB after the VORs. SHA appears twice because VOR and
        // VORTAC are different types at the same place.
        QCOMPARE(rows(db, "SELECT ident, type, lat, lon, freq, COALESCE(range_nm, -1), COALESCE(airport_icao, 'NULL') "
                          "FROM navaids "
                          "ORDER BY id"),
                 QList<QVariantList>({{"PUF", "VOR", 31.1, 121.8, 113.9, -1, "NULL"},
                                      {"SHA", "VOR", 31.2, 121.3, 115.0, -1, "NULL"},
                                      {"PUD", "VOR", 31.10005, 121.80003, 113.9, 200.0, "NULL"},
                                      {"PUF", "VOR", 31.10005, 121.80017, 113.9, 200.0, "NULL"},
                                      {"SHA", "VORTAC", 31.2, 121.3, 113.9, 200.0, "NULL"},
                                      {"TAC", "TACAN", 30.0, 120.0, 113.9, 200.0, "NULL"},
                                      {"DMA", "DME", 30.0, 121.0, 113.9, 200.0, "NULL"},
                                      {"VOR", "VOR", 30.0, 122.0, 113.9, 200.0, "NULL"},
                                      {"OF", "NDB", 31.3, 121.9, 385.0, 50.0, "NULL"}}));
        QCOMPARE(rows(db, "SELECT ident, lat, type, COALESCE(region, 'NULL') FROM waypoints ORDER BY id"),
                 QList<QVariantList>({{"ABC", 10.00001, "WPT", "NULL"},
                                      {"ABC", -30.0, "WPT", "NULL"},
                                      {"DEF", 10.5, "WPT", "NULL"},
                                      {"NOPOS", 0.0, "WPT", "NULL"}}));
        // A1 was written from both of its ends and is back to one row. B2 ends at NOPOS, whose
        // record says 0, 12, but the row holds 0, 0 as for an end without a known position.
        QCOMPARE(rows(db, "SELECT name, level, from_ident, from_lat, to_ident, to_lat, to_lon, direction FROM airways "
                          "ORDER BY id"),
                 QList<QVariantList>({{"A1", "LOW", "ABC", 10.00001, "DEF", 10.5, 10.5, "B"},
                                      {"B2", "BOTH", "DEF", 10.5, "NOPOS", 0.0, 0.0, "B"}}));
        // The altitude columns have to be there after the run, even though these segments do not
        // check a value in them.
        QVERIFY(columns(db, "airways").contains("min_alt"));
        QVERIFY(columns(db, "airways").contains("max_alt"));
        QCOMPARE(rows(db, "SELECT type, runway_ident, name FROM procedures ORDER BY id"),
                 QList<QVariantList>({{"SID", "RW09", "P1"}, {"SID", "RW27", "P1"}, {"STAR", "", "P2"}}));
        QCOMPARE(rows(db, "SELECT proc_name, runway, seq, fix_ident FROM procedure_legs ORDER BY id"),
                 QList<QVariantList>({{"P1", "RW09", 1, "PD001"}, {"P1", "RW27", 1, "PD002"}, {"P2", "", 1, "PD003"}}));
        // The points are stored as pairs joined by a comma, with a semicolon between points, x
        // before y. The scenery's airspace OLD is gone, although no overlay row resembles it.
        QCOMPARE(rows(db, "SELECT name, type, bottom_alt, top_alt, boundary FROM airspaces ORDER BY id"),
                 QList<QVariantList>({{"CENTER", "CENTER", 1500, 0, "31.5,121.25;31.6,121.3"},
                                      {"CENTER", "CENTER", 1500, 0, "1,2"}}));
        // What the overlay does not write keeps the scenery's rows.
        QCOMPARE(count(db, "runways"), 1);
        QCOMPARE(count(db, "frequencies"), 1);
        QCOMPARE(count(db, "parkings"), 1);
        QCOMPARE(count(db, "towers"), 1);

        QList<int> values;
        for (const QVariantList& signal : progress) {
            QCOMPARE(signal.at(0).toString(), QStringLiteral("navigraph_msfs"));
            QCOMPARE(signal.at(2).toInt(), 100);
            values << signal.at(1).toInt();
        }
        // The values rise and stop at 98. The final 100 and the importFinished signal belong to
        // importNavigraphMsfs, which calls the writer as one of its steps, so none is expected
        // here.
        QCOMPARE(values, QList<int>({1, 50, 52, 56, 68, 75, 85, 95, 96, 98}));
        QCOMPARE(finished.count(), 0);
    }

    void writerProgress()
    {
        const QString db = sceneryDatabase(m_dir.filePath("progress.db"));
        BglReader reader(MSFS2020);
        // The names differ and so do the latitudes, from 1 to just under 11, so no waypoint is
        // removed as a duplicate. The number is large enough to reach the reports inside the
        // waypoint step.
        for (int i = 0; i < 100000; ++i)
            reader.waypoints << waypoint(QStringLiteral("W%1").arg(i), 1 + i * 1e-4, 1);
        reader.waypoints << waypoint("", 1, 1);
        // Even positions have the name R and odd ones none, which gives 5,001 named segments. They
        // all describe the same connection, so one airway row is left at the end.
        for (int i = 0; i < 10001; ++i)
            reader.airwaySegments << segmentRecord(i % 2 ? "" : "R", "W1", 1, 1, "W2", "");
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importNavigraphMsfsRecords(db, reader));
        QList<int> values;
        for (const QVariantList& signal : progress)
            values << signal.at(1).toInt();
        // 100,001 waypoint records, 100,000 written: after 50,000 and 100,000 rows. 5,001 of
        // 10,001 segments have a name: after the 5,000th.
        QCOMPARE(values, QList<int>({1, 50, 52, 56, 60, 65, 68, 71, 75, 85, 95, 96, 98}));
        QCOMPARE(count(db, "airways"), 1);
    }

    void writerFailures()
    {
        DatabaseBuilder builder;
        BglReader reader(MSFS2020);
        reader.airports << airportRecord("ZBAA", "CAPITAL", true, 1);

        // The path leads through a plain file, so the database cannot be created there.
        const QString blocker = TestEnv::writeFile(m_dir.filePath("blocker"), "x");
        QTest::ignoreMessage(QtWarningMsg, "importNavigraphMsfsRecords: cannot open db");
        QVERIFY(!builder.importNavigraphMsfsRecords(blocker + "/nav.db", reader));

        // SQLite opens a file without looking at its content, and the error appears when it is
        // first used. The writer must report this case like a failed open, and must not replace
        // the user's file.
        const QString notADatabase = TestEnv::writeFile(m_dir.filePath("text.db"), QByteArray(4096, 'x'));
        QTest::ignoreMessage(QtWarningMsg, "importNavigraphMsfsRecords: cannot open db");
        QVERIFY(!builder.importNavigraphMsfsRecords(notADatabase, reader));
        QCOMPARE(QFile(notADatabase).size(), 4096);

        // A commit that cannot take the write lock leaves every table as it was.
        const QString db = sceneryDatabase(m_dir.filePath("locked.db"));
        {
            // The lock keeps a read open on the database while the writer works, so the commit
            // fails. The block ends it before the tables are read again.
            navdbtest::ReaderLock lock(db, "airports");
            QVERIFY(lock.held());
            QVERIFY(!builder.importNavigraphMsfsRecords(db, reader));
        }
        QCOMPARE(rows(db, "SELECT name FROM airspaces"), QList<QVariantList>({{"OLD"}}));
        QCOMPARE(rows(db, "SELECT icao FROM airports ORDER BY icao"), QList<QVariantList>({{"ZSPD"}, {"ZSSS"}}));
        // The added columns are part of the same transaction as the rows, so they vanish too when
        // the commit fails.
        QVERIFY(!columns(db, "airways").contains("min_alt"));
    }

    void importFromPackages()
    {
        const QString folder = layout({});
        const QString base = folder + "/Packages/Community/navigraph-navdata-base";
        const QString jepp = folder + "/Packages/Community/navigraph-navdata";
        // This PUD lies within the duplicate distance of the scenery's, but flag 8 makes it a
        // VORTAC. The types differ, so both rows are expected below.
        bglwriter::VorIls pud;
        pud.ident = "PUD";
        pud.flags = 8;
        pud.lat = 31.10005;
        pud.lon = 121.80003;
        pud.frequencyHz = 113900000;
        // The same record under the name MNT goes into the two files that are left out by name. A
        // navaid MNT in the result would show that one of them was read.
        bglwriter::VorIls maintenance = pud;
        maintenance.ident = "MNT";
        bglwriter::Waypoint abc;
        abc.ident = "ABC";
        abc.lat = 10;
        abc.lon = 10;
        // The airway is described from both ends, with DEF as the next waypoint here and ABC as
        // the previous one in the other record. The result must still be one row from ABC to DEF.
        abc.routes << bglwriter::RouteEntry{1, "A1", 1, "DEF", "ZS", 0, 0, "", "", 0};
        bglwriter::Waypoint def;
        def.ident = "DEF";
        def.lat = 10.5;
        def.lon = 10.5;
        def.routes << bglwriter::RouteEntry{1, "A1", 0, "", "", 0, 1, "ABC", "ZS", 0};
        TestEnv::writeFile(base + "/scenery/0101/navaids.BGL", bglFile(BglVorIlsSection, {bglwriter::vorIls(pud)}));
        TestEnv::writeFile(base + "/scenery/0101/maintenance_01.bgl",
                           bglFile(BglVorIlsSection, {bglwriter::vorIls(maintenance)}));
        TestEnv::writeFile(base + "/scenery/0101/AiracCycle.bgl",
                           bglFile(BglVorIlsSection, {bglwriter::vorIls(maintenance)}));
        // A file that cannot be parsed is skipped and must not end the import, which still has to
        // return true.
        TestEnv::writeFile(base + "/scenery/broken.bgl", "not a BGL file");
        TestEnv::writeFile(jepp + "/scenery/0101/waypoints.bgl",
                           bglFile(BglWaypointSection, {bglwriter::waypoint(abc), bglwriter::waypoint(def)}));
        // The cycle file is in the second package only, so the import has to fall back to it after
        // finding none in the base.
        TestEnv::writeFile(jepp + "/ContentInfo/cycle_info.txt", "AIRAC cycle    : 2401\nRevision : 1\nNavigraph\n");
        QVERIFY(DatabaseBuilder::isNavigraphMsfsDir(folder));

        const QString db = sceneryDatabase(m_dir.filePath("packages.db"));
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QVERIFY(builder.importNavigraphMsfs(db, folder));

        // Positions are rounded to three decimals, since they have been through the binary
        // encoding of the file and need not come back digit for digit.
        QCOMPARE(rows(db, "SELECT ident, type, ROUND(lat, 3) FROM navaids ORDER BY id"),
                 QList<QVariantList>({{"PUD", "VOR", 31.1}, {"PUF", "VOR", 31.1}, {"SHA", "VOR", 31.2},
                                      {"PUD", "VORTAC", 31.1}}));
        QCOMPARE(rows(db, "SELECT ident, ROUND(lat, 3) FROM waypoints ORDER BY id"),
                 QList<QVariantList>({{"ABC", 10.0}, {"DEF", 10.5}}));
        QCOMPARE(rows(db, "SELECT name, from_ident, to_ident, ROUND(to_lat, 3) FROM airways"),
                 QList<QVariantList>({{"A1", "ABC", "DEF", 10.5}}));
        QCOMPARE(rows(db, "SELECT key, value FROM navdata_meta ORDER BY key"),
                 QList<QVariantList>({{"cycle_major", "2401"}, {"cycle_minor", "1"}, {"provider", "Navigraph"}}));
        QCOMPARE(progress.last(), QVariantList({"navigraph_msfs", 100, 100}));
        // With three files to read there is no separate report for the parsing, so every signal
        // carries the one stage name. parseProgress uses enough files to see the other.
        for (const QVariantList& signal : progress)
            QCOMPARE(signal.at(0).toString(), QStringLiteral("navigraph_msfs"));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"navigraph_msfs", true}));
    }

    void parseProgress()
    {
        const QString folder = layout({"navigraph-nav-base", "navigraph-nav-jepp"});
        bglwriter::Waypoint w;
        w.ident = "ABC";
        w.lat = 1;
        w.lon = 1;
        const QByteArray file = bglFile(BglWaypointSection, {bglwriter::waypoint(w)});
        // The files are split evenly between the packages, 125 each, so the count for the reports
        // has to run across both.
        for (int i = 0; i < 250; ++i)
            TestEnv::writeFile(folder + QStringLiteral("/navigraph-nav-%1/f%2.bgl").arg(i < 125 ? "base" : "jepp").arg(i),
                               file);
        const QString db = sceneryDatabase(m_dir.filePath("parse.db"));
        exec(db, {"CREATE TABLE navdata_meta (key TEXT PRIMARY KEY, value TEXT)",
                  "INSERT INTO navdata_meta (key, value) VALUES ('cycle_major', '2313')"});
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importNavigraphMsfs(db, folder));
        QList<QVariantList> parse;
        for (const QVariantList& signal : progress) {
            if (signal.at(0).toString() == QLatin1String("navigraph_msfs_parse"))
                parse << signal;
        }
        // A report comes after each 100 files and parsing fills the first half of the bar: 100 of
        // 250 files give 100 * 50 / 250 = 20, and 200 give 40. The last 50 files cause no further
        // report.
        QCOMPARE(parse, QList<QVariantList>({{"navigraph_msfs_parse", 20, 100}, {"navigraph_msfs_parse", 40, 100}}));
        // 250 equal waypoints collapse to one; without a cycle_info.txt the cycle stays.
        QCOMPARE(count(db, "waypoints"), 2);
        QCOMPARE(rows(db, "SELECT value FROM navdata_meta"), QList<QVariantList>({{"2313"}}));
    }

    void importFailures_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no packages") << QStringList{"navigraph-navdata-base"}
                                     << "^importNavigraphMsfs: cannot find base/jepp subdirs in ";
        QTest::newRow("base here, both in community")
            << QStringList{"navigraph-nav-base", "Packages/Community/navigraph-nav-base",
                           "Packages/Community/navigraph-navdata"}
            << "^importNavigraphMsfs: cannot find base/jepp subdirs in ";
        QTest::newRow("no BGL files") << QStringList{"navigraph-navdata-base/ContentInfo", "navigraph-navdata"}
                                      << "^importNavigraphMsfs: no BGL files found$";
    }
    void importFailures()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, warning);
        const QString folder = layout(folders);
        // A file that is left out by name does not count as data, so the layout with both packages
        // still fails for lack of BGL files.
        TestEnv::writeFile(folder + "/navigraph-navdata-base/maintenance.bgl", "x");
        const QString db = m_dir.filePath(QStringLiteral("untouched%1.db").arg(++m_serial));
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QVERIFY(!builder.importNavigraphMsfs(db, folder));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0), QVariantList({"navigraph_msfs", false}));
        // The packages and the file list are checked before the database is opened. Otherwise
        // SQLite would have created an empty file here.
        QVERIFY(!QFile::exists(db));
    }

    void importMissingFolderOrFailedWrite()
    {
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^importNavigraphMsfs: directory not found: "));
        QVERIFY(!builder.importNavigraphMsfs(m_dir.filePath("x.db"), m_dir.filePath("missing")));
        // Taking the signal out of the spy leaves it empty for the second import, so each run is
        // checked for exactly one signal.
        QCOMPARE(finished.takeFirst(), QVariantList({"navigraph_msfs", false}));

        // The writer cannot write: the import fails and the cycle is not recorded either.
        const QString folder = layout({"navigraph-navdata-base/ContentInfo", "navigraph-navdata"});
        TestEnv::writeFile(folder + "/navigraph-navdata-base/ContentInfo/cycle_info.txt", "AIRAC cycle : 2401\n");
        bglwriter::Waypoint w;
        w.ident = "ABC";
        w.lat = 1;
        w.lon = 1;
        TestEnv::writeFile(folder + "/navigraph-navdata/w.bgl", bglFile(BglWaypointSection, {bglwriter::waypoint(w)}));
        // The folder is complete this time and the failure comes from the database, which is a
        // file of plain text. The warning is therefore the writer's and not the one for missing
        // packages.
        const QString db = TestEnv::writeFile(m_dir.filePath("failedwrite.db"), QByteArray(4096, 'x'));
        QTest::ignoreMessage(QtWarningMsg, "importNavigraphMsfsRecords: cannot open db");
        QVERIFY(!builder.importNavigraphMsfs(db, folder));
        QCOMPARE(finished.takeFirst(), QVariantList({"navigraph_msfs", false}));
        QCOMPARE(finished.count(), 0);
        QFile file(db);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the bytes also shows that the cycle step, which would write to the same file,
        // did not touch it.
        QCOMPARE(file.readAll(), QByteArray(4096, 'x'));
    }

    // The settings page asks the builder whether the chosen folder is a Navigraph folder, and
    // asks the user to confirm an incremental update.
    void settingsPageQuestion_data()
    {
        // "source" is the position in the page's source list, where 3 is MSFS 2020 and 4 is MSFS
        // 2024. The entries must keep their places, or the rows test another simulator.
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("navigraph");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("emitsChosenFolder");
        // The two texts differ in what they announce: the first says the existing database will be
        // updated incrementally, the second that it will be overwritten. The wording is compared
        // in full, file name included.
        const QString update = QStringLiteral("导入 %1 导航数据将增量更新现有数据库 %2，是否继续？");
        const QString overwrite = QStringLiteral("导入 %1 导航数据将覆盖现有数据库 %2，是否继续？");
        QTest::newRow("MSFS 2024, Navigraph folder")
            << 4 << true << update.arg("MSFS 2024", "tolmar_navdata_msfs2024.db") << true;
        QTest::newRow("MSFS 2020, Navigraph folder")
            << 3 << true << update.arg("MSFS 2020", "tolmar_navdata_msfs2020.db") << true;
        QTest::newRow("MSFS 2024, other folder")
            << 4 << false << overwrite.arg("MSFS 2024", "tolmar_navdata_msfs2024.db") << false;
        QTest::newRow("MSFS 2020, other folder")
            << 3 << false << overwrite.arg("MSFS 2020", "tolmar_navdata_msfs2020.db") << true;
    }
    void settingsPageQuestion()
    {
        QFETCH(int, source);
        QFETCH(bool, navigraph);
        QFETCH(QString, question);
        QFETCH(bool, emitsChosenFolder);
        TestEnv env;
        ScriptedPrompts prompts;
        // The second layout has the base package alone, which isNavigraphMsfsDir does not accept,
        // so it serves as the folder that is not a Navigraph one.
        const QString folder = navigraph ? layout({"Packages/Community/navigraph-navdata-base",
                                                   "Packages/Community/navigraph-navdata"})
                                         : layout({"navigraph-navdata-base"});
        SettingsTab page;
        // The source is chosen before the database path is read, because the file name depends on
        // it. In the other order the file made below could belong to another simulator.
        page.findChild<QComboBox*>("sourceBox")->setCurrentIndex(source);
        page.findChild<QComboBox*>("msfsPathBox")->setEditText(folder);
        TestEnv::writeFile(page.currentImportDbPath(), QByteArray()); // an earlier import's database
        // The answer has to be waiting before the click, since the prompt is answered while the
        // click is being handled.
        prompts.buttonAnswers << QMessageBox::Yes;
        QSignalSpy requested(&page, &SettingsTab::importNavDataRequested);
        page.findChild<QPushButton*>("importButton")->click();

        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("确认导入"));
        QCOMPARE(prompts.asked.at(0).text, question);
        QCOMPARE(requested.count(), 1);
        // MSFS 2024 reads its own data from the simulator unless the folder is a Navigraph one.
        QCOMPARE(requested.at(0).at(0).toString(), emitsChosenFolder ? folder : QStringLiteral("facility_api"));
    }
};

// The settings page is made of widgets, so a full application object is needed here, not the one
// without a user interface.
QTEST_MAIN(tst_NavigraphMsfsImport)
#include "tst_navigraphmsfsimport.moc"
