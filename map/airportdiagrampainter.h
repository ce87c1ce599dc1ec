#pragma once

#include "map/navoverlaypainter.h"

// The ground layout of the airports in view from zoom 14 on: taxiway edges, parking positions and
// the tower. Diagrams are not part of a load; each repaint asks the provider to load the diagram
// of every airport that has none yet and draws what the provider holds at that moment, so a
// diagram that arrives later shows on a later repaint. The painter keeps nothing itself.
// Layer "airport_diagram".
class AirportDiagramPainter : public NavOverlayPainter
{
public:
    void paint(QPainter& painter, const PaintContext& ctx) override;
    QString layerName() const override { return QStringLiteral("airport_diagram"); }
    // A diagram arrives without a signal the map hears, so from zoom 14 every repaint draws anew.
    bool drawsStill(const PaintContext& ctx) const override { return ctx.zoom < minZoom; }

    void drawTaxiways(QPainter& painter, const QString& icao, const PaintContext& ctx);
    void drawParkings(QPainter& painter, const QString& icao, const PaintContext& ctx);
    void drawTower(QPainter& painter, const QString& icao, const PaintContext& ctx);

    static constexpr int minZoom = 14;
    static constexpr int namesFromZoom = 15;
    // The pen of a taxiway edge by its restriction; false for "parking" edges, which are not drawn.
    static bool edgePen(const QString& restriction, bool dark, QPen* pen);
    // The fill of a parking square by its type text (case-sensitive, first matching rule).
    static QColor parkingFill(const QString& type);
    // "TWR 118.10"; empty when the tower has no frequency.
    static QString towerLabel(double frequencyMhz);
};
