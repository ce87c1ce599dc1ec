// The map widget's own overlays: route, online traffic, range ring, the agents' radar targets, the
// own aircraft, the flight track, compass and scale bar. Navigation data is drawn elsewhere.
#include "map/mapwidget.h"

#include "map/mercatorprojection.h"
#include "map/overlaycaches.h"

#include <QDebug>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor ownColour(0, 255, 100);
const QColor procedureSegment(255, 80, 200, 180);
const QColor enRouteSegment(0, 200, 255, 180);
const QColor dataBlockBackground(0, 0, 0, 160);
const QColor dataBlockSecondLine(200, 200, 200);

// A negative weight leaves the font's own default weight in place, so only callers that pass one
// change it.
QFont monospace(int points, int weight = -1)
{
    QFont font(QStringLiteral("Monospace"), points);
    if (weight >= 0)
        font.setWeight(QFont::Weight(weight));
    return font;
}

// One NaN or infinity among the values rejects the whole set. The drawing methods ask this before
// projecting, so that no undefined coordinate reaches the painter.
bool finite(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Truncates towards zero; a value beyond what an int holds is bounded first, so a wild report
// from a peer still gives a defined number.
int truncated(double value)
{
    return int(qBound(-1.0e9, value, 1.0e9));
}

bool isProcedure(const QString& type)
{
    return type == QLatin1String("SID") || type == QLatin1String("STAR");
}

// The colour comes in by value, so the shared constants and the caller's colour keep their own
// alpha.
QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// One symbol outline about the aircraft's point, turned to its heading.
void drawSymbol(QPainter& painter, const QPointF& at, double heading, const QPolygonF& shape, const QPen& pen,
                const QBrush& brush)
{
    painter.save();
    // The shape's points are turned about their own origin first and then moved to the aircraft.
    // The outlines have their nose at negative y, so heading 0 points up the screen and 90 to the
    // right.
    painter.translate(at);
    painter.rotate(heading);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawPolygon(shape);
    painter.restore();
}

} // namespace

QString MapWidget::dataBlockLevelLine(double altitudeFt, double groundSpeedKt)
{
    // The altitude is cut to whole feet and then divided as an integer, so hundreds are never
    // rounded up: 4567.8 ft at 249.9 kt gives "FL045 249kt".
    return QStringLiteral("FL%1 %2kt")
        .arg(truncated(altitudeFt) / 100, 3, 10, QLatin1Char('0'))
        .arg(truncated(groundSpeedKt));
}

QString MapWidget::onlineLevelLabel(double altitudeFt)
{
    // Written as a negated comparison so that NaN, like zero and negative altitudes, gives an
    // empty label. The level isn't padded here: 35000 ft gives "FL350", 900 ft gives "FL9".
    if (!(altitudeFt > 0))
        return QString();
    return QStringLiteral("FL%1").arg(truncated(altitudeFt / 100.0));
}

double MapWidget::scaleBarMiles(double nmPerPixel)
{
    constexpr double maxPixels = 150.0;
    double miles = 0.1;
    if (!(nmPerPixel > 0) || !std::isfinite(nmPerPixel))
        return miles;
    // The tiny allowance keeps a step that fits exactly from being lost to rounding in the
    // multiplication or in pow.
    const double fits = maxPixels * nmPerPixel * (1.0 + 1e-9);
    // The candidates rise from 0.1 to 500000, so the last one that fits is the largest. If none
    // fits, 0.1 stands and the bar grows beyond 150 pixels: at 0.0005 nm per pixel it is 200 long.
    for (int exponent = -1; exponent <= 5; ++exponent) {
        for (const double step : {1.0, 2.0, 5.0}) {
            const double candidate = step * std::pow(10.0, exponent);
            if (candidate <= fits)
                miles = candidate;
        }
    }
    return miles;
}

int MapWidget::scaleBarLength(double nmPerPixel)
{
    if (!(nmPerPixel > 0) || !std::isfinite(nmPerPixel))
        return 0;
    // The cap keeps the rounded length within an int when the scale is extremely fine. With 5 nm
    // at 0.05 nm per pixel the bar is 100 pixels long.
    return int(std::lround(qMin(scaleBarMiles(nmPerPixel) / nmPerPixel, 1.0e6)));
}

