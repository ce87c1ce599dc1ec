#pragma once

#include "navdata/navrecords.h"

#include <QHash>
#include <QList>

// A fixed grid of one-degree cells over the globe (180 rows × 360 columns) holding its own copies
// of the airports, navaids, waypoints and airway legs, so that a box or the neighbourhood of a point
// is searched without scanning every record. Positions outside the valid ranges fall into the edge
// rows and columns; the grid does not wrap at the antimeridian. The copies share their data with
// the lists they were made from, so they cost little; they stay as they were indexed, so the owner
// indexes a kind again whenever its list changes. It has no lock: its owner guards it.
class SpatialIndex
{
public:
    SpatialIndex() = default;

    void indexAirports(const QList<AirportRecord>& records);
    void indexNavaids(const QList<NavaidRecord>& records);
    void indexWaypoints(const QList<WaypointRecord>& records);
    // A leg is filed under the cells of its start, its end and its midpoint.
    void indexAirways(const QList<AirwaySegment>& records);

    // Copies of the records inside the box, bounds inclusive, in the order of the indexed list:
    // exactly the answer of a scan of that list with the same test, but found through the cells
    // the box covers. A box whose minimum exceeds its maximum (one across the antimeridian, say)
    // holds nothing, as for the scan.
    QList<AirportRecord> airportsInBox(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<NavaidRecord> navaidsInBox(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<WaypointRecord> waypointsInBox(double minLat, double minLon, double maxLat, double maxLon) const;
    // The legs whose start, end or midpoint lies inside the box, in list order.
    QList<AirwaySegment> airwaysInBox(double minLat, double minLon, double maxLat, double maxLon) const;
    static bool airwayTouchesBox(const AirwaySegment& leg, double minLat, double minLon, double maxLat,
                                 double maxLon);

    // Records inside the box, bounds inclusive, ordered by cell row, then column, then list position.
    // The pointers stay valid until the next indexing of that kind, clear() or the index's end.
    QList<const AirportRecord*> queryAirports(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<const NavaidRecord*> queryNavaids(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<const WaypointRecord*> queryWaypoints(double minLat, double minLon, double maxLat, double maxLon) const;

    // Nearest record in the 3 × 3 cells around the point, strictly nearer than maxDistance
    // (degrees of latitude; longitude differences scaled by the cosine of the search latitude).
    const AirportRecord* nearestAirport(double lat, double lon, double maxDistance) const;
    const NavaidRecord* nearestNavaid(double lat, double lon, double maxDistance) const;

    void clear();

    int latBin(double lat) const;
    int lonBin(double lon) const;
    int cellIndex(int row, int column) const { return row * 360 + column; }

private:
    QList<AirportRecord> airports;
    QList<NavaidRecord> navaids;
    QList<WaypointRecord> waypoints;
    QList<AirwaySegment> airways;
    QHash<int, QList<int>> airportCells;
    QHash<int, QList<int>> navaidCells;
    QHash<int, QList<int>> waypointCells;
    QHash<int, QList<int>> airwayCells;
};
