/*
 * Checks the provider's four box queries by brute force: airports, navaids, waypoints and airway
 * legs are turned into text keys and compared as ordered lists. The setup slot builds and loads
 * one database and copies the provider's full record lists into members. Each data row then scans
 * those copies for the expected answer and puts the same box to the provider. The slots share one
 * provider and run in declaration order, so the slot that loads a different database has to stay
 * last: the copies no longer match after it.
 */
#include "navdata/navdataprovider.h"
#include "support/globalnavdb.h"
#include "support/navfixturedb.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// Borders count as inside on all four sides. Nothing is swapped or wrapped, so a minimum above its
// maximum holds nothing, and a NaN bound makes its comparison false for every position.
bool inBox(double lat, double lon, double minLat, double minLon, double maxLat, double maxLon)
{
    return lat >= minLat && lat <= maxLat && lon >= minLon && lon <= maxLon;
}

QString position(double lat, double lon)
{
    // Seventeen significant digits tell any two different finite doubles apart, so records a tiny
    // distance from each other still get different keys.
    return QString::number(lat, 'g', 17) + QLatin1Char(',') + QString::number(lon, 'g', 17);
}

// The position is part of the key because an ident alone need not be unique. These overloads stand
// ahead of the templates below so that their unqualified calls find them.
QString keyOf(const AirportRecord& a) { return a.icao + QLatin1Char(' ') + position(a.lat, a.lon); }
QString keyOf(const NavaidRecord& n) { return n.ident + QLatin1Char(' ') + n.type + QLatin1Char(' ') + position(n.lat, n.lon); }
QString keyOf(const WaypointRecord& w) { return w.ident + QLatin1Char(' ') + position(w.lat, w.lon); }
// Both ends are in the key in filed order, so a leg and its reverse count as different records.
QString keyOf(const AirwaySegment& s)
{
    return s.name + QLatin1Char(' ') + s.fromIdent + QLatin1Char('-') + s.toIdent + QLatin1Char(' ')
        + position(s.fromLat, s.fromLon) + QLatin1Char(' ') + position(s.toLat, s.toLon);
}

// Order and duplicates are kept, so a comparison also fails on a record returned twice or in
// another place.
template <typename Record>
QStringList keys(const QList<Record>& records)
{
    QStringList result;
    result.reserve(records.size());
    for (const Record& r : records)
        result << keyOf(r);
    return result;
}

// The answer of a plain scan over every record, in list order: what the box queries answered
// before they looked through the grid.
template <typename Record, typename Test>
QStringList scan(const QList<Record>& records, Test test)
{
    QStringList result;
    for (const Record& r : records) {
        if (test(r))
            result << keyOf(r);
    }
    return result;
}

struct Box
{
    double minLat, minLon, maxLat, maxLon;
    template <typename Record>
    bool holds(const Record& r) const { return inBox(r.lat, r.lon, minLat, minLon, maxLat, maxLon); }
    // A leg belongs to a box when either end or the midpoint lies in it; one that merely crosses
    // the box between those points does not. The midpoint is a plain average without wrapping:
    // longitudes 179.5 and -179.5 give 0, not 180.
    bool touches(const AirwaySegment& s) const
    {
        return inBox(s.fromLat, s.fromLon, minLat, minLon, maxLat, maxLon)
            || inBox(s.toLat, s.toLon, minLat, minLon, maxLat, maxLon)
            || inBox((s.fromLat + s.toLat) * 0.5, (s.fromLon + s.toLon) * 0.5, minLat, minLon, maxLat, maxLon);
    }
};

// What a row expects of the scan, so no row passes by comparing two empty lists unnoticed.
enum Hits { Some, None, Any };

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

