/*
 * Draws a navigation map in the plainest way, as a baseline for benchmarks: each layer fetches its
 * records again, filters them against the view and strokes every symbol as its own path. The paint
 * entry point runs the layers in a fixed order on one painter, so later layers cover earlier ones.
 * Nothing is kept between layers or frames. The counting methods run the same filters without
 * drawing, so the filtering can be measured apart from the painting.
 */
#include "naivescene.h"

#include "instructor/sectormanager.h"
#include "map/airportpainter.h"
#include "map/airspacepainter.h"
#include "map/navaidpainter.h"
#include "map/waypointpainter.h"
#include "navdata/navdataprovider.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace {

struct ViewBox
{
    // In geoBounds x is longitude and y is latitude, both in degrees, so width spans longitude and
    // height spans latitude.
    double minLat, minLon, maxLat, maxLon;

    explicit ViewBox(const PaintContext& ctx)
        : minLat(ctx.geoBounds.y())
        , minLon(ctx.geoBounds.x())
        , maxLat(ctx.geoBounds.y() + ctx.geoBounds.height())
        , maxLon(ctx.geoBounds.x() + ctx.geoBounds.width())
    {
    }
    // All four edges are inclusive, so a record exactly on the border counts as in view.
    bool holds(double lat, double lon) const { return lat >= minLat && lat <= maxLat && lon >= minLon && lon <= maxLon; }
};

// Every record of the kind, fetched and filtered for this one layer.
template <typename Record>
QList<Record> scan(const QList<Record>& all, const ViewBox& box)
{
    // Keeps the provider's order, which decides which records survive when a layer later cuts the
    // list at its cap.
    QList<Record> result;
    for (const Record& r : all) {
        if (box.holds(r.lat, r.lon))
            result.append(r);
    }
    return result;
}

QList<AirwaySegment> scanLegs(const PaintContext& ctx)
{
    const ViewBox box(ctx);
    QList<AirwaySegment> result;
    for (const AirwaySegment& s : ctx.navData->airways()) {
        // A leg stays if either end or its midpoint is in view. With a box of latitude 10 to 12
        // and longitude 20 to 22, a leg from (9, 19) to (13, 23) has both ends outside but is kept
        // for its midpoint (11, 21).
        if (box.holds(s.fromLat, s.fromLon) || box.holds(s.toLat, s.toLon)
            || box.holds((s.fromLat + s.toLat) * 0.5, (s.fromLon + s.toLon) * 0.5))
            result.append(s);
    }
    return result;
}

// Sets both pen and brush on every call, so no shape inherits a fill from the one before; leaving
// out the fill gives an outline only.
void strokePath(QPainter& painter, const QPainterPath& path, const QColor& colour, double width,
                const QBrush& fill = Qt::NoBrush)
{
    painter.setPen(QPen(colour, width));
    painter.setBrush(fill);
    painter.drawPath(path);
}

// The point is the left end of the text's baseline, not a corner of its box. A weight of -1 leaves
// the choice to QFont's default.
void label(QPainter& painter, const QPointF& at, const QString& text, const QString& family, int points,
           const QColor& colour, int weight = -1)
{
    painter.setFont(QFont(family, points, weight));
    painter.setPen(colour);
    painter.drawText(at, text);
}

void airports(QPainter& painter, const PaintContext& ctx)
{
    const QList<AirportRecord> inView = scan(ctx.navData->airports(), ViewBox(ctx));
    const float size = AirportPainter::sizeForZoom(ctx.zoom);
    // The cap applies after filtering, so only records in view use it up; an empty list gives 0
    // and the loop is skipped.
    const int count = std::min<int>(int(inView.size()), AirportPainter::capForZoom(ctx.zoom));
    for (int i = 0; i < count; ++i) {
        const AirportRecord& a = inView.at(i);
        const QPointF p = ctx.geoToScreen(a.lat, a.lon);
        const QColor colour = AirportPainter::symbolColour(a, ctx.dark);
        QPainterPath circle;
        circle.addEllipse(p, size / 2, size / 2);
        // The outline is a fifth of the symbol size but at least 1: size 10 gives 2, size 4 would
        // give 0.8 and is raised to 1.
        strokePath(painter, circle, colour, std::max(1.0, size / 5.0), colour);
        if (ctx.zoom <= 4)
            continue;
        label(painter, p + QPointF(size / 2 + 3, -2), a.icao, QStringLiteral("Monospace"), 7, QColor(60, 70, 90),
              QFont::Bold);
        if (ctx.zoom >= 10)
            label(painter, p + QPointF(size / 2 + 3, 10), AirportPainter::shownName(a.name), QStringLiteral("Sans"), 7,
                  QColor(60, 70, 90));
    }
}

