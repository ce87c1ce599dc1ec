/*
 * Triggers menu actions by object name on a real main window and checks what follows: texts, the
 * page shown, the simulator link, the prompts raised, scenario files and the commands that agents
 * receive. A test that raises prompts creates ScriptedPrompts first, queues its answers in
 * textAnswers and afterwards reads the asked list. The scenario tests also set up agent seats and
 * call station(), which returns a window with two connected agents. Recording back-ends are
 * installed before each test and removed after it, so connecting from the menu reaches no real
 * simulator.
 */
#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "instructor/scenariomanager.h"
#include "platform/processlist.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "support/agentseats.h"
#include "support/recordingsimbackend.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;

// The menus in bar order. An entry of the bar without a submenu would appear here as null.
QList<QMenu*> menus(const MainWindow& window)
{
    QList<QMenu*> out;
    for (QAction* action : window.menuBar()->actions())
        out << action->menu();
    return out;
}

// A menu's entries by text, a separator as "-".
QStringList entries(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// The search covers the menu bar and everything below it, so entries inside the menus are found
// too. Null when no action has the name, which pageEntries() uses to show that an entry does not
// exist.
QAction* action(const MainWindow& window, const QString& name)
{
    return window.menuBar()->findChild<QAction*>(name);
}

// Counts commands whatever their action, so a total of 0 means that the agent was sent none at
// all.
int commandCount(const TlsAgentClient& agent)
{
    return agent.count(QStringLiteral("command"));
}

} // namespace

// The menu bar: its entries, their retranslation and the handlers built so far. Every box and
// dialog is answered by ScriptedPrompts; each test has its own working folder.
class tst_MainWindowMenus : public QObject
{
    Q_OBJECT
private:
    // A window whose agent server runs with registered seats A1 and B2; B2 has reported its
    // aircraft, so there is something to capture.
    struct Station
    {
        // Members are destroyed in reverse order, so both agents go before the window that owns
        // their server. Keep the window first.
        std::unique_ptr<MainWindow> window;
        std::unique_ptr<TlsAgentClient> a1;
        std::unique_ptr<TlsAgentClient> b2;
    };

    // On any failure the result is an empty Station. The window and both agents are therefore all
    // set or all null, and callers need to check the window alone.
    static Station station(const AgentSeats& seats)
    {
        Station s;
        s.window = std::make_unique<MainWindow>();
        BridgeServer* server = s.window->bridgeServer();
        if (!server->start(0))
            return {};
        s.a1 = seats.registered(quint16(server->port()), "A1", "CCA101", "msfs");
        s.b2 = seats.registered(quint16(server->port()), "B2", "CES2", "msfs");
        if (!s.a1 || !s.b2)
            return {};
        // The spy has to exist before B2 sends, or the signal could be missed. Waiting for it
        // means that B2's aircraft is known to the server when the caller goes on.
        QSignalSpy updated(server, &BridgeServer::aircraftUpdated);
        // A1 stays silent on purpose for the callers: a saved scenario is expected to hold B2's
        // aircraft and nothing else.
        s.b2->send({{"type", "position"}, {"agentId", "B2"}, {"lat", 31.2}, {"lon", 121.3}, {"alt", 3000}});
        if (!QTest::qWaitFor([&] { return updated.count() == 1; }, Timeout))
            return {};
        return s;
    }

private Q_SLOTS:
    // Installed and removed here instead of by a scope object in each test, so the removal also
    // happens when a check ends a test early.
    void init() { RecordingBackendScope::install(); }
    void cleanup() { RecordingBackendScope::uninstall(); }

