#include "flightplan/airwaypathfinder.h"

#include "core/geo.h"
#include "core/workerpool.h"

#include <QHash>
#include <QMutexLocker>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {

constexpr double DegToRad = M_PI / 180.0;

// Exactly at (0, 0) is where data without a position puts a fix; NaN is not zero.
bool atNullIsland(double lat, double lon)
{
    return lat == 0.0 && lon == 0.0;
}

bool finitePosition(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon);
}

QString keyOf(const QString& ident, double lat, double lon)
{
    // The multi-argument arg() fills all three in one pass, so an ident holding "%2" stays as it is.
    return QStringLiteral("%1@%2,%3").arg(ident, QString::number(lat, 'f', 4), QString::number(lon, 'f', 4));
}

// One open-list entry; the heap is a min-heap on f.
struct OpenEntry
{
    double g;
    double f;
    int node;
};

struct LargerF
{
    bool operator()(const OpenEntry& a, const OpenEntry& b) const { return a.f > b.f; }
};

// A leg with a NaN end gives a NaN estimate; it sorts last so the heap keeps a strict order.
double heapKey(double f)
{
    return std::isnan(f) ? std::numeric_limits<double>::infinity() : f;
}

} // namespace

// Everything a search reads, immutable once built, so a finder can take over one built elsewhere.
class AirwayPathfinder::Graph
{
public:
    QList<AirwaySegment> segments;
    // Nodes by id; ids follow the key text order.
    std::vector<QString> keys;
    std::vector<WaypointInfo> nodes;
    // Adjacency in compressed rows: the edges of node n are [adjStart[n], adjStart[n + 1]), in
    // insertion order.
    std::vector<int> adjStart = std::vector<int>(1, 0);
    std::vector<int> adjTarget;
    std::vector<int> adjAirway;
    std::vector<double> adjLat;
    std::vector<double> adjLon;
    // Each edge's length, measured once here exactly as a search would measure it.
    std::vector<double> adjLength;
    // Each edge's published levels, feet (0: no limit); held only when some leg has a limit.
    std::vector<int> adjMinFt;
    std::vector<int> adjMaxFt;
    bool hasLevels = false;
    QVector<QString> airways;
    // Sines and cosines of each node's position, for the nearest-node search's second pass.
    struct NodeTrig
    {
        double sinLat;
        double cosLat;
        double sinLon;
        double cosLon;
    };
    std::vector<NodeTrig> trig;
    // The connected part of the network each node belongs to.
    std::vector<int> part;
    // Landmarks in the largest part: for each node, its shortest airway distance from each of
    // them (node-major, `landmarks` values per node; infinite where no finite path leads). By the
    // triangle inequality, |d(L, goal) − d(L, node)| never exceeds the node's airway distance to
    // the goal, which lets a search leave aside the many nodes the great circle alone would not.
    int landmarks = 0;
    std::vector<double> landmarkDistance;
    // Node ids per ident, ascending, for the nearest-node search's first pass.
    std::unordered_map<QString, std::vector<int>> byIdent;
    QHash<QString, int> idByKey;
};

