#include "app/appsettings.h"
#include "app/mainwindow.h"
#include "app/settingstab.h"
#include "navdata/navdataprovider.h"
#include "sim/simbackendmanager.h"
#include "support/navfixturedb.h"
#include "support/sqlitefilelock.h"
#include "support/xplanepeer.h"
#include "support/testenv.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

namespace {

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

} // namespace

class tst_MainWindowNavData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { SqliteFileLock::watchLoads(); }
    void init() { SqliteFileLock::resetLoadStarted(); }

    void startupWithoutDatabaseShowsSampleData()
    {
        TestEnv env(true);
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=missing.db\n");
        MainWindow w;
        QVERIFY(w.navData());
        QVERIFY(w.navData()->isOffline());
        QCOMPARE(w.navData()->airports().size(), 21);
        QVERIFY(navCycleLabel(w)->text().isEmpty());
    }

    void startupLoadsDatabaseOnThePool()
    {
        TestEnv env(true);
        const QString path = navDb(env.appPath(QStringLiteral("nav.db")), QStringLiteral("ZSPD"),
                                   {"'cycle_major','2403'", "'provider','Navigraph'"}, true);
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=nav.db\n");
        MainWindow w;
        QSignalSpy ready(&w, &MainWindow::navDataReady);
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("加载中..."));
        QVERIFY(w.startupDatabasePath().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("Navigraph 2403"));
        QCOMPARE(icaos(w.navData()), QStringList({"ZSPD"}));
        QCOMPARE(w.navData()->dbPath(), path);
        QTest::qWait(20);
        QCOMPARE(ready.size(), 1);
    }

    void closingDuringStartupLoad()
    {
        TestEnv env(true);
        navDb(env.appPath(QStringLiteral("nav.db")), QStringLiteral("ZSPD"));
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=nav.db\n");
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
        SqliteFileLock lock(startup);
        QVERIFY(lock.locked());

        MainWindow w;
        QSignalSpy ready(&w, &MainWindow::navDataReady);
        QTRY_VERIFY_WITH_TIMEOUT(SqliteFileLock::loadStarted(), 3000);
        // The settings page's database for no particular simulator (X-Plane 12 by default).
        QVERIFY(!navDb(env.appPath(QStringLiteral("tolmar_navdata_xp12.db")), QStringLiteral("NEWX"),
                       {"'cycle_major','2402'"}).isEmpty());
        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOffline);
        QCOMPARE(icaos(w.navData()), QStringList({"NEWX"}));

        lock.release();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
        QCOMPARE(icaos(w.navData()), QStringList({"NEWX"}));
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("AIRAC 2402"));
    }

    void cycleLabel_data()
    {
        QTest::addColumn<QStringList>("meta");
        QTest::addColumn<QString>("text");
        QTest::newRow("built-in whatever else is set") << QStringList{"'cycle_major','0'", "'cycle_minor','3'",
                                                                      "'provider','Navigraph'"}
                                                       << "内置数据";
        QTest::newRow("no provider, no revision") << QStringList{"'cycle_major','2401'"} << "AIRAC 2401";
        QTest::newRow("provider and revision") << QStringList{"'cycle_major','2401'", "'cycle_minor','2'",
                                                              "'provider','Aerosoft'"}
                                               << "Aerosoft 2401 rev.2";
    }
    void cycleLabel()
    {
        QFETCH(QStringList, meta);
        QFETCH(QString, text);
        TestEnv env(true);
        MainWindow w;
        Q_EMIT settingsPage(w)->navDbChanged(navDb(env.appPath(QStringLiteral("chosen.db")), QStringLiteral("KXYZ"), meta));
        QCOMPARE(icaos(w.navData()), QStringList({"KXYZ"}));
        QCOMPARE(navCycleLabel(w)->text(), text);
    }

    void switchToOfflineLoadsTheChosenDatabase()
    {
        TestEnv env(true);
        MainWindow w;
        const QString path = navDb(env.appPath(QStringLiteral("tolmar_navdata_xp12.db")), QStringLiteral("EDDF"),
                                   {"'cycle_major','2405'"});
        INavDataProvider* before = w.navData()->activeProvider();
        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOffline);
        QVERIFY(w.navData()->activeProvider() != before);
        QCOMPARE(icaos(w.navData()), QStringList({"EDDF"}));
        QCOMPARE(w.navData()->dbPath(), path);
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("AIRAC 2405"));

        // Without a usable file the new provider stays empty.
        QVERIFY(QFile::remove(path));
        Q_EMIT settingsPage(w)->fetchModeChanged(FetchOffline);
        QVERIFY(w.navData()->airports().isEmpty());
    }

    void dataSourceChangeWhileOfflineDoesNothing()
    {
        TestEnv env(true);
        MainWindow w;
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
        if (!autoSwitch)
            TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "autoSwitchDatasource=false\n");
        // The MSFS databases are never taken for the start-up fallback, so the window starts with
        // the demonstration set.
        if (fileExists)
            navDb(env.appPath(QStringLiteral("tolmar_navdata_msfs2020.db")), QStringLiteral("KSEA"),
                  {"'cycle_major','2310'"});
        MainWindow w;
        QCOMPARE(w.navData()->airports().size(), 21);
        w.switchNavDatabaseForSim(MSFS2020);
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
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        appSettings().setValue(QStringLiteral("xplanePort"), peer.port());
        appSettings().setValue(QStringLiteral("datasource_5"), int(NavDataXPlane11));
        MainWindow w;
        QCOMPARE(w.navData()->airports().size(), 21);
        navDb(env.appPath(QStringLiteral("tolmar_navdata_xp11.db")), QStringLiteral("LOWW"), {"'cycle_major','2404'"});

        w.backendManager()->connectTo(XPlane11);
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 2000);
        peer.sendReply({{0, 48.1f}});
        QTRY_COMPARE_WITH_TIMEOUT(icaos(w.navData()), QStringList({"LOWW"}), 3000);
        QCOMPARE(navCycleLabel(w)->text(), QStringLiteral("AIRAC 2404"));
        QVERIFY(appSettings().value(QStringLiteral("navDbPath")).toString().isEmpty());
    }
};

QTEST_MAIN(tst_MainWindowNavData)
#include "tst_mainwindow_navdata.moc"
