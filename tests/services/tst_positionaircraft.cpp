/*
 * Checks aircraft placement in two parts: the geometry of points on a final, a pattern leg or a
 * vector, and the road a placement takes to a simulator. Table rows hold the arguments,
 * runPlacement turns them into the matching call, and the outcome is read from the success or
 * failure signal, the commands an agent client received and the calls a recording back-end noted.
 * One agent station and its client are shared by the tests, while each test builds its own
 * dispatcher, back-end and service. Agent commands have to be drained after a placement, or they
 * would turn up in a later comparison.
 */
#include "services/positionaircraft.h"

#include "support/agentstation.h"
#include "support/recordingsimbackend.h"

#include "navdata/navdataprovider.h"
#include "sim/simoperationdispatcher.h"
#include "support/navfixturedb.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double RwyLat = 31.0;
constexpr double RwyLon = 121.0;
// Serves two purposes: as an input that has to be refused, and in the destination table as a mark
// for "no exact value expected".
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Offsets of a point from the runway point in NM, north and east.
double northNm(double lat)
{
    // Counts 60 NM to a degree of latitude, so 30.95 gives (30.95 - 31.0) * 60 = -3 NM. This flat
    // measure suits only the short distances used here.
    return (lat - RwyLat) * 60.0;
}

// Meridians draw together away from the equator, so the longitude difference is scaled by the
// cosine of the mean latitude. At 31 degrees a degree of longitude is about 51.4 NM instead of 60.
// It doesn't wrap at 180 degrees, which is no concern around longitude 121.
double eastNm(double lat, double lon)
{
    return (lon - RwyLon) * 60.0 * std::cos(qDegreesToRadians((lat + RwyLat) / 2.0));
}

// Selects the call in runPlacement. The tables carry it in an int column, which is why rows cast
// it with int().
enum Operation { Runway, Free, Final, Pattern, Vectors };

// Runs one placement with the arguments of the table rows.
void runPlacement(PositionAircraft& p, int op, const QList<double>& a, const QString& text)
{
    // The length and order of the list depend on the operation. Runway and Free read four numbers,
    // the others six; Runway ends with heading and elevation, but Free with altitude and heading.
    // The text is the leg for Pattern and the side for Vectors, and is ignored otherwise. Reading
    // past the end of a short list with at() is an assertion failure in debug builds, so a new row
    // must supply the full list.
    switch (op) {
    case Runway: p.positionAtRunway("ZSPD", a.at(0), a.at(1), a.at(2), a.at(3)); break;
    case Free: p.positionAt(a.at(0), a.at(1), a.at(2), a.at(3)); break;
    case Final: p.positionAtFinal("ZSPD", a.at(0), a.at(1), a.at(2), a.at(3), a.at(4), a.at(5)); break;
    case Pattern: p.positionAtPattern("ZSPD", a.at(0), a.at(1), a.at(2), a.at(3), text, a.at(4), a.at(5)); break;
    case Vectors: p.positionAtVectors("ZSPD", a.at(0), a.at(1), a.at(2), a.at(3), text, a.at(4), a.at(5)); break;
    }
}

} // namespace

// Holds the one agent connection that routing and gate send to. The geometry tests and badInput
// work without it.
class tst_PositionAircraft : public QObject
{
    Q_OBJECT

    std::unique_ptr<AgentStation> m_station;
    // Points to the client that addAgent returned. This class doesn't delete it and uses it only
    // between initTestCase and cleanupTestCase.
    TlsAgentClient* m_agent = nullptr;

private Q_SLOTS:
    // Runs once before the tests. A failed check here makes QtTest skip them all, so later code
    // may use the station and the agent without testing them again.
    void initTestCase()
    {
        m_station = std::make_unique<AgentStation>();
        QVERIFY(m_station->isRunning());
        m_agent = m_station->addAgent("A1", "msfs");
        QVERIFY(m_agent);
    }

    void cleanupTestCase() { m_station.reset(); }

