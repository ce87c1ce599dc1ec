/*
 * Checks what the map paints over its tiles by drawing it into an image and looking for colours in
 * small regions, or by collecting the texts it paints. Named scenes each build a configured map,
 * and the tables pair a scene with a region or label and say whether it must be present. Scenes
 * place objects at pixels by asking the map for the coordinates there, so size, zoom and centre
 * have to be set first. The static helpers for texts, colours and bar lengths are called directly.
 * A message handler installed for the whole run counts one kind of debug line, which the last test
 * reads.
 */
#include "map/mapwidget.h"
#include "support/widgetpaint.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The pixel numbers in the tables rest on this size: the map's centre is at (300, 200), and the
// scale bar on rows 369 and 370 hangs on the height of 400.
constexpr int kWidth = 600;
constexpr int kHeight = 400;
// Has to match the ground the dark style paints, because onDark() blends translucent colours with
// it.
const QColor darkBackground(20, 30, 48);
const QColor ownGreen(0, 255, 100);
const QColor orange(255, 160, 0);

// Widget's drawing of "[debug] track" lines over the whole run of this program.
int g_trackLines = 0;
// Messages are handed on to this handler, so QtTest goes on receiving them while the counter is
// installed.
QtMessageHandler g_previousHandler = nullptr;

void countTrackLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("[debug] track")))
        ++g_trackLines;
    // A null handler is skipped; the line has been counted by then either way.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QImage render(QWidget& w)
{
    // The image has a pixel ratio of 1, so its pixels are the widget's own coordinates. A new
    // QImage holds undefined pixels, hence the fill before drawing. The widget need not be shown
    // for render().
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    w.render(&image);
    return image;
}

// A colour with alpha as it lands on the dark background.
QColor onDark(const QColor& c)
{
    // Ordinary source-over blending per channel. For example (255, 80, 200) at alpha 180 has a =
    // 0.706, so red is 255 * 0.706 + 20 * 0.294 = 186, and the whole colour lands as (186, 65,
    // 155).
    const double a = c.alphaF();
    auto mix = [a](int over, int under) { return int(std::lround(over * a + under * (1.0 - a))); };
    return QColor(mix(c.red(), darkBackground.red()), mix(c.green(), darkBackground.green()),
                  mix(c.blue(), darkBackground.blue()));
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    // The tolerance holds for each channel by itself, so one channel that is too far off rejects
    // the pixel.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

bool regionHas(const QImage& image, const QRect& region, const QColor& colour, int tolerance)
{
    // Clipping keeps pixelColor() inside the image. A region wholly outside becomes empty, the
    // loops do not run and the answer is false. QRect's bottom() and right() are the last row and
    // column inside it, hence the <=.
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (near(image.pixelColor(x, y), colour, tolerance))
                return true;
        }
    }
    return false;
}

// A dark map with no tiles, compass or scale bar unless a scene asks for them.
std::unique_ptr<MapWidget> darkMap(const QPointF& centre = QPointF(31.0, 121.0), int zoom = 16)
{
    auto w = std::make_unique<MapWidget>();
    // Size, zoom and centre are complete when the map is returned, since geoAt() depends on all
    // three. A scene that changes one of them later must place its objects after that.
    w->resize(kWidth, kHeight);
    w->setMapStyle(MapWidget::Dark);
    w->setZoom(zoom);
    w->setCenter(centre);
    w->setLayerVisible(QStringLiteral("compass"), false);
    w->setLayerVisible(QStringLiteral("scale"), false);
    return w;
}

QPointF geoAt(const MapWidget& w, double x, double y)
{
    // The result has the latitude in x and the longitude in y. Going through the map's own inverse
    // projection lets a scene say where an object appears without repeating the projection here.
    return w.screenToGeo(QPointF(x, y));
}

MapRoutePoint routePoint(const MapWidget& w, double x, double y, const QString& ident, const QString& type)
{
    const QPointF g = geoAt(w, x, y);
    return MapRoutePoint{g.x(), g.y(), ident, type};
}

