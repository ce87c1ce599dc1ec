/*
 * Drives a MapWidget with synthetic mouse and wheel events and compares its signals, stored state,
 * projected positions and rendered pixels with values worked out here from MercatorProjection and
 * Gcj02. Before a test row runs, init() empties the tile cache and installs a local tile server
 * whose replies stall; cleanup() takes both away again. makeWidget() then builds a 600 x 400
 * widget that is rendered into an image without being shown. Geographic positions travel as
 * QPointF with latitude in x and longitude in y, while screen positions use the usual x and y.
 */
#include "map/gcj02.h"
#include "map/mapwidget.h"
#include "map/mercatorprojection.h"
#include "map/tiledownloader.h"
#include "navdata/navdataprovider.h"
#include "navdata/onlinenavdataprovider.h"
#include "support/onlinefixture.h"
#include "support/scopedenv.h"
#include "support/tileservers.h"
#include "support/widgetpaint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

// Both sizes are even, so the middle (300, 200) is a whole pixel and equals kWidth * 0.5, kHeight
// * 0.5 exactly.
constexpr int kWidth = 600;
constexpr int kHeight = 400;
const QPoint kMiddle(kWidth / 2, kHeight / 2);

// Mirrors Qt's convention for mouse events: a move names no causing button but reports the held
// one, and a release names the button but reports none held. sendEvent() delivers synchronously,
// so a test can check the widget right after the call.
void mouse(QWidget& w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

// Carries the scroll in the angle delta and leaves the pixel delta empty. A test slot has the same
// name, so inside the class this function must be called as ::wheel.
void wheel(QWidget& w, const QPoint& pos, int delta, int horizontal = 0)
{
    QWheelEvent event(QPointF(pos), w.mapToGlobal(QPointF(pos)), QPoint(), QPoint(horizontal, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w, &event);
}

// A new QImage holds uninitialised memory. The black fill gives a fixed value to pixels the widget
// leaves unpainted, and black is none of the backgrounds expected below.
QImage render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    w.render(&image);
    return image;
}

// Lets positions be compared within a pixel tolerance, because a trip from screen to geographic
// coordinates and back is not exact.
double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds a slot the rows of its _data
// partner. makeWidget() is declared outside the slots section so that it is not taken for a test.
class tst_MapWidget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void background_data();
    void background();
    void tileAtItsRectangle_data();
    void tileAtItsRectangle();
    void centreAndTileRange_data();
    void centreAndTileRange();
    void zoomClamps_data();
    void zoomClamps();
    void wheel_data();
    void wheel();
    void grab_data();
    void grab();
    void dragThreshold_data();
    void dragThreshold();
    void routeReplacedUnderGrab();
    void panFollowsPointer();
    void panPastTheDateLine_data();
    void panPastTheDateLine();
    void tilesAcrossTheAntimeridian_data();
    void tilesAcrossTheAntimeridian();
    void onlineAreaOncePerPan_data();
    void onlineAreaOncePerPan();
    void paintContext();
    void trafficNearTheViewDrawn_data();
    void trafficNearTheViewDrawn();

private:
    std::unique_ptr<MapWidget> makeWidget(MapWidget::MapStyle style, const QPointF& centre, int zoom);

    // Declared before m_cacheEnv, so it is destroyed after it: the directory still exists while
    // the environment object goes away.
    QTemporaryDir m_home;
    std::unique_ptr<ScopedEnv> m_cacheEnv;
    std::unique_ptr<TileServers> m_tiles;
};

void tst_MapWidget::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_cacheEnv = std::make_unique<ScopedEnv>("XDG_CACHE_HOME", m_home.path());
    // init() deletes this directory recursively. If the redirection had not taken effect, that
    // would hit the user's real cache; a failure here keeps the tests from running at all.
    QVERIFY(TileDownloader::cacheDirectory().startsWith(m_home.path()));
}

void tst_MapWidget::init()
{
    // removeRecursively() also succeeds when the directory does not exist, so the first test
    // passes here as well.
    QVERIFY(QDir(TileDownloader::cacheDirectory()).removeRecursively());
    // Tiles that are not on disk are asked for and never arrive, so only the tiles a test puts on
    // disk are drawn.
    m_tiles = std::make_unique<TileServers>();
    QVERIFY(m_tiles->isListening());
    LocalHttpServer::Reply stalled;
    stalled.stall = true;
    m_tiles->setReply(stalled);
    // Installed after the stalled reply is set, so no request can reach the server while it still
    // has its default behaviour.
    platform::TileEndpoint::install(m_tiles->endpoint());
}

void tst_MapWidget::cleanup()
{
    // The endpoint is withdrawn before the server it points to is destroyed. The widgets are
    // locals of the tests and are gone by this time.
    platform::TileEndpoint::reset();
    m_tiles.reset();
}

// Returns a widget owned by the caller. Signals sent during this setup come before a test attaches
// its spies, so their counts start at zero.
std::unique_ptr<MapWidget> tst_MapWidget::makeWidget(MapWidget::MapStyle style, const QPointF& centre, int zoom)
{
    auto w = std::make_unique<MapWidget>();
    w->resize(kWidth, kHeight);
    w->setMapStyle(style);
    w->setZoom(zoom);
    w->setCenter(centre);
    return w;
}