namespace {

// Numbers the connected parts by a walk from each node not yet numbered, over the edges `admits`.
template <typename Admits>
std::vector<int> connectedParts(const std::vector<int>& adjStart, const std::vector<int>& adjTarget, Admits admits)
{
    const size_t n = adjStart.size() - 1;
    std::vector<int> part(n, -1);
    std::vector<int> stack;
    int parts = 0;
    for (size_t first = 0; first < n; ++first) {
        if (part[first] >= 0)
            continue;
        part[first] = parts;
        stack.push_back(int(first));
        while (!stack.empty()) {
            const size_t node = size_t(stack.back());
            stack.pop_back();
            for (int e = adjStart[node]; e < adjStart[node + 1]; ++e) {
                const size_t next = size_t(adjTarget[size_t(e)]);
                if (part[next] < 0 && admits(e)) {
                    part[next] = parts;
                    stack.push_back(int(next));
                }
            }
        }
        ++parts;
    }
    return part;
}

constexpr int LandmarkCount = 20;
constexpr double Unreached = std::numeric_limits<double>::infinity();

// A landmark's bound shrunk by this share stays below the true distance despite the rounding of
// the sums it comes from, so the search's estimate never overshoots.
constexpr double LandmarkSlack = 1e-9;

// Shortest airway distances from one node, over legs of finite length; infinite elsewhere.
std::vector<double> distancesFrom(const std::vector<int>& adjStart, const std::vector<int>& adjTarget,
                                  const std::vector<double>& adjLength, int source)
{
    std::vector<double> distance(adjStart.size() - 1, Unreached);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    distance[size_t(source)] = 0;
    open.push({0.0, source});
    while (!open.empty()) {
        const auto [d, node] = open.top();
        open.pop();
        if (d > distance[size_t(node)])
            continue;
        for (int e = adjStart[size_t(node)]; e < adjStart[size_t(node) + 1]; ++e) {
            const double length = adjLength[size_t(e)];
            if (!std::isfinite(length))
                continue;
            const size_t next = size_t(adjTarget[size_t(e)]);
            if (d + length < distance[next]) {
                distance[next] = d + length;
                open.push({d + length, int(next)});
            }
        }
    }
    return distance;
}

// Landmarks spread over the largest part, each as far as it can be from those chosen before it;
// the first is the node farthest from the part's first node. Fills `landmarks` and the distances.
void placeLandmarks(const std::vector<int>& adjStart, const std::vector<int>& adjTarget,
                    const std::vector<double>& adjLength, const std::vector<int>& part, int* landmarks,
                    std::vector<double>* landmarkDistance)
{
    const size_t n = part.size();
    std::vector<int> partSize;
    for (int p : part) {
        if (size_t(p) >= partSize.size())
            partSize.resize(size_t(p) + 1, 0);
        ++partSize[size_t(p)];
    }
    if (partSize.empty())
        return;
    const int largest = int(std::max_element(partSize.begin(), partSize.end()) - partSize.begin());
    // A landmark teaches little in a small network, where a search is short anyway.
    if (partSize[size_t(largest)] < 1000)
        return;
    const auto farthest = [&](const std::vector<double>& closest) {
        int best = -1;
        for (size_t v = 0; v < n; ++v) {
            if (part[v] == largest && std::isfinite(closest[v]) && (best < 0 || closest[v] > closest[size_t(best)]))
                best = int(v);
        }
        return best;
    };
    const int first = int(std::find(part.begin(), part.end(), largest) - part.begin());
    std::vector<double> closest = distancesFrom(adjStart, adjTarget, adjLength, first);
    std::vector<std::vector<double>> rows;
    for (int k = 0; k < LandmarkCount; ++k) {
        const int landmark = farthest(closest);
        if (landmark < 0 || (k > 0 && closest[size_t(landmark)] <= 0))
            break;
        rows.push_back(distancesFrom(adjStart, adjTarget, adjLength, landmark));
        if (k == 0)
            closest = rows.back();
        else
            for (size_t v = 0; v < n; ++v)
                closest[v] = std::min(closest[v], rows.back()[v]);
    }
    *landmarks = int(rows.size());
    landmarkDistance->assign(n * rows.size(), Unreached);
    for (size_t k = 0; k < rows.size(); ++k) {
        for (size_t v = 0; v < n; ++v)
            (*landmarkDistance)[v * rows.size() + k] = rows[k][v];
    }
}

} // namespace

struct AirwayPathfinder::SearchState
{
    // Per node: the search that gave it a cost, and the search that closed it.
    std::vector<quint32> reached;
    std::vector<quint32> closedIn;
    std::vector<double> cost;
    // A node's distance to the goal, measured when it first gets a cost and reused after.
    std::vector<double> estimate;
    std::vector<int> predecessor;
    std::vector<int> arrivalAirway;
    std::vector<OpenEntry> open;
    // The nearest-node search's haversine terms, one per node.
    std::vector<double> term;
    quint32 search = 0;
    // The connected parts over the legs that hold one altitude, for the graph they were numbered
    // in. A plan searches again and again at its one cruise level, so the last level is kept.
    const Graph* levelGraph = nullptr;
    int levelAltitudeFt = 0;
    std::vector<int> levelPart;

