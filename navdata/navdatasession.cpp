#include "navdata/navdatasession.h"

#include "core/appsettings.h"
#include "core/applogger.h"
#include "core/settingskeys.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdbpaths.h"

#include <QFile>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// "fetchMode": 0 the online service, any other value the offline database.
bool offlineFetchMode()
{
    return appSettings().value(keys::FetchMode, keys::FetchModeDefault).toInt() != 0;
}

void logMain(const QString& text)
{
    AppLogger::instance()->log(AppLogger::Info, QStringLiteral("Main"), text);
}

} // namespace

NavDataSession::NavDataSession(NavDataProvider* navData, QObject* parent)
    : QObject(parent)
    , m_navData(navData)
{
}

NavDataSession::~NavDataSession()
{
    waitForLoad();
}

// A load still queued on the pool uses the facade: whoever frees the facade waits here first.
void NavDataSession::waitForLoad()
{
    if (m_loadWatcher)
        m_loadWatcher->waitForFinished();
}

bool NavDataSession::isLoading() const
{
    return m_loadWatcher && !m_loadWatcher->isFinished();
}

void NavDataSession::setAfterStartupLoad(std::function<void(const QList<AirwaySegment>&)> work)
{
    m_afterStartupLoad = std::move(work);
}

// The window shows at once: the file is read on the global thread pool, and queries made meanwhile
// answer from the data held before.
bool NavDataSession::start(const QString& databasePath, NavDataSource source)
{
    if (!offlineFetchMode()) {
        startOnline(source);
        logMain(QStringLiteral("Auto online mode: connected"));
        emit onlineStarted();
        emit ready();
        return false;
    }
    if (databasePath.isEmpty() || !QFile::exists(databasePath)) {
        m_navData->loadSampleData();
        // The demonstration set has airways of its own; the graph describes what is shown.
        emit dataReplaced();
        emit ready();
        return false;
    }
    emit loadStarted();
    m_loadWatcher = new QFutureWatcher<bool>(this);
    connect(m_loadWatcher, &QFutureWatcher<bool>::finished, this, &NavDataSession::onStartupLoadFinished);
    NavDataProvider* navData = m_navData;
    m_loadWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [navData, databasePath,
                                                                              after = m_afterStartupLoad] {
        QList<AirwaySegment> airways;
        const bool ok = navData->loadFromDatabase(databasePath, &airways);
        if (after)
            after(airways);
        return ok;
    }));
    return true;
}

// A failed load is not reported: the listeners show whatever the provider holds.
void NavDataSession::onStartupLoadFinished()
{
    if (m_loadWatcher)
        m_loadWatcher->deleteLater();
    emit dataReplaced();
    emit databaseLoaded();
    emit ready();
}

// The facade relays only the active provider's state, so a listener connected once to its
// statusChanged hears every provider made here.
void NavDataSession::startOnline(NavDataSource source)
{
    auto settings = appSettings();
    const QString url = settings.value(keys::NavServerUrl, keys::NavServerUrlDefault).toString();
    const QString token = settings.value(keys::NavServerToken).toString();
    m_navData->initializeOnline(url, navdbpaths::onlineCacheDirectory(), token);
    m_navData->setOnlineSource(source);
}

void NavDataSession::switchFetchMode(DataFetchMode mode, NavDataSource source, const QString& offlineDatabase)
{
    if (mode == FetchOnline) {
        startOnline(source);
        logMain(QStringLiteral("Online mode: connected"));
        emit onlineStarted();
        // The new provider starts empty: what followed the data left behind goes with it.
        emit dataReplaced();
        return;
    }
    m_navData->initializeOffline();
    if (!loadDatabaseIfPresent(offlineDatabase)) {
        // Also without a database file: what follows the data follows the new, empty provider.
        emit dataReplaced();
    }
    emit offlineStarted();
}

void NavDataSession::loadDatabase(const QString& path)
{
    m_navData->loadFromDatabase(path);
    emit dataReplaced();
    emit databaseLoaded();
}

bool NavDataSession::loadDatabaseIfPresent(const QString& path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    loadDatabase(path);
    return true;
}

void NavDataSession::setOnlineSource(NavDataSource source)
{
    m_navData->setOnlineSource(source);
}

void NavDataSession::refreshOnline()
{
    m_navData->requestBbox(30, 110, 35, 120, 10);
}

// The cache reports its own failures.
void NavDataSession::clearOnlineCache()
{
    m_navData->clearOnlineCache();
}

QString NavDataSession::cycleText() const
{
    return cycleText(m_navData->cycleInfo());
}

QString NavDataSession::cycleText(const INavDataProvider::CycleInfo& cycle)
{
    if (cycle.cycleMajor < 1)
        return tr("内置数据");
    QString text = cycle.provider.isEmpty() ? QStringLiteral("AIRAC %1").arg(cycle.cycleMajor)
                                            : QStringLiteral("%1 %2").arg(cycle.provider).arg(cycle.cycleMajor);
    if (cycle.cycleMinor > 0)
        text += QStringLiteral(" rev.%1").arg(cycle.cycleMinor);
    return text;
}
