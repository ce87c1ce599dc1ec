#include "flightplan/identresolver.h"

#include "navdata/navdataprovider.h"

namespace identresolver {

Position navaidOrWaypoint(const NavDataProvider* navData, const QString& ident)
{
    Position position;
    if (!navData || ident.isEmpty())
        return position;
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
