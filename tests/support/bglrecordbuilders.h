#pragma once

#include "navimport/bglrecords.h"

#include <QString>

// Records as the BGL reader hands them to the database writers, filled with the fields the
// writer tests vary and left at their defaults otherwise.
namespace bglrecord {

BglWaypoint waypoint(const QString& ident, double lat, double lon);

// One entry of an airway at the waypoint self, with its neighbours on the route.
BglAirwaySegment airwaySegment(const QString& name, const QString& self, double lat, double lon, const QString& next,
                               const QString& prev, int routeType);

BglProcedureLeg procedureLeg(const QString& airport, const QString& type, const QString& name, const QString& runway,
                             int seq, const QString& fix);

} // namespace bglrecord
