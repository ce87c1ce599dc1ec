#pragma once

#include <QString>

// What the map draws of one agent's aircraft: a radar target. Built by the map page from the
// agent server's records; a default one is all zero, false and empty.
struct RemoteAircraftDisplay
{
    QString agentId;
    QString callsign;
    double lat = 0.0;           // degrees
    double lon = 0.0;           // degrees
    double altitude = 0.0;      // feet
    double heading = 0.0;       // degrees
    double groundSpeed = 0.0;   // knots
    double verticalSpeed = 0.0; // as the agent reports it; carried, not drawn
    bool isLocal = false;
    bool highlightYellow = false;
    bool highlightRed = false;
};
