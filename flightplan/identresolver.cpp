/*
 * Finds positions for idents that come without one, and works out what kind of FMS entry each
 * waypoint of a plan becomes. Single lookups ask the provider directly. Work on a whole plan goes
 * through an IdentIndex, built in one pass for just the idents the plan needs, so that it can run
 * on data taken beforehand. As idents repeat around the world, placeUnplaced picks among namesakes
 * by distance to an already placed neighbour, while fmsEntries accepts a record only if it lies
 * where the waypoint does.
 */
#include "flightplan/identresolver.h"

#include "flightplan/flightplanservice.h"
#include "navdata/navdataprovider.h"

#include <QPointF>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace identresolver {

// A navaid wins over a waypoint of the same ident, and the first exact match is taken with no
// regard to distance, so a repeated ident may give a place far from the route. Altitude is not
// filled in here. Callers tell a miss by `found`.
Position navaidOrWaypoint(const NavDataProvider* navData, const QString& ident)
{
    Position position;
    if (!navData || ident.isEmpty())
        return position;
    // The search results are compared again because only an exact, case-sensitive match may count.
    for (const NavaidRecord& navaid : navData->searchNavaids(ident)) {
        if (navaid.ident == ident) {
            position.found = true;
            position.lat = navaid.lat;
            position.lon = navaid.lon;
            return position;
        }
    }
    const WaypointRecord waypoint = navData->waypoint(ident);
    if (!waypoint.ident.isEmpty()) {
        position.found = true;
        position.lat = waypoint.lat;
        position.lon = waypoint.lon;
    }
    return position;
}

// An airport code wins over a navaid or waypoint of the same ident, and only an airport brings an
// altitude, its elevation.
Position airportNavaidOrWaypoint(const NavDataProvider* navData, const QString& ident)
{
    if (!navData || ident.isEmpty())
        return Position();
    const AirportRecord airport = navData->airport(ident);
    if (!airport.icao.isEmpty()) {
        Position position;
        position.found = true;
        position.lat = airport.lat;
        position.lon = airport.lon;
        position.altitude = airport.elevation;
        return position;
    }
    return navaidOrWaypoint(navData, ident);
}

// `found` is not consulted: an ident without a place still becomes a waypoint, with whatever
// coordinates the position holds. A caller that must tell the two apart checks before calling.
FlightWaypoint enrouteWaypoint(const QString& ident, const Position& position)
{
    FlightWaypoint waypoint;
    waypoint.type = FlightWaypoint::Enroute;
    waypoint.ident = ident;
    waypoint.lat = position.lat;
    waypoint.lon = position.lon;
    waypoint.altitude = position.altitude;
    return waypoint;
}

} // namespace identresolver

