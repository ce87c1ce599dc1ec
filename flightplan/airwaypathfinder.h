#pragma once

#include "navdata/navrecords.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// The airway network as an undirected graph of fixes, and the shortest route along it between two
// positions (A*, its estimate the larger of the great-circle distance and a bound from a few
// landmarks' airway distances, both never above the true remaining distance). A fix is one node per ident and position written with
// four decimals, so one ident at two places gives two nodes.
//
// Observable order is the node keys' text order: the nearest-node walk visits nodes in that order
// and the first of equals wins. Inside, nodes are interned to integer ids numbered in key order and
// the adjacency is held in flat arrays, so a search touches no strings after its two look-ups.
// Each connected part of the network is numbered, so a goal in another part is answered at once.
// One thread (the GUI thread) sets the segments and searches; only the graph's preparation may
// run elsewhere.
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
        // The levels the airway is published for, feet; 0 where the data gives no limit.
        int minAltitudeFt = 0;
        int maxAltitudeFt = 0;

        bool operator==(const AirwaySegment& o) const
        {
            return fromIdent == o.fromIdent && toIdent == o.toIdent && fromLat == o.fromLat && fromLon == o.fromLon
                && toLat == o.toLat && toLon == o.toLon && airway == o.airway && minAltitudeFt == o.minAltitudeFt
                && maxAltitudeFt == o.maxAltitudeFt;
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
    ~AirwayPathfinder() override;

    // Replaces the whole graph. Legs with an end exactly at (0, 0) are dropped; every other leg is
    // flown both ways, and a leg listed twice gives parallel entries.
    void setSegments(const QList<AirwaySegment>& segments);

    // The list last given to setSegments, unchanged.
    const QList<AirwaySegment>& segments() const;
    int nodeCount() const;
    int edgeCount() const;
    bool isEmpty() const { return nodeCount() == 0; }

    // The route from the node standing for the start to the node standing for the destination,
    // the start node left out; empty when there is none. maxDistNm <= 0 means no limit; nodes whose
    // cost exceeds the limit are not expanded. With an altitude (feet, above 0) the route keeps to
    // legs whose published levels hold it (a leg without limits holds every altitude) where such
    // legs join the two; else it takes any leg.
    QList<PathPoint> findPath(const QString& fromIdent, double fromLat, double fromLon, const QString& toIdent,
                              double toLat, double toLon, double maxDistNm, int altitudeFt = 0) const;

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

    // Builds the graph of the list on the calling thread, any thread, and keeps it for the next
    // setSegments() with an equal list, which then takes it over instead of building it again.
    // A later preparation replaces an unused earlier one.
    void prepareSegments(const QList<AirwaySegment>& segments);

    // The finder's list for the navigation data's airway legs, in their order.
    static QList<AirwaySegment> segmentsOf(const QList<::AirwaySegment>& airways);

private:
    class Graph;
    // The graph of a segment list, built apart from any finder: on any thread, while the finder
    // goes on answering searches from the graph it holds.
    static std::shared_ptr<const Graph> buildGraph(const QList<AirwaySegment>& segments);
    int nearestNodeId(const QString& ident, double lat, double lon, double maxDistNm) const;
    // Each node's connected part over the legs that hold the altitude.
    const std::vector<int>& partsAtLevel(int altitudeFt) const;
    // One A* search from start to goal over the legs that hold the altitude (every leg for 0);
    // fills `result` and tells whether the goal was reached.
    bool search(int start, int goal, double fromLat, double fromLon, double maxDistNm, int altitudeFt,
                QList<PathPoint>& result) const;

    // Never null; replaced whole by setSegments.
    std::shared_ptr<const Graph> m_graph;
    // Guards m_prepared, the one member another thread touches.
    mutable QMutex m_preparedMutex;
    std::shared_ptr<const Graph> m_prepared;

    mutable SearchStats m_lastStats;
    // What one search keeps per node, held between searches so that a search does not clear (or
    // allocate) arrays as long as the whole network: a node's entries count only when its stamp
    // is the current search's.
    struct SearchState;
    mutable std::unique_ptr<SearchState> m_search;
};
