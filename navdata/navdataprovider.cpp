/*
 * Puts one facade before an offline and an online navigation-data source, with one of them active
 * at a time. Queries go straight to the active provider, while calls that only one kind supports
 * are dropped or answered with an empty or false result under the other. A switch installs the new
 * provider under the mutex, relays its signals and retires the old one. Database loads may run on
 * another thread; they are counted per provider, so that neither a switch nor the destructor
 * deletes a provider still being loaded.
 */
#include "navdata/navdataprovider.h"

#include "navdata/navcachedb.h"
#include "navdata/offlinenavdataprovider.h"
#include "navdata/onlinenavdataprovider.h"

#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

// Starts offline, so m_active is set before the first query; the forwarding methods use it without
// a null test.
NavDataProvider::NavDataProvider(QObject* parent)
    : QObject(parent)
{
    initializeOffline();
}

NavDataProvider::~NavDataProvider()
{
    {
        QMutexLocker locker(&m_loadMutex);
        // The wait releases the mutex, which a finishing load needs to lower its count. The loop
        // tests again after each wake-up, since loads on other providers may still be running.
        while (!m_runningLoads.isEmpty())
            m_loadsFinished.wait(&m_loadMutex);
    }
    // INavDataProvider is not a QObject, hence the cast across. Deleting it here, and not with the
    // children, ends it while the facade's own members still exist.
    delete dynamic_cast<QObject*>(m_active);
    m_active = nullptr;
    // Providers retired during a load are still children and go with the QObject tree.
}

void NavDataProvider::initializeOffline()
{
    auto* provider = new OfflineNavDataProvider(this);
    INavDataProvider* previous = nullptr;
    {
        // Pointer, mode flag and number change together under the lock, so a load starting on
        // another thread sees either the old provider with its number or the new one with the
        // next.
        QMutexLocker locker(&m_loadMutex);
        previous = m_active;
        m_offline = true;
        m_active = provider;
        ++m_activeNumber;
    }
    // Done after the swap, so no new load can pick the old provider. Without a running load it is
    // deleted at once, and pointers obtained from it are then dead.
    if (previous)
        retire(previous, false);
    connect(provider, &OfflineNavDataProvider::airportDiagramNeeded, this, &NavDataProvider::airportDiagramNeeded);
    connect(provider, &OfflineNavDataProvider::airportDiagramReady, this, &NavDataProvider::airportDiagramReady);
    // A database load announces its content here as the online answers do; a load on a pool thread
    // reaches the facade's listeners on the facade's thread, before the session's dataReplaced().
    connect(provider, &OfflineNavDataProvider::dataChanged, this, &NavDataProvider::dataChanged);
}

void NavDataProvider::initializeOnline(const QString& serverUrl, const QString& cacheDir, const QString& token)
{
    // A child of the facade, as the offline provider is, so the QObject tree deletes it if nothing
    // else has.
    auto* provider = new OnlineNavDataProvider(serverUrl, cacheDir, token, this);
    // Kept for clearOnlineCache(). It stays set after a switch back to offline, so it does not
    // show which mode is active.
    m_onlineCacheDir = cacheDir;
    INavDataProvider* previous = nullptr;
    {
        QMutexLocker locker(&m_loadMutex);
        previous = m_active;
        m_offline = false;
        m_active = provider;
        ++m_activeNumber;
    }
    // These relays let listeners connect to the facade once and keep their connections through
    // every switch; retire() cuts them for the old provider.
    connect(provider, &OnlineNavDataProvider::dataChanged, this, &NavDataProvider::dataChanged);
    connect(provider, &OnlineNavDataProvider::statusChanged, this, &NavDataProvider::statusChanged);
    connect(provider, &OnlineNavDataProvider::runwaysReady, this, &NavDataProvider::runwaysReady);
    connect(provider, &OnlineNavDataProvider::proceduresReady, this, &NavDataProvider::proceduresReady);
    connect(provider, &OnlineNavDataProvider::routeReady, this, &NavDataProvider::routeReady);
    // Deferred: the old provider lives until control is back in the event loop, so calls still on
    // the stack can return from it first.
    if (previous)
        retire(previous, true);
}

