/*
 * Draws two kinds of area on the map: airspaces from the navigation data and the sectors held by
 * the sector manager. Both painters skip outlines of fewer than three points, project the rest
 * into a reused polygon, fill and outline it, and add a label at higher zooms. Hit-test passes
 * draw the areas without labels. An airspace's type string alone selects its colour and line
 * style, while all sectors share one look.
 */
#include "map/airspacepainter.h"

#include "map/navhittest.h"
#include "instructor/sectormanager.h"
#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"

#include <QFont>
#include <QPainter>

#include <cmath>

QColor AirspacePainter::colorForType(const QString& type, bool) const
{
    // Any type with this prefix is blue whatever follows it; the others must match exactly, case
    // included, or fall through to grey.
    if (type.startsWith(QLatin1String("CLASS_")))
        return QColor(0, 0, 255);
    if (type == QLatin1String("RESTRICTED") || type == QLatin1String("PROHIBITED") || type == QLatin1String("DANGER"))
        return QColor(255, 0, 0);
    if (type == QLatin1String("MOA"))
        return QColor(255, 128, 0);
    return QColor(128, 128, 128);
}

QColor AirspacePainter::fillColorForType(const QString& type, int alpha) const
{
    QColor colour = colorForType(type, false);
    colour.setAlpha(alpha);
    return colour;
}

Qt::PenStyle AirspacePainter::penStyleForType(const QString& type) const
{
    if (type == QLatin1String("FIR") || type == QLatin1String("UIR") || type == QLatin1String("MOA")
        || type == QLatin1String("DANGER"))
        return Qt::DashLine;
    return Qt::SolidLine;
}

QString AirspacePainter::labelText(const QString& name, int lower, int upper)
{
    // Only two known limits are written as a plain range, such as " 2500-4500ft". With one
    // unknown, the wording is left to the hit test's limitsText, so that the marker value is not
    // printed here as an altitude.
    const bool known = lower != AirspaceRecord::UnknownAlt && upper != AirspaceRecord::UnknownAlt;
    if (known && (lower > 0 || upper > 0))
        return name + QStringLiteral(" %1-%2ft").arg(lower).arg(upper);
    if (!known && (lower > 0 || upper > 0))
        return name + QLatin1Char(' ') + NavHitTest::limitsText(lower, upper);
    // Two known limits of 0 end here, with the name alone.
    return name;
}

void AirspacePainter::paint(QPainter& painter, const PaintContext& ctx)
{
    if (!canDraw(ctx) || !drawsAt(ctx.zoom))
        return;
    const QList<AirspaceRecord> airspaces = ctx.inView(&NavDataProvider::airspacesInBounds);
    const QFont font(QStringLiteral("Monospace"), 7);
    QPolygonF polygon;
    for (const AirspaceRecord& airspace : airspaces) {
        if (airspace.boundary.size() < 3 || !projectPolygon(ctx, airspace.boundary, true, &polygon))
            continue;
        const QColor outline = colorForType(airspace.type, ctx.dark);
        drawArea(painter, polygon, overlayPen(outline, 1.5, penStyleForType(airspace.type), Qt::SquareCap),
                 fillColorForType(airspace.type, 20));
        if (!ctx.hitTest && ctx.zoom > 8) {
            painter.setFont(font);
            painter.setPen(outline);
            labels.draw(painter, polygon.boundingRect().center(),
                        labelText(airspace.name, airspace.bottomAlt, airspace.topAlt));
        }
    }
}

QString SectorPainter::labelText(const QString& name, const QString& frequency, double upper,
                                 const QString& upperText, bool minimumSafe)
{
    QString text = name;
    if (!frequency.isEmpty())
        text += QLatin1Char('\n') + frequency;
    // Only the minimum safe case looks at the number. Upper 9500 with the text "FL95" gives "MSA
    // FL95", without a text "MSA 9500ft", and an upper limit of 0 or less adds no line.
    if (!minimumSafe) {
        if (!upperText.isEmpty())
            text += QLatin1Char('\n') + upperText;
    } else if (upper > 0 && !upperText.isEmpty())
        text += QStringLiteral("\nMSA ") + upperText;
    else if (upper > 0)
        text += QStringLiteral("\nMSA %1ft").arg(qint64(std::trunc(std::min(upper, 1e15))));
    return text;
}

void SectorPainter::paint(QPainter& painter, const PaintContext& ctx)
{
    // The guarded pointer reads as null once the manager is deleted, so this test has to come
    // before sectors() is called.
    if (!sectorManager || !ctx.geoToScreen || ctx.zoom <= 4)
        return;
    const QList<Sector> sectors = sectorManager->sectors();
    const QPen outline = overlayPen(QColor(0, 100, 255), 1.5, Qt::DashLine, Qt::SquareCap);
    const QFont font(QStringLiteral("Sans"), 8, QFont::Bold);
    QPolygonF polygon;
    for (const Sector& sector : sectors) {
        if (sector.polygon.size() < 3 || !sector.polygon.boundingRect().intersects(ctx.geoBounds))
            continue;
        if (!projectPolygon(ctx, sector.polygon, false, &polygon))
            continue;
        drawArea(painter, polygon, outline, QColor(0, 100, 255, 20));
        if (ctx.hitTest || ctx.zoom <= 6)
            continue;
        const QStringList lines
            = labelText(sector.name, sector.frequency, sector.upper, sector.upperText,
                        sector.upperReference == Sector::LimitReference::MeanSeaLevel)
                  .split(QLatin1Char('\n'));
        painter.setFont(font);
        painter.setPen(QColor(0, 80, 200));
        const QPointF centre = polygon.boundingRect().center();
        // The block moves up 5 px per line while the lines stand 14 px apart: three lines are
        // placed at 15 and 1 px above the centre and 13 px below it.
        const double top = centre.y() - 5.0 * lines.size();
        for (int i = 0; i < lines.size(); ++i)
            labels.draw(painter, QPointF(centre.x() - 60, top + 14.0 * i), lines.at(i));
    }
}
