/*
 * Drives the main window's update handling from a check to the prompt, status-bar link or refused
 * install that follows. configure() points the window's UpdateManager at a loopback server and a
 * key made for the test, and offerThroughSettingsPage() scripts a signed offer and clicks the
 * settings page's button. ScriptedPrompts records what the user would have seen, so the tests
 * count prompts instead of facing real dialogs. The skipped version lives in the native settings,
 * which init() empties before each test and data row.
 */
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "online/updatemanager.h"
#include "sim/simbackendmanager.h"
#include "support/localhttpserver.h"
#include "support/processliststandin.h"
#include "support/recordingsimbackend.h"
#include "support/scriptedprompts.h"
#include "support/signingkey.h"
#include "support/testenv.h"
#include "support/userlocations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray checkPath = "/api/v1/check";
const QByteArray manifestPath = "/manifest.json";

// Opens the store under the names set in initTestCase(), so it must not be called earlier.
// QSettings cannot be copied; returning the temporary directly relies on guaranteed copy elision.
QSettings nativeSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

// Finds the link by its href, since other labels may sit in the status bar too. Null means no
// offer is shown, which firstCheckAndMenu() relies on after a negative answer.
QLabel* updateLink(const MainWindow& window)
{
    for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
        if (label->text().contains(QLatin1String("href=\"update\"")))
            return label;
    }
    return nullptr;
}

// Counts only the update dialog; message boxes are recorded in the same list under the kind
// "message". Each comparison adds 0 or 1.
int dialogsAsked(const ScriptedPrompts& prompts)
{
    int count = 0;
    for (const ScriptedPrompts::Prompt& prompt : prompts.asked)
        count += prompt.kind == QLatin1String("dialog") && prompt.text == QLatin1String("UpdateDialog");
    return count;
}

} // namespace

