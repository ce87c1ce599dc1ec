/*
 * Draws the runways of the airports in view, with more detail as the zoom grows. paint() fetches
 * airports, then their runways, and picks one of three styles by zoom; each style gets its pixels
 * from runwayOnScreen(), which turns a threshold, heading and length into two screen points and
 * skips the runway when that fails. Runways with an ILS frequency also get a feather from zoom 10,
 * built by drawIlsFeather() from points around the threshold. Drawing methods save and restore the
 * painter, so no pen, font or transform leaks into the next one.
 */
#include "map/runwaypainter.h"

#include "core/units.h"
#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"

#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <cmath>

// A runway end's threshold and far end on screen and the pixels between them; false when the
// end or its projection is not a number, so no line is drawn to a junk pixel.
bool RunwayPainter::runwayOnScreen(const RunwayRecord& rwy, const PaintContext& ctx, QPointF* p, QPointF* q,
                                   float* length)
{
    if (!std::isfinite(rwy.heading))
        return false;
    // Feet become degrees of latitude, as one nautical mile is about one minute of arc: 12000 ft
    // is about 1.975 nautical miles, or 0.033 degrees.
    const double d = (rwy.length / units::FeetPerNauticalMile) / 60.0;
    const double h = qDegreesToRadians(rwy.heading);
    const double farLat = rwy.lat + std::cos(h) * d;
    // A degree of longitude shrinks with the cosine of the latitude, so the eastward part is
    // divided by it; at 60 degrees north the offset in degrees doubles.
    const double farLon = rwy.lon + std::sin(h) * d / std::cos(qDegreesToRadians(rwy.lat));
    if (!project(ctx, rwy.lat, rwy.lon, p) || !project(ctx, farLat, farLon, q))
        return false;
    *length = float(QLineF(*p, *q).length());
    return true;
}

namespace {

// The point 0.15 degrees of arc (9 nautical miles) from the threshold along a bearing. The result
// holds latitude in x and longitude in y, the order in which drawIlsFeather() also passes the
// threshold to projectPolygon().
QPointF featherPoint(const RunwayRecord& rwy, double bearing)
{
    const double b = qDegreesToRadians(bearing);
    return QPointF(rwy.lat + 0.15 * std::cos(b), rwy.lon + 0.15 * std::sin(b) / std::cos(qDegreesToRadians(rwy.lat)));
}

} // namespace

void RunwayPainter::paint(QPainter& painter, const PaintContext& ctx)
{
    if (!canDraw(ctx) || ctx.zoom <= 7)
        return;
    const QList<AirportRecord> airports = ctx.inView(&NavDataProvider::airportsInBounds);
    // Returning here leaves only zooms 10 and 11 to the overview branch below; 12 and up take the
    // detailed one.
    if (ctx.zoom <= 9) {
        drawRunwayLines(painter, airports, ctx);
        return;
    }
    for (const AirportRecord& airport : airports) {
        // Spares the provider a runway query for an airport that lists none.
        if (airport.runwayCount == 0)
            continue;
        const QList<RunwayRecord> runways = ctx.navData->runways(airport.icao);
        if (runways.isEmpty())
            continue;
        if (ctx.zoom <= 11) {
            drawRunwayOverview(painter, airport, runways, ctx);
            if (ctx.zoom >= 10) {
                for (const RunwayRecord& rwy : runways) {
                    if (rwy.ilsFreq > 0)
                        drawIlsFeather(painter, rwy, ctx);
                }
            }
            continue;
        }
        for (const RunwayRecord& rwy : runways) {
            drawRunwayDetail(painter, rwy, ctx);
            if (rwy.ilsFreq > 0)
                drawIlsFeather(painter, rwy, ctx);
        }
    }
}

QPen RunwayPainter::casingPen()
{
    return overlayPen(QColor(0, 0, 0), 1.5, Qt::SolidLine, Qt::SquareCap);
}

QPen RunwayPainter::centrePen()
{
    return overlayPen(QColor(255, 255, 255), 1, Qt::SolidLine, Qt::SquareCap);
}

