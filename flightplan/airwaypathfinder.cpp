#include "flightplan/airwaypathfinder.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double DegToRad = M_PI / 180.0;
constexpr double EarthRadiusNm = 3440.065;

// Exactly at (0, 0) is where data without a position puts a fix; NaN is not zero.
bool atNullIsland(double lat, double lon)
{
    return lat == 0.0 && lon == 0.0;
}

bool finitePosition(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon);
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

AirwayPathfinder::AirwayPathfinder(QObject* parent)
    : QObject(parent)
    , m_adjStart(1, 0)
{
}

QString AirwayPathfinder::waypointKey(const QString& ident, double lat, double lon) const
{
    // The multi-argument arg() fills all three in one pass, so an ident holding "%2" stays as it is.
    return QStringLiteral("%1@%2,%3").arg(ident, QString::number(lat, 'f', 4), QString::number(lon, 'f', 4));
}

double AirwayPathfinder::heuristicDistance(double lat1, double lon1, double lat2, double lon2)
{
    const double phi1 = lat1 * DegToRad;
    const double phi2 = lat2 * DegToRad;
    const double dPhi = (lat2 - lat1) * DegToRad;
    const double dLambda = (lon2 - lon1) * DegToRad;
    const double s1 = std::sin(dPhi / 2);
    const double s2 = std::sin(dLambda / 2);
    const double a = s1 * s1 + std::cos(phi1) * std::cos(phi2) * s2 * s2;
    return 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a)) * EarthRadiusNm;
}

double AirwayPathfinder::totalDistanceNm(const QList<AirwaySegment>& segments)
{
    double total = 0;
    for (const AirwaySegment& s : segments) {
        const double dPhi = (s.toLat - s.fromLat) * DegToRad;
        const double dLambda = (s.toLon - s.fromLon) * DegToRad;
        const double s1 = std::sin(dPhi / 2);
        const double s2 = std::sin(dLambda / 2);
        const double a = s1 * s1 + std::cos(s.fromLat * DegToRad) * std::cos(s.toLat * DegToRad) * s2 * s2;
        // 12742 km is the Earth's diameter, 0.539957 NM per km.
        total += std::atan2(std::sqrt(a), std::sqrt(1 - a)) * 12742.0 * 0.539957;
    }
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

void AirwayPathfinder::setSegments(const QList<AirwaySegment>& segments)
{
    m_segments = segments;
    m_keys.clear();
    m_nodes.clear();
    m_adjTarget.clear();
    m_adjAirway.clear();
    m_adjLat.clear();
    m_adjLon.clear();
    m_airways.clear();
    m_byIdent.clear();
    m_idByKey.clear();
    m_trig.clear();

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
        const QString key = waypointKey(ident, lat, lon);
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
    m_keys.resize(size_t(n));
    m_nodes.resize(size_t(n));
    m_trig.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int old = order[size_t(i)];
        finalId[size_t(old)] = i;
        m_keys[size_t(i)] = keys[size_t(old)];
        m_nodes[size_t(i)] = infos[size_t(old)];
        m_idByKey.insert(m_keys[size_t(i)], i);
        m_byIdent[m_nodes[size_t(i)].ident].push_back(i);
        const WaypointInfo& w = m_nodes[size_t(i)];
        m_trig[size_t(i)] = {std::sin(w.lat * DegToRad), std::cos(w.lat * DegToRad), std::sin(w.lon * DegToRad),
                             std::cos(w.lon * DegToRad)};
    }

    // Compressed adjacency rows, each row in insertion order: the "to" entry is appended to the
    // first end's row before the "from" entry to the second end's row.
    m_adjStart.assign(size_t(n) + 1, 0);
    for (const auto& leg : legs) {
        ++m_adjStart[size_t(finalId[size_t(leg.first)]) + 1];
        ++m_adjStart[size_t(finalId[size_t(leg.second)]) + 1];
    }
    for (int i = 0; i < n; ++i)
        m_adjStart[size_t(i) + 1] += m_adjStart[size_t(i)];
    const size_t edges = size_t(m_adjStart[size_t(n)]);
    m_adjTarget.resize(edges);
    m_adjAirway.resize(edges);
    m_adjLat.resize(edges);
    m_adjLon.resize(edges);
    std::vector<int> fill(m_adjStart.begin(), m_adjStart.end() - 1);
    QHash<QString, int> airwayIds;
    auto airwayId = [&](const QString& name) {
        auto it = airwayIds.constFind(name);
        if (it != airwayIds.constEnd())
            return it.value();
        const int id = m_airways.size();
        m_airways.append(name);
        airwayIds.insert(name, id);
        return id;
    };
    auto append = [&](int node, int target, int airway, double lat, double lon) {
        const size_t at = size_t(fill[size_t(node)]++);
        m_adjTarget[at] = target;
        m_adjAirway[at] = airway;
        m_adjLat[at] = lat;
        m_adjLon[at] = lon;
    };
    for (size_t i = 0; i < legs.size(); ++i) {
        const AirwaySegment& s = segments.at(legSegment[i]);
        const int from = finalId[size_t(legs[i].first)];
        const int to = finalId[size_t(legs[i].second)];
        const int airway = airwayId(s.airway);
        append(from, to, airway, s.toLat, s.toLon);
        append(to, from, airway, s.fromLat, s.fromLon);
    }
}

