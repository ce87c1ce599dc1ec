#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "recording/flightrecorder.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "support/agentseats.h"
#include "support/flightrecorderprobe.h"
#include "support/processliststandin.h"
#include "support/recordingsimbackend.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// The window's flight recorder: created last among the services, opened on "flight_records.db" in
// the working folder, given the agent server, and handed every back-end the window receives.
class tst_MainWindowRecording : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ProcessListStandIn::none();
    }
    // Runs after a failed test too, so a test that stops early does not hand its process list on
    // to the next.
    void cleanup()
    {
        ProcessListStandIn::none();
    }

    void composition()
    {
        RecordingBackendScope backends;
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        MainWindow w;
        FlightRecorder* recorder = w.flightRecorder();
        QVERIFY(recorder);
        QCOMPARE(recorder->parent(), &w);
        // Qt lists children in the order they were added, so a higher index means the recorder was
        // created after the agent server.
        const QObjectList children = w.children();
        QVERIFY(children.indexOf(recorder) > children.indexOf(w.bridgeServer()));
        QVERIFY(QFileInfo::exists(env.workPath(QStringLiteral("flight_records.db"))));
        QCOMPARE(FlightRecorderProbe::bridgeServer(*recorder), w.bridgeServer());
        QCOMPARE(FlightRecorderProbe::simBackend(*recorder), nullptr);

        // Nothing listens to a stopped recording beyond its own session row.
        QSignalSpy stopped(recorder, &FlightRecorder::recordingStopped);
        recorder->startRecording(1000);
        recorder->stopRecording();
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(recorder->querySessions().size(), 1);
    }

    void backendReachesRecorder_data()
    {
        QTest::addColumn<int>("simType");
        QTest::newRow("MSFS 2020") << int(MSFS2020);
        QTest::newRow("X-Plane 12") << int(XPlane12);
    }
    void backendReachesRecorder()
    {
        QFETCH(int, simType);
        RecordingBackendScope backends;
        TestEnv env(true);
        TestClock clock;
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        MainWindow w;
        FlightRecorder* recorder = w.flightRecorder();
        recorder->startRecording(1000);

        w.backendManager()->connectTo(SimType(simType));
        // Becomes null if the back-end is destroyed, so the test does not hold a dangling pointer
        // to an object it does not own.
        QPointer<RecordingSimBackend> backend = qobject_cast<RecordingSimBackend*>(w.backendManager()->backend());
        QVERIFY(backend);
        backend->data.registration = QStringLiteral("B-1234");
        backend->data.latitude = 31.5;
        // Created but not yet connected: the window has not handed it over.
        recorder->onRecordTick();
        QVERIFY(recorder->query(0, 0, QString(), 10).isEmpty());

        backend->goUp();
        QCOMPARE(FlightRecorderProbe::simBackend(*recorder), backend.data());
        clock.advance(1000);
        recorder->onRecordTick();
        QList<FlightRecordEntry> rows = recorder->query(0, 0, QString(), 10);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].agentId, QStringLiteral("self"));
        QCOMPARE(rows[0].callsign, QStringLiteral("B-1234"));
        QCOMPARE(rows[0].lat, 31.5);

        // Lost: nothing more is read from it, even if it came back up unannounced.
        backend->drop();
        QCOMPARE(FlightRecorderProbe::simBackend(*recorder), nullptr);
        // Set directly, so no signal is sent. The recorder must rely on having been told of the
        // loss, not on the state of the old back-end, and the row count stays at 1.
        backend->up = true;
        clock.advance(1000);
        recorder->onRecordTick();
        backend->up = false;
        QCOMPARE(recorder->query(0, 0, QString(), 10).size(), 1);
        recorder->stopRecording();
        // Three ticks ran but only one found a connected simulator, so the session counts 3
        // although a single row was stored. If there were no session, value(0) would return a
        // default entry instead of failing.
        QCOMPARE(recorder->querySessions().value(0).recordCount, 3);
    }

    // Rows come from the window's own agent server once agents report.
    void agentsOfTheWindowsServer()
    {
        RecordingBackendScope backends;
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        MainWindow w;
        BridgeServer* server = w.bridgeServer();
        // Port 0 lets the system pick a free port; the agent then joins on the one the server
        // reports.
        QVERIFY(server->start(0));
        auto agent = seats.registered(quint16(server->port()), "A1", "CCA101", "msfs");
        QVERIFY(agent);
        // The message carries no callsign, so the CCA101 expected in the row has to come from the
        // agent's registration.
        agent->send(QJsonObject{{"type", "position"}, {"agentId", "A1"}, {"lat", 30.25}, {"lon", 120.5}});
        // The position arrives over a socket, so the test waits until the server knows the
        // aircraft; a tick before that would find nothing to record.
        QTRY_COMPARE_WITH_TIMEOUT(server->aircraftList().size(), 1, AgentSeats::TimeoutMs);

        FlightRecorder* recorder = w.flightRecorder();
        recorder->startRecording(1000);
        recorder->onRecordTick();
        const QList<FlightRecordEntry> rows = recorder->query(0, 0, QString(), 10);
        // No simulator is connected here, so the agent's row stands alone, without one for "self".
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].agentId, QStringLiteral("A1"));
        QCOMPARE(rows[0].callsign, QStringLiteral("CCA101"));
        QCOMPARE(rows[0].lat, 30.25);
    }
};

QTEST_MAIN(tst_MainWindowRecording)
#include "tst_mainwindow_recording.moc"
