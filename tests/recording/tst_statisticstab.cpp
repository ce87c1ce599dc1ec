/*
 * Drives the statistics page through recordings, approaches, landings, summaries and playback, and
 * checks its labels, charts and counters through a probe. A nested fixture owns the page together
 * with its clock, simulator back-end and navigation data; a test edits the back-end's data and
 * then takes a sample by hand. Because the page compares a sample with the one before it, a
 * landing or takeoff needs two samples, the first of which only sets the ground state. Recorder
 * tests add a real recorder on a file in the fixture's temporary folder and tick it directly.
 */
#include "navdata/navdataprovider.h"
#include "recording/flightrecorder.h"
#include "recording/statisticstab.h"
#include "support/flightrecorderprobe.h"
#include "support/navfixturedb.h"
#include "support/recordingsimbackend.h"
#include "support/statisticstabprobe.h"
#include "support/testclock.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using P = StatisticsTabProbe;

namespace {

// Must match the radius the page measures with, or points placed here would lie at other distances
// than the page reports. geometry() ties the two together: its quarter equator uses 12742000,
// twice this value.
constexpr double earthRadiusM = 6371000.0;
constexpr double nm = 1852.0;
// Radians per degree, pi / 180: multiply to get radians, divide to get degrees.
constexpr double rad = 0.017453292519943295;

// A position in degrees. The longitude need not lie within -180 to 180; one airport test passes
// 190 on purpose.
struct LatLon
{
    double lat;
    double lon;
};

// The point `distanceM` from `from` on the initial bearing, on the page's sphere.
LatLon destination(LatLon from, double bearingDeg, double distanceM)
{
    // The distance as an angle at the earth's centre: 3,000 m is about 0.000471 rad, or 0.027
    // degrees of latitude when heading due north.
    const double d = distanceM / earthRadiusM;
    const double b = bearingDeg * rad;
    const double p1 = from.lat * rad;
    const double l1 = from.lon * rad;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(b));
    // The atan2 form keeps the right quadrant for westerly bearings. The result is not wrapped at
    // 180 degrees, which does no harm to the callers here, as they start near 120 E.
    const double l2 = l1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    return {p2 / rad, l2 / rad};
}

// Seventeen significant digits let a double survive the trip through SQL text unchanged. The
// 50,000 m limit test depends on that, since its latitude is chosen to the last bit.
QString num(double v)
{
    return QString::number(v, 'g', 17);
}

// ZTST: reference point and threshold of runway 36 at 30 N 120 E, elevation 100 ft; runway 18's
// threshold 3,000 m north of it.
const LatLon threshold36{30.0, 120.0};

QStringList testAirportRows()
{
    // Runway 18's threshold is computed rather than typed in, so that it lies exactly on runway
    // 36's centreline as the page's sphere sees it. Seen from the south, both thresholds are
    // therefore in line, and tests on final have two candidate runways.
    const LatLon end18 = destination(threshold36, 0, 3000);
    return {
        QStringLiteral("INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('ZTST','Test',30.0,120.0,100)"),
        QStringLiteral("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
                       "VALUES ('ZTST','36',9843,45,0,30.0,120.0,'ASP')"),
        QStringLiteral("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
                       "VALUES ('ZTST','18',9843,45,180,%1,%2,'ASP')")
            .arg(num(end18.lat), num(end18.lon)),
    };
}

} // namespace

// QTest keeps data columns as meta types, so addColumn<LatLon> and QFETCH need this declaration.
// It has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(LatLon)

// The statistics page with a scripted back-end, navigation data from a small database in the real
// provider, and the real flight recorder on a temporary file. Samples are taken by calling
// onSampleData; the test clock sets their times.
class tst_StatisticsTab : public QObject
{
    Q_OBJECT

    struct Page
    {
        // The order of these members matters. The tab comes last and is destroyed first, so the
        // back-end and the navigation data it points to outlive it, and the folder is removed only
        // after the provider using the database in it is gone.
        TestClock clock;
        QTemporaryDir dir;
        RecordingSimBackend backend;
        NavDataProvider nav;
        StatisticsTab tab;

        explicit Page(const QStringList& navRows = testAirportRows())
        {
            backend.goUp();
            tab.setSimBackend(&backend);
            if (!navRows.isEmpty()) {
                // A database that cannot be made or loaded raises no failure here: the tab is
                // simply left without navigation data, and the tests that expect an airport then
                // fail on their own checks. An empty row list asks for that state deliberately.
                const QString db = NavFixtureDb::create(dir.filePath(QStringLiteral("nav.db")), navRows);
                if (!db.isEmpty() && nav.loadFromDatabase(db))
                    tab.setNavData(&nav);
            }
        }
        void startRecording()
        {
            // The page's own timer is stopped straight after the start, so that real time adds no
            // samples and the counts in the tests are exact.
            tab.onStartRecording();
            P::stopSampleTimer(tab);
        }
        void sample(qint64 advanceMs = 1000)
        {
            // The clock moves before the sample is taken, so with the default step the first
            // sample of a recording lies at 1 second, not 0. Pass 0 to sample at the moment of the
            // start.
            clock.advance(advanceMs);
            tab.onSampleData();
        }
        void placeAt(LatLon p, bool onGround = false)
        {
            // Only position and ground state change; altitude, needle, speeds and attitude keep
            // what the test set before.
            backend.data.latitude = p.lat;
            backend.data.longitude = p.lon;
            backend.data.onGround = onGround;
        }
        // Airborne on runway 36's final at that distance, `offDeg` off the centreline as seen
        // from the threshold (positive: east of it).
        void placeOnFinal(double distanceNm, double offDeg = 0)
        {
            // The bearing runs from the threshold out to the aircraft, so straight final is 180.
            // An offset of 20 gives 160, which is south-southeast and thus east of the centreline;
            // a negative offset lies to the west.
            placeAt(destination(threshold36, 180 - offDeg, distanceNm * nm));
        }
    };

private Q_SLOTS:
    void geometry()
    {
        StatisticsTab tab;
        // A quarter of the equator, due east, and a degree of latitude.
        QVERIFY(std::abs(P::haversineM(tab, 0, 0, 0, 90) - 12742000.0 * M_PI / 4) < 1e-6);
        // One degree on this sphere is 6371000 x pi / 180 = 111194.93 m.
        QVERIFY(std::abs(P::haversineM(tab, 0, 0, 1, 0) - 111194.93) < 0.01);
        QVERIFY(std::abs(P::calcBearing(tab, 0, 0, 0, 1) - 90.0) < 1e-9);
        QVERIFY(std::abs(P::calcBearing(tab, 0, 0, -1, 0) - 180.0) < 1e-9);
        QVERIFY(std::abs(P::calcBearing(tab, 0, 0, 1, 0)) < 1e-9);
        QVERIFY(std::abs(P::calcBearing(tab, 0, 0, 0, -1) - 270.0) < 1e-9);
        // The arguments are distance, bearing to the point and runway heading; the result is
        // distance x sin(bearing - heading). 100 m at 30 degrees off gives 50 to the right, and
        // 330 degrees gives -50, to the left. The sign later selects the side named in the
        // centreline text.
        QVERIFY(std::abs(P::crossTrackDistanceM(tab, 100, 30, 0) - 50) < 1e-9);
        QVERIFY(std::abs(P::crossTrackDistanceM(tab, 100, 330, 0) + 50) < 1e-9);
    }

