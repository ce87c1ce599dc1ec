/*
 * Drives the map's click lookup and its result card with rows of test data. A scene written as a
 * short string becomes SQL rows, the rows a temporary database, and a provider loaded from it goes
 * with a projection into a paint context for the lookup. The projection and the scene parser use
 * the same scale in opposite directions, so a pixel offset in a scene is the distance the result
 * must report. The card tests need no database: they hand made-up hits to a popup on a plain 800 x
 * 600 parent and read back its labels, visibility and position.
 */
#include "map/navhittest.h"
#include "map/navinfopopup.h"
#include "navdata/navdataprovider.h"
#include "support/navfixturedb.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 1024 pixels a degree, so pixel offsets are exact in degrees; the click is at (15 N, 15 E),
// pixel (500, 500).
constexpr double kScale = 1024;
constexpr double kClickLat = 15;
constexpr double kClickLon = 15;
const QPointF kClick(500, 500);

// Inverse of latAt and lonAt: x = 6 right of the click is stored as longitude 15 + 6/1024 and
// comes back as pixel 506. Screen y grows downwards, hence the minus on latitude here and in
// latAt.
QPointF project(double lat, double lon)
{
    return QPointF(500 + (lon - kClickLon) * kScale, 500 - (lat - kClickLat) * kScale);
}

double latAt(double dy) { return kClickLat - dy / kScale; }
double lonAt(double dx) { return kClickLon + dx / kScale; }
QString num(double v) { return QString::number(v, 'g', 17); }

// "APT ZSPD 6 0; NAV PUD 0 5 VOR 113.9; WPT ABC 0 -4 RNAV; ASP R1 D 0 2500 30" with offsets in
// pixels from the click (x right, y down); an airspace is a square of the given half side about
// the click, "ASP2" one of two points only.
QStringList rowsOf(const QString& scene)
{
    QStringList rows;
    for (const QString& item : scene.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Without trimming, the blank after a semicolon would give an empty first field, and the
        // item would fall through to the airspace branch.
        const QStringList f = item.trimmed().split(QLatin1Char(' '));
        const QString kind = f.value(0);
        if (kind == QLatin1String("APT")) {
            // Scenes give x before y but the table wants latitude first, so field 3 is used before
            // field 2.
            rows << QStringLiteral("INSERT INTO airports (icao, name, lat, lon, runway_count) VALUES ('%1','%1 field',%2,%3,1)")
                        .arg(f.value(1), num(latAt(f.value(3).toDouble())), num(lonAt(f.value(2).toDouble())));
        } else if (kind == QLatin1String("NAV")) {
            rows << QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq) VALUES ('%1','%2',%3,%4,%5)")
                        .arg(f.value(1), f.value(4), num(latAt(f.value(3).toDouble())),
                             num(lonAt(f.value(2).toDouble())), f.value(5));
        } else if (kind == QLatin1String("WPT")) {
            rows << QStringLiteral("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('%1',%2,%3,'%4')")
                        .arg(f.value(1), num(latAt(f.value(3).toDouble())), num(lonAt(f.value(2).toDouble())),
                             f.value(4));
        } else {
            const double h = f.value(5).toDouble();
            QStringList points;
            // Corners run clockwise on screen from the top left. Taking two of them leaves just
            // the top edge, a boundary that encloses nothing.
            const QList<QPointF> corners = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
            for (const QPointF& c : corners.mid(0, kind == QLatin1String("ASP2") ? 2 : 4))
                points << num(latAt(c.y())) + QLatin1Char(',') + num(lonAt(c.x()));
            // The limits stand unquoted, so the word NULL in a scene becomes an SQL NULL and not a
            // text.
            rows << QStringLiteral("INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) "
                                   "VALUES ('%1','%2',%3,%4,'%5')")
                        .arg(f.value(1), f.value(2), f.value(3), f.value(4), points.join(QLatin1Char(';')));
        }
    }
    return rows;
}

} // namespace