    // Makes room for `n` nodes and starts a new search, every node without cost and open.
    void begin(size_t n)
    {
        if (reached.size() != n || search == std::numeric_limits<quint32>::max()) {
            reached.assign(n, 0);
            closedIn.assign(n, 0);
            cost.assign(n, 0.0);
            estimate.assign(n, 0.0);
            predecessor.assign(n, -1);
            arrivalAirway.assign(n, -1);
            search = 0;
        }
        ++search;
        open.clear();
    }
    bool hasCost(size_t node) const { return reached[node] == search; }
    bool closed(size_t node) const { return closedIn[node] == search; }
};

AirwayPathfinder::AirwayPathfinder(QObject* parent)
    : QObject(parent)
    , m_graph(std::make_shared<const Graph>())
{
}

AirwayPathfinder::~AirwayPathfinder() = default;

const QList<AirwayPathfinder::AirwaySegment>& AirwayPathfinder::segments() const
{
    return m_graph->segments;
}

int AirwayPathfinder::nodeCount() const
{
    return int(m_graph->keys.size());
}

int AirwayPathfinder::edgeCount() const
{
    return int(m_graph->adjTarget.size());
}

QList<AirwayPathfinder::AirwaySegment> AirwayPathfinder::segmentsOf(const QList<::AirwaySegment>& airways)
{
    QList<AirwaySegment> segments;
    segments.reserve(airways.size());
    for (const ::AirwaySegment& a : airways)
        segments.append(
            {a.fromIdent, a.toIdent, a.fromLat, a.fromLon, a.toLat, a.toLon, a.name, a.minAltitude, a.maxAltitude});
    return segments;
}

void AirwayPathfinder::prepareSegments(const QList<AirwaySegment>& segments)
{
    std::shared_ptr<const Graph> graph = buildGraph(segments);
    QMutexLocker locker(&m_preparedMutex);
    m_prepared = std::move(graph);
}

void AirwayPathfinder::setSegments(const QList<AirwaySegment>& segments)
{
    std::shared_ptr<const Graph> prepared;
    {
        QMutexLocker locker(&m_preparedMutex);
        prepared.swap(m_prepared);
    }
    std::shared_ptr<const Graph> replaced = std::move(m_graph);
    // The new graph may come to live where the old one did.
    if (m_search)
        m_search->levelGraph = nullptr;
    m_graph = prepared && prepared->segments == segments ? std::move(prepared) : buildGraph(segments);
    // Freeing the graph of a global network takes longer than a frame; the GUI thread hands the
    // new data over here, so the old graph (and an unused preparation) is freed on the pool.
    if ((replaced && !replaced->keys.empty()) || prepared) {
        releaseOnWorkerPool([replaced = std::move(replaced), prepared = std::move(prepared)]() mutable {
            replaced.reset();
            prepared.reset();
        });
    }
}

QString AirwayPathfinder::waypointKey(const QString& ident, double lat, double lon) const
{
    return keyOf(ident, lat, lon);
}

double AirwayPathfinder::heuristicDistance(double lat1, double lon1, double lat2, double lon2)
{
    return geo::distanceNm(lat1, lon1, lat2, lon2);
}

double AirwayPathfinder::totalDistanceNm(const QList<AirwaySegment>& segments)
{
    // Kilometres turned into miles by 0.539957 NM per km: a shade shorter than the heuristic's
    // sphere of 3440.065 NM, and kept so.
    double total = 0;
    for (const AirwaySegment& s : segments)
        total += geo::centralAngle(s.fromLat, s.fromLon, s.toLat, s.toLon) * geo::EarthRadiusKm * 0.539957;
    return total;
}

QList<AirwayPathfinder::AirwaySegment> AirwayPathfinder::directRoute(double lat1, double lon1, double lat2,
                                                                     double lon2) const
{
    AirwaySegment s;
    s.fromIdent = QStringLiteral("DIRECT");
    s.toIdent = QStringLiteral("DIRECT");
    s.fromLat = lat1;
    s.fromLon = lon1;
    s.toLat = lat2;
    s.toLon = lon2;
    s.airway = QStringLiteral("DCT");
    return {s};
}

