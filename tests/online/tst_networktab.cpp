/*
 * Drives the network page through its own buttons, labels and table while a service reads pilot
 * lists from a local HTTP server. Several tests set a reply, click Connect and wait for
 * dataReceived; the wait runs the event loop, and the page has updated its widgets by the time it
 * ends. Tests that need only parsed data hand JSON straight to parseVatsimJson and check the table
 * at once, with no request involved. The reply has to be set before the request that should get
 * it, and a new Page in each test keeps state from leaking into the next.
 */
#include "online/vatsimservice.h"
#include "online/networktab.h"
#include "support/localhttpserver.h"

#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

// Has to equal the path the service appends to its base URL, because replies are set and requests
// counted under this key.
const QByteArray feedPath = "/v3/vatsim-data.json";

// Speed and flight plan are the same for each pilot, so rowFigures can compare those cells with
// fixed texts such as "250 kt" and "A320". Only the values that the tests vary are parameters.
QJsonObject pilot(const QString& callsign, double lat, double lon, double altitude = 0.0)
{
    return {{QStringLiteral("callsign"), callsign},
            {QStringLiteral("latitude"), lat},
            {QStringLiteral("longitude"), lon},
            {QStringLiteral("altitude"), altitude},
            {QStringLiteral("groundspeed"), 250},
            {QStringLiteral("flight_plan"),
             QJsonObject{{QStringLiteral("aircraft"), QStringLiteral("A320")},
                         {QStringLiteral("departure"), QStringLiteral("ZBAA")},
                         {QStringLiteral("arrival"), QStringLiteral("ZSSS")}}}};
}

// Controllers carry nothing but a callsign because the tests look only at how many there are:
// feed(pilots, 2) lists ATC0 and ATC1, and the status line then ends in "2 个管制".
QByteArray feed(const QJsonArray& pilots, int controllers = 0)
{
    QJsonArray atc;
    for (int i = 0; i < controllers; ++i)
        atc.append(QJsonObject{{QStringLiteral("callsign"), QStringLiteral("ATC%1").arg(i)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("pilots"), pilots}, {QStringLiteral("controllers"), atc}})
        .toJson(QJsonDocument::Compact);
}

// A page with its own service, pointed at a loopback feed.
struct Page
{
    // Members are destroyed in reverse order, so the tab goes before the service it was given a
    // pointer to, and the service goes before the server it talks to. Keep this order when adding
    // members.
    LocalHttpServer server;
    VatsimService service;
    NetworkTab tab;

    Page()
    {
        // The address is set before the tab gets the service, so no fetch the tab starts can go to
        // the default address.
        service.setBaseUrl(server.baseAddress());
        tab.setVatsimService(&service);
    }
    QTableWidget* table() const { return tab.findChild<QTableWidget*>(); }
    QLabel* status() const { return tab.findChild<QLabel*>(QStringLiteral("statusLabel")); }
    QLabel* count() const { return tab.findChild<QLabel*>(QStringLiteral("countLabel")); }
    QPushButton* connectButton() const { return tab.findChild<QPushButton*>(QStringLiteral("connectButton")); }
    QPushButton* disconnectButton() const { return tab.findChild<QPushButton*>(QStringLiteral("disconnectButton")); }
    // The item is dereferenced unchecked, so callers compare rowCount first; a failed QCOMPARE
    // returns from the test before an absent cell is read.
    QString cell(int row, int column) const { return table()->item(row, column)->text(); }
};

} // namespace

class tst_NetworkTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initialState();
    void connectAndDisconnect();
    void connectLooksOffWhileConnected();
    void lateReplyAfterDisconnect();
    void manyPilotsCappedAt200();
    void rowFigures_data();
    void rowFigures();
    void errorsKeepTable_data();
    void errorsKeepTable();
    void doubleClick_data();
    void doubleClick();
    void retranslation();
};

// Pins the state that Disconnect has to restore: connectAndDisconnect expects the same texts, grey
// style and button states at its end.
void tst_NetworkTab::initialState()
{
    Page page;
    QCOMPARE(page.status()->text(), QStringLiteral("未连接"));
    QCOMPARE(page.status()->styleSheet(), QStringLiteral("color: gray;"));
    QCOMPARE(page.count()->text(), QStringLiteral("0 架"));
    QVERIFY(page.connectButton()->isEnabled());
    QVERIFY(!page.disconnectButton()->isEnabled());
    QCOMPARE(page.table()->columnCount(), 8);
    QCOMPARE(page.table()->horizontalHeaderItem(7)->text(), QStringLiteral("航向"));
    QVERIFY(page.table()->isSortingEnabled());
}

