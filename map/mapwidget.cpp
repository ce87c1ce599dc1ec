/*
 * Shows the map and converts between geographic positions and widget pixels. The setters store
 * their value and call update(), and the next paintEvent draws from what is stored. Background,
 * tiles and the leading overlay painters form the still layers, whose kept image must be dropped
 * through stillLayersChanged() when their content changes; route, aircraft and tracks are drawn
 * afresh on top. Items and tiles are both placed relative to centerPixel(), which is why they line
 * up. Points hold latitude in x and longitude in y, in WGS-84 until they are projected.
 */
#include "map/mapwidget.h"

#include "map/gcj02.h"
#include "map/labelspace.h"
#include "map/mercatorprojection.h"
#include "map/overlaycaches.h"
#include "map/stilllayercache.h"
#include "map/tiledownloader.h"
#include "instructor/sectormanager.h"
#include "map/airportdiagrampainter.h"
#include "map/airportpainter.h"
#include "map/airspacepainter.h"
#include "map/navaidpainter.h"
#include "map/navinfopopup.h"
#include "map/navoverlaymanager.h"
#include "map/runwaypainter.h"
#include "map/waypointpainter.h"
#include "navdata/navdataprovider.h"

#include <QPainter>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include <cmath>

namespace {

// The layer keys entered at construction, in this order; a key never set counts as visible too.
const char* const kLayerKeys[] = {"airports", "navaids", "aircraft", "compass", "scale", "tiles", "route",
                                  "online", "waypoints", "runways", "airways_high", "airways_low", "airspaces",
                                  "airport_diagram"};

// The tile styles, Street and Satellite, take the default white, which shows wherever a tile has
// not arrived yet.
QColor backgroundOf(MapWidget::MapStyle style)
{
    switch (style) {
    case MapWidget::Dark:
        return QColor(20, 30, 48);
    case MapWidget::Light:
        return QColor(235, 240, 248);
    default:
        return QColor(Qt::white);
    }
}

// Floors a tile index held as a double and bounds it before it becomes an int, so a centre far
// beyond the world never overflows the conversion.
int boundedFloor(double value, int low, int high)
{
    // Flooring matters below zero, where a plain cast rounds towards zero: with bounds -2 and 9,
    // -0.2 gives -1, 4.7 gives 4 and 1e12 gives 9.
    return int(qBound(double(low), std::floor(value), double(high)));
}

} // namespace

MapWidget::MapWidget(QWidget* parent)
    : QWidget(parent)
{
    tileDownloader = new TileDownloader(this);
    overlayManager = std::make_unique<NavOverlayManager>();
    overlayCaches = std::make_unique<OverlayCaches>();
    stillLayers = std::make_unique<StillLayerCache>();
    // The order counts: painters run by index range, and the leading ones that stillPainters()
    // counts go into the still layers, beneath all the later ones.
    overlayManager->addPainter(new AirportPainter);
    overlayManager->addPainter(new RunwayPainter);
    overlayManager->addPainter(new NavaidPainter);
    overlayManager->addPainter(new WaypointPainter);
    overlayManager->addPainter(new AirwayPainter(QStringLiteral("HIGH")));
    overlayManager->addPainter(new AirwayPainter(QStringLiteral("LOW")));
    overlayManager->addPainter(new AirspacePainter);
    overlayManager->addPainter(new AirportDiagramPainter);
    setAttribute(Qt::WA_MouseTracking);
    setMinimumSize(400, 300);
    for (const char* key : kLayerKeys)
        layerVisibility.insert(QString::fromLatin1(key), true);
    // The kept image was made without the new tile, so update() alone would show the old picture
    // again.
    connect(tileDownloader, &TileDownloader::tileReady, this, [this] {
        stillLayersChanged();
        update();
    });
    infoPopup = new NavInfoPopup(this);
    // Qt shows a child widget together with its parent unless it was hidden explicitly.
    infoPopup->hide();
    // Escape reaches the map once it was clicked.
    setFocusPolicy(Qt::ClickFocus);
    // Listening to the map's own signals lets the card follow each setCenter and setZoom, whoever
    // calls them.
    connect(this, &MapWidget::centerChanged, this, &MapWidget::followInfoCard);
    connect(this, &MapWidget::zoomChanged, this, &MapWidget::followInfoCard);
}

// The search calls this before it centres on a result; otherwise followInfoCard would keep the
// card open whenever its place stayed in view.
void MapWidget::closeInfoCard()
{
    infoPopup->dismiss();
}

