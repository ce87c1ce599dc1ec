/*
 * Checks how a FuelManager computes and stores tank contents, station weights and presets, what it
 * signals, and what it writes to a simulator or an agent. The tests fill tanks and stations
 * directly or through the calls that simulator reports use, then load fuel or payload. SignalLog
 * turns signals into ordered text, while LocalRoad and TargetedAgent supply a dispatcher whose
 * writes or commands can be read back. Fuel is held in gallons and payload in kilograms, so many
 * expected values are unit conversions. The preset tests build several managers in turn over one
 * FuelPresets.ini to imitate restarts.
 */
#include "services/fuelmanager.h"

#include "support/agentstation.h"
#include "platform/appdir.h"
#include "services/fuelbackendlink.h"
#include "sim/simoperationdispatcher.h"
#include "sim/xplanebackend.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using Tank = FuelManager::TankInfo;
using Station = FuelManager::PayloadStation;

namespace {

// NaN and infinity stand for broken numbers in reports and requests. A plain range check lets NaN
// through, because comparisons with it are false, so the tables try it separately.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
// About 3.0435 kg a gallon, used for the weight summary. X-Plane writes go by 6.6 lb a gallon
// instead, about 2.9937 kg, so the two factors must not be exchanged.
constexpr double KgPerGallon = 3.78541 * 0.804;

// Every signal of the fuel manager, in the order it came, with its arguments.
class SignalLog
{
public:
    // The lambdas capture this and have no context object that would disconnect them. The log must
    // therefore stay at its address and exist whenever the manager emits.
    explicit SignalLog(FuelManager& f)
    {
        // Numbers are formatted by the recording back-end's own helper, so expected lines have to
        // be built with the same one.
        QObject::connect(&f, &FuelManager::fuelLoaded, [this](double g, int p) {
            lines << QStringLiteral("fuelLoaded %1 %2").arg(RecordingSimBackend::number(g)).arg(p);
        });
        QObject::connect(&f, &FuelManager::weightSummaryChanged, [this](double z, double g, double fuel) {
            lines << QStringLiteral("weight %1 %2 %3")
                         .arg(RecordingSimBackend::number(z), RecordingSimBackend::number(g),
                              RecordingSimBackend::number(fuel));
        });
        QObject::connect(&f, &FuelManager::tanksChanged, [this] { lines << QStringLiteral("tanksChanged"); });
        QObject::connect(&f, &FuelManager::fuelDrained, [this] { lines << QStringLiteral("fuelDrained"); });
        QObject::connect(&f, &FuelManager::payloadChanged, [this] { lines << QStringLiteral("payloadChanged"); });
        QObject::connect(&f, &FuelManager::presetApplied,
                         [this](const QString& name) { lines << QStringLiteral("presetApplied ") + name; });
    }
    // Only the signal names.
    QStringList names() const
    {
        // Cuts each line at its first space: "fuelLoaded 0 50" becomes "fuelLoaded". Tests use
        // this where the order matters but the numbers are checked elsewhere.
        QStringList out;
        for (const QString& line : lines)
            out << line.section(QLatin1Char(' '), 0, 0);
        return out;
    }
    // Public so that a test can clear it between two operations and look at the second alone.
    QStringList lines;
};

// A TLS agent on a loopback agent server, made the dispatcher's target.
struct TargetedAgent
{
    TargetedAgent()
        : agent(station.addAgent(QStringLiteral("A1"), QStringLiteral("msfs")))
    {
        // The target is an id on this server. From here on fuel goes to the agent, even when the
        // dispatcher also has a local back-end.
        dispatcher.setBridgeServer(station.server());
        dispatcher.setTarget(QStringLiteral("A1"));
    }
    // Every command the agent got since the last call.
    QList<QJsonObject> drain() { return AgentStation::drain(dispatcher, agent); }

    // The member order matters: the agent's initialiser calls station.addAgent(), so station must
    // be constructed first. It is also destroyed last, after the dispatcher that was given its
    // server.
    AgentStation station;
    TlsAgentClient* agent;
    SimOperationDispatcher dispatcher;
};

// A simulator that is up, written to through the dispatcher the fuel manager is given.
struct LocalRoad
{
    // The manager is left with a pointer into this object, so a LocalRoad must exist for as long
    // as the manager is asked to write.
    LocalRoad(FuelManager& f, SimType type)
        : sim(type)
    {
        sim.up = true;
        road.setLocalBackend(&sim);
        f.dispatcher = &road;
    }
    // Declared before the dispatcher, so it is destroyed after it and the dispatcher never
    // outlives the back-end it was given.
    RecordingSimBackend sim;
    SimOperationDispatcher road;
};

QList<double> currents(const FuelManager& f)
{
    QList<double> out;
    for (const Tank& t : f.tanks)
        out << t.current;
    return out;
}

QList<double> stationWeights(const FuelManager& f)
{
    QList<double> out;
    for (const Station& s : f.stations)
        out << s.currentKg;
    return out;
}

QStringList tankNames(const FuelManager& f)
{
    QStringList out;
    for (const Tank& t : f.tanks)
        out << t.name;
    return out;
}

QStringList presetNames(const FuelManager& f)
{
    QStringList out;
    for (const FuelManager::FuelPreset& p : f.presets)
        out << p.name;
    return out;
}

// Returns the first exact match, or nullptr. The pointer leads into the manager's own list and
// becomes invalid when a preset is added, removed or rebuilt.
const FuelManager::FuelPreset* preset(const FuelManager& f, const QString& name)
{
    for (const FuelManager::FuelPreset& p : f.presets) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

QList<Tank> tanksOf(const QList<double>& capacities)
{
    QList<Tank> out;
    // The last field is the tank's number in the simulator. With -1 a tank has none, and its
    // position in the list is used instead.
    for (int i = 0; i < capacities.size(); ++i)
        out << Tank{QStringLiteral("T%1").arg(i), capacities.at(i), 0, -1};
    return out;
}

// The nine rows of a SimConnect configuration: capacities in the given rows, 0 elsewhere.
QList<Tank> simConnectRows(const QMap<int, double>& capacities, double levelPercent)
{
    QList<Tank> out;
    // All nine rows are produced, because a row's position tells which tank it is; rows not named
    // in the map get capacity 0. For example {0: 100} at 25 percent gives row 0 a content of 25
    // gallons.
    for (int i = 0; i < 9; ++i) {
        const double c = capacities.value(i, 0.0);
        out << Tank{QString(), c, c * levelPercent / 100.0, -1};
    }
    return out;
}

QList<Station> stationsOf(int count, double maxKg)
{
    QList<Station> out;
    for (int i = 0; i < count; ++i)
        out << Station{QStringLiteral("S%1").arg(i), maxKg, 0};
    return out;
}

// Used where an expected value comes from divisions that need not round the same way in the test
// as in the manager.
bool fuzzyEqual(const QList<double>& a, const QList<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // The tolerance is relative above 1 and absolute below it: 1481.48 may differ by about
        // 1.5e-6, and 0 by 1e-9. Without the floor of 1, an expected 0 would accept no deviation
        // at all.
        if (std::abs(a.at(i) - b.at(i)) > 1e-9 * std::max(1.0, std::abs(b.at(i))))
            return false;
    }
    return true;
}

} // namespace

