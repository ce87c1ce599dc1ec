#pragma once

#include <QString>

// One pilot of the online network as handed to the map.
struct OnlineAircraft
{
    double lat = 0.0;
    double lon = 0.0;
    double altitude = 0.0; // feet
    int heading = 0;
    int groundspeed = 0; // knots
    QString callsign;
    QString aircraftType;
};
