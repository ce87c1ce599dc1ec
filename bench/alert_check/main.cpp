// Times one traffic-alert check with 100 agents (4,950 pairs) over the crowded generated sector
// store (5,000 sectors of 100 points), beside the same check whose MSA step walks every
// sector's box (a store without an index) and one that tests every sector's polygon, in the
// same run. Aircraft fly in groups of four, so conflicts,
// deviations, MSA and low-altitude alerts all occur and are refreshed at every check.
//
// Then the conflict step alone from 100 to 2,000 agents over the same sky: the grid beside the
// walk over every pair, in turn in the same run, and the engine's whole check without MSA and
// with MSA over the 5,000 sectors, on aircraft holding still and on aircraft flying on.
//
//   bench_alert_check [folder]   (a temporary folder when not given)

#include "sectorstore.h"

#include "instructor/alertengine.h"
#include "simtypes/trafficregistry.h"
#include "instructor/conflictgrid.h"
#include "instructor/sectormanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

using namespace sectorstore;

namespace {

constexpr int agents = 100;
constexpr int checks = 200;

double medianMs(std::vector<qint64> nsecs)
{
    std::sort(nsecs.begin(), nsecs.end());
    return nsecs.empty() ? 0.0 : nsecs[nsecs.size() / 2] / 1e6;
}

// The thread's own processor time: the figure other programs on a shared machine do not inflate.
qint64 cpuNsecs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Times
{
    double wallMin = 0;
    double wallMedian = 0;
    double cpuMedian = 0;
};

// Wall (min and median) and processor (median) time of `run`, repeated `checks` times.
template <typename Run>
Times measure(Run&& run)
{
    std::vector<qint64> wall;
    std::vector<qint64> cpu;
    QElapsedTimer timer;
    for (int i = 0; i < checks; ++i) {
        const qint64 cpuStart = cpuNsecs();
        timer.start();
        run();
        wall.push_back(timer.nsecsElapsed());
        cpu.push_back(cpuNsecs() - cpuStart);
    }
    return {*std::min_element(wall.begin(), wall.end()) / 1e6, medianMs(wall), medianMs(cpu)};
}

QList<RemoteAircraft> traffic(std::mt19937& rng, int count)
{
    std::uniform_real_distribution<double> lon(minLon, maxLon);
    std::uniform_real_distribution<double> lat(minLat, maxLat);
    std::uniform_real_distribution<double> offset(-0.03, 0.03);
    std::uniform_real_distribution<double> alt(500.0, 14000.0);
    std::uniform_real_distribution<double> hdg(0.0, 360.0);
    QList<RemoteAircraft> out;
    double groupLat = 0;
    double groupLon = 0;
    double groupAlt = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 4 == 0) {
            groupLat = lat(rng);
            groupLon = lon(rng);
            groupAlt = alt(rng);
        }
        RemoteAircraft a;
        a.agentId = QStringLiteral("AG%1").arg(i, 4, 10, QLatin1Char('0'));
        a.callsign = QStringLiteral("CCA%1").arg(i);
        a.lat = groupLat + offset(rng);
        a.lon = groupLon + offset(rng);
        a.alt = groupAlt + 200.0 * (i % 4);
        a.hdg = hdg(rng);
        a.agl = a.alt - 400.0;
        out << a;
    }
    return out;
}

// Every report one check later: 250 kt for 2 s, each group of four on its leader's heading
// with 10 degrees more for each next one, every third aircraft climbing or descending at
// 1,000 ft/min, so distances, levels and pairs change as in flight.
void advance(QList<RemoteAircraft>& aircraft, int step)
{
    constexpr double nm = 250.0 * 2.0 / 3600.0;
    for (int i = 0; i < aircraft.size(); ++i) {
        RemoteAircraft& a = aircraft[i];
        const double course = (aircraft.at(i - i % 4).hdg + 10.0 * (i % 4)) * M_PI / 180.0;
        a.lat += nm * std::cos(course) / 60.0;
        a.lon += nm * std::sin(course) / (60.0 * std::cos(a.lat * M_PI / 180.0));
        if (i % 3 == 0)
            a.alt += (step % 40 < 20 ? 1.0 : -1.0) * (i % 2 ? 33.3 : -33.3);
        a.agl = a.alt - 400.0;
    }
}

