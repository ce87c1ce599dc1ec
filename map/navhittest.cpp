#include "map/navhittest.h"

#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"

#include <QLineF>
#include <QPolygonF>

#include <cmath>

namespace {

struct Box
{
    double minLat, minLon, maxLat, maxLon;
};

Box boxOf(const PaintContext& ctx)
{
    const QRectF& r = ctx.geoBounds;
    return {r.y(), r.x(), r.y() + r.height(), r.x() + r.width()};
}

bool usable(const PaintContext& ctx)
{
    return ctx.navData && ctx.geoToScreen;
}

// The nearest record strictly within the radius; the first of equals stays. `describe` fills the
// result's texts for the chosen record only.
template <typename Record, typename Describe>
NavHitResult nearest(const QList<Record>& records, const QPointF& point, const PaintContext& ctx, double radius,
                     int type, Describe describe)
{
    NavHitResult best;
    const Record* chosen = nullptr;
    for (const Record& record : records) {
        const QPointF screen = ctx.geoToScreen(record.lat, record.lon);
        const double d = QLineF(screen, point).length();
        // A position or projection that is not a number never compares as near.
        if (!(d < radius))
            continue;
        if (chosen && !(d < best.distance))
            continue;
        chosen = &record;
        best.distance = d;
    }
    if (!chosen)
        return NavHitResult();
    best.type = type;
    best.lat = chosen->lat;
    best.lon = chosen->lon;
    describe(*chosen, best);
    return best;
}

} // namespace

QString NavHitTest::navaidText(const QString& type, double frequency)
{
    if (type == QLatin1String("NDB"))
        return QStringLiteral("NDB %1 kHz").arg(frequency, 0, 'f', 0);
    return QStringLiteral("%1 %2 MHz").arg(type).arg(frequency, 0, 'f', 2);
}

QString NavHitTest::airspaceText(const QString& type, int lower, int upper)
{
    return QStringLiteral("%1 %2-%3ft").arg(type).arg(lower).arg(upper);
}

NavHitResult NavHitTest::hitTest(const QPointF& point, const PaintContext& ctx, double radius)
{
    if (!usable(ctx))
        return NavHitResult();
    NavHitResult result = testAirports(point, ctx, radius);
    for (const NavHitResult& other : {testNavaids(point, ctx, radius), testWaypoints(point, ctx, radius)}) {
        if (other.type != NavHitResult::None && (result.type == NavHitResult::None || result.distance > other.distance))
            result = other;
    }
    if (result.type == NavHitResult::None)
        return testAirspaces(point, ctx);
    return result;
}

NavHitResult NavHitTest::testAirports(const QPointF& point, const PaintContext& ctx, double radius)
{
    if (!usable(ctx))
        return NavHitResult();
    const Box b = boxOf(ctx);
    return nearest(ctx.navData->airportsInBounds(b.minLat, b.minLon, b.maxLat, b.maxLon), point, ctx, radius,
                   NavHitResult::Airport, [](const AirportRecord& a, NavHitResult& hit) {
                       hit.ident = a.icao;
                       hit.name = a.name;
                   });
}

NavHitResult NavHitTest::testNavaids(const QPointF& point, const PaintContext& ctx, double radius)
{
    if (!usable(ctx))
        return NavHitResult();
    const Box b = boxOf(ctx);
    return nearest(ctx.navData->navaidsInBounds(b.minLat, b.minLon, b.maxLat, b.maxLon), point, ctx, radius,
                   NavHitResult::Navaid, [](const NavaidRecord& n, NavHitResult& hit) {
                       hit.ident = n.ident;
                       hit.name = navaidText(n.type, n.freq);
                   });
}

NavHitResult NavHitTest::testWaypoints(const QPointF& point, const PaintContext& ctx, double radius)
{
    if (!usable(ctx))
        return NavHitResult();
    const Box b = boxOf(ctx);
    return nearest(ctx.navData->waypointsInBounds(b.minLat, b.minLon, b.maxLat, b.maxLon), point, ctx, radius,
                   NavHitResult::Waypoint, [](const WaypointRecord& w, NavHitResult& hit) {
                       hit.ident = w.ident;
                       hit.name = w.type;
                   });
}

NavHitResult NavHitTest::testAirspaces(const QPointF& point, const PaintContext& ctx)
{
    if (!usable(ctx))
        return NavHitResult();
    const Box b = boxOf(ctx);
    const QList<AirspaceRecord> airspaces = ctx.navData->airspacesInBounds(b.minLat, b.minLon, b.maxLat, b.maxLon);
    for (const AirspaceRecord& airspace : airspaces) {
        if (airspace.boundary.size() < 3)
            continue;
        QPolygonF outline;
        outline.reserve(airspace.boundary.size());
        double latSum = 0.0;
        double lonSum = 0.0;
        for (const QPointF& p : airspace.boundary) {
            outline.append(ctx.geoToScreen(p.x(), p.y()));
            latSum += p.x();
            lonSum += p.y();
        }
        if (!outline.containsPoint(point, Qt::OddEvenFill))
            continue;
        NavHitResult hit;
        hit.type = NavHitResult::Airspace;
        hit.ident = airspace.name;
        hit.name = airspaceText(airspace.type, airspace.bottomAlt, airspace.topAlt);
        hit.lat = latSum / airspace.boundary.size();
        hit.lon = lonSum / airspace.boundary.size();
        return hit;
    }
    return NavHitResult();
}
