/*
 * Keeps the one held plan consistent while it is edited in memory. Waypoint operations check their
 * index, change the list and pass to finishWaypointEdit, which refills the leg figures, stamps the
 * time and emits planChanged. The procedure setters get there through replacePart, and points
 * added on the map through insertWaypoint. Runway and altitude edits move no point, so they only
 * stamp and announce. newPlan leaves the airports without positions, and setAirportPositions fills
 * them in later.
 */
#include "flightplan/flightplanservice.h"

#include "core/geo.h"
#include "platform/clock.h"

#include <QIODevice>

#include <cmath>
#include <limits>

FlightPlanService::FlightPlanService(QObject* parent)
    : QObject(parent)
    , m_writer([](QIODevice& device, const QByteArray& bytes) { return device.write(bytes); })
{
    // Queued connections copy signal arguments through the meta-type system, so the type is
    // registered before any planChanged can be emitted.
    qRegisterMetaType<FlightPlan>();
}

void FlightPlanService::clearPlan()
{
    m_plan.clear();
    Q_EMIT planCleared();
}

void FlightPlanService::stampModified()
{
    m_plan.modified = platform::currentDateTime();
}

void FlightPlanService::setRunwayOrigin(const QString& runway)
{
    m_plan.runwayOrigin = runway;
    stampModified();
    Q_EMIT planChanged(m_plan);
}

void FlightPlanService::setRunwayDest(const QString& runway)
{
    m_plan.runwayDest = runway;
    stampModified();
    Q_EMIT planChanged(m_plan);
}

void FlightPlanService::setCruiseAltitude(int feet)
{
    // A box that echoes the plan's own altitude back ends here, so planChanged cannot start a loop
    // of edits. The runway setters have no such check and announce equal values too.
    if (m_plan.cruiseAltitude == feet)
        return;
    m_plan.cruiseAltitude = feet;
    stampModified();
    Q_EMIT planChanged(m_plan);
}

double FlightPlanService::distanceNm(double lat1, double lon1, double lat2, double lon2)
{
    return geo::distanceNm(lat1, lon1, lat2, lon2);
}

double FlightPlanService::bearingDeg(double lat1, double lon1, double lat2, double lon2)
{
    return geo::bearingDeg(lat1, lon1, lat2, lon2);
}

// Runs front to back because each cumulative distance builds on the one before it: legs of 30 and
// 45 NM give 0, 30 and 75.
void FlightPlanService::recalculateDistances()
{
    QList<FlightWaypoint>& wps = m_plan.waypoints;
    for (int i = 0; i < wps.size(); ++i) {
        FlightWaypoint& wp = wps[i];
        if (i == 0) {
            // Nothing leads to the first waypoint. A point moved up from further down still
            // carries the figures of its old leg, so they are cleared.
            wp.legDistance = 0;
            wp.bearing = 0;
            wp.cumulativeDistance = 0;
            continue;
        }
        const FlightWaypoint& prev = wps.at(i - 1);
        wp.legDistance = distanceNm(prev.lat, prev.lon, wp.lat, wp.lon);
        wp.bearing = bearingDeg(prev.lat, prev.lon, wp.lat, wp.lon);
        wp.cumulativeDistance = prev.cumulativeDistance + wp.legDistance;
    }
}

void FlightPlanService::finishWaypointEdit()
{
    // The legs come first: receivers run inside the emit and read the distances from the plan they
    // are handed.
    recalculateDistances();
    stampModified();
    Q_EMIT planChanged(m_plan);
}

void FlightPlanService::updateWaypoint(int index, const FlightWaypoint& waypoint)
{
    if (index < 0 || index >= m_plan.waypoints.size())
        return;
    m_plan.waypoints[index] = waypoint;
    finishWaypointEdit();
}

void FlightPlanService::removeWaypoint(int index)
{
    if (index < 0 || index >= m_plan.waypoints.size())
        return;
    // Removing B from A, B, C leaves C with the figures of the direct leg from A once the edit is
    // finished.
    m_plan.waypoints.removeAt(index);
    finishWaypointEdit();
}

