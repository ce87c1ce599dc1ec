/*
 * Drives a map widget with simulated clicks, context menu requests and key presses over a small
 * database of one airport, one navaid, one waypoint and one airspace around Pudong. The database
 * is written and loaded once before the tests, and they share the provider that reads it. Each map
 * test builds its own widget, turns a geographic target into a pixel through the widget's own
 * projection, sends the event there and reads back the info card, the emitted signals or the
 * recorded prompts. Prompt answers have to be queued before the event, because the menu opens and
 * is answered while the event is being delivered.
 */
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "map/navinfopopup.h"
#include "navdata/navdataprovider.h"
#include "support/navfixturedb.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// In these points x is the latitude and y the longitude, as in the map's own calls, so x grows
// northwards and not across the screen.
const QPointF kCentre(31.1443, 121.8083);
const QPointF kNavaid(31.20, 121.90);
const QPointF kWaypoint(31.10, 121.70);
const QPointF kAirspace(31.0843, 121.8683); // centre of a square 0.02 degree wide
// At zoom 12 this lies about 290 px left of and 170 px above the view centre: still inside an 800
// x 600 map, but far from the four objects.
const QPointF kEmpty(31.1943, 121.7083);

QString num(double v)
{
    // Seventeen significant digits bring a double back unchanged from its text. The default of six
    // would store 121.8083 as 121.808 and shift the objects away from the constants the tests
    // compare with.
    return QString::number(v, 'g', 17);
}

QStringList sceneRows()
{
    // Half the side of the square. The corners go round it in order, from 31.0743,121.8583 to
    // 31.0743,121.8783 and on, are stored as "lat,lon" pairs joined by semicolons, and have
    // kAirspace as their mean.
    const double h = 0.01;
    QStringList corners;
    for (const QPointF& c : QList<QPointF>{{-h, -h}, {h, -h}, {h, h}, {-h, h}})
        corners << num(kAirspace.x() + c.x()) + QLatin1Char(',') + num(kAirspace.y() + c.y());
    return {
        QStringLiteral("INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('ZSPD','Pudong',%1,%2,2)")
            .arg(num(kCentre.x()), num(kCentre.y())),
        QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('PUD','VOR',%1,%2,113.9)")
            .arg(num(kNavaid.x()), num(kNavaid.y())),
        QStringLiteral("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('ABC',%1,%2,'WPT')")
            .arg(num(kWaypoint.x()), num(kWaypoint.y())),
        QStringLiteral("INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) VALUES "
                       "('R1','D',0,2500,'%1')")
            .arg(corners.join(QLatin1Char(';'))),
    };
}

QPointF targetOf(const QString& name)
{
    if (name == QLatin1String("airport"))
        return kCentre;
    if (name == QLatin1String("navaid"))
        return kNavaid;
    if (name == QLatin1String("waypoint"))
        return kWaypoint;
    if (name == QLatin1String("airspace"))
        return kAirspace;
    // Any other name ends here too, so a misspelt target in a table clicks the empty spot instead
    // of failing.
    return kEmpty;
}

// An 800 x 600 dark map over Pudong at `zoom`, drawing `nav` when given.
void overPudong(MapWidget& w, int zoom, NavDataProvider* nav)
{
    // The size fixes where a coordinate lands on the screen, so it has to be set before a caller
    // asks for a pixel position.
    w.resize(800, 600);
    w.setMapStyle(MapWidget::Dark);
    w.setCenter(kCentre);
    w.setZoom(zoom);
    if (nav)
        w.setNavData(nav);
}

// A simulated right button press on a widget does not produce a context menu event, so one is sent
// directly. sendEvent() returns after the handler has run, and the callers can check the outcome
// at once.
void rightClick(MapWidget& w, const QPoint& pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, w.mapToGlobal(pos));
    QApplication::sendEvent(&w, &event);
}

} // namespace

