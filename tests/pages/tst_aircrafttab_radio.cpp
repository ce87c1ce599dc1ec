#include "pages/aircrafttab.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/recordingsimbackend.h"
#include "support/simpeerlink.h"
#include "support/testenv.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

// The two fixed keys are inserted after the copy, so they win over a "type" or "agentId" that the
// caller's fields might carry.
QJsonObject status(const QString& agentId, const QJsonObject& fields)
{
    QJsonObject message = fields;
    message.insert(QStringLiteral("type"), QStringLiteral("status"));
    message.insert(QStringLiteral("agentId"), agentId);
    return message;
}

// Looks a widget up by object name and by class together, so a right name on a widget of another
// class ends in qFatal as well. Because the run aborts there, callers use the result without a
// null check.
template<typename T>
T* child(const AircraftTab& page, const QString& name)
{
    T* widget = page.findChild<T*>(name);
    if (!widget)
        qFatal("no widget %s", qPrintable(name));
    return widget;
}

// Fits the autopilot, frequency and ADF boxes. The transponder box is a QSpinBox and has to be
// fetched with child<QSpinBox>, or the lookup aborts the run.
QDoubleSpinBox* box(const AircraftTab& page, const QString& name)
{
    return child<QDoubleSpinBox>(page, name);
}

QString text(const AircraftTab& page, const QString& name)
{
    return child<QLabel>(page, name)->text();
}

// Gives the box keyboard focus in the shown page and steps it once with the up arrow, as a user
// does.
bool focusIn(AircraftTab& page, QAbstractSpinBox* spin);

// False means that the focus could not be obtained, not that the step had no effect; the tests
// judge the effect from what was sent or from the box.
bool arrowUp(AircraftTab& page, QAbstractSpinBox* spin)
{
    if (!focusIn(page, spin))
        return false;
    QTest::keyClick(spin, Qt::Key_Up);
    return true;
}

// The page shown and active with the box holding the keyboard focus, as after a user's click.
bool focusIn(AircraftTab& page, QAbstractSpinBox* spin)
{
    // The order matters: a window must be shown before it can become active, and a widget reports
    // hasFocus() only while its window is active. Setting the focus earlier would leave the wait
    // below to run out.
    page.show();
    page.activateWindow();
    if (!QTest::qWaitForWindowActive(&page))
        return false;
    spin->setFocus();
    // Runs the event loop until the focus has arrived, for two seconds at most, so a platform that
    // refuses focus gives false instead of a hang.
    return QTest::qWaitFor([spin] { return spin->hasFocus(); }, 2000);
}

// "<radio> <MHz> <commit>" (or "<radio> through" for the focus passing through untouched): the
// user types the frequency over the standby box's text and commits it the way named, with real
// keys and clicks: Return, Tab, a click on the page's background, a click on the swap button.
const QRegularExpression& typedStandby()
{
    // Group 1 is the radio, 2 the frequency, 3 the way of committing, 4 the word "through". "COM1
    // 118.825 swap" fills groups 1 to 3 and leaves 4 empty; "NAV1 through" fills 1 and 4. Plain
    // "COM1 swap" has no frequency and does not match, so it stays a separate action in act().
    static const QRegularExpression pattern(
        QStringLiteral("^(COM1|COM2|NAV1|NAV2) (?:([0-9.]+) (Return|Tab|click|swap)|(through))$"));
    return pattern;
}

// Object names are built from the lower-case radio name: "COM1" leads to com1Standby, com1Display
// and com1Swap. The result tells whether the interaction itself worked; what was sent is for the
// calling test to compare.
bool typeAndCommit(AircraftTab& page, const QRegularExpressionMatch& m)
{
    const QString radio = m.captured(1).toLower();
    QDoubleSpinBox* spin = box(page, radio + QStringLiteral("Standby"));
    if (!focusIn(page, spin))
        return false;
    // Nothing is typed here. The box gains the focus and loses it again through Tab, and a box
    // that kept the focus would not have tested the passing through, so that counts as failure.
    if (!m.captured(4).isEmpty()) {
        QTest::keyClick(spin, Qt::Key_Tab);
        return !spin->hasFocus();
    }
    // Emptying the box first makes the typed digits the whole entry; otherwise they would be mixed
    // into the text already there.
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_Delete);
    QTest::keyClicks(spin, m.captured(2));
    const QString how = m.captured(3);
    if (how == QLatin1String("Return"))
        QTest::keyClick(spin, Qt::Key_Return);
    else if (how == QLatin1String("Tab"))
        QTest::keyClick(spin, Qt::Key_Tab);
    else if (how == QLatin1String("click"))
        QTest::mouseClick(child<QLabel>(page, radio + QStringLiteral("Display")), Qt::LeftButton);
    else
        QTest::mouseClick(child<QPushButton>(page, radio + QStringLiteral("Swap")), Qt::LeftButton);
    // Return commits while the box may keep the focus, so it is exempt. Tab and both clicks commit
    // by leaving the box, and if the focus stayed the action has not really taken place.
    return how == QLatin1String("Return") || !spin->hasFocus();
}

const QRegularExpression& standbyStep()
{
    // Group 1 is the radio and group 2 the frequency to start from. The short form "COM1 up" does
    // not match, which is why act() has a branch that rewrites it to "COM1 up from 122.8".
    static const QRegularExpression pattern(QStringLiteral("^(COM1|COM2|NAV1|NAV2) up from ([0-9.]+)$"));
    return pattern;
}

