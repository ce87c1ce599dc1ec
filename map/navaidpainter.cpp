/*
 * Turns the navaid records in view into symbols and text in three passes: the VOR group, then
 * NDBs, then markers. One query feeds all three, and on the way a DME standing with its VOR is
 * folded into it. For a VOR or NDB the position is projected, the symbol drawn through the stamp
 * cache, room for the text claimed, and the text drawn if the claim succeeds. Measuring and
 * drawing the text share the same fonts and label caches, so both must work out the same
 * positions.
 */
#include "map/navaidpainter.h"

#include "core/geo.h"
#include "map/labelspace.h"
#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"
#include "navdata/navtexts.h"

#include <QFont>
#include <QMultiHash>
#include <QPainter>
#include <QSet>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

QColor vorColour(bool dark)
{
    return dark ? QColor(200, 170, 255) : QColor(160, 100, 230);
}

QColor ndbColour(bool dark)
{
    return dark ? QColor(255, 210, 130) : QColor(220, 170, 80);
}

// How far a DME may stand from the VOR whose ident and frequency it shares and still be that
// VOR's own DME. Navigation data puts most of them on the same spot; a few stand some hundred
// metres aside, while other stations of the same ident lie many miles away.
constexpr double kColocatedDmeNm = 1.0;

bool isColocatedDme(const NavaidRecord& dme, const NavaidRecord& vor)
{
    // The frequency tolerance is relative, so rounding noise still matches: at 113.90 it is about
    // 0.00011, while 113.95 is a different station. The distance comes last and is computed just
    // for pairs that agree in ident and frequency.
    return dme.ident == vor.ident && std::abs(dme.freq - vor.freq) <= 1e-6 * std::max(1.0, std::abs(vor.freq))
           && geo::distanceNm(dme.lat, dme.lon, vor.lat, vor.lon) <= kColocatedDmeNm;
}

// The first `cap` stations of the VOR group in the order of `navaids`: a DME that is the DME of a
// VOR in the list is not a station of its own but makes that VOR a VOR-DME, so the map shows one
// symbol, not two. Only the stations drawn are copied; a wide view holds thousands.
QList<NavaidRecord> vorGroup(const QList<NavaidRecord>& navaids, int cap)
{
    // Filled in a pass of its own before any DME is looked at, because a DME may come earlier in
    // the list than its VOR.
    QMultiHash<QString, qsizetype> vorsByIdent; // index into `navaids`
    for (qsizetype i = 0; i < navaids.size(); ++i) {
        if (navaids.at(i).type == QLatin1String("VOR"))
            vorsByIdent.insert(navaids.at(i).ident, i);
    }
    QList<qsizetype> stations;
    QSet<qsizetype> withDme; // VORs whose DME stands with them, wherever in the list it comes
    for (qsizetype i = 0; i < navaids.size(); ++i) {
        const NavaidRecord& navaid = navaids.at(i);
        if (navaid.type == QLatin1String("VOR")) {
            stations.append(i);
            continue;
        }
        if (navaid.type != QLatin1String("DME"))
            continue;
        bool own = false;
        // Equal keys lie next to each other in the hash, so the walk starts at the first VOR of
        // this ident and ends when the key changes.
        for (auto it = vorsByIdent.constFind(navaid.ident); it != vorsByIdent.cend() && it.key() == navaid.ident; ++it) {
            if (isColocatedDme(navaid, navaids.at(it.value()))) {
                withDme.insert(it.value());
                own = true;
                // One DME is credited to one VOR, even if a second VOR of the same ident would
                // match as well.
                break;
            }
        }
        if (!own)
            stations.append(i);
    }
    QList<NavaidRecord> group;
    group.reserve(std::min<qsizetype>(stations.size(), cap));
    // The cap counts stations after the folding, so a folded DME uses up no place. For the list
    // DME A, VOR A, DME B, where the first two belong together, the stations are indexes 1 and 2,
    // and index 1 gets the DME flag.
    for (qsizetype i = 0; i < stations.size() && group.size() < cap; ++i) {
        group.append(navaids.at(stations.at(i)));
        // The flag is set on the copy in the group; a VOR whose record already carries it keeps it
        // without a match here.
        if (withDme.contains(stations.at(i)))
            group.last().hasDme = true;
    }
    return group;
}

} // namespace

void NavaidPainter::paint(QPainter& painter, const PaintContext& ctx)
{
    if (!canDraw(ctx))
        return;
    const QList<NavaidRecord> navaids = ctx.inView(&NavDataProvider::navaidsInBounds);
    const QList<NavaidRecord> vors = vorGroup(navaids, capForZoom(ctx.zoom));
    QList<NavaidRecord> ndbs, markers;
    for (const NavaidRecord& navaid : navaids) {
        if (navaid.type == QLatin1String("NDB"))
            ndbs.append(navaid);
        else if (navaid.type == QLatin1String("MARKER"))
            markers.append(navaid);
    }
    // The order decides who gets label room: VORs claim before NDBs, and within a group earlier
    // records claim before later ones. Symbols of later passes lie on top of earlier ones.
    paintVors(painter, vors, ctx);
    paintNdbs(painter, ndbs, ctx);
    if (ctx.zoom > 9)
        paintMarkers(painter, markers, ctx);
}

