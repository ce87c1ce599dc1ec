/*
 * Exercises SlewController by sending it relative steps and checking the placements that come out
 * of a SimOperationDispatcher. A step takes a start position from the current route, either a
 * recording local back-end or an agent attached to a shared station, adds an amount and dispatches
 * the result. The tests cover the step arithmetic, how long a kept position is reused, which
 * events drop it, and which inputs or route states send nothing. Expected values are worked out by
 * hand in feet and degrees, while the local back-end receives altitude in metres. The agent
 * connections and their reported positions are set up once and shared, but controllers and
 * dispatchers are created per test.
 */
#include "services/slewcontroller.h"

#include "support/agentstation.h"
#include "support/recordingsimbackend.h"

#include "sim/simoperationdispatcher.h"
#include "support/testclock.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Serves both as bad input and, in the expected longitude of one row, as a mark that the exact
// value is not checked.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
// One nautical mile in feet, about 6076.1. Along a meridian the expected results treat it as one
// minute of latitude, so a step of this size changes latitude by 1/60 degree.
constexpr double OneNm = 1852 / 0.3048; // feet

// Cast to int in the test table, a type Qt's meta-type system already knows, and turned back into
// a call by runStep.
enum Step { Forward, Right, Up, Rotate };

// Negative amounts are passed through unchanged, which is how the table expresses backward, left,
// down and left turns.
void runStep(SlewController& s, int step, double amount)
{
    switch (step) {
    case Forward: s.moveForward(amount); break;
    case Right: s.moveRight(amount); break;
    case Up: s.moveUp(amount); break;
    case Rotate: s.rotateRight(amount); break;
    }
}

} // namespace

class tst_SlewController : public QObject
{
    Q_OBJECT

    std::unique_ptr<AgentStation> m_station;
    // Neither client is deleted here; cleanupTestCase only resets the station, and the pointers
    // must not be used after that.
    TlsAgentClient* m_a1 = nullptr;
    TlsAgentClient* m_a2 = nullptr;

private Q_SLOTS:
    // Qt Test runs this once before the test functions, and a failed check here keeps them from
    // running.
    void initTestCase()
    {
        m_station = std::make_unique<AgentStation>();
        QVERIFY(m_station->isRunning());
        m_a1 = m_station->addAgent("A1", "msfs");
        m_a2 = m_station->addAgent("A2", "xplane12");
        QVERIFY(m_a1 && m_a2);
        // The two positions differ in every value, so agentSteps can tell from a command which
        // agent's position it was built on. Its expected altitudes and headings derive from these
        // numbers.
        QVERIFY(m_station->reportPosition(m_a1, "A1", 31.0, 121.0, 3000.0, 90.0));
        QVERIFY(m_station->reportPosition(m_a2, "A2", 40.0, -74.0, 8000.0, 180.0));
    }

    void cleanupTestCase() { m_station.reset(); }

