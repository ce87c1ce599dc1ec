/*
 * Builds the real main window with automatic connection switched off and checks what it shows and
 * holds straight after construction: pages, agent server, dispatcher, status bar and the path of
 * its navigation database. Each test creates its TestEnv first, then writes files and settings,
 * then constructs the window; locals are destroyed in reverse order, so the window is gone before
 * its environment. The last test changes the language of a window that already exists.
 */
#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "navdata/navdataprovider.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"
#include "app/settingstab.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

class tst_MainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and each data row. The language is held outside the window, so
    // without the reset a switch to English could carry over into tests that expect Chinese texts.
    void cleanup() { LanguageManager::resetForTesting(); }

    void pagesInFixedOrder()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QTabWidget* tabs = w.tabWidget();
        QCOMPARE(tabs->count(), int(MainWindow::PageCount));
        const QStringList expected = {"🗺 地图", "✈ 飞机", "📋 飞行计划", "🚜 推机", "⚠ 故障", "🌤 天气",
                                      "📷 视角", "📊 仪表", "📈 统计", "🎓 远程控制", "🌐 联飞", "⚙ 设置"};
        // The list holds 12 titles and at() must not be given an index past its end, so a new page
        // needs its title added here at the same position.
        for (int i = 0; i < tabs->count(); ++i)
            QCOMPARE(tabs->tabText(i), expected.at(i));
        // The cast gives null for any other class, which ties the SettingsPage index to the page
        // really standing there.
        QVERIFY(qobject_cast<SettingsTab*>(tabs->widget(MainWindow::SettingsPage)));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolmar"));
        QCOMPARE(w.minimumSize(), QSize(1024, 700));
    }

    void agentServerAndDispatcher()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QVERIFY(w.bridgeServer());
        QCOMPARE(w.bridgeServer()->parent(), &w);
        QVERIFY(!w.bridgeServer()->isRunning());
        // The port is already set while the server is stopped.
        QCOMPARE(w.bridgeServer()->port(), 19999);
        QVERIFY(w.dispatcher());
        QCOMPARE(w.dispatcher()->parent(), &w);
        QVERIFY(w.dispatcher()->target().isEmpty());
    }

    void statusBarLabels()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        QStringList texts;
        // The search goes through all nested children, so the labels may move within the status
        // bar without breaking the test.
        for (QLabel* l : w.statusBar()->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("模拟器: 未连接")));
        QVERIFY(texts.contains(QStringLiteral("FPS: --")));
        QVERIFY(texts.contains(QStringLiteral("位置: --")));
    }

    void navDbPath_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("relative");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative") << "tolmar_navdata_xp12.db" << true;
        QTest::newRow("absolute") << "/data/nav.db" << false;
    }
    void navDbPath()
    {
        QFETCH(QString, value);
        QFETCH(bool, relative);
        TestEnv env(true);
        // The "empty" row writes no file at all, so it covers an absent key rather than a key with
        // an empty value.
        if (!value.isEmpty())
            TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=" + value.toUtf8() + "\n");
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // A relative value is resolved against the program's folder: "tolmar_navdata_xp12.db"
        // becomes that folder, a slash and the name, while "/data/nav.db" and the empty value come
        // back unchanged.
        QCOMPARE(w.startupDatabasePath(), relative ? env.appDir() + QLatin1Char('/') + value : value);
    }

    // The settings page's database comes first; "navDbPath" only when that file is missing.
    void startupPathFromSettingsPage_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        // elsewhere.db exists in this row and the next, so the stored path loses although its file
        // could be used.
        QTest::newRow("default source's file") << QStringList{"tolmar_navdata_xp12.db", "elsewhere.db"}
                                               << "tolmar_navdata_xp12.db";
        QTest::newRow("fallback file") << QStringList{"tolmar_navdata_p3d.db", "elsewhere.db"} << "tolmar_navdata_p3d.db";
        // The one file present belongs to a source that is not tried here, so the stored path is
        // the answer even though elsewhere.db does not exist.
        QTest::newRow("none: stored path") << QStringList{"tolmar_navdata_msfs2020.db"} << "elsewhere.db";
    }
    void startupPathFromSettingsPage()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        TestEnv env(true);
        TestEnv::writeFile(env.appPath(QStringLiteral("Tolmar.ini")), "navDbPath=elsewhere.db\n");
        for (const QString& file : files)
            TestEnv::writeFile(env.appPath(file), "data");
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        // When the file is there the start-up load takes the path over, and the navigation data
        // name it as their database once the load is done.
        QSignalSpy ready(&w, &MainWindow::navDataReady);
        // An empty path means the load has already taken it over, so the result is read from
        // navData() after the signal. Otherwise the path is still held by the window and can be
        // compared at once.
        if (w.startupDatabasePath().isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 5000);
            QCOMPARE(w.navData()->dbPath(), env.appPath(expected));
        } else {
            QCOMPARE(w.startupDatabasePath(), env.appPath(expected));
        }
    }

    void retranslatesOnLanguageChange()
    {
        TestEnv env(true);
        QDir().mkpath(env.appPath(QStringLiteral("translations")));
        // QFile::copy() does not create folders, so the mkpath() above has to come first.
        QVERIFY(QFile::copy(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm"),
                            env.appPath(QStringLiteral("translations/tolmar_en_US.qm"))));
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        LanguageManager::initLanguage(QStringLiteral("zh_CN"));
        LanguageManager::switchLanguage(QStringLiteral("1"));
        // The waiting check lets events run until the first tab has its new text. The checks after
        // it read once, so they rely on the same retranslation having reached the last tab and the
        // status bar.
        QTRY_COMPARE_WITH_TIMEOUT(w.tabWidget()->tabText(0), QStringLiteral("🗺 Map"), 2000);
        QCOMPARE(w.tabWidget()->tabText(11), QStringLiteral("⚙ Settings"));
        bool found = false;
        for (QLabel* l : w.statusBar()->findChildren<QLabel*>())
            found = found || l->text() == QStringLiteral("Simulator: Not connected");
        QVERIFY(found);
    }
};

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
