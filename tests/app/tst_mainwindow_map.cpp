/*
 * Drives a whole main window and checks what its map page shows. Data comes in as datagrams from a
 * simulated X-Plane peer, as signals emitted on a recording back-end, or as JSON messages from
 * agent seats connected to the window's bridge server. Whatever crosses a socket is awaited with a
 * QTRY macro, and the views fed from it are then compared at once. Automatic connection is turned
 * off before each window is built, so the tests decide when a simulator link starts.
 */
#include "app/mainwindow.h"
#include "app/settingstab.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "instructor/alertengine.h"
#include "instructor/bridgetab.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "map/radaroverlay.h"
#include "navdata/navdataprovider.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "sim/xplanebackend.h"
#include "simtypes/trafficregistry.h"
#include "support/agentseats.h"
#include "support/localhttpserver.h"
#include "support/onlinefixture.h"
#include "support/processliststandin.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;

// Null when the page at that index is not a MapTab.
MapTab* mapPage(MainWindow& w)
{
    return qobject_cast<MapTab*>(w.tabWidget()->widget(MainWindow::MapPage));
}

// A position report in which just the agent and its place vary. QJsonObject::insert replaces an
// existing key, so a caller can still override the altitude of 8000 afterwards.
QJsonObject position(const QString& agentId, const QString& callsign, double lat, double lon)
{
    return {{"type", "position"}, {"agentId", agentId}, {"callsign", callsign}, {"lat", lat}, {"lon", lon},
            {"alt", 8000}, {"hdg", 45}, {"gs", 220}, {"vs", -500}};
}

// The names keep the map's own order, so comparing them with a list also compares the order.
QStringList targetCallsigns(MapTab& page)
{
    QStringList names;
    for (const RemoteAircraftDisplay& t : page.mapWidget()->remoteAircraftList())
        names << t.callsign;
    return names;
}

// The window's simulator link, connected to a recording back-end that is up; null when it is not one.
RecordingSimBackend* linkedSimulator(MainWindow& w)
{
    // Needs a RecordingBackendScope alive in the caller. With any other kind of back-end the cast
    // gives null, and goUp() is skipped.
    w.backendManager()->connectTo(MSFS2020);
    auto* backend = qobject_cast<RecordingSimBackend*>(w.backendManager()->backend());
    if (backend)
        backend->goUp();
    return backend;
}

// X-Plane back-ends with the intervals shortened.
ISimBackend* fastXPlane(SimType type, QObject* parent)
{
    // Matches the signature that setBackendFactory() takes, so the function is passed there
    // directly.
    return fastXPlaneBackend(type, parent, 2000);
}

} // namespace

