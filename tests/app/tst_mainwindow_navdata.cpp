/*
 * Drives MainWindow through the ways its navigation data changes: the start-up load, the settings
 * page, an import, a switch between offline and online, and a simulator that connects. Tests emit
 * the settings page's signals or call the window, then read the active provider, the status-bar
 * label and recorded signals. Loads run on a thread pool, so files and settings for the start are
 * written before the window is built, files for a later switch after it, and results are waited
 * for. A file lock can hold a load midway, while a local HTTP server and an X-Plane peer play the
 * remote ends.
 */
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "app/mainwindow.h"
#include "app/settingstab.h"
#include "core/applogger.h"
#include "navdata/navcachedb.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdatasession.h"
#include "navdata/onlinenavdataprovider.h"
#include "support/localhttpserver.h"
#include "sim/simbackendmanager.h"
#include "support/navfixturedb.h"
#include "support/onlinefixture.h"
#include "support/scriptedprompts.h"
#include "support/sqlitefilelock.h"
#include "support/xplanefixture.h"
#include "support/xplanepeer.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

// Finds the cycle label by the text colour in its style sheet, as the first match among the status
// bar's labels, and gives nullptr when none has it. A new colour in the window has to be carried
// over here.
QLabel* navCycleLabel(MainWindow& w)
{
    for (QLabel* l : w.statusBar()->findChildren<QLabel*>()) {
        if (l->styleSheet().contains(QLatin1String("#82b1ff")))
            return l;
    }
    return nullptr;
}

// A navigation database with one airport and the given cycle rows.
QString navDb(const QString& path, const QString& icao, const QStringList& meta = {}, bool airway = false)
{
    QStringList rows{QStringLiteral("INSERT INTO airports (icao, lat, lon) VALUES ('%1',1,1)").arg(icao)};
    // Each entry is pasted in as a finished value list, so the caller writes the quotes:
    // 'cycle_major','2403' becomes VALUES ('cycle_major','2403').
    for (const QString& m : meta)
        rows << QStringLiteral("INSERT INTO navdata_meta VALUES (%1)").arg(m);
    if (airway)
        rows << QStringLiteral("INSERT INTO airways (name, from_ident, to_ident) VALUES ('A1','X','Y')");
    return NavFixtureDb::create(path, rows);
}

SettingsTab* settingsPage(MainWindow& w)
{
    return w.findChild<SettingsTab*>();
}

QStringList icaos(NavDataProvider* nav)
{
    QStringList result;
    for (const AirportRecord& a : nav->airports())
        result << a.icao;
    return result;
}

// Gives nullptr while another kind of provider is active, which lets tests use it to check the
// mode. The window owns the provider and replaces it on a switch, so the pointer has to be fetched
// again afterwards.
OnlineNavDataProvider* onlineProvider(MainWindow& w)
{
    return dynamic_cast<OnlineNavDataProvider*>(w.navData()->activeProvider());
}

QString onlineStatusText(MainWindow& w)
{
    return settingsPage(w)->findChild<QLabel*>(QStringLiteral("onlineStatusLabel"))->text();
}

void selectSource(MainWindow& w, int source)
{
    auto* box = settingsPage(w)->findChild<QComboBox*>(QStringLiteral("sourceBox"));
    // Picks the entry by its stored value, not its position. The box signals a changed index
    // itself, so the window reacts as it would to a user's choice.
    box->setCurrentIndex(box->findData(source));
}

// Settings for online mode against the local stand-in of the navigation service.
void writeOnlineSettings(const TestEnv& env, const LocalHttpServer& server, const QByteArray& more = {})
{
    // Has to run before the window is built, as the window takes its mode from these settings. The
    // extra text is appended as it is, so it must consist of whole lines with their own line ends.
    TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")),
                       "fetchMode=0\nnavServerUrl=" + server.baseAddress().toUtf8()
                           + "\nnavServerToken=s3cret-token\n" + more);
}

