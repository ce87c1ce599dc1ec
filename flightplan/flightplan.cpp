/*
 * Works out a plan's figures afresh on each call: distance feeds time and time feeds fuel, so a
 * change to one moves those after it.
 */
#include "flightplan/flightplan.h"

#include "flightplan/flightplanfiles.h"

#include <cmath>

QString FlightWaypoint::kindText(int type)
{
    switch (type) {
    case Origin: return QStringLiteral("ORIG");
    case Destination: return QStringLiteral("DEST");
    case Enroute: return QStringLiteral("ENR");
    case Sid: return QStringLiteral("SID");
    case Star: return QStringLiteral("STAR");
    case Approach: return QStringLiteral("APP");
    case Custom: return QStringLiteral("CUSTOM");
    default: break;
    }
    return QString();
}

double FlightPlan::totalDistance() const
{
    // Reads the stored running sum, so the waypoints' computed fields must be current.
    return waypoints.isEmpty() ? 0.0 : waypoints.constLast().cumulativeDistance;
}

int FlightPlan::estimatedTime() const
{
    if (cruiseSpeed <= 0)
        return 0;
    // 450 NM at 450 knots gives 60 + 15 = 75; a non-finite or int-overflowing result gives 0.
    return flightplanfiles::truncatedOrZero(totalDistance() / cruiseSpeed * 60.0 + 15.0);
}

int FlightPlan::estimatedFuel() const
{
    if (cruiseSpeed <= 0)
        return 0;
    // Starts from whole minutes: 75 gives 2497.5, cut to 2497.
    return flightplanfiles::truncatedOrZero(estimatedTime() * 33.3);
}

double FlightPlan::plannedAltitude(const FlightWaypoint& waypoint) const
{
    // NaN, infinite, zero and negative altitudes count as unset.
    if (std::isfinite(waypoint.altitude) && waypoint.altitude > 0)
        return waypoint.altitude;
    return waypoint.type == FlightWaypoint::Enroute ? cruiseAltitude : 0;
}

void FlightPlan::clear()
{
    name.clear();
    origin.clear();
    destination.clear();
    runwayOrigin.clear();
    runwayDest.clear();
    sid.clear();
    star.clear();
    approach.clear();
    // With a positive cruise speed kept, estimatedTime() now gives 15, not 0.
    waypoints.clear();
}