    // One step from the simulator's position; the placement is always in the air.
    void steps_data()
    {
        QTest::addColumn<QList<double>>("from");   // lat, lon, alt ft, true heading
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QList<double>>("to");     // empty: no step
        QTest::newRow("forward north") << QList<double>{0, 0, 1000, 0} << int(Forward) << OneNm
                                       << QList<double>{1.0 / 60, 0, 1000, 0};
        // Meridians converge towards the poles: at 60 degrees the cosine is 0.5, so one mile east
        // covers 1/60 / 0.5 = 1/30 degree of longitude.
        QTest::newRow("forward east at 60N") << QList<double>{60, 10, 1000, 90} << int(Forward) << OneNm
                                             << QList<double>{60, 10 + 1.0 / 30, 1000, 90};
        QTest::newRow("backward") << QList<double>{0, 0, 1000, 0} << int(Forward) << -OneNm
                                  << QList<double>{-1.0 / 60, 0, 1000, 0};
        // A sideways step moves at right angles to the heading and leaves the heading itself
        // alone: facing north, right means east.
        QTest::newRow("right of north") << QList<double>{0, 0, 1000, 0} << int(Right) << OneNm
                                        << QList<double>{0, 1.0 / 60, 1000, 0};
        QTest::newRow("left of north") << QList<double>{0, 0, 1000, 0} << int(Right) << -OneNm
                                       << QList<double>{0, -1.0 / 60, 1000, 0};
        QTest::newRow("up") << QList<double>{31, 121, 1000, 45} << int(Up) << 500.0
                            << QList<double>{31, 121, 1500, 45};
        // 1000 - 1500 gives -500 ft; altitude is not floored at zero.
        QTest::newRow("down") << QList<double>{31, 121, 1000, 45} << int(Up) << -1500.0
                              << QList<double>{31, 121, -500, 45};
        // Headings wrap into 0 to 360: 2 - 5 = -3 becomes 357, and in the next row 358 + 5 = 363
        // becomes 3.
        QTest::newRow("2 left 5") << QList<double>{31, 121, 1000, 2} << int(Rotate) << -5.0
                                  << QList<double>{31, 121, 1000, 357};
        QTest::newRow("358 right 5") << QList<double>{31, 121, 1000, 358} << int(Rotate) << 5.0
                                     << QList<double>{31, 121, 1000, 3};
        // 10 - 730 = -720, two whole turns below zero, so adding 360 just once would not be
        // enough.
        QTest::newRow("turn far left") << QList<double>{31, 121, 1000, 10} << int(Rotate) << -730.0
                                       << QList<double>{31, 121, 1000, 0};
        // 179.99 + 1/60 is about 180.0067, which must come out as -179.9933. The row after it is
        // the mirror case.
        QTest::newRow("across 180 east") << QList<double>{0, 179.99, 1000, 90} << int(Forward) << OneNm
                                         << QList<double>{0, 179.99 + 1.0 / 60 - 360, 1000, 90};
        QTest::newRow("across 180 west") << QList<double>{0, -179.99, 1000, 270} << int(Forward) << OneNm
                                         << QList<double>{0, -179.99 - 1.0 / 60 + 360, 1000, 270};
        // Sixty miles is one degree, so 89.99 would become 90.99; latitude stops at 90 instead of
        // running over to the other side.
        QTest::newRow("past the pole: clamped") << QList<double>{89.99, 0, 1000, 0} << int(Forward) << 60 * OneNm
                                                << QList<double>{90, 0, 1000, 0};
        // At a pole the cosine of the latitude vanishes and an east-west distance has no usable
        // longitude change, so horizontal steps from there are refused. Climbing leaves latitude
        // and longitude alone and still works, as a later row shows.
        QTest::newRow("at the pole: no step") << QList<double>{90, 0, 1000, 0} << int(Forward) << OneNm
                                              << QList<double>();
        QTest::newRow("at the south pole: no side step") << QList<double>{-90, 0, 1000, 0} << int(Right) << OneNm
                                                         << QList<double>();
        QTest::newRow("up at the pole") << QList<double>{90, 0, 1000, 0} << int(Up) << 10.0
                                        << QList<double>{90, 0, 1010, 0};
        // A non-finite amount or start value must stop the step before anything reaches the
        // simulator.
        QTest::newRow("NaN distance") << QList<double>{0, 0, 1000, 0} << int(Forward) << NaN << QList<double>();
        QTest::newRow("infinite climb") << QList<double>{0, 0, 1000, 0} << int(Up) << Inf << QList<double>();
        QTest::newRow("infinite turn") << QList<double>{0, 0, 1000, 0} << int(Rotate) << -Inf << QList<double>();
        QTest::newRow("NaN heading from the simulator") << QList<double>{0, 0, 1000, NaN} << int(Up) << 10.0
                                                        << QList<double>();
        // Latitude saturates at the pole, while the longitude is too large to predict by hand. The
        // NaN skips the exact comparison, but the range check still applies.
        QTest::newRow("huge step") << QList<double>{10, 20, 1000, 33} << int(Forward) << 1e15
                                   << QList<double>{90, NaN, 1000, 33};
    }

