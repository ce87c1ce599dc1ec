/*
 * Answers navigation queries from the records the provider holds in memory; nothing here sends a
 * request or changes the stored data. Airports and the data belonging to one airport are looked up
 * by ICAO code, while navaids, waypoints, airways, airspaces and procedures are flat lists scanned
 * from front to back. The box queries share one inclusive range test, and list filters mostly go
 * through one copying helper. Results are returned by value, and a miss gives a
 * default-constructed record or an empty list. Since the reply handlers fill these containers as
 * answers arrive, the same query can return more later.
 */
#include "navdata/onlinenavdataprovider.h"

#include <algorithm>
#include <limits>

namespace {

// Bounds inclusive, no wrap across the 180° meridian; NaN positions are never inside.
bool inBox(double lat, double lon, double minLat, double minLon, double maxLat, double maxLon)
{
    // With minLon 170 and maxLon -170, longitude 175 passes the first test but fails 175 <= -170,
    // so an area across the meridian has to be asked for as two boxes.
    return minLat <= lat && lat <= maxLat && minLon <= lon && lon <= maxLon;
}

// Copies the matching records in their stored order, so callers that pick the first result depend
// on the order in which answers were merged.
template <typename Record, typename Keep>
QList<Record> select(const QList<Record>& records, Keep keep)
{
    QList<Record> result;
    for (const Record& r : records) {
        if (keep(r))
            result.append(r);
    }
    return result;
}

} // namespace

QList<AirportRecord> OnlineNavDataProvider::airports() const
{
    QList<AirportRecord> result;
    result.reserve(m_airports.size());
    for (const AirportRecord& a : m_airports)
        result.append(a);
    return result;
}

// The code must match exactly; unlike searchAirports, nothing is upper-cased here. value() returns
// a default record on a miss without adding an entry.
AirportRecord OnlineNavDataProvider::airport(const QString& icao) const
{
    return m_airports.value(icao);
}

QList<AirportRecord> OnlineNavDataProvider::searchAirports(const QString& query) const
{
    // Only the code is compared with the upper-cased text, as a prefix; name and city take the
    // query as typed and ignore case anywhere in the text. An empty query matches every airport,
    // because each string starts with the empty one.
    const QString upper = query.toUpper();
    QList<AirportRecord> result;
    for (const AirportRecord& a : m_airports) {
        if (a.icao.startsWith(upper) || a.name.contains(query, Qt::CaseInsensitive)
            || a.city.contains(query, Qt::CaseInsensitive))
            result.append(a);
    }
    return result;
}

QList<AirportRecord> OnlineNavDataProvider::airportsInBounds(double minLat, double minLon, double maxLat,
                                                             double maxLon) const
{
    QList<AirportRecord> result;
    // The airports are held by key rather than in a QList, so select() does not fit and the loop
    // is written out.
    for (const AirportRecord& a : m_airports) {
        if (inBox(a.lat, a.lon, minLat, minLon, maxLat, maxLon))
            result.append(a);
    }
    return result;
}

// An empty list means either that no runways are stored for this airport or that the stored list
// is empty; the caller cannot tell which.
QList<RunwayRecord> OnlineNavDataProvider::runways(const QString& icao) const
{
    return m_runways.value(icao);
}

QList<NavaidRecord> OnlineNavDataProvider::navaids() const
{
    return m_navaids;
}

QList<NavaidRecord> OnlineNavDataProvider::navaidsInBounds(double minLat, double minLon, double maxLat,
                                                           double maxLon) const
{
    return select(m_navaids, [&](const NavaidRecord& n) { return inBox(n.lat, n.lon, minLat, minLon, maxLat, maxLon); });
}

// An airport's ident also lists the aids that belong to it.
QList<NavaidRecord> OnlineNavDataProvider::searchNavaids(const QString& query) const
{
    // Stored idents are not upper-cased when parsed, so only those already in upper case can
    // match. The airport code must match in full, while the ident needs only the prefix.
    const QString upper = query.toUpper();
    return select(m_navaids, [&](const NavaidRecord& n) { return n.ident.startsWith(upper) || n.airportIcao == upper; });
}

// Both values must match exactly and the first stored match wins. An empty airportIcao is no
// wildcard: it finds only aids stored without an airport.
NavaidRecord OnlineNavDataProvider::findNavaid(const QString& ident, const QString& airportIcao) const
{
    for (const NavaidRecord& n : m_navaids) {
        if (n.ident == ident && n.airportIcao == airportIcao)
            return n;
    }
    return NavaidRecord();
}

NavaidRecord OnlineNavDataProvider::findNavaidNearest(const QString& ident, double lat, double lon,
                                                      const QString& type) const
{
    const NavaidRecord* best = nullptr;
    // Larger than any distance between real coordinates: 180² + 360² is 162000, so the first
    // candidate with valid numbers replaces it.
    double bestDistance = 1e18;
    for (const NavaidRecord& n : m_navaids) {
        if (n.ident != ident || (!type.isEmpty() && n.type != type))
            continue;
        // Squared degrees serve only for ranking, so no root is needed: offsets of 3 and 4 degrees
        // give 25 and beat offsets of 1 and 5, which give 26.
        const double d = (n.lat - lat) * (n.lat - lat) + (n.lon - lon) * (n.lon - lon);
        // The strict comparison keeps the earlier stored aid on a tie, and a NaN distance never
        // wins because the test is then false.
        if (d < bestDistance) {
            bestDistance = d;
            // Points into the member list, which stays unchanged during the loop; the record is
            // copied on return.
            best = &n;
        }
    }
    return best ? *best : NavaidRecord();
}

QList<WaypointRecord> OnlineNavDataProvider::waypoints() const
{
    return m_waypoints;
}