// Runway after runway, casing then centre line, as the overview draws them; but runways whose
// pixels lie apart (their boxes, widened past the pen and its antialiased edge, do not meet) go
// to the engine together, first every casing, then every centre line. No pixel is touched by two
// of them, so the picture is the same, for two pen changes per batch instead of per runway.
void RunwayPainter::drawRunwayLines(QPainter& painter, const QList<AirportRecord>& airports, const PaintContext& ctx)
{
    constexpr int batchSize = 64;
    constexpr double reach = 3.0; // beyond the casing's half width, square cap and edge
    const QPen casing = casingPen();
    const QPen centre = centrePen();
    QList<QLineF> lines;
    QList<QRectF> boxes;
    lines.reserve(batchSize);
    boxes.reserve(batchSize);
    painter.save();
    // Both lists are cleared together, because each box belongs to a line still waiting to be
    // drawn. An empty batch returns before touching the pens.
    const auto drawBatch = [&] {
        if (lines.isEmpty())
            return;
        painter.setPen(casing);
        painter.drawLines(lines);
        painter.setPen(centre);
        painter.drawLines(lines);
        lines.clear();
        boxes.clear();
    };
    for (const AirportRecord& airport : airports) {
        if (airport.runwayCount == 0)
            continue;
        const QList<RunwayRecord> runways = ctx.navData->runways(airport.icao);
        for (const RunwayRecord& rwy : runways) {
            QPointF p, q;
            float length = 0;
            if (!runwayOnScreen(rwy, ctx, &p, &q, &length) || length < 3)
                continue;
            const QRectF box = QRectF(p, q).normalized().adjusted(-reach, -reach, reach, reach);
            const bool meets =
                std::any_of(boxes.cbegin(), boxes.cend(), [&](const QRectF& b) { return b.intersects(box); });
            // The waiting lines go out before the new one is added, so its casing lands on top of
            // their centre lines where they cross. The size limit also bounds the number of boxes
            // each runway is compared with.
            if (meets || lines.size() >= batchSize)
                drawBatch();
            lines.append(QLineF(p, q));
            boxes.append(box);
        }
    }
    // Draws what the last runways left waiting, since no later runway will trigger it.
    drawBatch();
    painter.restore();
}

void RunwayPainter::drawRunwayOverview(QPainter& painter, const AirportRecord&, const QList<RunwayRecord>& runways,
                                       const PaintContext& ctx)
{
    // The pens are made once for all runways, and the painter's state is kept round the whole
    // loop rather than round each runway: only the pen and font change within it.
    const QPen casing = casingPen();
    const QPen centre = centrePen();
    // The state is saved at the first runway that is really drawn, so an airport with none on
    // screen costs no save and restore.
    bool saved = false;
    for (const RunwayRecord& rwy : runways) {
        QPointF p, q;
        float length = 0;
        if (!runwayOnScreen(rwy, ctx, &p, &q, &length) || length < 3)
            continue;
        if (!saved) {
            painter.save();
            saved = true;
        }
        painter.setPen(casing);
        painter.drawLine(p, q);
        painter.setPen(centre);
        painter.drawLine(p, q);
        // Only a runway longer than 30 pixels has room for its ident. The yellow pen set here does
        // no harm to the next runway, which starts by setting the casing pen.
        if (!ctx.hitTest && ctx.zoom > 9 && length > 30) {
            painter.setFont(QFont(QStringLiteral("Monospace"), 6, QFont::Bold));
            painter.setPen(QColor(255, 255, 0));
            painter.drawText(QPointF(p.x() + 3, p.y() - 3), rwy.ident);
        }
    }
    if (saved)
        painter.restore();
}

void RunwayPainter::drawRunwayDetail(QPainter& painter, const RunwayRecord& rwy, const PaintContext& ctx)
{
    // Exactly (0, 0) is taken as a missing position.
    if (rwy.lat == 0.0 && rwy.lon == 0.0)
        return;
    QPointF p, q;
    float length = 0;
    if (!runwayOnScreen(rwy, ctx, &p, &q, &length) || length < 4)
        return;
    painter.save();
    // With the origin at the runway's middle and the x axis along it, the rectangle and the dashed
    // line can be drawn as if the runway lay level.
    painter.translate((p + q) / 2);
    painter.rotate(qRadiansToDegrees(std::atan2(q.y() - p.y(), q.x() - p.x())));
    // The width is a twenty-fifth of the length but at least 2 pixels: 100 pixels long gives 4
    // wide, 30 long would give 1.2 and is raised to 2.
    const double w = std::max(double(length) / 25, 2.0);
    painter.setBrush(QColor(255, 255, 255));
    painter.setPen(overlayPen(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::SquareCap));
    painter.drawRect(QRectF(-length / 2.0, -w / 2, length, w));
    painter.setPen(overlayPen(QColor(128, 128, 128), 1, Qt::DashLine, Qt::SquareCap));
    painter.drawLine(QPointF(-length / 2.0 + 3, 0), QPointF(length / 2.0 - 3, 0));
    painter.restore();
    if (!ctx.hitTest) {
        // The ident is drawn after the rotation is undone, so it stays upright beside the
        // threshold.
        painter.save();
        painter.setFont(QFont(QStringLiteral("Monospace"), 7, QFont::Bold));
        painter.setPen(QColor(255, 255, 0));
        painter.drawText(QPointF(p.x() + 5, p.y() - 5), rwy.ident);
        painter.restore();
    }
}