void tst_MapWidget::background_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("tiles");
    QTest::newRow("dark") << 0 << QColor(20, 30, 48) << false;
    QTest::newRow("light") << 1 << QColor(235, 240, 248) << false;
    QTest::newRow("street") << 2 << QColor(Qt::white) << true;
    QTest::newRow("satellite") << 3 << QColor(Qt::white) << true;
    // Values outside the four known styles are cast to MapStyle too; they must give a white
    // background with the tile layer off.
    QTest::newRow("style 4") << 4 << QColor(Qt::white) << false;
    QTest::newRow("style -1") << -1 << QColor(Qt::white) << false;
}

void tst_MapWidget::background()
{
    QFETCH(int, style);
    QFETCH(QColor, colour);
    QFETCH(bool, tiles);
    auto w = makeWidget(MapWidget::MapStyle(style), QPointF(10, 10), 6);
    const QImage image = render(*w);
    // The two samples lie near opposite corners, away from the crosshair. With an empty cache and
    // stalled replies the tile styles show their plain white here.
    QCOMPARE(image.pixelColor(3, 3), colour);
    QCOMPARE(image.pixelColor(kWidth - 3, kHeight - 3), colour);
    QCOMPARE(w->isLayerVisible(QStringLiteral("tiles")), tiles);
    // Satellite is chosen for style 3 alone; the other values, including the two out of range,
    // must leave the street type.
    QCOMPARE(w->tiles()->currentMapType(), style == 3 ? TileDownloader::Satellite : TileDownloader::Street);
    // Only the tile styles draw in the shifted datum.
    const QPointF shanghai = w->geoToScreen(31.2, 121.5);
    // With the centre on the point itself, both are shifted alike and the point lands in the
    // middle in either datum. The shift therefore shows only in the position taken above, while
    // the centre was at (10, 10).
    w->setCenter(QPointF(31.2, 121.5));
    QCOMPARE(w->geoToScreen(31.2, 121.5), QPointF(kMiddle));
    const bool shifted = style == 2 || style == 3;
    w->setCenter(QPointF(10, 10));
    double gLat = 31.2, gLon = 121.5;
    Gcj02::wgs84ToGcj02(31.2, 121.5, gLat, gLon);
    // The centre is projected unshifted for all styles, because GCJ-02 leaves positions outside
    // China as they are. Only the Shanghai point differs between the datums.
    const QPointF c = MercatorProjection::latLonToPixel(10, 10, 6);
    // World pixels at zoom 6, where the world is 64 tiles of 256 px wide. The difference to the
    // centre's pixel, added to half the widget size, is the screen position.
    const QPointF p = shifted ? MercatorProjection::latLonToPixel(gLat, gLon, 6) : MercatorProjection::latLonToPixel(31.2, 121.5, 6);
    QVERIFY(distance(shanghai, QPointF(kWidth * 0.5 + p.x() - c.x(), kHeight * 0.5 + p.y() - c.y())) < 1e-6);
    // The crosshair is always drawn, a faint white over the background.
    if (colour != QColor(Qt::white))
        QVERIFY(image.pixelColor(kMiddle.x() + 5, kMiddle.y()) != colour);
}

void tst_MapWidget::tileAtItsRectangle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("tilesLayer");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<int>("zoom");
    QTest::newRow("street outside China") << 2 << true << QPointF(10.3, 10.7) << 6;
    QTest::newRow("street in China, centre shifted") << 2 << true << QPointF(31.14, 121.81) << 15;
    QTest::newRow("satellite in China") << 3 << true << QPointF(39.9, 116.4) << 16;
    // The shift belongs to the style, not to the tile layer: dark keeps unshifted positions even
    // with tiles on.
    QTest::newRow("dark with tiles switched on, no shift") << 0 << true << QPointF(31.14, 121.81) << 15;
    QTest::newRow("dark without tiles") << 0 << false << QPointF(31.14, 121.81) << 15;
}

