/*
 * Loads small SQLite files into an OfflineNavDataProvider and checks what its getters return
 * afterwards. The files come from database(), which has the base schema, or from bareDatabase(),
 * which holds only the statements given, so that tables or columns can be missing. The tests cover
 * the reading of each kind of row, the values derived from it, older table shapes, and what a
 * second or failed load does to data already held. Warnings a load must log are announced before
 * it, because QTest fails a test whose announced message does not come.
 */
#include "navdata/offlinenavdataprovider.h"
#include "support/navfixturedb.h"
#include "support/testenv.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

// The temporary directory and the file counter are shared by all tests of the run, while each test
// loads into a provider of its own. The directory and the databases in it go away with this
// object.
class tst_OfflineLoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both helpers count with it, so no two of their files share a name. A reused name would bring
    // rows of an earlier test into a later one.
    int m_files = 0;

    // A fresh database of the base shape holding the given rows.
    QString database(const QStringList& rows)
    {
        return NavFixtureDb::create(m_dir.filePath(QStringLiteral("nav%1.db").arg(m_files++)), rows);
    }

    // A database with only the given statements (no base schema).
    QString bareDatabase(const QStringList& statements)
    {
        const QString path = m_dir.filePath(QStringLiteral("bare%1.db").arg(m_files++));
        // An empty path tells the caller that a statement failed.
        if (!NavFixtureDb::exec(path, statements))
            return QString();
        return path;
    }