// The window's side of updates: the first check, the offer with its dialog and skipped version,
// the status-bar link and a refused install shown in a box. Dialogs are answered by
// ScriptedPrompts, the update server is a loopback server and the manifest key is made here.
class tst_MainWindowUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_key.isValid());
        // Set before the first init(), whose clear() would otherwise empty a store under other
        // names.
        QCoreApplication::setOrganizationName(QStringLiteral("TolmarTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_mainwindow_update"));
    }
    void init()
    {
        ProcessListStandIn::none();
        // The window's manager gets recording back-ends from here on, so no test reaches a real
        // simulator; cleanup() puts an empty factory back.
        SimBackendManager::setBackendFactory(
            [](SimType type, QObject* parent) -> ISimBackend* { return new RecordingSimBackend(type, parent); });
        // A version skipped in one data row would otherwise suppress the dialog in a later one:
        // the row that stores 0.4.0 is followed by one that expects a dialog for 0.4.0.
        nativeSettings().clear();
        m_server.clearRequests();
    }
    void cleanup()
    {
        SimBackendManager::setBackendFactory({});
        ProcessListStandIn::none();
    }

    void firstCheckAndMenu()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        ScriptedPrompts prompts;
        MainWindow window;
        auto* timer = window.findChild<QTimer*>(QStringLiteral("updateCheckTimer"));
        QVERIFY(timer);
        // A single-shot timer is active only until it fires, so this also shows that the first
        // check is still pending.
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 5000);
        QCOMPARE(timer->timerType(), Qt::CoarseTimer);

        UpdateManager* manager = configure(window);
        QVERIFY(manager);
        // The spy exists before the check is triggered, so the signal cannot be missed. It stays
        // for the whole test: the menu check brings it to 1, the direct check below to 2.
        QSignalSpy none(manager, &UpdateManager::noUpdateAvailable);
        m_server.setReply(checkPath, QJsonDocument(QJsonObject{{QStringLiteral("hasUpdate"), false}}).toJson());
        window.menuBar()->findChild<QAction*>(QStringLiteral("checkUpdatesAction"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return none.size() == 1; }, 20000));
        QVERIFY(!updateLink(window));
        // The one prompt is the answer to the menu check; the count has to stay at 1 after the
        // silent check below.
        QCOMPARE(prompts.asked.size(), 1);

        // A check the program starts by itself answers nothing but an offer.
        manager->checkForUpdates();
        QVERIFY(QTest::qWaitFor([&] { return none.size() == 2; }, 20000));
        QCOMPARE(prompts.asked.size(), 1);
    }

    // A check the user starts from the menu or the settings page always ends in an answer: up to
    // date, why it could not check, or that no update server is configured.
    void userCheckAnswers_data()
    {
        QTest::addColumn<QString>("server"); // "loopback", "none" or "refusing"
        QTest::addColumn<QString>("from");   // "menu" or "button"
        QTest::addColumn<int>("icon");
        // Holds only the start of the expected text, because the reason for an unreachable server
        // is not fixed.
        QTest::addColumn<QString>("text");
        const int information = int(platform::UserPrompts::Icon::Information);
        const int warning = int(platform::UserPrompts::Icon::Warning);
        QTest::newRow("up to date, menu") << "loopback" << "menu" << information << "已是最新版本 (0.3.0)。";
        QTest::newRow("up to date, settings page") << "loopback" << "button" << information << "已是最新版本 (0.3.0)。";
        QTest::newRow("no server, menu") << "none" << "menu" << information << "无法检查更新：未配置更新服务器。";
        QTest::newRow("no server, settings page") << "none" << "button" << information
                                                  << "无法检查更新：未配置更新服务器。";
        QTest::newRow("server unreachable") << "refusing" << "menu" << warning << "无法检查更新：";
    }
    void userCheckAnswers()
    {
        QFETCH(QString, server);
        QFETCH(QString, from);
        QFETCH(int, icon);
        QFETCH(QString, text);
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        ScriptedPrompts prompts;
        MainWindow window;
        UpdateManager* manager = configure(window);
        QVERIFY(manager);
        // configure() has already chosen the loopback server, so the other two cases must override
        // it afterwards and before the check starts. Port 1 on the local host stands for a server
        // that refuses the connection, which keeps the failure on this machine.
        if (server == QLatin1String("none"))
            manager->setUpdateServer(QString());
        else if (server == QLatin1String("refusing"))
            manager->setUpdateServer(QStringLiteral("http://127.0.0.1:1"));
        m_server.setReply(checkPath, QJsonDocument(QJsonObject{{QStringLiteral("hasUpdate"), false}}).toJson());
        if (from == QLatin1String("menu"))
            window.menuBar()->findChild<QAction*>(QStringLiteral("checkUpdatesAction"))->trigger();
        else
            window.findChild<QAbstractButton*>(QStringLiteral("checkUpdateButton"))->click();
        // The wait ends at the first prompt of whatever kind; the count after it then rules out a
        // second one that came along with it.
        QVERIFY(QTest::qWaitFor([&] { return !prompts.asked.isEmpty(); }, 20000));
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QStringLiteral("message"));
        QCOMPARE(int(prompts.asked.first().icon), icon);
        QVERIFY2(prompts.asked.first().text.startsWith(text), qPrintable(prompts.asked.first().text));
        // The expected text ends at the colon, so a longer message proves that a reason follows
        // it.
        if (server == QLatin1String("refusing"))
            QVERIFY(prompts.asked.first().text.size() > text.size());
    }

    void offer_data()
    {
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<bool>("dialog");
        // The offer is 0.4.0 in each row. A skipped 0.4.0 matches it and gives 0 dialogs; a
        // skipped 0.3.5 does not match and gives 1. The status-bar link has to appear in all
        // three.
        QTest::newRow("nothing skipped") << QString() << true;
        QTest::newRow("this version skipped") << "0.4.0" << false;
        QTest::newRow("an earlier version skipped") << "0.3.5" << true;
    }
    void offer()
    {
        QFETCH(QString, skipped);
        QFETCH(bool, dialog);
        if (!skipped.isEmpty())
            nativeSettings().setValue(keys::UpdateSkippedVersion, skipped);
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        ScriptedPrompts prompts;
        MainWindow window;
        UpdateManager* manager = configure(window);
        QVERIFY(offerThroughSettingsPage(window, manager, QStringLiteral("0.4.0")));
        QLabel* link = updateLink(window);
        QVERIFY(link);
        QVERIFY(!link->isHidden());
        QVERIFY(link->text().contains(QStringLiteral("⬆ 新版本 0.4.0 可用")));
        QCOMPARE(dialogsAsked(prompts), dialog ? 1 : 0);
    }

    void skipThenLaterVersion()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        ScriptedPrompts prompts;
        // Answers each update dialog by pressing its skip button, which is what stores the version
        // checked below.
        prompts.onDialog = [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("skipButton"))->click(); };
        MainWindow window;
        UpdateManager* manager = configure(window);
        QVERIFY(offerThroughSettingsPage(window, manager, QStringLiteral("0.4.0")));
        QCOMPARE(nativeSettings().value(keys::UpdateSkippedVersion).toString(), QStringLiteral("0.4.0"));
        // The same version again: it is now stored as skipped, so the dialog count stays at 1. The
        // offer of 0.5.0 differs from the stored 0.4.0 and raises it to 2.
        QVERIFY(offerThroughSettingsPage(window, manager, QStringLiteral("0.4.0")));
        QCOMPARE(dialogsAsked(prompts), 1);
        QVERIFY(offerThroughSettingsPage(window, manager, QStringLiteral("0.5.0")));
        QCOMPARE(dialogsAsked(prompts), 2);
    }

    void linkInstallWithoutDownload()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        TestEnv::writeFile(env.appPath(QStringLiteral("norix-updater")), "#!/bin/sh\n");
        ScriptedPrompts prompts;
        MainWindow window;
        UpdateManager* manager = configure(window);
        // Written after the window was built and still honoured, so the skipped version is read
        // when an offer arrives and not just at start-up.
        nativeSettings().setValue(keys::UpdateSkippedVersion, QStringLiteral("0.4.0"));
        QVERIFY(offerThroughSettingsPage(window, manager, QStringLiteral("0.4.0")));
        QCOMPARE(dialogsAsked(prompts), 0);

        bool installShown = false;
        prompts.onDialog = [&installShown](QDialog* d) {
            auto* install = d->findChild<QPushButton*>(QStringLiteral("installButton"));
            // Visibility has to be read inside the callback and before the click, while the dialog
            // is still on screen; isVisible() is false for a button in a closed dialog.
            installShown = install && install->isVisible();
            if (install)
                install->click();
        };
        // Emits the label's signal as a click on the link would. The count goes from 0 to 1
        // although 0.4.0 is skipped: the skip holds back the automatic dialog, not one the user
        // asks for.
        Q_EMIT updateLink(window)->linkActivated(QStringLiteral("update"));
        QCOMPARE(dialogsAsked(prompts), 1);
        QVERIFY(installShown);
        // Nothing was downloaded, so the install is refused, and the refusal is the last prompt,
        // after the dialog that led to it.
        QCOMPARE(prompts.asked.last().kind, QStringLiteral("message"));
        QCOMPARE(prompts.asked.last().icon, platform::UserPrompts::Icon::Warning);
        QVERIFY2(prompts.asked.last().text.contains(QLatin1String("No verified download to install")),
                 qPrintable(prompts.asked.last().text));
    }

