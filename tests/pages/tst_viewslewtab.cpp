#include "core/appsettings.h"
#include "pages/viewslewtab.h"
#include "services/slewcontroller.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/recordingsimbackend.h"
#include "support/scriptedprompts.h"
#include "support/simpeerlink.h"
#include "support/testenv.h"

#include <QAction>
#include <QLabel>
#include <QSlider>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The page's button with this caption (the Chinese source text) or symbol.
QPushButton* button(const ViewSlewTab& page, const QString& text)
{
    // Captions must match exactly, since several differ by a space or an arrow: "↑上" is a view, "▲
    // 上" a pan and "↑ 上" a slew step. The first match wins.
    const QList<QPushButton*> buttons = page.findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (b->text() == text)
            return b;
    }
    // qFatal ends the process, so a wrong caption stops the whole run instead of failing one case.
    qFatal("no button %s", qPrintable(text));
    return nullptr;
}

// Repeated presses go through the lookup each time and run synchronously, so all their operations
// are recorded on return.
void press(const ViewSlewTab& page, const QString& text, int times = 1)
{
    for (int k = 0; k < times; ++k)
        button(page, text)->click();
}

// A button's caption, or "key <digit>" for a digit key pressed on the page.
void operate(ViewSlewTab& page, const QString& step)
{
    // Drops the four characters of "key " and adds the digit to Qt::Key_0, as the digit keys have
    // consecutive codes: "key 7" becomes Qt::Key_7.
    if (step.startsWith(QLatin1String("key ")))
        QTest::keyClick(&page, Qt::Key(Qt::Key_0 + step.mid(4).toInt()));
    else
        press(page, step);
}

// A camera call without smoothing has six values. Smoothed calls carry the smoothing time as a
// seventh and so never equal this list.
QList<float> zeros6()
{
    return {0, 0, 0, 0, 0, 0};
}

// A page in its own application folder with a local back-end that records what reaches it.
struct LocalPage
{
    explicit LocalPage(SimType type, bool up = true)
        : backend(type)
    {
        // The link state and the back-end are in place before the page receives the dispatcher.
        backend.up = up;
        dispatcher.setLocalBackend(&backend);
        page.setDispatcher(&dispatcher);
    }

    // The environment comes first, so that the page is built inside its application folder. On
    // destruction the page goes first, then the dispatcher and the back-end it points to, and the
    // folder last.
    TestEnv env;
    RecordingSimBackend backend;
    SimOperationDispatcher dispatcher;
    ViewSlewTab page;
};

// Names in the order of the rows, with duplicates kept, so both order and repetition can be
// compared.
QStringList listed(const ViewSlewTab& page)
{
    QStringList names;
    const QListWidget* list = page.findChild<QListWidget*>(QStringLiteral("presetList"));
    for (int row = 0; row < list->count(); ++row)
        names.append(list->item(row)->text());
    return names;
}

// A page whose dispatcher targets agent "A1", registered as running `agentSim`, beside a linked
// local simulator of `localType`.
struct AgentTargetPage
{
    // The seats need the application folder, so `env` has to stay declared above them.
    AgentTargetPage(SimType localType, const QString& agentSim)
        : seats(env.appDir())
        , local(localType)
    {
        // Any failed step leaves `ready` false and the page without a dispatcher. Tests verify
        // `ready` before they press anything.
        if (!seats.isValid() || !server.start(0))
            return;
        // The server was started with port 0, so the port actually in use is read back from it.
        agent = seats.registered(quint16(server.port()), "A1", "CCA101", agentSim);
        if (!agent)
            return;
        // The spy must exist before the status is sent, or the update could pass unnoticed.
        // Waiting for it makes sure the server knows the agent's aircraft before it becomes the
        // target.
        QSignalSpy updates(&server, &BridgeServer::aircraftUpdated);
        agent->send(QJsonObject{{"type", "status"}, {"agentId", "A1"}});
        if (!QTest::qWaitFor([&updates] { return updates.size() == 1; }, AgentSeats::TimeoutMs))
            return;
        dispatcher.setBridgeServer(&server);
        dispatcher.setTarget(QStringLiteral("A1"));
        local.up = true;
        dispatcher.setLocalBackend(&local);
        page.setDispatcher(&dispatcher);
        // Drops what the agent received during registration, so that later messages come from the
        // page's operations.
        agent->clearMessages();
        ready = true;
    }
    // Stops the server while the agent, the dispatcher and the page still exist. Members are then
    // destroyed from the bottom up.
    ~AgentTargetPage() { server.stop(); }

