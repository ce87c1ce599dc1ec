/*
 * Checks a grid index over airports, navaids, waypoints and airway legs: which one-degree cell a
 * position falls into, what a box query returns and in which order, and which record counts as
 * nearest. Records are filed by cell, 180 rows from the south by 360 columns from the west, while
 * the answer to a box still depends on the real position. Each test fills an index of its own, so
 * no state passes between them.
 */
#include "navdata/spatialindex.h"

#include <QTest>

namespace {

AirportRecord airportAt(const QString& icao, double lat, double lon)
{
    AirportRecord a;
    a.icao = icao;
    a.lat = lat;
    a.lon = lon;
    return a;
}

// Sets just the two ends; the midpoint that the index also files a leg under follows from them.
AirwaySegment legBetween(double fromLat, double fromLon, double toLat, double toLon)
{
    AirwaySegment leg;
    leg.fromLat = fromLat;
    leg.fromLon = fromLon;
    leg.toLat = toLat;
    leg.toLon = toLon;
    return leg;
}

QStringList idents(const QList<const AirportRecord*>& records)
{
    QStringList result;
    for (const AirportRecord* r : records)
        result << r->icao;
    return result;
}

} // namespace

class tst_SpatialIndex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bins_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("north pole") << 90.0 << 0.0 << 179 << 180;
        QTest::newRow("south pole") << -90.0 << 0.0 << 0 << 180;
        QTest::newRow("antimeridian east") << 0.0 << 180.0 << 90 << 359;
        QTest::newRow("antimeridian west") << 0.0 << -180.0 << 90 << 0;
        QTest::newRow("beyond the pole") << 95.0 << 0.0 << 179 << 180;
        QTest::newRow("beyond the south") << -95.0 << -200.0 << 0 << 0;
        // Such values do not fit an int, so they have to be limited to the grid before the
        // conversion, whose result would otherwise be undefined.
        QTest::newRow("far out") << 1e300 << -1e300 << 179 << 0;
        QTest::newRow("just below zero truncates toward zero") << -89.5 << -179.5 << 0 << 0;
        // 31.2 + 90 = 121.2 gives row 121, and 121.5 + 180 = 301.5 gives column 301.
        QTest::newRow("shanghai") << 31.2 << 121.5 << 121 << 301;
    }
    void bins()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, row);
        QFETCH(int, column);
        SpatialIndex index;
        QCOMPARE(index.latBin(lat), row);
        QCOMPARE(index.lonBin(lon), column);
        // Cells are numbered row by row: row 121, column 301 is 121 * 360 + 301 = 43861, and the
        // last cell, 179 and 359, is 64799.
        QCOMPARE(index.cellIndex(row, column), row * 360 + column);
    }

    void boxQueryOrderAndBounds()
    {
        SpatialIndex index;
        // LOW and EDGE lie exactly on two corners, and both bounds count as inside. OUT shares row
        // 122 with EDGE, so its cell is visited and the position alone rules it out. WEST falls
        // into column 299, outside the visited columns.
        index.indexAirports({airportAt("IN1", 31.5, 121.5), airportAt("EDGE", 32.0, 122.0), airportAt("OUT", 32.1, 121.5),
                             airportAt("LOW", 30.0, 120.0), airportAt("IN2", 30.5, 121.9), airportAt("WEST", 31.0, 119.99)});
        // Rows 120 to 122, columns 300 to 302; ordered by row, then column, then list position.
        QCOMPARE(idents(index.queryAirports(30.0, 120.0, 32.0, 122.0)),
                 QStringList({"LOW", "IN2", "IN1", "EDGE"}));
    }

    void antimeridianBoxIsEmpty()
    {
        SpatialIndex index;
        index.indexAirports({airportAt("EAST", 0.0, 175.0), airportAt("WEST", 0.0, -175.0)});
        // West 170 is greater than east -170, and the query does not wrap around. To cover both
        // sides of the antimeridian a caller has to ask for two boxes.
        QVERIFY(index.queryAirports(-10.0, 170.0, 10.0, -170.0).isEmpty());
        QCOMPARE(index.queryAirports(-10.0, 170.0, 10.0, 180.0).size(), 1);
    }

    void outOfRangePositionsLandInEdgeCells()
    {
        SpatialIndex index;
        index.indexAirports({airportAt("BAD", 95.0, 200.0)});
        // Kept in the edge cell, but a box still tests the real position.
        QVERIFY(index.queryAirports(89.0, 179.0, 90.0, 180.0).isEmpty());
        // The box reaches past the grid too; its edges are limited to the same last cell, and
        // there 95 and 200 lie within it.
        QCOMPARE(index.queryAirports(89.0, 179.0, 100.0, 250.0).size(), 1);
    }

    void boxInListOrder()
    {
        SpatialIndex index;
        // Out of cell order on purpose; a position that is not a number lies in no box.
        index.indexAirports({airportAt("B", 31.5, 121.5), airportAt("A", 30.5, 120.5),
                             airportAt("NAN", qQNaN(), 121.0), airportAt("C", 31.5, 120.5),
                             airportAt("OUT", 33.0, 121.0)});
        QStringList inList;
        for (const AirportRecord& a : index.airportsInBox(30.0, 120.0, 32.0, 122.0))
            inList << a.icao;
        QCOMPARE(inList, QStringList({"B", "A", "C"}));
        // By cell, A is in row 120, then C and B in row 121 at columns 300 and 301. The list query
        // above keeps the order in which they were given.
        QCOMPARE(idents(index.queryAirports(30.0, 120.0, 32.0, 122.0)), QStringList({"A", "C", "B"}));
        // Four of the five: comparisons with a NaN are false, so that airport fails even a box
        // without limits. The next check has the NaN in the box instead.
        QCOMPARE(index.airportsInBox(-qInf(), -qInf(), qInf(), qInf()).size(), 4);
        QVERIFY(index.airportsInBox(qQNaN(), -180, 90, 180).isEmpty());
    }

    void legsByEndsAndMidpoint()
    {
        SpatialIndex index;
        // The ends fall into cells (120, 300) and (122, 302), the midpoint 31.5, 121.5 into (121,
        // 301). The small box around 31.5 below therefore finds the leg by its midpoint alone.
        index.indexAirways({legBetween(30.5, 120.5, 32.5, 122.5)});
        // Filed in three cells, found once.
        QCOMPARE(index.airwaysInBox(-90, -180, 90, 180).size(), 1);
        QCOMPARE(index.airwaysInBox(31.4, 121.4, 31.6, 121.6).size(), 1);
        QCOMPARE(index.airwaysInBox(32.5, 122.5, 33.0, 123.0).size(), 1);
        // Crossed, but neither an end nor the midpoint inside.
        QVERIFY(index.airwaysInBox(31.7, 121.7, 32.3, 122.3).isEmpty());
        index.clear();
        QVERIFY(index.airwaysInBox(-90, -180, 90, 180).isEmpty());
    }

    void kindsAreIndependentAndReplaced()
    {
        SpatialIndex index;
        NavaidRecord n;
        n.ident = QStringLiteral("SHA");
        n.lat = 31.1;
        n.lon = 121.3;
        WaypointRecord w;
        w.ident = QStringLiteral("DUMET");
        w.lat = 31.0;
        w.lon = 121.5;
        index.indexAirports({airportAt("ZSPD", 31.1, 121.8)});
        index.indexNavaids({n});
        index.indexWaypoints({w});
        QCOMPARE(index.queryNavaids(30, 120, 32, 122).size(), 1);
        QCOMPARE(index.queryWaypoints(30, 120, 32, 122).first()->ident, QStringLiteral("DUMET"));
        // Indexing replaces the earlier records of that kind, so an empty list removes the
        // airports and leaves navaids and waypoints as they are.
        index.indexAirports({});
        QVERIFY(index.queryAirports(-90, -180, 90, 180).isEmpty());
        QCOMPARE(index.queryNavaids(30, 120, 32, 122).size(), 1);
        index.clear();
        QVERIFY(index.queryNavaids(-90, -180, 90, 180).isEmpty());
        QVERIFY(index.queryWaypoints(-90, -180, 90, 180).isEmpty());
    }

    void nearest()
    {
        SpatialIndex index;
        // B and A lie 0.25 degrees north and south of the query point, values a double holds
        // exactly, so the tie is real. C is 0.5 degrees east, about 0.43 after the cosine of 31.5
        // degrees.
        index.indexAirports({airportAt("FAR", 33.5, 121.5), airportAt("B", 31.75, 121.5),
                             airportAt("A", 31.25, 121.5), airportAt("C", 31.5, 122.0)});
        // A and B are equally near and share a cell: the one stored first wins. C's longitude offset
        // shrinks with the cosine of the latitude but stays farther.
        const AirportRecord* hit = index.nearestAirport(31.5, 121.5, 1.0);
        QVERIFY(hit);
        QCOMPARE(hit->icao, QStringLiteral("B"));
        QCOMPARE(index.nearestAirport(31.5, 121.5, 0.0), nullptr);
        // Two rows away is never found, whatever the distance allows.
        QCOMPARE(index.nearestAirport(35.5, 121.5, 10.0), nullptr);
    }

    void nearestPrefersLowerRowOnTies()
    {
        SpatialIndex index;
        // Both are 0.25 degrees from 32.0. The query point and UP are in row 122, DOWN in row 121,
        // so the lower row wins over the point's own row and over the storage order.
        index.indexAirports({airportAt("UP", 32.25, 121.5), airportAt("DOWN", 31.75, 121.5)});
        const AirportRecord* hit = index.nearestAirport(32.0, 121.5, 1.0);
        QVERIFY(hit);
        QCOMPARE(hit->icao, QStringLiteral("DOWN"));
    }

    void nearestNavaidNearPole()
    {
        SpatialIndex index;
        NavaidRecord near;
        near.ident = QStringLiteral("N1");
        near.lat = 89.9;
        near.lon = 10.0;
        index.indexNavaids({near});
        // 89.5 lies in row 179, the last one, so the search of neighbouring rows must stop at the
        // edge of the grid.
        const NavaidRecord* hit = index.nearestNavaid(89.5, 10.0, 1.0);
        QVERIFY(hit);
        QCOMPARE(hit->ident, QStringLiteral("N1"));
    }
};

QTEST_GUILESS_MAIN(tst_SpatialIndex)
#include "tst_spatialindex.moc"
