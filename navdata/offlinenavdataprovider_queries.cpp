/*
 * Answers the read queries of the offline provider from the content behind m_data. Methods that
 * read it hold m_lock for reading until their result is built, so a writer on that lock waits for
 * them. Lookups by ICAO use keyed containers, most area queries use the index kept beside the
 * records, and searches by ident or text scan the records. A lookup for a single record reports a
 * miss as a default-constructed record, so callers have to test a field of the result.
 */
#include "navdata/offlinenavdataprovider.h"

#include "navdata/offlinenavdatacontent.h"

#include <type_traits>

namespace {

// Copies of the records that pass the test, in container order (ICAO order for maps).
template <typename Container, typename Test>
auto selectRecords(const Container& records, Test test)
{
    // Dereferencing a QMap iterator gives the value without its key, so the same code serves the
    // airport map and the plain lists. decay_t strips the const reference, which a QList could not
    // hold.
    QList<std::decay_t<decltype(*records.cbegin())>> result;
    for (const auto& r : records) {
        if (test(r))
            result.append(r);
    }
    return result;
}

// Squared distance in degrees, without scaling the longitude or wrapping at ±180°; the first of
// equally near candidates wins.
template <typename Record, typename Match>
Record nearest(const QList<Record>& records, double lat, double lon, Match matches)
{
    Record best;
    // Larger than any squared distance between real coordinates, at most 180² + 360² = 162000, so
    // the first match is taken however far away it is.
    double bestScore = 1e18;
    for (const Record& r : records) {
        if (!matches(r))
            continue;
        const double dLat = r.lat - lat;
        const double dLon = r.lon - lon;
        // From 31.0, 121.0 a record at 31.5, 122.0 scores 0.25 + 1.0 = 1.25 and one at 31.3, 121.0
        // scores 0.09, so the second wins. Squaring keeps the order of distances, so no root is
        // needed.
        const double score = dLat * dLat + dLon * dLon;
        if (score < bestScore) {
            bestScore = score;
            best = r;
        }
    }
    return best;
}

} // namespace

QList<AirportRecord> OfflineNavDataProvider::airports() const
{
    QReadLocker locker(&m_lock);
    return m_data->airports.values();
}

AirportRecord OfflineNavDataProvider::airport(const QString& icao) const
{
    QReadLocker locker(&m_lock);
    // value() does not insert an unknown key, which suits a lock shared with other readers. The
    // ICAO must match exactly, case included.
    return m_data->airports.value(icao);
}

QList<AirportRecord> OfflineNavDataProvider::searchAirports(const QString& query) const
{
    QReadLocker locker(&m_lock);
    // The ICAO test is case-sensitive, so the query is raised to upper case: "zs" becomes "ZS" and
    // finds ZSPD. Name and city take the query as typed and ignore case. An empty query passes the
    // prefix test and lists the airports.
    const QString upper = query.toUpper();
    return selectRecords(m_data->airports, [&](const AirportRecord& a) {
        return a.icao.startsWith(upper) || a.name.contains(query, Qt::CaseInsensitive)
            || a.city.contains(query, Qt::CaseInsensitive);
    });
}

QList<AirportRecord> OfflineNavDataProvider::airportsInBounds(double minLat, double minLon, double maxLat,
                                                              double maxLon) const
{
    QReadLocker locker(&m_lock);
    return m_data->index.airportsInBox(minLat, minLon, maxLat, maxLon);
}

QList<RunwayRecord> OfflineNavDataProvider::runways(const QString& icao) const
{
    QReadLocker locker(&m_lock);
    return m_data->runways.value(icao);
}

QList<NavaidRecord> OfflineNavDataProvider::navaids() const
{
    QReadLocker locker(&m_lock);
    // QList shares its data until one side writes, so handing out the whole list is cheap, and a
    // later change to the stored list detaches from the caller's.
    return m_data->navaids;
}