void NavaidPainter::paintVors(QPainter& painter, const QList<NavaidRecord>& group, const PaintContext& ctx)
{
    paintGroup(painter, group, ctx, Group::Vor);
}

void NavaidPainter::paintNdbs(QPainter& painter, const QList<NavaidRecord>& group, const PaintContext& ctx)
{
    paintGroup(painter, group, ctx, Group::Ndb);
}

void NavaidPainter::paintGroup(QPainter& painter, const QList<NavaidRecord>& group, const PaintContext& ctx,
                               Group kind)
{
    // The group methods are public and can be called without the check in paint, so the projection
    // is tested again here.
    if (!ctx.geoToScreen)
        return;
    // The VOR group from paint is already cut to this cap; for the NDBs this is where the limit
    // applies. It counts list entries, so a station that fails to project still uses up one place.
    const int count = std::min<int>(int(group.size()), capForZoom(ctx.zoom));
    const float size = sizeForZoom(ctx.zoom);
    for (int i = 0; i < count; ++i) {
        const NavaidRecord& navaid = group.at(i);
        QPointF p;
        if (!project(ctx, navaid.lat, navaid.lon, &p))
            continue;
        const float x = float(p.x()), y = float(p.y());
        if (kind == Group::Vor)
            drawVorSymbol(painter, navaid, x, y, size, ctx.dark, ctx.hitTest);
        else
            drawNdbSymbol(painter, x, y, size, ctx.dark, ctx.hitTest);
        // Hit-test drawing needs just the symbols, and up to zoom 6 the stations are shown without
        // text. Neither case claims label room.
        if (ctx.hitTest || ctx.zoom <= 6)
            continue;
        // The claim follows the symbol, so a refused label costs the station its text but not its
        // symbol. Without a label space every label is drawn.
        if (ctx.labels && !ctx.labels->claim(labelBox(painter.device(), navaid, p, size, ctx.zoom, kind)))
            continue;
        if (kind == Group::Vor)
            drawVorText(painter, navaid, x, y, size, ctx.zoom, ctx.dark);
        else
            drawNdbText(painter, navaid, x, y, size, ctx.zoom, ctx.dark);
    }
}

void NavaidPainter::paintMarkers(QPainter& painter, const QList<NavaidRecord>& group, const PaintContext& ctx)
{
    if (!ctx.geoToScreen)
        return;
    // Markers have no cap and claim no label room: each one that projects gets its symbol and,
    // outside hit testing, its text.
    for (const NavaidRecord& marker : group) {
        QPointF p;
        if (!project(ctx, marker.lat, marker.lon, &p))
            continue;
        drawMarkerSymbol(painter, marker, float(p.x()), float(p.y()), 8);
        if (!ctx.hitTest)
            drawMarkerText(painter, marker, float(p.x()), float(p.y()), 8, ctx.zoom);
    }
}

