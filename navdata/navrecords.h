#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <limits>

// Plain value records in which navigation data travels through the program. Every field starts at
// 0, false or empty (the runway beam width excepted), so a query that finds nothing hands out a
// default record. Positions are decimal degrees, north and east positive; altitudes are feet.

struct AirportRecord
{
    QString icao;
    QString name;
    double lat = 0.0;
    double lon = 0.0;
    int elevation = 0;
    QString city;
    QString country;
    bool hasTower = false;
    int runwayCount = 0;
    QString longestRunway; // display text, "%1 ft"
    bool isHardSurface = false;
    // Map symbol flags; no data source sets them yet.
    bool hasRing = false;
    bool isClosed = false;
    bool isWater = false;
    bool isHeliport = false;
    bool hasTicks = false;
    double longestRunwayHeading = 0.0;
    int longestRunwayLength = 0;
};

// One runway end; the map draws the runway from this threshold along `heading` over `length` feet.
struct RunwayRecord
{
    QString airportIcao;
    QString ident;
    QString reciprocalIdent;
    int length = 0;
    int width = 0; // unit of the source data
    double heading = 0.0;
    double lat = 0.0;
    double lon = 0.0;
    QString surface;
    double ilsFreq = 0.0; // MHz; 0 means no ILS
    QString ilsIdent;
    double ilsCourse = 0.0;
    double ilsWidth = 5.0; // full beam width in degrees
    bool ilsExtraLine = false;
};

struct NavaidRecord
{
    QString ident;
    QString type; // "VOR", "DME", "NDB", "MARKER" ...
    double lat = 0.0;
    double lon = 0.0;
    double freq = 0.0; // unit of the source: MHz for VOR-family aids, kHz for NDBs in most sources
    double rangeNm = 0.0;
    QString airportIcao;
    bool hasDme = false;
    bool isDme = false;
    bool isTacan = false;
    bool isVortac = false;
    double magVar = 0.0; // degrees, west negative
    int markerType = 0;  // 0 outer, 1 middle, 2 inner
};

struct WaypointRecord
{
    QString ident;
    double lat = 0.0;
    double lon = 0.0;
    QString type;
};

struct AirwaySegment
{
    QString name;
    QString level; // "L"/"LOW" or "H"/"HIGH"
    double fromLat = 0.0;
    double fromLon = 0.0;
    double toLat = 0.0;
    double toLon = 0.0;
    int minAltitude = 0;
    int maxAltitude = 0;
    QString direction;
    QString fromIdent;
    QString toIdent;
    double distance = 0.0;
};

struct AirspaceRecord
{
    // A limit its source does not give (stored as NULL): unknown, never shown or used as 0 ft.
    static constexpr int UnknownAlt = std::numeric_limits<int>::min();

    int id = 0;
    QString name;
    QString type;
    int bottomAlt = 0; // feet, or UnknownAlt
    int topAlt = 0;    // feet, or UnknownAlt
    QList<QPointF> boundary; // x = latitude, y = longitude
};

struct ParkingRecord
{
    QString airportIcao;
    QString name;
    QString type;
    double lat = 0.0;
    double lon = 0.0;
    double heading = 0.0;
};

struct FrequencyRecord
{
    QString airportIcao;
    QString type;
    double frequency = 0.0;
    QString name;
};

struct TowerRecord
{
    QString airportIcao;
    double lat = 0.0;
    double lon = 0.0;
    double frequency = 0.0;
    QString name;
};

struct TaxiwayNode
{
    int nodeId = 0;
    double lat = 0.0;
    double lon = 0.0;
    QString nodeType;
    QString nodeName;
};

struct TaxiwayEdge
{
    int fromNodeId = 0;
    int toNodeId = 0;
    QString direction;
    QString restriction;
    QString taxiwayName;
};