    void structure()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow window;
        const QList<QMenu*> bar = menus(window);
        QCOMPARE(bar.size(), 4);
        QCOMPARE(bar.at(0)->title(), QStringLiteral("文件(&F)"));
        QCOMPARE(entries(bar.at(0)), (QStringList{"导入飞行计划...", "-", "退出"}));
        QCOMPARE(bar.at(1)->title(), QStringLiteral("视图(&V)"));
        // After full screen and a separator come the pages. The remote control page has no entry.
        QCOMPARE(entries(bar.at(1)), (QStringList{"全屏", "-", "地图", "飞机", "飞行计划", "推机", "故障", "天气", "视角",
                                                  "仪表", "统计", "联飞", "设置"}));
        QCOMPARE(bar.at(2)->title(), QStringLiteral("工具(&T)"));
        QCOMPARE(entries(bar.at(2)),
                 (QStringList{"导入场景数据库...", "导入扇区文件...", "-", "连接模拟器", "断开连接", "-", "保存场景预设...",
                              "加载场景预设...", "-", "开始飞行追踪", "飞行回放..."}));
        QCOMPARE(bar.at(3)->title(), QStringLiteral("帮助(&H)"));
        QCOMPARE(entries(bar.at(3)), (QStringList{"检查更新...", "-", "关于 Tolmar"}));
        QCOMPARE(action(window, "quitAction")->shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(action(window, "fullScreenAction")->shortcut(), QKeySequence(QKeySequence::FullScreen));
        QCOMPARE(window.importSectorAction()->text(), QStringLiteral("导入扇区文件..."));
        // Connecting and disconnecting are both enabled although nothing is linked, so either
        // handler can be called in any link state.
        for (QMenu* menu : bar) {
            for (QAction* entry : menu->actions())
                QVERIFY(!entry->isCheckable() && entry->isEnabled());
        }
    }

    // Menu titles and the entries a rule knows follow the language; the others keep the
    // language they were built in.
    void retranslation_data()
    {
        // The rows marked "kept" expect Chinese text while the language is English. Giving such an
        // entry a translation rule means changing its row as well.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("english");
        QTest::newRow("import flight plan") << "importFlightPlanAction" << "Import Flight Plan...";
        QTest::newRow("exit") << "quitAction" << "Exit";
        QTest::newRow("full screen") << "fullScreenAction" << "Fullscreen";
        QTest::newRow("page entry kept") << "pageAction0" << "地图";
        QTest::newRow("import scenery") << "importSceneryAction" << "Import Scenery Database...";
        QTest::newRow("sector file kept") << "importSectorAction" << "导入扇区文件...";
        QTest::newRow("connect") << "connectSimAction" << "Connect Simulator";
        QTest::newRow("disconnect") << "disconnectSimAction" << "Disconnect";
        QTest::newRow("save scenario kept") << "saveScenarioAction" << "保存场景预设...";
        QTest::newRow("load scenario kept") << "loadScenarioAction" << "加载场景预设...";
        QTest::newRow("flight tracking") << "flightTrackingAction" << "Start Flight tracking";
        QTest::newRow("playback kept") << "playbackAction" << "飞行回放...";
        QTest::newRow("check updates kept") << "checkUpdatesAction" << "检查更新...";
        QTest::newRow("about") << "aboutAction" << "About Tolmar";
    }

    void retranslation()
    {
        QFETCH(QString, name);
        QFETCH(QString, english);
        TestEnv env(true);
        // QFile::copy() does not create folders, so the target folder has to exist first.
        QDir().mkpath(env.appPath(QStringLiteral("translations")));
        QVERIFY(QFile::copy(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm"),
                            env.appPath(QStringLiteral("translations/tolmar_en_US.qm"))));
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow window;
        // Chinese is the starting point. As the titles below show, "1" then switches to English
        // and "0" back to Chinese.
        LanguageManager::initLanguage(QStringLiteral("zh_CN"));
        LanguageManager::switchLanguage(QStringLiteral("1"));
        // Qt passes a language change on to windows through the event queue, so the first title is
        // awaited. The other texts are compared straight after it, which requires them to change
        // in the same pass.
        QTRY_COMPARE_WITH_TIMEOUT(menus(window).at(0)->title(), QStringLiteral("&File"), 2000);
        QCOMPARE(menus(window).at(1)->title(), QStringLiteral("&View"));
        QCOMPARE(menus(window).at(2)->title(), QStringLiteral("&Tools"));
        QCOMPARE(menus(window).at(3)->title(), QStringLiteral("&Help"));
        QCOMPARE(action(window, name)->text(), english);
        LanguageManager::switchLanguage(QStringLiteral("0"));
        QTRY_COMPARE_WITH_TIMEOUT(menus(window).at(0)->title(), QStringLiteral("文件(&F)"), 2000);
        QCOMPARE(menus(window).at(3)->title(), QStringLiteral("帮助(&H)"));
        // The language state is static and shared by all rows, so it is reset before the next row
        // builds its window.
        LanguageManager::resetForTesting();
    }