QList<NavaidRecord> OfflineNavDataProvider::navaidsInBounds(double minLat, double minLon, double maxLat,
                                                            double maxLon) const
{
    QReadLocker locker(&m_lock);
    return m_data->index.navaidsInBox(minLat, minLon, maxLat, maxLon);
}

QList<NavaidRecord> OfflineNavDataProvider::searchNavaids(const QString& query) const
{
    QReadLocker locker(&m_lock);
    const QString upper = query.toUpper();
    // A full airport code also finds the navaids assigned to it: with the sample data, "zspd"
    // gives SHA and SH through airportIcao, and "sh" gives the same two through the ident prefix.
    return selectRecords(m_data->navaids,
                         [&](const NavaidRecord& n) { return n.ident.startsWith(upper) || n.airportIcao == upper; });
}

NavaidRecord OfflineNavDataProvider::findNavaid(const QString& ident, const QString& airportIcao) const
{
    QReadLocker locker(&m_lock);
    for (const NavaidRecord& n : m_data->navaids) {
        if (n.ident == ident && n.airportIcao == airportIcao)
            return n;
    }
    return NavaidRecord();
}

NavaidRecord OfflineNavDataProvider::findNavaidNearest(const QString& ident, double lat, double lon,
                                                       const QString& type) const
{
    QReadLocker locker(&m_lock);
    // An empty type lets navaids of different types compete on distance alone.
    return nearest(m_data->navaids, lat, lon, [&](const NavaidRecord& n) {
        return n.ident == ident && (type.isEmpty() || n.type == type);
    });
}

QList<WaypointRecord> OfflineNavDataProvider::waypoints() const
{
    QReadLocker locker(&m_lock);
    return m_data->waypoints;
}

// Where several waypoints share an ident, the first one stored is returned; findWaypointNearest()
// chooses between them by position.
WaypointRecord OfflineNavDataProvider::waypoint(const QString& ident) const
{
    QReadLocker locker(&m_lock);
    for (const WaypointRecord& w : m_data->waypoints) {
        if (w.ident == ident)
            return w;
    }
    return WaypointRecord();
}

WaypointRecord OfflineNavDataProvider::findWaypoint(const QString& ident) const
{
    // No lock is taken here because waypoint() takes it; a nested read lock on one thread can
    // deadlock with a waiting writer unless the lock is recursive.
    return waypoint(ident);
}

WaypointRecord OfflineNavDataProvider::findWaypointNearest(const QString& ident, double lat, double lon) const
{
    QReadLocker locker(&m_lock);
    return nearest(m_data->waypoints, lat, lon, [&](const WaypointRecord& w) { return w.ident == ident; });
}

QList<WaypointRecord> OfflineNavDataProvider::waypointsInBounds(double minLat, double minLon, double maxLat,
                                                                double maxLon) const
{
    QReadLocker locker(&m_lock);
    return m_data->index.waypointsInBox(minLat, minLon, maxLat, maxLon);
}

QList<WaypointRecord> OfflineNavDataProvider::searchWaypoints(const QString& query) const
{
    QReadLocker locker(&m_lock);
    const QString upper = query.toUpper();
    return selectRecords(m_data->waypoints, [&](const WaypointRecord& w) { return w.ident.startsWith(upper); });
}

QList<INavDataProvider::Procedure> OfflineNavDataProvider::procedures(const QString& icao, const QString& type) const
{
    QReadLocker locker(&m_lock);
    return selectRecords(m_data->procedures, [&](const Procedure& p) {
        return p.airportIcao == icao && (type.isEmpty() || p.type == type);
    });
}

QList<AirwaySegment> OfflineNavDataProvider::airways() const
{
    QReadLocker locker(&m_lock);
    return m_data->airways;
}

// A segment counts when one of its ends or its midpoint lies in the box.
QList<AirwaySegment> OfflineNavDataProvider::airwaysInBounds(double minLat, double minLon, double maxLat,
                                                             double maxLon) const
{
    QReadLocker locker(&m_lock);
    return m_data->index.airwaysInBox(minLat, minLon, maxLat, maxLon);
}

