/*
 * Tests the Mercator maths and the GCJ-02 shift as plain functions, against known values and by
 * converting there and back. A _data() slot fills a table of rows, and Qt Test runs the slot of
 * the same name once per row, which fetches its values by column name, so names and types must
 * match in both. Geographic points travel as QPointF with latitude in x and longitude in y, while
 * projected points use x for east and y for south. The GCJ-02 tests judge shifts in metres through
 * metresBetween().
 */
#include "map/gcj02.h"
#include "map/mercatorprojection.h"

#include <QtMath>
#include <QTest>

#include <cmath>

namespace {

// Metres between two nearby positions (equirectangular; plenty for sub-metre checks).
double metresBetween(double lat1, double lon1, double lat2, double lon2)
{
    const double r = 6371000.0;
    const double dLat = qDegreesToRadians(lat2 - lat1);
    // A degree of longitude shrinks towards the poles, so it is scaled by the cosine of the mean
    // latitude; at 60 degrees it counts half.
    const double dLon = qDegreesToRadians(lon2 - lon1) * std::cos(qDegreesToRadians((lat1 + lat2) / 2));
    return r * std::sqrt(dLat * dLat + dLon * dLon);
}

} // namespace

class tst_MapProjection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalisedY_data();
    void normalisedY();
    void normalisedX_data();
    void normalisedX();
    void mapSize_data();
    void mapSize();
    void roundTrip_data();
    void roundTrip();
    void chinaBox_data();
    void chinaBox();
    void gcjRoundTrip_data();
    void gcjRoundTrip();
};

void tst_MapProjection::normalisedY_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("y");
    QTest::newRow("85") << 85.0 << 0.00164;
    // Latitudes past the limit must land where 85 does; the 1e-5 tolerance on y is worth about
    // 0.0003 degrees there.
    QTest::newRow("89.9 clamped") << 89.9 << 0.00164;
    QTest::newRow("90 clamped") << 90.0 << 0.00164;
    QTest::newRow("-85") << -85.0 << 0.99836;
    QTest::newRow("-90 clamped") << -90.0 << 0.99836;
    QTest::newRow("equator") << 0.0 << 0.5;
}

void tst_MapProjection::normalisedY()
{
    QFETCH(double, lat);
    QFETCH(double, y);
    const QPointF n = MercatorProjection::latLonToNorm(lat, 0.0);
    QVERIFY2(std::fabs(n.y() - y) < 1e-5, qPrintable(QString::number(n.y(), 'f', 8)));
    // The projection runs to infinity at the poles, so y stays strictly inside the map through the
    // clamping alone.
    QVERIFY(n.y() > 0.0 && n.y() < 1.0);
    QCOMPARE(MercatorProjection::latLonToNorm(lat, 0.0), MercatorProjection::latLonToNorm(MercatorProjection::clampLat(lat), 0.0));
}

void tst_MapProjection::normalisedX_data()
{
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("x");
    QTest::newRow("-180") << -180.0 << 0.0;
    QTest::newRow("180") << 180.0 << 1.0;
    QTest::newRow("0") << 0.0 << 0.5;
    // (190 + 180) / 360 is about 1.028, beyond the right edge: x runs on past 1 instead of
    // starting again at 0.
    QTest::newRow("190 not wrapped") << 190.0 << 370.0 / 360.0;
}

void tst_MapProjection::normalisedX()
{
    QFETCH(double, lon);
    QFETCH(double, x);
    QCOMPARE(MercatorProjection::latLonToNorm(10.0, lon).x(), x);
}

void tst_MapProjection::mapSize_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("size");
    // The size is 256 pixels doubled per zoom step: 256 * 2 = 512 here, 256 * 128 = 32768 at zoom
    // 7.
    QTest::newRow("1") << 1 << 512.0;
    QTest::newRow("7") << 7 << 32768.0;
    QTest::newRow("18") << 18 << 67108864.0;
}