class TestNavHitTest : public QObject
{
    Q_OBJECT

private slots:
    void hitTest_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<double>("boundsPx"); // half side of the context's bounds about the click
        // As the rows use them: 0 no hit, 1 airport, 2 navaid, 3 waypoint, 5 airspace.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("distance");
        QTest::newRow("navaid at 5 beats airport at 6")
            << "APT ZSPD 6 0; NAV PUD 0 5 VOR 113.9" << 100.0 << 2 << "PUD" << "VOR 113.90 MHz" << 5.0;
        QTest::newRow("waypoint at 4 beats both")
            << "APT ZSPD 6 0; NAV PUD 0 5 VOR 113.9; WPT ABC 0 -4 RNAV" << 100.0 << 3 << "ABC" << "RNAV" << 4.0;
        QTest::newRow("equal distances: the airport")
            << "APT ZSPD 5 0; NAV PUD 0 5 VOR 113.9; WPT ABC -5 0 RNAV" << 100.0 << 1 << "ZSPD" << "ZSPD field" << 5.0;
        QTest::newRow("navaid and waypoint equal: the navaid")
            << "NAV PUD 0 5 VOR 113.9; WPT ABC -5 0 RNAV" << 100.0 << 2 << "PUD" << "VOR 113.90 MHz" << 5.0;
        // ZSSS is inserted first yet ZSPD is expected, so "earlier" means the order the provider
        // returns, not the order of insertion.
        QTest::newRow("equal airports: the earlier record")
            << "APT ZSSS 7 0; APT ZSPD 0 7" << 100.0 << 1 << "ZSPD" << "ZSPD field" << 7.0;
        QTest::newRow("nearer of two airports") << "APT ZSPD 9 0; APT ZSSS 0 3" << 100.0 << 1 << "ZSSS"
                                                << "ZSSS field" << 3.0;
        // The limit is exclusive: 20 px misses with a radius of 20, while the 19 px row further
        // down hits.
        QTest::newRow("20 px is no hit") << "APT ZSPD 20 0" << 100.0 << 0 << "" << "" << 0.0;
        // 6 px is well within the radius of 20, so it is the box of 4 px about the click that
        // rules this airport out.
        QTest::newRow("outside the bounds is no hit") << "APT ZSPD 6 0" << 4.0 << 0 << "" << "" << 0.0;
        // Offsets 3 and 4 make a distance of 5, which shows that both axes count.
        QTest::newRow("NDB in kHz") << "NAV PK 3 4 NDB 352" << 100.0 << 2 << "PK" << "NDB 352 kHz" << 5.0;
        QTest::newRow("VOR in X-Plane's 10 kHz units") << "NAV SEA 3 4 VOR 11690" << 100.0 << 2 << "SEA"
                                                      << "VOR 116.90 MHz" << 5.0;
        QTest::newRow("unknown type code") << "NAV XX 3 4 UNKNOWN 1.5" << 100.0 << 2 << "XX" << "UNKNOWN 1.50 MHz"
                                           << 5.0;
        // The airport at 25 px is out of reach, so the square around the click answers, with
        // distance 0.
        QTest::newRow("airspace fallback") << "APT ZSPD 25 0; ASP R1 D 0 2500 30" << 100.0 << 5 << "R1"
                                           << "D 0-2500ft" << 0.0;
        // The airspace would report distance 0, so it must not compete by distance: a point object
        // within reach goes first.
        QTest::newRow("point object beats airspace") << "APT ZSPD 19 0; ASP R1 D 0 2500 30" << 100.0 << 1 << "ZSPD"
                                                     << "ZSPD field" << 19.0;
        QTest::newRow("first of two airspaces") << "ASP R1 D 0 2500 30; ASP R2 C 1000 9000 40" << 100.0 << 5 << "R1"
                                                << "D 0-2500ft" << 0.0;
        // Limits the data do not give are unknown: "--", never 0 ft.
        QTest::newRow("airspace without limits") << "ASP R1 D NULL NULL 30" << 100.0 << 5 << "R1"
                                                 << "D -- / --" << 0.0;
        QTest::newRow("airspace without an upper limit") << "ASP R1 D 0 NULL 30" << 100.0 << 5 << "R1"
                                                         << "D 0ft / --" << 0.0;
        QTest::newRow("airspace of two points") << "ASP2 R1 D 0 2500 30" << 100.0 << 0 << "" << "" << 0.0;
        QTest::newRow("nothing") << "" << 100.0 << 0 << "" << "" << 0.0;
    }
    void hitTest()
    {
        QFETCH(QString, scene);
        QFETCH(double, boundsPx);
        QFETCH(int, type);
        QFETCH(QString, ident);
        QFETCH(QString, name);
        QFETCH(double, distance);
        // Declared before the provider, so it is destroyed after it and the database file outlasts
        // its reader.
        QTemporaryDir dir;
        const QString path = NavFixtureDb::create(dir.filePath(QStringLiteral("nav.db")), rowsOf(scene));
        QVERIFY(!path.isEmpty());
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(path));
        PaintContext ctx;
        ctx.navData = &nav;
        ctx.zoom = 10;
        ctx.hitTest = true;
        const double half = boundsPx / kScale;
        // The rectangle's x is the western longitude and its y the southern latitude, so its
        // height grows northwards.
        ctx.geoBounds = QRectF(kClickLon - half, kClickLat - half, 2 * half, 2 * half);
        ctx.geoToScreen = project;

        const NavHitResult hit = NavHitTest::hitTest(kClick, ctx, 20);
        QCOMPARE(hit.type, type);
        QCOMPARE(hit.ident, ident);
        QCOMPARE(hit.name, name);
        // The comparison of doubles is relative, so an expected 0 has to come out as exactly 0.
        QCOMPARE(hit.distance, distance);
        if (type == NavHitResult::Airspace) {
            // The plain mean of the boundary points: the click itself for a square about it.
            QCOMPARE(hit.lat, kClickLat);
            QCOMPARE(hit.lon, kClickLon);
        }
        if (type == NavHitResult::None) {
            QCOMPARE(hit.lat, 0.0);
            QCOMPARE(hit.lon, 0.0);
        }

        // Without a provider or a projection there is no hit, whatever lies there.
        PaintContext noProvider = ctx;
        noProvider.navData = nullptr;
        QCOMPARE(NavHitTest::hitTest(kClick, noProvider, 20).type, 0);
        PaintContext noProjection = ctx;
        noProjection.geoToScreen = nullptr;
        QCOMPARE(NavHitTest::hitTest(kClick, noProjection, 20).type, 0);
        // Called directly as well, because hitTest turning the context away says nothing about
        // this method's own check.
        QCOMPARE(NavHitTest::testAirspaces(kClick, noProjection).type, 0);
    }

    void card_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::newRow("airport") << 1 << "✈ AIRPORT" << "#6496C8" << "Sydney"
                                 << "Sydney\n33.9461°S 151.1772°E";
        QTest::newRow("navaid") << 2 << "📡 NAVAID" << "#A078FF" << "VOR 113.90 MHz"
                                << "VOR 113.90 MHz\n33.9461°S 151.1772°E";
        QTest::newRow("waypoint, empty name") << 3 << "📍 WAYPOINT" << "#00C8FF" << ""
                                              << "\n33.9461°S 151.1772°E";
        QTest::newRow("airspace") << 5 << "🛫 AIRSPACE" << "#FF8000" << "D 0-2500ft"
                                  << "D 0-2500ft\n33.9461°S 151.1772°E";
        // A type without a style of its own gets an empty colour, and the style sheet then reads
        // "color: ;".
        QTest::newRow("unknown kind") << 4 << "UNKNOWN" << "" << "x" << "x\n33.9461°S 151.1772°E";
    }
    void card()
    {
        QFETCH(int, type);
        QFETCH(QString, kind);
        QFETCH(QString, colour);
        QFETCH(QString, name);
        QFETCH(QString, detail);
        QWidget map;
        map.resize(800, 600);
        // Declared after its parent, so it is destroyed first and leaves the parent's child list.
        // The other way round, the parent would delete an object on the stack.
        NavInfoPopup card(&map);
        // A child that was not hidden explicitly counts as visible to its parent, so without this
        // the check after showHit could pass by itself.
        card.hide();
        NavHitResult hit;
        hit.type = type;
        hit.ident = QStringLiteral("<b>YSSY</b> & co");
        hit.name = name;
        hit.lat = -33.9461;
        hit.lon = 151.1772;
        card.showHit(hit, QPoint(100, 200));
        // The parent is not shown, so isVisible() would be false whatever the card did.
        QVERIFY(card.isVisibleTo(&map));
        QCOMPARE(card.kindLabel()->text(), kind);
        QCOMPARE(card.kindLabel()->styleSheet(), QStringLiteral("font-size: 10px; color: %1;").arg(colour));
        // Markup in data is shown as the text it is.
        QCOMPARE(card.identLine()->text(), hit.ident);
        for (QLabel* label : {card.kindLabel(), card.identLine(), card.detailLine()})
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(card.detailLine()->text(), detail);
        QCOMPARE(card.size(), QSize(200, 80));

        // A default result closes an open card, which is why the card is shown again before
        // dismiss() is tried.
        card.showHit(NavHitResult(), QPoint(100, 200));
        QVERIFY(!card.isVisibleTo(&map));
        card.showHit(hit, QPoint(100, 200));
        card.dismiss();
        QVERIFY(!card.isVisibleTo(&map));
    }

    void placement_data()
    {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QPoint>("topLeft");
        // The card is 200 x 80. Its left edge lies 15 px right of the click and its top 85 px
        // above, which leaves 5 px between card and click.
        QTest::newRow("right of and above") << QPoint(100, 200) << QPoint(115, 115);
        QTest::newRow("flipped left at the right edge") << QPoint(700, 200) << QPoint(485, 115);
        // 585 + 15 + 200 is exactly the map's width of 800, which still counts as fitting.
        QTest::newRow("just fits on the right") << QPoint(585, 200) << QPoint(600, 115);
        QTest::newRow("below at the top") << QPoint(100, 50) << QPoint(115, 65);
        // Both flips at once: 790 - 15 - 200 = 575, and since 10 - 85 would be negative the top
        // goes to 10 + 15 = 25.
        QTest::newRow("left and below in the corner") << QPoint(790, 10) << QPoint(575, 25);
        QTest::newRow("not clamped at the bottom") << QPoint(100, 590) << QPoint(115, 505);
    }
    void placement()
    {
        QFETCH(QPoint, click);
        QFETCH(QPoint, topLeft);
        QWidget map;
        map.resize(800, 600);
        NavInfoPopup card(&map);
        NavHitResult hit;
        hit.type = NavHitResult::Waypoint;
        hit.ident = QStringLiteral("ABC");
        card.showHit(hit, click);
        QCOMPARE(card.pos(), topLeft);
    }
};

QTEST_MAIN(TestNavHitTest)
#include "tst_navhittest.moc"