    void startsIdle()
    {
        StatisticsTab tab;
        QCOMPARE(P::sampleInterval(tab), 1000);
        QCOMPARE(P::status(tab)->text(), QStringLiteral("就绪"));
        QVERIFY(P::startRecording(tab)->isEnabled());
        QVERIFY(!P::stopRecording(tab)->isEnabled());
        QVERIFY(P::startApproach(tab)->isEnabled());
        QVERIFY(!P::stopApproach(tab)->isEnabled());
        // The tab is never shown here, so isVisible() would be false whatever the page does.
        // isVisibleTo() tells whether the widget would appear if the tab did.
        QVERIFY(!P::summary(tab)->isVisibleTo(&tab));
        QVERIFY(!P::approachPanel(tab)->isVisibleTo(&tab));
        QCOMPARE(P::chart(tab, P::Altitude)->title(), QStringLiteral("高度"));
        // The three series are, in order, the aircraft, the 3 degree path and the ground. Other
        // tests address them by these indexes.
        QCOMPARE(P::chart(tab, P::GlidePath)->series().size(), 3);
    }

    void touchdownScore_data()
    {
        QTest::addColumn<double>("vs");
        QTest::addColumn<double>("bank");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("colour");
        // With level wings and 3 degrees of pitch, the rows fit one point lost per 20 fpm beyond
        // 200: -300 loses 5 and -500 loses 15. The -1200 row loses 50 and pins the lower edge of
        // its grade, as 50 still counts as the middle one.
        QTest::newRow("-200 fpm, level, 3°") << -200.0 << 0.0 << 3.0 << "着陆评分: 100/100 完美!" << "#2ecc71";
        QTest::newRow("-600 fpm, bank 2.5, pitch -1") << -600.0 << 2.5 << -1.0 << "着陆评分: 65/100 一般" << "#f39c12";
        QTest::newRow("-300 fpm: 95") << -300.0 << 0.0 << 3.0 << "着陆评分: 95/100 完美!" << "#2ecc71";
        QTest::newRow("-500 fpm: 85") << -500.0 << 0.0 << 3.0 << "着陆评分: 85/100 良好" << "#27ae60";
        QTest::newRow("50 exactly") << -1200.0 << 0.0 << 5.0 << "着陆评分: 50/100 一般" << "#f39c12";
        QTest::newRow("pitch 12, bank -10: 35") << -900.0 << -10.0 << 12.0 << "着陆评分: 35/100 需练习" << "#e74c3c";
        // By the same rate this would be 100 - 140 = -40, so the row pins the floor at 0.
        QTest::newRow("below 0 shows 0") << -3000.0 << 0.0 << 3.0 << "着陆评分: 0/100 需练习" << "#e74c3c";
        // Comparisons with NaN are false, so a score clamped by comparisons alone could let it
        // through. The touchdown must still count as a landing and show the worst grade.
        QTest::newRow("NaN vertical speed") << std::numeric_limits<double>::quiet_NaN() << 0.0 << 3.0
                                            << "着陆评分: 0/100 需练习" << "#e74c3c";
    }
    void touchdownScore()
    {
        QFETCH(double, vs);
        QFETCH(double, bank);
        QFETCH(double, pitch);
        QFETCH(QString, score);
        QFETCH(QString, colour);
        Page page;
        page.placeAt({10, 10}); // no airport near: no approach
        page.startRecording();
        page.sample();
        // The previous sample was airborne, so this change is what makes the next one a touchdown.
        // The values set with it are the ones the landing labels show.
        page.backend.data.onGround = true;
        page.backend.data.verticalSpeed = vs;
        page.backend.data.bank = bank;
        page.backend.data.pitch = pitch;
        page.backend.data.gForce = 1.234;
        page.sample();
        QCOMPARE(P::landings(page.tab), 1);
        QCOMPARE(P::score(page.tab)->text(), score);
        QVERIFY(P::score(page.tab)->styleSheet().contains(QStringLiteral("color: %1;").arg(colour)));
        QCOMPARE(P::g(page.tab)->text(), QStringLiteral("G: 1.23"));
        QCOMPARE(P::pitch(page.tab)->text(), QStringLiteral("俯仰: %1°").arg(pitch, 0, 'f', 1));
        QCOMPARE(P::bank(page.tab)->text(), QStringLiteral("横滚: %1°").arg(bank, 0, 'f', 1));
        // The NaN row leaves out the vertical speed text; its score, colour and other labels are
        // still checked.
        if (!std::isnan(vs))
            QCOMPARE(P::vs(page.tab)->text(), QStringLiteral("VS: %1 fpm").arg(vs, 0, 'f', 0));
        // Without an approach, no distance or centreline.
        QCOMPARE(P::distance(page.tab)->text(), QStringLiteral("距离: --"));
        QCOMPARE(P::centreline(page.tab)->text(), QStringLiteral("中线: --"));
    }

