/*
 * Checks that the pushback and failures pages are wired to the objects the window owns. The
 * pushback test lets an X-Plane back-end talk to a local peer, follows the position line through
 * connection, language change and loss of the link, and moves the page's controls to see the
 * controller change. The failures test needs no simulator: it clicks a trigger button and compares
 * the page with the failure manager.
 */
#include "core/appsettings.h"
#include "app/mainwindow.h"
#include "sim/simoperationdispatcher.h"
#include "pages/failurestab.h"
#include "pages/pushbacktab.h"
#include "pages/pushbackwidget.h"
#include "services/failuremanager.h"
#include "services/pushbackcontroller.h"
#include "sim/simbackendmanager.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

// Pages 3 and 4 in the running window: the pushback page drives the window's controller and
// follows its back-end; the failures page shows the window's failure manager.
class tst_MainWindowServicePages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pushbackPageFollowsBackend()
    {
        // Locals are destroyed in reverse order, so the timer and the window go before the peer,
        // the environment and the shortened X-Plane timings they rely on.
        FastXPlaneScope fast;
        TestEnv env(true);
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        peer.writeLinkSettings();
        MainWindow w;
        auto* tabs = w.findChild<QTabWidget*>();
        QVERIFY(tabs);
        // The cast gives null if another kind of page sits at this index, so the check below also
        // guards the tab order.
        auto* page = qobject_cast<PushbackTab*>(tabs->widget(MainWindow::PushbackPage));
        QVERIFY(page);
        QCOMPARE(page->dispatcher, w.dispatcher());
        auto* position = page->findChild<QLabel*>(QStringLiteral("pushbackPosition"));
        auto* status = page->findChild<QLabel*>(QStringLiteral("pushbackStatus"));
        QCOMPARE(position->text(), QStringLiteral("位置: --"));

        w.backendManager()->setReconnectInterval(60);
        w.backendManager()->connectTo(XPlane12);
        // The RREF datagram is the back-end's subscription request; answers start only after it
        // has asked.
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 2000);
        // X-Plane answers on and on; a silent peer would count as a lost link.
        QTimer replies;
        // Fields 0 and 1 carry latitude and longitude, and field 8 the heading, shown rounded:
        // 179.6 becomes 180.
        QObject::connect(&replies, &QTimer::timeout, &peer,
                         [&peer] { peer.sendReply({{0, 31.14f}, {1, 121.81f}, {8, 179.6f}, {14, 1.0f}}); });
        replies.start(50);
        const QString line = QStringLiteral("位置: 31.1400 121.8100 | HDG 180°");
        QTRY_COMPARE_WITH_TIMEOUT(position->text(), line, 3000);
        // The value arrives as a float, and 179.6f widened to double is about 179.600006, so
        // comparing with the literal 179.6 would fail.
        QCOMPARE(page->drawing()->heading(), double(179.6f));

        // The sliders reach the window's controller.
        const struct { const char* slider; int value; const char* text; } moves[] = {
            {"pushbackSpeed", 5, "5%"}, {"pushbackSpeed", 100, "100%"},
            {"pushbackRadius", 5, "5m"}, {"pushbackRadius", 50, "50m"},
        };
        // Each slider's value label is found by the slider's name plus "Value". The last move of
        // each slider, 100 and 50, is what the controller must hold afterwards.
        for (const auto& m : moves) {
            page->findChild<QSlider*>(QLatin1String(m.slider))->setValue(m.value);
            QCOMPARE(page->findChild<QLabel*>(QLatin1String(m.slider) + QStringLiteral("Value"))->text(),
                     QLatin1String(m.text));
        }
        QCOMPARE(w.pushbackController()->speed(), 100);
        QCOMPARE(w.pushbackController()->turnRadius(), 50);

        page->findChild<QPushButton*>(QStringLiteral("pushbackStart"))->click();
        QVERIFY(w.pushbackController()->isRunning());
        QCOMPARE(status->text(), QStringLiteral("⬆ 直行"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once, so both labels can be read straight away. They return to
        // their initial texts, and the next position reading fills the line again.
        QCoreApplication::sendEvent(page, &change);
        QCOMPARE(status->text(), QStringLiteral("待机"));
        QCOMPARE(position->text(), QStringLiteral("位置: --"));
        QTRY_COMPARE_WITH_TIMEOUT(position->text(), line, 3000);

        // The peer falls silent during the push: the link is lost and the line keeps its text.
        replies.stop();
        peer.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!w.dispatcher()->localBackend(), 3000);
        // Two refresh intervals give the page time to overwrite the line if it reacted to the
        // missing back-end.
        QTest::qWait(2 * PushbackTab::PositionIntervalMs);
        QCOMPARE(position->text(), line);
        page->findChild<QPushButton*>(QStringLiteral("pushbackStop"))->click();
    }

    void failuresPageShowsManager()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        MainWindow w;
        auto* tabs = w.findChild<QTabWidget*>();
        auto* page = qobject_cast<FailuresTab*>(tabs->widget(MainWindow::FailuresPage));
        QVERIFY(page);
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("failureTable"));
        QCOMPARE(table->rowCount(), w.failureManager()->failures().size());
        // The button's name ends in the failure's id. One click must change the manager's entry
        // and the page's count together, without waiting.
        page->findChild<QPushButton*>(QStringLiteral("trigger_engine1"))->click();
        QCOMPARE(w.failureManager()->failure(QStringLiteral("engine1")).state, 2);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("activeFailures"))->text(), QStringLiteral("活跃故障: 1"));
    }
};

QTEST_MAIN(tst_MainWindowServicePages)
#include "tst_mainwindow_servicepages.moc"
