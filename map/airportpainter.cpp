/*
 * Draws the airports in view as circles with marks and places their labels. The paint method
 * fetches the airports in view, cuts them to the zoom's cap, projects each one, draws its symbol
 * and then tries to claim room for its label. A label whose box is refused is left out, but the
 * symbol stays. labelBox and drawText must use the same fonts, texts and offsets, because the
 * claimed box stands for what is drawn afterwards.
 */
#include "map/airportpainter.h"

#include "map/labelspace.h"
#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

// The steps also decide the detail, as drawSymbol compares the size with 5 and 6: up to zoom 6
// only the circle is drawn, at zooms 7 and 8 (6 px) an inner ring can join it, and the other marks
// start at zoom 9 (8 px).
float AirportPainter::sizeForZoom(int zoom)
{
    if (zoom <= 4)
        return 4;
    if (zoom <= 6)
        return 5;
    if (zoom <= 8)
        return 6;
    if (zoom <= 10)
        return 8;
    if (zoom <= 12)
        return 10;
    return 12;
}

QColor AirportPainter::symbolColour(const AirportRecord& a, bool dark)
{
    // The order matters where flags combine: a closed heliport is grey, and a hard-surfaced water
    // field takes the water colour.
    if (a.isClosed)
        return dark ? QColor(180, 180, 180) : QColor(140, 140, 140);
    if (a.isWater)
        return dark ? QColor(120, 180, 255) : QColor(80, 140, 220);
    if (a.hasRing)
        return dark ? QColor(200, 170, 120) : QColor(160, 130, 80);
    if (a.isHeliport)
        return dark ? QColor(150, 150, 200) : QColor(100, 100, 160);
    if (a.isHardSurface)
        return dark ? QColor(150, 200, 255) : QColor(100, 150, 200);
    return dark ? QColor(150, 220, 150) : QColor(120, 180, 120);
}

QString AirportPainter::shownName(const QString& name)
{
    // A name of 21 characters becomes 18 and two dots; 19 and 20 pass whole, as the cut form is
    // itself 20 long.
    return name.size() > 20 ? name.left(18) + QStringLiteral("..") : name;
}

bool AirportPainter::moreImportant(const AirportRecord& a, const AirportRecord& b)
{
    if (a.longestRunwayLength != b.longestRunwayLength)
        return a.longestRunwayLength > b.longestRunwayLength;
    // The ident settles equal lengths, so which airports survive the cap does not hang on the
    // order the records arrive in.
    return a.icao < b.icao;
}

void AirportPainter::keepMostImportant(QList<AirportRecord>& airports, int cap)
{
    // A list within the cap keeps the order it came in, which is why paint sorts again before
    // labels compete. A negative cap means no limit.
    if (cap < 0 || airports.size() <= cap)
        return;
    std::partial_sort(airports.begin(), airports.begin() + cap, airports.end(), moreImportant);
    airports.resize(cap);
}

const QFont& AirportPainter::codeFontFor(int zoom)
{
    const int points = zoom <= 6 ? 6 : (zoom <= 9 ? 7 : 8);
    if (codeFont.pointSize() != points) // made once per size, not once per airport
        codeFont = QFont(QStringLiteral("Monospace"), points, QFont::Bold);
    return codeFont;
}

QRectF AirportPainter::labelBox(const QPaintDevice* device, const AirportRecord& a, const QPointF& at, float size,
                                int zoom)
{
    // At zoom 10 the symbol is 8 px, so the labels start 4 + 3 = 7 px right of its centre.
    const double left = at.x() + size / 2 + 3;
    QRectF box = codes.box(codeFontFor(zoom), device, QPointF(left, at.y() - 2), a.icao);
    if (zoom >= 10)
        box = box.united(names.box(nameFont, device, QPointF(left, at.y() + 8 + 2), shownName(a.name)));
    return box;
}

void AirportPainter::paint(QPainter& painter, const PaintContext& ctx)
{
    if (!canDraw(ctx))
        return;
    QList<AirportRecord> airports = ctx.inView(&NavDataProvider::airportsInBounds);
    keepMostImportant(airports, capForZoom(ctx.zoom));
    const bool labelled = !ctx.hitTest && ctx.zoom > 4;
    // Where labels give way, the bigger fields place theirs first.
    if (labelled && ctx.labels)
        std::sort(airports.begin(), airports.end(), moreImportant);
    const int count = int(airports.size());
    const float size = sizeForZoom(ctx.zoom);
    for (int i = 0; i < count; ++i) {
        const AirportRecord& airport = airports.at(i);
        QPointF p;
        if (!project(ctx, airport.lat, airport.lon, &p))
            continue;
        drawSymbol(painter, airport, float(p.x()), float(p.y()), size, ctx.dark, ctx.hitTest);
        if (!labelled)
            continue;
        // A granted claim takes the room at once, so it is made only for an airport that projects.
        // Without a label space every label is drawn.
        if (ctx.labels && !ctx.labels->claim(labelBox(painter.device(), airport, p, size, ctx.zoom)))
            continue;
        drawText(painter, airport, float(p.x()), float(p.y()), size, ctx.zoom, ctx.dark);
    }
}

