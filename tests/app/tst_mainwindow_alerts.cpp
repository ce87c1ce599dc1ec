#include "app/languagemanager.h"
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "instructor/alertengine.h"
#include "instructor/alertpanel.h"
#include "instructor/alertsound.h"
#include "instructor/atcpanel.h"
#include "instructor/sectormanager.h"
#include "platform/processlist.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/englishtranslation.h"
#include "support/recordinghelperlauncher.h"
#include "support/recordingsimbackend.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;

QStringList alertIds(const AlertEngine& engine)
{
    QStringList out;
    for (const Alert& alert : engine.activeAlerts())
        out << alert.id;
    return out;
}

const QByteArray square = "AC C\nAN TMA\nAH 3000ft MSL\nDP 10:00:00 N 010:00:00 E\nDP 10:00:00 N 011:00:00 E\n"
                          "DP 11:00:00 N 011:00:00 E\nDP 11:00:00 N 010:00:00 E\n";

} // namespace

// The window's traffic alerts: the engine follows the agent server, the sector store and the
// altitude instructions; its alerts reach the panel and the tones.
class tst_MainWindowAlerts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { RecordingBackendScope::install(); }
    void cleanup() { RecordingBackendScope::uninstall(); }

    void composition()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow window;
        QVERIFY(window.alertEngine());
        QVERIFY(window.alertSound());
        AlertPanel* panel = window.alertPanel();
        QVERIFY(panel);
        QVERIFY(panel->isHidden());
        auto* layout = qobject_cast<QVBoxLayout*>(window.centralWidget()->layout());
        QVERIFY(qobject_cast<QSplitter*>(layout->itemAt(0)->widget()));
        QCOMPARE(layout->indexOf(panel), 1);
        QCOMPARE(layout->indexOf(window.atcPanel()), 2);
        QCOMPARE(layout->stretch(1), 0);
        QCOMPARE(window.alertSound()->criticalPath(), env.workPath("sounds/alert_critical.wav"));
        QVERIFY(QFile::exists(env.workPath("sounds/alert_critical.wav")));
        QVERIFY(QFile::exists(env.workPath("sounds/alert_warning.wav")));
    }

    // A seat at 3000 ft inside a 3000 ft sector told to climb to 10000 ft: the altitude
    // deviation reaches the panel, in the language the window started in, and plays the warning
    // tone; the MSA alert is not raised at the minimum. Clicking the alert changes nothing.
    void endToEnd_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("deviation");
        QTest::addColumn<QString>("belowMsa");
        QTest::newRow("Chinese") << 0 << "偏高度: CCA101 当前 FL30 指令 FL100 (差7000ft)"
                                 << "低于MSA: CCA101 FL20 < MSA 3000ft";
        QTest::newRow("English") << 1 << "Altitude deviation: CCA101 FL30, instructed FL100 (off by 7000 ft)"
                                 << "Below MSA: CCA101 FL20 < MSA 3000 ft";
    }
    void endToEnd()
    {
        QFETCH(int, language);
        QFETCH(QString, deviation);
        QFETCH(QString, belowMsa);
        TestEnv env(true);
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        appSettings().setValue(keys::AutoConnect, false);
        // The language as a restart finds it in the settings.
        const auto restore = qScopeGuard([] { LanguageManager::resetForTesting(); });
        QVERIFY(installEnglishTranslation(env));
        appSettings().setValue(keys::Language, language);
        LanguageManager::initLanguage(appSettings().value(keys::Language).toString());
        TestClock clock;
        MainWindow window;
        RecordingHelperLauncher launcher;
        BridgeServer* server = window.bridgeServer();
        AlertEngine* engine = window.alertEngine();
        QVERIFY(window.sectorManager()->load(TestEnv::writeFile(env.workPath("tma.txt"), square)));
        QVERIFY(server->start(0));
        auto a1 = seats.registered(quint16(server->port()), "A1", "CCA101", "msfs");
        QVERIFY(a1);
        // Both reports may arrive in one read of the seat: wait for what they say, not their count.
        const auto holds = [server](double agl, double alt) {
            const RemoteAircraft a = server->aircraft(QStringLiteral("A1"));
            return a.agl == agl && a.alt == alt && a.lat == 10.5;
        };
        // The height above ground comes with the status, the position without it.
        a1->send({{"type", "status"}, {"agentId", "A1"}, {"agl", 3000}});
        a1->send({{"type", "position"}, {"agentId", "A1"}, {"lat", 10.5}, {"lon", 10.5}, {"alt", 3000}});
        QTRY_VERIFY_WITH_TIMEOUT(holds(3000, 3000), Timeout);
        emit window.atcPanel()->atcAltitudeSent(QStringLiteral("A1"), 10000, QStringLiteral("CLB"));
        engine->onCheckTimer();
        QCOMPARE(alertIds(*engine), QStringList{"devalt_A1"});
        QCOMPARE(engine->activeAlerts().first().message, deviation);
        QVERIFY(!window.alertPanel()->isHidden());
        QCOMPARE(launcher.calls.size(), 1);
        QCOMPARE(launcher.calls.first().arguments,
                 (QStringList{"-q", env.workPath("sounds/alert_warning.wav")}));

        a1->send({{"type", "position"}, {"agentId", "A1"}, {"lat", 10.5}, {"lon", 10.5}, {"alt", 2000}});
        QTRY_VERIFY_WITH_TIMEOUT(holds(3000, 2000), Timeout);
        engine->onCheckTimer();
        QCOMPARE(alertIds(*engine), (QStringList{"devalt_A1", "msa_A1"}));
        QCOMPARE(engine->activeAlerts().last().message, belowMsa);
        QCOMPARE(launcher.calls.size(), 2);

        const QString target = window.dispatcher()->target();
        emit window.alertPanel()->alertClicked(QStringLiteral("A1"));
        QCOMPARE(window.dispatcher()->target(), target);
    }
};

QTEST_MAIN(tst_MainWindowAlerts)
#include "tst_mainwindow_alerts.moc"
