/*
 * Feeds aircraft reports to AlertEngine and checks which alerts it holds, how they are worded and
 * timed, and in what order it signals them. Most tests put reports into a TrafficRegistry, run one
 * check by calling onCheckTimer() directly and read activeAlerts(), so nothing depends on real
 * waiting. TestClock moves only through advance(), which makes firstSeen and lastSeen exact. An
 * alert's id is its kind followed by the agent id, or by both ids of a pair in ascending order,
 * and the expected lists are written in those ids. The last test replaces the registry with a real
 * BridgeServer and two connected agents.
 */
#include "instructor/alertengine.h"
#include "simtypes/trafficregistry.h"
#include "sim/bridgeserver.h"
#include "support/agentseats.h"
#include "support/sectorfixture.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <random>
#include <utility>
#include <limits>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;
// Not-a-number makes every ordering comparison false, and the difference of two equal infinities
// is not a number either, so a limit test written the wrong way round could raise or end an alert
// on such values.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// Nautical miles per degree of latitude on the engine's sphere.
const double nmPerDegree = 3440.065 * M_PI / 180.0;

// An airborne aircraft well above the ground unless told otherwise.
RemoteAircraft plane(const QString& id, const QString& callsign, double lat, double lon, double alt,
                     double hdg = 0, double agl = 5000, bool onGround = false)
{
    // The default height of 5000 ft above ground is over the 1000 ft limit of the low-altitude
    // check, which keeps that alert out of tests about something else.
    RemoteAircraft a;
    a.agentId = id;
    a.callsign = callsign;
    a.lat = lat;
    a.lon = lon;
    a.alt = alt;
    a.hdg = hdg;
    a.agl = agl;
    a.on_ground = onGround;
    // With every bit set, no value of the report is marked as missing, whichever bit belongs to
    // it.
    a.reported = ~0u;
    return a;
}

// Keeps the engine's order, so comparing the result with a list checks the order as well.
QStringList ids(const QList<Alert>& alerts)
{
    QStringList out;
    for (const Alert& alert : alerts)
        out << alert.id;
    return out;
}

// "id: message" per alert, ascending id order.
QStringList texts(const QList<Alert>& alerts)
{
    QStringList out;
    for (const Alert& alert : alerts)
        out << alert.id + QStringLiteral(": ") + alert.message;
    return out;
}

// Returns an empty alert when the id is not held. Callers use its empty id or message as the sign
// that there is no such alert.
Alert find(const AlertEngine& engine, const QString& id)
{
    for (const Alert& alert : engine.activeAlerts()) {
        if (alert.id == id)
            return alert;
    }
    return Alert();
}

// Every signal of the engine in the order it came, as "triggered id", "cleared id", "updated n".
class SignalLog : public QObject
{
public:
    // One list for three signals shows their order relative to each other, which separate spies
    // cannot. The lambdas run inside the engine's emit, so an entry is there as soon as the call
    // that caused it returns.
    explicit SignalLog(AlertEngine& engine)
    {
        connect(&engine, &AlertEngine::alertTriggered, this,
                [this](const Alert& a) { entries << QStringLiteral("triggered ") + a.id; });
        connect(&engine, &AlertEngine::alertCleared, this,
                [this](const QString& id) { entries << QStringLiteral("cleared ") + id; });
        connect(&engine, &AlertEngine::alertsUpdated, this,
                [this](const QList<Alert>& all) { entries << QStringLiteral("updated %1").arg(all.size()); });
    }
    // Hands over the entries and leaves the list empty, so the next call shows just what came
    // since this one.
    QStringList take() { return std::exchange(entries, {}); }
    QStringList entries;
};

// A sector in OpenAir text: a square from 10 to 11 degrees north and east. Its upper limit, the AH
// line, is the figure that the MSA texts quote as the minimum.
const QByteArray square = "AC C\nAN TMA\nAH 3000ft MSL\nDP 10:00:00 N 010:00:00 E\nDP 10:00:00 N 011:00:00 E\n"
                          "DP 11:00:00 N 011:00:00 E\nDP 11:00:00 N 010:00:00 E\n";

} // namespace

