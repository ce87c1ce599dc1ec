#include "core/geo.h"

#include <QTest>

#include <cmath>
#include <type_traits>

namespace {

// Los Angeles and New York as the aviation formulary works its examples (33°57'N 118°24'W,
// 40°38'N 73°47'W): 0.623585 rad apart, initial course 1.150035 rad (65.89°).
constexpr double laxLat = 33.0 + 57.0 / 60.0;
constexpr double laxLon = -(118.0 + 24.0 / 60.0);
constexpr double jfkLat = 40.0 + 38.0 / 60.0;
constexpr double jfkLon = -(73.0 + 47.0 / 60.0);

// The angle of a distance in the formulary's nautical miles (one minute of arc each) on our sphere.
double formularyNm(double nm)
{
    return nm * M_PI / (180.0 * 60.0) * geo::EarthRadiusNm;
}

} // namespace

// A position is built from a latitude and a longitude of their own types; the other order, or two
// plain numbers, do not compile.
static_assert(std::is_constructible_v<geo::LatLon, geo::Latitude, geo::Longitude>);
static_assert(!std::is_constructible_v<geo::LatLon, geo::Longitude, geo::Latitude>);
static_assert(!std::is_constructible_v<geo::LatLon, double, double>);
static_assert(!std::is_convertible_v<double, geo::Latitude> && !std::is_convertible_v<double, geo::Longitude>);

