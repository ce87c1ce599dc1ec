/*
 * Drives the map page's search from the text box to the result list, the map and the request to
 * the online service. The offline tests share one provider, which initTestCase() loads from a
 * small fixture database; the online test builds its own provider against a local HTTP server and
 * counts the requests that reach it. The pages are not shown on screen, so visibility is asked
 * relative to the page with isVisibleTo(). Clicks on results are imitated by emitting the list's
 * own signals.
 */
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "map/navinfopopup.h"
#include "navdata/navdataprovider.h"
#include "support/navfixturedb.h"
#include "support/onlinefixture.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The widgets are reached by object name, so renaming one in the page makes these lookups return
// null and the tests crash.
QLineEdit* searchBox(MapTab& page)
{
    return page.findChild<QLineEdit*>(QStringLiteral("searchEdit"));
}

QListWidget* resultList(MapTab& page)
{
    return page.findChild<QListWidget*>(QStringLiteral("searchResults"));
}

QStringList itemTexts(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Setting the text is not relied on to start a search; the slot is called directly, as soon as the
// box holds the query.
void search(MapTab& page, const QString& text)
{
    searchBox(page)->setText(text);
    page.onSearch();
}

} // namespace

class TestMapSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The idents are picked to overlap: PK is a whole navaid ident and also the start of PKAA
        // and PKWPT. PVG holds its frequency in MHz and XPV in units of 10 kHz, and ORIGIN lies at
        // 0, 0.
        const QStringList rows = {
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('ZSPD','Pudong',31.1443,121.8083,'Shanghai')",
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('PKAA','Field',40.5,116.25,'Beijing')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('PKWPT',30.5,120.5,'WPT')",
            "INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('PK','NDB',31.0,121.0,352)",
            "INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('PVG','VOR',31.15,121.8,113.9)",
            "INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('XPV','VOR',31.2,121.7,11690)",
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('ZNOC','No City',31.3,121.6,'')",
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ORIGIN',0,0,'WPT')",
            // "LBU": airports whose names hold the text, one whose code begins with it, the VOR/DME
            // LBU as X-Plane lists it (a VOR and a DME row at one place) and an NDB LBU elsewhere.
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('YCBA','Colbung Albury',-36.07,146.96,'')",
            "INSERT INTO airports (icao, name, lat, lon, city) VALUES ('LBUR','Burgas West',42.5,27.4,'')",
            "INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('LBU','VOR',45.54,11.95,10920)",
            "INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('LBU','DME',45.5401,11.9502,10920)",
            "INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('LBU','NDB',-30.5,150.1,300)",
        };
        const QString path = NavFixtureDb::create(m_dir.filePath(QStringLiteral("nav.db")), rows);
        // If a check fails here, Qt Test skips the test functions, so none of them runs on an
        // empty provider.
        QVERIFY(!path.isEmpty());
        QVERIFY(m_nav.loadFromDatabase(path));
    }

    void offline_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("trimmed, lower case") << "  zspd  " << QStringList{"[机场] ZSPD - Pudong (Shanghai)"};
        // The exact ident first, then idents that begin with the text, then names holding it; in
        // each, airports, waypoints, navaids.
        QTest::newRow("exact ident first")
            << "PK" << QStringList{"[NDB] PK 352 kHz", "[机场] PKAA - Field (Beijing)", "[航路点] PKWPT"};
        // The VOR and DME rows lie 0.0001 and 0.0002 degrees apart and merge into one line, while
        // the NDB of the same ident far away keeps its own. Colbung Albury holds "lbu" twice and
        // is still listed once.
        QTest::newRow("navaid ident, one line per VOR/DME")
            << "lbu"
            << QStringList{"[VOR/DME] LBU 109.20 MHz", "[NDB] LBU 300 kHz", "[机场] LBUR - Burgas West",
                           "[机场] YCBA - Colbung Albury"};
        QTest::newRow("VOR in MHz") << "PVG" << QStringList{"[VOR] PVG 113.90 MHz"};
        // 11690 * 10 kHz = 116.90 MHz; PVG above, stored as 113.9, is taken as MHz already. Both
        // are shown with two decimals.
        QTest::newRow("VOR in X-Plane's 10 kHz units") << "XPV" << QStringList{"[VOR] XPV 116.90 MHz"};
        QTest::newRow("airport without a city") << "ZNOC" << QStringList{"[机场] ZNOC - No City"};
        QTest::newRow("no match") << "NOPE" << QStringList();
        QTest::newRow("odd characters") << "../?%" << QStringList();
    }
    void offline()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, items);
        TestEnv env;
        MapTab page;
        page.setNavData(&m_nav);
        search(page, query);
        QListWidget* list = resultList(page);
        QCOMPARE(list->isVisibleTo(&page), !items.isEmpty());
        // The height limit goes to 0 together with hiding, and back to 150 when there are results.
        QCOMPARE(list->maximumHeight(), items.isEmpty() ? 0 : 150);
        // An empty list has no item 0 to look at below.
        if (items.isEmpty())
            return;
        QCOMPARE(itemTexts(list), items);
        QVERIFY(list->item(0)->data(Qt::UserRole).toDouble() != 0.0);
    }

    // A blank query hides the list and keeps its items; without a provider nothing changes.
    void blankQueryAndNoProvider()
    {
        TestEnv env;
        MapTab page;
        search(page, QStringLiteral("ZSPD"));
        // Without a provider the search ends without adding items; the same query finds the
        // airport once one is set.
        QCOMPARE(resultList(page)->count(), 0);
        page.setNavData(&m_nav);
        search(page, QStringLiteral("ZSPD"));
        QCOMPARE(resultList(page)->count(), 1);
        search(page, QStringLiteral("   "));
        QVERIFY(!resultList(page)->isVisibleTo(&page));
        QCOMPARE(resultList(page)->maximumHeight(), 0);
        QCOMPARE(resultList(page)->count(), 1);
    }

    void clickCentres_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<bool>("cardOpen"); // a card shown before the click
        QTest::newRow("airport") << "ZSPD" << QPointF(31.1443, 121.8083) << false;
        // A result at 0, 0 counts as having no position: centre, zoom and open card stay, yet the
        // box is cleared and the list hidden as after a jump.
        QTest::newRow("at 0, 0 the view stays") << "ORIGIN" << QPointF(10, 20) << true;
    }
    void clickCentres()
    {
        QFETCH(QString, query);
        QFETCH(QPointF, centre);
        QFETCH(bool, cardOpen);
        TestEnv env;
        MapTab page;
        page.setNavData(&m_nav);
        // The starting view differs from the results' positions and from the jump zoom of 11, so a
        // jump shows in both values.
        page.mapWidget()->setCenter(QPointF(10, 20));
        page.mapWidget()->setZoom(4);
        // A card of the place the jump goes to: it belongs to the earlier view all the same.
        NavHitResult hit;
        hit.type = NavHitResult::Airport;
        hit.ident = QStringLiteral("ZSPD");
        hit.lat = 31.1443;
        hit.lon = 121.8083;
        page.mapWidget()->infoCard()->showHit(hit, QPoint(100, 100));
        search(page, query);
        QListWidget* list = resultList(page);
        QCOMPARE(list->count(), 1);
        Q_EMIT list->itemClicked(list->item(0));
        QCOMPARE(page.mapWidget()->centerLatLon(), centre);
        // The expected zoom follows from the row's centre: unchanged at (10, 20) means no jump and
        // zoom 4, otherwise 11.
        QCOMPARE(page.mapWidget()->zoomLevel(), centre == QPointF(10, 20) ? 4 : 11);
        QCOMPARE(page.mapWidget()->infoCard()->isVisibleTo(page.mapWidget()), cardOpen);
        QVERIFY(searchBox(page)->text().isEmpty());
        QVERIFY(!list->isVisibleTo(&page));
        QCOMPARE(list->maximumHeight(), 0);
    }

    // A double click on an airport result opens its dialog; other results open nothing.
    void doubleClickOpensTheAirport()
    {
        TestEnv env;
        ScriptedPrompts prompts;
        MapTab page;
        page.setNavData(&m_nav);
        search(page, QStringLiteral("PK"));
        QListWidget* list = resultList(page);
        // The navaid PK, the airport PKAA, the waypoint PKWPT.
        Q_EMIT list->itemDoubleClicked(list->item(2));
        // An entry in asked stands for a dialog that was opened, so an empty list means the
        // waypoint opened none.
        QVERIFY(prompts.asked.isEmpty());
        // The double click signal is sent alone, without the click a real mouse gives first, so
        // the list still holds its items.
        Q_EMIT list->itemDoubleClicked(list->item(1));
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().title, QStringLiteral("机场信息 — PKAA"));
    }

    void online_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("itemsAfterAnswer");
        QTest::newRow("service knows it")
            << " yssy " << OnlineFixture::json(QJsonObject{{"airports", QJsonArray{QJsonObject{
                                       {"icao", "YSSY"}, {"name", "Sydney"}, {"city", "Sydney"}, {"lat", -33.9461},
                                       {"lon", 151.1772}}}}})
            << 200 << QStringList{"[机场] YSSY - Sydney (Sydney)"};
        QTest::newRow("service knows nothing") << " yssy " << QByteArray("{}") << 200 << QStringList();
        QTest::newRow("service error") << " yssy " << QByteArray("{}") << 500 << QStringList();
        // The & and = have to reach the service inside the one q value; unescaped, c=1 would
        // arrive as an item of its own.
        QTest::newRow("slash, question mark, dots") << "../A?B&c=1" << QByteArray("{}") << 200 << QStringList();
    }
    // One search without a local match costs one request; refreshes on data changes never ask.
    void online()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QStringList, itemsAfterAnswer);
        TestEnv env;
        // The server is declared before the provider and the page, so it is destroyed after them
        // and can still be reached while they exist.
        LocalHttpServer service;
        OnlineFixture::answerVersion(service);
        const QByteArray searchPath = OnlineFixture::apiPath + "search";
        service.setReply(searchPath, answer, status);
        service.setReply(OnlineFixture::apiPath + "query", "{}");
        QTemporaryDir cache;
        NavDataProvider nav;
        nav.initializeOnline(service.baseAddress(), cache.path(), QStringLiteral("tok"));
        MapTab page;
        page.setNavData(&nav);
        // Watching starts after the provider is handed over and before the search, so earlier
        // signals do not count as the answer.
        QSignalSpy changed(&nav, &NavDataProvider::dataChanged);
        search(page, query);
        QVERIFY(!resultList(page)->isVisibleTo(&page));
        QTRY_COMPARE(service.requestsTo(searchPath).size(), 1);
        const LocalHttpServer::Request request = service.requestsTo(searchPath).first();
        QCOMPARE(request.method, QByteArray("GET"));
        // The comparison covers the order of the items too. The query is trimmed but keeps its
        // case: " yssy " is sent as "yssy".
        const QList<QPair<QString, QString>> expected = {
            {"source", "xplane12"}, {"q", query.trimmed()}, {"type", "all"}};
        QCOMPARE(request.queryItems(), expected);
        // A good answer is announced by dataChanged. After an error the test does not count on a
        // signal and gives the reply a fixed time.
        if (status == 200)
            QTRY_VERIFY(!changed.isEmpty());
        else
            QTest::qWait(100);
        // A few more data changes: each refreshes, none asks the service.
        Q_EMIT nav.dataChanged();
        Q_EMIT nav.dataChanged();
        // Runs the event loop so that a request started by the refreshes would reach the server
        // before the count.
        QTest::qWait(50);
        QCOMPARE(service.requestsTo(searchPath).size(), 1);
        QCOMPARE(itemTexts(resultList(page)), itemsAfterAnswer);
        QCOMPARE(resultList(page)->isVisibleTo(&page), !itemsAfterAnswer.isEmpty());
    }

private:
    // Declared before the provider: members are destroyed in reverse order, so the provider goes
    // before the folder with its database is removed.
    QTemporaryDir m_dir;
    NavDataProvider m_nav;
};

// The tests build widgets, which need the QApplication this macro creates.
QTEST_MAIN(TestMapSearch)
#include "tst_mapsearch.moc"
