/*
 * Runs a real MainWindow to check where the sector store sits among the window's children and how
 * the sector-file command reports each outcome. The command test is data driven: a row gives the
 * file dialog's answer and the expected status text, warning and number of sectors. The test
 * writes its sample files, queues the answer in ScriptedPrompts, triggers the action and waits for
 * the import to end. What the user saw is then read from the recorded prompts and the status bar,
 * and what was stored from the sector manager.
 */
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "instructor/sectormanager.h"
#include "platform/processlist.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "support/recordingsimbackend.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QAction>
#include <QStatusBar>
#include <QTest>

// The window's sector store and its sector-file command.
class tst_MainWindowSectors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around every test function and every data row, so no row
    // inherits the back-end setup of the one before.
    void init() { RecordingBackendScope::install(); }
    void cleanup() { RecordingBackendScope::uninstall(); }

    void managerIsAChildAfterTheBridgeServer()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        MainWindow window;
        QVERIFY(window.sectorManager());
        QCOMPARE(window.sectorManager()->parent(), &window);
        const QObjectList children = window.children();
        // QObject keeps children in the order they were added and deletes them in that order, so a
        // later index means the manager is still there while the bridge server is being destroyed.
        QVERIFY(children.indexOf(window.sectorManager()) > children.indexOf(window.bridgeServer()));
        QVERIFY(window.sectorManager()->sectors().isEmpty());
    }

    // The answer given to the file dialog, and what the window shows for it.
    void importSectorFile_data()
    {
        QTest::addColumn<QString>("answer");
        // The %1 in status and warning stands for the full path, filled in by the test body. An
        // empty text means that nothing of that kind may appear.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("sectors");
        QTest::newRow("loaded") << "good.txt" << "已加载扇区: %1" << "" << 1;
        // The test writes "plain" as an ordinary file, so a path below it cannot be opened on any
        // platform.
        QTest::newRow("cannot open") << "plain/under.sct" << "" << "无法加载扇区文件: %1\n无法打开文件" << 0;
        QTest::newRow("not JSON") << "broken.geojson" << ""
                                  << "无法加载扇区文件: %1\n不是有效的 JSON: unterminated array" << 0;
        QTest::newRow("path as plain text") << "<b>bold</b>.txt" << "已加载扇区: %1" << "" << 1;
        // A file of another format is never reported as loaded.
        QTest::newRow("nothing readable") << "other.txt" << ""
                                          << "无法加载扇区文件: %1\n文件中没有可读取的扇区或空域" << 0;
        // Airspaces left out of a file that loaded are named, with the reason and how many.
        QTest::newRow("some left out") << "partly.txt" << ""
                                       << "已加载 1 个扇区: %1\n1 个空域未读取: BAD (无法读取的边界记录: DC two)" << 1;
        QTest::newRow("cancelled") << "" << "" << "" << 0;
    }
    void importSectorFile()
    {
        QFETCH(QString, answer);
        QFETCH(QString, status);
        QFETCH(QString, warning);
        QFETCH(int, sectors);
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        // One restricted airspace, R1, bounded by three points: 1N 1E, 1N 2E and 2N 2E. Rows that
        // load it expect exactly one sector.
        const QByteArray openAir = "AC R\nAN R1\nDP 01:00:00 N 001:00:00 E\nDP 01:00:00 N 002:00:00 E\n"
                                   "DP 02:00:00 N 002:00:00 E\n";
        TestEnv::writeFile(env.workPath("good.txt"), openAir);
        TestEnv::writeFile(env.workPath("<b>bold</b>.txt"), openAir);
        TestEnv::writeFile(env.workPath("plain"), "not a folder");
        TestEnv::writeFile(env.workPath("broken.geojson"), "{\"features\":[");
        TestEnv::writeFile(env.workPath("other.txt"), "TITLE=LONDON CTR\nPOINT=N513000 W0003000\n");
        // R1 is followed by BAD, whose centre is valid but whose circle radius is the word "two".
        // One sector loads and one airspace is named in the warning.
        TestEnv::writeFile(env.workPath("partly.txt"), openAir + "AC R\nAN BAD\nV X=01:00:00 N 001:00:00 E\nDC two\n");
        // The cancelled row has to hand back an empty path, not one built from the work folder.
        const QString path = answer.isEmpty() ? QString() : env.workPath(answer);

        MainWindow window;
        ScriptedPrompts prompts;
        prompts.textAnswers << path;
        // The expected log line must be announced before the action runs. Qt Test also fails the
        // row if the announced message never comes.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] ")));
        // Through the tools menu's entry, as the user reaches it.
        window.importSectorAction()->trigger();
        // The file is read on a worker; the window tells how it ended when the sectors are in.
        if (!status.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(window.statusBar()->currentMessage(), status.arg(path), 10000);
        if (!warning.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(prompts.asked.size(), 2, 10000);
        // The file dialog is the first prompt and a warning box the second, so a silent success or
        // a cancelled dialog leaves exactly one.
        QCOMPARE(prompts.asked.size(), warning.isEmpty() ? 1 : 2);
        const ScriptedPrompts::Prompt dialog = prompts.asked.at(0);
        QCOMPARE(dialog.kind, QStringLiteral("openFile"));
        QCOMPARE(dialog.title, QStringLiteral("选择扇区文件"));
        QCOMPARE(dialog.text, QString());
        QCOMPARE(dialog.filter, QStringLiteral("扇区文件 (*.txt *.sua *.aip);;GeoJSON (*.geojson *.json);;"
                                               "EuroScope (*.sct *.ese);;所有文件 (*)"));
        // In the partly loaded row the status bar stays empty although a sector was stored; the
        // count appears in the warning box instead.
        QCOMPARE(window.statusBar()->currentMessage(), status.isEmpty() ? QString() : status.arg(path));
        if (!warning.isEmpty()) {
            const ScriptedPrompts::Prompt box = prompts.asked.at(1);
            QCOMPARE(box.kind, QStringLiteral("message"));
            QCOMPARE(box.icon, platform::UserPrompts::Icon::Warning);
            // The title depends on whether anything was loaded: partly.txt gives 1 sector and the
            // "partly unread" title, broken.geojson gives 0 and the "import failed" title.
            QCOMPARE(box.title, sectors > 0 ? QStringLiteral("部分空域未读取") : QStringLiteral("导入失败"));
            QCOMPARE(box.text, warning.arg(path));
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QCOMPARE(window.sectorManager()->sectors().size(), sectors);
    }
};

QTEST_MAIN(tst_MainWindowSectors)
#include "tst_mainwindow_sectors.moc"