QString MapWidget::scaleBarLabel(double nmPerPixel)
{
    const double miles = scaleBarMiles(nmPerPixel);
    // Steps below one mile need their decimal, as in "0.5 nm"; from 1 upwards the steps are whole
    // numbers and show none.
    return QStringLiteral("%1 nm").arg(miles, 0, 'f', miles < 1.0 ? 1 : 0);
}

QColor MapWidget::onlineLabelColour(MapStyle style)
{
    // Light pink reads on the dark styles and satellite tiles; the light ones need a dark red.
    return style == Dark || style == Satellite ? QColor(255, 150, 150) : QColor(170, 30, 30);
}

QColor MapWidget::scaleBarColour(MapStyle style)
{
    return style == Dark || style == Satellite ? QColor(Qt::white) : QColor(Qt::black);
}

// The reverse of scaleBarColour for the same style; the two must stay opposite for the bar to
// stand out from its edge.
QColor MapWidget::scaleBarHalo(MapStyle style)
{
    return style == Dark || style == Satellite ? QColor(Qt::black) : QColor(Qt::white);
}

QColor MapWidget::routeSegmentColour(const QString& fromType, const QString& toType)
{
    // One procedure point at either end colours the whole leg. The origin counts only as the start
    // of a leg, and a leg into "DEST" stays en route unless its other end says otherwise.
    if (isProcedure(fromType) || isProcedure(toType) || fromType == QLatin1String("ORIG"))
        return procedureSegment;
    return enRouteSegment;
}

// These colours are opaque, unlike the segments' ones; drawRoute lowers the alpha itself for the
// fill of the point's circle.
QColor MapWidget::routePointColour(const QString& type)
{
    if (type == QLatin1String("ORIG") || type == QLatin1String("DEST"))
        return ownColour;
    if (isProcedure(type))
        return QColor(255, 80, 200);
    return QColor(0, 200, 255);
}

QColor MapWidget::targetColour(const RemoteAircraftDisplay& target)
{
    // The order of the tests is the priority: red wins over yellow, and either highlight hides
    // whether the target is local.
    if (target.highlightRed)
        return QColor(255, 40, 40);
    if (target.highlightYellow)
        return QColor(255, 220, 50);
    if (target.isLocal)
        return QColor(60, 160, 255);
    return QColor(255, 160, 0);
}

void MapWidget::extendTrack(QList<QPointF>& track, double lat, double lon)
{
    if (!finite({lat, lon}))
        return;
    // Latitude is kept in x and longitude in y. A report within a millionth of a degree of the
    // last point, both differences added, is dropped, so a parked aircraft doesn't fill the track
    // with copies.
    if (track.isEmpty() || std::abs(lat - track.last().x()) + std::abs(lon - track.last().y()) > 1e-6)
        track.append(QPointF(lat, lon));
    // Points leave from the front, which keeps index 0 the oldest; drawTrackDots derives its
    // fading from that order.
    while (track.size() > maxTrackPoints)
        track.removeFirst();
}

// Feeds the data block, the speed vector's speed and the track. The two unnamed arguments are
// ignored: drawAircraft takes position and heading from aircraftLat, aircraftLon and
// aircraftHeading, which aren't set here. No repaint is requested either.
void MapWidget::setLocalAircraftData(const QString& callsign, double lat, double lon, double, double altitude,
                                     double groundSpeed, double)
{
    localCallsign = callsign;
    localAltitude = altitude;
    localGroundSpeed = groundSpeed;
    extendTrack(localTrack, lat, lon);
}

// The value is stored as given; drawRangeRing draws nothing for a range that is zero, negative or
// not finite.
void MapWidget::setRadarRangeNm(double nm)
{
    radarRangeNm = nm;
    update();
}

void MapWidget::setShowDataBlocks(bool on)
{
    showDataBlocks = on;
    update();
}

void MapWidget::setShowTrackHistory(bool on)
{
    showTrackHistory = on;
    update();
}

void MapWidget::setShowSpeedVector(bool on)
{
    showSpeedVector = on;
    update();
}

void MapWidget::setShowRangeRing(bool on)
{
    showRangeRing = on;
    update();
}

namespace {

// The check for sortedness and the binary search must use this same order, or lower_bound would
// look in the wrong place.
bool beforeAgent(const RemoteAircraftDisplay& a, const RemoteAircraftDisplay& b)
{
    return a.agentId < b.agentId;
}

} // namespace