// Takes a provider out of service after m_active has moved on. It is deleted at once, on the next
// turn of the event loop or, if a load still runs on it, when the last such load ends.
void NavDataProvider::retire(INavDataProvider* provider, bool deferred)
{
    auto* object = dynamic_cast<QObject*>(provider);
    if (!object)
        return;
    // Comes first, so that a provider kept alive by its load no longer announces its content
    // through the facade.
    object->disconnect(this);
    auto* offline = qobject_cast<OfflineNavDataProvider*>(object);
    {
        QMutexLocker locker(&m_loadMutex);
        // A load counts itself under the same mutex in which it picks the provider. It is
        // therefore either visible here or started after the swap, on the new provider.
        if (offline && m_runningLoads.contains(offline)) {
            m_retired.insert(offline);
            return;
        }
    }
    if (!deferred) {
        delete object;
        return;
    }
    // Should the facade go first, the provider goes with it as a child and the timer never fires.
    QPointer<QObject> guard(object);
    QTimer::singleShot(0, this, [guard] { delete guard.data(); });
}

// Runs on the facade's thread, posted by the last load to finish. remove() tells whether the
// provider was still waiting, so a repeated call deletes nothing.
void NavDataProvider::deleteRetired(OfflineNavDataProvider* provider)
{
    {
        QMutexLocker locker(&m_loadMutex);
        if (m_runningLoads.contains(provider) || !m_retired.remove(provider))
            return;
    }
    delete provider;
}

// Null while the online source is active. Takes no lock itself: loadFromDatabase() calls it with
// m_loadMutex held, and locking again would hang if that mutex is not recursive.
OfflineNavDataProvider* NavDataProvider::offlineProvider() const
{
    return dynamic_cast<OfflineNavDataProvider*>(m_active);
}

OnlineNavDataProvider* NavDataProvider::onlineProvider() const
{
    return dynamic_cast<OnlineNavDataProvider*>(m_active);
}

// The request methods return nothing and do nothing offline, so a caller gets no sign that a
// request was dropped.
void NavDataProvider::requestRunways(const QString& icao)
{
    if (m_offline)
        return;
    if (OnlineNavDataProvider* provider = onlineProvider())
        provider->fetchRunways(icao);
}

void NavDataProvider::requestProcedures(const QString& icao, const QString& type, const QString& runway)
{
    if (m_offline)
        return;
    if (OnlineNavDataProvider* provider = onlineProvider())
        provider->fetchProcedures(icao, type, runway);
}

void NavDataProvider::requestSearch(const QString& query, const QString& type)
{
    if (m_offline)
        return;
    if (OnlineNavDataProvider* provider = onlineProvider())
        provider->fetchSearch(query, type);
}

// Applies to the present online provider only; the facade does not remember the choice for one
// created later.
void NavDataProvider::setOnlineSource(NavDataSource source)
{
    if (m_offline)
        return;
    if (OnlineNavDataProvider* provider = onlineProvider())
        provider->setSource(source);
}

void NavDataProvider::requestBbox(double minLat, double minLon, double maxLat, double maxLon, int zoom)
{
    if (m_offline)
        return;
    if (OnlineNavDataProvider* provider = onlineProvider())
        provider->requestBbox(minLat, minLon, maxLat, maxLon, zoom);
}

void NavDataProvider::requestRoute(const QString& origin, const QString& destination, const QString& originRunway,
                                   const QString& departureProcedure, const QString& destRunway,
                                   const QString& arrivalProcedure)
{
    if (m_offline)
        return;
    if (OnlineNavDataProvider* provider = onlineProvider())
        provider->fetchRoute(origin, destination, originRunway, departureProcedure, destRunway, arrivalProcedure);
}

// Empties the stored answers through a store of its own, opened on the folder given to
// initializeOnline(). False means nothing was cleared: the facade is offline, has no folder, or
// the file did not open.
bool NavDataProvider::clearOnlineCache()
{
    // Without a folder the cache would land at the file-system root.
    if (m_offline || !onlineProvider() || m_onlineCacheDir.isEmpty())
        return false;
    NavCacheDb cache(m_onlineCacheDir);
    if (!cache.open())
        return false;
    cache.clearAll();
    cache.close();
    return true;
}

bool NavDataProvider::hasAirportDiagram(const QString& icao) const
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        return provider->hasAirportDiagram(icao);
    // Online, either nodes or edges already in memory are enough to count as a diagram.
    if (OnlineNavDataProvider* provider = onlineProvider())
        return !provider->taxiwayNodes(icao).isEmpty() || !provider->taxiwayEdges(icao).isEmpty();
    return false;
}

// Online, the provider keeps one details request per airport in flight, so the map asking on every
// repaint costs one request.
bool NavDataProvider::loadAirportDiagram(const QString& icao)
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        return provider->loadAirportDiagram(icao);
    if (OnlineNavDataProvider* provider = onlineProvider()) {
        provider->fetchAirportDetails(icao);
        // True says the request was handed on, not that the diagram is there; hasAirportDiagram()
        // answers that.
        return true;
    }
    return false;
}