void FlightPlanService::swapWaypoints(int i, int j)
{
    const int count = int(m_plan.waypoints.size());
    // Swapping a point with itself counts as no edit, so it neither stamps nor announces.
    if (i < 0 || j < 0 || i >= count || j >= count || i == j)
        return;
    m_plan.waypoints.swapItemsAt(i, j);
    finishWaypointEdit();
}

void FlightPlanService::insertWaypoint(int index, const FlightWaypoint& waypoint)
{
    if (index < 0 || index > m_plan.waypoints.size())
        return;
    m_plan.waypoints.insert(index, waypoint);
    finishWaypointEdit();
}

void FlightPlanService::addWaypoint(const FlightWaypoint& waypoint)
{
    m_plan.waypoints.append(waypoint);
    finishWaypointEdit();
}

void FlightPlanService::addIntoNearestLeg(const FlightWaypoint& waypoint)
{
    const QList<FlightWaypoint>& wps = m_plan.waypoints;
    const int count = int(wps.size());
    // Gives the procedure a point belongs to, or -1 for none. Two neighbours of the same kind
    // other than -1 enclose a leg that must stay whole.
    auto procedureKind = [](int type) {
        // STAR and approach points are one arrival: a point between them splits it alike.
        if (type == FlightWaypoint::Star || type == FlightWaypoint::Approach)
            return int(FlightWaypoint::Star);
        return type == FlightWaypoint::Sid ? int(FlightWaypoint::Sid) : -1;
    };
    auto distance = [](const FlightWaypoint& a, const FlightWaypoint& b) {
        return distanceNm(a.lat, a.lon, b.lat, b.lon);
    };
    int best = count; // appending, where the plan has no destination to keep last
    double bestAdded = std::numeric_limits<double>::infinity();
    // Appending adds only the stretch from the last point to the new one. With a destination at
    // the end the cost stays infinite, so any leg with a finite detour beats it.
    if (count > 0 && wps.constLast().type != FlightWaypoint::Destination)
        bestAdded = distance(wps.constLast(), waypoint);
    for (int i = 1; i < count; ++i) {
        const FlightWaypoint& from = wps.at(i - 1);
        const FlightWaypoint& to = wps.at(i);
        const int inside = procedureKind(from.type);
        // An en-route point may not go between a STAR and an approach point, but another approach
        // point may.
        if (inside >= 0 && inside == procedureKind(to.type) && inside != procedureKind(waypoint.type))
            continue;
        // The cost is the detour: a 100 NM leg flown as 60 and 50 NM through the point adds 10.
        const double added = distance(from, waypoint) + distance(waypoint, to) - distance(from, to);
        // The first of equal legs wins, so a point on the route's line goes where it lies first.
        if (added < bestAdded) {
            bestAdded = added;
            best = i;
        }
    }
    // A plan holding only its destination also comes here: there is no leg to try, so best drops
    // from 1 to 0.
    if (best == count && count > 0 && wps.constLast().type == FlightWaypoint::Destination)
        best = count - 1; // every leg was inside a procedure: the point still comes before the end
    insertWaypoint(best, waypoint);
}

void FlightPlanService::setEnroute(const QList<FlightWaypoint>& waypoints)
{
    replacePart(Part::Enroute, QString(), waypoints);
}

void FlightPlanService::setSid(const QString& name, const QList<FlightWaypoint>& waypoints)
{
    replacePart(Part::Sid, name, waypoints);
}

void FlightPlanService::setStar(const QString& name, const QList<FlightWaypoint>& waypoints)
{
    replacePart(Part::Star, name, waypoints);
}

void FlightPlanService::setApproach(const QString& name, const QList<FlightWaypoint>& waypoints)
{
    replacePart(Part::Approach, name, waypoints);
}