void tst_MapWidget::tileAtItsRectangle()
{
    QFETCH(int, style);
    QFETCH(bool, tilesLayer);
    QFETCH(QPointF, centre);
    QFETCH(int, zoom);
    auto w = makeWidget(MapWidget::MapStyle(style), centre, zoom);
    // Street and satellite switch the tile layer on themselves, as background() checks; dark needs
    // it switched on by hand.
    if (style == 0 && tilesLayer)
        w->setLayerVisible(QStringLiteral("tiles"), true);

    QPointF drawn = centre;
    if (style == 2 || style == 3)
        Gcj02::wgs84ToGcj02(centre.x(), centre.y(), drawn.rx(), drawn.ry());
    // From here on the centre is in the datum the style draws in, so the tile index and the
    // rectangle come out in the same datum as the picture.
    const QPointF c = MercatorProjection::latLonToPixel(drawn, zoom);
    // The tile that contains the centre, so its rectangle always covers the middle of the view.
    const int tx = int(std::floor(c.x() / 256));
    const int ty = int(std::floor(c.y() / 256));
    const QString path = w->tiles()->tileCachePath(tx, ty, zoom);
    // init() removed the cache directory, so the folders have to be made again before the file can
    // be opened.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TileServers::png(QColor(200, 0, 0)));
    // Closing flushes the image to disk. Without it the widget could read a partial file, and a
    // single render has to show the tile.
    file.close();

    const QImage image = render(*w);
    // The tile's world position minus the centre's, moved to the middle. If the centre lies 100 px
    // into its tile horizontally, the left edge is at 300 - 100 = 200 and the right edge at 456.
    const QRectF rect(kWidth * 0.5 + tx * 256 - c.x(), kHeight * 0.5 + ty * 256 - c.y(), 256, 256);
    const QColor background = style == 0 ? QColor(20, 30, 48) : QColor(Qt::white);
    // With the layer off the file is still on disk, yet the background must show inside the
    // rectangle too.
    const QColor tile = tilesLayer ? QColor(200, 0, 0) : background;
    // Just inside each corner the tile; just outside it the background (where that lies in view).
    const QPointF inside[] = {rect.topLeft() + QPointF(2, 2), rect.topRight() + QPointF(-3, 2),
                              rect.bottomLeft() + QPointF(2, -3), rect.bottomRight() + QPointF(-3, -3)};
    const QPointF outside[] = {rect.topLeft() - QPointF(2, 2), rect.bottomRight() + QPointF(2, 2)};
    int checked = 0;
    for (const QPointF& p : inside) {
        if (image.rect().contains(p.toPoint())) {
            QCOMPARE(image.pixelColor(p.toPoint()), tile);
            ++checked;
        }
    }
    for (const QPointF& p : outside) {
        if (image.rect().contains(p.toPoint())) {
            QCOMPARE(image.pixelColor(p.toPoint()), background);
            ++checked;
        }
    }
    // Horizontally the tile always fits, as 256 px either side of 300 stays within 600. Vertically
    // at most one of its edges can leave the 400 px view, so at least two inside corners and one
    // outside point remain. A smaller count would mean that the rectangle is misplaced.
    QVERIFY(checked >= 3);
}

void tst_MapWidget::centreAndTileRange_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("stored");
    QTest::newRow("ordinary") << QPointF(31.14, 121.81) << 7 << true;
    QTest::newRow("past 180") << QPointF(10, 250) << 3 << true;
    QTest::newRow("far past -180") << QPointF(-20, -1e7) << 12 << true;
    // Finite but far beyond the range of int: the centre is stored as given, while the tile range
    // must still come out within the world.
    QTest::newRow("huge longitude") << QPointF(0, 1e300) << 18 << true;
    QTest::newRow("pole") << QPointF(90, 0) << 2 << true;
    // Centres that are not finite are refused: the old centre stays and no signal is sent.
    QTest::newRow("NaN latitude") << QPointF(std::nan(""), 10) << 7 << false;
    QTest::newRow("infinite longitude") << QPointF(10, HUGE_VAL) << 7 << false;
}

void tst_MapWidget::centreAndTileRange()
{
    QFETCH(QPointF, centre);
    QFETCH(int, zoom);
    QFETCH(bool, stored);
    auto w = makeWidget(MapWidget::Street, QPointF(10, 10), zoom);
    QSignalSpy changed(w.get(), &MapWidget::centerChanged);
    w->setCenter(centre);
    QCOMPARE(changed.count(), stored ? 1 : 0);
    QCOMPARE(w->centerLatLon(), stored ? centre : QPointF(10, 10));

    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    w->getVisibleTileRange(minX, minY, maxX, maxY);
    // Tile indices run from 0 to n - 1, so at zoom 2 the valid ones are 0 to 3, wherever the
    // centre lies.
    const int n = 1 << zoom;
    QVERIFY(minX >= 0 && minY >= 0 && maxX <= n - 1 && maxY <= n - 1);
    // Beyond the world's tiles only the background shows.
    const QImage image = render(*w);
    QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white));
}

// Zoom levels are kept within 1 to 18.
void tst_MapWidget::zoomClamps_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("stored");
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-5") << -5 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("12") << 12 << 12;
    QTest::newRow("18") << 18 << 18;
    QTest::newRow("19") << 19 << 18;
    QTest::newRow("1500") << 1500 << 18;
}

void tst_MapWidget::zoomClamps()
{
    QFETCH(int, requested);
    QFETCH(int, stored);
    // Starts at 7, a level no row ends at, so each row is a real change.
    auto w = makeWidget(MapWidget::Light, QPointF(10, 10), 7);
    QSignalSpy zoomSpy(w.get(), &MapWidget::zoomChanged);
    w->setZoom(requested);
    QCOMPARE(w->zoomLevel(), stored);
    QCOMPARE(zoomSpy.count(), 1);
    // The signal carries the clamped level, not the requested one: asking for 1500 reports 18.
    QCOMPARE(zoomSpy.at(0).at(0).toInt(), stored);
}

void tst_MapWidget::wheel_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("expected");
    QTest::newRow("up") << 1 << QPointF(10, 10) << 7 << 120 << 0 << 8;
    QTest::newRow("down") << 1 << QPointF(10, 10) << 7 << -120 << 0 << 6;
    // The vertical delta is 0 here and the level still drops. A positive vertical delta zooms in
    // and anything else zooms out.
    QTest::newRow("horizontal only zooms out") << 1 << QPointF(10, 10) << 7 << 0 << 120 << 6;
    QTest::newRow("up at 18 stays") << 1 << QPointF(10, 10) << 18 << 120 << 0 << 18;
    QTest::newRow("down at 1 stays") << 1 << QPointF(10, 10) << 1 << -120 << 0 << 1;
    QTest::newRow("street in China") << 2 << QPointF(31.14, 121.81) << 12 << 120 << 0 << 13;
    QTest::newRow("satellite in China, down") << 3 << QPointF(39.9, 116.4) << 16 << -120 << 0 << 15;
}

