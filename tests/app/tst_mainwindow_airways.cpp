/*
 * Checks that the main window keeps its airway graph in step with the navigation data, whether
 * these come from a database file or from a local HTTP server. The tests emit the settings tab's
 * signals as a user's choice would, wait for the load or the answer, and then look at the graph
 * and at a route planned over it. Database loads finish asynchronously, so the event loop must run
 * before results are read. Settings files and server replies are in place before the window is
 * built.
 */
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "app/settingstab.h"
#include "flightplan/airwaypathfinder.h"
#include "flightplan/routeplanner.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdatasession.h"
#include "navdata/onlinenavdataprovider.h"
#include "support/localhttpserver.h"
#include "support/navfixturedb.h"
#include "support/onlinefixture.h"
#include "support/testenv.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

// Two airports and, when asked, the airway A1 from near the first to near the second.
QString database(const QString& path, bool withAirways)
{
    QStringList rows{"INSERT INTO airports (icao, lat, lon) VALUES ('ZSSS', 31.2, 121.3)",
                     "INSERT INTO airports (icao, lat, lon) VALUES ('ZSCC', 37.1, 118.1)"};
    if (withAirways)
        rows << NavFixtureDb::airwayA1Rows();
    return NavFixtureDb::create(path, rows);
}

// The tab's signals are the tests' way in: emitting one stands for the user changing that setting.
SettingsTab* settings(MainWindow& w)
{
    return w.findChild<SettingsTab*>();
}

// The en-route part of a plan from ZSSS to ZSCC, as "IDENT/AIRWAY" items.
QString enroute(MainWindow& w)
{
    const RoutePlanResult plan = w.routePlanner()->planRoute("ZSSS", "ZSCC", "", {}, "", {}, 30000);
    QStringList parts;
    for (const FlightWaypoint& p : plan.waypoints) {
        if (p.type == FlightWaypoint::Enroute)
            parts << p.ident + QLatin1Char('/') + p.airway;
    }
    // Keeps two outcomes apart: a plan that succeeds without en-route points gives an empty
    // string, a plan that fails gives "failed".
    return plan.success ? parts.join(QLatin1Char(' ')) : QStringLiteral("failed");
}

// One airway segment in the form of the server's answer. The name W1 and level H are fixed, so
// segments made here belong to the same airway.
QJsonObject airwayJson(const char* from, double fLat, double fLon, const char* to, double tLat, double tLon)
{
    return {{"name", "W1"}, {"level", "H"}, {"from_ident", from}, {"from_lat", fLat}, {"from_lon", fLon},
            {"to_ident", to}, {"to_lat", tLat}, {"to_lon", tLon}};
}

// Database loads run on the pool; true once none is left to report its end.
bool loadsDone(MainWindow& w)
{
    // Also true when no load was ever started, so it means something only after the signal that
    // starts one.
    return !w.findChild<NavDataSession*>()->isLoading();
}

} // namespace