void runways(QPainter& painter, const PaintContext& ctx)
{
    // Returns before the scan, so low zooms don't pay for filtering the airports a second time.
    if (ctx.zoom <= 7)
        return;
    for (const AirportRecord& a : scan(ctx.navData->airports(), ViewBox(ctx))) {
        // Spares a runway lookup for airports that have none.
        if (a.runwayCount == 0)
            continue;
        for (const RunwayRecord& r : ctx.navData->runways(a.icao)) {
            // Feet to nautical miles, then to degrees of latitude at 60 miles per degree: 12152.24
            // feet is 2 miles, or about 0.033 degrees.
            const double d = (r.length / 6076.12) / 60.0;
            const double h = qDegreesToRadians(r.heading);
            const QPointF p = ctx.geoToScreen(r.lat, r.lon);
            // Heading runs clockwise from north, so cosine moves latitude and sine moves
            // longitude. Degrees of longitude shrink towards the poles, hence the division: at
            // latitude 60 an eastward 0.02 becomes 0.04.
            const QPointF q = ctx.geoToScreen(r.lat + std::cos(h) * d,
                                              r.lon + std::sin(h) * d / std::cos(qDegreesToRadians(r.lat)));
            QPainterPath line(p);
            line.lineTo(q);
            // The black strip must come before the white line, which would otherwise be hidden.
            // From zoom 12 its width follows the length on screen: 100 pixels give 4, while 30
            // would give 1.2 and are raised to 2.
            strokePath(painter, line, Qt::black, ctx.zoom >= 12 ? std::max(QLineF(p, q).length() / 25, 2.0) : 1.5);
            strokePath(painter, line, Qt::white, 1);
            if (ctx.zoom >= 10)
                label(painter, p + QPointF(3, -3), r.ident, QStringLiteral("Monospace"), 6, Qt::yellow, QFont::Bold);
        }
    }
}

void navaids(QPainter& painter, const PaintContext& ctx)
{
    const QList<NavaidRecord> inView = scan(ctx.navData->navaids(), ViewBox(ctx));
    const float size = NavaidPainter::sizeForZoom(ctx.zoom);
    int vors = 0, ndbs = 0;
    for (const NavaidRecord& n : inView) {
        // DME counts as VOR here, so the two share one cap, one colour and one frequency format.
        const bool vor = n.type == QLatin1String("VOR") || n.type == QLatin1String("DME");
        const bool ndb = n.type == QLatin1String("NDB");
        const bool marker = n.type == QLatin1String("MARKER") && ctx.zoom > 9;
        // The counters rise inside the test, and short-circuiting means a record raises only its
        // own kind's counter. With a cap of 50 the 51st VOR is skipped while NDBs go on. Markers
        // have no cap; types outside the three groups are dropped.
        if ((vor && ++vors > NavaidPainter::capForZoom(ctx.zoom)) || (ndb && ++ndbs > NavaidPainter::capForZoom(ctx.zoom))
            || !(vor || ndb || marker))
            continue;
        const QPointF p = ctx.geoToScreen(n.lat, n.lon);
        // Markers fall into the second branch and so share the NDB colour, and the NDB frequency
        // text below.
        const QColor colour = vor ? QColor(160, 100, 230) : QColor(220, 170, 80);
        QPainterPath symbol;
        symbol.addEllipse(p, size / 2, size / 2);
        strokePath(painter, symbol, colour, 1.5);
        if (ctx.zoom <= 6)
            continue;
        label(painter, p + QPointF(size / 2 + 4, -1), n.ident, QStringLiteral("Monospace"), 7, colour, QFont::Bold);
        if (ctx.zoom > 8)
            label(painter, p + QPointF(size / 2 + 4, 9),
                  vor ? NavaidPainter::vorFrequencyText(n) : NavaidPainter::ndbFrequencyText(n),
                  QStringLiteral("Monospace"), 6, colour);
    }
}

void waypoints(QPainter& painter, const PaintContext& ctx)
{
    if (ctx.zoom <= 6)
        return;
    const QList<WaypointRecord> inView = scan(ctx.navData->waypoints(), ViewBox(ctx));
    const float size = WaypointPainter::sizeForZoom(ctx.zoom), h = size / 2;
    const int count = std::min<int>(int(inView.size()), WaypointPainter::capForZoom(ctx.zoom));
    for (int i = 0; i < count; ++i) {
        const QPointF p = ctx.geoToScreen(inView.at(i).lat, inView.at(i).lon);
        QPainterPath triangle;
        // Screen y grows downwards, so the triangle points down: with h = 4 the corners are (-4,
        // -4), (4, -4) and (0, 4) around the waypoint. Repeating the first point closes the
        // outline.
        triangle.addPolygon(QPolygonF({p + QPointF(-h, -h), p + QPointF(h, -h), p + QPointF(0, h), p + QPointF(-h, -h)}));
        strokePath(painter, triangle, QColor(0, 180, 230), 1.5);
        if (ctx.zoom > 8)
            label(painter, p + QPointF(h + 3, 3), inView.at(i).ident, QStringLiteral("Monospace"), 6, QColor(0, 150, 200));
    }
}

