/*
 * Tests the creation, clearing and counting of the navigation database, the reading of the cycle
 * information file, and the distance and bearing helpers. The builder gets the database path with
 * each call, so the tests prepare and inspect the same file between calls through the navdbtest
 * helpers. Schema creation comes first wherever a test needs the base tables. Failures are told by
 * a false result or a count of 0.
 */
#include "navimport/databasebuilder.h"

#include "navdbtestutil.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using navdbtest::columns;
using navdbtest::count;
using navdbtest::exec;
using navdbtest::objects;
using navdbtest::rows;
using navdbtest::value;

class tst_DatabaseBuilder : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_serial = 0;
    // Returns a new name on each call without creating the file; some tests depend on the path not
    // existing yet.
    QString freshPath() { return m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial)); }

    // Compared as a whole list, so both the names and their alphabetical order count. SQLite's own
    // tables, such as the one it keeps for AUTOINCREMENT, are not expected here.
    static QStringList baseTables()
    {
        return {"airports", "airspaces", "airways", "aptmeta", "frequencies", "navaids", "navdata_meta",
                "parkings", "procedure_legs", "procedures", "runway_ils", "runways", "taxiway_edges", "taxiway_nodes",
                "taxiways", "towers", "waypoints"};
    }
    static QStringList baseIndexes()
    {
        return {"idx_airports_latlon", "idx_airways_name_from", "idx_aptmeta_latlon", "idx_navaids_ident_type_latlon",
                "idx_navaids_latlon", "idx_parkings_airport", "idx_proc_legs_lookup", "idx_runways_airport",
                "idx_twy_edges_airport", "idx_twy_nodes_airport", "idx_waypoints_ident",
                "idx_waypoints_ident_latlon", "idx_waypoints_latlon"};
    }

