/*
 * Checks how a FailureManager sets failures by itself, by random draw and by conditions on
 * aircraft data. The tests mostly call onRandomCheck and onConditionCheck directly, so results do
 * not depend on waiting for timers. A ScriptedRandomSource is built before the manager and
 * supplies the draws: the first decides whether a failure happens, later ones pick which.
 * Condition tests put a snapshot into the recording back-end, add triggers and run a check.
 * Effects are then read from three places: the manager's state, the order of its signals and the
 * lines the back-end recorded.
 */
#include "services/failuremanager.h"
#include "sim/simoperationdispatcher.h"

#include "connectedfailuremanager.h"
#include "support/recordingsimbackend.h"
#include "support/scriptedrandomsource.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using Trigger = FailureManager::ConditionTrigger;

// Builds an armed trigger. As the rows of conditions_data show, comparison 0 fires above the
// threshold, 1 below it and 2 on equality; other numbers do not fire. The values are given by
// position, so they must follow the member order of ConditionTrigger.
Trigger trigger(const QString& failureId, const QString& parameter, double threshold, int comparison)
{
    return Trigger{failureId, parameter, threshold, comparison, true};
}

// A snapshot with one field set.
template<typename T>
AircraftData aircraftWith(T AircraftData::*field, T value)
{
    // T is deduced from both the member pointer and the value, so the two must agree exactly: a
    // double field needs 50000.0, as the integer 50000 would not compile.
    AircraftData d;
    d.*field = value;
    return d;
}

// The smallest k for which a draw of k × 2^-53 is not below the chance.
quint64 firstMissingDraw(double chance)
{
    // Scaling by a power of two adds no rounding, so the ceiling is exact. For 500 hours the
    // chance is 1/30000, the scaled value is about 300239975158.03 and the result is 300239975159.
    return quint64(std::ceil(std::ldexp(chance, 53)));
}

// The manager's signals in the order they came, as "name:arguments".
struct SignalLog : QObject
{
    // One shared list shows the order between different signals, which separate spies could not.
    // The log is the context object of its connections, so they end with it; declare it after the
    // manager and after any setup whose signals should stay out of the list.
    explicit SignalLog(FailureManager& m)
    {
        connect(&m, &FailureManager::historyChanged, this, [this] { seen << QStringLiteral("history"); });
        connect(&m, &FailureManager::failureTriggered, this,
                [this](const QString& id) { seen << QStringLiteral("triggered:") + id; });
        connect(&m, &FailureManager::randomFailureTriggered, this, [this](const QString& id, const QString& name) {
            seen << QStringLiteral("random:%1:%2").arg(id, name);
        });
        connect(&m, &FailureManager::conditionTriggered, this,
                [this](const QString& id, const QString& condition) {
                    seen << QStringLiteral("condition:%1:%2").arg(id, condition);
                });
    }
    QStringList seen;
};

// Finds timers by interval because the manager's timers are reached only as its child objects. A
// timer that is not a child, or whose interval changes, drops out of the count. Returning all
// matches lets a test notice a second timer with the same interval.
QList<QTimer*> activeTimers(FailureManager& m, int interval)
{
    QList<QTimer*> found;
    for (QTimer* timer : m.findChildren<QTimer*>())
        if (timer->isActive() && timer->interval() == interval)
            found << timer;
    return found;
}

} // namespace

