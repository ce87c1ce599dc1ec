// Route search over a generated global-size airway network: graph build time, then A* (the
// pathfinder) against a plain Dijkstra with the same node look-ups and distance limit, on the
// same pairs, short (100 to 1,000 NM) and long (5,000 to 8,000 NM), a goal on an island no
// airway reaches, and the search that would run into the pop cap. Prints figures; no pass or fail besides
// the route-length check. Last, searches at a cruise level over a network whose airways are half
// high, half low, as the planner asks for routes.
#include "flightplan/airwaypathfinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Segment = AirwayPathfinder::AirwaySegment;

struct Fix
{
    QString ident;
    double lat;
    double lon;
};

struct Network
{
    std::vector<Fix> fixes;
    QList<Segment> legs;
};

// A jittered grid, each fix joined to its east and north neighbours.
Network grid(int columns, int rows, double step, double lat0, double lon0, std::mt19937& random)
{
    std::uniform_real_distribution<double> jitter(-0.3 * step, 0.3 * step);
    Network n;
    n.fixes.reserve(size_t(columns) * size_t(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            n.fixes.push_back({QStringLiteral("F%1").arg(r * columns + c, 6, 36, QLatin1Char('0')).toUpper(),
                               lat0 + r * step + jitter(random), lon0 + c * step + jitter(random)});
        }
    }
    const auto at = [&](int r, int c) -> const Fix& { return n.fixes[size_t(r) * size_t(columns) + size_t(c)]; };
    const auto join = [&](const Fix& a, const Fix& b, int r) {
        n.legs.append({a.ident, b.ident, a.lat, a.lon, b.lat, b.lon, QStringLiteral("W%1").arg(r % 900)});
    };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c + 1 < columns)
                join(at(r, c), at(r, c + 1), r);
            if (r + 1 < rows)
                join(at(r, c), at(r + 1, c), c);
        }
    }
    return n;
}

// The graph as the pathfinder holds it, read through its public view, for the plain Dijkstra.
struct PlainGraph
{
    QHash<QString, int> ids;
    std::vector<AirwayPathfinder::WaypointInfo> nodes;
    std::vector<std::vector<std::pair<int, double>>> edges;
};

PlainGraph plainGraph(const AirwayPathfinder& finder, const Network& n)
{
    PlainGraph g;
    for (const Fix& f : n.fixes) {
        const QString key = finder.waypointKey(f.ident, f.lat, f.lon);
        if (!g.ids.contains(key)) {
            g.ids.insert(key, int(g.nodes.size()));
            g.nodes.push_back(finder.node(key));
        }
    }
    g.edges.resize(g.nodes.size());
    for (auto it = g.ids.cbegin(); it != g.ids.cend(); ++it) {
        const auto& here = g.nodes[size_t(it.value())];
        for (const auto& nb : finder.neighbors(it.key())) {
            g.edges[size_t(it.value())].emplace_back(
                g.ids.value(nb.key), AirwayPathfinder::heuristicDistance(here.lat, here.lon, nb.lat, nb.lon));
        }
    }
    return g;
}

// Dijkstra with the same limit rule: a node whose cost exceeds the limit is closed unexpanded.
double dijkstra(const PlainGraph& g, int start, int goal, double limit, int& expanded)
{
    std::vector<double> cost(g.nodes.size(), INFINITY);
    std::vector<char> closed(g.nodes.size(), 0);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[size_t(start)] = 0;
    open.push({0.0, start});
    expanded = 0;
    int pops = 0;
    while (!open.empty() && pops < AirwayPathfinder::MaxPops) {
        const auto [d, node] = open.top();
        open.pop();
        ++pops;
        if (node == goal)
            return d;
        if (closed[size_t(node)])
            continue;
        closed[size_t(node)] = 1;
        if (limit > 0 && d > limit)
            continue;
        ++expanded;
        for (const auto& [next, w] : g.edges[size_t(node)]) {
            if (!closed[size_t(next)] && d + w < cost[size_t(next)]) {
                cost[size_t(next)] = d + w;
                open.push({d + w, next});
            }
        }
    }
    return -1;
}

