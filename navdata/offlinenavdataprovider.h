#pragma once

#include "navdata/inavdataprovider.h"

#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>

class NavTextPool;
class QSqlDatabase;
class SpatialIndex;

// The navigation data of offline mode: one load reads a whole navigation database into memory and
// every query is answered from there. One non-recursive read/write lock guards the data: a load
// (which may run on a pool thread) and the built-in sample data hold it for writing for their whole
// run, every query holds it for reading, so readers see either the old or the new content.
class OfflineNavDataProvider : public QObject, public INavDataProvider
{
    Q_OBJECT
public:
    explicit OfflineNavDataProvider(QObject* parent = nullptr);
    ~OfflineNavDataProvider() override;

    // Replaces the data by the database's content. False only when the database cannot be opened
    // (the previous data stay); missing tables leave their kinds empty.
    bool loadFromDatabase(const QString& path);
    void setDbPath(const QString& path);
    QString dbPath() const;
    // Adds the built-in demonstration set to whatever is held.
    void loadSampleData();
    void rebuildSpatialIndex();

    // Grid-index box queries. The pointers stay valid only until the next load or sample fill.
    QList<const AirportRecord*> airportsInBoundsFast(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<const NavaidRecord*> navaidsInBoundsFast(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<const WaypointRecord*> waypointsInBoundsFast(double minLat, double minLon, double maxLat,
                                                       double maxLon) const;

    // The box queries of airports, navaids, waypoints and airway legs look through the grid index,
    // which every load and sample fill rebuild under the write lock; they answer what a scan of the
    // records would, in the same order (airports in ICAO order, the others in list order).
    QList<AirportRecord> airports() const override;
    AirportRecord airport(const QString& icao) const override;
    QList<AirportRecord> searchAirports(const QString& query) const override;
    QList<AirportRecord> airportsInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QList<RunwayRecord> runways(const QString& icao) const override;
    QList<NavaidRecord> navaids() const override;
    QList<NavaidRecord> navaidsInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QList<NavaidRecord> searchNavaids(const QString& query) const override;
    NavaidRecord findNavaid(const QString& ident, const QString& airportIcao) const override;
    NavaidRecord findNavaidNearest(const QString& ident, double lat, double lon, const QString& type) const override;
    QList<WaypointRecord> waypoints() const override;
    WaypointRecord waypoint(const QString& ident) const override;
    WaypointRecord findWaypoint(const QString& ident) const override;
    WaypointRecord findWaypointNearest(const QString& ident, double lat, double lon) const override;
    QList<WaypointRecord> waypointsInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QList<WaypointRecord> searchWaypoints(const QString& query) const override;
    QList<Procedure> procedures(const QString& icao, const QString& type) const override;
    QList<ProcedureLeg> procedureLegs(const QString& icao, const QString& procName, const QString& procType,
                                      const QString& runway) const override;
    QList<AirwaySegment> airways() const override;
    QList<AirwaySegment> airwaysInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QList<AirspaceRecord> airspaces() const override;
    QList<AirspaceRecord> airspacesInBounds(double minLat, double minLon, double maxLat, double maxLon) const override;
    QMap<int, TaxiwayNode> taxiwayNodes(const QString& icao) const override;
    QList<TaxiwayEdge> taxiwayEdges(const QString& icao) const override;
    QList<ParkingRecord> parkings(const QString& icao) const override;
    TowerRecord tower(const QString& icao) const override;
    QList<FrequencyRecord> frequencies(const QString& icao) const override;
    CycleInfo cycleInfo() const override;
    Status status() const override;
    QString statusMessage() const override;

    // Airport diagrams, read from the database the first time they are needed. An airport whose
    // database rows hold no taxi path is announced by airportDiagramNeeded; the caller marks it
    // requested while it fetches the diagram, then injects it (rows written) or marks it empty, and
    // a marked airport is neither read nor announced again until it is injected. An airport is read
    // and announced at most once per database even when nobody marks it: again only after a load
    // or a new path, or once it is injected.
    bool hasAirportDiagram(const QString& icao) const;
    bool loadAirportDiagram(const QString& icao);
    bool loadTaxiwayData(const QString& icao);
    void markAirportDiagramRequested(const QString& icao);
    void markAirportDiagramEmpty(const QString& icao);
    void injectAirportDiagram(const QString& icao);

    // Name of the connection the next load registers ("navdata_" + counter).
    static QString nextConnectionName();

Q_SIGNALS:
    void airportDiagramNeeded(const QString& icao);
    void airportDiagramReady(const QString& icao);

private:
    // Caller holds the write lock.
    void rebuildIndexLocked();
    void loadAirports(QSqlDatabase& db);
    void loadRunways(QSqlDatabase& db, NavTextPool& texts);
    void loadNavaidsAndWaypoints(QSqlDatabase& db, NavTextPool& texts);
    void loadProcedures(QSqlDatabase& db, NavTextPool& texts);
    void loadAirportFacilities(QSqlDatabase& db, NavTextPool& texts);
    void loadAirwaysAndAirspaces(QSqlDatabase& db, NavTextPool& texts);
    void loadCycle(QSqlDatabase& db);

    QMap<QString, AirportRecord> m_airports;
    QMap<QString, QList<RunwayRecord>> m_runways;
    QList<NavaidRecord> m_navaids;
    QList<WaypointRecord> m_waypoints;
    QList<Procedure> m_procedures;
    QList<ProcedureLeg> m_procedureLegs;
    QList<AirwaySegment> m_airways;
    QList<AirspaceRecord> m_airspaces;
    QMap<QString, QMap<int, TaxiwayNode>> m_taxiwayNodes;
    QMap<QString, QList<TaxiwayEdge>> m_taxiwayEdges;
    QMap<QString, QList<ParkingRecord>> m_parkings;
    QMap<QString, TowerRecord> m_towers;
    QMap<QString, QList<FrequencyRecord>> m_frequencies;
    CycleInfo m_cycle;
    QString m_dbPath;
    QSet<QString> m_diagramEmpty;
    QSet<QString> m_diagramRequested;
    // Airports whose diagram the current database did not hold when read; emptied when the path
    // changes, per airport when it is injected.
    QSet<QString> m_diagramMissed;
    SpatialIndex* m_index = nullptr;
    mutable QReadWriteLock m_lock;
};