// The facade's box queries over a global-size database, against a scan of every record: the same
// records in the same order for boxes anywhere on the globe, at its edges and across cell borders.
class tst_BoxQueries : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    NavDataProvider m_nav;
    // These four copies are the expected side of each comparison and are taken once, right after
    // the global load.
    QList<AirportRecord> m_airports;
    QList<NavaidRecord> m_navaids;
    QList<WaypointRecord> m_waypoints;
    QList<AirwaySegment> m_airways;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("global.db"));
        QVERIFY(GlobalNavDb::generate(path));
        // Records on cell borders, on the antimeridian, at and beyond the poles, and legs filed in
        // cells far from the box that only their midpoint reaches.
        QVERIFY(NavFixtureDb::exec(path, {
            "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('!EDG','Cell corner',31.0,121.0,1)",
            "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZZAE','East edge',0.0,180.0,1)",
            "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZZAW','West edge',0.0,-180.0,1)",
            "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZZNP','North pole',90.0,45.0,1)",
            "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZZSP','South pole',-90.0,-45.0,1)",
            "INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZZOUT','Beyond',95.0,200.0,1)",
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('EDG','VOR',32.0,122.0)",
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('AME','NDB',-10.0,180.0)",
            "INSERT INTO navaids (ident, type, lat, lon) VALUES ('AMW','NDB',-10.0,-180.0)",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('EDGEA',31.0,122.0,'FIX')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('POLEN',90.0,-180.0,'FIX')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ZERO',0.0,0.0,'FIX')",
            "INSERT INTO airways (name, level, from_lat, from_lon, to_lat, to_lon, from_ident, to_ident) "
            "VALUES ('XMID','H',20.0,110.0,42.0,132.0,'FAR1','FAR2')",
            "INSERT INTO airways (name, level, from_lat, from_lon, to_lat, to_lon, from_ident, to_ident) "
            "VALUES ('XAM','L',10.0,179.5,10.0,-179.5,'AM1','AM2')",
            "INSERT INTO airways (name, level, from_lat, from_lon, to_lat, to_lon, from_ident, to_ident) "
            "VALUES ('XZERO','L',0.0,0.0,31.5,121.5,'NONE','IN')",
        }));
        // The extra rows have to be written before this load, as the copies below are taken from
        // what it read.
        QVERIFY(m_nav.loadFromDatabase(path));
        m_airports = m_nav.airports();
        m_navaids = m_nav.navaids();
        m_waypoints = m_nav.waypoints();
        m_airways = m_nav.airways();
        // Guards against a nearly empty generated database, over which the comparisons would prove
        // little.
        QVERIFY(m_airports.size() > 30000);
        QVERIFY(m_waypoints.size() > 100000);
        QVERIFY(m_airways.size() > 50000);
    }

    void sameAsScan_data()
    {
        QTest::addColumn<double>("minLat");
        QTest::addColumn<double>("minLon");
        QTest::addColumn<double>("maxLat");
        QTest::addColumn<double>("maxLon");
        // Carried as int, so the enum needs no metatype declaration.
        QTest::addColumn<int>("hits");
        QTest::newRow("eastern China at zoom 7") << 26.5 << 112.5 << 36.0 << 130.5 << int(Some);
        QTest::newRow("eastern China at zoom 5") << 12.0 << 86.0 << 48.0 << 157.0 << int(Some);
        QTest::newRow("dense Europe") << 45.0 << 0.0 << 55.0 << 15.0 << int(Some);
        // Whether so small a box holds anything depends on the generated records, so its emptiness
        // is left unchecked.
        QTest::newRow("inside one cell") << 31.2 << 121.2 << 31.3 << 121.3 << int(Any);
        // Added records sit exactly on these corners: !EDG at 31,121, EDG at 32,122 and EDGEA at
        // 31,122.
        QTest::newRow("on cell borders") << 31.0 << 121.0 << 32.0 << 122.0 << int(Some);
        QTest::newRow("a single point on a corner") << 31.0 << 121.0 << 31.0 << 121.0 << int(Some);
        QTest::newRow("fractional borders") << 30.999999 << 120.999999 << 32.000001 << 122.000001 << int(Some);
        QTest::newRow("whole world") << -90.0 << -180.0 << 90.0 << 180.0 << int(Some);
        // Unlike the whole-world row, this box also takes in ZZOUT at 95,200.
        QTest::newRow("beyond the world") << -100.0 << -200.0 << 100.0 << 200.0 << int(Some);
        QTest::newRow("infinite") << -inf << -inf << inf << inf << int(Some);
        QTest::newRow("antimeridian east") << -11.0 << 179.0 << 11.0 << 180.0 << int(Some);
        QTest::newRow("antimeridian west") << -11.0 << -180.0 << 11.0 << -179.0 << int(Some);
        // The box is not wrapped: AME at longitude 180 can be found, AMW at -180 cannot.
        QTest::newRow("widened past 180") << -11.0 << 179.5 << 11.0 << 180.5 << int(Some);
        QTest::newRow("widened past -180") << -11.0 << -180.5 << 11.0 << -179.5 << int(Some);
        // The minimum 170 exceeds the maximum -170, so a view across the antimeridian has to be
        // asked as two boxes.
        QTest::newRow("across the antimeridian holds nothing") << -11.0 << 170.0 << 11.0 << -170.0 << int(None);
        QTest::newRow("north pole row") << 89.0 << -180.0 << 90.0 << 180.0 << int(Some);
        QTest::newRow("south pole row") << -90.0 << -180.0 << -89.0 << 180.0 << int(Some);
        QTest::newRow("around null island") << -0.5 << -0.5 << 0.5 << 0.5 << int(Some);
        QTest::newRow("inverted latitudes") << 40.0 << 100.0 << 30.0 << 120.0 << int(None);
        // Both latitudes round down to 31, so a range of whole degrees would not look inverted;
        // only the exact bounds show that nothing fits.
        QTest::newRow("inverted within one cell") << 31.6 << 121.0 << 31.4 << 122.0 << int(None);
        QTest::newRow("not a number") << notANumber << 100.0 << 40.0 << 120.0 << int(None);
    }
    void sameAsScan()
    {
        QFETCH(double, minLat);
        QFETCH(double, minLon);
        QFETCH(double, maxLat);
        QFETCH(double, maxLon);
        QFETCH(int, hits);
        const Box box{minLat, minLon, maxLat, maxLon};

        const QStringList airports = scan(m_airports, [&](const AirportRecord& a) { return box.holds(a); });
        const QStringList navaids = scan(m_navaids, [&](const NavaidRecord& n) { return box.holds(n); });
        const QStringList waypoints = scan(m_waypoints, [&](const WaypointRecord& w) { return box.holds(w); });
        const QStringList airways = scan(m_airways, [&](const AirwaySegment& s) { return box.touches(s); });
        const bool empty = airports.isEmpty() && navaids.isEmpty() && waypoints.isEmpty() && airways.isEmpty();
        // One hit of any of the four kinds satisfies a row marked Some.
        if (hits != Any)
            QCOMPARE(empty, hits == None);

        QCOMPARE(keys(m_nav.airportsInBounds(minLat, minLon, maxLat, maxLon)), airports);
        QCOMPARE(keys(m_nav.navaidsInBounds(minLat, minLon, maxLat, maxLon)), navaids);
        QCOMPARE(keys(m_nav.waypointsInBounds(minLat, minLon, maxLat, maxLon)), waypoints);
        QCOMPARE(keys(m_nav.airwaysInBounds(minLat, minLon, maxLat, maxLon)), airways);
    }

    // The legs that reach a box by their midpoint alone, or across the antimeridian, are there.
    void legsFiledByMidpoint()
    {
        // XMID runs from 20,110 to 42,132, both far outside; its midpoint is 31,121.
        QVERIFY(keys(m_nav.airwaysInBounds(30.9, 120.9, 31.1, 121.1)).join(QLatin1Char('\n')).contains("XMID"));
        // The averaged longitude of XAM is 0, so it is found here at latitude 10, half a world
        // from its ends. The next box finds it by its end at 179.5.
        QVERIFY(keys(m_nav.airwaysInBounds(9.0, -1.0, 11.0, 1.0)).join(QLatin1Char('\n')).contains("XAM"));
        QVERIFY(keys(m_nav.airwaysInBounds(9.0, 179.0, 11.0, 180.0)).join(QLatin1Char('\n')).contains("XAM"));
    }

    // A new load replaces what the boxes find (run last: it replaces the global data).
    void reloadReplacesTheIndex()
    {
        const QString path = m_dir.filePath(QStringLiteral("small.db"));
        QVERIFY(!NavFixtureDb::create(path, {
            "INSERT INTO airports (icao, name, lat, lon) VALUES ('ZSPD','Pudong',31.1443,121.8083)",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('DUMET',31.0,121.5,'FIX')",
        }).isEmpty());
        QVERIFY(m_nav.loadFromDatabase(path));
        QCOMPARE(keys(m_nav.airportsInBounds(-90, -180, 90, 180)), QStringList({keyOf(m_nav.airport("ZSPD"))}));
        // EDGEA at 31,122 from the earlier data also lies in this box, so a leftover index entry
        // would raise the count above one.
        QCOMPARE(m_nav.waypointsInBounds(30, 120, 32, 122).size(), 1);
        // The small database has no navaids or airways, so even a whole-world box must come back
        // empty.
        QVERIFY(m_nav.navaidsInBounds(-90, -180, 90, 180).isEmpty());
        QVERIFY(m_nav.airwaysInBounds(-90, -180, 90, 180).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_BoxQueries)
#include "tst_boxqueries.moc"