void MapWidget::updateRemoteDisplay(const QList<RemoteAircraftDisplay>& aircraft,
                                    const QMap<QString, QList<QPointF>>& tracks)
{
    remoteTracks = tracks;
    // This call also requests the repaint, which covers the new tracks as well.
    setRemoteAircraft(aircraft);
}

void MapWidget::setRemoteAircraft(const QList<RemoteAircraftDisplay>& aircraft)
{
    remoteAircraft = aircraft;
    // Remembers whether updateRemoteTarget may use a binary search. The list keeps the order it
    // came in, which is also the painting order, so an unsorted one is searched from the start
    // instead.
    remoteInAgentOrder = std::is_sorted(remoteAircraft.cbegin(), remoteAircraft.cend(), beforeAgent);
    update();
}

// Replaces the target with the same agentId or adds it, so that one agent's report needs no
// rebuilt list.
void MapWidget::updateRemoteTarget(const RemoteAircraftDisplay& target, const QList<QPointF>& track)
{
    // Inserting at the lower bound keeps the list sorted, so the flag stays true without another
    // check.
    if (remoteInAgentOrder) {
        const auto at = std::lower_bound(remoteAircraft.begin(), remoteAircraft.end(), target, beforeAgent);
        if (at != remoteAircraft.end() && at->agentId == target.agentId)
            *at = target;
        else
            remoteAircraft.insert(at, target);
    } else {
        // The flag is already false here and stays so after an append; only a new list from
        // setRemoteAircraft or a clear can set it again.
        const auto at = std::find_if(remoteAircraft.begin(), remoteAircraft.end(),
                                     [&](const RemoteAircraftDisplay& r) { return r.agentId == target.agentId; });
        if (at != remoteAircraft.end())
            *at = target;
        else
            remoteAircraft.append(target);
    }
    remoteTracks.insert(target.agentId, track);
    update();
}

void MapWidget::setRemoteTracks(const QMap<QString, QList<QPointF>>& tracks)
{
    remoteTracks = tracks;
    update();
}

void MapWidget::removeRemoteTargets(const QStringList& agentIds)
{
    const auto gone = [&](const RemoteAircraftDisplay& target) { return agentIds.contains(target.agentId); };
    // remove_if keeps the remaining targets in their relative order, so remoteInAgentOrder needs
    // no update.
    remoteAircraft.erase(std::remove_if(remoteAircraft.begin(), remoteAircraft.end(), gone), remoteAircraft.end());
    for (const QString& agentId : agentIds)
        remoteTracks.remove(agentId);
    update();
}

void MapWidget::clearRemoteAircraft()
{
    remoteAircraft.clear();
    // An empty list counts as sorted, so targets added one by one afterwards are placed by binary
    // search.
    remoteInAgentOrder = true;
    update();
}

double MapWidget::nauticalMilesPerPixel() const
{
    // Degrees of longitude per pixel, shrunk by the cosine of the centre's latitude, at 60 nm per
    // degree. At zoom 8 the map is 65536 pixels wide, which gives about 0.33 nm at the equator and
    // 0.165 at latitude 60. The scale is exact only near the centre's latitude.
    return 360.0 / MercatorProjection::mapSize(zoom) * std::cos(M_PI * center.x() / 180.0) * 60.0;
}

// The margin, in widget pixels, lets in points just outside whose symbol or label may still reach
// into view. A NaN coordinate fails the comparisons and counts as outside.
bool MapWidget::isNearView(const QPointF& p, double margin) const
{
    return p.x() >= -margin && p.x() <= width() + margin && p.y() >= -margin && p.y() <= height() + margin;
}

bool MapWidget::GeoBox::holds(double lat, double lon) const
{
    // Projection clamps the latitude, so a pilot beyond the clamp is drawn where the clamp puts it.
    const double projected = MercatorProjection::clampLat(lat);
    return projected >= minLat && projected <= maxLat && lon >= minLon && lon <= maxLon;
}

MapWidget::GeoBox MapWidget::nearViewBox(double margin) const
{
    // The corners in the drawing's datum; in the tile styles a position's datum shift (well under
    // a hundredth of a degree) is covered by a wider slack.
    const QPointF c = centerPixel();
    const QPointF topLeft(c.x() - width() * 0.5 - margin, c.y() - height() * 0.5 - margin);
    const QPointF bottomRight(c.x() + width() * 0.5 + margin, c.y() + height() * 0.5 + margin);
    // Pixel y grows southward, so the top left corner yields the greatest latitude and the
    // smallest longitude, and the bottom right one the reverse.
    const QPointF north = MercatorProjection::pixelToLatLon(topLeft, zoom);
    const QPointF south = MercatorProjection::pixelToLatLon(bottomRight, zoom);
    const double slack = usesChinaOffset() ? 0.05 : 1e-6;
    return {south.x() - slack, north.x() + slack, north.y() - slack, south.y() + slack};
}