    void centreline_data()
    {
        QTest::addColumn<double>("offsetM");
        QTest::addColumn<QString>("text");
        // Offsets below one metre read as centred, while from one metre on the text gives the
        // figure and the side. The second row uses 1.0005 rather than 1.0 so that rounding in the
        // spherical formulas cannot drop it below the limit.
        QTest::newRow("0.6 m right") << 0.6 << "中线: 居中";
        QTest::newRow("1.0 m right") << 1.0005 << "中线: 1.0 m 右";
        QTest::newRow("0.9 m left") << -0.9 << "中线: 居中";
        QTest::newRow("1.5 m left") << -1.5 << "中线: 1.5 m 左";
    }
    void centreline()
    {
        QFETCH(double, offsetM);
        QFETCH(QString, text);
        Page page;
        // Starting 5 NM out on final makes the manual start choose runway 36, whose threshold and
        // heading the touchdown distance and offset are measured from.
        page.placeOnFinal(5);
        page.startRecording();
        page.tab.onStartApproach();
        QVERIFY(P::approachRunning(page.tab));
        page.sample();
        // First 500 m along the runway, then sideways at a right angle. An offset of 1.5 m
        // lengthens the line from the threshold by only about 2 mm, so the distance still reads
        // 500.0 m in all rows.
        const LatLon along = destination(threshold36, 0, 500);
        page.placeAt(destination(along, offsetM > 0 ? 90 : 270, std::abs(offsetM)), true);
        page.backend.data.verticalSpeed = -200;
        page.sample();
        QCOMPARE(P::landings(page.tab), 1);
        QCOMPARE(P::distance(page.tab)->text(), QStringLiteral("距离: 500.0 m"));
        QCOMPARE(P::centreline(page.tab)->text(), text);
    }

    void takeoffsAndLandings()
    {
        Page page;
        // Far from the test airport, so no approach starts and only the ground state is at work.
        page.placeAt({10, 10}, true);
        page.startRecording();
        page.sample(); // on the ground from the start: no landing
        page.sample();
        QCOMPARE(P::landings(page.tab), 0);
        QCOMPARE(P::takeoffs(page.tab), 0);
        page.backend.data.onGround = false;
        page.sample();
        QCOMPARE(P::takeoffs(page.tab), 1);
        page.backend.data.onGround = true;
        page.sample();
        QCOMPARE(P::landings(page.tab), 1);

        // Airborne at the start: the first sample only takes the state.
        Page airborne;
        // Without a previous state there is nothing to compare with, so being airborne in the
        // first sample must not count as a takeoff.
        airborne.placeAt({10, 10}, false);
        airborne.startRecording();
        airborne.sample();
        QCOMPARE(P::takeoffs(airborne.tab), 0);
        QCOMPARE(P::status(airborne.tab)->text(), QStringLiteral("记录中... (1 点)"));
    }

    // Dots as the localizer chart plots them: the simulator's needle when it shows one, else the
    // angle off the extended centreline.
    void localizerDots_data()
    {
        QTest::addColumn<double>("cdi");
        QTest::addColumn<double>("distanceNm");
        QTest::addColumn<double>("offDeg");
        QTest::addColumn<double>("dots");
        // The needle's value is used as it is but limited to 2.5 dots on either side, so 3.1
        // becomes 2.5 and -7 becomes -2.5. A needle of exactly 0 counts as none shown, and the
        // angle takes over.
        QTest::newRow("needle 3.1") << 3.1 << 5.0 << 0.0 << 2.5;
        QTest::newRow("needle -0.4") << -0.4 << 5.0 << 0.0 << -0.4;
        QTest::newRow("needle -7") << -7.0 << 5.0 << 0.0 << -2.5;
        // Without a needle, 0.8 degrees make one dot: 0.4 degrees east gives -0.5, and 2 degrees
        // west gives 2.5, just at the limit. The sign points back to the centreline, as a needle
        // would.
        QTest::newRow("no needle, 2° off") << 0.0 << 5.0 << -2.0 << 2.5;
        QTest::newRow("no needle, 0.4° off") << 0.0 << 5.0 << 0.4 << -0.5;
        // So close to the threshold a small sideways error is a large angle, so the dots stay at 0
        // although the aircraft is 2 degrees off.
        QTest::newRow("no needle, within 0.1 NM") << 0.0 << 0.05 << -2.0 << 0.0;
    }
    void localizerDots()
    {
        QFETCH(double, cdi);
        QFETCH(double, distanceNm);
        QFETCH(double, offDeg);
        QFETCH(double, dots);
        Page page;
        // The approach is started from 5 NM on the centreline and the aircraft is moved only
        // afterwards. The runway choice is thus the same for all rows, including the one 0.05 NM
        // from the threshold.
        page.placeOnFinal(5);
        page.tab.onStartApproach();
        QCOMPARE(P::runwayIdent(page.tab), QStringLiteral("36"));
        page.startRecording();
        page.placeOnFinal(distanceNm, offDeg);
        page.backend.data.cdi = cdi;
        page.backend.data.indicatedAltitude = 1690;
        page.sample();
        const QList<QPointF> loc = P::points(page.tab, P::Loc);
        // The approach was running before the recording started and must survive that start, or
        // this point would be missing. Its x value is the distance to the threshold in nautical
        // miles, not a time.
        QCOMPARE(loc.size(), 1);
        QVERIFY(std::abs(loc.first().x() - distanceNm) < 1e-6);
        QVERIFY2(std::abs(loc.first().y() - dots) < 1e-6, qPrintable(QString::number(loc.first().y())));
        // The glide path: the aircraft, 3° above the elevation, and the ground.
        QCOMPARE(P::points(page.tab, P::GlidePath, 0).first().y(), 1690.0);
        // Elevation plus distance x tan(3 degrees), turned from metres into feet. At 5 NM that is
        // 100 + 9260 x 0.0524078 x 3.28084, about 1,692 ft, close to the 1,690 ft the aircraft is
        // given.
        const double glide = 100 + distanceNm * 1852 * 0.052407779283041196 * 3.28084;
        QVERIFY(std::abs(P::points(page.tab, P::GlidePath, 1).first().y() - glide) < 1e-3);
        QCOMPARE(P::points(page.tab, P::GlidePath, 2).first().y(), 100.0);
    }