private:
    // Returns null if the window has no UpdateManager. Call it before starting a check: the public
    // key set here pairs with the m_key that signs the manifest in offerThroughSettingsPage().
    UpdateManager* configure(MainWindow& window)
    {
        auto* manager = window.findChild<UpdateManager*>();
        if (manager) {
            manager->setUpdateServer(m_server.baseAddress());
            manager->setPublicKey(m_key.publicKeyBase64());
        }
        return manager;
    }

    // The settings page's button asks for a check whose answer offers `version`.
    bool offerThroughSettingsPage(MainWindow& window, UpdateManager* manager, const QString& version)
    {
        // An empty file list is enough for an offer, and it leaves nothing to download.
        const QJsonObject manifest{{QStringLiteral("version"), version},
                                   {QStringLiteral("baseUrl"), QStringLiteral("/files")},
                                   {QStringLiteral("files"), QJsonArray{}}};
        // Both replies must be in place before the click, because the check's answer sends the
        // manager on to the manifest at the same server.
        m_server.setReply(manifestPath, QJsonDocument(m_key.signManifest(manifest)).toJson());
        m_server.setReply(checkPath, QJsonDocument(QJsonObject{
                                                       {QStringLiteral("hasUpdate"), true},
                                                       {QStringLiteral("latestVersion"), version},
                                                       {QStringLiteral("manifestUrl"),
                                                        m_server.baseAddress() + QString::fromLatin1(manifestPath)}})
                                         .toJson());
        // A new spy for each call starts at 0, so waiting for exactly 1 also works for the second
        // and third offer in one test.
        QSignalSpy available(manager, &UpdateManager::updateAvailable);
        auto* button = window.findChild<QAbstractButton*>(QStringLiteral("checkUpdateButton"));
        if (!button)
            return false;
        button->click();
        return QTest::qWaitFor([&] { return available.size() == 1; }, 20000);
    }

    // Shared by all tests of the class, which is why init() clears the requests it has recorded.
    LocalHttpServer m_server;
    SigningKey m_key;
};

TOLMAR_TEST_MAIN_WITH_USER_LOCATIONS(QApplication, tst_MainWindowUpdate)
#include "tst_mainwindow_update.moc"