// Offline only. Online it returns false, even where loadAirportDiagram() would ask for the same
// airport.
bool NavDataProvider::loadTaxiwayData(const QString& icao)
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        return provider->loadTaxiwayData(icao);
    return false;
}

// This and the two methods below keep the offline provider's diagram bookkeeping; online they are
// ignored.
void NavDataProvider::markAirportDiagramRequested(const QString& icao)
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        provider->markAirportDiagramRequested(icao);
}

void NavDataProvider::markAirportDiagramEmpty(const QString& icao)
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        provider->markAirportDiagramEmpty(icao);
}

void NavDataProvider::injectAirportDiagram(const QString& icao)
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        provider->injectAirportDiagram(icao);
}

// Take this number when planning a load and pass it to loadFromDatabase(). If it was 3 and the
// source is switched before the load starts, the number is 4 and the load is refused.
quint64 NavDataProvider::activeProviderNumber() const
{
    QMutexLocker locker(&m_loadMutex);
    return m_activeNumber;
}

// Can run off the facade's thread. The lock covers picking and counting the provider, not the load
// itself, so a switch need not wait for it. If refused, it returns false and leaves *airways
// untouched. The result describes the load alone: it can be true although the provider was
// replaced meanwhile.
bool NavDataProvider::loadFromDatabase(const QString& path, QList<AirwaySegment>* airways, quint64 forProvider)
{
    OfflineNavDataProvider* provider = nullptr;
    {
        QMutexLocker locker(&m_loadMutex);
        // 0 accepts whichever provider is active.
        if (forProvider != 0 && forProvider != m_activeNumber)
            return false;
        provider = offlineProvider();
        if (!provider)
            return false;
        // From here until the count drops, retire() sets this provider aside instead of deleting
        // it. The map creates a missing entry at 0, so the first load makes it 1.
        ++m_runningLoads[provider];
    }

    const bool ok = provider->loadFromDatabase(path);
    // Copied before the count drops, while the provider is still sure to exist, and also after a
    // failed load.
    if (airways)
        *airways = provider->airways();

    QMutexLocker locker(&m_loadMutex);
    if (--m_runningLoads[provider] == 0) {
        // The entry must go, not stay at 0: retire() asks whether it exists, and the destructor
        // waits for an empty map.
        m_runningLoads.remove(provider);
        // Replaced while loading: delete it on the facade's thread now that nothing uses it.
        if (m_retired.contains(provider))
            QMetaObject::invokeMethod(this, [this, provider] { deleteRetired(provider); }, Qt::QueuedConnection);
        // Sent with the mutex held, so the waiting destructor goes on only after this load has let
        // go of it.
        m_loadsFinished.wakeAll();
    }
    return ok;
}

// The path is held by the offline provider alone. The facade does not carry it over, so it has to
// be set again after a switch to a new one.
void NavDataProvider::setDbPath(const QString& path)
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        provider->setDbPath(path);
}

QString NavDataProvider::dbPath() const
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        return provider->dbPath();
    return QString();
}

void NavDataProvider::loadSampleData()
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        provider->loadSampleData();
}

void NavDataProvider::rebuildSpatialIndex()
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        provider->rebuildSpatialIndex();
}

// Hands out pointers instead of copies, so do not keep them across a switch or a reload. Online
// the list is always empty, which does not mean the box holds no airports; airportsInBounds()
// works with both sources.
QList<const AirportRecord*> NavDataProvider::airportsInBoundsFast(double minLat, double minLon, double maxLat,
                                                                  double maxLon) const
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        return provider->airportsInBoundsFast(minLat, minLon, maxLat, maxLon);
    return {};
}

QList<const NavaidRecord*> NavDataProvider::navaidsInBoundsFast(double minLat, double minLon, double maxLat,
                                                                double maxLon) const
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        return provider->navaidsInBoundsFast(minLat, minLon, maxLat, maxLon);
    return {};
}

QList<const WaypointRecord*> NavDataProvider::waypointsInBoundsFast(double minLat, double minLon, double maxLat,
                                                                    double maxLon) const
{
    if (OfflineNavDataProvider* provider = offlineProvider())
        return provider->waypointsInBoundsFast(minLat, minLon, maxLat, maxLon);
    return {};
}