RemoteAircraftDisplay target(const MapWidget& w, double x, double y, double groundSpeed, const QString& callsign)
{
    RemoteAircraftDisplay t;
    const QPointF g = geoAt(w, x, y);
    // Every target gets the same agent id, so a scene with two of them has to give the second
    // another one.
    t.agentId = QStringLiteral("A1");
    t.callsign = callsign;
    t.lat = g.x();
    t.lon = g.y();
    t.altitude = 12000;
    t.groundSpeed = groundSpeed;
    return t;
}

void ownAircraft(MapWidget& w, double x, double y, double heading, double groundSpeed, const QString& name)
{
    const QPointF g = geoAt(w, x, y);
    // Position and flight data reach the map through separate calls. Both get the same place and
    // heading so that the parts drawn from either agree.
    w.setAircraftPosition(g.x(), g.y(), heading);
    w.setLocalAircraftData(name, g.x(), g.y(), heading, 35000, groundSpeed, 0);
}

// Each scene builds one picture; the table probes one region of it.
using Scene = std::function<std::unique_ptr<MapWidget>()>;

QMap<QString, Scene> scenes()
{
    // The table holds functions, not widgets: a map is built only when its entry is called, so
    // looking up one scene does not create the others.
    QMap<QString, Scene> s;
    s["own aircraft"] = [] {
        auto w = darkMap();
        // The empty name is deliberate: the label expected for this scene is "LOCAL".
        ownAircraft(*w, 200, 150, 0, 250, QString());
        return w;
    };
    auto vector = [](double kt) {
        // The speed is captured by value because the outer lambda's parameter is gone by the time
        // the scene is built.
        return [kt] {
            auto w = darkMap();
            // The data block is painted in the same green as the vector and could be taken for it
            // in the probed strip. Heading 180 sends the vector straight down into that strip.
            w->setShowDataBlocks(false);
            w->setShowSpeedVector(true);
            ownAircraft(*w, 200, 100, 180, kt, QString());
            return w;
        };
    };
    s["vector 10.1 kt"] = vector(10.1);
    s["vector 10 kt"] = vector(10.0);
    s["no data block"] = [] {
        auto w = darkMap();
        w->setShowDataBlocks(false);
        ownAircraft(*w, 200, 150, 0, 250, QString());
        return w;
    };
    auto route = [](const QString& a, const QString& b) {
        return [a, b] {
            auto w = darkMap();
            // Both points lie on row 300, so the leg is horizontal and can be probed between x =
            // 150 and 349, clear of the markers and names at its ends.
            w->setRoutePoints({routePoint(*w, 100, 300, "P1", a), routePoint(*w, 400, 300, "P2", b)});
            return w;
        };
    };
    s["route ORIG DEST"] = route("ORIG", "DEST");
    s["route ENR DEST"] = route("ENR", "DEST");
    // The type is compared with its case: "sid" in lower case does not count as a procedure.
    s["route sid ENR"] = route("sid", "ENR");
    s["route one point"] = [] {
        auto w = darkMap();
        w->setRoutePoints({routePoint(*w, 200, 300, "P1", "ORIG")});
        return w;
    };
    auto online = [](double feet) {
        return [feet] {
            auto w = darkMap();
            const QPointF g = geoAt(*w, 200, 250);
            w->setOnlineAircraft({OnlineAircraft{g.x(), g.y(), feet, 90, 300, "CES5", "A320"}});
            return w;
        };
    };
    s["online 0 ft"] = online(0);
    s["online 5000 ft"] = online(5000);
    s["online not finite"] = online(qQNaN());
    // 52.6 degrees north at zoom 7 is 0.4 nm per pixel.
    auto scale = [](MapWidget::MapStyle style) {
        return [style] {
            // At zoom 7 the world is 32768 px wide, which is 360 / 32768 * 60 = 0.659 nm per pixel
            // at the equator and shrinks with the cosine of the latitude. 0.4 / 0.659 = 0.607 is
            // the cosine of 52.6 degrees.
            const double lat = std::acos(0.4 / (360.0 / 32768.0 * 60.0)) * 180.0 / M_PI;
            auto w = darkMap(QPointF(lat, 10.0), 7);
            w->setMapStyle(style);
            w->setLayerVisible(QStringLiteral("tiles"), false);
            w->setLayerVisible(QStringLiteral("scale"), true);
            return w;
        };
    };
    s["scale dark"] = scale(MapWidget::Dark);
    s["scale light"] = scale(MapWidget::Light);
    s["scale street"] = scale(MapWidget::Street);
    auto ring = [](double nm) {
        return [nm] {
            // On the equator at zoom 7 a pixel is 0.659 nm, so 20 nm give a radius of about 30 px:
            // the ring crosses row 200 near x = 270 and x = 330.
            auto w = darkMap(QPointF(0.0, 10.0), 7);
            w->setShowRangeRing(true);
            w->setRadarRangeNm(nm);
            return w;
        };
    };
    s["ring 20 nm"] = ring(20);
    s["ring 0 nm"] = ring(0);
    auto remote = [](double x, double kt, const QString& callsign) {
        return [x, kt, callsign] {
            auto w = darkMap();
            w->updateRemoteDisplay({target(*w, x, 200, kt, callsign)}, {});
            return w;
        };
    };
    s["target"] = remote(200, 0, "CCA1");
    // The limit for leaving out a target beside the view lies between these two distances. The
    // long callsign makes the data block wide enough to reach from 40 px outside into the picture.
    s["target 40 px left"] = remote(-40, 0, "WWWWWWWWWWWW");
    s["target 60 px left"] = remote(-60, 0, "WWWWWWWWWWWW");
    s["target 6 kt"] = remote(200, 6, "CCA1");
    s["target 5 kt"] = remote(200, 5, "CCA1");
    // A speed that is not finite drops the whole target, even though its position is good.
    s["target not finite"] = remote(200, qInf(), "CCA1");
    return s;
}

} // namespace

