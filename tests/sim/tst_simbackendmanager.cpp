/*
 * Drives the simulator manager through a replaceable back-end factory and process list, so no real
 * simulator is needed. The usual factory notes each requested type in a shared list and returns a
 * recording double, which a test moves up or down by hand; the X-Plane link tests use a real
 * back-end against a local peer instead. The factory, the process source and the start-up delay
 * are static and outlive a manager, so they are set before it is built and put back afterwards.
 * Each test also creates its environment before the manager.
 */
#include "core/appsettings.h"
#include "platform/processlist.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "sim/simdetector.h"
#include "support/processliststandin.h"
#include "support/recordinghelperlauncher.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class tst_SimBackendManager : public QObject
{
    Q_OBJECT

    QList<SimType> created;
    // The process source returns this list as it stands at each look, so a test starts or ends a
    // simulator by changing it.
    QStringList processes;

    // The cast is unchecked and holds only while the factory makes recording doubles. Each
    // reconnect makes a new back-end, so call this again rather than keep the pointer.
    RecordingSimBackend* current(SimBackendManager& m) { return static_cast<RecordingSimBackend*>(m.backend()); }

private Q_SLOTS:
    void init()
    {
        // Qt Test runs all tests and data rows on one object, so entries from the previous one
        // would still be here.
        created.clear();
        processes.clear();
        SimBackendManager::setBackendFactory([this](SimType type, QObject* parent) -> ISimBackend* {
            created.append(type);
            return new RecordingSimBackend(type, parent);
        });
        platform::setProcessListSource([this] { return processes; });
    }
    void cleanup()
    {
        // The factory captures this object and is static, so it must not stay installed. Qt Test
        // calls cleanup() after a failed test as well.
        SimBackendManager::setBackendFactory({});
        ProcessListStandIn::none();
    }

    void lastSimTypeChoosesBackend_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("no key") << QString() << int(XPlane11);
        QTest::newRow("msfs2020") << "msfs2020" << int(MSFS2020);
        QTest::newRow("msfs2024") << "msfs2024" << int(MSFS2024);
        QTest::newRow("xplane12") << "xplane12" << int(XPlane12);
        // The stored text is matched with its case, so "MSFS2020" counts as unknown and falls back
        // to X-Plane 11.
        QTest::newRow("case differs") << "MSFS2020" << int(XPlane11);
        QTest::newRow("default text") << "xplane" << int(XPlane11);
    }
    void lastSimTypeChoosesBackend()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        TestEnv env;
        // The "no key" row writes nothing, so it covers a missing key and not an empty value.
        if (!stored.isEmpty())
            appSettings().setValue(QStringLiteral("lastSimType"), stored);
        SimBackendManager m;
        // NoSim asks the manager to take the type from the settings.
        m.connectTo(NoSim);
        QCOMPARE(created, QList<SimType>{SimType(expected)});
        QCOMPARE(int(m.currentSimType()), expected);
        QCOMPARE(current(m)->connectCalls, 1);
    }

    void connectedWritesLastSimType()
    {
        TestEnv env;
        SimBackendManager m;
        QSignalSpy changed(&m, &SimBackendManager::backendChanged);
        m.connectTo(MSFS2024);
        QCOMPARE(changed.count(), 0); // only once it reports connected
        // connectTo() only creates the back-end and starts the attempt; the double stays down
        // until goUp() makes it report a connection.
        current(m)->goUp();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<ISimBackend*>(), m.backend());
        QCOMPARE(appSettings().value(QStringLiteral("lastSimType")).toString(), QStringLiteral("msfs2024"));
        QVERIFY(m.isConnected());
        QVERIFY(!m.detector()->isWatching());
    }

    void aircraftDataIsRelayed()
    {
        TestEnv env;
        SimBackendManager m;
        // Before there is a back-end the manager hands out a default record, recognisable by its
        // gForce of 1.0.
        QCOMPARE(m.aircraftData().gForce, 1.0);
        m.connectTo(XPlane12);
        QSignalSpy data(&m, &SimBackendManager::aircraftDataChanged);
        AircraftData d;
        d.latitude = 31.14;
        // The double was never brought up, so the relay does not depend on a reported connection.
        Q_EMIT current(m)->aircraftDataChanged(d);
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.at(0).at(0).value<AircraftData>().latitude, 31.14);
    }

    void lostConnectionRetriesCurrentType()
    {
        TestEnv env;
        SimBackendManager m;
        // A short interval lets several retries fit into the test's waiting time.
        m.setReconnectInterval(30);
        m.connectTo(XPlane11);
        current(m)->goUp();
        QSignalSpy changed(&m, &SimBackendManager::backendChanged);
        current(m)->drop();
        QCOMPARE(changed.count(), 1);
        // A lost connection is announced with a null back-end, so listeners must expect null here.
        QCOMPARE(changed.at(0).at(0).value<ISimBackend*>(), nullptr);
        QVERIFY(m.detector()->isWatching());
        // The first connect made one entry, so three entries mean at least two retries, each with
        // a new back-end.
        QTRY_VERIFY_WITH_TIMEOUT(created.size() >= 3, 2000);
        for (SimType t : created)
            QCOMPARE(t, XPlane11);
        current(m)->goUp();
        const int after = created.size();
        // 120 ms is four intervals of 30 ms, long enough for a timer that still runs to add an
        // entry.
        QTest::qWait(120);
        QCOMPARE(created.size(), after); // connected again: the timer stopped
        // One signal for the loss and one for the new connection; the retries that did not connect
        // gave none.
        QCOMPARE(changed.count(), 2);
    }

    void detectionConnectsSmallestType()
    {
        TestEnv env;
        SimBackendManager m;
        m.onSimulatorsChanged({}); // nothing ran at start-up
        // FSX is 4 and X-Plane 11 is 5, so the smaller number wins whatever else runs.
        m.onSimulatorsChanged({FSX, XPlane11});
        QCOMPARE(created, QList<SimType>{FSX});
        current(m)->goUp();
        m.onSimulatorsChanged({FSX, XPlane11});
        QCOMPARE(created.size(), 1); // already connected to it
        m.onSimulatorsChanged({});
        // An empty look clears the current type but keeps the back-end object, so a back-end may
        // exist while the type is NoSim.
        QCOMPARE(m.currentSimType(), NoSim);
        QVERIFY(m.backend()); // left alone
    }

    void detectorTicksReachManager()
    {
        TestEnv env;
        SimBackendManager m;
        QSignalSpy looks(m.detector(), &SimDetector::simulatorsChanged);
        // The override takes the place of the interval passed to startWatching(), so looks come
        // quickly enough for the test.
        m.detector()->setIntervalOverride(20);
        m.detector()->startWatching(SimDetector::DefaultWatchIntervalMs);
        QTRY_VERIFY_WITH_TIMEOUT(!looks.isEmpty(), 2000); // the start-up look: nothing runs
        // Filled only after the first look, so both simulators count as started later. Each entry
        // is a line of quoted fields: name, process id and path.
        processes = {QStringLiteral("\"fsx.exe\",\"10\",\"/games/fsx.exe\""),
                     QStringLiteral("\"X-Plane\",\"11\",\"/games/X-Plane\"")};
        QTRY_VERIFY_WITH_TIMEOUT(!created.isEmpty(), 2000);
        QCOMPARE(created.first(), FSX);
    }

    // "Connect at start-up" off: a simulator that already runs when the program starts is left
    // alone at every look while it keeps running; one started later is connected, also the same
    // simulator started again after it was gone.
    void connectOffLeavesRunningSimulatorAlone_data()
    {
        QTest::addColumn<QStringList>("looks"); // the processes of each look, "|" between two
        QTest::addColumn<QList<int>>("connected");
        QTest::newRow("running at start-up") << QStringList{"X-Plane", "X-Plane", "X-Plane"} << QList<int>{};
        QTest::newRow("started later") << QStringList{"", "", "X-Plane"} << QList<int>{XPlane11};
        // The process id is 100 in both looks that show X-Plane, so it is the empty look between
        // them that makes it count as newly started.
        QTest::newRow("quit and started again") << QStringList{"X-Plane", "", "X-Plane"} << QList<int>{XPlane11};
        // FSX has the smaller number but ran from the first look, so it is passed over and X-Plane
        // 12 is connected.
        QTest::newRow("another started later") << QStringList{"fsx.exe", "fsx.exe|X-Plane 12"}
                                               << QList<int>{XPlane12};
    }
    void connectOffLeavesRunningSimulatorAlone()
    {
        QFETCH(QStringList, looks);
        QFETCH(QList<int>, connected);
        TestEnv env;
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        SimBackendManager m;
        // Each look is handed to the manager directly, without timers. "fsx.exe|X-Plane 12"
        // becomes two process lines with ids 100 and 101; an empty text gives none, because empty
        // parts are skipped.
        for (const QString& look : looks) {
            processes.clear();
            for (const QString& name : look.split(QLatin1Char('|'), Qt::SkipEmptyParts))
                processes << ProcessListStandIn::processLine(name, 100 + int(processes.size()), "/games/" + name);
            m.onSimulatorsChanged(m.detector()->detect());
        }
        QList<int> made;
        for (SimType type : created)
            made << int(type);
        QCOMPARE(made, connected);
    }

    // The same through the detector's own ticks and a real X-Plane link: with the setting off and
    // X-Plane running, nothing reaches X-Plane's port until the user connects.
    void connectOffSendsNothingToRunningXPlane()
    {
        TestEnv env;
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        peer.writeLinkSettings();
        processes = {ProcessListStandIn::processLine("X-Plane", 12, "/games/X-Plane 12/X-Plane")};
        // Replaces the factory from init() so that real datagrams could reach the peer; created
        // still notes the type. current() must not be used with these back-ends.
        SimBackendManager::setBackendFactory([this](SimType type, QObject* parent) -> ISimBackend* {
            created.append(type);
            return fastXPlaneBackend(type, parent, 60000);
        });
        SimBackendManager::setStartupConnectDelay(0);
        // A failed check returns from the function early, so the guard puts the static delay back
        // on every way out.
        const auto restore = qScopeGuard([] { SimBackendManager::setStartupConnectDelay(-1); });
        SimBackendManager m;
        QSignalSpy looks(m.detector(), &SimDetector::simulatorsChanged);
        m.detector()->setIntervalOverride(10);
        // Waiting for five looks shows that repeated ticks stay silent too, not only the first.
        // With a delay of 0, a start-up connect would have come by then.
        QTRY_VERIFY_WITH_TIMEOUT(looks.size() >= 5, 5000);
        QVERIFY(created.isEmpty());
        QVERIFY(peer.datagrams().isEmpty());

        // The menu's Connect still reaches it.
        m.connectTo(NoSim);
        // RREF is the tag of X-Plane's request for dataref values, so its arrival proves that the
        // link really sends.
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 5000);
    }

    // In a test's environment the start-up connect waits for the test's settings to ask for it:
    // settings that say nothing would otherwise reach whatever simulator runs on the machine.
    void startupConnectOnlyWhenTheSettingsAsk_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no key
        QTest::addColumn<bool>("connects");
        // A missing key counts as off here, the same as a stored false.
        QTest::newRow("settings silent") << QVariant() << false;
        QTest::newRow("asked for") << QVariant(true) << true;
        QTest::newRow("turned off") << QVariant(false) << false;
    }
    void startupConnectOnlyWhenTheSettingsAsk()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, connects);
        TestEnv env;
        if (stored.isValid())
            appSettings().setValue(QStringLiteral("autoConnect"), stored);
        SimBackendManager::setStartupConnectDelay(0);
        const auto restore = qScopeGuard([] { SimBackendManager::setStartupConnectDelay(-1); });
        SimBackendManager m;
        // Queued after the manager's own start-up turn, so that turn has come once this one has.
        bool turned = false;
        QTimer::singleShot(0, &m, [&turned] { turned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(turned, 5000);
        // The double never comes up by itself, so this counts attempts, not connections.
        QCOMPARE(created.size(), connects ? 1 : 0);
    }

    // Connect at start-up reaches an X-Plane already running as the menu's Connect does, whether
    // or not this machine's process list shows it (it may run on another computer).
    void startupConnectFindsRunningXPlane_data()
    {
        QTest::addColumn<QStringList>("running");
        QTest::newRow("in the process list") << QStringList{QStringLiteral("\"X-Plane\",\"12\",\"/games/X-Plane 12/X-Plane\"")};
        QTest::newRow("not in the process list") << QStringList{};
    }

    void startupConnectFindsRunningXPlane()
    {
        QFETCH(QStringList, running);
        TestEnv env;
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        peer.writeLinkSettings();
        appSettings().setValue(QStringLiteral("autoConnect"), true);
        // The process list is empty in one row, so the type has to come from this setting.
        appSettings().setValue(QStringLiteral("lastSimType"), QStringLiteral("xplane12"));
        processes = running;
        SimBackendManager::setBackendFactory([this](SimType type, QObject* parent) -> ISimBackend* {
            created.append(type);
            return fastXPlaneBackend(type, parent, 60000);
        });
        SimBackendManager::setStartupConnectDelay(0);
        const auto restore = qScopeGuard([] { SimBackendManager::setStartupConnectDelay(-1); });
        SimBackendManager m;
        // The peer learns where to send its reply from the client's first datagram, so the reply
        // has to wait for a known port.
        QTRY_VERIFY_WITH_TIMEOUT(peer.clientPort() != 0, 5000);
        peer.sendReply({{8, 90.0f}});
        // Having sent a request is not enough to count as connected; the manager reports it after
        // the peer's answer.
        QTRY_VERIFY_WITH_TIMEOUT(m.isConnected(), 5000);
        QCOMPARE(created, QList<SimType>{XPlane12});
        QCOMPARE(m.backend()->simType(), XPlane12);
    }

    // The simulator says which X-Plane it is (here 12, where this computer's process list made
    // the manager connect as 11): the manager keeps and remembers its answer.
    void answeredXPlaneVersionIsKept()
    {
        TestEnv env;
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        peer.writeLinkSettings();
        peer.setVersion(120105);
        SimBackendManager::setBackendFactory([this](SimType type, QObject* parent) -> ISimBackend* {
            created.append(type);
            return fastXPlaneBackend(type, parent, 60000);
        });
        SimBackendManager m;
        QSignalSpy changed(&m, &SimBackendManager::backendChanged);
        m.connectTo(XPlane11);
        // The reply is held back until the back-end has asked for the version, so that the answer
        // can carry it.
        QTRY_VERIFY_WITH_TIMEOUT(peer.versionSubscribed(), 5000);
        peer.sendReply({});
        QTRY_VERIFY_WITH_TIMEOUT(m.isConnected(), 5000);
        // The type is corrected on the existing back-end: no second one is created, and listeners
        // get a single signal.
        QCOMPARE(created, QList<SimType>{XPlane11});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<ISimBackend*>()->simType(), XPlane12);
        QCOMPARE(m.currentSimType(), XPlane12);
        QCOMPARE(m.ownerSimulator(), int(XPlane12));
        // The corrected type is stored, not the requested one, so the next connect from the
        // settings starts as X-Plane 12.
        QCOMPARE(appSettings().value(QStringLiteral("lastSimType")).toString(), QStringLiteral("xplane12"));
    }

    void bridgeProgramStart_data()
    {
        QTest::addColumn<QVariant>("port");
        QTest::addColumn<QStringList>("arguments");
        // Without a stored port the program gets no argument at all; a stored 5000 is passed as
        // the text "5000".
        QTest::newRow("default port") << QVariant() << QStringList();
        QTest::newRow("port 5000") << QVariant(5000) << QStringList{"5000"};
    }
    void bridgeProgramStart()
    {
        QFETCH(QVariant, port);
        QFETCH(QStringList, arguments);
        TestEnv env;
        RecordingHelperLauncher launcher;
        // The manager starts the bridge only if its file exists in the program folder, so a dummy
        // has to be there.
        TestEnv::writeFile(env.appPath(QStringLiteral("vantrel.exe")), "bridge");
        if (port.isValid())
            appSettings().setValue(QStringLiteral("bridgePort"), port);
        {
            SimBackendManager m;
            m.connectTo(P3D);
            // P3D and FSX share one bridge program, so changing between them must not start a
            // second copy.
            m.connectTo(FSX); // still running: not started again
            QCOMPARE(launcher.calls.size(), 1);
            QCOMPARE(launcher.calls.at(0).program, env.appPath(QStringLiteral("vantrel.exe")));
            QCOMPARE(launcher.calls.at(0).arguments, arguments);
            // Stands for a bridge that has ended; the next connect has to notice this and start it
            // again.
            launcher.childrenRunning = false;
            m.connectTo(P3D);
            QCOMPARE(launcher.calls.size(), 2);
        }
    }

    void missingBridgeProgramIsSkipped()
    {
        TestEnv env;
        RecordingHelperLauncher launcher;
        SimBackendManager m;
        m.connectTo(P3D);
        QVERIFY(launcher.calls.isEmpty());
        // A missing bridge file only skips the launch; the back-end is created all the same.
        QCOMPARE(created, QList<SimType>{P3D});
    }

    void disconnectWithoutBackend()
    {
        TestEnv env;
        SimBackendManager m;
        QSignalSpy changed(&m, &SimBackendManager::backendChanged);
        m.disconnect();
        // There was nothing to disconnect, so listeners are not told of a change.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!m.isConnected());
    }

    void replacingDeletesOldBackend()
    {
        TestEnv env;
        SimBackendManager m;
        m.connectTo(MSFS2020);
        // A QPointer turns null when its object is deleted, so it can be checked after the
        // replacement without touching freed memory.
        QPointer<ISimBackend> old = m.backend();
        current(m)->goUp();
        // Set up after goUp(), so it counts only what the replacement causes.
        QSignalSpy changed(&m, &SimBackendManager::backendChanged);
        m.connectTo(XPlane12);
        // No event loop runs in between, so the old back-end must be deleted before connectTo()
        // returns, not at some later turn.
        QVERIFY(old.isNull());
        // The old back-end's disconnect() was reported before it went.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<ISimBackend*>(), nullptr);
    }

    // The settings page's X-Plane folder reaches the X-Plane back-end that runs now; other
    // back-ends are left alone, and a back-end created later reads the setting.
    void xplanePathReachesCurrentBackend_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("expected");
        QTest::newRow("X-Plane 12") << int(XPlane12) << "/sims/X-Plane 12";
        QTest::newRow("X-Plane 11") << int(XPlane11) << "/sims/X-Plane 12";
        QTest::newRow("MSFS 2020") << int(MSFS2020) << "";
        QTest::newRow("no back-end") << int(NoSim) << "";
    }
    void xplanePathReachesCurrentBackend()
    {
        QFETCH(int, current);
        QFETCH(QString, expected);
        TestEnv env;
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        appSettings().setValue(QStringLiteral("xplaneHost"), QStringLiteral("127.0.0.1"));
        appSettings().setValue(QStringLiteral("xplanePort"), peer.port());
        appSettings().setValue(QStringLiteral("xplanePath"), QStringLiteral("/stored"));
        // The X-Plane types get the real back-end because it is the one that keeps a folder; for
        // the others the double shows that the path stays empty.
        SimBackendManager::setBackendFactory([this](SimType type, QObject* parent) -> ISimBackend* {
            created.append(type);
            if (type == XPlane11 || type == XPlane12)
                return SimBackendManager::createDefaultBackend(type, parent);
            return new RecordingSimBackend(type, parent);
        });
        SimBackendManager m;
        // The "no back-end" row skips the connect, so setXPlanePath() below has to cope with
        // having no back-end to pass the folder to.
        if (current != NoSim) {
            m.connectTo(SimType(current));
            QVERIFY(m.backend());
            const bool xplane = current == XPlane11 || current == XPlane12;
            // Before the change an X-Plane back-end already holds the folder it read from the
            // settings when it was created.
            QCOMPARE(m.backend()->simPath(), xplane ? QStringLiteral("/stored") : QString());
        }
        m.setXPlanePath(QStringLiteral("/sims/X-Plane 12"));
        if (m.backend())
            QCOMPARE(m.backend()->simPath(), expected);
        // setXPlanePath() changes only the running back-end; storing the folder is left to the
        // caller.
        QCOMPARE(appSettings().value(QStringLiteral("xplanePath")).toString(), QStringLiteral("/stored"));

        // The settings page stores the folder; the next back-end takes it from there.
        appSettings().setValue(QStringLiteral("xplanePath"), QStringLiteral("/sims/X-Plane 11"));
        // In the X-Plane 11 row this asks for the type that is already current, and the newly
        // stored folder must be picked up even so.
        m.connectTo(XPlane11);
        QCOMPARE(m.backend()->simPath(), QStringLiteral("/sims/X-Plane 11"));
    }

    void throwingConnectIsSwallowed()
    {
        TestEnv env;
        SimBackendManager::setBackendFactory([](SimType type, QObject* parent) -> ISimBackend* {
            struct Thrower : RecordingSimBackend
            {
                using RecordingSimBackend::RecordingSimBackend;
                // The exception leaves connect() inside connectTo(), which must catch it, as the
                // test itself has no handler.
                bool connect() override { throw std::runtime_error("no simulator"); }
            };
            return new Thrower(type, parent);
        });
        SimBackendManager m;
        m.connectTo(MSFS2020);
        // The back-end is kept after the failed attempt, so having one does not mean being
        // connected.
        QVERIFY(m.backend());
        QVERIFY(!m.isConnected());
    }
};

QTEST_GUILESS_MAIN(tst_SimBackendManager)
#include "tst_simbackendmanager.moc"