namespace {

// Track dots, oldest faintest: newer dots are painted first so the older ones lie over them.
void drawTrackDots(QPainter& painter, const QList<QPointF>& track, const QColor& colour,
                   const std::function<QPointF(double, double)>& toScreen)
{
    const int n = int(track.size());
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = n - 1; i >= 0; --i) {
        const QPointF& point = track.at(i);
        if (!finite({point.x(), point.y()}))
            continue;
        // Runs from 0 for the oldest dot to just under 1 for the newest, and is squared so that
        // the tail fades quickly. With 4 points the newest has f = 0.75, radius 3.125 and alpha
        // 143; the oldest has radius 2 and alpha 0.
        const double f = double(i) / n;
        const double radius = 2.0 * f * f + 2.0;
        painter.setBrush(withAlpha(colour, int(255.0 * f * f)));
        painter.drawEllipse(toScreen(point.x(), point.y()), radius, radius);
    }
    painter.restore();
}

// Where the aircraft will be after 30 and 60 s at its speed and heading, drawn only above 10 kt.
void drawSpeedVector(QPainter& painter, const QPointF& at, double lat, double lon, double heading,
                     double groundSpeed, const QColor& colour, const std::function<QPointF(double, double)>& toScreen)
{
    // The negated test also turns away a NaN speed.
    if (!(groundSpeed > 10.0))
        return;
    const double perSecond = groundSpeed / 3600.0;
    const double h = heading * M_PI / 180.0;
    const double latRad = lat * M_PI / 180.0;
    // A minute of latitude is one nautical mile, hence the division by 60; longitude is divided by
    // the cosine of the latitude as well, because meridians converge. At 120 kt, heading 90 and
    // latitude 60, a minute covers 2 nm, or about 0.067 degrees of longitude.
    auto predicted = [&](double seconds) {
        return toScreen(lat + std::cos(h) * perSecond * seconds / 60.0,
                        lon + std::sin(h) * perSecond * seconds / (60.0 * std::cos(latRad)));
    };
    const QPointF in30 = predicted(30.0);
    const QPointF in60 = predicted(60.0);
    // Tested after projecting, since the division by the cosine and the projection can produce
    // values the inputs didn't show.
    if (!finite({in30.x(), in30.y(), in60.x(), in60.y()}))
        return;
    painter.save();
    painter.setPen(QPen(colour, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(at, in60);
    painter.setBrush(colour);
    painter.drawEllipse(in30, 3.0, 3.0);
    painter.drawEllipse(in60, 3.0, 3.0);
    painter.restore();
}

// Callsign over level and speed in a box right of the symbol; never rotated. The two lines' texts
// are kept laid out between repaints.
void drawDataBlock(QPainter& painter, OverlayCaches& caches, const QPointF& at, const QString& callsign,
                   double altitude, double groundSpeed, const QColor& colour, int gap)
{
    const QFont first = monospace(7, QFont::Bold);
    const QFont second = monospace(6, QFont::Normal);
    const QString line2 = MapWidget::dataBlockLevelLine(altitude, groundSpeed);
    painter.save();
    painter.setFont(first);
    // Each line is measured with its own font set on the painter, and the wider of the two sets
    // the width of the box.
    const int w1 = caches.blockFirstLines.label(painter, callsign).advance;
    painter.setFont(second);
    const int w = std::max(w1, caches.blockSecondLines.label(painter, line2).advance);
    const int h1 = caches.blockFirstLines.fontHeight();
    const int h2 = caches.blockSecondLines.fontHeight();
    const double x0 = at.x() + 10;
    // Centres the box on the aircraft. With line heights 11 and 9, y0 lies 13 above the point; the
    // box starts 2 higher and is 30 high, so it reaches 15 to either side.
    const double y0 = at.y() - (h1 + h2 + 6) / 2;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage& box =
        caches.blockBoxes.box(QSizeF(w + 10, h1 + h2 + 10), QPen(colour.darker(120), 1), dataBlockBackground, ratio);
    // Rounded to whole coordinates so the box's place doesn't fall between them; the sprite's
    // margin lies outside the box's corner and is taken off.
    painter.drawImage(QPointF(std::round(x0 - 3) - BoxSprites::margin, std::round(y0 - 2) - BoxSprites::margin), box);
    painter.setPen(colour);
    painter.setFont(first);
    caches.blockFirstLines.drawInBox(painter, QRectF(x0 + 2, y0, w + 4, h1), callsign);
    painter.setPen(dataBlockSecondLine);
    painter.setFont(second);
    // The gap moves only the second line; the box height leaves 10 pixels beyond the two lines,
    // which takes in the gaps of 0 and 2 used here.
    caches.blockSecondLines.drawInBox(painter, QRectF(x0 + 2, y0 + h1 + gap, w + 4, h2), line2);
    painter.restore();
}

} // namespace

void MapWidget::drawRoute(QPainter& painter)
{
    const int n = int(routePoints.size());
    // A lone point is no route, so not even its circle is drawn.
    if (n < 2)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // Legs come before points so that the circles lie over the line ends. They have no view test,
    // because a leg can cross the view with both ends outside it.
    for (int i = 0; i + 1 < n; ++i) {
        const MapRoutePoint& a = routePoints.at(i);
        const MapRoutePoint& b = routePoints.at(i + 1);
        // A point without a valid position drops the legs on both its sides; the rest of the route
        // is still drawn.
        if (!finite({a.lat, a.lon, b.lat, b.lon}))
            continue;
        painter.setPen(QPen(routeSegmentColour(a.type, b.type), 2, Qt::DashLine));
        painter.drawLine(geoToScreen(a.lat, a.lon), geoToScreen(b.lat, b.lon));
    }
    painter.setFont(monospace(7, QFont::Bold));
    for (const MapRoutePoint& point : std::as_const(routePoints)) {
        if (!finite({point.lat, point.lon}))
            continue;
        const QPointF p = geoToScreen(point.lat, point.lon);
        if (!isNearView(p, 30))
            continue;
        const QColor colour = routePointColour(point.type);
        painter.setPen(QPen(colour, 2));
        painter.setBrush(withAlpha(colour, 80));
        painter.drawEllipse(p, 4.0, 4.0);
        painter.drawText(QPointF(p.x() + 8, p.y() - 4), point.ident);
    }
    painter.restore();
}

void MapWidget::drawOnlineAircraft(QPainter& painter)
{
    static const QPolygonF shape({QPointF(0, -6), QPointF(-4, 4), QPointF(0, 2), QPointF(4, 4)});
    OverlayCaches& caches = *overlayCaches;
    const QPen pen(QColor(255, 100, 100), 1);
    const QBrush brush(QColor(255, 100, 100, 120));
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    painter.setFont(monospace(6));
    painter.setPen(onlineLabelColour(mapStyle));
    const GeoBox nearView = nearViewBox(30);
    // Where traffic crowds, one label block per cell of the screen: the others would pile up.
    constexpr int cellWidth = 60;
    constexpr int cellHeight = 22;
    QSet<QPair<int, int>> labelled;
    // The index is rebuilt only when marked stale. It yields positions in onlineAircraft, so the
    // flag must be set whenever that list changes, or they would refer to other pilots.
    if (caches.onlinePilotsStale) {
        caches.onlinePilots.rebuild(onlineAircraft);
        caches.onlinePilotsStale = false;
    }
    std::vector<int>& nearby = caches.nearbyPilots;
    caches.onlinePilots.collect(nearView.minLat, nearView.maxLat, nearView.minLon, nearView.maxLon, nearby);
    for (const int index : nearby) {
        const OnlineAircraft& pilot = onlineAircraft.at(index);
        // The box test on degrees comes before the projection, which spares the trigonometry for
        // pilots outside; the pixel test below then decides exactly.
        if (!finite({pilot.lat, pilot.lon, pilot.altitude}) || !nearView.holds(pilot.lat, pilot.lon))
            continue;
        const QPointF p = geoToScreen(pilot.lat, pilot.lon);
        if (!isNearView(p, 30))
            continue;
        const QPointF corner(std::round(p.x()) - SymbolSprites::half, std::round(p.y()) - SymbolSprites::half);
        painter.drawImage(corner, caches.onlineSymbols.sprite(shape, pilot.heading, pen, brush, ratio));
        // floor, not a plain cast, keeps points left of or above the widget out of cell 0: (-10,
        // 50) falls into cell (-1, 2). The first pilot met in a cell gets the label; later ones
        // show only their symbol.
        const QPair<int, int> cell(int(std::floor(p.x() / cellWidth)), int(std::floor(p.y() / cellHeight)));
        if (labelled.contains(cell))
            continue;
        labelled.insert(cell);
        caches.onlineLabels.draw(painter, QPointF(p.x() + 6, p.y() - 2), pilot.callsign);
        caches.onlineLabels.draw(painter, QPointF(p.x() + 6, p.y() + 8), onlineLevelLabel(pilot.altitude));
    }
    painter.restore();
}

// Centred on the map centre, not on the aircraft: the ring measures the view.
void MapWidget::drawRangeRing(QPainter& painter)
{
    const double nmpp = nauticalMilesPerPixel();
    if (!showRangeRing || !(radarRangeNm > 0) || !std::isfinite(radarRangeNm) || !(nmpp > 0))
        return;
    // Miles over miles per pixel: 40 nm at 0.1 gives a ring of 400 pixels radius, with the inner
    // one at 200.
    const double radius = radarRangeNm / nmpp;
    const QPointF middle(width() / 2, height() / 2);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 200, 100, 80), 1.5, Qt::DashLine));
    painter.drawEllipse(middle, radius, radius);
    painter.setPen(QPen(QColor(0, 200, 100, 40), 1));
    painter.drawEllipse(middle, radius / 2, radius / 2);
    painter.setPen(QColor(0, 200, 100, 120));
    painter.setFont(monospace(9, QFont::Bold));
    painter.drawText(QPointF(middle.x() - 25, middle.y() + radius + 16),
                     QStringLiteral("%1 nm").arg(truncated(radarRangeNm)));
    painter.restore();
}

