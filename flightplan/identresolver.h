#pragma once

#include "flightplan/flightplan.h"
#include "flightplan/flightplanfiles.h"
#include "navdata/navrecords.h"

#include <QHash>
#include <QList>
#include <QSet>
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

// The records of a set of idents, each under its exact ident, gathered in one pass over the
// navigation data's lists: placing or describing thousands of waypoints then costs that one pass,
// not one search of the whole data per waypoint. Once built it reads no provider, so it may be
// built and read on any thread.
class IdentIndex
{
public:
    struct Source
    {
        QList<AirportRecord> airports;
        QList<NavaidRecord> navaids;
        QList<WaypointRecord> waypoints;
    };
    // The provider's lists as they are now, to be read later on another thread. The navaid and
    // waypoint lists share their data with the provider. On the provider's thread; empty without
    // a provider.
    static Source sourceOf(const NavDataProvider* navData);

    IdentIndex(const Source& source, const QSet<QString>& idents);

    // Empty when the index holds none of that ident.
    AirportRecord airport(const QString& icao) const;
    QList<NavaidRecord> navaids(const QString& ident) const;
    QList<WaypointRecord> waypoints(const QString& ident) const;

private:
    QHash<QString, AirportRecord> m_airports;
    QHash<QString, QList<NavaidRecord>> m_navaids;
    QHash<QString, QList<WaypointRecord>> m_waypoints;
};

// Places the waypoints a file left without a position by what the index holds of their exact
// ident and kind: an airport by its ICAO code, a VOR or an NDB among the navaids of that ident,
// any other fix among the waypoints, then the navaids. Where an ident stands at several places,
// the one nearest to the placed waypoint before it (else after it) is taken: a route's
// neighbours lie close together, and the navigation records carry no region to tell them apart.
// Returns what is still unplaced. Any thread.
QList<flightplanfiles::ReadDetails::Unplaced> placeUnplaced(const IdentIndex& index, FlightPlan* plan,
                                                            const QList<flightplanfiles::ReadDetails::Unplaced>& unplaced);

// Each waypoint's X-Plane entry type and altitude as the plan or the navigation data know them: an
// airport, VOR or NDB standing where the waypoint stands gives its kind, a named fix there gives
// a fix, anything else is a bare position (the plan's airport ends stay airports without data).
// The altitude is the waypoint's own; without one, an airport's elevation and, for an en-route
// waypoint, the plan's cruise altitude.
QList<flightplanfiles::FmsEntry> fmsEntries(const NavDataProvider* navData, const FlightPlan& plan);

} // namespace identresolver