// Several waypoints can share an ident, since merging also tells them apart by position. This
// returns the one stored first; findWaypointNearest chooses by place.
WaypointRecord OnlineNavDataProvider::waypoint(const QString& ident) const
{
    for (const WaypointRecord& w : m_waypoints) {
        if (w.ident == ident)
            return w;
    }
    return WaypointRecord();
}

WaypointRecord OnlineNavDataProvider::findWaypoint(const QString& ident) const
{
    return waypoint(ident);
}

// Ranks as findNavaidNearest does, but without a type filter.
WaypointRecord OnlineNavDataProvider::findWaypointNearest(const QString& ident, double lat, double lon) const
{
    const WaypointRecord* best = nullptr;
    double bestDistance = 1e18;
    for (const WaypointRecord& w : m_waypoints) {
        if (w.ident != ident)
            continue;
        const double d = (w.lat - lat) * (w.lat - lat) + (w.lon - lon) * (w.lon - lon);
        if (d < bestDistance) {
            bestDistance = d;
            best = &w;
        }
    }
    return best ? *best : WaypointRecord();
}

QList<WaypointRecord> OnlineNavDataProvider::waypointsInBounds(double minLat, double minLon, double maxLat,
                                                               double maxLon) const
{
    return select(m_waypoints,
                  [&](const WaypointRecord& w) { return inBox(w.lat, w.lon, minLat, minLon, maxLat, maxLon); });
}

QList<WaypointRecord> OnlineNavDataProvider::searchWaypoints(const QString& query) const
{
    const QString upper = query.toUpper();
    return select(m_waypoints, [&](const WaypointRecord& w) { return w.ident.startsWith(upper); });
}

// An empty type selects every procedure of the airport.
QList<INavDataProvider::Procedure> OnlineNavDataProvider::procedures(const QString& icao, const QString& type) const
{
    return select(m_procedures, [&](const Procedure& p) {
        return p.airportIcao == icao && (type.isEmpty() || p.type == type);
    });
}

QList<INavDataProvider::ProcedureLeg> OnlineNavDataProvider::procedureLegs(const QString& icao,
                                                                           const QString& procName,
                                                                           const QString& procType,
                                                                           const QString& runway) const
{
    // An empty runway takes the legs of all runways under that procedure name and type, so
    // sequence numbers may then repeat in the result.
    QList<ProcedureLeg> result = select(m_procedureLegs, [&](const ProcedureLeg& l) {
        return l.airportIcao == icao && l.procName == procName && l.procType == procType
               && (runway.isEmpty() || l.runway == runway);
    });
    // The stored order is not relied on: legs 30, 10, 20 come out as 10, 20, 30. std::sort
    // promises no order among legs with equal numbers.
    std::sort(result.begin(), result.end(), [](const ProcedureLeg& a, const ProcedureLeg& b) { return a.seq < b.seq; });
    return result;
}

QList<AirwaySegment> OnlineNavDataProvider::airways() const
{
    return m_airways;
}

// A leg is taken when one of its ends lies in the box.
QList<AirwaySegment> OnlineNavDataProvider::airwaysInBounds(double minLat, double minLon, double maxLat,
                                                            double maxLon) const
{
    return select(m_airways, [&](const AirwaySegment& s) {
        return inBox(s.fromLat, s.fromLon, minLat, minLon, maxLat, maxLon)
               || inBox(s.toLat, s.toLon, minLat, minLon, maxLat, maxLon);
    });
}

QList<AirspaceRecord> OnlineNavDataProvider::airspaces() const
{
    return m_airspaces;
}

// Bounding rectangles overlap, edges included; boundary points hold latitude in x.
QList<AirspaceRecord> OnlineNavDataProvider::airspacesInBounds(double minLat, double minLon, double maxLat,
                                                               double maxLon) const
{
    return select(m_airspaces, [&](const AirspaceRecord& a) {
        // Without this exit the starting values below would be compared as they are, and a box
        // covering the whole world would report an airspace that has no points: -90 >= -90 and 90
        // <= 90 both hold.
        if (a.boundary.isEmpty())
            return false;
        // Each limit starts at the opposite extreme, so the first point sets all four.
        double hiLat = -90.0, loLat = 90.0, hiLon = -180.0, loLon = 180.0;
        for (const QPointF& p : a.boundary) {
            hiLat = std::max(hiLat, p.x());
            loLat = std::min(loLat, p.x());
            hiLon = std::max(hiLon, p.y());
            loLon = std::min(loLon, p.y());
        }
        // For latitudes 48 to 50 and longitudes 10 to 12, a box of 49 to 51 and 11 to 13 matches:
        // 50 >= 49, 48 <= 51, 12 >= 11 and 10 <= 13.
        return hiLat >= minLat && loLat <= maxLat && hiLon >= minLon && loLon <= maxLon;
    });
}

// The inner map is keyed by node id, so iterating over it runs in ascending id order.
QMap<int, TaxiwayNode> OnlineNavDataProvider::taxiwayNodes(const QString& icao) const
{
    return m_taxiwayNodes.value(icao);
}

QList<TaxiwayEdge> OnlineNavDataProvider::taxiwayEdges(const QString& icao) const
{
    return m_taxiwayEdges.value(icao);
}

QList<ParkingRecord> OnlineNavDataProvider::parkings(const QString& icao) const
{
    return m_parkings.value(icao);
}

TowerRecord OnlineNavDataProvider::tower(const QString& icao) const
{
    return m_towers.value(icao);
}

QList<FrequencyRecord> OnlineNavDataProvider::frequencies(const QString& icao) const
{
    return m_frequencies.value(icao);
}

// Holds what handleVersion stored last; an answer that lists no versions leaves it as it was.
INavDataProvider::CycleInfo OnlineNavDataProvider::cycleInfo() const
{
    return m_cycle;
}