QList<AirwayPathfinder::Neighbor> AirwayPathfinder::neighbors(const QString& key) const
{
    QList<Neighbor> result;
    const auto it = m_idByKey.constFind(key);
    if (it == m_idByKey.constEnd())
        return result;
    const int node = it.value();
    for (int e = m_adjStart[size_t(node)]; e < m_adjStart[size_t(node) + 1]; ++e) {
        const int target = m_adjTarget[size_t(e)];
        result.append({m_keys[size_t(target)], m_nodes[size_t(target)].ident, m_adjLat[size_t(e)],
                       m_adjLon[size_t(e)], m_airways.at(m_adjAirway[size_t(e)])});
    }
    return result;
}

AirwayPathfinder::WaypointInfo AirwayPathfinder::node(const QString& key) const
{
    const auto it = m_idByKey.constFind(key);
    return it == m_idByKey.constEnd() ? WaypointInfo() : m_nodes[size_t(it.value())];
}

int AirwayPathfinder::nearestNodeId(const QString& ident, double lat, double lon, double maxDistNm) const
{
    if (m_nodes.empty() || !finitePosition(lat, lon))
        return -1;
    // First pass: the fix of that ident nearest to the position, however far; ids ascend in key
    // order and only a strictly smaller distance replaces the best, so the first of equals wins.
    const auto named = m_byIdent.find(ident);
    if (named != m_byIdent.end()) {
        double best = 1e18;
        int found = -1;
        for (int id : named->second) {
            const WaypointInfo& w = m_nodes[size_t(id)];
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
    std::vector<double> term(m_nodes.size());
    double smallest = std::numeric_limits<double>::infinity();
    for (size_t id = 0; id < m_nodes.size(); ++id) {
        const NodeTrig& t = m_trig[id];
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
    for (size_t id = 0; id < m_nodes.size(); ++id) {
        if (!(term[id] <= cutoff))
            continue;
        const WaypointInfo& w = m_nodes[id];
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
    const int id = nearestNodeId(ident, lat, lon, maxDistNm);
    return id < 0 ? QString() : m_keys[size_t(id)];
}

QList<AirwayPathfinder::PathPoint> AirwayPathfinder::findPath(const QString& fromIdent, double fromLat,
                                                              double fromLon, const QString& toIdent, double toLat,
                                                              double toLon, double maxDistNm) const
{
    m_lastStats = {};
    QList<PathPoint> result;
    if (m_nodes.empty())
        return result;
    const int start = nearestNodeId(fromIdent, fromLat, fromLon, maxDistNm);
    const int goal = nearestNodeId(toIdent, toLat, toLon, maxDistNm);
    if (start < 0 || goal < 0)
        return result;
    if (start == goal) {
        result.append({toIdent, toLat, toLon, QStringLiteral("DCT")});
        return result;
    }

    const double goalLat = m_nodes[size_t(goal)].lat;
    const double goalLon = m_nodes[size_t(goal)].lon;
    const size_t n = m_nodes.size();
    std::vector<double> cost(n, 0.0);
    std::vector<char> hasCost(n, 0);
    std::vector<char> closed(n, 0);
    std::vector<int> predecessor(n, -1);
    std::vector<int> arrivalAirway(n, -1);
    std::vector<OpenEntry> open;
    open.reserve(1024);
    const bool limited = maxDistNm > 0;

    open.push_back({0.0, heapKey(heuristicDistance(fromLat, fromLon, goalLat, goalLon)), start});
    cost[size_t(start)] = 0;
    hasCost[size_t(start)] = 1;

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
        if (closed[c])
            continue;
        closed[c] = 1;
        if (limited && current.g > maxDistNm)
            continue;
        ++expanded;
        const double lat = m_nodes[c].lat;
        const double lon = m_nodes[c].lon;
        for (int e = m_adjStart[c]; e < m_adjStart[c + 1]; ++e) {
            const size_t next = size_t(m_adjTarget[size_t(e)]);
            if (closed[next])
                continue;
            const double t = current.g + heuristicDistance(lat, lon, m_adjLat[size_t(e)], m_adjLon[size_t(e)]);
            if (!hasCost[next] || t < cost[next]) {
                cost[next] = t;
                hasCost[next] = 1;
                const WaypointInfo& w = m_nodes[next];
                open.push_back({t, heapKey(t + heuristicDistance(w.lat, w.lon, goalLat, goalLon)), int(next)});
                std::push_heap(open.begin(), open.end(), LargerF());
                predecessor[next] = int(c);
                arrivalAirway[next] = m_adjAirway[size_t(e)];
            }
        }
    }
    m_lastStats = {pops, expanded};
    if (!reached)
        return result;

    // The chain of predecessors is a tree rooted at the start; the bound only guards the walk.
    std::vector<int> chain;
    for (int k = goal; predecessor[size_t(k)] >= 0 && chain.size() <= n; k = predecessor[size_t(k)])
        chain.push_back(k);
    result.reserve(int(chain.size()));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const WaypointInfo& w = m_nodes[size_t(*it)];
        result.append({w.ident, w.lat, w.lon, m_airways.at(arrivalAirway[size_t(*it)])});
    }
    return result;
}
