/*
 * Answers what record lies under a pixel by projecting records to the screen and measuring there.
 * One template does the work for airports, navaids and waypoints, differing in the query and in
 * the describe overload that fills the texts. hitTest runs those tests in a fixed order, keeps the
 * nearest result, and turns to airspace outlines when none of them found anything.
 */
#include "map/navhittest.h"

#include "instructor/sectormanager.h" // the airspace painter's header holds a guarded sector manager
#include "map/airspacepainter.h"
#include "map/waypointpainter.h"
#include "navdata/navdataprovider.h"
#include "navdata/navtexts.h"
#include "navdata/navrecords.h"

#include <QLineF>
#include <QPolygonF>

#include <cmath>

namespace {

bool usable(const PaintContext& ctx)
{
    // Both are needed: the provider to fetch records and the projection to place them. The single
    // tests are public too, so they repeat this check themselves.
    return ctx.navData && ctx.geoToScreen;
}

void describe(const AirportRecord& a, NavHitResult& hit)
{
    hit.ident = a.icao;
    hit.name = a.name;
}

void describe(const NavaidRecord& n, NavHitResult& hit)
{
    hit.ident = n.ident;
    hit.name = NavHitTest::navaidText(n.type, n.freq);
}

void describe(const WaypointRecord& w, NavHitResult& hit)
{
    hit.ident = w.ident;
    hit.name = w.type;
}

// The nearest record of the context's bounds strictly within the radius; the first of equals
// stays. Only the chosen record's texts are built.
template <typename Record>
NavHitResult pointTest(const QPointF& point, const PaintContext& ctx, double radius, int type,
                       QList<Record> (NavDataProvider::*query)(double, double, double, double) const)
{
    if (!usable(ctx))
        return NavHitResult();
    // This list must outlive the loop, because the chosen record is kept as a pointer into it
    // until its texts are built.
    const QList<Record> records = ctx.inView(query);
    const Record* chosen = nullptr;
    double best = 0.0;
    for (const Record& record : records) {
        // The distance is in screen pixels, so the radius covers the same area of screen at any
        // zoom. With radius 10 and distances 10, 7, 7 and 4, the first is out, the second is
        // taken, the third is passed over as a tie and the fourth wins.
        const double d = QLineF(ctx.geoToScreen(record.lat, record.lon), point).length();
        // A position or projection that is not a number never compares as near.
        if (!(d < radius) || (chosen && !(d < best)))
            continue;
        chosen = &record;
        best = d;
    }
    NavHitResult hit;
    if (!chosen)
        return hit;
    hit.type = type;
    hit.lat = chosen->lat;
    hit.lon = chosen->lon;
    hit.distance = best;
    describe(*chosen, hit);
    return hit;
}

} // namespace

QString NavHitTest::navaidText(const QString& type, double frequency)
{
    return type + QLatin1Char(' ') + navtexts::frequencyText(type, frequency);
}

QString NavHitTest::airspaceText(const QString& type, int lower, int upper)
{
    return type + QLatin1Char(' ') + limitsText(lower, upper);
}

// A limit the data do not give reads "--", never 0 ft.
QString NavHitTest::limitsText(int lower, int upper)
{
    // Two known limits share one unit, as in "0-2500ft". If either is unknown, each gets its own
    // piece, as in "-- / 2500ft".
    if (lower != AirspaceRecord::UnknownAlt && upper != AirspaceRecord::UnknownAlt)
        return QStringLiteral("%1-%2ft").arg(lower).arg(upper);
    const auto piece = [](int alt) {
        return alt == AirspaceRecord::UnknownAlt ? QStringLiteral("--") : QStringLiteral("%1ft").arg(alt);
    };
    return piece(lower) + QStringLiteral(" / ") + piece(upper);
}

// Only what the map shows can be clicked: a switched-off layer, and the fixes and airspaces at
// the zooms where they are not drawn, are passed over.
NavHitResult NavHitTest::hitTest(const QPointF& point, const PaintContext& ctx, double radius)
{
    if (!usable(ctx))
        return NavHitResult();
    // The zoom limits are asked of the painters themselves, so clicking and drawing follow the
    // same rule.
    const bool waypoints = ctx.shows(QStringLiteral("waypoints")) && WaypointPainter::drawsAt(ctx.zoom);
    const bool airspaces = ctx.shows(QStringLiteral("airspaces")) && AirspacePainter::drawsAt(ctx.zoom);
    NavHitResult result;
    if (ctx.shows(QStringLiteral("airports")))
        result = testAirports(point, ctx, radius);
    const auto closer = [&](const NavHitResult& other) {
        // The comparison is strict, so on a tie the kind tested earlier stays: an airport and a
        // navaid both 6 pixels away give the airport. The order of the calls below is therefore
        // part of the result.
        if (other.type != NavHitResult::None && (result.type == NavHitResult::None || result.distance > other.distance))
            result = other;
    };
    if (ctx.shows(QStringLiteral("navaids")))
        closer(testNavaids(point, ctx, radius));
    if (waypoints)
        closer(testWaypoints(point, ctx, radius));
    // An airspace can cover much of the view, so it must not hide a point object; its outlines are
    // projected just when no such object was hit.
    if (result.type == NavHitResult::None && airspaces)
        return testAirspaces(point, ctx);
    return result;
}

NavHitResult NavHitTest::testAirports(const QPointF& point, const PaintContext& ctx, double radius)
{
    return pointTest(point, ctx, radius, NavHitResult::Airport, &NavDataProvider::airportsInBounds);
}

NavHitResult NavHitTest::testNavaids(const QPointF& point, const PaintContext& ctx, double radius)
{
    return pointTest(point, ctx, radius, NavHitResult::Navaid, &NavDataProvider::navaidsInBounds);
}

NavHitResult NavHitTest::testWaypoints(const QPointF& point, const PaintContext& ctx, double radius)
{
    return pointTest(point, ctx, radius, NavHitResult::Waypoint, &NavDataProvider::waypointsInBounds);
}

NavHitResult NavHitTest::testAirspaces(const QPointF& point, const PaintContext& ctx)
{
    if (!usable(ctx))
        return NavHitResult();
    const QList<AirspaceRecord> airspaces = ctx.inView(&NavDataProvider::airspacesInBounds);
    // Where airspaces overlap, the first in the provider's order is returned, not the smallest or
    // the lowest.
    for (const AirspaceRecord& airspace : airspaces) {
        // Fewer than three points enclose no area. The check also keeps the divisions by the size
        // below away from zero.
        if (airspace.boundary.size() < 3)
            continue;
        QPolygonF outline;
        outline.reserve(airspace.boundary.size());
        double latSum = 0.0;
        double lonSum = 0.0;
        for (const QPointF& p : airspace.boundary) {
            // Boundary points hold the latitude in x and the longitude in y.
            outline.append(ctx.geoToScreen(p.x(), p.y()));
            latSum += p.x();
            lonSum += p.y();
        }
        // The polygon is treated as closed, so the last boundary point need not repeat the first.
        // The test runs in screen coordinates, against the outline as projected.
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
