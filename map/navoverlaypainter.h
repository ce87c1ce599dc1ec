#pragma once

#include "map/paintcontext.h"

#include <QColor>
#include <QPen>
#include <QPolygonF>
#include <QString>

#include <cmath>

class QPainter;
class QBrush;

// Base of the painters that draw one kind of navigation data over the map tiles. The map's
// overlay manager owns them and calls them in insertion order, each between save and restore.
class NavOverlayPainter
{
public:
    virtual ~NavOverlayPainter() = default;
    virtual void paint(QPainter& painter, const PaintContext& ctx) = 0;
    virtual QString layerName() const = 0;
    // True when what the painter draws for `ctx` changes only with the view (the context), its own
    // fields and data whose change the provider or the sector manager announces with a signal; the
    // map then keeps the drawing while only its moving objects change. A painter that draws
    // whatever some other object holds at the moment of the repaint answers false.
    virtual bool drawsStill(const PaintContext& ctx) const
    {
        Q_UNUSED(ctx);
        return true;
    }

    bool enabled = true;

protected:
    // Every overlay line is drawn with a solid brush and a bevel join; only colour, width, style
    // and cap differ between them.
    static QPen overlayPen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine,
                           Qt::PenCapStyle cap = Qt::FlatCap)
    {
        return QPen(QBrush(colour), width, style, cap, Qt::BevelJoin);
    }
    // True when the context can be drawn at all: a provider and a way to project positions.
    static bool canDraw(const PaintContext& ctx) { return ctx.navData && ctx.geoToScreen; }
    static bool isFinite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
    static bool isFinite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }
    // A position on screen; false when it or its projection is not a number, so nothing is drawn
    // at (or towards) a junk pixel.
    static bool project(const PaintContext& ctx, double lat, double lon, QPointF* out)
    {
        if (!isFinite(lat, lon))
            return false;
        *out = ctx.geoToScreen(lat, lon);
        return isFinite(*out);
    }
    // Every point of a polygon on screen in order; `latFirst` tells whether x holds the latitude.
    // False as soon as one point cannot be placed: the polygon is then left out whole.
    static bool projectPolygon(const PaintContext& ctx, const QList<QPointF>& points, bool latFirst,
                               QPolygonF* out)
    {
        out->clear();
        out->reserve(points.size());
        for (const QPointF& point : points) {
            QPointF p;
            if (!project(ctx, latFirst ? point.x() : point.y(), latFirst ? point.y() : point.x(), &p))
                return false;
            out->append(p);
        }
        return true;
    }
    // A translucent area with its outline, as one drawPolygon with pen and brush would draw it,
    // for a fraction of the cost: the fill goes without antialiasing (its edge lies under the
    // outline, which stays antialiased), and of an area reaching far beyond the device only the
    // part near it is handed on, the edge's dashes keeping their phase (a sector at zoom 14 is
    // 200 000 px a side, every dash of which the stroker would otherwise work out). An area
    // wholly off the device is not drawn.
    static void drawArea(QPainter& painter, const QPolygonF& polygon, const QPen& pen, const QBrush& brush,
                         Qt::FillRule rule = Qt::OddEvenFill);
};