QList<AirspaceRecord> OfflineNavDataProvider::airspaces() const
{
    QReadLocker locker(&m_lock);
    return m_data->airspaces;
}

// An airspace counts when the box overlaps the extent of its polygon, edges included.
QList<AirspaceRecord> OfflineNavDataProvider::airspacesInBounds(double minLat, double minLon, double maxLat,
                                                                double maxLon) const
{
    QReadLocker locker(&m_lock);
    return selectRecords(m_data->airspaces, [=](const AirspaceRecord& a) {
        // Without this exit the start values below would decide, and a box over the whole globe,
        // -90 to 90 and -180 to 180, would count an airspace that has no outline.
        if (a.boundary.isEmpty())
            return false;
        // Each limit starts at the opposite end of its range, so the first point sets it. Boundary
        // points carry latitude in x and longitude in y.
        double north = -90.0, south = 90.0, east = -180.0, west = 180.0;
        for (const QPointF& p : a.boundary) {
            north = qMax(north, p.x());
            south = qMin(south, p.x());
            east = qMax(east, p.y());
            west = qMin(west, p.y());
        }
        // The sample Shanghai TMA spans 30.7 to 31.5 and 121.0 to 122.2. A box from 31.5 to 32.0
        // and 121.5 to 122.0 touches its north edge and counts; the same box starting at 31.6 does
        // not.
        return minLat <= north && maxLat >= south && minLon <= east && maxLon >= west;
    });
}

QMap<int, TaxiwayNode> OfflineNavDataProvider::taxiwayNodes(const QString& icao) const
{
    QReadLocker locker(&m_lock);
    return m_data->taxiwayNodes.value(icao);
}

QList<TaxiwayEdge> OfflineNavDataProvider::taxiwayEdges(const QString& icao) const
{
    QReadLocker locker(&m_lock);
    return m_data->taxiwayEdges.value(icao);
}

QList<ParkingRecord> OfflineNavDataProvider::parkings(const QString& icao) const
{
    QReadLocker locker(&m_lock);
    return m_data->parkings.value(icao);
}

TowerRecord OfflineNavDataProvider::tower(const QString& icao) const
{
    QReadLocker locker(&m_lock);
    return m_data->towers.value(icao);
}

QList<FrequencyRecord> OfflineNavDataProvider::frequencies(const QString& icao) const
{
    QReadLocker locker(&m_lock);
    return m_data->frequencies.value(icao);
}

INavDataProvider::CycleInfo OfflineNavDataProvider::cycleInfo() const
{
    QReadLocker locker(&m_lock);
    return m_data->cycle;
}

INavDataProvider::Status OfflineNavDataProvider::status() const
{
    // A fixed answer that reads nothing from m_data, so it needs no lock and also holds for empty
    // content.
    return Connected;
}

QString OfflineNavDataProvider::statusMessage() const
{
    return tr("离线数据库");
}

QList<const AirportRecord*> OfflineNavDataProvider::airportsInBoundsFast(double minLat, double minLon,
                                                                         double maxLat, double maxLon) const
{
    QReadLocker locker(&m_lock);
    return m_data->index.queryAirports(minLat, minLon, maxLat, maxLon);
}

QList<const NavaidRecord*> OfflineNavDataProvider::navaidsInBoundsFast(double minLat, double minLon, double maxLat,
                                                                       double maxLon) const
{
    QReadLocker locker(&m_lock);
    return m_data->index.queryNavaids(minLat, minLon, maxLat, maxLon);
}

QList<const WaypointRecord*> OfflineNavDataProvider::waypointsInBoundsFast(double minLat, double minLon,
                                                                           double maxLat, double maxLon) const
{
    QReadLocker locker(&m_lock);
    return m_data->index.queryWaypoints(minLat, minLon, maxLat, maxLon);
}