    void approachEnds_data()
    {
        QTest::addColumn<QList<double>>("distances");
        QTest::addColumn<bool>("running");
        // These rows pin two ways to end. Far out, the limit lies between 26 and 28 NM. Once the
        // aircraft has been within 0.5 NM, the limit drops to between 1.2 and 1.4 NM. Distance
        // gained without having come that close, as from 2 to 4 NM, ends nothing.
        QTest::newRow("26 NM") << QList<double>{26} << true;
        QTest::newRow("28 NM") << QList<double>{28} << false;
        QTest::newRow("past 0.5 NM, then 1.4 NM") << QList<double>{0.3, 1.4} << false;
        QTest::newRow("past 0.5 NM, then 1.2 NM") << QList<double>{0.3, 1.2} << true;
        QTest::newRow("never within 0.5 NM, going away") << QList<double>{2, 4} << true;
    }
    void approachEnds()
    {
        QFETCH(QList<double>, distances);
        QFETCH(bool, running);
        Page page;
        // Start at 5 NM, because 28 NM is beyond the 50,000 m in which a manual start looks for an
        // airport. No sample is taken here, so this position adds no point to the chart.
        page.placeOnFinal(5);
        page.startRecording();
        page.tab.onStartApproach();
        QVERIFY(P::approachPanel(page.tab)->isVisibleTo(&page.tab));
        for (double d : distances) {
            page.placeOnFinal(d);
            page.sample();
        }
        // Every sample is plotted, also the one that ends the approach.
        QCOMPARE(P::points(page.tab, P::Loc).size(), distances.size());
        QVERIFY(std::abs(P::points(page.tab, P::Loc).last().x() - distances.last()) < 1e-6);
        QCOMPARE(P::approachRunning(page.tab), running);
        QCOMPARE(P::approachPanel(page.tab)->isVisibleTo(&page.tab), running);
        // The two buttons are opposites: whenever the approach ends by itself, a new one can be
        // started at once.
        QCOMPARE(P::startApproach(page.tab)->isEnabled(), !running);
        QCOMPARE(P::stopApproach(page.tab)->isEnabled(), running);
    }

    // The manual start's airport: the nearest one within 50,000 m that has runways.
    void manualRunwayPick_data()
    {
        QTest::addColumn<double>("airportDistanceM");
        QTest::addColumn<bool>("withRunway");
        QTest::addColumn<QString>("airportText");
        QTest::newRow("exactly 50,000 m") << 50000.0 << true << "机场: ZFAR";
        QTest::newRow("50,001 m") << 50001.0 << true << "机场: 未找到";
        QTest::newRow("without runways") << 1000.0 << false << "机场: 未找到";
    }
    void manualRunwayPick()
    {
        QFETCH(double, airportDistanceM);
        QFETCH(bool, withRunway);
        QFETCH(QString, airportText);
        // Due north of the aircraft, the largest latitude still within the distance.
        StatisticsTab geometry;
        const LatLon aircraft{10, 20};
        // Due north, the distance is simply the radius times the latitude difference: 50,000 m
        // gives about 0.4497 degrees, so a latitude near 10.4497. Rounding can leave the haversine
        // result a hair over, so the loop steps the latitude down one representable value at a
        // time. Stepping towards 0 shortens the distance only because the airport lies north of an
        // aircraft in the northern hemisphere.
        double lat = aircraft.lat + airportDistanceM / earthRadiusM / rad;
        while (P::haversineM(geometry, aircraft.lat, aircraft.lon, lat, aircraft.lon) > airportDistanceM)
            lat = std::nextafter(lat, 0.0);
        // Proves that the loop stopped right at the limit and not somewhere well inside it, which
        // would make the 50,000 m row pass for the wrong reason.
        QVERIFY(P::haversineM(geometry, aircraft.lat, aircraft.lon, lat, aircraft.lon) > airportDistanceM - 1e-6);
        QStringList rows = {QStringLiteral("INSERT INTO airports (icao, name, lat, lon, elevation) "
                                           "VALUES ('ZFAR','Far',%1,20,250)").arg(num(lat))};
        // The airport row exists in either case; without this one it has no runway and must be
        // passed over although it is only 1,000 m away.
        if (withRunway)
            rows << QStringLiteral("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, "
                                   "surface) VALUES ('ZFAR','09',6000,30,90,%1,20,'ASP')").arg(num(lat));
        Page page(rows);
        page.placeAt(aircraft);
        page.tab.onStartApproach();
        QCOMPARE(P::airport(page.tab)->text(), airportText);
        // The runway and running checks follow from the airport text: where none is found, no
        // approach starts and the runway stays at dashes.
        const bool found = airportText != QStringLiteral("机场: 未找到");
        QCOMPARE(P::approachRunning(page.tab), found);
        QCOMPARE(P::runway(page.tab)->text(), found ? QStringLiteral("跑道: 09") : QStringLiteral("跑道: --"));
    }