    void pageEntries_data()
    {
        QTest::addColumn<int>("page");
        for (int page = 0; page < MainWindow::PageCount; ++page) {
            // The remote control page is left out because it has no menu entry to trigger.
            if (page != MainWindow::RemoteControlPage)
                QTest::addRow("page %d", page) << page;
        }
    }

    void pageEntries()
    {
        QFETCH(int, page);
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow window;
        // Starts from the one page that no row targets, so every row has to cause a real page
        // change to pass.
        window.tabWidget()->setCurrentIndex(MainWindow::RemoteControlPage);
        action(window, QStringLiteral("pageAction%1").arg(page))->trigger();
        QCOMPARE(window.tabWidget()->currentIndex(), page);
        // The lookup has to fail for the remote control page.
        QVERIFY(!action(window, QStringLiteral("pageAction%1").arg(MainWindow::RemoteControlPage)));
    }

    void windowEntries()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        ScriptedPrompts prompts;
        MainWindow window;
        // Set after the window was built, so the connect action has to read the last simulator
        // when it is triggered. A value remembered from construction would not give X-Plane 12.
        appSettings().setValue(keys::LastSimType, QStringLiteral("xplane12"));
        window.show();
        action(window, "fullScreenAction")->trigger();
        QVERIFY(window.isFullScreen());
        // The same action leaves full screen again. It is not checkable, so its effect has to
        // depend on the window's state.
        action(window, "fullScreenAction")->trigger();
        QVERIFY(!window.isFullScreen());

        action(window, "connectSimAction")->trigger();
        auto* backend = qobject_cast<RecordingSimBackend*>(window.backendManager()->backend());
        QVERIFY(backend);
        QCOMPARE(backend->simType(), XPlane12);
        backend->goUp();
        QVERIFY(window.backendManager()->isConnected());
        action(window, "disconnectSimAction")->trigger();
        QVERIFY(!window.backendManager()->isConnected());