std::shared_ptr<const AirwayPathfinder::Graph> AirwayPathfinder::buildGraph(const QList<AirwaySegment>& segments)
{
    auto graph = std::make_shared<Graph>();
    Graph& g = *graph;
    g.segments = segments;

    // First pass: intern the keys in order of appearance; a later segment naming a key overwrites
    // its position. Remembered per kept leg: both ends' provisional ids.
    QHash<QString, int> provisional;
    std::vector<QString> keys;
    std::vector<WaypointInfo> infos;
    std::vector<std::pair<int, int>> legs;
    std::vector<int> legSegment;
    legs.reserve(size_t(segments.size()));
    legSegment.reserve(size_t(segments.size()));
    auto intern = [&](const QString& ident, double lat, double lon) {
        const QString key = keyOf(ident, lat, lon);
        auto it = provisional.constFind(key);
        int id;
        if (it == provisional.constEnd()) {
            id = int(keys.size());
            provisional.insert(key, id);
            keys.push_back(key);
            infos.push_back({});
        } else {
            id = it.value();
        }
        infos[size_t(id)] = {ident, lat, lon};
        return id;
    };
    for (int i = 0; i < segments.size(); ++i) {
        const AirwaySegment& s = segments.at(i);
        if (atNullIsland(s.fromLat, s.fromLon) || atNullIsland(s.toLat, s.toLon))
            continue;
        const int from = intern(s.fromIdent, s.fromLat, s.fromLon);
        const int to = intern(s.toIdent, s.toLat, s.toLon);
        legs.emplace_back(from, to);
        legSegment.push_back(i);
    }

    // Number the nodes in key text order, the order the nearest-node walk visits them.
    const int n = int(keys.size());
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    std::vector<int> finalId(static_cast<size_t>(n));
    g.keys.resize(size_t(n));
    g.nodes.resize(size_t(n));
    g.trig.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int old = order[size_t(i)];
        finalId[size_t(old)] = i;
        g.keys[size_t(i)] = keys[size_t(old)];
        g.nodes[size_t(i)] = infos[size_t(old)];
        g.idByKey.insert(g.keys[size_t(i)], i);
        g.byIdent[g.nodes[size_t(i)].ident].push_back(i);
        const WaypointInfo& w = g.nodes[size_t(i)];
        g.trig[size_t(i)] = {std::sin(w.lat * DegToRad), std::cos(w.lat * DegToRad), std::sin(w.lon * DegToRad),
                             std::cos(w.lon * DegToRad)};
    }

    // Compressed adjacency rows, each row in insertion order: the "to" entry is appended to the
    // first end's row before the "from" entry to the second end's row.
    g.adjStart.assign(size_t(n) + 1, 0);
    for (const auto& leg : legs) {
        ++g.adjStart[size_t(finalId[size_t(leg.first)]) + 1];
        ++g.adjStart[size_t(finalId[size_t(leg.second)]) + 1];
    }
    for (int i = 0; i < n; ++i)
        g.adjStart[size_t(i) + 1] += g.adjStart[size_t(i)];
    const size_t edges = size_t(g.adjStart[size_t(n)]);
    g.adjTarget.resize(edges);
    g.adjAirway.resize(edges);
    g.adjLat.resize(edges);
    g.adjLon.resize(edges);
    g.adjLength.resize(edges);
    std::vector<int> fill(g.adjStart.begin(), g.adjStart.end() - 1);
    QHash<QString, int> airwayIds;
    auto airwayId = [&](const QString& name) {
        auto it = airwayIds.constFind(name);
        if (it != airwayIds.constEnd())
            return it.value();
        const int id = g.airways.size();
        g.airways.append(name);
        airwayIds.insert(name, id);
        return id;
    };
    auto append = [&](int node, int target, int airway, double lat, double lon) {
        const size_t at = size_t(fill[size_t(node)]++);
        g.adjTarget[at] = target;
        g.adjAirway[at] = airway;
        g.adjLat[at] = lat;
        g.adjLon[at] = lon;
        const WaypointInfo& here = g.nodes[size_t(node)];
        g.adjLength[at] = heuristicDistance(here.lat, here.lon, lat, lon);
    };
    for (size_t i = 0; i < legs.size(); ++i) {
        const AirwaySegment& s = segments.at(legSegment[i]);
        const int from = finalId[size_t(legs[i].first)];
        const int to = finalId[size_t(legs[i].second)];
        const int airway = airwayId(s.airway);
        append(from, to, airway, s.toLat, s.toLon);
        append(to, from, airway, s.fromLat, s.fromLon);
        g.hasLevels = g.hasLevels || s.minAltitudeFt > 0 || s.maxAltitudeFt > 0;
    }
    if (g.hasLevels) {
        g.adjMinFt.assign(edges, 0);
        g.adjMaxFt.assign(edges, 0);
        std::vector<int> at(g.adjStart.begin(), g.adjStart.end() - 1);
        for (size_t i = 0; i < legs.size(); ++i) {
            const AirwaySegment& s = segments.at(legSegment[i]);
            for (int end : {finalId[size_t(legs[i].first)], finalId[size_t(legs[i].second)]}) {
                const size_t e = size_t(at[size_t(end)]++);
                g.adjMinFt[e] = std::max(0, s.minAltitudeFt);
                g.adjMaxFt[e] = std::max(0, s.maxAltitudeFt);
            }
        }
    }
    g.part = connectedParts(g.adjStart, g.adjTarget, [](int) { return true; });
    placeLandmarks(g.adjStart, g.adjTarget, g.adjLength, g.part, &g.landmarks, &g.landmarkDistance);
    return graph;
}