private Q_SLOTS:
    // Creates the base schema on a new file, checks its layout, and then runs the creation again
    // over existing rows.
    void createSchemaOnNewFile()
    {
        DatabaseBuilder builder;
        const QString path = freshPath();
        QVERIFY(builder.createSchema(path));
        QVERIFY(QFile::exists(path));
        QCOMPARE(objects(path, "table"), baseTables());
        QCOMPARE(objects(path, "index"), baseIndexes());
        QCOMPARE(columns(path, "airports"),
                 QStringList({"icao", "name", "lat", "lon", "elevation", "city", "country", "has_tower",
                              "runway_count", "longest_runway"}));
        QCOMPARE(columns(path, "procedure_legs"),
                 QStringList({"id", "airport_icao", "proc_name", "proc_type", "runway", "seq", "fix_ident",
                              "fix_region", "fix_type1", "fix_type2", "fix_type3", "leg_type", "lat", "lon",
                              "altitude", "speed_limit", "alt_descriptor", "altitude2", "course", "theta", "rho",
                              "distance", "rec_navaid"}));
        QCOMPARE(columns(path, "airways"),
                 QStringList({"id", "name", "level", "from_waypoint_id", "to_waypoint_id", "from_lat", "from_lon",
                              "to_lat", "to_lon", "from_ident", "to_ident", "distance", "direction"}));

        // Defaults and keys of the base shape.
        QVERIFY(exec(path, {"INSERT INTO airways (name) VALUES ('A1')",
                            "INSERT INTO parkings (airport_icao) VALUES ('EDDF')",
                            "INSERT INTO frequencies (airport_icao, type) VALUES ('EDDF', 'TWR')"}));
        // The insert gave just a name, so these values come from the column defaults of the table.
        QCOMPARE(rows(path, "SELECT direction, from_ident, distance FROM airways").first(),
                 QVariantList({"B", "", 0}));
        QCOMPARE(rows(path, "SELECT type, heading FROM parkings").first(), QVariantList({"GATE", 0}));
        // Airport and type together form the key: a second TWR for EDDF is refused, though the
        // first was accepted. The next check does the same for the airport and node number of a
        // taxiway node.
        QVERIFY(!exec(path, {"INSERT INTO frequencies (airport_icao, type) VALUES ('EDDF', 'TWR')"}));
        QVERIFY(!exec(path, {"INSERT INTO taxiway_nodes (airport_icao, node_id, lat, lon) VALUES ('X', 1, 0, 0)",
                             "INSERT INTO taxiway_nodes (airport_icao, node_id, lat, lon) VALUES ('X', 1, 0, 0)"}));

        // A second run changes nothing and still succeeds.
        QVERIFY(builder.createSchema(path));
        // The row inserted above is still there, so the second run has not recreated the table.
        QCOMPARE(count(path, "airways"), 1);
        QCOMPARE(objects(path, "index"), baseIndexes());
    }

    // Tables that already exist with other columns must be left alone, while the missing tables
    // and the indexes are added around them. The layouts here resemble those an import of BGL
    // records makes.
    void createSchemaKeepsOtherShapes()
    {
        const QString path = freshPath();
        QVERIFY(exec(path, {
            "CREATE TABLE frequencies (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, type TEXT, "
            "frequency REAL, name TEXT)",
            "CREATE TABLE towers (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, lat REAL, lon REAL, "
            "frequency REAL, name TEXT)",
            "CREATE TABLE taxiway_nodes (airport_icao TEXT, node_id INTEGER, lat REAL, lon REAL, node_type INTEGER, "
            "node_name TEXT, PRIMARY KEY (airport_icao, node_id))",
            "CREATE TABLE airways (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, level TEXT, from_lat REAL "
            "DEFAULT 0, from_lon REAL DEFAULT 0, to_lat REAL DEFAULT 0, to_lon REAL DEFAULT 0, from_ident TEXT "
            "DEFAULT '', to_ident TEXT DEFAULT '', distance REAL DEFAULT 0, direction TEXT DEFAULT 'B')",
            "CREATE TABLE procedure_legs (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, proc_name TEXT, "
            "proc_type TEXT, runway TEXT, transition TEXT, seq INTEGER, fix_ident TEXT, fix_region TEXT, "
            "fix_type INTEGER, leg_type INTEGER, course REAL, dist_or_time REAL, altitude1 REAL, altitude2 REAL, "
            "speed_limit REAL, alt_descriptor INTEGER, turn_direction INTEGER, flyover INTEGER, lat REAL DEFAULT 0, "
            "lon REAL DEFAULT 0)",
            "CREATE TABLE waypoints (id INTEGER PRIMARY KEY AUTOINCREMENT, ident TEXT, lat REAL, lon REAL, "
            "type TEXT, region TEXT)",
        }));
        DatabaseBuilder builder;
        QVERIFY(builder.createSchema(path));
        QCOMPARE(objects(path, "table"), baseTables());
        // The indexes are built over the existing tables as well. An index may therefore use just
        // those columns that both layouts have, or createSchema would fail here.
        QCOMPARE(objects(path, "index"), baseIndexes());
        QCOMPARE(columns(path, "frequencies").first(), QStringLiteral("id"));
        QCOMPARE(columns(path, "towers").first(), QStringLiteral("id"));
        QVERIFY(!columns(path, "airways").contains("from_waypoint_id"));
        QVERIFY(columns(path, "procedure_legs").contains("altitude1"));
        QVERIFY(columns(path, "waypoints").contains("region"));
    }

    void createSchemaFailsWhenFileCannotOpen()
    {
        // The parent of the database path is a regular file.
        const QString blocker = TestEnv::writeFile(m_dir.filePath("blocker"), "x");
        DatabaseBuilder builder;
        QVERIFY(!builder.createSchema(blocker + "/nav.db"));
        // An empty list has nothing that could fail by itself, so the false result comes from
        // opening the file.
        QVERIFY(!builder.executeSql(blocker + "/nav.db", {}));
        QVERIFY(!builder.clearAllData(blocker + "/nav.db"));
        // The count has no way to report an error: an unusable file looks the same as an empty
        // table.
        QCOMPARE(builder.airportCount(blocker + "/nav.db"), 0);
    }

    // The statements run in order and the list ends at the first failure.
    void executeSqlStopsAtFirstFailure()
    {
        const QString path = freshPath();
        DatabaseBuilder builder;
        QVERIFY(builder.executeSql(path, {}));
        QVERIFY(!builder.executeSql(path, {"CREATE TABLE a (x INTEGER)", "INSERT INTO missing VALUES (1)",
                                           "CREATE TABLE c (x INTEGER)"}));
        // Table a remains, so what ran before the failure is not rolled back. Table c is missing,
        // so nothing after it was run.
        QCOMPARE(objects(path, "table"), QStringList({"a"}));
        QVERIFY(builder.executeSql(path, {"INSERT INTO a VALUES (1)", "INSERT INTO a VALUES (2)"}));
        QCOMPARE(count(path, "a"), 2);
    }

    void counts_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("airports") << "airports";
        QTest::newRow("navaids") << "navaids";
        QTest::newRow("waypoints") << "waypoints";
        QTest::newRow("procedures") << "procedures";
    }
    void counts()
    {
        QFETCH(QString, table);
        DatabaseBuilder builder;
        // Picks the count method for the table of the data row. Procedures is the fallback, so
        // another data row needs a branch of its own here, or it would count procedures.
        auto countOf = [&](const QString& path) {
            if (table == "airports")
                return builder.airportCount(path);
            if (table == "navaids")
                return builder.navaidCount(path);
            if (table == "waypoints")
                return builder.waypointCount(path);
            return builder.procedureCount(path);
        };
        const QString missing = freshPath();
        QCOMPARE(countOf(missing), 0);
        // Counting opens the database, and that creates the missing file as a side effect.
        QVERIFY(QFile::exists(missing));
        const QString withoutTable = freshPath();
        QVERIFY(exec(withoutTable, {"CREATE TABLE other (x INTEGER)"}));
        // A missing table counts as 0 and is not treated as an error the caller could see.
        QCOMPARE(countOf(withoutTable), 0);

        const QString path = freshPath();
        QVERIFY(builder.createSchema(path));
        // The column that names a record differs: icao for airports, name for procedures and ident
        // for the other two.
        const QString column = table == "airports" ? "icao" : (table == "procedures" ? "name" : "ident");
        QVERIFY(exec(path, {QString("INSERT INTO %1 (%2) VALUES ('A')").arg(table, column),
                            QString("INSERT INTO %1 (%2) VALUES ('B')").arg(table, column),
                            QString("INSERT INTO %1 (%2) VALUES ('C')").arg(table, column)}));
        QCOMPARE(countOf(path), 3);
    }

    // Puts a row into each table that is to be emptied and into three that are to keep theirs.
    void clearAllDataEmptiesNavigationTables()
    {
        const QString path = freshPath();
        DatabaseBuilder builder;
        QVERIFY(builder.createSchema(path));
        // Dropping aptmeta first shows that a missing table does not make the clearing fail.
        QVERIFY(exec(path, {"DROP TABLE aptmeta",
                            "INSERT INTO airports (icao) VALUES ('EDDF')",
                            "INSERT INTO runways (ident) VALUES ('07L')",
                            "INSERT INTO navaids (ident) VALUES ('FFM')",
                            "INSERT INTO waypoints (ident) VALUES ('ABC')",
                            "INSERT INTO airways (name) VALUES ('UL1')",
                            "INSERT INTO procedures (name) VALUES ('SID1')",
                            "INSERT INTO procedure_legs (proc_name) VALUES ('SID1')",
                            "INSERT INTO airspaces (name) VALUES ('CTR')",
                            "INSERT INTO towers (airport_icao) VALUES ('EDDF')",
                            "INSERT INTO parkings (name) VALUES ('Gate 1')",
                            "INSERT INTO taxiway_nodes (airport_icao, node_id, lat, lon) VALUES ('EDDF', 1, 0, 0)",
                            "INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id) VALUES ('EDDF', 1, 2)",
                            "INSERT INTO frequencies (airport_icao, type) VALUES ('EDDF', 'TWR')",
                            "INSERT INTO navdata_meta (key, value) VALUES ('cycle_major', '2401')",
                            "INSERT INTO taxiways (name) VALUES ('A')"}));
        QVERIFY(builder.clearAllData(path));
        for (const char* table : {"airports", "runways", "navaids", "waypoints", "airways", "procedures",
                                  "procedure_legs", "airspaces", "towers", "parkings", "taxiway_nodes",
                                  "taxiway_edges"})
            QCOMPARE(count(path, table), 0);
        // These three are not cleared. A caller that wants to start from nothing has to deal with
        // frequencies, navdata_meta and taxiways separately.
        QCOMPARE(count(path, "frequencies"), 1);
        QCOMPARE(count(path, "navdata_meta"), 1);
        QCOMPARE(count(path, "taxiways"), 1);
    }

    // One degree of arc is expected as 60.04 nautical miles, not 60, which fits a sphere with a
    // radius of about 3440 nautical miles. It is the same along the equator and along a meridian.
    void distance_data()
    {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("expected");
        QTest::newRow("one degree on the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 60.04;
        QTest::newRow("same point") << 50.0 << 8.5 << 50.0 << 8.5 << 0.0;
        QTest::newRow("one degree of latitude") << 10.0 << 20.0 << 11.0 << 20.0 << 60.04;
    }
    void distance()
    {
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, expected);
        // The result is rounded to two decimals first: 60.0405 times 100 rounds to 6004, which
        // gives 60.04.
        QCOMPARE(qRound(DatabaseBuilder::distanceNm(lat1, lon1, lat2, lon2) * 100) / 100.0, expected);
    }

    // The bearings start at (0, 0), so the four neighbours lie exactly in the main directions. A
    // point to itself has no direction, and 0 is expected for it.
    void bearing_data()
    {
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("expected");
        QTest::newRow("north") << 1.0 << 0.0 << 0.0;
        QTest::newRow("east") << 0.0 << 1.0 << 90.0;
        QTest::newRow("south") << -1.0 << 0.0 << 180.0;
        QTest::newRow("west") << 0.0 << -1.0 << 270.0;
        QTest::newRow("itself") << 0.0 << 0.0 << 0.0;
    }
    void bearing()
    {
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, expected);
        const double b = DatabaseBuilder::bearingDeg(0, 0, lat2, lon2);
        // West must come out as 270 and not as -90, and 360 itself is outside the range.
        QVERIFY(b >= 0.0 && b < 360.0);
        // An absolute tolerance is used because a relative one is of no use around the expected
        // value 0.
        QVERIFY2(qAbs(b - expected) < 1e-9, qPrintable(QString::number(b)));
    }

    // The data rows fix how the file is read: labels match in either case, blanks around the colon
    // and a carriage return do no harm, and the minor number comes from a Revision or a Version
    // line, or is 0 without one.
    void cycleInfo_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("major");
        QTest::addColumn<QString>("minor");
        QTest::addColumn<QString>("provider");
        QTest::newRow("lower-case label, provider in capitals")
            << QByteArray("airac cycle    : 2401\r\nData by NAVIGRAPH\n") << true << "2401" << "0" << "Navigraph";
        // Navigraph wins when both names occur, although Aerosoft stands first in the text.
        QTest::newRow("both providers") << QByteArray("AIRAC cycle: 2313\nRevision: 2\nAerosoft Navigraph\n")
                                        << true << "2313" << "2" << "Navigraph";
        QTest::newRow("aerosoft, version line")
            << QByteArray("Version : 3\nAIRAC cycle : 2402\naerosoft\n") << true << "2402" << "3" << "Aerosoft";
        QTest::newRow("later line wins, no provider")
            << QByteArray("AIRAC cycle : 2401\nAIRAC cycle : 2405\n") << true << "2405" << "0" << "";
        // Without a colon the line is not taken as a cycle, and the provider alone is not enough
        // for a success.
        QTest::newRow("no colon") << QByteArray("AIRAC cycle 2401\nNavigraph\n") << false << "" << "" << "";
        // A cycle of 0 counts as no cycle, and so does a value that is not a number throughout,
        // such as 24x1 below.
        QTest::newRow("zero cycle") << QByteArray("AIRAC cycle: 0\n") << false << "" << "" << "";
        QTest::newRow("not a number") << QByteArray("AIRAC cycle: 24x1\n") << false << "" << "" << "";
    }
    void cycleInfo()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, result);
        QFETCH(QString, major);
        QFETCH(QString, minor);
        QFETCH(QString, provider);
        const QString path = freshPath();
        DatabaseBuilder builder;
        QVERIFY(builder.createSchema(path));
        // An old entry shows what happens to earlier data: a failed reading keeps it, a successful
        // one replaces it.
        QVERIFY(exec(path, {"INSERT INTO navdata_meta (key, value) VALUES ('cycle_major', '1999')"}));
        QTemporaryDir folder;
        TestEnv::writeFile(folder.filePath("cycle_info.txt"), content);
        QCOMPARE(builder.importCycleInfo(path, folder.path()), result);
        // Even the provider is not stored when no cycle was found, as the row without a colon
        // shows.
        if (!result) {
            QCOMPARE(rows(path, "SELECT key, value FROM navdata_meta"),
                     QList<QVariantList>({QVariantList({"cycle_major", "1999"})}));
            return;
        }
        QCOMPARE(value(path, "SELECT value FROM navdata_meta WHERE key='cycle_major'").toString(), major);
        QCOMPARE(value(path, "SELECT value FROM navdata_meta WHERE key='cycle_minor'").toString(), minor);
        QCOMPARE(value(path, "SELECT value FROM navdata_meta WHERE key='provider'").toString(), provider);
        // An unknown provider gets no entry at all instead of an empty one, which leaves the major
        // and minor numbers. The check above passes then too, as a missing value reads as an empty
        // string.
        QCOMPARE(count(path, "navdata_meta"), provider.isEmpty() ? 2 : 3);
    }

    // A missing file is treated differently from one without a usable cycle: the call returns
    // false in both cases, but here the old entries are removed.
    void cycleInfoMissingClearsMeta()
    {
        const QString path = freshPath();
        DatabaseBuilder builder;
        QVERIFY(builder.createSchema(path));
        QVERIFY(exec(path, {"INSERT INTO navdata_meta (key, value) VALUES ('cycle_major', '2401')"}));
        QTemporaryDir folder;
        QVERIFY(!builder.importCycleInfo(path, folder.path()));
        QCOMPARE(count(path, "navdata_meta"), 0);
    }
};

QTEST_GUILESS_MAIN(tst_DatabaseBuilder)
#include "tst_databasebuilder.moc"
