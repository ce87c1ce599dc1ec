/*
 * Drives the fuel, payload and weight controls of the aircraft page through their widgets and
 * compares what reaches a simulator or agent, and what the labels then say. Most tests build a
 * Rig, which joins a page, a fuel manager and, where wanted, a dispatcher to a scripted simulator
 * peer or an agent station. A test then moves a slider, presses a button or emits a manager
 * signal, and reads labels by object name or the traffic through received(). That call empties the
 * recorded traffic, so two calls in one test split it into before and after. Data functions supply
 * the rows for the slot of the same name.
 */
#include "pages/aircrafttab.h"
#include "services/fuelbackendlink.h"
#include "services/fuelmanager.h"
#include "sim/simconnectbackend.h"
#include "sim/simoperationdispatcher.h"
#include "sim/xplanebackend.h"
#include "support/agentstation.h"
#include "support/fakesimconnect.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

// Upper bound in milliseconds for the waits below. They poll and return as soon as their condition
// holds, so a passing run does not spend it.
constexpr int Timeout = 5000;

using Tank = FuelManager::TankInfo;

// Finds a descendant by type and object name. A missing widget ends the whole run through
// qFatal(), which prints the name, so callers can use the result without a null check. The name
// has to match the one the page gives the widget, so renaming a control there means changing it
// here too.
template<typename T>
T* child(const QObject& parent, const QString& name)
{
    T* widget = parent.findChild<T*>(name);
    if (!widget)
        qFatal("no widget %s", qPrintable(name));
    return widget;
}

// The text of the label with this object name, read from the widget itself, so the tests compare
// what the user would see rather than the manager's numbers.
QString text(const AircraftTab& page, const char* name)
{
    return child<QLabel>(page, QLatin1String(name))->text();
}

// A widget handed to deleteLater() stays a child of its parent until its DeferredDelete event is
// delivered. These tests do not go back to the event loop in between, so findChildren() would
// still count such rows and labels. The null receiver delivers the event for every object that has
// one pending.
void dropDiscarded()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lists the box from top to bottom. The display role gives the names the user reads; Qt::UserRole
// gives the names the presets are stored under, which differ for built-in ones: "half" is shown
// for "__half".
QStringList entries(const QComboBox* box, int role = Qt::DisplayRole)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemData(i, role).toString();
    return out;
}

// Exposes how many connections each fuel signal has.
class CountedFuelManager : public FuelManager
{
public:
    // QObject::receivers() is protected, hence the subclass. SIGNAL() turns the signature into a
    // string that is looked up at run time, so these three lines still compile after a signal's
    // parameters change and have to be updated by hand.
    int fuelLoadedReceivers() const { return receivers(SIGNAL(fuelLoaded(double, int))); }
    int weightReceivers() const { return receivers(SIGNAL(weightSummaryChanged(double, double, double))); }
    int tanksReceivers() const { return receivers(SIGNAL(tanksChanged())); }
};

// What stands behind the fuel group: a local simulator, an agent, both (a student chosen while this
// computer runs X-Plane), or nothing.
enum class Sim { None, XPlane, Msfs, AgentXPlane, AgentMsfs, XPlaneWithAgent };

// A page with a fuel manager whose back-end is X-Plane on a loopback peer (answering the given
// internal version, or none), a SimConnect back-end over the scripted SimConnect, an agent through
// the dispatcher, or nothing connected.
struct Rig
{
    // Builds the chosen setting up to a working connection and leaves the outcome in `up`, which
    // tests verify before anything else. With Sim::None the page gets the fuel manager but no
    // dispatcher at all. With Sim::XPlaneWithAgent both the X-Plane branch and the agent branch
    // run.
    explicit Rig(Sim sim, int xplaneVersion = 0)
        : kind(sim)
    {
        page.setFuelManager(&fuel);
        up = true;
        if (sim == Sim::XPlane || sim == Sim::XPlaneWithAgent) {
            xplane = std::make_unique<XPlaneBackend>();
            // Set before bringUp(), so the peer already has its version to tell when the back-end
            // connects.
            peer.setVersion(xplaneVersion);
            up = peer.bringUp(*xplane, {{8, 90.0f}});
            dispatcher.setLocalBackend(xplane.get());
            page.setDispatcher(&dispatcher);
        } else if (sim == Sim::Msfs) {
            simConnect = std::make_unique<SimConnectBackend>();
            // A short interval lets the back-end pick up the scripted messages quickly, which
            // keeps the wait below brief.
            simConnect->setDispatchInterval(5);
            up = simConnect->connect();
            fake.queueOpen("Microsoft Flight Simulator", 11);
            // connect() returning true is not yet a finished connection: the queued open message
            // still has to be dispatched, which needs a running event loop. When connect() has
            // failed, the wait is skipped instead of using up the timeout.
            up = up && QTest::qWaitFor([this] { return simConnect->isConnected(); }, Timeout);
            dispatcher.setLocalBackend(simConnect.get());
            page.setDispatcher(&dispatcher);
        }
        if (sim == Sim::AgentXPlane || sim == Sim::AgentMsfs || sim == Sim::XPlaneWithAgent) {
            station = std::make_unique<AgentStation>();
            // Only Sim::AgentXPlane gets an X-Plane agent. With Sim::XPlaneWithAgent the agent is
            // an MSFS one, so this computer and the student run different simulators and their
            // traffic can be told apart.
            agent = station->addAgent(QStringLiteral("A1"), sim == Sim::AgentXPlane ? "xplane12" : "msfs");
            dispatcher.setBridgeServer(station->server());
            dispatcher.setTarget(QStringLiteral("A1"));
            // Comes after the target is set, so the page meets a dispatcher that already points at
            // the agent. For Sim::XPlaneWithAgent this is the second call with the same
            // dispatcher.
            page.setDispatcher(&dispatcher);
            up = up && station->isRunning() && agent;
        }
        // Connecting leaves calls and datagrams of its own. Dropping them here means the first
        // received() reports what the test did, not the setup.
        fake.clearCalls();
        peer.clear();
    }

