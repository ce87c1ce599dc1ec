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
    static Result expand(const QString& text, const NavDataProvider* navData, const AirwayPathfinder* airways);
};