void AirportPainter::drawSymbol(QPainter& painter, const AirportRecord& a, float x, float y, float size, bool dark,
                                bool hitTest)
{
    const double s = size;
    double r = s / 2;
    if (a.runwayCount == 0 && !a.isHeliport)
        r *= 0.8;
    const QColor c = symbolColour(a, dark);
    const bool plainHard = a.isHardSurface && !a.hasRing && !a.isClosed;
    const QColor fill = plainHard ? c : QColor(255, 255, 255, 200);
    const double outline = std::max(1.0, s / 5);
    // The inner ring comes right after the circle: the ticks and the runway bar, drawn between
    // them otherwise, are never drawn on a ring-marked field.
    const bool ring = a.hasRing && !hitTest && s > 5;
    // The list holds everything the lambda's drawing depends on besides the centre: both colours,
    // radius, outline width and ring. A new influence on the look must be added there too, or
    // different looks would share one key.
    circles.draw(painter, QPointF(x, y), r + outline, {double(c.rgba()), double(fill.rgba()), r, outline, double(ring)},
                 [&](QPainter& p, const QPointF& centre) {
                     p.save();
                     p.setPen(overlayPen(c, outline));
                     p.setBrush(fill);
                     p.drawEllipse(centre, r, r);
                     if (ring) {
                         p.setBrush(Qt::NoBrush);
                         p.setPen(overlayPen(c, outline, Qt::SolidLine, Qt::SquareCap));
                         p.drawEllipse(centre, r / 2, r / 2);
                     }
                     p.restore();
                 });
    if (hitTest || s <= 5)
        return;
    painter.save();
    if (a.hasTicks && !a.hasRing && !a.isClosed && s > 6) {
        painter.setPen(overlayPen(c, s / 4));
        // The ticks reach at least 2 px past the circle: r = 4 gives max(6, 5.6) = 6, and r = 6
        // gives max(8, 8.4) = 8.4.
        const double m = std::max(r + 2, 1.4 * r);
        painter.drawLine(QPointF(x, y - m), QPointF(x, y + m));
        painter.drawLine(QPointF(x - m, y), QPointF(x + m, y));
    }
    // The bar is drawn upright and turned clockwise by the heading, so 90 lies level. It ends 2 px
    // inside the circle, and only a heading above 0 gets one.
    if (plainHard && a.longestRunwayHeading > 0 && s > 6) {
        painter.save();
        painter.translate(x, y);
        painter.rotate(a.longestRunwayHeading);
        painter.setPen(overlayPen(QColor(255, 255, 255, 200), s / 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, 2 - r), QPointF(0, r - 2));
        painter.restore();
    }
    if (a.isWater && s > 6) {
        painter.setPen(overlayPen(c, s / 7));
        painter.drawLine(QPointF(x, y - r / 2), QPointF(x, y + r / 2));
        // Qt counts arc angles in sixteenths of a degree from three o'clock, and a negative span
        // runs clockwise, so this is the lower half of the circle.
        painter.drawArc(QRectF(x - r / 2, y - r / 2, r, r), 0, -180 * 16);
    }
    if (a.isHeliport && s > 6) {
        painter.setPen(overlayPen(c, s / 7));
        const double d = s / 5;
        painter.drawLine(QPointF(x - d, y - r / 2), QPointF(x - d, y + r / 2));
        painter.drawLine(QPointF(x - d, y), QPointF(x + d, y));
        painter.drawLine(QPointF(x + d, y - r / 2), QPointF(x + d, y + r / 2));
    }
    if (a.isClosed && s > 6) {
        painter.setPen(overlayPen(c, s / 6));
        painter.drawLine(QPointF(x - r, y - r), QPointF(x + r, y + r));
        painter.drawLine(QPointF(x - r, y + r), QPointF(x + r, y - r));
    }
    painter.restore();
}

void AirportPainter::drawText(QPainter& painter, const AirportRecord& a, float x, float y, float size, int zoom,
                              bool dark)
{
    if (zoom <= 4)
        return;
    painter.save();
    const QColor text = dark ? QColor(220, 230, 255) : QColor(60, 70, 90);
    const double left = x + size / 2 + 3;
    painter.setFont(codeFontFor(zoom));
    painter.setPen(text);
    codes.draw(painter, QPointF(left, y - 2), a.icao);
    if (zoom >= 10) {
        painter.setFont(nameFont);
        painter.setPen(text.darker(120));
        names.draw(painter, QPointF(left, y + 8 + 2), shownName(a.name));
    }
    painter.restore();
}
