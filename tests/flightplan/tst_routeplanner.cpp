/*
 * Checks how RoutePlanner joins a departure, an airway path and an arrival into one flight plan,
 * and how it finds the position of a procedure fix. Small helpers turn arguments into INSERT
 * statements and short texts into waypoints, so that a data row can state a route as a string.
 * initTestCase fills one database, and the later tests share the provider, pathfinder and planner
 * set up on it. Tests that need an absent part or an empty graph make a planner of their own, and
 * the cruise-level test imports X-Plane text files into a separate database.
 */
#include "flightplan/airwaypathfinder.h"
#include "flightplan/routeplanner.h"
#include "navdata/navdataprovider.h"
#include "navimport/databasebuilder.h"
#include "support/navfixturedb.h"
#include "support/testenv.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// QString::arg writes a double with six significant digits: 121.3 arrives as typed, but a
// coordinate with seven digits would be rounded before it reaches the database. The same holds for
// the other INSERT helpers.
QString airport(const char* icao, double lat, double lon, int elevation)
{
    return QStringLiteral("INSERT INTO airports (icao, lat, lon, elevation) VALUES ('%1', %2, %3, %4)")
        .arg(QLatin1String(icao)).arg(lat).arg(lon).arg(elevation);
}

QString airwayLeg(const char* name, const char* from, double fLat, double fLon, const char* to, double tLat,
                  double tLon)
{
    // Each arg call fills the lowest-numbered markers still open, so the calls must follow the
    // column order: the two-string form takes %1 and %2 together, then the numbers take %3 and %4.
    return QStringLiteral("INSERT INTO airways (name, level, from_ident, from_lat, from_lon, to_ident, to_lat, to_lon) "
                          "VALUES ('%1', 'H', '%2', %3, %4, '%5', %6, %7)")
        .arg(QLatin1String(name), QLatin1String(from)).arg(fLat).arg(fLon)
        .arg(QLatin1String(to)).arg(tLat).arg(tLon);
}

QString place(const char* table, const char* ident, double lat, double lon, const char* type)
{
    // The table name is a marker too, so one helper serves waypoints and navaids, which share
    // these four columns.
    return QStringLiteral("INSERT INTO %1 (ident, lat, lon, type) VALUES ('%2', %3, %4, '%5')")
        .arg(QLatin1String(table), QLatin1String(ident)).arg(lat).arg(lon).arg(QLatin1String(type));
}

// The runway stays empty, matching the empty runway name the tests pass when they resolve legs. A
// leg stored at 0 0 leaves the planner only its ident and fix type to go by, while S5, stored at
// 30 120, must keep that position, since no waypoint row exists for it.
QString leg(const char* icao, const char* name, const char* type, int seq, const char* fix, const char* fixType1,
            double lat, double lon, double altitude = 0, int speed = 0)
{
    return QStringLiteral("INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, "
                          "fix_type1, fix_type2, fix_type3, leg_type, lat, lon, altitude, speed_limit) "
                          "VALUES ('%1', '%2', '%3', '', %4, '%5', '%6', '', '', 'TF', %7, %8, %9, %10)")
        .arg(QLatin1String(icao), QLatin1String(name), QLatin1String(type)).arg(seq)
        .arg(QLatin1String(fix), QLatin1String(fixType1)).arg(lat).arg(lon).arg(altitude).arg(speed);
}

// Fixes written "IDENT lat lon" and separated by ';'.
QList<FlightWaypoint> fixes(const QString& text)
{
    QList<FlightWaypoint> result;
    // Skipping empty parts makes "" an empty list, which the route rows use for a plan without SID
    // or STAR. The blank after a ';' has to go as well, or the ident would land in the second
    // field.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = part.simplified().split(QLatin1Char(' '));
        FlightWaypoint w;
        w.ident = f.value(0);
        w.lat = f.value(1).toDouble();
        w.lon = f.value(2).toDouble();
        // A mark that planRoute has to carry along: the route test looks for it on SID and STAR
        // waypoints, so one rebuilt from ident and position alone would be noticed.
        w.remarks = QStringLiteral("given");
        result.append(w);
    }
    return result;
}

