/*
 * Checks the lookup, search and bounding-box queries of OfflineNavDataProvider against a small
 * database built in a temporary directory. initTestCase creates the schema, inserts the rows and
 * loads them into one provider, which the test functions then share. They only query it, so they
 * need initTestCase but not each other. Expected lists are written out by hand from the inserted
 * rows, which means a new or moved row can change the result of several tests. The small helpers
 * reduce records to their identifying strings so that a comparison covers content, order and
 * duplicates at once.
 */
#include "navdata/offlinenavdataprovider.h"
#include "support/navfixturedb.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Works for any record type with an ident field, here navaids and waypoints. Order and repeated
// idents are kept, so a test can expect "PD" twice and still notice a changed sequence.
template <typename Record>
QStringList idents(const QList<Record>& records)
{
    QStringList result;
    for (const Record& r : records)
        result << r.ident;
    return result;
}

QStringList icaos(const QList<AirportRecord>& records)
{
    QStringList result;
    for (const AirportRecord& r : records)
        result << r.icao;
    return result;
}

QStringList names(const QList<AirwaySegment>& records)
{
    QStringList result;
    for (const AirwaySegment& r : records)
        result << r.name;
    return result;
}

} // namespace

// Queries against one database loaded once; every rule is checked on real rows.
class tst_OfflineQueries : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first: the provider is gone before the temporary
    // directory with its database is removed.
    OfflineNavDataProvider m_nav;