void tst_NetworkTab::connectAndDisconnect()
{
    Page page;
    page.server.setReply(feedPath, feed({pilot(QStringLiteral("CCA1"), 30, 120)}, 2));
    QSignalSpy received(&page.service, &VatsimService::dataReceived);
    page.connectButton()->click();
    // Checked straight after the click: the reply can arrive only once the event loop runs, so the
    // page must still show the waiting state here.
    QCOMPARE(page.status()->text(), QStringLiteral("已连接 - 获取数据中..."));
    QCOMPARE(page.status()->styleSheet(), QStringLiteral("color: orange;"));
    QVERIFY(!page.connectButton()->isEnabled());
    QVERIFY(page.disconnectButton()->isEnabled());
    QVERIFY(page.service.isAutoRefreshing());
    QCOMPARE(page.service.autoRefreshIntervalMs(), 30000);
    // The first fetch comes from the click itself. The timer's 30000 ms are longer than this 10000
    // ms limit, so a service that waited for its first tick would time out here.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    // Exactly one request shows that connecting does not fetch twice, once directly and once
    // through the timer.
    QCOMPARE(page.server.requestsTo(feedPath).size(), 1);
    QCOMPARE(page.status()->text(), QStringLiteral("已连接 - 1 架飞机, 2 个管制"));
    QCOMPARE(page.status()->styleSheet(), QStringLiteral("color: #2ecc71;"));
    QCOMPARE(page.table()->rowCount(), 1);

    page.disconnectButton()->click();
    // Disconnecting stops the timer and empties the page synchronously, so these checks need no
    // wait.
    QVERIFY(!page.service.isAutoRefreshing());
    QCOMPARE(page.table()->rowCount(), 0);
    QCOMPARE(page.count()->text(), QStringLiteral("0 架"));
    QCOMPARE(page.status()->text(), QStringLiteral("未连接"));
    QCOMPARE(page.status()->styleSheet(), QStringLiteral("color: gray;"));
    QVERIFY(page.connectButton()->isEnabled());
    QVERIFY(!page.disconnectButton()->isEnabled());
}

// While connected only Disconnect looks like a button to press: Connect is off and not green.
void tst_NetworkTab::connectLooksOffWhileConnected()
{
    Page page;
    page.tab.resize(800, 500);
    page.tab.show();
    // The button is measured and grabbed below, so the window must be on screen with its layout
    // and style applied first.
    QVERIFY(QTest::qWaitForWindowExposed(&page.tab));
    // The style shades the button's colour: any clearly green pixel counts (#27ae60 has hue 145).
    const auto greenPixels = [&] {
        const QImage image = page.connectButton()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                // Adds 1 for each matching pixel, since the condition converts to 0 or 1. Greys
                // have hue -1 and fail the range, and the saturation limit drops faint tints, so a
                // greyed-out button can reach exactly 0.
                count += c.hue() >= 120 && c.hue() <= 170 && c.saturation() > 100;
            }
        }
        return count;
    };
    const int area = page.connectButton()->width() * page.connectButton()->height();
    // Half the area is enough because the label, border and rounded corners are not green.
    QVERIFY2(greenPixels() > area / 2, "an enabled Connect is green");
    page.connectButton()->click();
    QVERIFY(!page.connectButton()->isEnabled());
    QCOMPARE(greenPixels(), 0);
    page.disconnectButton()->click();
    // Disconnecting must bring the colour back, not just the enabled state.
    QVERIFY(greenPixels() > area / 2);
}

void tst_NetworkTab::lateReplyAfterDisconnect()
{
    Page page;
    page.server.setHolding(true);
    page.server.setReply(feedPath, feed({pilot(QStringLiteral("LATE"), 1, 1)}, 0));
    QSignalSpy received(&page.service, &VatsimService::dataReceived);
    page.connectButton()->click();
    // Waits until the request has reached the server. Disconnecting earlier could cancel it before
    // it was sent, and there would be no late reply to test.
    QTRY_COMPARE_WITH_TIMEOUT(page.server.heldCount(), 1, 10000);
    page.disconnectButton()->click();
    // Released only after Disconnect, so the answer belongs to a connection the user has already
    // ended.
    page.server.releaseHeld();
    QVERIFY(!page.service.isAutoRefreshing());

    // Connecting again is answered at once; the answer held back before Disconnect never shows.
    QStringList shown;
    // Records the first callsign at the moment of each signal, because a later reply would
    // overwrite the service's list. If the old answer got through, "LATE" would appear here.
    // value(0) gives a default pilot for an empty list instead of asserting.
    connect(&page.service, &VatsimService::dataReceived, this,
            [&] { shown << page.service.pilots().value(0).callsign; });
    page.server.setHolding(false);
    page.server.setReply(feedPath, feed({pilot(QStringLiteral("NEW"), 1, 1)}, 0));
    page.connectButton()->click();
    // The spy has been counting since before the first click, so a count of 1 also means the
    // released answer raised no signal of its own.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(shown, QStringList{QStringLiteral("NEW")});
    QCOMPARE(page.status()->text(), QStringLiteral("已连接 - 1 架飞机, 0 个管制"));
    page.disconnectButton()->click();
    QCOMPARE(page.status()->text(), QStringLiteral("未连接"));
    QCOMPARE(page.count()->text(), QStringLiteral("0 架"));
}