    // The commands the agent received, once a round trip shows that all of them arrived.
    QList<QJsonObject> commands()
    {
        QList<QJsonObject> out;
        // A failed round trip gives an empty list, which is why callers compare the size before
        // they index into it.
        if (!AgentSeats::roundTrip(*agent, QStringLiteral("A1")))
            return out;
        for (const QJsonObject& message : agent->messages()) {
            // Other message types, such as those of the round trip itself, are left out.
            if (message.value(QStringLiteral("type")).toString() == QLatin1String("command"))
                out.append(message);
        }
        return out;
    }

    // `server` and `agent` stand above the dispatcher and the page, so they outlive both of these.
    TestEnv env;
    AgentSeats seats;
    BridgeServer server;
    std::unique_ptr<TlsAgentClient> agent;
    SimOperationDispatcher dispatcher;
    RecordingSimBackend local;
    ViewSlewTab page;
    bool ready = false;
};

} // namespace

// The two helpers stand before the private slots so that Qt Test does not run them as cases of
// their own. The "Road" tests share them and differ only in the family and the table.
class tst_ViewSlewTab : public QObject
{
    Q_OBJECT

    static void peerColumns()
    {
        // The names must match the QFETCH calls in peerRoad.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
    }
    // One row of a family's table: the page on the family's connected back-end takes the steps;
    // the stand-in has received exactly the expected operations.
    static void peerRoad(SimPeerLink::Family family)
    {
        // QFETCH reads the row of the test that is running, so it works in a helper called from
        // that test.
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        TestEnv env;
        QStringList received;
        // Called with the page once it stands on the family's connected back-end. The steps are
        // captured by reference, which is enough because the call below finishes before they go
        // out of scope.
        const auto drive = [&steps](ViewSlewTab& page) {
            for (const QString& step : steps)
                operate(page, step);
            return true;
        };
        QVERIFY(SimPeerLink::receivedFromPage<ViewSlewTab>(family, drive, &received));
        QCOMPARE(received, expected);
    }

private slots:
    // What each control sends to a connected local back-end of either family.
    void localControls_data()
    {
        // The simulator type travels as an int and is cast back when the page is built.
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("X-Plane forward") << int(XPlane12) << QStringList{"↑前"}
                                         << QStringList{"event sim/view/forward_with_nothing 0"};
        QTest::newRow("X-Plane 2D and VC") << int(XPlane11) << QStringList{"2D", "VC"}
                                           << QStringList{"event sim/view/forward_with_2d_panel 0",
                                                          "event sim/view/default_view 0"};
        QTest::newRow("X-Plane pan and reset")
            << int(XPlane12) << QStringList{"◄ 左", "↺ 左转", "重置视角"}
            << QStringList{"event sim/general/left 0", "event sim/general/rot_left 0", "event sim/view/default_view 0"};
        // A doubled symbol sends its operation twice: "−−" gives two zoom_out events, "+" a single
        // zoom_in. The captions use the minus sign, not the hyphen of the keyboard.
        QTest::newRow("X-Plane zoom") << int(XPlane12) << QStringList{"+", "−−"}
                                      << QStringList{"event sim/general/zoom_in 0", "event sim/general/zoom_out 0",
                                                     "event sim/general/zoom_out 0"};
        // Prepar3D's and FSX's event list spells the next external view with its KEY_ prefix.
        QTest::newRow("Prepar3D cycle") << int(P3D) << QStringList{"循环外部视角", "循环外部视角"}
                                        << QStringList{"event KEY_CHASE_VIEW_NEXT 0", "event KEY_CHASE_VIEW_NEXT 0"};
        // `calls` holds a short form of a camera call. The full argument list is kept in
        // `cameraArgs`, which other cases compare.
        QTest::newRow("MSFS rear-left") << int(MSFS2020) << QStringList{"↙"} << QStringList{"camera 0 -135"};
        QTest::newRow("MSFS zoom") << int(MSFS2020) << QStringList{"++", "−"}
                                   << QStringList{"event ZOOM_PLUS 0", "event ZOOM_PLUS 0", "event ZOOM_MINUS 0"};
    }
    void localControls()
    {
        QFETCH(int, type);
        QFETCH(QStringList, presses);
        QFETCH(QStringList, expected);
        // Braces are needed: with round brackets this line would declare a function taking a
        // SimType.
        LocalPage local{SimType(type)};
        for (const QString& text : presses)
            press(local.page, text);
        QCOMPARE(local.backend.calls, expected);
    }