// One user operation of the two groups, by the name the tables use; "a; b" does a, then b.
bool act(AircraftTab& page, const QString& action)
{
    // Each part goes through act() again, so "COM1 118.825 Return; NAV1 110.35 Tab" becomes two
    // typed entries on the same page. The first part that fails ends the sequence, and the later
    // ones are not tried.
    if (action.contains(QLatin1String("; "))) {
        for (const QString& step : action.split(QStringLiteral("; "))) {
            if (!act(page, step))
                return false;
        }
        return true;
    }
    // The action text is the tail of the button's object name: "V/S" clicks "autopilotV/S".
    // click() raises the signal directly, so the page need not be shown.
    if (action == QLatin1String("AP") || action == QLatin1String("V/S") || action == QLatin1String("SPD")) {
        child<QPushButton>(page, QStringLiteral("autopilot") + action)->click();
    } else if (action == QLatin1String("ALT 3500")) {
        // setValue() raises valueChanged when the value differs from the present one, and the
        // tables expect that alone to send the autopilot value. No focus or Return is involved.
        box(page, QStringLiteral("apAltitudeBox"))->setValue(3500);
    } else if (action == QLatin1String("HDG 90")) {
        box(page, QStringLiteral("apHeadingBox"))->setValue(90);
    } else if (action == QLatin1String("SPD 250")) {
        box(page, QStringLiteral("apSpeedBox"))->setValue(250);
    } else if (action == QLatin1String("VS -700")) {
        box(page, QStringLiteral("apVerticalSpeedBox"))->setValue(-700);
    } else if (action == QLatin1String("ADF 350.5")) {
        // setValue() does not raise editingFinished, so the signal is emitted by hand to stand for
        // the end of the user's entry. The transponder branch does the same.
        QDoubleSpinBox* adf = box(page, QStringLiteral("adfBox"));
        adf->setValue(350.5);
        Q_EMIT adf->editingFinished();
    } else if (action == QLatin1String("XPDR 7700")) {
        auto* code = child<QSpinBox>(page, QStringLiteral("xpdrBox"));
        code->setValue(7700);
        Q_EMIT code->editingFinished();
    } else if (action == QLatin1String("COM1 swap")) {
        // Both frequencies are filled before the click, so the swap has two known and different
        // values to exchange: 121.5 active and 122.8 standby.
        AircraftData d;
        d.com1 = 121.5;
        d.com1Standby = 122.8;
        page.updateData(d);
        child<QPushButton>(page, QStringLiteral("com1Swap"))->click();
    } else if (action == QLatin1String("HDG 360 up")) {
        // One step up from a record heading of 360 has to come round to 0, neither 361 nor 1; the
        // tables using this action expect a heading of 0 to be written.
        AircraftData d;
        d.apHeading = 360;
        page.updateData(d);
        box(page, QStringLiteral("apHeadingBox"))->stepBy(1);
    } else if (action == QLatin1String("record")) {
        // Refreshes the page with a record full of changed values and touches no control. The
        // tables pair it with an empty list, because a value that came from the simulator must not
        // be sent back to it.
        AircraftData d;
        d.apAltitude = 12000;
        d.apHeading = 270;
        d.apSpeed = 250;
        d.apVerticalSpeed = -1500;
        d.com1 = 121.5;
        d.com1Standby = 122.8;
        d.nav2Standby = 110.3;
        d.adf = 415;
        d.transponder = 7700;
        page.updateData(d);
    } else if (const QRegularExpressionMatch typed = typedStandby().match(action); typed.hasMatch()) {
        return typeAndCommit(page, typed);
    } else if (action == QLatin1String("COM1 up")) {
        return act(page, QStringLiteral("COM1 up from 122.8"));
    } else if (const QRegularExpressionMatch m = standbyStep().match(action); m.hasMatch()) {
        // "<radio> up from <MHz>": a record fills the standby box, then the user steps it once.
        const QString radio = m.captured(1).toLower();
        // Fields other than the chosen standby keep the defaults of AircraftData, and the update
        // puts those on the page as well.
        AircraftData d;
        // The conditional chain below yields the field itself, not a copy, so the assignment lands
        // in the record. Its last arm can stand for NAV2 because the pattern admits just four
        // radios. The step that follows is 0.025 MHz: 122.8 becomes 122.825.
        const double mhz = m.captured(2).toDouble();
        (radio == QLatin1String("com1")   ? d.com1Standby
         : radio == QLatin1String("com2") ? d.com2Standby
         : radio == QLatin1String("nav1") ? d.nav1Standby
                                          : d.nav2Standby) = mhz;
        page.updateData(d);
        return arrowUp(page, box(page, radio + QStringLiteral("Standby")));
    } else {
        // An unknown action has to be reported as failure. Were it ignored, a misspelt action in a
        // row that expects an empty list would pass.
        return false;
    }
    return true;
}

// A page in its own application folder with a local back-end that records what reaches it.
struct LocalPage
{
    // The connection state is set before the dispatcher learns of the back-end, and the page gets
    // the dispatcher last, so it starts from a complete set-up. With `up` false the same actions
    // run against a disconnected back-end.
    explicit LocalPage(SimType type, bool up = true)
        : backend(type)
    {
        backend.up = up;
        dispatcher.setLocalBackend(&backend);
        page.setDispatcher(&dispatcher);
    }

    // Declaration order is part of the set-up: the environment is built before everything else,
    // and the page is destroyed first, while the dispatcher and back-end it was pointed at still
    // exist.
    TestEnv env;
    RecordingSimBackend backend;
    SimOperationDispatcher dispatcher;
    AircraftTab page;
};

// A page acting on student A1, a TLS seat registered with `sim` on a real agent server through
// the real dispatcher. The student's own standby frequency fills the box a step starts from; a
// connected local simulator stands beside it, to be passed over while the target is reachable.
struct StudentPage
{
    // A constructor cannot report failure to the test, so each early return leaves `ready` false.
    // Tests must verify `ready` before they use the agent, which may be null after a failed
    // set-up.
    explicit StudentPage(const QString& sim)
        : seats(env.appDir())
    {
        local.up = true;
        // Starting on port 0 lets the system choose a free port; the number actually in use is
        // read back from the server for the agent's registration below.
        if (!seats.isValid() || !server.start(0))
            return;
        agent = seats.registered(quint16(server.port()), QStringLiteral("A1"), QStringLiteral("CCA101"), sim);
        if (!agent)
            return;
        // The spy exists before the status is sent, so the signal cannot slip past it. Waiting for
        // the signal makes sure that the server has taken in A1's record before the page is
        // pointed at that student.
        QSignalSpy updates(&server, &BridgeServer::aircraftUpdated);
        agent->send(status(QStringLiteral("A1"), {{"callsign", "CCA101"}, {"com1_stby", 122.8}}));
        if (!QTest::qWaitFor([&updates] { return updates.size() == 1; }, AgentSeats::TimeoutMs))
            return;
        // Server, target and local back-end are in place before the page receives the dispatcher,
        // so the page does not start out on this computer's simulator and switch later.
        dispatcher.setBridgeServer(&server);
        dispatcher.setTarget(QStringLiteral("A1"));
        dispatcher.setLocalBackend(&local);
        page.setDispatcher(&dispatcher);
        // Drops what the agent received during the set-up, so the tests that count or list
        // commands see just those caused by their action.
        agent->clearMessages();
        ready = true;
    }
    // The destructor body runs before the members are destroyed, so the server stops while the
    // agent, the dispatcher and the page still exist.
    ~StudentPage() { server.stop(); }

