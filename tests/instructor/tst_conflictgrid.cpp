/*
 * Checks the grid search for conflicting aircraft pairs against the plain all-pairs search, which
 * serves as the reference. Seeded random fields, or two computed points, go through both functions
 * with the same limits, and the results must agree pair by pair. Qt Test runs each _data slot
 * first, then calls the slot of the same name once per row, so the rows carry the inputs and the
 * test bodies stay generic. No state is shared between rows.
 */
#include "instructor/conflictgrid.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using conflictgrid::Pair;
using conflictgrid::Position;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A field of `count` aircraft in groups of `group` around random centres inside the box; each
// member lies up to `spread` degrees from its centre. Every seventh aircraft in a field with
// `holes` has a coordinate that is not a number.
std::vector<Position> field(unsigned seed, int count, int group, double latLow, double latHigh, double lonLow,
                            double lonHigh, double spread, bool holes)
{
    // A fixed seed repeats the same field on every run, but the standard leaves the distributions'
    // algorithm open, so another standard library may produce different positions.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(latLow, latHigh);
    std::uniform_real_distribution<double> lon(lonLow, lonHigh);
    std::uniform_real_distribution<double> offset(-spread, spread);
    std::uniform_real_distribution<double> alt(0.0, 12000.0);
    std::vector<Position> out;
    Position centre;
    for (int i = 0; i < count; ++i) {
        // Runs at i = 0, so the centre is set before its first use; group must not be zero. With
        // group 1 every aircraft gets its own centre.
        if (i % group == 0)
            centre = {lat(rng), lon(rng), alt(rng)};
        // Members climb in 300 ft steps: a group of 4 spans 900 ft and fits a 1000 ft band, while
        // a group of 8 spans 2100 ft, so some of its members are too far apart vertically.
        Position p{std::clamp(centre.lat + offset(rng), -90.0, 90.0), centre.lon + offset(rng),
                   centre.alt + 300.0 * (i % group)};
        // One turn is enough, as the rows keep centres and spreads within a few degrees of the
        // range: 181.1 becomes -178.9.
        if (p.lon > 180.0)
            p.lon -= 360.0;
        if (p.lon < -180.0)
            p.lon += 360.0;
        // The bad coordinate rotates: i = 3 loses its latitude, i = 10 its longitude, i = 17 its
        // altitude.
        if (holes && i % 7 == 3)
            (i % 3 == 0 ? p.lat : i % 3 == 1 ? p.lon : p.alt) = NaN;
        out.push_back(p);
    }
    return out;
}

} // namespace

// Lets addColumn and QFETCH carry the vector; it has to stand outside any namespace and before the
// first use.
Q_DECLARE_METATYPE(std::vector<Position>)

