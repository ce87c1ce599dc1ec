/*
 * Assembles a flight plan's waypoint list from airports, procedure legs and an airway search, and
 * places procedure fixes. The resolve methods turn a named procedure's stored legs into waypoints
 * of the form planRoute takes; planRoute then joins origin, SID, airway part, STAR and destination
 * in flying order and measures the legs last. Navigation data must be set before either step, and
 * planRoute needs the pathfinder as well.
 */
#include "flightplan/routeplanner.h"

#include "core/geo.h"
#include "flightplan/airwaypathfinder.h"
#include "flightplan/procedureconstraint.h"
#include "navdata/navdataprovider.h"

#include <cmath>

namespace {

// The ident is the caller's, not the record's, so the waypoint keeps its name even when the
// airport look-up finds nothing.
FlightWaypoint airportWaypoint(const QString& ident, int type, const AirportRecord& airport)
{
    FlightWaypoint w;
    w.ident = ident;
    w.type = type;
    w.lat = airport.lat;
    w.lon = airport.lon;
    w.altitude = airport.elevation;
    return w;
}

void appendProcedure(QList<FlightWaypoint>& route, const QList<FlightWaypoint>& legs, int type, const QString& name)
{
    // Each leg is copied because its type changes: resolveLegs leaves waypoints as Enroute, and
    // procedureconstraint::altitudeBand recognises a constraint by the SID, STAR or approach type
    // set here.
    for (FlightWaypoint leg : legs) {
        leg.type = type;
        leg.procedure = name;
        route.append(leg);
    }
}

} // namespace

RoutePlanner::RoutePlanner(QObject* parent)
    : QObject(parent)
{
}

void RoutePlanner::setNavData(NavDataProvider* navData)
{
    m_navData = navData;
}

void RoutePlanner::setPathfinder(AirwayPathfinder* pathfinder)
{
    m_pathfinder = pathfinder;
}

double RoutePlanner::distanceNm(double lat1, double lon1, double lat2, double lon2)
{
    return AirwayPathfinder::heuristicDistance(lat1, lon1, lat2, lon2);
}