    TestEnv env;
    AgentSeats seats;
    BridgeServer server;
    std::unique_ptr<TlsAgentClient> agent;
    RecordingSimBackend local{P3D};
    SimOperationDispatcher dispatcher;
    AircraftTab page;
    // Set as the last step of the constructor, so true means that the whole chain from agent to
    // page is in place.
    bool ready = false;
};

} // namespace

// Functions ending in _data fill the table for the slot of the same name, which Qt Test then runs
// once per row, and each run builds its own page. The static helpers stand above `private slots`,
// so Qt Test does not take them for tests.
class tst_AircraftTabRadio : public QObject
{
    Q_OBJECT

    static void peerColumns()
    {
        // These column names must match the QFETCH lines in peerRoad(), which looks the values up
        // by name at run time.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
    }
    // The action doubles as the row's name, so a failure report says directly what was done to the
    // page.
    static void peerRow(const char* action, const QStringList& expected)
    {
        QTest::newRow(action) << QString::fromLatin1(action) << expected;
    }
    // A frequency typed into a standby box goes out once, however the user commits it, and
    // before the swap that uses it; the focus passing through an untouched box sends nothing.
    static void committedStandbyRows(const QString& com1, const QString& nav1, const QString& swap)
    {
        // The user's actions are the same for each simulator family; the caller supplies the texts
        // its family should receive. Expected lists are ordered, so the swap row fails if the swap
        // overtakes the frequency it depends on.
        peerRow("COM1 118.825 Return; NAV1 110.35 Tab", {com1, nav1});
        peerRow("COM1 118.825 click; NAV1 through", {com1});
        peerRow("COM1 118.825 swap", {com1, swap});
    }
    // One row of a family's table: the page on the family's connected back-end does the action;
    // the stand-in has received exactly the expected operations.
    static void peerRoad(SimPeerLink::Family family)
    {
        // QVERIFY and QCOMPARE return from this helper, not from the slot that called it. That is
        // enough as long as the call is the slot's whole body; statements added after it would
        // still run when a check here fails.
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        TestEnv env;
        QStringList received;
        const auto drive = [&action](AircraftTab& page) { return act(page, action); };
        QVERIFY(SimPeerLink::receivedFromPage<AircraftTab>(family, drive, &received));
        // Comparing the whole list catches a missing, repeated, extra or misplaced operation
        // alike.
        QCOMPARE(received, expected);
    }

private slots:
    void bcd_data()
    {
        // packBcd() gives each decimal digit four bits, so the result reads in hexadecimal as the
        // number did in decimal: 351 becomes 0x351, which is 849. Eight digits fill the 32 bits.
        // The values are computed while the table is built, and bcd() just compares them.
        QTest::addColumn<quint32>("packed");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("ADF 351") << AircraftTab::packBcd(351) << 0x351u;
        QTest::newRow("ADF 1800 keeps four digits") << AircraftTab::packBcd(1800) << 0x1800u;
        QTest::newRow("code 7700") << AircraftTab::packBcd(7700) << 0x7700u;
        QTest::newRow("code 7") << AircraftTab::packBcd(7) << 0x7u;
        QTest::newRow("zero") << AircraftTab::packBcd(0) << 0u;
        QTest::newRow("eight digits") << AircraftTab::packBcd(12345678) << 0x12345678u;
    }
    void bcd()
    {
        QFETCH(quint32, packed);
        QFETCH(quint32, expected);
        QCOMPARE(packed, expected);
    }

    // Every operation to a connected local back-end, in the form its simulator takes.
    void localRoads_data()
    {
        // The simulator type travels through the table as an int and is cast back in localRoads().
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        // Fills in `up` as true for the connected rows; the disconnected rows at the end are added
        // directly because they need false.
        const auto row = [](const char* name, SimType type, const char* action, const QStringList& expected) {
            QTest::newRow(name) << int(type) << true << QString::fromLatin1(action) << expected;
        };
        row("X-Plane AP", XPlane12, "AP", {"event sim/autopilot/servos_toggle 0"});
        row("X-Plane 11 V/S", XPlane11, "V/S", {"event sim/autopilot/vertical_speed 0"});
        row("X-Plane altitude", XPlane12, "ALT 3500", {"setData sim/cockpit/autopilot/altitude 3500"});
        row("X-Plane heading", XPlane12, "HDG 90", {"setData sim/cockpit/autopilot/heading_mag 90"});
        row("X-Plane speed", XPlane12, "SPD 250", {"setData sim/cockpit2/autopilot/airspeed_dial_kts 250"});
        row("X-Plane ADF", XPlane12, "ADF 350.5", {"setData sim/cockpit/radios/adf1_freq_hz 350.5"});
        row("X-Plane code", XPlane12, "XPDR 7700", {"setData sim/cockpit/radios/transponder_code 7700"});
        row("X-Plane swap", XPlane12, "COM1 swap", {"event sim/radios/com1_standy_flip 0"});
        // The action starts from 122.8 and steps to 122.825 MHz; this dataref takes thousandths of
        // a MHz, hence 122825.
        row("X-Plane standby", XPlane12, "COM1 up",
            {"setData sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833 122825"});
        row("Prepar3D AP", P3D, "AP", {"event AP_MASTER 0"});
        row("FSX V/S", FSX, "V/S", {"event AP_VS_HOLD 0"});
        row("Prepar3D altitude", P3D, "ALT 3500", {"event AP_ALT_VAR_SET_ENGLISH 3500"});
        row("Prepar3D heading", P3D, "HDG 90", {"event HEADING_BUG_SET 90"});
        row("Prepar3D speed", P3D, "SPD 250", {"event AP_SPD_VAR_SET 250"});
        // Event data is an unsigned 32-bit number, so a negative speed appears as its two's
        // complement: 4294967296 - 700 = 4294966596.
        row("Prepar3D VS -700", P3D, "VS -700", {"event AP_VS_VAR_SET_ENGLISH 4294966596"});
        // This event takes whole units in BCD, so 350.5 loses its fraction and is sent as 0x350.
        // The recorder writes data in decimal, so the expected text ends in 848; arg() does that
        // conversion and keeps the BCD form readable here.
        row("Prepar3D ADF", P3D, "ADF 350.5", {QStringLiteral("event ADF_SET %1").arg(0x350)});
        row("FSX code", FSX, "XPDR 7700", {QStringLiteral("event XPNDR_SET %1").arg(0x7700)});
        row("Prepar3D swap", P3D, "COM1 swap", {"event COM_STBY_RADIO_SWAP 0"});
        // The four BCD digits leave out the leading 1 and the third decimal: 122.825 becomes 22.82
        // and then 0x2282.
        row("Prepar3D standby", P3D, "COM1 up", {QStringLiteral("event COM_STBY_RADIO_SET %1").arg(0x2282)});
        row("MSFS AP", MSFS2020, "AP", {"event AP_MASTER 0"});
        row("MSFS 2024 altitude", MSFS2024, "ALT 3500", {"setData AUTOPILOT ALTITUDE LOCK VAR 3500 feet"});
        row("MSFS heading", MSFS2020, "HDG 90", {"setData AUTOPILOT HEADING LOCK DIR 90 degrees"});
        row("MSFS speed", MSFS2020, "SPD 250", {"event AP_SPD_VAR_SET 250"});
        row("MSFS VS", MSFS2020, "VS -700", {"event AP_VS_VAR_SET_ENGLISH 4294966596"});
        // Unlike ADF_SET, this event keeps the fraction: 350.5 is multiplied by 1000 and its
        // digits are packed as 0x350500.
        row("MSFS ADF", MSFS2020, "ADF 350.5", {QStringLiteral("event ADF_ACTIVE_SET %1").arg(0x350500)});
        row("MSFS code", MSFS2020, "XPDR 7700", {QStringLiteral("event XPNDR_SET %1").arg(0x7700)});
        row("MSFS swap", MSFS2020, "COM1 swap", {"event COM1_RADIO_SWAP 0"});
        // The _HZ event takes a plain number in Hz, not BCD: 122.825 MHz is 122825000.
        row("MSFS standby", MSFS2020, "COM1 up", {"event COM_STBY_RADIO_SET_HZ 122825000"});
        // The action itself must still succeed on the page when the back-end is disconnected; the
        // empty list says that nothing may reach it.
        QTest::newRow("disconnected AP") << int(P3D) << false << QStringLiteral("AP") << QStringList();
        QTest::newRow("disconnected swap") << int(MSFS2020) << false << QStringLiteral("COM1 swap") << QStringList();
        QTest::newRow("disconnected standby") << int(XPlane12) << false << QStringLiteral("COM1 up") << QStringList();
    }
    void localRoads()
    {
        QFETCH(int, type);
        QFETCH(bool, up);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        LocalPage local(SimType(type), up);
        // The action is verified separately from the calls, so a row expecting an empty list
        // cannot pass because its action failed to run.
        QVERIFY(act(local.page, action));
        QCOMPARE(local.backend.calls, expected);
    }