// Keeps the card beside the place it describes after the view has moved, and dismisses it once
// that place leaves the widget.
void MapWidget::followInfoCard()
{
    // isHidden() rather than !isVisible(): the latter is also true while the whole map page is out
    // of sight, and an open card must still be followed then.
    if (infoPopup->isHidden())
        return;
    const QPointF place = infoPopup->place();
    const QPointF pixel = geoToScreen(place.x(), place.y());
    // The finite test comes first because NaN fails every comparison and could slip through the
    // rectangle test, and toPoint() needs a finite value.
    if (!std::isfinite(pixel.x()) || !std::isfinite(pixel.y()) || !QRectF(rect()).contains(pixel)) {
        infoPopup->dismiss();
        return;
    }
    infoPopup->placeNear(pixel.toPoint());
}

// Escape is consumed just while a card is open; otherwise the base class leaves it unaccepted, so
// a parent widget can still act on it.
void MapWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !infoPopup->isHidden()) {
        infoPopup->dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// requires.
MapWidget::~MapWidget() = default;

// A point that is not finite changes nothing and emits nothing. A finite one is kept as given,
// without wrapping the longitude; drawTiles and geoToScreen do the wrapping. The signal comes
// last, so its slots already convert with the new centre.
void MapWidget::setCenter(const QPointF& latLon)
{
    if (!std::isfinite(latLon.x()) || !std::isfinite(latLon.y()))
        return;
    center = latLon;
    requestOnlineBbox();
    update();
    Q_EMIT centerChanged(center);
}

// The signal carries the bounded level, not the requested one, and is emitted even when the level
// stays the same, so a slot that sets the zoom again needs its own stop condition.
void MapWidget::setZoom(int level)
{
    zoom = qBound(minZoom, level, maxZoom);
    requestOnlineBbox();
    update();
    Q_EMIT zoomChanged(zoom);
}

void MapWidget::setMapStyle(MapStyle style)
{
    mapStyle = style;
    // The style decides about the tiles and overwrites an earlier setLayerVisible("tiles", ...).
    layerVisibility.insert(QStringLiteral("tiles"), style == Street || style == Satellite);
    tileDownloader->setMapType(style == Satellite ? TileDownloader::Satellite : TileDownloader::Street);
    stillLayersChanged();
    update();
}

// Visibility is stored twice: the widget's own map serves what paintEvent draws itself, the
// overlay manager's copy serves its painters. Both must be set together.
void MapWidget::setLayerVisible(const QString& key, bool visible)
{
    layerVisibility.insert(key, visible);
    overlayManager->setLayerVisible(key, visible);
    stillLayersChanged();
    update();
}

void MapWidget::setNavData(NavDataProvider* provider)
{
    // Dropping the old connections first also covers the same provider being set again, which
    // would otherwise run the handlers twice per change.
    if (navData)
        disconnect(navData, nullptr, this, nullptr);
    navData = provider;
    // Offline too: a database that finished loading announces itself this way, and the map must
    // show it without waiting for the user to move the view.
    if (provider) {
        const auto changed = [this] {
            stillLayersChanged();
            update();
        };
        connect(provider, &NavDataProvider::dataChanged, this, changed);
        connect(provider, &NavDataProvider::runwaysReady, this, changed);
        connect(provider, &NavDataProvider::airportDiagramReady, this, changed);
    }
    if (provider && !provider->isOffline())
        requestOnlineBbox();
    stillLayersChanged();
    update();
}

// Call it once per manager: a call adds a painter and connections and removes none. The painter
// lands after those from the constructor. A null manager is ignored.
void MapWidget::setSectorManager(SectorManager* manager)
{
    if (!overlayManager || !manager)
        return;
    auto* painter = new SectorPainter;
    painter->setSectorManager(manager);
    overlayManager->addPainter(painter);
    const auto changed = [this] {
        stillLayersChanged();
        update();
    };
    connect(manager, &SectorManager::sectorsChanged, this, changed);
    // The kept image may still show the sectors of a manager that is gone.
    connect(manager, &QObject::destroyed, this, changed);
    stillLayersChanged();
    update();
}

NavDataProvider* MapWidget::navDataProvider() const
{
    return navData.data();
}

void MapWidget::requestOnlineBbox()
{
    if (!navData || navData->isOffline())
        return;
    const QPointF a = screenToGeo(QPointF(0, 0));
    const QPointF b = screenToGeo(QPointF(width(), height()));
    navData->requestBbox(std::min(a.x(), b.x()) - 1.0, std::min(a.y(), b.y()) - 1.0,
                         std::max(a.x(), b.x()) + 1.0, std::max(a.y(), b.y()) + 1.0, zoom);
}

void MapWidget::setAircraftPosition(double lat, double lon, double heading)
{
    hasAircraft = true;
    aircraftLat = lat;
    aircraftLon = lon;
    aircraftHeading = heading;
    update();
}

// The local track goes with the aircraft; trackPoints are separate and stay until clearTrack().
void MapWidget::clearAircraftPosition()
{
    hasAircraft = false;
    localTrack.clear();
    update();
}

void MapWidget::setRoutePoints(const QList<MapRoutePoint>& points)
{
    routePoints = points;
    update();
}

void MapWidget::clearRoute()
{
    routePoints.clear();
    update();
}

void MapWidget::setOnlineAircraft(const QList<OnlineAircraft>& aircraft)
{
    onlineAircraft = aircraft;
    // Needed with every change of the list, or drawing could go on using what was cached for the
    // previous one.
    overlayCaches->onlinePilotsStale = true;
    update();
}

void MapWidget::clearOnlineAircraft()
{
    onlineAircraft.clear();
    overlayCaches->onlinePilotsStale = true;
    update();
}

void MapWidget::setTrackPoints(const QList<QPointF>& points)
{
    trackPoints = points;
    update();
}

void MapWidget::clearTrack()
{
    trackPoints.clear();
    update();
}

// Street and Satellite tiles are drawn in the GCJ-02 datum, so positions must be shifted to match
// them; the other styles stay in WGS-84.
bool MapWidget::usesChinaOffset() const
{
    return mapStyle == Street || mapStyle == Satellite;
}

// Applied just before projecting; fromMapDatum undoes it after a pixel has been turned back into a
// position. A position must pass through once, or it is shifted twice.
QPointF MapWidget::toMapDatum(double lat, double lon) const
{
    if (!usesChinaOffset())
        return QPointF(lat, lon);
    double gLat = lat;
    double gLon = lon;
    Gcj02::wgs84ToGcj02(lat, lon, gLat, gLon);
    return QPointF(gLat, gLon);
}

QPointF MapWidget::fromMapDatum(const QPointF& latLon) const
{
    if (!usesChinaOffset())
        return latLon;
    double wLat = latLon.x();
    double wLon = latLon.y();
    Gcj02::gcj02ToWgs84(latLon.x(), latLon.y(), wLat, wLon);
    return QPointF(wLat, wLon);
}

// geoToScreen needs this for each point it converts, so the projected centre is remembered until
// centre, zoom or style changes. The style belongs to the key because it selects the datum.
QPointF MapWidget::centerPixel() const
{
    CentrePixel& memo = centrePixelMemo;
    // QPointF's own == tolerates small differences and could keep the old pixel after a tiny pan.
    const bool same = memo.centre.x() == center.x() && memo.centre.y() == center.y(); // exact, not fuzzy
    if (!same || memo.zoom != zoom || memo.style != mapStyle) {
        memo.pixel = MercatorProjection::latLonToPixel(toMapDatum(center.x(), center.y()), zoom);
        memo.centre = center;
        memo.zoom = zoom;
        memo.style = mapStyle;
    }
    return memo.pixel;
}

// A position is drawn where the world's copy nearest the centre puts it, so a view across the
// antimeridian shows both sides of it: 179.5°W lies just east of 179.5°E, not a world away.
QPointF MapWidget::geoToScreen(double lat, double lon) const
{
    const QPointF c = centerPixel();
    const QPointF p = MercatorProjection::latLonToPixel(toMapDatum(lat, lon), zoom);
    const double world = MercatorProjection::mapSize(zoom);
    double dx = p.x() - c.x();
    // At zoom 2 the world is 1024 pixels wide: with the centre at 179.5°E, 179.5°W starts about
    // 1021 pixels to the left and folds to about 3 pixels to the right.
    if (dx > world * 0.5 || dx < -world * 0.5)
        dx = std::remainder(dx, world);
    return QPointF(width() * 0.5 + dx, height() * 0.5 + p.y() - c.y());
}

// The steps of geoToScreen in reverse, except that nothing is folded: p may lie outside the
// world's first copy.
QPointF MapWidget::screenToGeo(const QPointF& pixel) const
{
    const QPointF c = centerPixel();
    const QPointF p(pixel.x() - width() * 0.5 + c.x(), pixel.y() - height() * 0.5 + c.y());
    return fromMapDatum(MercatorProjection::pixelToLatLon(p, zoom));
}

// Taken from the corner pixels in the drawing's own datum, the range matches where the tiles are
// placed, with one tile of margin on every side.
void MapWidget::getVisibleTileRange(int& minX, int& minY, int& maxX, int& maxY) const
{
    const int n = 1 << zoom;
    const QPointF c = centerPixel();
    const QPointF topLeft(c.x() - width() * 0.5, c.y() - height() * 0.5);
    const QPointF bottomRight(c.x() + width() * 0.5, c.y() + height() * 0.5);
    // At zoom 3, a centre at x = 1024 in an 800 pixel wide view gives columns 1 to 6. The bounds
    // -2 and n + 1 let a view wholly outside the world end with min above max, so a loop over the
    // range does nothing.
    minX = std::max(0, boundedFloor(topLeft.x() / 256.0, -2, n + 1) - 1);
    minY = std::max(0, boundedFloor(topLeft.y() / 256.0, -2, n + 1) - 1);
    maxX = std::min(n - 1, boundedFloor(bottomRight.x() / 256.0, -2, n + 1) + 1);
    maxY = std::min(n - 1, boundedFloor(bottomRight.y() / 256.0, -2, n + 1) + 1);
}

PaintContext MapWidget::buildPaintContext(bool hitTest, double margin) const
{
    PaintContext ctx;
    ctx.navData = navData.data();
    ctx.center = center;
    ctx.zoom = zoom;
    ctx.geoBounds = geoBoundsAround(QRectF(rect()), margin);
    ctx.dark = mapStyle == Dark;
    ctx.hitTest = hitTest;
    ctx.hiddenLayers = overlayManager->hiddenLayers();
    const MapWidget* self = this;
    // The function refers to this widget and reads its current view, so a context must not outlive
    // the widget or be kept across a move.
    ctx.geoToScreen = [self](double lat, double lon) { return self->geoToScreen(lat, lon); };
    return ctx;
}

// Here x is longitude and y latitude, the reverse of the points, and top() is the southern edge.
// Corners (31.5, 121) and (31, 122) with margin 0.5 give x 120.5, y 30.5, width 2, height 1.5.
QRectF MapWidget::geoBoundsAround(const QRectF& area, double margin) const
{
    const QPointF a = screenToGeo(area.topLeft());
    const QPointF b = screenToGeo(area.bottomRight());
    const double x = std::min(a.y(), b.y()) - margin;
    const double y = std::min(a.x(), b.x()) - margin;
    return QRectF(x, y, std::max(a.y(), b.y()) + margin - x, std::max(a.x(), b.x()) + margin - y);
}

// Paints from bottom to top. The still layers come first because they fill the whole background.
void MapWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    PaintContext ctx;
    LabelSpace labels;
    int still = 0;
    if (navData) {
        ctx = buildPaintContext(false);
        if (LabelSpace::siftsAt(zoom))
            ctx.labels = &labels;
        still = overlayManager->stillPainters(ctx);
    }
    // The labels of the still layers stand in the kept image; only those painters place labels.
    drawStillLayers(painter, ctx, still);
    // Continues at the index where the still layers stopped, so no painter runs twice in one
    // paint.
    if (navData)
        overlayManager->paint(painter, ctx, still, int(overlayManager->painterList().size()));
    if (isLayerVisible(QStringLiteral("route")) && !routePoints.isEmpty())
        drawRoute(painter);
    if (isLayerVisible(QStringLiteral("online")) && !onlineAircraft.isEmpty())
        drawOnlineAircraft(painter);
    const bool remote = isLayerVisible(QStringLiteral("remote"));
    if (remote && showRangeRing)
        drawRangeRing(painter);
    if (remote && !remoteAircraft.isEmpty())
        drawRemoteAircraft(painter);
    if (isLayerVisible(QStringLiteral("aircraft")) && hasAircraft)
        drawAircraft(painter);
    if (!trackPoints.isEmpty())
        drawTrack(painter);
    drawCrosshair(painter);
    if (isLayerVisible(QStringLiteral("compass")))
        drawCompass(painter);
    if (isLayerVisible(QStringLiteral("scale")))
        drawScaleBar(painter);
}