namespace identresolver {

// onImport calls this before the work moves to the worker thread, so the index can be built there
// without touching the provider. A null provider gives empty lists, and every lookup then misses.
IdentIndex::Source IdentIndex::sourceOf(const NavDataProvider* navData)
{
    Source source;
    if (!navData)
        return source;
    source.airports = navData->airports();
    source.navaids = navData->navaids();
    source.waypoints = navData->waypoints();
    return source;
}

// The first airport of a code is kept, but all navaids and waypoints of an ident are, in source
// order, so that the choice among namesakes can be made later by distance.
IdentIndex::IdentIndex(const Source& source, const QSet<QString>& idents)
{
    for (const AirportRecord& airport : source.airports) {
        if (idents.contains(airport.icao) && !m_airports.contains(airport.icao))
            m_airports.insert(airport.icao, airport);
    }
    for (const NavaidRecord& navaid : source.navaids) {
        if (idents.contains(navaid.ident))
            m_navaids[navaid.ident].append(navaid);
    }
    for (const WaypointRecord& waypoint : source.waypoints) {
        if (idents.contains(waypoint.ident))
            m_waypoints[waypoint.ident].append(waypoint);
    }
}

AirportRecord IdentIndex::airport(const QString& icao) const
{
    // An unknown code gives a default record; callers recognise it by its empty icao.
    return m_airports.value(icao);
}

QList<NavaidRecord> IdentIndex::navaids(const QString& ident) const
{
    return m_navaids.value(ident);
}

QList<WaypointRecord> IdentIndex::waypoints(const QString& ident) const
{
    return m_waypoints.value(ident);
}

namespace {

using Unplaced = flightplanfiles::ReadDetails::Unplaced;

// Within this distance a record stands where the waypoint stands: files keep positions to a
// hundredth of a second or six decimals, navigation data sources differ by a few hundred metres.
constexpr double sameSpotNm = 1.0;

bool isNdb(const NavaidRecord& navaid)
{
    return navaid.type.compare(QLatin1String("NDB"), Qt::CaseInsensitive) == 0;
}

// Navaids that guide en route: VOR, DME and TACAN of any combination, and NDBs; not ILS parts or
// markers.
bool isEnrouteNavaid(const NavaidRecord& navaid)
{
    // The prefix test lets in combined types such as VOR/DME and VORTAC, while DME and TACAN must
    // be the whole type.
    const QString type = navaid.type.toUpper();
    return isNdb(navaid) || type.startsWith(QLatin1String("VOR")) || type == QLatin1String("DME")
        || type == QLatin1String("TACAN");
}

// Altitude stays 0 except for airports, the one kind of record here whose elevation is used.
struct Candidate
{
    bool found = false;
    double lat = 0;
    double lon = 0;
    double altitude = 0;
};

// The first record offered, or a later one nearer to `near`.
template <typename Record>
void takeNearer(Candidate* best, const Record& record, const std::optional<QPointF>& near)
{
    if (!best->found) {
        *best = {true, record.lat, record.lon, 0};
        return;
    }
    if (!near)
        return;
    // The point carries latitude in x and longitude in y, as placeUnplaced fills it; both ends
    // must keep that order.
    const double current = FlightPlanService::distanceNm(near->x(), near->y(), best->lat, best->lon);
    const double offered = FlightPlanService::distanceNm(near->x(), near->y(), record.lat, record.lon);
    // On equal distance the earlier record stays. With `near` at 50N 8E, a record at 51N 8E, about
    // 60 nm off, replaces one at 10N 8E, about 2400 nm off.
    if (offered < current)
        *best = {true, record.lat, record.lon, 0};
}

Candidate navaidOfKind(const IdentIndex& index, const QString& ident, const QString& kind,
                       const std::optional<QPointF>& near)
{
    Candidate best;
    const bool wantNdb = kind.compare(QLatin1String("NDB"), Qt::CaseInsensitive) == 0;
    const bool wantVor = kind.compare(QLatin1String("VOR"), Qt::CaseInsensitive) == 0;
    for (const NavaidRecord& navaid : index.navaids(ident)) {
        if (!isEnrouteNavaid(navaid))
            continue;
        // Asking for VOR means anything en route but an NDB, so a lone DME or TACAN also answers.
        // An empty kind sets neither flag and lets every en-route navaid through.
        if ((wantNdb && !isNdb(navaid)) || (wantVor && isNdb(navaid)))
            continue;
        takeNearer(&best, navaid, near);
    }
    return best;
}

Candidate fixOf(const IdentIndex& index, const QString& ident, const std::optional<QPointF>& near)
{
    Candidate best;
    for (const WaypointRecord& record : index.waypoints(ident))
        takeNearer(&best, record, near);
    return best;
}

// An airport or navaid is sought only among its own kind, so a miss there stays a miss. Any other
// kind is tried as a fix first, then as any en-route navaid.
Candidate place(const IdentIndex& index, const Unplaced& u, const std::optional<QPointF>& near)
{
    if (u.kind.compare(QLatin1String("Airport"), Qt::CaseInsensitive) == 0) {
        const AirportRecord airport = index.airport(u.ident);
        if (airport.icao.isEmpty())
            return Candidate();
        return {true, airport.lat, airport.lon, double(airport.elevation)};
    }
    if (u.kind.compare(QLatin1String("VOR"), Qt::CaseInsensitive) == 0
        || u.kind.compare(QLatin1String("NDB"), Qt::CaseInsensitive) == 0)
        return navaidOfKind(index, u.ident, u.kind, near);
    const Candidate fix = fixOf(index, u.ident, near);
    return fix.found ? fix : navaidOfKind(index, u.ident, QString(), near);
}

} // namespace

// Writes the positions it finds into the plan and returns the entries still without one, in plan
// order.
QList<Unplaced> placeUnplaced(const IdentIndex& index, FlightPlan* plan, const QList<Unplaced>& unplaced)
{
    if (unplaced.isEmpty())
        return unplaced;
    // Indexes in this set have no usable coordinates yet, so the neighbour search must step over
    // them.
    QSet<int> open;
    for (const Unplaced& u : unplaced)
        open.insert(u.index);
    // The placed neighbour nearest in the list, looking back first.
    auto neighbour = [&](int index) -> std::optional<QPointF> {
        // Looking back wins even when a later point is closer in the list: with 4 and 5 open, 5 is
        // measured from 3, not from 6.
        for (int i = index - 1; i >= 0; --i) {
            if (!open.contains(i))
                return QPointF(plan->waypoints.at(i).lat, plan->waypoints.at(i).lon);
        }
        for (int i = index + 1; i < plan->waypoints.size(); ++i) {
            if (!open.contains(i))
                return QPointF(plan->waypoints.at(i).lat, plan->waypoints.at(i).lon);
        }
        return std::nullopt;
    };
    // Airports first: they stand alone under their code and anchor the fixes around them.
    QList<Unplaced> ordered;
    for (const Unplaced& u : unplaced) {
        if (u.kind.compare(QLatin1String("Airport"), Qt::CaseInsensitive) == 0)
            ordered.append(u);
    }
    for (const Unplaced& u : unplaced) {
        if (u.kind.compare(QLatin1String("Airport"), Qt::CaseInsensitive) != 0)
            ordered.append(u);
    }
    QList<Unplaced> left;
    for (const Unplaced& u : ordered) {
        // An index outside the plan is passed over before anything reads the list with it, and it
        // is not returned as left either.
        if (u.index < 0 || u.index >= plan->waypoints.size())
            continue;
        const Candidate found = place(index, u, neighbour(u.index));
        if (!found.found) {
            left.append(u);
            continue;
        }
        FlightWaypoint& wp = plan->waypoints[u.index];
        wp.lat = found.lat;
        wp.lon = found.lon;
        // An altitude of 0 counts as not given; one the file did give is kept over an airport's
        // elevation.
        if (wp.altitude == 0)
            wp.altitude = found.altitude;
        // Once closed, the waypoint anchors those after it: with 0 an airport and 1 and 2 fixes,
        // all open, 1 is measured from 0 and 2 from 1. Had 1 not been found, 2 would fall back to
        // 0.
        open.remove(u.index);
    }
    // Airports were handled first, so the order of the plan has to be restored.
    std::sort(left.begin(), left.end(), [](const Unplaced& a, const Unplaced& b) { return a.index < b.index; });
    return left;
}

// Gives one entry per waypoint, in plan order. The kind is sought as airport, then en-route
// navaid, then fix, and the first match of ident and place decides.
QList<flightplanfiles::FmsEntry> fmsEntries(const NavDataProvider* navData, const FlightPlan& plan)
{
    using flightplanfiles::FmsKind;
    QList<flightplanfiles::FmsEntry> entries;
    entries.reserve(plan.waypoints.size());
    QSet<QString> idents;
    for (const FlightWaypoint& wp : plan.waypoints)
        idents.insert(wp.ident);
    // Airports are looked up one by one; navaids and fixes from one pass over the data.
    IdentIndex::Source source;
    if (navData) {
        source.navaids = navData->navaids();
        source.waypoints = navData->waypoints();
    }
    const IdentIndex index(source, idents);
    for (const FlightWaypoint& wp : plan.waypoints) {
        flightplanfiles::FmsEntry entry;
        const bool end = wp.type == FlightWaypoint::Origin || wp.type == FlightWaypoint::Destination;
        // The ident alone is not enough: a navaid of the same name 300 nm away must not lend its
        // kind to this waypoint. Exactly 1 nm still counts.
        auto here = [&](double lat, double lon) {
            return FlightPlanService::distanceNm(wp.lat, wp.lon, lat, lon) <= sameSpotNm;
        };
        double elevation = 0;
        bool known = false;
        if (navData && !wp.ident.isEmpty()) {
            const AirportRecord airport = navData->airport(wp.ident);
            if (!airport.icao.isEmpty() && here(airport.lat, airport.lon)) {
                entry.kind = FmsKind::Airport;
                elevation = airport.elevation;
                known = true;
            }
            if (!known) {
                for (const NavaidRecord& navaid : index.navaids(wp.ident)) {
                    if (isEnrouteNavaid(navaid) && here(navaid.lat, navaid.lon)) {
                        entry.kind = isNdb(navaid) ? FmsKind::Ndb : FmsKind::Vor;
                        known = true;
                        break;
                    }
                }
            }
            if (!known) {
                for (const WaypointRecord& fix : index.waypoints(wp.ident)) {
                    if (here(fix.lat, fix.lon)) {
                        entry.kind = FmsKind::Fix;
                        known = true;
                        break;
                    }
                }
            }
        }
        if (!known) {
            // The plan's own kinds say what they can: its ends named as its airports are airports;
            // without data its named points are fixes; a point the user set or one the data does
            // not hold is a bare position, which X-Plane takes by its coordinates.
            if (end && (!navData || wp.ident == plan.origin || wp.ident == plan.destination))
                entry.kind = FmsKind::Airport;
            else if (!navData && wp.type != FlightWaypoint::Custom)
                entry.kind = FmsKind::Fix;
            else
                entry.kind = FmsKind::Position;
        }
        const double planned = plan.plannedAltitude(wp);
        // Only an airport without a planned altitude falls back to its elevation: planned 0 at an
        // elevation of 364 gives 364, planned 5000 stays 5000. An airport the data did not confirm
        // has elevation 0 here.
        entry.altitude = planned <= 0 && entry.kind == FmsKind::Airport ? elevation : planned;
        entries.append(entry);
    }
    return entries;
}

} // namespace identresolver
