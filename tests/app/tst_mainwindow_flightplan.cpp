/*
 * Builds complete windows and checks how the plan service, the SimBrief service, the dispatcher
 * and the flight-plan page are wired to each other. Each test puts its environment and settings in
 * place before it constructs the window, because start-up already acts on them. It then acts from
 * outside, through a connection, a menu action or an emitted signal, and reads the result from the
 * shared services or the page.
 */
#include "app/mainwindow.h"
#include "app/settingstab.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/flightplantab.h"
#include "flightplan/simbriefservice.h"
#include "navdata/navdataprovider.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/localhttpserver.h"
#include "support/onlinefixture.h"
#include "support/processliststandin.h"
#include "support/recordingsimbackend.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

// The window creates the plan and SimBrief services as its own children, at their place among
// the services.
class tst_MainWindowFlightPlan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void servicesExist()
    {
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QVERIFY(w.flightPlanService());
        QVERIFY(w.simBriefService());
        QCOMPARE(w.flightPlanService()->parent(), &w);
        QCOMPARE(w.simBriefService()->parent(), &w);
        QVERIFY(!w.flightPlanService()->hasPlan());
        QCOMPARE(w.simBriefService()->endpoint().scheme, QStringLiteral("https"));
    }

    void creationOrder_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("later");
        // QTest stores a plain string literal as a QString, which is what these columns hold.
        QTest::newRow("plan service after the back-end manager") << "SimBackendManager" << "FlightPlanService";
        QTest::newRow("plan service before the failure manager") << "FlightPlanService" << "FailureManager";
        QTest::newRow("SimBrief after the slew controller") << "SlewController" << "SimBriefService";
        QTest::newRow("SimBrief before the agent server") << "SimBriefService" << "BridgeServer";
    }
    void creationOrder()
    {
        QFETCH(QString, earlier);
        QFETCH(QString, later);
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // Children stay in the order they were given their parent.
        QStringList classes;
        // children() lists direct children only, so a service nested under another object would
        // not be found here.
        for (const QObject* child : w.children())
            classes.append(QString::fromLatin1(child->metaObject()->className()));
        const int first = int(classes.indexOf(earlier));
        const int second = int(classes.indexOf(later));
        // Both must be found before they are compared: a missing earlier class has index -1, which
        // is less than any real index and would pass the order check. The message lists the
        // classes that were there.
        QVERIFY2(first >= 0 && second >= 0, qPrintable(classes.join(QLatin1Char(' '))));
        QVERIFY(first < second);
    }

    // The third page is the flight-plan page, holding the window's services.
    void pageHoldsServices()
    {
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        auto* page = qobject_cast<FlightPlanTab*>(w.tabWidget()->widget(MainWindow::FlightPlanPage));
        QVERIFY(page);
        QCOMPARE(page->flightPlanService(), w.flightPlanService());
        QCOMPARE(page->navData(), w.navData());
        QCOMPARE(page->simBriefService(), w.simBriefService());
        // Checked for null first, since two null pointers would compare equal on the next line.
        QVERIFY(w.routePlanner());
        QCOMPARE(page->routePlanner(), w.routePlanner());
        QCOMPARE(page->dispatcher(), w.dispatcher());
    }

    // Each back-end reaches the page when it connects, and none once the link is gone.
    void pageFollowsBackend()
    {
        ProcessListStandIn::none();
        TestEnv env(true);
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        appSettings().setValue(QStringLiteral("xplaneHost"), QStringLiteral("127.0.0.1"));
        appSettings().setValue(QStringLiteral("xplanePort"), peer.port());
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        auto* page = qobject_cast<FlightPlanTab*>(w.tabWidget()->widget(MainWindow::FlightPlanPage));
        QVERIFY(page);
        QVERIFY(!w.dispatcher()->localBackend());
        w.backendManager()->connectTo(XPlane12);
        // The reply has to wait until the back-end's request has arrived. Connecting takes an
        // exchange of datagrams, so each stage is polled for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 5000);
        peer.sendReply({{0, 31.14f}, {1, 121.8f}});
        QTRY_VERIFY_WITH_TIMEOUT(w.dispatcher()->localBackend(), 5000);
        QCOMPARE(w.dispatcher()->localBackend(), w.backendManager()->backend());
        QCOMPARE(w.dispatcher()->localSimType(), XPlane12);
        QCOMPARE(page->dispatcher(), w.dispatcher());
        w.backendManager()->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!w.dispatcher()->localBackend(), 5000);
        ProcessListStandIn::none();
    }

    void importMenuEntry_data()
    {
        QTest::addColumn<int>("currentPage");
        // Both rows start away from the flight-plan page, so an action that switched pages would
        // be noticed.
        QTest::newRow("from the map") << int(MainWindow::MapPage);
        QTest::newRow("from the settings") << int(MainWindow::SettingsPage);
    }
    void importMenuEntry()
    {
        QFETCH(int, currentPage);
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        w.tabWidget()->setCurrentIndex(currentPage);
        // In place before the action is triggered, so that the file dialog is recorded as a
        // prompt.
        ScriptedPrompts prompts;
        auto* entry = w.findChild<QAction*>(QStringLiteral("importFlightPlanAction"));
        QVERIFY(entry);
        entry->trigger();
        // The count comes first because first() needs a list that is not empty.
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QStringLiteral("openFile"));
        QCOMPARE(prompts.asked.first().title, QStringLiteral("导入飞行计划"));
        QCOMPARE(w.tabWidget()->currentIndex(), currentPage);
    }

    // Online the page hears the service's answers through the facade, once however often it was
    // handed over; offline it hears nothing.
    void onlineHandsThePageTheFacade_data()
    {
        QTest::addColumn<QByteArray>("fetchMode");
        QTest::addColumn<int>("switches");
        QTest::addColumn<int>("changes");
        // The explicit QByteArray is needed: a bare literal would be stored as a QString and not
        // match the column type.
        QTest::newRow("offline") << QByteArray("1") << 0 << 0;
        QTest::newRow("online at start-up") << QByteArray("0") << 0 << 1;
        QTest::newRow("switched online twice") << QByteArray("1") << 2 << 1;
    }
    void onlineHandsThePageTheFacade()
    {
        QFETCH(QByteArray, fetchMode);
        QFETCH(int, switches);
        QFETCH(int, changes);
        RecordingBackendScope backends;
        TestEnv env(true);
        LocalHttpServer server;
        OnlineFixture::answerVersion(server);
        // Written before the window is built, so the "0" row is online from start-up without any
        // signal. The server address points online requests at the local server.
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "autoConnect=false\nfetchMode=" + fetchMode
                               + "\nnavServerUrl=" + server.baseAddress().toUtf8() + "\n");
        MainWindow w;
        auto* settings = w.findChild<SettingsTab*>();
        QVERIFY(settings);
        // Emits the settings page's signal directly, as often as the row asks. With 0 switches the
        // mode read from the file stands.
        for (int i = 0; i < switches; ++i)
            Q_EMIT settings->fetchModeChanged(FetchOnline);
        // The expected number of changes also tells the mode: 0 means offline, 1 means online.
        QCOMPARE(w.navData()->isOffline(), changes == 0);
        // The plan is created before the spy, so its own change signal is not counted.
        w.flightPlanService()->newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        QSignalSpy changed(w.flightPlanService(), &FlightPlanService::planChanged);
        const QJsonObject point{{"ident", "E1"}, {"lat", 33}, {"lon", 119}};
        // Emitted on the facade itself, so no request is needed and the outcome depends only on
        // who is connected to the signal.
        Q_EMIT w.navData()->routeReady(QJsonObject{{"enroute", QJsonObject{{"waypoints", QJsonArray{point}}}}});
        QCOMPARE(int(changed.size()), changes);
        // The new plan has two waypoints for its two airports. Online, E1 is added and makes 3;
        // offline it stays at 2. After two switches there must still be one change and 3
        // waypoints, where a doubled connection would handle the answer twice.
        QCOMPARE(int(w.flightPlanService()->currentPlan().waypoints.size()), 2 + changes);
    }
};

// Supplies main() with the application object that must exist before a window is built. The moc
// include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_MainWindowFlightPlan)
#include "tst_mainwindow_flightplan.moc"