void tst_NetworkTab::manyPilotsCappedAt200()
{
    Page page;
    QJsonArray pilots;
    QSet<QString> first200;
    for (int i = 0; i < 250; ++i) {
        // Padding to three digits gives P000 to P249, each callsign unique. That lets a set stand
        // for the rows: 200 rows that match a set of 200 names cannot contain a duplicate.
        const QString callsign = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        pilots.append(pilot(callsign, 10, 10));
        if (i < 200)
            first200.insert(callsign);
    }
    page.server.setReply(feedPath, feed(pilots, 7));
    QSignalSpy received(&page.service, &VatsimService::dataReceived);
    page.connectButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    // The cap applies to the table alone; the count label and the status line still give the full
    // 250.
    QCOMPARE(page.count()->text(), QStringLiteral("250 架"));
    QCOMPARE(page.status()->text(), QStringLiteral("已连接 - 250 架飞机, 7 个管制"));
    QCOMPARE(page.table()->rowCount(), 200);
    // The table sorts by its header afterwards, so the rows are the first 200 in some order.
    QSet<QString> shown;
    for (int row = 0; row < 200; ++row)
        shown.insert(page.cell(row, NetworkTab::CallsignColumn));
    QCOMPARE(shown, first200);
}

void tst_NetworkTab::rowFigures_data()
{
    QTest::addColumn<double>("ownLat");
    QTest::addColumn<double>("ownLon");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("bearing");
    QTest::addColumn<QString>("altitudeText");

    // An own position of 0,0 counts as unknown, so distance and bearing become dashes while the
    // altitude is still shown. The next rows have an own latitude of 0 but a longitude of 1 or 2,
    // which is a known position.
    QTest::newRow("own position unknown") << 0.0 << 0.0 << 0.0 << 2.0 << 35000.0 << "--" << "--" << "35000 ft";
    // One degree along the equator is about 60 nm. Altitude is cut, not rounded: 999.9 gives 999,
    // and further down -12.7 gives -12.
    QTest::newRow("due east") << 0.0 << 1.0 << 0.0 << 2.0 << 999.9 << "60.0 nm" << "90°" << "999 ft";
    QTest::newRow("due west") << 0.0 << 2.0 << 0.0 << 1.0 << 0.0 << "60.0 nm" << "270°" << "0 ft";
    // The pilot is 1 degree north and 0.005 degrees west, so the bearing is about 359.7. Rounding
    // comes after the angle is brought into 0 to 360, which is why the text is 360° and not 0°.
    // With 0.01 degrees west it is about 359.4 and stays at 359°.
    QTest::newRow("359.7 rounds to 360") << 0.0 << 1.0 << 1.0 << 0.995 << -12.7 << "60.0 nm" << "360°" << "-12 ft";
    QTest::newRow("359.4 stays 359") << 0.0 << 1.0 << 1.0 << 0.99 << 0.0 << "60.0 nm" << "359°" << "0 ft";
    // 1e300 does not fit an integer, and the altitude cell must then read 0 ft.
    QTest::newRow("just above 0") << 0.0 << 1.0 << 1.0 << 1.005 << 1e300 << "60.0 nm" << "0°" << "0 ft";
}

void tst_NetworkTab::rowFigures()
{
    QFETCH(double, ownLat);
    QFETCH(double, ownLon);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(double, altitude);
    Page page;
    // The own position is given before the pilots arrive, so the row is built with it already
    // known.
    page.tab.updateAircraftPosition(ownLat, ownLon);
    page.service.parseVatsimJson(feed({pilot(QStringLiteral("CCA1"), lat, lon, altitude)}));
    QCOMPARE(page.table()->rowCount(), 1);
    QCOMPARE(page.cell(0, NetworkTab::CallsignColumn), QStringLiteral("CCA1"));
    QCOMPARE(page.cell(0, NetworkTab::AircraftColumn), QStringLiteral("A320"));
    QCOMPARE(page.cell(0, NetworkTab::DepartureColumn), QStringLiteral("ZBAA"));
    QCOMPARE(page.cell(0, NetworkTab::ArrivalColumn), QStringLiteral("ZSSS"));
    QCOMPARE(page.cell(0, NetworkTab::SpeedColumn), QStringLiteral("250 kt"));
    // QTEST fetches the expected value itself from the data column named here, so the three text
    // columns have no QFETCH above.
    QTEST(page.cell(0, NetworkTab::AltitudeColumn), "altitudeText");
    QString distance = page.cell(0, NetworkTab::DistanceColumn);
    QTEST(distance, "distance");
    QTEST(page.cell(0, NetworkTab::BearingColumn), "bearing");
}