    // The same operations end to end, each family's own back-end read by the loopback stand-in of
    // its simulator: X-Plane's command and dataref datagrams.
    void xplaneRoad_data()
    {
        // Values travel as plain numbers here, without BCD or two's complement, so -700 stays
        // -700. Buttons become commands and boxes become dataref writes.
        peerColumns();
        peerRow("AP", {"CMND sim/autopilot/servos_toggle"});
        peerRow("V/S", {"CMND sim/autopilot/vertical_speed"});
        peerRow("ALT 3500", {"DREF sim/cockpit/autopilot/altitude 3500"});
        peerRow("HDG 90", {"DREF sim/cockpit/autopilot/heading_mag 90"});
        peerRow("HDG 360 up", {"DREF sim/cockpit/autopilot/heading_mag 0"});
        peerRow("SPD 250", {"DREF sim/cockpit2/autopilot/airspeed_dial_kts 250"});
        peerRow("VS -700", {"DREF sim/cockpit/autopilot/vertical_velocity -700"});
        peerRow("ADF 350.5", {"DREF sim/cockpit/radios/adf1_freq_hz 350.5"});
        peerRow("XPDR 7700", {"DREF sim/cockpit/radios/transponder_code 7700"});
        peerRow("COM1 swap", {"CMND sim/radios/com1_standy_flip"});
        peerRow("COM1 up", {"DREF sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833 122825"});
        // This dataref counts in hundredths of a MHz, so one step from 110.3 to 110.325 gives
        // 11032.5. The half has to survive; rounding it away would lose the 0.025 MHz step.
        peerRow("NAV2 up from 110.3", {"DREF sim/cockpit/radios/nav2_stdby_freq_hz 11032.5"});
        peerRow("record", {});
        const QString com1 = QStringLiteral("DREF sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833 118825");
        // The two radios use different scales: COM1 118.825 is sent in thousandths as 118825, NAV1
        // 110.35 in hundredths as 11035.
        committedStandbyRows(com1, QStringLiteral("DREF sim/cockpit/radios/nav1_stdby_freq_hz 11035"),
                             QStringLiteral("CMND sim/radios/com1_standy_flip"));
    }
    void xplaneRoad() { peerRoad(SimPeerLink::XPlane); }

    // Prepar3D through the bridge client: "event" lines, BCD where the event takes one. The
    // bridge carries the data as a signed word, so a vertical speed of -700 (4294966596) reads -700.
    void bridgeRoad_data()
    {
        peerColumns();
        peerRow("AP", {"event AP_MASTER 0"});
        peerRow("V/S", {"event AP_VS_HOLD 0"});
        peerRow("ALT 3500", {"event AP_ALT_VAR_SET_ENGLISH 3500"});
        peerRow("HDG 90", {"event HEADING_BUG_SET 90"});
        peerRow("HDG 360 up", {"event HEADING_BUG_SET 0"});
        peerRow("SPD 250", {"event AP_SPD_VAR_SET 250"});
        peerRow("VS -700", {"event AP_VS_VAR_SET_ENGLISH -700"});
        peerRow("ADF 350.5", {QStringLiteral("event ADF_SET %1").arg(0x350)});
        peerRow("XPDR 7700", {QStringLiteral("event XPNDR_SET %1").arg(0x7700)});
        peerRow("COM1 swap", {"event COM_STBY_RADIO_SWAP 0"});
        // One step leads from 122.775 to 122.8, which is packed without its leading 1 as 0x2280.
        // The COM2 row goes from 118 to 118.025, and the third decimal is dropped: 0x1802.
        peerRow("COM1 up from 122.775", {QStringLiteral("event COM_STBY_RADIO_SET %1").arg(0x2280)});
        peerRow("COM2 up from 118", {QStringLiteral("event COM2_STBY_RADIO_SET %1").arg(0x1802)});
        peerRow("record", {});
        // Both typed values follow the same packing: 118.825 becomes 0x1882 and 110.35 becomes
        // 0x1035.
        committedStandbyRows(QStringLiteral("event COM_STBY_RADIO_SET %1").arg(0x1882),
                             QStringLiteral("event NAV1_STBY_SET %1").arg(0x1035),
                             QStringLiteral("event COM_STBY_RADIO_SWAP 0"));
    }
    void bridgeRoad() { peerRoad(SimPeerLink::Bridge); }