// Each test declares the registry or server before the engine. Locals are destroyed in reverse, so
// the engine goes first and does not outlive what it was given a pointer to.
class tst_AlertEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots, so both types are registered by the time a spy stores them
    // in a QVariant or a table column holds them.
    void initTestCase()
    {
        qRegisterMetaType<Alert>();
        qRegisterMetaType<RemoteAircraft>();
    }

    void haversine_data()
    {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("nm");
        QTest::newRow("same point") << 31.0 << 121.0 << 31.0 << 121.0 << 0.0;
        QTest::newRow("one degree north") << 0.0 << 0.0 << 1.0 << 0.0 << nmPerDegree;
        // A degree of longitude is as long as a degree of latitude only on the equator.
        QTest::newRow("one degree east on the equator") << 0.0 << 10.0 << 0.0 << 11.0 << nmPerDegree;
        // Half the circumference, about 10807 NM. At opposite points the term under the root
        // reaches 1, where a slight excess from rounding would make the arc sine not a number.
        QTest::newRow("half way round") << 0.0 << 0.0 << 0.0 << 180.0 << 3440.065 * M_PI;
    }

    void haversine()
    {
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, nm);
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        // A result that is not a number fails too, because its comparison with the tolerance is
        // false.
        QVERIFY(std::abs(engine.haversineNm(lat1, lon1, lat2, lon2) - nm) < 1e-9);
    }

    // Two aircraft fed in the given order, one check; the alerts then held.
    void conflicts_data()
    {
        QTest::addColumn<QList<RemoteAircraft>>("aircraft");
        // Asks conflicts() to set the limit to the pair's own distance instead of leaving the
        // default.
        QTest::addColumn<bool>("distanceExact");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("callsigns");

        // The degrees of latitude that make 3.14159 NM, which the text shows as 3.1.
        const double apart = 3.14159 / nmPerDegree;
        // B7 is reported first, yet the id and the text begin with A3, the smaller id. The
        // aircraft are 800 ft apart, and levels are cut to whole hundreds: 950 ft gives FL9, not
        // FL10.
        QTest::newRow("B7 and A3")
            << QList<RemoteAircraft>{plane("B7", "CES2", 31.0 + apart, 121.0, 150), plane("A3", "CCA1", 31.0, 121.0, 950)}
            << false << QStringList{"conflict_A3|B7: 高度冲突: CCA1 FL9 ↔ CES2 FL1 (3.1nm)"} << "CCA1 / CES2";
        // The distance has to be below the limit; being equal to it is no conflict.
        QTest::newRow("exactly the conflict distance")
            << QList<RemoteAircraft>{plane("A3", "CCA1", 31.0, 121.0, 5000), plane("B7", "CES2", 31.02, 121.03, 5000)}
            << true << QStringList() << "";
        QTest::newRow("1000 ft apart")
            << QList<RemoteAircraft>{plane("A3", "CCA1", 31.0, 121.0, 5000), plane("B7", "CES2", 31.0, 121.0, 6000)}
            << false << QStringList() << "";
        // One foot less than the row before makes the conflict. 5999 ft shows as FL59, so levels
        // are not rounded up.
        QTest::newRow("999 ft apart")
            << QList<RemoteAircraft>{plane("A3", "CCA1", 31.0, 121.0, 5000), plane("B7", "CES2", 31.0, 121.0, 5999)}
            << false << QStringList{"conflict_A3|B7: 高度冲突: CCA1 FL50 ↔ CES2 FL59 (0.0nm)"} << "CCA1 / CES2";
        // Empty callsigns are not replaced by ids: the blanks around them stay, in the text and in
        // " / ".
        QTest::newRow("empty callsigns")
            << QList<RemoteAircraft>{plane("A3", "", 31.0, 121.0, 5000), plane("B7", "", 31.0, 121.0, 5000)}
            << false << QStringList{"conflict_A3|B7: 高度冲突:  FL50 ↔  FL50 (0.0nm)"} << " / ";
        // Cutting goes towards zero: -50 ft gives FL0 and -150 ft FL-1, where rounding down would
        // give FL-1 and FL-2.
        QTest::newRow("below sea level")
            << QList<RemoteAircraft>{plane("A3", "X", 31.0, 121.0, -50), plane("B7", "Y", 31.0, 121.0, -150)}
            << false << QStringList{"conflict_A3|B7: 高度冲突: X FL0 ↔ Y FL-1 (0.0nm)"} << "X / Y";
        // Both reports carry one id, so they concern one aircraft, which cannot be in conflict
        // with itself.
        QTest::newRow("identical ids")
            << QList<RemoteAircraft>{plane("A3", "CCA1", 31.0, 121.0, 5000), plane("A3", "CCA2", 31.0, 121.0, 5000)}
            << false << QStringList() << "";
        QTest::newRow("altitude not a number")
            << QList<RemoteAircraft>{plane("A3", "CCA1", 31.0, 121.0, NaN), plane("B7", "CES2", 31.0, 121.0, 5000)}
            << false << QStringList() << "";
        // Infinity minus infinity is not a number, so the two levels must not pass for equal.
        QTest::newRow("both altitudes infinite")
            << QList<RemoteAircraft>{plane("A3", "CCA1", 31.0, 121.0, Inf), plane("B7", "CES2", 31.0, 121.0, Inf)}
            << false << QStringList() << "";
        QTest::newRow("latitude infinite")
            << QList<RemoteAircraft>{plane("A3", "CCA1", Inf, 121.0, 5000), plane("B7", "CES2", 31.0, 121.0, 5000)}
            << false << QStringList() << "";
        QTest::newRow("longitude not a number")
            << QList<RemoteAircraft>{plane("A3", "CCA1", 31.0, NaN, 5000), plane("B7", "CES2", 31.0, 121.0, 5000)}
            << false << QStringList() << "";
    }

    void conflicts()
    {
        QFETCH(QList<RemoteAircraft>, aircraft);
        QFETCH(bool, distanceExact);
        QFETCH(QStringList, expected);
        QFETCH(QString, callsigns);
        TestClock clock;
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        QSignalSpy triggered(&engine, &AlertEngine::alertTriggered);
        // The limit is computed by the engine's own function from the same positions, so it equals
        // the measured distance to the last bit and the row really tests the boundary.
        if (distanceExact) {
            const RemoteAircraft& a = aircraft.at(0);
            const RemoteAircraft& b = aircraft.at(1);
            engine.setConflictDistanceNm(engine.haversineNm(a.lat, a.lon, b.lat, b.lon));
        }
        // One call per aircraft keeps the order of the row, which the first row needs to show that
        // the order of reports does not matter.
        for (const RemoteAircraft& a : std::as_const(aircraft))
            traffic.apply({a});
        engine.onCheckTimer();

        QCOMPARE(texts(engine.activeAlerts()), expected);
        QCOMPARE(triggered.count(), expected.size());
        if (expected.isEmpty())
            return;
        const Alert alert = triggered.at(0).at(0).value<Alert>();
        // The pair's alert has no agent of its own; both ids stand here, joined by "|" as in the
        // alert id.
        QCOMPARE(alert.agentId, QStringLiteral("A3|B7"));
        QCOMPARE(alert.callsign, callsigns);
        QCOMPARE(alert.severity, 2);
        QCOMPARE(alert.type, QStringLiteral("conflict"));
        // The clock has not moved since the check, so first and last time are the same.
        QCOMPARE(alert.firstSeen, clock.msecsSinceEpoch());
        QCOMPARE(alert.lastSeen, clock.msecsSinceEpoch());
        QVERIFY(!alert.acknowledged);
    }

    // A crowded random field, then the same field with part of it moved: the engine raises and
    // clears exactly the pairs a walk over every pair finds, in that walk's order (ascending
    // agent ids), with the distance that walk measures.
    void conflictsOnRandomFieldAsEveryPair()
    {
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        engine.setMsaEnabled(false);
        // The fixed seed repeats the same numbers in each run, so a failure can be reproduced.
        std::mt19937 rng(62u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // The map's order makes the walk over pairs below produce ids in the order the engine
        // should use.
        QMap<QString, RemoteAircraft> field; // ascending id, as the engine walks them
        for (int i = 0; i < 400; ++i) {
            // Ids out of their arrival order, so the walk's order is not the order of reports.
            const QString id = QStringLiteral("S%1").arg((i * 7919) % 1000, 3, 10, QLatin1Char('0'));
            // 7919 and 1000 share no factor, so the 400 ids are all different: 000, 919, 838 and
            // so on. Three digits with leading zeros make text order equal number order. The field
            // is one degree square and 2000 ft deep, and 50000 ft above ground keeps the
            // low-altitude check silent.
            field.insert(id, plane(id, QStringLiteral("C%1").arg(i), 47.0 + unit(rng), 8.0 + unit(rng),
                                   3000.0 + 2000.0 * unit(rng), 0, 50000));
        }
        // Tests all 79800 pairs one by one, so it is slow but simple enough to serve as the
        // measure for the engine. It reads the field by reference and therefore sees the moved
        // aircraft on its second call.
        const auto expected = [&] {
            QStringList raised;
            const QList<RemoteAircraft> all = field.values();
            for (qsizetype i = 0; i < all.size(); ++i) {
                for (qsizetype k = i + 1; k < all.size(); ++k) {
                    const RemoteAircraft& a = all.at(i);
                    const RemoteAircraft& b = all.at(k);
                    const double nm = engine.haversineNm(a.lat, a.lon, b.lat, b.lon);
                    // The test sets no limits on the engine, so 5 NM and 1000 ft here have to
                    // match the engine's defaults.
                    if (nm < 5.0 && std::abs(a.alt - b.alt) < 1000.0)
                        raised << QStringLiteral("conflict_%1|%2 %3").arg(a.agentId, b.agentId).arg(nm, 0, 'f', 1);
                }
            }
            return raised;
        };
        // Brings the engine's alerts into the form that expected() builds. From a text ending in
        // "(3.1nm)" the part after the bracket is "3.1nm)", and dropping 3 characters leaves
        // "3.1". The callsigns here contain no bracket that could disturb this.
        const auto conflicts = [](const AlertEngine& e) {
            QStringList out;
            for (const Alert& alert : e.activeAlerts())
                out << alert.id + QLatin1Char(' ') + alert.message.section(QLatin1Char('('), 1).chopped(3);
            return out;
        };

        for (const RemoteAircraft& a : std::as_const(field))
            traffic.apply({a});
        QStringList triggered;
        QStringList cleared;
        // Connected before the first check, so the lists collect the ids in the order they are
        // signalled.
        connect(&engine, &AlertEngine::alertTriggered, this, [&](const Alert& a) { triggered << a.id; });
        connect(&engine, &AlertEngine::alertCleared, this, [&](const QString& id) { cleared << id; });
        engine.onCheckTimer();
        const QStringList first = expected();
        // Guards the test itself: with few or no conflicts the comparisons below would pass
        // without showing much.
        QVERIFY(first.size() > 50);
        QCOMPARE(conflicts(engine), first);
        QStringList firstIds;
        for (const QString& entry : first)
            firstIds << entry.section(QLatin1Char(' '), 0, 0);
        // The signals have to come in the order of the walk too, not just the list of held alerts.
        QCOMPARE(triggered, firstIds);

        // Every third aircraft moves a little: some pairs end, some begin.
        int n = 0;
        // The loop variable is a reference, so the field that expected() reads changes together
        // with the report. The shift is at most 0.025 degrees of latitude, about 1.5 NM, and 400
        // ft, enough to carry pairs over a limit in both directions.
        for (RemoteAircraft& a : field) {
            if (n++ % 3 == 0) {
                a.lat += 0.05 * (unit(rng) - 0.5);
                a.alt += 800.0 * (unit(rng) - 0.5);
                traffic.apply({a});
            }
        }
        // Leaves just what the second check raises. The cleared list needs no reset, since no
        // conflict was held before the first check that could have ended in it.
        triggered.clear();
        engine.onCheckTimer();
        const QStringList second = expected();
        QCOMPARE(conflicts(engine), second);
        QStringList secondIds;
        for (const QString& entry : second)
            secondIds << entry.section(QLatin1Char(' '), 0, 0);
        QStringList begun;
        // Taken in the second walk's order, while the ended pairs below follow the first walk's,
        // because those are the orders in which the engine has to signal them.
        for (const QString& id : secondIds) {
            if (!firstIds.contains(id))
                begun << id;
        }
        QStringList ended;
        for (const QString& id : firstIds) {
            if (!secondIds.contains(id))
                ended << id;
        }
        // Makes sure that the move really produced both cases.
        QVERIFY(!begun.isEmpty() && !ended.isEmpty());
        QCOMPARE(triggered, begun);
        QCOMPARE(cleared, ended);
    }

    void conflictLastsThenEnds()
    {
        TestClock clock;
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        SignalLog log(engine);
        traffic.apply({plane("A3", "CCA1", 31.0, 121.0, 5000)});
        traffic.apply({plane("B7", "CES2", 31.0, 121.0, 5500)});
        engine.onCheckTimer();
        // The alert is announced first, and the update with the number of held alerts closes the
        // check.
        QCOMPARE(log.take(), (QStringList{"triggered conflict_A3|B7", "updated 1"}));
        const qint64 raised = clock.msecsSinceEpoch();
        // Acknowledging sends an update at once, without waiting for the next check.
        engine.acknowledgeAlert(QStringLiteral("conflict_A3|B7"));
        QCOMPARE(log.take(), QStringList{"updated 1"});

        clock.advance(2000);
        // Now 800 ft apart: still a conflict, but with another level in its text.
        traffic.apply({plane("B7", "CES2", 31.0, 121.0, 5800)});
        engine.onCheckTimer();
        QCOMPARE(log.take(), QStringList{"updated 1"});
        // A lasting conflict keeps its first time and its acknowledgement, while its last time and
        // text follow the newest check. Losing the acknowledgement would bring back an alert the
        // user has already dealt with.
        const Alert lasting = find(engine, "conflict_A3|B7");
        QCOMPARE(lasting.firstSeen, raised);
        QCOMPARE(lasting.lastSeen, raised + 2000);
        QCOMPARE(lasting.message, QStringLiteral("高度冲突: CCA1 FL50 ↔ CES2 FL58 (0.0nm)"));
        QVERIFY(lasting.acknowledged);

        clock.advance(2000);
        // Exactly 1000 ft apart is no conflict, so this check ends it. The clearing comes before
        // the update, which already counts 0.
        traffic.apply({plane("B7", "CES2", 31.0, 121.0, 6000)});
        engine.onCheckTimer();
        QCOMPARE(log.take(), (QStringList{"cleared conflict_A3|B7", "updated 0"}));
    }

    // A report whose position or altitude is not a number cannot end a conflict: the alert stays
    // as it was (no clearing, no new alert and tone when the next good report arrives).
    void conflictHeldThroughUnreadableReport_data()
    {
        // Each report spoils one value of B7 and leaves the others as they were during the
        // conflict.
        QTest::addColumn<RemoteAircraft>("unreadable");
        QTest::newRow("latitude not a number") << plane("B7", "CES2", NaN, 121.0, 5500);
        QTest::newRow("longitude infinite") << plane("B7", "CES2", 31.0, Inf, 5500);
        QTest::newRow("altitude not a number") << plane("B7", "CES2", 31.0, 121.0, NaN);
    }
    void conflictHeldThroughUnreadableReport()
    {
        QFETCH(RemoteAircraft, unreadable);
        TestClock clock;
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        SignalLog log(engine);
        traffic.apply({plane("A3", "CCA1", 31.0, 121.0, 5000)});
        traffic.apply({plane("B7", "CES2", 31.0, 121.0, 5500)});
        engine.onCheckTimer();
        QCOMPARE(log.take(), (QStringList{"triggered conflict_A3|B7", "updated 1"}));
        const Alert raised = find(engine, "conflict_A3|B7");

        clock.advance(2000);
        traffic.apply({unreadable});
        engine.onCheckTimer();
        QCOMPARE(log.take(), QStringList{"updated 1"});
        const Alert held = find(engine, "conflict_A3|B7");
        // The last time stays where it was, unlike in a conflict that is measured again: nothing
        // confirmed it at this check.
        QCOMPARE(held.lastSeen, raised.lastSeen);
        QCOMPARE(held.message, raised.message);

        clock.advance(2000);
        // The good report continues the old alert. Had the bad one ended it, "triggered" would
        // show up here and the first time would be new.
        traffic.apply({plane("B7", "CES2", 31.0, 121.0, 5600)});
        engine.onCheckTimer();
        QCOMPARE(log.take(), QStringList{"updated 1"});
        QCOMPARE(find(engine, "conflict_A3|B7").firstSeen, raised.firstSeen);

        // An unreadable report raises nothing either.
        traffic.apply({plane("C9", "CSN3", NaN, 121.0, 5000)});
        engine.onCheckTimer();
        QCOMPARE(log.take(), QStringList{"updated 1"});
    }

    // A lasting conflict or MSA alert, reported again with one shown value changed (or only a
    // value its text does not show): its text follows at the next check, it keeps its first time
    // and takes the new one, and nothing is raised again.
    void lastingAlertText_data()
    {
        QTest::addColumn<QList<RemoteAircraft>>("first");
        QTest::addColumn<QList<RemoteAircraft>>("second");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // The latitude that lies the given number of nautical miles north of 31 degrees.
        const auto north = [](double nm) { return 31.0 + nm / nmPerDegree; };
        // The second list of a row may name just one of the two; the other aircraft then keeps its
        // first report.
        const QList<RemoteAircraft> pair{plane("A3", "CCA1", 31.0, 121.0, 5000),
                                         plane("B7", "CES2", north(3.14), 121.0, 5500)};
        const QString conflict = "conflict_A3|B7";
        const QString pairText = "高度冲突: CCA1 FL50 ↔ CES2 FL55 (3.1nm)";
        QTest::newRow("first callsign") << pair << QList<RemoteAircraft>{plane("A3", "CCA7", 31.0, 121.0, 5000)}
                                        << conflict << pairText << "高度冲突: CCA7 FL50 ↔ CES2 FL55 (3.1nm)";
        QTest::newRow("second callsign")
            << pair << QList<RemoteAircraft>{plane("B7", "CES9", north(3.14), 121.0, 5500)} << conflict << pairText
            << "高度冲突: CCA1 FL50 ↔ CES9 FL55 (3.1nm)";
        QTest::newRow("first level") << pair << QList<RemoteAircraft>{plane("A3", "CCA1", 31.0, 121.0, 5100)}
                                     << conflict << pairText << "高度冲突: CCA1 FL51 ↔ CES2 FL55 (3.1nm)";
        // One foot lower is enough: 5499 ft is FL54 where 5500 ft was FL55.
        QTest::newRow("second level")
            << pair << QList<RemoteAircraft>{plane("B7", "CES2", north(3.14), 121.0, 5499)} << conflict << pairText
            << "高度冲突: CCA1 FL50 ↔ CES2 FL54 (3.1nm)";
        // 3.14 shows as 3.1 and 3.16 as 3.2, so a move of 0.02 NM changes the text.
        QTest::newRow("distance to the next tenth")
            << pair << QList<RemoteAircraft>{plane("B7", "CES2", north(3.16), 121.0, 5500)} << conflict << pairText
            << "高度冲突: CCA1 FL50 ↔ CES2 FL55 (3.2nm)";
        // 3.06 NM rounds to 3.1 as well, so the aircraft has moved and the text stays.
        QTest::newRow("distance within its tenth")
            << pair << QList<RemoteAircraft>{plane("B7", "CES2", north(3.06), 121.0, 5500)} << conflict << pairText
            << pairText;
        // 5099 ft is still FL50 and 5501 ft still FL55. The report is new although nothing in the
        // text shows it.
        QTest::newRow("levels within theirs")
            << pair
            << QList<RemoteAircraft>{plane("A3", "CCA1", 31.0, 121.0, 5099),
                                     plane("B7", "CES2", north(3.14), 121.0, 5501)}
            << conflict << pairText << pairText;
        // The same callsigns and levels appear before and after, just exchanged, so a comparison
        // that ignores which agent they belong to would miss the change.
        QTest::newRow("both agents swap callsigns and levels")
            << pair
            << QList<RemoteAircraft>{plane("A3", "CES2", 31.0, 121.0, 5500),
                                     plane("B7", "CCA1", north(3.14), 121.0, 5000)}
            << conflict << pairText << "高度冲突: CES2 FL55 ↔ CCA1 FL50 (3.1nm)";

        // Under the 3000 ft square, and under the 4000 ft one north of it.
        const QList<RemoteAircraft> low{plane("A3", "CCA1", 10.5, 10.5, 2000)};
        const QString msa = "msa_A3";
        const QString lowText = "低于MSA: CCA1 FL20 < MSA 3000ft";
        QTest::newRow("MSA: callsign") << low << QList<RemoteAircraft>{plane("A3", "CCA2", 10.5, 10.5, 2000)} << msa
                                       << lowText << "低于MSA: CCA2 FL20 < MSA 3000ft";
        QTest::newRow("MSA: level") << low << QList<RemoteAircraft>{plane("A3", "CCA1", 10.5, 10.5, 1900)} << msa
                                    << lowText << "低于MSA: CCA1 FL19 < MSA 3000ft";
        // At 12.5 degrees north the aircraft has left the first square for the northern one. It is
        // the same alert, now with 4000 ft as its minimum.
        QTest::newRow("MSA: the minimum") << low << QList<RemoteAircraft>{plane("A3", "CCA1", 12.5, 10.5, 2000)}
                                          << msa << lowText << "低于MSA: CCA1 FL20 < MSA 4000ft";
        // Still inside the first square, and 2050 ft is FL20 like 2000 ft.
        QTest::newRow("MSA: moved within the same") << low
                                                    << QList<RemoteAircraft>{plane("A3", "CCA1", 10.6, 10.4, 2050)}
                                                    << msa << lowText << lowText;
    }

    void lastingAlertText()
    {
        QFETCH(QList<RemoteAircraft>, first);
        QFETCH(QList<RemoteAircraft>, second);
        QFETCH(QString, id);
        QFETCH(QString, before);
        QFETCH(QString, after);
        TestClock clock;
        SectorFixture sectors;
        // Both squares are loaded for the conflict rows too. Those aircraft fly at 31 north 121
        // east, outside both, so no MSA alert joins them.
        QVERIFY(sectors.load("tma.txt", square + "AC C\nAN TMA NORTH\nAH 4000ft MSL\nDP 12:00:00 N 010:00:00 E\n"
                                                 "DP 12:00:00 N 011:00:00 E\nDP 13:00:00 N 011:00:00 E\n"
                                                 "DP 13:00:00 N 010:00:00 E\n"));
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        engine.setSectorManager(&sectors.manager);
        traffic.apply(first);
        engine.onCheckTimer();
        QCOMPARE(find(engine, id).message, before);
        const qint64 raised = clock.msecsSinceEpoch();

        // Created after the first check, so the raising of the alert is not in it and a later
        // "triggered" would stand out.
        SignalLog log(engine);
        // The first round brings the new report, the second none. In both the last time has to
        // move on by 2000 ms, which shows that a check confirms a lasting alert even without fresh
        // data.
        for (int check = 1; check <= 2; ++check) {
            clock.advance(2000);
            if (check == 1)
                traffic.apply(second);
            engine.onCheckTimer();
            QCOMPARE(log.take(), QStringList{QStringLiteral("updated %1").arg(engine.activeAlerts().size())});
            const Alert lasting = find(engine, id);
            QCOMPARE(lasting.message, after);
            QCOMPARE(lasting.firstSeen, raised);
            QCOMPARE(lasting.lastSeen, raised + 2000 * check);
        }
    }

    // An id that is not held changes nothing, so not even an update may be sent.
    void acknowledgeUnknown()
    {
        TestClock clock;
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        SignalLog log(engine);
        engine.acknowledgeAlert(QStringLiteral("conflict_A3|B7"));
        QVERIFY(log.entries.isEmpty());
    }

    // One aircraft with the given instructions, checked twice: at `first`, then at `second`.
    void deviations_data()
    {
        // In both target columns -2.0 means that no instruction is given; deviations() then leaves
        // out the call.
        QTest::addColumn<double>("targetHdg");
        QTest::addColumn<double>("targetAlt");
        QTest::addColumn<RemoteAircraft>("first");
        QTest::addColumn<RemoteAircraft>("second");
        QTest::addColumn<QStringList>("afterFirst");
        QTest::addColumn<QStringList>("afterSecond");

        const auto at = [](double hdg, double alt) { return plane("A3", "CCA1", 0, 0, alt, hdg); };
        const QString hdg350 = "devhdg_A3: 偏航: CCA1 当前 HDG 350° 指令 10° (差20°)";
        // 350 to 10 is 20 degrees the short way across north, not 340. 25 is exactly 15 off, which
        // no longer counts as a deviation, so the alert ends.
        QTest::newRow("350 against 10, then exactly 15 off") << 10.0 << -2.0 << at(350, 0) << at(25, 0)
                                                             << QStringList{hdg350} << QStringList();
        // 300.7 is 69.3 degrees off, yet the text still says 350 and 20. Unlike conflicts and MSA
        // alerts, a deviation keeps the words it was raised with.
        QTest::newRow("a lasting deviation keeps its text") << 10.0 << -2.0 << at(350, 0) << at(300.7, 0)
                                                            << QStringList{hdg350} << QStringList{hdg350};
        // From 355 to 10 is exactly 15 degrees across north and to 9.5 it is 14.5; neither is over
        // the limit.
        QTest::newRow("exactly 15 across north") << 355.0 << -2.0 << at(10, 0) << at(9.5, 0) << QStringList()
                                                 << QStringList();
        const QString alt301 = "devalt_A3: 偏高度: CCA1 当前 FL53 指令 FL50 (差301ft)";
        // 300 ft off is accepted, 301 ft raises the alert.
        QTest::newRow("5300 against 5000, then 5301") << -2.0 << 5000.0 << at(0, 5300) << at(0, 5301)
                                                      << QStringList() << QStringList{alt301};
        // 4700 ft is 300 ft on the other side, so the limit works downwards too and the alert
        // ends.
        QTest::newRow("5301, then back to 4700") << -2.0 << 5000.0 << at(0, 5301) << at(0, 4700)
                                                 << QStringList{alt301} << QStringList();
        QTest::newRow("altitude alone never checks the heading") << -2.0 << 5000.0 << at(180, 5000) << at(270, 5000)
                                                                 << QStringList() << QStringList();
        QTest::newRow("heading not a number") << 10.0 << -2.0 << at(NaN, 0) << at(Inf, 0) << QStringList()
                                              << QStringList();
        QTest::newRow("altitude infinite") << -2.0 << 5000.0 << at(0, Inf) << at(0, NaN) << QStringList()
                                           << QStringList();
        // Heading 90 against 10 would be 80 degrees off. The infinite longitude alone has to keep
        // the alert from being raised.
        RemoteAircraft lost = at(90, 0);
        lost.lon = Inf;
        QTest::newRow("position infinite") << 10.0 << -2.0 << lost << lost << QStringList() << QStringList();
        QTest::newRow("instructed altitude infinite") << -2.0 << Inf << at(0, 5000) << at(0, 9000) << QStringList()
                                                      << QStringList();
        // The aircraft's headings are fine here; it is the instruction that cannot be compared
        // with.
        QTest::newRow("instructed heading not a number") << NaN << -2.0 << at(90, 0) << at(200, 0) << QStringList()
                                                         << QStringList();
    }

    void deviations()
    {
        QFETCH(double, targetHdg);
        QFETCH(double, targetAlt);
        QFETCH(RemoteAircraft, first);
        QFETCH(RemoteAircraft, second);
        QFETCH(QStringList, afterFirst);
        QFETCH(QStringList, afterSecond);
        TestClock clock;
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        // Not-a-number fails the comparison with -2.0, so it needs its own test to reach the
        // engine at all. The infinite altitude below passes the comparison as it is.
        if (targetHdg > -2.0 || std::isnan(targetHdg))
            engine.setTargetHeading(QStringLiteral("A3"), targetHdg);
        if (targetAlt > -2.0)
            engine.setTargetAltitude(QStringLiteral("A3"), targetAlt);
        traffic.apply({first});
        engine.onCheckTimer();
        QCOMPARE(texts(engine.activeAlerts()), afterFirst);
        clock.advance(2000);
        traffic.apply({second});
        engine.onCheckTimer();
        QCOMPARE(texts(engine.activeAlerts()), afterSecond);
        for (const Alert& alert : engine.activeAlerts()) {
            QCOMPARE(alert.severity, 1);
            QCOMPARE(alert.type, QStringLiteral("deviation"));
            // Holds after the second check as well, although the clock moved by 2000 ms: a lasting
            // deviation is left as it was first recorded.
            QCOMPARE(alert.lastSeen, alert.firstSeen);
        }
    }

    // At 9000 ft the aircraft is 4000 ft off the altitude given, so an instruction still in force
    // would raise an alert.
    void clearedTarget()
    {
        TestClock clock;
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        engine.setTargetAltitude(QStringLiteral("A3"), 5000);
        engine.clearTarget(QStringLiteral("A3"));
        traffic.apply({plane("A3", "CCA1", 0, 0, 9000)});
        engine.onCheckTimer();
        QVERIFY(engine.activeAlerts().isEmpty());
    }

    // Positions and altitudes reported one after another against a 3000 ft sector over
    // 10–11°N 10–11°E; the alert's text after each check ("" for none).
    void belowMsa_data()
    {
        QTest::addColumn<QList<RemoteAircraft>>("reports");
        QTest::addColumn<QStringList>("messages");
        const auto at = [](double lat, double alt) { return plane("A3", "CCA1", lat, 10.5, alt); };
        // The third report lies outside the square at 100 ft: with no minimum to compare with, the
        // alert stays with its FL26 text. It takes a report inside at 3000 ft, which is no longer
        // below the minimum, to clear it.
        QTest::newRow("raised, refreshed, kept outside, cleared above")
            << QList<RemoteAircraft>{at(10.5, 2500), at(10.5, 2600), at(20.0, 100), at(10.5, 3000)}
            << QStringList{"低于MSA: CCA1 FL25 < MSA 3000ft", "低于MSA: CCA1 FL26 < MSA 3000ft",
                           "低于MSA: CCA1 FL26 < MSA 3000ft", ""};
        QTest::newRow("at the minimum") << QList<RemoteAircraft>{at(10.5, 3000)} << QStringList{""};
        // No sector means no minimum, so even 100 ft raises nothing.
        QTest::newRow("outside every sector") << QList<RemoteAircraft>{at(12.0, 100)} << QStringList{""};
        QTest::newRow("position not a number") << QList<RemoteAircraft>{at(NaN, 100)} << QStringList{""};
        QTest::newRow("altitude not a number") << QList<RemoteAircraft>{at(10.5, NaN)} << QStringList{""};
        // Minus infinity is below any minimum by plain comparison, so it has to be sorted out
        // before comparing.
        QTest::newRow("altitude minus infinity") << QList<RemoteAircraft>{at(10.5, -Inf)} << QStringList{""};
    }

    void belowMsa()
    {
        QFETCH(QList<RemoteAircraft>, reports);
        QFETCH(QStringList, messages);
        TestClock clock;
        SectorFixture sectors;
        QVERIFY(sectors.load("tma.txt", square));
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        engine.setSectorManager(&sectors.manager);
        QSignalSpy triggered(&engine, &AlertEngine::alertTriggered);
        // Taken before the first report. The alert has to keep this first time through the later
        // reports, while the clock runs on by 2 seconds after each.
        const qint64 start = clock.msecsSinceEpoch();
        for (int i = 0; i < reports.size(); ++i) {
            traffic.apply({reports.at(i)});
            engine.onCheckTimer();
            const Alert alert = find(engine, "msa_A3");
            QCOMPARE(alert.message, messages.at(i));
            if (!alert.id.isEmpty()) {
                QCOMPARE(alert.severity, 2);
                QCOMPARE(alert.type, QStringLiteral("msa"));
                QCOMPARE(alert.firstSeen, start);
            }
            clock.advance(2000);
        }
        // Counts over the whole row: an alert that is refreshed or kept must not be announced a
        // second time.
        QCOMPARE(triggered.count(), messages.first().isEmpty() ? 0 : 1);
    }

    // Each row switches the check off in one way and leaves the other condition fulfilled.
    void msaCheckOff_data()
    {
        QTest::addColumn<bool>("withManager");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no sector manager") << false << true;
        QTest::newRow("check turned off") << true << false;
    }

    void msaCheckOff()
    {
        QFETCH(bool, withManager);
        QFETCH(bool, enabled);
        TestClock clock;
        SectorFixture sectors;
        QVERIFY(sectors.load("tma.txt", square));
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        engine.setSectorManager(&sectors.manager);
        traffic.apply({plane("A3", "CCA1", 10.5, 10.5, 1000)});
        engine.onCheckTimer();
        QCOMPARE(ids(engine.activeAlerts()), QStringList{"msa_A3"});
        if (!withManager)
            engine.setSectorManager(nullptr);
        engine.setMsaEnabled(enabled);
        // 5000 ft is above the minimum and would clear the alert if the check ran, so an alert
        // still held shows that it did not.
        traffic.apply({plane("A3", "CCA1", 10.5, 10.5, 5000)});
        engine.onCheckTimer();
        // A check that does not run leaves its alert as it was.
        QCOMPARE(ids(engine.activeAlerts()), QStringList{"msa_A3"});
    }

    // Reports one after another; the low-altitude alert's text after each check ("" for none).
    void lowAltitude_data()
    {
        QTest::addColumn<QList<RemoteAircraft>>("reports");
        QTest::addColumn<QStringList>("messages");
        const auto at = [](double agl, bool onGround) { return plane("A3", "CCA1", 0, 0, 0, 0, agl, onGround); };
        const QString low = "低高度: CCA1 高度 999ft AGL";
        // Touching down does not end the alert, and at 500 ft it still says 999: the text is not
        // refreshed. Being airborne at 1000 ft clears it.
        QTest::newRow("999 ft, touchdown, airborne at 1000")
            << QList<RemoteAircraft>{at(999, false), at(0, true), at(500, false), at(1000, false)}
            << QStringList{low, low, low, ""};
        // An aircraft on the ground never raises the alert, however low its height.
        QTest::newRow("on the ground low") << QList<RemoteAircraft>{at(0, true)} << QStringList{""};
        QTest::newRow("1000 ft") << QList<RemoteAircraft>{at(1000, false)} << QStringList{""};
        QTest::newRow("height not a number") << QList<RemoteAircraft>{at(NaN, false)} << QStringList{""};
        QTest::newRow("height minus infinity") << QList<RemoteAircraft>{at(-Inf, false)} << QStringList{""};
        // 500 ft airborne would raise the alert. Here, and for the infinite altitude below, one
        // unreadable value elsewhere in the report prevents that.
        RemoteAircraft lost = at(500, false);
        lost.lat = NaN;
        QTest::newRow("position not a number") << QList<RemoteAircraft>{lost} << QStringList{""};
        RemoteAircraft high = at(500, false);
        high.alt = Inf;
        QTest::newRow("altitude infinite") << QList<RemoteAircraft>{high} << QStringList{""};
    }

    void lowAltitude()
    {
        QFETCH(QList<RemoteAircraft>, reports);
        QFETCH(QStringList, messages);
        TestClock clock;
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        for (int i = 0; i < reports.size(); ++i) {
            traffic.apply({reports.at(i)});
            engine.onCheckTimer();
            // The low-altitude alert goes by the id prefix and type "proximity".
            const Alert alert = find(engine, "proximity_A3");
            QCOMPARE(alert.message, messages.at(i));
            if (!alert.id.isEmpty()) {
                QCOMPARE(alert.severity, 1);
                QCOMPARE(alert.type, QStringLiteral("proximity"));
            }
            clock.advance(2000);
        }
    }

    // The order of one check: conflicts, ended conflicts, deviations, MSA, low altitude.
    void checkOrder()
    {
        TestClock clock;
        SectorFixture sectors;
        QVERIFY(sectors.load("tma.txt", square));
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        engine.setSectorManager(&sectors.manager);
        engine.setTargetAltitude(QStringLiteral("B7"), 9000);
        SignalLog log(engine);
        // Both aircraft are at one place at 500 ft, under the sector's minimum and low above
        // ground, and B7 is also far below its 9000 ft. B7 reports first, yet A3 comes first
        // within each kind.
        traffic.apply({plane("B7", "CES2", 10.5, 10.5, 500, 0, 500)});
        traffic.apply({plane("A3", "CCA1", 10.5, 10.5, 500, 0, 500)});
        engine.onCheckTimer();
        // One update closes the whole check, not one per kind of alert.
        QCOMPARE(log.take(), (QStringList{"triggered conflict_A3|B7", "triggered devalt_B7", "triggered msa_A3",
                                          "triggered msa_B7", "triggered proximity_A3", "triggered proximity_B7",
                                          "updated 6"}));
        // Ascending ids happen to give the same sequence as the checks, so this list alone would
        // not show the order of the checks; the log above does.
        QCOMPARE(ids(engine.activeAlerts()), (QStringList{"conflict_A3|B7", "devalt_B7", "msa_A3", "msa_B7",
                                                          "proximity_A3", "proximity_B7"}));
    }

    void disconnectedAgent()
    {
        TestClock clock;
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        engine.setTargetAltitude(QStringLiteral("A3"), 9000);
        traffic.apply({plane("A3", "CCA1", 0, 0, 5000, 0, 500)});
        traffic.apply({plane("B7", "CES2", 0, 0, 5000, 0, 500)});
        // C1 keeps the default 5000 ft above ground, so it takes part in the conflicts but gets no
        // low-altitude alert.
        traffic.apply({plane("C1", "CSN3", 0, 0, 5500)});
        engine.onCheckTimer();
        QCOMPARE(ids(engine.activeAlerts()), (QStringList{"conflict_A3|B7", "conflict_A3|C1", "conflict_B7|C1",
                                                          "devalt_A3", "proximity_A3", "proximity_B7"}));
        SignalLog log(engine);
        // Removing an aircraft clears its alerts within the call, before the next check, and the
        // pairs it belonged to with them. The clearings come in ascending id order, with no update
        // after them.
        traffic.remove({QStringLiteral("A3")});
        QCOMPARE(log.take(), (QStringList{"cleared conflict_A3|B7", "cleared conflict_A3|C1", "cleared devalt_A3",
                                          "cleared proximity_A3"}));
        engine.onCheckTimer();
        QCOMPARE(ids(engine.activeAlerts()), (QStringList{"conflict_B7|C1", "proximity_B7"}));

        // Back again: its cleared altitude still applies.
        traffic.apply({plane("A3", "CCA1", 40, 40, 5000)});
        // A3 is far from the others now, so no conflict returns, but at 5000 ft it is 4000 ft off
        // the altitude given before it left. The instruction outlives the aircraft's absence.
        engine.onCheckTimer();
        QCOMPARE(ids(engine.activeAlerts()), (QStringList{"conflict_B7|C1", "devalt_A3", "proximity_B7"}));
        // An unknown id and an empty one must not match anything, so the three alerts stay.
        traffic.remove({QStringLiteral("nobody")});
        traffic.remove({QString()});
        QCOMPARE(engine.activeAlerts().size(), 3);
    }

    void checkTimer()
    {
        TestClock clock;
        TrafficRegistry traffic;
        AlertEngine engine;
        engine.setTrafficRegistry(&traffic);
        // The timer is reached as the engine's child object, since the test has no other access to
        // it.
        QTimer* timer = engine.findChild<QTimer*>();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 2000);
        QVERIFY(!timer->isSingleShot());
        // Having a registry is not enough to start it: with no aircraft there is nothing to check.
        QVERIFY(!timer->isActive());
        QSignalSpy updated(&engine, &AlertEngine::alertsUpdated);
        QCoreApplication::processEvents();
        QCOMPARE(updated.count(), 0);

        // The first report starts the timer. The aircraft is on the ground, so the checks below
        // have nothing to raise.
        traffic.apply({plane("A3", "CCA1", 0, 0, 0, 0, 0, true)});
        QVERIFY(timer->isActive());
        // Fires the timer's signal by hand, which shows that it is connected to the check without
        // waiting 2 seconds per round.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(updated.count(), 2);
        // The update is sent even when no alert is held.
        QVERIFY(updated.at(1).at(0).value<QList<Alert>>().isEmpty());
        traffic.apply({plane("A3", "CCA1", 0, 0, 0, 0, 0, true)});
        QVERIFY(timer->isActive());
    }

    // Two TLS seats report positions 1 NM and 500 ft apart; the pair is in conflict at the next
    // check, and one seat leaving clears it.
    void agentsEndToEnd()
    {
        TestEnv env;
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        TestClock clock;
        BridgeServer server;
        // Port 0 lets the system pick a free one; the agents get the real number from
        // server.port().
        QVERIFY(server.start(0));
        AlertEngine engine;
        // The engine gets its aircraft from the server here, in place of a registry filled by the
        // test.
        engine.setBridgeServer(&server);
        QSignalSpy reported(&server, &BridgeServer::aircraftUpdated);
        QSignalSpy triggered(&engine, &AlertEngine::alertTriggered);
        QSignalSpy cleared(&engine, &AlertEngine::alertCleared);

        auto a3 = seats.registered(quint16(server.port()), "A3", "CCA1", "xplane");
        auto b7 = seats.registered(quint16(server.port()), "B7", "CES2", "xplane");
        QVERIFY(a3 && b7);
        // Heading and height above ground are left out, so these reports carry fewer values than
        // those made by plane().
        const auto position = [](const QString& id, double lat, double alt) {
            return QJsonObject{{"type", "position"}, {"agentId", id}, {"lat", lat}, {"lon", 121.0}, {"alt", alt}};
        };
        a3->send(position("A3", 31.0, 5000));
        b7->send(position("B7", 31.0 + 1 / nmPerDegree, 5500));
        // Both reports have to be in before the check, or there would be no pair to compare.
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 2, Timeout);
        QVERIFY(engine.findChild<QTimer*>()->isActive());

        // Called directly to avoid waiting for the interval. The engine's own timer runs as well
        // and may have raised the alert already, so the id is looked for among everything
        // signalled since the start.
        engine.onCheckTimer();
        QStringList raised;
        for (const QList<QVariant>& args : std::as_const(triggered))
            raised << args.at(0).value<Alert>().id;
        QVERIFY(raised.contains(QStringLiteral("conflict_A3|B7")));
        QCOMPARE(find(engine, "conflict_A3|B7").message, QStringLiteral("高度冲突: CCA1 FL50 ↔ CES2 FL55 (1.0nm)"));

        b7->disconnectFromServer();
        // The server learns of the lost connection through its event loop, hence the wait. A spy
        // is a list of argument lists, so the id is wrapped in one to be found.
        QTRY_VERIFY_WITH_TIMEOUT(cleared.contains(QVariantList{QStringLiteral("conflict_A3|B7")}), Timeout);
        QVERIFY(!ids(engine.activeAlerts()).contains(QStringLiteral("conflict_A3|B7")));
        server.stop();
    }
};

// The timer and the sockets of these tests work through the event loop of the application object
// created here.
QTEST_MAIN(tst_AlertEngine)
#include "tst_alertengine.moc"