    void steps()
    {
        QFETCH(QList<double>, from);
        QFETCH(int, step);
        QFETCH(double, amount);
        QFETCH(QList<double>, to);
        RecordingSimBackend local;
        local.up = true;
        local.data.latitude = from[0];
        local.data.longitude = from[1];
        local.data.altitude = from[2];
        local.data.headingTrue = from[3];
        local.data.heading = 999;   // magnetic: not used
        // Starting on the ground makes the later onGround check meaningful: the flag must not be
        // copied from the simulator's data.
        local.data.onGround = true;
        SlewController s;
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&local);
        s.dispatcher = &localRoad;
        QSignalSpy updated(&s, &SlewController::positionUpdated);
        runStep(s, step, amount);
        if (to.isEmpty()) {
            // A refused step leaves no trace: no recorded back-end call and no signal.
            QVERIFY(local.calls.isEmpty());
            QCOMPARE(updated.count(), 0);
            return;
        }
        QCOMPARE(local.placements.size(), 1);
        const RecordingSimBackend::Placement& p = local.placements.first();
        // An absolute tolerance is used because QCOMPARE's fuzzy match for doubles is relative and
        // so of no help when the expected value is 0.
        QVERIFY2(std::abs(p.lat - to[0]) < 1e-9, qPrintable(QString::number(p.lat, 'g', 15)));
        // The range is half open: 180 itself has to appear as -180.
        QVERIFY(p.lon >= -180.0 && p.lon < 180.0);
        if (!std::isnan(to[1]))
            QVERIFY2(std::abs(p.lon - to[1]) < 1e-9, qPrintable(QString::number(p.lon, 'g', 15)));
        QCOMPARE(p.altMetres, to[2] * 0.3048);
        QVERIFY2(std::abs(p.heading - to[3]) < 1e-9, qPrintable(QString::number(p.heading, 'g', 15)));
        QCOMPARE(p.pitch, 0.0);
        QCOMPARE(p.bank, 0.0);
        QVERIFY(!p.onGround);
        QCOMPARE(p.speed, 0.0);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(0).toDouble(), p.lat);
        // The signal carries altitude in feet, unlike the placement, which is in metres.
        QCOMPARE(updated.at(0).at(2).toDouble(), to[2]);
        QVERIFY(s.hasTarget());
    }

    // A burst of steps builds on the kept position instead of reading the simulator back; the
    // kept position goes stale 5000 ms after it was last written.
    void staleAfterFiveSeconds_data()
    {
        QTest::addColumn<qint64>("pause");
        QTest::addColumn<double>("altitude");
        // The first step leaves 1000 + 100 = 1100 ft. If that is kept, the second gives 1200; if
        // the simulator is read again, it gives 5000 + 100 = 5100.
        QTest::newRow("burst: kept") << qint64(1000) << 1200.0;
        QTest::newRow("4999 ms: kept") << qint64(4999) << 1200.0;
        // The limit is inclusive: an age of exactly 5000 ms already counts as stale.
        QTest::newRow("5000 ms: read again") << qint64(5000) << 5100.0;
        // A negative age is treated as stale too, otherwise a clock set far back would keep an old
        // position alive for a long time.
        QTest::newRow("clock set back: read again") << qint64(-1) << 5100.0;
    }

    void staleAfterFiveSeconds()
    {
        QFETCH(qint64, pause);
        QFETCH(double, altitude);
        TestClock clock;
        RecordingSimBackend local;
        local.up = true;
        local.data.altitude = 1000;
        SlewController s;
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&local);
        s.dispatcher = &localRoad;
        s.moveUp(100);
        local.data.altitude = 5000;   // the simulator lags behind or the aircraft moved on
        clock.advance(pause);
        s.moveUp(100);
        QCOMPARE(local.placements.size(), 2);
        QCOMPARE(local.placements.at(1).altMetres, altitude * 0.3048);
    }

    // Steps go to the target agent, but only while this computer's simulator is linked; a change
    // of target starts from the new agent's own position.
    void agentSteps()
    {
        TestClock clock;
        RecordingSimBackend local;
        local.up = true;
        // Differs from both agents' latitudes, so the last part can show that the local position
        // was read.
        local.data.latitude = 1;
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(m_station->server());
        dispatcher.setLocalBackend(&local);
        SlewController s;
        s.dispatcher = &dispatcher;
        dispatcher.setTarget("A1");
        // Empties whatever the agent received on being selected, so that later comparisons see
        // slew commands only.
        AgentStation::drain(dispatcher, m_a1);

        local.up = false;
        s.moveUp(100);
        QCOMPARE(AgentStation::drain(dispatcher, m_a1), QList<QJsonObject>());

        local.up = true;
        s.moveUp(100);
        s.rotateRight(-5);
        const QJsonObject first{{"type", "command"}, {"action", "reposition"}, {"lat", 31.0}, {"lon", 121.0},
                                {"alt", 3100.0}, {"hdg", 90.0}, {"onGround", false}, {"speed", 0}};
        // The turn keeps the 3100 ft of the climb before it. The agent's reported altitude is
        // still 3000, so this shows that the second step builds on the kept position: 90 - 5 = 85
        // at 3100 ft.
        QJsonObject second = first;
        second["hdg"] = 85.0;
        QCOMPARE(AgentStation::drain(dispatcher, m_a1), (QList<QJsonObject>{first, second}));
        // With an agent as target, the local back-end serves only as the link condition and gets
        // no call itself.
        QVERIFY(local.calls.isEmpty());

        dispatcher.setTarget("A2");
        AgentStation::drain(dispatcher, m_a2);
        s.moveUp(100);
        const QJsonObject other{{"type", "command"}, {"action", "reposition"}, {"lat", 40.0}, {"lon", -74.0},
                                {"alt", 8100.0}, {"hdg", 180.0}, {"onGround", false}, {"speed", 0}};
        QCOMPARE(AgentStation::drain(dispatcher, m_a2), QList<QJsonObject>{other});

        // Back to this computer: its own position, not the agent's.
        dispatcher.setTarget(QString());
        s.moveUp(100);
        QCOMPARE(local.placements.size(), 1);
        QCOMPARE(local.placements.first().lat, 1.0);
        QCOMPARE(local.placements.first().altMetres, 100 * 0.3048);
    }

    void backendChangeDropsPosition()
    {
        TestClock clock;
        RecordingSimBackend first;
        first.up = true;
        first.data.altitude = 1000;
        RecordingSimBackend second;
        second.up = true;
        second.data.altitude = 7000;
        SlewController s;
        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&first);
        s.dispatcher = &dispatcher;
        s.moveUp(100);
        dispatcher.setLocalBackend(&second);
        // The clock has not been advanced, so age cannot be the reason for a new read. A kept
        // position would give 1200 ft; the second back-end's own gives 7100.
        s.moveUp(100);
        QCOMPARE(second.placements.size(), 1);
        QCOMPARE(second.placements.first().altMetres, 7100 * 0.3048);
        dispatcher.setLocalBackend(nullptr);
        s.moveUp(100);
        // With no back-end the step sends nothing, and the position kept from the second one is
        // dropped as well.
        QCOMPARE(second.placements.size(), 1);
        QVERIFY(!s.hasTarget());
    }

    void enableAndDisable()
    {
        RecordingSimBackend local;
        local.up = true;
        local.data.altitude = 1000;
        SlewController s;
        QSignalSpy enabled(&s, &SlewController::slewEnabled);
        QSignalSpy disabled(&s, &SlewController::slewDisabled);
        QVERIFY(!s.isEnabled());
        // Enabling works before a dispatcher is assigned.
        s.enable();
        QVERIFY(s.isEnabled());
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&local);
        s.dispatcher = &localRoad;
        s.moveUp(100);
        QVERIFY(s.hasTarget());
        s.disable();
        QVERIFY(!s.isEnabled());
        // Disabling also discards the kept position.
        QVERIFY(!s.hasTarget());
        QCOMPARE(enabled.count(), 1);
        QCOMPARE(disabled.count(), 1);
        s.pitchUp(10);
        // The single placement is still the one from moveUp.
        QCOMPARE(local.placements.size(), 1);
    }

    // Without a route slewTo changes nothing; steps without a link or back-end do nothing.
    void withoutRoute()
    {
        RecordingSimBackend local;
        local.up = true;
        local.up = false;
        SlewController s;
        QSignalSpy updated(&s, &SlewController::positionUpdated);
        s.moveForward(100);
        s.slewTo(1, 2, 3, 4);
        s.ensureTarget();
        QVERIFY(!s.hasTarget());
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&local);
        s.dispatcher = &localRoad;
        s.moveForward(100);
        s.moveRight(100);
        s.moveUp(100);
        s.rotateRight(5);
        s.slewTo(1, 2, 3, 4);
        QVERIFY(local.calls.isEmpty());
        QCOMPARE(updated.count(), 0);
        QVERIFY(!s.hasTarget());

        // ensureTarget reads an unlinked back-end's last data; slewTo still needs the link.
        local.data.latitude = 12;
        // Only the read is tested here: the back-end is down, yet its latitude of 12 becomes the
        // target. The refused slewTo below must leave that 12 in place.
        s.ensureTarget();
        QVERIFY(s.hasTarget());
        QCOMPARE(s.targetLat(), 12.0);
        s.slewTo(1, 2, 3, 4);
        QCOMPARE(s.targetLat(), 12.0);

        local.up = true;
        // The link is up now, so the NaN latitude alone is what blocks this call.
        s.slewTo(NaN, 2, 3, 4);
        QVERIFY(local.calls.isEmpty());
        s.slewTo(1, 2, 3, 4);
        QCOMPARE(local.placements.size(), 1);
        // One signal in total: neither ensureTarget nor the refused calls emitted it.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(s.targetHeading(), 4.0);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_SlewController)
#include "tst_slewcontroller.moc"