class tst_MainWindowAirways : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plannerIsWired()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QVERIFY(w.routePlanner());
        QVERIFY(w.airwayPathfinder());
        // Both objects are children of the window, which therefore deletes them; nothing else may
        // own them.
        QCOMPARE(w.routePlanner()->parent(), &w);
        QCOMPARE(w.airwayPathfinder()->parent(), &w);
    }

    // After a database with airways the plan follows them; whatever comes next, the graph
    // describes the new data and never the airways left behind.
    void graphFollowsTheData_data()
    {
        // Each row names only the second step; the first, loading a database with airways, is
        // common to them all.
        QTest::addColumn<QString>("next");
        QTest::newRow("database without airways") << "empty database";
        QTest::newRow("switch to online") << "online";
        QTest::newRow("offline without database") << "offline";
        QTest::newRow("same database again") << "same";
    }
    void graphFollowsTheData()
    {
        QFETCH(QString, next);
        TestEnv env(true);
        LocalHttpServer server;
        // Only the version request is given an answer here, so the online row has no airway data
        // to fill the graph with.
        OnlineFixture::answerVersion(server);
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")),
                           "navServerUrl=" + server.baseAddress().toUtf8() + "\n");
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        const QString withAirways = database(env.appPath(QStringLiteral("airways.db")), true);
        Q_EMIT settings(w)->navDbChanged(withAirways);
        QTRY_VERIFY_WITH_TIMEOUT(loadsDone(w), 5000);
        // Proves the graph was filled first. Without this, the rows that expect an empty graph
        // would pass even if no load had ever reached it.
        QCOMPARE(w.airwayPathfinder()->nodeCount(), 3);
        QCOMPARE(enroute(w), QStringLiteral("BBB/A1 CCC/A1"));

        if (next == QLatin1String("empty database"))
            Q_EMIT settings(w)->navDbChanged(database(env.appPath(QStringLiteral("plain.db")), false));
        else if (next == QLatin1String("online"))
            Q_EMIT settings(w)->fetchModeChanged(FetchOnline);
        else if (next == QLatin1String("offline"))
            Q_EMIT settings(w)->fetchModeChanged(FetchOffline);
        else
            Q_EMIT settings(w)->navDbChanged(withAirways);
        QTRY_VERIFY_WITH_TIMEOUT(loadsDone(w), 5000);

        // Only reloading the same file keeps the airways. It must give 2 segments again: 0 would
        // mean the graph was dropped, 4 that the reload was added to the old one.
        const bool kept = next == QLatin1String("same");
        QCOMPARE(w.airwayPathfinder()->isEmpty(), !kept);
        QCOMPARE(w.airwayPathfinder()->segments().size(), kept ? 2 : 0);
        // For the rows that lose the airways, the empty string asks for a plan that still
        // succeeds, only without en-route points; "failed" would not match.
        if (next != QLatin1String("online"))
            QCOMPARE(enroute(w), kept ? QStringLiteral("BBB/A1 CCC/A1") : QString());
    }

    // The start-up load builds the graph beside the data, off the GUI thread; once the data are
    // announced ready the plan follows the airways as after any other load.
    void startupLoadBringsTheGraph()
    {
        TestEnv env(true);
        database(env.appPath(QStringLiteral("nav.db")), true);
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=nav.db\n");
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // The spy can be attached after construction because the load's end is reported through
        // the event loop, which first runs in the wait below.
        QSignalSpy ready(&w, &MainWindow::navDataReady);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
        QCOMPARE(w.airwayPathfinder()->nodeCount(), 3);
        QCOMPARE(w.airwayPathfinder()->segments().size(), 2);
        QCOMPARE(enroute(w), QStringLiteral("BBB/A1 CCC/A1"));
    }

    // Online, each area answer announces itself through dataChanged and the graph follows it.
    void onlineAnswerRebuildsTheGraph()
    {
        TestEnv env(true);
        LocalHttpServer server;
        OnlineFixture::answerVersion(server);
        // Both segments name P2 with the same coordinates, so their four end points must merge
        // into 3 nodes.
        const QJsonObject answer{{"airways", QJsonArray{airwayJson("P1", 30.5, 110.5, "P2", 31.5, 111.5),
                                                         airwayJson("P2", 31.5, 111.5, "P3", 32.5, 112.5)}}};
        server.setReply(OnlineFixture::apiPath + "query", OnlineFixture::json(answer));
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")),
                           "fetchMode=0\nnavServerUrl=" + server.baseAddress().toUtf8() + "\n");
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // Confirms that fetchMode=0 started the window online; the cast gives null for any other
        // kind of provider.
        auto* online = dynamic_cast<OnlineNavDataProvider*>(w.navData()->activeProvider());
        QVERIFY(online);
        QVERIFY(w.airwayPathfinder()->isEmpty());
        // Set before the refresh is requested, so that the short interval already applies to that
        // request.
        online->setDebounceInterval(10);
        Q_EMIT settings(w)->refreshOnlineRequested();
        QTRY_COMPARE_WITH_TIMEOUT(w.airwayPathfinder()->nodeCount(), 3, 3000);
        const auto path = w.airwayPathfinder()->findPath("P1", 30.5, 110.5, "P3", 32.5, 112.5, 0);
        // P1 to P3 takes two legs through P2, and the path has one point per leg: the start is
        // left out, and the last point carries the airway that leads to it.
        QCOMPARE(path.size(), 2);
        QCOMPARE(path.last().ident, QStringLiteral("P3"));
        QCOMPARE(path.last().airway, QStringLiteral("W1"));
    }
};

QTEST_MAIN(tst_MainWindowAirways)
#include "tst_mainwindow_airways.moc"