QList<AirwayPathfinder::Neighbor> AirwayPathfinder::neighbors(const QString& key) const
{
    const Graph& g = *m_graph;
    QList<Neighbor> result;
    const auto it = g.idByKey.constFind(key);
    if (it == g.idByKey.constEnd())
        return result;
    const int node = it.value();
    for (int e = g.adjStart[size_t(node)]; e < g.adjStart[size_t(node) + 1]; ++e) {
        const int target = g.adjTarget[size_t(e)];
        result.append({g.keys[size_t(target)], g.nodes[size_t(target)].ident, g.adjLat[size_t(e)],
                       g.adjLon[size_t(e)], g.airways.at(g.adjAirway[size_t(e)])});
    }
    return result;
}

AirwayPathfinder::WaypointInfo AirwayPathfinder::node(const QString& key) const
{
    const Graph& g = *m_graph;
    const auto it = g.idByKey.constFind(key);
    return it == g.idByKey.constEnd() ? WaypointInfo() : g.nodes[size_t(it.value())];
}

int AirwayPathfinder::nearestNodeId(const QString& ident, double lat, double lon, double maxDistNm) const
{
    const Graph& g = *m_graph;
    if (g.nodes.empty() || !finitePosition(lat, lon))
        return -1;
    // First pass: the fix of that ident nearest to the position, however far; ids ascend in key
    // order and only a strictly smaller distance replaces the best, so the first of equals wins.
    const auto named = g.byIdent.find(ident);
    if (named != g.byIdent.end()) {
        double best = 1e18;
        int found = -1;
        for (int id : named->second) {
            const WaypointInfo& w = g.nodes[size_t(id)];
            const double d = heuristicDistance(lat, lon, w.lat, w.lon);
            if (d < best) {
                best = d;
                found = id;
            }
        }
        if (found >= 0)
            return found;
    }
    // Second pass: any fix, but only close by. The haversine term grows with the distance, and
    // written with precomputed sines and cosines it needs no trigonometry per node; it only picks
    // the few nodes that can be nearest, which are then measured exactly in key order, so the
    // answer and its tie rule are those of a walk that measures every node.
    const double sinLat = std::sin(lat * DegToRad);
    const double cosLat = std::cos(lat * DegToRad);
    const double sinLon = std::sin(lon * DegToRad);
    const double cosLon = std::cos(lon * DegToRad);
    if (!m_search)
        m_search = std::make_unique<SearchState>();
    std::vector<double>& term = m_search->term;
    term.resize(g.nodes.size());
    double smallest = std::numeric_limits<double>::infinity();
    for (size_t id = 0; id < g.nodes.size(); ++id) {
        const Graph::NodeTrig& t = g.trig[id];
        const double cosDLat = cosLat * t.cosLat + sinLat * t.sinLat;
        const double cosDLon = cosLon * t.cosLon + sinLon * t.sinLon;
        term[id] = (1 - cosDLat) / 2 + cosLat * t.cosLat * (1 - cosDLon) / 2;
        if (term[id] < smallest)
            smallest = term[id];
    }
    // Far above the rounding of either form, far below any real difference between two fixes.
    const double cutoff = smallest + 1e-12 + smallest * 1e-9;
    double best = 1e18;
    int found = -1;
    for (size_t id = 0; id < g.nodes.size(); ++id) {
        if (!(term[id] <= cutoff))
            continue;
        const WaypointInfo& w = g.nodes[id];
        const double d = heuristicDistance(lat, lon, w.lat, w.lon);
        if (d < best) {
            best = d;
            found = int(id);
        }
    }
    const double radius = std::max(200.0, maxDistNm);
    return found >= 0 && best <= radius ? found : -1;
}