void MapWidget::drawRemoteAircraft(QPainter& painter)
{
    static const QPolygonF shape({QPointF(0, -9), QPointF(-5, 7), QPointF(0, 4), QPointF(5, 7)});
    static const QPolygonF tip({QPointF(0, -9), QPointF(-3, -4), QPointF(3, -4)});
    // Shared by all calls, so the debug line appears for the first three tracks drawn and not at
    // every repaint.
    static int debugCnt = 0;
    const auto toScreen = [this](double lat, double lon) { return geoToScreen(lat, lon); };
    const GeoBox nearView = nearViewBox(50);
    for (const RemoteAircraftDisplay& target : std::as_const(remoteAircraft)) {
        if (!finite({target.lat, target.lon, target.altitude, target.heading, target.groundSpeed})
            || !nearView.holds(target.lat, target.lon))
            continue;
        const QPointF p = geoToScreen(target.lat, target.lon);
        // A target outside the margin is skipped whole, with its track and speed vector, even
        // where those would reach into view.
        if (!isNearView(p, 50))
            continue;
        const QColor colour = targetColour(target);
        const QList<QPointF> track = remoteTracks.value(target.agentId);
        if (showTrackHistory && !track.isEmpty()) {
            if (++debugCnt <= 3) {
                qDebug() << "[debug] track" << target.callsign << "size=" << track.size() << "first=" << track.first()
                         << "last=" << track.last() << "ac=" << target.lat << target.lon << "hdg=" << target.heading;
            }
            drawTrackDots(painter, track, colour, toScreen);
        }
        if (showSpeedVector)
            drawSpeedVector(painter, p, target.lat, target.lon, target.heading, target.groundSpeed, colour, toScreen);
        drawSymbol(painter, p, target.heading, shape, QPen(colour, 1.5), withAlpha(colour, 120));
        if (showDataBlocks) {
            drawDataBlock(painter, *overlayCaches, p, target.callsign, target.altitude, target.groundSpeed, colour, 0);
            // The filled nose belongs to the data block setting and marks only targets faster than
            // 5 kt.
            if (target.groundSpeed > 5.0)
                drawSymbol(painter, p, target.heading, tip, Qt::NoPen, colour);
        }
    }
}