void RunwayPainter::drawIlsFeather(QPainter& painter, const RunwayRecord& rwy, const PaintContext& ctx)
{
    // Written as a negated comparison so that a frequency that is not a number is turned away as
    // well.
    if (!(rwy.ilsFreq > 0) || !ctx.geoToScreen)
        return;
    // Missing ILS data falls back to the runway heading and to a half width of 2.5 degrees.
    const double course = rwy.ilsCourse > 0 ? rwy.ilsCourse : rwy.heading;
    const double half = rwy.ilsWidth > 0 ? rwy.ilsWidth / 2 : 2.5;
    // The feather reaches back from the threshold against the landing direction: course 270 gives
    // 450, brought down to 90. Adding or subtracting the half width may leave 0 to 360 again,
    // which sine and cosine do not mind.
    double bearing = course + 180;
    if (bearing >= 360)
        bearing -= 360;
    const QPointF e1 = featherPoint(rwy, bearing + half);
    const QPointF f = featherPoint(rwy, bearing);
    const QPointF e2 = featherPoint(rwy, bearing - half);
    QPolygonF points;
    if (!projectPolygon(ctx, {QPointF(rwy.lat, rwy.lon), e1, f, e2}, true, &points))
        return;
    // The corners keep the order they were passed in: threshold, one edge, the middle of the far
    // end, the other edge.
    const QPointF p0 = points.at(0), p1 = points.at(1), p2 = points.at(2), p3 = points.at(3);
    const float len = float(QLineF(p0, p2).length());
    if (len < 5)
        return;
    painter.save();
    const QPen edge = overlayPen(QColor(70, 130, 255), 1.5, Qt::SolidLine, Qt::SquareCap);
    painter.setBrush(QColor(100, 160, 255, 50));
    painter.setPen(edge);
    // The filled triangle leaves out the middle far point. That point lies slightly beyond the
    // straight far side, and only the extra line runs through it.
    painter.drawPolygon(QPolygonF({p0, p1, p3, p0}), Qt::OddEvenFill);
    if (rwy.ilsExtraLine)
        painter.drawPolyline(QPolygonF({p1, p2, p3}));
    if (ctx.zoom > 10 && !ctx.hitTest) {
        painter.setPen(overlayPen(QColor(70, 130, 255, 180), 1, Qt::DashLine, Qt::SquareCap));
        painter.drawLine(p0, p2);
    }
    if (!ctx.hitTest && len > 40) {
        const QPointF mid = (p0 + p2) / 2;
        drawIlsText(painter, rwy, float(mid.x()), float(mid.y()), 0, ctx.zoom, ctx.dark);
    }
    painter.restore();
}

QString RunwayPainter::ilsLabel(const RunwayRecord& rwy, int zoom)
{
    // 110.3 becomes "110.30". With the ident IABC the label is "IABC" up to zoom 11 and "IABC
    // 110.30" from 12; without an ident it is "ILS 110.30" at any zoom.
    const QString freq = QString::number(rwy.ilsFreq, 'f', 2);
    if (rwy.ilsIdent.isEmpty())
        return QStringLiteral("ILS %1").arg(freq);
    return zoom >= 12 ? rwy.ilsIdent + QStringLiteral(" %1").arg(freq) : rwy.ilsIdent;
}

void RunwayPainter::drawIlsText(QPainter& painter, const RunwayRecord& rwy, float x, float y, float, int zoom,
                                bool dark)
{
    painter.save();
    painter.setPen(dark ? QColor(150, 190, 255) : QColor(50, 100, 220));
    // The larger font starts at the same zoom at which ilsLabel() adds the frequency.
    painter.setFont(QFont(QStringLiteral("Monospace"), zoom >= 12 ? 7 : 6));
    painter.drawText(QPointF(x + 8, y - 5), ilsLabel(rwy, zoom));
    painter.restore();
}