// Adds up the rows of four cache tables. A query that fails sets the sum to -1000, so with the few
// rows used here a missing table shows as a negative number: if only the first is missing and the
// others hold one row each, the result is -997.
int cacheRows(const QString& path)
{
    int count = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cachecheck"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            for (const char* t : {"bbox_tiles", "airport_details", "search_results", "procedures_cache"}) {
                if (q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t))) && q.next())
                    count += q.value(0).toInt();
                else
                    count = -1000;
            }
        }
    }
    // Removed only after the block above has destroyed the handle and the query, as Qt requires
    // for a connection that is to be dropped.
    QSqlDatabase::removeDatabase(QStringLiteral("cachecheck"));
    return count;
}

// The window's database loads run on the pool: true once none runs or waits and the last one has
// reported its end.
bool loadsDone(MainWindow& w)
{
    // Also true when no load was ever started, so it can be waited on in cases where nothing is
    // expected to load.
    return !w.findChild<NavDataSession*>()->isLoading();
}

// The ways by which the window loads a database after its start.
enum class LoadRoad { SettingsLoad, AfterImport, FetchModeSwitch, SimulatorSwitch };

// The navigation data's signals, by name, in the order they came: the session's and the facade's
// change signal, which the map repaints on.
QStringList* recordNavSignals(MainWindow& w)
{
    // The list belongs to the window: it is deleted when the window reports its destruction.
    // Callers may read it as long as the window lives and must not delete it.
    auto* names = new QStringList;
    auto* session = w.findChild<NavDataSession*>();
    QObject::connect(&w, &QObject::destroyed, [names] { delete names; });
    // Builds one slot per signal name. The names are string literals, so keeping the bare pointer
    // in the slot is fine, and the slots run directly at the emit, so the list keeps the order
    // across both senders.
    const auto note = [names](const char* name) { return [names, name] { *names << QLatin1String(name); }; };
    QObject::connect(session, &NavDataSession::loadStarted, note("loadStarted"));
    QObject::connect(session, &NavDataSession::dataReplaced, note("dataReplaced"));
    QObject::connect(session, &NavDataSession::databaseLoaded, note("databaseLoaded"));
    QObject::connect(session, &NavDataSession::offlineStarted, note("offlineStarted"));
    QObject::connect(w.navData(), &NavDataProvider::dataChanged, note("dataChanged"));
    return names;
}

// Settings for a window whose X-Plane 11 link goes to `peer`, with X-Plane 11's database chosen for
// it; the window does not connect by itself.
void pointAtPeer(const XPlanePeer& peer)
{
    appSettings().setValue(QStringLiteral("autoConnect"), false);
    appSettings().setValue(QStringLiteral("xplanePort"), peer.port());
    appSettings().setValue(QStringLiteral("datasource_5"), int(NavDataXPlane11));
}

// Connects the window to the peer and answers its first request; false when none came.
bool connectToPeer(MainWindow& w, XPlanePeer& peer)
{
    w.backendManager()->connectTo(XPlane11);
    // The peer can reply only after a request has reached it. A true result means that the reply
    // was sent, not that the window is connected yet; callers wait for that or for its effects
    // themselves.
    if (!QTest::qWaitFor([&] { return !peer.datagramsTagged("RREF").isEmpty(); }, 2000))
        return false;
    peer.sendReply({{0, 48.1f}});
    return true;
}

} // namespace