    // Every write and event the simulator got, as "<name> <value>", in order.
    QStringList received()
    {
        QStringList out;
        if (xplane) {
            // A marker written last tells that every earlier datagram has arrived.
            xplane->setData(QStringLiteral("marker"), 0);
            const bool arrived = QTest::qWaitFor(
                [this] { return !peer.datagrams().isEmpty() && peer.datagrams().last().data.contains("marker"); }, Timeout);
            // The returned text matches no expected list, so a lost connection shows up as a
            // failed comparison instead of passing as "nothing was sent".
            if (!arrived)
                return {QStringLiteral("no marker")};
            for (const XPlanePeer::Datagram& d : peer.datagrams()) {
                QByteArray path;
                float value = 0;
                // The marker is left out of the result, and datagrams that are neither a value
                // write nor a command are passed over. For a command, mid(5) steps over the four
                // letters and the byte that follows them.
                if (XPlanePeer::decodeDref(d.data, &path, &value) && path != "marker")
                    out << QStringLiteral("%1 %2").arg(QString::fromLatin1(path)).arg(double(value));
                else if (d.data.startsWith("CMND"))
                    out << QStringLiteral("command %1").arg(QString::fromLatin1(d.data.mid(5)));
            }
            // Each call consumes what it reports, so the next one starts empty and shows only
            // later writes.
            peer.clear();
        }
        // Tested by kind because the fake SimConnect is a plain member that exists in every rig,
        // whereas the X-Plane back-end and the agent are pointers that are null when unused.
        if (kind == Sim::Msfs) {
            // Writes and events carry numeric ids, so this table, filled from the mapping calls on
            // the way through the list, turns them back into names. It is local and starts empty
            // on each call: an id resolves only if its mapping was recorded since the calls were
            // last cleared, and before the write that uses it.
            QHash<quint32, QByteArray> names;
            for (const FakeSimConnect::Call& c : fake.calls()) {
                if (c.function == "AddToDataDefinition" || c.function == "MapClientEventToSimEvent")
                    names.insert(c.args.at(0).toUInt(), c.args.at(1).toByteArray());
                else if (c.function == "SetDataOnSimObject")
                    out << QStringLiteral("%1 %2").arg(QString::fromLatin1(names.value(c.args.at(0).toUInt())))
                               .arg(qFromLittleEndian<double>(c.data.constData()));
                else if (c.function == "TransmitClientEvent")
                    out << QStringLiteral("%1 %2").arg(QString::fromLatin1(names.value(c.args.at(1).toUInt())))
                               .arg(c.args.at(2).toUInt());
            }
            fake.clearCalls();
        }
        if (agent) {
            // Value writes and events become "<name> <value>" like those of a local simulator, so
            // one expected list can serve both, as the two X-Plane rows of freeze_data() do. Any
            // other command is listed by its action alone, for example "set_fuel", without its
            // arguments.
            for (const QJsonObject& command : AgentStation::drain(dispatcher, agent)) {
                const QString action = command.value(QStringLiteral("action")).toString();
                if (action == QLatin1String("set_data"))
                    out << QStringLiteral("%1 %2").arg(command.value("dataRef").toString()).arg(command.value("value").toDouble());
                else if (action == QLatin1String("transmit_event"))
                    out << QStringLiteral("%1 %2").arg(command.value("eventId").toString()).arg(command.value("data").toInt());
                else
                    out << action;
            }
        }
        return out;
    }

    // Two tanks of 100 gallons with the built-in presets for them, shown by the page.
    void twoTanks()
    {
        // The fields are name, capacity, current amount and index. The presets are rebuilt after
        // the tanks are set because they hold one percentage per tank; the manager is then given
        // to the page again so that it shows both.
        fuel.setTanks({Tank{"Left Main", 100, 0, 0}, Tank{"Right Main", 100, 0, 1}});
        fuel.rebuildDefaultPresets();
        page.setFuelManager(&fuel);
    }

    // The preset stored under `name`, chosen in the page's box and applied with its button.
    void applyPreset(const QString& name)
    {
        // findData() searches Qt::UserRole by default, so `name` is the stored name, such as
        // "__half", and not the shown "half". An unknown name gives -1 and leaves the box without
        // a selection.
        auto* box = page.findChild<QComboBox*>(QStringLiteral("presetBox"));
        box->setCurrentIndex(box->findData(name));
        page.findChild<QPushButton*>(QStringLiteral("applyPresetButton"))->click();
    }

    // Declaration order matters, since members are destroyed in reverse. The page goes first,
    // while the fuel manager and dispatcher it points to still exist; the dispatcher goes before
    // the back-ends and the station it was given; the test environment goes last. `agent` is not
    // owned here: it comes from the station.
    Sim kind;
    TestEnv env;
    FakeSimConnect fake;
    XPlanePeer peer;
    std::unique_ptr<XPlaneBackend> xplane;
    std::unique_ptr<SimConnectBackend> simConnect;
    std::unique_ptr<AgentStation> station;
    TlsAgentClient* agent = nullptr;
    SimOperationDispatcher dispatcher;
    CountedFuelManager fuel;
    AircraftTab page;
    bool up = false;
};

} // namespace

