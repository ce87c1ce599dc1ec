#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <unordered_map>
#include <vector>

// The airway network as an undirected graph of fixes, and the shortest route along it between two
// positions (A* over great-circle distances). A fix is one node per ident and position written with
// four decimals, so one ident at two places gives two nodes.
//
// Observable order is the node keys' text order: the nearest-node walk visits nodes in that order
// and the first of equals wins. Inside, nodes are interned to integer ids numbered in key order and
// the adjacency is held in flat arrays, so a search touches no strings after its two look-ups.
// GUI thread only; setSegments and the searches never overlap.
class AirwayPathfinder : public QObject
{
    Q_OBJECT
public:
    struct AirwaySegment
    {
        QString fromIdent;
        QString toIdent;
        double fromLat = 0;
        double fromLon = 0;
        double toLat = 0;
        double toLon = 0;
        QString airway;

        bool operator==(const AirwaySegment& o) const
        {
            return fromIdent == o.fromIdent && toIdent == o.toIdent && fromLat == o.fromLat && fromLon == o.fromLon
                && toLat == o.toLat && toLon == o.toLon && airway == o.airway;
        }
        bool operator!=(const AirwaySegment& o) const { return !(*this == o); }
    };

    // One point of a found route; airway is the airway of the leg that leads here.
    struct PathPoint
    {
        QString ident;
        double lat = 0;
        double lon = 0;
        QString airway;
    };

    struct WaypointInfo
    {
        QString ident;
        double lat = 0;
        double lon = 0;
    };

    struct Neighbor
    {
        QString key;
        QString ident;
        double lat = 0;
        double lon = 0;
        QString airway;
    };

    // Hard bound on the entries one search takes from its open list.
    static constexpr int MaxPops = 500000;

    explicit AirwayPathfinder(QObject* parent = nullptr);

    // Replaces the whole graph. Legs with an end exactly at (0, 0) are dropped; every other leg is
    // flown both ways, and a leg listed twice gives parallel entries.
    void setSegments(const QList<AirwaySegment>& segments);

    // The list last given to setSegments, unchanged.
    const QList<AirwaySegment>& segments() const { return m_segments; }
    int nodeCount() const { return int(m_keys.size()); }
    int edgeCount() const { return int(m_adjTarget.size()); }
    bool isEmpty() const { return m_keys.empty(); }

    // The route from the node standing for the start to the node standing for the destination,
    // the start node left out; empty when there is none. maxDistNm <= 0 means no limit; nodes whose
    // cost exceeds the limit are not expanded.
    QList<PathPoint> findPath(const QString& fromIdent, double fromLat, double fromLon, const QString& toIdent,
                              double toLat, double toLon, double maxDistNm) const;

    // The node of that ident nearest to the position (at any distance); without one, the nearest
    // node of any ident within max(200, maxDistNm) NM. Empty when none qualifies.
    QString findNearestNode(const QString& ident, double lat, double lon, double maxDistNm) const;

    QString waypointKey(const QString& ident, double lat, double lon) const;

    // Great-circle distance in NM; the one distance measure of the graph.
    static double heuristicDistance(double lat1, double lon1, double lat2, double lon2);
    static double totalDistanceNm(const QList<AirwaySegment>& segments);
    QList<AirwaySegment> directRoute(double lat1, double lon1, double lat2, double lon2) const;

    // Read-only views of the graph, in key order (for tests and diagnostics).
    QList<Neighbor> neighbors(const QString& key) const;
    WaypointInfo node(const QString& key) const;

    // What the last findPath call did, for the benchmark.
    struct SearchStats
    {
        int pops = 0;
        int expanded = 0;
    };
    SearchStats lastSearchStats() const { return m_lastStats; }

private:
    int nearestNodeId(const QString& ident, double lat, double lon, double maxDistNm) const;

    QList<AirwaySegment> m_segments;

    // Nodes by id; ids follow the key text order.
    std::vector<QString> m_keys;
    std::vector<WaypointInfo> m_nodes;
    // Adjacency in compressed rows: the edges of node n are [m_adjStart[n], m_adjStart[n + 1]), in
    // insertion order.
    std::vector<int> m_adjStart;
    std::vector<int> m_adjTarget;
    std::vector<int> m_adjAirway;
    std::vector<double> m_adjLat;
    std::vector<double> m_adjLon;
    QVector<QString> m_airways;
    // Sines and cosines of each node's position, for the nearest-node search's second pass.
    struct NodeTrig
    {
        double sinLat;
        double cosLat;
        double sinLon;
        double cosLon;
    };
    std::vector<NodeTrig> m_trig;
    // Node ids per ident, ascending, for the nearest-node search's first pass.
    std::unordered_map<QString, std::vector<int>> m_byIdent;
    QHash<QString, int> m_idByKey;

    mutable SearchStats m_lastStats;
};