// The map's own overlays: the aircraft, route, traffic, scale bar and range ring, and the
// agents' radar targets, drawn into an image and probed at pixels.
class tst_MapOverlays : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Installed before the first map is drawn, so that the count covers the whole run.
        g_previousHandler = qInstallMessageHandler(countTrackLines);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previousHandler);
    }

    void localTrack_data()
    {
        QTest::addColumn<QList<QPointF>>("positions");
        QTest::addColumn<int>("size");
        QTest::addColumn<QPointF>("first");
        QList<QPointF> many;
        // Steps of 0.001 degree are far above the millionth below which a position counts as
        // unchanged, so each of the 121 is a new point.
        for (int i = 0; i < 121; ++i)
            many << QPointF(30.0 + i * 0.001, 120.0);
        QTest::newRow("same position twice") << QList<QPointF>{{30, 120}, {30, 120}} << 1 << QPointF(30, 120);
        QTest::newRow("within a millionth") << QList<QPointF>{{30, 120}, {30.0000004, 120.0000004}} << 1
                                            << QPointF(30, 120);
        // The oldest point makes room for the newest, so the track now begins with the second
        // position.
        QTest::newRow("121 positions keep 120") << many << 120 << many.at(1);
        QTest::newRow("not finite adds nothing") << QList<QPointF>{{30, 120}, {qQNaN(), 120}, {31, qInf()}} << 1
                                                 << QPointF(30, 120);
    }
    void localTrack()
    {
        QFETCH(QList<QPointF>, positions);
        QFETCH(int, size);
        QFETCH(QPointF, first);
        MapWidget w;
        for (const QPointF& p : positions)
            w.setLocalAircraftData(QStringLiteral("X"), p.x(), p.y(), 0, 0, 0, 0);
        QCOMPARE(w.localTrackPoints().size(), size);
        QCOMPARE(w.localTrackPoints().first(), first);
        // Clearing the aircraft drops its track as well, so a later aircraft does not continue the
        // old line.
        w.clearAircraftPosition();
        QVERIFY(w.localTrackPoints().isEmpty());
    }

    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        // What the numbers mean depends on the kind: altitude in feet and speed in knots for
        // "block", altitude alone for "online", nautical miles per pixel for "scale".
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("text");
        // The speed is cut off, not rounded: 250.9 gives 250.
        QTest::newRow("FL350 250kt") << "block" << 35000.0 << 250.9 << "FL350 250kt";
        QTest::newRow("FL003") << "block" << 350.0 << 0.0 << "FL003 0kt";
        // The level is cut towards zero, -3.5 to -3, and padded with zeros to three characters, in
        // which the sign counts.
        QTest::newRow("negative altitude") << "block" << -350.0 << 0.0 << "FL-03 0kt";
        // Both values are limited to 1e9 before they become integers, since converting a larger
        // double to an int is undefined. The altitude then gives 1e9 / 100 = 10000000.
        QTest::newRow("altitude beyond an int") << "block" << 1e300 << 1e300 << "FL10000000 1000000000kt";
        QTest::newRow("online 0 ft") << "online" << 0.0 << 0.0 << "";
        // Unlike the data block, this label does not pad the level, and it is empty at or below 0
        // ft.
        QTest::newRow("online 5000 ft") << "online" << 5000.0 << 0.0 << "FL50";
        QTest::newRow("online below sea level") << "online" << -100.0 << 0.0 << "";
        // 1, 2 or 5 × 10ⁿ nm, the longest within 150 px; tenths below 1 nm, never less than 0.1 nm.
        QTest::newRow("0.4 nm/px: 50 nm") << "scale" << 0.4 << 0.0 << "125 50 nm";
        QTest::newRow("0.05 nm/px: 5 nm") << "scale" << 0.05 << 0.0 << "100 5 nm";
        QTest::newRow("1 nm/px: 100 nm") << "scale" << 1.0 << 0.0 << "100 100 nm";
        // 150 px cover 450 nm here. The longest step that fits is 200 nm, since 500 would be too
        // long, and 200 / 3 rounds to 67 px.
        QTest::newRow("3 nm/px: 200 nm") << "scale" << 3.0 << 0.0 << "67 200 nm";
        QTest::newRow("30 nm/px: 2000 nm") << "scale" << 30.0 << 0.0 << "67 2000 nm";
        // The limit of 150 px is inclusive.
        QTest::newRow("exactly 150 px of 1 nm") << "scale" << 1.0 / 150 << 0.0 << "150 1 nm";
        QTest::newRow("0.005 nm/px: 0.5 nm") << "scale" << 0.005 << 0.0 << "100 0.5 nm";
        QTest::newRow("0.0015 nm/px: 0.2 nm") << "scale" << 0.0015 << 0.0 << "133 0.2 nm";
        // 150 px cover only 0.048 nm, so the smallest step of 0.1 nm wins over the limit and the
        // bar grows to 0.1 / 0.000322 = 311 px.
        QTest::newRow("zoom 18 at the equator: 0.1 nm") << "scale" << 0.000322 << 0.0 << "311 0.1 nm";
    }
    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, text);
        if (kind == QLatin1String("block"))
            QCOMPARE(MapWidget::dataBlockLevelLine(a, b), text);
        else if (kind == QLatin1String("online"))
            QCOMPARE(MapWidget::onlineLevelLabel(a), text);
        else
            QCOMPARE(QStringLiteral("%1 %2").arg(MapWidget::scaleBarLength(a)).arg(MapWidget::scaleBarLabel(a)), text);
    }

    // Light bars on the dark styles (satellite tiles are dark), dark ones on the light styles, and
    // a halo of the other colour under each, so the bar reads on whatever the tiles show.
    void scaleBarOnEveryStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QColor>("bar");
        QTest::addColumn<QColor>("halo");
        QTest::addColumn<QColor>("traffic"); // the VATSIM labels
        const QColor white(Qt::white);
        const QColor black(Qt::black);
        const QColor pink(255, 150, 150);
        const QColor darkRed(170, 30, 30);
        QTest::newRow("dark") << int(MapWidget::Dark) << white << black << pink;
        QTest::newRow("light") << int(MapWidget::Light) << black << white << darkRed;
        QTest::newRow("street") << int(MapWidget::Street) << black << white << darkRed;
        QTest::newRow("satellite") << int(MapWidget::Satellite) << white << black << pink;
    }
    void scaleBarOnEveryStyle()
    {
        QFETCH(int, style);
        QFETCH(QColor, bar);
        QFETCH(QColor, halo);
        QFETCH(QColor, traffic);
        const auto mapStyle = MapWidget::MapStyle(style);
        QCOMPARE(MapWidget::onlineLabelColour(mapStyle), traffic);
        QCOMPARE(MapWidget::scaleBarColour(mapStyle), bar);
        QCOMPARE(MapWidget::scaleBarHalo(mapStyle), halo);
        // Painted on the plain ground of the style (no tiles): both colours lie in the bar's corner
        // wherever the ground is neither of them.
        MapWidget w;
        w.resize(400, 300);
        w.setMapStyle(mapStyle);
        w.setLayerVisible(QStringLiteral("tiles"), false);
        const QImage image = render(w);
        // The bar sits 30 px above the bottom, on rows 269 and 270 of this 300 px high map, and
        // the region covers rows 245 to 279 around it.
        const QRect corner(10, 300 - 55, 200, 35);
        QVERIFY(pixelsOfColour(image, bar, corner) > 0);
        if (mapStyle == MapWidget::Dark || mapStyle == MapWidget::Light)
            QVERIFY(pixelsOfColour(image, halo, corner) > 0);
    }

    void targetColour_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("yellow");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("agent") << false << false << false << orange;
        QTest::newRow("local") << true << false << false << QColor(60, 160, 255);
        // The rows set several flags at once to fix the precedence: red beats yellow, yellow beats
        // local, and orange is left when no flag is set.
        QTest::newRow("yellow over local") << true << true << false << QColor(255, 220, 50);
        QTest::newRow("red over all") << true << true << true << QColor(255, 40, 40);
    }
    void targetColour()
    {
        QFETCH(bool, local);
        QFETCH(bool, yellow);
        QFETCH(bool, red);
        QFETCH(QColor, colour);
        RemoteAircraftDisplay t;
        t.isLocal = local;
        t.highlightYellow = yellow;
        t.highlightRed = red;
        QCOMPARE(MapWidget::targetColour(t), colour);
    }

    void pixels_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("present");
        const QColor procedure = onDark(QColor(255, 80, 200, 180));
        const QColor enRoute = onDark(QColor(0, 200, 255, 180));
        // This blends to about (14, 83, 64), only 53 away from the background in green. The
        // tolerance of 40 in pixels() must stay below that, or bare ground would pass for the
        // ring.
        const QColor ringColour = onDark(QColor(0, 200, 100, 80));
        const QColor traffic(255, 150, 150);
        QTest::newRow("own symbol") << "own aircraft" << QRect(199, 138, 3, 4) << ownGreen << true;
        // The strip is 300 px high and runs past the image; regionHas() clips it. It begins 20 px
        // below the aircraft, so the green symbol itself stays out of it.
        QTest::newRow("speed vector at 10.1 kt") << "vector 10.1 kt" << QRect(196, 120, 9, 300) << ownGreen << true;
        QTest::newRow("no speed vector at 10 kt") << "vector 10 kt" << QRect(196, 120, 9, 300) << ownGreen << false;
        QTest::newRow("ORIG to DEST in the procedure colour") << "route ORIG DEST" << QRect(150, 298, 200, 5) << procedure << true;
        QTest::newRow("ORIG to DEST not en route") << "route ORIG DEST" << QRect(150, 298, 200, 5) << enRoute << false;
        QTest::newRow("ENR to DEST en route") << "route ENR DEST" << QRect(150, 298, 200, 5) << enRoute << true;
        QTest::newRow("ENR to DEST not procedure") << "route ENR DEST" << QRect(150, 298, 200, 5) << procedure << false;
        QTest::newRow("lower-case sid en route") << "route sid ENR" << QRect(150, 298, 200, 5) << enRoute << true;
        QTest::newRow("one-point route draws nothing") << "route one point" << QRect(180, 280, 60, 40) << ownGreen << false;
        QTest::newRow("pilot not finite skipped") << "online not finite" << QRect(180, 230, 60, 40) << traffic << false;
        // The bar on rows 369-370, its halo reaching two rows beyond; 0.4 nm/px gives 50 nm in 125 px.
        QTest::newRow("scale bar white in dark") << "scale dark" << QRect(22, 369, 26, 2) << QColor(Qt::white) << true;
        QTest::newRow("black halo under it in dark") << "scale dark" << QRect(22, 371, 26, 2) << QColor(Qt::black) << true;
        QTest::newRow("scale bar black in light") << "scale light" << QRect(22, 369, 26, 2) << QColor(Qt::black) << true;
        QTest::newRow("scale bar black in street") << "scale street" << QRect(22, 369, 26, 2) << QColor(Qt::black) << true;
        // A bar of 125 px that begins near x = 20 ends near 145. The probe from 130 therefore lies
        // on it, and the one from 150 in the next row lies beyond.
        QTest::newRow("scale bar reaches 125 px") << "scale dark" << QRect(130, 369, 10, 2) << QColor(Qt::white) << true;
        QTest::newRow("scale bar ends at 125 px") << "scale dark" << QRect(150, 369, 10, 2) << QColor(Qt::white) << false;
        QTest::newRow("ring about the centre") << "ring 20 nm" << QRect(327, 190, 6, 20) << ringColour << true;
        QTest::newRow("ring left of the centre") << "ring 20 nm" << QRect(267, 190, 6, 20) << ringColour << true;
        // At 45 degrees the 30 px radius puts the ring near (279, 179), inside this region. It
        // shows a curve there, not just marks on the horizontal axis.
        QTest::newRow("ring through the upper left") << "ring 20 nm" << QRect(262, 162, 30, 25) << ringColour << true;
        QTest::newRow("no ring at 0 nm") << "ring 0 nm" << QRect(262, 162, 30, 25) << ringColour << false;
        QTest::newRow("orange target") << "target" << QRect(199, 193, 3, 3) << orange << true;
        QTest::newRow("60 px left: culled") << "target 60 px left" << QRect(0, 150, 100, 100) << orange << false;
        // The probe is two pixels on one row on purpose. The row for the standing target finds
        // orange in the 3 x 3 block around it, so a wider region would report a tip that is not
        // there.
        QTest::newRow("heading tip at 6 kt") << "target 6 kt" << QRect(199, 195, 2, 1) << orange << true;
        QTest::newRow("no heading tip at 5 kt") << "target 5 kt" << QRect(199, 195, 2, 1) << orange << false;
        QTest::newRow("target not finite skipped") << "target not finite" << QRect(150, 150, 120, 100) << orange << false;
    }
    void pixels()
    {
        QFETCH(QString, scene);
        QFETCH(QRect, region);
        QFETCH(QColor, colour);
        QFETCH(bool, present);
        const auto all = scenes();
        // value() gives an empty function for an unknown name, and calling that throws, so a
        // misspelt scene has to be caught here.
        QVERIFY(all.contains(scene));
        auto w = all.value(scene)();
        const QImage image = render(*w);
        // The tolerance of 40 takes in the softened edges of thin lines.
        QCOMPARE(regionHas(image, region, colour, 40), present);
    }

    // The labels of the traffic and the data blocks, found by what was painted, so that the face
    // the machine resolves for the map's fonts does not matter. `at` is the start of the
    // baseline; a NaN coordinate is not checked (it follows the font's height).
    void labels_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("present");
        const QColor traffic(255, 150, 150);
        const double free = qQNaN();
        // The block's text starts 12 px right of the aircraft at x = 200.
        QTest::newRow("LOCAL data block") << "own aircraft" << "LOCAL" << QPointF(212, free) << ownGreen << true;
        QTest::newRow("data blocks off") << "no data block" << "LOCAL" << QPointF(free, free) << ownGreen << false;
        // The pilot is at (200, 250): the callsign starts 6 px to the right with its baseline 2 px
        // higher, and the level follows 10 px below that baseline.
        QTest::newRow("pilot callsign") << "online 0 ft" << "CES5" << QPointF(206, 248) << traffic << true;
        // With no text given, this row asks that nothing at all be painted where the level would
        // stand.
        QTest::newRow("pilot at 0 ft has no level") << "online 0 ft" << "" << QPointF(206, 258) << traffic << false;
        QTest::newRow("pilot at 5000 ft has a level") << "online 5000 ft" << "FL50" << QPointF(206, 258) << traffic
                                                      << true;
        // The target is at x = -40, and the same offset of 12 px puts the start of its text at
        // -28.
        QTest::newRow("40 px left: its block") << "target 40 px left" << "WWWWWWWWWWWW" << QPointF(-28, free)
                                               << orange << true;
        QTest::newRow("60 px left: culled") << "target 60 px left" << "WWWWWWWWWWWW" << QPointF(free, free) << orange
                                            << false;
    }
    void labels()
    {
        QFETCH(QString, scene);
        QFETCH(QString, text);
        QFETCH(QPointF, at);
        QFETCH(QColor, colour);
        QFETCH(bool, present);
        const auto all = scenes();
        QVERIFY(all.contains(scene));
        auto w = all.value(scene)();
        const QList<PaintedText> painted = paintedTexts(w.get());
        // A row without text stands for any text painted at `at`.
        const auto matches = [&](const PaintedText& t) {
            // Positions are compared to within half a pixel, and a NaN in either coordinate
            // switches off that half of the test.
            return (text.isEmpty() || t.text == text) && (std::isnan(at.x()) || std::abs(t.origin.x() - at.x()) < 0.5)
                   && (std::isnan(at.y()) || std::abs(t.origin.y() - at.y()) < 0.5);
        };
        const auto found = std::find_if(painted.cbegin(), painted.cend(), matches);
        QCOMPARE(found != painted.cend(), present);
        // When no text is expected, found is the end iterator and must not be read below.
        if (!present)
            return;
        QCOMPARE(found->colour, colour);
        // A block left of the view still reaches into it by the width of its text.
        if (at.x() < 0)
            QVERIFY2(found->origin.x() + found->width > 0, qPrintable(QString::number(found->width)));
    }

    // Tracks of agents, whatever their number, put "[debug] track" on the debug stream three
    // times in the program's life.
    void trackDebugLinesAtMostThree()
    {
        auto w = darkMap();
        w->setShowTrackHistory(true);
        RemoteAircraftDisplay a = target(*w, 200, 200, 0, "CCA1");
        RemoteAircraftDisplay b = target(*w, 300, 250, 0, "CES2");
        // Tracks are looked up by agent id, so the second target needs its own id to get its own
        // track.
        b.agentId = QStringLiteral("B2");
        // Of two points the older is transparent and the newer at a quarter of full strength.
        const QList<QPointF> trackA{geoAt(*w, 100, 100), geoAt(*w, 150, 200)};
        // The second track has a single point, which covers a track too short to form a line.
        w->updateRemoteDisplay({a, b}, {{"A1", trackA}, {"B2", {geoAt(*w, 300, 260)}}});
        const QImage first = render(*w);
        // Alpha 63 is a quarter of 255 and blends to about (78, 62, 36). That is 58 away from the
        // background in red, so the tolerance of 12 tells the point from bare ground.
        QVERIFY(regionHas(first, QRect(148, 198, 5, 5), onDark(QColor(255, 160, 0, 63)), 12));
        QVERIFY(!regionHas(first, QRect(95, 95, 10, 10), onDark(QColor(255, 160, 0, 63)), 12));
        // With the picture above this makes five drawings of two tracks, more than enough to pass
        // three lines if the limit held per drawing, per agent or per widget.
        for (int i = 0; i < 4; ++i)
            render(*w);
        // The count belongs to the whole program. The scenes of the other tests hand over no
        // tracks, so the result is 3 whether this test runs alone or last.
        QCOMPARE(g_trackLines, 3);
    }
};

QTEST_MAIN(tst_MapOverlays)
#include "tst_mapoverlays.moc"
