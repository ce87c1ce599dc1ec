#include "app/mainwindow.h"

#include "core/appsettings.h"
#include "app/settingstab.h"
#include "core/applogger.h"
#include "core/settingskeys.h"
#include "flightplan/airwaypathfinder.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdbpaths.h"

#include <QFile>
#include <QFutureWatcher>
#include <QLabel>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// "fetchMode": 0 the online service, any other value the offline database.
bool offlineFetchMode()
{
    return appSettings().value(keys::FetchMode, keys::FetchModeDefault).toInt() != 0;
}

} // namespace

// Replaces the facade's provider by an online one for the settings page's data source and shows
// its connection state. The credential is handed on unchanged and never written anywhere.
void MainWindow::startOnlineNavData()
{
    auto settings = appSettings();
    const QString url = settings.value(keys::NavServerUrl, keys::NavServerUrlDefault).toString();
    const QString token = settings.value(keys::NavServerToken).toString();
    m_navData->initializeOnline(url, navdbpaths::onlineCacheDirectory(), token);
    if (m_settingsTab)
        m_navData->setOnlineSource(NavDataSource(m_settingsTab->currentNavDataSource()));
    connectOnlineStatus();
}

// The facade relays only the active provider's state, so one connection serves every switch.
void MainWindow::connectOnlineStatus()
{
    connect(m_navData, &NavDataProvider::statusChanged, this, &MainWindow::onOnlineStatusChanged,
            Qt::UniqueConnection);
}

void MainWindow::onOnlineStatusChanged(INavDataProvider::Status status)
{
    if (!m_settingsTab)
        return;
    switch (status) {
    case INavDataProvider::Connected: m_settingsTab->updateOnlineStatus(tr("● 已连接")); break;
    case INavDataProvider::Connecting: m_settingsTab->updateOnlineStatus(tr("● 连接中...")); break;
    case INavDataProvider::ConnectionFailed: m_settingsTab->updateOnlineStatus(tr("● 连接失败")); break;
    default: m_settingsTab->updateOnlineStatus(tr("● 离线")); break;
    }
}

// The start-up load: the offline database is read on the global thread pool so the window shows
// at once; queries made meanwhile answer from the data held before. Without a database the built-in
// demonstration set is shown.
void MainWindow::loadNavDataAsync()
{
    if (!m_navData)
        return;
    if (!offlineFetchMode()) {
        startOnlineNavData();
        AppLogger::instance()->log(AppLogger::Info, QStringLiteral("Main"), QStringLiteral("Auto online mode: connected"));
        if (MapTab* map = mapTab())
            map->setNavData(m_navData);
        handNavDataToFlightPlanPage();
        Q_EMIT navDataReady();
        return;
    }

    if (m_startupDbPath.isEmpty() || !QFile::exists(m_startupDbPath)) {
        m_navData->loadSampleData();
        // The demonstration set has airways of its own; the graph describes what is shown.
        rebuildAirwayGraph();
        Q_EMIT navDataReady();
        return;
    }

    const QString path = m_startupDbPath;
    m_startupDbPath.clear();
    if (m_navCycleLabel)
        m_navCycleLabel->setText(tr("加载中..."));
    m_navLoadWatcher = new QFutureWatcher<bool>(this);
    connect(m_navLoadWatcher, &QFutureWatcher<bool>::finished, this, &MainWindow::onStartupNavDataLoaded);
    NavDataProvider* navData = m_navData;
    AirwayPathfinder* pathfinder = m_pathfinder;
    // The airway graph is built here as well, off the GUI thread; the finish handler's rebuild
    // then only swaps it in.
    m_navLoadWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [navData, pathfinder, path] {
        QList<AirwaySegment> airways;
        const bool ok = navData->loadFromDatabase(path, &airways);
        if (pathfinder)
            pathfinder->prepareSegments(AirwayPathfinder::segmentsOf(airways));
        return ok;
    }));
}

// A failed load is not reported: the label and the graph show whatever the provider holds.
void MainWindow::onStartupNavDataLoaded()
{
    if (m_navLoadWatcher)
        m_navLoadWatcher->deleteLater();
    showLoadedNavData();
    Q_EMIT navDataReady();
}

