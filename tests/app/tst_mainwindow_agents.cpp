/*
 * Runs the main window with test agents registered at its own agent server and checks where
 * operations go. A target is chosen through the dispatcher or the target panel; perform() then
 * either sends a "command" message to that agent or calls the local backend. The tests tell the
 * two apart by the messages an agent client has counted and the calls a recording backend has
 * listed. Agents must be registered before one can be picked in the panel, and network results are
 * waited for with the event loop running.
 */
#include "core/appsettings.h"
#include "app/mainwindow.h"
#include "instructor/bridgetab.h"
#include "instructor/targetpanel.h"
#include "platform/processlist.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/recordingsimbackend.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;

// The count is a running total for the client's lifetime, so a second command to the same agent is
// expected as 2, not 1.
int commandCount(const TlsAgentClient& agent)
{
    return agent.count(QStringLiteral("command"));
}

} // namespace

// The window's instructor frame: the target panel beside the pages, the remote-control page, and
// what happens to the operation target when its agent goes.
class tst_MainWindowAgents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // init() and cleanup() surround each test function and each data row, so the recording
    // backends are installed before a window is built and removed after the test's locals are
    // gone.
    void init() { RecordingBackendScope::install(); }
    void cleanup() { RecordingBackendScope::uninstall(); }

    void composition()
    {
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        MainWindow window;
        auto* page = qobject_cast<BridgeTab*>(window.tabWidget()->widget(MainWindow::RemoteControlPage));
        QVERIFY(page);
        QCOMPARE(window.tabWidget()->tabText(MainWindow::RemoteControlPage), QStringLiteral("🎓 远程控制"));
        auto* panel = window.findChild<TargetPanel*>();
        QVERIFY(panel);
        auto* splitter = qobject_cast<QSplitter*>(panel->parentWidget());
        QVERIFY(splitter);
        QCOMPARE(splitter->indexOf(window.tabWidget()), 0);
        QCOMPARE(splitter->indexOf(panel), 1);
        // The panel starts collapsed; destroyedWithTarget() opens it with togglePanel() before
        // picking an agent.
        QCOMPARE(panel->maximumWidth(), TargetPanel::CollapsedWidth);
    }

    // Once the agent the dispatcher targets is gone, operations reach this computer's simulator
    // and nothing more is sent for that agent, however the target was chosen.
    void targetAgentGone_data()
    {
        QTest::addColumn<QString>("chosenBy");
        QTest::addColumn<QString>("howGone");
        QTest::newRow("instruction, agent leaves") << "dispatcher" << "leave";
        QTest::newRow("instruction, server stopped on the page") << "dispatcher" << "stop";
        QTest::newRow("panel click, agent leaves") << "panel" << "leave";
        QTest::newRow("panel click, server stopped on the page") << "panel" << "stop";
        // The counter-case: losing an agent that is not the target must leave the target and its
        // commands alone.
        QTest::newRow("instruction, other agent leaves") << "dispatcher" << "other";
    }

    void targetAgentGone()
    {
        QFETCH(QString, chosenBy);
        QFETCH(QString, howGone);
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        ScriptedPrompts prompts;
        MainWindow window;
        BridgeServer* server = window.bridgeServer();
        SimOperationDispatcher* dispatcher = window.dispatcher();
        auto* page = qobject_cast<BridgeTab*>(window.tabWidget()->widget(MainWindow::RemoteControlPage));
        auto* panel = window.findChild<TargetPanel*>();
        QVERIFY(page && panel);
        const int port = AgentSeats::freePort();
        QVERIFY(port >= 1024);
        // The server is started through the page's own controls here, as a user would. The agents
        // then connect to the port the server reports, not to the number typed in.
        page->findChild<QSpinBox*>("portSpin")->setValue(port);
        QTest::mouseClick(page->findChild<QPushButton*>("startButton"), Qt::LeftButton);
        QVERIFY(server->isRunning());
        auto target = seats.registered(quint16(server->port()), "A1", "CCA101", "msfs");
        auto other = seats.registered(quint16(server->port()), "B2", "CES2", "msfs");
        QVERIFY(target && other);
        RecordingSimBackend local;
        local.up = true;
        // With a recording backend as the local simulator, an empty call list shows that an
        // operation did not end up on this computer.
        dispatcher->setLocalBackend(&local);

        if (chosenBy == QLatin1String("panel")) {
            // Row 0 of the list is not an agent; A1, registered first, is row 1. The target check
            // below confirms it for both ways of choosing.
            panel->onItemClicked(panel->findChild<QListWidget*>()->item(1));
        } else {
            dispatcher->setTarget("A1");
        }
        QCOMPARE(dispatcher->target(), QStringLiteral("A1"));
        dispatcher->perform(SimOperation::target(SimOperation::TargetHeading, 270));
        // The command crosses a socket, so its arrival is waited for. Checking the local calls
        // afterwards shows that the operation was not carried out in both places.
        QTRY_COMPARE_WITH_TIMEOUT(commandCount(*target), 1, Timeout);
        QVERIFY(local.calls.isEmpty());

        // The spy must exist before the agent goes, since stopping the server may report the loss
        // during the click itself.
        QSignalSpy gone(server, &BridgeServer::agentDisconnected);
        if (howGone == QLatin1String("stop")) {
            QTest::mouseClick(page->findChild<QPushButton*>("stopButton"), Qt::LeftButton);
            QVERIFY(!server->isRunning());
        } else {
            (howGone == QLatin1String("other") ? other : target)->disconnectFromServer();
        }
        // The second operation has to wait until the server has noticed the loss; sent earlier, it
        // could still be routed to the departing agent.
        QTRY_VERIFY_WITH_TIMEOUT(!gone.isEmpty(), Timeout);

        dispatcher->perform(SimOperation::target(SimOperation::TargetHeading, 90));
        if (howGone == QLatin1String("other")) {
            QCOMPARE(dispatcher->target(), QStringLiteral("A1"));
            // The round trip uses the agent's connection after the command was sent, so once it is
            // answered the count can be read without waiting: 2, for headings 270 and 90.
            QVERIFY(AgentSeats::roundTrip(*target, "A1"));
            QCOMPARE(commandCount(*target), 2);
            QVERIFY(local.calls.isEmpty());
            return;
        }
        QCOMPARE(dispatcher->target(), QString());
        // The exact list matters: heading 90 arrives once, and the earlier 270, already sent to
        // A1, is not repeated locally.
        QCOMPARE(local.calls, QStringList{"setData AUTOPILOT HEADING LOCK DIR 90 degrees"});
        QCOMPARE(commandCount(*target), 1);
        // B2 is still connected only when A1 left by itself, as a stopped server could not answer.
        // The round trip gives a command wrongly sent to B2 time to arrive before zero is
        // asserted.
        if (howGone == QLatin1String("leave")) {
            QVERIFY(AgentSeats::roundTrip(*other, "B2"));
            QCOMPARE(commandCount(*other), 0);
        }
        QVERIFY(prompts.asked.isEmpty());
    }

    // Picking an aircraft on the remote-control page refreshes the target list.
    void selectionRefreshesTargets()
    {
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        MainWindow window;
        BridgeServer* server = window.bridgeServer();
        auto* page = qobject_cast<BridgeTab*>(window.tabWidget()->widget(MainWindow::RemoteControlPage));
        auto* panel = window.findChild<TargetPanel*>();
        // Port 0 lets the system pick a free port, so the agent is given server->port(). The &&
        // order starts the server only once both widgets are found.
        QVERIFY(page && panel && server->start(0));
        auto seat = seats.registered(quint16(server->port()), "A1", "CCA101", "msfs");
        QVERIFY(seat);
        QSignalSpy updated(server, &BridgeServer::aircraftUpdated);
        seat->send({{"type", "position"}, {"agentId", "A1"}, {"alt", 12000}, {"gs", 250}});
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, Timeout);
        QListWidget* targets = panel->findChild<QListWidget*>();
        // The report's altitude of 12000 is shown as FL120 and its ground speed of 250 as 250kt.
        QCOMPARE(targets->item(1)->text(), QStringLiteral("🟢 CCA101  FL120 250kt"));
        page->findChild<QTreeWidget*>()->topLevelItem(0)->setSelected(true);
        // The refresh is visible because the entry falls back to the bare callsign, without level
        // and speed. It is read at once, as the selection signal is handled within setSelected().
        QCOMPARE(targets->item(1)->text(), QStringLiteral("🟢 CCA101"));
    }

    // Destroying the window while agents are registered and one is the target: every handler of
    // the agents' loss runs on a whole window.
    void destroyedWithTarget()
    {
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        // Created on the heap so that the test decides when it is destroyed and can look at the
        // outcome afterwards. The QPointer turns null when the server is deleted along with the
        // window.
        auto* window = new MainWindow;
        QPointer<BridgeServer> server = window->bridgeServer();
        QVERIFY(server->start(0));
        std::vector<std::unique_ptr<TlsAgentClient>> agents;
        for (const QString& agentId : {QStringLiteral("A1"), QStringLiteral("B2")}) {
            agents.push_back(seats.registered(quint16(server->port()), agentId, "CS", "msfs"));
            QVERIFY(agents.back());
        }
        auto* panel = window->findChild<TargetPanel*>();
        panel->togglePanel();
        // Row 2 is B2, the second agent registered, after the non-agent row and A1.
        panel->onItemClicked(panel->findChild<QListWidget*>()->item(2));
        QCOMPARE(window->dispatcher()->target(), QStringLiteral("B2"));
        QSignalSpy reported(server, &BridgeServer::agentDisconnected);
        delete window;
        QVERIFY(server.isNull());
        // Both agents, the target and the other one, are reported lost during the delete. The spy
        // is a separate object, so its records can still be read after the server is gone.
        QCOMPARE(reported.count(), 2);
        // The clients learn of the closed connection through their own events, hence the wait for
        // each.
        for (const auto& agent : agents)
            QTRY_VERIFY_WITH_TIMEOUT(agent->isClosed(), Timeout);
    }
};

QTEST_MAIN(tst_MainWindowAgents)
#include "tst_mainwindow_agents.moc"
