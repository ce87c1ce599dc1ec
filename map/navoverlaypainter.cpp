#include "map/navoverlaypainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace {

// The device's area in the painter's coordinates, widened so that a cut made outside it is never
// seen, whatever the pen's caps and joins add.
QRectF nearArea(const QPainter& painter, double penWidth)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return QRectF();
    const double margin = 8.0 + 2.0 * penWidth;
    const QRectF deviceRect = QRectF(0, 0, device->width(), device->height()).adjusted(-margin, -margin, margin, margin);
    bool invertible = false;
    const QTransform back = painter.combinedTransform().inverted(&invertible);
    return invertible ? back.mapRect(deviceRect) : QRectF();
}

// One pass of Sutherland-Hodgman: what of `in` lies on the inner side of one edge of the box.
template <typename Inside, typename Cross>
QPolygonF clipEdge(const QPolygonF& in, Inside inside, Cross cross)
{
    QPolygonF out;
    out.reserve(in.size() + 4);
    for (int i = 0; i < in.size(); ++i) {
        const QPointF& a = in.at(i);
        const QPointF& b = in.at((i + 1) % in.size());
        const bool ia = inside(a), ib = inside(b);
        if (ia)
            out.append(a);
        if (ia != ib)
            out.append(cross(a, b));
    }
    return out;
}

// The polygon cut to the box. Cut edges run along the box, outside what is seen; the fill inside
// the box is the same, for the even-odd and the winding rule alike.
QPolygonF clipToBox(const QPolygonF& polygon, const QRectF& box)
{
    const double l = box.left(), r = box.right(), t = box.top(), b = box.bottom();
    const auto atX = [](const QPointF& p, const QPointF& q, double x) {
        return QPointF(x, p.y() + (q.y() - p.y()) * (x - p.x()) / (q.x() - p.x()));
    };
    const auto atY = [](const QPointF& p, const QPointF& q, double y) {
        return QPointF(p.x() + (q.x() - p.x()) * (y - p.y()) / (q.y() - p.y()), y);
    };
    QPolygonF out = clipEdge(polygon, [l](const QPointF& p) { return p.x() >= l; },
                             [&](const QPointF& p, const QPointF& q) { return atX(p, q, l); });
    out = clipEdge(out, [r](const QPointF& p) { return p.x() <= r; },
                   [&](const QPointF& p, const QPointF& q) { return atX(p, q, r); });
    out = clipEdge(out, [t](const QPointF& p) { return p.y() >= t; },
                   [&](const QPointF& p, const QPointF& q) { return atY(p, q, t); });
    return clipEdge(out, [b](const QPointF& p) { return p.y() <= b; },
                    [&](const QPointF& p, const QPointF& q) { return atY(p, q, b); });
}

bool edgeMeets(const QPointF& a, const QPointF& b, const QRectF& box)
{
    return std::max(a.x(), b.x()) >= box.left() && std::min(a.x(), b.x()) <= box.right()
        && std::max(a.y(), b.y()) >= box.top() && std::min(a.y(), b.y()) <= box.bottom();
}

// The outline's edges near the box, run by run, each run's dashes starting where they would have
// fallen on the whole outline (the pattern runs from the first point, in pen widths).
void strokeNearEdges(QPainter& painter, const QPolygonF& polygon, QPen pen, const QRectF& box)
{
    const double width = pen.widthF() > 0 ? pen.widthF() : 1.0;
    const double startOffset = pen.dashOffset();
    const int n = int(polygon.size());
    double along = 0;
    QPainterPath run;
    double runStart = 0;
    bool broken = false;
    const auto flush = [&] {
        if (run.elementCount() < 2)
            return;
        // A solid pen given an offset would turn into an empty custom dash pattern.
        if (pen.style() != Qt::SolidLine)
            pen.setDashOffset(startOffset + runStart / width);
        painter.strokePath(run, pen);
        run = QPainterPath();
    };
    for (int i = 0; i < n; ++i) {
        const QPointF& a = polygon.at(i);
        const QPointF& b = polygon.at((i + 1) % n);
        if (edgeMeets(a, b, box)) {
            if (run.elementCount() == 0) {
                run.moveTo(a);
                runStart = along;
            }
            run.lineTo(b);
        } else {
            flush();
            broken = true;
        }
        along += std::hypot(b.x() - a.x(), b.y() - a.y());
    }
    // Every edge near: the outline stays closed, joined at its first point as before.
    if (!broken)
        run.closeSubpath();
    flush();
}

} // namespace

void NavOverlayPainter::drawArea(QPainter& painter, const QPolygonF& polygon, const QPen& pen, const QBrush& brush,
                                 Qt::FillRule rule)
{
    if (polygon.size() < 3)
        return;
    const QRectF box = nearArea(painter, pen.widthF());
    const QRectF bounds = polygon.boundingRect();
    if (!box.isEmpty() && !bounds.intersects(box))
        return;
    const bool whole = box.isEmpty() || box.contains(bounds);
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPolygon(whole ? polygon : clipToBox(polygon, box), rule);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setBrush(Qt::NoBrush);
    if (whole) {
        QPainterPath outline;
        outline.addPolygon(polygon);
        outline.closeSubpath();
        painter.strokePath(outline, pen);
    } else {
        strokeNearEdges(painter, polygon, pen, box);
    }
    painter.restore();
}