QColor MapWidget::backgroundColour() const
{
    return backgroundOf(mapStyle);
}

// Whatever is drawn here ends up in the kept image, so a change to it has to be announced with
// stillLayersChanged().
void MapWidget::drawStillLayersDirectly(QPainter& painter, const PaintContext& ctx, int still)
{
    painter.fillRect(rect(), backgroundOf(mapStyle));
    if (isLayerVisible(QStringLiteral("tiles")))
        drawTiles(painter);
    if (navData)
        overlayManager->paint(painter, ctx, 0, still);
}

void MapWidget::drawTiles(QPainter& painter)
{
    int minX = 0; // the columns are taken below, wrapped
    int minY = 0;
    int maxX = -1;
    int maxY = -1;
    getVisibleTileRange(minX, minY, maxX, maxY);
    const int n = 1 << zoom;
    const double world = 256.0 * n;
    const QPointF c = centerPixel();
    // The columns wrap as the items do (geoToScreen): each of the world's columns is drawn once,
    // at its copy nearest the centre, so a view across the antimeridian shows both sides of it.
    // The centre is first brought into the world's first copy, which keeps the column numbers
    // small however far the pan has gone.
    const double cx = qBound(0.0, c.x() - world * std::floor(c.x() / world), world);
    // The first column whose middle lies no more than half a world left of the centre. At zoom 2
    // with cx = 1000 this is 2, so columns 2 to 5 stand for the world's 2, 3, 0 and 1.
    const int nearestFirst = int(std::ceil((cx - world * 0.5 - 128.0) / 256.0));
    // One spare column on each side, cut to the n columns from nearestFirst, so a view wider than
    // the world does not repeat a tile.
    const int firstColumn = std::max(nearestFirst, int(std::floor((cx - width() * 0.5) / 256.0)) - 1);
    const int lastColumn = std::min(nearestFirst + n - 1, int(std::floor((cx + width() * 0.5) / 256.0)) + 1);
    // A tile shown at its own size is placed on whole pixels, half a pixel at most from its exact
    // place and every tile shifted alike: the raster engine then copies it instead of
    // resampling it through the smooth transform.
    const QPointF origin(width() * 0.5 - cx, height() * 0.5 - c.y());
    // Unlike x, the vertical origin is not wrapped, so it is bounded before it becomes an int.
    const QPoint whole(int(std::lround(origin.x())), int(std::lround(qBound(-1.0e9, origin.y(), 1.0e9))));
    // The kept still layers are drawn shifted by whole pixels (their margin): a copy as well.
    const QTransform& placed = painter.worldTransform();
    const bool plain = placed.type() <= QTransform::TxTranslate && placed.dx() == std::floor(placed.dx())
        && placed.dy() == std::floor(placed.dy());
    for (int column = firstColumn; column <= lastColumn; ++column) {
        // The remainder keeps the sign in C++: with n = 4, column -1 gives -1, and adding n makes
        // it 3.
        const int x = ((column % n) + n) % n;
        for (int y = minY; y <= maxY; ++y) {
            if (y < 0 || y >= n)
                continue;
            const QPixmap tile = tileDownloader->getTile(x, y, zoom);
            if (tile.isNull())
                continue;
            if (plain && tile.size() == QSize(256, 256) && tile.devicePixelRatio() == 1.0) {
                painter.drawPixmap(QPoint(whole.x() + column * 256, whole.y() + y * 256), tile);
                continue;
            }
            // Tiles of another size or pixel ratio are scaled into their 256 pixel square, at the
            // exact fractional place.
            const QRectF target(origin.x() + column * 256.0, origin.y() + y * 256.0, 256, 256);
            painter.drawPixmap(target, tile, QRectF(tile.rect()));
        }
    }
}

void MapWidget::drawCrosshair(QPainter& painter)
{
    painter.setPen(QPen(QColor(255, 255, 255, 50), 1, Qt::SolidLine));
    const int cx = width() / 2;
    const int cy = height() / 2;
    painter.drawLine(cx - 10, cy, cx + 10, cy);
    painter.drawLine(cx, cy - 10, cx, cy + 10);
}

void MapWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize emits neither centerChanged nor zoomChanged, yet moves every place on screen: 100
    // pixels more width shifts the card's place by 50.
    followInfoCard();
    update();
}