// QtTest runs the private slots in the order of their declaration, initTestCase() first, and calls
// each test once per row of the function with the same name and the suffix _data.
class TestMapInteraction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A check that fails in initTestCase() keeps the tests from running at all, so none of
        // them meets a provider without its rows.
        QVERIFY(m_dir.isValid());
        const QString path = NavFixtureDb::create(m_dir.filePath(QStringLiteral("nav.db")), sceneRows());
        QVERIFY(!path.isEmpty());
        QVERIFY(m_nav.loadFromDatabase(path));
    }

    void click_data()
    {
        // An empty signal column means that the signal must not come. An empty kind means a closed
        // card if there is a provider; without one the column is not read.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("provider");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("airportSignal");
        QTest::addColumn<QString>("navaidSignal");
        QTest::newRow("airport") << "airport" << true << "✈ AIRPORT" << "ZSPD" << "";
        QTest::newRow("navaid") << "navaid" << true << "📡 NAVAID" << "" << "PUD";
        QTest::newRow("waypoint") << "waypoint" << true << "📍 WAYPOINT" << "" << "";
        QTest::newRow("airspace") << "airspace" << true << "🛫 AIRSPACE" << "" << "";
        QTest::newRow("nothing dismisses") << "empty" << true << "" << "" << "";
        QTest::newRow("no provider: nothing") << "airport" << false << "" << "" << "";
    }
    // A click runs the hit test: the card shows what was hit, an airport or a navaid is announced.
    void click()
    {
        QFETCH(QString, target);
        QFETCH(bool, provider);
        QFETCH(QString, kind);
        QFETCH(QString, airportSignal);
        QFETCH(QString, navaidSignal);
        MapWidget w;
        overPudong(w, 12, provider ? &m_nav : nullptr);
        QSignalSpy airports(&w, &MapWidget::airportClicked);
        QSignalSpy navaids(&w, &MapWidget::navaidClicked);
        NavInfoPopup* card = w.infoCard();
        QVERIFY(card);
        // The map is never shown, so isVisible() would be false for the card in either state.
        // isVisibleTo() tells whether it would appear if the map did.
        QVERIFY(!card->isVisibleTo(&w));
        // A card already open stays unless the click decides otherwise.
        NavHitResult earlier;
        earlier.type = NavHitResult::Waypoint;
        earlier.ident = QStringLiteral("OLD");
        card->showHit(earlier, QPoint(10, 100));

        const QPointF t = targetOf(target);
        // The position is rounded to a whole pixel, so the click can miss the object's exact place
        // by up to half a pixel each way.
        QTest::mouseClick(&w, Qt::LeftButton, {}, w.geoToScreen(t.x(), t.y()).toPoint());
        if (!provider) {
            // Without a provider the click must leave the card alone: it neither closes nor
            // changes its text.
            QCOMPARE(card->identLine()->text(), QStringLiteral("OLD"));
        } else if (kind.isEmpty()) {
            QVERIFY(!card->isVisibleTo(&w));
        } else {
            QVERIFY(card->isVisibleTo(&w));
            QCOMPARE(card->kindLabel()->text(), kind);
        }
        // The count comes first: a failed comparison leaves the test, so first() below is not
        // reached with an empty spy.
        QCOMPARE(airports.size(), airportSignal.isEmpty() ? 0 : 1);
        if (!airportSignal.isEmpty())
            QCOMPARE(airports.first().value(0).toString(), airportSignal);
        QCOMPARE(navaids.size(), navaidSignal.isEmpty() ? 0 : 1);
        if (!navaidSignal.isEmpty())
            QCOMPARE(navaids.first().value(0).toString(), navaidSignal);
    }

    // A click finds only what the map shows: nothing of a switched-off layer, nor the fixes at
    // the zooms that do not draw them; what is shown beside such an object is found instead.
    void clickFindsOnlyShownLayers_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("kind"); // empty: the card closes
        QTest::addColumn<int>("airportSignals");
        QTest::newRow("airports off") << "airport" << QStringList{"airports"} << 12 << "" << 0;
        QTest::newRow("navaids off") << "navaid" << QStringList{"navaids"} << 12 << "" << 0;
        QTest::newRow("waypoints off") << "waypoint" << QStringList{"waypoints"} << 12 << "" << 0;
        QTest::newRow("airspaces off") << "airspace" << QStringList{"airspaces"} << 12 << "" << 0;
        QTest::newRow("another layer off") << "waypoint" << QStringList{"navaids"} << 12 << "📍 WAYPOINT" << 0;
        // At zoom 6 the world is 16384 px wide, so the 0.1083 degree of longitude between fix and
        // field is about 5 px, and a click on the undrawn fix reaches the field.
        QTest::newRow("fix not drawn at zoom 6: the field beside it")
            << "waypoint" << QStringList() << 6 << "✈ AIRPORT" << 1;
        // The airports are off because the field is only about 12 px away at zoom 7 and could
        // compete with the fix.
        QTest::newRow("fix drawn at zoom 7") << "waypoint" << QStringList{"airports"} << 7 << "📍 WAYPOINT" << 0;
        // The field and the VOR lie within reach at zoom 5; with them off only the fix and the
        // airspace are left, neither drawn at this zoom.
        QTest::newRow("airspace not drawn at zoom 5")
            << "airspace" << QStringList{"airports", "navaids"} << 5 << "" << 0;
    }
    void clickFindsOnlyShownLayers()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, hidden);
        QFETCH(int, zoom);
        QFETCH(QString, kind);
        QFETCH(int, airportSignals);
        MapWidget w;
        overPudong(w, zoom, &m_nav);
        for (const QString& layer : hidden)
            w.setLayerVisible(layer, false);
        QSignalSpy airports(&w, &MapWidget::airportClicked);
        NavInfoPopup* card = w.infoCard();
        NavHitResult earlier;
        // The stale card is a navaid, a kind that no row expects. A card the click failed to
        // update therefore cannot pass for the right one, and a closed card shows that the click
        // closed it.
        earlier.type = NavHitResult::Navaid;
        earlier.ident = QStringLiteral("OLD");
        card->showHit(earlier, QPoint(10, 100));
        const QPointF t = targetOf(target);
        QTest::mouseClick(&w, Qt::LeftButton, {}, w.geoToScreen(t.x(), t.y()).toPoint());
        QCOMPARE(card->isVisibleTo(&w), !kind.isEmpty());
        if (!kind.isEmpty())
            QCOMPARE(card->kindLabel()->text(), kind);
        QCOMPARE(airports.size(), airportSignals);
    }

    // The card goes with its object: it follows a small move and closes once the object leaves
    // the view, and on Escape.
    void cardFollowsOrCloses_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("open");
        // The navaid starts about 267 px right of and 190 px above the centre at zoom 12. A move
        // of 0.01 degree shifts it by some 30 px, which keeps it in the view.
        QTest::newRow("small pan: follows") << "pan" << true;
        QTest::newRow("jump far away") << "far" << false;
        QTest::newRow("zoom out: stays") << "zoom out" << true;
        // From zoom 12 to 18 distances grow 64 times, so the navaid ends up about 17000 px right
        // of the centre.
        QTest::newRow("zoom in past it") << "zoom in" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("other key") << "key" << true;
    }
    void cardFollowsOrCloses()
    {
        QFETCH(QString, action);
        QFETCH(bool, open);
        MapWidget w;
        overPudong(w, 12, &m_nav);
        NavInfoPopup* card = w.infoCard();
        const QPoint navaid = w.geoToScreen(kNavaid.x(), kNavaid.y()).toPoint();
        // The card is opened by a click, not by showHit(), so that it belongs to an object of the
        // database whose place on the map can change.
        QTest::mouseClick(&w, Qt::LeftButton, {}, navaid);
        QVERIFY(card->isVisibleTo(&w));
        const QPoint before = card->pos();
        if (action == QLatin1String("pan"))
            w.setCenter(kCentre + QPointF(0.01, 0.01));
        else if (action == QLatin1String("far"))
            w.setCenter(QPointF(41.97, -87.90));
        else if (action == QLatin1String("zoom out"))
            w.setZoom(11);
        else if (action == QLatin1String("zoom in"))
            w.setZoom(18);
        else if (action == QLatin1String("escape"))
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            QTest::keyClick(&w, Qt::Key_A);
        // Nothing waits or spins the event loop after the action, so the map has to move or close
        // the card before its call returns.
        QCOMPARE(card->isVisibleTo(&w), open);
        if (action == QLatin1String("pan"))
            QVERIFY(card->pos() != before);
    }

    void menu_data()
    {
        // In the entries "-" marks a separator. An empty choice dismisses the menu, and the texts
        // must match letter for letter because the answer is picked by its text.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("addedKind"); // "" when nothing is added
        const QString here = QStringLiteral("在此位置添加航路点");
        QTest::newRow("airport") << "airport" << "机场: ZSPD"
                                 << QStringList{"定位到 ZSPD", "添加 ZSPD 到飞行计划", "-", here}
                                 << "添加 ZSPD 到飞行计划" << "APT";
        QTest::newRow("navaid") << "navaid" << "导航设施: PUD"
                                << QStringList{"定位到 PUD", "添加 PUD 到飞行计划", "-", here}
                                << "添加 PUD 到飞行计划" << "NAV";
        QTest::newRow("waypoint") << "waypoint" << "航路点: ABC"
                                  << QStringList{"定位到 ABC", "添加 ABC 到飞行计划", "-", here}
                                  << "添加 ABC 到飞行计划" << "WPT";
        // An airspace can be centred on but not added to a plan, so its own part of the menu has
        // one entry.
        QTest::newRow("airspace: no add entry") << "airspace" << "空域: R1" << QStringList{"定位到 R1", "-", here}
                                                << "" << "";
        QTest::newRow("empty map, add here") << "empty" << "" << QStringList{here} << here << "HERE";
        QTest::newRow("empty map, dismissed") << "empty" << "" << QStringList{here} << "" << "";
    }
    // The entries per kind in their order; an addition carries the object's own position.
    void menu()
    {
        QFETCH(QString, target);
        QFETCH(QString, title);
        QFETCH(QStringList, entries);
        QFETCH(QString, choice);
        QFETCH(QString, addedKind);
        ScriptedPrompts prompts;
        // The answer is queued before the click since the menu asks for it inside rightClick().
        prompts.menuAnswers << choice;
        MapWidget w;
        overPudong(w, 12, &m_nav);
        QSignalSpy added(&w, &MapWidget::addToFlightPlan);
        const QPointF t = targetOf(target);
        const QPoint pos = w.geoToScreen(t.x(), t.y()).toPoint();
        rightClick(w, pos);
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QStringLiteral("menu"));
        QCOMPARE(prompts.asked.first().title, title);
        QCOMPARE(prompts.asked.first().items, entries);
        QCOMPARE(added.size(), addedKind.isEmpty() ? 0 : 1);
        if (addedKind.isEmpty())
            return;
        const QList<QVariant> args = added.first();
        if (addedKind == QLatin1String("HERE")) {
            // An addition on the empty map can only know the pixel that was clicked, so the
            // expected position is that pixel turned back into coordinates and not kEmpty itself.
            const QPointF geo = w.screenToGeo(QPointF(pos));
            QCOMPARE(args.value(0).toString(), MapWidget::userWaypointName(geo.x(), geo.y()));
            QCOMPARE(args.value(1).toDouble(), geo.x());
            QCOMPARE(args.value(2).toDouble(), geo.y());
            QCOMPARE(args.value(3).toString(), QStringLiteral("WPT"));
        } else {
            // These must be the stored coordinates. Rounding to a pixel can move the longitude by
            // up to 0.00017 degree at zoom 12, which the comparison would notice, so a position
            // taken from the click fails here.
            QCOMPARE(args.value(1).toDouble(), t.x());
            QCOMPARE(args.value(2).toDouble(), t.y());
            QCOMPARE(args.value(3).toString(), addedKind);
        }
    }

    void locate_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("zoomAfter");
        QTest::addColumn<QPointF>("centre");
        // Locating raises a low zoom to 10 and leaves a closer one alone, as the rows with 14 and
        // 12 show.
        QTest::newRow("zoom 5 becomes 10") << "airport" << 5 << 10 << kCentre;
        QTest::newRow("zoom 14 stays") << "airport" << 14 << 14 << kCentre;
        QTest::newRow("airspace: boundary mean") << "airspace" << 12 << 12 << kAirspace;
    }
    void locate()
    {
        QFETCH(QString, target);
        QFETCH(int, zoom);
        QFETCH(int, zoomAfter);
        QFETCH(QPointF, centre);
        ScriptedPrompts prompts;
        MapWidget w;
        overPudong(w, zoom, &m_nav);
        // Off the object, so centring on it is a change.
        w.setCenter(QPointF(kCentre.x() + 0.001, kCentre.y() + 0.001));
        const QPointF t = targetOf(target);
        // Taken after the map was moved off the object: at zoom 14 the 0.001 degree amounts to
        // about 12 px, and the old pixel would miss.
        const QPoint moved = w.geoToScreen(t.x(), t.y()).toPoint();
        const QString ident = target == QLatin1String("airport") ? QStringLiteral("ZSPD") : QStringLiteral("R1");
        prompts.menuAnswers << QStringLiteral("定位到 %1").arg(ident);
        QSignalSpy located(&w, &MapWidget::locateOnMap);
        QSignalSpy zoomed(&w, &MapWidget::zoomChanged);
        rightClick(w, moved);
        QCOMPARE(located.size(), 1);
        QCOMPARE(w.zoomLevel(), zoomAfter);
        // One zoomChanged is expected in every row, also where only the centre changes, and a
        // change of both zoom and centre must not announce itself twice.
        QCOMPARE(zoomed.size(), 1);
        // The tolerance allows for rounding in the mean of the airspace's four corners.
        QVERIFY(std::abs(w.centerLatLon().x() - centre.x()) < 1e-9);
        QVERIFY(std::abs(w.centerLatLon().y() - centre.y()) < 1e-9);
        QVERIFY(std::abs(located.first().value(0).toDouble() - centre.x()) < 1e-9);
    }

    // Without a provider even the entry that adds a waypoint at the clicked position is not
    // offered.
    void noProviderNoMenu()
    {
        ScriptedPrompts prompts;
        MapWidget w;
        w.resize(800, 600);
        rightClick(w, QPoint(400, 300));
        QVERIFY(prompts.asked.isEmpty());
    }

    void userWaypointName_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("name");
        // Both numbers are rounded to two decimals, 121.8083 to 121.81. The letters stay N and E,
        // and south and west show as a minus sign.
        QTest::newRow("Shanghai") << 31.1443 << 121.8083 << "31.14N121.81E";
        QTest::newRow("Sydney") << -33.95 << 151.18 << "-33.95N151.18E";
        QTest::newRow("west") << 47.4502 << -122.3088 << "47.45N-122.31E";
    }
    void userWaypointName()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, name);
        QCOMPARE(MapWidget::userWaypointName(lat, lon), name);
    }

    // The page passes the map's additions on unchanged and answers an airport click with the
    // airport's dialog, while it has a provider.
    void pageRelaysAndOpensTheDialog()
    {
        TestEnv env;
        ScriptedPrompts prompts;
        MapTab page;
        QSignalSpy relayed(&page, &MapTab::addToFlightPlanRequested);
        // The map's signals are emitted by hand, which tests the page's connections without a hit
        // test or a menu.
        Q_EMIT page.mapWidget()->addToFlightPlan(QStringLiteral("PUD"), 31.2, 121.9, QStringLiteral("NAV"));
        QCOMPARE(relayed.size(), 1);
        QCOMPARE(relayed.first(), (QList<QVariant>{QStringLiteral("PUD"), 31.2, 121.9, QStringLiteral("NAV")}));

        // The same click comes before and after the provider is set, so the page has to look for
        // its provider when the click arrives.
        Q_EMIT page.mapWidget()->airportClicked(QStringLiteral("ZSPD"));
        QVERIFY(prompts.asked.isEmpty());
        page.setNavData(&m_nav);
        Q_EMIT page.mapWidget()->airportClicked(QStringLiteral("ZSPD"));
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().kind, QStringLiteral("dialog"));
        QCOMPARE(prompts.asked.first().text, QStringLiteral("AirportInfoDialog"));
        QCOMPARE(prompts.asked.first().title, QStringLiteral("机场信息 — ZSPD"));
    }

private:
    // Declared before the provider and so destroyed after it: the directory with the database file
    // is removed only once the provider is gone.
    QTemporaryDir m_dir;
    NavDataProvider m_nav;
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included below it.
QTEST_MAIN(TestMapInteraction)
#include "tst_mapinteraction.moc"