void MapWidget::drawAircraft(QPainter& painter)
{
    static const QPolygonF shape({QPointF(0, -12), QPointF(-7, 8), QPointF(0, 4), QPointF(7, 8)});
    // Any one of these values not being finite hides the aircraft together with its track. There
    // is no view test after it, so the track is still drawn when the aircraft itself is outside
    // the view.
    if (!finite({aircraftLat, aircraftLon, aircraftHeading, localAltitude, localGroundSpeed}))
        return;
    const QPointF p = geoToScreen(aircraftLat, aircraftLon);
    if (showTrackHistory)
        drawTrackDots(painter, localTrack, ownColour, [this](double lat, double lon) { return geoToScreen(lat, lon); });
    if (showSpeedVector) {
        drawSpeedVector(painter, p, aircraftLat, aircraftLon, aircraftHeading, localGroundSpeed, ownColour,
                        [this](double lat, double lon) { return geoToScreen(lat, lon); });
    }
    drawSymbol(painter, p, aircraftHeading, shape, QPen(ownColour, 2), withAlpha(ownColour, 80));
    if (showDataBlocks) {
        const QString name = localCallsign.isEmpty() ? QStringLiteral("LOCAL") : localCallsign;
        drawDataBlock(painter, *overlayCaches, p, name, localAltitude, localGroundSpeed, ownColour, 2);
    }
}

