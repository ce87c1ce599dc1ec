#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One row of the flight-record database: one aircraft at one instant. Not the flight tracker's
// track record; the two are kept apart on purpose.
struct FlightRecordEntry
{
    qint64 id = 0;
    qint64 timestamp = 0;           // ms since the epoch
    QString agentId;                // the agent's id, or "self" for this machine's aircraft
    QString callsign;
    double lat = 0;                 // degrees
    double lon = 0;                 // degrees
    double alt = 0;                 // ft
    double heading = 0;             // degrees
    double groundSpeed = 0;         // kt
    double verticalSpeed = 0;       // ft/min
    double pitch = 0;               // degrees
    double roll = 0;                // degrees
    bool onGround = false;
    bool paused = false;
    double fuelTotalKg = 0;         // kg
    double locDeviation = 0;
    double gsDeviation = 0;
    QString failures;               // active failure ids joined with ","
};

Q_DECLARE_METATYPE(FlightRecordEntry)