    // The distances built from 3440.065 use it as the Earth's radius in NM: radius times angle in
    // radians is the arc length, so radius * pi / 180 is exactly one degree, about 60.04 NM. That
    // is also why 60 NM along the equator from 179.5 moves only 0.99933 degrees and ends near
    // -179.5007, not at -179.5.
    void destination_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("expectedLat");
        QTest::addColumn<double>("expectedLon");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("east over 180") << 0.0 << 179.5 << 90.0 << 60.0 << 0.0 << -179.50065 << 1e-4;
        QTest::newRow("west over 180") << 0.0 << -179.5 << 270.0 << 60.0 << 0.0 << 179.50065 << 1e-4;
        QTest::newRow("north 1 degree") << 0.0 << 0.0 << 0.0 << 3440.065 * M_PI / 180.0 << 1.0 << 0.0 << 1e-9;
        QTest::newRow("zero distance at -180") << 10.0 << -180.0 << 45.0 << 0.0 << 10.0 << -180.0 << 1e-9;
        QTest::newRow("negative distance goes back") << 0.0 << 0.0 << 0.0 << -3440.065 * M_PI / 180.0
                                                     << -1.0 << 0.0 << 1e-9;
        // Half the circumference from longitude 0 ends on the 180 degree meridian. It has to come
        // out as -180, since the range includes -180 and excludes +180.
        QTest::newRow("half way round") << 0.0 << 0.0 << 90.0 << 3440.065 * M_PI << 0.0 << -180.0 << 1e-6;
        // At this distance rounding swamps the angle, so no exact point can be expected. The NaN
        // columns leave just the range checks in force.
        QTest::newRow("huge") << 45.0 << 10.0 << 33.0 << 1e12 << NaN << NaN << 0.0;
    }

    void destination()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, bearing);
        QFETCH(double, distance);
        QFETCH(double, expectedLat);
        QFETCH(double, expectedLon);
        QFETCH(double, tolerance);
        // Both start values lie outside the valid ranges, so the checks below fail if destination
        // leaves an output unwritten.
        double outLat = 99;
        double outLon = 999;
        PositionAircraft::destination(lat, lon, bearing, distance, outLat, outLon);
        QVERIFY(outLon >= -180.0 && outLon < 180.0);
        QVERIFY(outLat >= -90.0 && outLat <= 90.0);
        // NaN compares unequal to everything, itself included, so the marker has to be found with
        // isnan.
        if (!std::isnan(expectedLat)) {
            QVERIFY2(std::abs(outLat - expectedLat) <= tolerance, qPrintable(QString::number(outLat, 'g', 12)));
            QVERIFY2(std::abs(outLon - expectedLon) <= tolerance, qPrintable(QString::number(outLon, 'g', 12)));
        }
    }

    // The bearing towards a point reached along a bearing is that bearing again.
    void bearingBack_data()
    {
        QTest::addColumn<double>("course");
        QTest::addColumn<double>("distance");
        for (double course : {0.0, 45.0, 90.0, 179.5, 270.0, 359.5})
            QTest::newRow(qPrintable(QString::number(course))) << course << 10.0;
        // With no distance the two points coincide and there is no real direction; the result is
        // expected to be 0.
        QTest::newRow("no distance") << 0.0 << 0.0;
    }

    void bearingBack()
    {
        QFETCH(double, course);
        QFETCH(double, distance);
        double lat = 0;
        double lon = 0;
        PositionAircraft::destination(RwyLat, RwyLon, course, distance, lat, lon);
        const double b = PositionAircraft::bearing(RwyLat, RwyLon, lat, lon);
        // A due north course may come back from rounding as a tiny negative angle or as 360. The
        // half-open range rules out both, so 0 stays 0.
        QVERIFY(b >= 0.0 && b < 360.0);
        QVERIFY2(std::abs(b - course) < 1e-9, qPrintable(QString::number(b, 'g', 15)));
    }

    // The runway point is at 100 ft. The expected altitudes follow 318 ft per NM: 3 NM gives 100 +
    // 3 * 318 = 1054. The aircraft stands before the threshold, so a runway heading of 90 puts it
    // west of the point, with a negative east offset.
    void final_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("extra");
        QTest::addColumn<double>("alt");
        QTest::addColumn<double>("hdg");
        QTest::addColumn<double>("north");
        QTest::addColumn<double>("east");
        QTest::newRow("3 NM") << 90.0 << 3.0 << 0.0 << 1054.0 << 90.0 << 0.0 << -3.0;
        QTest::newRow("10 NM") << 90.0 << 10.0 << 0.0 << 3280.0 << 90.0 << 0.0 << -10.0;
        QTest::newRow("0 NM: field + 500") << 90.0 << 0.0 << 0.0 << 600.0 << 90.0 << 0.0 << 0.0;
        // The slope alone would give 318 ft above the field at 1 NM. The lower limit of 500 ft
        // wins, hence 100 + 500 = 600.
        QTest::newRow("1 NM lifted to 500 above") << 90.0 << 1.0 << 0.0 << 600.0 << 90.0 << 0.0 << -1.0;
        QTest::newRow("extra height") << 90.0 << 3.0 << 200.0 << 1254.0 << 90.0 << 0.0 << -3.0;
        // A heading of 360 is returned as 0 here, unlike a runway placement, which passes 360 on.
        // The aircraft then sits 3 NM south.
        QTest::newRow("heading 360 reduced") << 360.0 << 3.0 << 0.0 << 1054.0 << 0.0 << -3.0 << 0.0;
    }

    void final()
    {
        QFETCH(double, heading);
        QFETCH(double, distance);
        QFETCH(double, extra);
        QFETCH(double, alt);
        QFETCH(double, hdg);
        QFETCH(double, north);
        QFETCH(double, east);
        PositionAircraft p;
        const PositionResult r = p.calcFinalPosition(RwyLat, RwyLon, heading, 100.0, distance, extra);
        QCOMPARE(r.alt, alt);
        QCOMPARE(r.hdg, hdg);
        // The tolerance also covers the helper's 60 NM per degree. On a radius of 3440.065 NM, a
        // distance of 10 NM is 0.16655 degrees, which reads back as 9.993. Rows beyond about 14 NM
        // would need a wider limit.
        QVERIFY(std::abs(northNm(r.lat) - north) < 0.01);
        QVERIFY(std::abs(eastNm(r.lat, r.lon) - east) < 0.01);
    }

    // Only the exact text "right" selects the right side; all other rows, the empty text and
    // "Right" included, fall to the left. The point lies 2 NM to the chosen side, and the heading
    // turns back towards the centreline by the angle of 30: 360 - 30 = 330 from the right, 30 from
    // the left.
    void vectors_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<double>("east");
        QTest::addColumn<double>("hdg");
        QTest::newRow("right") << "right" << 2.0 << 330.0;
        QTest::newRow("left") << "left" << -2.0 << 30.0;
        QTest::newRow("Right capitalised") << "Right" << -2.0 << 30.0;
        QTest::newRow("empty") << "" << -2.0 << 30.0;
        QTest::newRow("unknown") << "starboard" << -2.0 << 30.0;
    }

    void vectors()
    {
        QFETCH(QString, side);
        QFETCH(double, east);
        QFETCH(double, hdg);
        PositionAircraft p;
        const PositionResult r = p.calcVectorsPosition(RwyLat, RwyLon, 360.0, 100.0, side, 10.0, 30.0);
        QCOMPARE(r.hdg, hdg);
        // At 10 NM the slope counts, 100 + 10 * 318 = 3280. At 2 NM, checked at the end, it would
        // give only 636 ft above the field, less than the floor.
        QCOMPARE(r.alt, 3280.0);
        QVERIFY(std::abs(northNm(r.lat) + 10.0) < 0.01);
        QVERIFY(std::abs(eastNm(r.lat, r.lon) - east) < 0.01);
        // Close in, the 1000 ft floor holds.
        QCOMPARE(p.calcVectorsPosition(RwyLat, RwyLon, 360.0, 100.0, side, 2.0, 30.0).alt, 1100.0);
    }

    // The runway heads north at 100 ft, with a pattern height of 1000 ft and a leg distance of 1
    // NM. North is therefore along the runway and east to its right. Left and right legs mirror
    // each other in the east offset; base and crosswind headings turn round as well, while
    // downwind stays at 180.
    void pattern_data()
    {
        QTest::addColumn<QString>("leg");
        QTest::addColumn<double>("north");
        QTest::addColumn<double>("east");
        QTest::addColumn<double>("alt");
        QTest::addColumn<double>("hdg");
        QTest::newRow("downwind left") << "downwind_left" << -0.5 << -1.0 << 1100.0 << 180.0;
        QTest::newRow("base left") << "base_left" << -1.0 << -1.0 << 1100.0 << 90.0;
        QTest::newRow("crosswind left") << "crosswind_left" << 1.0 << -0.5 << 1100.0 << 270.0;
        QTest::newRow("downwind right") << "downwind_right" << -0.5 << 1.0 << 1100.0 << 180.0;
        QTest::newRow("base right") << "base_right" << -1.0 << 1.0 << 1100.0 << 270.0;
        QTest::newRow("crosswind right") << "crosswind_right" << 1.0 << 0.5 << 1100.0 << 90.0;
        QTest::newRow("downwind is right-hand") << "downwind" << -0.5 << 1.0 << 1100.0 << 180.0;
        // Leg names match by exact case. A name that isn't known yields the runway point itself at
        // field elevation, with the heading passed through as 360 and not reduced to 0.
        QTest::newRow("capitalised leg") << "Downwind_left" << 0.0 << 0.0 << 100.0 << 360.0;
        QTest::newRow("unknown leg") << "final_left" << 0.0 << 0.0 << 100.0 << 360.0;
        QTest::newRow("empty leg") << "" << 0.0 << 0.0 << 100.0 << 360.0;
    }

    void pattern()
    {
        QFETCH(QString, leg);
        QFETCH(double, north);
        QFETCH(double, east);
        QFETCH(double, alt);
        QFETCH(double, hdg);
        PositionAircraft p;
        const PositionResult r = p.calcPatternPosition(RwyLat, RwyLon, 360.0, 100.0, leg, 1000.0, 1.0);
        QCOMPARE(r.alt, alt);
        QCOMPARE(r.hdg, hdg);
        QVERIFY2(std::abs(northNm(r.lat) - north) < 0.01, qPrintable(QString::number(northNm(r.lat))));
        QVERIFY2(std::abs(eastNm(r.lat, r.lon) - east) < 0.01, qPrintable(QString::number(eastNm(r.lat, r.lon))));
    }

    // Every placement but the gate: to the agent when one is targeted (also with a local
    // simulator), else to the local simulator in metres, else refused.
    void routing_data()
    {
        // An empty expected list means that the test computes the position itself. The messages
        // show rounded numbers, while the placement keeps the full values: 90.6 reads as 91° but
        // is sent as 90.6.
        QTest::addColumn<int>("op");
        QTest::addColumn<QList<double>>("args");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("expected");   // lat, lon, alt ft, hdg; empty: computed
        QTest::addColumn<bool>("onGround");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("message");
        QTest::newRow("runway keeps 360") << int(Runway) << QList<double>{31.1443, 121.8083, 360.0, 13.0} << ""
                                         << QList<double>{31.1443, 121.8083, 13.0, 360.0} << true << 0
                                         << QStringLiteral("ZSPD 跑道 360° @ 13ft");
        QTest::newRow("free") << int(Free) << QList<double>{31.14434, -121.80826, 1500.4, 90.6} << ""
                              << QList<double>{31.14434, -121.80826, 1500.4, 90.6} << false << 0
                              << QStringLiteral("31.1443,-121.8083 @ 1500ft hdg 91°");
        QTest::newRow("final") << int(Final) << QList<double>{RwyLat, RwyLon, 360.0, 100.0, 3.0, 0.0} << ""
                               << QList<double>() << false << 200
                               << QStringLiteral("ZSPD Final 3.0nm @ 1054ft hdg 0°");
        QTest::newRow("pattern") << int(Pattern) << QList<double>{RwyLat, RwyLon, 360.0, 100.0, 1000.0, 1.0}
                                 << "downwind_left" << QList<double>() << false << 150
                                 << QStringLiteral("ZSPD Pattern downwind_left @ 1100ft hdg 180°");
        QTest::newRow("vectors") << int(Vectors) << QList<double>{RwyLat, RwyLon, 360.0, 100.0, 10.0, 30.0}
                                 << "right" << QList<double>() << false << 200
                                 << QStringLiteral("ZSPD Vector right 10.0nm @ 3280ft hdg 330°");
    }

    void routing()
    {
        QFETCH(int, op);
        QFETCH(QList<double>, args);
        QFETCH(QString, text);
        QFETCH(QList<double>, expected);
        QFETCH(bool, onGround);
        QFETCH(int, speed);
        QFETCH(QString, message);
        // Takes the target position from a second service object, so this test covers only the
        // routing and the message. Whether the numbers are right is the business of the final,
        // pattern and vectors tests.
        if (expected.isEmpty()) {
            PositionAircraft calc;
            PositionResult r;
            if (op == Final)
                r = calc.calcFinalPosition(args[0], args[1], args[2], args[3], args[4], args[5]);
            else if (op == Pattern)
                r = calc.calcPatternPosition(args[0], args[1], args[2], args[3], text, args[4], args[5]);
            else
                r = calc.calcVectorsPosition(args[0], args[1], args[2], args[3], text, args[4], args[5]);
            expected = {r.lat, r.lon, r.alt, r.hdg};
        }

        // Declared before the dispatcher that keeps a pointer to it, so it is destroyed after it.
        RecordingSimBackend local;

        local.up = true;
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(m_station->server());
        dispatcher.setLocalBackend(&local);
        PositionAircraft p;
        p.dispatcher = &dispatcher;
        QSignalSpy set(&p, &PositionAircraft::positionSet);
        QSignalSpy failed(&p, &PositionAircraft::positionFailed);

        // Agent targeted, local simulator connected: the agent only.
        dispatcher.setTarget("A1");
        runPlacement(p, op, args, text);
        QCOMPARE(set.count(), 1);
        QCOMPARE(set.at(0).at(0).toString(), message);
        // The complete command as the agent should receive it. Altitude stays in feet on this
        // road; only the local one converts to metres.
        const QJsonObject reposition{{"type", "command"}, {"action", "reposition"},
                                     {"lat", expected[0]}, {"lon", expected[1]}, {"alt", expected[2]},
                                     {"hdg", expected[3]}, {"onGround", onGround}, {"speed", speed}};
        // The whole list is compared, so a second or stray command fails the test as well.
        QCOMPARE(AgentStation::drain(dispatcher, m_agent), QList<QJsonObject>{reposition});
        QVERIFY(local.calls.isEmpty());

        // Agent targeted, no local simulator: still the agent.
        local.up = false;
        runPlacement(p, op, args, text);
        QCOMPARE(set.count(), 2);
        QCOMPARE(AgentStation::drain(dispatcher, m_agent), QList<QJsonObject>{reposition});

        // No agent: the local simulator, altitude in metres, speed in knots.
        dispatcher.setTarget(QString());
        local.up = true;
        runPlacement(p, op, args, text);
        QCOMPARE(set.count(), 3);
        QCOMPARE(set.at(2).at(0).toString(), message);
        // Exactly one placement after three runs also proves that neither agent run reached the
        // local simulator.
        QCOMPARE(local.placements.size(), 1);
        const RecordingSimBackend::Placement& placed = local.placements.first();
        QCOMPARE(placed.lat, expected[0]);
        QCOMPARE(placed.lon, expected[1]);
        // One foot is 0.3048 m, so the 1054 ft of the final row arrive as 321.2592 m.
        QCOMPARE(placed.altMetres, expected[2] * 0.3048);
        QCOMPARE(placed.pitch, 0.0);
        QCOMPARE(placed.bank, 0.0);
        QCOMPARE(placed.heading, expected[3]);
        QCOMPARE(placed.onGround, onGround);
        QCOMPARE(placed.speed, double(speed));

        // Neither: refused, nothing sent.
        local.up = false;
        // Refused twice for different reasons: first the dispatcher has neither a target nor a
        // live link, then the service has no dispatcher at all. Both must give the same "simulator
        // not connected" text.
        runPlacement(p, op, args, text);
        dispatcher.setLocalBackend(nullptr);
        p.dispatcher = nullptr;
        runPlacement(p, op, args, text);
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("模拟器未连接"));
        QCOMPARE(failed.at(1).at(0).toString(), QStringLiteral("模拟器未连接"));
        QCOMPARE(set.count(), 3);
        QCOMPARE(local.placements.size(), 1);
    }

    // The failure rows follow the order of the checks: local link, navigation data, parkings of
    // the airport, then the name. A gate needs the local link even when an agent is targeted, as
    // the first row shows; that row lacks navigation data too, yet the link is what gets reported.
    void gate_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("navData");
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QString>("icao");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<double>>("placed");   // lat, lon, hdg
        const QString none;
        QTest::newRow("no local link, agent targeted")
            << false << false << true << "ZZZZ" << "X" << "模拟器未连接" << none << QList<double>();
        QTest::newRow("no navigation data")
            << true << false << false << "ZZZZ" << "X" << "导航数据未加载" << none << QList<double>();
        QTest::newRow("no parkings") << true << true << false << "ZZZZ" << "X" << "ZZZZ 无停机位数据" << none
                                     << QList<double>();
        // The airport code has to match exactly, whereas the parking name is found in either case
        // two rows further on.
        QTest::newRow("ident is case-sensitive") << true << true << false << "zspd" << "G12"
                                                 << "zspd 无停机位数据" << none << QList<double>();
        QTest::newRow("unknown parking") << true << true << false << "ZSPD" << "G99" << "未找到停机位 G99"
                                         << none << QList<double>();
        QTest::newRow("name ignoring case") << true << true << false << "ZSPD" << "g12" << none
                                            << "ZSPD G12 hdg 90°" << QList<double>{31.15, 121.8, 90.0};
        QTest::newRow("empty name: first") << true << true << false << "ZSPD" << "" << none
                                           << "ZSPD G12 hdg 90°" << QList<double>{31.15, 121.8, 90.0};
        // The message rounds the heading to 270, but the agent gets the stored 270.4.
        QTest::newRow("agent targeted") << true << true << true << "ZSPD" << "Remote 7" << none
                                        << "ZSPD Remote 7 hdg 270°" << QList<double>{31.16, 121.81, 270.4};
    }

    void gate()
    {
        QFETCH(bool, connected);
        QFETCH(bool, navData);
        QFETCH(bool, agent);
        QFETCH(QString, icao);
        QFETCH(QString, name);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(QList<double>, placed);

        QTemporaryDir dir;
        // G12 is inserted first, which is what the row with the empty name relies on. The database
        // is built and loaded for every row; rows without navigation data simply don't hand it to
        // the service.
        const QString db = NavFixtureDb::create(dir.filePath("nav.db"), {
            "INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) VALUES ('ZSPD','G12','GATE',31.15,121.8,90)",
            "INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) VALUES ('ZSPD','Remote 7','RAMP',31.16,121.81,270.4)",
        });
        QVERIFY(!db.isEmpty());
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(db));

        RecordingSimBackend local;

        local.up = true;
        local.up = connected;
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(m_station->server());
        dispatcher.setLocalBackend(&local);
        PositionAircraft p;
        p.dispatcher = &dispatcher;
        if (navData)
            p.setNavDataProvider(&nav);
        if (agent)
            dispatcher.setTarget("A1");
        QSignalSpy set(&p, &PositionAircraft::positionSet);
        QSignalSpy failed(&p, &PositionAircraft::positionFailed);

        p.positionAtGate(icao, name);
        // The outcome is signalled during the call itself, and there is just one: success or
        // failure, not both and not neither.
        QCOMPARE(set.count() + failed.count(), 1);
        if (!failure.isEmpty()) {
            QCOMPARE(failed.at(0).at(0).toString(), failure);
            QVERIFY(local.calls.isEmpty());
            if (agent)
                QCOMPARE(AgentStation::drain(dispatcher, m_agent), QList<QJsonObject>());
            return;
        }
        QCOMPARE(set.at(0).at(0).toString(), message);
        if (agent) {
            QVERIFY(local.calls.isEmpty());
            // A gate is placed at altitude 0 with onGround set, since the parking rows carry no
            // elevation.
            const QJsonObject reposition{{"type", "command"}, {"action", "reposition"},
                                         {"lat", placed[0]}, {"lon", placed[1]}, {"alt", 0},
                                         {"hdg", placed[2]}, {"onGround", true}, {"speed", 0}};
            QCOMPARE(AgentStation::drain(dispatcher, m_agent), QList<QJsonObject>{reposition});
            return;
        }
        QCOMPARE(local.placements.size(), 1);
        const RecordingSimBackend::Placement& at = local.placements.first();
        QCOMPARE(at.lat, placed[0]);
        QCOMPARE(at.lon, placed[1]);
        QCOMPARE(at.altMetres, 0.0);
        QCOMPARE(at.heading, placed[2]);
        QVERIFY(at.onGround);
        QCOMPARE(at.speed, 0.0);
    }

    // Numbers that are no position never reach a simulator; odd but finite input is placed.
    void badInput_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QList<double>>("args");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("placed");
        QTest::newRow("runway NaN heading") << int(Runway) << QList<double>{31.0, 121.0, NaN, 13.0} << "" << false;
        QTest::newRow("free infinite altitude") << int(Free) << QList<double>{31.0, 121.0, Inf, 0.0} << "" << false;
        QTest::newRow("free NaN latitude") << int(Free) << QList<double>{NaN, 121.0, 100.0, 0.0} << "" << false;
        QTest::newRow("final infinite distance")
            << int(Final) << QList<double>{31.0, 121.0, 90.0, 100.0, Inf, 0.0} << "" << false;
        QTest::newRow("final NaN elevation")
            << int(Final) << QList<double>{31.0, 121.0, 90.0, NaN, 3.0, 0.0} << "" << false;
        QTest::newRow("final huge distance")
            << int(Final) << QList<double>{31.0, 121.0, 90.0, 100.0, 1e12, 0.0} << "" << true;
        QTest::newRow("final negative distance")
            << int(Final) << QList<double>{31.0, 121.0, 90.0, 100.0, -5.0, 0.0} << "" << true;
        QTest::newRow("pattern NaN height")
            << int(Pattern) << QList<double>{31.0, 121.0, 90.0, 100.0, NaN, 1.0} << "base_left" << false;
        QTest::newRow("pattern huge distance")
            << int(Pattern) << QList<double>{31.0, 121.0, 90.0, 100.0, 1000.0, 1e15} << "base_left" << true;
        QTest::newRow("vectors infinite angle")
            << int(Vectors) << QList<double>{31.0, 121.0, 90.0, 100.0, 10.0, Inf} << "left" << false;
        QTest::newRow("vectors negative distance")
            << int(Vectors) << QList<double>{31.0, 121.0, 90.0, 100.0, -1e9, 30.0} << "" << true;
    }

    void badInput()
    {
        QFETCH(int, op);
        QFETCH(QList<double>, args);
        QFETCH(QString, text);
        QFETCH(bool, placed);
        RecordingSimBackend local;
        local.up = true;
        PositionAircraft p;
        // Has neither a bridge server nor a target, so the local back-end is the only road.
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&local);
        p.dispatcher = &localRoad;
        QSignalSpy set(&p, &PositionAircraft::positionSet);
        QSignalSpy failed(&p, &PositionAircraft::positionFailed);
        runPlacement(p, op, args, text);
        if (!placed) {
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("位置无效"));
            QCOMPARE(set.count(), 0);
            QVERIFY(local.calls.isEmpty());
            return;
        }
        QCOMPARE(set.count(), 1);
        QCOMPARE(local.placements.size(), 1);
        const RecordingSimBackend::Placement& at = local.placements.first();
        // However often the distance wraps round the globe, the placed point has to lie within the
        // normal coordinate ranges.
        QVERIFY(at.lat >= -90.0 && at.lat <= 90.0);
        QVERIFY(at.lon >= -180.0 && at.lon < 180.0);
        QVERIFY(std::isfinite(at.altMetres) && std::isfinite(at.heading));
    }
};

// Supplies a main with a QCoreApplication and no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_PositionAircraft)
#include "tst_positionaircraft.moc"
