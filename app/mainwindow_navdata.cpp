// The navigation data's side of the window: the session's loads and switches shown on the status
// bar, handed to the pages that follow the facade, and the settings page's requests forwarded.
#include "app/mainwindow.h"

#include "app/settingstab.h"
#include "flightplan/airwaygraphfeed.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdatasession.h"

#include <QLabel>

void MainWindow::connectNavDataSignals()
{
    QObject::connect(m_navSession, &NavDataSession::loadStarted, this, [this] {
        if (m_navCycleLabel)
            m_navCycleLabel->setText(tr("加载中..."));
    });
    QObject::connect(m_navSession, &NavDataSession::databaseLoaded, this, &MainWindow::updateNavCycleLabel);
    QObject::connect(m_navSession, &NavDataSession::onlineStarted, this, &MainWindow::handNavDataToOnlinePages);
    // The map drops what it held for the online provider, also when no database file exists.
    QObject::connect(m_navSession, &NavDataSession::offlineStarted, this, [this] {
        if (m_mapTab)
            m_mapTab->mapWidget()->setNavData(m_navData);
    });
    QObject::connect(m_navSession, &NavDataSession::ready, this, &MainWindow::navDataReady);
    // The facade relays only the active provider's state, so one connection serves every switch.
    QObject::connect(m_navData, &NavDataProvider::statusChanged, this, &MainWindow::onOnlineStatusChanged);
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

// The pages listen to the online provider's answers only when they are given the facade while
// online, so every new online provider hands the facade over again.
void MainWindow::handNavDataToOnlinePages()
{
    if (m_mapTab)
        m_mapTab->setNavData(m_navData);
    handNavDataToFlightPlanPage();
}

// The start-up path is taken (and emptied) only when its file is read on the pool.
void MainWindow::loadNavDataAsync()
{
    if (m_navSession->start(m_startupDbPath, currentNavDataSource()))
        m_startupDbPath.clear();
}

NavDataSource MainWindow::currentNavDataSource() const
{
    return m_settingsTab ? NavDataSource(m_settingsTab->currentNavDataSource()) : NavDataXPlane12;
}

void MainWindow::reloadImportedDatabase(const QString& dbPath)
{
    m_navSession->loadDatabase(dbPath);
}

void MainWindow::updateNavCycleLabel()
{
    if (m_navCycleLabel)
        m_navCycleLabel->setText(m_navSession->cycleText());
}

void MainWindow::onFetchModeChanged(DataFetchMode mode)
{
    m_navSession->switchFetchMode(mode, currentNavDataSource(),
                                  m_settingsTab ? m_settingsTab->resolveNavDbPath(NoSim) : QString());
}

// Only the online provider has a data source; offline the change has no effect.
void MainWindow::onNavDataSourceChanged(NavDataSource source)
{
    m_navSession->setOnlineSource(source);
}

void MainWindow::onRefreshOnlineRequested()
{
    m_navSession->refreshOnline();
}

void MainWindow::onClearCacheRequested()
{
    m_navSession->clearOnlineCache();
}

void MainWindow::onNavDbChanged(const QString& path)
{
    m_navSession->loadDatabase(path);
}

// The remembered start-up path and "navDbPath" stay as they are: the switch follows the simulator
// only for this run.
void MainWindow::switchNavDatabaseForSim(SimType type)
{
    if (m_settingsTab && m_settingsTab->autoSwitchDatasource())
        m_navSession->loadDatabaseIfPresent(m_settingsTab->resolveNavDbPath(type));
}
