// The navigation-data session without a window: the start-up load in its three ways, the switch
// between the offline database and the online service, loads outdated by newer ones, the pool
// the loads run on, and the status-bar text of the cycle.
#include "navdata/navdataprovider.h"
#include "navdata/navdatasession.h"
#include "navdata/onlinenavdataprovider.h"
#include "support/heldthreadpool.h"
#include "support/navfixturedb.h"
#include "support/onlinefixture.h"
#include "support/testenv.h"

#include <QTest>
#include <QThreadPool>

#include <atomic>

namespace {

// A database with one airport, an airway and the given cycle rows.
QString navDb(const QString& path, const QString& icao, const QStringList& meta = {})
{
    QStringList rows{QStringLiteral("INSERT INTO airports (icao, lat, lon) VALUES ('%1',1,1)").arg(icao),
                     QStringLiteral("INSERT INTO airways (name, from_ident, to_ident) VALUES ('A1','X','Y')")};
    for (const QString& m : meta)
        rows << QStringLiteral("INSERT INTO navdata_meta VALUES (%1)").arg(m);
    return NavFixtureDb::create(path, rows);
}

QStringList icaos(const NavDataProvider& nav)
{
    QStringList result;
    for (const AirportRecord& a : nav.airports())
        result << a.icao;
    return result;
}

// Every signal of the session, by name, in the order it came.
QStringList* recordSignals(NavDataSession& session)
{
    auto* names = new QStringList;
    QObject::connect(&session, &QObject::destroyed, [names] { delete names; });
    const auto note = [names](const char* name) { return [names, name] { *names << QLatin1String(name); }; };
    QObject::connect(&session, &NavDataSession::loadStarted, note("loadStarted"));
    QObject::connect(&session, &NavDataSession::dataReplaced, note("dataReplaced"));
    QObject::connect(&session, &NavDataSession::databaseLoaded, note("databaseLoaded"));
    QObject::connect(&session, &NavDataSession::onlineStarted, note("onlineStarted"));
    QObject::connect(&session, &NavDataSession::offlineStarted, note("offlineStarted"));
    QObject::connect(&session, &NavDataSession::ready, note("ready"));
    return names;
}

// Settings that point the online service at the local stand-in, which answers its version.
void writeSettings(const TestEnv& env, LocalHttpServer& server, const QByteArray& more = {})
{
    OnlineFixture::answerVersion(server);
    TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")),
                       more + "navServerUrl=" + server.baseAddress().toUtf8() + "\n");
}

OnlineNavDataProvider* online(const NavDataProvider& nav)
{
    return dynamic_cast<OnlineNavDataProvider*>(nav.activeProvider());
}

} // namespace

