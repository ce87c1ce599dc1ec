/*
 * Clicks controls on the view and aircraft pages of a real main window and checks which datagrams
 * reach a loopback X-Plane peer. The peer's address has to be in the settings before the window
 * connects, and the link counts as connected only after the peer has replied. A timer then keeps
 * replies coming; stopping it lets the link time out, after which a click must send nothing.
 */
#include "app/mainwindow.h"
#include "pages/aircrafttab.h"
#include "pages/viewslewtab.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTest>

namespace {

// Matches the whole text, arrow included; null if the page has no such button.
QPushButton* buttonWithText(const QWidget& page, const QString& text)
{
    for (QPushButton* b : page.findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Looks for the path anywhere in the recorded CMND datagrams, so a command from before the last
// clear() still counts.
bool commandSent(const XPlanePeer& peer, const QByteArray& path)
{
    for (const QByteArray& datagram : peer.datagramsTagged("CMND")) {
        if (datagram.contains(path))
            return true;
    }
    return false;
}

} // namespace

// The view page and the aircraft page's autopilot inside the running main window, sending to a
// loopback X-Plane peer.
class tst_MainWindowView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewPageAndAutopilotReachXPlane()
    {
        FastXPlaneScope fast;
        TestEnv env(true);
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        peer.writeLinkSettings();

        MainWindow w;
        auto* view = qobject_cast<ViewSlewTab*>(w.tabWidget()->widget(MainWindow::ViewPage));
        QVERIFY(view);
        auto* aircraft = qobject_cast<AircraftTab*>(w.tabWidget()->widget(MainWindow::AircraftPage));
        QVERIFY(aircraft);

        w.backendManager()->connectTo(XPlane12);
        // Reply only once the link has asked: the RREF request tells the peer that someone is
        // listening. Each pair in the reply is an index and its value.
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 2000);
        peer.sendReply({{0, 31.5f}, {1, 121.25f}});
        // A live simulator answers all the time; the link's short silence limit must not end it
        // while a loaded machine is slow between two clicks.
        QTimer alive;
        QObject::connect(&alive, &QTimer::timeout, &peer, [&peer] { peer.sendReply({{0, 31.5f}, {1, 121.25f}}); });
        alive.start(50);
        // The manager may hold no back-end at all, so the pointer is tested before isConnected().
        const auto connected = [&w] { return w.backendManager()->backend() && w.backendManager()->backend()->isConnected(); };
        QTRY_VERIFY_WITH_TIMEOUT(connected(), 2000);

        buttonWithText(*view, QStringLiteral("↑前"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(commandSent(peer, "sim/view/forward_with_nothing"), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(connected(), 2000);
        aircraft->findChild<QPushButton*>(QStringLiteral("autopilotAP"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(commandSent(peer, "sim/autopilot/servos_toggle"), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(connected(), 2000);
        aircraft->findChild<QDoubleSpinBox*>(QStringLiteral("apAltitudeBox"))->setValue(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("DREF").isEmpty(), 2000);
        bool altitude = false;
        // Other datarefs may arrive as well, so the whole list is searched for the altitude.
        for (const QByteArray& datagram : peer.datagramsTagged("DREF"))
            altitude = altitude || datagram.contains("sim/cockpit/autopilot/altitude");
        QVERIFY(altitude);

        // Lost: the view page no longer sends.
        alive.stop();
        // Forgets the earlier datagrams, so a command found below can only come from after the
        // replies ended.
        peer.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!connected(), 3000);
        buttonWithText(*view, QStringLiteral("↓后"))->click();
        // Lets pending events run once, so that a datagram sent by mistake has a chance to be
        // recorded.
        QTest::qWait(0);
        QVERIFY(!commandSent(peer, "sim/view/back"));
    }
};

QTEST_MAIN(tst_MainWindowView)
#include "tst_mainwindow_view.moc"
