/*
 * Checks that the weather page uses the main window's own weather service, dispatcher and
 * navigation data, then runs it against loopback servers. One test fetches a report over HTTP and
 * compares both the text shown and the request sent. The other links an X-Plane peer, applies a
 * preset, reads back the datarefs and lets the link die. Settings for the link must be written
 * before the window is built.
 */
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "navdata/navdataprovider.h"
#include "online/weatherservice.h"
#include "online/weathertab.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/localhttpserver.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <optional>

namespace {

WeatherTab* weatherPage(MainWindow& w)
{
    return qobject_cast<WeatherTab*>(w.tabWidget()->widget(MainWindow::WeatherPage));
}

} // namespace

// The weather page inside the running main window: its service, its back-end and a lookup.
class tst_MainWindowWeather : public QObject
{
    Q_OBJECT
private:
    // Optional, so that init() can build a new scope for each test and cleanup() can end it even
    // when a check returns early. The window is local to the test and is gone by then.
    std::optional<FastXPlaneScope> m_link;

private Q_SLOTS:
    void init() { m_link.emplace(); }
    void cleanup() { m_link.reset(); }

    void pageIsBuiltWithItsService()
    {
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        LocalHttpServer server;
        // Registered by path alone; the request checked at the end carries the query ?id=ZSPD as
        // well.
        server.setReply("/metar.php", "ZSPD 141200Z 24015KT 9999 Q1013");
        MainWindow w;
        WeatherTab* page = weatherPage(w);
        QVERIFY(page);
        QCOMPARE(w.tabWidget()->tabText(MainWindow::WeatherPage), QStringLiteral("🌤 天气"));
        auto* service = w.findChild<WeatherService*>();
        QVERIFY(service);
        QCOMPARE(service->parent(), &w);
        QCOMPARE(page->weatherService(), service);
        QCOMPARE(page->dispatcher(), w.dispatcher());
        // Station elevations come from the window's navigation data.
        QVERIFY(w.navData());
        QCOMPARE(page->navData(), w.navData());

        // Must come before the fetch, which would otherwise go to the service's default address.
        service->setBaseUrl(server.baseAddress());
        // Typed in lower case on purpose: the request below must ask for ZSPD.
        page->findChild<QLineEdit*>(QStringLiteral("icaoEdit"))->setText(QStringLiteral("zspd"));
        page->findChild<QPushButton*>(QStringLiteral("fetchButton"))->click();
        auto* raw = page->findChild<QLabel*>(QStringLiteral("rawMetar"));
        QTRY_COMPARE_WITH_TIMEOUT(raw->text(), QStringLiteral("ZSPD 141200Z 24015KT 9999 Q1013"), 10000);
        QCOMPARE(server.requests().first().target, QByteArray("/metar.php?id=ZSPD"));
    }

    // The page reaches the linked X-Plane through the dispatcher; a preset arrives as datarefs.
    void followsTheXPlaneLink()
    {
        TestEnv env(true);
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        // The window's link takes host and port from the settings, and the peer's port is known
        // only once it is bound.
        appSettings().setValue(keys::XPlaneHost, QStringLiteral("127.0.0.1"));
        appSettings().setValue(keys::XPlanePort, peer.port());
        appSettings().setValue(keys::AutoConnect, false);

        MainWindow w;
        WeatherTab* page = weatherPage(w);
        QVERIFY(page);
        w.backendManager()->connectTo(XPlane12);
        QTRY_VERIFY_WITH_TIMEOUT(!peer.datagramsTagged("RREF").isEmpty(), 2000);
        peer.sendReply({{0, 31.5f}, {1, 121.25f}});
        // Being connected needs the peer's reply, not just the call to connectTo(); a preset
        // clicked earlier would have no linked simulator to go to.
        QTRY_VERIFY_WITH_TIMEOUT(w.dispatcher()->localConnected(), 3000);
        QCOMPARE(page->dispatcher(), w.dispatcher());

        // Drops what was recorded while connecting, so that first() below is the preset's first
        // dataref.
        peer.clear();
        page->findChild<QPushButton*>(QStringLiteral("preset4"))->click();
        // Waits for at least 12 datagrams, so a preset that stops after a few values fails here.
        QTRY_VERIFY_WITH_TIMEOUT(peer.datagramsTagged("DREF").size() >= 12, 3000);
        QByteArray path;
        float value = 0;
        QVERIFY(XPlanePeer::decodeDref(peer.datagramsTagged("DREF").first(), &path, &value));
        // X-Plane 12's own weather set.
        QCOMPARE(path, QByteArray("sim/weather/region/wind_direction_degt[0]"));
        // 240 is exact in a float, so a plain comparison is enough.
        QCOMPARE(value, 240.0f);

        // Lost: the dispatcher holds the back-end no more; the page keeps its dispatcher.
        peer.clear();
        // No further reply is sent, so the link reaches its silence limit, and the dispatcher must
        // let go of the back-end within 3 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!w.dispatcher()->localBackend(), 3000);
        QCOMPARE(page->dispatcher(), w.dispatcher());
    }
};

QTEST_MAIN(tst_MainWindowWeather)
#include "tst_mainwindow_weather.moc"
