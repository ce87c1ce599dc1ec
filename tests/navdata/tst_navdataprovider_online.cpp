/*
 * Tests the same facade with its online provider, against a local HTTP server whose replies are
 * scripted and can be held back. Requests go out through the facade, replies come back as relayed
 * signals, and the server's record of requests shows what was really sent. Several tests follow
 * the lifetime of a replaced provider: when switching to online it is deleted on a later event
 * loop turn, or after its load if one is running, while switching to offline deletes the online
 * one at once. Waits that poll run the event loop, which both the replies and the delayed
 * deletions depend on.
 */
#include "navdata/navcachedb.h"
#include "navdata/navdataprovider.h"
#include "navdata/offlinenavdataprovider.h"
#include "navdata/onlinenavdataprovider.h"
#include "support/localhttpserver.h"
#include "support/navfixturedb.h"
#include "support/onlinefixture.h"
#include "support/sqlitefilelock.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

namespace {

// Prefix of the endpoint paths; scripted replies and look-ups of received requests are both
// matched by the full path.
const QByteArray api = OnlineFixture::apiPath;

// Returns null when the active provider is of another type, so it also serves as a check of the
// mode.
OnlineNavDataProvider* online(const NavDataProvider& nav)
{
    return dynamic_cast<OnlineNavDataProvider*>(nav.activeProvider());
}

} // namespace

