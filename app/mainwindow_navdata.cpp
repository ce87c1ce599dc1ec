#include "app/mainwindow.h"

#include "app/appsettings.h"
#include "app/settingstab.h"
#include "navdata/navdataprovider.h"

#include <QFile>
#include <QFutureWatcher>
#include <QLabel>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// "fetchMode": 0 the online service, any other value the offline database.
bool offlineFetchMode()
{
    return appSettings().value(QStringLiteral("fetchMode"), 1).toInt() != 0;
}

} // namespace

// The start-up load: the offline database is read on the global thread pool so the window shows
// at once; queries made meanwhile wait on the provider's lock. Without a database the built-in
// demonstration set is shown.
void MainWindow::loadNavDataAsync()
{
    if (!m_navData)
        return;
    if (!offlineFetchMode()) {
        // Online mode: the online provider takes over here once it exists.
        Q_EMIT navDataReady();
        return;
    }

    if (m_startupDbPath.isEmpty() || !QFile::exists(m_startupDbPath)) {
        m_navData->loadSampleData();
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
    m_navLoadWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [navData, path] {
        return navData->loadFromDatabase(path);
    }));
}

// A failed load is not reported: the label and the graph show whatever the provider holds.
void MainWindow::onStartupNavDataLoaded()
{
    if (m_navLoadWatcher)
        m_navLoadWatcher->deleteLater();
    updateNavCycleLabel();
    rebuildAirwayGraph();
    Q_EMIT navDataReady();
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
    if (!m_navData)
        return;
    const QList<AirwaySegment> airways = m_navData->airways();
    // The airway path finder (flight planning) takes this list; until it exists nothing receives it.
    Q_UNUSED(airways)
}

void MainWindow::onFetchModeChanged(DataFetchMode mode)
{
    if (!m_navData)
        return;
    if (mode == FetchOnline) {
        // Switching to the online service lands with the online provider.
        return;
    }
    m_navData->initializeOffline();
    const QString path = m_settingsTab ? m_settingsTab->resolveNavDbPath(NoSim) : QString();
    if (!path.isEmpty() && QFile::exists(path)) {
        m_navData->loadFromDatabase(path);
        rebuildAirwayGraph();
        updateNavCycleLabel();
    }
}

// Only the online provider has a data source; the online provider, when it is active, is told the
// new source here. Offline the change has no effect.
void MainWindow::onNavDataSourceChanged(NavDataSource source)
{
    Q_UNUSED(source)
}

void MainWindow::onNavDbChanged(const QString& path)
{
    if (!m_navData)
        return;
    m_navData->loadFromDatabase(path);
    rebuildAirwayGraph();
    updateNavCycleLabel();
}

// The remembered start-up path and "navDbPath" stay as they are: the switch follows the simulator
// only for this run.
void MainWindow::switchNavDatabaseForSim(SimType type)
{
    if (!m_settingsTab || !m_settingsTab->autoSwitchDatasource())
        return;
    const QString path = m_settingsTab->resolveNavDbPath(type);
    if (!m_navData || path.isEmpty() || !QFile::exists(path))
        return;
    m_navData->loadFromDatabase(path);
    rebuildAirwayGraph();
    updateNavCycleLabel();
}