void tst_MapWidget::wheel()
{
    QFETCH(int, style);
    QFETCH(QPointF, centre);
    QFETCH(int, zoom);
    QFETCH(int, delta);
    QFETCH(int, horizontal);
    QFETCH(int, expected);
    auto w = makeWidget(MapWidget::MapStyle(style), centre, zoom);
    // Lies 150 px right of the middle and 80 px above it, so recentring on the pointer really
    // moves the centre.
    const QPoint pointer(450, 120);
    // Must be read before the wheel event, since both zoom and centre change with it and the pixel
    // then stands for another place.
    const QPointF under = w->screenToGeo(QPointF(pointer));
    QSignalSpy centreSpy(w.get(), &MapWidget::centerChanged);
    QSignalSpy zoomSpy(w.get(), &MapWidget::zoomChanged);
    ::wheel(*w, pointer, delta, horizontal);
    QCOMPARE(w->zoomLevel(), expected);
    QCOMPARE(w->centerLatLon(), under);
    // Expected at the limits too: scrolling up at 18 keeps the level, yet the view is recentred
    // and both signals are sent once.
    QCOMPARE(centreSpy.count(), 1);
    QCOMPARE(zoomSpy.count(), 1);
    QCOMPARE(zoomSpy.at(0).at(0).toInt(), expected);
    // The point that was under the pointer is now in the middle.
    QVERIFY(distance(w->geoToScreen(under.x(), under.y()), QPointF(kMiddle)) < 0.01);
}

void tst_MapWidget::grab_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("routeShown");
    QTest::addColumn<bool>("grabbed");
    QTest::newRow("on the point") << QPoint(0, 0) << true << true;
    QTest::newRow("9 px") << QPoint(9, 0) << true << true;
    // The reach is measured as |dx| + |dy| and must stay below 10. Here 5 + 4 = 9 grabs the point,
    // while 6 + 4 = 10 misses it although the straight distance is only about 7.2 px.
    QTest::newRow("5+4 px") << QPoint(-5, 4) << true << true;
    QTest::newRow("10 px") << QPoint(10, 0) << true << false;
    QTest::newRow("6+4 px") << QPoint(6, -4) << true << false;
    // A hidden route cannot be grabbed, so a press right on the point starts a pan instead.
    QTest::newRow("route hidden") << QPoint(0, 0) << false << false;
}

// The route's points lie exactly in the middle: the first one is the one grabbed.
void tst_MapWidget::grab()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, routeShown);
    QFETCH(bool, grabbed);
    const QPointF centre(10, 10);
    auto w = makeWidget(MapWidget::Light, centre, 9);
    w->setRoutePoints({{centre.x(), centre.y(), QStringLiteral("A"), QStringLiteral("ORIG")},
                       {centre.x(), centre.y(), QStringLiteral("B"), QStringLiteral("DEST")}});
    w->setLayerVisible(QStringLiteral("route"), routeShown);
    QCOMPARE(w->geoToScreen(centre.x(), centre.y()), QPointF(kMiddle));

    QSignalSpy moved(w.get(), &MapWidget::routePointMoved);
    QSignalSpy centreSpy(w.get(), &MapWidget::centerChanged);
    const QPoint press = kMiddle + offset;
    mouse(*w, QEvent::MouseButtonPress, press);
    // The cursor tells what the press began: an open hand for a held route point, a closed one for
    // a pan.
    QCOMPARE(w->cursor().shape(), grabbed ? Qt::OpenHandCursor : Qt::ClosedHandCursor);
    mouse(*w, QEvent::MouseMove, press + QPoint(20, 30));
    mouse(*w, QEvent::MouseButtonRelease, press + QPoint(20, 30));
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);

    QCOMPARE(moved.count(), grabbed ? 1 : 0);
    // The same gesture either moves the point or pans the map, never both. The single move event
    // gives a single centre change when panning.
    QCOMPARE(centreSpy.count(), grabbed ? 0 : 1);
    if (grabbed) {
        QCOMPARE(moved.at(0).at(0).toInt(), 0);
        const MapRoutePoint stored = w->routeList().at(0);
        QCOMPARE(moved.at(0).at(1).toDouble(), stored.lat);
        QCOMPARE(moved.at(0).at(2).toDouble(), stored.lon);
        // The point goes to the pointer itself and the offset of the press is dropped: pressed at
        // (309, 200) and released at (329, 230), it lies at (329, 230), not (320, 230).
        QVERIFY(distance(w->geoToScreen(stored.lat, stored.lon), QPointF(press + QPoint(20, 30))) < 0.01);
        QCOMPARE(stored.ident, QStringLiteral("A"));
        // The second point shared the same pixel and must stay behind when the first is dragged.
        QCOMPARE(w->routeList().at(1).lat, centre.x());
        QCOMPARE(w->centerLatLon(), centre);
    } else {
        QCOMPARE(w->routeList().at(0).lat, centre.x());
    }
}