class tst_FuelManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startState()
    {
        // The environment has to exist before the manager, whose constructor reads FuelPresets.ini
        // from the application directory. The other preset tests keep the same order.
        TestEnv env;
        FuelManager f;
        QVERIFY(f.tanks.isEmpty());
        QCOMPARE(f.emptyWeight, 42000.0);
        QVERIFY(!f.dispatcher);
        QStringList stations;
        QList<double> maxima;
        for (const Station& s : f.stations) {
            stations << s.name;
            maxima << s.maxKg;
            QCOMPARE(s.currentKg, 0.0);
        }
        QCOMPARE(stations, QStringList({"Forward Cargo", "Aft Cargo", "Fwd Cabin", "Aft Cabin", "Cockpit"}));
        QCOMPARE(maxima, QList<double>({3000, 5000, 8000, 8000, 300}));
        // Built-in presets carry the prefix "__" and take the first five places, which is why
        // later tests find user presets from index 5 on.
        QCOMPARE(presetNames(f), QStringList({"__full", "__3/4", "__half", "__1/4", "__min"}));
        // Percentages are filled in once tanks are known, one for each tank. A built-in preset
        // holds no payload at any time.
        for (const FuelManager::FuelPreset& p : f.presets)
            QVERIFY(p.tankPercents.isEmpty() && p.payloadKg.isEmpty());

        // Before any simulator reported: loading changes nothing in memory but still reports.
        SignalLog log(f);
        // Without tanks the requested 50 is reported as it stands, with 0 gallons. The weight line
        // shows the empty weight of 42000 for both zero-fuel and gross weight.
        f.loadFuel(50);
        QCOMPARE(log.lines, QStringList({"fuelLoaded 0 50", "weight 42000 42000 0"}));
        log.lines.clear();
        // These two stay silent without tanks, unlike loadFuel(): index 0 is already out of range,
        // and gallons have no capacity to be spread over.
        f.loadTank(0, 50);
        f.loadFuelGallons(100);
        QVERIFY(log.lines.isEmpty());
    }

    // Three tanks of 1000 gallons each.
    void loading_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("percent");

        QTest::newRow("150 percent") << "percent" << 150.0 << 100;
        QTest::newRow("-5 percent") << "percent" << -5.0 << 0;
        QTest::newRow("40 percent") << "percent" << 40.0 << 40;
        // 1000 / 3000 is 33.33 percent, cut to 33 before loading. Each tank gets 330 gallons, so
        // 990 are stored and not the 1000 asked for.
        QTest::newRow("1000 of 3000 gallons") << "gallons" << 1000.0 << 33;
        QTest::newRow("more than all tanks") << "gallons" << 4000.0 << 100;
        QTest::newRow("negative gallons") << "gallons" << -10.0 << 0;
        QTest::newRow("NaN gallons") << "gallons" << NaN << 0;
        // Infinity counts as broken and empties the tanks, whereas the merely huge 1e300 in the
        // next row is clamped to full.
        QTest::newRow("infinite gallons") << "gallons" << Inf << 0;
        QTest::newRow("huge gallons") << "gallons" << 1e300 << 100;
        QTest::newRow("huge negative gallons") << "gallons" << -1e300 << 0;
        QTest::newRow("drain") << "drain" << 0.0 << 0;
    }
    void loading()
    {
        QFETCH(QString, operation);
        QFETCH(double, amount);
        QFETCH(int, percent);
        TestEnv env;
        FuelManager f;
        f.setTanks(tanksOf({1000, 1000, 1000}));
        // Makes the tanks unequal first, so equal contents afterwards prove that the load
        // overwrote them.
        f.loadTank(1, 70);
        SignalLog log(f);
        if (operation == QLatin1String("percent"))
            f.loadFuel(int(amount));
        else if (operation == QLatin1String("gallons"))
            f.loadFuelGallons(amount);
        else
            f.drainFuel();
        // The lists below are compared with exact equality, so the steps of the calculation
        // matter: 1000 * 33 / 100 gives 330.
        const double each = 1000.0 * percent / 100.0;
        QCOMPARE(currents(f), QList<double>({each, each, each}));
        QCOMPARE(f.fuelPercent(), percent);
        QCOMPARE(f.totalCurrent(), 3 * each);
        QCOMPARE(log.lines.value(0), QStringLiteral("fuelLoaded %1 %2").arg(RecordingSimBackend::number(3 * each)).arg(percent));
        // Draining is a load to 0 percent with one more signal, which comes after the usual two.
        QCOMPARE(log.names().mid(1), operation == QLatin1String("drain") ? QStringList({"weight", "fuelDrained"})
                                                                         : QStringList({"weight"}));
    }

    void loadTank_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<int>("reported");

        // The reported percentage is that of all tanks together: 50 of 400 gallons are 12.5, cut
        // to 12. For the last tank clamped to full, 200 of 400 give 50.
        QTest::newRow("first to half") << 0 << 50 << QList<double>({50, 0, 0}) << 12;
        QTest::newRow("last above 100") << 2 << 150 << QList<double>({0, 0, 200}) << 50;
        QTest::newRow("below 0") << 1 << -20 << QList<double>({0, 0, 0}) << 0;
        // An expected report of -1 marks a row whose index is invalid.
        QTest::newRow("index -1") << -1 << 50 << QList<double>() << -1;
        QTest::newRow("index past the end") << 3 << 50 << QList<double>() << -1;
    }
    void loadTank()
    {
        QFETCH(int, index);
        QFETCH(int, percent);
        QFETCH(QList<double>, expected);
        QFETCH(int, reported);
        TestEnv env;
        FuelManager f;
        // The link is up, so the rows out of range prove that no write was attempted and not
        // merely that none got through.
        LocalRoad local(f, MSFS2020);
        RecordingSimBackend& sim = local.sim;
        f.setTanks(tanksOf({100, 100, 200}));
        SignalLog log(f);
        f.loadTank(index, percent);
        if (reported < 0) {
            // Out of range: nothing changes, nothing is written, nothing is emitted.
            QCOMPARE(currents(f), QList<double>({0, 0, 0}));
            QVERIFY(sim.calls.isEmpty());
            QVERIFY(log.lines.isEmpty());
            return;
        }
        QCOMPARE(currents(f), expected);
        QCOMPARE(log.names(), QStringList({"fuelLoaded", "weight"}));
        // The leading space keeps a report of 112 from passing as 12.
        QVERIFY(log.lines.first().endsWith(QStringLiteral(" %1").arg(reported)));
        // Loading one tank writes all three of them.
        QCOMPARE(sim.calls.size(), 3);
    }

    void weightSummary()
    {
        TestEnv env;
        FuelManager f;
        SignalLog log(f);
        f.loadPayloadStation(0, 1500);
        // 42000 empty plus 1500 payload gives 43500, and gross weight equals it while there is no
        // fuel.
        QCOMPARE(log.lines.last(), QStringLiteral("weight 43500 43500 0"));
        f.setTanks(tanksOf({100}));
        f.loadFuel(100);
        // 100 gallons weigh about 304.35 kg. Only the gross weight rises by that amount, to about
        // 43804.35; the weight without fuel stays at 43500.
        const double fuelKg = 100 * KgPerGallon;
        QCOMPARE(f.totalFuelWeightKg(), fuelKg);
        QCOMPARE(log.lines.last(), QStringLiteral("weight 43500 %1 %2")
                                       .arg(RecordingSimBackend::number(43500 + fuelKg),
                                            RecordingSimBackend::number(fuelKg)));
        QCOMPARE(f.totalCapacity(), 100.0);
        // Capacity in pounds uses 6.6 lb a gallon, not the kilogram factor of the weight summary.
        QCOMPARE(f.totalCapacityLbs(), 660.0);
    }

    void buildFromRatios_data()
    {
        QTest::addColumn<double>("totalPounds");
        QTest::addColumn<QList<double>>("ratios");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<double>>("capacities");

        // 1320 lb at 6.6 lb a gallon are 200 gallons, half of them for each tank. A ratio of 0
        // makes no tank, but the numbering keeps its place, so the second tank made is "Tank 3".
        QTest::newRow("two of three") << 1320.0 << QList<double>({0.5, 0, 0.5}) << QStringList({"Tank 1", "Tank 3"})
                                      << QList<double>({100, 100});
        QList<double> twelve(12, 0.1);
        QStringList nine;
        for (int i = 1; i <= 9; ++i)
            nine << QStringLiteral("Tank %1").arg(i);
        // Ratios after the ninth are ignored. They are not scaled to add up to 1 either: each tank
        // gets 0.1 of 100 gallons.
        QTest::newRow("twelve ratios use nine") << 660.0 << twelve << nine << QList<double>(9, 10.0);
        QTest::newRow("every ratio 0") << 660.0 << QList<double>(9, 0.0) << QStringList() << QList<double>();
        QTest::newRow("no ratios") << 660.0 << QList<double>() << QStringList() << QList<double>();
        QTest::newRow("NaN ratio") << 660.0 << QList<double>({NaN, 1}) << QStringList({"Tank 2"})
                                   << QList<double>({100});
        // A total of 0 or below still makes tanks, since the ratio is usable. Such tanks are
        // listed but must be left out of writes, as the end of the test checks.
        QTest::newRow("total of 0") << 0.0 << QList<double>({1}) << QStringList({"Tank 1"}) << QList<double>({0});
        QTest::newRow("negative total") << -660.0 << QList<double>({1}) << QStringList({"Tank 1"})
                                        << QList<double>({-100});
        // An infinite total is refused as a whole, like a list without any usable ratio.
        QTest::newRow("infinite total") << Inf << QList<double>({1}) << QStringList() << QList<double>();
    }
    void buildFromRatios()
    {
        QFETCH(double, totalPounds);
        QFETCH(QList<double>, ratios);
        QFETCH(QStringList, names);
        QFETCH(QList<double>, capacities);
        TestEnv env;
        FuelManager f;
        // Tells a refused rebuild from an accepted one: after a refusal this tank is still the
        // only one.
        f.setTanks({Tank{QStringLiteral("before"), 50, 10, -1}});
        SignalLog log(f);
        f.buildTanksFromSim(totalPounds, ratios);
        if (names.isEmpty()) {
            QCOMPARE(tankNames(f), QStringList({"before"}));
            QVERIFY(log.lines.isEmpty());
            return;
        }
        QCOMPARE(tankNames(f), names);
        QList<double> caps;
        for (const Tank& t : f.tanks) {
            caps << t.capacity;
            QCOMPARE(t.current, 0.0);
            // The number in the name and the simulator index come from the same slot: "Tank 3"
            // must have index 2.
            QCOMPARE(t.simIndex, t.name.mid(5).toInt() - 1);
        }
        QVERIFY(fuzzyEqual(caps, capacities));
        QCOMPARE(log.lines, QStringList({"tanksChanged"}));
        // The rebuild also fits the built-in presets to the new number of tanks.
        QCOMPARE(f.presets.first().tankPercents.size(), names.size());

        // Capacity 0 or below: never written.
        LocalRoad local(f, XPlane12);
        RecordingSimBackend& sim = local.sim;
        f.loadFuel(100);
        for (int i = 0; i < f.tanks.size(); ++i) {
            // Written as a negation so that every capacity that is not positive is caught. The
            // write is recognised by its index in brackets, for instance "[0]".
            if (!(f.tanks.at(i).capacity > 0))
                QVERIFY(!sim.calls.join('\n').contains(QStringLiteral("[%1]").arg(f.tanks.at(i).simIndex)));
        }
    }

    void simConnectTanks()
    {
        TestEnv env;
        FuelManager f;
        SignalLog log(f);
        // Rows of capacity 0 are dropped, and the two that remain keep their row numbers, 0 and 6,
        // as simulator indices. At 25 percent they hold 25 and 50 gallons.
        f.setTanksFromSim(simConnectRows({{0, 100}, {6, 200}}, 25), 30000, 70000, 6.7);
        QCOMPARE(tankNames(f), QStringList({"Left Main", "Right Main"}));
        QCOMPARE(f.tanks.at(0).simIndex, 0);
        QCOMPARE(f.tanks.at(1).simIndex, 6);
        QCOMPARE(currents(f), QList<double>({25, 50}));
        QCOMPARE(f.emptyWeight, 30000.0);
        QCOMPARE(log.names(), QStringList({"tanksChanged", "weight"}));
        // The preset at index 2 is "__half", so it holds 50 once for each of the two tanks.
        QCOMPARE(f.presets.at(2).tankPercents, QList<int>({50, 50}));

        // Nothing of positive capacity: the list is still replaced and the signals still come.
        log.lines.clear();
        // No row is usable here, and the previous tanks must still go. buildTanksFromSim()
        // differs: it keeps the old list in that case.
        f.setTanksFromSim(simConnectRows({{3, 0}, {4, -5}, {5, NaN}}, 0), 30000, 0, 0);
        QVERIFY(f.tanks.isEmpty());
        QCOMPARE(log.names(), QStringList({"tanksChanged", "weight"}));
        // Even without any rows the empty weight is taken over.
        f.setTanksFromSim({}, 1000, 0, 0);
        QVERIFY(f.tanks.isEmpty());
        QCOMPARE(f.emptyWeight, 1000.0);
    }

    // Tanks: Left Main 100 gal and Right Main 200 gal from SimConnect, then a tank of capacity 0,
    // one the simulator numbers 11 and one without a number (written as its position, 4).
    void writes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");

        // Tank 11 lies beyond the nine simulator tanks and the empty one has capacity 0, so three
        // of the five are written. The unnumbered tank sits at position 4 and takes that slot:
        // half of 40 is 20 gallons.
        const QStringList msfs{"setData FUEL TANK LEFT MAIN QUANTITY 50 gallons",
                               "setData FUEL TANK RIGHT MAIN QUANTITY 100 gallons",
                               "setData FUEL TANK CENTER2 QUANTITY 20 gallons"};
        // Prepar3D's and FSX's level variables in their published unit (a fraction).
        const QStringList levels{"setData FUEL TANK LEFT MAIN LEVEL 0.5 Percent Over 100",
                                 "setData FUEL TANK RIGHT MAIN LEVEL 0.5 Percent Over 100",
                                 "setData FUEL TANK CENTER2 LEVEL 0.5 Percent Over 100"};
        // X-Plane's m_fuel is nine tanks weighed in kilograms (6.6 lb a gallon): 50, 100, 20 gal.
        const QStringList xplane{"setData sim/flightmodel/weight/m_fuel[0] 149.685",
                                 "setData sim/flightmodel/weight/m_fuel[6] 299.371",
                                 "setData sim/flightmodel/weight/m_fuel[4] 59.8742"};
        QTest::newRow("MSFS 2020") << int(MSFS2020) << msfs;
        QTest::newRow("MSFS 2024") << int(MSFS2024) << msfs;
        QTest::newRow("Prepar3D") << int(P3D) << levels;
        QTest::newRow("FSX") << int(FSX) << levels;
        QTest::newRow("X-Plane 11") << int(XPlane11) << xplane;
        QTest::newRow("X-Plane 12") << int(XPlane12) << xplane;
    }
    void writes()
    {
        QFETCH(int, type);
        QFETCH(QStringList, expected);
        TestEnv env;
        FuelManager f;
        f.setTanksFromSim(simConnectRows({{0, 100}, {6, 200}}, 0), 0, 0, 0);
        f.addTank(QStringLiteral("empty"), 0);
        // Appended directly, because the test needs a simulator index of its own choosing, which
        // addTank() as called here does not give.
        f.tanks.append(Tank{QStringLiteral("far"), 10, 0, 11});
        f.addTank(QStringLiteral("unnumbered"), 40);
        RecordingSimBackend sim{SimType(type)};
        SimOperationDispatcher simRoad;
        simRoad.setLocalBackend(&sim);
        f.dispatcher = &simRoad;
        f.loadFuel(50);
        QVERIFY(sim.calls.isEmpty());   // not connected
        sim.up = true;
        // The load made while disconnected is not queued: after the second one the writes appear
        // exactly once.
        f.loadFuel(50);
        QCOMPARE(sim.calls, expected);
        // Every tank is written again, changed or not.
        sim.calls.clear();
        f.loadTank(0, 50);
        QCOMPARE(sim.calls, expected);
    }

    // Through the real X-Plane back-end: a 100 gallon tank at 50 % leaves as 330 lb in kilograms.
    void xplaneDatagram()
    {
        TestEnv env;
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        XPlaneBackend xplane;
        QVERIFY(peer.bringUp(xplane, {{8, 90.0f}}));

        FuelManager f;
        SimOperationDispatcher xplaneRoad;
        xplaneRoad.setLocalBackend(&xplane);
        f.dispatcher = &xplaneRoad;
        // The ratio of 0 shifts the only tank to simulator index 1, so the path below shows that
        // this index is used and not the list position 0. 660 lb make 100 gallons.
        f.buildTanksFromSim(660, {0, 1});
        QCOMPARE(f.tanks.size(), 1);
        QCOMPARE(f.tanks.at(0).capacity, 100.0);
        // Drops what bringing up the link sent, so the single datagram counted below belongs to
        // this load.
        peer.clear();
        f.loadTank(0, 50);
        // The datagram travels through a socket and arrives later, so the test waits up to five
        // seconds for it.
        QTRY_COMPARE_WITH_TIMEOUT(peer.datagramsTagged("DREF").size(), 1, 5000);
        QByteArray path;
        float value = 0;
        QVERIFY(XPlanePeer::decodeDref(peer.datagramsTagged("DREF").first(), &path, &value));
        // 50 gallons at 6.6 lb are 330 lb, or about 149.685 kg. The comparison is in float,
        // because that is the precision the datagram carries.
        QCOMPARE(value, float(330 * 0.45359237));
        QCOMPARE(path, QByteArray("sim/flightmodel/weight/m_fuel[1]"));

        // The simulator's own report of that quantity gives 50 gallons again.
        f.tanks[0].current = 0;
        // Reports are in pounds and looked up by simulator index, so the second value belongs to
        // this tank: 330 / 6.6 = 50. The content was set to 0 before, so the old value cannot
        // satisfy the check.
        f.updateTankQuantities({0, 330});
        QCOMPARE(f.tanks.at(0).current, 50.0);
    }

    void reports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<int>("percent");

        // Tanks: 100 gal at simulator index 0, 200 gal at index 2, 0 gal at position 2 (index 2),
        // 300 gal in all; a report may say more than a tank holds.
        QTest::newRow("quantities") << "lbs" << QList<double>({66, 0, 1320}) << QList<double>({10, 200, 200}) << 136;
        // Tanks without a value in the report keep their content: 10 + 7 + 7 = 24 of 300 gallons,
        // which is 8 percent. In the full report the sum is 410, so 136 percent is reported
        // without clamping.
        QTest::newRow("short quantities") << "lbs" << QList<double>({66}) << QList<double>({10, 7, 7}) << 8;
        QTest::newRow("no quantities") << "lbs" << QList<double>() << QList<double>({7, 7, 7}) << 7;
        // A broken number is stored as it came and only the percentage is guarded: the total is no
        // longer finite, so 0 is reported.
        QTest::newRow("NaN quantity") << "lbs" << QList<double>({NaN}) << QList<double>({NaN, 7, 7}) << 0;
        QTest::newRow("infinite quantity") << "lbs" << QList<double>({Inf}) << QList<double>({Inf, 7, 7}) << 0;
        // A level needs a capacity to become gallons, so the tank of capacity 0 keeps its 7. 50 +
        // 50 + 7 = 107 of 300 gives 35.67, cut to 35.
        QTest::newRow("levels") << "percent" << QList<double>({50, 0, 25}) << QList<double>({50, 50, 7}) << 35;
        QTest::newRow("short levels") << "percent" << QList<double>({100}) << QList<double>({100, 7, 7}) << 38;
        QTest::newRow("no levels") << "percent" << QList<double>() << QList<double>({7, 7, 7}) << 7;
        QTest::newRow("NaN level") << "percent" << QList<double>({NaN}) << QList<double>({NaN, 7, 7}) << 0;
    }
    void reports()
    {
        QFETCH(QString, kind);
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, expected);
        QFETCH(int, percent);
        TestEnv env;
        FuelManager f;
        f.setTanks({Tank{"a", 100, 7, 0}, Tank{"b", 200, 7, 2}, Tank{"c", 0, 7, -1}});
        LocalRoad local(f, MSFS2020);
        RecordingSimBackend& sim = local.sim;
        SignalLog log(f);
        if (kind == QLatin1String("lbs"))
            f.updateTankQuantities(values);
        else
            f.updateTankLevels(values);
        const QList<double> got = currents(f);
        for (int i = 0; i < expected.size(); ++i) {
            // NaN is not equal to itself, so it needs a check of its own.
            if (std::isnan(expected.at(i)))
                QVERIFY(std::isnan(got.at(i)));
            else
                QCOMPARE(got.at(i), expected.at(i));
        }
        QCOMPARE(f.fuelPercent(), percent);
        QCOMPARE(log.names(), QStringList({"fuelLoaded", "weight"}));
        QVERIFY(log.lines.first().endsWith(QStringLiteral(" %1").arg(percent)));
        // A report from the simulator must not be written back to it, even with the link up.
        QVERIFY(sim.calls.isEmpty());
    }

    void wholePercent_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("percent");
        // Fractions are cut towards zero, so 33.9 becomes 33 and -0.9 becomes 0, not -1.
        QTest::newRow("fraction") << 33.9 << 33;
        QTest::newRow("negative fraction") << -0.9 << 0;
        QTest::newRow("NaN") << NaN << 0;
        QTest::newRow("infinity") << Inf << 0;
        QTest::newRow("minus infinity") << -Inf << 0;
        // Values beyond int stop at its limits, since converting such a double directly is
        // undefined in C++. Infinities are treated like NaN and give 0.
        QTest::newRow("huge") << 1e300 << std::numeric_limits<int>::max();
        QTest::newRow("huge negative") << -1e300 << std::numeric_limits<int>::min();
    }
    void wholePercent()
    {
        QFETCH(double, value);
        QFETCH(int, percent);
        QCOMPARE(FuelManager::wholePercent(value), percent);
    }

    void agentFuel_data()
    {
        QTest::addColumn<QList<double>>("capacities");
        QTest::addColumn<QList<double>>("contents");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QJsonArray>("tanks");

        // The tank of capacity 0 is left out of the command, and the others keep their positions 0
        // and 2. All remaining tanks are listed although only one was loaded.
        QTest::newRow("one tank loaded")
            << QList<double>({100, 0, 200}) << QList<double>({0, 3, 0}) << "tank"
            << QJsonArray({QJsonObject{{"index", 0}, {"gallons", 50}, {"percent", 50}},
                           QJsonObject{{"index", 2}, {"gallons", 0}, {"percent", 0}}});
        // The agent receives the exact percentage: 100 of 300 gallons stay 33.33 and are not cut
        // to 33 as in the manager's own report.
        QTest::newRow("percent with its fraction")
            << QList<double>({100, 300}) << QList<double>({0, 100}) << "tank"
            << QJsonArray({QJsonObject{{"index", 0}, {"gallons", 50}, {"percent", 50}},
                           QJsonObject{{"index", 1}, {"gallons", 100}, {"percent", 100.0 / 300.0 * 100.0}}});
        QTest::newRow("every tank") << QList<double>({100, 200}) << QList<double>({0, 0}) << "all"
                                    << QJsonArray({QJsonObject{{"index", 0}, {"gallons", 30}, {"percent", 30}},
                                                   QJsonObject{{"index", 1}, {"gallons", 60}, {"percent", 30}}});
        // With no tanks a command still goes out, with an empty list.
        QTest::newRow("no tanks") << QList<double>() << QList<double>() << "all" << QJsonArray();
    }
    void agentFuel()
    {
        QFETCH(QList<double>, capacities);
        QFETCH(QList<double>, contents);
        QFETCH(QString, operation);
        QFETCH(QJsonArray, tanks);
        TargetedAgent target;
        // The pointer has to be checked before anything is sent to the agent or read from it.
        QVERIFY(target.agent);
        FuelManager f;
        f.dispatcher = &target.dispatcher;
        RecordingSimBackend sim(MSFS2020);
        sim.up = true;
        // A connected local simulator is present as well, so the empty call list below proves that
        // the target decides where fuel goes.
        target.dispatcher.setLocalBackend(&sim);
        f.setTanks(tanksOf(capacities));
        // The contents are set directly and not by loading, so no command is sent for them and the
        // later drain finds just one.
        for (int i = 0; i < contents.size(); ++i)
            f.tanks[i].current = contents.at(i);
        if (operation == QLatin1String("tank"))
            f.loadTank(0, 50);
        else
            f.loadFuel(30);
        const QList<QJsonObject> sent = target.drain();
        const QJsonObject expected{{"type", "command"}, {"action", "set_fuel"}, {"tanks", tanks}};
        QCOMPARE(sent, QList<QJsonObject>({expected}));
        QVERIFY(sim.calls.isEmpty());

        // Payload stays local while the agent is the target.
        f.loadPayloadStation(0, 100);
        // The five default stations go to the local simulator as five separate writes.
        QCOMPARE(sim.calls.size(), 5);
        QVERIFY(target.drain().isEmpty());
    }

    void payloadTotal_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<double>>("expected");
        // The five default maxima added up. The first station's share of 12000 is 3000 * 12000 /
        // 24300, about 1481.48 kg.
        const double sum = 24300;
        QTest::newRow("12000 by the maxima")
            << 12000.0
            << QList<double>({3000 * 12000 / sum, 5000 * 12000 / sum, 8000 * 12000 / sum, 8000 * 12000 / sum,
                              300 * 12000 / sum});
        QTest::newRow("30000 fills") << 30000.0 << QList<double>({3000, 5000, 8000, 8000, 300});
        QTest::newRow("-100 empties") << -100.0 << QList<double>({0, 0, 0, 0, 0});
        QTest::newRow("NaN empties") << NaN << QList<double>({0, 0, 0, 0, 0});
        // An infinite payload fills the stations to their maxima, whereas infinite gallons empty
        // the tanks; NaN empties in both cases.
        QTest::newRow("infinity fills") << Inf << QList<double>({3000, 5000, 8000, 8000, 300});
    }
    void payloadTotal()
    {
        QFETCH(double, total);
        QFETCH(QList<double>, expected);
        TestEnv env;
        FuelManager f;
        LocalRoad local(f, MSFS2020);
        RecordingSimBackend& sim = local.sim;
        SignalLog log(f);
        f.loadPayloadTotal(total);
        QVERIFY(fuzzyEqual(stationWeights(f), expected));
        QCOMPARE(log.names(), QStringList({"payloadChanged", "weight"}));
        // This simulator type takes payload station by station, so each of the five is written,
        // including those set to 0.
        QCOMPARE(sim.calls.size(), 5);
        double sum = 0;
        for (double w : expected)
            sum += w;
        QVERIFY(std::abs(f.totalPayloadWeight() - sum) < 1e-6);
    }

    void payloadUnchanged_data()
    {
        QTest::addColumn<QList<double>>("maxima");
        // The index doubles as a selector: -1 calls loadPayloadTotal(), and -2 stands for the
        // station index -1, which would otherwise clash with it.
        QTest::addColumn<int>("index");
        QTest::newRow("no stations, total") << QList<double>() << -1;
        QTest::newRow("station index past the end") << QList<double>({100, 100}) << 2;
        QTest::newRow("station index -1") << QList<double>({100, 100}) << -2;
    }
    void payloadUnchanged()
    {
        QFETCH(QList<double>, maxima);
        QFETCH(int, index);
        TestEnv env;
        FuelManager f;
        QList<Station> stations;
        // 5 kg in each station make an unwanted reset to 0 visible.
        for (double m : maxima)
            stations << Station{QString(), m, 5};
        f.setPayloadStations(stations);
        LocalRoad local(f, MSFS2020);
        RecordingSimBackend& sim = local.sim;
        SignalLog log(f);
        if (index == -1)
            f.loadPayloadTotal(1000);
        else
            f.loadPayloadStation(index == -2 ? -1 : index, 50);
        QCOMPARE(stationWeights(f), QList<double>(maxima.size(), 5.0));
        QVERIFY(log.lines.isEmpty());
        QVERIFY(sim.calls.isEmpty());
    }

    void payloadStation_data()
    {
        QTest::addColumn<double>("maxKg");
        QTest::addColumn<double>("kg");
        QTest::addColumn<double>("stored");
        QTest::newRow("cockpit 500 stores 300") << 300.0 << 500.0 << 300.0;
        QTest::newRow("below 0") << 300.0 << -5.0 << 0.0;
        QTest::newRow("NaN") << 300.0 << NaN << 0.0;
        // A maximum of 0 means that it is unknown, so there is no upper limit to clamp to. The
        // lower limit of 0 still holds.
        QTest::newRow("unknown maximum keeps the weight") << 0.0 << 500.0 << 500.0;
        QTest::newRow("unknown maximum, below 0") << 0.0 << -5.0 << 0.0;
        // With no maximum to fall back on, infinity is stored as 0. With a known maximum a total
        // of infinity fills the stations.
        QTest::newRow("unknown maximum, infinite") << 0.0 << Inf << 0.0;
    }
    void payloadStation()
    {
        QFETCH(double, maxKg);
        QFETCH(double, kg);
        QFETCH(double, stored);
        TestEnv env;
        FuelManager f;
        // Station 4 is the default "Cockpit". Its maximum is changed directly, so no signal
        // precedes the log.
        f.stations[4].maxKg = maxKg;
        SignalLog log(f);
        f.loadPayloadStation(4, kg);
        QCOMPARE(f.stations.at(4).currentKg, stored);
        QCOMPARE(f.stations.at(4).name, QStringLiteral("Cockpit"));
        QCOMPARE(log.names(), QStringList({"payloadChanged", "weight"}));
    }

    void payloadWrites_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("stations");
        QTest::addColumn<QStringList>("expected");
        // X-Plane publishes one payload weight, no stations: the sum goes there.
        const QStringList xplane{"setData sim/flightmodel/weight/m_fixed 12000"};
        // Station numbers start at 1 in the variable name, and 1000 kg are 2204.62 lb. The list
        // ends at 20, so of 25 stations the last five are held in memory but not written.
        QStringList simConnect;
        for (int i = 1; i <= 20; ++i)
            simConnect << QStringLiteral("setData PAYLOAD STATION WEIGHT:%1 2204.62 pounds").arg(i);
        QTest::newRow("X-Plane, 12 stations") << int(XPlane12) << 12 << xplane;
        QTest::newRow("MSFS, 25 stations") << int(MSFS2024) << 25 << simConnect;
        QTest::newRow("MSFS, first station") << int(MSFS2020) << 1 << simConnect.mid(0, 1);
        QTest::newRow("X-Plane 11, first station") << int(XPlane11) << 1
                                                   << QStringList{"setData sim/flightmodel/weight/m_fixed 1000"};
        // FSX's list spells the unit with a capital.
        QTest::newRow("FSX, 3 stations") << int(FSX) << 3
                                         << simConnect.mid(0, 3).replaceInStrings(QStringLiteral(" pounds"),
                                                                                  QStringLiteral(" Pounds"));
    }
    void payloadWrites()
    {
        QFETCH(int, type);
        QFETCH(int, stations);
        QFETCH(QStringList, expected);
        TestEnv env;
        FuelManager f;
        f.setPayloadStations(stationsOf(stations, 5000));
        RecordingSimBackend sim{SimType(type)};
        SimOperationDispatcher simRoad;
        simRoad.setLocalBackend(&sim);
        f.dispatcher = &simRoad;
        // All maxima are equal, so a total of 1000 for each station gives exactly 1000 kg apiece.
        f.loadPayloadTotal(1000.0 * stations);
        QVERIFY(sim.calls.isEmpty());   // not connected
        sim.up = true;
        f.loadPayloadTotal(1000.0 * stations);
        QCOMPARE(sim.calls, expected);
    }

    // The SimConnect handler's records: unnamed tanks and stations, weights in kilograms.
    void simConnectConfig_data()
    {
        QTest::addColumn<int>("stationCount");
        QTest::addColumn<int>("stations");
        // The simulator may report more stations than the nine weights the handler passes on; the
        // surplus is dropped, and a negative count is taken as none.
        QTest::newRow("12 stations give 9") << 12 << 9;
        QTest::newRow("3 stations") << 3 << 3;
        QTest::newRow("no stations") << 0 << 0;
        QTest::newRow("negative count") << -4 << 0;
    }
    void simConnectConfig()
    {
        QFETCH(int, stationCount);
        QFETCH(int, stations);
        TestEnv env;
        FuelManager f;
        SignalLog log(f);
        QList<double> capacities(9, 0.0);
        capacities[0] = 100;
        capacities[6] = 100;
        QList<double> levels(9, 40.0);
        QList<double> weights;
        // Distinct weights of 100 to 900 lb show that each station receives its own value.
        for (int i = 0; i < 9; ++i)
            weights << 100.0 * (i + 1);
        // Weights arrive in pounds and are stored in kilograms: 1000 lb of empty weight become
        // about 453.59 kg. Levels are percentages, so 40 of a 100 gallon tank gives 40 gallons.
        FuelBackendLink::applySimConnectConfig(&f, capacities, levels, 1000, 2000, 6.7, stationCount, weights);
        QCOMPARE(tankNames(f), QStringList({"Left Main", "Right Main"}));
        QCOMPARE(currents(f), QList<double>({40, 40}));
        QCOMPARE(f.emptyWeight, 1000 * 0.45359237);
        QCOMPARE(f.stations.size(), stations);
        for (int i = 0; i < stations; ++i) {
            QCOMPARE(f.stations.at(i).name, QString());
            QCOMPARE(f.stations.at(i).maxKg, 0.0);
            QCOMPARE(f.stations.at(i).currentKg, 100.0 * (i + 1) * 0.45359237);
        }
        // The tanks are taken over first and the stations second, and each part ends with its own
        // weight summary.
        QCOMPARE(log.names(), QStringList({"tanksChanged", "weight", "payloadChanged", "weight"}));
    }

    // After a SimConnect configuration the stations' maxima are unknown: a user preset writes
    // back what it saved.
    void presetAfterSimConnectConfig()
    {
        TestEnv env;
        FuelManager f;
        // Saved while the default maxima of 3000 and 5000 kg apply, and with no tanks, so the
        // preset stores five payload weights and no tank percentages.
        f.loadPayloadStation(0, 1500);
        f.loadPayloadStation(1, 250);
        f.saveUserPreset(QStringLiteral("cargo"));
        // Leaves three stations whose maximum is 0, that is unknown, and nine tanks of 10 gallons.
        FuelBackendLink::applySimConnectConfig(&f, QList<double>(9, 10.0), QList<double>(9, 0.0), 0, 0, 0, 3,
                                               QList<double>(9, 0.0));
        LocalRoad local(f, MSFS2020);
        RecordingSimBackend& sim = local.sim;
        f.applyPreset(QStringLiteral("cargo"));
        // The preset holds five weights for three stations; the last two are ignored. Clamping to
        // the maximum of 0 would have lost the 1500 and 250.
        QCOMPARE(stationWeights(f), QList<double>({1500, 250, 0}));
        // The first nine calls are the tanks, which a preset writes before the stations. 1500 kg
        // are 3306.93 lb.
        QCOMPARE(sim.calls.mid(9), QStringList({"setData PAYLOAD STATION WEIGHT:1 3306.93 pounds",
                                               "setData PAYLOAD STATION WEIGHT:2 551.156 pounds",
                                               "setData PAYLOAD STATION WEIGHT:3 0 pounds"}));
        // Without maxima a total is shared evenly, so the payload control works on these
        // simulators too, station by station.
        sim.calls.clear();
        QVERIFY(f.loadPayloadTotal(900));
        QCOMPARE(stationWeights(f), QList<double>({300, 300, 300}));
        QCOMPARE(sim.calls, QStringList({"setData PAYLOAD STATION WEIGHT:1 661.387 pounds",
                                         "setData PAYLOAD STATION WEIGHT:2 661.387 pounds",
                                         "setData PAYLOAD STATION WEIGHT:3 661.387 pounds"}));
    }

    // X-Plane 12's stations through the back-end link: the slots up to the last one with a
    // maximum are the aircraft's stations, and a total spread by their maxima goes out station
    // by station; an aircraft without any (after one with stations) gets the program's stations
    // back, whose sum goes out as one weight.
    void xplaneStations_data()
    {
        QTest::addColumn<QList<double>>("maxima");
        QTest::addColumn<QList<double>>("kept");
        QTest::addColumn<QStringList>("writes");
        const auto station = [](int slot, double kg) {
            return QStringLiteral("setData sim/flightmodel/weight/m_stations[%1] %2").arg(slot).arg(kg);
        };
        // The maxima add up to 1000, so a total of 500 fills each station to half.
        QTest::newRow("first slots") << QList<double>{100, 300, 600, 0, 0, 0, 0, 0, 0} << QList<double>{100, 300, 600}
                                     << QStringList{station(0, 50), station(1, 150), station(2, 300)};
        // An empty slot between two used ones stays in the list with maximum 0. Removing it would
        // move the 600 kg station to slot 1 and send its weight to the wrong place.
        QTest::newRow("an empty slot between") << QList<double>{400, 0, 600, 0, 0, 0, 0, 0, 0}
                                               << QList<double>{400, 0, 600}
                                               << QStringList{station(0, 200), station(1, 0), station(2, 300)};
        // Broken maxima are stored as 0 and keep their slots. The whole total therefore falls to
        // slot 3, the only one with a usable maximum.
        QTest::newRow("broken maxima") << QList<double>{NaN, -5, Inf, 1000, 0, 0, 0, 0, 0} << QList<double>{0, 0, 0, 1000}
                                       << QStringList{station(0, 0), station(1, 0), station(2, 0), station(3, 500)};
        // Only nine slots are kept, so the tenth maximum of 700 takes no part in the sharing and
        // slot 8 gets all 500.
        QTest::newRow("beyond nine slots") << QList<double>{0, 0, 0, 0, 0, 0, 0, 0, 500, 700}
                                           << QList<double>{0, 0, 0, 0, 0, 0, 0, 0, 500}
                                           << QStringList{station(0, 0), station(1, 0), station(2, 0), station(3, 0),
                                                          station(4, 0), station(5, 0), station(6, 0), station(7, 0),
                                                          station(8, 500)};
        QTest::newRow("no stations") << QList<double>(9, 0.0) << QList<double>{3000, 5000, 8000, 8000, 300}
                                     << QStringList{"setData sim/flightmodel/weight/m_fixed 500"};
    }
    void xplaneStations()
    {
        QFETCH(QList<double>, maxima);
        QFETCH(QList<double>, kept);
        QFETCH(QStringList, writes);
        TestEnv env;
        FuelManager f;
        LocalRoad local(f, XPlane12);
        RecordingSimBackend& sim = local.sim;
        // Connects the back-end's reports to the manager. The emits below take effect before they
        // return, so the stations can be read straight afterwards.
        FuelBackendLink::attach(&sim, &f, nullptr);
        // Another aircraft's stations first.
        Q_EMIT sim.payloadStationsChanged({700, 0, 0, 0, 0, 0, 0, 0, 0});
        // Confirms that the first report replaced the default stations; otherwise the row without
        // stations could pass without anything having been restored.
        QVERIFY(f.payloadStationsFromSim());
        Q_EMIT sim.payloadStationsChanged(maxima);
        QList<double> maximaKept;
        for (const Station& s : f.stations)
            maximaKept << s.maxKg;
        QCOMPARE(maximaKept, kept);
        QVERIFY(f.loadPayloadTotal(500));
        // The list holds only the writes of this load, so taking over the stations must not have
        // written anything itself.
        QCOMPARE(sim.calls, writes);
        QVERIFY(std::abs(f.totalPayloadWeight() - 500) < 1e-9);
    }

    // The same maxima again (the link handed over again, or back after a silence) keep the weights
    // loaded; other maxima are another aircraft, whose stations start empty.
    void xplaneStationsAgain()
    {
        TestEnv env;
        FuelManager f;
        RecordingSimBackend sim(XPlane12);
        FuelBackendLink::attach(&sim, &f, nullptr);
        const QList<double> maxima{100, 300, 600, 0, 0, 0, 0, 0, 0};
        Q_EMIT sim.payloadStationsChanged(maxima);
        // No dispatcher is set here, so the weights of 50, 150 and 300 exist only in the manager.
        f.loadPayloadTotal(500);
        // Created after the first report and the load, so it counts only what the later reports
        // cause.
        QSignalSpy changed(&f, &FuelManager::payloadChanged);
        Q_EMIT sim.payloadStationsChanged(maxima);
        QCOMPARE(stationWeights(f), QList<double>({50, 150, 300}));
        QCOMPARE(changed.size(), 0);
        // A single differing maximum, 700 instead of 600, is enough to count as another aircraft.
        Q_EMIT sim.payloadStationsChanged({100, 300, 700, 0, 0, 0, 0, 0, 0});
        QCOMPARE(stationWeights(f), QList<double>({0, 0, 0}));
        QCOMPARE(changed.size(), 1);
    }

    // Maxima that are unknown (0) or broken (below 0) take no share by them: an unknown set is
    // shared evenly, and a station whose maximum is broken gets nothing beside known ones.
    void payloadTotalWithoutMaxima_data()
    {
        QTest::addColumn<QList<double>>("maxima");
        QTest::addColumn<QList<double>>("expected");
        // Without any known maximum 1000 is halved, and no upper limit cuts the 500.
        QTest::newRow("maxima sum to 0") << QList<double>({0, 0}) << QList<double>({500, 500});
        // The known station takes its full 100 and is capped there. The other 900 are not moved to
        // the broken station, so less than the requested total is loaded.
        QTest::newRow("one maximum below 0") << QList<double>({100, -200}) << QList<double>({100, 0});
    }
    void payloadTotalWithoutMaxima()
    {
        QFETCH(QList<double>, maxima);
        QFETCH(QList<double>, expected);
        TestEnv env;
        FuelManager f;
        QList<Station> stations;
        for (double m : maxima)
            stations << Station{QString(), m, 5};
        f.setPayloadStations(stations);
        f.loadPayloadTotal(1000);
        QCOMPARE(stationWeights(f), expected);
    }

    void builtInPresets()
    {
        TestEnv env;
        FuelManager f;
        f.setTanks(tanksOf({100}));
        f.saveUserPreset(QStringLiteral("mine"));
        // 1980 lb are 300 gallons, and with three ratios of 1 each tank gets all of them: ratios
        // are shares of the total but need not add up to 1.
        f.buildTanksFromSim(1980, {1, 1, 1});
        // A rebuild replaces the built-in presets at the front and keeps the user's behind them.
        QCOMPARE(presetNames(f), QStringList({"__full", "__3/4", "__half", "__1/4", "__min", "mine"}));
        const QList<int> percents{100, 75, 50, 25, 10};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(f.presets.at(i).tankPercents, QList<int>(3, percents.at(i)));
            QVERIFY(f.presets.at(i).payloadKg.isEmpty());
        }
        f.setTanksFromSim(simConnectRows({{0, 10}}, 0), 0, 0, 0);
        // Still five plus one: a second rebuild must not pile up further built-in presets.
        QCOMPARE(presetNames(f).size(), 6);
        QCOMPARE(f.presets.at(0).tankPercents, QList<int>({100}));
        QCOMPARE(f.presets.last().name, QStringLiteral("mine"));

        // A built-in preset fills the tanks and leaves the stations, and writes fuel only.
        f.buildTanksFromSim(1980, {1, 1, 1});
        f.loadPayloadStation(2, 700);
        LocalRoad local(f, MSFS2020);
        RecordingSimBackend& sim = local.sim;
        f.applyPreset(QStringLiteral("__3/4"));
        // 75 percent of 300 gallons.
        QCOMPARE(currents(f), QList<double>({225, 225, 225}));
        QCOMPARE(stationWeights(f), QList<double>({0, 0, 700, 0, 0}));
        QCOMPARE(sim.calls.size(), 3);

        // Deleting a built-in one lasts until the next rebuild and leaves no trace in the file.
        f.deleteUserPreset(QStringLiteral("__full"));
        QCOMPARE(presetNames(f).first(), QStringLiteral("__3/4"));
        // Read through a separate QSettings object, so the check is on the stored file and not on
        // the manager's memory.
        QSettings file(env.appPath(QStringLiteral("FuelPresets.ini")), QSettings::IniFormat);
        QCOMPARE(file.value("preset_names").toStringList(), QStringList({"mine"}));
        QVERIFY(!file.childGroups().contains(QStringLiteral("__full")));
        // Any rebuild of the tanks brings the deleted built-in preset back to first place.
        f.buildTanksFromSim(1980, {1});
        QCOMPARE(presetNames(f).first(), QStringLiteral("__full"));
    }

    void applySignals()
    {
        TestEnv env;
        FuelManager f;
        f.setTanks(tanksOf({100, 100}));
        // Two presets may share a name when added this way. Applying it takes the first: 50 + 20 =
        // 70 of 200 gallons, or 35 percent.
        f.addPreset({QStringLiteral("p"), {50, 20}, {10}});
        f.addPreset({QStringLiteral("p"), {90, 90}, {90}});
        SignalLog log(f);
        f.applyPreset(QStringLiteral("p"));
        // presetApplied comes before the payload signal. A listener that needs the final station
        // weights should rely on payloadChanged.
        QCOMPARE(log.names(), QStringList({"fuelLoaded", "presetApplied", "weight", "payloadChanged"}));
        QCOMPARE(log.lines.at(0), QStringLiteral("fuelLoaded 70 35"));
        QCOMPARE(log.lines.at(1), QStringLiteral("presetApplied p"));
        QCOMPARE(currents(f), QList<double>({50, 20}));
        QCOMPARE(f.stations.at(0).currentKg, 10.0);

        log.lines.clear();
        f.applyPreset(QStringLiteral("none"));
        f.applyPreset(QStringLiteral("P"));
        // An unknown name and one that differs only in case change nothing, so there is no signal
        // at all.
        QVERIFY(log.lines.isEmpty());
    }

    void applyByPosition_data()
    {
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QList<double>>("payload");
        QTest::addColumn<QList<double>>("tanks");
        QTest::addColumn<QList<double>>("stations");

        // A preset is matched to tanks by position. Those it has no value for keep their 7
        // gallons, and in the next row the surplus values are ignored.
        QTest::newRow("three onto five") << QList<int>({10, 20, 30}) << QList<double>()
                                         << QList<double>({10, 20, 30, 7, 7}) << QList<double>({0, 0, 0, 0, 0});
        QTest::newRow("five onto three") << QList<int>({10, 20, 30, 40, 50}) << QList<double>()
                                         << QList<double>({10, 20, 30}) << QList<double>({0, 0, 0, 0, 0});
        // Payload is clamped as in a direct load: 5000 stops at the maximum of 3000, while -3 and
        // NaN give 0.
        QTest::newRow("payload above the maximum")
            << QList<int>() << QList<double>({5000, -3, NaN}) << QList<double>({7, 7, 7, 7, 7})
            << QList<double>({3000, 0, 0, 0, 0});
        QTest::newRow("percents outside 0 to 100")
            << QList<int>({250, -20}) << QList<double>() << QList<double>({100, 0, 7}) << QList<double>({0, 0, 0, 0, 0});
    }
    void applyByPosition()
    {
        QFETCH(QList<int>, percents);
        QFETCH(QList<double>, payload);
        QFETCH(QList<double>, tanks);
        QFETCH(QList<double>, stations);
        TestEnv env;
        FuelManager f;
        // The expected list also sets the number of tanks. Each holds 100 gallons, so percentages
        // and gallons are the same number.
        QList<Tank> list = tanksOf(QList<double>(tanks.size(), 100.0));
        for (Tank& t : list)
            t.current = 7;
        f.setTanks(list);
        f.addPreset({QStringLiteral("p"), percents, payload});
        f.applyPreset(QStringLiteral("p"));
        QCOMPARE(currents(f), tanks);
        QCOMPARE(stationWeights(f), stations);
    }

    void saveAndRestart()
    {
        TestEnv env;
        {
            FuelManager f;
            // One tank for each awkward percentage: 33.9 is cut to 33, capacity 0 and content NaN
            // both give 0, and 1 gallon in a capacity of 1e-300 exceeds int and stops at its
            // maximum.
            f.setTanks({Tank{"a", 100, 33.9, -1}, Tank{"b", 0, 5, -1}, Tank{"c", 10, NaN, -1}, Tank{"d", 1e-300, 1, -1}});
            f.loadPayloadStation(0, 12.34);
            f.saveUserPreset(QStringLiteral("first"));
            f.saveUserPreset(QStringLiteral("second"));
            // Saving under an existing name replaces that preset and moves it to the end, so the
            // order becomes second, first.
            f.saveUserPreset(QStringLiteral("first"));
            QCOMPARE(presetNames(f).mid(5), QStringList({"second", "first"}));
            QCOMPARE(preset(f, "first")->tankPercents, QList<int>({33, 0, 0, std::numeric_limits<int>::max()}));
        }
        {
            QSettings file(env.appPath(QStringLiteral("FuelPresets.ini")), QSettings::IniFormat);
            QCOMPARE(file.value("preset_names").toStringList(), QStringList({"second", "first"}));
            QCOMPARE(file.value("first/tank_percents").toString(), QStringLiteral("33,0,0,2147483647"));
            // Payload is stored with one decimal, so 12.34 becomes 12.3. After a restart the
            // preset holds the rounded weight.
            QCOMPARE(file.value("first/payload_kg").toString(), QStringLiteral("12.3,0.0,0.0,0.0,0.0"));
        }
        {
            FuelManager f;
            QCOMPARE(presetNames(f).mid(5), QStringList({"second", "first"}));
            QCOMPARE(preset(f, "first")->payloadKg, QList<double>({12.3, 0, 0, 0, 0}));
            f.deleteUserPreset(QStringLiteral("second"));
            // Deleting a name that does not exist leaves the other presets alone.
            f.deleteUserPreset(QStringLiteral("never saved"));
            QCOMPARE(presetNames(f).mid(5), QStringList({"first"}));
        }
        FuelManager f;
        QCOMPARE(presetNames(f).mid(5), QStringList({"first"}));
        QSettings file(env.appPath(QStringLiteral("FuelPresets.ini")), QSettings::IniFormat);
        // Taking the name off the list is not enough; the group with its values has to be gone as
        // well.
        QVERIFY(!file.childGroups().contains(QStringLiteral("second")));
    }

    // Names the INI file reads as levels or escapes.
    void presetNamesRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        // QSettings treats "/" as a separator between groups, so such a name produces nested
        // groups while the name list keeps the original spelling.
        QTest::newRow("slash") << "A320/neo" << true;
        QTest::newRow("backslash") << "C:\\fuel" << true;
        QTest::newRow("equals") << "a=b" << true;
        QTest::newRow("comma") << "long, heavy" << true;
        QTest::newRow("Chinese") << "满油" << true;
        // Names with the built-in prefix can be saved in memory but do not come back after a
        // restart. The filter works on saving: a "__" name already in the file is read.
        QTest::newRow("leading __") << "__mine" << false;
        // A name made only of separators leaves no group name over, so only its entry in the list
        // survives.
        QTest::newRow("only separators") << "/\\/" << true;
    }
    void presetNamesRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(bool, listed);
        TestEnv env;
        {
            FuelManager f;
            f.setTanks(tanksOf({100, 100}));
            f.loadTank(1, 40);
            f.saveUserPreset(name);
            QCOMPARE(f.presets.last().name, name);
        }
        FuelManager f;
        // Points into this manager's list, so it must not be used any more after the deletion
        // below.
        const FuelManager::FuelPreset* p = preset(f, name);
        QCOMPARE(p != nullptr, listed);
        if (!listed)
            return;
        if (name == QLatin1String("/\\/")) {
            // No group of its own: the name comes back without its lists.
            QVERIFY(p->tankPercents.isEmpty());
        } else {
            QCOMPARE(p->tankPercents, QList<int>({0, 40}));
            QCOMPARE(p->payloadKg, QList<double>(5, 0.0));
        }
        f.deleteUserPreset(name);
        FuelManager after;
        QVERIFY(!preset(after, name));
        // Deleting the only user preset empties the file's list but leaves the file itself in
        // place.
        QVERIFY(QFile::exists(env.appPath(QStringLiteral("FuelPresets.ini"))));
    }

    // A name's group holds the groups of names that continue it after "/"; deleting the shorter
    // name keeps the longer one's values, whichever was saved first.
    void deleteKeepsNestedPreset_data()
    {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("kept");
        // Removing a QSettings group also removes the groups inside it. Deleting "a" must
        // therefore spare the values of "a/b", which the file stores below it.
        QTest::newRow("outer saved last") << QStringList{"a/b", "a"} << "a" << "a/b";
        QTest::newRow("outer saved first") << QStringList{"a", "a/b"} << "a" << "a/b";
        QTest::newRow("two levels down") << QStringList{"a/b/c", "a"} << "a" << "a/b/c";
        QTest::newRow("backslash level") << QStringList{"a\\b", "a"} << "a" << "a\\b";
        QTest::newRow("inner deleted") << QStringList{"a", "a/b"} << "a/b" << "a";
    }
    void deleteKeepsNestedPreset()
    {
        QFETCH(QStringList, saved);
        QFETCH(QString, deleted);
        QFETCH(QString, kept);
        TestEnv env;
        {
            FuelManager f;
            f.setTanks(tanksOf({100, 100}));
            // The saved lists are 60, 0 for the tanks and five zeros for the payload, so lost
            // values would come back as empty lists.
            f.loadTank(0, 60);
            for (const QString& name : saved)
                f.saveUserPreset(name);
            f.deleteUserPreset(deleted);
        }
        FuelManager after;
        QCOMPARE(presetNames(after).mid(5), QStringList{kept});
        QCOMPARE(preset(after, kept)->tankPercents, QList<int>({60, 0}));
        QCOMPARE(preset(after, kept)->payloadKg, QList<double>(5, 0.0));
    }

    void presetFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QList<double>>("payload");

        // QSettings splits an unquoted value with commas into a list. Empty fields are skipped and
        // unreadable ones become 0: "50,,abc" gives 50, 0 and "1.5,x,,nan" gives 1.5, 0, 0.
        QTest::newRow("unquoted commas") << QByteArray("[General]\npreset_names=p\n[p]\ntank_percents=50,,abc\n"
                                                       "payload_kg=1.5,x,,nan\n")
                                         << QStringList({"p"}) << QList<int>({50, 0}) << QList<double>({1.5, 0, 0});
        // In quotes the value arrives as one string and the manager has to split it itself, with
        // the same result.
        QTest::newRow("quoted") << QByteArray("[General]\npreset_names=p\n[p]\ntank_percents=\"50,,abc\"\n"
                                              "payload_kg=\"2.25,inf\"\n")
                                << QStringList({"p"}) << QList<int>({50, 0}) << QList<double>({2.25, 0});
        // A number too large for int becomes 0. The -7 is kept on reading, since percentages are
        // clamped only when the preset is applied.
        QTest::newRow("out of the int range") << QByteArray("[General]\npreset_names=p\n[p]\ntank_percents=99999999999,-7\n")
                                              << QStringList({"p"}) << QList<int>({0, -7}) << QList<double>();
        // A listed name without a group is still a preset, with empty lists.
        QTest::newRow("missing group") << QByteArray("[General]\npreset_names=p, q\n[q]\ntank_percents=1\n")
                                       << QStringList({"p", "q"}) << QList<int>() << QList<double>();
        QTest::newRow("duplicates and __ kept") << QByteArray("[General]\npreset_names=p, p, __x\n")
                                                << QStringList({"p", "p", "__x"}) << QList<int>() << QList<double>();
        // A group that the name list does not mention is not loaded.
        QTest::newRow("no names") << QByteArray("[p]\ntank_percents=1\n") << QStringList() << QList<int>()
                                  << QList<double>();
        // The size is passed explicitly because the content starts with a zero byte, which would
        // end a plain C string at once.
        QTest::newRow("not an INI file") << QByteArray("\x00\xff[[[=\n\x01=\"", 11) << QStringList() << QList<int>()
                                         << QList<double>();
        QTest::newRow("empty file") << QByteArray() << QStringList() << QList<int>() << QList<double>();
    }
    void presetFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, percents);
        QFETCH(QList<double>, payload);
        TestEnv env;
        // The file has to be in place before the manager is constructed, because that is when it
        // is read.
        TestEnv::writeFile(env.appPath(QStringLiteral("FuelPresets.ini")), content);
        FuelManager f;
        QCOMPARE(presetNames(f).mid(5), names);
        // Without user presets there is no index 5 to look at.
        if (names.isEmpty())
            return;
        QCOMPARE(f.presets.at(5).tankPercents, percents);
        QCOMPARE(f.presets.at(5).payloadKg, payload);
    }

    void missingFolder()
    {
        // The application directory lies under a regular file: nothing can be read or written.
        TestEnv env;
        const QString file = TestEnv::writeFile(env.appPath(QStringLiteral("plain")), "x");
        // Set before the manager is constructed, so both its reading and its saving meet the
        // unusable directory.
        platform::setApplicationDirectoryOverride(file);
        FuelManager f;
        QCOMPARE(presetNames(f).size(), 5);
        f.saveUserPreset(QStringLiteral("kept in memory"));
        f.deleteUserPreset(QStringLiteral("nothing"));
        // The five built-in presets plus the saved one: the list in memory works even though
        // nothing can be stored, and deleting an unknown name takes nothing away.
        QCOMPARE(presetNames(f).size(), 6);
    }
};

// Only a QCoreApplication is created; the loopback sockets used here need Qt's event loop but no
// display.
QTEST_GUILESS_MAIN(tst_FuelManager)
#include "tst_fuelmanager.moc"
