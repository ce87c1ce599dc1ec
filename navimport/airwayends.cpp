#include "navimport/airwayends.h"

#include <cmath>
#include <limits>

namespace airwayends {

int AirwayNetwork::keyId(QByteArrayView ident, QByteArrayView region, int type)
{
    m_scratch.clear();
    m_scratch.append(ident).append('\0').append(region).append('\0');
    m_scratch.append(reinterpret_cast<const char*>(&type), sizeof type);
    const auto it = m_keyIds.constFind(m_scratch);
    if (it != m_keyIds.constEnd())
        return *it;
    const int id = int(m_keys.size());
    m_keys.append({ident.toByteArray(), region.toByteArray(), type});
    m_keyNodes.emplaceBack();
    m_keyIds.insert(m_scratch, id);
    return id;
}

int AirwayNetwork::nameId(QByteArrayView name)
{
    // Raw data: looks the name up without copying it.
    const QByteArray key = QByteArray::fromRawData(name.data(), name.size());
    const auto it = m_nameIds.constFind(key);
    if (it != m_nameIds.constEnd())
        return *it;
    const int id = int(m_nameIds.size());
    m_nameIds.insert(name.toByteArray(), id);
    return id;
}

int AirwayNetwork::nodeId(int name, int key)
{
    // An end key lies on one or two airways as a rule: a short list beats a hash.
    auto& nodes = m_keyNodes[key];
    for (const auto& [nodeName, node] : nodes) {
        if (nodeName == name)
            return node;
    }
    const int id = int(m_nodeKey.size());
    m_nodeKey.append(key);
    m_parent.append(id);
    nodes.append({name, id});
    return id;
}

void AirwayNetwork::reserve(qsizetype segments)
{
    m_segments.reserve(segments);
    m_keyIds.reserve(segments);
    m_keys.reserve(segments);
    m_keyNodes.reserve(segments);
    m_nodeKey.reserve(segments);
    m_parent.reserve(segments);
}

int AirwayNetwork::root(int node)
{
    while (m_parent.at(node) != node) {
        m_parent[node] = m_parent.at(m_parent.at(node));
        node = m_parent.at(node);
    }
    return node;
}

void AirwayNetwork::addSegment(QByteArrayView names, QByteArrayView fromIdent, QByteArrayView fromRegion,
                               int fromType, QByteArrayView toIdent, QByteArrayView toRegion, int toType)
{
    const int fromKey = keyId(fromIdent, fromRegion, fromType);
    const int toKey = keyId(toIdent, toRegion, toType);
    Segment segment{-1, -1};
    qsizetype start = 0;
    while (start <= names.size()) {
        qsizetype end = names.indexOf('-', start);
        if (end < 0)
            end = names.size();
        const QByteArrayView name = names.sliced(start, end - start);
        start = end + 1;
        if (name.isEmpty())
            continue;
        const int id = nameId(name);
        const int from = nodeId(id, fromKey);
        const int to = nodeId(id, toKey);
        if (segment.from < 0) {
            segment = {from, to};
        } else {
            // The segment lies on each of its airways: its ends are the same points on all of them.
            m_parent[root(from)] = root(segment.from);
            m_parent[root(to)] = root(segment.to);
        }
    }
    if (segment.from < 0) {
        const int id = nameId(names);
        segment = {nodeId(id, fromKey), nodeId(id, toKey)};
    }
    m_segments.append(segment);
}

void AirwayNetwork::finish()
{
    QVector<int> pointOfRoot(m_nodeKey.size(), -1);
    m_pointKey.clear();
    auto point = [&](int node) {
        const int r = root(node);
        if (pointOfRoot.at(r) < 0) {
            pointOfRoot[r] = int(m_pointKey.size());
            m_pointKey.append(m_nodeKey.at(r));
        }
        return pointOfRoot.at(r);
    };
    for (Segment& s : m_segments)
        s = {point(s.from), point(s.to)};
    m_keyNodes.clear();
    m_nameIds.clear();
    m_keyIds.clear();
    m_nodeKey.clear();
    m_parent.clear();
}

namespace {

// Weighing every pair of two neighbours' candidates costs their product; beyond these bounds a
// segment is left out of the choice rather than let a file full of namesakes stall the import.
constexpr qint64 kPairLimit = 1 << 16;
constexpr qint64 kPairBudgetBase = qint64(1) << 26;
constexpr qint64 kPairBudgetPerSegment = 64;

struct UnitVector
{
    double x, y, z;
};

UnitVector unitVector(const Position& p)
{
    constexpr double degToRad = 3.14159265358979323846 / 180.0;
    const double phi = p.lat * degToRad;
    const double lambda = p.lon * degToRad;
    return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

// The chord between two points orders distances as the great circle does, without its trigonometry.
double chord(const UnitVector& a, const UnitVector& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

QVector<int> chooseCandidates(const QVector<Candidates>& candidates, const QVector<Segment>& segments)
{
    const int n = int(candidates.size());
    QVector<int> chosen(n, -1);

    // Candidates as unit vectors, flat, with each point's first index.
    QVector<qsizetype> first(n + 1, 0);
    for (int v = 0; v < n; ++v)
        first[v + 1] = first[v] + candidates[v].size();
    auto count = [&](int v) { return int(first[v + 1] - first[v]); };
    // Unit vectors, computed for the points whose distances are weighed.
    QVector<UnitVector> vectors(first[n]);
    QVector<bool> hasVectors(n, false);
    auto vectorsOf = [&](int v) {
        if (!hasVectors[v]) {
            for (int j = 0; j < count(v); ++j)
                vectors[first[v] + j] = unitVector(candidates[v][j]);
            hasVectors[v] = true;
        }
        return vectors.constData() + first[v];
    };

    // Neighbours of each point over the segments whose two ends have candidates.
    QVector<int> adjacencyStart(n + 1, 0);
    auto usable = [&](const Segment& s) {
        return s.from >= 0 && s.to >= 0 && s.from < n && s.to < n && s.from != s.to && count(s.from) > 0
            && count(s.to) > 0;
    };
    for (const Segment& s : segments) {
        if (usable(s)) {
            ++adjacencyStart[s.from + 1];
            ++adjacencyStart[s.to + 1];
        }
    }
    for (int v = 0; v < n; ++v)
        adjacencyStart[v + 1] += adjacencyStart[v];
    QVector<int> adjacency(adjacencyStart[n]);
    {
        QVector<int> fill(adjacencyStart.begin(), adjacencyStart.end() - 1);
        for (const Segment& s : segments) {
            if (usable(s)) {
                adjacency[fill[s.from]++] = s.to;
                adjacency[fill[s.to]++] = s.from;
            }
        }
    }

    // A spanning forest, breadth first: each chain is decided along its tree.
    QVector<int> parent(n, -1);
    QVector<bool> visited(n, false);
    QVector<int> order;
    order.reserve(n);
    qint64 budget = kPairBudgetBase + kPairBudgetPerSegment * segments.size();
    for (int rootPoint = 0; rootPoint < n; ++rootPoint) {
        if (visited[rootPoint] || count(rootPoint) == 0)
            continue;
        visited[rootPoint] = true;
        qsizetype head = order.size();
        order.append(rootPoint);
        while (head < order.size()) {
            const int v = order[head++];
            for (int a = adjacencyStart[v]; a < adjacencyStart[v + 1]; ++a) {
                const int u = adjacency[a];
                const qint64 pairs = qint64(count(v)) * count(u);
                if (visited[u] || pairs > kPairLimit || pairs > budget)
                    continue;
                budget -= pairs;
                visited[u] = true;
                parent[u] = v;
                order.append(u);
            }
        }
    }

    // Leaves up: the shortest total below each candidate, and for each child the candidate that
    // gives it for each candidate of its parent. A point with one candidate adds the same to
    // every candidate of its parent, so its total is left at 0 and, between two such points,
    // nothing needs weighing.
    QVector<double> cost(first[n], 0.0);
    QVector<qsizetype> pickStart(n + 1, 0);
    for (int v = 0; v < n; ++v)
        pickStart[v + 1] = pickStart[v] + (parent[v] >= 0 ? count(parent[v]) : 0);
    QVector<int> pick(pickStart[n], 0);
    for (qsizetype o = order.size() - 1; o >= 0; --o) {
        const int v = order[o];
        const int p = parent[v];
        if (p < 0 || (count(p) == 1 && count(v) == 1))
            continue;
        const UnitVector* parentAt = vectorsOf(p);
        const UnitVector* childAt = vectorsOf(v);
        for (int i = 0; i < count(p); ++i) {
            double best = std::numeric_limits<double>::infinity();
            int bestJ = 0;
            for (int j = 0; j < count(v); ++j) {
                const double c = cost[first[v] + j] + chord(parentAt[i], childAt[j]);
                if (c < best) {
                    best = c;
                    bestJ = j;
                }
            }
            pick[pickStart[v] + i] = bestJ;
            if (count(p) > 1)
                cost[first[p] + i] += best;
        }
    }

    // Roots down.
    for (const int v : std::as_const(order)) {
        const int p = parent[v];
        if (p >= 0) {
            chosen[v] = pick[pickStart[v] + chosen[p]];
            continue;
        }
        int best = 0;
        for (int j = 1; j < count(v); ++j) {
            if (cost[first[v] + j] < cost[first[v] + best])
                best = j;
        }
        chosen[v] = best;
    }
    return chosen;
}

} // namespace airwayends
