// Times one traffic-alert check with 100 agents (4,950 pairs) over the crowded generated sector
// store (5,000 sectors of 100 points), beside the same check whose MSA step walks every
// sector's box (a store without an index) and one that tests every sector's polygon, in the
// same run. Aircraft fly in groups of four, so conflicts,
// deviations, MSA and low-altitude alerts all occur and are refreshed at every check.
//
//   bench_alert_check [folder]   (a temporary folder when not given)

#include "sectorstore.h"

#include "instructor/alertengine.h"
#include "instructor/sectormanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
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

QList<RemoteAircraft> traffic(std::mt19937& rng)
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
    for (int i = 0; i < agents; ++i) {
        if (i % 4 == 0) {
            groupLat = lat(rng);
            groupLon = lon(rng);
            groupAlt = alt(rng);
        }
        RemoteAircraft a;
        a.agentId = QStringLiteral("AG%1").arg(i, 3, 10, QLatin1Char('0'));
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

    const QList<RemoteAircraft> aircraft = traffic(rng);
    const auto engineWith = [&](AlertEngine& engine, bool msa) {
        engine.setSectorManager(&sectors);
        engine.setMsaEnabled(msa);
        for (int i = 0; i < aircraft.size(); ++i) {
            if (i % 3 == 0)
                engine.setTargetAltitude(aircraft.at(i).agentId, aircraft.at(i).alt + 500.0);
            if (i % 5 == 0)
                engine.setTargetHeading(aircraft.at(i).agentId, 90.0);
            engine.onAircraftUpdated(aircraft.at(i));
        }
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
        if (sectors.msaAt(a.lat, a.lon) != plainMsa(all, a.lat, a.lon))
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
        if (sectors.msaAt(a.lat, a.lon) != boxWalkMsa(all, boxes, a.lat, a.lon))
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
    return plainSum < 0 ? 1 : 0;
}