void tst_MapWidget::dragThreshold_data()
{
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("dragged");
    // A held point starts to move at |dx| + |dy| of 4 or more. That makes 2 + 2 a drag and 2 + 1 a
    // plain click.
    QTest::newRow("3 px") << QPoint(3, 0) << false;
    QTest::newRow("2+1 px") << QPoint(-2, 1) << false;
    QTest::newRow("4 px") << QPoint(0, 4) << true;
    QTest::newRow("2+2 px") << QPoint(2, -2) << true;
}

void tst_MapWidget::dragThreshold()
{
    QFETCH(QPoint, move);
    QFETCH(bool, dragged);
    const QPointF centre(-33.9, 151.2);
    auto w = makeWidget(MapWidget::Street, centre, 14);
    w->setRoutePoints({{centre.x(), centre.y(), QStringLiteral("YSSY"), QStringLiteral("ORIG")}});
    QSignalSpy moved(w.get(), &MapWidget::routePointMoved);
    mouse(*w, QEvent::MouseButtonPress, kMiddle);
    mouse(*w, QEvent::MouseMove, kMiddle + move);
    // The open hand closes once the threshold is passed, which marks the change from holding to
    // dragging.
    QCOMPARE(w->cursor().shape(), dragged ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    // The stored route already follows the pointer during the move, before the button is released.
    QCOMPARE(w->routeList().at(0).lat != centre.x() || w->routeList().at(0).lon != centre.y(), dragged);
    mouse(*w, QEvent::MouseButtonRelease, kMiddle + move);
    QCOMPARE(moved.count(), dragged ? 1 : 0);
    if (dragged) {
        const MapRoutePoint stored = w->routeList().at(0);
        // The signal's arguments are the point's index, latitude and longitude, and they match
        // what the route now holds.
        QCOMPARE(moved.at(0), QVariantList({0, stored.lat, stored.lon}));
        const QPointF expected = w->screenToGeo(QPointF(kMiddle + move));
        QCOMPARE(stored.lat, expected.x());
        QCOMPARE(stored.lon, expected.y());
    }
    QCOMPARE(w->centerLatLon(), centre);
}

void tst_MapWidget::routeReplacedUnderGrab()
{
    const QPointF centre(10, 10);
    auto w = makeWidget(MapWidget::Light, centre, 9);
    // The first point is about 3600 px away at zoom 9, so the press grabs index 1. That index no
    // longer exists once the one-point route is set.
    w->setRoutePoints({{0, 0, QStringLiteral("A"), QStringLiteral("ORIG")},
                       {centre.x(), centre.y(), QStringLiteral("B"), QStringLiteral("DEST")}});
    QSignalSpy moved(w.get(), &MapWidget::routePointMoved);
    QSignalSpy centreSpy(w.get(), &MapWidget::centerChanged);
    mouse(*w, QEvent::MouseButtonPress, kMiddle);
    // Ten pixels is past the drag threshold, so the point is already being dragged when the route
    // is replaced.
    mouse(*w, QEvent::MouseMove, kMiddle + QPoint(10, 0));
    // The grabbed second point leaves the route: nothing is written or reported, and no pan starts.
    w->setRoutePoints({{1, 1, QStringLiteral("C"), QStringLiteral("ORIG")}});
    mouse(*w, QEvent::MouseMove, kMiddle + QPoint(40, 0));
    mouse(*w, QEvent::MouseButtonRelease, kMiddle + QPoint(40, 0));
    // Zero even though the point had moved before the replacement: moves alone do not report, the
    // release does.
    QCOMPARE(moved.count(), 0);
    QCOMPARE(centreSpy.count(), 0);
    QCOMPARE(w->routeList().size(), 1);
    QCOMPARE(w->routeList().at(0).lat, 1.0);
    QCOMPARE(w->routeList().at(0).lon, 1.0);
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
}

void tst_MapWidget::panFollowsPointer()
{
    const QPointF centre(31.14, 121.81);
    auto w = makeWidget(MapWidget::Street, centre, 13);
    // In the street style inside China this also runs through the datum shift, which screenToGeo()
    // has to undo for geoToScreen() to lead back to the same pixel.
    const QPointF grabbedGeo = w->screenToGeo(QPointF(200, 100));
    QSignalSpy centreSpy(w.get(), &MapWidget::centerChanged);
    mouse(*w, QEvent::MouseButtonPress, QPoint(200, 100));
    mouse(*w, QEvent::MouseMove, QPoint(250, 140));
    mouse(*w, QEvent::MouseMove, QPoint(320, 180));
    // One centre change for each move event; the release below adds none.
    QCOMPARE(centreSpy.count(), 2);
    // The place under the pointer moved with it.
    QVERIFY(distance(w->geoToScreen(grabbedGeo.x(), grabbedGeo.y()), QPointF(320, 180)) < 0.05);
    mouse(*w, QEvent::MouseButtonRelease, QPoint(320, 180));
    QCOMPARE(centreSpy.count(), 2);
    // A right press does not start a pan.
    mouse(*w, QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton);
    // The helper reports the left button as held during a move, whatever was pressed before. The
    // widget must therefore go by the press it saw, not by the buttons of the move event.
    mouse(*w, QEvent::MouseMove, QPoint(300, 300));
    QCOMPARE(centreSpy.count(), 2);
}

void tst_MapWidget::panPastTheDateLine_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("dx");
    // At zoom 4 the world is 4096 px wide, so 400 px are about 35 degrees and the centre ends near
    // 215. Dragging to the left moves the centre east.
    QTest::newRow("east past 180") << 1 << 179.9 << -400;
    QTest::newRow("west past -180") << 2 << -179.9 << 400;
}

