#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One snapshot of the user's aircraft in the program's own units; every back-end converts its
// simulator's values into these when it fills its copy. Fields a back-end has no source for keep
// their defaults: zero, false, empty, and 1 g.
struct AircraftData
{
    double latitude = 0;            // degrees, north positive
    double longitude = 0;           // degrees, east positive
    double altitude = 0;            // true altitude, ft MSL
    double indicatedAltitude = 0;   // ft
    double altitudeAgl = 0;         // ft above ground
    double heading = 0;             // magnetic, degrees
    double headingTrue = 0;         // degrees
    double track = 0;               // degrees
    double ias = 0;                 // kt
    double tas = 0;                 // kt
    double groundSpeed = 0;         // kt
    double verticalSpeed = 0;       // ft/min
    double mach = 0;
    double pitch = 0;               // degrees
    double bank = 0;                // degrees
    bool onGround = false;
    int engineType = 0;
    int engineCount = 0;            // 0 to 4
    double throttle[4] = {0, 0, 0, 0};  // 0 to 1
    QString icaoType;
    QString registration;
    QString aircraftModel;
    QString callsign;
    bool gearDown = false;
    int flaps = 0;                  // handle position, percent
    double spoiler = 0;             // 0 to 1
    int parkingBrake = 0;           // 0 released, 100 set
    double engineN1[4] = {0, 0, 0, 0};   // percent
    double engineN2[4] = {0, 0, 0, 0};   // percent
    double egt[4] = {0, 0, 0, 0};        // °C
    double rpm[4] = {0, 0, 0, 0};
    double fuelFlow[4] = {0, 0, 0, 0};   // kg/h
    bool engineRunning[4] = {false, false, false, false};
    bool engineFire[4] = {false, false, false, false};
    double elevatorTrim = 0;        // the simulator's own scale
    double rudderTrim = 0;
    double aileronTrim = 0;
    double nav1 = 0;                // MHz
    double nav1Standby = 0;
    double nav2 = 0;
    double nav2Standby = 0;
    double com1 = 0;
    double com1Standby = 0;
    double com2 = 0;
    double com2Standby = 0;
    double adf = 0;                 // kHz
    double transponder = 0;         // code
    int transponderMode = 0;
    bool apMaster = false;
    bool apHeadingHold = false;
    bool apAltitudeHold = false;
    bool apVerticalSpeedHold = false;
    bool apSpeedHold = false;
    bool apVnav = false;
    bool apLnav = false;
    bool apApproach = false;
    bool apNav = false;
    double apAltitude = 0;          // ft
    double apHeading = 0;           // degrees
    double apSpeed = 0;             // kt
    double apVerticalSpeed = 0;     // ft/min
    double fuelTotal = 0;           // kg
    double fuelLeft = 0;            // kg
    double fuelRight = 0;           // kg
    double totalWeight = 0;         // kg
    double cg = 0;                  // percent MAC
    double cdi = 0;                 // NAV1 localizer deviation, simulator scale
    double gsi = 0;                 // NAV1 glideslope deviation, simulator scale
    double gForce = 1.0;            // g
    double temperature = 0;         // °C
    double windDirection = 0;       // degrees
    double windSpeed = 0;           // kt
    double visibility = 0;          // m
    double seaLevelPressure = 0;    // mbar
    double altimeterSetting = 0;    // mbar
};

bool operator==(const AircraftData& a, const AircraftData& b);
inline bool operator!=(const AircraftData& a, const AircraftData& b)
{
    return !(a == b);
}

// AI traffic; nothing fills it yet, but the signal that carries it is part of every back-end.
struct AiAircraft
{
    quint32 objectId = 0;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;    // ft
    double heading = 0;     // degrees
    double groundSpeed = 0; // kt
    QString callsign;
    QString icaoType;
    QString airline;
};

Q_DECLARE_METATYPE(AircraftData)
Q_DECLARE_METATYPE(AiAircraft)