private Q_SLOTS:
    // Qt Test calls this once before the first test function and skips the test functions if it
    // fails, so a broken load is not reported again by each query.
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("queries.db"));
        QVERIFY(NavFixtureDb::createBaseSchema(path));
        // The rows are placed around the box 31..32 N, 121..122 E that the bounds tests share.
        // KZSX and EDGE sit exactly on its two opposite corners, and idents such as PD, TWIN, AM,
        // DUMET and EQ are repeated to force a choice between candidates. Row order matters too:
        // several expectations depend on which duplicate was inserted first.
        QVERIFY(NavFixtureDb::exec(path, {
            // Inserted out of ICAO order on purpose.
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('ZSSS','Shanghai Hongqiao',31.1979,121.3363,'Shanghai')",
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('ZSPD','Shanghai Pudong',31.1443,121.8083,'Shanghai')",
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('KZSX','Zest Field',31.0,121.0,'Ohio')",
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('ZBAA','Beijing Capital',40.08,116.58,'Beijing')",
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('EDGE','Edge',32.0,122.0,'Nowhere')",
            "INSERT INTO navaids (ident, type, lat, lon, airport_icao) VALUES ('ZSPDX','VOR',10,10,'')",
            "INSERT INTO navaids (ident, type, lat, lon, airport_icao) VALUES ('PD','DME',31.1,121.8,'ZSPD')",
            "INSERT INTO navaids (ident, type, lat, lon, airport_icao) VALUES ('PD','VOR',31.1,121.8,'')",
            "INSERT INTO navaids (ident, type, lat, lon, airport_icao) VALUES ('SH','NDB',31.0,121.0,'ZSSS')",
            "INSERT INTO navaids (ident, type, lat, lon, airport_icao) VALUES ('TWIN','VOR',1,1,'A')",
            "INSERT INTO navaids (ident, type, lat, lon, airport_icao) VALUES ('TWIN','VOR',-1,-1,'B')",
            "INSERT INTO navaids (ident, type, lat, lon, airport_icao) VALUES ('TWIN','NDB',0.1,0.1,'C')",
            "INSERT INTO navaids (ident, type, lat, lon, airport_icao) VALUES ('AM','VOR',0,179.9,'')",
            "INSERT INTO navaids (ident, type, lat, lon, airport_icao) VALUES ('AM','VOR',0,170.0,'')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('DUMET',31.0,121.5,'FIX')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('DUMET',45.0,10.0,'FIX2')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('DUMAX',31.4,121.6,'FIX')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('EQ',2,2,'A')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('EQ',-2,-2,'B')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD','SID','RW17L','PIK1A')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD','STAR','','NXD1B')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSSS','SID','','X1')",
            "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD','SID','RW35R','PIK1B')",
            "INSERT INTO airways (name, from_lat, from_lon, to_lat, to_lon, from_ident) VALUES ('FROMIN',31,121,40,130,'A')",
            "INSERT INTO airways (name, from_lat, from_lon, to_lat, to_lon, from_ident) VALUES ('TOIN',20,100,31.5,121.5,'A')",
            "INSERT INTO airways (name, from_lat, from_lon, to_lat, to_lon, from_ident) VALUES ('MIDIN',30,120,32.8,123.0,'A')",
            "INSERT INTO airways (name, from_lat, from_lon, to_lat, to_lon, from_ident) VALUES ('CROSS',30,121.5,31.5,124,'A')",
            "INSERT INTO airways (name, from_lat, from_lon, to_lat, to_lon, from_ident) VALUES ('AWAY',0,0,1,1,'A')",
            "INSERT INTO airspaces (name, boundary) VALUES ('TOUCH','32.0,122.0;33,122;33,123')",
            "INSERT INTO airspaces (name, boundary) VALUES ('EMPTY','')",
            "INSERT INTO airspaces (name, boundary) VALUES ('AROUND','30,120;33,120;33,124;30,124')",
            "INSERT INTO airspaces (name, boundary) VALUES ('OUTSIDE','32.01,122.01;33,123')",
            "INSERT INTO towers VALUES ('ZSPD',31.14,121.80,118.8,'Pudong Tower')",
            "INSERT INTO parkings (airport_icao, name, type) VALUES ('ZSPD','G1','GATE')",
            "INSERT INTO parkings (airport_icao, name, type) VALUES ('ZSPD','R1','RAMP')",
        }));
        // The load comes after the last insert, and its result is checked because the other tests
        // would otherwise run against a provider without data.
        QVERIFY(m_nav.loadFromDatabase(path));
    }

    // EDGE is inserted last of the five and must still come first, so the order comes from the
    // ICAO code and not from the table.
    void airportsInIcaoOrder()
    {
        QCOMPARE(icaos(m_nav.airports()), QStringList({"EDGE", "KZSX", "ZBAA", "ZSPD", "ZSSS"}));
    }

    // The lookup is case-sensitive, unlike the search. A miss is not an error but a record with an
    // empty icao and zero coordinates, so callers must test icao: 0.0, 0.0 is also a valid
    // position.
    void airportLookupIsExact()
    {
        QCOMPARE(m_nav.airport(QStringLiteral("ZSPD")).name, QStringLiteral("Shanghai Pudong"));
        const AirportRecord miss = m_nav.airport(QStringLiteral("zspd"));
        QVERIFY(miss.icao.isEmpty());
        QCOMPARE(miss.lat, 0.0);
        QCOMPARE(miss.lon, 0.0);
        QVERIFY(!miss.hasTower);
    }

    // Qt Test runs searchAirports once for each row added here. The rows separate the rules: "zs"
    // finds ZSPD and ZSSS but not KZSX, where the letters are not at the start, while "pudong" and
    // "OHIO" match through name and city. For "shanghai" both name and city match, yet each
    // airport is listed once.
    void searchAirports_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty lists all") << "" << QStringList{"EDGE", "KZSX", "ZBAA", "ZSPD", "ZSSS"};
        QTest::newRow("lower-case prefix upper-cased") << "zs" << QStringList{"ZSPD", "ZSSS"};
        QTest::newRow("name ignoring case") << "pudong" << QStringList{"ZSPD"};
        QTest::newRow("city ignoring case") << "OHIO" << QStringList{"KZSX"};
        QTest::newRow("name or city") << "shanghai" << QStringList{"ZSPD", "ZSSS"};
        QTest::newRow("prefix only, not inside the ident") << "SX" << QStringList{};
        QTest::newRow("nothing") << "qqq" << QStringList{};
    }
    void searchAirports()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(icaos(m_nav.searchAirports(query)), expected);
    }

    // Both edges belong to the box: KZSX lies on the minimum corner 31.0, 121.0 and EDGE on the
    // maximum corner 32.0, 122.0. The second box starts 0.0001 degrees east of EDGE and must be
    // empty, which shows that no tolerance is added.
    void airportsInBoundsInclusive()
    {
        QCOMPARE(icaos(m_nav.airportsInBounds(31.0, 121.0, 32.0, 122.0)), QStringList({"EDGE", "KZSX", "ZSPD", "ZSSS"}));
        QVERIFY(m_nav.airportsInBounds(32.0, 122.0001, 33.0, 123.0).isEmpty());
    }

    // The fast variant has to select the same airports as the plain one but promises no order,
    // hence the sort before comparing. Navaids are compared by count only.
    void fastBoxMatchesLinearBox()
    {
        QStringList fast;
        for (const AirportRecord* a : m_nav.airportsInBoundsFast(31.0, 121.0, 32.0, 122.0))
            fast << a->icao;
        fast.sort();
        QCOMPARE(fast, QStringList({"EDGE", "KZSX", "ZSPD", "ZSSS"}));
        QCOMPARE(m_nav.navaidsInBoundsFast(31.0, 121.0, 32.0, 122.0).size(),
                 m_nav.navaidsInBounds(31.0, 121.0, 32.0, 122.0).size());
        // The two are DUMET at 31.0, 121.5, on the southern edge, and DUMAX at 31.4, 121.6. The
        // other DUMET at 45.0, 10.0 is far outside.
        QCOMPARE(m_nav.waypointsInBoundsFast(31.0, 121.0, 32.0, 122.0).size(), 2);
    }

    // For "zspd", ZSPDX matches by its ident and the DME named PD by its airport. The VOR named PD
    // has no airport and stays out, though "p" finds both.
    void searchNavaids_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The airport's own aids and aids whose ident begins with the letters, in list order.
        QTest::newRow("airport ident") << "zspd" << QStringList{"ZSPDX", "PD"};
        QTest::newRow("ident prefix") << "p" << QStringList{"PD", "PD"};
        QTest::newRow("none") << "XX" << QStringList{};
    }
    void searchNavaids()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(idents(m_nav.searchNavaids(query)), expected);
    }

    // An empty airport argument is not a wildcard: it selects the PD whose own airport is empty,
    // the VOR, although the DME was inserted before it. An airport without a PD gives an empty
    // record and does not fall back to another one.
    void findNavaidMatchesAirport()
    {
        QCOMPARE(m_nav.findNavaid(QStringLiteral("PD"), QString()).type, QStringLiteral("VOR"));
        QCOMPARE(m_nav.findNavaid(QStringLiteral("PD"), QStringLiteral("ZSPD")).type, QStringLiteral("DME"));
        QVERIFY(m_nav.findNavaid(QStringLiteral("PD"), QStringLiteral("ZSPD")).isDme); // drawn as a DME, not a VOR
        QVERIFY(!m_nav.findNavaid(QStringLiteral("PD"), QString()).isDme);
        QVERIFY(m_nav.findNavaid(QStringLiteral("PD"), QStringLiteral("ZSSS")).ident.isEmpty());
    }

    // From 0, 0 the two TWIN VORs at 1, 1 and -1, -1 are equally far, so the first inserted, A,
    // wins. With an empty type the NDB at 0.1, 0.1 is closer. From -0.9, -0.9 the VOR of B is only
    // 0.1 away on each axis, but the NDB filter still leads to C.
    void findNavaidNearest_data()
    {
        QTest::addColumn<QString>("ident");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("airport");
        QTest::newRow("tie: first stored wins") << "TWIN" << 0.0 << 0.0 << "VOR" << "A";
        QTest::newRow("no type filter") << "TWIN" << 0.0 << 0.0 << "" << "C";
        QTest::newRow("type filter") << "TWIN" << -0.9 << -0.9 << "NDB" << "C";
        QTest::newRow("miss") << "NONE" << 0.0 << 0.0 << "" << "";
    }
    void findNavaidNearest()
    {
        QFETCH(QString, ident);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, type);
        QFETCH(QString, airport);
        const NavaidRecord hit = m_nav.findNavaidNearest(ident, lat, lon, type);
        QCOMPARE(hit.airportIcao, airport);
        // In this table an empty expected airport stands for a miss, so rows with a hit must use a
        // navaid that has an airport.
        if (airport.isEmpty()) {
            QVERIFY(hit.ident.isEmpty());
            QCOMPARE(hit.lat, 0.0);
        }
    }

    // Pins the plain difference of longitudes. The short way round, 179.9 would be 0.2 degrees
    // away and 170.0 would be 10.1, so switching to a wrapping distance makes this test fail.
    void nearestDoesNotWrapAtAntimeridian()
    {
        // 179.9 is 359.8 degrees from -179.9; 170.0 is 349.9 away, so it wins.
        QCOMPARE(m_nav.findNavaidNearest(QStringLiteral("AM"), 0.0, -179.9, QString()).lon, 170.0);
    }

    // With two waypoints named DUMET, both plain lookups return the first inserted, FIX, while the
    // nearest search from 44, 11 picks FIX2 at 45, 10. The search ignores case, keeps both
    // duplicates and follows insertion order, which is why DUMAX comes last.
    void waypointLookups()
    {
        QCOMPARE(m_nav.waypoint(QStringLiteral("DUMET")).type, QStringLiteral("FIX"));
        QCOMPARE(m_nav.findWaypoint(QStringLiteral("DUMET")).type, QStringLiteral("FIX"));
        QVERIFY(m_nav.waypoint(QStringLiteral("dumet")).ident.isEmpty());
        QCOMPARE(m_nav.findWaypointNearest(QStringLiteral("DUMET"), 44.0, 11.0).type, QStringLiteral("FIX2"));
        QCOMPARE(m_nav.findWaypointNearest(QStringLiteral("EQ"), 0.0, 0.0).type, QStringLiteral("A"));
        QVERIFY(m_nav.findWaypointNearest(QStringLiteral("NONE"), 0.0, 0.0).ident.isEmpty());
        QCOMPARE(idents(m_nav.searchWaypoints(QStringLiteral("dum"))), QStringList({"DUMET", "DUMET", "DUMAX"}));
        QCOMPARE(idents(m_nav.waypointsInBounds(31.0, 121.0, 32.0, 122.0)), QStringList({"DUMET", "DUMAX"}));
        QCOMPARE(m_nav.waypoints().size(), 5);
    }

    // An empty type switches the type filter off, so the STAR appears between the two SIDs in
    // insertion order. The airport filter still applies: X1 of ZSSS is never expected.
    void procedures_data()
    {
        QTest::addColumn<QString>("icao");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("every type") << "ZSPD" << "" << QStringList{"PIK1A", "NXD1B", "PIK1B"};
        QTest::newRow("SID") << "ZSPD" << "SID" << QStringList{"PIK1A", "PIK1B"};
        QTest::newRow("type compared exactly") << "ZSPD" << "sid" << QStringList{};
        QTest::newRow("unknown airport") << "KLAX" << "" << QStringList{};
    }
    void procedures()
    {
        QFETCH(QString, icao);
        QFETCH(QString, type);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const auto& p : m_nav.procedures(icao, type))
            got << p.name;
        QCOMPARE(got, expected);
    }

    // FROMIN starts on the corner 31, 121 and TOIN ends at 31.5, 121.5. MIDIN has both ends
    // outside, but its midpoint is (30 + 32.8) / 2 = 31.4 by (120 + 123) / 2 = 121.5, inside the
    // box.
    void airwaysInBounds()
    {
        // One end or the midpoint inside counts; a crossing with all three points outside does not.
        QCOMPARE(names(m_nav.airwaysInBounds(31.0, 121.0, 32.0, 122.0)), QStringList({"FROMIN", "TOIN", "MIDIN"}));
        QCOMPARE(m_nav.airways().size(), 5);
    }

    // TOUCH shares just the corner point 32.0, 122.0 with the box and counts. AROUND has no vertex
    // inside but encloses the box, so testing vertices alone would lose it. EMPTY has no boundary
    // and matches nothing, yet it remains among the four loaded airspaces.
    void airspacesInBounds()
    {
        QStringList got;
        for (const AirspaceRecord& a : m_nav.airspacesInBounds(31.0, 121.0, 32.0, 122.0))
            got << a.name;
        QCOMPARE(got, QStringList({"TOUCH", "AROUND"}));
        QCOMPARE(m_nav.airspaces().size(), 4);
    }

    // ZSSS has no tower row and yields a default record with frequency 0.0. The airport key is
    // compared exactly, so "zspd" finds no parkings. Kinds of data without inserted rows give
    // empty lists.
    void airportFacilities()
    {
        QCOMPARE(m_nav.tower(QStringLiteral("ZSPD")).name, QStringLiteral("Pudong Tower"));
        const TowerRecord none = m_nav.tower(QStringLiteral("ZSSS"));
        QVERIFY(none.airportIcao.isEmpty());
        QCOMPARE(none.frequency, 0.0);
        QCOMPARE(m_nav.parkings(QStringLiteral("ZSPD")).size(), 2);
        QVERIFY(m_nav.parkings(QStringLiteral("zspd")).isEmpty());
        QVERIFY(m_nav.frequencies(QStringLiteral("ZSPD")).isEmpty());
        QVERIFY(m_nav.taxiwayNodes(QStringLiteral("ZSPD")).isEmpty());
        QVERIFY(m_nav.taxiwayEdges(QStringLiteral("ZSPD")).isEmpty());
        QVERIFY(m_nav.runways(QStringLiteral("ZSPD")).isEmpty());
    }

    // Relies on the successful load in initTestCase. The message is compared as literal text, so
    // rewording it in the provider breaks this test.
    void status()
    {
        QCOMPARE(m_nav.status(), INavDataProvider::Connected);
        QCOMPARE(m_nav.statusMessage(), QStringLiteral("离线数据库"));
    }
};

// No window is needed, so a core application runs the tests. The .moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_OfflineQueries)
#include "tst_offlinequeries.moc"