// The centre is neither wrapped nor clamped; beyond the world only the background shows.
void tst_MapWidget::panPastTheDateLine()
{
    QFETCH(int, style);
    QFETCH(double, lon);
    QFETCH(int, dx);
    auto w = makeWidget(MapWidget::MapStyle(style), QPointF(0, lon), 4);
    mouse(*w, QEvent::MouseButtonPress, kMiddle);
    // Four moves of 100 px each, ending outside the widget, as can happen while a button is held.
    for (int step = 1; step <= 4; ++step)
        mouse(*w, QEvent::MouseMove, kMiddle + QPoint(dx * step / 4, 0));
    mouse(*w, QEvent::MouseButtonRelease, kMiddle + QPoint(dx, 0));
    QVERIFY(std::fabs(w->centerLatLon().y()) > 180.0);
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    w->getVisibleTileRange(minX, minY, maxX, maxY);
    QVERIFY(minX >= 0 && maxX <= 15 && minY >= 0 && maxY <= 15);
    const QImage image = render(*w);
    // Samples the edge on the side the pan ran to, 40 px below the row on which the crosshair
    // lies.
    const QPoint beyond(dx < 0 ? kWidth - 3 : 3, kHeight / 2 + 40);
    QCOMPARE(image.pixelColor(beyond), style == 1 ? QColor(235, 240, 248) : QColor(Qt::white));
}

void tst_MapWidget::tilesAcrossTheAntimeridian_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("centreLon");
    QTest::newRow("street, centre east of it") << 2 << 179.9;
    QTest::newRow("street, centre west of it") << 2 << -179.9;
    // 539.9 is 179.9 plus one full turn, and -540.1 in the next row is 179.9 minus two. Both must
    // show the same picture as the first row.
    QTest::newRow("satellite, centre panned a world on") << 3 << 539.9;
    QTest::newRow("street, centre panned a world back") << 2 << -540.1;
}

// The tiles lie where the items do: each world's column at its copy nearest the centre, so a view
// across the antimeridian shows the tiles of both its sides, once each.
void tst_MapWidget::tilesAcrossTheAntimeridian()
{
    QFETCH(int, style);
    QFETCH(double, centreLon);
    constexpr int zoom = 7;
    // 128 columns make a world 32768 px wide, far more than the view, so a column can appear in it
    // once at most.
    constexpr int n = 1 << zoom;
    auto w = makeWidget(MapWidget::MapStyle(style), QPointF(1.0, centreLon), zoom);
    const QColor eastEnd(200, 0, 0);
    const QColor westEnd(0, 0, 200);
    const QColor elsewhere(0, 160, 0);
    for (int x = 0; x < n; ++x) {
        // The row from the equator to 2.8 degrees north, where the centre lies.
        const QString path = w->tiles()->tileCachePath(x, n / 2 - 1, zoom);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The file is closed at the end of each pass, so the whole row is complete on disk before
        // the render.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TileServers::png(x == n - 1 ? eastEnd : x == 0 ? westEnd : elsewhere));
    }

    const QImage image = render(*w);
    const double perDegree = 256.0 * n / 360;
    // std::remainder() picks the copy nearest the centre, with a difference between -180 and 180.
    // For centre 179.9 and longitude -179 the raw -358.9 becomes 1.1, which at about 91 px per
    // degree gives x = 400.
    const auto screenX = [&](double lon) { return int(std::lround(kWidth * 0.5 + std::remainder(lon - centreLon, 360.0) * perDegree)); };
    // Ties the formula to the widget's own projection first, so the pixels below test where the
    // tiles lie relative to items.
    QCOMPARE(w->geoToScreen(1.0, -179.0).x(), kWidth * 0.5 + std::remainder(-179.0 - centreLon, 360.0) * perDegree);
    QCOMPARE(image.pixelColor(screenX(179.0), kMiddle.y()), eastEnd);
    QCOMPARE(image.pixelColor(screenX(-179.0), kMiddle.y()), westEnd);
    // A column is 2.8125 degrees wide, so the last one starts at 177.19. Longitude 177 falls in
    // the column before it, and -177 in the second one.
    QCOMPARE(image.pixelColor(screenX(177.0), kMiddle.y()), elsewhere);
    QCOMPARE(image.pixelColor(screenX(-177.0), kMiddle.y()), elsewhere);
    // Above the row put on disk only the background shows.
    QCOMPARE(image.pixelColor(screenX(-179.0), 3), QColor(Qt::white));
}