RoutePlanResult RoutePlanner::planRoute(const QString& originIcao, const QString& destIcao, const QString& sidName,
                                        const QList<FlightWaypoint>& sidLegs, const QString& starName,
                                        const QList<FlightWaypoint>& starLegs, int cruiseAltitude) const
{
    RoutePlanResult result;
    if (!m_navData || !m_pathfinder) {
        result.error = QStringLiteral("No nav data or pathfinder");
        return result;
    }

    const AirportRecord origin = m_navData->airport(originIcao);
    const AirportRecord dest = m_navData->airport(destIcao);
    QList<FlightWaypoint> route;
    route.append(airportWaypoint(originIcao, FlightWaypoint::Origin, origin));
    appendProcedure(route, sidLegs, FlightWaypoint::Sid, sidName);

    // The airway part runs from the last SID fix (or the origin) to the first STAR fix (or the
    // destination). A coordinate of exactly 0 means the position is unknown, so no search is made.
    const QString entryIdent = sidLegs.isEmpty() ? originIcao : sidLegs.last().ident;
    const double entryLat = sidLegs.isEmpty() ? origin.lat : sidLegs.last().lat;
    const double entryLon = sidLegs.isEmpty() ? origin.lon : sidLegs.last().lon;
    const QString exitIdent = starLegs.isEmpty() ? destIcao : starLegs.first().ident;
    const double exitLat = starLegs.isEmpty() ? dest.lat : starLegs.first().lat;
    const double exitLon = starLegs.isEmpty() ? dest.lon : starLegs.first().lon;
    // When the search is skipped or returns no points, the SID's end (or the origin) is followed
    // directly by the STAR's start (or the destination), and planning still succeeds.
    if (!m_pathfinder->isEmpty() && entryLat != 0 && entryLon != 0 && exitLat != 0 && exitLon != 0) {
        const double direct = distanceNm(entryLat, entryLon, exitLat, exitLon);
        QList<AirwayPathfinder::PathPoint> path =
            m_pathfinder->findPath(entryIdent, entryLat, entryLon, exitIdent, exitLat, exitLon, 3 * direct,
                                   cruiseAltitude);
        // A procedure fix within 1 NM of the path's first or last point already stands for it.
        // Both rules look at the path as found; a one-point path is only the first rule's.
        const int n = path.size();
        // The procedure's own copy of the fix is the one kept, as it carries the altitude and
        // speed constraint; keeping both would list the fix twice. Without a SID nothing is
        // dropped here, however close the first point lies to the origin.
        const bool dropFirst = n >= 1 && !sidLegs.isEmpty()
            && distanceNm(path.first().lat, path.first().lon, entryLat, entryLon) < 1.0;
        const bool dropLast = n >= 2 && !starLegs.isEmpty()
            && distanceNm(path.last().lat, path.last().lon, exitLat, exitLon) < 1.0;
        // Dropping the last point requires at least two, so both removals together can empty a
        // two-point path but never act on an empty one.
        if (dropLast)
            path.removeLast();
        if (dropFirst)
            path.removeFirst();
        for (const AirwayPathfinder::PathPoint& p : path) {
            FlightWaypoint w;
            w.ident = p.ident;
            w.type = FlightWaypoint::Enroute;
            w.lat = p.lat;
            w.lon = p.lon;
            w.airway = p.airway;
            w.altitude = cruiseAltitude;
            route.append(w);
        }
    }

    appendProcedure(route, starLegs, FlightWaypoint::Star, starName);
    route.append(airportWaypoint(destIcao, FlightWaypoint::Destination, dest));

    // Runs after all parts are joined, since each leg is measured from whatever precedes it,
    // across the seams between parts too. Legs of 30, 120 and 50 NM give cumulative distances of
    // 30, 150 and 200, and 200 becomes the total. The origin keeps its initial values.
    for (int i = 1; i < route.size(); ++i) {
        const FlightWaypoint& prev = route.at(i - 1);
        FlightWaypoint& w = route[i];
        w.legDistance = distanceNm(prev.lat, prev.lon, w.lat, w.lon);
        w.bearing = geo::bearingDeg(prev.lat, prev.lon, w.lat, w.lon);
        w.cumulativeDistance = prev.cumulativeDistance + w.legDistance;
    }

    result.totalDistance = route.last().cumulativeDistance;
    result.waypoints = route;
    result.success = true;
    return result;
}

