#pragma once

#include "flightplan/flightplan.h"
#include "navdata/inavdataprovider.h"

// A procedure leg's published constraint on the waypoint it becomes, and the text a plan row
// shows for it. Kept in one place so the page, the route planner, the files and the profile
// read a leg's altitude the same way.
namespace procedureconstraint {

// Sets the waypoint's altitude, altitude rule, lower limit and speed from the leg. ARINC 424's
// altitude description decides which of the leg's two altitudes is the one the aircraft flies
// (the second only for "C", at or above the second altitude) and how it binds.
void apply(const INavDataProvider::ProcedureLeg& leg, FlightWaypoint& waypoint);

// The altitudes the waypoint's procedure constraint allows, feet, as lowest and highest (a side
// without a limit is infinite). False, with both untouched, for a waypoint that is no SID, STAR
// or approach leg or has no altitude: its altitude is no constraint.
bool altitudeBand(const FlightWaypoint& waypoint, double* lowest, double* highest);

// "4000 ft", "≥4000 ft", "≤4000 ft" or "5000–7000 ft", followed by " 210 kt" with a speed
// limit; "--" when the waypoint has neither.
QString altitudeText(const FlightWaypoint& waypoint);

} // namespace procedureconstraint
