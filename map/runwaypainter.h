#pragma once

#include "map/navoverlaypainter.h"

#include <QList>

struct AirportRecord;
struct RunwayRecord;

// Runways from zoom 8: thin lines up to zoom 11, scaled rectangles from 12, and from zoom 10 an
// ILS feather on every runway end with a localizer frequency. Layer "runways".
class RunwayPainter : public NavOverlayPainter
{
public:
    void paint(QPainter& painter, const PaintContext& ctx) override;
    QString layerName() const override { return QStringLiteral("runways"); }

    void drawRunwayOverview(QPainter& painter, const AirportRecord& airport, const QList<RunwayRecord>& runways,
                            const PaintContext& ctx);
    void drawRunwayDetail(QPainter& painter, const RunwayRecord& runway, const PaintContext& ctx);
    void drawIlsFeather(QPainter& painter, const RunwayRecord& runway, const PaintContext& ctx);
    void drawIlsText(QPainter& painter, const RunwayRecord& runway, float x, float y, float size, int zoom,
                     bool dark);

    // The label of an ILS: its ident (with the frequency from zoom 12), or "ILS" and the frequency.
    static QString ilsLabel(const RunwayRecord& runway, int zoom);

private:
    // Zooms 8 and 9: the runways' lines alone, without labels or feathers between them.
    void drawRunwayLines(QPainter& painter, const QList<AirportRecord>& airports, const PaintContext& ctx);
    static QPen casingPen();
    static QPen centrePen();
    static bool runwayOnScreen(const RunwayRecord& rwy, const PaintContext& ctx, QPointF* p, QPointF* q,
                               float* length);
};