// Prints one row per size: pairs found, the grid and the every-pair walk (wall min / median ms),
// and the engine's whole check (median ms, wall and processor) without MSA and with MSA over
// `sectors`, on aircraft that hold still (each check refreshes the same alerts) and on aircraft
// that fly on between checks. False when the grid and the every-pair walk disagree.
bool conflictScaling(std::mt19937& rng, SectorManager& sectors)
{
    std::printf("\nconflict step: agents, pairs, grid ms (min / median), every pair ms (min / median);\n"
                "engine check median ms, wall / processor: without MSA, with MSA over %d sectors;\n"
                "the same, aircraft flying on; and the conflicts the flying aircraft were in at the end\n",
                storeRings);
    for (int count : {100, 400, 800, 1000, 2000}) {
        const QList<RemoteAircraft> aircraft = traffic(rng, count);
        std::vector<conflictgrid::Position> positions;
        for (const RemoteAircraft& a : aircraft)
            positions.push_back({a.lat, a.lon, a.alt});
        TrafficRegistry still;
        TrafficRegistry flying;
        still.apply(aircraft);
        flying.apply(aircraft);
        AlertEngine engines[4];
        for (int e = 0; e < 4; ++e) {
            engines[e].setTrafficRegistry(e < 2 ? &still : &flying);
            engines[e].setSectorManager(&sectors);
            engines[e].setMsaEnabled(e % 2 == 1);
            engines[e].onCheckTimer(); // raises the alerts; the measured checks refresh them
        }
        QList<RemoteAircraft> moving = aircraft;

        std::vector<qint64> grid;
        std::vector<qint64> every;
        std::vector<qint64> check[4];
        std::vector<qint64> processor[4];
        std::size_t pairs = 0;
        QElapsedTimer timer;
        // In turn, so that load from other programs falls on each alike.
        for (int i = 0; i < checks / 4; ++i) {
            timer.start();
            const std::vector<conflictgrid::Pair> found = conflictgrid::conflictPairs(positions, 5.0, 1000.0);
            grid.push_back(timer.nsecsElapsed());
            timer.start();
            const std::vector<conflictgrid::Pair> reference =
                conflictgrid::conflictPairsAllPairs(positions, 5.0, 1000.0);
            every.push_back(timer.nsecsElapsed());
            if (!(found == reference))
                return false;
            pairs = found.size();
            advance(moving, i);
            flying.apply(moving);
            for (int e = 0; e < 4; ++e) {
                const qint64 cpuStart = cpuNsecs();
                timer.start();
                engines[e].onCheckTimer();
                check[e].push_back(timer.nsecsElapsed());
                processor[e].push_back(cpuNsecs() - cpuStart);
            }
        }
        int flyingPairs = 0;
        for (const Alert& alert : engines[2].activeAlerts())
            flyingPairs += alert.type == QStringLiteral("conflict") ? 1 : 0;
        std::printf("%6d %6zu   %7.3f / %-7.3f   %8.3f / %-8.3f  ", count, pairs,
                    *std::min_element(grid.begin(), grid.end()) / 1e6, medianMs(grid),
                    *std::min_element(every.begin(), every.end()) / 1e6, medianMs(every));
        for (int e = 0; e < 4; ++e)
            std::printf(" %6.3f / %-6.3f", medianMs(check[e]), medianMs(processor[e]));
        std::printf("  %6d\n", flyingPairs);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    std::mt19937 rng(20261217u);

    const QString storePath = folder + QStringLiteral("/bench.geojson");
    if (!writeFile(storePath, generateStore(rng)))
        return std::fprintf(stderr, "cannot write the generated store in %s\n", qPrintable(folder)), 1;
    SectorManager sectors;
    if (!sectors.loadGeoJson(storePath) || sectors.sectors().size() != storeRings)
        return std::fprintf(stderr, "GeoJSON load failed\n"), 1;
    const QList<Sector> all = sectors.sectors();

    const QList<RemoteAircraft> aircraft = traffic(rng, agents);
    TrafficRegistry registry;
    const auto engineWith = [&](AlertEngine& engine, bool msa) {
        engine.setTrafficRegistry(&registry);
        engine.setSectorManager(&sectors);
        engine.setMsaEnabled(msa);
        for (int i = 0; i < aircraft.size(); ++i) {
            if (i % 3 == 0)
                engine.setTargetAltitude(aircraft.at(i).agentId, aircraft.at(i).alt + 500.0);
            if (i % 5 == 0)
                engine.setTargetHeading(aircraft.at(i).agentId, 90.0);
        }
        registry.apply(aircraft);
    };

    AlertEngine boxed;
    engineWith(boxed, true);
    AlertEngine plain;
    engineWith(plain, false);

    // The plain check: every step but MSA in the engine, the MSA values from every sector's polygon.
    double plainSum = 0;
    const auto plainCheck = [&] {
        plain.onCheckTimer();
        for (const RemoteAircraft& a : aircraft)
            plainSum += plainMsa(all, a.lat, a.lon);
    };

    for (const RemoteAircraft& a : aircraft) {
        if (sectors.msaAt({geo::Latitude(a.lat), geo::Longitude(a.lon)}) != plainMsa(all, a.lat, a.lon))
            return std::fprintf(stderr, "msaAt differs from the plain test at %f %f\n", a.lat, a.lon), 1;
    }

    QList<QRectF> boxes;
    for (const Sector& sector : all)
        boxes << sector.polygon.boundingRect();
    const auto boxWalkCheck = [&] {
        plain.onCheckTimer();
        for (const RemoteAircraft& a : aircraft)
            plainSum += boxWalkMsa(all, boxes, a.lat, a.lon);
    };
    for (const RemoteAircraft& a : aircraft) {
        if (sectors.msaAt({geo::Latitude(a.lat), geo::Longitude(a.lon)}) != boxWalkMsa(all, boxes, a.lat, a.lon))
            return std::fprintf(stderr, "msaAt differs from the box walk at %f %f\n", a.lat, a.lon), 1;
    }

    const Times boxedTimes = measure([&] { boxed.onCheckTimer(); });
    const Times walkTimes = measure(boxWalkCheck);
    const Times plainTimes = measure(plainCheck);
    const Times noMsaTimes = measure([&] { plain.onCheckTimer(); });

    QMap<QString, int> kinds;
    for (const Alert& alert : boxed.activeAlerts())
        ++kinds[alert.type];
    std::printf("%d agents, %d pairs, %d sectors of %d points, %d checks\n", agents, agents * (agents - 1) / 2,
                storeRings, ringPoints, checks);
    std::printf("alerts held: %d conflict, %d deviation, %d msa, %d proximity\n", kinds.value("conflict"),
                kinds.value("deviation"), kinds.value("msa"), kinds.value("proximity"));
    std::printf("check                          wall min %.3f median %.3f ms, processor median %.3f ms\n",
                boxedTimes.wallMin, boxedTimes.wallMedian, boxedTimes.cpuMedian);
    std::printf("  MSA step walking every box   wall min %.3f median %.3f ms, processor median %.3f ms\n",
                walkTimes.wallMin, walkTimes.wallMedian, walkTimes.cpuMedian);
    std::printf("  MSA step testing every polygon wall min %.3f median %.3f ms, processor median %.3f ms\n",
                plainTimes.wallMin, plainTimes.wallMedian, plainTimes.cpuMedian);
    std::printf("  without the MSA step         wall min %.3f median %.3f ms, processor median %.3f ms\n",
                noMsaTimes.wallMin, noMsaTimes.wallMedian, noMsaTimes.cpuMedian);
    if (!conflictScaling(rng, sectors))
        return std::fprintf(stderr, "the grid and the every-pair walk found different pairs\n"), 1;
    return plainSum < 0 ? 1 : 0;
}