        // The settings page's own import command runs: it asks for the folder to import.
        action(window, "importSceneryAction")->trigger();
        QCOMPARE(window.tabWidget()->currentIndex(), int(MainWindow::SettingsPage));
        // One prompt so far in the whole test: full screen, connecting and disconnecting must not
        // have asked anything.
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QStringLiteral("directory"));

        action(window, "aboutAction")->trigger();
        QCOMPARE(prompts.asked.last().kind, QStringLiteral("about"));
        QCOMPARE(prompts.asked.last().title, QStringLiteral("关于 Tolmar"));
        const QStringList lines = prompts.asked.last().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 6);
        // The version is spelled out here, so this line has to follow every change of the version
        // number.
        QCOMPARE(lines.at(0), QStringLiteral("Tolmar v0.3.0"));
        QCOMPARE(lines.at(2), QStringLiteral("Flight Simulator Utility Software"));
        QCOMPARE(lines.at(5), QStringLiteral("Supports MSFS/P3D/FSX/X-Plane"));

        action(window, "quitAction")->trigger();
        QVERIFY(!window.isVisible());
    }

    void saveScenario_data()
    {
        QTest::addColumn<QString>("setup");  // "", "no agent", "scenarios is a file"
        QTest::addColumn<QString>("name");   // the name typed; "" cancels
        QTest::addColumn<QString>("file");   // expected file under scenarios/; "" none
        QTest::addColumn<QString>("box");    // expected box "title|text"; "" none

        // The rows cover the cleaning of the typed name as well as the refusals. A name that is
        // cleaned still gives a file, while a refused one gives a message box and no file.
        QTest::newRow("no agent") << "no agent" << "x" << "" << "提示|没有已连接的 Agent 飞机：场景保存的是教员站中各 Agent 的飞机。";
        // The outer blanks are dropped and each inner run becomes one underscore: "  my   plan  "
        // gives "my_plan".
        QTest::newRow("blanks trimmed and collapsed") << "" << "  my   plan  " << "my_plan.scenario.json" << "";
        // Slashes become underscores and the dots stay, so "../up/x" gives ".._up_x" and the file
        // remains directly inside the scenarios folder.
        QTest::newRow("slash") << "" << "../up/x" << ".._up_x.scenario.json" << "";
        QTest::newRow("colon") << "" << "c:x" << "c_x.scenario.json" << "";
        // There is nothing to replace in "..", so it is refused outright instead of being turned
        // into a file name.
        QTest::newRow("dot-dot refused") << "" << ".." << "" << "保存失败|无效的场景名称: ..";
        QTest::newRow("cancelled") << "" << "" << "" << "";
        QTest::newRow("scenarios is a regular file") << "scenarios is a file" << "plan" << ""
                                                     << "保存失败|无法保存场景文件: %1/scenarios/plan.scenario.json";
    }

    void saveScenario()
    {
        QFETCH(QString, setup);
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QString, box);
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        appSettings().setValue(keys::AutoConnect, false);
        // A plain file takes the name the folder needs, so the folder cannot be created and saving
        // has to fail after the name was typed.
        if (setup == QLatin1String("scenarios is a file"))
            TestEnv::writeFile(env.workPath(QStringLiteral("scenarios")), "plain");
        ScriptedPrompts prompts;
        prompts.textAnswers << name;
        // One of these two owns the window, and the raw pointer below refers to whichever it is.
        // Both are declared after the prompts and the seats, so the window is destroyed before
        // them.
        std::unique_ptr<MainWindow> idle;
        Station s;
        MainWindow* window = nullptr;
        if (setup == QLatin1String("no agent")) {
            idle = std::make_unique<MainWindow>();
            window = idle.get();
        } else {
            s = station(seats);
            QVERIFY(s.window);
            window = s.window.get();
        }
        action(*window, "saveScenarioAction")->trigger();

        QStringList boxes;
        bool askedName = false;
        // Sorts the prompts by kind: message boxes are collected for comparison, and the question
        // for the name is merely noted.
        for (const ScriptedPrompts::Prompt& prompt : prompts.asked) {
            if (prompt.kind == QLatin1String("message"))
                boxes << prompt.title + QLatin1Char('|') + prompt.text;
            askedName = askedName || (prompt.kind == QLatin1String("text") && prompt.title == QStringLiteral("保存场景")
                                      && prompt.text == QStringLiteral("场景名称:"));
        }
        // Without agents the refusal has to come before the question, so the user does not type a
        // name for nothing.
        QCOMPARE(askedName, setup != QLatin1String("no agent"));
        // Just the regular file row contains %1. For the other texts arg() has nothing to replace
        // and returns them unchanged.
        QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box.arg(env.workDir())});
        const QDir dir(env.workPath(QStringLiteral("scenarios")));
        // Hidden files are listed because ".._up_x.scenario.json" starts with a dot, which hides
        // it on Unix. exists() is false when the path is a plain file, so that row compares an
        // empty list.
        const QStringList files = dir.exists() ? dir.entryList(QDir::Files | QDir::Hidden) : QStringList();
        QCOMPARE(files, file.isEmpty() ? QStringList() : QStringList{file});
        if (!file.isEmpty()) {
            const Scenario saved = window->scenarioManager()->loadFromFile(dir.filePath(file));
            // The scenario keeps the name exactly as typed, blanks included. Cleaning applies to
            // the file name alone.
            QCOMPARE(saved.name, name);
            QCOMPARE(saved.aircraft.size(), 1);
            QCOMPARE(saved.aircraft.first().agentId, QStringLiteral("B2"));
        }
    }

    void loadScenario_data()
    {
        QTest::addColumn<QString>("setup"); // "missing", "two same-named", "cancelled"
        QTest::newRow("missing directory") << "missing";
        QTest::newRow("first same-named scenario deployed") << "two same-named";
        QTest::newRow("cancelled") << "cancelled";
    }

    void loadScenario()
    {
        QFETCH(QString, setup);
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        appSettings().setValue(keys::AutoConnect, false);
        const QString dir = env.workPath(QStringLiteral("scenarios"));
        // Two scenarios share the name "dup" but address different agents, so the agent that gets
        // a command reveals which one was deployed. In the "missing" setup nothing is written and
        // the folder does not exist.
        if (setup != QLatin1String("missing")) {
            TestEnv::writeFile(dir + "/x.scenario.json",
                               "{\"id\":\"x\",\"name\":\"dup\",\"aircraft\":[{\"agentId\":\"A1\",\"position\":{\"lat\":1}}]}");
            TestEnv::writeFile(dir + "/y.scenario.json",
                               "{\"id\":\"y\",\"name\":\"dup\",\"aircraft\":[{\"agentId\":\"B2\",\"position\":{\"lat\":2}}]}");
            TestEnv::writeFile(dir + "/z.scenario.json", "{\"id\":\"z\",\"name\":\"other\",\"aircraft\":[]}");
        }
        ScriptedPrompts prompts;
        // An empty answer stands for cancelling the dialog. With the folder missing, the queued
        // "dup" is not used, as no choice is offered.
        prompts.textAnswers << (setup == QLatin1String("cancelled") ? QString() : QStringLiteral("dup"));
        Station s = station(seats);
        QVERIFY(s.window);
        action(*s.window, "loadScenarioAction")->trigger();
        // A connection keeps its messages in order, so once the round trip is complete, any
        // command sent earlier has arrived too. Without this, a count of 0 could just mean that
        // the command was still on its way.
        QVERIFY(AgentSeats::roundTrip(*s.a1, "A1"));
        QVERIFY(AgentSeats::roundTrip(*s.b2, "B2"));

        if (setup == QLatin1String("missing")) {
            QCOMPARE(prompts.asked.size(), 1);
            QCOMPARE(prompts.asked.first().title, QStringLiteral("提示"));
            QCOMPARE(prompts.asked.first().text, QStringLiteral("没有找到场景预设文件\n目录: ") + dir);
            QCOMPARE(commandCount(*s.a1) + commandCount(*s.b2), 0);
            return;
        }
        // The expected items come from the manager's own listing, so the test does not assume an
        // order for the files.
        const QList<Scenario> listed = s.window->scenarioManager()->listScenarios(dir);
        QStringList names;
        for (const Scenario& scenario : listed)
            names << scenario.name;
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QStringLiteral("item"));
        QCOMPARE(prompts.asked.first().title, QStringLiteral("加载场景"));
        QCOMPARE(prompts.asked.first().text, QStringLiteral("选择场景:"));
        QCOMPARE(prompts.asked.first().items, names);
        if (setup == QLatin1String("cancelled")) {
            QCOMPARE(commandCount(*s.a1) + commandCount(*s.b2), 0);
            return;
        }
        // A name is all the dialog returns, so with duplicates the first match in listing order
        // has to win. If the scenario for A1 is listed first, A1 must have one command and B2
        // none, and the other way round.
        QString first;
        for (const Scenario& scenario : listed) {
            if (scenario.name == QLatin1String("dup")) {
                first = scenario.aircraft.first().agentId;
                break;
            }
        }
        QCOMPARE(commandCount(*s.a1), first == QLatin1String("A1") ? 1 : 0);
        QCOMPARE(commandCount(*s.b2), first == QLatin1String("B2") ? 1 : 0);
        const TlsAgentClient& reached = first == QLatin1String("A1") ? *s.a1 : *s.b2;
        QCOMPARE(reached.last(QStringLiteral("command")).value("action").toString(), QStringLiteral("reposition"));
    }
};

QTEST_MAIN(tst_MainWindowMenus)
#include "tst_mainwindow_menus.moc"