private Q_SLOTS:
    // All kinds sit in one file, so a single load has to fill every list. Several inserts leave
    // columns out on purpose, to show what a record holds when the database gives no value.
    void loadsEveryKind()
    {
        const QString path = database({
            "INSERT INTO airports VALUES ('ZSPD','Shanghai Pudong',31.1443,121.8083,13,'Shanghai','CN',1,3,'x')",
            "INSERT INTO airports (icao, name, lat, lon) VALUES ('ZSSS','Hongqiao',31.19,121.33)",
            "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
            "VALUES ('ZSPD','17L',13123,197,169.5,31.17,121.79,'CON')",
            "INSERT INTO navaids (ident, type, lat, lon, freq, range_nm, airport_icao) "
            "VALUES ('PD','VOR',31.1,121.8,114.6,130,'ZS')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('DUMET',31.0,121.5,'FIX')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD','SID','RW17L','PIK1A')",
            "INSERT INTO parkings (airport_icao, name, lat, lon, heading) VALUES ('ZSPD','G12',31.15,121.80,90)",
            "INSERT INTO towers VALUES ('ZSPD',31.14,121.80,118.8,'Pudong Tower')",
            "INSERT INTO frequencies VALUES ('ZSPD','ATIS',127.85,'Pudong ATIS')",
            "INSERT INTO frequencies VALUES ('ZSPD','TWR',118.8,'Pudong Tower')",
            "INSERT INTO airways (name, level, from_waypoint_id, to_waypoint_id, from_lat, from_lon, to_lat, to_lon, "
            "from_ident, to_ident, distance, direction) VALUES ('A593','H',0,0,31.0,121.5,31.5,122.0,'DUMET','KUBAT',38.2,'F')",
            "INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) "
            "VALUES ('TMA','CLASS_C',0,6600,'31.1,121.5;;31.2,121.6;31.3')",
            "INSERT INTO navdata_meta VALUES ('cycle_major','2403')",
            "INSERT INTO navdata_meta VALUES ('cycle_minor','2')",
            "INSERT INTO navdata_meta VALUES ('provider','Navigraph')",
            "INSERT INTO navdata_meta VALUES ('import_time','now')",
        });
        QVERIFY(!path.isEmpty());
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        QCOMPARE(p.dbPath(), path);

        const AirportRecord a = p.airport(QStringLiteral("ZSPD"));
        QCOMPARE(a.name, QStringLiteral("Shanghai Pudong"));
        QCOMPARE(a.lat, 31.1443);
        QCOMPARE(a.elevation, 13);
        QCOMPARE(a.city, QStringLiteral("Shanghai"));
        QCOMPARE(a.country, QStringLiteral("CN"));
        QVERIFY(a.hasTower);
        // Comes from the runway_count column: the file holds only one runway row for this airport.
        QCOMPARE(a.runwayCount, 3);
        // The last value of the airport row, 'x', must not turn up here, and the text is not made
        // from the runway rows either, unlike the length checked below.
        QVERIFY(a.longestRunway.isEmpty());
        // Stays false although the airport's runway has the surface 'CON'; the flag is not worked
        // out from the runway rows.
        QVERIFY(!a.isHardSurface);
        // Columns left NULL read as 0, false and empty.
        const AirportRecord b = p.airport(QStringLiteral("ZSSS"));
        QCOMPARE(b.elevation, 0);
        QVERIFY(!b.hasTower);
        QVERIFY(b.city.isEmpty());

        const QList<RunwayRecord> rwy = p.runways(QStringLiteral("ZSPD"));
        QCOMPARE(rwy.size(), 1);
        QCOMPARE(rwy.first().length, 13123);
        QCOMPARE(rwy.first().width, 197);
        QCOMPARE(rwy.first().heading, 169.5);
        QCOMPARE(rwy.first().surface, QStringLiteral("CON"));
        // The insert names no ILS column, so these are the values a runway without ILS data ends
        // up with.
        QCOMPARE(rwy.first().ilsWidth, 5.0);
        QCOMPARE(rwy.first().ilsFreq, 0.0);
        // A single runway end has no opposite end to be paired with.
        QVERIFY(rwy.first().reciprocalIdent.isEmpty());
        // The map ranks airports by their longest runway: taken from the runway ends.
        QCOMPARE(p.airport(QStringLiteral("ZSPD")).longestRunwayLength, 13123);
        QCOMPARE(b.longestRunwayLength, 0);

        // value(0) returns a default record for an empty list, so a load that read nothing shows
        // up as a failed comparison instead of an out-of-range access.
        const NavaidRecord n = p.navaids().value(0);
        QCOMPARE(n.ident, QStringLiteral("PD"));
        QCOMPARE(n.freq, 114.6);
        QCOMPARE(n.rangeNm, 130.0);
        QCOMPARE(n.airportIcao, QStringLiteral("ZS"));
        QVERIFY(!n.hasDme);

        QCOMPARE(p.waypoint(QStringLiteral("DUMET")).type, QStringLiteral("FIX"));
        // An empty runway does not filter: the procedure stored for RW17L is still returned, and
        // its runway keeps the "RW" prefix.
        const auto procs = p.procedures(QStringLiteral("ZSPD"), QString());
        QCOMPARE(procs.size(), 1);
        QCOMPARE(procs.first().runway, QStringLiteral("RW17L"));
        QCOMPARE(procs.first().name, QStringLiteral("PIK1A"));

        // The insert gives no type, and the parking then reads as a gate.
        QCOMPARE(p.parkings(QStringLiteral("ZSPD")).value(0).type, QStringLiteral("GATE"));
        QCOMPARE(p.tower(QStringLiteral("ZSPD")).frequency, 118.8);
        QCOMPARE(p.frequencies(QStringLiteral("ZSPD")).size(), 2);

        const AirwaySegment s = p.airways().value(0);
        QCOMPARE(s.name, QStringLiteral("A593"));
        QCOMPARE(s.level, QStringLiteral("H"));
        QCOMPARE(s.toLon, 122.0);
        QCOMPARE(s.fromIdent, QStringLiteral("DUMET"));
        QCOMPARE(s.toIdent, QStringLiteral("KUBAT"));
        QCOMPARE(s.distance, 38.2);
        QVERIFY(s.direction.isEmpty()); // the direction column is not read
        QCOMPARE(s.minAltitude, 0);

        const AirspaceRecord sp = p.airspaces().value(0);
        QCOMPARE(sp.topAlt, 6600);
        // The boundary is cut at each ";" into "31.1,121.5", "", "31.2,121.6" and "31.3". The
        // empty piece and the one without a comma are dropped, which leaves two points with the
        // latitude as x and the longitude as y.
        QCOMPARE(sp.boundary, QList<QPointF>({QPointF(31.1, 121.5), QPointF(31.2, 121.6)}));

        const INavDataProvider::CycleInfo c = p.cycleInfo();
        QCOMPARE(c.cycleMajor, 2403);
        QCOMPARE(c.cycleMinor, 2);
        QCOMPARE(c.provider, QStringLiteral("Navigraph"));
        QCOMPARE(p.status(), INavDataProvider::Connected);
    }

    void aptmetaFallback_data()
    {
        QTest::addColumn<QString>("longest");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("hard");
        // The two rows sit on either side of the limit: a runway counts as hard only above 3000
        // ft, so 3001 does and exactly 3000 does not.
        QTest::newRow("3001 ft") << "3001" << "3001 ft" << 3001 << true;
        QTest::newRow("3000 ft") << "3000" << "3000 ft" << 3000 << false;
        // A length of zero means unknown, so the text is empty rather than "0 ft".
        QTest::newRow("zero") << "0" << "" << 0 << false;
        // The word is put into the insert without quotes, so the column holds an SQL NULL and not
        // the text "NULL".
        QTest::newRow("NULL") << "NULL" << "" << 0 << false;
    }
    void aptmetaFallback()
    {
        QFETCH(QString, longest);
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(bool, hard);
        // ZSPD stands in both tables with different positions and a metadata length of 9999, so a
        // mix-up of the two rows would show. ZYXX is known only from the metadata and has to be
        // built from it.
        const QString path = database({
            "INSERT INTO airports (icao, name, lat, lon) VALUES ('ZSPD','Pudong',31.1,121.8)",
            "INSERT INTO aptmeta (icao, region, lat, lon, elevation, type, longest_rwy) "
            "VALUES ('ZSPD','ZS',1,1,1,'LAND',9999)",
            QStringLiteral("INSERT INTO aptmeta (icao, region, lat, lon, elevation, type, longest_rwy) "
                           "VALUES ('ZYXX','ZY',45.5,125.1,400,'LAND',%1)").arg(longest),
        });
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        // Three rows give two airports: the metadata row of ZSPD adds no second entry.
        QCOMPARE(p.airports().size(), 2);
        // The airports row wins over the metadata row.
        QCOMPARE(p.airport(QStringLiteral("ZSPD")).name, QStringLiteral("Pudong"));
        // The 9999 ft of the metadata row is not merged into the airport, and there are no runway
        // rows to take a length from.
        QCOMPARE(p.airport(QStringLiteral("ZSPD")).longestRunwayLength, 0);

        const AirportRecord a = p.airport(QStringLiteral("ZYXX"));
        // The metadata has neither a name nor a city, so the ICAO code serves as the name and the
        // region as the city.
        QCOMPARE(a.name, QStringLiteral("ZYXX"));
        QCOMPARE(a.city, QStringLiteral("ZY"));
        QCOMPARE(a.lat, 45.5);
        QCOMPARE(a.elevation, 400);
        QVERIFY(!a.hasTower);
        QCOMPARE(a.longestRunway, text);
        QCOMPARE(a.longestRunwayLength, length);
        QCOMPARE(a.isHardSurface, hard);
    }

    // The load shares one copy of each repeated text and files rows under their airport in
    // batches: every text still reads back as stored (thousands of different ones, long, empty,
    // not ASCII, missing), and rows of an airport that come apart keep their order in its list.
    void textsAndAirportListsAsStored()
    {
        // Every seventh row gets a long text of its own, for example i = 14 gives
        // "LONGKINDNAME-2-END". The others repeat after 1500 rows: i = 1 and i = 1501 both give
        // "K1". Shared copies are therefore asked for again long after they were first stored,
        // with many other texts in between.
        QStringList rows;
        for (int i = 0; i < 3000; ++i) {
            rows << QStringLiteral("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('W%1',1,1,'%2')")
                        .arg(i)
                        .arg(i % 7 == 0 ? QStringLiteral("LONGKINDNAME-%1-END").arg(i / 7) : QStringLiteral("K%1").arg(i % 1500));
        }
        rows << "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('WE',1,1,'')"
             << "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('WU',1,1,'Zürich')"
             << "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('WN',1,1,NULL)";
        // Rows of one airport are split up by others: KB comes at positions 0, 2 and 6, and KA
        // once alone and then twice in a row. A batch that replaced the airport's list instead of
        // adding to it would lose B1 or A1.
        const QStringList runwayRows = {"KB:B1", "KA:A1", "KB:B2", "KC:C1", "KA:A2", "KA:A3", "KB:B3"};
        for (const QString& row : runwayRows) {
            const QStringList parts = row.split(QLatin1Char(':'));
            rows << QStringLiteral("INSERT INTO runways (airport_icao, ident, heading) VALUES ('%1','%2',0)")
                        .arg(parts.at(0), parts.at(1))
                 << QStringLiteral("INSERT INTO parkings (airport_icao, name, lat, lon, heading) VALUES ('%1','%2',1,1,0)")
                        .arg(parts.at(0), parts.at(1))
                 << QStringLiteral("INSERT INTO frequencies VALUES ('%1','T%2',118.1,'%2')").arg(parts.at(0), parts.at(1));
        }
        const QString path = database(rows);
        QVERIFY(!path.isEmpty());
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        const QList<WaypointRecord> waypoints = p.waypoints();
        // The 3000 rows of the loop and the three special ones; the checks by index below also
        // need the rows to come back in the order they were inserted.
        QCOMPARE(waypoints.size(), 3003);
        for (int i = 0; i < 3000; ++i) {
            const QString expected
                = i % 7 == 0 ? QStringLiteral("LONGKINDNAME-%1-END").arg(i / 7) : QStringLiteral("K%1").arg(i % 1500);
            QCOMPARE(waypoints.at(i).ident, QStringLiteral("W%1").arg(i));
            QCOMPARE(waypoints.at(i).type, expected);
        }
        // The stored empty text and, two rows further on, the NULL both read back as an empty
        // string.
        QVERIFY(waypoints.at(3000).type.isEmpty());
        QCOMPARE(waypoints.at(3001).type, QStringLiteral("Zürich"));
        QVERIFY(waypoints.at(3002).type.isEmpty());
        const QMap<QString, QStringList> expected{
            {"KA", {"A1", "A2", "A3"}}, {"KB", {"B1", "B2", "B3"}}, {"KC", {"C1"}}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // The same rows went into three tables, so each kind of list is checked for the same
            // grouping and order.
            QStringList runways, parkings, frequencies;
            for (const RunwayRecord& r : p.runways(it.key()))
                runways << r.ident;
            for (const ParkingRecord& r : p.parkings(it.key()))
                parkings << r.name;
            for (const FrequencyRecord& r : p.frequencies(it.key()))
                frequencies << r.name;
            QCOMPARE(runways, it.value());
            QCOMPARE(parkings, it.value());
            QCOMPARE(frequencies, it.value());
        }
    }

    void reciprocalPairing_data()
    {
        QTest::addColumn<QList<double>>("headings");
        // The expected names are positions in the heading list: "R1" is the end with the second
        // heading, and an empty text means no partner. Pairs need not be mutual: with 40, 40, 220,
        // 220 the end R1 names R2, while R2 names R0.
        QTest::addColumn<QStringList>("reciprocals");
        QTest::newRow("90/270") << QList<double>{90, 270} << QStringList{"R1", "R0"};
        QTest::newRow("10/190") << QList<double>{10, 190} << QStringList{"R1", "R0"};
        // Headings need not be exactly opposite: one degree off 180 still pairs, while the ten
        // degrees of the next row do not.
        QTest::newRow("355/176 differ by 179") << QList<double>{355, 176} << QStringList{"R1", "R0"};
        QTest::newRow("90/260 differ by 170") << QList<double>{90, 260} << QStringList{"", ""};
        // The plain difference is 350, but across north the two headings are only 10 degrees
        // apart, so they point the same way and must not pair.
        QTest::newRow("355/5 differ by 10") << QList<double>{355, 5} << QStringList{"", ""};
        // Parallel runways: each end takes the first opposite end in list order.
        QTest::newRow("parallels") << QList<double>{40, 40, 220, 220} << QStringList{"R2", "R2", "R0", "R0"};
    }
    void reciprocalPairing()
    {
        QFETCH(QList<double>, headings);
        QFETCH(QStringList, reciprocals);
        QStringList rows;
        // The ident carries the index, so the expected reciprocals can be written down without
        // knowing real runway names.
        for (int i = 0; i < headings.size(); ++i)
            rows << QStringLiteral("INSERT INTO runways (airport_icao, ident, heading) VALUES ('KXYZ','R%1',%2)")
                        .arg(i)
                        .arg(headings.at(i));
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(database(rows)));
        const QList<RunwayRecord> ends = p.runways(QStringLiteral("KXYZ"));
        QCOMPARE(ends.size(), headings.size());
        for (int i = 0; i < ends.size(); ++i) {
            QCOMPARE(ends.at(i).ident, QStringLiteral("R%1").arg(i));
            QCOMPARE(ends.at(i).reciprocalIdent, reciprocals.at(i));
        }
    }

    void legacyLegTable()
    {
        const QString path = m_dir.filePath(QStringLiteral("legacy.db"));
        // Has to come before the base schema, which leaves a leg table that is already there
        // alone. In the other order the file would have the newer shape and the test would not
        // reach the older statement.
        QVERIFY(NavFixtureDb::createLegacyLegTable(path));
        QVERIFY(NavFixtureDb::createBaseSchema(path)); // keeps the older leg table
        // The row does store a position, 31.1 and 121.8, so the zeros checked at the end show that
        // the load leaves these columns of the older shape unread.
        QVERIFY(NavFixtureDb::exec(path, {
            "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, transition, seq, fix_ident, "
            "fix_region, leg_type, altitude1, speed_limit, lat, lon) "
            "VALUES ('ZSPD','PIK1A','SID','17L','PIKAS',10,'PD','ZS',2,5000,210,31.1,121.8)"}));
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        const auto legs = p.procedureLegs(QStringLiteral("ZSPD"), QStringLiteral("PIK1A"), QStringLiteral("SID"),
                                          QStringLiteral("17L"));
        QCOMPARE(legs.size(), 1);
        const INavDataProvider::ProcedureLeg l = legs.first();
        // The older table has no fix_type1 column; its transition is delivered in that field
        // instead. In the same way altitude1 becomes the altitude, and the number 2 in leg_type
        // becomes the text "2".
        QCOMPARE(l.fixType1, QStringLiteral("PIKAS"));
        QCOMPARE(l.legType, QStringLiteral("2"));
        QCOMPARE(l.altitude, 5000.0);
        QCOMPARE(l.speedLimit, 210);
        QCOMPARE(l.seq, 10);
        QCOMPARE(l.fixRegion, QStringLiteral("ZS"));
        // The older shape carries no position.
        QCOMPARE(l.lat, 0.0);
        QCOMPARE(l.lon, 0.0);
    }

    // Each row has one of the columns fix_type1 and lat but lacks the other. One of them alone
    // must not make the table count as the newer shape.
    void halfNewLegTableUsesOlderStatement_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::newRow("lat without fix_type1") << "fix_type2 TEXT, lat REAL";
        QTest::newRow("fix_type1 without lat") << "fix_type1 TEXT, lon REAL";
    }
    void halfNewLegTableUsesOlderStatement()
    {
        QFETCH(QString, columns);
        const QString path = bareDatabase({QStringLiteral(
            "CREATE TABLE procedure_legs (airport_icao TEXT, proc_name TEXT, proc_type TEXT, runway TEXT, seq INTEGER, "
            "fix_ident TEXT, fix_region TEXT, leg_type TEXT, altitude REAL, speed_limit INTEGER, %1)").arg(columns),
            "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, seq) VALUES ('ZSPD','X','SID',1)"});
        OfflineNavDataProvider p;
        // The file holds nothing but the leg table, so these three kinds are reported as
        // unreadable. The load still counts as successful.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^navaids query failed:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^waypoints query failed:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^airways checkCol failed:"));
        QVERIFY(p.loadFromDatabase(path));
        // The older statement needs altitude1 and transition, so nothing is read.
        QVERIFY(p.procedureLegs("ZSPD", "X", "SID", QString()).isEmpty());
    }

    void reloadReplacesEverything()
    {
        const QString first = database({
            "INSERT INTO airports (icao, lat, lon) VALUES ('AAAA',1,1)",
            "INSERT INTO runways (airport_icao, ident, heading) VALUES ('AAAA','09',90)",
            "INSERT INTO navaids (ident) VALUES ('N1')",
            "INSERT INTO waypoints (ident) VALUES ('W1')",
            "INSERT INTO airways (name, from_ident) VALUES ('A1','W1')",
            "INSERT INTO airspaces (name, boundary) VALUES ('S1','1,1;2,2')",
            "INSERT INTO procedures (airport_icao, name) VALUES ('AAAA','P1')",
            "INSERT INTO parkings (airport_icao, name) VALUES ('AAAA','G1')",
            "INSERT INTO navdata_meta VALUES ('cycle_major','2401')",
        });
        // Only the airports table exists here, so every other list has to be emptied by the load
        // itself and not by rows that replace it. The table lists all the columns the load reads,
        // since one missing column would leave the airports empty too.
        const QString second = bareDatabase({"CREATE TABLE airports (icao TEXT, name TEXT, lat REAL, lon REAL, "
                                             "elevation INTEGER, city TEXT, country TEXT, has_tower INTEGER, "
                                             "runway_count INTEGER)",
                                             "INSERT INTO airports (icao) VALUES ('BBBB')"});
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(first));
        // Loading the same file twice must leave one row of each kind; lists that were not cleared
        // first would now hold two.
        QVERIFY(p.loadFromDatabase(first));
        QCOMPARE(p.airports().size(), 1);
        QCOMPARE(p.runways(QStringLiteral("AAAA")).size(), 1);
        QCOMPARE(p.navaids().size(), 1);
        QCOMPARE(p.waypoints().size(), 1);
        QCOMPARE(p.airways().size(), 1);
        QCOMPARE(p.airspaces().size(), 1);
        QCOMPARE(p.procedures(QStringLiteral("AAAA"), QString()).size(), 1);
        QCOMPARE(p.parkings(QStringLiteral("AAAA")).size(), 1);
        // The box runs from 0.5 to 2 in latitude and longitude, and the airport at 1, 1 lies
        // inside it.
        QCOMPARE(p.airportsInBoundsFast(0.5, 0.5, 2, 2).size(), 1);
        QCOMPARE(p.cycleInfo().cycleMajor, 2401);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^navaids query failed:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^waypoints query failed:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^airways checkCol failed:"));
        QVERIFY(p.loadFromDatabase(second));
        QCOMPARE(p.airports().size(), 1);
        QCOMPARE(p.airports().first().icao, QStringLiteral("BBBB"));
        QVERIFY(p.runways(QStringLiteral("AAAA")).isEmpty());
        QVERIFY(p.navaids().isEmpty());
        QVERIFY(p.waypoints().isEmpty());
        QVERIFY(p.airways().isEmpty());
        QVERIFY(p.airspaces().isEmpty());
        QVERIFY(p.procedures(QStringLiteral("AAAA"), QString()).isEmpty());
        QVERIFY(p.parkings(QStringLiteral("AAAA")).isEmpty());
        // BBBB has no position and reads as 0, 0, outside the box. A hit here could only be AAAA
        // left over in the fast lookup from the earlier load.
        QVERIFY(p.airportsInBoundsFast(0.5, 0.5, 2, 2).isEmpty());
        // The second file has no navdata_meta table, and the cycle of the first must not survive
        // as if it described the new data.
        QCOMPARE(p.cycleInfo().cycleMajor, 0);
        QCOMPARE(p.cycleInfo().cycleMinor, 0);
        QVERIFY(p.cycleInfo().provider.isEmpty());
    }

    // The base schema brings the airways table without rows. That differs from a table or column
    // that is missing, for which the other tests expect the "checkCol failed" warning.
    void airwaysNeedARow()
    {
        // An airways table whose first row check yields nothing loads no segments and logs nothing.
        const QString path = database({"INSERT INTO airports (icao) VALUES ('AAAA')"});
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        QVERIFY(p.airways().isEmpty());
    }

    void missingColumnLeavesKindEmpty()
    {
        // Tables of other writers may lack a column: that kind stays empty, the rest loads.
        const QString path = bareDatabase({
            "CREATE TABLE airports (icao TEXT, name TEXT, lat REAL, lon REAL)",
            "INSERT INTO airports VALUES ('AAAA','A',1,1)",
            "CREATE TABLE waypoints (ident TEXT, lat REAL, lon REAL, type TEXT)",
            "INSERT INTO waypoints VALUES ('W1',1,1,'FIX')",
            "CREATE TABLE navaids (ident TEXT, type TEXT, lat REAL, lon REAL)",
            "CREATE TABLE airways (name TEXT, level TEXT)",
        });
        OfflineNavDataProvider p;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^navaids query failed:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^airways checkCol failed:"));
        QVERIFY(p.loadFromDatabase(path));
        // The AAAA row has every column it needs for a position, but the table lacks elevation and
        // others. The whole kind is dropped rather than read in part.
        QVERIFY(p.airports().isEmpty());
        QCOMPARE(p.waypoints().size(), 1);
    }

    // SQLite creates a file that does not exist when it opens it, so a wrong path is no failed
    // open: the load returns true with an empty database behind it.
    void missingFileGivesEmptyProvider()
    {
        const QString path = m_dir.filePath(QStringLiteral("missing.db"));
        OfflineNavDataProvider p;
        // Gives the provider something to lose, so the empty lists below show that the load
        // cleared them.
        p.loadSampleData();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^navaids query failed:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^waypoints query failed:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^airways checkCol failed:"));
        QVERIFY(p.loadFromDatabase(path));
        QVERIFY(p.airports().isEmpty());
        QVERIFY(p.airspaces().isEmpty());
        // The file did not exist before the load; opening it has created it.
        QVERIFY(QFile::exists(path));
    }

    void failedOpenKeepsData_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("parent is a regular file") << "parent-file";
        QTest::newRow("not a database") << "garbage";
    }
    // The counterpart to the missing file: when the database cannot be opened or read, the load
    // returns false and the data held before stays in use.
    void failedOpenKeepsData()
    {
        QFETCH(QString, kind);
        const QString blocker = TestEnv::writeFile(m_dir.filePath(QStringLiteral("blocker-%1").arg(kind)),
                                                   QByteArray(4096, 'x'));
        // For "garbage" the path is the blocker file itself, 4096 bytes that are no SQLite header.
        // For "parent-file" the path lies below that regular file, so SQLite cannot create
        // anything there.
        const QString path = kind == QLatin1String("garbage") ? blocker : blocker + QStringLiteral("/nav.db");
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(database({"INSERT INTO airports (icao) VALUES ('KEEP')",
                                             "INSERT INTO navdata_meta VALUES ('cycle_major','2405')"})));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to open navdata:"));
        QVERIFY(!p.loadFromDatabase(path));
        QCOMPARE(p.airport(QStringLiteral("KEEP")).icao, QStringLiteral("KEEP"));
        QCOMPARE(p.cycleInfo().cycleMajor, 2405);
        // The path changes even though the load failed, so after a false result dbPath() names the
        // file that was tried and not the one the data came from.
        QCOMPARE(p.dbPath(), path);
    }

    void outOfRangePositionsAreKept()
    {
        const QString path = database({"INSERT INTO airports (icao, lat, lon) VALUES ('XBAD',95.0,200.0)",
                                       "INSERT INTO waypoints (ident, lat, lon) VALUES ('WBAD',-100.0,-190.0)"});
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        QCOMPARE(p.airport(QStringLiteral("XBAD")).lat, 95.0);
        // The arguments are lowest latitude, lowest longitude, highest latitude, highest
        // longitude. 95 lies within 80 to 100 and 200 within 170 to 210; a position clamped to 90
        // and 180 would still be found, but the check of the latitude above rules clamping out,
        // and a longitude wrapped to -160 would be missed.
        QCOMPARE(p.airportsInBoundsFast(80, 170, 100, 210).size(), 1);
        QCOMPARE(p.waypointsInBoundsFast(-110, -200, -80, -170).size(), 1);
        QCOMPARE(p.airportsInBounds(80, 170, 100, 210).size(), 1);
    }

    void cycleValues_data()
    {
        QTest::addColumn<QString>("major");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "2403" << 2403;
        // The whole text has to be a number; the leading 24 is not taken on its own.
        QTest::newRow("not a number") << "24x" << 0;
        // 99999999999 is above 2147483647, the largest int, and gives 0 rather than a cut-off
        // number.
        QTest::newRow("too large for int") << "99999999999" << 0;
    }
    void cycleValues()
    {
        QFETCH(QString, major);
        QFETCH(int, expected);
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(database({QStringLiteral("INSERT INTO navdata_meta VALUES ('cycle_major','%1')")
                                                 .arg(major),
                                             "INSERT INTO navdata_meta VALUES ('Cycle_Minor','7')"})));
        QCOMPARE(p.cycleInfo().cycleMajor, expected);
        QCOMPARE(p.cycleInfo().cycleMinor, 0); // keys compare exactly
    }

    void connectionNamesAreNeverReused()
    {
        const QString path = database({});
        const QString before = OfflineNavDataProvider::nextConnectionName();
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        QVERIFY(p.loadFromDatabase(path));
        const int first = before.mid(QStringLiteral("navdata_").size()).toInt();
        QCOMPARE(OfflineNavDataProvider::nextConnectionName(), QStringLiteral("navdata_%1").arg(first + 2));
        // Qt keeps SQL connections in one list by name for the whole process. The provider still
        // exists at this point, so it is the load that has to remove its connection, not the
        // destructor.
        for (const QString& name : QSqlDatabase::connectionNames())
            QVERIFY2(!name.startsWith(QLatin1String("navdata_")), qPrintable(name));
    }
};

// Qt loads its SQL drivers as plugins and needs a QCoreApplication for that; this main creates one
// without requiring a display.
QTEST_GUILESS_MAIN(tst_OfflineLoad)
#include "tst_offlineload.moc"
