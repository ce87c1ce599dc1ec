#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// One waypoint of a flight plan. A waypoint made without further settings is an en-route point
// with every other field zero or empty.
struct FlightWaypoint
{
    // The kinds of waypoint; the numbers travel through the page, the map and the files.
    enum Kind {
        Origin = 0,
        Destination = 1,
        Enroute = 2,
        Sid = 3,
        Star = 4,
        Approach = 5,
        Custom = 6
    };

    // How `altitude` binds when it comes from a procedure's published constraint.
    enum AltitudeRule { AtAltitude = 0, AtOrAbove = 1, AtOrBelow = 2, Between = 3 };

    QString ident;
    int type = Enroute;
    double lat = 0;          // degrees, north positive
    double lon = 0;          // degrees, east positive
    double altitude = 0;     // feet; 0 for none (Between: the upper limit)
    int speed = 0;           // knots; 0 for none
    int altitudeRule = AtAltitude;
    double altitudeLow = 0;  // feet: the lower limit of a Between window
    double legDistance = 0;  // NM from the previous waypoint (computed)
    double bearing = 0;      // initial true course from the previous waypoint, [0, 360) (computed)
    double cumulativeDistance = 0; // NM from the first waypoint (computed)
    QString airway;          // airway of the leg that ends here
    QString procedure;       // SID, STAR or approach this waypoint belongs to
    QString remarks;

    // "ORIG", "DEST", "ENR", "SID", "STAR", "APP", "CUSTOM"; empty for an unknown kind.
    static QString kindText(int type);
};

// The one flight plan of the program, a plain value. The estimates take the cruise speed as the
// ground speed.
struct FlightPlan
{
    QString name;
    QString origin;
    QString destination;
    QString runwayOrigin;
    QString runwayDest;
    QString sid;
    QString star;
    QString approach;
    QList<FlightWaypoint> waypoints;
    QString aircraftType;
    int cruiseAltitude = 35000; // feet
    int cruiseSpeed = 450;      // knots
    QDateTime created;
    QDateTime modified;

    // The cumulative distance of the last waypoint, NM; 0 without waypoints.
    double totalDistance() const;
    // Minutes en route plus a fixed 15-minute allowance; 0 when the speed is 0 or less.
    int estimatedTime() const;
    // Kilograms at a fixed 33.3 kg per minute of the estimated time; 0 when the speed is 0 or less.
    int estimatedFuel() const;
    // The altitude a waypoint is flown at as the plan alone says it, feet: its own altitude, else
    // the cruise altitude for an en-route point; 0 where the plan says nothing. The page shows it
    // and the files write it, so the two never differ.
    double plannedAltitude(const FlightWaypoint& waypoint) const;
    // Empties the names, airports, runways, procedures and waypoints; the aircraft, cruise values
    // and time stamps stay.
    void clear();
};

Q_DECLARE_METATYPE(FlightPlan)
