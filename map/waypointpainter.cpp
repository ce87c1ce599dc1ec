/*
 * Draws waypoints as small triangles with their idents, and airway legs as coloured lines with
 * their names. Both paint() methods ask the provider for the records in view, project them and
 * skip those that do not project; names are left out in hit tests and below zoom 9. The airway
 * painter gathers neighbouring legs of one colour into a run, so it must flush that run before the
 * colour changes, before a name is drawn and at the end.
 */
#include "map/waypointpainter.h"

#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

void WaypointPainter::paint(QPainter& painter, const PaintContext& ctx)
{
    if (!canDraw(ctx) || !drawsAt(ctx.zoom))
        return;
    const QList<WaypointRecord> waypoints = ctx.inView(&NavDataProvider::waypointsInBounds);
    // The cap keeps the first records in the provider's order. A waypoint that does not project
    // still uses up its place.
    const int count = std::min<int>(int(waypoints.size()), capForZoom(ctx.zoom));
    const float size = sizeForZoom(ctx.zoom);
    const QColor colour = ctx.dark ? QColor(80, 220, 255) : QColor(0, 180, 230);
    for (int i = 0; i < count; ++i) {
        const WaypointRecord& waypoint = waypoints.at(i);
        QPointF p;
        if (!project(ctx, waypoint.lat, waypoint.lon, &p))
            continue;
        drawSymbol(painter, float(p.x()), float(p.y()), size, colour, false);
        if (!ctx.hitTest && ctx.zoom > 8)
            drawText(painter, waypoint, float(p.x()), float(p.y()), size, ctx.zoom, ctx.dark);
    }
}

void WaypointPainter::drawSymbol(QPainter& painter, float x, float y, float size, const QColor& color, bool filled)
{
    const double h = size / 2.0;
    // A sixth of the size but at least 1.5 pixels: size 12 gives 2, size 6 would give 1 and is
    // raised to 1.5.
    const double outline = std::max(size / 6.0, 1.5);
    // The reach from the centre includes the outline, which is drawn outside the half size. The
    // list names what the symbol's look depends on; the outline is not in it because it follows
    // from h.
    triangles.draw(painter, QPointF(x, y), h + outline, {double(color.rgba()), h, double(filled)},
                   [&](QPainter& p, const QPointF& at) {
                       // Positions come from the point passed in, not from the outer x and y that
                       // these names hide.
                       const double x = at.x(), y = at.y();
                       p.save();
                       p.setPen(overlayPen(color, outline));
                       p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
                       // Screen y grows downwards, so the single corner at y + h makes the
                       // triangle point down.
                       const QPointF triangle[] = {QPointF(x - h, y - h), QPointF(x + h, y - h), QPointF(x, y + h)};
                       p.drawConvexPolygon(triangle, 3);
                       p.restore();
                   });
}

void WaypointPainter::drawText(QPainter& painter, const WaypointRecord& waypoint, float x, float y, float size,
                               int zoom, bool dark)
{
    painter.save();
    painter.setFont(QFont(QStringLiteral("Monospace"), zoom > 10 ? 7 : 6));
    painter.setPen(dark ? QColor(100, 230, 255) : QColor(0, 150, 200));
    // Starts 3 pixels right of the symbol: with size 10 at x 100 the text begins at 108.
    idents.draw(painter, QPointF(x + size / 2.0 + 3, y + 3), waypoint.ident);
    painter.restore();
}

AirwayPainter::AirwayPainter(const QString& levelFilter)
    : levelFilter(levelFilter)
{
}

QString AirwayPainter::layerName() const
{
    if (levelFilter == QLatin1String("HIGH"))
        return QStringLiteral("airways_high");
    if (levelFilter == QLatin1String("LOW"))
        return QStringLiteral("airways_low");
    return QStringLiteral("airways");
}

// Brings the short forms in line with the words used by the filter and the colours; anything else,
// such as "BOTH", passes unchanged.
QString AirwayPainter::normalisedLevel(const QString& level)
{
    if (level == QLatin1String("L"))
        return QStringLiteral("LOW");
    if (level == QLatin1String("H"))
        return QStringLiteral("HIGH");
    return level;
}

QColor AirwayPainter::colorForAirway(const QString& level, bool dark) const
{
    if (level == QLatin1String("LOW"))
        return dark ? QColor(80, 220, 80) : QColor(0, 180, 0);
    if (level == QLatin1String("BOTH"))
        return dark ? QColor(255, 180, 80) : QColor(220, 140, 0);
    // Every level other than LOW and BOTH ends here, including an empty or unknown one.
    return dark ? QColor(130, 130, 255) : QColor(80, 80, 230);
}

void AirwayPainter::paint(QPainter& painter, const PaintContext& ctx)
{
    if (!canDraw(ctx) || ctx.zoom <= 6)
        return;
    const QList<AirwaySegment> legs = ctx.inView(&NavDataProvider::airwaysInBounds);
    if (legs.isEmpty())
        return;
    const double width = ctx.zoom >= 10 ? 2 : 1;
    const QColor nameColour = ctx.dark ? QColor(180, 200, 255) : QColor(80, 100, 180);
    const QFont nameFont(QStringLiteral("Monospace"), 6);
    const bool named = !ctx.hitTest && ctx.zoom > 8;
    // Legs one after another in one colour go to the engine in one call: a pen change per leg
    // costs more than the line. The order of lines and names stays that of the legs.
    QColor runColour;
    QList<QLineF> run;
    const auto drawRun = [&] {
        if (run.isEmpty())
            return;
        painter.setPen(overlayPen(runColour, width));
        painter.drawLines(run);
        run.clear();
    };
    for (const AirwaySegment& leg : legs) {
        const QString level = normalisedLevel(leg.level);
        // A leg marked BOTH passes either filter, so it shows in the high and the low layer alike.
        // An empty filter lets every level through.
        if (!levelFilter.isEmpty() && level != levelFilter && level != QLatin1String("BOTH"))
            continue;
        // An end the data left at (0, 0) is a missing position, not a point in the Gulf of Guinea.
        if ((leg.fromLat == 0.0 && leg.fromLon == 0.0) || (leg.toLat == 0.0 && leg.toLon == 0.0))
            continue;
        QPointF from, to;
        if (!project(ctx, leg.fromLat, leg.fromLon, &from) || !project(ctx, leg.toLat, leg.toLon, &to))
            continue;
        const QColor colour = colorForAirway(level, ctx.dark);
        if (colour != runColour) {
            // The waiting legs must go out before runColour changes, because drawRun() takes its
            // pen from it.
            drawRun();
            runColour = colour;
        }
        run.append(QLineF(from, to));
        if (named) {
            // With names on, each run is a single leg: its line is drawn first and its name on
            // top. The font and name pen are set again each time because drawRun() changes the
            // pen.
            drawRun();
            painter.setFont(nameFont);
            painter.setPen(nameColour);
            names.draw(painter, (from + to) / 2 + QPointF(3, -3), leg.name);
        }
    }
    // Draws the last run, which no change of colour has flushed.
    drawRun();
}
