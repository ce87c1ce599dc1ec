/*
 * Builds the window's menu bar, rewrites its texts after a language change, and holds the handlers
 * for full screen, scenery import, scenarios and the about box. Connections and object names are
 * made once with the entries, and a language change only replaces texts, so both outlast it.
 * Retranslation starts from the text now on screen: a rule table leads from it back to a source
 * string, which tr() then looks up in the new language. Saving a scenario takes the agents'
 * aircraft from the bridge server; loading hands the chosen scenario to the dispatcher.
 */
#include "app/mainwindow.h"

#include "app/settingstab.h"
#include "instructor/scenariomanager.h"
#include "platform/userprompts.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"
#include "sim/simbackendmanager.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <cstddef>

namespace {

// After a language change a menu or entry is recognised by a fragment of its text in either
// language; the first matching rule wins. Entries no rule matches keep the language they were
// built in.
struct RetranslationRule
{
    const char* chinese; // always a fragment
    const char* english;
    bool englishWhole;   // the English text must be the whole text rather than a fragment
    const char* text;    // the translated source of the new text
};

// The fragments leave out the mnemonic, so "文件(&F)" is found through "文件". The last column is the
// translation key and has to stay letter for letter the string setupMenuBar passes to tr(); the
// macro only marks it for the translation tools.
const RetranslationRule titleRules[] = {
    {"文件", "File", false, QT_TRANSLATE_NOOP("MainWindow", "文件(&F)")},
    {"视图", "View", false, QT_TRANSLATE_NOOP("MainWindow", "视图(&V)")},
    {"工具", "Tools", false, QT_TRANSLATE_NOOP("MainWindow", "工具(&T)")},
    {"帮助", "Help", false, QT_TRANSLATE_NOOP("MainWindow", "帮助(&H)")},
};

// Whole matching keeps a short word from catching a longer text: "Exit" finds an entry reading
// exactly that, not one reading "Exit Fullscreen". The Chinese column is a fragment even in those
// rows, so "断开" finds "断开连接".
const RetranslationRule entryRules[] = {
    {"导入飞行", "Import Flight", false, QT_TRANSLATE_NOOP("MainWindow", "导入飞行计划...")},
    {"退出", "Exit", true, QT_TRANSLATE_NOOP("MainWindow", "退出")},
    {"全屏", "Fullscreen", true, QT_TRANSLATE_NOOP("MainWindow", "全屏")},
    {"连接模拟", "Connect Sim", false, QT_TRANSLATE_NOOP("MainWindow", "连接模拟器")},
    {"断开", "Disconnect", true, QT_TRANSLATE_NOOP("MainWindow", "断开连接")},
    {"导入场景", "Import Scenery", false, QT_TRANSLATE_NOOP("MainWindow", "导入场景数据库...")},
    {"飞行追踪", "Flight track", false, QT_TRANSLATE_NOOP("MainWindow", "开始飞行追踪")},
    {"关于", "About", false, QT_TRANSLATE_NOOP("MainWindow", "关于 Tolmar")},
};

// The array size is deduced, so tables of different lengths share this function and a new row
// needs no count. The result points into the table itself; null means that the caller leaves the
// text alone. Comparison is case-sensitive.
template <std::size_t N>
const RetranslationRule* matchingRule(const RetranslationRule (&rules)[N], const QString& current)
{
    for (const RetranslationRule& rule : rules) {
        const QString english = QString::fromUtf8(rule.english);
        if (current.contains(QString::fromUtf8(rule.chinese))
            || (rule.englishWhole ? current == english : current.contains(english)))
            return &rule;
    }
    return nullptr;
}

// The object name stays the same in every language, unlike the text, so an entry can be found by
// it after retranslation. It has to be plain Latin-1. The menu owns the action.
QAction* addEntry(QMenu* menu, const QString& text, const char* name)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// Entries whose work belongs to pages or services not built here are placed without a handler.
void MainWindow::setupMenuBar()
{
    QMenu* file = menuBar()->addMenu(tr("文件(&F)"));
    QAction* importPlan = addEntry(file, tr("导入飞行计划..."), "importFlightPlanAction");
    connect(importPlan, &QAction::triggered, this, &MainWindow::importFlightPlan);
    file->addSeparator();
    QAction* quit = addEntry(file, tr("退出"), "quitAction");
    quit->setShortcut(QKeySequence::Quit);
    // Closing the window, rather than quitting the application directly, lets the close event be
    // handled first.
    connect(quit, &QAction::triggered, this, [this] { close(); });

    QMenu* view = menuBar()->addMenu(tr("视图(&V)"));
    QAction* fullScreen = addEntry(view, tr("全屏"), "fullScreenAction");
    fullScreen->setShortcut(QKeySequence::FullScreen);
    connect(fullScreen, &QAction::triggered, this, &MainWindow::toggleFullScreen);
    view->addSeparator();
    // The remote-control page is reached through its tab only.
    for (int page = 0; page < PageCount; ++page) {
        if (page == RemoteControlPage)
            continue;
        QAction* action = view->addAction(pageName(page));
        action->setObjectName(QStringLiteral("pageAction%1").arg(page));
        // The page number is captured by value because the loop variable is gone when the entry is
        // triggered. It doubles as the tab index, so the tabs have to stand in page order.
        connect(action, &QAction::triggered, this, [this, page] { m_tabWidget->setCurrentIndex(page); });
    }

    QMenu* tools = menuBar()->addMenu(tr("工具(&T)"));
    QAction* importScenery = addEntry(tools, tr("导入场景数据库..."), "importSceneryAction");
    connect(importScenery, &QAction::triggered, this, &MainWindow::importSceneryDatabase);
    m_importSectorAction = addEntry(tools, tr("导入扇区文件..."), "importSectorAction");
    connect(m_importSectorAction, &QAction::triggered, this, &MainWindow::importSectorFile);
    tools->addSeparator();
    QAction* connectSim = addEntry(tools, tr("连接模拟器"), "connectSimAction");
    connect(connectSim, &QAction::triggered, this, [this] { m_backendManager->connectTo(NoSim); });
    QAction* disconnectSim = addEntry(tools, tr("断开连接"), "disconnectSimAction");
    connect(disconnectSim, &QAction::triggered, this, [this] { m_backendManager->disconnect(); });
    tools->addSeparator();
    QAction* saveScenarioAction = addEntry(tools, tr("保存场景预设..."), "saveScenarioAction");
    connect(saveScenarioAction, &QAction::triggered, this, &MainWindow::saveScenario);
    QAction* loadScenarioAction = addEntry(tools, tr("加载场景预设..."), "loadScenarioAction");
    connect(loadScenarioAction, &QAction::triggered, this, &MainWindow::loadScenario);
    tools->addSeparator();
    m_trackingAction = addEntry(tools, tr("开始飞行追踪"), "flightTrackingAction");
    connect(m_trackingAction, &QAction::triggered, this, &MainWindow::toggleFlightTracking);
    QAction* playback = addEntry(tools, tr("飞行回放..."), "playbackAction");
    connect(playback, &QAction::triggered, this, &MainWindow::openPlaybackDialog);

    QMenu* help = menuBar()->addMenu(tr("帮助(&H)"));
    addEntry(help, tr("检查更新..."), "checkUpdatesAction");
    help->addSeparator();
    QAction* about = addEntry(help, tr("关于 Tolmar"), "aboutAction");
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
}

// Has to run after the new translator is installed, since tr() answers from the translators in
// place at the call. A translation that contains neither fragment of its rule could not be
// recognised at the next language change.
void MainWindow::retranslateMenus()
{
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        if (const RetranslationRule* rule = matchingRule(titleRules, menu->title()))
            menu->setTitle(tr(rule->text));
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            if (const RetranslationRule* rule = matchingRule(entryRules, action->text()))
                action->setText(tr(rule->text));
        }
    }
    // The tracking rule puts back the "start" wording whatever the entry said before, so the
    // tracking state is applied after the loop.
    showTrackingState();
}