    // The nearest airport is found wherever it lies: across the antimeridian and near the poles
    // too, and the nearer of two wins also when the other comes first in ICAO order.
    void pickAcrossTheEdgesOfTheMap_data()
    {
        QTest::addColumn<LatLon>("aircraft");
        QTest::addColumn<LatLon>("near");
        QTest::addColumn<LatLon>("far");
        // Here the near airport is 0.3 degrees of longitude away across the line and the far one
        // 0.4, yet a plain subtraction gives 359.7 for the near one. Both airports lie within
        // 50,000 m of the aircraft in all rows, so the nearer must win by distance and not because
        // the other is out of range.
        QTest::newRow("east of the antimeridian") << LatLon{10, 179.9} << LatLon{10, -179.8} << LatLon{10, 179.5};
        QTest::newRow("west of the antimeridian") << LatLon{-10, -179.95} << LatLon{-10, 179.9} << LatLon{-10, -179.5};
        // Over the pole the way is 0.2 + 0.15 = 0.35 degrees, against 0.4 to the far airport on
        // the aircraft's own meridian. A search limited to nearby longitudes would miss the near
        // one.
        QTest::newRow("near the north pole") << LatLon{89.8, 0} << LatLon{89.85, 180} << LatLon{89.4, 0};
        QTest::newRow("near the south pole") << LatLon{-89.7, 45} << LatLon{-89.95, -135} << LatLon{-89.3, 45};
        QTest::newRow("beyond 180 degrees east") << LatLon{0, 190} << LatLon{0, -170.1} << LatLon{0, -170.3};
        // A degree of longitude is only half as long here: 0.6 degrees shrink to 0.3, which with
        // 0.1 of latitude makes about 0.32, against 0.4 for the far airport.
        QTest::newRow("60 degrees north") << LatLon{60, 25} << LatLon{60.1, 25.6} << LatLon{60, 24.2};
    }
    void pickAcrossTheEdgesOfTheMap()
    {
        QFETCH(LatLon, aircraft);
        QFETCH(LatLon, near);
        QFETCH(LatLon, far);
        // Makes one airport with a single runway at the same point, so that an airport found
        // always has a runway to choose.
        const auto rows = [](const QString& icao, LatLon p) {
            return QStringList{
                QStringLiteral("INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('%1','',%2,%3,0)")
                    .arg(icao, num(p.lat), num(p.lon)),
                QStringLiteral("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
                               "VALUES ('%1','01',6000,30,10,%2,%3,'ASP')").arg(icao, num(p.lat), num(p.lon))};
        };
        // The far airport is inserted first and also sorts first by name, so taking the first
        // match instead of the nearest would fail.
        Page page(rows(QStringLiteral("AFAR"), far) + rows(QStringLiteral("ZNEAR"), near));
        page.placeAt(aircraft);
        page.tab.onStartApproach();
        QCOMPARE(P::airport(page.tab)->text(), QStringLiteral("机场: ZNEAR"));
    }

    void manualPickPrefersTheRunwayFacedFirst()
    {
        Page page;
        // North of the field, heading south: runway 18's threshold lies ahead, 36's behind it.
        page.placeAt(destination(threshold36, 0, 8000));
        // From here both thresholds bear 180. That equals runway 18's heading and is opposite to
        // runway 36's; 18's threshold is 5,000 m away and 36's 8,000 m.
        page.tab.onStartApproach();
        QCOMPARE(P::runwayIdent(page.tab), QStringLiteral("18"));
        QCOMPARE(P::runway(page.tab)->text(), QStringLiteral("跑道: 18"));
        QCOMPARE(P::airport(page.tab)->text(), QStringLiteral("机场: ZTST"));
    }

    void automaticDetection_data()
    {
        QTest::addColumn<double>("distanceNm");
        QTest::addColumn<double>("offDeg");
        QTest::addColumn<bool>("onGround");
        QTest::addColumn<bool>("starts");
        // The rows cover the conditions for a start without a click: airborne, roughly in line
        // with the runway, and neither too far out nor too close in. 20 degrees off is still
        // accepted and 90 is not; 20 NM is too far and 0.5 NM too near.
        QTest::newRow("5 NM on final") << 5.0 << 0.0 << false << true;
        QTest::newRow("10 NM, 20° off") << 10.0 << 20.0 << false << true;
        QTest::newRow("5 NM, abeam") << 5.0 << 90.0 << false << false;
        QTest::newRow("on the ground") << 5.0 << 0.0 << true << false;
        QTest::newRow("20 NM out") << 20.0 << 0.0 << false << false;
        QTest::newRow("0.5 NM out") << 0.5 << 0.0 << false << false;
    }
    void automaticDetection()
    {
        QFETCH(double, distanceNm);
        QFETCH(double, offDeg);
        QFETCH(bool, onGround);
        QFETCH(bool, starts);
        Page page;
        page.placeOnFinal(distanceNm, offDeg);
        page.backend.data.onGround = onGround;
        page.startRecording();
        // One sample is enough for the detection. onStartApproach is not called in this test, so
        // an approach that runs can only come from here.
        page.sample();
        QCOMPARE(P::approachRunning(page.tab), starts);
        if (starts) {
            QCOMPARE(P::airport(page.tab)->text(), QStringLiteral("机场: ZTST"));
            QCOMPARE(P::runway(page.tab)->text(), QStringLiteral("跑道: 36"));
            // The sample that started it is its first approach sample.
            QCOMPARE(P::points(page.tab, P::Loc).size(), 1);
        } else {
            QVERIFY(P::points(page.tab, P::Loc).isEmpty());
        }
    }

    // Passing over an airport at cruise, lined up with a runway by chance, is no approach. The
    // test airport lies at 100 ft; 10 NM out the 3° path stands 3,183 ft above runway 36's end,
    // and 3,693 ft above runway 18's, 1.6 NM farther on the same line.
    void noAutomaticApproachFromAbove_data()
    {
        QTest::addColumn<double>("distanceNm");
        QTest::addColumn<double>("altitudeFt");
        QTest::addColumn<bool>("starts");
        QTest::newRow("cruise, 10 NM out") << 10.0 << 35000.0 << false;
        QTest::newRow("cruise, 2 NM out") << 2.0 << 35000.0 << false;
        // Heights count above the field: 7,600 ft is 7,500 above it, more than 2 x 3,693 = 7,386,
        // so even the farther runway end rejects it. 6,400 ft is 6,300 above, under 2 x 3,183 =
        // 6,366, and passes for runway 36. There is no lower limit in these rows; 800 ft at 5 NM
        // is well below the path and still starts.
        QTest::newRow("high, above twice either end's path") << 10.0 << 7600.0 << false;
        QTest::newRow("high, within twice the path") << 10.0 << 6400.0 << true;
        QTest::newRow("on the path") << 10.0 << 3300.0 << true;
        QTest::newRow("below the path") << 5.0 << 800.0 << true;
    }
    void noAutomaticApproachFromAbove()
    {
        QFETCH(double, distanceNm);
        QFETCH(double, altitudeFt);
        QFETCH(bool, starts);
        Page page;
        page.placeOnFinal(distanceNm);
        page.backend.data.indicatedAltitude = altitudeFt;
        page.startRecording();
        page.sample();
        QCOMPARE(P::approachRunning(page.tab), starts);
        QCOMPARE(P::points(page.tab, P::Loc).size(), starts ? 1 : 0);
    }