class tst_Geo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void centralAngle_data()
    {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("radians");
        QTest::addColumn<double>("tolerance");

        QTest::newRow("LAX to JFK") << laxLat << laxLon << jfkLat << jfkLon << 0.623585 << 1e-6;
        QTest::newRow("quarter of the equator") << 0.0 << 0.0 << 0.0 << 90.0 << M_PI / 2 << 1e-12;
        QTest::newRow("across the date line") << 0.0 << 179.5 << 0.0 << -179.5 << M_PI / 180 << 1e-12;
        QTest::newRow("pole to pole") << 90.0 << 0.0 << -90.0 << 0.0 << M_PI << 1e-12;
        QTest::newRow("equator to pole, any longitude") << 0.0 << 45.0 << 90.0 << -120.0 << M_PI / 2 << 1e-12;
        // A metre apart on the kilometre sphere: the digits a law-of-cosines form loses.
        QTest::newRow("one metre") << 47.0 << 8.0 << 47.0 + 180.0 / M_PI / geo::EarthRadiusM << 8.0
                                   << 1.0 / geo::EarthRadiusM << 1e-15;
        QTest::newRow("same point") << -33.9 << 151.2 << -33.9 << 151.2 << 0.0 << 0.0;
    }
    void centralAngle()
    {
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, radians);
        QFETCH(double, tolerance);
        const double angle = geo::centralAngle(lat1, lon1, lat2, lon2);
        QVERIFY2(std::abs(angle - radians) <= tolerance, qPrintable(QString::number(angle, 'g', 17)));
        QVERIFY2(std::abs(geo::distanceNm(lat1, lon1, lat2, lon2) - radians * geo::EarthRadiusNm)
                     <= tolerance * geo::EarthRadiusNm,
                 qPrintable(QString::number(geo::distanceNm(lat1, lon1, lat2, lon2), 'g', 17)));
    }

    // The figures of each unit: a degree of meridian is 60.0405 NM on the mile sphere and
    // 111.195 km on the kilometre one.
    void degreeOfMeridian()
    {
        QVERIFY(std::abs(geo::distanceNm(10.0, 20.0, 11.0, 20.0) - 60.040461) < 1e-6);
        QVERIFY(std::abs(geo::centralAngle(0.0, 0.0, 1.0, 0.0) * geo::EarthRadiusKm - 111.19492664) < 1e-8);
        QVERIFY(std::abs(geo::EarthRadiusNm * 1.852 - geo::EarthRadiusKm) < 0.001);
    }

    void bearing_data()
    {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("tolerance");

        QTest::newRow("LAX to JFK") << laxLat << laxLon << jfkLat << jfkLon << 1.150035 * 180.0 / M_PI << 1e-4;
        QTest::newRow("due north") << 10.0 << 20.0 << 30.0 << 20.0 << 0.0 << 1e-12;
        QTest::newRow("due south") << 30.0 << 20.0 << 10.0 << 20.0 << 180.0 << 1e-12;
        QTest::newRow("east along the equator") << 0.0 << 0.0 << 0.0 << 1.0 << 90.0 << 1e-12;
        QTest::newRow("west along the equator") << 0.0 << 0.0 << 0.0 << -1.0 << 270.0 << 1e-12;
        QTest::newRow("east across the date line") << 0.0 << 179.5 << 0.0 << -179.5 << 90.0 << 1e-12;
        QTest::newRow("west across the date line") << 0.0 << -179.5 << 0.0 << 179.5 << 270.0 << 1e-12;
        QTest::newRow("a quarter round to 45N 90E") << 0.0 << 0.0 << 45.0 << 90.0 << 45.0 << 1e-12;
        QTest::newRow("a quarter round to 60N 90E") << 0.0 << 0.0 << 60.0 << 90.0 << 30.0 << 1e-12;
        // A hair west of north stays below 360 and never turns negative.
        QTest::newRow("just west of north") << 0.0 << 0.0 << 10.0 << -1e-9 << 360.0 - 1e-9 / std::tan(10.0 * M_PI / 180)
                                            << 1e-9;
        QTest::newRow("same point") << 5.0 << 5.0 << 5.0 << 5.0 << 0.0 << 0.0;
    }
    void bearing()
    {
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, degrees);
        QFETCH(double, tolerance);
        const double course = geo::bearingDeg(lat1, lon1, lat2, lon2);
        QVERIFY2(std::abs(course - degrees) <= tolerance, qPrintable(QString::number(course, 'g', 17)));
        QVERIFY(course >= 0.0 && course < 360.0);
    }

    void destination_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<double>("nm");
        QTest::addColumn<double>("expectedLat");
        QTest::addColumn<double>("expectedLon");
        QTest::addColumn<double>("tolerance");

        // The formulary's answer, 34°37'N 116°33'W, is given to the minute.
        QTest::newRow("LAX, 100 NM on the 66 radial")
            << laxLat << laxLon << 66.0 << formularyNm(100.0) << 34.0 + 37.0 / 60.0 << -(116.0 + 33.0 / 60.0)
            << 0.5 / 60.0;
        QTest::newRow("one degree north") << 0.0 << 0.0 << 0.0 << formularyNm(60.0) << 1.0 << 0.0 << 1e-12;
        QTest::newRow("a quarter of the equator east") << 0.0 << 0.0 << 90.0 << formularyNm(5400.0) << 0.0 << 90.0
                                                      << 1e-12;
        QTest::newRow("a quarter round on 45") << 0.0 << 0.0 << 45.0 << formularyNm(5400.0) << 45.0 << 90.0 << 1e-9;
        // A ring drawn round a point by the date line stays continuous: no wrap to -179.5.
        QTest::newRow("over the date line, not wrapped")
            << 0.0 << 179.5 << 90.0 << formularyNm(60.0) << 0.0 << 180.5 << 1e-9;
        QTest::newRow("no distance") << 12.5 << -7.25 << 123.0 << 0.0 << 12.5 << -7.25 << 1e-12;
    }
    void destination()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, bearing);
        QFETCH(double, nm);
        QFETCH(double, expectedLat);
        QFETCH(double, expectedLon);
        QFETCH(double, tolerance);
        const geo::LatLon point = geo::destination(lat, lon, bearing, nm);
        const QString shown = QStringLiteral("%1 %2").arg(point.lat, 0, 'g', 17).arg(point.lon, 0, 'g', 17);
        QVERIFY2(std::abs(point.lat - expectedLat) <= tolerance, qPrintable(shown));
        QVERIFY2(std::abs(point.lon - expectedLon) <= tolerance, qPrintable(shown));
    }

    // Going back from the point reached comes home: destination, distance and bearing agree.
    void roundTrip()
    {
        const geo::LatLon there = geo::destination(laxLat, laxLon, 66.0, 1234.5);
        QVERIFY(std::abs(geo::distanceNm(laxLat, laxLon, there.lat, there.lon) - 1234.5) < 1e-9);
        QVERIFY(std::abs(geo::bearingDeg(laxLat, laxLon, there.lat, there.lon) - 66.0) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(tst_Geo)
#include "tst_geo.moc"
