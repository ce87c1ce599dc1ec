#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "flightplan/simbriefservice.h"
#include "instruments/pfdtab.h"
#include "instruments/pfdwidget.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "recording/flightplaybackdialog.h"
#include "recording/flightrecorder.h"
#include "recording/flighttracker.h"
#include "recording/statisticstab.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "support/flightrecorderprobe.h"
#include "support/flightrecordseed.h"
#include "support/processliststandin.h"
#include "support/recordingsimbackend.h"
#include "support/statisticstabprobe.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace {

QAction* entry(const MainWindow& window, const char* name)
{
    return window.menuBar()->findChild<QAction*>(QLatin1String(name));
}

MapWidget* mapOf(const MainWindow& window)
{
    auto* page = qobject_cast<MapTab*>(window.tabWidget()->widget(MainWindow::MapPage));
    return page ? page->mapWidget() : nullptr;
}

PfdWidget* pfdOf(const MainWindow& window)
{
    auto* page = qobject_cast<PfdTab*>(window.tabWidget()->widget(MainWindow::InstrumentsPage));
    return page ? page->defaultDisplay() : nullptr;
}

// The aircraft update number `i` of a test flight.
AircraftData update(int i)
{
    AircraftData data;
    data.latitude = 30.0 + i * 0.001;
    data.longitude = 120.0 + i * 0.0005;
    data.altitude = 1000 + i;
    data.indicatedAltitude = 999;
    data.heading = 10;
    data.headingTrue = 15;
    data.ias = 140;
    data.tas = 150 + i;
    data.verticalSpeed = 700;
    data.onGround = i == 0;
    return data;
}

// The window's record file with one recording, 10:00:00 to 10:01:00 with a row every second;
// the window about to be made will not connect by itself.
bool seedOneMinute(const TestEnv& env)
{
    appSettings().setValue(keys::AutoConnect, false);
    const qint64 start = seededTime(10, 0);
    return seedFlightRecords(env.workPath(QStringLiteral("flight_records.db")), seededRun(start, start + 60000, 1000),
                             {{start, start + 60000, 61}});
}

} // namespace

