#pragma once

#include "navdata/navrecords.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// The query interface of a navigation-data source. Both sources answer from memory and return
// values; every miss is an empty list or map or a default record, never a null pointer.
// Idents, ICAO codes and types compare exactly unless a source documents otherwise.
// Boxes are given as minimum latitude, minimum longitude, maximum latitude, maximum longitude.
class INavDataProvider
{
public:
    struct Procedure
    {
        QString name;
        QString type; // "SID", "STAR" or an approach kind
        QString runway;
        QString airportIcao;
    };

    struct ProcedureLeg
    {
        QString airportIcao;
        QString procName;
        QString procType;
        QString runway; // empty for legs common to all runways
        int seq = 0;
        QString fixIdent;
        QString fixRegion;
        QString fixType1; // the transition name when read from the older leg table
        QString fixType2;
        QString fixType3;
        QString legType;
        double lat = 0.0;
        double lon = 0.0;
        // The published constraint: 0 where the leg has none. altitude is the constraint's first
        // altitude; altitudeDescriptor says how it binds, with ARINC 424's altitude description
        // ("+" at or above, "-" at or below, "B" between altitude and altitude2, empty for "at").
        double altitude = 0.0;
        int speedLimit = 0;
        QString altitudeDescriptor;
        double altitude2 = 0.0;
    };

    struct CycleInfo
    {
        int cycleMajor = 0; // AIRAC cycle; 0 or less means the built-in data
        int cycleMinor = 0;
        QString provider;
    };

    enum Status : int {
        Connected = 0,
        Connecting = 1,
        OfflineCache = 2,
        ConnectionFailed = 3
    };

    virtual ~INavDataProvider() = default;

    virtual QList<AirportRecord> airports() const = 0;
    virtual AirportRecord airport(const QString& icao) const = 0;
    virtual QList<AirportRecord> searchAirports(const QString& query) const = 0;
    virtual QList<AirportRecord> airportsInBounds(double minLat, double minLon, double maxLat, double maxLon) const = 0;
    virtual QList<RunwayRecord> runways(const QString& icao) const = 0;
    virtual QList<NavaidRecord> navaids() const = 0;
    virtual QList<NavaidRecord> navaidsInBounds(double minLat, double minLon, double maxLat, double maxLon) const = 0;
    virtual QList<NavaidRecord> searchNavaids(const QString& query) const = 0;
    virtual NavaidRecord findNavaid(const QString& ident, const QString& airportIcao) const = 0;
    virtual NavaidRecord findNavaidNearest(const QString& ident, double lat, double lon, const QString& type) const = 0;
    virtual QList<WaypointRecord> waypoints() const = 0;
    virtual WaypointRecord waypoint(const QString& ident) const = 0;
    virtual WaypointRecord findWaypoint(const QString& ident) const = 0;
    virtual WaypointRecord findWaypointNearest(const QString& ident, double lat, double lon) const = 0;
    virtual QList<WaypointRecord> waypointsInBounds(double minLat, double minLon, double maxLat, double maxLon) const = 0;
    virtual QList<WaypointRecord> searchWaypoints(const QString& query) const = 0;
    virtual QList<Procedure> procedures(const QString& icao, const QString& type) const = 0;
    virtual QList<ProcedureLeg> procedureLegs(const QString& icao, const QString& procName, const QString& procType,
                                              const QString& runway) const = 0;
    virtual QList<AirwaySegment> airways() const = 0;
    virtual QList<AirwaySegment> airwaysInBounds(double minLat, double minLon, double maxLat, double maxLon) const = 0;
    virtual QList<AirspaceRecord> airspaces() const = 0;
    virtual QList<AirspaceRecord> airspacesInBounds(double minLat, double minLon, double maxLat, double maxLon) const = 0;
    virtual QMap<int, TaxiwayNode> taxiwayNodes(const QString& icao) const = 0;
    virtual QList<TaxiwayEdge> taxiwayEdges(const QString& icao) const = 0;
    virtual QList<ParkingRecord> parkings(const QString& icao) const = 0;
    virtual TowerRecord tower(const QString& icao) const = 0;
    virtual QList<FrequencyRecord> frequencies(const QString& icao) const = 0;
    virtual CycleInfo cycleInfo() const = 0;
    virtual Status status() const = 0;
    virtual QString statusMessage() const = 0;
};

Q_DECLARE_METATYPE(INavDataProvider::Status)
// Texts and numbers only: a list of a global database's legs grows and joins by moving memory
// instead of moving each leg.
Q_DECLARE_TYPEINFO(INavDataProvider::ProcedureLeg, Q_RELOCATABLE_TYPE);