    // MSFS through SimConnect: settable variables with their units, events where the variable is
    // read-only (speed, radios, ADF, transponder), names as the SDK lists them.
    void simConnectRoad_data()
    {
        peerColumns();
        peerRow("AP", {"event AP_MASTER 0"});
        // The V/S button has its own event name in this family; the Prepar3D table expects
        // AP_VS_HOLD for the same button.
        peerRow("V/S", {"event AP_PANEL_VS_HOLD 0"});
        peerRow("ALT 3500", {"set AUTOPILOT ALTITUDE LOCK VAR 3500 feet"});
        peerRow("HDG 90", {"set AUTOPILOT HEADING LOCK DIR 90 degrees"});
        peerRow("HDG 360 up", {"set AUTOPILOT HEADING LOCK DIR 0 degrees"});
        peerRow("SPD 250", {"event AP_SPD_VAR_SET 250"});
        // The data is read here as an unsigned number, so -700 appears as 4294966596, where the
        // bridge table reads the same value as -700.
        peerRow("VS -700", {"event AP_VS_VAR_SET_ENGLISH 4294966596"});
        peerRow("ADF 350.5", {QStringLiteral("event ADF_ACTIVE_SET %1").arg(0x350500)});
        peerRow("XPDR 7700", {QStringLiteral("event XPNDR_SET %1").arg(0x7700)});
        peerRow("COM1 swap", {"event COM1_RADIO_SWAP 0"});
        peerRow("COM1 up", {"event COM_STBY_RADIO_SET_HZ 122825000"});
        peerRow("record", {});
        // COM and NAV share one scale here, plain Hz: 118.825 MHz is 118825000 and 110.35 MHz is
        // 110350000.
        committedStandbyRows(QStringLiteral("event COM_STBY_RADIO_SET_HZ 118825000"),
                             QStringLiteral("event NAV1_STBY_SET_HZ 110350000"), QStringLiteral("event COM1_RADIO_SWAP 0"));
    }
    void simConnectRoad() { peerRoad(SimPeerLink::SimConnect); }

    // The same operations to a target agent on a real agent server, through the real dispatcher.
    void agentRoads_data()
    {
        // The expected object need not be the complete message: agentRoads() compares just the
        // keys listed here, so a further key in the command does not fail a row.
        QTest::addColumn<QString>("sim");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject apEvent{{"action", "transmit_event"}, {"eventId", "AP_MASTER"}, {"data", 0}};
        // The msfs and xplane rows share this object, so for the altitude the command is the same
        // whichever simulator the agent registered with.
        const QJsonObject altitude{
            {"action", "set_data"}, {"dataRef", "AUTOPILOT ALTITUDE LOCK VAR"}, {"value", 3500}, {"units", "feet"}};
        QTest::newRow("MSFS AP") << "msfs" << "AP" << apEvent;
        QTest::newRow("P3D AP") << "p3d" << "AP" << apEvent;
        QTest::newRow("X-Plane AP") << "xplane"
                                    << "AP"
                                    << QJsonObject{{"action", "transmit_event"},
                                                   {"eventId", "sim/autopilot/servos_toggle"},
                                                   {"data", 0}};
        // The speed-hold button as each simulator publishes it (X-Plane has no "speed_hold" command,
        // SimConnect no "AUTOPILOT_AIRSPEED_HOLD" event).
        QTest::newRow("X-Plane speed hold") << "xplane"
                                            << "SPD"
                                            << QJsonObject{{"action", "transmit_event"},
                                                           {"eventId", "sim/autopilot/autothrottle_toggle"},
                                                           {"data", 0}};
        QTest::newRow("MSFS speed hold")
            << "msfs" << "SPD"
            << QJsonObject{{"action", "transmit_event"}, {"eventId", "AP_AIRSPEED_HOLD"}, {"data", 0}};
        QTest::newRow("MSFS altitude") << "msfs" << "ALT 3500" << altitude;
        QTest::newRow("X-Plane altitude") << "xplane" << "ALT 3500" << altitude;
        QTest::newRow("X-Plane VS")
            << "xplane" << "VS -700"
            << QJsonObject{{"action", "set_data"}, {"dataRef", "AUTOPILOT VERTICAL HOLD VAR"}, {"value", -700},
                           {"units", "feet per minute"}};
        QTest::newRow("MSFS ADF") << "msfs"
                                  << "ADF 350.5"
                                  << QJsonObject{{"action", "set_data"},
                                                 {"dataRef", "sim/cockpit/radios/adf1_freq_hz"},
                                                 {"value", 350.5}};
        QTest::newRow("X-Plane code") << "xplane"
                                      << "XPDR 7700"
                                      << QJsonObject{{"action", "set_data"},
                                                     {"dataRef", "sim/cockpit/radios/transponder_code"},
                                                     {"value", 7700}};
        // The code goes to the agent as plain 7700, whereas the local back-ends receive it packed
        // as 0x7700 for the same event.
        QTest::newRow("MSFS code plain")
            << "msfs" << "XPDR 7700" << QJsonObject{{"action", "transmit_event"}, {"eventId", "XPNDR_SET"}, {"data", 7700}};
        QTest::newRow("MSFS swap")
            << "msfs" << "COM1 swap"
            << QJsonObject{{"action", "transmit_event"}, {"eventId", "COM_STBY_RADIO_SWAP"}, {"data", 0}};
        QTest::newRow("X-Plane swap")
            << "xplane" << "COM1 swap"
            << QJsonObject{{"action", "transmit_event"}, {"eventId", "sim/radios/com1_standy_flip"}, {"data", 0}};
        // One message carries the names for both kinds of simulator and the frequency in plain
        // MHz, so no scaling or packing shows in it. The value is the student's reported 122.8
        // plus one step.
        QTest::newRow("MSFS standby") << "msfs"
                                      << "COM1 up"
                                      << QJsonObject{{"action", "set_frequency"},
                                                     {"simvarPrefix", "COM STANDBY FREQUENCY:1"},
                                                     {"eventName", "COM_STBY_RADIO_SET"},
                                                     {"xpDataRef", "sim/cockpit/radios/com1_stdby_freq_hz"},
                                                     {"freqMHz", 122.825}};
    }
    void agentRoads()
    {
        QFETCH(QString, sim);
        QFETCH(QString, action);
        QFETCH(QJsonObject, expected);
        StudentPage student(sim);
        QVERIFY(student.ready);
        TlsAgentClient* agent = student.agent.get();
        QVERIFY(act(student.page, action));
        // The command crosses a real connection, so the test polls until one has arrived instead
        // of looking once.
        QTRY_VERIFY_WITH_TIMEOUT(!agent->last(QStringLiteral("command")).isEmpty(), AgentSeats::TimeoutMs);
        const QJsonObject command = agent->last(QStringLiteral("command"));
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            QCOMPARE(command.value(it.key()), it.value());
        // A full exchange with the server gives a second command, sent behind the first, time to
        // arrive. Without it the count below could be taken too early and miss a duplicate.
        QVERIFY(AgentSeats::roundTrip(*agent, QStringLiteral("A1")));
        int commands = 0;
        // Other message types can be among those received, such as the answer to the exchange just
        // made, so commands alone are counted.
        for (const QJsonObject& message : agent->messages())
            commands += message.value(QStringLiteral("type")).toString() == QLatin1String("command") ? 1 : 0;
        QCOMPARE(commands, 1);
        // The local back-end is connected throughout, so an empty list shows that the operation
        // was not also carried out on this computer.
        QCOMPARE(student.local.calls, QStringList());
    }