    void recordingDrivesTheRecorder()
    {
        Page page;
        page.placeAt({10, 10});
        // Declared after the page, the recorder is destroyed before it: its file is still in place
        // then, and the tab outlives the recorder it was given.
        FlightRecorder recorder;
        QVERIFY(recorder.init(page.dir.filePath(QStringLiteral("flight_records.db"))));
        page.tab.setFlightRecorder(&recorder);
        QTest::mouseClick(P::startRecording(page.tab), Qt::LeftButton);
        // The click starts the recording without the fixture's helper, so the timer has to be
        // stopped here as well.
        P::stopSampleTimer(page.tab);
        QVERIFY(!P::startRecording(page.tab)->isEnabled());
        QVERIFY(P::stopRecording(page.tab)->isEnabled());
        QCOMPARE(P::status(page.tab)->text(), QStringLiteral("正在记录..."));
        // The page hands its own sample interval to the recorder. Stopping sets it back to 0, as
        // checked below.
        QCOMPARE(FlightRecorderProbe::recordInterval(recorder), 1000);
        QVERIFY(FlightRecorderProbe::sessionId(recorder) > 0);
        // A session already has its id while it runs, but it is listed only after it has ended.
        QVERIFY(recorder.querySessions().isEmpty());
        page.sample();
        page.sample();
        QTest::mouseClick(P::stopRecording(page.tab), Qt::LeftButton);
        QCOMPARE(P::status(page.tab)->text(), QStringLiteral("已停止 (2 点)"));
        QCOMPARE(FlightRecorderProbe::recordInterval(recorder), 0);
        QVERIFY(P::startRecording(page.tab)->isEnabled());
        QVERIFY(!P::stopRecording(page.tab)->isEnabled());

        {
            // The braces end the query and its database handle early, as Qt wants no query left on
            // a connection when that connection is removed.
            QSqlQuery q(QSqlDatabase::database(QLatin1String(FlightRecorder::ConnectionName)));
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), MIN(end_time) FROM recording_sessions")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            // Stopping from the page must have closed the session: its row carries an end time.
            QVERIFY(q.value(1).toLongLong() > 0);
        }
        QCOMPARE(recorder.querySessions().size(), 1);