// Each private slot is one test that builds its own page, so no widget or manager state passes
// from one to the next. Out of a `_data` slot come the rows, and the matching test runs once per
// row with a new Rig each time.
class tst_AircraftTabFuel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A page with neither fuel manager nor dispatcher has to build and stay usable. Unknown
    // amounts show as "--", while the uniform slider, which is an input, shows its starting
    // position of 50%.
    void controlsAfterBuild()
    {
        TestEnv env;
        AircraftTab page;
        QCOMPARE(text(page, "fuelTotalLabel"), QStringLiteral("总计: --"));
        QCOMPARE(text(page, "tankWaitingLabel"), QStringLiteral("等待模拟器连接..."));
        QCOMPARE(text(page, "uniformLabel"), QStringLiteral("50%"));
        // No payload read or loaded yet: unknown, not 0 and not the slider's position.
        QCOMPARE(text(page, "payloadLabel"), QStringLiteral("--"));
        QCOMPARE(text(page, "zfwLabel"), QStringLiteral("ZFW: -- kg"));
        QCOMPARE(text(page, "grossWeightLabel"), QStringLiteral("总重: -- kg"));
        QCOMPARE(child<QPushButton>(page, QStringLiteral("savePresetButton"))->text(), QStringLiteral("保存"));
        QCOMPARE(child<QComboBox>(page, QStringLiteral("presetBox"))->count(), 0);
        // Without a fuel manager the sliders only move their labels.
        child<QSlider>(page, QStringLiteral("uniformSlider"))->setValue(20);
        QCOMPARE(text(page, "uniformLabel"), QStringLiteral("20%"));
        // Pressing the button without a manager loads nothing, so the label must not take over the
        // slider's position as if a payload were known.
        child<QPushButton>(page, QStringLiteral("loadPayloadButton"))->click();
        QCOMPARE(text(page, "payloadLabel"), QStringLiteral("--"));
    }

    // Built-in presets show without their marker and are applied under their full name; a user
    // preset from the presets file is listed as it is.
    void presets()
    {
        Rig rig(Sim::None);
        {
            // The inner block ends the QSettings object, whose destructor writes pending changes
            // to disk. rig.fuel was built before this file was written, so a second manager is
            // created after the block and given to the page in its place.
            QSettings file(rig.env.appPath(QStringLiteral("FuelPresets.ini")), QSettings::IniFormat);
            file.setValue(QStringLiteral("preset_names"), QStringList{"ferry"});
            file.setValue(QStringLiteral("ferry/tank_percents"), QStringLiteral("80,80"));
        }
        CountedFuelManager fuel;
        // Built-in presets carry one percentage per tank known when they were made.
        fuel.setTanks({Tank{"Left Main", 100, 0, 0}, Tank{"Right Main", 100, 0, 1}});
        fuel.rebuildDefaultPresets();
        rig.page.setFuelManager(&fuel);
        auto* box = child<QComboBox>(rig.page, QStringLiteral("presetBox"));
        // Built-in presets come first in the order they were made, followed by the user's own. The
        // two lists have to agree position by position, since the shown text and the stored name
        // belong to the same entry.
        QCOMPARE(entries(box), (QStringList{"full", "3/4", "half", "1/4", "min", "ferry"}));
        QCOMPARE(entries(box, Qt::UserRole), (QStringList{"__full", "__3/4", "__half", "__1/4", "__min", "ferry"}));

        QSignalSpy applied(&fuel, &FuelManager::presetApplied);
        // Entry 2 is "__half": half of each 100-gallon tank is 50, which makes 100 of 200 gallons,
        // or 50%, in the total.
        box->setCurrentIndex(2);
        child<QPushButton>(rig.page, QStringLiteral("applyPresetButton"))->click();
        QCOMPARE(applied.count(), 1);
        QCOMPARE(applied.first().first().toString(), QStringLiteral("__half"));
        QCOMPARE(fuel.tanks.at(1).current, 50.0);
        QCOMPARE(text(rig.page, "fuelTotalLabel"), QStringLiteral("总计: 100.0 gal (50%)"));
    }

    // Saves and deletes refill the box through setFuelManager; the signals stay connected once.
    void savesAndDeletes()
    {
        Rig rig(Sim::None);
        ScriptedPrompts prompts;
        // Answers are used up one per prompt. The empty one counts as cancelling, and the fourth
        // save finds none left and is cancelled as well, so four prompts add just two presets.
        prompts.textAnswers = {"mine", "", "other"};
        auto* box = child<QComboBox>(rig.page, QStringLiteral("presetBox"));
        auto* save = child<QPushButton>(rig.page, QStringLiteral("savePresetButton"));
        auto* remove = child<QPushButton>(rig.page, QStringLiteral("deletePresetButton"));
        save->click();
        save->click(); // cancelled
        save->click();
        save->click(); // unscripted: cancelled
        QCOMPARE(prompts.asked.size(), 4);
        QCOMPARE(prompts.asked.first().kind, QStringLiteral("text"));
        QCOMPARE(prompts.asked.first().title, QStringLiteral("保存预设"));
        QCOMPARE(prompts.asked.first().text, QStringLiteral("名称:"));
        QCOMPARE(entries(box), (QStringList{"full", "3/4", "half", "1/4", "min", "mine", "other"}));

        // Entry 5 is "mine", the first one after the five built-in presets. Once it is gone, entry
        // 0 is still "full", so the second delete removes that.
        box->setCurrentIndex(5);
        remove->click();
        box->setCurrentIndex(0);
        remove->click(); // a built-in one goes too
        QCOMPARE(entries(box), (QStringList{"3/4", "half", "1/4", "min", "other"}));

        // Two saves and two deletes have refilled the box by now. If setFuelManager() connected
        // again without dropping the earlier connection, these counts would be above 1 and one
        // load would update the page several times.
        QCOMPARE(rig.fuel.fuelLoadedReceivers(), 1);
        QCOMPARE(rig.fuel.weightReceivers(), 1);
        QCOMPARE(rig.fuel.tanksReceivers(), 1);
        rig.fuel.setTanks({Tank{"Center", 200, 0, 0}});
        // A quarter of the single 200-gallon tank is 50 gallons. The label following this load
        // shows that the one remaining connection still works.
        rig.fuel.loadFuel(25);
        QCOMPARE(text(rig.page, "fuelTotalLabel"), QStringLiteral("总计: 50.0 gal (25%)"));

        // With an empty box, delete does nothing.
        rig.fuel.presets.clear();
        // The presets were cleared directly in the manager's container, so the page is made to
        // read them again before the empty box is checked.
        rig.page.setFuelManager(&rig.fuel);
        QCOMPARE(box->count(), 0);
        remove->click();
        QCOMPARE(rig.fuel.presets.size(), 0);
    }

    // A numbered name such as "Tank 3" stays as it is and gets its colon; a known position is
    // translated; a digit at the end, as in "External2", is kept behind the translated word.
    void tankNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("simulator number") << "Tank 3" << "Tank 3:";
        QTest::newRow("left main") << "Left Main" << "左主油箱:";
        QTest::newRow("right tip") << "Right Tip" << "右翼尖油箱:";
        QTest::newRow("external 2") << "External2" << "外部油箱2:";
    }
    void tankNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Rig rig(Sim::None);
        rig.fuel.setTanks({Tank{name, 100, 40, 0}});
        // Emitted by hand so that the page rebuilds its rows from the tanks just set; the tests
        // below do the same.
        Q_EMIT rig.fuel.tanksChanged();
        QCOMPARE(text(rig.page, "tankName0"), shown);
    }

    // Rebuilding with no tanks has to replace the waiting label, not add another. Five rebuilds
    // would make a leftover obvious, and the discarded labels are flushed first so that only live
    // ones are counted.
    void waitingLabelOnlyOnce()
    {
        Rig rig(Sim::None);
        for (int i = 0; i < 5; ++i)
            rig.page.rebuildTankUI();
        dropDiscarded();
        QCOMPARE(rig.page.findChildren<QLabel*>(QStringLiteral("tankWaitingLabel")).size(), 1);
        QCOMPARE(rig.page.findChildren<QSlider*>().size(), 2); // uniform and payload
    }

    // Going from three tanks to two must leave no row of the old set behind. Four sliders are
    // expected: two for the tanks, plus uniform and payload.
    void secondConfigurationReplacesRows()
    {
        Rig rig(Sim::None);
        rig.fuel.setTanks({Tank{"Left Main", 100, 0, 0}, Tank{"Center", 300, 0, 1}, Tank{"Right Main", 100, 0, 2}});
        Q_EMIT rig.fuel.tanksChanged();
        rig.fuel.setTanks({Tank{"Tank 1", 50, 0, 0}, Tank{"Tank 2", 80, 0, 1}});
        Q_EMIT rig.fuel.tanksChanged();
        dropDiscarded();
        QCOMPARE(rig.page.findChildren<QSlider*>().size(), 4);
        QVERIFY(rig.page.findChildren<QLabel*>(QStringLiteral("tankWaitingLabel")).isEmpty());
        QCOMPARE(text(rig.page, "tankName1"), QStringLiteral("Tank 2:"));

        // Moving one tank's slider loads that tank alone: 40% of 80 gallons is 32, and tank 0
        // stays empty. Overall that is 32 of 130 gallons, 24.6%, which the uniform slider checked
        // below shows as 24, cut off and not rounded.
        child<QSlider>(rig.page, QStringLiteral("tankSlider1"))->setValue(40);
        QCOMPARE(rig.fuel.tanks.at(1).current, 32.0);
        QCOMPARE(rig.fuel.tanks.at(0).current, 0.0);
        QCOMPARE(text(rig.page, "tankPercent1"), QStringLiteral("40%"));
        // The uniform slider follows the overall percentage without loading again.
        QCOMPARE(child<QSlider>(rig.page, QStringLiteral("uniformSlider"))->value(), 24);
    }

    // Zero is a real request and not "no value": the slider has to empty the tank and stay at 0.
    // The second tank has no capacity, so its percentage cannot come from dividing by it.
    void uniformSliderToZero()
    {
        Rig rig(Sim::None);
        rig.fuel.setTanks({Tank{"Left Main", 100, 60, 0}, Tank{"Empty", 0, 0, 1}});
        Q_EMIT rig.fuel.tanksChanged();
        // Created after the rows are built, so it counts the load caused by the slider alone.
        // Exactly one means the page's own update of the slider afterwards does not start another
        // load.
        QSignalSpy loaded(&rig.fuel, &FuelManager::fuelLoaded);
        auto* uniform = child<QSlider>(rig.page, QStringLiteral("uniformSlider"));
        uniform->setValue(0);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(uniform->value(), 0);
        QCOMPARE(text(rig.page, "uniformLabel"), QStringLiteral("0%"));
        QCOMPARE(rig.fuel.tanks.at(0).current, 0.0);
        // A tank that holds nothing shows 0 %.
        rig.fuel.loadFuel(70);
        QCOMPARE(text(rig.page, "tankPercent0"), QStringLiteral("70%"));
        QCOMPARE(text(rig.page, "tankPercent1"), QStringLiteral("0%"));
        QCOMPARE(child<QSlider>(rig.page, QStringLiteral("tankSlider0"))->value(), 70);
    }

    void weightLabels()
    {
        Rig rig(Sim::None);
        rig.fuel.setTanks({Tank{"Center", 100, 0, 0}});
        // With the default empty weight of 42000 kg, 1000 kg of payload gives a ZFW of 43000 kg,
        // and 304 kg of fuel on top gives 43304 kg in total.
        rig.fuel.loadPayloadTotal(1000);
        rig.fuel.loadFuel(100);
        // 100 gal × 3.78541 × 0.804 = 304.35 kg.
        QCOMPARE(text(rig.page, "fuelWeightLabel"), QStringLiteral("燃油: 304 kg"));
        QCOMPARE(text(rig.page, "emptyWeightLabel"), QStringLiteral("空重: 42000 kg"));
        QCOMPARE(text(rig.page, "zfwLabel"), QStringLiteral("ZFW: 43000 kg"));
        QCOMPARE(text(rig.page, "grossWeightLabel"), QStringLiteral("总重: 43304 kg"));

        // applyProfile() emits no weight signal, as profiles() checks, so the signal is emitted by
        // hand. Its arguments are ZFW, gross weight and fuel weight in that order, and they are
        // shown as given: 1500 is not worked out from the 760 kg empty weight, which is read from
        // the manager.
        rig.page.applyProfile(2);
        Q_EMIT rig.fuel.weightSummaryChanged(1500, 1800, 300);
        QCOMPARE(text(rig.page, "emptyWeightLabel"), QStringLiteral("空重: 760 kg"));
        QCOMPARE(text(rig.page, "zfwLabel"), QStringLiteral("ZFW: 1500 kg"));
        QCOMPARE(text(rig.page, "grossWeightLabel"), QStringLiteral("总重: 1800 kg"));
        QCOMPARE(text(rig.page, "fuelWeightLabel"), QStringLiteral("燃油: 300 kg"));
    }

    // Indexes outside the four known profiles, on either side, fall back to the default empty
    // weight instead of leaving the previous one or reading past the list.
    void profiles_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("emptyWeight");
        QTest::newRow("B737-800") << 0 << 41400.0;
        QTest::newRow("C172") << 2 << 760.0;
        QTest::newRow("B777-300ER") << 3 << 160000.0;
        QTest::newRow("past the end") << 4 << FuelManager::DefaultEmptyWeightKg;
        QTest::newRow("negative") << -1 << FuelManager::DefaultEmptyWeightKg;
    }
    void profiles()
    {
        QFETCH(int, index);
        QFETCH(double, emptyWeight);
        Rig rig(Sim::None);
        QSignalSpy weights(&rig.fuel, &FuelManager::weightSummaryChanged);
        rig.page.applyProfile(index);
        QCOMPARE(rig.fuel.emptyWeight, emptyWeight);
        QCOMPARE(weights.count(), 0);

        // The same through a selector whose entry 0 stands for no profile.
        rig.fuel.emptyWeight = FuelManager::DefaultEmptyWeightKg;
        QComboBox selector;
        selector.addItem(QStringLiteral("--"));
        // The four profiles are appended behind the entry already there, giving five. Selector
        // entry n therefore stands for profile n - 1: entry 3 is profile 2, the C172.
        rig.page.initProfiles(&selector);
        QCOMPARE(selector.count(), 5);
        QCOMPARE(selector.itemText(3), QStringLiteral("C172 Skyhawk"));
        // The shift by one carries the edge rows along: -1 selects entry 0, "no profile", and 4
        // asks for entry 5, which is past the last one. Both must end at the default weight.
        selector.setCurrentIndex(index + 1);
        QCOMPARE(rig.fuel.emptyWeight, emptyWeight);
    }

    // Choosing a profile before a fuel manager is set has to be harmless, and must not create a
    // manager either.
    void profileWithoutFuelManager()
    {
        TestEnv env;
        AircraftTab page;
        page.applyProfile(2); // nothing to change, nothing to crash
        QCOMPARE(page.fuelManager(), nullptr);
    }

    void payload_data()
    {
        QTest::addColumn<int>("sim");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("label");
        QTest::newRow("X-Plane") << int(Sim::XPlane) << QStringList{"sim/flightmodel/weight/m_fixed 10000"}
                                 << "50% (10000 kg)";
        // MSFS publishes no single payload weight: the weight goes station by station, in pounds,
        // shared by the stations' maxima.
        QTest::newRow("MSFS") << int(Sim::Msfs)
                              << QStringList{"PAYLOAD STATION WEIGHT:1 2721.76", "PAYLOAD STATION WEIGHT:2 4536.26",
                                             "PAYLOAD STATION WEIGHT:3 7258.02", "PAYLOAD STATION WEIGHT:4 7258.02",
                                             "PAYLOAD STATION WEIGHT:5 272.176"}
                              << "50% (10000 kg)";
        // Nothing loaded and nothing read: the payload is unknown.
        QTest::newRow("agent only") << int(Sim::AgentMsfs) << QStringList() << "--";
        QTest::newRow("nothing connected") << int(Sim::None) << QStringList() << "--";
    }
    // The slider is left at its starting 50%, which is 10000 kg of a 20000 kg full scale. For MSFS
    // the five station weights add up to about 22046.2 lb, the same 10000 kg. An agent gets no
    // payload command, so with an agent alone nothing is sent and the label stays unknown.
    void payload()
    {
        QFETCH(int, sim);
        QFETCH(QStringList, sent);
        QFETCH(QString, label);
        Rig rig{Sim(sim)};
        QVERIFY(rig.up);
        child<QPushButton>(rig.page, QStringLiteral("loadPayloadButton"))->click();
        QCOMPARE(rig.received(), sent);
        QCOMPARE(text(rig.page, "payloadLabel"), label);
    }

    // The payload belongs to the fuel manager: a fuel preset applied after a payload change writes
    // fuel only (never the manager's own zero), and the control keeps showing the payload.
    void presetKeepsPayload()
    {
        Rig rig(Sim::XPlane);
        QVERIFY(rig.up);
        rig.twoTanks();
        // 30% of the 20000 kg full scale is 6000 kg.
        child<QSlider>(rig.page, QStringLiteral("payloadSlider"))->setValue(30);
        child<QPushButton>(rig.page, QStringLiteral("loadPayloadButton"))->click();
        QCOMPARE(rig.received(), QStringList{"sim/flightmodel/weight/m_fixed 6000"});
        QCOMPARE(text(rig.page, "payloadLabel"), QStringLiteral("30% (6000 kg)"));

        rig.applyPreset(QStringLiteral("__half"));
        // The received() call above already took the payload write, so any m_fixed line in this
        // list would come from the preset. One m_fuel line is expected for each of the two tanks.
        const QStringList sent = rig.received();
        QCOMPARE(sent.filter(QStringLiteral("sim/flightmodel/weight/m_fuel[")).size(), 2);
        QCOMPARE(sent.filter(QStringLiteral("sim/flightmodel/weight/m_fixed")), QStringList());
        QCOMPARE(text(rig.page, "payloadLabel"), QStringLiteral("30% (6000 kg)"));
        QCOMPARE(child<QSlider>(rig.page, QStringLiteral("payloadSlider"))->value(), 30);
    }

    // X-Plane 12 takes the payload station by station where the aircraft has stations (the maxima
    // it publishes), spread by their maxima and summing to the payload shown, never as one weight;
    // an X-Plane 12 aircraft without stations and X-Plane 11 take it as one weight. A fuel preset
    // applied afterwards writes fuel only, and the payload shown stays.
    void xplanePayload_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QList<double>>("maxima");
        QTest::addColumn<QStringList>("payload");
        // The maxima add up to 20000 kg, so the 10000 kg loaded is half of each: 1000, 3000, 0 and
        // 6000. Station 2 has no capacity but lies before the last usable station, so it is
        // written as 0; the empty ones after station 3 get no write.
        QTest::newRow("12 with stations")
            << 120105 << QList<double>{2000, 6000, 0, 12000, 0, 0, 0, 0, 0}
            << QStringList{"sim/flightmodel/weight/m_stations[0] 1000", "sim/flightmodel/weight/m_stations[1] 3000",
                           "sim/flightmodel/weight/m_stations[2] 0", "sim/flightmodel/weight/m_stations[3] 6000"};
        QTest::newRow("12 without stations")
            << 120105 << QList<double>(9, 0.0) << QStringList{"sim/flightmodel/weight/m_fixed 10000"};
        QTest::newRow("11") << 115501 << QList<double>() << QStringList{"sim/flightmodel/weight/m_fixed 10000"};
    }
    void xplanePayload()
    {
        QFETCH(int, version);
        QFETCH(QList<double>, maxima);
        QFETCH(QStringList, payload);
        Rig rig(Sim::XPlane, version);
        QVERIFY(rig.up);
        // The rig gives the back-end to the dispatcher only. This link joins it to the fuel
        // manager, so that what the simulator reports about payload can reach the manager.
        FuelBackendLink::attach(rig.xplane.get(), &rig.fuel, nullptr);
        rig.twoTanks();
        // The index under which the back-end subscribed to a station's maximum, or -1 if it has
        // not asked for it. An X-Plane 11 connection is expected not to ask.
        const auto index = [&rig](int station) {
            return rig.peer.subscribedIndex(QByteArray("sim/aircraft/weight/acf_m_station_max[")
                                            + QByteArray::number(station) + ']');
        };
        if (maxima.isEmpty()) {
            QCOMPARE(index(0), -1);
        } else {
            // The simulator answers the maxima it was asked for.
            QTRY_VERIFY_WITH_TIMEOUT(index(8) >= 0, Timeout);
            QList<XPlanePeer::Record> records;
            // Replies name a value by its subscription index and not by its path, so each record
            // looks up the index the back-end chose. Waiting for station 8, the last of the nine,
            // comes first because an index of -1 would be useless here.
            for (int station = 0; station < maxima.size(); ++station)
                records.append({quint32(index(station)), float(maxima.at(station))});
            // Set up before the reply goes out so the announcement cannot be missed. Nine records
            // in one reply must give one announcement, also when every maximum is 0. Loading
            // before it arrives would use whatever was known earlier.
            QSignalSpy announced(rig.xplane.get(), &ISimBackend::payloadStationsChanged);
            rig.peer.sendReply(records);
            QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, Timeout);
        }

        child<QSlider>(rig.page, QStringLiteral("payloadSlider"))->setValue(50);
        child<QPushButton>(rig.page, QStringLiteral("loadPayloadButton"))->click();
        QCOMPARE(rig.received(), payload);
        QCOMPARE(text(rig.page, "payloadLabel"), QStringLiteral("50% (10000 kg)"));
        // Adds up the expected lines themselves, taking the number behind the space, so that a row
        // whose shares do not make 10000 kg is caught.
        double sum = 0;
        for (const QString& line : payload)
            sum += line.section(QLatin1Char(' '), 1).toDouble();
        QCOMPARE(sum, 10000.0);

        rig.applyPreset(QStringLiteral("__half"));
        const QStringList sent = rig.received();
        QCOMPARE(sent.filter(QStringLiteral("sim/flightmodel/weight/m_fuel[")).size(), 2);
        QStringList payloadSent = sent.filter(QStringLiteral("sim/flightmodel/weight/m_stations["));
        payloadSent += sent.filter(QStringLiteral("sim/flightmodel/weight/m_fixed"));
        QCOMPARE(payloadSent, QStringList());
        QCOMPARE(text(rig.page, "payloadLabel"), QStringLiteral("50% (10000 kg)"));
    }

    // A fresh connection to an aircraft that carries 300 kg: the page shows that payload as the
    // simulator reports it, and a fuel preset applied without touching the payload writes the
    // tanks only, never a payload of 0 (X-Plane 11 and 12 keep one weight; 12 with stations
    // weighs each). On the aircraft whose stations hold 380 kg at most, that is the slider's full
    // scale: half of it is 190 kg spread over the stations by their maxima.
    void payloadReadBeforeWritten_data()
    {
        // The percentage is rounded here: 300 of 20000 kg is 1.5% and shows as 2%, and 300 of 380
        // kg is 78.9% and shows as 79%. In the last row half of 380 kg is 190 kg, shared by the
        // maxima 100, 180 and 100 as 50, 90 and 50.
        QTest::addColumn<int>("version");
        QTest::addColumn<QList<double>>("maxima");
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("half");
        QTest::newRow("11") << 115501 << QList<double>() << QList<double>() << "2% (300 kg)"
                            << QStringList{"sim/flightmodel/weight/m_fixed 10000"};
        QTest::newRow("12 without stations") << 120105 << QList<double>(9, 0.0) << QList<double>(9, 0.0)
                                             << "2% (300 kg)" << QStringList{"sim/flightmodel/weight/m_fixed 10000"};
        QTest::newRow("12, stations of 380 kg")
            << 120105 << QList<double>{100, 180, 100, 0, 0, 0, 0, 0, 0} << QList<double>{100, 180, 20, 0, 0, 0, 0, 0, 0}
            << "79% (300 kg)"
            << QStringList{"sim/flightmodel/weight/m_stations[0] 50", "sim/flightmodel/weight/m_stations[1] 90",
                           "sim/flightmodel/weight/m_stations[2] 50"};
    }
    void payloadReadBeforeWritten()
    {
        QFETCH(int, version);
        QFETCH(QList<double>, maxima);
        QFETCH(QList<double>, weights);
        QFETCH(QString, shown);
        QFETCH(QStringList, half);
        Rig rig(Sim::XPlane, version);
        QVERIFY(rig.up);
        FuelBackendLink::attach(rig.xplane.get(), &rig.fuel, nullptr);
        rig.twoTanks();
        const auto index = [&rig](const QByteArray& path) { return rig.peer.subscribedIndex(path); };
        const QByteArray fixed("sim/flightmodel/weight/m_fixed");
        QTRY_VERIFY_WITH_TIMEOUT(index(fixed) >= 0, Timeout);
        QList<XPlanePeer::Record> records{{quint32(index(fixed)), 300.0f}};
        if (!maxima.isEmpty()) {
            const auto slot = [](const char* name, int station) {
                return QByteArray(name) + '[' + QByteArray::number(station) + ']';
            };
            // Station 8 of the weights is the last value needed; the records below use the indexes
            // of all nine maxima and weights.
            QTRY_VERIFY_WITH_TIMEOUT(index(slot("sim/flightmodel/weight/m_stations", 8)) >= 0, Timeout);
            for (int station = 0; station < 9; ++station) {
                records.append({quint32(index(slot("sim/aircraft/weight/acf_m_station_max", station))),
                                float(maxima.at(station))});
                records.append({quint32(index(slot("sim/flightmodel/weight/m_stations", station))),
                                float(weights.at(station))});
            }
        }
        // Maxima and weights travel in the same reply, so the final label rests on both: the
        // weights give 300 kg and the maxima the 380 kg scale. The label changes once the reply is
        // processed, hence the wait that follows.
        rig.peer.sendReply(records);
        QTRY_COMPARE_WITH_TIMEOUT(text(rig.page, "payloadLabel"), shown, Timeout);

        // The preset has to come before the payload slider is touched, because the point is that a
        // payload merely read from the simulator is not written back.
        rig.applyPreset(QStringLiteral("__half"));
        const QStringList sent = rig.received();
        QCOMPARE(sent.filter(QStringLiteral("sim/flightmodel/weight/m_fuel[")).size(), 2);
        QCOMPARE(sent.filter(QStringLiteral("sim/flightmodel/weight/m_fixed")), QStringList());
        QCOMPARE(sent.filter(QStringLiteral("sim/flightmodel/weight/m_stations")), QStringList());
        QCOMPARE(text(rig.page, "payloadLabel"), shown);

        // After the preset, a deliberate load does write, using the scale learned from the
        // simulator: one weight where there are no stations, otherwise a share for each.
        child<QSlider>(rig.page, QStringLiteral("payloadSlider"))->setValue(50);
        child<QPushButton>(rig.page, QStringLiteral("loadPayloadButton"))->click();
        QCOMPARE(rig.received(), half);
    }

    // With a student chosen the fuel goes to the student's agent; the payload acts on this
    // computer's X-Plane, says so beside its control, and a later fuel preset writes fuel only
    // while the payload shown stays.
    void studentChosen()
    {
        Rig rig(Sim::XPlaneWithAgent);
        QVERIFY(rig.up);
        rig.twoTanks();
        QCOMPARE(text(rig.page, "payloadActsLocallyLabel"), QStringLiteral("始终作用于本机模拟器"));
        child<QPushButton>(rig.page, QStringLiteral("loadPayloadButton"))->click();
        // received() covers the local X-Plane and the agent together, so this single line also
        // shows that the agent got no payload command.
        QCOMPARE(rig.received(), QStringList{"sim/flightmodel/weight/m_fixed 10000"});

        rig.applyPreset(QStringLiteral("__full"));
        // Likewise, one "set_fuel" and nothing else means no tank was written on this computer's
        // X-Plane.
        QCOMPARE(rig.received(), QStringList{"set_fuel"});
        QCOMPARE(text(rig.page, "payloadLabel"), QStringLiteral("50% (10000 kg)"));
    }

    // Ticking and unticking must give one write each, in that order, with 1 and then 0. Rows with
    // an empty list expect that nothing goes out, although the box changes state.
    void freeze_data()
    {
        QTest::addColumn<int>("sim");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("X-Plane") << int(Sim::XPlane)
                                 << QStringList{"sim/operation/override/override_fuel_flow 1",
                                                "sim/operation/override/override_fuel_flow 0"};
        QTest::newRow("MSFS") << int(Sim::Msfs) << QStringList();
        QTest::newRow("X-Plane agent") << int(Sim::AgentXPlane)
                                       << QStringList{"sim/operation/override/override_fuel_flow 1",
                                                       "sim/operation/override/override_fuel_flow 0"};
        QTest::newRow("MSFS agent") << int(Sim::AgentMsfs) << QStringList{"FUEL_FREEZE_TOGGLE 1", "FUEL_FREEZE_TOGGLE 0"};
        QTest::newRow("nothing connected") << int(Sim::None) << QStringList();
    }
    void freeze()
    {
        QFETCH(int, sim);
        QFETCH(QStringList, sent);
        Rig rig{Sim(sim)};
        QVERIFY(rig.up);
        auto* box = child<QCheckBox>(rig.page, QStringLiteral("fuelFreezeBox"));
        // setChecked() works on a disabled box too, since disabling blocks only the user's input.
        // So the MSFS row, where the control is unavailable, still exercises the handler.
        box->setChecked(true);
        box->setChecked(false);
        QCOMPARE(rig.received(), sent);
        QVERIFY(!box->isChecked());
    }

    // What the published lists offer: X-Plane has a writable fuel-flow override (boolean) and a
    // writable total payload (kgs); MSFS has only the read-only UNLIMITED FUEL variable and
    // writable per-station payload weights. An agent freezes the fuel on any simulator.
    void unavailableControls_data()
    {
        QTest::addColumn<int>("sim");
        QTest::addColumn<bool>("freeze");
        QTest::addColumn<bool>("payload");
        QTest::newRow("X-Plane") << int(Sim::XPlane) << true << true;
        QTest::newRow("MSFS") << int(Sim::Msfs) << false << true;
        QTest::newRow("MSFS agent") << int(Sim::AgentMsfs) << true << true;
        QTest::newRow("nothing connected") << int(Sim::None) << true << true;
    }
    // Enabled state, tooltip and the shared reason label must agree: an available control has no
    // tooltip and is not named in the label, an unavailable one has both. The rows differ in the
    // freeze box alone; the payload button is available in each.
    void unavailableControls()
    {
        QFETCH(int, sim);
        QFETCH(bool, freeze);
        QFETCH(bool, payload);
        Rig rig{Sim(sim)};
        QVERIFY(rig.up);
        rig.page.updateData(AircraftData{});
        auto* box = child<QCheckBox>(rig.page, QStringLiteral("fuelFreezeBox"));
        auto* load = child<QPushButton>(rig.page, QStringLiteral("loadPayloadButton"));
        QCOMPARE(box->isEnabled(), freeze);
        QCOMPARE(load->isEnabled(), payload);
        const QString reason = text(rig.page, "fuelUnavailableLabel");
        QCOMPARE(reason.contains(QStringLiteral("冻结油量")), !freeze);
        QCOMPARE(reason.contains(QStringLiteral("载重")), !payload);
        QCOMPARE(box->toolTip().isEmpty(), freeze);
        QCOMPARE(load->toolTip().isEmpty(), payload);
    }

    // A local aircraft update: sliders that are not dragged follow the fuel manager.
    void localRefresh()
    {
        Rig rig(Sim::None);
        // The total is 30 + 90 + 5 = 125 gallons against a capacity of 200, so fuel in the tank
        // without capacity counts too. That is 62.5%, shown as 62.
        rig.fuel.setTanks({Tank{"Left Main", 100, 30, 0}, Tank{"Right Main", 100, 90, 1}, Tank{"Aux", 0, 5, 2}});
        Q_EMIT rig.fuel.tanksChanged();
        QSignalSpy loaded(&rig.fuel, &FuelManager::fuelLoaded);
        AircraftData data;
        data.totalWeight = 70123.4;
        rig.page.updateData(data);
        // Moving the sliders to match the manager must not be taken for user input; otherwise
        // every aircraft update would load fuel again.
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(child<QSlider>(rig.page, QStringLiteral("uniformSlider"))->value(), 62);
        QCOMPARE(text(rig.page, "fuelTotalLabel"), QStringLiteral("总计: 125.0 gal (62%)"));
        QCOMPARE(child<QSlider>(rig.page, QStringLiteral("tankSlider0"))->value(), 30);
        QCOMPARE(text(rig.page, "tankPercent1"), QStringLiteral("90%"));
        // A tank without capacity is left as it stands.
        QCOMPARE(text(rig.page, "tankPercent2"), QStringLiteral("0%"));
        QCOMPARE(text(rig.page, "grossWeightLabel"), QStringLiteral("总重: 70123 kg"));

        // A slider the user holds is not moved.
        auto* held = child<QSlider>(rig.page, QStringLiteral("tankSlider0"));
        // setSliderDown() puts the slider in the state it has while being dragged. The manager
        // then moves to 80, and the update has to leave the slider at 30 so that it does not jump
        // away under the user's hand.
        held->setSliderDown(true);
        rig.fuel.tanks[0].current = 80;
        rig.page.updateData(data);
        QCOMPARE(held->value(), 30);
        QCOMPARE(loaded.count(), 0);
    }
};

QTEST_MAIN(tst_AircraftTabFuel)
#include "tst_aircrafttab_fuel.moc"