    // The controls end to end, each family's own back-end read by the loopback stand-in of its
    // simulator: X-Plane's command datagrams.
    void xplaneRoad_data()
    {
        peerColumns();
        QTest::newRow("forward") << QStringList{"↑前"} << QStringList{"CMND sim/view/forward_with_nothing"};
        // X-Plane has a separate command for each of these captions, while the two other families
        // answer both with the same zero camera.
        QTest::newRow("2D and VC") << QStringList{"2D", "VC"}
                                   << QStringList{"CMND sim/view/forward_with_2d_panel", "CMND sim/view/default_view"};
        QTest::newRow("cycle") << QStringList{"循环外部视角"} << QStringList{"CMND sim/view/linear_spot"};
        QTest::newRow("pan and reset") << QStringList{"◄ 左", "重置视角"}
                                       << QStringList{"CMND sim/general/left", "CMND sim/view/default_view"};
        QTest::newRow("zoom") << QStringList{"−−", "+"}
                              << QStringList{"CMND sim/general/zoom_out", "CMND sim/general/zoom_out",
                                             "CMND sim/general/zoom_in"};
        // Digits do not follow the compass of a numeric keypad: 5 looks forward, 1 back and 7 to
        // the rear left.
        QTest::newRow("keys 7 and 5") << QStringList{"key 7", "key 5"}
                                      << QStringList{"CMND sim/view/left_135", "CMND sim/view/forward_with_nothing"};
    }
    void xplaneRoad() { peerRoad(SimPeerLink::XPlane); }

    // Prepar3D through the bridge client, whose camera pitch runs the other way round and which
    // has no smoothing.
    void bridgeRoad_data()
    {
        peerColumns();
        // All six values at zero is the forward view, which is also what 2D and VC come to here.
        const QString zeros = QStringLiteral("camera 0 0 0 0 0 0");
        QTest::newRow("front views") << QStringList{"↑前", "2D", "VC"} << QStringList{zeros, zeros, zeros};
        QTest::newRow("up") << QStringList{"↑上"} << QStringList{"camera 0 0 0 -90 0 0"};
        QTest::newRow("cycle") << QStringList{"循环外部视角"} << QStringList{"event KEY_CHASE_VIEW_NEXT 0"};
        // Pans move 10 at a time from the last position, not from zero: three to the left reach
        // -30, and one to the right comes back to -20.
        QTest::newRow("pan left x3, right")
            << QStringList{"◄ 左", "◄ 左", "◄ 左", "右 ►"}
            << QStringList{"camera -10 0 0 0 0 0", "camera -20 0 0 0 0 0", "camera -30 0 0 0 0 0",
                           "camera -20 0 0 0 0 0"};
        // Zooming has its own event names here, sent with data 1, where SimConnect gets ZOOM_PLUS
        // and ZOOM_MINUS with 0.
        QTest::newRow("zoom") << QStringList{"++", "−"}
                              << QStringList{"event ZOOM_IN 1", "event ZOOM_IN 1", "event ZOOM_OUT 1"};
        // The sixth value is the heading, so the rear view is 180.
        QTest::newRow("key 1") << QStringList{"key 1"} << QStringList{"camera 0 0 0 0 0 180"};
    }
    void bridgeRoad() { peerRoad(SimPeerLink::Bridge); }