void tst_MapWidget::onlineAreaOncePerPan_data()
{
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<int>("requests");
    QTest::newRow("pan to 6 px") << QList<QPoint>{{3, 0}, {6, 0}} << 1;
    QTest::newRow("long pan") << QList<QPoint>{{10, 10}, {60, 40}, {120, 80}, {130, 90}} << 1;
    // The limit between click and pan is again |dx| + |dy|: 3 + 2 = 5 is a click, 6 is a pan.
    QTest::newRow("click at 5 px") << QList<QPoint>{{2, 0}, {3, 2}} << 0;
    // What counts is the offset at the release, not the farthest one reached on the way.
    QTest::newRow("pan back within 5 px is a click") << QList<QPoint>{{50, 0}, {100, 0}, {4, 0}} << 0;
}

void tst_MapWidget::onlineAreaOncePerPan()
{
    QFETCH(QList<QPoint>, path);
    QFETCH(int, requests);
    const QByteArray queryPath = OnlineFixture::apiPath + "query";
    LocalHttpServer service;
    OnlineFixture::answerVersion(service);
    // An empty JSON object is enough of an answer for the provider to report a change, which the
    // test waits for below.
    service.setReply(queryPath, "{}");
    QTemporaryDir cache;
    NavDataProvider nav;
    nav.initializeOnline(service.baseAddress(), cache.path(), QStringLiteral("tok"));
    auto* online = dynamic_cast<OnlineNavDataProvider*>(nav.activeProvider());
    QVERIFY(online);
    online->setDebounceInterval(20);
    // The provider's one own timer is its debounce; while it runs an area request is on its way.
    const auto debouncing = [online] {
        // Direct children only, so that timers deeper in the object tree are not mistaken for the
        // debounce.
        for (QTimer* t : online->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (t->isActive())
                return true;
        }
        return false;
    };

    auto w = makeWidget(MapWidget::Light, QPointF(45, 7), 8);
    QSignalSpy changed(&nav, &NavDataProvider::dataChanged);
    w->setNavData(&nav);
    // Attaching the provider causes a first request of its own. It has to be finished before the
    // pan, or its debounce would be taken for one started by the mouse.
    QTRY_COMPARE(service.requestsTo(queryPath).size(), 1);
    QTRY_VERIFY(!changed.isEmpty());
    QVERIFY(!debouncing());

    const QPoint start(300, 200);
    mouse(*w, QEvent::MouseButtonPress, start);
    for (const QPoint& step : path) {
        mouse(*w, QEvent::MouseMove, start + step);
        QVERIFY(!debouncing()); // never during the pan's moves
    }
    mouse(*w, QEvent::MouseButtonRelease, start + path.last());
    // No event loop has run since the press, so a debounce started by the release cannot have
    // fired yet and still shows as active.
    QCOMPARE(debouncing(), requests > 0);
    QTRY_VERIFY(!debouncing());
    // The 1 is the request made when the provider was attached.
    QTRY_COMPARE(service.requestsTo(queryPath).size(), 1 + requests);

    if (requests) {
        // The view widened by one degree on every side, at the current zoom.
        const auto items = service.requestsTo(queryPath).last().queryItems();
        QMap<QString, QString> q;
        for (const auto& item : items)
            q.insert(item.first, item.second);
        // Latitude falls down the screen, so the two corners are put in order with min and max
        // rather than by their names.
        const QPointF a = w->screenToGeo(QPointF(0, 0));
        const QPointF b = w->screenToGeo(QPointF(kWidth, kHeight));
        QCOMPARE(q.value("minLat"), QString::number(std::min(a.x(), b.x()) - 1, 'f', 6));
        QCOMPARE(q.value("maxLon"), QString::number(std::max(a.y(), b.y()) + 1, 'f', 6));
        QCOMPARE(q.value("zoom"), QStringLiteral("8"));
    }

    // Offline nothing is asked.
    nav.initializeOffline();
    w->setNavData(&nav);
    w->setZoom(9);
    mouse(*w, QEvent::MouseButtonPress, start);
    mouse(*w, QEvent::MouseMove, start + QPoint(50, 50));
    mouse(*w, QEvent::MouseButtonRelease, start + QPoint(50, 50));
    QCOMPARE(service.requestsTo(queryPath).size(), 1 + requests);
}

void tst_MapWidget::paintContext()
{
    auto w = makeWidget(MapWidget::Dark, QPointF(45, 7), 8);
    for (bool hit : {false, true}) {
        const PaintContext ctx = w->buildPaintContext(hit);
        QCOMPARE(ctx.hitTest, hit);
        QVERIFY(ctx.dark);
        QCOMPARE(ctx.zoom, 8);
        QCOMPARE(ctx.center, QPointF(45, 7));
        QVERIFY(ctx.navData == nullptr);
        const QPointF a = w->screenToGeo(QPointF(0, 0));
        const QPointF b = w->screenToGeo(QPointF(kWidth, kHeight));
        // The bounds hold longitude in x and latitude in y, so left is the western edge and top
        // the southern one, each widened by half a degree.
        QCOMPARE(ctx.geoBounds.left(), b.y() < a.y() ? b.y() - 0.5 : a.y() - 0.5);
        QCOMPARE(ctx.geoBounds.top(), std::min(a.x(), b.x()) - 0.5);
        // QRectF stores a size instead of its right and bottom edges, so these come from a sum and
        // are compared with a tolerance.
        QVERIFY(std::fabs(ctx.geoBounds.bottom() - (std::max(a.x(), b.x()) + 0.5)) < 1e-9);
        QVERIFY(std::fabs(ctx.geoBounds.right() - (std::max(a.y(), b.y()) + 0.5)) < 1e-9);
        QVERIFY(ctx.geoToScreen);
        QCOMPARE(ctx.geoToScreen(46.0, 8.0), w->geoToScreen(46.0, 8.0));
    }
    w->setMapStyle(MapWidget::Street);
    QVERIFY(!w->buildPaintContext(false).dark);
}

