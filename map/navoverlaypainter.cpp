#include "map/navoverlaypainter.h"

#include <QPaintDevice>
#include <QPainter>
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

// The dashes of the outline's edges near the box, as separate lines of a plain pen with the same
// caps. They fall where the stroker puts them, the pattern (in pen widths, from the pen's offset)
// running on from the first point round every corner; a dash across a corner becomes two lines
// meeting there. The raster engine draws a batch of plain lines several times faster than it
// strokes the outline as a path, and an edge far outside the device adds no line at all.
QList<QLineF> outlineLines(const QPolygonF& polygon, const QPen& pen, const QRectF& box)
{
    const double width = pen.widthF() > 0 ? pen.widthF() : 1.0;
    QList<qreal> pattern;
    if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen)
        pattern = pen.dashPattern();
    double period = 0;
    for (qreal& part : pattern) {
        part = std::max(part, 0.0) * width;
        period += part;
    }
    const int n = int(polygon.size());
    QList<QLineF> lines;
    lines.reserve(period > 0 ? n * 4 : n);
    double along = pen.dashOffset() * width; // where on the pattern the current edge starts
    for (int i = 0; i < n; ++i) {
        const QLineF edge(polygon.at(i), polygon.at((i + 1) % n));
        const double length = edge.length();
        const bool near = box.isEmpty() || edgeMeets(edge.p1(), edge.p2(), box);
        if (period <= 0) {
            if (near && length > 0)
                lines.append(edge);
        } else if (near && length > 0) {
            // Walk the pattern along the edge from its phase at the edge's start.
            double phase = std::fmod(along, period);
            if (phase < 0)
                phase += period;
            int index = 0;
            while (phase >= pattern.at(index)) {
                phase -= pattern.at(index);
                index = (index + 1) % int(pattern.size());
            }
            double from = 0;
            while (from < length) {
                const double to = std::min(length, from + pattern.at(index) - phase);
                if (index % 2 == 0 && to > from)
                    lines.append(QLineF(edge.pointAt(from / length), edge.pointAt(to / length)));
                from = to;
                phase = 0;
                index = (index + 1) % int(pattern.size());
            }
        }
        along += length;
    }
    return lines;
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
    QPen plain = pen;
    plain.setStyle(Qt::SolidLine);
    painter.setPen(plain);
    painter.drawLines(outlineLines(polygon, pen, whole ? QRectF() : box));
    painter.restore();
}