QString AirwayPathfinder::findNearestNode(const QString& ident, double lat, double lon, double maxDistNm) const
{
    const Graph& g = *m_graph;
    const int id = nearestNodeId(ident, lat, lon, maxDistNm);
    return id < 0 ? QString() : g.keys[size_t(id)];
}

QList<AirwayPathfinder::PathPoint> AirwayPathfinder::findPath(const QString& fromIdent, double fromLat,
                                                              double fromLon, const QString& toIdent, double toLat,
                                                              double toLon, double maxDistNm, int altitudeFt) const
{
    const Graph& g = *m_graph;
    m_lastStats = {};
    QList<PathPoint> result;
    if (g.nodes.empty())
        return result;
    const int start = nearestNodeId(fromIdent, fromLat, fromLon, maxDistNm);
    const int goal = nearestNodeId(toIdent, toLat, toLon, maxDistNm);
    if (start < 0 || goal < 0)
        return result;
    if (start == goal) {
        result.append({toIdent, toLat, toLon, QStringLiteral("DCT")});
        return result;
    }
    // No search could reach a goal in another part of the network.
    if (g.part[size_t(start)] != g.part[size_t(goal)])
        return result;
    // The airways flown at the altitude first; any airway when they do not join the two. Where
    // they cannot join them at all, a search would only walk everything reachable at that level.
    if (altitudeFt > 0 && g.hasLevels) {
        const std::vector<int>& levelPart = partsAtLevel(altitudeFt);
        if (levelPart[size_t(start)] == levelPart[size_t(goal)]
            && search(start, goal, fromLat, fromLon, maxDistNm, altitudeFt, result))
            return result;
        const SearchStats held = m_lastStats;
        search(start, goal, fromLat, fromLon, maxDistNm, 0, result);
        m_lastStats = {held.pops + m_lastStats.pops, held.expanded + m_lastStats.expanded};
        return result;
    }
    search(start, goal, fromLat, fromLon, maxDistNm, 0, result);
    return result;
}

namespace {

bool holdsAltitude(int minFt, int maxFt, int altitudeFt)
{
    return (minFt <= 0 || altitudeFt >= minFt) && (maxFt <= 0 || altitudeFt <= maxFt);
}

// A node's point on the unit sphere, from the sines and cosines held for it.
struct UnitPoint
{
    double x;
    double y;
    double z;
};

template <typename Trig>
UnitPoint unitPoint(const Trig& t)
{
    return {t.cosLat * t.cosLon, t.cosLat * t.sinLon, t.sinLat};
}

// The great-circle distance between two points: their chord turned into its arc. It costs one
// inverse sine where the haversine costs five trigonometric calls, and a search measures it for
// every node it reaches. Shortened by a hair so that rounding never lifts it above the sum of the
// legs' own lengths.
double estimateNm(const UnitPoint& a, const UnitPoint& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    const double half = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
    return 2 * std::asin(std::min(half, 1.0)) * geo::EarthRadiusNm * (1 - LandmarkSlack);
}

} // namespace

const std::vector<int>& AirwayPathfinder::partsAtLevel(int altitudeFt) const
{
    const Graph& g = *m_graph;
    if (!m_search)
        m_search = std::make_unique<SearchState>();
    SearchState& s = *m_search;
    if (s.levelGraph != &g || s.levelAltitudeFt != altitudeFt) {
        s.levelPart = connectedParts(g.adjStart, g.adjTarget, [&g, altitudeFt](int e) {
            return holdsAltitude(g.adjMinFt[size_t(e)], g.adjMaxFt[size_t(e)], altitudeFt);
        });
        s.levelGraph = &g;
        s.levelAltitudeFt = altitudeFt;
    }
    return s.levelPart;
}

