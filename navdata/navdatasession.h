#pragma once

#include "navdata/inavdataprovider.h"
#include "navdata/navdatasource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class NavDataProvider;
template <typename T>
class QFutureWatcher;

// The program's run of the navigation data, apart from any window: the start-up load (the offline
// database read on the worker pool, the demonstration set without a database, or the online
// service), the switch between the offline database and the online service, and every later
// database load. It works on the one navigation-data facade it is given and never replaces it;
// what the pages show follows its signals.
//
// Every database load (start-up, a chosen file, a reload after an import, the switches) reads the
// file on the program's worker pool (core/workerpool.h), never on Qt's global pool that painting
// uses, so the window keeps turning however large the file; each one announces itself with
// loadStarted() and ends with dataReplaced() and databaseLoaded() on the session's thread.
//
// One load runs at a time for the current provider, and beside it at most one still running on a
// provider a switch replaced (a stuck file there does not hold up the new provider), so a burst of
// switches never reads more than two databases at once. A load asked for while another waits
// outdates the waiting one, which is never read (what it was to
// announce afterwards, ready() or offlineStarted(), follows the newer load); a switch of the fetch
// mode outdates every load asked for the provider it replaces, also one already handed to the pool.
//
// The fetch mode, the online service's address and its credential are read from the settings
// file when the online provider is created; the credential is handed on unchanged and never
// written anywhere.
//
// GUI thread only, except the load tasks. The facade is borrowed and must outlive the session; the
// session's destructor waits for a load still running (loads asked for after it are dropped).
class NavDataSession : public QObject
{
    Q_OBJECT
public:
    explicit NavDataSession(NavDataProvider* navData, QObject* parent = nullptr);
    ~NavDataSession() override;

    NavDataProvider* navData() const { return m_navData; }

    // The start-up load, once. Offline ("fetchMode" other than 0): a database file at `databasePath`
    // is read on the worker pool (true: the path was taken; loadStarted() now, databaseLoaded()
    // and ready() when it is over), without one the demonstration set is loaded at once
    // (dataReplaced(), ready()). Online: the online provider for `source` (onlineStarted(), ready()).
    bool start(const QString& databasePath, NavDataSource source);
    // A database load is running, waiting for one, or has not reported its end yet.
    bool isLoading() const;
    // Runs on the pool thread right after every database load, with the airway legs it read, so
    // work that depends only on them (the route finder's graph) stays off the GUI thread as well;
    // not after a load whose provider a switch replaced meanwhile. Set it before start(); what it
    // touches must outlive the session.
    void setAfterLoad(std::function<void(const QList<AirwaySegment>&)> work);
    // Returns when no load runs any more; a load still waiting is not started.
    void waitForLoad();

    // The settings page's fetch mode. Online: a new online provider for `source`. Offline: a new,
    // empty offline provider, then `offlineDatabase` read on the pool when that file exists;
    // offlineStarted() at the end either way.
    void switchFetchMode(DataFetchMode mode, NavDataSource source, const QString& offlineDatabase);
    // Reads the file into the current provider on the pool. A failed load is not reported:
    // databaseLoaded() follows all the same, and the data shown is what the provider holds.
    void loadDatabase(const QString& path);
    // Loads the file only when it exists (true then); the current data stay otherwise. A file that
    // is already the one the data come from, or will once the loads asked for are over, is not
    // read again (true as well).
    bool loadDatabaseIfPresent(const QString& path);

    // Online only; offline they do nothing.
    void setOnlineSource(NavDataSource source);
    // A fixed box over eastern China; the provider fetches it after its debounce delay.
    void refreshOnline();
    void clearOnlineCache();

    // The status-bar text of the data held: provider and cycle, "AIRAC" and the cycle without a
    // provider, " rev." and the revision when there is one. Without a cycle: the file name of the
    // database the last load read (an import writes none), "内置数据" (built-in) when the data came
    // from no database.
    QString cycleText() const;
    static QString cycleText(const INavDataProvider::CycleInfo& cycle);

Q_SIGNALS:
    // The start-up load went to the pool with its file.
    void loadStarted();
    // The provider now holds other data: a database load, the demonstration set or a switch.
    void dataReplaced();
    // A database load ended, also a failed one (after dataReplaced()).
    void databaseLoaded();
    // A new online provider took over; pages that listen to its answers take the facade again.
    void onlineStarted();
    // A switch to offline data ended.
    void offlineStarted();
    // The start-up load is complete, whichever way it went.
    void ready();

private:
    using Then = void (NavDataSession::*)();
    struct Load
    {
        QString path;
        // Emitted after databaseLoaded() (ready(), offlineStarted()), in this order.
        QList<Then> then;
    };
    void startOnline(NavDataSource source);
    void queueLoad(const QString& path, Then then = nullptr);
    void startNextLoad();
    void dropLoadsOfReplacedProvider();
    void onLoadFinished(QFutureWatcher<bool>* watcher, const Load& load);

    NavDataProvider* m_navData = nullptr;
    // The load running on the current provider, and loads still running on providers a switch
    // replaced: they end on their own and are only waited for.
    QPointer<QFutureWatcher<bool>> m_loadWatcher;
    QList<QPointer<QFutureWatcher<bool>>> m_replacedLoads;
    // The newest load asked for and not started yet.
    std::optional<Load> m_waiting;
    // The file the current provider's data came from; empty for the demonstration set and online.
    QString m_loadedDatabase;
    // The file of the load running on the current provider; empty when none runs.
    QString m_loadingDatabase;
    std::function<void(const QList<AirwaySegment>&)> m_afterLoad;
};