// The window's flight tracker and its map track, and the played-back recordings on the map and
// the flight display. Each test has its own working folder; the back-ends are the test's own.
class tst_MainWindowTracking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ProcessListStandIn::none();
        RecordingBackendScope::install();
    }
    void cleanup()
    {
        RecordingBackendScope::uninstall();
        ProcessListStandIn::none();
    }

    void composition()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        FlightTracker* tracker = w.flightTracker();
        QVERIFY(tracker);
        QCOMPARE(tracker->parent(), &w);
        QVERIFY(!tracker->isTracking());
        // In its place among the services: after the SimBrief service, before the agent server.
        const QObjectList children = w.children();
        QVERIFY(children.indexOf(w.simBriefService()) < children.indexOf(tracker));
        QVERIFY(children.indexOf(tracker) < children.indexOf(w.bridgeServer()));
    }

    void trackingFeedsTheMap_data()
    {
        QTest::addColumn<int>("updates");
        QTest::addColumn<int>("firstOnMap");
        QTest::newRow("10 points") << 10 << 0;
        QTest::newRow("2500 points") << 2500 << 500;
    }
    void trackingFeedsTheMap()
    {
        QFETCH(int, updates);
        QFETCH(int, firstOnMap);
        TestEnv env(true);
        TestClock clock;
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        RecordingSimBackend* backend = RecordingSimBackend::connectThrough(w.backendManager());
        QVERIFY(backend);
        MapWidget* map = mapOf(w);
        QVERIFY(map);
        QAction* tracking = entry(w, "flightTrackingAction");
        QVERIFY(tracking);

        // Idle: updates add no point and leave the map track alone.
        emit backend->aircraftDataChanged(update(0));
        QVERIFY(w.flightTracker()->currentFlight().track.isEmpty());
        QVERIFY(map->trackList().isEmpty());

        tracking->trigger();
        QVERIFY(w.flightTracker()->isTracking());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("飞行追踪已开始"));
        // While tracking the entry offers what it will do next.
        QCOMPARE(tracking->text(), QStringLiteral("停止飞行追踪"));
        for (int i = 0; i < updates; ++i) {
            clock.set(1700000000000 + i * 1000);
            emit backend->aircraftDataChanged(update(i));
        }
        const QList<FlightTracker::TrackPoint> track = w.flightTracker()->currentFlight().track;
        QCOMPARE(track.size(), updates);
        // The point of update 1: true altitude, true heading, true airspeed, the clock's time.
        QCOMPARE(track[1].time.toMSecsSinceEpoch(), 1700000001000);
        QCOMPARE(track[1].lat, update(1).latitude);
        QCOMPARE(track[1].lon, update(1).longitude);
        QCOMPARE(track[1].alt, 1001.0);
        QCOMPARE(track[1].heading, 15.0);
        QCOMPARE(track[1].speed, 151.0);
        QCOMPARE(track[1].verticalSpeed, 700.0);
        QCOMPARE(track[0].onGround, true);
        QCOMPARE(track[1].onGround, false);

        const QList<QPointF> onMap = map->trackList();
        QCOMPARE(onMap.size(), updates - firstOnMap);
        QCOMPARE(onMap.first(), QPointF(update(firstOnMap).latitude, update(firstOnMap).longitude));
        QCOMPARE(onMap.last(), QPointF(update(updates - 1).latitude, update(updates - 1).longitude));

        clock.advance(1500);
        tracking->trigger();
        QVERIFY(!w.flightTracker()->isTracking());
        QVERIFY(map->trackList().isEmpty());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("飞行追踪已停止"));
        QCOMPARE(tracking->text(), QStringLiteral("开始飞行追踪"));
        QCOMPARE(w.flightTracker()->history().size(), 1);
        QCOMPARE(w.flightTracker()->history().first().durationSec, updates + 0);
        emit backend->aircraftDataChanged(update(7));
        QCOMPARE(w.flightTracker()->currentFlight().track.size(), updates);

        // A new flight's map track starts with its own first point.
        tracking->trigger();
        emit backend->aircraftDataChanged(update(3));
        QCOMPARE(map->trackList(), QList<QPointF>({QPointF(update(3).latitude, update(3).longitude)}));
        w.backendManager()->disconnect();
    }

    // The seeded record file is the window's own; its rows reach the map symbol and the flight
    // display through the window's tick handler.
    void playbackFeedsThePages()
    {
        TestEnv env(true);
        QVERIFY(seedOneMinute(env));
        const qint64 start = seededTime(10, 0);
        MainWindow w;
        FlightRecorder* recorder = w.flightRecorder();
        MapWidget* map = mapOf(w);
        PfdWidget* pfd = pfdOf(w);
        QVERIFY(map && pfd);

        recorder->startPlayback(start, 100);
        QVERIFY(recorder->isPlaying());
        for (int i = 0; i < 10; ++i)
            FlightRecorderProbe::playbackTick(*recorder);
        const FlightRecordEntry row = seededRow(start + 1000);
        QVERIFY(map->hasAircraftPosition());
        QCOMPARE(map->aircraftPosition(), QPointF(row.lat, row.lon));
        QCOMPARE(map->aircraftHeadingDeg(), row.heading);
        QCOMPARE(pfd->altitude, row.alt);
        QCOMPARE(pfd->ias, row.groundSpeed);
        QCOMPARE(pfd->verticalSpeed, row.verticalSpeed);
        QCOMPARE(pfd->pitch, row.pitch);
        QCOMPARE(pfd->bank, row.roll);
        QCOMPARE(pfd->heading, row.heading);

        // A tick without entries changes nothing.
        emit recorder->playbackTick({}, start + 5000);
        QCOMPARE(map->aircraftPosition(), QPointF(row.lat, row.lon));
        QCOMPARE(pfd->altitude, row.alt);

        for (int i = 0; i < 10; ++i)
            FlightRecorderProbe::playbackTick(*recorder);
        const FlightRecordEntry next = seededRow(start + 2000);
        QCOMPARE(map->aircraftPosition(), QPointF(next.lat, next.lon));
        QCOMPARE(pfd->altitude, next.alt);
        recorder->stopPlayback();
    }

    // The statistics page counts seconds from the first tick the window handled: ticks at T and
    // T + 1000 become its points at 0 s and 1 s, with the played-back altitude and speed.
    void playbackFeedsTheStatisticsPage()
    {
        TestEnv env(true);
        const qint64 start = seededTime(10, 0);
        MainWindow w;
        auto* statistics = qobject_cast<StatisticsTab*>(w.tabWidget()->widget(MainWindow::StatisticsPage));
        QVERIFY(statistics);
        FlightRecordEntry first;
        first.timestamp = start;
        first.alt = 3000;
        first.groundSpeed = 180;
        FlightRecordEntry second = first;
        second.timestamp = start + 1000;
        second.alt = 3100;
        second.groundSpeed = 185;
        emit w.flightRecorder()->playbackTick({first}, start);
        emit w.flightRecorder()->playbackTick({}, start + 500);
        emit w.flightRecorder()->playbackTick({second}, start + 1000);

        using Probe = StatisticsTabProbe;
        QCOMPARE(Probe::points(*statistics, Probe::Altitude), QList<QPointF>({{0, 3000}, {1, 3100}}));
        QCOMPARE(Probe::points(*statistics, Probe::Speed), QList<QPointF>({{0, 180}, {1, 185}}));
    }

    // Each use opens one more dialog on the window's recorder; none is modal, and closing one
    // leaves the playback running.
    void playbackDialogs()
    {
        TestEnv env(true);
        QVERIFY(seedOneMinute(env));
        MainWindow w;
        QAction* playback = entry(w, "playbackAction");
        QVERIFY(playback);
        playback->trigger();
        playback->trigger();
        const QList<FlightPlaybackDialog*> dialogs = w.findChildren<FlightPlaybackDialog*>();
        QCOMPARE(dialogs.size(), 2);
        for (FlightPlaybackDialog* dialog : dialogs) {
            QCOMPARE(dialog->parentWidget(), &w);
            QVERIFY(dialog->isVisible());
            QVERIFY(!dialog->isModal());
            QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
            QCOMPARE(dialog->sessions().size(), 1);
        }

        dialogs[0]->findChild<QPushButton*>(QStringLiteral("playButton"))->click();
        QVERIFY(w.flightRecorder()->isPlaying());
        QPointer<FlightPlaybackDialog> closed = dialogs[0];
        QVERIFY(closed->close());
        QTRY_VERIFY(closed.isNull());
        QVERIFY(w.flightRecorder()->isPlaying());
        QVERIFY(!FlightRecorderProbe::paused(*w.flightRecorder()));
        QCOMPARE(w.findChildren<FlightPlaybackDialog*>().size(), 1);
        w.flightRecorder()->stopPlayback();
    }
};

QTEST_MAIN(tst_MainWindowTracking)
#include "tst_mainwindow_tracking.moc"
