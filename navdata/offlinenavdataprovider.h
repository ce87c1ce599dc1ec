#pragma once

#include "navdata/inavdataprovider.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>

#include <memory>

// The navigation data of offline mode: one load reads a whole navigation database into memory and
// every query is answered from there. A load (which may run on a pool thread) and the built-in
// sample data build their new content apart, without blocking anyone, and swap it in under a
// short write lock; every query holds the non-recursive read/write lock for reading, so readers
// see whole content, never a half-built one, and never wait for a load. A database load lets the
// previous content go once its file proved readable (readers see none while it reads), so memory
// holds one global database at a time. Loads and sample fills run one after another.
class OfflineNavDataProvider : public QObject, public INavDataProvider
{
    Q_OBJECT
public:
    explicit OfflineNavDataProvider(QObject* parent = nullptr);
    ~OfflineNavDataProvider() override;

    // Replaces the data by the database's content and emits dataChanged() (on the loading
    // thread). False only when the database cannot be opened (the previous data stay); missing
    // tables leave their kinds empty.
    bool loadFromDatabase(const QString& path);
    void setDbPath(const QString& path);
    QString dbPath() const;
    // Adds the built-in demonstration set to whatever is held.
    void loadSampleData();
    void rebuildSpatialIndex();

    // Grid-index box queries. The pointers stay valid until the next load or sample fill; content
    // replaced by a load on another thread is released only after this object's thread has
    // returned to its event loop, so pointers taken there last at least the current event.
    QList<const AirportRecord*> airportsInBoundsFast(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<const NavaidRecord*> navaidsInBoundsFast(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<const WaypointRecord*> waypointsInBoundsFast(double minLat, double minLon, double maxLat,
                                                       double maxLon) const;

    // The box queries of airports, navaids, waypoints and airway legs look through the grid index,
    // which every load and sample fill rebuild with their content; they answer what a scan of the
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

    // What one load reads, with its grid index (offlinenavdatacontent.h).
    struct Content;

Q_SIGNALS:
    void airportDiagramNeeded(const QString& icao);
    void airportDiagramReady(const QString& icao);
    // A database load installed its content.
    void dataChanged();

private:
    // Installs the new content under the write lock (with the database path it came from, when
    // given) and lets the previous one go; see retire().
    void install(std::unique_ptr<Content> content, const QString* dbPath);
    // A copy of the current content, changed by `change` and indexed again, then installed.
    template <typename Change>
    void installChanged(Change change);
    void retire(std::unique_ptr<Content> old);

    // Guarded by m_lock. Replaced whole by loads and sample fills; the airport diagram reads
    // change its taxiway and parking maps in place under the write lock.
    std::unique_ptr<Content> m_data;
    QString m_dbPath;
    QSet<QString> m_diagramEmpty;
    QSet<QString> m_diagramRequested;
    // Airports whose diagram the current database did not hold when read; emptied when the path
    // changes, per airport when it is injected.
    QSet<QString> m_diagramMissed;
    mutable QReadWriteLock m_lock;
    // Held by a load or sample fill for its whole run, never by a reader.
    QMutex m_loadMutex;
};