void NavaidPainter::drawVorSymbol(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size,
                                  bool dark, bool hitTest)
{
    const double s = size, r = s / 2;
    const QColor c = vorColour(dark);
    const bool isDme = navaid.isDme, hasDme = navaid.hasDme;
    // The reach passed with the centre is the radius plus a full pen width plus s / 6. For size 12
    // that is 6 + 1.5 + 2 = 9.5, beyond the 6.75 the circle's outer edge needs.
    stamps.draw(painter, QPointF(x, y), r + std::max(s * 0.0625, 1.5) + s / 6,
                {1, double(c.rgba()), s, double(isDme), double(hasDme), double(hitTest)},
                [&](QPainter& p, const QPointF& centre) {
                    // These hide the screen position of the same names. A stamp is reused for
                    // other stations, so the drawing must depend on the given centre and on the
                    // values in the key list; a new input that changes the look has to be added to
                    // that list, or an old picture would be shown.
                    const double x = centre.x(), y = centre.y();
                    p.save();
                    p.setPen(overlayPen(c, std::max(s * 0.0625, 1.5), Qt::SolidLine, Qt::SquareCap));
                    p.setBrush(Qt::NoBrush);
                    // A lone DME takes this branch whatever its other flags say: a square of side
                    // 1.2 r, which is 7.2 at size 12.
                    if (isDme) {
                        p.drawRect(QRectF(x - 0.6 * r, y - 0.6 * r, 1.2 * r, 1.2 * r));
                    } else {
                        p.save();
                        // With the origin on the station, the rotation of the tick marks below
                        // turns about its centre.
                        p.translate(x, y);
                        p.drawEllipse(QPointF(0, 0), r, r);
                        const double m = 0.35 * r;
                        QPolygonF hexagon;
                        for (int i = 0; i < 6; ++i) {
                            const double a = qDegreesToRadians(60.0 * i);
                            hexagon << QPointF(m * std::cos(a), m * std::sin(a));
                        }
                        p.drawConvexPolygon(hexagon);
                        if (hasDme) {
                            // The DME box starts at the hexagon's rightmost corner, (m, 0), and is
                            // centred on it in height. At size 12, m is 2.1 and the box runs from
                            // 2.1 to 3.78.
                            const double q = 0.8 * m;
                            p.drawRect(QRectF(m, -q / 2, q, q));
                        }
                        // Of the sizes sizeForZoom gives (5, 8 and 12), just 12 gets the tick
                        // marks, so they appear from zoom 10.
                        if (s > 10 && !hitTest) {
                            p.setPen(overlayPen(c, std::max(s / 20, 0.8), Qt::SolidLine, Qt::SquareCap));
                            for (int i = 0; i < 36; ++i) {
                                // Every ninth mark is longer, which puts long ones at 0, 90, 180
                                // and 270 degrees. At size 12 they run inward from 6 to 4.92, the
                                // others to 5.4.
                                const double inner = i % 9 == 0 ? 0.82 * r : 0.9 * r;
                                p.drawLine(QPointF(0, -r), QPointF(0, -inner));
                                p.rotate(10);
                            }
                        }
                        // Undoes the translation and rotation; otherwise the centre dot below,
                        // given in untranslated coordinates, would be shifted twice.
                        p.restore();
                    }
                    // A point drawn with a round cap is a filled disc as wide as the pen, here 4
                    // across at size 12.
                    p.setPen(overlayPen(c, s / 3, Qt::SolidLine, Qt::RoundCap));
                    p.drawPoint(QPointF(x, y));
                    p.restore();
                });
}

void NavaidPainter::drawNdbSymbol(QPainter& painter, float x, float y, float size, bool dark, bool hitTest)
{
    const double s = size, r = s / 2;
    const QColor c = ndbColour(dark);
    // The leading 2 keeps these stamps apart from the VOR symbols, which start with 1 in the same
    // cache.
    stamps.draw(painter, QPointF(x, y), r + std::max(s * 0.0625, 1.5) + s / 6,
                {2, double(c.rgba()), s, double(hitTest)}, [&](QPainter& p, const QPointF& centre) {
                    const double x = centre.x(), y = centre.y();
                    p.save();
                    p.setBrush(Qt::NoBrush);
                    p.setPen(overlayPen(c, std::max(s * 0.0625, 1.5), Qt::SolidLine, Qt::SquareCap));
                    p.drawEllipse(centre, r, r);
                    if (s > 10 && !hitTest) {
                        p.drawEllipse(centre, s / 3, s / 3);
                        p.setBrush(c);
                        const double dot = std::max(1.2, 0.08 * r);
                        // The dots sit midway between the inner and outer ring: at size 12 those
                        // have radii 4 and 6, so the dots lie at 5 with a radius of 1.2.
                        const double ring = (s / 3 + r) / 2;
                        for (int i = 0; i < 8; ++i) {
                            // Screen y grows downward, so -90 degrees puts the first dot at the
                            // top and the rest follow clockwise.
                            const double a = qDegreesToRadians(i * 45.0 - 90.0);
                            p.drawEllipse(QPointF(x + ring * std::cos(a), y + ring * std::sin(a)), dot, dot);
                        }
                        p.setBrush(Qt::NoBrush);
                    }
                    // At the large size the centre dot shrinks from a third to a quarter of the
                    // size, 3 instead of 4 at size 12, which leaves space inside the inner ring.
                    p.setPen(overlayPen(c, s > 10 ? s / 4 : s / 3, Qt::SolidLine, Qt::RoundCap));
                    p.drawPoint(centre);
                    p.restore();
                });
}

QColor NavaidPainter::markerColour(int markerType)
{
    // The codes 0, 1 and 2 are the ones drawMarkerText labels OM, MM and IM; the two must change
    // together.
    switch (markerType) {
    case 0: return QColor(0, 0, 255);
    case 1: return QColor(255, 180, 0);
    case 2: return QColor(255, 255, 255);
    default: return QColor(200, 200, 200);
    }
}

