#pragma once

#include "map/navoverlaypainter.h"
#include "map/overlaycaches.h"

struct WaypointRecord;

// Named waypoints and fixes from zoom 7 as small downward triangles, idents from zoom 9.
// Layer "waypoints".
class WaypointPainter : public NavOverlayPainter
{
public:
    void paint(QPainter& painter, const PaintContext& ctx) override;
    QString layerName() const override { return QStringLiteral("waypoints"); }

    void drawSymbol(QPainter& painter, float x, float y, float size, const QColor& color, bool filled);
    void drawText(QPainter& painter, const WaypointRecord& waypoint, float x, float y, float size, int zoom,
                  bool dark);

    static bool drawsAt(int zoom) { return zoom > 6; }
    static int capForZoom(int zoom) { return zoom <= 8 ? 200 : 500; }
    static float sizeForZoom(int zoom) { return zoom >= 10 ? 8 : 5; }

private:
    LabelCache idents; // laid out once and drawn again on every repaint
    StampCache triangles;
};

// Airway legs from zoom 7 as lines coloured by level, named from zoom 9. The map has one painter
// for high and one for low airways so each can be switched alone; a leg of level "BOTH" passes
// either filter. Layer "airways_high", "airways_low", or "airways" for any other filter.
class AirwayPainter : public NavOverlayPainter
{
public:
    explicit AirwayPainter(const QString& levelFilter);
    void paint(QPainter& painter, const PaintContext& ctx) override;
    QString layerName() const override;

    QColor colorForAirway(const QString& level, bool dark) const;
    // "L" and "H" as "LOW" and "HIGH"; every other text unchanged.
    static QString normalisedLevel(const QString& level);

    const QString levelFilter;

private:
    LabelCache names; // laid out once and drawn again on every repaint
};
