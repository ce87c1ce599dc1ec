#include "navdata/navdatasession.h"

#include "core/appsettings.h"
#include "core/applogger.h"
#include "core/settingskeys.h"
#include "core/workerpool.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdbpaths.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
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
    m_waiting.reset();
    waitForLoad();
}

// A load on the pool uses the facade: whoever frees the facade waits here first.
void NavDataSession::waitForLoad()
{
    m_waiting.reset();
    for (const QPointer<QFutureWatcher<bool>>& watcher : std::as_const(m_replacedLoads)) {
        if (watcher)
            watcher->waitForFinished();
    }
    if (m_loadWatcher)
        m_loadWatcher->waitForFinished();
}

bool NavDataSession::isLoading() const
{
    // Until its finish is handled: the signals of a load that has ended may still be on their way.
    return !m_loadWatcher.isNull() || m_waiting.has_value();
}

void NavDataSession::setAfterLoad(std::function<void(const QList<AirwaySegment>&)> work)
{
    m_afterLoad = std::move(work);
}

// The window shows at once: the file is read on the worker pool, and queries made meanwhile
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
        m_loadedDatabase.clear();
        m_navData->loadSampleData();
        // The demonstration set has airways of its own; the graph describes what is shown.
        emit dataReplaced();
        emit ready();
        return false;
    }
    queueLoad(databasePath, &NavDataSession::ready);
    return true;
}

// Only the newest file asked for ends up shown: a load still waiting is outdated by a newer one and
// never read, and what it was to announce afterwards follows the newer one.
void NavDataSession::queueLoad(const QString& path, Then then)
{
    Load load{path, m_waiting ? m_waiting->then : QList<Then>()};
    if (then && !load.then.contains(then))
        load.then.append(then);
    m_waiting = load;
    startNextLoad();
}

// Loads of the current provider run one at a time: two loads of one provider on two pool threads
// could end in either order. Loads still running on replaced providers each hold a whole database
// of their own: beside one of them the next load starts, beside two it waits.
void NavDataSession::startNextLoad()
{
    if (!m_waiting || m_loadWatcher)
        return;
    int replacedRunning = 0;
    for (const QPointer<QFutureWatcher<bool>>& watcher : std::as_const(m_replacedLoads)) {
        if (watcher)
            ++replacedRunning;
    }
    if (replacedRunning > 1)
        return;
    const Load load = *m_waiting;
    m_waiting.reset();
    m_loadingDatabase = load.path;
    emit loadStarted();
    auto* watcher = new QFutureWatcher<bool>(this);
    m_loadWatcher = watcher;
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, load] { onLoadFinished(watcher, load); });
    NavDataProvider* navData = m_navData;
    // The load is for the provider there is now: once a switch has replaced it, the facade reads
    // nothing, and the legs of a load it replaced during the read describe nothing shown.
    const quint64 provider = navData->activeProviderNumber();
    watcher->setFuture(QtConcurrent::run(workerPool(), [navData, provider, path = load.path, after = m_afterLoad] {
        QList<AirwaySegment> airways;
        const bool ok = navData->loadFromDatabase(path, &airways, provider);
        if (after && navData->activeProviderNumber() == provider)
            after(airways);
        return ok;
    }));
}

// A failed load is not reported: the listeners show whatever the provider holds.
void NavDataSession::onLoadFinished(QFutureWatcher<bool>* watcher, const Load& load)
{
    watcher->deleteLater();
    const bool current = watcher == m_loadWatcher;
    if (current) {
        m_loadWatcher.clear();
        m_loadingDatabase.clear();
        if (watcher->future().result())
            m_loadedDatabase = load.path;
    }
    m_replacedLoads.removeAll(watcher);
    emit dataReplaced();
    emit databaseLoaded();
    for (Then then : load.then)
        (this->*then)();
    startNextLoad();
}

// A new provider takes no load meant for the one it replaces; a load still running on that one
// ends on its own, and the next load starts on the new provider once it has.
void NavDataSession::dropLoadsOfReplacedProvider()
{
    m_loadedDatabase.clear();
    m_waiting.reset();
    if (m_loadWatcher)
        m_replacedLoads.append(m_loadWatcher);
    m_loadWatcher.clear();
    m_loadingDatabase.clear();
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
    dropLoadsOfReplacedProvider();
    if (mode == FetchOnline) {
        startOnline(source);
        logMain(QStringLiteral("Online mode: connected"));
        emit onlineStarted();
        // The new provider starts empty: what followed the data left behind goes with it.
        emit dataReplaced();
        return;
    }
    m_navData->initializeOffline();
    if (!offlineDatabase.isEmpty() && QFile::exists(offlineDatabase)) {
        queueLoad(offlineDatabase, &NavDataSession::offlineStarted);
        return;
    }
    // Also without a database file: what follows the data follows the new, empty provider.
    emit dataReplaced();
    emit offlineStarted();
}

void NavDataSession::loadDatabase(const QString& path)
{
    queueLoad(path);
}

bool NavDataSession::loadDatabaseIfPresent(const QString& path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    // The file the data come from once the loads asked for are over: the start-up load of the very
    // file a simulator connecting at start asks for again, say. Read once, not twice.
    const QString coming = m_waiting                     ? m_waiting->path
                           : !m_loadingDatabase.isEmpty() ? m_loadingDatabase
                                                         : m_loadedDatabase;
    if (!coming.isEmpty() && QFileInfo(coming) == QFileInfo(path))
        return true;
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
    const INavDataProvider::CycleInfo cycle = m_navData->cycleInfo();
    if (cycle.cycleMajor < 1 && !m_loadedDatabase.isEmpty())
        return QFileInfo(m_loadedDatabase).fileName();
    return cycleText(cycle);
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