class tst_ConflictGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The grid finds exactly the pairs the all-pairs walk finds, with the same distances, in the
    // same order, wherever the aircraft are and whatever the limits.
    void sameAsAllPairs_data()
    {
        // Each row streams its values in the order and with the exact types of these columns.
        QTest::addColumn<std::vector<Position>>("positions");
        QTest::addColumn<double>("distanceNm");
        QTest::addColumn<double>("altitudeFt");
        QTest::addColumn<bool>("expectPairs");

        QTest::newRow("groups in one region, 5 nm")
            << field(1, 600, 4, 45, 50, 5, 12, 0.05, false) << 5.0 << 1000.0 << true;
        QTest::newRow("crowded region, 5 nm")
            << field(2, 800, 8, 47, 48, 8, 9, 0.2, false) << 5.0 << 1000.0 << true;
        QTest::newRow("whole Earth, 300 nm")
            << field(3, 500, 3, -90, 90, -180, 180, 3.0, false) << 300.0 << 5000.0 << true;
        QTest::newRow("round the poles")
            << field(4, 400, 5, 86, 90, -180, 180, 1.0, false) << 20.0 << 2000.0 << true;
        QTest::newRow("round the south pole")
            << field(5, 400, 5, -90, -87, -180, 180, 1.0, false) << 20.0 << 2000.0 << true;
        QTest::newRow("across the antimeridian")
            << field(6, 400, 4, -10, 10, 179, 181, 0.1, false) << 10.0 << 1500.0 << true;
        QTest::newRow("unusable reports among them")
            << field(7, 500, 4, 45, 46, 5, 6, 0.05, true) << 5.0 << 1000.0 << true;
        // A spread of 0.00001 degrees is about 0.0006 nm, so group members fall on both sides of
        // the 0.001 nm limit.
        QTest::newRow("distance far below a cube's least width")
            << field(8, 300, 3, 10, 10.001, 20, 20.001, 0.00001, false) << 0.001 << 1000.0 << true;
        QTest::newRow("distance across half the Earth")
            << field(9, 200, 2, -60, 60, -180, 180, 1.0, false) << 5000.0 << 3000.0 << true;
        // Half the Earth's circumference is about 10,800 nm, so here only altitude can rule a pair
        // out.
        QTest::newRow("distance beyond the Earth")
            << field(10, 150, 2, -90, 90, -180, 180, 1.0, false) << 50000.0 << 1000.0 << true;
        QTest::newRow("infinite distance")
            << field(11, 150, 2, -90, 90, -180, 180, 1.0, false) << Inf << 1000.0 << true;
        QTest::newRow("distance not a number") << field(12, 100, 2, 0, 1, 0, 1, 0.01, false) << NaN << 1000.0 << false;
        // With no spread, both members of a group share one point 300 ft apart, yet a zero limit
        // must still give no pairs.
        QTest::newRow("zero distance") << field(13, 100, 2, 0, 1, 0, 1, 0.0, false) << 0.0 << 1000.0 << false;
        QTest::newRow("negative distance") << field(14, 100, 2, 0, 1, 0, 1, 0.0, false) << -5.0 << 1000.0 << false;
        QTest::newRow("zero altitude band") << field(15, 100, 1, 0, 0.1, 0, 0.1, 0.0, false) << 5.0 << 0.0 << false;
        QTest::newRow("infinite altitude band")
            << field(16, 300, 4, 30, 31, 30, 31, 0.1, false) << 5.0 << Inf << true;
        QTest::newRow("one aircraft") << field(17, 1, 1, 0, 1, 0, 1, 0.0, false) << 5.0 << 1000.0 << false;
        QTest::newRow("none") << std::vector<Position>{} << 5.0 << 1000.0 << false;
    }

    void sameAsAllPairs()
    {
        QFETCH(std::vector<Position>, positions);
        QFETCH(double, distanceNm);
        QFETCH(double, altitudeFt);
        QFETCH(bool, expectPairs);

        const std::vector<Pair> expected = conflictgrid::conflictPairsAllPairs(positions, distanceNm, altitudeFt);
        const std::vector<Pair> grid = conflictgrid::conflictPairs(positions, distanceNm, altitudeFt);
        // Keeps a row from passing merely because both searches found nothing.
        QCOMPARE(!expected.empty(), expectPairs);
        // A failed QCOMPARE leaves the function, so the loop below never indexes past the end of
        // grid.
        QCOMPARE(grid.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(grid[i].first, expected[i].first);
            QCOMPARE(grid[i].second, expected[i].second);
            // QCOMPARE allows doubles a tiny relative difference, unlike the indices above.
            QCOMPARE(grid[i].distanceNm, expected[i].distanceNm);
        }
    }

    // Two aircraft just inside the distance either side of a line where cubes meet, anywhere on
    // the sphere: the pair is found however the cube edges fall.
    void pairAcrossCubeEdges_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("bearingDeg");

        // From 89.99 the pole is only about 0.6 nm away, so bearing 0 crosses it and comes down
        // near 89.927 on the opposite meridian.
        for (double lat : {0.0, 45.0, -67.5, 89.99, -90.0}) {
            for (double lon : {-180.0, -0.001, 0.0, 90.0, 179.999}) {
                for (double bearing : {0.0, 45.0, 90.0, 200.0}) {
                    const QByteArray name = QByteArray::number(lat) + ' ' + QByteArray::number(lon) + " bearing "
                                            + QByteArray::number(bearing);
                    QTest::newRow(name.constData()) << lat << lon << bearing;
                }
            }
        }
    }

    void pairAcrossCubeEdges()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, bearingDeg);

        // A point 4.99 nm away along the bearing, on the sphere of the check.
        constexpr double toRad = M_PI / 180.0;
        // About 0.00145 radians, or 0.083 degrees, which leaves 0.01 nm of margin under the 5 nm
        // limit for rounding.
        const double angle = 4.99 / 3440.065;
        const double phi1 = lat * toRad;
        const double theta = bearingDeg * toRad;
        const double phi2 = std::asin(std::sin(phi1) * std::cos(angle) + std::cos(phi1) * std::sin(angle) * std::cos(theta));
        const double lambda2 = lon * toRad
                               + std::atan2(std::sin(theta) * std::sin(angle) * std::cos(phi1),
                                            std::cos(angle) - std::sin(phi1) * std::sin(phi2));
        double lon2 = lambda2 / toRad;
        // Going east from 179.999 on the equator gives about 180.082, which becomes -179.918.
        if (lon2 > 180.0)
            lon2 -= 360.0;
        // The 500 ft between them is well inside the 1000 ft band, so only the horizontal distance
        // is put to the test.
        const std::vector<Position> pair{{lat, lon, 5000}, {phi2 / toRad, lon2, 5500}};
        const std::vector<Pair> expected = conflictgrid::conflictPairsAllPairs(pair, 5.0, 1000.0);
        // Confirms that the computed point really is in conflict before the grid is judged on it.
        QCOMPARE(expected.size(), std::size_t(1));
        const std::vector<Pair> grid = conflictgrid::conflictPairs(pair, 5.0, 1000.0);
        QCOMPARE(grid.size(), std::size_t(1));
        QCOMPARE(grid.front().distanceNm, expected.front().distanceNm);
    }
};

// Needs no display. The moc output is included after the class because Q_OBJECT is used in a
// source file, not a header.
QTEST_GUILESS_MAIN(tst_ConflictGrid)
#include "tst_conflictgrid.moc"
