#pragma once

#include <QList>
#include <QPointF>
#include <QString>

// Plain value records that BglReader fills from BGL scenery files. Positions are decimal degrees
// (latitude north-positive, longitude east-positive); every unit conversion happens in the reader,
// so the database writers copy these fields as they are.

// The section types the reader parses; every other type is only recorded.
enum BglSectionType : quint32 {
    BglAirportSection = 0x03,
    BglVorIlsSection = 0x13,
    BglNdbSection = 0x17,
    BglMarkerSection = 0x18,
    BglBoundarySection = 0x20,
    BglWaypointSection = 0x22,
};

// An ILS, either embedded in a runway or read from the VOR/ILS section.
struct BglIls
{
    QString ident;
    QString region;
    double frequency = 0.0; // MHz
    double lat = 0.0;
    double lon = 0.0;
    double range = 0.0;
    double magVar = 0.0; // only the VOR/ILS section carries it
    bool valid = false;
};

struct BglRunway
{
    QString primaryIdent;   // e.g. "9L", "27"
    QString secondaryIdent;
    int lengthFt = 0;
    int widthFt = 0;
    double heading = 0.0; // primary direction, degrees true
    double primaryLat = 0.0;
    double primaryLon = 0.0;
    double secondaryLat = 0.0;
    double secondaryLon = 0.0;
    int surface = 0;
    BglIls ils;
};

struct BglComFreq
{
    int type = 0;
    double frequency = 0.0;
    QString name;
};

struct BglParking
{
    QString name;
    int type = 0;
    double lat = 0.0;
    double lon = 0.0;
    double heading = 0.0;
};

struct BglTaxiPoint
{
    int index = 0; // position in the airport's taxiPoints
    int type = 0;
    double lat = 0.0;
    double lon = 0.0;
};

struct BglTaxiPath
{
    int startIndex = 0; // refer to BglTaxiPoint::index
    int endIndex = 0;
    int type = 0;
    double width = 0.0;
    int nameIndex = 0; // refers to BglTaxiName::index
};

struct BglTaxiName
{
    int index = 0; // position in the airport's taxiNames
    QString name;
};

struct BglStart
{
    int number = 0;
    double lat = 0.0;
    double lon = 0.0;
    double heading = 0.0;
};

struct BglAirport
{
    QString ident;
    QString name;
    double lat = 0.0;
    double lon = 0.0;
    int elevationFt = 0;
    bool hasTower = false;
    QList<BglRunway> runways;
    QList<BglComFreq> comFrequencies;
    QList<BglParking> parkings;
    QList<BglTaxiPath> taxiPaths;
    QList<BglTaxiPoint> taxiPoints;
    QList<BglTaxiName> taxiNames;
    QList<BglStart> starts;
    double towerLat = 0.0;
    double towerLon = 0.0;
    double towerAltM = 0.0;
};

struct BglVor
{
    QString ident;
    double lat = 0.0;
    double lon = 0.0;
    double frequency = 0.0; // MHz
    double range = 0.0;
    double magVar = 0.0;
    int flags = 0;
};

struct BglNdb
{
    QString ident;
    QString region;
    double lat = 0.0;
    double lon = 0.0;
    double frequency = 0.0; // kHz
    double range = 0.0;
    int type = 0;
};

struct BglMarker
{
    double lat = 0.0;
    double lon = 0.0;
    int type = 0;
};

struct BglWaypoint
{
    QString ident;
    QString region;
    double lat = 0.0;
    double lon = 0.0;
    int type = 0;
};

// One airway route entry carried by a waypoint record.
struct BglAirwaySegment
{
    int routeType = 0;
    QString routeName;
    int nextType = 0;
    QString nextIdent;
    QString nextRegion;
    quint32 nextAltitude = 0; // kept as stored
    int prevType = 0;
    QString prevIdent;
    QString prevRegion;
    quint32 prevAltitude = 0;
    QString waypointIdent;
    double lat = 0.0;
    double lon = 0.0;
};

struct BglBoundary
{
    int type = 0;
    double bottomAltFt = 0.0;
    double topAltFt = 0.0;
    QList<QList<QPointF>> rings; // x = latitude, y = longitude
};

struct BglProcedure
{
    QString airportIdent;
    QString name;
    QString type;      // "SID", "STAR", or "A_"/"D_" + approach type name
    quint8 suffix = 0; // 'D' for a SID, 'A' for a STAR, the approach's own suffix byte
};

struct BglProcedureLeg
{
    QString airportIdent;
    QString procedureName;
    QString procedureType;
    QString runway;
    QString transition;
    int seq = 0;
    QString fixIdent;
    QString fixRegion;
    int fixType = 0;
    int legType = 0; // index into legTypeNames
    float course = 0.0f;
    float distanceOrTime = 0.0f;
    float altitude1 = 0.0f;
    float altitude2 = 0.0f;
    float speedLimit = 0.0f;
    int altitudeDescriptor = 0;
    int turnDirection = 0;
    bool flyover = false;
};

// Leg type codes of the procedure legs (the leg keeps the number).
inline constexpr const char* legTypeNames[22] = {
    "AF", "CA", "CD", "CF", "CI", "CR", "DF", "FA", "FC", "FD", "FM",
    "HA", "HF", "HM", "IF", "PI", "RF", "TF", "VA", "VD", "VI", "VR"};