    // MSFS through SimConnect: camera calls and the zoom events.
    void simConnectRoad_data()
    {
        peerColumns();
        const QString zeros = QStringLiteral("camera 0 0 0 0 0 0");
        QTest::newRow("front views") << QStringList{"↑前", "2D", "VC"} << QStringList{zeros, zeros, zeros};
        QTest::newRow("up") << QStringList{"↑上"} << QStringList{"camera 0 0 0 90 0 0"};
        QTest::newRow("cycle") << QStringList{"循环外部视角"} << QStringList{"event CHASE_VIEW_NEXT 0"};
        // Turning adds 15 to the heading and keeps the offset of -20 that the pans left behind.
        QTest::newRow("pan left x3, right, turn")
            << QStringList{"◄ 左", "◄ 左", "◄ 左", "右 ►", "右转 ↻"}
            << QStringList{"camera -10 0 0 0 0 0", "camera -20 0 0 0 0 0", "camera -30 0 0 0 0 0",
                           "camera -20 0 0 0 0 0", "camera -20 0 0 0 0 15"};
        QTest::newRow("zoom") << QStringList{"++", "−"}
                              << QStringList{"event ZOOM_PLUS 0", "event ZOOM_PLUS 0", "event ZOOM_MINUS 0"};
        // The same rear-left view that X-Plane gets as left_135 is a heading of -135 here.
        QTest::newRow("key 7") << QStringList{"key 7"} << QStringList{"camera 0 0 0 0 0 -135"};
    }
    void simConnectRoad() { peerRoad(SimPeerLink::SimConnect); }

    // Checks the complete argument lists, so a smoothing value added to any of the three calls
    // would fail.
    void simConnectFrontViewsSendSixZeros()
    {
        LocalPage local(P3D);
        press(local.page, QStringLiteral("↑前"));
        press(local.page, QStringLiteral("2D"));
        press(local.page, QStringLiteral("VC"));
        QCOMPARE(local.backend.cameraArgs, (QList<QList<float>>{zeros6(), zeros6(), zeros6()}));
    }

    // The cycle has seven views, linear_spot first and chase last, so the eighth press sends the
    // first one again. cycleIndex goes on counting presses and reads 8 instead of wrapping to 1.
    void eighthCyclePressStartsOver()
    {
        LocalPage local(XPlane12);
        press(local.page, QStringLiteral("循环外部视角"), 8);
        QCOMPARE(local.backend.calls.size(), 8);
        QCOMPARE(local.backend.calls.first(), QStringLiteral("event sim/view/linear_spot 0"));
        QCOMPARE(local.backend.calls.at(6), QStringLiteral("event sim/view/chase 0"));
        QCOMPARE(local.backend.calls.last(), QStringLiteral("event sim/view/linear_spot 0"));
        QCOMPARE(local.page.cycleIndex(), 8);
    }