// An error shows in red and leaves the table, the lists and the timer as they were.
void tst_NetworkTab::errorsKeepTable_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // empty: any "错误: …"
    QTest::newRow("invalid JSON") << QByteArray("{not json") << 200 << QStringLiteral("错误: JSON parse error");
    // The text is left open because the wording of a failed request comes from the network layer.
    QTest::newRow("server error") << QByteArray("down") << 500 << QString();
}

void tst_NetworkTab::errorsKeepTable()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, text);
    Page page;
    page.server.setReply(feedPath, feed({pilot(QStringLiteral("GOOD"), 5, 5)}, 1));
    QSignalSpy received(&page.service, &VatsimService::dataReceived);
    QSignalSpy errors(&page.service, &VatsimService::fetchError);
    page.connectButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);

    // Replaces the good reply under the same path, so only the second fetch fails and the table
    // already holds a row worth keeping.
    page.server.setReply(feedPath, body, status);
    // Fetches directly instead of waiting 30 seconds for the timer.
    page.service.fetchOnlineData();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    // The prefix is 4 characters long, so a size above 4 demands an actual message after it.
    if (text.isEmpty())
        QVERIFY(page.status()->text().startsWith(QStringLiteral("错误: ")) && page.status()->text().size() > 4);
    else
        QCOMPARE(page.status()->text(), text);
    QCOMPARE(page.status()->styleSheet(), QStringLiteral("color: #e74c3c;"));
    QCOMPARE(page.table()->rowCount(), 1);
    QCOMPARE(page.cell(0, NetworkTab::CallsignColumn), QStringLiteral("GOOD"));
    QCOMPARE(page.service.pilots().size(), 1);
    QVERIFY(page.service.isAutoRefreshing());
    QVERIFY(page.disconnectButton()->isEnabled());
}

void tst_NetworkTab::doubleClick_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("emitted");
    // A pilot at exactly 0,0 has no usable position and must not move the focus. The last row has
    // latitude 0 but longitude -45, so testing one coordinate alone would wrongly drop it.
    QTest::newRow("pilot at 0,0") << 0.0 << 0.0 << 0 << false;
    QTest::newRow("pilot elsewhere, callsign cell") << 31.5 << 121.25 << 0 << true;
    QTest::newRow("pilot on the equator, bearing cell") << 0.0 << -45.0 << 7 << true;
}

void tst_NetworkTab::doubleClick()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(int, column);
    QFETCH(bool, emitted);
    Page page;
    page.tab.resize(900, 600);
    page.tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.tab));
    page.service.parseVatsimJson(feed({pilot(QStringLiteral("CCA1"), lat, lon)}));
    QSignalSpy focus(&page.tab, &NetworkTab::focusOnAircraft);
    QTableWidget* table = page.table();
    // Row 0 is the pilot whatever the sort order, as there is only one. The rectangle is in
    // viewport coordinates, so the clicks below go to the viewport and not to the table.
    const QRect cell = table->visualRect(table->model()->index(0, column));
    QVERIFY(cell.isValid());
    // A press first, as a real double-click starts with one.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    // Also proves that the single click before it emits nothing; otherwise the count would be 2,
    // or 1 for the pilot at 0,0.
    QCOMPARE(focus.count(), emitted ? 1 : 0);
    if (emitted) {
        QCOMPARE(focus.first().at(0).toDouble(), lat);
        QCOMPARE(focus.first().at(1).toDouble(), lon);
    }
}

void tst_NetworkTab::retranslation()
{
    Page page;
    page.service.parseVatsimJson(feed({pilot(QStringLiteral("A"), 1, 1)}));
    QCOMPARE(page.count()->text(), QStringLiteral("1 架"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the labels can be read on the next line. The event sets the
    // texts afresh, but the style and the row left by the parse stay.
    QCoreApplication::sendEvent(&page.tab, &change);
    QCOMPARE(page.status()->text(), QStringLiteral("未连接"));
    QCOMPARE(page.count()->text(), QStringLiteral("0 架"));
    QCOMPARE(page.status()->styleSheet(), QStringLiteral("color: #2ecc71;"));
    QCOMPARE(page.connectButton()->text(), QStringLiteral("连接"));
    QCOMPARE(page.table()->rowCount(), 1);
}

// Widgets need a QApplication, which this main creates. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_NetworkTab)
#include "tst_networktab.moc"
