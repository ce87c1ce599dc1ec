/*
 * Plays operations on a FailureManager and checks three things: the writes that reach a recording
 * simulator back-end, the signals in their order, and the failure states and history left behind.
 * The script tables name a simulator type, a list of steps and the expected writes; run() carries
 * the steps out through a dispatcher and checkScript() compares the recorded calls. The remaining
 * tests drive a manager directly, with or without a back-end, and read its signals from the list
 * that recordSignals() fills. Managers and back-ends are local to a test function, so table rows
 * do not influence one another.
 */
#include "services/failuremanager.h"
#include "sim/simoperationdispatcher.h"

#include "connectedfailuremanager.h"
#include "support/recordingsimbackend.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every signal of the manager, in the order it came, as "name:argument".
QStringList* recordSignals(FailureManager& m)
{
    // The list belongs to the manager: it is freed on destroyed, which QObject emits from its own
    // destructor. A caller must neither delete it nor read it once the manager has gone.
    auto* log = new QStringList;
    QObject::connect(&m, &QObject::destroyed, [log] { delete log; });
    QObject::connect(&m, &FailureManager::historyChanged, [log] { log->append(QStringLiteral("history")); });
    QObject::connect(&m, &FailureManager::failureTriggered,
                     [log](const QString& id) { log->append(QStringLiteral("triggered:") + id); });
    QObject::connect(&m, &FailureManager::failureReset,
                     [log](const QString& id) { log->append(QStringLiteral("reset:") + id); });
    QObject::connect(&m, &FailureManager::allReset, [log] { log->append(QStringLiteral("allReset")); });
    return log;
}

// Drives a manager through a script of steps:
//   "+id" set, "-id" clear, "*" clear all, "preset:<name>",
//   "attach" (the back-end is up and handed over), "detach" (lost: down and nullptr handed over),
//   "down" / "up" (the link changes without a new hand-over), "rehand" (the same object handed over
//   again after a loss).
void run(FailureManager& m, RecordingSimBackend& b, const QStringList& steps)
{
    // The dispatcher lives only as long as this call, so the manager must not be asked to send
    // anything after run() returns. checkScript() reads nothing but the back-end's recorded calls
    // from then on.
    SimOperationDispatcher road;
    m.setDispatcher(&road);
    // A lone "+" passes an empty id, because mid(1) of a one-character string is empty. An unknown
    // step fails the test, but QFAIL returns only from run(), so the caller still goes on to its
    // comparison.
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1Char('+')))
            m.triggerFailure(step.mid(1));
        else if (step.startsWith(QLatin1Char('-')))
            m.resetFailure(step.mid(1));
        else if (step == QLatin1String("*"))
            m.resetAll();
        else if (step.startsWith(QLatin1String("preset:")))
            m.loadPreset(step.mid(7));
        else if (step == QLatin1String("attach")) {
            // The link is marked up before the hand-over, so whatever reacts to the new back-end
            // already finds it connected. "detach" keeps the same order: down first, then nullptr.
            b.up = true;
            road.setLocalBackend(&b);
        } else if (step == QLatin1String("detach")) {
            b.up = false;
            road.setLocalBackend(nullptr);
        } else if (step == QLatin1String("down"))
            b.up = false;
        else if (step == QLatin1String("up"))
            b.up = true;
        else if (step == QLatin1String("rehand")) {
            // The nullptr in between makes this a loss and a new hand-over, although the object is
            // the same and stays up throughout.
            road.setLocalBackend(nullptr);
            road.setLocalBackend(&b);
        }
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// One row of a script table: the steps on a manager with a recording back-end of the row's type,
// and every write that reached it.
void checkScript()
{
    // QFETCH finds a column by name and exact type, so both script tables must declare simType,
    // steps and expected just like this.
    QFETCH(int, simType);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    FailureManager m;
    RecordingSimBackend b{SimType(simType)};
    run(m, b, steps);
    // The whole list is compared, so a surplus, missing or reordered write fails the row. An empty
    // expected list demands that nothing was written.
    QCOMPARE(b.calls, expected);
}

