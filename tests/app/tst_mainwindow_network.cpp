#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "online/vatsimservice.h"
#include "online/networktab.h"
#include "sim/simbackendmanager.h"
#include "support/localhttpserver.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

const QByteArray feedPath = "/v3/vatsim-data.json";

} // namespace

// The window's VATSIM service feeds the network page and the map's online traffic; the page
// follows the own aircraft.
class tst_MainWindowNetwork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void feedReachesPageAndMap()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        LocalHttpServer server;
        MainWindow w;
        auto* service = w.findChild<VatsimService*>();
        QVERIFY(service);
        service->setBaseUrl(server.baseAddress());
        auto* page = qobject_cast<NetworkTab*>(w.tabWidget()->widget(MainWindow::NetworkPage));
        QVERIFY(page);
        QCOMPARE(w.tabWidget()->tabText(MainWindow::NetworkPage), w.pageTitle(MainWindow::NetworkPage));
        auto* mapPage = qobject_cast<MapTab*>(w.tabWidget()->widget(MainWindow::MapPage));
        QVERIFY(mapPage);
        MapWidget* map = mapPage->mapWidget();

        server.setReply(feedPath, R"({"pilots":[{"callsign":"CES5","latitude":31.2,"longitude":121.3,)"
                                  R"("altitude":8000,"heading":180,"groundspeed":300,)"
                                  R"("flight_plan":{"aircraft":"A321"}}],"controllers":[]})");
        // Attached before the first fetch and not cleared between the rounds, so its count is a
        // running total: 1 after the first reply, 2 after the second.
        QSignalSpy received(service, &VatsimService::dataReceived);
        service->fetchOnlineData();
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
        const QList<OnlineAircraft> traffic = map->onlineAircraftList();
        QCOMPARE(traffic.size(), 1);
        QCOMPARE(traffic.first().callsign, QStringLiteral("CES5"));
        QCOMPARE(traffic.first().aircraftType, QStringLiteral("A321"));
        QCOMPARE(traffic.first().lat, 31.2);
        QCOMPARE(traffic.first().lon, 121.3);
        QCOMPARE(traffic.first().altitude, 8000.0);
        QCOMPARE(traffic.first().heading, 180);
        QCOMPARE(traffic.first().groundspeed, 300);
        QCOMPARE(page->findChild<QTableWidget*>()->rowCount(), 1);

        // The second reply lists no pilots. The map must drop CES5, because a new feed replaces
        // the earlier traffic instead of adding to it.
        server.setReply(feedPath, R"({"pilots":[],"controllers":[]})");
        service->fetchOnlineData();
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 10000);
        QVERIFY(map->onlineAircraftList().isEmpty());
    }

    void aircraftUpdateMovesOwnPosition()
    {
        // Declared ahead of the window and therefore destroyed after it, so the scope covers the
        // window's whole life.
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        auto* service = w.findChild<VatsimService*>();
        QVERIFY(service);
        auto* page = qobject_cast<NetworkTab*>(w.tabWidget()->widget(MainWindow::NetworkPage));
        QVERIFY(page);

        w.backendManager()->connectTo(MSFS2020);
        auto* backend = qobject_cast<RecordingSimBackend*>(w.backendManager()->backend());
        QVERIFY(backend);
        backend->goUp();
        AircraftData data;
        data.latitude = 0.0;
        data.longitude = 1.0;
        emit backend->aircraftDataChanged(data);

        // Parsed directly, without a server. The own aircraft is at 0°N 1°E and the pilot at 0°N
        // 2°E: one degree along the equator is about 60 nautical miles, due east, hence "60.0 nm"
        // and "90°".
        service->parseVatsimJson(R"({"pilots":[{"callsign":"E","latitude":0,"longitude":2}],"controllers":[]})");
        auto* table = page->findChild<QTableWidget*>();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, NetworkTab::DistanceColumn)->text(), QStringLiteral("60.0 nm"));
        QCOMPARE(table->item(0, NetworkTab::BearingColumn)->text(), QStringLiteral("90°"));
        w.backendManager()->disconnect();
    }
};

QTEST_MAIN(tst_MainWindowNetwork)
#include "tst_mainwindow_network.moc"
