/*
 * Fills BGL record structs for tests, each function starting from a default-made struct and
 * copying its arguments into it. Several neighbouring parameters share a type, so swapped
 * arguments still compile: airwaySegment, for one, takes the next ident before the previous one.
 */
#include "support/bglrecordbuilders.h"

namespace bglrecord {

BglWaypoint waypoint(const QString& ident, double lat, double lon)
{
    BglWaypoint w;
    w.ident = ident;
    w.lat = lat;
    w.lon = lon;
    return w;
}

BglAirwaySegment airwaySegment(const QString& name, const QString& self, double lat, double lon, const QString& next,
                               const QString& prev, int routeType)
{
    BglAirwaySegment s;
    s.routeType = routeType;
    s.routeName = name;
    s.waypointIdent = self;
    s.lat = lat;
    s.lon = lon;
    s.nextIdent = next;
    s.prevIdent = prev;
    return s;
}

BglProcedureLeg procedureLeg(const QString& airport, const QString& type, const QString& name, const QString& runway,
                             int seq, const QString& fix)
{
    BglProcedureLeg l;
    l.airportIdent = airport;
    l.procedureType = type;
    l.procedureName = name;
    l.runway = runway;
    l.seq = seq;
    l.fixIdent = fix;
    return l;
}

} // namespace bglrecord