bool AirwayPathfinder::search(int start, int goal, double fromLat, double fromLon, double maxDistNm,
                              int altitudeFt, QList<PathPoint>& result) const
{
    const Graph& g = *m_graph;
    result.clear();
    const bool levelled = altitudeFt > 0 && g.hasLevels;
    const double goalLat = g.nodes[size_t(goal)].lat;
    const double goalLon = g.nodes[size_t(goal)].lon;
    const UnitPoint goalPoint = unitPoint(g.trig[size_t(goal)]);
    const double* goalLandmarks =
        g.landmarks > 0 ? &g.landmarkDistance[size_t(goal) * size_t(g.landmarks)] : nullptr;
    const size_t n = g.nodes.size();
    if (!m_search)
        m_search = std::make_unique<SearchState>();
    SearchState& s = *m_search;
    s.begin(n);
    std::vector<double>& cost = s.cost;
    std::vector<double>& estimate = s.estimate;
    std::vector<int>& predecessor = s.predecessor;
    std::vector<int>& arrivalAirway = s.arrivalAirway;
    std::vector<OpenEntry>& open = s.open;
    const bool limited = maxDistNm > 0;

    open.push_back({0.0, heapKey(heuristicDistance(fromLat, fromLon, goalLat, goalLon)), start});
    cost[size_t(start)] = 0;
    s.reached[size_t(start)] = s.search;
    predecessor[size_t(start)] = -1;

    int pops = 0;
    int expanded = 0;
    bool reached = false;
    while (!open.empty() && pops < MaxPops) {
        std::pop_heap(open.begin(), open.end(), LargerF());
        const OpenEntry current = open.back();
        open.pop_back();
        ++pops;
        if (current.node == goal) {
            reached = true;
            break;
        }
        const size_t c = size_t(current.node);
        if (s.closed(c))
            continue;
        s.closedIn[c] = s.search;
        if (limited && current.g > maxDistNm)
            continue;
        ++expanded;
        for (int e = g.adjStart[c]; e < g.adjStart[c + 1]; ++e) {
            const size_t next = size_t(g.adjTarget[size_t(e)]);
            if (s.closed(next))
                continue;
            if (levelled && !holdsAltitude(g.adjMinFt[size_t(e)], g.adjMaxFt[size_t(e)], altitudeFt))
                continue;
            const double t = current.g + g.adjLength[size_t(e)];
            const bool known = s.hasCost(next);
            if (!known || t < cost[next]) {
                if (!known) {
                    estimate[next] = estimateNm(unitPoint(g.trig[next]), goalPoint);
                    if (goalLandmarks && !std::isnan(estimate[next])) {
                        const double* here = &g.landmarkDistance[next * size_t(g.landmarks)];
                        double bound = 0;
                        for (int k = 0; k < g.landmarks; ++k) {
                            if (std::isfinite(here[k]) && std::isfinite(goalLandmarks[k]))
                                bound = std::max(bound, std::abs(goalLandmarks[k] - here[k]));
                        }
                        estimate[next] = std::max(estimate[next], bound * (1 - LandmarkSlack));
                    }
                }
                cost[next] = t;
                s.reached[next] = s.search;
                open.push_back({t, heapKey(t + estimate[next]), int(next)});
                std::push_heap(open.begin(), open.end(), LargerF());
                predecessor[next] = int(c);
                arrivalAirway[next] = g.adjAirway[size_t(e)];
            }
        }
    }
    m_lastStats = {pops, expanded};
    if (!reached)
        return false;

    // The chain of predecessors is a tree rooted at the start; the bound only guards the walk.
    std::vector<int> chain;
    for (int k = goal; predecessor[size_t(k)] >= 0 && chain.size() <= n; k = predecessor[size_t(k)])
        chain.push_back(k);
    result.reserve(int(chain.size()));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const WaypointInfo& w = g.nodes[size_t(*it)];
        result.append({w.ident, w.lat, w.lon, g.airways.at(arrivalAirway[size_t(*it)])});
    }
    return true;
}