// Runs once per level, scanning the legs each time. A leg marked BOTH passes the level test in
// both runs and is drawn twice, the second colour over the first.
void airways(QPainter& painter, const PaintContext& ctx, const QString& level)
{
    if (ctx.zoom <= 6)
        return;
    for (const AirwaySegment& s : scanLegs(ctx)) {
        const QString normalised = AirwayPainter::normalisedLevel(s.level);
        if (normalised != level && normalised != QLatin1String("BOTH"))
            continue;
        const QPointF from = ctx.geoToScreen(s.fromLat, s.fromLon), to = ctx.geoToScreen(s.toLat, s.toLon);
        QPainterPath line(from);
        line.lineTo(to);
        strokePath(painter, line, level == QLatin1String("LOW") ? QColor(0, 180, 0) : QColor(80, 80, 230),
                   ctx.zoom >= 10 ? 2 : 1);
        if (ctx.zoom > 8)
            label(painter, (from + to) / 2 + QPointF(3, -3), s.name, QStringLiteral("Monospace"), 6, QColor(80, 100, 180));
    }
}

// Expects an outline already in screen coordinates. The fill is a nearly transparent copy of the
// colour (alpha 20 of 255), so layers underneath stay visible, while the border keeps the colour
// as given.
void area(QPainter& painter, const QPolygonF& outline, const QColor& colour, const QString& text, bool labelled)
{
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    QColor fill = colour;
    fill.setAlpha(20);
    strokePath(painter, path, colour, 1.5, fill);
    if (labelled)
        label(painter, outline.boundingRect().center(), text, QStringLiteral("Monospace"), 7, colour);
}

void airspaces(QPainter& painter, const PaintContext& ctx)
{
    if (ctx.zoom <= 5)
        return;
    const AirspacePainter style;
    // The airspaces' own box query still scans every airspace; the baseline uses it as it is.
    const ViewBox box(ctx);
    for (const AirspaceRecord& a : ctx.navData->airspacesInBounds(box.minLat, box.minLon, box.maxLat, box.maxLon)) {
        // Fewer than three points enclose no area.
        if (a.boundary.size() < 3)
            continue;
        // Airspace boundary points hold latitude in x and longitude in y, the reverse of the
        // sector polygons below.
        QPolygonF outline;
        for (const QPointF& point : a.boundary)
            outline << ctx.geoToScreen(point.x(), point.y());
        area(painter, outline, style.colorForType(a.type, ctx.dark),
             AirspacePainter::labelText(a.name, a.bottomAlt, a.topAlt), ctx.zoom > 8);
    }
}

void sectors(QPainter& painter, const PaintContext& ctx, const SectorManager* manager)
{
    if (!manager || ctx.zoom <= 4)
        return;
    for (const Sector& s : manager->sectors()) {
        // Sector polygons use longitude as x and latitude as y, like geoBounds, so the rectangles
        // compare directly. The test uses the bounding box, so a sector may pass although its
        // actual shape lies outside the view.
        if (s.polygon.size() < 3 || !s.polygon.boundingRect().intersects(ctx.geoBounds))
            continue;
        // The arguments swap here because geoToScreen takes latitude first.
        QPolygonF outline;
        for (const QPointF& point : s.polygon)
            outline << ctx.geoToScreen(point.y(), point.x());
        area(painter, outline, QColor(0, 100, 255), SectorPainter::labelText(s.name, s.frequency, s.upper),
             ctx.zoom > 6);
    }
}

} // namespace

void NaiveNavScene::paint(QPainter& painter, const PaintContext& ctx, const SectorManager* manager)
{
    // The layers use both without checking them, so this guard must stay ahead of them. A null
    // manager is allowed and only leaves out the sectors.
    if (!ctx.navData || !ctx.geoToScreen)
        return;
    airports(painter, ctx);
    runways(painter, ctx);
    navaids(painter, ctx);
    waypoints(painter, ctx);
    airways(painter, ctx, QStringLiteral("HIGH"));
    airways(painter, ctx, QStringLiteral("LOW"));
    airspaces(painter, ctx);
    sectors(painter, ctx, manager);
}

// Ignores zoom and caps, so the count can exceed what paint draws. Like the other counters it
// needs a non-null navData, as the guard in paint doesn't cover it.
int NaiveNavScene::scanAirports(const PaintContext& ctx)
{
    return int(scan(ctx.navData->airports(), ViewBox(ctx)).size());
}

int NaiveNavScene::scanNavaids(const PaintContext& ctx)
{
    return int(scan(ctx.navData->navaids(), ViewBox(ctx)).size());
}

int NaiveNavScene::scanWaypoints(const PaintContext& ctx)
{
    return int(scan(ctx.navData->waypoints(), ViewBox(ctx)).size());
}

// Counts each leg in view once, whatever its level, although paint filters the legs twice and may
// draw one in both runs.
int NaiveNavScene::scanAirways(const PaintContext& ctx)
{
    return int(scanLegs(ctx).size());
}