// The four procedure parts share one pattern: drop the old points of the kind, then insert the new
// ones where that kind belongs: SID after the origin, en-route after the SID, STAR and approach
// before the destination (so the part set last stands nearer to it).
void FlightPlanService::replacePart(Part part, const QString& name, const QList<FlightWaypoint>& waypoints)
{
    QList<FlightWaypoint>& wps = m_plan.waypoints;
    // Returns before the switch, so the procedure name is not stored either.
    if (wps.isEmpty())
        return;

    int kind = FlightWaypoint::Enroute;
    switch (part) {
    case Part::Enroute: break;
    // The name is stored even when the list is empty, so an empty name with an empty list takes
    // the procedure out of the plan.
    case Part::Sid: kind = FlightWaypoint::Sid; m_plan.sid = name; break;
    case Part::Star: kind = FlightWaypoint::Star; m_plan.star = name; break;
    case Part::Approach: kind = FlightWaypoint::Approach; m_plan.approach = name; break;
    }

    // Goes backwards so that a removal shifts only indexes already visited.
    for (int i = int(wps.size()) - 1; i >= 0; --i) {
        if (wps.at(i).type == kind)
            wps.removeAt(i);
    }

    const int count = int(wps.size());
    int start = 0;
    switch (part) {
    case Part::Enroute: {
        int lastSid = -1;
        for (int i = 0; i < count; ++i) {
            if (wps.at(i).type == FlightWaypoint::Sid)
                lastSid = i;
        }
        // Origin, two SID points and destination give lastSid 2 and start 3. Without a SID the
        // points follow the first waypoint, and qMin covers a list that the removal emptied.
        start = qMin(lastSid >= 0 ? lastSid + 1 : 1, count);
        break;
    }
    case Part::Sid:
        start = count >= 1 ? 1 : 0;
        break;
    case Part::Star:
    case Part::Approach:
        start = count > 0 && wps.constLast().type == FlightWaypoint::Destination ? count - 1 : count;
        break;
    }

    for (FlightWaypoint wp : waypoints) {
        // Each point is a copy, so its type can be set whatever the caller filled in, and start++
        // keeps the caller's order.
        wp.type = kind;
        if (part != Part::Enroute)
            wp.procedure = name;
        wps.insert(start++, wp);
    }
    finishWaypointEdit();
}

void FlightPlanService::setAirportPositions(double originLat, double originLon, double destLat, double destLon)
{
    bool moved = false;
    for (FlightWaypoint& wp : m_plan.waypoints) {
        // Only the latitude decides, so an airport on the zero meridian is still placed.
        if (wp.type == FlightWaypoint::Origin && originLat != 0) {
            wp.lat = originLat;
            wp.lon = originLon;
            moved = true;
        } else if (wp.type == FlightWaypoint::Destination && destLat != 0) {
            wp.lat = destLat;
            wp.lon = destLon;
            moved = true;
        }
    }
    if (moved)
        finishWaypointEdit();
}

void FlightPlanService::newPlan(const QString& origin, const QString& destination)
{
    m_plan.clear();
    m_plan.origin = origin;
    m_plan.destination = destination;
    m_plan.created = platform::currentDateTime();
    // Copied rather than read from the clock again, so a fresh plan has two equal times.
    m_plan.modified = m_plan.created;
    if (!origin.isEmpty()) {
        FlightWaypoint wp;
        wp.ident = origin;
        wp.type = FlightWaypoint::Origin;
        m_plan.waypoints.append(wp);
    }
    if (!destination.isEmpty()) {
        FlightWaypoint wp;
        wp.ident = destination;
        wp.type = FlightWaypoint::Destination;
        m_plan.waypoints.append(wp);
    }
    // Emitted directly: without positions there are no legs to work out, and finishWaypointEdit
    // would stamp modified a second time.
    Q_EMIT planChanged(m_plan);
}

void FlightPlanService::setFileWriter(FileWriter writer)
{
    // An empty function is accepted: writePlanFile then writes to the file itself.
    m_writer = std::move(writer);
}