void tst_MapProjection::mapSize()
{
    QFETCH(int, zoom);
    QFETCH(double, size);
    QCOMPARE(MercatorProjection::mapSize(zoom), size);
    const QPointF p = MercatorProjection::latLonToPixel(0.0, 180.0, zoom);
    QCOMPARE(p.x(), size);
}

void tst_MapProjection::roundTrip_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("zoom");
    QTest::newRow("north edge") << 85.0 << -180.0 << 1;
    QTest::newRow("south edge") << -85.0 << 180.0 << 18;
    QTest::newRow("Shanghai") << 31.14 << 121.81 << 7;
    QTest::newRow("Lima") << -12.02 << -77.11 << 12;
    QTest::newRow("origin") << 0.0 << 0.0 << 3;
}

void tst_MapProjection::roundTrip()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(int, zoom);
    // At zoom 1 a pixel spans 360 / 512 = 0.7 degrees, so the 1e-9 tolerance holds only while
    // pixel positions keep their fractions.
    const QPointF back = MercatorProjection::pixelToLatLon(MercatorProjection::latLonToPixel(QPointF(lat, lon), zoom), zoom);
    QVERIFY(std::fabs(back.x() - lat) < 1e-9);
    QVERIFY(std::fabs(back.y() - lon) < 1e-9);
}

void tst_MapProjection::chinaBox_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<bool>("shifted");
    QTest::newRow("west of the box") << 30.0 << 72.003 << false;
    QTest::newRow("north of the box") << 55.8272 << 110.0 << false;
    // The bounds themselves count as inside; the neighbouring rows lie 0.001 or 0.0001 degrees
    // beyond them.
    QTest::newRow("west bound inside") << 30.0 << 72.004 << true;
    QTest::newRow("north bound inside") << 55.8271 << 110.0 << true;
    QTest::newRow("south bound inside") << 0.8293 << 110.0 << true;
    QTest::newRow("east bound inside") << 30.0 << 137.8347 << true;
    QTest::newRow("east of the box") << 30.0 << 137.8348 << false;
    QTest::newRow("Beijing") << 39.9 << 116.4 << true;
    QTest::newRow("London") << 51.5 << -0.12 << false;
}

void tst_MapProjection::chinaBox()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(bool, shifted);
    QCOMPARE(Gcj02::isOutOfChina(lat, lon), !shifted);
    double gLat = 0;
    double gLon = 0;
    Gcj02::wgs84ToGcj02(lat, lon, gLat, gLon);
    // The comparison is exact: outside the box the input comes back unchanged. As both outputs
    // start at 0, they have to be written there too.
    QCOMPARE(gLat != lat || gLon != lon, shifted);
    if (shifted) // the offset is some hundreds of metres at most
        QVERIFY(metresBetween(lat, lon, gLat, gLon) < 1500.0);
    double wLat = 0;
    double wLon = 0;
    Gcj02::gcj02ToWgs84(lat, lon, wLat, wLon);
    QCOMPARE(wLat != lat || wLon != lon, shifted);
}

void tst_MapProjection::gcjRoundTrip_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("Shanghai") << 31.14 << 121.81;
    QTest::newRow("Beijing") << 39.9042 << 116.4074;
    QTest::newRow("Urumqi") << 43.8256 << 87.6168;
    QTest::newRow("Haikou") << 20.0444 << 110.1999;
    QTest::newRow("Harbin") << 45.8038 << 126.5350;
}

void tst_MapProjection::gcjRoundTrip()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    double gLat = 0;
    double gLon = 0;
    Gcj02::wgs84ToGcj02(lat, lon, gLat, gLon);
    // Without this check, two conversions that both did nothing would pass the round trip below.
    QVERIFY(metresBetween(lat, lon, gLat, gLon) > 10.0);
    double wLat = 0;
    double wLon = 0;
    Gcj02::gcj02ToWgs84(gLat, gLon, wLat, wLon);
    QVERIFY2(metresBetween(lat, lon, wLat, wLon) < 1.0,
             qPrintable(QString::number(metresBetween(lat, lon, wLat, wLon))));
}

QTEST_GUILESS_MAIN(tst_MapProjection)
#include "tst_mapprojection.moc"