        // Samples stop with the recording.
        page.sample();
        QCOMPARE(P::sampleCount(page.tab), 2);
    }

    // The line under the controls says whose rows the recorder's file takes, tick by tick, beside
    // the charts, which always show this aircraft.
    void recordingNoteNamesTheRecordedAircraft()
    {
        Page page;
        page.placeAt({10, 10});
        FlightRecorder recorder;
        QVERIFY(recorder.init(page.dir.filePath(QStringLiteral("flight_records.db"))));
        page.tab.setFlightRecorder(&recorder);
        QLabel* note = P::recordingNote(page.tab);
        const QString plan = QStringLiteral("记录文件: 有学员 (Agent) 连接时记录学员飞机, 否则记录本机 · 图表: 本机");
        QCOMPARE(note->text(), plan);
        // Starting alone leaves the text as it was. Only a recorder tick, which knows what was
        // stored, replaces the plan with a report.
        page.startRecording();
        QCOMPARE(note->text(), plan);
        recorder.onRecordTick();
        QCOMPARE(note->text(), QStringLiteral("记录文件: 暂无飞机 (模拟器未连接, 也没有学员) · 图表: 本机"));
        // The recorder has a back-end of its own, separate from the page's. Until it is set, a
        // tick finds no aircraft although the page has one.
        recorder.setSimBackend(&page.backend);
        recorder.onRecordTick();
        QCOMPARE(note->text(), QStringLiteral("记录文件: 本机 · 图表: 本机"));
        // The agents' side is the recorder's own test; here its report reaches the page.
        emit recorder.tickRecorded(FlightRecorder::Subject::Students, 3);
        QCOMPARE(note->text(), QStringLiteral("记录文件: 3 架学员飞机 (Agent) · 图表: 本机"));
        // Ends the session while both the page and the recorder still exist.
        page.tab.onStopRecording();
    }

    // A recorder that cannot store its rows is named where the recording was started: the page
    // stops with it and says why, at the start or at the tick that failed.
    void recorderThatCannotStore_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder that cannot be made") << false << "记录失败: 无法打开记录文件";
        QTest::newRow("disk full while recording") << true << "记录失败: 磁盘已满";
    }

    void recorderThatCannotStore()
    {
        QFETCH(bool, opens);
        QFETCH(QString, reason);
        Page page;
        page.placeAt({10, 10});
        FlightRecorder recorder;
        // A regular file where the folder should be: no user, root included, can open below it.
        QFile blocker(page.dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = page.dir.filePath(opens ? QStringLiteral("flight_records.db")
                                                     : QStringLiteral("blocker/flight_records.db"));
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FlightRecorder\\] Cannot open DB")));
        // The result must agree with the row: only the path below the regular file fails to open.
        // The recorder is handed to the page in both cases, as the failed one has to be reported
        // when the recording starts.
        QCOMPARE(recorder.init(path), opens);
        recorder.setSimBackend(&page.backend);
        page.tab.setFlightRecorder(&recorder);
        QTest::mouseClick(P::startRecording(page.tab), Qt::LeftButton);
        if (opens) {
            P::stopSampleTimer(page.tab);
            QCOMPARE(P::status(page.tab)->text(), QStringLiteral("正在记录..."));
            // SQLite does not lower the limit below the pages already in use, so the file is
            // frozen at its present size. Rows still fit into free space in those pages, and only
            // then does an insert fail as on a full disk.
            QVERIFY(FlightRecorderProbe::exec(recorder, QStringLiteral("PRAGMA max_page_count = 1")));
            // Besides hiding the warnings, this requires them: QTest fails the test if an
            // announced message does not appear.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FlightRecorder\\] Insert failed")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[FlightRecorder\\] Recording stopped")));
            // The number of rows that still fit depends on the file's layout, so the loop runs
            // until the recorder gives up. The bound of 500 keeps a recorder that never stops from
            // hanging the test.
            for (int tick = 0; tick < 500 && recorder.isRecording(); ++tick)
                recorder.onRecordTick();
        }
        QVERIFY(!recorder.isRecording());
        // The reason (a path, SQLite's text) has the line under the controls, where it wraps.
        QCOMPARE(P::status(page.tab)->text(), QStringLiteral("记录失败"));
        QVERIFY2(P::recordingNote(page.tab)->text().startsWith(reason), qPrintable(P::recordingNote(page.tab)->text()));
        QVERIFY(P::recordingNote(page.tab)->wordWrap());
        QVERIFY(P::startRecording(page.tab)->isEnabled());
        QVERIFY(!P::stopRecording(page.tab)->isEnabled());
        // The count differs between the rows, so it is compared with itself: a sample after the
        // failure must add nothing.
        const int samples = P::sampleCount(page.tab);
        page.sample();
        QCOMPARE(P::sampleCount(page.tab), samples);
    }

    void clearingDuringARecording()
    {
        Page page;
        page.placeAt({10, 10}, true);
        page.backend.data.indicatedAltitude = 5000;
        page.startRecording();
        page.sample();
        page.backend.data.onGround = false;
        page.sample();
        page.tab.onGenerateSummary();
        QVERIFY(P::summary(page.tab)->isVisibleTo(&page.tab));

        // Clearing empties the charts, the sample count and the landing labels and hides the
        // summary, but the recording goes on. The checks after the next sample show what it must
        // keep.
        page.tab.onClearCharts();
        QCOMPARE(P::sampleCount(page.tab), 0);
        QVERIFY(P::points(page.tab, P::Altitude).isEmpty());
        QVERIFY(!P::summary(page.tab)->isVisibleTo(&page.tab));
        QCOMPARE(P::score(page.tab)->text(), QStringLiteral("着陆评分: --"));
        QCOMPARE(P::vs(page.tab)->text(), QStringLiteral("VS: --"));

        page.backend.data.indicatedAltitude = 1000;
        page.backend.data.onGround = true;
        page.sample();
        QCOMPARE(P::sampleCount(page.tab), 1);
        // The takeoff before the clearing is still counted, and the landing is found because the
        // airborne state was kept too. The highest altitude stays 5,000 although the new sample
        // has 1,000.
        QCOMPARE(P::takeoffs(page.tab), 1);
        QCOMPARE(P::landings(page.tab), 1);
        QCOMPARE(P::maxAltitude(page.tab), 5000.0);
        // The third sample lies at 3 seconds: clearing does not restart the time axis.
        QCOMPARE(P::points(page.tab, P::Altitude), QList<QPointF>{QPointF(3, 1000)});
    }

    void summary()
    {
        Page page;
        page.placeAt({10, 10}, true);
        page.tab.onGenerateSummary();
        QCOMPARE(P::summary(page.tab)->toPlainText(), QStringLiteral("无数据，请先记录飞行数据。"));
        QVERIFY(P::summary(page.tab)->isVisibleTo(&page.tab));
        // The button toggles. The summary is showing at this point, so the click hides it instead
        // of making a new one.
        QTest::mouseClick(P::summaryButton(page.tab), Qt::LeftButton);
        QVERIFY(!P::summary(page.tab)->isVisibleTo(&page.tab));

        AircraftData& d = page.backend.data;
        d.fuelTotal = 0; // no reading yet: the initial fuel is the first one above 0
        page.startRecording();
        // Taken at the moment of the start, so the two later steps of 60 and 65 seconds add up to
        // exactly 125 seconds, shown as 2m 5s.
        page.sample(0);
        d.fuelTotal = 5000;
        d.onGround = false;
        d.indicatedAltitude = 3500.4;
        d.ias = 180.6;
        d.verticalSpeed = 1500;
        d.gForce = 1.256;
        d.bank = -25.55;
        page.sample(60000);
        d.onGround = true;
        d.verticalSpeed = -350;
        d.gForce = 0.95;
        d.bank = 3;
        page.sample(65000);
        // Changed after the last sample: the fuel used is the first reading above 0 minus what the
        // back-end says when the summary is made, 5000 - 4200 = 800. Counting from the first
        // sample's 0 would give a wrong figure.
        d.fuelTotal = 4200;
        QTest::mouseClick(P::summaryButton(page.tab), Qt::LeftButton);
        QVERIFY(P::summary(page.tab)->isVisibleTo(&page.tab));
        // The extremes come from different samples: the climb gives 1500 fpm and 1.256 G, the
        // landing -350 fpm and 0.95 G. The roll is the largest by size, so -25.55 shows as 25.6.
        QCOMPARE(P::summary(page.tab)->toPlainText(),
                 QStringLiteral("═══════════ 飞行摘要 ═══════════\n"
                                "飞行时间: 2m 5s | 起落: 1起 1落\n"
                                "最大高度: 3500 ft | 最大空速: 181 kt\n"
                                "VS范围: -350 ~ 1500 fpm | G力: 0.95 ~ 1.26 G\n"
                                "最大横滚: 25.6° | 燃油消耗: 800 kg | 采样: 3 点"));
        QTest::mouseClick(P::summaryButton(page.tab), Qt::LeftButton);
        QVERIFY(!P::summary(page.tab)->isVisibleTo(&page.tab));

        // Without a back-end the fuel used is 0.
        page.tab.setSimBackend(nullptr);
        page.tab.onGenerateSummary();
        QVERIFY(P::summary(page.tab)->toPlainText().contains(QStringLiteral("燃油消耗: 0 kg")));
    }

    void playbackPointsReachOnlyTheCharts()
    {
        Page page;
        AircraftData d;
        d.indicatedAltitude = 3000;
        d.ias = 150;
        d.verticalSpeed = -700;
        d.pitch = 2;
        d.bank = -4;
        // An N1 below 0 is drawn as 0, while the second engine's 85 passes unchanged.
        d.engineN1[0] = -3;
        d.engineN1[1] = 85;
        d.cdi = 0.7;
        d.gsi = -0.3;
        d.onGround = true;
        page.tab.injectPlaybackPoint(12.5, d);
        QCOMPARE(P::points(page.tab, P::Altitude), QList<QPointF>{QPointF(12.5, 3000)});
        QCOMPARE(P::points(page.tab, P::Speed), QList<QPointF>{QPointF(12.5, 150)});
        QCOMPARE(P::points(page.tab, P::VerticalSpeed), QList<QPointF>{QPointF(12.5, -700)});
        QCOMPARE(P::points(page.tab, P::Attitude, 0), QList<QPointF>{QPointF(12.5, 2)});
        QCOMPARE(P::points(page.tab, P::Attitude, 1), QList<QPointF>{QPointF(12.5, -4)});
        QCOMPARE(P::points(page.tab, P::GForce), QList<QPointF>{QPointF(12.5, 1)});
        QCOMPARE(P::points(page.tab, P::N1, 0), QList<QPointF>{QPointF(12.5, 0)});
        QCOMPARE(P::points(page.tab, P::N1, 1), QList<QPointF>{QPointF(12.5, 85)});
        // Played-back points use time for the x axis on these two charts as well, where a live
        // approach uses the distance. The glide path chart takes the needle's value in its first
        // series, and the path and ground series stay empty.
        QCOMPARE(P::points(page.tab, P::Loc), QList<QPointF>{QPointF(12.5, 0.7)});
        QCOMPARE(P::points(page.tab, P::GlidePath, 0), QList<QPointF>{QPointF(12.5, -0.3)});
        QVERIFY(P::points(page.tab, P::GlidePath, 1).isEmpty());
        QVERIFY(P::points(page.tab, P::GlidePath, 2).isEmpty());
        QCOMPARE(P::sampleCount(page.tab), 0);
        // The data says on the ground, yet playback must not count as a landing, change the sample
        // count or touch the status.
        QCOMPARE(P::landings(page.tab), 0);
        QCOMPARE(P::score(page.tab)->text(), QStringLiteral("着陆评分: --"));
        QCOMPARE(P::status(page.tab)->text(), QStringLiteral("就绪"));
        QVERIFY(!P::approachRunning(page.tab));
    }

    // Each missing collaborator only switches off the steps that need it.
    void missingCollaborators()
    {
        // No back-end: no samples, no approach start.
        Page noBackend;
        noBackend.tab.setSimBackend(nullptr);
        noBackend.startRecording();
        noBackend.sample();
        QCOMPARE(P::sampleCount(noBackend.tab), 0);
        noBackend.tab.onStartApproach();
        // The text stays at dashes instead of saying that nothing was found, because without a
        // back-end there is no position to search from.
        QCOMPARE(P::airport(noBackend.tab)->text(), QStringLiteral("机场: --"));
        noBackend.tab.onStopRecording();
        QCOMPARE(P::status(noBackend.tab)->text(), QStringLiteral("已停止 (0 点)"));

        // No navigation data: the page records alone and finds no airport.
        Page noNav(QStringList{});
        noNav.placeOnFinal(5);
        noNav.startRecording();
        noNav.sample();
        QCOMPARE(P::sampleCount(noNav.tab), 1);
        QVERIFY(!P::approachRunning(noNav.tab));
        noNav.tab.onStartApproach();
        QCOMPARE(P::airport(noNav.tab)->text(), QStringLiteral("机场: 未找到"));

        // A back-end that goes away is not used after it is gone.
        Page gone;
        auto backend = std::make_unique<RecordingSimBackend>();
        gone.tab.setSimBackend(backend.get());
        gone.startRecording();
        // The back-end is destroyed while the recording is running and the tab is not told. The
        // next sample must notice that it is gone and take nothing.
        backend.reset();
        gone.sample();
        QCOMPARE(P::sampleCount(gone.tab), 0);
    }

    void nonFiniteSamples()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        Page page;
        page.placeOnFinal(5);
        page.startRecording();
        page.tab.onStartApproach();
        page.sample();
        AircraftData& d = page.backend.data;
        d.latitude = nan;
        d.indicatedAltitude = nan;
        d.cdi = nan;
        d.gForce = std::numeric_limits<double>::infinity();
        // The bad values arrive in the middle of a running approach, so they pass through the
        // approach steps as well as the flight charts and the extremes.
        page.sample();
        d.onGround = true;
        d.verticalSpeed = nan;
        page.sample();
        // Samples with values that are not finite still count, and the touchdown is still
        // recognised from the ground state alone.
        QCOMPARE(P::sampleCount(page.tab), 3);
        QCOMPARE(P::landings(page.tab), 1);
        page.tab.onGenerateSummary();
        // Grabbing paints each chart with the bad values in its history. Nothing is compared; the
        // drawing only has to come through.
        page.tab.resize(1200, 800);
        page.tab.show();
        for (int c = 0; c < P::Count; ++c)
            P::chart(page.tab, c)->grab();
        // Without a position no airport is near.
        page.tab.onStopApproach();
        // The latitude is still NaN here. Distances computed from it are NaN too, and these must
        // not pass as being within range.
        page.tab.onStartApproach();
        QCOMPARE(P::airport(page.tab)->text(), QStringLiteral("机场: 未找到"));
    }

    void languageChangeResetsTheTexts()
    {
        Page page;
        page.placeOnFinal(5);
        page.startRecording();
        page.tab.onStartApproach();
        page.sample();
        page.backend.data.onGround = true;
        page.sample();
        // Makes sure the landing has filled the labels; otherwise the resets checked below would
        // prove nothing.
        QVERIFY(P::score(page.tab)->text() != QStringLiteral("着陆评分: --"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once, so the texts can be checked without running the event loop.
        QApplication::sendEvent(&page.tab, &change);
        // The recording was not stopped, but the status goes back to its idle text along with the
        // landing and approach labels.
        QCOMPARE(P::status(page.tab)->text(), QStringLiteral("就绪"));
        QCOMPARE(P::score(page.tab)->text(), QStringLiteral("着陆评分: --"));
        QCOMPARE(P::distance(page.tab)->text(), QStringLiteral("距离: --"));
        QCOMPARE(P::centreline(page.tab)->text(), QStringLiteral("中线: --"));
        QCOMPARE(P::pitch(page.tab)->text(), QStringLiteral("俯仰: --"));
        QCOMPARE(P::airport(page.tab)->text(), QStringLiteral("机场: --"));
        QCOMPARE(P::runway(page.tab)->text(), QStringLiteral("跑道: --"));
        QCOMPARE(P::startRecording(page.tab)->text(), QStringLiteral("开始记录"));
        QCOMPARE(P::chart(page.tab, P::Loc)->title(), QStringLiteral("LOC 偏差"));
    }
};

QTEST_MAIN(tst_StatisticsTab)
#include "tst_statisticstab.moc"