// The one way a database file becomes the window's navigation data, wherever the file came from
// (the settings page, a connected simulator, an import): the graph and the label always follow
// what the provider now holds, also after a failed load.
void MainWindow::loadNavDatabase(const QString& path)
{
    if (!m_navData)
        return;
    m_navData->loadFromDatabase(path);
    showLoadedNavData();
}

// Loads the file only when it exists; the current data stays otherwise.
void MainWindow::loadNavDatabaseIfPresent(const QString& path)
{
    if (!path.isEmpty() && QFile::exists(path))
        loadNavDatabase(path);
}

void MainWindow::showLoadedNavData()
{
    rebuildAirwayGraph();
    updateNavCycleLabel();
}

void MainWindow::reloadImportedDatabase(const QString& dbPath)
{
    loadNavDatabase(dbPath);
}

void MainWindow::updateNavCycleLabel()
{
    if (!m_navData || !m_navCycleLabel)
        return;
    const INavDataProvider::CycleInfo cycle = m_navData->cycleInfo();
    if (cycle.cycleMajor < 1) {
        m_navCycleLabel->setText(tr("内置数据"));
        return;
    }
    QString text = cycle.provider.isEmpty() ? QStringLiteral("AIRAC %1").arg(cycle.cycleMajor)
                                            : QStringLiteral("%1 %2").arg(cycle.provider).arg(cycle.cycleMajor);
    if (cycle.cycleMinor > 0)
        text += QStringLiteral(" rev.%1").arg(cycle.cycleMinor);
    m_navCycleLabel->setText(text);
}

// The route finder's graph must always describe the current data: an empty airway list is handed
// on as well, so navigation data without airways never leaves the graph of older data behind.
void MainWindow::rebuildAirwayGraph()
{
    if (!m_navData || !m_pathfinder)
        return;
    const QList<AirwayPathfinder::AirwaySegment> segments = AirwayPathfinder::segmentsOf(m_navData->airways());
    // Online data changes with every answer, often without touching the airways: the same list
    // gives the same graph, so it is not built again.
    if (segments == m_pathfinder->segments())
        return;
    m_pathfinder->setSegments(segments);
}

void MainWindow::onFetchModeChanged(DataFetchMode mode)
{
    if (!m_navData)
        return;
    if (mode == FetchOnline) {
        startOnlineNavData();
        AppLogger::instance()->log(AppLogger::Info, QStringLiteral("Main"), QStringLiteral("Online mode: connected"));
        if (MapTab* map = mapTab())
            map->setNavData(m_navData);
        handNavDataToFlightPlanPage();
        // The new provider starts empty: the graph of the data left behind goes with it.
        rebuildAirwayGraph();
        return;
    }
    m_navData->initializeOffline();
    loadNavDatabaseIfPresent(m_settingsTab ? m_settingsTab->resolveNavDbPath(NoSim) : QString());
    // Also without a database file: the graph follows the new provider, not the previous data.
    rebuildAirwayGraph();
    // The map drops what it held for the online provider, also when no database file exists.
    if (MapTab* map = mapTab())
        map->mapWidget()->setNavData(m_navData);
}

// Only the online provider has a data source; offline the change has no effect.
void MainWindow::onNavDataSourceChanged(NavDataSource source)
{
    if (m_navData)
        m_navData->setOnlineSource(source);
}

// A fixed box over eastern China; the provider fetches it after its debounce delay.
void MainWindow::onRefreshOnlineRequested()
{
    if (m_navData)
        m_navData->requestBbox(30, 110, 35, 120, 10);
}

// Only while the online provider is active; the cache reports its own failures.
void MainWindow::onClearCacheRequested()
{
    if (m_navData)
        m_navData->clearOnlineCache();
}

void MainWindow::onNavDbChanged(const QString& path)
{
    loadNavDatabase(path);
}

// The remembered start-up path and "navDbPath" stay as they are: the switch follows the simulator
// only for this run.
void MainWindow::switchNavDatabaseForSim(SimType type)
{
    if (!m_settingsTab || !m_settingsTab->autoSwitchDatasource())
        return;
    loadNavDatabaseIfPresent(m_settingsTab->resolveNavDbPath(type));
}
