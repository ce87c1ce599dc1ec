#pragma once

#include <QString>

// One point of the flight-plan route as the map shows it. The kind is "ORIG", "DEST", "SID",
// "STAR", "APP" or "ENR".
struct MapRoutePoint
{
    double lat = 0.0;
    double lon = 0.0;
    QString ident;
    QString type;
};