// Each waypoint as "IDENT:type:airway:procedure".
QString describe(const QList<FlightWaypoint>& route)
{
    // The type appears as its number: in the expected rows 0 is the origin, 1 the destination, 2 a
    // point of the airway path, 3 a SID fix and 4 a STAR fix. Airway and procedure may be empty,
    // hence "ZSSS:0::".
    QStringList parts;
    for (const FlightWaypoint& w : route)
        parts << QStringLiteral("%1:%2:%3:%4").arg(w.ident).arg(w.type).arg(w.airway, w.procedure);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class tst_RoutePlanner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the planner goes before the provider and
    // pathfinder whose addresses it was given, and the temporary folder goes last.
    NavDataProvider m_nav;
    AirwayPathfinder m_finder;
    RoutePlanner m_planner;

private Q_SLOTS:
    // A small network between Shanghai and Beijing. AAA is stored 0.6 NM south of where the SID
    // ends, with AAB right at that end, so the path's first point lies within 1 NM of the SID.
    void initTestCase()
    {
        // When a check fails in initTestCase, Qt Test skips the remaining test functions instead
        // of running them on a half-filled fixture.
        QVERIFY(m_dir.isValid());
        // Several rows are traps for the tests below. B2 is stored from DDD to CCC but flown the
        // other way. WPA exists twice, so the nearer one must win. DUP is a waypoint, an NDB and a
        // VOR at three positions, so the result tells which kind was searched. SIDA holds an empty
        // ident, the unknown fix NOPE and a runway fix.
        const QString path = NavFixtureDb::create(
            m_dir.filePath(QStringLiteral("nav.db")),
            {airport("ZSSS", 31.2, 121.3, 10), airport("ZBAA", 40.0, 116.6, 116), airport("ZSCC", 37.0, 118.0, 50),
             airport("ZBCC", 37.2, 118.0, 60),
             airwayLeg("A1", "AAA", 31.49, 121.0, "AAB", 31.5, 121.0), airwayLeg("A1", "AAB", 31.5, 121.0, "BBB", 34, 119),
             airwayLeg("A1", "BBB", 34, 119, "CCC", 37, 118), airwayLeg("B2", "DDD", 39.5, 117, "CCC", 37, 118),
             place("waypoints", "WPA", 10, 10, "WPT"), place("waypoints", "WPA", 20, 20, "WPT"),
             place("waypoints", "DUP", 5, 5, "WPT"), place("navaids", "DUP", 6, 6, "NDB"),
             place("navaids", "DUP", 7, 7, "VOR"),
             leg("ZSSS", "SIDA", "SID", 1, "", "WAYPOINT", 0, 0), leg("ZSSS", "SIDA", "SID", 2, "WPA", "WAYPOINT", 0, 0),
             leg("ZSSS", "SIDA", "SID", 3, "NOPE", "WAYPOINT", 0, 0), leg("ZSSS", "SIDA", "SID", 4, "RW", "RUNWAY", 0, 0),
             leg("ZSSS", "SIDA", "SID", 5, "S5", "WAYPOINT", 30, 120, 5000, 210),
             leg("ZBAA", "STRA", "STAR", 1, "RW2", "RUNWAY", 0, 0), leg("ZBAA", "STRA", "STAR", 2, "DUP", "VOR", 0, 0)});
        QVERIFY(!path.isEmpty());
        QVERIFY(m_nav.loadFromDatabase(path));
        // Only idents, positions and names are copied here; flight levels are left to
        // routeAtTheCruiseLevel, which fills its graph through segmentsOf.
        QList<AirwayPathfinder::AirwaySegment> segments;
        for (const AirwaySegment& a : m_nav.airways())
            segments.append({a.fromIdent, a.toIdent, a.fromLat, a.fromLon, a.toLat, a.toLon, a.name});
        QCOMPARE(segments.size(), 4);
        m_finder.setSegments(segments);
        m_planner.setNavData(&m_nav);
        m_planner.setPathfinder(&m_finder);
    }

    void planRoute_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QString>("star");
        QTest::addColumn<QString>("route");

        const QString sid = "S1 31.3 121.2; AAA 31.5 121.0";
        const QString star = "DDD 39.5 117; S9 39.8 116.8";
        // DDD is both the last point of the path and the first fix of the STAR, and must appear
        // once, as the STAR's.
        QTest::newRow("SID, airways, STAR")
            << "ZSSS" << "ZBAA" << sid << star
            << "ZSSS:0:: S1:3::SIDA AAA:3::SIDA BBB:2:A1: CCC:2:A1: DDD:4::STARA S9:4::STARA ZBAA:1::";
        QTest::newRow("first point kept without SID")
            << "ZSSS" << "ZBAA" << "" << star
            << "ZSSS:0:: AAB:2:A1: BBB:2:A1: CCC:2:A1: DDD:4::STARA S9:4::STARA ZBAA:1::";
        // With no STAR to take its place, DDD stays as a path point, reached over B2 against the
        // direction in which that segment is stored.
        QTest::newRow("last point kept without STAR")
            << "ZSSS" << "ZBAA" << sid << ""
            << "ZSSS:0:: S1:3::SIDA AAA:3::SIDA BBB:2:A1: CCC:2:A1: DDD:2:B2: ZBAA:1::";
        QTest::newRow("airports only") << "ZSSS" << "ZBAA" << "" << ""
                                       << "ZSSS:0:: AAB:2:A1: BBB:2:A1: CCC:2:A1: DDD:2:B2: ZBAA:1::";
        // Zero is a real coordinate here and in the next row. Were the exit at latitude 0 taken as
        // unset and replaced by ZBAA's position, BBB, CCC and DDD would turn up as in the rows
        // above.
        QTest::newRow("exit at latitude 0") << "ZSSS" << "ZBAA" << sid << "EQ 0 117"
                                            << "ZSSS:0:: S1:3::SIDA AAA:3::SIDA EQ:4::STARA ZBAA:1::";
        QTest::newRow("entry at longitude 0") << "ZSSS" << "ZBAA" << "PM 31.5 0" << ""
                                              << "ZSSS:0:: PM:3::SIDA ZBAA:1::";
        // An unknown origin does not fail the plan: it keeps its ident, gets altitude 0 and is
        // followed by the destination alone.
        QTest::newRow("origin missing from the data") << "ZZZZ" << "ZBAA" << "" << "" << "ZZZZ:0:: ZBAA:1::";
        // CCC lies at ZSCC itself and is also the network point nearest to ZBCC, so entry and exit
        // coincide. What remains is one direct point bearing the destination's ident.
        QTest::newRow("one-point path repeats the destination")
            << "ZSCC" << "ZBCC" << "" << "" << "ZSCC:0:: ZBCC:2:DCT: ZBCC:1::";
        // The SID ends at 37.19, which is 0.6 NM from ZBCC at 37.2 and so within the 1 NM limit,
        // though more than 11 NM from the stored CCC.
        QTest::newRow("one-point path next to the SID dropped")
            << "ZSCC" << "ZBCC" << "CCC 37.19 118" << "" << "ZSCC:0:: CCC:3::SIDA ZBCC:1::";
    }
    void planRoute()
    {
        QFETCH(QString, origin);
        QFETCH(QString, dest);
        QFETCH(QString, sid);
        QFETCH(QString, star);
        QFETCH(QString, route);
        // Both procedure names are passed even when their fix lists are empty. The route is built
        // from the lists alone: the legs stored under SIDA and STRA do not show up in it.
        const RoutePlanResult result =
            m_planner.planRoute(origin, dest, "SIDA", fixes(sid), "STARA", fixes(star), 33000);
        QVERIFY(result.success);
        QVERIFY(result.error.isEmpty());
        QCOMPARE(describe(result.waypoints), route);

        // The sums are rebuilt from the returned positions, so each leg distance belongs to the
        // waypoint that ends the leg. The first waypoint is compared with itself and must have
        // distance 0.
        double cumulative = 0;
        for (int i = 0; i < result.waypoints.size(); ++i) {
            const FlightWaypoint& w = result.waypoints.at(i);
            const FlightWaypoint& prev = result.waypoints.at(qMax(0, i - 1));
            const double legDistance = i == 0 ? 0 : RoutePlanner::distanceNm(prev.lat, prev.lon, w.lat, w.lon);
            cumulative += legDistance;
            QCOMPARE(w.legDistance, legDistance);
            QCOMPARE(w.cumulativeDistance, cumulative);
            QVERIFY(w.bearing >= 0 && w.bearing < 360);
            if (w.type == FlightWaypoint::Enroute)
                QCOMPARE(w.altitude, 33000.0);
            if (w.type == FlightWaypoint::Sid || w.type == FlightWaypoint::Star)
                QCOMPARE(w.remarks, QStringLiteral("given"));
        }
        QCOMPARE(result.totalDistance, cumulative);
        QCOMPARE(result.waypoints.first().altitude, origin == "ZZZZ" ? 0.0 : double(m_nav.airport(origin).elevation));
        QCOMPARE(result.waypoints.last().altitude, double(m_nav.airport(dest).elevation));
    }

    // Without any path: origin and destination only, one great-circle leg.
    void twoWaypointsWithoutPath()
    {
        // A pathfinder without segments is still a pathfinder: the plan succeeds with the direct
        // leg, unlike the null pointer in missingParts.
        AirwayPathfinder empty;
        RoutePlanner planner;
        planner.setNavData(&m_nav);
        planner.setPathfinder(&empty);
        const RoutePlanResult result = planner.planRoute("ZSSS", "ZBAA", "", {}, "", {}, 30000);
        QVERIFY(result.success);
        QCOMPARE(result.waypoints.size(), 2);
        const double direct = RoutePlanner::distanceNm(31.2, 121.3, 40.0, 116.6);
        QCOMPARE(result.waypoints.last().legDistance, direct);
        QCOMPARE(result.waypoints.last().cumulativeDistance, direct);
        QCOMPARE(result.totalDistance, direct);
        QCOMPARE(result.waypoints.first().bearing, 0.0);
        // North-west from Shanghai to Beijing.
        QVERIFY(result.waypoints.last().bearing > 320 && result.waypoints.last().bearing < 340);
    }

    void bearing_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("bearing");
        QTest::newRow("north") << 11.0 << 10.0 << 0.0;
        QTest::newRow("south") << 9.0 << 10.0 << 180.0;
        QTest::newRow("west") << 10.0 << 9.0 << 270.0;
    }
    void bearing()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, bearing);
        AirwayPathfinder empty;
        RoutePlanner planner;
        planner.setNavData(&m_nav);
        planner.setPathfinder(&empty);
        // The leg under test runs from P to Q. With the origin at index 0 and P at 1, its bearing
        // is stored on Q at index 2.
        const QList<FlightWaypoint> sid = fixes(QStringLiteral("P 10 10; Q %1 %2").arg(lat).arg(lon));
        const RoutePlanResult result = planner.planRoute("ZSSS", "ZBAA", "S", sid, "", {}, 0);
        // The tolerance is needed because a great circle to a point due west starts slightly north
        // of west, at about 270.1 degrees. It does not wrap, so 359.9 would fail the north row.
        QVERIFY(std::abs(result.waypoints.at(2).bearing - bearing) < 0.5);
    }

    void missingParts_data()
    {
        QTest::addColumn<bool>("nav");
        QTest::addColumn<bool>("finder");
        QTest::newRow("neither") << false << false;
        QTest::newRow("no navigation data") << false << true;
        QTest::newRow("no pathfinder") << true << false;
    }
    void missingParts()
    {
        QFETCH(bool, nav);
        QFETCH(bool, finder);
        RoutePlanner planner;
        planner.setNavData(nav ? &m_nav : nullptr);
        planner.setPathfinder(finder ? &m_finder : nullptr);
        // A SID fix is supplied so that the empty waypoint list checked below proves the failure
        // leaves no partial route behind.
        const RoutePlanResult result = planner.planRoute("ZSSS", "ZBAA", "", fixes("S1 31 121"), "", {}, 30000);
        QVERIFY(!result.success);
        QCOMPARE(result.error, QStringLiteral("No nav data or pathfinder"));
        QVERIFY(result.waypoints.isEmpty());
        QCOMPARE(result.totalDistance, 0.0);
        // Resolving legs and fixes depends on the navigation data alone, so both work in the row
        // without a pathfinder although planRoute fails there.
        QCOMPARE(planner.resolveSidLegs("ZSSS", "SIDA", "").isEmpty(), !nav);
        double lat = 1, lon = 2;
        QCOMPARE(planner.resolveFixCoord("DUP", "WAYPOINT", "", "", 0, 0, lat, lon), nav);
    }

    void resolveFixCoord_data()
    {
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("type1");
        QTest::addColumn<QString>("type2");
        QTest::addColumn<QString>("type3");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QPointF>("pos");

        // Seen from the reference 19 19, DUP's VOR and NDB are both nearer than its waypoint. A
        // row expecting 5 5 therefore shows that the fix type decides before distance does.
        const QPointF waypoint(5, 5), ndb(6, 6), vor(7, 7), reference(19, 19), zsss(31.2, 121.3);
        QTest::newRow("waypoint nearest of two") << "WPA" << "WAYPOINT" << "" << "" << true << QPointF(20, 20);
        QTest::newRow("waypoint") << "DUP" << "WAYPOINT" << "" << "V" << true << waypoint;
        QTest::newRow("NDB word") << "DUP" << "NDB" << "" << "" << true << ndb;
        QTest::newRow("VOR word") << "DUP" << "VOR" << "" << "" << true << vor;
        // WPA exists as a waypoint, yet an explicit NDB type does not fall back to it; a missing
        // airport, two rows on, does.
        QTest::newRow("NDB miss ends the search") << "WPA" << "NDB" << "" << "" << false << QPointF();
        QTest::newRow("airport") << "ZSSS" << "AIRPORT" << "" << "" << true << zsss;
        QTest::newRow("airport missing, default") << "DUP" << "AIRPORT" << "" << "" << true << waypoint;
        QTest::newRow("airport missing, VOR by type 3") << "DUP" << "AIRPORT" << "" << "VHF" << true << vor;
        // A runway takes the reference position without any lookup, so even the unknown NOPE
        // succeeds.
        QTest::newRow("runway word") << "NOPE" << "RUNWAY" << "" << "" << true << reference;
        QTest::newRow("P N terminal NDB") << "DUP" << "P" << "N" << "" << true << ndb;
        QTest::newRow("D B NDB") << "DUP" << "D" << "B" << "V" << true << ndb;
        // The V in type 3 outranks the airport code, and a failed VOR search is final: ZSSS is not
        // found although it exists as an airport.
        QTest::newRow("type 3 V before P A") << "ZSSS" << "P" << "A" << "V" << false << QPointF();
        QTest::newRow("type 3 V before P G") << "DUP" << "P" << "G" << "VOR" << true << vor;
        // The single blank in type 2 is significant: with an empty string instead, the row near
        // the end falls to the waypoint default.
        QTest::newRow("D blank VHF navaid") << "DUP" << "D" << " " << "" << true << vor;
        QTest::newRow("P A airport") << "ZSSS" << "P" << "A" << "" << true << zsss;
        QTest::newRow("P A missing, default") << "DUP" << "P" << "A" << "" << true << waypoint;
        QTest::newRow("P G runway") << "NOPE" << "P" << "G" << "" << true << reference;
        QTest::newRow("unknown codes, default") << "DUP" << "X" << "Y" << "Z" << true << waypoint;
        QTest::newRow("lower case is unknown") << "DUP" << "ndb" << "" << "" << true << waypoint;
        QTest::newRow("D without blank, default") << "DUP" << "D" << "" << "" << true << waypoint;
        QTest::newRow("default misses") << "NOPE" << "X" << "" << "" << false << QPointF();
        QTest::newRow("empty ident") << "" << "WAYPOINT" << "" << "" << false << QPointF();
    }
    void resolveFixCoord()
    {
        QFETCH(QString, ident);
        QFETCH(QString, type1);
        QFETCH(QString, type2);
        QFETCH(QString, type3);
        QFETCH(bool, found);
        QFETCH(QPointF, pos);
        // Start values that no row expects, so that a failed search can be seen to leave both
        // outputs untouched.
        double lat = -1, lon = -2;
        QCOMPARE(m_planner.resolveFixCoord(ident, type1, type2, type3, 19, 19, lat, lon), found);
        QCOMPARE(QPointF(lat, lon), found ? pos : QPointF(-1, -2));
    }

    // Empty idents are dropped, unplaceable fixes skipped, and a runway fix takes the last kept
    // fix's position (the airport's for the first leg).
    void resolveLegs_data()
    {
        QTest::addColumn<bool>("sid");
        QTest::addColumn<QString>("icao");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("legs");
        // Of five stored legs three remain. WPA resolves to 20 20, the candidate nearer to ZSSS;
        // NOPE is skipped; RW then repeats 20 20, and S5 keeps its own position, altitude and
        // speed.
        QTest::newRow("SID") << true << "ZSSS" << "SIDA" << "WPA 20 20 0 0; RW 20 20 0 0; S5 30 120 5000 210";
        QTest::newRow("STAR") << false << "ZBAA" << "STRA" << "RW2 40 116.6 0 0; DUP 7 7 0 0";
        // SIDA exists at ZSSS, but only as a SID, so asking for it as a STAR gives an empty list.
        QTest::newRow("type mismatch") << false << "ZSSS" << "SIDA" << "";
        QTest::newRow("unknown airport") << true << "ZZZZ" << "SIDA" << "";
    }
    // From X-Plane's published files to the route: the airway file's base and top flight levels
    // are stored, loaded and handed to the graph, and the route keeps to the airways flown at the
    // cruise altitude where they join the airports, whichever of them is shorter; with none
    // joining, it takes those there are. A low airway V25 (FL0 to FL180) and a high one J1 (FL180
    // to FL450) both lead from ALPHA near KSFO to CHARL near KLAX.
    void routeAtTheCruiseLevel_data()
    {
        QTest::addColumn<bool>("lowShorter");
        QTest::addColumn<bool>("highPublished");
        QTest::addColumn<int>("altitude");
        QTest::addColumn<QString>("airway");
        // 25,000 ft is FL250, inside J1's 180 to 450 and above V25's top of 180, so the level
        // outweighs the shorter way.
        QTest::newRow("FL250, the low airway shorter") << true << true << 25000 << "J1";
        QTest::newRow("8,000 ft, the high airway shorter") << false << true << 8000 << "V25";
        // Both limits are inclusive: FL180 is the top of V25 and the base of J1, which leaves
        // length to decide.
        QTest::newRow("FL180 holds both: the shorter") << true << true << 18000 << "V25";
        QTest::newRow("FL250 with only low airways joining") << true << false << 25000 << "V25";
    }
    void routeAtTheCruiseLevel()
    {
        QFETCH(bool, lowShorter);
        QFETCH(bool, highPublished);
        QFETCH(int, altitude);
        QFETCH(QString, airway);
        QTemporaryDir dir;
        // The middle fix on the straight line between the ends makes its airway the shorter.
        const QByteArray straight = " 35.500000000 -120.300000000";
        // Going round by this point makes the way from ALPHA to CHARL about 340 NM instead of
        // about 245 NM.
        const QByteArray aside = " 36.500000000 -118.000000000";
        const QString fixFile = TestEnv::writeFile(
            dir.filePath(QStringLiteral("earth_fix.dat")),
            "I\n1101 Version - data cycle 2401, build 20240101, metadata FixXP1101.\n\n"
            " 37.200000000 -122.000000000 ALPHA ENRT K2 0\n"
            + (lowShorter ? straight : aside) + " BRAVO ENRT K2 0\n"
            + " 34.200000000 -118.600000000 CHARL ENRT K2 0\n"
            + (lowShorter ? aside : straight) + " DELTA ENRT K2 0\n99\n");
        // These lines name fixes without coordinates, so the fix file has to be imported before
        // them.
        QByteArray airways = "I\n1100 Version - data cycle 2401, build 20240101, metadata AwyXP1100.\n\n"
                             "ALPHA K2 11 BRAVO K2 11 N 1   0 180 V25\n"
                             "BRAVO K2 11 CHARL K2 11 N 1   0 180 V25\n";
        // The second J1 line names CHARL first, while the route flies from DELTA to CHARL. Without
        // these lines DELTA remains a stored fix that no airway reaches.
        if (highPublished)
            airways += "ALPHA K2 11 DELTA K2 11 N 2 180 450 J1\n"
                       "CHARL K2 11 DELTA K2 11 N 2 180 450 J1\n";
        // The closing 99 is added last so that it still follows the optional J1 lines.
        const QString awyFile = TestEnv::writeFile(dir.filePath(QStringLiteral("earth_awy.dat")), airways + "99\n");
        const QString db = dir.filePath(QStringLiteral("nav.db"));
        QVERIFY(NavFixtureDb::createBaseSchema(db));
        DatabaseBuilder builder;
        QVERIFY(builder.importXPlaneWaypoints(db, fixFile));
        QVERIFY(builder.importXPlaneAirways(db, awyFile));
        QVERIFY(NavFixtureDb::exec(db, {airport("KSFO", 37.62, -122.38, 13), airport("KLAX", 33.94, -118.41, 125)}));
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(db));
        AirwayPathfinder finder;
        finder.setSegments(AirwayPathfinder::segmentsOf(nav.airways()));
        RoutePlanner planner;
        planner.setNavData(&nav);
        planner.setPathfinder(&finder);

        const RoutePlanResult route =
            planner.planRoute(QStringLiteral("KSFO"), QStringLiteral("KLAX"), QString(), {}, QString(), {}, altitude);
        QVERIFY(route.success);
        QStringList flown;
        for (const FlightWaypoint& w : route.waypoints) {
            if (w.type == FlightWaypoint::Enroute)
                flown << w.ident + QLatin1Char('/') + w.airway;
        }
        // Each point carries the airway that leads to it, so two legs give two entries, and ALPHA,
        // where the airway is joined, is not among them.
        const QString middle = airway == QLatin1String("J1") ? QStringLiteral("DELTA") : QStringLiteral("BRAVO");
        QCOMPARE(flown, QStringList({middle + QLatin1Char('/') + airway, QStringLiteral("CHARL/") + airway}));
    }

    void resolveLegs()
    {
        QFETCH(bool, sid);
        QFETCH(QString, icao);
        QFETCH(QString, name);
        QFETCH(QString, legs);
        const QList<FlightWaypoint> resolved =
            sid ? m_planner.resolveSidLegs(icao, name, QString()) : m_planner.resolveStarLegs(icao, name, QString());
        QStringList parts;
        for (const FlightWaypoint& w : resolved) {
            // Resolved legs are not yet tied to a procedure; planRoute sets the SID or STAR type
            // and the name. The cast is there because QCOMPARE wants both sides of the same type,
            // and the field is an int.
            QCOMPARE(w.type, int(FlightWaypoint::Enroute));
            QVERIFY(w.procedure.isEmpty() && w.airway.isEmpty());
            parts << QStringLiteral("%1 %2 %3 %4 %5").arg(w.ident).arg(w.lat).arg(w.lon).arg(w.altitude).arg(w.speed);
        }
        QCOMPARE(parts.join(QStringLiteral("; ")), legs);
    }
};

// No widgets are used, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(tst_RoutePlanner)
#include "tst_routeplanner.moc"