// Sets carry 6 and clears carry 0. engine1 and engine_fire1 share this event, which the rows on
// shared events depend on.
const QString engineOn = QStringLiteral("event TOGGLE_ENGINE1_FAILURE 6");
const QString engineOff = QStringLiteral("event TOGGLE_ENGINE1_FAILURE 0");

} // namespace

// Qt Test runs each private slot as a test and calls a slot of the same name with "_data" first to
// fill its rows. A new test therefore needs only a slot here, with no registration elsewhere.
class tst_FailureManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What reaches the simulator for each kind of simulator and row.
    void writes_data()
    {
        // The simulator type travels as int and is cast back to SimType in checkScript().
        QTest::addColumn<int>("simType");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        const QStringList setClearEngine{"attach", "+engine1", "-engine1"};
        // X-Plane's failure datarefs as its DataRefs.txt lists them: engines counted from 0.
        const QStringList engineData{"setData sim/operation/failures/rel_engfai0 6",
                                     "setData sim/operation/failures/rel_engfai0 0"};
        QTest::newRow("engine1 on MSFS 2020") << int(MSFS2020) << setClearEngine << QStringList{engineOn, engineOff};
        QTest::newRow("engine1 on MSFS 2024") << int(MSFS2024) << setClearEngine << QStringList{engineOn, engineOff};
        QTest::newRow("engine1 on Prepar3D") << int(P3D) << setClearEngine << QStringList{engineOn, engineOff};
        QTest::newRow("engine1 on X-Plane 11") << int(XPlane11) << setClearEngine << engineData;
        QTest::newRow("engine1 on X-Plane 12") << int(XPlane12) << setClearEngine << engineData;
        QTest::newRow("autopilot on X-Plane 12") << int(XPlane12) << QStringList{"attach", "+autopilot", "-autopilot"}
                                                 << QStringList{"setData sim/operation/failures/rel_otto 6",
                                                                "setData sim/operation/failures/rel_otto 0"};
        // The numbering base differs between datarefs: engine1 becomes rel_engfai0, while the nose
        // gear becomes rel_lagear1. An index cannot be derived from the failure's own number by
        // one common rule.
        QTest::newRow("nose gear is X-Plane's gear 1") << int(XPlane11) << QStringList{"attach", "+nosewheel_jam"}
                                                       << QStringList{"setData sim/operation/failures/rel_lagear1 6"};
        QTest::newRow("right wing heat is X-Plane's second") << int(XPlane12) << QStringList{"attach", "+wing_heat_r"}
                                                             << QStringList{"setData sim/operation/failures/rel_ice_surf_heat2 6"};
        // No SimConnect event fails these: nothing is written in their place.
        for (SimType type : {MSFS2020, P3D, FSX})
            QTest::newRow(qPrintable(QStringLiteral("autopilot on type %1").arg(int(type))))
                << int(type) << QStringList{"attach", "+autopilot", "-autopilot"} << QStringList{};
        QTest::newRow("avionics without event on FSX") << int(FSX) << QStringList{"attach", "+gen_avionics"}
                                                       << QStringList{};
        // The alternator event flips the switch; that is not a failure.
        QTest::newRow("generator on MSFS") << int(MSFS2020) << QStringList{"attach", "+generator2"}
                                           << QStringList{};
        QTest::newRow("electrical on Prepar3D") << int(P3D) << QStringList{"attach", "+gen_elec"}
                                                << QStringList{"event TOGGLE_ELECTRICAL_FAILURE 6"};
        // The final "+" tries the empty id, which has to be ignored like any other id that is not
        // in the list.
        QTest::newRow("unknown id") << int(MSFS2020) << QStringList{"attach", "+engine9", "-engine9", "+"}
                                    << QStringList{};
        QTest::newRow("no back-end") << int(MSFS2020) << QStringList{"+engine1", "-engine1", "+autopilot"}
                                     << QStringList{};
        // Here the dispatcher holds a back-end whose link is down, in contrast to the row before,
        // where it was never given one. Both must stay silent.
        QTest::newRow("back-end not connected") << int(XPlane12) << QStringList{"attach", "down", "+engine1"}
                                                << QStringList{};
        QTest::newRow("lost back-end") << int(XPlane12) << QStringList{"attach", "detach", "+engine1"}
                                       << QStringList{};
    }
    void writes()
    {
        checkScript();
    }

    // SimConnect failure events toggle: an event goes out only when it changes what this back-end
    // was sent. Value writes go out every time.
    void eventsSentOnlyOnChange_data()
    {
        QTest::addColumn<int>("simType");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        const int msfs = int(MSFS2020);
        QTest::newRow("failed set again") << msfs << QStringList{"attach", "+engine1", "+engine1"}
                                          << QStringList{engineOn};
        QTest::newRow("normal cleared") << msfs << QStringList{"attach", "-engine1"} << QStringList{};
        QTest::newRow("cleared twice") << msfs << QStringList{"attach", "+engine1", "-engine1", "-engine1"}
                                       << QStringList{engineOn, engineOff};
        // The second set finds the event already sent as 6 and adds nothing. Of the two clears
        // exactly one sends 0; this row and the next expect the same list, so the order of
        // clearing does not matter.
        QTest::newRow("two failures of one event")
            << msfs << QStringList{"attach", "+engine1", "+engine_fire1", "-engine1", "-engine_fire1"}
            << QStringList{engineOn, engineOff};
        QTest::newRow("two failures cleared in the other order")
            << msfs << QStringList{"attach", "+engine1", "+engine_fire1", "-engine_fire1", "-engine1"}
            << QStringList{engineOn, engineOff};
        // Two failures are cleared but they share one event, so a single 0 goes out. A second one
        // would toggle the failure back on.
        QTest::newRow("reset all") << msfs << QStringList{"attach", "+engine1", "+engine_fire1", "*"}
                                   << QStringList{engineOn, engineOff};
        QTest::newRow("reset all with nothing failed") << msfs << QStringList{"attach", "*"} << QStringList{};
        // Loading a preset clears everything before it sets its own failures. The first load sends
        // 6; the second sends 0 for the clear and then 6 again, which makes three writes.
        QTest::newRow("preset twice") << msfs << QStringList{"attach", "preset:单发故障", "preset:单发故障"}
                                      << QStringList{engineOn, engineOff, engineOn};
        QTest::newRow("events apart") << msfs << QStringList{"attach", "+engine1", "+engine2", "*"}
                                      << QStringList{engineOn, "event TOGGLE_ENGINE2_FAILURE 6", engineOff,
                                                     "event TOGGLE_ENGINE2_FAILURE 0"};
        // A failure set offline is not sent later when the back-end arrives. Clearing it must stay
        // silent too, since a toggle event would then cause the failure instead of ending it.
        QTest::newRow("set offline, cleared online") << msfs << QStringList{"+engine1", "attach", "-engine1"}
                                                     << QStringList{};
        // engine1 already counts as failed in the manager, yet this back-end was told nothing.
        // What decides is the record of sent events, not the failure states, so engine_fire1 still
        // sends 6.
        QTest::newRow("set offline, other failure of the event online")
            << msfs << QStringList{"+engine1", "attach", "+engine_fire1", "-engine_fire1", "-engine1"}
            << QStringList{engineOn, engineOff};
        // A set while the link is down must not be remembered as sent. Otherwise engine_fire1
        // would find the event at 6 and never reach the simulator.
        QTest::newRow("set while down, sent once up")
            << msfs << QStringList{"attach", "down", "+engine1", "up", "+engine_fire1", "*"}
            << QStringList{engineOn, engineOff};
        // The hand-over forgets what was sent, even for the same object, because a simulator
        // behind a new link may have started afresh. The shared event therefore goes out a second
        // time.
        QTest::newRow("new back-end starts with nothing sent")
            << msfs << QStringList{"attach", "+engine1", "rehand", "+engine_fire1"} << QStringList{engineOn, engineOn};
        // The clear during the loss reaches nobody. The new link starts with nothing sent, so the
        // last set writes 6 again.
        QTest::newRow("cleared while lost, set on the next link")
            << msfs << QStringList{"attach", "+engine1", "detach", "-engine1", "attach", "+engine1"}
            << QStringList{engineOn, engineOn};
        // A dataref holds a value and does not toggle, so repeating it does no harm. The reset
        // still writes one 0, because only one failure was set.
        QTest::newRow("datarefs every time") << int(XPlane11) << QStringList{"attach", "+engine1", "+engine1", "*"}
                                             << QStringList{"setData sim/operation/failures/rel_engfai0 6",
                                                            "setData sim/operation/failures/rel_engfai0 6",
                                                            "setData sim/operation/failures/rel_engfai0 0"};
    }
    void eventsSentOnlyOnChange()
    {
        checkScript();
    }

    // Sending nothing does not change what the page sees: entries, elapsed time and signals.
    void repeatedEventKeepsHistoryAndSignals()
    {
        ConnectedFailureManager connected;
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        // Connected before the first operation, so the list compared below is complete.
        QStringList* seen = recordSignals(m);
        m.triggerFailure(QStringLiteral("engine1"));
        m.tickElapsed();
        m.tickElapsed();
        QCOMPARE(m.failure(QStringLiteral("engine1")).elapsedSeconds, 2);
        m.triggerFailure(QStringLiteral("engine1"));
        // Setting a failure again restarts its clock: two ticks had brought it to 2, and the
        // second trigger puts it back to 0.
        QCOMPARE(m.failure(QStringLiteral("engine1")).elapsedSeconds, 0);
        // This failure was never set. Clearing it is still logged and signalled, while no event
        // may go out.
        m.resetFailure(QStringLiteral("engine_fire1"));
        QCOMPARE(b.calls, QStringList{engineOn});
        // The history signal comes before the signal that names the failure, so a listener to the
        // second already finds the entry in the history.
        QCOMPARE(*seen, (QStringList{"history", "triggered:engine1", "history", "triggered:engine1", "history",
                                     "reset:engine_fire1"}));
        QCOMPARE(m.history().size(), 3);
        // Index 0 is the newest entry: the reset comes first, then the two triggers.
        QCOMPARE(m.history().at(0).action, QStringLiteral("重置"));
        QCOMPARE(m.history().at(1).action, QStringLiteral("触发"));
        QCOMPARE(m.history().at(2).action, QStringLiteral("触发"));
    }

    // A failure the connected simulator has no way to fail is refused: it never shows as failed.
    void unavailableFailureIsNotSet_data()
    {
        QTest::addColumn<int>("simType");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("availability");
        // A character literal in a test row is stored as QString, so it fits the id column.
        QTest::newRow("no event on MSFS") << int(MSFS2020) << "autopilot" << int(SimNames::Availability::NotPublished);
        QTest::newRow("switch on FSX") << int(FSX) << "battery1" << int(SimNames::Availability::SwitchOnly);
        QTest::newRow("switch on Prepar3D") << int(P3D) << "starter2" << int(SimNames::Availability::SwitchOnly);
    }
    void unavailableFailureIsNotSet()
    {
        QFETCH(int, simType);
        QFETCH(QString, id);
        QFETCH(int, availability);
        ConnectedFailureManager connected{SimType(simType)};
        FailureManager& m = connected.manager;
        // Checked before the trigger, so the refusal below is tied to this particular reason and
        // not to a mistyped id.
        QCOMPARE(int(m.availability(id)), availability);
        QStringList* seen = recordSignals(m);
        m.triggerFailure(id);
        QCOMPARE(m.failure(id).state, int(FailureManager::Normal));
        QCOMPARE(m.activeCount(), 0);
        QVERIFY(m.history().isEmpty());
        QCOMPARE(*seen, QStringList());
        QCOMPARE(connected.backend.calls, QStringList());
    }

    // With no dispatcher at all the manager still keeps state, elapsed time and history, and it
    // accepts the failure because no simulator rules it out.
    void withoutBackend()
    {
        FailureManager m;
        QStringList* seen = recordSignals(m);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        m.triggerFailure(QStringLiteral("engine2"));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(m.failure(QStringLiteral("engine2")).state, 2);
        QCOMPARE(m.activeCount(), 1);
        QCOMPARE(*seen, (QStringList{"history", "triggered:engine2"}));
        // value(0) yields a default entry when the history is empty, so a missing entry shows up
        // as a failed comparison and not as an access out of range.
        const FailureLogEntry entry = m.history().value(0);
        QCOMPARE(entry.id, QStringLiteral("engine2"));
        QCOMPARE(entry.name, QStringLiteral("引擎 2 故障"));
        QCOMPARE(entry.action, QStringLiteral("触发"));
        QVERIFY(entry.timestamp >= before && entry.timestamp <= after);
        // A tick advances failed entries only: engine2 reaches 3 while engine1 stays at 0.
        for (int i = 0; i < 3; ++i)
            m.tickElapsed();
        QCOMPARE(m.failure(QStringLiteral("engine2")).elapsedSeconds, 3);
        QCOMPARE(m.failure(QStringLiteral("engine1")).elapsedSeconds, 0);

        m.resetFailure(QStringLiteral("engine2"));
        QCOMPARE(m.failure(QStringLiteral("engine2")).state, 0);
        QCOMPARE(m.failure(QStringLiteral("engine2")).elapsedSeconds, 0);
        QCOMPARE(seen->mid(2), (QStringList{"history", "reset:engine2"}));
        QCOMPARE(m.history().value(0).action, QStringLiteral("重置"));
        m.tickElapsed();
        QCOMPARE(m.failure(QStringLiteral("engine2")).elapsedSeconds, 0);
    }

    void unknownIdsChangeNothing_data()
    {
        // Ids match exactly and with case. Neither the text shown to the user nor another spelling
        // may find a failure.
        QTest::addColumn<QString>("id");
        QTest::newRow("unknown") << QStringLiteral("engine9");
        QTest::newRow("empty") << QString();
        QTest::newRow("display name") << QStringLiteral("引擎 1 故障");
        QTest::newRow("upper case") << QStringLiteral("ENGINE1");
    }
    void unknownIdsChangeNothing()
    {
        QFETCH(QString, id);
        ConnectedFailureManager connected;
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        QStringList* seen = recordSignals(m);
        m.triggerFailure(id);
        m.resetFailure(id);
        QVERIFY(seen->isEmpty());
        QVERIFY(m.history().isEmpty());
        QCOMPARE(m.activeCount(), 0);
        // The list has a fixed 56 entries, and an unknown id must not add one. Adding a failure to
        // the program means changing this number.
        QCOMPARE(m.failures().size(), 56);
        QVERIFY(b.calls.isEmpty());
    }

    void historyKeepsNewest200()
    {
        FailureManager m;
        QStringList* seen = recordSignals(m);
        const QList<FailureDef> all = m.failures();
        // Even steps set and odd steps clear, cycling through the list. With 56 failures the last
        // step, 200, hits index 200 - 3 * 56 = 32 and is a set; resets of failures that were never
        // set fill the history too.
        for (int i = 0; i < 201; ++i) {
            const QString id = all.at(i % all.size()).id;
            if (i % 2)
                m.resetFailure(id);
            else
                m.triggerFailure(id);
        }
        const QList<FailureLogEntry> history = m.history();
        QCOMPARE(history.size(), 200);
        // Newest first; the first operation is gone.
        QCOMPARE(history.first().id, all.at(200 % all.size()).id);
        QCOMPARE(history.first().action, QStringLiteral("触发"));
        // Step 0 has been pushed out, so the oldest entry left is step 1, a reset of the second
        // failure.
        QCOMPARE(history.last().id, all.at(1).id);
        QCOMPARE(history.last().action, QStringLiteral("重置"));
        for (int i = 1; i < history.size(); ++i)
            QVERIFY(history.at(i - 1).timestamp >= history.at(i).timestamp);
        // One signal per operation: dropping the oldest entry at the limit adds none of its own.
        QCOMPARE(seen->count(QStringLiteral("history")), 201);
        QCOMPARE(seen->at(0), QStringLiteral("history"));
        QCOMPARE(seen->at(1), QStringLiteral("triggered:") + all.at(0).id);

        seen->clear();
        m.clearHistory();
        QVERIFY(m.history().isEmpty());
        // Clearing an empty history signals again, hence two "history" lines below.
        m.clearHistory();
        QCOMPARE(*seen, (QStringList{"history", "history"}));
    }

    void resetAll_data()
    {
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QStringList>("expected");
        // Set as gear_act, autopilot but written back as autopilot, gear_act: the order of the
        // writes follows the ids and not the order of setting.
        QTest::newRow("two failed") << QStringList{"gear_act", "autopilot"}
                                    << QStringList{"setData sim/operation/failures/rel_otto 0",
                                                   "setData sim/operation/failures/rel_gear_act 0"};
        QTest::newRow("none failed") << QStringList{} << QStringList{};
    }
    void resetAll()
    {
        QFETCH(QStringList, failed);
        QFETCH(QStringList, expected);
        ConnectedFailureManager connected(XPlane12);
        FailureManager& m = connected.manager;
        RecordingSimBackend& b = connected.backend;
        for (const QString& id : failed)
            m.triggerFailure(id);
        // Removes the writes made by setting the failures; the signal log is likewise connected
        // only after them, so both show resetAll() alone.
        b.calls.clear();
        const int entries = m.history().size();
        QStringList* seen = recordSignals(m);
        m.resetAll();
        QCOMPARE(b.calls, expected); // ascending id order
        // One signal stands for the whole reset. There is no "reset:" signal per failure and no
        // history entry, unlike resetFailure().
        QCOMPARE(*seen, QStringList{"allReset"});
        QCOMPARE(m.history().size(), entries);
        QCOMPARE(m.activeCount(), 0);
        for (const QString& id : failed)
            QCOMPARE(m.failure(id).elapsedSeconds, 0);
    }

    void loadPreset_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("signalsSeen");
        QTest::addColumn<QStringList>("failedAfter");
        QTest::newRow("both engines") << QStringLiteral("双发故障")
                                      << QStringList{"allReset", "history", "triggered:engine1", "history",
                                                     "triggered:engine2"}
                                      << QStringList{"engine1", "engine2"};
        // A name that matches no preset still clears what was failed, and it leaves everything
        // normal.
        QTest::newRow("unknown name") << QStringLiteral("三发故障") << QStringList{"allReset"} << QStringList{};
        QTest::newRow("empty name") << QString() << QStringList{"allReset"} << QStringList{};
        QTest::newRow("English name") << QStringLiteral("Single engine failure") << QStringList{"allReset"}
                                                   << QStringList{};
    }
    void loadPreset()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, signalsSeen);
        QFETCH(QStringList, failedAfter);
        FailureManager m;
        // Gives the preset something to clear, and leaves one history entry that must survive the
        // clearing.
        m.triggerFailure(QStringLiteral("gear_act"));
        QStringList* seen = recordSignals(m);
        m.loadPreset(name);
        QCOMPARE(*seen, signalsSeen);
        QStringList failed;
        for (const FailureDef& f : m.failures())
            if (f.state == 2)
                failed << f.id;
        QCOMPARE(failed, failedAfter);
        // "gear_act" was cleared without an entry; the preset's failures were logged in order.
        const QList<FailureLogEntry> history = m.history();
        QCOMPARE(history.size(), 1 + failedAfter.size());
        QCOMPARE(history.last().id, QStringLiteral("gear_act"));
        for (int i = 0; i < failedAfter.size(); ++i) {
            // The history runs backwards: for engine1, engine2 the entry at 0 is engine2 and the
            // entry at 1 is engine1.
            QCOMPARE(history.at(i).id, failedAfter.at(failedAfter.size() - 1 - i));
            QCOMPARE(history.at(i).action, QStringLiteral("触发"));
        }
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_FailureManager)
#include "tst_failuremanager.moc"