// The state is asked of the window rather than kept in a flag, so it is also right when full
// screen was left some other way.
void MainWindow::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void MainWindow::importSceneryDatabase()
{
    // The settings page comes to the front before its import is started, so the request runs with
    // its own page in view.
    m_tabWidget->setCurrentIndex(SettingsPage);
    if (m_settingsTab)
        m_settingsTab->onImportNavData();
}

void MainWindow::saveScenario()
{
    if (!m_bridgeServer || m_bridgeServer->aircraftList().isEmpty()) {
        // A scenario holds the agents' aircraft; the local simulator is not part of one.
        platform::UserPrompts::information(this, tr("提示"),
                                           tr("没有已连接的 Agent 飞机：场景保存的是教员站中各 Agent 的飞机。"));
        return;
    }
    bool ok = false;
    const QString name =
        platform::UserPrompts::instance()->text(this, tr("保存场景"), tr("场景名称:"), QString(), &ok);
    // A cancelled prompt and an empty name both end here, before anything is collected or written.
    if (!ok || name.isEmpty())
        return;
    // The aircraft are collected only now, after the name was entered, not when the list was
    // checked above.
    const Scenario scenario = m_scenarioManager->createFromCurrent(m_bridgeServer, name, QString());
    QString path;
    // A refused name is reported by the name typed, a failed write by the file path; success shows
    // no message.
    switch (m_scenarioManager->saveToDefaultDirectory(scenario, &path)) {
    case ScenarioManager::SaveOutcome::NameRefused:
        platform::UserPrompts::warning(this, tr("保存失败"), tr("无效的场景名称: %1").arg(name));
        break;
    case ScenarioManager::SaveOutcome::NotWritten:
        platform::UserPrompts::warning(this, tr("保存失败"), tr("无法保存场景文件: %1").arg(path));
        break;
    case ScenarioManager::SaveOutcome::Saved:
        break;
    }
}

void MainWindow::loadScenario()
{
    const QList<Scenario> scenarios = m_scenarioManager->savedScenarios();
    if (scenarios.isEmpty()) {
        platform::UserPrompts::information(this, tr("提示"), tr("没有找到场景预设文件\n目录: %1")
                                                                .arg(ScenarioManager::defaultDirectory()));
        return;
    }
    QStringList names;
    // Names keep the order of the scenarios, so a position found in one list is valid in the
    // other.
    for (const Scenario& scenario : scenarios)
        names << scenario.name;
    bool ok = false;
    const QString chosen =
        platform::UserPrompts::instance()->item(this, tr("加载场景"), tr("选择场景:"), names, 0, false, &ok);
    if (!ok || chosen.isEmpty())
        return;
    // Of scenarios with the same name the first one listed is deployed.
    const qsizetype index = names.indexOf(chosen);
    if (index >= 0)
        m_scenarioManager->deploy(m_dispatcher, scenarios.at(index));
}

void MainWindow::showAbout()
{
    // The adjacent literals join into one source string, so changing any part of it, the version
    // included, changes the key its translation is found by.
    platform::UserPrompts::about(this, tr("关于 Tolmar"),
                                 tr("Tolmar v0.3.0\n\nFlight Simulator Utility Software\n"
                                    "飞行模拟器伴侣与教员站\n\nSupports MSFS/P3D/FSX/X-Plane"));
}
