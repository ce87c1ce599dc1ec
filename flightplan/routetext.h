#pragma once

#include "flightplan/flightplan.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

class AirwayPathfinder;
class NavDataProvider;

// Route text as pilots type it: fixes and navaids separated by blanks, an airway between two of
// them ("VMB A593 DALIM") standing for the fixes along it from the one to the other, "DCT" for a
// direct leg. Every point comes from the navigation data or the airway graph; a token that is
// neither a known point nor an airway joining its neighbours refuses the whole text, so no point
// is ever put at 0, 0. GUI thread, like the data and the graph it reads.
class RouteText
{
    Q_DECLARE_TR_FUNCTIONS(RouteText)
public:
    struct Result
    {
        bool ok = false;
        QList<FlightWaypoint> waypoints; // en-route waypoints in order; an airway's fixes carry its name
        QString refused;                 // the token that could not be read
        QString error;                   // for the user, naming it
    };

    // Either source may be null: without the graph no airway is known, without the data no point.
    // A text that starts with the ident of `start` (the SID's last fix) starts there: the point
    // is not repeated in the result, and an airway after it leads on from where the SID ends.
    static Result expand(const QString& text, const NavDataProvider* navData, const AirwayPathfinder* airways,
                         const FlightWaypoint* start = nullptr);

    // The text of an en-route part as expand() reads it back: each point by its ident, the fixes
    // between the two ends of a stretch along one airway left to the airway's name. `before` is the
    // point the part starts from (the SID's last fix, or null): an airway that leads from it
    // starts the text with its ident.
    static QString describe(const QList<FlightWaypoint>& enroute, const FlightWaypoint* before);
};