// From here on the calls are forwarded without a lock. They belong on the thread that runs
// initializeOffline() and initializeOnline(), since a switch on another thread could delete the
// provider in the middle of a call.
QList<AirportRecord> NavDataProvider::airports() const { return m_active->airports(); }
AirportRecord NavDataProvider::airport(const QString& icao) const { return m_active->airport(icao); }
QList<AirportRecord> NavDataProvider::searchAirports(const QString& query) const
{
    return m_active->searchAirports(query);
}
QList<AirportRecord> NavDataProvider::airportsInBounds(double minLat, double minLon, double maxLat, double maxLon) const
{
    return m_active->airportsInBounds(minLat, minLon, maxLat, maxLon);
}
QList<RunwayRecord> NavDataProvider::runways(const QString& icao) const { return m_active->runways(icao); }
QList<NavaidRecord> NavDataProvider::navaids() const { return m_active->navaids(); }
QList<NavaidRecord> NavDataProvider::navaidsInBounds(double minLat, double minLon, double maxLat, double maxLon) const
{
    return m_active->navaidsInBounds(minLat, minLon, maxLat, maxLon);
}
QList<NavaidRecord> NavDataProvider::searchNavaids(const QString& query) const
{
    return m_active->searchNavaids(query);
}
NavaidRecord NavDataProvider::findNavaid(const QString& ident, const QString& airportIcao) const
{
    return m_active->findNavaid(ident, airportIcao);
}
NavaidRecord NavDataProvider::findNavaidNearest(const QString& ident, double lat, double lon,
                                                const QString& type) const
{
    return m_active->findNavaidNearest(ident, lat, lon, type);
}
QList<WaypointRecord> NavDataProvider::waypoints() const { return m_active->waypoints(); }
WaypointRecord NavDataProvider::waypoint(const QString& ident) const { return m_active->waypoint(ident); }
WaypointRecord NavDataProvider::findWaypoint(const QString& ident) const { return m_active->findWaypoint(ident); }
WaypointRecord NavDataProvider::findWaypointNearest(const QString& ident, double lat, double lon) const
{
    return m_active->findWaypointNearest(ident, lat, lon);
}
QList<WaypointRecord> NavDataProvider::waypointsInBounds(double minLat, double minLon, double maxLat,
                                                         double maxLon) const
{
    return m_active->waypointsInBounds(minLat, minLon, maxLat, maxLon);
}
QList<WaypointRecord> NavDataProvider::searchWaypoints(const QString& query) const
{
    return m_active->searchWaypoints(query);
}
// An empty list does not tell an unknown airport from one whose procedures are not in memory yet;
// requestProcedures() asks the online source for them.
QList<INavDataProvider::Procedure> NavDataProvider::procedures(const QString& icao, const QString& type) const
{
    return m_active->procedures(icao, type);
}
QList<INavDataProvider::ProcedureLeg> NavDataProvider::procedureLegs(const QString& icao, const QString& procName,
                                                                     const QString& procType,
                                                                     const QString& runway) const
{
    return m_active->procedureLegs(icao, procName, procType, runway);
}
QList<AirwaySegment> NavDataProvider::airways() const { return m_active->airways(); }
QList<AirwaySegment> NavDataProvider::airwaysInBounds(double minLat, double minLon, double maxLat, double maxLon) const
{
    return m_active->airwaysInBounds(minLat, minLon, maxLat, maxLon);
}
QList<AirspaceRecord> NavDataProvider::airspaces() const { return m_active->airspaces(); }
QList<AirspaceRecord> NavDataProvider::airspacesInBounds(double minLat, double minLon, double maxLat,
                                                         double maxLon) const
{
    return m_active->airspacesInBounds(minLat, minLon, maxLat, maxLon);
}
// Keyed by an int, unlike the lists around it; hasAirportDiagram() relies on an empty map for an
// airport without data.
QMap<int, TaxiwayNode> NavDataProvider::taxiwayNodes(const QString& icao) const
{
    return m_active->taxiwayNodes(icao);
}
QList<TaxiwayEdge> NavDataProvider::taxiwayEdges(const QString& icao) const { return m_active->taxiwayEdges(icao); }
QList<ParkingRecord> NavDataProvider::parkings(const QString& icao) const { return m_active->parkings(icao); }
TowerRecord NavDataProvider::tower(const QString& icao) const { return m_active->tower(icao); }
QList<FrequencyRecord> NavDataProvider::frequencies(const QString& icao) const { return m_active->frequencies(icao); }
INavDataProvider::CycleInfo NavDataProvider::cycleInfo() const { return m_active->cycleInfo(); }
// Reads the state of the active provider at this moment. Only the online provider's statusChanged
// is relayed, so a switch to offline sends none from here.
INavDataProvider::Status NavDataProvider::status() const { return m_active->status(); }
QString NavDataProvider::statusMessage() const { return m_active->statusMessage(); }
