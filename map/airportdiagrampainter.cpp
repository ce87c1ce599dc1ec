/*
 * Paints airport ground layouts onto the map, reading its data from the provider through the paint
 * context on each repaint. paint first checks that drawing is possible and the zoom high enough,
 * then requests a missing diagram and draws whatever is there: edges first, parking squares over
 * them, the tower on top. An item whose position cannot be projected is left out. The steps share
 * one painter and leave their pen, brush and font behind, so each sets what it needs before it
 * draws.
 */
#include "map/airportdiagrampainter.h"

#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"

#include <QFont>
#include <QHash>
#include <QLineF>
#include <QPainter>

#include <algorithm>

namespace {

QColor styled(bool dark, const QColor& onDark, const QColor& onLight)
{
    return dark ? onDark : onLight;
}

void drawLabel(QPainter& painter, const QPointF& at, const QString& text, int points, const QColor& colour)
{
    // Font and pen stay changed after the call. The point given is the left end of the text's
    // baseline, not a corner of its box.
    painter.setFont(QFont(QStringLiteral("Monospace"), points));
    painter.setPen(colour);
    painter.drawText(at, text);
}

} // namespace

void AirportDiagramPainter::paint(QPainter& painter, const PaintContext& ctx)
{
    if (!canDraw(ctx) || ctx.zoom < minZoom)
        return;
    for (const AirportRecord& airport : ctx.inView(&NavDataProvider::airportsInBounds)) {
        // Skipped before the request, so an airport with no runways never causes a diagram to be
        // loaded from here.
        if (airport.runwayCount == 0)
            continue;
        // Asked again on every repaint while the provider holds nothing: whether a request is
        // under way or the airport has none is the provider's to know.
        if (!ctx.navData->hasAirportDiagram(airport.icao))
            ctx.navData->loadAirportDiagram(airport.icao);
        drawTaxiways(painter, airport.icao, ctx);
        drawParkings(painter, airport.icao, ctx);
        drawTower(painter, airport.icao, ctx);
    }
}

bool AirportDiagramPainter::edgePen(const QString& restriction, bool dark, QPen* pen)
{
    // On false, *pen is left untouched, so callers must check the result. Any other text, an empty
    // one included, falls through to the thin taxiway pen.
    if (restriction == QLatin1String("parking"))
        return false;
    const bool runway = restriction == QLatin1String("runway");
    const QColor colour = runway ? styled(dark, QColor(140, 140, 140), QColor(120, 120, 120))
                                 : styled(dark, QColor(100, 100, 100), QColor(80, 80, 80));
    *pen = overlayPen(colour, runway ? 4 : 2, Qt::SolidLine, Qt::RoundCap);
    return true;
}

QColor AirportDiagramPainter::parkingFill(const QString& type)
{
    if (type == QLatin1String("GATE"))
        return QColor(100, 200, 100, 100);
    // GATE must match in full, while these two rules match anywhere in the text. "MIL_CARGO"
    // therefore takes the cargo colour, as this test comes first, and "GATE_HEAVY" ends at the
    // grey default.
    if (type.contains(QLatin1String("CARGO")))
        return QColor(200, 200, 100, 100);
    if (type.contains(QLatin1String("MIL")))
        return QColor(200, 150, 100, 100);
    return QColor(200, 200, 200, 100);
}

QString AirportDiagramPainter::towerLabel(double frequencyMhz)
{
    // Written as a negation so that NaN counts as no frequency too, along with zero and negative
    // values.
    if (!(frequencyMhz > 0))
        return QString();
    return QStringLiteral("TWR %1").arg(frequencyMhz, 0, 'f', 2);
}

