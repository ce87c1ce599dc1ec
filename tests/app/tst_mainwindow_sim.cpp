/*
 * Follows the simulator link from MainWindow down to an X-Plane back-end that talks to a peer
 * inside the test. Each test points the settings at that peer, builds the window and waits for the
 * subscription request before answering. Results are mostly read from the status bar labels, as
 * the user would see them. The back-end factory, process list and language are shared by the whole
 * process, so init and cleanup put them into a known state around each test.
 */
#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "app/settingstab.h"
#include "core/appsettings.h"
#include "sim/simbackendmanager.h"
#include "sim/xplanebackend.h"
#include "support/processliststandin.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

namespace {

// Gathers the text of every label in the status bar, nested ones included, so a test can look for
// a text without knowing which label shows it.
QStringList statusTexts(MainWindow& w)
{
    QStringList texts;
    for (QLabel* l : w.statusBar()->findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

// X-Plane back-ends with the intervals shortened: ticks every 40 ms, silence after 300 ms.
ISimBackend* fastXPlane(SimType type, QObject* parent)
{
    return fastXPlaneBackend(type, parent);
}

} // namespace

class tst_MainWindowSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Simulators running on the test machine must not influence which back-end is chosen.
        ProcessListStandIn::none();
        SimBackendManager::setBackendFactory(fastXPlane);
    }
    void cleanup()
    {
        // The empty function removes the test's factory. This matters most for the factory that
        // captures a local list by reference, since that list is gone once its test returns.
        SimBackendManager::setBackendFactory({});
        ProcessListStandIn::none();
        LanguageManager::resetForTesting();
    }

    void xplaneLinkEndToEnd()
    {
        TestEnv env(true);
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        // The address and port are stored before the window and its back-end exist, so the link is
        // aimed at the peer from the start.
        appSettings().setValue(QStringLiteral("xplaneHost"), QStringLiteral("127.0.0.1"));
        appSettings().setValue(QStringLiteral("xplanePort"), peer.port());
        appSettings().setValue(QStringLiteral("autoConnect"), false);

        MainWindow w;
        w.backendManager()->setReconnectInterval(60);
        w.backendManager()->connectTo(XPlane12);
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 2000);

