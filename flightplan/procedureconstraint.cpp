/*
 * Carries a procedure leg's altitude and speed limits onto a waypoint and reads them back as a
 * numeric band or as display text. apply writes the altitude, its rule and the lower limit;
 * altitudeBand and altitudeText interpret those fields together. Under the Between rule, altitude
 * holds the ceiling and altitudeLow the floor.
 */
#include "flightplan/procedureconstraint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace procedureconstraint {

void apply(const INavDataProvider::ProcedureLeg& leg, FlightWaypoint& waypoint)
{
    waypoint.speed = leg.speedLimit > 0 ? leg.speedLimit : 0;
    waypoint.altitudeRule = FlightWaypoint::AtAltitude;
    waypoint.altitudeLow = 0;
    waypoint.altitude = leg.altitude > 0 ? leg.altitude : 0;
    const QString& d = leg.altitudeDescriptor;
    if (d == QLatin1String("+") || d == QLatin1String("H") || d == QLatin1String("J") || d == QLatin1String("V")) {
        waypoint.altitudeRule = FlightWaypoint::AtOrAbove;
    } else if (d == QLatin1String("-") || d == QLatin1String("Y")) {
        waypoint.altitudeRule = FlightWaypoint::AtOrBelow;
    } else if (d == QLatin1String("C")) {
        waypoint.altitudeRule = FlightWaypoint::AtOrAbove;
        // With "C", a leg of 9000 and 6000 becomes at or above 6000; the first altitude is
        // dropped.
        waypoint.altitude = leg.altitude2 > 0 ? leg.altitude2 : 0;
    } else if (d == QLatin1String("B") && leg.altitude2 > 0 && waypoint.altitude > 0) {
        // The first altitude is the ceiling, the second the floor; a window written the other way
        // round is read the same.
        waypoint.altitudeRule = FlightWaypoint::Between;
        // The floor must be taken before altitude is overwritten: for 5000 and 7000, the other
        // order would give 7000 for both.
        waypoint.altitudeLow = std::min(waypoint.altitude, leg.altitude2);
        waypoint.altitude = std::max(waypoint.altitude, leg.altitude2);
    }
    // A rule without an altitude binds nothing, so "+" without a first altitude or "C" without a
    // second falls back to the plain rule.
    if (waypoint.altitude <= 0)
        waypoint.altitudeRule = FlightWaypoint::AtAltitude;
}

bool altitudeBand(const FlightWaypoint& waypoint, double* lowest, double* highest)
{
    const bool procedure = waypoint.type == FlightWaypoint::Sid || waypoint.type == FlightWaypoint::Star
        || waypoint.type == FlightWaypoint::Approach;
    // The type test keeps out cruise altitudes and airport elevations, which share the same field.
    // Waypoints fresh from RoutePlanner::resolveLegs are still Enroute and so give no band.
    if (!procedure || !std::isfinite(waypoint.altitude) || waypoint.altitude <= 0)
        return false;
    const double infinity = std::numeric_limits<double>::infinity();
    switch (waypoint.altitudeRule) {
    case FlightWaypoint::AtOrAbove:
        *lowest = waypoint.altitude;
        *highest = infinity;
        break;
    case FlightWaypoint::AtOrBelow:
        *lowest = -infinity;
        *highest = waypoint.altitude;
        break;
    case FlightWaypoint::Between:
        *lowest = std::min(waypoint.altitudeLow, waypoint.altitude);
        *highest = waypoint.altitude;
        break;
    default:
        *lowest = waypoint.altitude;
        *highest = waypoint.altitude;
        break;
    }
    return true;
}

QString altitudeText(const FlightWaypoint& waypoint)
{
    QString text;
    if (std::isfinite(waypoint.altitude) && waypoint.altitude > 0) {
        // The fraction is cut off, not rounded: 4999.9 shows as 4999.
        const QString feet = QString::number(qint64(waypoint.altitude));
        switch (waypoint.altitudeRule) {
        case FlightWaypoint::AtOrAbove:
            text = QStringLiteral("≥%1 ft").arg(feet);
            break;
        case FlightWaypoint::AtOrBelow:
            text = QStringLiteral("≤%1 ft").arg(feet);
            break;
        case FlightWaypoint::Between:
            text = QStringLiteral("%1–%2 ft").arg(qint64(waypoint.altitudeLow)).arg(feet);
            break;
        default:
            text = QStringLiteral("%1 ft").arg(feet);
            break;
        }
    }
    if (waypoint.speed > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("%1 kt").arg(waypoint.speed);
    return text.isEmpty() ? QStringLiteral("--") : text;
}

} // namespace procedureconstraint
