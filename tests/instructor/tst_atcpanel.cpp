/*
 * Checks the ATC bar by filling in its input boxes, pressing its send buttons and watching its
 * signals and its result line. The order the panel needs runs through the tests: refreshAgentList
 * fills the target box, setTarget or the user chooses an agent, and then the send buttons work.
 * Most tests use the panel alone, where an accepted instruction shows up as a signal carrying the
 * agent id and the value. One test connects a real BridgeServer with a registered client to check
 * what is reported when the agent is connected and when it is not.
 */
#include "instructor/atcpanel.h"
#include "sim/bridgeserver.h"
#include "support/agentseats.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// Finds a child by object name and type, and returns null if either does not match, so the names
// used here have to stay in step with the panel's.
template <typename T>
T* control(const AtcPanel& panel, const char* name)
{
    return panel.findChild<T*>(QLatin1String(name));
}

QComboBox* targets(const AtcPanel& panel)
{
    return control<QComboBox>(panel, "atcTarget");
}

// The target box's entries as "user-role id=text".
QStringList entries(const AtcPanel& panel)
{
    QStringList out;
    for (int i = 0; i < targets(panel)->count(); ++i)
        out << targets(panel)->itemData(i).toString() + QLatin1Char('=') + targets(panel)->itemText(i);
    return out;
}

// Every signal of the panel, recorded while the spies live.
struct Spies
{
    // Spies record from construction on. Tests create them after their set-up when signals caused
    // by the set-up should not count.
    explicit Spies(AtcPanel& panel)
        : heading(&panel, &AtcPanel::atcHeadingSent)
        , altitude(&panel, &AtcPanel::atcAltitudeSent)
        , speed(&panel, &AtcPanel::atcSpeedSent)
        , direct(&panel, &AtcPanel::atcDirectSent)
        , squawk(&panel, &AtcPanel::atcSquawkSent)
        , target(&panel, &AtcPanel::targetChanged)
    {
    }

    // Counts the five instruction signals and leaves targetChanged out, so tests can check sending
    // and choosing separately.
    int instructions() const
    {
        return int(heading.count() + altitude.count() + speed.count() + direct.count() + squawk.count());
    }

    // Declared in the order of the constructor's initialiser list, which is the order in which
    // they are built.
    QSignalSpy heading, altitude, speed, direct, squawk, target;
};

// Add the object name of a new send button here, or the tests for a missing target will not cover
// it.
const char* const sendButtons[] = {"atcHeadingButton", "atcAltitudeButton", "atcSpeedButton", "atcDirectButton",
                                   "atcSquawkButton"};

// Clicking a disabled button has no effect, so this can also be used while no target is chosen.
void clickAll(const AtcPanel& panel)
{
    for (const char* name : sendButtons)
        QTest::mouseClick(control<QPushButton>(panel, name), Qt::LeftButton);
}

} // namespace