void AirportDiagramPainter::drawTaxiways(QPainter& painter, const QString& icao, const PaintContext& ctx)
{
    const QMap<int, TaxiwayNode> nodes = ctx.navData->taxiwayNodes(icao);
    const QList<TaxiwayEdge> edges = ctx.navData->taxiwayEdges(icao);
    if (nodes.isEmpty() || edges.isEmpty())
        return;
    painter.setBrush(Qt::NoBrush);
    const QColor nameColour = styled(ctx.dark, QColor(200, 200, 200), QColor(60, 60, 60));
    // A taxiway or runway is many short edges: its name is written on one edge and again only
    // where it is this far (pixels) from every place it was written, so "C" reads once or a few
    // times along its length rather than on every edge.
    constexpr double nameSpacing = 200.0;
    // Lives for one airport and one repaint, so equal names at two airports do not suppress each
    // other.
    QHash<QString, QList<QPointF>> written;
    for (const TaxiwayEdge& edge : edges) {
        const auto from = nodes.constFind(edge.fromNodeId);
        const auto to = nodes.constFind(edge.toNodeId);
        if (from == nodes.constEnd() || to == nodes.constEnd())
            continue;
        QPen pen;
        if (!edgePen(edge.restriction, ctx.dark, &pen))
            continue;
        QPointF a, b;
        if (!project(ctx, from->lat, from->lon, &a) || !project(ctx, to->lat, to->lon, &b))
            continue;
        // Set anew for each edge, because drawLabel may have left the label colour as the
        // painter's pen.
        painter.setPen(pen);
        painter.drawLine(a, b);
        if (ctx.zoom < namesFromZoom || edge.taxiwayName.isEmpty())
            continue;
        const QPointF middle = (a + b) / 2;
        // A name seen for the first time gets an empty list here, so its first drawable edge is
        // always labelled. With middles at 0, 90, 180 and 270 pixels along a line, the name is
        // written at 0, skipped at 90 and 180, and written again at 270. A distance of exactly 200
        // is far enough.
        QList<QPointF>& places = written[edge.taxiwayName];
        const bool near = std::any_of(places.cbegin(), places.cend(),
                                      [&](const QPointF& p) { return QLineF(p, middle).length() < nameSpacing; });
        if (near)
            continue;
        places.append(middle);
        drawLabel(painter, middle + QPointF(3, -3), edge.taxiwayName, 6, nameColour);
    }
}

void AirportDiagramPainter::drawParkings(QPainter& painter, const QString& icao, const PaintContext& ctx)
{
    const QColor outline = styled(ctx.dark, QColor(160, 160, 160), QColor(100, 100, 100));
    for (const ParkingRecord& parking : ctx.navData->parkings(icao)) {
        QPointF p;
        if (!project(ctx, parking.lat, parking.lon, &p))
            continue;
        painter.setPen(overlayPen(outline, 1, Qt::SolidLine, Qt::SquareCap));
        painter.setBrush(parkingFill(parking.type));
        // Eight pixels square at any zoom, centred on the projected position.
        painter.drawRect(QRectF(p.x() - 4, p.y() - 4, 8, 8));
        if (ctx.zoom >= namesFromZoom && !parking.name.isEmpty())
            drawLabel(painter, QPointF(p.x() + 6, p.y() - 2), parking.name, 5, outline);
    }
}

void AirportDiagramPainter::drawTower(QPainter& painter, const QString& icao, const PaintContext& ctx)
{
    const TowerRecord tower = ctx.navData->tower(icao);
    // An empty ICAO code marks the record as absent. A tower without a frequency passes this check
    // and gets its dot, just no label.
    if (tower.airportIcao.isEmpty())
        return;
    QPointF p;
    if (!project(ctx, tower.lat, tower.lon, &p))
        return;
    painter.setPen(overlayPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(Qt::red);
    painter.drawEllipse(p, 4.0, 4.0);
    const QString label = towerLabel(tower.frequency);
    if (!label.isEmpty())
        drawLabel(painter, QPointF(p.x() + 6, p.y() - 2), label,
                  6, styled(ctx.dark, QColor(220, 230, 255), QColor(60, 70, 90)));
}