class tst_NavDataProviderOnline : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { SqliteFileLock::watchLoads(); }
    void init() { SqliteFileLock::resetLoadStarted(); }

    void switchToOnline()
    {
        LocalHttpServer server;
        OnlineFixture::answerVersion(server);
        NavDataProvider nav;
        // A QPointer turns null when its object is destroyed, which makes the moment of deletion
        // visible.
        QPointer<QObject> offline = dynamic_cast<QObject*>(nav.activeProvider());
        QSignalSpy status(&nav, &NavDataProvider::statusChanged);
        nav.initializeOnline(server.baseAddress(), m_dir.path(), QStringLiteral("tok"));
        QVERIFY(!nav.isOffline());
        QVERIFY(online(nav));
        // No event loop turn has passed since the switch, so the old provider must still exist
        // here.
        QVERIFY(!offline.isNull()); // retired one turn later
        // The state stays at connecting until the server has answered the version request.
        QCOMPARE(nav.status(), INavDataProvider::Connecting);
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 3000);
        QVERIFY(offline.isNull());
        QCOMPARE(nav.cycleInfo().cycleMajor, 2405);
        QCOMPARE(nav.statusMessage(), QStringLiteral("已连接 · xplane12"));

        // Offline-only operations answer with their defaults.
        QVERIFY(!nav.loadFromDatabase(NavFixtureDb::create(m_dir.filePath("a.db"), {})));
        QVERIFY(nav.dbPath().isEmpty());
        QVERIFY(nav.airportsInBoundsFast(-90, -180, 90, 180).isEmpty());
        nav.loadSampleData();
        // The sample set is not loaded either; while online, the call leaves the airports empty.
        QVERIFY(nav.airports().isEmpty());
    }

    void relaysAndRequestsOnline()
    {
        LocalHttpServer server;
        server.setReply(api + "airport/ZSPD/runways", R"({"runways":[{"ident":"17L"}]})");
        server.setReply(api + "search", R"({"airports":[{"icao":"ZSPD"}]})");
        NavDataProvider nav;
        nav.initializeOnline(server.baseAddress(), QString(), QString());
        QSignalSpy runways(&nav, &NavDataProvider::runwaysReady);
        QSignalSpy changed(&nav, &NavDataProvider::dataChanged);
        // The three requests run side by side and report by different ways: runways by their own
        // signal, the search through dataChanged, after which airport() can find the result.
        nav.requestRunways(QStringLiteral("ZSPD"));
        nav.requestSearch(QStringLiteral("ZS"), QStringLiteral("all"));
        nav.requestProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(runways.size(), 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 3000);
        QCOMPARE(nav.airport(QStringLiteral("ZSPD")).icao, QStringLiteral("ZSPD"));
        // No reply is scripted for this path; the check is only that the request type SID leads to
        // the sids endpoint.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo(api + "route/sids").size(), 1, 3000);
    }

    void requestsDoNothingOffline()
    {
        NavDataProvider nav;
        QSignalSpy runways(&nav, &NavDataProvider::runwaysReady);
        nav.requestRunways(QStringLiteral("ZSPD"));
        nav.requestProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QString());
        nav.requestSearch(QStringLiteral("ZS"), QString());
        // Lets the event loop run, so that a signal sent late or queued would still be counted.
        QTest::qWait(20);
        QCOMPARE(runways.size(), 0);
    }

    // The online-only calls of the facade reach the online provider and do nothing offline; the
    // cache is the one in the folder the switch named, and without a folder nothing is touched.
    void onlineOnlyCalls_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("cacheFolder");
        QTest::newRow("offline") << false << true;
        QTest::newRow("online") << true << true;
        QTest::newRow("online without a cache folder") << true << false;
    }
    void onlineOnlyCalls()
    {
        QFETCH(bool, online);
        QFETCH(bool, cacheFolder);
        QTemporaryDir cacheDir;
        {
            NavCacheDb cache(cacheDir.path());
            QVERIFY(cache.open());
            cache.putTile(QStringLiteral("xplane12"), QStringLiteral("1_1"), QStringLiteral("airports"), "tile");
        }
        LocalHttpServer server;
        OnlineFixture::answerVersion(server);
        NavDataProvider nav;
        if (online) {
            nav.initializeOnline(server.baseAddress(), cacheFolder ? cacheDir.path() : QString(), QString());
            // Waits out the version check first, so that signals from connecting are not counted
            // by the spy created next.
            QTRY_COMPARE_WITH_TIMEOUT(nav.status(), INavDataProvider::Connected, 3000);
        }
        QSignalSpy changed(&nav, &NavDataProvider::dataChanged);
        nav.setOnlineSource(NavDataP3D);
        QCOMPARE(changed.size(), online ? 1 : 0);
        // Setting the source that is already set must not announce a change, so the count stays at
        // 1 online and at 0 offline.
        nav.setOnlineSource(NavDataP3D);
        QCOMPARE(changed.size(), online ? 1 : 0);

        // True is expected only when there is an online provider and it was given a folder; the
        // other two rows expect false.
        QCOMPARE(nav.clearOnlineCache(), online && cacheFolder);
        {
            NavCacheDb cache(cacheDir.path());
            QVERIFY(cache.open());
            const QByteArray tile = cache.getTile(QStringLiteral("xplane12"), QStringLiteral("1_1"),
                                                  QStringLiteral("airports"));
            // The tile was stored under xplane12 while the source is now another one, so clearing
            // must reach the entries of other sources too. In the other two rows the tile must
            // still be there.
            QCOMPARE(tile.isEmpty(), online && cacheFolder);
        }

        server.setReply(api + "route", R"({"route":{"distance":12}})");
        server.setReply(api + "route/stars", R"({"stars":[{"name":"GITUM"}]})");
        QSignalSpy route(&nav, &NavDataProvider::routeReady);
        QSignalSpy procedures(&nav, &NavDataProvider::proceduresReady);
        nav.requestBbox(30, 110, 35, 120, 10);
        // The fifth argument is the destination runway, which has to arrive as dest_runway in the
        // JSON body.
        nav.requestRoute(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"), {}, {}, QStringLiteral("36R"), {});
        nav.requestProcedures(QStringLiteral("ZBAA"), QStringLiteral("STAR"), QString());
        if (!online) {
            QVERIFY(server.requests().isEmpty()); // no provider that could ask
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(route.size(), 1, 3000);
        QCOMPARE(route.first().first().toJsonObject().value(QLatin1String("distance")).toInt(), 12);
        QCOMPARE(QJsonDocument::fromJson(server.requestsTo(api + "route").first().body).object().value("dest_runway"),
                 QJsonValue(QStringLiteral("36R")));
        QTRY_COMPARE_WITH_TIMEOUT(procedures.size(), 1, 3000);
        // The signal carries only the airport and the type; the records themselves are then
        // fetched with procedures().
        QCOMPARE(procedures.first(), (QList<QVariant>{QStringLiteral("ZBAA"), QStringLiteral("STAR")}));
        QCOMPARE(nav.procedures(QStringLiteral("ZBAA"), QStringLiteral("STAR")).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo(api + "query").size(), 1, 3000);
        // The query items are checked by position: the source first, showing the value set above,
        // then minLat, where 30 is sent with six decimals as 30.000000.
        const QList<QPair<QString, QString>> items = server.requestsTo(api + "query").first().queryItems();
        QCOMPARE(items.value(0), qMakePair(QStringLiteral("source"), QStringLiteral("p3d")));
        QCOMPARE(items.value(1), qMakePair(QStringLiteral("minLat"), QStringLiteral("30.000000")));
    }

    // Online, the map asks on every repaint; one details request per airport is outstanding.
    void onlineAirportDiagrams()
    {
        LocalHttpServer server;
        server.setReply(api + "airport/ZSPD/details", R"({"taxiway_edges":[{"from_node_id":1,"to_node_id":2}]})");
        server.setReply(api + "airport/ZBAA/details", R"({"parkings":[{"name":"A1"}]})");
        NavDataProvider nav;
        nav.initializeOnline(server.baseAddress(), QString(), QString());
        // Set before the event loop runs again, so the version request sent by the switch is held
        // as well and counts below.
        server.setHolding(true);
        // Ten calls in all, five per airport. While the first request for an airport is open, the
        // repeats must answer true without sending another.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(nav.loadAirportDiagram(QStringLiteral("ZSPD")));
            QVERIFY(nav.loadAirportDiagram(QStringLiteral("ZBAA")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 3, 3000); // version + one per airport
        // The wait gives surplus requests time to arrive; without it the count could be right just
        // because it was read too early.
        QTest::qWait(50);
        QCOMPARE(server.heldCount(), 3);
        QSignalSpy changed(&nav, &NavDataProvider::dataChanged);
        server.setHolding(false);
        server.releaseHeld();
        // One change is announced for each of the two details answers.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 3000);
        QVERIFY(nav.hasAirportDiagram(QStringLiteral("ZSPD"))); // edges without nodes count
        // Parking positions alone do not make a diagram.
        QVERIFY(!nav.hasAirportDiagram(QStringLiteral("ZBAA")));
        // Answered, with or without a diagram: later calls send nothing and still answer true.
        QVERIFY(nav.loadAirportDiagram(QStringLiteral("ZBAA")));
        QVERIFY(nav.loadAirportDiagram(QStringLiteral("ZSPD")));
        QTest::qWait(100);
        QCOMPARE(server.requestsTo(api + "airport/ZBAA/details").size(), 1);
        QCOMPARE(server.requestsTo(api + "airport/ZSPD/details").size(), 1);
        // A failing request still answers true and leaves the airport to be asked again.
        server.setReply(api + "airport/ZSHA/details", "{}", 500);
        QVERIFY(nav.loadAirportDiagram(QStringLiteral("ZSHA")));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo(api + "airport/ZSHA/details").size(), 1, 3000);
        // Lets the error reply reach the provider. Before that the request still counts as
        // outstanding, and the next call would send nothing.
        QTest::qWait(100);
        QVERIFY(nav.loadAirportDiagram(QStringLiteral("ZSHA")));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo(api + "airport/ZSHA/details").size(), 2, 3000);
    }

    // Two switches in one turn: both earlier providers go on the next turn, only the last one speaks.
    void twoOnlineSwitchesInOneTurn()
    {
        LocalHttpServer server;
        // Replies are held so that neither provider can finish its connection test before the
        // switches are over.
        server.setHolding(true);
        NavDataProvider nav;
        QPointer<QObject> offline = dynamic_cast<QObject*>(nav.activeProvider());
        nav.initializeOnline(server.baseAddress(), QString(), QString());
        QPointer<QObject> first = dynamic_cast<QObject*>(nav.activeProvider());
        nav.initializeOnline(server.baseAddress(), QString(), QString());
        auto* last = online(nav);
        QSignalSpy status(&nav, &NavDataProvider::statusChanged);
        QSignalSpy changed(&nav, &NavDataProvider::dataChanged);
        // Both replaced providers outlive the calls themselves, as their deletion waits for the
        // event loop.
        QVERIFY(first && offline);
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && offline.isNull(), 1000);
        // Deleting the two earlier providers must leave the active one untouched.
        QCOMPARE(online(nav), last);
        QTRY_VERIFY_WITH_TIMEOUT(server.heldCount() >= 1, 3000); // the first one may be gone before it sent
        QTest::qWait(50);
        server.setHolding(false);
        server.releaseHeld(); // 404s: only the live provider's connection test reports
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 3000);
        // Leaves time for a second report, which would mean that a replaced provider is still
        // being relayed.
        QTest::qWait(50);
        QCOMPARE(status.size(), 1);
        last->setSource(NavDataP3D);
        // Exactly one signal shows that the two switches did not connect the relay twice for the
        // live provider.
        QCOMPARE(changed.size(), 1);
    }

    void offlineSwitchDeletesTheOnlineProviderAtOnce()
    {
        LocalHttpServer server;
        server.setReply(api + "airport/ZSPD/runways", R"({"runways":[]})");
        NavDataProvider nav;
        nav.initializeOnline(server.baseAddress(), QString(), QString());
        QPointer<QObject> provider = dynamic_cast<QObject*>(nav.activeProvider());
        QSignalSpy runways(&nav, &NavDataProvider::runwaysReady);
        // The request is still open when the switch follows, since no event loop turn lies between
        // them.
        nav.requestRunways(QStringLiteral("ZSPD"));
        nav.initializeOffline();
        // Checked without a wait, unlike the switch to online, where the old provider lives on
        // until a later turn.
        QVERIFY(provider.isNull());
        QVERIFY(nav.isOffline());
        // Long enough for the scripted reply to have come in; with the provider gone it must not
        // surface as a signal.
        QTest::qWait(100);
        QCOMPARE(runways.size(), 0);
    }

    // The user switches to online while the start-up load still reads its file.
    void onlineSwitchWhileStartupLoadRuns()
    {
        LocalHttpServer server;
        const QString slow = NavFixtureDb::create(m_dir.filePath("slow.db"),
                                                  {"INSERT INTO airports (icao, lat, lon) VALUES ('OLDX',1,1)"});
        // Locked before the load starts, so that the load hangs until the test lets go.
        SqliteFileLock lock(slow);
        QVERIFY(lock.locked());
        auto* nav = new NavDataProvider;
        QPointer<QObject> loading = dynamic_cast<QObject*>(nav->activeProvider());
        QFuture<bool> load = QtConcurrent::run(QThreadPool::globalInstance(), [nav, slow] {
            return nav->loadFromDatabase(slow);
        });
        QTRY_VERIFY_WITH_TIMEOUT(SqliteFileLock::loadStarted(), 3000);
        nav->initializeOnline(server.baseAddress(), QString(), QString());
        // An idle provider would be deleted within this time, so still finding it shows that the
        // running load holds off the deletion.
        QTest::qWait(50);
        QVERIFY(!loading.isNull()); // kept while its load runs
        // Answered by the new online provider, which has received no airports.
        QVERIFY(nav->airports().isEmpty());
        lock.release();
        load.waitForFinished();
        // The load completes normally on the provider it started with, although that one is no
        // longer active.
        QVERIFY(load.result());
        QTRY_VERIFY_WITH_TIMEOUT(loading.isNull(), 2000);
        QVERIFY(!nav->isOffline());
        // The airport read by the late load must stay with the old provider and not appear in the
        // online one.
        QVERIFY(nav->airports().isEmpty());
        delete nav;
    }
};

QTEST_GUILESS_MAIN(tst_NavDataProviderOnline)
#include "tst_navdataprovider_online.moc"