void MapWidget::drawTrack(QPainter& painter)
{
    QPainterPath path;
    bool started = false;
    for (const QPointF& point : std::as_const(trackPoints)) {
        // A bad point is left out and its neighbours are joined directly, so the line has no gap
        // there.
        if (!finite({point.x(), point.y()}))
            continue;
        const QPointF p = geoToScreen(point.x(), point.y());
        if (started) {
            path.lineTo(p);
        } else {
            path.moveTo(p);
            started = true;
        }
    }
    // A path with a single element is just the starting move and has no line to draw.
    if (path.elementCount() < 2)
        return;
    painter.save();
    painter.setPen(QPen(QColor(0, 255, 255, 180), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void MapWidget::drawCompass(QPainter& painter)
{
    // Placed at a fixed distance from the top right corner. Nothing here turns with a heading:
    // north is always up.
    const QPointF c(width() - 65, 65);
    painter.save();
    painter.setPen(QPen(QColor(200, 200, 200, 150), 1));
    painter.setBrush(QColor(30, 40, 60, 180));
    painter.drawEllipse(QRectF(c.x() - 25, c.y() - 25, 50, 50));
    painter.setFont(monospace(8, QFont::Bold));
    struct Letter
    {
        const char* text;
        QRectF rect;
    };
    // The rectangles are relative to the compass centre and are moved there when drawn.
    const Letter letters[] = {{"N", QRectF(-5, -27, 10, 12)},
                              {"S", QRectF(-3, 15, 6, 12)},
                              {"E", QRectF(20, -5, 10, 12)},
                              {"W", QRectF(-28, -5, 6, 12)}};
    for (const Letter& letter : letters) {
        painter.setPen(letter.text[0] == 'N' ? QColor(255, 80, 80) : QColor(200, 200, 200));
        painter.drawText(letter.rect.translated(c), Qt::AlignCenter, QString::fromLatin1(letter.text));
    }
    painter.restore();
}

void MapWidget::drawScaleBar(QPainter& painter)
{
    const double nmpp = nauticalMilesPerPixel();
    if (!(nmpp > 0) || !std::isfinite(nmpp))
        return;
    const int length = scaleBarLength(nmpp);
    const int h = height();
    // The bar itself and a 10 pixel tick at each end, placed from the widget's bottom left corner.
    const QLineF lines[] = {{20.0, h - 30.0, 20.0 + length, h - 30.0},
                            {20.0, h - 35.0, 20.0, h - 25.0},
                            {20.0 + length, h - 35.0, 20.0 + length, h - 25.0}};
    const QString label = scaleBarLabel(nmpp);
    const QPointF labelAt(20, h - 38);
    painter.save();
    // The halo first, then the bar and its label on it.
    painter.setPen(QPen(scaleBarHalo(mapStyle), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLines(lines, 3);
    painter.setFont(monospace(8, QFont::Bold));
    // Four copies of the label, each one pixel off diagonally, form the outline around the text.
    for (const QPointF offset : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)})
        painter.drawText(labelAt + offset, label);
    // Half the halo's width, so a pixel of the halo stays visible along both sides of each line.
    painter.setPen(QPen(scaleBarColour(mapStyle), 2));
    painter.drawLines(lines, 3);
    painter.drawText(labelAt, label);
    painter.restore();
}