struct Stats
{
    std::vector<double> ms;
    std::vector<int> expanded;
    // The thread's processor time of each search: on a shared machine the thread may wait for a
    // core in the middle of a search, which the wall clock counts and this does not.
    std::vector<double> processorMs;
};

double processorMsNow()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString summary(Stats s)
{
    if (s.ms.empty())
        return QStringLiteral("no samples");
    std::sort(s.ms.begin(), s.ms.end());
    std::sort(s.expanded.begin(), s.expanded.end());
    const auto pct = [](const auto& v, double p) { return v[std::min(v.size() - 1, size_t(p * double(v.size())))]; };
    QString text = QStringLiteral("median %1 ms, p95 %2 ms, max %3 ms")
                       .arg(pct(s.ms, 0.5), 0, 'f', 3)
                       .arg(pct(s.ms, 0.95), 0, 'f', 3)
                       .arg(s.ms.back(), 0, 'f', 3);
    if (!s.expanded.empty()) {
        text += QStringLiteral("; expanded median %1, p95 %2, max %3")
                    .arg(pct(s.expanded, 0.5))
                    .arg(pct(s.expanded, 0.95))
                    .arg(s.expanded.back());
    }
    return text;
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Band
{
    Stats astar;
    Stats airportEnds;
    int mismatches = 0;
};

// Pairs of fixes between `nearest` and `farthest` NM apart, each searched by the pathfinder (with
// its fixes' idents and with idents the graph lacks, as airports) and by the plain Dijkstra.
Band searchBand(const AirwayPathfinder& finder, const Network& net, const PlainGraph& plain,
                const QStringList& sortedKeys, double nearest, double farthest, int count, std::mt19937& random,
                QTextStream& out)
{
    Band band;
    QElapsedTimer timer;
    std::uniform_int_distribution<size_t> pick(0, net.fixes.size() - 1);
    Stats& astar = band.astar;
    Stats& airportEnds = band.airportEnds;
    Stats lookups, plainStats;
    int& mismatches = band.mismatches;
    int pairs = 0;
    for (int attempt = 0; pairs < count && attempt < 1000000; ++attempt) {
        const Fix& a = net.fixes[pick(random)];
        const Fix& b = net.fixes[pick(random)];
        const double direct = AirwayPathfinder::heuristicDistance(a.lat, a.lon, b.lat, b.lon);
        if (direct < nearest || direct > farthest)
            continue;
        ++pairs;
        const double limit = 3 * direct;

        timer.restart();
        const QString startKey = finder.findNearestNode(a.ident, a.lat, a.lon, limit);
        const QString goalKey = finder.findNearestNode(b.ident, b.lat, b.lon, limit);
        lookups.ms.push_back(msSince(timer));

        double processor = processorMsNow();
        timer.restart();
        const auto path = finder.findPath(a.ident, a.lat, a.lon, b.ident, b.lat, b.lon, limit);
        astar.ms.push_back(msSince(timer));
        astar.processorMs.push_back(processorMsNow() - processor);
        astar.expanded.push_back(finder.lastSearchStats().expanded);

        // The nearest-node walk for an ident the graph lacks must agree with measuring every node
        // in key order.
        {
            double best = 1e18;
            QString closest;
            for (const QString& key : sortedKeys) {
                const auto& w = plain.nodes[size_t(plain.ids.value(key))];
                const double d = AirwayPathfinder::heuristicDistance(a.lat, a.lon, w.lat, w.lon);
                if (d < best) {
                    best = d;
                    closest = key;
                }
            }
            if (finder.findNearestNode(QStringLiteral("ZZZZ"), a.lat, a.lon, limit) != closest) {
                ++mismatches;
                out << "NEAREST MISMATCH near " << a.ident << "\n";
            }
        }

        // Airports stand for the ends of a planned route: idents the graph lacks, found by the walk
        // over every node.
        processor = processorMsNow();
        timer.restart();
        (void)finder.findPath(QStringLiteral("ZZZZ"), a.lat, a.lon, QStringLiteral("YYYY"), b.lat, b.lon, limit);
        airportEnds.ms.push_back(msSince(timer));
        airportEnds.processorMs.push_back(processorMsNow() - processor);

        timer.restart();
        const QString s = finder.findNearestNode(a.ident, a.lat, a.lon, limit);
        const QString g = finder.findNearestNode(b.ident, b.lat, b.lon, limit);
        int expanded = 0;
        const double plainLength = dijkstra(plain, plain.ids.value(s, -1), plain.ids.value(g, -1), limit, expanded);
        plainStats.ms.push_back(msSince(timer));
        plainStats.expanded.push_back(expanded);

        double length = 0;
        AirwayPathfinder::WaypointInfo prev = finder.node(startKey);
        for (const auto& p : path) {
            length += AirwayPathfinder::heuristicDistance(prev.lat, prev.lon, p.lat, p.lon);
            prev = {p.ident, p.lat, p.lon};
        }
        if (path.isEmpty() || std::abs(length - plainLength) > 1e-6 || goalKey != g) {
            ++mismatches;
            out << "MISMATCH " << a.ident << " -> " << b.ident << ": A* " << length << " NM, Dijkstra " << plainLength
                << " NM\n";
        }
    }
    out << "pairs: " << pairs << ", " << nearest << " to " << farthest << " NM apart, limit 3 x direct\n";
    out << "  look-ups alone:          " << summary(lookups) << "\n";
    out << "  findPath (A*, with look-ups): " << summary(astar) << "\n";
    out << "  findPath, ends not in the graph: " << summary(airportEnds) << "\n";
    out << "  plain Dijkstra (with look-ups): " << summary(plainStats) << "\n";
    return band;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    std::mt19937 random(20240517);

    // 300 x 120 fixes every 0.5 degrees: 150 degrees of longitude by 60 of latitude.
    const Network net = grid(300, 120, 0.5, 5.0, -10.0, random);
    AirwayPathfinder finder;
    QElapsedTimer timer;
    timer.start();
    finder.setSegments(net.legs);
    const double buildMs = msSince(timer);
    out << "network: " << net.fixes.size() << " fixes, " << net.legs.size() << " legs; graph " << finder.nodeCount()
        << " nodes, " << finder.edgeCount() << " adjacency entries\n";
    out << "setSegments: " << QString::number(buildMs, 'f', 1) << " ms\n";

    const PlainGraph plain = plainGraph(finder, net);
    QStringList sortedKeys = plain.ids.keys();
    std::sort(sortedKeys.begin(), sortedKeys.end());
    int mismatches = 0;
    Stats everySearch;
    for (const auto& [nearest, farthest, count] : {std::tuple<double, double, int>{100, 1000, 300},
                                                   std::tuple<double, double, int>{5000, 8000, 100}}) {
        const Band band = searchBand(finder, net, plain, sortedKeys, nearest, farthest, count, random, out);
        mismatches += band.mismatches;
        for (const Stats* stats : {&band.astar, &band.airportEnds}) {
            everySearch.ms.insert(everySearch.ms.end(), stats->ms.begin(), stats->ms.end());
            everySearch.processorMs.insert(everySearch.processorMs.end(), stats->processorMs.begin(),
                                           stats->processorMs.end());
        }
    }

    // An island beside the network: a goal no airway leads to, with and without a distance limit.
    {
        Network islanded = net;
        islanded.legs.append({"ISLE1", "ISLE2", -40, -40, -40.5, -40.5, "X"});
        AirwayPathfinder finder2;
        finder2.setSegments(islanded.legs);
        Stats unreachable;
        for (int i = 0; i < 20; ++i) {
            const Fix& from = net.fixes[size_t(i) * net.fixes.size() / 20];
            const double direct = AirwayPathfinder::heuristicDistance(from.lat, from.lon, -40.5, -40.5);
            const double processor = processorMsNow();
            timer.restart();
            const auto none = finder2.findPath(from.ident, from.lat, from.lon, "ISLE2", -40.5, -40.5,
                                               i % 2 ? 0.0 : 3 * direct);
            unreachable.ms.push_back(msSince(timer));
            unreachable.processorMs.push_back(processorMsNow() - processor);
            unreachable.expanded.push_back(finder2.lastSearchStats().expanded);
            if (!none.isEmpty())
                ++mismatches;
        }
        out << "unreachable goal (island), real-size network: " << summary(unreachable) << "\n";
        everySearch.ms.insert(everySearch.ms.end(), unreachable.ms.begin(), unreachable.ms.end());
        everySearch.processorMs.insert(everySearch.processorMs.end(), unreachable.processorMs.begin(),
                                       unreachable.processorMs.end());
    }
    // Routes kept to the airways flown at the cruise level, as the planner asks for them: every
    // other airway high (FL180 and up), the rest low (up to FL175), searched at FL350. A fix on low
    // airways only cannot be joined at that level, and the search then takes every airway.
    {
        Network levelled = net;
        for (Segment& leg : levelled.legs) {
            if (leg.airway.mid(1).toInt() % 2 == 0)
                leg.minAltitudeFt = 18000;
            else
                leg.maxAltitudeFt = 17500;
        }
        AirwayPathfinder finder3;
        finder3.setSegments(levelled.legs);
        Stats atLevel;
        std::uniform_int_distribution<size_t> pick(0, net.fixes.size() - 1);
        for (int pairs = 0, attempt = 0; pairs < 300 && attempt < 1000000; ++attempt) {
            const Fix& a = net.fixes[pick(random)];
            const Fix& b = net.fixes[pick(random)];
            const double direct = AirwayPathfinder::heuristicDistance(a.lat, a.lon, b.lat, b.lon);
            if (direct < 100 || direct > 8000)
                continue;
            ++pairs;
            const double processor = processorMsNow();
            timer.restart();
            const auto path = finder3.findPath(a.ident, a.lat, a.lon, b.ident, b.lat, b.lon, 3 * direct, 35000);
            atLevel.ms.push_back(msSince(timer));
            atLevel.processorMs.push_back(processorMsNow() - processor);
            atLevel.expanded.push_back(finder3.lastSearchStats().expanded);
            if (path.isEmpty())
                ++mismatches;
        }
        out << "at FL350, every other airway low (100 to 8,000 NM): " << summary(atLevel) << "\n";
        everySearch.ms.insert(everySearch.ms.end(), atLevel.ms.begin(), atLevel.ms.end());
        everySearch.processorMs.insert(everySearch.processorMs.end(), atLevel.processorMs.begin(),
                                       atLevel.processorMs.end());
    }
    std::sort(everySearch.ms.begin(), everySearch.ms.end());
    std::sort(everySearch.processorMs.begin(), everySearch.processorMs.end());
    out << "every search on the real-size network: max " << QString::number(everySearch.ms.back(), 'f', 3)
        << " ms wall, " << QString::number(everySearch.processorMs.back(), 'f', 3) << " ms processor time, over "
        << everySearch.ms.size() << " searches (goal < 5 ms)\n";
    out << "route lengths and nearest nodes agree (lengths within 1e-6 NM): " << (mismatches == 0 ? "yes" : "NO")
        << " (" << mismatches << " mismatches)\n";

    // The worst case: a goal that cannot be reached in a network larger than the pop cap.
    {
        std::mt19937 big(7);
        Network large = grid(760, 700, 0.1, 1.0, 1.0, big);
        large.legs.append({"ISLE1", "ISLE2", -40, -40, -40.5, -40.5, "X"});
        AirwayPathfinder worst;
        timer.restart();
        worst.setSegments(large.legs);
        const double largeBuild = msSince(timer);
        const Fix& from = large.fixes.front();
        timer.restart();
        const auto none = worst.findPath(from.ident, from.lat, from.lon, "ISLE2", -40.5, -40.5, 0);
        const double worstMs = msSince(timer);
        out << "worst case: " << worst.nodeCount() << " nodes (setSegments " << QString::number(largeBuild, 'f', 0)
            << " ms), unreachable goal: " << worst.lastSearchStats().pops << " pops, "
            << worst.lastSearchStats().expanded << " expanded, " << QString::number(worstMs, 'f', 1) << " ms, "
            << (none.isEmpty() ? "empty route" : "ROUTE FOUND") << "\n";
        if (!none.isEmpty())
            ++mismatches;
    }
    out.flush();
    return mismatches == 0 ? 0 : 1;
}