// Pilots and agents round the view's edges, just inside and just outside the margin within which
// each is drawn, and beyond the latitude the projection clamps to: exactly those whose pixel lies
// within the margin (30 px for pilots, 50 for agents) are drawn, whatever the style's datum.
void tst_MapWidget::trafficNearTheViewDrawn_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<int>("zoom");
    QTest::newRow("dark, Europe") << int(MapWidget::Dark) << QPointF(50.0, 10.0) << 9;
    QTest::newRow("street, Shanghai (shifted datum)") << int(MapWidget::Street) << QPointF(31.2, 121.5) << 11;
    QTest::newRow("satellite, zoomed out") << int(MapWidget::Satellite) << QPointF(35.0, 110.0) << 4;
    QTest::newRow("dark, near the clamped latitude") << int(MapWidget::Dark) << QPointF(84.5, 20.0) << 5;
}

void tst_MapWidget::trafficNearTheViewDrawn()
{
    QFETCH(int, style);
    QFETCH(QPointF, centre);
    QFETCH(int, zoom);
    auto w = makeWidget(MapWidget::MapStyle(style), centre, zoom);
    // Switching the tiles off leaves the style's datum in force, so the shifted rows still test
    // shifted positions.
    w->setLayerVisible(QStringLiteral("tiles"), false);
    // The values straddle both margins by one pixel on either side: -31 and -29 around 30, -51 and
    // -49 around 50, and likewise past the right and bottom edges.
    const QList<double> xs{-80, -51, -49, -31, -29, 0, kWidth / 2.0, kWidth + 29, kWidth + 31, kWidth + 49,
                           kWidth + 51, kWidth + 80};
    const QList<double> ys{-80, -51, -49, -31, -29, 0, kHeight / 2.0, kHeight + 29, kHeight + 31, kHeight + 49,
                           kHeight + 51, kHeight + 80};
    QList<OnlineAircraft> pilots;
    QList<RemoteAircraftDisplay> agents;
    QList<QPointF> places;
    for (double x : xs) {
        for (double y : ys)
            places << w->screenToGeo(QPointF(x, y));
    }
    places << QPointF(89.9, centre.y()) << QPointF(-89.9, centre.y()) << QPointF(centre.x(), centre.y() + 170);
    QStringList expected;
    // Pilots' labels go one per 60 x 22 px cell of the screen, the first pilot of a cell keeping it.
    QSet<QPair<int, int>> labelledCells;
    for (int i = 0; i < places.size(); ++i) {
        const QPointF geo = places.at(i);
        const QString pilot = QStringLiteral("P%1").arg(i);
        const QString agent = QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0'));
        pilots << OnlineAircraft{geo.x(), geo.y(), 30000, 90, 400, pilot, QStringLiteral("A320")};
        RemoteAircraftDisplay target;
        target.agentId = agent;
        target.callsign = agent;
        target.lat = geo.x();
        target.lon = geo.y();
        agents << target;
        // The expectation uses the pixel the place projects back to, not the x and y it was made
        // from. The two can differ where the latitude is clamped.
        const QPointF p = w->geoToScreen(geo.x(), geo.y());
        for (double margin : {30.0, 50.0}) {
            if (p.x() < -margin || p.x() > kWidth + margin || p.y() < -margin || p.y() > kHeight + margin)
                continue;
            if (margin == 50.0) {
                expected << agent;
                continue;
            }
            // floor() rather than truncation keeps the cells left of and above the view apart: x =
            // -29 belongs to cell -1, while a cast alone would put it in cell 0 with x = 29.
            const QPair<int, int> cell(int(std::floor(p.x() / 60)), int(std::floor(p.y() / 22)));
            // The loop visits pilots in the order they are handed to the widget, so the same pilot
            // comes first in a cell here and there.
            if (!labelledCells.contains(cell)) {
                labelledCells.insert(cell);
                expected << pilot;
            }
        }
    }
    w->setOnlineAircraft(pilots);
    w->setRemoteAircraft(agents);
    QStringList drawn;
    for (const PaintedText& text : paintedTexts(w.get())) {
        // Other text the widget paints is left out; the pilots' and agents' labels are told by
        // their first letter.
        if (text.text.startsWith(QLatin1Char('P')) || text.text.startsWith(QLatin1Char('R')))
            drawn << text.text;
    }
    // The list above alternates pilots and agents by place, which need not be the order of
    // painting, so both lists are sorted.
    expected.sort();
    drawn.sort();
    // Guards against a nearly empty expectation, with which the comparison would pass without
    // proving much.
    QVERIFY(expected.size() > 20);
    QCOMPARE(drawn, expected);
}

// The class is declared in a source file, so the moc output included below has to be compiled
// together with it.
QTEST_MAIN(tst_MapWidget)
#include "tst_mapwidget.moc"
