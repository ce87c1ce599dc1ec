#pragma once

#include "navdata/inavdataprovider.h"
#include "navdata/navdatasource.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QWaitCondition>

class OfflineNavDataProvider;
class OnlineNavDataProvider;

// The program's one navigation-data object. Exactly one provider is active behind it (the offline
// database provider or the online service provider); every query goes to that provider, and the
// operations that exist for one kind only do nothing on the other. Callers find every operation
// of either kind here: none needs to cast activeProvider() to a concrete provider.
//
// A load may run on a pool thread while the GUI thread switches providers. A provider that is
// replaced while a load still runs on it is kept (inactive, disconnected) until that load has
// finished, and the facade's destructor waits for running loads, so no provider is ever deleted
// under a load.
class NavDataProvider : public QObject
{
    Q_OBJECT
public:
    explicit NavDataProvider(QObject* parent = nullptr);
    ~NavDataProvider() override;

    // Replaces the active provider by a new, empty offline provider; the previous one goes at once.
    void initializeOffline();
    // Replaces the active provider by a new online provider; the previous one goes on the next turn
    // of the event loop, so a caller inside one of its signals is not pulled from under it. The
    // token is handed on unchanged and never logged; cacheDir is the folder of the service's answer
    // cache (see clearOnlineCache).
    void initializeOnline(const QString& serverUrl, const QString& cacheDir, const QString& token);

    bool isOffline() const { return m_offline; }
    INavDataProvider* activeProvider() const { return m_active; }

    // Queries, answered by the active provider.
    QList<AirportRecord> airports() const;
    AirportRecord airport(const QString& icao) const;
    QList<AirportRecord> searchAirports(const QString& query) const;
    QList<AirportRecord> airportsInBounds(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<RunwayRecord> runways(const QString& icao) const;
    QList<NavaidRecord> navaids() const;
    QList<NavaidRecord> navaidsInBounds(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<NavaidRecord> searchNavaids(const QString& query) const;
    NavaidRecord findNavaid(const QString& ident, const QString& airportIcao) const;
    NavaidRecord findNavaidNearest(const QString& ident, double lat, double lon, const QString& type) const;
    QList<WaypointRecord> waypoints() const;
    WaypointRecord waypoint(const QString& ident) const;
    WaypointRecord findWaypoint(const QString& ident) const;
    WaypointRecord findWaypointNearest(const QString& ident, double lat, double lon) const;
    QList<WaypointRecord> waypointsInBounds(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<WaypointRecord> searchWaypoints(const QString& query) const;
    QList<INavDataProvider::Procedure> procedures(const QString& icao, const QString& type) const;
    QList<INavDataProvider::ProcedureLeg> procedureLegs(const QString& icao, const QString& procName,
                                                        const QString& procType, const QString& runway) const;
    QList<AirwaySegment> airways() const;
    QList<AirwaySegment> airwaysInBounds(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<AirspaceRecord> airspaces() const;
    QList<AirspaceRecord> airspacesInBounds(double minLat, double minLon, double maxLat, double maxLon) const;
    QMap<int, TaxiwayNode> taxiwayNodes(const QString& icao) const;
    QList<TaxiwayEdge> taxiwayEdges(const QString& icao) const;
    QList<ParkingRecord> parkings(const QString& icao) const;
    TowerRecord tower(const QString& icao) const;
    QList<FrequencyRecord> frequencies(const QString& icao) const;
    INavDataProvider::CycleInfo cycleInfo() const;
    INavDataProvider::Status status() const;
    QString statusMessage() const;

    // Online only; offline they do nothing. GUI thread.
    void requestRunways(const QString& icao);
    void requestProcedures(const QString& icao, const QString& type, const QString& runway);
    void requestSearch(const QString& query, const QString& type);
    // The simulator whose data the service is asked for. A change empties the online data and
    // emits dataChanged(); answers to requests sent before it are dropped.
    void setOnlineSource(NavDataSource source);
    // An area of the map, debounced: only the last of a burst of calls is asked for.
    void requestBbox(double minLat, double minLon, double maxLat, double maxLon, int zoom);
    // A route computed by the service; empty runway and procedure arguments are left out. The
    // answer arrives with routeReady().
    void requestRoute(const QString& origin, const QString& destination, const QString& originRunway,
                      const QString& departureProcedure, const QString& destRunway,
                      const QString& arrivalProcedure);
    // Empties the answer cache in the folder given to initializeOnline. False offline, without a
    // folder, or when the cache cannot be opened (the cache logs why).
    bool clearOnlineCache();

    // Airport diagrams. Offline: read from the database on demand (see OfflineNavDataProvider).
    // Online: a diagram is there once the airport's details brought nodes or edges; loading asks
    // for the details and answers true at once, the diagram follows with dataChanged().
    bool hasAirportDiagram(const QString& icao) const;
    bool loadAirportDiagram(const QString& icao);

    // The number of the active provider: every initializeOffline() and initializeOnline() gives
    // the new one the next number. Any thread.
    quint64 activeProviderNumber() const;

    // Offline only; the online provider answers with the defaults (false, empty, no-op).
    // loadFromDatabase may run on a pool thread; airways, when given, receives the airway legs of
    // the provider it loaded, read before that provider can be retired. With `provider` (a number
    // from activeProviderNumber()) the load is for that provider only: once another has replaced
    // it, nothing is read and the answer is false.
    bool loadFromDatabase(const QString& path, QList<AirwaySegment>* airways = nullptr, quint64 provider = 0);
    void setDbPath(const QString& path);
    QString dbPath() const;
    void loadSampleData();
    bool loadTaxiwayData(const QString& icao);
    void markAirportDiagramRequested(const QString& icao);
    void markAirportDiagramEmpty(const QString& icao);
    void injectAirportDiagram(const QString& icao);
    void rebuildSpatialIndex();
    QList<const AirportRecord*> airportsInBoundsFast(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<const NavaidRecord*> navaidsInBoundsFast(double minLat, double minLon, double maxLat, double maxLon) const;
    QList<const WaypointRecord*> waypointsInBoundsFast(double minLat, double minLon, double maxLat,
                                                       double maxLon) const;

Q_SIGNALS:
    void airportDiagramNeeded(const QString& icao);
    void airportDiagramReady(const QString& icao);
    void runwaysReady(const QString& icao);
    // Online: the airport's procedures of the type were answered (also with none).
    void proceduresReady(const QString& icao, const QString& type);
    // Online: the service's route for requestRoute().
    void routeReady(const QJsonObject& route);
    void dataChanged();
    // The connection state of the active online provider. A replaced provider's changes never
    // arrive here, so a receiver connected once always hears the current provider.
    void statusChanged(INavDataProvider::Status status);

private:
    OfflineNavDataProvider* offlineProvider() const;
    OnlineNavDataProvider* onlineProvider() const;
    // Deletes the provider now (or on the next event-loop turn when deferred), but never before a
    // load running on it has finished.
    void retire(INavDataProvider* provider, bool deferred);
    void deleteRetired(OfflineNavDataProvider* provider);

    bool m_offline = true;
    INavDataProvider* m_active = nullptr;
    // Guarded by m_loadMutex, like m_active.
    quint64 m_activeNumber = 0;
    QString m_onlineCacheDir;

    // Guards the pointer hand-over to a load on another thread and the bookkeeping of loads.
    mutable QMutex m_loadMutex;
    QWaitCondition m_loadsFinished;
    QHash<OfflineNavDataProvider*, int> m_runningLoads;
    QSet<OfflineNavDataProvider*> m_retired;
};