void NavaidPainter::drawMarkerSymbol(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size)
{
    painter.save();
    const double h = size / 2.0;
    const QColor c = markerColour(navaid.markerType);
    painter.setPen(overlayPen(c, 1.5, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(c);
    // The corners go top, right, bottom, left, each half the size from the centre: 4 pixels for
    // the size 8 that paintMarkers passes.
    painter.drawPolygon(QPolygonF({QPointF(x, y - h), QPointF(x + h, y), QPointF(x, y + h), QPointF(x - h, y)}));
    painter.restore();
}

QString NavaidPainter::vorFrequencyText(const NavaidRecord& navaid)
{
    QString kind = QStringLiteral("VOR");
    // The first matching flag wins, so the more specific kinds come first. The last one, hasDme,
    // may come from the record or from the folding in vorGroup. A result reads like "113.90 MHz
    // VOR/DME".
    if (navaid.isVortac)
        kind = QStringLiteral("VORTAC");
    else if (navaid.isTacan)
        kind = QStringLiteral("TACAN");
    else if (navaid.isDme)
        kind = QStringLiteral("DME");
    else if (navaid.hasDme)
        kind = QStringLiteral("VOR/DME");
    return QStringLiteral("%1 %2").arg(navtexts::frequencyText(navaid.type, navaid.freq), kind);
}

QString NavaidPainter::ndbFrequencyText(const NavaidRecord& navaid)
{
    return navtexts::frequencyText(QStringLiteral("NDB"), navaid.freq);
}

// The fonts are made once per size, not once per station.
const QFont& NavaidPainter::identFontFor(int zoom)
{
    const int points = zoom >= 10 ? 8 : 7;
    // The member starts at point size 1, so the first call replaces it. The returned reference is
    // to that member: a later call for a zoom on the other side of 10 changes the font behind it.
    if (identFont.pointSize() != points)
        identFont = QFont(QStringLiteral("Monospace"), points, QFont::Bold);
    return identFont;
}

const QFont& NavaidPainter::secondFontFor(int zoom)
{
    const int points = zoom >= 10 ? 7 : 6;
    if (secondFont.pointSize() != points)
        secondFont = QFont(QStringLiteral("Monospace"), points);
    return secondFont;
}

QRectF NavaidPainter::labelBox(const QPaintDevice* device, const NavaidRecord& navaid, const QPointF& at, float size,
                               int zoom, Group kind)
{
    const QFont& ident = identFontFor(zoom);
    // Offsets, baselines and the zoom limit here must equal those in drawLabels, or the claimed
    // room would not be where the text goes. For a station at x 100 with size 12 the text starts
    // at 110.
    const double left = at.x() + size / 2.0 + 4;
    QRectF box = idents.box(ident, device, QPointF(left, at.y() - 1), navaid.ident);
    if (zoom > 8) {
        const QString second = kind == Group::Vor ? vorFrequencyText(navaid) : ndbFrequencyText(navaid);
        // The second baseline depends on the first line's font: with 8 points it is y + 9, ten
        // pixels below the ident's baseline at y - 1.
        const QPointF baseline(left, at.y() + ident.pointSize() + 1);
        box = box.united(seconds.box(secondFontFor(zoom), device, baseline, second));
    }
    return box;
}

void NavaidPainter::drawLabels(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size,
                               int zoom, const QColor& colour, const QString& second)
{
    painter.save();
    painter.setPen(colour);
    const double left = x + size / 2.0 + 4;
    const QFont& ident = identFontFor(zoom);
    // The label cache's draw call is given no font, so the painter must hold the matching one
    // before each of the two lines.
    painter.setFont(ident);
    idents.draw(painter, QPointF(left, y - 1), navaid.ident);
    if (zoom > 8) {
        painter.setFont(secondFontFor(zoom));
        seconds.draw(painter, QPointF(left, y + ident.pointSize() + 1), second);
    }
    painter.restore();
}

void NavaidPainter::drawVorText(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size,
                                int zoom, bool dark)
{
    // The text has its own shades, lighter than the symbol on a dark map and darker on a light
    // one.
    const QColor colour = dark ? QColor(210, 190, 255) : QColor(130, 80, 200);
    drawLabels(painter, navaid, x, y, size, zoom, colour, vorFrequencyText(navaid));
}

void NavaidPainter::drawNdbText(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size,
                                int zoom, bool dark)
{
    const QColor colour = dark ? QColor(255, 220, 150) : QColor(190, 150, 60);
    drawLabels(painter, navaid, x, y, size, zoom, colour, ndbFrequencyText(navaid));
}

void NavaidPainter::drawMarkerText(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size,
                                   int)
{
    static const char* const names[] = {"OM", "MM", "IM"};
    const int kind = navaid.markerType;
    // The range test guards the array index; a negative or larger code reads "MKR".
    const QString text = kind >= 0 && kind <= 2 ? QString::fromLatin1(names[kind]) : QStringLiteral("MKR");
    painter.save();
    painter.setFont(QFont(QStringLiteral("Monospace"), 7, QFont::Bold));
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(QPointF(x + size / 2.0 + 3, y + 3), text);
    painter.restore();
}