    // The values are the three offsets, pitch, bank, heading and the smoothing time of 1.
    // Resetting is smoothed as well and clears both the offset and the turn.
    void panAccumulatesWithSmoothing()
    {
        LocalPage local(MSFS2020);
        press(local.page, QStringLiteral("◄ 左"), 3);
        press(local.page, QStringLiteral("右 ►"));
        press(local.page, QStringLiteral("右转 ↻"));
        press(local.page, QStringLiteral("重置视角"));
        QCOMPARE(local.backend.cameraArgs, (QList<QList<float>>{{-10, 0, 0, 0, 0, 0, 1},
                                                                 {-20, 0, 0, 0, 0, 0, 1},
                                                                 {-30, 0, 0, 0, 0, 0, 1},
                                                                 {-20, 0, 0, 0, 0, 0, 1},
                                                                 {-20, 0, 0, 0, 0, 15, 1},
                                                                 {0, 0, 0, 0, 0, 0, 1}}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("1 rear") << int(Qt::Key_1) << int(Qt::NoModifier) << QStringList{"event sim/view/back 0"};
        // The keypad modifier must make no difference to a digit key.
        QTest::newRow("7 rear-left") << int(Qt::Key_7) << int(Qt::KeypadModifier)
                                     << QStringList{"event sim/view/left_135 0"};
        QTest::newRow("5 forward") << int(Qt::Key_5) << int(Qt::NoModifier)
                                   << QStringList{"event sim/view/forward_with_nothing 0"};
        // Ctrl changes the meaning of a digit: with 8 it selects the view straight up.
        QTest::newRow("Ctrl+8 up") << int(Qt::Key_8) << int(Qt::ControlModifier)
                                   << QStringList{"event sim/view/straight_up 0"};
        QTest::newRow("plus") << int(Qt::Key_Plus) << int(Qt::NoModifier) << QStringList{"event sim/general/zoom_in 0"};
        // Equal zooms in just like plus, so that zooming needs no Shift on keyboards that have
        // both on one key.
        QTest::newRow("equal") << int(Qt::Key_Equal) << int(Qt::NoModifier)
                               << QStringList{"event sim/general/zoom_in 0"};
        QTest::newRow("minus") << int(Qt::Key_Minus) << int(Qt::NoModifier)
                               << QStringList{"event sim/general/zoom_out 0"};
        // A key without a meaning on the page must send nothing at all.
        QTest::newRow("other key") << int(Qt::Key_A) << int(Qt::NoModifier) << QStringList();
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, expected);
        LocalPage local(XPlane12);
        // The key goes straight to the page widget, so the case does not depend on which child has
        // the focus.
        QTest::keyClick(&local.page, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(local.backend.calls, expected);
    }

    // Without a connected local back-end nothing of the camera is sent, also with a reachable
    // target agent, and no slew step either (steps need this computer's link).
    void noLocalBackEnd_data()
    {
        QTest::addColumn<bool>("withBackend");
        QTest::newRow("no back-end") << false;
        QTest::newRow("disconnected back-end") << true;
    }
    void noLocalBackEnd()
    {
        QFETCH(bool, withBackend);
        TestEnv env;
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        BridgeServer server;
        QVERIFY(server.start(0));
        std::unique_ptr<TlsAgentClient> agent = seats.registered(quint16(server.port()), "A1", "CCA101", "msfs");
        QVERIFY(agent);
        QSignalSpy updates(&server, &BridgeServer::aircraftUpdated);
        // The reported position gives the server a current aircraft for A1, so a missing link to
        // the agent cannot be the reason that nothing is sent.
        agent->send(QJsonObject{{"type", "status"}, {"agentId", "A1"}, {"lat", 31.0}, {"lon", 121.0}});
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 1, AgentSeats::TimeoutMs);
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(&server);
        dispatcher.setTarget(QStringLiteral("A1"));
        // The page and the controller share the dispatcher's link to this computer's simulator.
        RecordingSimBackend local(MSFS2020);
        // In the second row the back-end is set but never marked as up, which must count the same
        // as having none.
        if (withBackend)
            dispatcher.setLocalBackend(&local);
        SlewController slew;
        // The slew controller gets the same dispatcher as the page, so its steps depend on the
        // same link.
        slew.dispatcher = &dispatcher;
        ViewSlewTab page;
        page.setDispatcher(&dispatcher);
        page.setSlewController(&slew);
        // Clears the registration traffic, since the check below expects no command at all.
        agent->clearMessages();

        // One caption or more from each group of camera controls: view, cycle, pan, reset and
        // zoom.
        for (const char* text : {"↑前", "循环外部视角", "◄ 左", "重置视角", "+", "++"})
            press(page, QString::fromUtf8(text));
        QTest::keyClick(&page, Qt::Key_1);
        QTest::keyClick(&page, Qt::Key_Plus);
        // With the space this is the slew step, not the view "↑上".
        press(page, QStringLiteral("↑ 上"));
        // Without this round trip an empty list would prove nothing, as a command could still be
        // on its way.
        QVERIFY(AgentSeats::roundTrip(*agent, QStringLiteral("A1")));
        QStringList actions;
        for (const QJsonObject& message : agent->messages()) {
            if (message.value(QStringLiteral("type")).toString() == QLatin1String("command"))
                actions.append(message.value(QStringLiteral("action")).toString());
        }
        // Slew steps need this computer's link too: nothing went anywhere.
        QCOMPARE(actions, QStringList());
        QCOMPARE(local.calls, QStringList());
        // The cycle counter advances with the press even though nothing could be sent.
        QCOMPARE(page.cycleIndex(), 1);
        server.stop();
    }

    // A reachable target agent gets the camera operations; the local simulator nothing.
    void targetAgentGetsCameraCommands()
    {
        AgentTargetPage target(MSFS2020, QStringLiteral("msfs"));
        QVERIFY(target.ready);
        // One control of each kind: a view, a pan and a zoom, which leave as three different
        // actions.
        press(target.page, QStringLiteral("右→"));
        press(target.page, QStringLiteral("▲ 上"));
        press(target.page, QStringLiteral("+"));
        const QList<QJsonObject> commands = target.commands();
        // Has to come before the `at` calls, which need all three entries.
        QCOMPARE(commands.size(), 3);
        QCOMPARE(commands.at(0).value("action").toString(), QStringLiteral("camera_6dof"));
        QCOMPARE(commands.at(0).value("heading").toDouble(), 90.0);
        QCOMPARE(commands.at(1).value("action").toString(), QStringLiteral("camera_smooth_6dof"));
        // Panning up moves the second offset by 10, and the pan carries a smoothing time where the
        // view has none.
        QCOMPARE(commands.at(1).value("dy").toDouble(), 10.0);
        QCOMPARE(commands.at(1).value("smoothTime").toDouble(), 1.0);
        QCOMPARE(commands.at(2).value("action").toString(), QStringLiteral("transmit_event"));
        // The agent gets ZOOM_IN with data 1, although a local MSFS back-end gets ZOOM_PLUS with 0
        // for the same button.
        QCOMPARE(commands.at(2).value("eventId").toString(), QStringLiteral("ZOOM_IN"));
        QCOMPARE(commands.at(2).value("data").toInt(), 1);
        QCOMPARE(target.local.calls, QStringList());
    }

    // An agent's aircraft gets the camera operations of its own simulator, whatever simulator
    // this computer runs.
    void agentGetsItsOwnSimulatorsOperations_data()
    {
        QTest::addColumn<int>("localType");
        QTest::addColumn<QString>("agentSim");
        QTest::addColumn<QString>("expected");
        // The local type and the agent's are crossed in both rows, so choosing by the local
        // simulator would fail in each. The same button is a camera heading of 90 for one and the
        // command right_90 for the other.
        QTest::newRow("MSFS student, X-Plane here")
            << int(XPlane12) << "msfs"
            << R"({"action":"camera_6dof","dx":0,"dy":0,"dz":0,"pitch":0,"bank":0,"heading":90})";
        QTest::newRow("X-Plane student, MSFS here")
            << int(MSFS2020) << "X-Plane" << R"({"action":"transmit_event","eventId":"sim/view/right_90","data":0})";
    }
    void agentGetsItsOwnSimulatorsOperations()
    {
        QFETCH(int, localType);
        QFETCH(QString, agentSim);
        QFETCH(QString, expected);
        AgentTargetPage target{SimType(localType), agentSim};
        QVERIFY(target.ready);
        press(target.page, QStringLiteral("右→"));
        const QList<QJsonObject> commands = target.commands();
        QCOMPARE(commands.size(), 1);
        QJsonObject command = commands.first();
        // commands() has already checked the type, and the request id is not part of the expected
        // operation. What is left is compared whole, so an unexpected field fails as well.
        command.remove(QStringLiteral("type"));
        command.remove(QStringLiteral("requestId"));
        QCOMPARE(command, QJsonDocument::fromJson(expected.toUtf8()).object());
        QCOMPARE(target.local.calls, QStringList());
    }

    void clicksFromOtherSendersDoNothing()
    {
        LocalPage local(XPlane12);
        SlewController slew;
        local.page.setSlewController(&slew);
        // A QAction stands in for a sender that is not one of the page's buttons and so has no
        // caption or direction to offer.
        QAction trigger;
        // The string form of connect takes the slot's name at run time, which lets one loop cover
        // all four slots.
        for (const char* slot : {SLOT(onViewButtonClicked()), SLOT(onPanButtonClicked()), SLOT(onZoomButtonClicked()),
                                 SLOT(onSlewDirection())})
            connect(&trigger, SIGNAL(triggered()), &local.page, slot);
        trigger.trigger();
        QCOMPARE(local.backend.calls, QStringList());
        // The cycle must not advance either, as it would on a press of its own button.
        QCOMPARE(local.page.cycleIndex(), 0);
    }

    void stepSliderShowsFeet()
    {
        TestEnv env;
        ViewSlewTab page;
        auto* value = page.findChild<QLabel*>(QStringLiteral("slewStepValue"));
        QCOMPARE(value->text(), QStringLiteral("50 ft"));
        // The slider counts in tens of feet: position 12 reads 120 ft, and the initial 50 ft is
        // position 5.
        page.findChild<QSlider*>(QStringLiteral("slewStep"))->setValue(12);
        QCOMPARE(value->text(), QStringLiteral("120 ft"));
    }

    // Names typed into the prompt, through the file and back into a new page.
    void savePrompt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("plain") << "Approach" << true;
        // An equals sign also separates key and value in an ini file, so this row shows that such
        // a name survives writing and reading.
        QTest::newRow("with =") << "a=b" << true;
        // A preset's values are stored under its name as a group, as in "keep/sc_event". QSettings
        // splits keys at slashes, so a name containing one is refused.
        QTest::newRow("with slash") << "a/b" << false;
        QTest::newRow("with backslash") << "a\\b" << false;
        QTest::newRow("cancelled") << "" << false;
    }
    void savePrompt()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        LocalPage local(XPlane12);
        ScriptedPrompts prompts;
        // The answer has to be queued before the key press below, because the prompt is answered
        // during that press.
        prompts.textAnswers = {name};
        // A preset stores the current view, so one other than the forward default is chosen first.
        press(local.page, QStringLiteral("↘"));
        QTest::keyClick(&local.page, Qt::Key_S, Qt::ControlModifier);
        // The prompt appears once in every row. A bad name is refused after the answer, without
        // asking again.
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().title, QStringLiteral("保存视角预设"));
        QCOMPARE(prompts.asked.first().text, QStringLiteral("名称:"));
        QCOMPARE(listed(local.page), saved ? QStringList{name} : QStringList());

        // A new page in the same application folder has only the file to read from, so this checks
        // what was really stored.
        ViewSlewTab reread;
        QCOMPARE(listed(reread), saved ? QStringList{name} : QStringList());
        if (!saved)
            return;
        const ViewSlewTab::ViewPreset preset = reread.presets().first();
        // Both names are stored whichever simulator is connected, so a preset saved with X-Plane
        // can be applied with the other family too.
        QCOMPARE(preset.scEvent, QStringLiteral("ViewRearRight"));
        QCOMPARE(preset.xpCmd, QStringLiteral("sim/view/right_135"));
        QCOMPARE(preset.zoom, 1.0);
        reread.setDispatcher(&local.dispatcher);
        // The earlier press of "↘" recorded the same event, which would otherwise hide whether the
        // preset sent anything.
        local.backend.calls.clear();
        reread.applyPreset(name);
        QCOMPARE(local.backend.calls, QStringList{"event sim/view/right_135 0"});
    }

    void presetWithoutGroupAndDuplicateDeletion()
    {
        LocalPage local(MSFS2020);
        {
            // The inner block destroys the QSettings object and so writes the values out before
            // the next page reads them.
            QSettings file = sectionSettings(QStringLiteral("ViewPresets"));
            // Three names are listed but only "keep" has stored values, so the other two must load
            // with defaults.
            file.setValue(QStringLiteral("preset_names"), QStringList{"ghost", "dup", "keep"});
            file.setValue(QStringLiteral("keep/sc_event"), QStringLiteral("ViewUp"));
        }
        // The page inside `local` was built before the file was written, so a fresh one is needed
        // to read it.
        ViewSlewTab page;
        page.setDispatcher(&local.dispatcher);
        QCOMPARE(listed(page), (QStringList{"ghost", "dup", "keep"}));
        const ViewSlewTab::ViewPreset ghost = page.presets().first();
        QVERIFY(ghost.scEvent.isEmpty() && ghost.xpCmd.isEmpty());
        QCOMPARE(ghost.zoom, 1.0);
        // With both names empty there is nothing to send, and applying the preset must stay
        // silent.
        page.applyPreset(QStringLiteral("ghost"));
        QCOMPARE(local.backend.calls, QStringList());

        // The view before any choice is the forward view.
        QVERIFY(page.savePreset(QStringLiteral("dup")));
        QCOMPARE(page.presets().last().scEvent, QStringLiteral("ViewForward"));
        QCOMPARE(listed(page), (QStringList{"ghost", "dup", "keep", "dup"}));
        auto* list = page.findChild<QListWidget*>(QStringLiteral("presetList"));
        // Row 1 is the first of the two "dup" entries. Deleting it removes the one at the end too,
        // since deletion goes by name.
        list->setCurrentRow(1);
        page.findChild<QPushButton*>(QStringLiteral("deletePreset"))->click();
        QCOMPARE(listed(page), (QStringList{"ghost", "keep"}));

        // The file must agree with the list after the deletion: same order, and "keep" still has
        // its view.
        ViewSlewTab reread;
        QCOMPARE(listed(reread), (QStringList{"ghost", "keep"}));
        QCOMPARE(reread.presets().last().scEvent, QStringLiteral("ViewUp"));
        list = reread.findChild<QListWidget*>(QStringLiteral("presetList"));
        list->setCurrentRow(1);
        reread.setDispatcher(&local.dispatcher);
        reread.findChild<QPushButton*>(QStringLiteral("applyPreset"))->click();
        // ViewUp becomes a pitch of 90 in a call without smoothing. The single entry also shows
        // that no earlier step in this case moved the camera.
        QCOMPARE(local.backend.cameraArgs, (QList<QList<float>>{{0, 0, 0, 90, 0, 0}}));
    }
};

// The slots run in the order of their declaration, each followed by its data rows, and each builds
// its own page and folder.
QTEST_MAIN(tst_ViewSlewTab)
#include "tst_viewslewtab.moc"
