#pragma once

#include "map/navoverlaypainter.h"
#include "map/overlaycaches.h"

#include <QFont>
#include <QList>

struct AirportRecord;

// Airports as small chart symbols whose colour and marks tell the kind of field, labelled with
// the ICAO code from zoom 5 and the name from zoom 10. Layer "airports".
class AirportPainter : public NavOverlayPainter
{
public:
    void paint(QPainter& painter, const PaintContext& ctx) override;
    QString layerName() const override { return QStringLiteral("airports"); }

    void drawSymbol(QPainter& painter, const AirportRecord& airport, float x, float y, float size, bool dark,
                    bool hitTest);
    void drawText(QPainter& painter, const AirportRecord& airport, float x, float y, float size, int zoom,
                  bool dark);

    // The most airports one repaint draws, and their symbol size in pixels, at a zoom level.
    static int capForZoom(int zoom) { return zoom <= 7 ? 200 : 500; }
    // Keeps the `cap` most important airports of `airports`, most important first: the longest
    // runway first, then the ident. The first idents would be small strips ("0IL") at a wide view.
    static void keepMostImportant(QList<AirportRecord>& airports, int cap);
    static bool moreImportant(const AirportRecord& a, const AirportRecord& b);
    static float sizeForZoom(int zoom);
    // The colour of the whole symbol: the first matching kind decides.
    static QColor symbolColour(const AirportRecord& airport, bool dark);
    // The name as the label shows it: cut to 18 characters and ".." beyond 20.
    static QString shownName(const QString& name);

private:
    const QFont& codeFontFor(int zoom);
    // Where drawText puts the airport's labels for the symbol at `at`.
    QRectF labelBox(const QPaintDevice* device, const AirportRecord& airport, const QPointF& at, float size, int zoom);

    // The codes and names laid out once and drawn again on every repaint.
    LabelCache codes;
    LabelCache names;
    StampCache circles; // the circle (and inner ring) of every look
    QFont codeFont{QStringLiteral("Monospace"), 1};
    const QFont nameFont{QStringLiteral("Sans"), 7};
};