        // 1234.6 ft = 376.31 m
        peer.sendReply({{0, 31.14f}, {1, 121.8f}, {2, 376.31f}});
        // Field 2 is the altitude in metres: 376.31 / 0.3048 is about 1234.6, which the label
        // rounds to 1235 ft.
        QTRY_VERIFY_WITH_TIMEOUT(statusTexts(w).contains(QStringLiteral("模拟器: X-Plane 12 已连接")), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(statusTexts(w).contains(QStringLiteral("位置: 31.1400 121.8000 | ALT: 1235ft")), 2000);
        // The simulator type is remembered in the settings, the same key that
        // settingsReconnectChoosesAutomatically fills in beforehand.
        QCOMPARE(appSettings().value(QStringLiteral("lastSimType")).toString(), QStringLiteral("xplane12"));

        // The peer goes silent: the link is reported lost and the manager keeps subscribing again.
        peer.clear();
        QTRY_VERIFY_WITH_TIMEOUT(statusTexts(w).contains(QStringLiteral("模拟器: 未连接")), 3000);
        // The peer's record was cleared above, so an RREF found here can only come from a renewed
        // subscription.
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 3000);
        // A live simulator keeps answering; one datagram alone may come before the new subscription
        // on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT((peer.sendReply({{0, 30.0f}}),
                                  statusTexts(w).contains(QStringLiteral("模拟器: X-Plane 12 已连接"))),
                                 3000);
    }

    void failureTextSurvivesLoss()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        XPlanePeer peer;
        appSettings().setValue(QStringLiteral("xplanePort"), peer.port());
        MainWindow w;
        w.backendManager()->connectTo(XPlane11);
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 2000);
        peer.sendReply({{0, 1.0f}});
        QTRY_VERIFY_WITH_TIMEOUT(statusTexts(w).contains(QStringLiteral("模拟器: X-Plane 11 已连接")), 2000);
        // The test raises the back-end's signal itself, which gives a failure with a known text
        // while the link is up.
        Q_EMIT w.backendManager()->backend()->connectionFailed(QStringLiteral("bridge refused"));
        QVERIFY(statusTexts(w).contains(QStringLiteral("❌ bridge refused")));
        w.backendManager()->disconnect();
        // The disconnect that follows must not replace the reason with the plain "not connected"
        // text, or the user would never get to read it.
        QVERIFY(statusTexts(w).contains(QStringLiteral("❌ bridge refused")));
    }

    // After a language change the label shows the link as it is, in the new language.
    void languageChangeKeepsLinkState()
    {
        TestEnv env(true);
        // QFile::copy does not create folders, so the target folder has to exist first.
        QDir().mkpath(env.appPath(QStringLiteral("translations")));
        QVERIFY(QFile::copy(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm"),
                            env.appPath(QStringLiteral("translations/tolmar_en_US.qm"))));
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        // The peer answers once: a long silence time-out keeps a slow machine from losing the link
        // before the label is read.
        SimBackendManager::setBackendFactory(
            [](SimType type, QObject* parent) { return fastXPlaneBackend(type, parent, 60000); });
        XPlanePeer peer;
        appSettings().setValue(QStringLiteral("xplanePort"), peer.port());
        MainWindow w;
        w.backendManager()->connectTo(XPlane12);
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 2000);
        peer.sendReply({{0, 1.0f}});
        QTRY_VERIFY_WITH_TIMEOUT(statusTexts(w).contains(QStringLiteral("模拟器: X-Plane 12 已连接")), 2000);
        // Starting from Chinese makes the switch a real change; the argument "1" selects English
        // here, as the texts expected below show.
        LanguageManager::initLanguage(QStringLiteral("zh_CN"));
        LanguageManager::switchLanguage(QStringLiteral("1"));
        // The link text must be built again from the current state, still connected, and not fall
        // back to a default. On failure the message lists all label texts.
        QTRY_VERIFY2_WITH_TIMEOUT(statusTexts(w).contains(QStringLiteral("Simulator: X-Plane 12 connected")),
                                  qPrintable(statusTexts(w).join(QLatin1Char('|'))), 2000);
        QVERIFY(statusTexts(w).contains(QStringLiteral("Position: --")));
    }

    // A folder chosen on the settings page reaches the running X-Plane back-end at once.
    void xplaneFolderReachesRunningBackend()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        XPlanePeer peer;
        appSettings().setValue(QStringLiteral("xplaneHost"), QStringLiteral("127.0.0.1"));
        appSettings().setValue(QStringLiteral("xplanePort"), peer.port());
        MainWindow w;
        w.backendManager()->connectTo(XPlane12);
        // The back-end object exists as soon as connectTo returns, so this test needs no answer
        // from the peer.
        QVERIFY(w.backendManager()->backend());
        auto* settings = w.findChild<SettingsTab*>();
        QVERIFY(settings);
        // Emitting the page's signal stands in for the user's choice. The path is compared without
        // waiting, so it has to be passed on directly.
        Q_EMIT settings->xplanePathChanged(QStringLiteral("/sims/X-Plane 12"));
        QCOMPARE(w.backendManager()->backend()->simPath(), QStringLiteral("/sims/X-Plane 12"));
    }

    void settingsReconnectChoosesAutomatically()
    {
        TestEnv env(true);
        // The link goes to the test's own peer, never to X-Plane's port on this machine.
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        peer.writeLinkSettings();
        // With no simulator process listed, the remembered type is what the automatic choice has
        // to go by.
        appSettings().setValue(QStringLiteral("lastSimType"), QStringLiteral("xplane12"));
        // Declared before the window so that it outlives it, because the factory writes to this
        // list through a reference.
        QList<SimType> created;
        SimBackendManager::setBackendFactory([&created](SimType t, QObject* parent) {
            created << t;
            return fastXPlane(t, parent);
        });
        MainWindow w;
        auto* settings = w.findChild<SettingsTab*>();
        QVERIFY(settings);
        Q_EMIT settings->simConnectionChanged();
        // Nothing may be created while the signal is being handled; the connection starts after a
        // delay.
        QVERIFY(created.isEmpty()); // 500 ms later
        // The list must become exactly one X-Plane 12 entry, so a back-end of another type tried
        // first would fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(created, QList<SimType>{XPlane12}, 2000);
    }
};

QTEST_MAIN(tst_MainWindowSim)
#include "tst_mainwindow_sim.moc"