// Each test builds its own manager, so no failure, trigger or history entry carries over. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once per row.
class tst_FailureAutomation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsOffWithDefaults()
    {
        FailureManager m;
        QVERIFY(!m.randomFailuresEnabled());
        QCOMPARE(m.mtbf(), 500);
        QVERIFY(m.conditionTriggers().isEmpty());
        // Only the 60 s random check waits for its switch; the 1 s and 2 s timers already run in a
        // new manager.
        QCOMPARE(activeTimers(m, 60000).size(), 0);
        QCOMPARE(activeTimers(m, 1000).size(), 1);
        QCOMPARE(activeTimers(m, 2000).size(), 1);
    }

    void randomTimerFollowsSwitch()
    {
        FailureManager m;
        m.setRandomFailuresEnabled(true);
        QVERIFY(m.randomFailuresEnabled());
        QCOMPARE(activeTimers(m, 60000).size(), 1);
        // Switching on twice must leave one timer, otherwise random checks would come twice as
        // often and a single switch-off might leave one running.
        m.setRandomFailuresEnabled(true);
        QCOMPARE(activeTimers(m, 60000).size(), 1);
        m.setRandomFailuresEnabled(false);
        QVERIFY(!m.randomFailuresEnabled());
        QCOMPARE(activeTimers(m, 60000).size(), 0);
    }

    // The chance per check is 1 / (MTBF × 60); a draw just below it sets a failure, a draw at or
    // above it does not.
    void randomChance_data()
    {
        QTest::addColumn<int>("mtbf");
        QTest::addColumn<int>("stored");
        QTest::newRow("default 500 hours") << 500 << 500;
        QTest::newRow("one hour") << 1 << 1;
        // Values below one hour are stored as 1, which keeps the divisor MTBF × 60 positive. Zero,
        // a negative number and INT_MIN therefore all give a chance of 1/60.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("lowest int") << INT_MIN << 1;
        QTest::newRow("huge") << INT_MAX << INT_MAX;
    }
    void randomChance()
    {
        QFETCH(int, mtbf);
        QFETCH(int, stored);
        ScriptedRandomSource source;
        FailureManager m;
        // The 500 row skips the setter, so it tests the value a new manager starts with.
        if (mtbf != 500)
            m.setMtbf(mtbf);
        QCOMPARE(m.mtbf(), stored);
        m.setRandomFailuresEnabled(true);
        // The product is formed in double because INT_MAX × 60 does not fit an int. Even then the
        // chance is not lost: it scales to about 69905.07, so draw 69905 still hits and 69906
        // misses.
        const double chance = 1.0 / (double(stored) * 60.0);
        const quint64 miss = firstMissingDraw(chance);
        // These two checks prove the boundary itself before it is used, so a later failure points
        // at the manager and not at the test's arithmetic.
        QVERIFY(double(miss) * 0x1.0p-53 >= chance);
        QVERIFY(double(miss - 1) * 0x1.0p-53 < chance);

        // A miss uses up exactly one draw; no index is drawn when no failure is due.
        source.values = {ScriptedRandomSource::unitDraw(miss)};
        m.onRandomCheck();
        QCOMPARE(source.drawn, 1);
        QCOMPARE(m.activeCount(), 0);

        // The new values are appended behind the used one, and drawn keeps counting, so it reaches
        // 3: one miss, one hit and one index draw. Index 0 picks the first id in the catalogue,
        // aileron_trim.
        source.values << ScriptedRandomSource::unitDraw(miss - 1) << 0;
        m.onRandomCheck();
        QCOMPARE(source.drawn, 3);
        QCOMPARE(source.overruns, 0);
        QCOMPARE(m.activeCount(), 1);
        QCOMPARE(m.failure(QStringLiteral("aileron_trim")).state, 2);
    }

    void randomOffDrawsNothing()
    {
        ScriptedRandomSource source;
        FailureManager m;
        QSignalSpy random(&m, &FailureManager::randomFailureTriggered);
        // Calling the slot directly bypasses the stopped timer, so the check itself has to respect
        // the switch. It is tried both before the first switch-on and after a switch-off.
        m.onRandomCheck();
        m.setRandomFailuresEnabled(true);
        m.setRandomFailuresEnabled(false);
        m.onRandomCheck();
        QCOMPARE(source.drawn + source.overruns, 0);
        QCOMPARE(random.count(), 0);
    }

    // The candidates are the normal failures in ascending id order; the index is the draw masked
    // to the bit width of n − 1, drawn again while it is n or more.
    void randomIndex_data()
    {
        QTest::addColumn<int>("alreadyFailed");
        QTest::addColumn<QList<quint64>>("indexDraws");
        QTest::addColumn<int>("expectedIndex"); // into the catalogue
        // The last column is a catalogue index, not a candidate index. The test fails the first
        // alreadyFailed entries, so candidate k sits at alreadyFailed + k.
        QTest::newRow("56 candidates, first draw fits") << 0 << QList<quint64>{5} << 5;
        QTest::newRow("56 candidates, high bits masked off") << 0 << QList<quint64>{0xFFFFFFFFFFFFFFC5ull} << 5;
        // The largest index is 55, which needs six bits, a mask of 63. Draws 56 and 63 are
        // refused, 127 masks to 63 and is refused too, and 55 is taken. Wrapping with a remainder
        // instead would favour the low indexes.
        QTest::newRow("56 candidates, 56 to 63 drawn again") << 0 << QList<quint64>{56, 63, 64 + 63, 55} << 55;
        // With 54 failed, indexes 54 and 55 remain. The mask is 1 and the draw is even, so
        // candidate 0 is chosen, which is catalogue index 54.
        QTest::newRow("two candidates, one bit") << 54 << QList<quint64>{0xFFFFFFFFFFFFFFFEull} << 54;
        // With n − 1 = 0 the mask is 0, so any draw gives candidate 0. The draw is still consumed,
        // as the test expects every scripted value to be used.
        QTest::newRow("one candidate, no bits") << 55 << QList<quint64>{~0ull} << 55;
        // The largest index is 32, which needs a sixth bit: 40 and 33 are refused, 32 is taken,
        // and 23 + 32 = 55. In the next row 31 fits five bits, so 63 masks to 31 and 24 + 31 = 55
        // at the first draw.
        QTest::newRow("33 candidates, six bits") << 23 << QList<quint64>{40, 33, 32} << 55;
        QTest::newRow("32 candidates, five bits") << 24 << QList<quint64>{32 + 31} << 55;
    }
    void randomIndex()
    {
        QFETCH(int, alreadyFailed);
        QFETCH(QList<quint64>, indexDraws);
        QFETCH(int, expectedIndex);
        ScriptedRandomSource source;
        FailureManager m;
        const QList<FailureDef> all = m.failures();
        for (int i = 0; i < alreadyFailed; ++i)
            m.triggerFailure(all.at(i).id);
        m.setRandomFailuresEnabled(true);
        m.setMtbf(1);
        SignalLog log(m);
        // The leading 0 is below any chance and makes the failure happen; the remaining draws go
        // to the choice of index.
        source.values = QList<quint64>{0} + indexDraws;
        m.onRandomCheck();
        QCOMPARE(source.drawn, source.values.size());
        QCOMPARE(source.overruns, 0);
        const FailureDef chosen = all.at(expectedIndex);
        QCOMPARE(m.failure(chosen.id).state, 2);
        QCOMPARE(m.activeCount(), alreadyFailed + 1);
        // The general signals come first and the random one last, so a receiver of
        // randomFailureTriggered already finds the failure set and in the history. The extra
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(log.seen, (QStringList{QStringLiteral("history"), QStringLiteral("triggered:") + chosen.id,
                                        QStringLiteral("random:%1:%2").arg(chosen.id, chosen.name)}));
        QCOMPARE(m.history().value(0).action, QStringLiteral("触发"));
    }

    void randomWithEverythingFailed()
    {
        ScriptedRandomSource source;
        FailureManager m;
        for (const FailureDef& f : m.failures())
            m.triggerFailure(f.id);
        m.setRandomFailuresEnabled(true);
        m.setMtbf(1);
        SignalLog log(m);
        const int entries = m.history().size();
        // The chance is drawn before the candidates matter, so one value is used even here. With
        // no candidate left there is no index draw, no signal and no history entry.
        source.values = {0};
        m.onRandomCheck();
        QCOMPARE(source.drawn, 1);
        QCOMPARE(source.overruns, 0);
        QVERIFY(log.seen.isEmpty());
        QCOMPARE(m.history().size(), entries);
    }

    // A random failure is written to a connected simulator like a manual one.
    void randomWritesToSimulator()
    {
        ScriptedRandomSource source;
        ConnectedFailureManager connected(XPlane12);
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        m.setRandomFailuresEnabled(true);
        // 0 makes the failure happen and 3 picks the fourth candidate. On X-Plane 12 that is also
        // the fourth catalogue entry, and the 6 in the recorded line is the catalogue's failValue.
        source.values = {0, 3};
        m.onRandomCheck();
        QCOMPARE(m.failures().at(3).id, QStringLiteral("autopilot"));
        QCOMPARE(b.calls, QStringList{QStringLiteral("setData sim/operation/failures/rel_otto 6")});
    }

    // Random failures are drawn among those the connected simulator can take.
    void randomDrawsOnlyWhatTheSimulatorTakes()
    {
        ScriptedRandomSource source;
        ConnectedFailureManager connected(MSFS2020);
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        QSignalSpy random(&m, &FailureManager::randomFailureTriggered);
        m.setRandomFailuresEnabled(true);
        // The fourth of compressor_stall1, compressor_stall2, engine1, engine2, … gen_elec.
        source.values = {0, 3};
        m.onRandomCheck();
        // The same two draws choose autopilot on X-Plane 12 but engine2 here, because the list is
        // filtered by simulator before the index is applied. Filtering after the draw would lose
        // the failure.
        QCOMPARE(b.calls, QStringList{QStringLiteral("event TOGGLE_ENGINE2_FAILURE 6")});
        QCOMPARE(random.size(), 1);
        QCOMPARE(random.at(0).at(0).toString(), QStringLiteral("engine2"));
        QCOMPARE(m.activeCount(), 1);
    }

    // A condition on a failure the simulator cannot take neither fires nor disarms.
    void conditionOnUnavailableFailureWaits()
    {
        ConnectedFailureManager connected(MSFS2020);
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        b.data.ias = 300;
        // 300 is above 250, so the condition itself is met and only the simulator's lack of this
        // failure holds it back.
        m.addConditionTrigger(trigger(QStringLiteral("autopilot"), QStringLiteral("speed"), 250, 0));
        QSignalSpy fired(&m, &FailureManager::conditionTriggered);
        m.onConditionCheck();
        QCOMPARE(fired.count(), 0);
        QVERIFY(m.conditionTriggers().at(0).armed);
        QCOMPARE(b.calls, QStringList());
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<int>("comparison");
        QTest::addColumn<AircraftData>("data");
        QTest::addColumn<bool>("fires");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        auto altitude = [](double ft) { return aircraftWith(&AircraftData::indicatedAltitude, ft); };
        auto speed = [](double kt) { return aircraftWith(&AircraftData::ias, kt); };
        auto climb = [](double fpm) { return aircraftWith(&AircraftData::verticalSpeed, fpm); };
        auto gear = [](bool down) { return aircraftWith(&AircraftData::gearDown, down); };
        auto ground = [](bool on) { return aircraftWith(&AircraftData::onGround, on); };
        auto n1 = [](double e1, double e2) {
            AircraftData d;
            d.engineN1[0] = e1;
            d.engineN1[1] = e2;
            return d;
        };
        // QTest checks each value against its column's type, so thresholds are written as doubles:
        // 10000 without the decimal part would be refused.
        QTest::newRow("altitude above") << "altitude" << 10000.0 << 0 << altitude(10000.5) << true;
        QTest::newRow("altitude at exactly") << "altitude" << 10000.0 << 0 << altitude(10000) << false;
        // Only the true altitude is set. A check reading the wrong field would see 50000 and fire.
        QTest::newRow("indicated, not true altitude") << "altitude" << 10000.0 << 0
                                                      << aircraftWith(&AircraftData::altitude, 50000.0) << false;
        QTest::newRow("ALT above") << "ALT" << 10000.0 << 0 << altitude(12000) << true;
        QTest::newRow("altitude below") << "altitude" << 1000.0 << 1 << altitude(999) << true;
        QTest::newRow("speed below") << "speed" << 120.0 << 1 << speed(100) << true;
        QTest::newRow("IAS above, not met") << "IAS" << 250.0 << 0 << speed(249) << false;
        QTest::newRow("vs below") << "vs" << -1500.0 << 1 << climb(-2000) << true;
        QTest::newRow("VS above") << "VS" << 0.0 << 0 << climb(500) << true;
        // Boolean fields are compared as 1 for true and 0 for false, so equality with either
        // number can ask for both states.
        QTest::newRow("gear down equals 1") << "gear" << 1.0 << 2 << gear(true) << true;
        QTest::newRow("gear up equals 0") << "gear" << 0.0 << 2 << gear(false) << true;
        QTest::newRow("gear up against 1") << "gear" << 1.0 << 2 << gear(false) << false;
        QTest::newRow("gear down against 0") << "gear" << 0.0 << 2 << gear(true) << false;
        QTest::newRow("on ground equals 1") << "onGround" << 1.0 << 2 << ground(true) << true;
        // Both engine rows share one snapshot with N1 at 15 and 90. Only engine 1 is below 20, so
        // swapped engine indexes would fail both rows.
        QTest::newRow("engine1 N1 below") << "engine1_n1" << 20.0 << 1 << n1(15, 90) << true;
        QTest::newRow("engine2 N1 below") << "engine2_n1" << 20.0 << 1 << n1(15, 90) << false;
        // The tolerance for equality is relative. A difference of 1e-10 at 1000 is accepted and
        // 0.001 is not; against a zero threshold even 1e-300 differs, while an exact 0 still
        // matches, as the gear row shows.
        QTest::newRow("equal within tolerance") << "speed" << 1000.0 << 2 << speed(1000.0000000001) << true;
        QTest::newRow("equal outside tolerance") << "speed" << 1000.0 << 2 << speed(1000.001) << false;
        QTest::newRow("zero threshold, tiny value") << "vs" << 0.0 << 2 << climb(1e-300) << false;
        // Parameter names match by exact case: altitude and ALT are both accepted, Altitude is
        // not. An unknown or empty name reads as not met, although 5000 is above the threshold.
        QTest::newRow("upper-case first letter") << "Altitude" << 0.0 << 0 << altitude(5000) << false;
        QTest::newRow("unknown parameter") << "flaps" << 0.0 << 0 << altitude(5000) << false;
        QTest::newRow("empty parameter") << "" << 0.0 << 0 << altitude(5000) << false;
        QTest::newRow("comparison 5") << "altitude" << 0.0 << 5 << altitude(5000) << false;
        QTest::newRow("comparison -1") << "altitude" << 0.0 << -1 << altitude(5000) << false;
        // Comparisons with NaN are false, so a missing or broken reading cannot fire a trigger in
        // either direction.
        QTest::newRow("NaN greater") << "altitude" << 0.0 << 0 << altitude(nan) << false;
        QTest::newRow("NaN less") << "altitude" << 0.0 << 1 << altitude(nan) << false;
        QTest::newRow("NaN equal") << "altitude" << 0.0 << 2 << altitude(nan) << false;
        QTest::newRow("NaN threshold") << "altitude" << nan << 0 << altitude(5000) << false;
        QTest::newRow("+inf greater") << "altitude" << 10000.0 << 0 << altitude(inf) << true;
        QTest::newRow("+inf less") << "altitude" << 10000.0 << 1 << altitude(inf) << false;
        QTest::newRow("+inf equal to large") << "altitude" << 1e308 << 2 << altitude(inf) << false;
        // Infinity minus infinity is NaN, so a tolerance test on the difference does not hold even
        // for two equal infinities.
        QTest::newRow("+inf equal to +inf") << "altitude" << inf << 2 << altitude(inf) << false;
        QTest::newRow("-inf less") << "vs" << 0.0 << 1 << climb(-inf) << true;
    }
    void conditions()
    {
        QFETCH(QString, parameter);
        QFETCH(double, threshold);
        QFETCH(int, comparison);
        QFETCH(AircraftData, data);
        QFETCH(bool, fires);
        ConnectedFailureManager connected;
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        b.data = data;
        // The failure has to be one the default MSFS2020 back-end can take. Otherwise the trigger
        // would wait and the firing rows would fail for a reason unrelated to their condition.
        m.addConditionTrigger(trigger(QStringLiteral("engine1"), parameter, threshold, comparison));
        SignalLog log(m);
        m.onConditionCheck();
        QCOMPARE(m.conditionTriggers().value(0).armed, !fires);
        QCOMPARE(m.failure(QStringLiteral("engine1")).state, fires ? 2 : 0);
        const QStringList expected = fires ? QStringList{QStringLiteral("history"), QStringLiteral("triggered:engine1"),
                                                         QStringLiteral("condition:engine1:") + parameter}
                                           : QStringList{};
        QCOMPARE(log.seen, expected);

        // A fired trigger stays disarmed, also after its failure is cleared.
        m.resetFailure(QStringLiteral("engine1"));
        // Cleared after the reset, so signals from the reset itself are not mistaken for results
        // of the second check. The snapshot is unchanged and still meets the condition in the
        // firing rows, so only the disarmed state keeps the trigger quiet.
        log.seen.clear();
        m.onConditionCheck();
        QCOMPARE(m.failure(QStringLiteral("engine1")).state, 0);
        QCOMPARE(log.seen.count(QStringLiteral("condition:engine1:") + parameter), 0);
        QCOMPARE(m.conditionTriggers().size(), 1);
    }

    void altitudeCrossedLater()
    {
        ConnectedFailureManager connected;
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        m.addConditionTrigger(trigger(QStringLiteral("engine1"), QStringLiteral("altitude"), 10000, 0));
        QSignalSpy fired(&m, &FailureManager::conditionTriggered);
        // 9000 is too low and 10000 is not above the threshold. 10000.1 fires, and at 12000 the
        // trigger is already disarmed, so there is one signal and one write.
        for (double ft : {9000.0, 10000.0, 10000.1, 12000.0}) {
            b.data.indicatedAltitude = ft;
            m.onConditionCheck();
        }
        QCOMPARE(fired.count(), 1);
        QCOMPARE(b.calls, QStringList{"event TOGGLE_ENGINE1_FAILURE 6"});
    }

    // An id outside the catalogue fires, sets nothing and disarms.
    void unknownFailureIdFires()
    {
        ConnectedFailureManager connected;
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        // The default snapshot is off the ground, so onGround equals 0 and the condition holds at
        // once. Unlike a known failure the simulator cannot take, an unknown id does not wait:
        // only the condition signal is sent, with no history entry and no write.
        m.addConditionTrigger(trigger(QStringLiteral("engine9"), QStringLiteral("onGround"), 0, 2));
        SignalLog log(m);
        m.onConditionCheck();
        QCOMPARE(log.seen, QStringList{"condition:engine9:onGround"});
        QVERIFY(!m.conditionTriggers().value(0).armed);
        QCOMPARE(m.activeCount(), 0);
        QVERIFY(m.history().isEmpty());
        QVERIFY(b.calls.isEmpty());
    }

    void noConnectedBackend_data()
    {
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("no back-end") << false;
        QTest::newRow("back-end down") << true;
    }
    void noConnectedBackend()
    {
        QFETCH(bool, handedOver);
        FailureManager m;
        RecordingSimBackend b(MSFS2020);
        SimOperationDispatcher road;
        m.setDispatcher(&road);
        if (handedOver)
            road.setLocalBackend(&b);
        // The default snapshot would meet this condition, so only the missing link stops it. The
        // trigger must stay armed, or a check made before connecting would use it up.
        m.addConditionTrigger(trigger(QStringLiteral("engine1"), QStringLiteral("onGround"), 0, 2));
        QSignalSpy fired(&m, &FailureManager::conditionTriggered);
        m.onConditionCheck();
        QCOMPARE(fired.count(), 0);
        QVERIFY(m.conditionTriggers().value(0).armed);
        QCOMPARE(m.activeCount(), 0);

        // Looked at again from the first check after a connection.
        b.up = true;
        // Needed for the row that had no back-end; in the other row it hands over the same one
        // again.
        road.setLocalBackend(&b);
        m.onConditionCheck();
        QCOMPARE(fired.count(), 1);
    }

    void twoTriggersOnOneFailure()
    {
        ConnectedFailureManager connected(XPlane12);
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        b.data.ias = 300;
        m.addConditionTrigger(trigger(QStringLiteral("gear_act"), QStringLiteral("speed"), 250, 0));
        m.addConditionTrigger(trigger(QStringLiteral("gear_act"), QStringLiteral("IAS"), 200, 0));
        QSignalSpy fired(&m, &FailureManager::conditionTriggered);
        // 300 meets both conditions. The first trigger sets gear_act, and the second then finds it
        // already failed, so it stays armed without a signal. Once the failure is reset the second
        // fires, while the first remains disarmed.
        m.onConditionCheck();
        QCOMPARE(fired.count(), 1);
        QCOMPARE(fired.at(0).at(1).toString(), QStringLiteral("speed"));
        QVERIFY(!m.conditionTriggers().at(0).armed);
        QVERIFY(m.conditionTriggers().at(1).armed);
        m.onConditionCheck();
        QCOMPARE(fired.count(), 1);
        m.resetFailure(QStringLiteral("gear_act"));
        m.onConditionCheck();
        QCOMPARE(fired.count(), 2);
        QCOMPARE(fired.at(1).at(1).toString(), QStringLiteral("IAS"));
        QVERIFY(!m.conditionTriggers().at(1).armed);
    }

    void triggersKeptAsGiven()
    {
        ConnectedFailureManager connected;
        FailureManager& m = connected.manager;
        Trigger disarmed = trigger(QStringLiteral("engine1"), QStringLiteral("onGround"), 0, 2);
        disarmed.armed = false;
        // Added twice on purpose: equal triggers are not merged, and adding one does not arm it.
        // The trigger's condition is met by the default snapshot, so its armed flag alone prevents
        // firing.
        m.addConditionTrigger(disarmed);
        m.addConditionTrigger(disarmed);
        QSignalSpy fired(&m, &FailureManager::conditionTriggered);
        m.onConditionCheck();
        QCOMPARE(fired.count(), 0);
        QCOMPARE(m.conditionTriggers().size(), 2);
        m.clearConditionTriggers();
        QVERIFY(m.conditionTriggers().isEmpty());
        m.clearConditionTriggers();
        m.onConditionCheck();
        QCOMPARE(fired.count(), 0);
    }

    // A receiver that clears the triggers while one fires leaves the pass at that point.
    void triggersClearedWhileFiring()
    {
        ConnectedFailureManager connected;
        FailureManager& m = connected.manager;
        m.addConditionTrigger(trigger(QStringLiteral("engine1"), QStringLiteral("onGround"), 0, 2));
        m.addConditionTrigger(trigger(QStringLiteral("engine2"), QStringLiteral("onGround"), 0, 2));
        // failureTriggered arrives in the middle of the pass, before conditionTriggered, so the
        // list is emptied while the manager is working through it. The first trigger still
        // completes its signal; the second is not looked at, and engine2 stays normal.
        connect(&m, &FailureManager::failureTriggered, &m, [&m] { m.clearConditionTriggers(); });
        QSignalSpy fired(&m, &FailureManager::conditionTriggered);
        m.onConditionCheck();
        QCOMPARE(fired.count(), 1);
        QVERIFY(m.conditionTriggers().isEmpty());
        QCOMPARE(m.failure(QStringLiteral("engine2")).state, 0);
        QCOMPARE(connected.backend.calls, QStringList{"event TOGGLE_ENGINE1_FAILURE 6"});
    }

    // The manager's own timers: elapsed seconds every 1 s, conditions every 2 s.
    void timersRun()
    {
        ConnectedFailureManager connected(XPlane11);
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        b.data.onGround = true;
        m.triggerFailure(QStringLiteral("engine2"));
        m.addConditionTrigger(trigger(QStringLiteral("gear_act"), QStringLiteral("onGround"), 1, 2));
        // The waiting macros run the event loop, which the timers need in order to fire. Five
        // seconds leaves room for the 1 s and 2 s intervals on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(m.failure(QStringLiteral("engine2")).elapsedSeconds >= 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m.failure(QStringLiteral("gear_act")).state, 2, 5000);
        QVERIFY(!m.conditionTriggers().at(0).armed);
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the timers. The moc include below
// is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_FailureAutomation)
#include "tst_failureautomation.moc"