// Start-up conditions are fixed by the settings and files that exist when the window is
// constructed. AutoConnect is turned off in most tests so that no simulator connection changes the
// database in between.
class tst_MainWindowNavData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SqliteFileLock::watchLoads(); }
    // The flag is static, so without the reset a load from an earlier test would satisfy the next
    // test's wait for its own load.
    void init() { SqliteFileLock::resetLoadStarted(); }

    void startupWithoutDatabaseShowsSampleData()
    {
        TestEnv env(true);
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=missing.db\n");
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QVERIFY(w.navData());
        QVERIFY(w.navData()->isOffline());
        // The 21 airports are the built-in sample set; other tests use the same number to show
        // that no database has been loaded.
        QCOMPARE(w.navData()->airports().size(), 21);
        QVERIFY(navCycleLabel(w)->text().isEmpty());
    }

    void startupLoadsDatabaseOnThePool()
    {
        TestEnv env(true);
        const QString path = navDb(env.appPath(QStringLiteral("nav.db")), QStringLiteral("ZSPD"),
                                   {"'cycle_major','2403'", "'provider','Navigraph'"}, true);
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=nav.db\n");
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // The spy can be attached after construction because the end of the load is reported
        // through the event loop, not from within the constructor.
        QSignalSpy ready(&w, &MainWindow::navDataReady);
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("加载中..."));
        QVERIFY(w.startupDatabasePath().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("Navigraph 2403"));
        QCOMPARE(icaos(w.navData()), QStringList({"ZSPD"}));
        // The settings name the file relatively as nav.db, and the provider reports the full path
        // inside the application's folder.
        QCOMPARE(w.navData()->dbPath(), path);
        // Leaves time for a second report, which would raise the count checked next.
        QTest::qWait(20);
        QCOMPARE(ready.size(), 1);
    }

    void closingDuringStartupLoad()
    {
        TestEnv env(true);
        navDb(env.appPath(QStringLiteral("nav.db")), QStringLiteral("ZSPD"));
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=nav.db\n");
        appSettings().setValue(keys::AutoConnect, false);
        // Created on the heap so that it can be destroyed at once, before the event loop has
        // turned. There is nothing to compare: the test passes when the destructor returns.
        auto* w = new MainWindow;
        delete w; // waits for the load that uses the navigation data
    }

    // The user switches to offline data while the start-up load still reads its file: the new
    // provider keeps the chosen database and the finish handler reports what it holds.
    void switchWhileStartupLoadRuns()
    {
        TestEnv env(true);
        const QString startup = navDb(env.appPath(QStringLiteral("nav.db")), QStringLiteral("OLDX"),
                                      {"'cycle_major','2401'"});
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=nav.db\n");
        // Taken before the window exists, so the start-up load cannot get past its file until the
        // release below.
        SqliteFileLock lock(startup);
        QVERIFY(lock.locked());

        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QSignalSpy ready(&w, &MainWindow::navDataReady);
        // Waits until the load has really begun; otherwise the switch could come before it and the
        // overlap would not be tested.
        QTRY_VERIFY_WITH_TIMEOUT(SqliteFileLock::loadStarted(), 3000);
        // The settings page's database for no particular simulator (X-Plane 12 by default).
        QVERIFY(!navDb(env.appPath(QStringLiteral("tolmar_navdata_xp12.db")), QStringLiteral("NEWX"),
                       {"'cycle_major','2402'"}).isEmpty());
        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOffline);
        // NEWX arrives while nav.db is still locked, so the new provider's load does not queue
        // behind the start-up load.
        QTRY_COMPARE_WITH_TIMEOUT(icaos(w.navData()), QStringList({"NEWX"}), 3000);

        // Now the old load can finish. Its OLDX must not replace NEWX, and the label must show
        // 2402 from the new provider, not 2401 from the file just read.
        lock.release();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
        QCOMPARE(icaos(w.navData()), QStringList({"NEWX"}));
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("AIRAC 2402"));
    }

    // Every road to a new database reads it on the pool: while a load waits for its file, the
    // window's event loop keeps turning; then the data, the signals in their order and the status
    // bar follow. The files have no cycle, as an import writes none: the status bar names them.
    // The reload after an import waits behind a load of the settings page that waits for its file.
    void loadRoadsKeepTheWindowTurning_data()
    {
        // The file column names the database that is current at the end, which for the import
        // differs from the file that is locked. The same name is expected in the status bar.
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("airport");
        QTest::addColumn<QStringList>("order");
        // One complete load gives these four signals; the rows below build their expected lists
        // from it.
        const QStringList load{"loadStarted", "dataChanged", "dataReplaced", "databaseLoaded"};
        QTest::newRow("settings page Load") << int(LoadRoad::SettingsLoad) << "chosen.db" << "NEWX" << load;
        // Two loads run one after the other, first chosen.db and then the imported file, so eight
        // signals are expected. The airport is one that only the second database has to supply.
        QTest::newRow("reload after an import")
            << int(LoadRoad::AfterImport) << "tolmar_navdata_xp11.db" << "EDFE" << load + load;
        // The switch ends with one more signal, so five are expected, with offlineStarted after
        // the load has been reported.
        QTest::newRow("fetch mode switched to offline") << int(LoadRoad::FetchModeSwitch) << "tolmar_navdata_xp12.db"
                                                        << "NEWX" << load + QStringList{"offlineStarted"};
        QTest::newRow("simulator switch")
            << int(LoadRoad::SimulatorSwitch) << "tolmar_navdata_msfs2020.db" << "NEWX" << load;
    }
    void loadRoadsKeepTheWindowTurning()
    {
        QFETCH(int, road);
        QFETCH(QString, file);
        QFETCH(QString, airport);
        QFETCH(QStringList, order);
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        ScriptedPrompts prompts;
        MainWindow w;
        QCOMPARE(w.navData()->airports().size(), 21);
        const bool import = LoadRoad(road) == LoadRoad::AfterImport;
        const QString xplane = env.workPath(QStringLiteral("X-Plane 12"));
        if (import)
            xplanefixture::writeInstallation(xplane, env.workPath(QStringLiteral("elsewhere/Pack")));
        // Written after the window has started, so the start-up cannot take it. For the import the
        // locked file is chosen.db, since the import writes its own database. The empty metadata
        // leaves the file without a cycle.
        const QString slow = navDb(env.appPath(import ? QStringLiteral("chosen.db") : file), QStringLiteral("NEWX"), {},
                                   true);
        const QStringList* seen = recordNavSignals(w);
        int turns = 0;
        QTimer beat;
        // A timer with interval zero fires whenever the event loop comes round, so the counter
        // shows whether the loop is turning. If the load blocked the window's thread, the counter
        // would stand still until the lock was released.
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&turns] { ++turns; });
        beat.start();

        SqliteFileLock lock(slow);
        QVERIFY(lock.locked());
        switch (LoadRoad(road)) {
        case LoadRoad::SettingsLoad: Q_EMIT settingsPage(w)->navDbChanged(slow); break;
        case LoadRoad::AfterImport:
            // This load is held by the lock. The import then runs to its end within the call,
            // which is why its prompt can be checked at once, and its reload has to wait for this
            // load.
            Q_EMIT settingsPage(w)->navDbChanged(slow);
            w.onImportNavData(xplane);
            QCOMPARE(prompts.asked.value(0).title, QStringLiteral("导入完成"));
            break;
        case LoadRoad::FetchModeSwitch: Q_EMIT settingsPage(w)->fetchModeChanged(FetchOffline); break;
        case LoadRoad::SimulatorSwitch: w.switchNavDatabaseForSim(MSFS2020); break;
        }
        // The load waits for the file; the window goes on meanwhile.
        QVERIFY(!seen->contains(QLatin1String("databaseLoaded")));
        QTRY_VERIFY_WITH_TIMEOUT(SqliteFileLock::loadStarted(), 3000);
        // Sampled after the load has reached the locked file. With 5 turns counted here, the wait
        // needs at least 8, so the progress falls within the blocked time.
        const int before = turns;
        QTRY_VERIFY_WITH_TIMEOUT(turns > before + 2, 3000);
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("加载中..."));
        // Checked again after those turns: the loop has had the chance to deliver an end of the
        // load, and none may have come while the file is locked.
        QVERIFY(!seen->contains(QLatin1String("databaseLoaded")));

        lock.release();
        // Compares the whole list, so a missing, repeated or misplaced signal fails as well as a
        // wrong one.
        QTRY_COMPARE_WITH_TIMEOUT(*seen, order, 5000);
        QCOMPARE(w.navData()->airport(airport).icao, airport);
        QCOMPARE(QFileInfo(w.navData()->dbPath()).fileName(), file);
        QCOMPARE(navCycleLabel(w)->text(), file);
    }

    void cycleLabel_data()
    {
        QTest::addColumn<QStringList>("meta");
        QTest::addColumn<QString>("text");
        // A major number of 0 counts as no cycle, even though a revision and a provider are given,
        // so the label falls back to the file's name.
        QTest::newRow("no cycle: the database's name") << QStringList{"'cycle_major','0'", "'cycle_minor','3'",
                                                                       "'provider','Navigraph'"}
                                                        << "chosen.db";
        // With no provider, AIRAC takes its place in front of the cycle number.
        QTest::newRow("no provider, no revision") << QStringList{"'cycle_major','2401'"} << "AIRAC 2401";
        // The label joins provider, major number and revision, so 2401 and 2 end up as 2401 rev.2.
        QTest::newRow("provider and revision") << QStringList{"'cycle_major','2401'", "'cycle_minor','2'",
                                                              "'provider','Aerosoft'"}
                                               << "Aerosoft 2401 rev.2";
    }
    void cycleLabel()
    {
        QFETCH(QStringList, meta);
        QFETCH(QString, text);
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // The file is made only after the window has started, so the label can come from this load
        // alone and not from the start-up.
        Q_EMIT settingsPage(w)->navDbChanged(navDb(env.appPath(QStringLiteral("chosen.db")), QStringLiteral("KXYZ"), meta));
        QTRY_VERIFY_WITH_TIMEOUT(loadsDone(w), 5000);
        QCOMPARE(icaos(w.navData()), QStringList({"KXYZ"}));
        QCOMPARE(navCycleLabel(w)->text(), text);
    }

    void switchToOfflineLoadsTheChosenDatabase()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        const QString path = navDb(env.appPath(QStringLiteral("tolmar_navdata_xp12.db")), QStringLiteral("EDDF"),
                                   {"'cycle_major','2405'"});
        // Kept for comparison by address. The provider is replaced within the signal, before any
        // data arrives, so the difference can be checked without waiting.
        INavDataProvider* before = w.navData()->activeProvider();
        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOffline);
        QVERIFY(w.navData()->activeProvider() != before);
        QTRY_VERIFY_WITH_TIMEOUT(loadsDone(w), 5000);
        QCOMPARE(icaos(w.navData()), QStringList({"EDDF"}));
        QCOMPARE(w.navData()->dbPath(), path);
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("AIRAC 2405"));

        // Without a usable file the new provider stays empty.
        QVERIFY(QFile::remove(path));
        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOffline);
        // Empty is not the same as the start-up state: the new provider does not fall back to the
        // 21 sample airports, nor does it keep EDDF from the one before.
        QVERIFY(w.navData()->airports().isEmpty());
    }

    void dataSourceChangeWhileOfflineDoesNothing()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // The data source matters to online mode, so offline both the provider object and its data
        // must stay as they were.
        INavDataProvider* before = w.navData()->activeProvider();
        Q_EMIT settingsPage(w)->navDataSourceChanged(NavDataMsfs2024);
        QCOMPARE(w.navData()->activeProvider(), before);
        QCOMPARE(w.navData()->airports().size(), 21);
    }

    void newSimulatorSwitchesDatabase_data()
    {
        QTest::addColumn<bool>("autoSwitch");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("switched");
        // The database changes only when automatic switching is on and the simulator's file
        // exists; the two rows after this one take away one condition each.
        QTest::newRow("auto switch, file present") << true << true << true;
        QTest::newRow("auto switch off") << false << true << false;
        QTest::newRow("file missing") << true << false << false;
    }
    void newSimulatorSwitchesDatabase()
    {
        QFETCH(bool, autoSwitch);
        QFETCH(bool, fileExists);
        QFETCH(bool, switched);
        TestEnv env(true);
        // The setting is written only to turn switching off. The first row leaves it out and still
        // expects a switch, so a missing entry counts as on.
        if (!autoSwitch)
            TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "autoSwitchDatasource=false\n");
        // The MSFS databases are never taken for the start-up fallback, so the window starts with
        // the demonstration set.
        if (fileExists)
            navDb(env.appPath(QStringLiteral("tolmar_navdata_msfs2020.db")), QStringLiteral("KSEA"),
                  {"'cycle_major','2310'"});
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QCOMPARE(w.navData()->airports().size(), 21);
        w.switchNavDatabaseForSim(MSFS2020);
        // When nothing is to be loaded this holds at once, so the same wait serves the switching
        // and the refusing rows.
        QTRY_VERIFY_WITH_TIMEOUT(loadsDone(w), 5000);
        if (switched) {
            QCOMPARE(icaos(w.navData()), QStringList({"KSEA"}));
            QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("AIRAC 2310"));
        } else {
            QCOMPARE(w.navData()->airports().size(), 21);
        }
        QVERIFY(w.startupDatabasePath().isEmpty());
    }

    // A simulator that connects brings its own navigation database along.
    void connectedSimulatorLoadsItsDatabase()
    {
        TestEnv env(true);
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        pointAtPeer(peer);
        MainWindow w;
        QCOMPARE(w.navData()->airports().size(), 21);
        // Written after the window has started with the sample set, so LOWW can only come from the
        // load that the connection sets off.
        navDb(env.appPath(QStringLiteral("tolmar_navdata_xp11.db")), QStringLiteral("LOWW"), {"'cycle_major','2404'"});

        QVERIFY(connectToPeer(w, peer));
        QTRY_COMPARE_WITH_TIMEOUT(icaos(w.navData()), QStringList({"LOWW"}), 3000);
        // The label follows once the load has finished, a moment after the data is swapped in.
        QTRY_COMPARE_WITH_TIMEOUT(navCycleLabel(w)->text(), QStringLiteral("AIRAC 2404"), 3000);
        // A database chosen by the connecting simulator is not stored as the user's own choice, so
        // the next start is not tied to it.
        QVERIFY(appSettings().value(QStringLiteral("navDbPath")).toString().isEmpty());
    }

    // A simulator that connects while its database is the one the start-up load reads (the
    // program's every start with the simulator running) does not have the file read again.
    void simulatorAtStartLoadsTheDatabaseOnce()
    {
        TestEnv env(true);
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        pointAtPeer(peer);
        const QString path = navDb(env.appPath(QStringLiteral("tolmar_navdata_xp11.db")), QStringLiteral("LOWW"),
                                   {"'cycle_major','2404'"});
        // Makes the start-up load read the very file that belongs to the simulator about to
        // connect, which is the case where a second read would be wasted.
        appSettings().setValue(QStringLiteral("navDbPath"), path);
        MainWindow w;
        auto* session = w.findChild<NavDataSession*>();
        QSignalSpy loaded(session, &NavDataSession::databaseLoaded);
        QSignalSpy started(session, &NavDataSession::loadStarted);

        QVERIFY(connectToPeer(w, peer));
        // The switch of database follows from the connection, so the load counts mean something
        // only once it stands.
        QTRY_VERIFY_WITH_TIMEOUT(w.backendManager()->isConnected(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(loadsDone(w), 5000);
        QCOMPARE(icaos(w.navData()), QStringList({"LOWW"}));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(started.count(), 0); // the start-up load began inside the constructor
        // Once loaded, the same simulator connecting again reads nothing either.
        w.switchNavDatabaseForSim(XPlane11);
        // Checked without waiting: a load begun by the call above would still be running here.
        QVERIFY(loadsDone(w));
        QCOMPARE(loaded.count(), 1);
    }

    void startupInOnlineMode()
    {
        TestEnv env(true);
        LocalHttpServer server;
        // Prepared before the window exists, because an online window asks the server for its
        // version as it starts.
        OnlineFixture::answerVersion(server);
        writeOnlineSettings(env, server, "importTargetSource=3\n");
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QVERIFY(!w.navData()->isOffline());
        OnlineNavDataProvider* online = onlineProvider(w);
        QVERIFY(online);
        QCOMPARE(online->source(), NavDataMsfs2020); // the settings page's data source
        QTRY_COMPARE_WITH_TIMEOUT(onlineStatusText(w), QStringLiteral("● 已连接"), 3000);
        // The first request is the version check, and it already has to carry the configured
        // credential as a bearer token.
        const LocalHttpServer::Request version = server.requests().first();
        QCOMPARE(version.header("Authorization"), QByteArray("Bearer s3cret-token"));
        // The credential appears nowhere in the log.
        bool logged = false;
        // Goes through up to 2000 recent entries and remembers any hit. The category is checked
        // only for entries with the connected message, so the loop does not demand that such an
        // entry exists.
        for (const AppLogger::Entry& e : AppLogger::instance()->recentEntries(2000)) {
            logged = logged || e.message.contains(QLatin1String("s3cret"));
            if (e.message == QLatin1String("Auto online mode: connected"))
                QCOMPARE(e.category, QStringLiteral("Main"));
        }
        QVERIFY(!logged);
    }

    void onlineStatusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The numbers are cast to the provider's status values, so the rows depend on the order of
        // that enumeration.
        QTest::newRow("connected") << 0 << "● 已连接";
        QTest::newRow("connecting") << 1 << "● 连接中...";
        QTest::newRow("cache") << 2 << "● 离线";
        QTest::newRow("failed") << 3 << "● 连接失败";
    }
    void onlineStatusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        TestEnv env(true);
        LocalHttpServer server;
        // With its replies held back, the server cannot settle the provider's own version check,
        // so the label follows the status emitted below.
        server.setHolding(true);
        writeOnlineSettings(env, server);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        Q_EMIT onlineProvider(w)->statusChanged(INavDataProvider::Status(status));
        QCOMPARE(onlineStatusText(w), text);
    }

    // A provider replaced by a second switch lives on for one turn of the event loop; the label
    // hears only the active one.
    void statusLabelFollowsTheActiveProviderOnly()
    {
        TestEnv env(true);
        LocalHttpServer server;
        server.setHolding(true);
        writeOnlineSettings(env, server);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // A QPointer turns null when its object is deleted, so the check below also proves that
        // the replaced provider is still alive and able to emit.
        QPointer<OnlineNavDataProvider> first = onlineProvider(w);
        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOnline);
        OnlineNavDataProvider* second = onlineProvider(w);
        QVERIFY(first && second && first != second);
        Q_EMIT second->statusChanged(INavDataProvider::Connected);
        QCOMPARE(onlineStatusText(w), QStringLiteral("● 已连接"));
        // Comes from the replaced provider and must leave the label alone. The event loop does not
        // run between these steps, as its next turn would delete the sender.
        Q_EMIT first->statusChanged(INavDataProvider::ConnectionFailed);
        QCOMPARE(onlineStatusText(w), QStringLiteral("● 已连接"));
        // The same status from the active provider does change the label, so the signal before was
        // ignored for its sender and not for its value.
        Q_EMIT second->statusChanged(INavDataProvider::ConnectionFailed);
        QCOMPARE(onlineStatusText(w), QStringLiteral("● 连接失败"));
    }

    void switchToOnlineAndBack()
    {
        TestEnv env(true);
        LocalHttpServer server;
        // A version request answered with status 500 has to end in the failed state that is
        // checked further down.
        server.setReply(OnlineFixture::apiPath + "version", "{}", 500);
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")),
                           "navServerUrl=" + server.baseAddress().toUtf8() + "\n");
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // Chosen while the window is still offline, as these settings name no fetch mode. The
        // provider created by the switch has to pick it up from the settings page.
        selectSource(w, NavDataMsfs2024);
        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOnline);
        OnlineNavDataProvider* online = onlineProvider(w);
        QVERIFY(online);
        QCOMPARE(online->source(), NavDataMsfs2024);
        QTRY_COMPARE_WITH_TIMEOUT(onlineStatusText(w), QStringLiteral("● 连接失败"), 3000);
        QVERIFY(!server.requests().first().hasHeader("Authorization")); // no credential configured

        // A data-source change reaches the online provider.
        QSignalSpy changed(w.navData(), &NavDataProvider::dataChanged);
        selectSource(w, NavDataP3D);
        QCOMPARE(online->source(), NavDataP3D);
        QCOMPARE(changed.size(), 1);

        // The refresh asks for the fixed box after the debounce delay. The map asks for its own view
        // as well, at a time of its own, so the refresh's request is told by its box.
        online->setDebounceInterval(10);
        Q_EMIT settingsPage(w)->refreshOnlineRequested();
        const auto refreshItems = [&server] {
            // Searches all queries received so far, as the map's own may come first. A request
            // with fewer items yields an empty pair for value(1) and is passed over; an empty list
            // at the end means that the refresh has not arrived yet.
            for (const auto& request : server.requestsTo(OnlineFixture::apiPath + "query")) {
                if (request.queryItems().value(1).second == QLatin1String("30.000000"))
                    return request.queryItems();
            }
            return QList<QPair<QString, QString>>();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!refreshItems().isEmpty(), 3000);
        const QList<QPair<QString, QString>> items = refreshItems();
        // The items are read by position, so the order of the query's parameters is part of what
        // is checked: the source comes first, then the numbers of the box.
        QCOMPARE(items.value(0).second, QStringLiteral("p3d"));
        QCOMPARE(items.value(1).second, QStringLiteral("30.000000"));
        QCOMPARE(items.value(4).second, QStringLiteral("120.000000"));
        QCOMPARE(items.value(5).second, QStringLiteral("10"));

        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOffline);
        QVERIFY(w.navData()->isOffline());
    }

    void clearCache()
    {
        TestEnv env(true);
        LocalHttpServer server;
        // The cache lies below the current directory, not in the folder of the settings, and the
        // window and the NavCacheDb used below must agree on this place.
        const QString file = QDir::currentPath() + QStringLiteral("/navcache/tolmar_nav_cache.db");
        {
            MainWindow w; // offline: the command leaves the cache alone
            Q_EMIT settingsPage(w)->clearCacheRequested();
            QVERIFY(!QFile::exists(file));
            Q_EMIT settingsPage(w)->refreshOnlineRequested(); // nothing to refresh offline
        }
        writeOnlineSettings(env, server);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // Clearing online creates the cache file if there is none. The sum of 0 then shows four
        // tables that exist and are empty, as a missing one would give a negative number.
        Q_EMIT settingsPage(w)->clearCacheRequested();
        QVERIFY(QFile::exists(file));
        QCOMPARE(cacheRows(file), 0);
        {
            NavCacheDb cache(QDir::currentPath() + QStringLiteral("/navcache"));
            QVERIFY(cache.open());
            // One row goes into each of the four tables, which makes the sum of 4 below. The block
            // closes this cache before the window works on the same file again.
            cache.putTile("xplane12", "1_1", "airports", "t");
            cache.putAirportDetails("xplane12", "ZSPD", "d");
            cache.putSearchResult("xplane12", "h", "s");
            cache.putProcedures("xplane12", "ZSPD", "SID", "p");
        }
        QCOMPARE(cacheRows(file), 4);
        Q_EMIT settingsPage(w)->clearCacheRequested();
        QCOMPARE(cacheRows(file), 0);
        // The command must not leave its database connection registered, since Qt keeps
        // connections by name for the whole process.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("nav_cache")));
    }

    // Online is chosen while the start-up load still reads its file: nothing crashes or leaks, and
    // the load's finish is still reported.
    void switchToOnlineWhileStartupLoadRuns()
    {
        TestEnv env(true);
        LocalHttpServer server;
        const QString startup = navDb(env.appPath(QStringLiteral("nav.db")), QStringLiteral("OLDX"));
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")),
                           "navDbPath=nav.db\nnavServerUrl=" + server.baseAddress().toUtf8() + "\n");
        SqliteFileLock lock(startup);
        QVERIFY(lock.locked());
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QSignalSpy ready(&w, &MainWindow::navDataReady);
        // The load has to be under way and stuck at the locked file before online mode is chosen,
        // or the two would not overlap.
        QTRY_VERIFY_WITH_TIMEOUT(SqliteFileLock::loadStarted(), 3000);
        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOnline);
        QVERIFY(onlineProvider(w));
        lock.release();
        // The finished load is still reported once although its provider is no longer the active
        // one. OLDX must not show up in the online provider, which stays empty.
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
        QVERIFY(!w.navData()->isOffline());
        QVERIFY(w.navData()->airports().isEmpty());
        // Without a database file behind the active provider there is neither a cycle nor a file
        // name to show, so the label falls back to its text for built-in data.
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("内置数据"));
    }
};

QTEST_MAIN(tst_MainWindowNavData)
#include "tst_mainwindow_navdata.moc"
