#pragma once

#include "flightplan/flightplan.h"

#include <QString>

class NavDataProvider;

// Finds where a typed or imported ident lies. The navaid search also matches idents that only
// begin with the text, so a navaid counts only when its ident is exactly the text; otherwise the
// waypoint of that ident follows. Without navigation data, or for an ident nobody knows, nothing
// is found.
namespace identresolver {

struct Position
{
    bool found = false;
    double lat = 0;
    double lon = 0;
    double altitude = 0; // feet; an airport's elevation, else 0
};

// Airport (by ICAO), then navaid, then waypoint.
Position airportNavaidOrWaypoint(const NavDataProvider* navData, const QString& ident);
// Navaid, then waypoint.
Position navaidOrWaypoint(const NavDataProvider* navData, const QString& ident);

// An en-route waypoint of the ident at the position found (0, 0 when nothing was).
FlightWaypoint enrouteWaypoint(const QString& ident, const Position& position);

} // namespace identresolver