// The map page inside the window: the own aircraft from the simulator, the agents as radar
// targets, the radar range, the navigation data handed over at each switch, and the close.
class tst_MainWindowMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ProcessListStandIn::none();
    }
    void cleanup()
    {
        // The factory is static and would outlive the test that set it. Qt Test runs cleanup()
        // even after a failed check has ended a test early, which a reset at the end of the test
        // body would not survive.
        SimBackendManager::setBackendFactory({});
        ProcessListStandIn::none();
    }

    void pageAndClose()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        MapTab* page = mapPage(w);
        QVERIFY(page);
        QCOMPARE(w.tabWidget()->tabText(MainWindow::MapPage), QStringLiteral("🗺 地图"));
        QCOMPARE(page->mapWidget()->navDataProvider(), w.navData());
        // No zoom is stored yet, so the value read at the end must have been written during the
        // test and not left over from the start.
        QVERIFY(!appSettings().contains(keys::MapZoom));
        // The point holds latitude in x and longitude in y: 23.4 comes back below as the stored
        // latitude and 113.3 as the longitude.
        page->mapWidget()->setCenter(QPointF(23.4, 113.3));
        page->mapWidget()->setZoom(10);
        // sendEvent() runs the close handler before it returns and leaves the event with the
        // caller. An event on the stack is therefore fine, and the settings can be read at once.
        QCloseEvent close;
        QCoreApplication::sendEvent(&w, &close);
        QVERIFY(close.isAccepted());
        QCOMPARE(appSettings().value(keys::MapCenterLat).toDouble(), 23.4);
        QCOMPARE(appSettings().value(keys::MapCenterLon).toDouble(), 113.3);
        QCOMPARE(appSettings().value(keys::MapZoom).toInt(), 10);
    }

    void xplaneUpdateMovesTheMapAircraft()
    {
        SimBackendManager::setBackendFactory(fastXPlane);
        TestEnv env(true);
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        // The peer's port has to be in the settings before connectTo(), so that the back-end's
        // requests reach this peer.
        appSettings().setValue(keys::XPlanePort, peer.port());
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        MapTab* page = mapPage(w);
        QVERIFY(page);
        w.backendManager()->connectTo(XPlane12);
        // RREF is X-Plane's request to subscribe to data references. A reply carries just index
        // and value pairs, so it makes sense only after the back-end has subscribed. As the checks
        // below show, index 0 is latitude, 1 is longitude and 8 is heading.
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 2000);
        peer.sendReply({{0, 31.5f}, {1, 121.25f}, {8, 270.0f}});
        QTRY_VERIFY_WITH_TIMEOUT(page->mapWidget()->hasAircraftPosition(), 2000);
        // Values travel as 32-bit floats, so the expected ones are widened from float too. 31.5,
        // 121.25 and 31.75 are exact in binary, which keeps rounding out of the comparison.
        QTRY_COMPARE_WITH_TIMEOUT(page->mapWidget()->aircraftPosition(), QPointF(double(31.5f), double(121.25f)), 2000);
        QCOMPARE(page->mapWidget()->aircraftHeadingDeg(), 270.0);
        QCOMPARE(page->mapWidget()->localAircraftName(), QStringLiteral("LOCAL"));
        QCOMPARE(page->mapWidget()->localTrackPoints().size(), 1);
        // Only the latitude changes, from 31.5 to 31.75. That move has to add a second point to
        // the track.
        peer.sendReply({{0, 31.75f}, {1, 121.25f}, {8, 270.0f}});
        QTRY_COMPARE_WITH_TIMEOUT(page->mapWidget()->aircraftPosition().x(), double(31.75f), 2000);
        QCOMPARE(page->mapWidget()->localTrackPoints().size(), 2);
        page->centerOnAircraft();
        QCOMPARE(page->mapWidget()->centerLatLon(), QPointF(double(31.75f), double(121.25f)));
    }

    void aircraftName_data()
    {
        // The rows fix the order of preference: model joined with callsign, model alone,
        // registration, then LOCAL. A callsign without a model is passed over, so "1234" with
        // registration "B-1234" gives "B-1234".
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("registration");
        QTest::addColumn<QString>("name");
        QTest::newRow("model and callsign") << "CCA" << "1234" << "B-9" << "CCA1234";
        QTest::newRow("model alone") << "B738" << "" << "B-9" << "B738";
        QTest::newRow("registration") << "" << "1234" << "B-1234" << "B-1234";
        QTest::newRow("nothing") << "" << "" << "" << "LOCAL";
        // The tags have to arrive unchanged, neither stripped nor escaped.
        QTest::newRow("markup stays text") << "<i>A</i>" << "" << "" << "<i>A</i>";
    }
    void aircraftName()
    {
        QFETCH(QString, model);
        QFETCH(QString, callsign);
        QFETCH(QString, registration);
        QFETCH(QString, name);
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        RecordingSimBackend* backend = linkedSimulator(w);
        QVERIFY(backend);
        AircraftData data;
        data.latitude = 30;
        data.longitude = 120;
        data.headingTrue = 10;
        data.altitude = 35000;
        data.groundSpeed = 450;
        data.aircraftModel = model;
        data.callsign = callsign;
        data.registration = registration;
        Q_EMIT backend->aircraftDataChanged(data);
        // The name is read once the map has a position, which shows that the update has arrived.
        QTRY_VERIFY(mapPage(w)->mapWidget()->hasAircraftPosition());
        QCOMPARE(mapPage(w)->mapWidget()->localAircraftName(), name);
    }

    // One agent seat reports, reports again and leaves: the traffic registry, the remote page's
    // row, the alert engine, the map's target and the radar overlay show the same thing at each
    // step; a second agent stays through it all. Then the own aircraft moves.
    void registryChangesReachEveryView()
    {
        RecordingBackendScope backends;
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        MapTab* page = mapPage(w);
        auto* remotePage = qobject_cast<BridgeTab*>(w.tabWidget()->widget(MainWindow::RemoteControlPage));
        QVERIFY(page && remotePage);
        QTreeWidget* rows = remotePage->findChild<QTreeWidget*>();
        QVERIFY(rows);
        BridgeServer* server = w.bridgeServer();
        const TrafficRegistry* traffic = server->traffic();
        // Port 0 asks for any free port, and the seats take the real one from port().
        QVERIFY(server->start(0));
        QSignalSpy added(traffic, &TrafficRegistry::added);
        QSignalSpy removed(traffic, &TrafficRegistry::removed);
        auto stay = seats.registered(quint16(server->port()), "S1", "CSN1", "msfs");
        auto a = seats.registered(quint16(server->port()), "A1", "CCA101", "msfs");
        QVERIFY(stay && a);
        stay->send(position("S1", "CSN1", 30.0, 120.0));
        // A1 is registered by now but has sent no position, and the registry lists S1 alone:
        // registering is not enough to be listed. Waiting for S1 here also makes A1's later
        // arrival the last "added" signal.
        QTRY_COMPARE_WITH_TIMEOUT(traffic->agentIds(), QStringList{"S1"}, Timeout);

        // Finds the row by the id stored under UserRole, not by the text shown. Null when the
        // agent has no row.
        const auto rowOf = [rows](const QString& agentId) -> QTreeWidgetItem* {
            for (int i = 0; i < rows->topLevelItemCount(); ++i) {
                if (rows->topLevelItem(i)->data(BridgeTab::IdColumn, Qt::UserRole).toString() == agentId)
                    return rows->topLevelItem(i);
            }
            return nullptr;
        };
        // Returns a default-built target when the agent is not on the map, so an empty agentId
        // means "no target".
        const auto targetOf = [page](const QString& agentId) {
            for (const RemoteAircraftDisplay& t : page->mapWidget()->remoteAircraftList()) {
                if (t.agentId == agentId)
                    return t;
            }
            return RemoteAircraftDisplay();
        };
        // Runs the check by hand instead of waiting for the engine's timer, so the answer reflects
        // the registry as it is now. An empty string means that no alert with this agent's
        // proximity id is active.
        const auto lowAlert = [&w](const QString& agentId) {
            w.alertEngine()->onCheckTimer();
            for (const Alert& alert : w.alertEngine()->activeAlerts()) {
                if (alert.id == QLatin1String("proximity_") + agentId)
                    return alert.message;
            }
            return QString();
        };
        // The position goes out before the status. Once the registry shows the new agl, the
        // altitude sent with the position has therefore arrived as well and can be compared
        // without another wait.
        const auto report = [&a](double alt, double agl) {
            QJsonObject line = position("A1", "CCA101", 31.0, 121.0);
            line.insert("alt", alt);
            line.insert("agl", agl);
            // The status leaves the position as it is, so the track gains no point from it.
            a->send(line);
            a->send(QJsonObject{{"type", "status"}, {"agentId", "A1"}, {"agl", agl}});
        };

        // Added.
        report(2500, 400);
        QTRY_VERIFY_WITH_TIMEOUT(traffic->contains("A1"), Timeout);
        QCOMPARE(added.last().at(0).toStringList(), QStringList{"A1"});
        QTRY_COMPARE_WITH_TIMEOUT(traffic->record("A1").agl, 400.0, Timeout);
        QCOMPARE(traffic->record("A1").alt, 2500.0);
        QCOMPARE(rowOf("A1")->text(BridgeTab::AltitudeColumn), QStringLiteral("2500"));
        QCOMPARE(targetOf("A1").altitude, 2500.0);
        QCOMPARE(page->radarOverlay()->aircraftMap().value("A1").alt, 2500.0);
        // The message has to quote the height above ground, 400, and not the altitude of 2500.
        QVERIFY(lowAlert("A1").contains(QStringLiteral("400ft")));

        // Updated.
        report(2700, 600);
        QTRY_COMPARE_WITH_TIMEOUT(traffic->record("A1").agl, 600.0, Timeout);
        QCOMPARE(traffic->record("A1").alt, 2700.0);
        QCOMPARE(rowOf("A1")->text(BridgeTab::AltitudeColumn), QStringLiteral("2700"));
        QCOMPARE(targetOf("A1").altitude, 2700.0);
        QCOMPARE(page->radarOverlay()->aircraftMap().value("A1").alt, 2700.0);
        // Both reports were sent from 31.0, 121.0. The altitude changed but the place did not, so
        // the track still has one point.
        QCOMPARE(page->remoteTrackMap().value("A1").size(), 1);
        QVERIFY(!lowAlert("A1").isEmpty());

        // Removed: the leaving agent alone.
        a->disconnectFromServer();
        QTRY_COMPARE_WITH_TIMEOUT(traffic->agentIds(), QStringList{"S1"}, Timeout);
        QCOMPARE(removed.last().at(0).toStringList(), QStringList{"A1"});
        QVERIFY(!rowOf("A1"));
        QVERIFY(rowOf("S1"));
        // targetOf() found nothing and returned its default, whose id is empty.
        QCOMPARE(targetOf("A1").agentId, QString());
        QCOMPARE(targetCallsigns(*page), QStringList{"CSN1"});
        QVERIFY(!page->remoteTrackMap().contains("A1"));
        QCOMPARE(page->radarOverlay()->aircraftMap().keys(), QStringList{"S1"});
        QCOMPARE(lowAlert("A1"), QString());

        // An own-aircraft update moves the own aircraft only: the agents' targets are not handed to
        // the map again, so a map whose remote layer was turned off stays empty.
        auto* remoteBox = page->findChild<QCheckBox*>(QStringLiteral("remoteBox"));
        QVERIFY(remoteBox);
        // The box starts unchecked although targets are shown, so it has to be clicked on and then
        // off. The second click is what empties the map's list. S1 is still in the registry, so an
        // update that handed the targets over again would bring it back.
        remoteBox->click();
        remoteBox->click();
        QVERIFY(!remoteBox->isChecked());
        QVERIFY(page->mapWidget()->remoteAircraftList().isEmpty());
        RecordingSimBackend* backend = linkedSimulator(w);
        QVERIFY(backend);
        AircraftData data;
        data.latitude = 30;
        data.longitude = 120;
        Q_EMIT backend->aircraftDataChanged(data);
        QTRY_VERIFY(page->mapWidget()->hasAircraftPosition());
        QVERIFY(page->mapWidget()->remoteAircraftList().isEmpty());
        QVERIFY(page->remoteTrackMap().isEmpty());
    }

    void rangeBoxReachesBothRadarRanges()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        MapTab* page = mapPage(w);
        auto* bridgePage = qobject_cast<BridgeTab*>(w.tabWidget()->widget(MainWindow::RemoteControlPage));
        QVERIFY(page && bridgePage);
        auto* range = bridgePage->findChild<QComboBox*>(QStringLiteral("rangeCombo"));
        QVERIFY(range);
        // The overlay and the map each hold a range of their own, and one change of the box has to
        // set both: index 4 gives 80 and index 0 gives 5. A combo box sends no change signal when
        // its current index is set again, so the second step uses a different index.
        range->setCurrentIndex(4);
        QCOMPARE(page->radarOverlay()->rangeNm(), 80.0);
        QCOMPARE(page->mapWidget()->radarRange(), 80.0);
        range->setCurrentIndex(0);
        QCOMPARE(page->radarOverlay()->rangeNm(), 5.0);
        QCOMPARE(page->mapWidget()->radarRange(), 5.0);
    }

    // Each switch hands the map the facade: online the page refreshes its search once per data
    // change, however often it was handed over, and the map asks for its area.
    void fetchModeSwitchesHandTheMapTheFacade()
    {
        TestEnv env(true);
        LocalHttpServer server;
        OnlineFixture::answerVersion(server);
        const QByteArray queryPath = OnlineFixture::apiPath + "query";
        server.setReply(queryPath, "{}");
        // The server's address is known only while the test runs, so it is written to the settings
        // file together with autoConnect. This happens before the window is built.
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")),
                           "autoConnect=false\nnavServerUrl=" + server.baseAddress().toUtf8() + "\n");
        MainWindow w;
        MapTab* page = mapPage(w);
        auto* settings = w.findChild<SettingsTab*>();
        QVERIFY(page && settings);
        page->findChild<QLineEdit*>(QStringLiteral("searchEdit"))->setText(QStringLiteral("ZSPD"));
        Q_EMIT w.navData()->dataChanged();
        // With a search text entered but no switch made yet, a data change must not refresh the
        // search.
        QCOMPARE(page->searchRefreshCount(), 0);

        // The second round is the point of the loop. If each handover connected the data signal
        // once more, one change would refresh the search twice, and the count would be before + 2.
        for (int round = 1; round <= 2; ++round) {
            // Without this, the requests of the first round would satisfy the wait in the second.
            server.clearRequests();
            Q_EMIT settings->fetchModeChanged(FetchOnline);
            QVERIFY(!w.navData()->isOffline());
            QCOMPARE(page->mapWidget()->navDataProvider(), w.navData());
            QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo(queryPath).isEmpty(), 3000);
            // Read after the wait, so refreshes caused by the switch itself are already counted.
            // No event loop runs between here and the comparison, which leaves the emitted signal
            // as the one source of the increase.
            const int before = page->searchRefreshCount();
            Q_EMIT w.navData()->dataChanged();
            QCOMPARE(page->searchRefreshCount(), before + 1);

            // Going back offline makes the next round start with a real change of mode.
            Q_EMIT settings->fetchModeChanged(FetchOffline);
            QVERIFY(w.navData()->isOffline());
            QCOMPARE(page->mapWidget()->navDataProvider(), w.navData());
        }
    }
};

QTEST_MAIN(tst_MainWindowMap)
#include "tst_mainwindow_map.moc"