    // With a student chosen the radio displays show the student's values, "--" for the radios its
    // agent does not report, never this simulator's; with the student cleared, this simulator's.
    void studentsValuesShown()
    {
        TestEnv env;
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        BridgeServer server;
        QVERIFY(server.start(0));
        std::unique_ptr<TlsAgentClient> agent = seats.registered(quint16(server.port()), "A1", "CES501", "msfs");
        QVERIFY(agent);
        QSignalSpy updates(&server, &BridgeServer::aircraftUpdated);
        // Just com1 and xpdr are reported among the radio values, so the other four displays have
        // nothing of the student's to show.
        agent->send(status("A1", {{"callsign", "CES501"}, {"com1", 118.1}, {"xpdr", 7700}}));
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 1, AgentSeats::TimeoutMs);

        RecordingSimBackend local(XPlane12);
        local.up = true;
        // No local value equals the student's, so a display that took its text from the wrong
        // aircraft is caught.
        local.data.com1 = 121.5;
        local.data.com2 = 122.8;
        local.data.nav1 = 110.3;
        local.data.nav2 = 113.9;
        local.data.adf = 350;
        local.data.transponder = 1200;
        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&local);
        dispatcher.setBridgeServer(&server);
        AircraftTab page;
        page.setDispatcher(&dispatcher);
        page.updateData(local.data);
        // Reads the six displays in a fixed order for comparison as one list. Frequencies have
        // three decimals, the ADF one, and the transponder code four digits.
        const auto shown = [&page] {
            QStringList out;
            for (const char* name : {"com1Display", "com2Display", "nav1Display", "nav2Display", "adfDisplay", "xpdrDisplay"})
                out << page.findChild<QLabel*>(QLatin1String(name))->text();
            return out;
        };
        QCOMPARE(shown(), (QStringList{"121.500", "122.800", "110.300", "113.900", "350.0", "1200"}));

        dispatcher.setTarget(QStringLiteral("A1"));
        // The page is refreshed with the same local record as before, and the displays must still
        // come from the student. The choice of target decides what is shown, not the record passed
        // in.
        page.updateData(local.data);
        QCOMPARE(shown(), (QStringList{"118.100", "--", "--", "--", "--", "7700"}));

        dispatcher.setTarget(QString());
        page.updateData(local.data);
        QCOMPARE(shown(), (QStringList{"121.500", "122.800", "110.300", "113.900", "350.0", "1200"}));
        server.stop();
    }

    // A chosen agent the server holds no record of: what is meant for it never lands in the
    // local simulator.
    void targetNotReported()
    {
        LocalPage local(P3D);
        // The server is not started and no agent registers, so it cannot know the target "ghost".
        BridgeServer server;
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(&server);
        dispatcher.setTarget(QStringLiteral("ghost"));
        local.page.setDispatcher(&dispatcher);
        // The click counts as carried out even though the target is unknown: act() reports what
        // was done on the page, not whether anything was sent.
        QVERIFY(act(local.page, QStringLiteral("AP")));
        QVERIFY(act(local.page, QStringLiteral("COM1 up")));
        // This simulator's record does not fill the boxes of a student's aircraft: the box was
        // unknown, one step up from there is its lowest frequency, never this simulator's.
        QCOMPARE(box(local.page, QStringLiteral("com1Standby"))->value(), 118.0);
        QCOMPARE(local.backend.calls, QStringList());
    }

    // A value typed digit by digit reaches the simulator once, when the entry is finished with
    // Enter: never the numbers on the way (1, 12, 120, 1200 for 12000).
    void typedValueWrittenOnce_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("altitude") << "apAltitudeBox" << "12000"
                                  << QStringList{"setData sim/cockpit/autopilot/altitude 12000"};
        QTest::newRow("heading") << "apHeadingBox" << "275" << QStringList{"setData sim/cockpit/autopilot/heading_mag 275"};
        QTest::newRow("COM1 standby") << "com1Standby" << "118.825"
                                      << QStringList{"setData sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833 118825"};
    }
    void typedValueWrittenOnce()
    {
        QFETCH(QString, boxName);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        LocalPage local(XPlane12);
        QDoubleSpinBox* spin = box(local.page, boxName);
        local.page.show();
        local.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&local.page));
        spin->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(spin->hasFocus(), 2000);
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Delete);
        QTest::keyClicks(spin, typed);
        // Checked after the last digit but before Return: a box that wrote on each keystroke would
        // already have recorded calls here.
        QCOMPARE(local.backend.calls, QStringList());
        QTest::keyClick(spin, Qt::Key_Return);
        // The list holds a single entry, so Return must send the finished value once, without a
        // second write from the signals that end the entry.
        QCOMPARE(local.backend.calls, expected);
    }

    // A student's standby box committed by each of the user's ways: one "set_frequency" for the
    // typed value, before the swap that uses it; nothing for the focus passing through.
    void studentStandbyCommitted_data()
    {
        QTest::addColumn<QString>("sim");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected"); // "set_frequency <MHz>" or the event's name
        // Both simulators expect the same "set_frequency" texts; just the swap rows differ, since
        // the event name depends on the agent's simulator.
        for (const char* sim : {"msfs", "xplane"}) {
            QTest::addRow("%s, Return and Tab", sim) << sim << "COM1 118.825 Return; NAV1 110.35 Tab"
                                                    << QStringList{"set_frequency 118.825", "set_frequency 110.35"};
            QTest::addRow("%s, a click, then through", sim) << sim << "COM1 118.825 click; NAV1 through"
                                                           << QStringList{"set_frequency 118.825"};
        }
        QTest::newRow("msfs, swap") << "msfs" << "COM1 118.825 swap"
                                    << QStringList{"set_frequency 118.825", "COM_STBY_RADIO_SWAP"};
        QTest::newRow("xplane, swap") << "xplane" << "COM1 118.825 swap"
                                      << QStringList{"set_frequency 118.825", "sim/radios/com1_standy_flip"};
    }
    void studentStandbyCommitted()
    {
        QFETCH(QString, sim);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        StudentPage student(sim);
        QVERIFY(student.ready);
        TlsAgentClient* agent = student.agent.get();
        QVERIFY(act(student.page, action));
        // Commands sent earlier travel ahead of this exchange, so once it is complete the message
        // list can be read without waiting for each command.
        QVERIFY(AgentSeats::roundTrip(*agent, QStringLiteral("A1")));
        QStringList received;
        for (const QJsonObject& message : agent->messages()) {
            if (message.value(QStringLiteral("type")).toString() != QLatin1String("command"))
                continue;
            // Builds one short text per command, in order of arrival. arg() writes the number
            // without trailing zeros, so 110.35 reads "110.35" and not "110.350", which the
            // expected texts rely on.
            if (message.value(QStringLiteral("action")).toString() == QLatin1String("set_frequency"))
                received << QStringLiteral("set_frequency %1").arg(message.value(QStringLiteral("freqMHz")).toDouble());
            else
                received << message.value(QStringLiteral("eventId")).toString();
        }
        QCOMPARE(received, expected);
        QCOMPARE(student.local.calls, QStringList());
    }

    // One wheel notch over a box nobody clicked changes nothing and sends nothing: the wheel
    // scrolls the page. The box the user is working in still takes it.
    void wheelOverUnfocusedBox_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::newRow("ALT") << "apAltitudeBox";
        QTest::newRow("COM1 standby") << "com1Standby";
        QTest::newRow("ADF") << "adfBox";
        QTest::newRow("XPDR") << "xpdrBox";
    }
    void wheelOverUnfocusedBox()
    {
        QFETCH(QString, boxName);
        LocalPage local(XPlane12);
        auto* spin = child<QAbstractSpinBox>(local.page, boxName);
        // Another box holds the focus first, so the one under test is certain not to have it. The
        // choice between two names keeps the boxes different even if a row for apHeadingBox is
        // added.
        auto* other = child<QAbstractSpinBox>(local.page, boxName == QLatin1String("apHeadingBox") ? "apSpeedBox" : "apHeadingBox");
        QVERIFY(focusIn(local.page, other));
        const QString before = spin->text();
        // Sends one notch, an angle of 120 in Qt's units, to the middle of the box. sendEvent()
        // delivers it at once, so the result can be checked on the next line.
        const auto notch = [spin] {
            const QPointF at(spin->width() / 2.0, spin->height() / 2.0);
            QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(spin, &wheel);
        };
        notch();
        QCOMPARE(spin->text(), before);
        QCOMPARE(local.backend.calls, QStringList());
        // With Qt::WheelFocus the wheel itself would give the box the focus, and later notches
        // would then change the value.
        QVERIFY(spin->focusPolicy() != Qt::WheelFocus);

        // The same notch is repeated with the focus in the box. This shows that the first one was
        // ignored for want of focus and not because the wheel event had no effect at all. One
        // notch must cause exactly one call.
        QVERIFY(focusIn(local.page, spin));
        notch();
        QVERIFY(spin->text() != before);
        QCOMPARE(local.backend.calls.size(), 1);
    }

    void clickWithoutPushButtonSendsNothing()
    {
        LocalPage local(MSFS2020);
        QAction trigger;
        // The slot is connected by name to an action, so its sender is not a push button. The
        // direct call after it has no sender at all; QVERIFY there confirms merely that the slot
        // was found and invoked, and the empty call list is the real check.
        connect(&trigger, SIGNAL(triggered()), &local.page, SLOT(onAutopilotButtonClicked()));
        trigger.trigger();
        QVERIFY(QMetaObject::invokeMethod(&local.page, "onAutopilotButtonClicked"));
        QCOMPARE(local.backend.calls, QStringList());
    }

    // A swap with nowhere to send still exchanges the values and shows the new active one.
    void swapWithNothingConnected()
    {
        TestEnv env;
        AircraftTab page;
        // No dispatcher is given to the page. The action fills 121.5 active and 122.8 standby and
        // then clicks swap, so the checks below expect the two values exchanged.
        QVERIFY(act(page, QStringLiteral("COM1 swap")));
        QCOMPARE(box(page, QStringLiteral("com1Active"))->value(), 122.8);
        QCOMPARE(box(page, QStringLiteral("com1Standby"))->value(), 121.5);
        // The user reads the active frequency from this label, so it has to follow the swap as
        // well as the box that holds the value.
        QCOMPARE(text(page, QStringLiteral("com1Display")), QStringLiteral("122.800"));
        QVERIFY(box(page, QStringLiteral("com1Active"))->isHidden());
    }

    // Before any record (no simulator) no autopilot button looks engaged: AP is drawn as HDG is.
    void autopilotButtonsStartDisengaged()
    {
        LocalPage local(XPlane12);
        // HDG serves as the model of a disengaged button. The last check excludes the case in
        // which the buttons agree because each of them is drawn in the engaged colour.
        const QString plain = child<QPushButton>(local.page, QStringLiteral("autopilotHDG"))->styleSheet();
        for (const char* name : {"autopilotAP", "autopilotALT", "autopilotVNAV"})
            QCOMPARE(child<QPushButton>(local.page, QLatin1String(name))->styleSheet(), plain);
        QVERIFY(!plain.contains(QLatin1String("#27ae60")));
    }

    // Values from a record never travel back to the simulator; the heading box wraps.
    void refreshSendsNothingAndHeadingWraps()
    {
        LocalPage local(XPlane12);
        AircraftTab& page = local.page;
        AircraftData d;
        // Several values lie outside their box on purpose, to show that clamping them does not
        // count as a change by the user. Altitude 99999 ends at 60000, vertical speed -9000 at
        // -6000, and standby 150 at 136.975.
        d.apHeading = 360;
        d.apAltitude = 99999;
        d.apVerticalSpeed = -9000;
        d.com1 = 0;
        d.com1Standby = 150;
        d.nav1 = 110.5;
        d.adf = 350;
        d.transponder = 7;
        d.apMaster = true;
        page.updateData(d);
        QCOMPARE(local.backend.calls, QStringList());
        QCOMPARE(box(page, QStringLiteral("apAltitudeBox"))->value(), 60000.0);
        QCOMPARE(box(page, QStringLiteral("apVerticalSpeedBox"))->value(), -6000.0);
        QCOMPARE(box(page, QStringLiteral("com1Standby"))->value(), 136.975);
        // The box cannot go below 118.0 and so shows its lowest value for a frequency of 0. That
        // is no real frequency, which is why the label beside it shows "--".
        QCOMPARE(box(page, QStringLiteral("com1Active"))->value(), 118.0);
        // A radio the record has no frequency for shows none: "--", as after any change of aircraft.
        QCOMPARE(text(page, QStringLiteral("com1Display")), QStringLiteral("--"));
        QCOMPARE(text(page, QStringLiteral("nav1Display")), QStringLiteral("110.500"));
        QCOMPARE(text(page, QStringLiteral("adfDisplay")), QStringLiteral("350.0"));
        // The label pads the code to four digits, while the box holds the plain number 7.
        QCOMPARE(text(page, QStringLiteral("xpdrDisplay")), QStringLiteral("0007"));
        QCOMPARE(child<QSpinBox>(page, QStringLiteral("xpdrBox"))->value(), 7);
        QVERIFY(child<QPushButton>(page, QStringLiteral("autopilotAP"))->styleSheet().contains(QLatin1String("#27ae60")));
        QVERIFY(!child<QPushButton>(page, QStringLiteral("autopilotHDG"))->styleSheet().contains(QLatin1String("#27ae60")));

        // A step by the user must be sent, in contrast to the refresh above: from the record's 360
        // it wraps to 0, and this becomes the first recorded call.
        box(page, QStringLiteral("apHeadingBox"))->stepBy(1);
        QCOMPARE(box(page, QStringLiteral("apHeadingBox"))->value(), 0.0);
        QCOMPARE(local.backend.calls, QStringList{"setData sim/cockpit/autopilot/heading_mag 0"});
    }

    void transponderDisplay_data()
    {
        QTest::addColumn<double>("code");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("box");
        // An agent that does not report its code sends 0: the display and the box say it is not
        // known ("--", the box's lowest value), never the code of the record before.
        QTest::newRow("0: not reported") << 0.0 << "--" << -1;
        QTest::newRow("negative: not reported") << -5.0 << "--" << -1;
        QTest::newRow("7") << 7.0 << "0007" << 7;
        // The fraction is cut off, not rounded: rounding 7700.9 would give 7701.
        QTest::newRow("7700.9") << 7700.9 << "7700" << 7700;
        // Display and box part ways for a code that is too large: the label shows 9999, while the
        // box stops at its highest value, 7777.
        QTest::newRow("beyond the box") << 9999.0 << "9999" << 7777;
        // An infinite value has to be limited before it becomes an integer; the label shows the
        // largest int, and the box again stops at 7777.
        QTest::newRow("infinite") << qInf() << "2147483647" << 7777;
    }
    void transponderDisplay()
    {
        QFETCH(double, code);
        QFETCH(QString, display);
        // This local variable hides the box() helper inside the function, so widgets are fetched
        // through child() here.
        QFETCH(int, box);
        TestEnv env;
        AircraftTab page;
        // A valid code is shown first. If the next record left the display or the box untouched,
        // the old 1200 would remain and the comparison would fail.
        RemoteAircraft first;
        first.xpdr = 1200;
        page.updateDataFromRemote(first);
        RemoteAircraft next;
        next.xpdr = code;
        page.updateDataFromRemote(next);
        QCOMPARE(text(page, QStringLiteral("xpdrDisplay")), display);
        QCOMPARE(child<QSpinBox>(page, QStringLiteral("xpdrBox"))->value(), box);
    }

    // A remote record fills the boxes without a single write, also the ADF box.
    void remoteRecordFillsSilently()
    {
        LocalPage local(MSFS2020);
        AircraftTab& page = local.page;
        // Attached before the record arrives. The ADF value does change to 415, yet the signal
        // must stay silent, since a handler connected to it could take the refresh for an entry by
        // the user.
        QSignalSpy adfChanges(box(page, QStringLiteral("adfBox")), &QDoubleSpinBox::valueChanged);
        RemoteAircraft a;
        // Marks the autopilot targets as reported by this aircraft, to go with the altitude of
        // 12000 that the box is expected to show.
        a.reported = RemoteAircraft::AutopilotTargets;
        a.ap_hdg = true;
        a.ap_tgt_alt = 12000;
        a.com2 = 124.35;
        a.com2_stby = 119.1;
        a.adf = 415;
        page.updateDataFromRemote(a);
        QCOMPARE(adfChanges.size(), 0);
        QCOMPARE(box(page, QStringLiteral("adfBox"))->value(), 415.0);
        QCOMPARE(box(page, QStringLiteral("apAltitudeBox"))->value(), 12000.0);
        QCOMPARE(box(page, QStringLiteral("com2Standby"))->value(), 119.1);
        QCOMPARE(text(page, QStringLiteral("com2Display")), QStringLiteral("124.350"));
        QVERIFY(child<QPushButton>(page, QStringLiteral("autopilotHDG"))->styleSheet().contains(QLatin1String("#27ae60")));
        // The back-end is connected, so a write caused by filling the boxes would have been
        // recorded here.
        QCOMPARE(local.backend.calls, QStringList());
    }
};

// QTEST_MAIN supplies a main() with the application object that widgets need. The moc output is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_AircraftTabRadio)
#include "tst_aircrafttab_radio.moc"
