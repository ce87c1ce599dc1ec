// Pointer gestures of the map: pan, wheel zoom and route-point dragging.
#include "map/mapwidget.h"

#include "map/mercatorprojection.h"
#include "map/navhittest.h"
#include "map/navinfopopup.h"
#include "map/navoverlaymanager.h"
#include "navdata/navdataprovider.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// Grab radius, drag threshold and click tolerance, all Manhattan distances in pixels.
constexpr int kGrabBelow = 10;
// Distance from the press that a grabbed route point tolerates: 2 px across and 1 down leaves it
// in place, 2 and 2 starts the drag.
constexpr int kDragBeyond = 3;
// Compares press and release only, so a pan that ends within 5 px of its start still counts as a
// click.
constexpr int kClickWithin = 5;
// Pick radius of a click, in pixels.
constexpr double kPickRadius = 20.0;

int manhattan(const QPoint& a, const QPoint& b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

} // namespace

// Decides the gesture for the moves and the release that follow: a visible route point near the
// pointer is grabbed, otherwise the map pans. Points are tried in route order and the first in
// reach wins, even if a later one is nearer.
void MapWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (isLayerVisible(QStringLiteral("route"))) {
        for (int i = 0; i < routePoints.size(); ++i) {
            const QPointF p = geoToScreen(routePoints.at(i).lat, routePoints.at(i).lon);
            if (std::abs(p.x() - pos.x()) + std::abs(p.y() - pos.y()) < kGrabBelow) {
                dragPointIndex = i;
                dragMoved = false;
                pressPos = pos;
                setCursor(Qt::OpenHandCursor);
                return;
            }
        }
    }
    dragPointIndex = -1;
    panning = true;
    lastMousePos = pos;
    pressPos = pos;
    setCursor(Qt::ClosedHandCursor);
}

void MapWidget::endPointGrab()
{
    dragPointIndex = -1;
    dragMoved = false;
    setCursor(Qt::ArrowCursor);
}

void MapWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (dragPointIndex >= 0) {
        // The route was replaced under the grab: the point is gone, so the gesture ends here.
        if (dragPointIndex >= routePoints.size()) {
            endPointGrab();
            return;
        }
        // The threshold applies until first crossed; after that the point can be brought back
        // close to where it started.
        if (!dragMoved) {
            if (manhattan(pos, pressPos) <= kDragBeyond)
                return;
            dragMoved = true;
            setCursor(Qt::ClosedHandCursor);
        }
        const QPointF geo = screenToGeo(QPointF(pos));
        // Changes the widget's own route at once for the repaint; listeners hear of it on release.
        routePoints[dragPointIndex].lat = geo.x();
        routePoints[dragPointIndex].lon = geo.y();
        update();
        return;
    }
    if (!panning)
        return;
    // Works in world pixels of the map's datum, hence the conversion back for the stored centre.
    // The pointer's step is subtracted: dragging 10 px right moves the centre 10 px left, so the
    // ground follows the pointer.
    const QPointF c = centerPixel();
    const QPointF moved = c - QPointF(pos - lastMousePos);
    center = fromMapDatum(MercatorProjection::pixelToLatLon(moved, zoom));
    lastMousePos = pos;
    update();
    Q_EMIT centerChanged(center);
}

void MapWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (dragPointIndex >= 0) {
        // Copied first because endPointGrab resets both members.
        const int index = dragPointIndex;
        const bool moved = dragMoved;
        endPointGrab();
        // A grab without a drag emits nothing, and the index is checked again since the route may
        // have shrunk since the last move.
        if (moved && index < routePoints.size())
            Q_EMIT routePointMoved(index, routePoints.at(index).lat, routePoints.at(index).lon);
        return;
    }
    if (!panning)
        return;
    panning = false;
    setCursor(Qt::ArrowCursor);
    if (manhattan(pos, pressPos) > kClickWithin) {
        // Online data is requested once the pan ends, not on each move.
        requestOnlineBbox();
        return;
    }
    clickAt(pos);
}

void MapWidget::clickAt(const QPoint& pos)
{
    if (!overlayManager || !navData)
        return;
    const NavHitResult hit = NavHitTest::hitTest(QPointF(pos), buildPaintContext(true), kPickRadius);
    // Clicking empty map closes the card.
    if (hit.type == NavHitResult::None) {
        infoPopup->dismiss();
        return;
    }
    infoPopup->showHit(hit, pos);
    if (hit.type == NavHitResult::Airport)
        Q_EMIT airportClicked(hit.ident);
    else if (hit.type == NavHitResult::Navaid)
        Q_EMIT navaidClicked(hit.ident);
}

void MapWidget::wheelEvent(QWheelEvent* event)
{
    const int d = event->angleDelta().y();
    // Must precede the zoom change, as the pointer's position is resolved at the old scale. The
    // place under the pointer becomes the new centre, even when the zoom is already at its limit.
    center = screenToGeo(event->position());
    zoom = qBound(minZoom, zoom + (d > 0 ? 1 : -1), maxZoom);
    requestOnlineBbox();
    update();
    Q_EMIT centerChanged(center);
    Q_EMIT zoomChanged(zoom);
}