class tst_NavDataSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUp_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("atOnce");
        QTest::addColumn<QStringList>("atEnd");
        QTest::newRow("no database file: demonstration set")
            << "" << false << false << QStringList{"dataReplaced", "ready"} << QStringList{"dataReplaced", "ready"};
        QTest::newRow("database file read on the pool")
            << "" << true << true << QStringList{"loadStarted"}
            << QStringList{"loadStarted", "dataReplaced", "databaseLoaded", "ready"};
        QTest::newRow("online service") << "fetchMode=0\n" << true << false << QStringList{"onlineStarted", "ready"}
                                        << QStringList{"onlineStarted", "ready"};
    }
    void startUp()
    {
        QFETCH(QString, settings);
        QFETCH(bool, database);
        QFETCH(bool, taken);
        QFETCH(QStringList, atOnce);
        QFETCH(QStringList, atEnd);
        TestEnv env(true);
        LocalHttpServer server;
        writeSettings(env, server, settings.toUtf8());
        const QString path = database ? navDb(env.appPath(QStringLiteral("nav.db")), QStringLiteral("ZSPD"),
                                              {"'cycle_major','2403'", "'provider','Navigraph'"})
                                      : env.appPath(QStringLiteral("missing.db"));
        NavDataProvider nav;
        NavDataSession session(&nav);
        const QStringList* seen = recordSignals(session);
        QCOMPARE(session.start(path, NavDataMsfs2024), taken);
        QCOMPARE(*seen, atOnce);
        QTRY_VERIFY_WITH_TIMEOUT(seen->contains(QLatin1String("ready")), 5000);
        QCOMPARE(*seen, atEnd);
        QVERIFY(!session.isLoading());

        if (settings.isEmpty() && database) {
            QCOMPARE(icaos(nav), QStringList{"ZSPD"});
            QCOMPARE(session.cycleText(), QStringLiteral("Navigraph 2403"));
        } else if (settings.isEmpty()) {
            QVERIFY(nav.isOffline());
            QCOMPARE(nav.airports().size(), 21);
        } else {
            QVERIFY(online(nav));
            QCOMPARE(online(nav)->source(), NavDataMsfs2024);
        }
    }

    // Freed right after the start: the load queued on the pool has ended before the session goes.
    void destroyedDuringStartupLoad()
    {
        TestEnv env(true);
        const QString path = navDb(env.appPath(QStringLiteral("nav.db")), QStringLiteral("ZSPD"));
        NavDataProvider nav;
        auto* session = new NavDataSession(&nav);
        QVERIFY(session->start(path, NavDataXPlane12));
        delete session;
        QCOMPARE(icaos(nav), QStringList{"ZSPD"});
    }

    void switchFetchMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("database");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<QStringList>("airports");
        QTest::newRow("offline with its database")
            << int(FetchOffline) << true
            << QStringList{"loadStarted", "dataReplaced", "databaseLoaded", "offlineStarted"} << QStringList{"NEWX"};
        QTest::newRow("offline without a database file")
            << int(FetchOffline) << false << QStringList{"dataReplaced", "offlineStarted"} << QStringList();
        QTest::newRow("online") << int(FetchOnline) << true << QStringList{"onlineStarted", "dataReplaced"}
                                << QStringList();
    }
    void switchFetchMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, database);
        QFETCH(QStringList, seen);
        QFETCH(QStringList, airports);
        TestEnv env(true);
        LocalHttpServer server;
        writeSettings(env, server);
        const QString old = navDb(env.appPath(QStringLiteral("old.db")), QStringLiteral("OLDX"));
        const QString path = database ? navDb(env.appPath(QStringLiteral("new.db")), QStringLiteral("NEWX"))
                                      : env.appPath(QStringLiteral("missing.db"));
        NavDataProvider nav;
        NavDataSession session(&nav);
        session.loadDatabase(old);
        QTRY_VERIFY_WITH_TIMEOUT(!session.isLoading(), 5000);
        QCOMPARE(icaos(nav), QStringList{"OLDX"});
        const QStringList* names = recordSignals(session);
        session.switchFetchMode(DataFetchMode(mode), NavDataP3D, path);
        QTRY_VERIFY_WITH_TIMEOUT(!session.isLoading(), 5000);
        QCOMPARE(*names, seen);
        QCOMPARE(icaos(nav), airports);
        QCOMPARE(nav.isOffline(), mode != FetchOnline);
        if (mode == FetchOnline)
            QCOMPARE(online(nav)->source(), NavDataP3D);
    }

    // Loads asked for one after another run on the pool in that order, each announced and ended
    // with its own signals; the status bar names a database without a cycle.
    void loadsRunInTheOrderAskedFor()
    {
        TestEnv env(true);
        const QString first = navDb(env.appPath(QStringLiteral("first.db")), QStringLiteral("ONEX"),
                                    {"'cycle_major','2401'"});
        const QString second = navDb(env.appPath(QStringLiteral("second.db")), QStringLiteral("TWOX"));
        NavDataProvider nav;
        NavDataSession session(&nav);
        const QStringList* seen = recordSignals(session);
        session.loadDatabase(first);
        QVERIFY(session.loadDatabaseIfPresent(second));
        QVERIFY(!session.loadDatabaseIfPresent(env.appPath(QStringLiteral("missing.db"))));
        QVERIFY(session.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!session.isLoading(), 5000);
        const QStringList one{"loadStarted", "dataReplaced", "databaseLoaded"};
        QCOMPARE(*seen, one + one);
        QCOMPARE(icaos(nav), QStringList{"TWOX"});
        QCOMPARE(session.cycleText(), QStringLiteral("second.db"));
    }

    // Loads asked for while one runs: only the newest waiting one is read, the others are
    // outdated before they start; the last file asked for is what the provider ends up holding.
    void waitingLoadsOutdatedByNewerOnes_data()
    {
        QTest::addColumn<bool>("switching");
        QTest::addColumn<int>("started");
        // The first load, handed to the pool at once, and the newest.
        QTest::newRow("database loads of one provider") << false << 2;
        // Also the second: it starts beside the first, which the switch left running on the
        // provider it replaced; the third waits beside two.
        QTest::newRow("fetch-mode switches, each a new provider") << true << 3;
    }
    void waitingLoadsOutdatedByNewerOnes()
    {
        QFETCH(bool, switching);
        QFETCH(int, started);
        TestEnv env(true);
        constexpr int count = 12;
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << navDb(env.appPath(QStringLiteral("nav%1.db").arg(i)), QStringLiteral("AB%1").arg(i, 2, 10, QLatin1Char('0')));
        NavDataProvider nav;
        NavDataSession session(&nav);
        std::atomic<int> prepared{0};
        session.setAfterLoad([&prepared](const QList<AirwaySegment>&) { ++prepared; });
        const QStringList* seen = recordSignals(session);
        for (const QString& path : std::as_const(paths)) {
            if (switching)
                session.switchFetchMode(FetchOffline, NavDataXPlane12, path);
            else
                session.loadDatabase(path);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!session.isLoading(), 10000);
        QCOMPARE(icaos(nav), QStringList{"AB11"});
        QCOMPARE(seen->count(QLatin1String("loadStarted")), started);
        QCOMPARE(seen->count(QLatin1String("databaseLoaded")), started);
        QVERIFY(prepared <= started);
        QCOMPARE(seen->last(), QLatin1String(switching ? "offlineStarted" : "databaseLoaded"));
    }

    // Qt's raster engine hands the parts of large fills to its global pool and waits for them on
    // the GUI thread; a load waiting behind work there (or holding a thread of it) would stall the
    // window's paints. Loads run on the program's own pool, also while the global one is full.
    void loadsDoNotUseQtsGlobalPool()
    {
        TestEnv env(true);
        const QString path = navDb(env.appPath(QStringLiteral("nav.db")), QStringLiteral("ZSPD"));
        const HeldThreadPool busy(QThreadPool::globalInstance());
        NavDataProvider nav;
        NavDataSession session(&nav);
        session.loadDatabase(path);
        QTRY_VERIFY_WITH_TIMEOUT(!session.isLoading(), 5000);
        QCOMPARE(icaos(nav), QStringList{"ZSPD"});
    }

    void cycleText_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("text");
        QTest::newRow("built-in whatever else is set") << 0 << 3 << "Navigraph" << "内置数据";
        QTest::newRow("no provider, no revision") << 2401 << 0 << "" << "AIRAC 2401";
        QTest::newRow("provider and revision") << 2401 << 2 << "Aerosoft" << "Aerosoft 2401 rev.2";
    }
    void cycleText()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, provider);
        QFETCH(QString, text);
        INavDataProvider::CycleInfo cycle;
        cycle.cycleMajor = major;
        cycle.cycleMinor = minor;
        cycle.provider = provider;
        QCOMPARE(NavDataSession::cycleText(cycle), text);
    }
};

QTEST_MAIN(tst_NavDataSession)
#include "tst_navdatasession.moc"