bool RoutePlanner::resolveFixCoord(const QString& ident, const QString& fixType1, const QString& fixType2,
                                   const QString& fixType3, double refLat, double refLon, double& outLat,
                                   double& outLon) const
{
    if (!m_navData)
        return false;
    // Returns true so that a look-up can end in "found && set(...)": the outputs are then written
    // just when the record exists.
    const auto set = [&](double lat, double lon) {
        outLat = lat;
        outLon = lon;
        return true;
    };
    // A look-up that names the fix kind ends the search whether or not it finds the fix.
    const auto nearestWaypoint = [&] {
        const WaypointRecord w = m_navData->findWaypointNearest(ident, refLat, refLon);
        return !w.ident.isEmpty() && set(w.lat, w.lon);
    };
    const auto nearestNavaid = [&](const QString& type) {
        const NavaidRecord n = m_navData->findNavaidNearest(ident, refLat, refLon, type);
        return !n.ident.isEmpty() && set(n.lat, n.lon);
    };
    // An airport the data lacks lets the search go on with the next rule.
    const auto airportIfKnown = [&] {
        const AirportRecord a = m_navData->airport(ident);
        return !a.icao.isEmpty() && set(a.lat, a.lon);
    };
    const QString ndb = QStringLiteral("NDB");
    const QString vor = QStringLiteral("VOR");

    // Fix kind words, as the database holds them for procedure legs stored without positions.
    if (fixType1 == QLatin1String("WAYPOINT"))
        return nearestWaypoint();
    if (fixType1 == ndb)
        return nearestNavaid(ndb);
    if (fixType1 == vor)
        return nearestNavaid(vor);
    // An unknown airport falls through; as "AIRPORT" matches none of the codes below, it ends at
    // the nearest waypoint unless fixType3 begins with V.
    if (fixType1 == QLatin1String("AIRPORT") && airportIfKnown())
        return true;
    // A runway fix: the previous fix's position or the airport's.
    if (fixType1 == QLatin1String("RUNWAY"))
        return set(refLat, refLon);

    // ARINC 424 section and subsection codes: D navaid, P airport; B NDB, blank VHF navaid,
    // N terminal NDB, A airport reference point, G runway.
    if (fixType1 == QLatin1String("P") && fixType2 == QLatin1String("N"))
        return nearestNavaid(ndb);
    if (fixType1 == QLatin1String("D") && fixType2 == QLatin1String("B"))
        return nearestNavaid(ndb);
    // Looks at fixType3 alone, so its place matters: D with B is already settled as an NDB, while
    // P with A or G still becomes a VOR when fixType3 begins with V.
    if (fixType3.startsWith(QLatin1Char('V')))
        return nearestNavaid(vor);
    // Matches exactly one blank; an empty subsection code goes on to the waypoint search.
    if (fixType1 == QLatin1String("D") && fixType2 == QLatin1String(" "))
        return nearestNavaid(vor);
    if (fixType1 == QLatin1String("P") && fixType2 == QLatin1String("A") && airportIfKnown())
        return true;
    if (fixType1 == QLatin1String("P") && fixType2 == QLatin1String("G"))
        return set(refLat, refLon);
    return nearestWaypoint();
}

QList<FlightWaypoint> RoutePlanner::resolveSidLegs(const QString& icao, const QString& procName,
                                                   const QString& runway) const
{
    return resolveLegs(icao, procName, QStringLiteral("SID"), runway);
}

QList<FlightWaypoint> RoutePlanner::resolveStarLegs(const QString& icao, const QString& procName,
                                                    const QString& runway) const
{
    return resolveLegs(icao, procName, QStringLiteral("STAR"), runway);
}

QList<FlightWaypoint> RoutePlanner::resolveLegs(const QString& icao, const QString& procName, const QString& type,
                                                const QString& runway) const
{
    QList<FlightWaypoint> result;
    if (!m_navData)
        return result;
    const QList<INavDataProvider::ProcedureLeg> legs = m_navData->procedureLegs(icao, procName, type, runway);
    if (legs.isEmpty())
        return result;
    const AirportRecord airport = m_navData->airport(icao);
    // The reference starts at the airport and moves to each fix placed, so an ident that exists in
    // several places resolves near the procedure's path. A runway fix without a position takes the
    // reference itself: the airport's position on the first leg, the preceding fix's later on.
    double refLat = airport.lat;
    double refLon = airport.lon;
    for (const INavDataProvider::ProcedureLeg& leg : legs) {
        // A leg without a fix adds no waypoint, and its altitude and speed limits go with it.
        if (leg.fixIdent.isEmpty())
            continue;
        double lat = leg.lat;
        double lon = leg.lon;
        // Only a pair of zeros counts as missing: latitude 0 with longitude 10 is used as stored.
        // A fix that cannot be placed is left out and the reference stays where it was.
        if (lat == 0 && lon == 0
            && !resolveFixCoord(leg.fixIdent, leg.fixType1, leg.fixType2, leg.fixType3, refLat, refLon, lat, lon))
            continue;
        FlightWaypoint w;
        w.ident = leg.fixIdent;
        w.type = FlightWaypoint::Enroute;
        w.lat = lat;
        w.lon = lon;
        procedureconstraint::apply(leg, w);
        result.append(w);
        refLat = lat;
        refLon = lon;
    }
    return result;
}