// The ATC bar on its own: what each button emits, the target box and the squawk box.
class tst_AtcPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutAtCreation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("heading box") << "atcHeading" << 75;
        QTest::newRow("altitude box") << "atcAltitude" << 85;
        QTest::newRow("mode box") << "atcMode" << 55;
        QTest::newRow("speed box") << "atcSpeed" << 75;
        QTest::newRow("waypoint") << "atcWaypoint" << 70;
        QTest::newRow("squawk box") << "atcSquawk" << 70;
        QTest::newRow("HDG") << "atcHeadingButton" << 45;
        QTest::newRow("ALT") << "atcAltitudeButton" << 45;
        QTest::newRow("SPD") << "atcSpeedButton" << 45;
        QTest::newRow("DIR") << "atcDirectButton" << 45;
        QTest::newRow("XPDR") << "atcSquawkButton" << 50;
    }

    void layoutAtCreation()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        AtcPanel panel;
        QWidget* widget = panel.findChild<QWidget*>(name);
        QVERIFY(widget);
        // Equal minimum and maximum mean a fixed width.
        QCOMPARE(widget->minimumWidth(), width);
        QCOMPARE(widget->maximumWidth(), width);
        // These checks do not depend on the data row; they describe a new panel before any agent
        // list has arrived. Not even the entry for this machine is there yet.
        QCOMPARE(targets(panel)->minimumWidth(), 120);
        QCOMPARE(targets(panel)->count(), 0);
        QCOMPARE(targets(panel)->toolTip(), QStringLiteral("选择目标飞机"));
        QCOMPARE(control<QComboBox>(panel, "atcMode")->currentText(), QStringLiteral("CLB"));
        QCOMPARE(control<QDoubleSpinBox>(panel, "atcHeading")->text(), QStringLiteral("0°"));
        QCOMPARE(control<QDoubleSpinBox>(panel, "atcAltitude")->text(), QStringLiteral("0ft"));
        // The squawk box shows a leading 0 followed by the octal digits of its value, so the value
        // 0 reads as 00.
        QCOMPARE(control<QSpinBox>(panel, "atcSquawk")->text(), QStringLiteral("00"));
        QCOMPARE(control<QLineEdit>(panel, "atcWaypoint")->placeholderText(), QStringLiteral("航路点"));
    }

    void collapseAndExpand()
    {
        AtcPanel panel;
        // isVisible() is true only if the parents are shown as well, so without this the content
        // would count as invisible even when expanded.
        panel.show();
        auto* header = control<QPushButton>(panel, "atcHeader");
        QWidget* content = panel.findChild<QWidget*>(QStringLiteral("atcContent"));
        QCOMPARE(header->height(), 26);
        QCOMPARE(header->text(), QStringLiteral("📡 空管指令"));
        QVERIFY(!content->isVisible());
        QTest::mouseClick(header, Qt::LeftButton);
        QVERIFY(panel.isExpanded());
        QVERIFY(content->isVisible());
        // The arrow at the end of the header marks the open state and goes away again on closing.
        QCOMPARE(header->text(), QStringLiteral("📡 空管指令 ▲"));
        QTest::mouseClick(header, Qt::LeftButton);
        QVERIFY(!content->isVisible());
        QCOMPARE(header->text(), QStringLiteral("📡 空管指令"));
    }

    // No agent id, no instruction: an empty box, or this machine chosen.
    void nothingSentWithoutAgent_data()
    {
        QTest::addColumn<QStringList>("agents");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("before any agent") << QStringList() << false;
        // After a refresh the first entry is this machine, which is chosen by default and has no
        // agent id.
        QTest::newRow("this machine chosen") << QStringList{"A1"} << true;
    }

    void nothingSentWithoutAgent()
    {
        QFETCH(QStringList, agents);
        QFETCH(bool, refreshed);
        AtcPanel panel;
        // Opens the bar, because the buttons sit in the collapsible part.
        panel.togglePanel();
        panel.show();
        // Created before the refresh, so a targetChanged caused by filling the box would be
        // counted too.
        Spies spies(panel);
        if (refreshed)
            panel.refreshAgentList(agents, {});
        // Filled in so that a missing waypoint cannot be the reason why the direct instruction is
        // not sent.
        control<QLineEdit>(panel, "atcWaypoint")->setText(QStringLiteral("ABC"));
        clickAll(panel);
        QCOMPARE(spies.instructions(), 0);
        QCOMPARE(spies.target.count(), 0);
    }

    // Without an agent chosen the send buttons are off and the bar says a target is needed.
    void buttonsNeedATarget_data()
    {
        QTest::addColumn<QStringList>("agents");
        QTest::addColumn<QString>("chosen"); // "" keeps this machine
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no agent listed") << QStringList() << "" << false;
        QTest::newRow("this machine chosen") << QStringList{"A1"} << "" << false;
        QTest::newRow("agent chosen") << QStringList{"A1"} << "A1" << true;
    }
    void buttonsNeedATarget()
    {
        QFETCH(QStringList, agents);
        QFETCH(QString, chosen);
        QFETCH(bool, enabled);
        AtcPanel panel;
        // The bar has to be open and shown, or the visibility of the hint below would say nothing
        // about the target.
        panel.togglePanel();
        panel.show();
        if (!agents.isEmpty())
            panel.refreshAgentList(agents, {});
        if (!chosen.isEmpty())
            panel.setTarget(chosen, QString());
        for (const char* name : sendButtons)
            QCOMPARE(control<QPushButton>(panel, name)->isEnabled(), enabled);
        // The hint is the counterpart of the buttons: visible exactly while they are disabled.
        auto* hint = control<QLabel>(panel, "atcTargetHint");
        QCOMPARE(hint->isVisible(), !enabled);
        QCOMPARE(hint->text(), QStringLiteral("← 先选择一架 Agent 飞机"));
        // The agent goes: the buttons are off again.
        panel.refreshAgentList({}, {});
        QVERIFY(!control<QPushButton>(panel, "atcHeadingButton")->isEnabled());
        QVERIFY(hint->isVisible());
    }

    void sends_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QVariantList>("expected"); // the signal's arguments after the agent id; empty: none

        QTest::newRow("HDG 270") << "atcHeadingButton" << QVariantList{270.0};
        QTest::newRow("ALT 12000 DES") << "atcAltitudeButton" << QVariantList{12000.0, QStringLiteral("DES")};
        QTest::newRow("SPD 250") << "atcSpeedButton" << QVariantList{250.0};
        // The box holds "  abc12 "; the signal carries it without the blanks and in capitals.
        QTest::newRow("DIR trimmed, upper case") << "atcDirectButton" << QVariantList{QStringLiteral("ABC12")};
        // The box stores the code as an octal number, 07700 or 4032, while the signal carries the
        // decimal number that shows the same digits, 7700.
        QTest::newRow("XPDR 7700 as its four digits") << "atcSquawkButton" << QVariantList{7700};
    }

    void sends()
    {
        QFETCH(QString, button);
        QFETCH(QVariantList, expected);
        AtcPanel panel;
        panel.togglePanel();
        panel.show();
        // The second argument maps agent ids to callsigns.
        panel.refreshAgentList({QStringLiteral("A1"), QStringLiteral("B2")}, {{"A1", "CCA101"}, {"B2", "CES2"}});
        panel.setTarget(QStringLiteral("B2"), QString());
        control<QDoubleSpinBox>(panel, "atcHeading")->setValue(270);
        control<QDoubleSpinBox>(panel, "atcAltitude")->setValue(12000);
        // Index 1 is the DES entry expected in the altitude signal.
        control<QComboBox>(panel, "atcMode")->setCurrentIndex(1);
        control<QDoubleSpinBox>(panel, "atcSpeed")->setValue(250);
        control<QLineEdit>(panel, "atcWaypoint")->setText(QStringLiteral("  abc12 "));
        // The leading 0 makes this an octal literal, so the value set is 4032.
        control<QSpinBox>(panel, "atcSquawk")->setValue(07700);
        // Created after setTarget, whose targetChanged would otherwise spoil the last check.
        Spies spies(panel);

        // Twice: the same values can be sent again, and nothing on the panel changes.
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(panel.findChild<QPushButton*>(button), Qt::LeftButton);
        // Two in total and two on the chosen spy: the other four instruction signals stayed
        // silent.
        QCOMPARE(spies.instructions(), 2);
        const QSignalSpy* spy = button == QLatin1String("atcHeadingButton")    ? &spies.heading
                                : button == QLatin1String("atcAltitudeButton") ? &spies.altitude
                                : button == QLatin1String("atcSpeedButton")    ? &spies.speed
                                : button == QLatin1String("atcDirectButton")   ? &spies.direct
                                                                               : &spies.squawk;
        QCOMPARE(spy->count(), 2);
        QCOMPARE(spy->at(0), spy->at(1));
        QCOMPARE(spy->at(0).value(0).toString(), QStringLiteral("B2"));
        // Drops the agent id, which was checked just before, and compares the remaining arguments.
        QCOMPARE(spy->at(0).mid(1), expected);
        // Trimming and capitals apply to what is sent; the text in the box stays as typed.
        QCOMPARE(control<QLineEdit>(panel, "atcWaypoint")->text(), QStringLiteral("  abc12 "));
        QCOMPARE(spies.target.count(), 0);
    }

    // Every instruction ends with a line on the panel: when it went out and to whom, or why not.
    // The server is real: an agent it holds gets the instruction, one it no longer holds (still
    // in the list a moment) does not.
    void confirmsOrSaysWhyNot_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("agent");   // the chosen agent; "seat" is registered on the server
        QTest::addColumn<QString>("waypoint");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("line");    // %1: the clock's time as HH:mm:ss

        QTest::newRow("heading to a connected seat") << "atcHeadingButton" << "seat" << "ABC" << true
                                                   << "%1 已发送 HDG 270 → CCA101";
        QTest::newRow("altitude to a connected seat") << "atcAltitudeButton" << "seat" << "ABC" << true
                                                    << "%1 已发送 ALT 12000 DES → CCA101";
        QTest::newRow("squawk to a connected seat") << "atcSquawkButton" << "seat" << "ABC" << true
                                                  << "%1 已发送 XPDR 7700 → CCA101";
        // The confirmation shows the value as it was sent, ABC, not as it was typed.
        QTest::newRow("direct to a connected seat") << "atcDirectButton" << "seat" << " abc " << true
                                                  << "%1 已发送 DIR ABC → CCA101";
        // "gone" is in the panel's list but was not registered on the server. The line names the
        // agent by its callsign and carries no time, since nothing went out.
        QTest::newRow("speed to an agent that left") << "atcSpeedButton" << "gone" << "ABC" << false
                                                   << "SPD 250 未发送：CES2 未连接";
        // The seat is connected, so the blank waypoint alone is the reason for refusing.
        QTest::newRow("direct without a waypoint") << "atcDirectButton" << "seat" << "  " << false
                                                 << "DIR 未发送：未填写航路点";
    }

    void confirmsOrSaysWhyNot()
    {
        QFETCH(QString, button);
        QFETCH(QString, agent);
        QFETCH(QString, waypoint);
        QFETCH(bool, sent);
        QFETCH(QString, line);
        TestEnv env(true);
        // Fixes the time that the confirmation line shows.
        TestClock clock(1700000000000);
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        BridgeServer server;
        // Port 0 lets the system pick a free port, which the client then gets from server.port().
        QVERIFY(server.start(0));
        // Kept until the end of the test, so the seat is still connected when the button is
        // pressed.
        const std::unique_ptr<TlsAgentClient> seat =
            seats.registered(quint16(server.port()), QStringLiteral("seat"), QStringLiteral("CCA101"), QStringLiteral("msfs"));
        QVERIFY(seat);

        AtcPanel panel;
        // The other tests set no server, and sends() shows that the signals go out then too. With
        // a server set, the panel also reports whether the agent can be reached.
        panel.setBridgeServer(&server);
        panel.refreshAgentList({QStringLiteral("seat"), QStringLiteral("gone")}, {{"seat", "CCA101"}, {"gone", "CES2"}});
        panel.setTarget(agent, QString());
        control<QDoubleSpinBox>(panel, "atcHeading")->setValue(270);
        control<QDoubleSpinBox>(panel, "atcAltitude")->setValue(12000);
        control<QComboBox>(panel, "atcMode")->setCurrentIndex(1);
        control<QDoubleSpinBox>(panel, "atcSpeed")->setValue(250);
        control<QLineEdit>(panel, "atcWaypoint")->setText(waypoint);
        control<QSpinBox>(panel, "atcSquawk")->setValue(07700);
        Spies spies(panel);
        // The result line is empty until the first attempt, so the text compared below comes from
        // this click.
        QVERIFY(panel.lastResult().isEmpty());

        QTest::mouseClick(panel.findChild<QPushButton*>(button), Qt::LeftButton);
        // A refused instruction emits no signal at all, so listeners do not have to check the
        // connection themselves.
        QCOMPARE(spies.instructions(), sent ? 1 : 0);
        // Converted to local time like the text on the panel, so the test does not depend on the
        // machine's time zone.
        const QString time = QDateTime::fromMSecsSinceEpoch(1700000000000).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        // The refusal lines have no %1, and calling arg() on them would only log a Qt warning.
        QCOMPARE(panel.lastResult(), line.contains(QLatin1String("%1")) ? line.arg(time) : line);
        QCOMPARE(control<QLabel>(panel, "atcResult")->text(), panel.lastResult());
    }

    // A box at zero or left empty is no instruction: nothing goes out, and the bar says why.
    void refusesUnsetValues_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::newRow("speed 0") << "atcSpeed" << "atcSpeedButton" << "0" << "SPD 未发送：未填写有效数值";
        // An emptied box is refused with the same words as a zero, so clearing a box cannot send
        // an old value by accident.
        QTest::newRow("speed empty") << "atcSpeed" << "atcSpeedButton" << "" << "SPD 未发送：未填写有效数值";
        QTest::newRow("altitude 0") << "atcAltitude" << "atcAltitudeButton" << "0" << "ALT 未发送：未填写有效数值";
        // Four zeros are the value 0 and count as not filled in, like an empty box.
        QTest::newRow("squawk 0000") << "atcSquawk" << "atcSquawkButton" << "0000" << "XPDR 未发送：未填写有效数值";
        QTest::newRow("squawk empty") << "atcSquawk" << "atcSquawkButton" << "" << "XPDR 未发送：未填写有效数值";
    }

    void refusesUnsetValues()
    {
        QFETCH(QString, box);
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QString, line);
        AtcPanel panel;
        panel.refreshAgentList({QStringLiteral("A1")}, {});
        panel.setTarget(QStringLiteral("A1"), QString());
        auto* spin = panel.findChild<QAbstractSpinBox*>(box);
        QVERIFY(spin);
        spin->selectAll();
        // clear() removes the number but keeps prefix and suffix, so the typed text becomes the
        // whole value.
        spin->clear();
        QTest::keyClicks(spin, typed);
        Spies spies(panel);
        // click() works on a panel that is not shown, unlike the simulated mouse clicks in the
        // tests that open the bar.
        panel.findChild<QPushButton*>(button)->click();
        QCOMPARE(spies.instructions(), 0);
        QCOMPARE(panel.lastResult(), line);
    }

    void directNeedsWaypoint_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        // Blanks and tabs count as empty because the waypoint is trimmed before it is checked.
        QTest::newRow("blanks only") << "   \t ";
    }

    void directNeedsWaypoint()
    {
        QFETCH(QString, typed);
        AtcPanel panel;
        panel.refreshAgentList({QStringLiteral("A1")}, {});
        panel.setTarget(QStringLiteral("A1"), QString());
        control<QLineEdit>(panel, "atcWaypoint")->setText(typed);
        Spies spies(panel);
        // Calls the slot itself and not the button, so the check is shown to be part of
        // sendDirect.
        panel.sendDirect();
        QCOMPARE(spies.direct.count(), 0);
        // The refused text stays in the box as it was typed.
        QCOMPARE(control<QLineEdit>(panel, "atcWaypoint")->text(), typed);
    }

    // The box holds the code's octal digits; it stops at 7777 and takes no 8 or 9.
    void squawkBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        // The digits are read as octal: 7 * 512 + 7 * 64 = 4032. The text shown is the leading 0
        // plus these digits.
        QTest::newRow("7700") << "7700" << 4032 << "07700";
        // 1 * 512 + 2 * 64 = 640.
        QTest::newRow("1200") << "1200" << 640 << "01200";
        QTest::newRow("7777 is the top") << "7777" << 4095 << "07777";
        // The 8 is not accepted, so the keys that count are 7, 0 and 0, which gives octal 700.
        QTest::newRow("no digit 8") << "7800" << 0700 << "0700";
        // A fifth 7 would go beyond octal 7777, which is 4095, so the key is dropped.
        QTest::newRow("no five digits") << "77777" << 4095 << "07777";
    }

    void squawkBox()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        QFETCH(QString, shown);
        AtcPanel panel;
        panel.togglePanel();
        panel.show();
        auto* box = control<QSpinBox>(panel, "atcSquawk");
        box->setFocus();
        // With the old text selected, the first key replaces it and does not add to it.
        box->selectAll();
        QTest::keyClicks(box, typed);
        // Makes the box take over the typed text now, so value() and text() can be compared
        // without leaving the field.
        box->interpretText();
        QCOMPARE(box->value(), value);
        QCOMPARE(box->text(), shown);
        // Setting a value from code is limited as well: 99999 becomes the maximum, octal 7777.
        box->setValue(99999);
        QCOMPARE(box->value(), 07777);
    }

    void refreshKeepsChoice_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("current");
        // B2 moves from index 2 to index 1, so this case proves that the choice is kept by id and
        // not by position.
        QTest::newRow("chosen agent still there") << QStringList{"A1", "B2"} << "B2" << QStringList{"B2", "C3"} << "B2";
        // When the chosen agent disappears, the box falls back to this machine, whose id is empty.
        QTest::newRow("chosen agent gone") << QStringList{"A1", "B2"} << "B2" << QStringList{"A1"} << "";
        QTest::newRow("this machine chosen") << QStringList{"A1"} << "" << QStringList{"A1", "B2"} << "";
    }

    void refreshKeepsChoice()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, chosen);
        QFETCH(QStringList, after);
        QFETCH(QString, current);
        AtcPanel panel;
        panel.refreshAgentList(before, {});
        QSignalSpy changed(&panel, &AtcPanel::targetChanged);
        panel.setTarget(chosen, QString());
        // setTarget reports a change once. An empty id means this machine, which is already chosen
        // after the first refresh, so nothing is reported.
        QCOMPARE(changed.count(), chosen.isEmpty() ? 0 : 1);
        changed.clear();
        panel.refreshAgentList(after, {});
        QCOMPARE(targets(panel)->currentData().toString(), current);
        // A refresh is silent even when the chosen agent is gone and the box falls back to this
        // machine. Code that follows the target cannot rely on targetChanged alone for that case.
        QCOMPARE(changed.count(), 0);
    }

    void entryTexts()
    {
        AtcPanel panel;
        // Covers the ways an entry gets its text: without a callsign it is the first eight
        // characters of the id, an empty callsign in the map is shown as empty, and markup stays
        // plain text. A callsign for an agent that is not listed adds no entry.
        panel.refreshAgentList({QStringLiteral("abcdefghijkl"), QStringLiteral("B2"), QStringLiteral("short"),
                                QStringLiteral("<b>x</b>")},
                               {{"B2", ""}, {"<b>x</b>", "<i>CS</i>"}, {"unlisted", "X"}});
        QCOMPARE(entries(panel), (QStringList{"=🖥 本机", "abcdefghijkl=abcdefgh", "B2=", "short=short",
                                              "<b>x</b>=<i>CS</i>"}));
        // The entry for this machine holds no id at all, which is how the panel tells it from an
        // agent.
        QVERIFY(targets(panel)->itemData(0).toString().isNull());

        // Choosing by hand reports the entry's id, this machine as an empty one.
        QSignalSpy changed(&panel, &AtcPanel::targetChanged);
        // Index 0 is this machine and index 1 the long id, so index 2 is B2.
        targets(panel)->setCurrentIndex(2);
        targets(panel)->setCurrentIndex(0);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("B2"));
        QCOMPARE(changed.at(1).at(0).toString(), QString());
    }

    void languageChangeKeepsMode()
    {
        TestEnv env;
        QTranslator english;
        // Needs the compiled translation in the build folder.
        QVERIFY(english.load(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm")));
        AtcPanel panel;
        panel.togglePanel();
        panel.refreshAgentList({QStringLiteral("A1")}, {});
        panel.setTarget(QStringLiteral("A1"), QString());
        auto* mode = control<QComboBox>(panel, "atcMode");
        // Not the default entry, so a mode box that was refilled and reset would be noticed.
        mode->setCurrentIndex(2);
        // Both spies start after the choices were made, so any signal they record was caused by
        // the language change.
        QSignalSpy changed(&panel, &AtcPanel::targetChanged);
        QSignalSpy modeChanged(mode, &QComboBox::currentIndexChanged);
        QCoreApplication::installTranslator(&english);
        // The change arrives through the event loop, so the test waits for the header first. The
        // arrow must survive because the bar is open.
        QTRY_COMPARE(control<QPushButton>(panel, "atcHeader")->text(), QStringLiteral("📡 ATC Instructions ▲"));
        QCOMPARE(mode->currentIndex(), 2);
        // Still three entries: new texts must replace the old ones and not be added to them.
        QCOMPARE(mode->count(), 3);
        QCOMPARE(control<QLineEdit>(panel, "atcWaypoint")->placeholderText(), QStringLiteral("Waypoint"));
        QCOMPARE(targets(panel)->toolTip(), QStringLiteral("Choose the target aircraft"));
        QCOMPARE(changed.count(), 0);
        // Neither box may report a change, or listeners would act on a choice the user did not
        // make.
        QCOMPARE(modeChanged.count(), 0);
        QCOMPARE(targets(panel)->currentData().toString(), QStringLiteral("A1"));
        // The entry for this machine is compared after a new refresh, which builds its text in the
        // current language.
        panel.refreshAgentList({QStringLiteral("A1")}, {});
        QCOMPARE(targets(panel)->itemText(0), QStringLiteral("🖥 This machine"));
        // Removes the translator from the application, so that a test that runs afterwards finds
        // the original texts.
        QCoreApplication::removeTranslator(&english);
    }
};

QTEST_MAIN(tst_AtcPanel)
#include "tst_atcpanel.moc"
