#pragma once

#include "map/navoverlaypainter.h"
#include "map/overlaycaches.h"

#include <QFont>
#include <QList>

struct NavaidRecord;

// Radio navigation aids in three groups: VOR and DME stations as compass roses (a DME that
// stands with its VOR makes that VOR one VOR-DME symbol; a DME alone is a square), NDBs as dotted
// rings, and from zoom 10 marker beacons as diamonds. Only the exact type texts "VOR", "DME",
// "NDB" and "MARKER" are drawn. Layer "navaids".
class NavaidPainter : public NavOverlayPainter
{
public:
    void paint(QPainter& painter, const PaintContext& ctx) override;
    QString layerName() const override { return QStringLiteral("navaids"); }

    void paintVors(QPainter& painter, const QList<NavaidRecord>& group, const PaintContext& ctx);
    void paintNdbs(QPainter& painter, const QList<NavaidRecord>& group, const PaintContext& ctx);
    void paintMarkers(QPainter& painter, const QList<NavaidRecord>& group, const PaintContext& ctx);

    void drawVorSymbol(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size, bool dark,
                       bool hitTest);
    void drawNdbSymbol(QPainter& painter, float x, float y, float size, bool dark, bool hitTest);
    void drawMarkerSymbol(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size);
    void drawVorText(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size, int zoom,
                     bool dark);
    void drawNdbText(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size, int zoom,
                     bool dark);
    void drawMarkerText(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size, int zoom);

    static int capForZoom(int zoom) { return zoom <= 7 ? 80 : 200; }
    static float sizeForZoom(int zoom) { return zoom <= 6 ? 5 : (zoom <= 9 ? 8 : 12); }
    // The second label line: frequency and kind of a VOR-group station, or the NDB's kHz.
    static QString vorFrequencyText(const NavaidRecord& navaid);
    static QString ndbFrequencyText(const NavaidRecord& navaid);
    static QColor markerColour(int markerType);

private:
    enum class Group { Vor, Ndb };
    void paintGroup(QPainter& painter, const QList<NavaidRecord>& group, const PaintContext& ctx, Group kind);
    void drawLabels(QPainter& painter, const NavaidRecord& navaid, float x, float y, float size, int zoom,
                    const QColor& colour, const QString& second);
    const QFont& identFontFor(int zoom);
    const QFont& secondFontFor(int zoom);
    // Where the group's text routine puts the station's labels for the symbol at `at`.
    QRectF labelBox(const QPaintDevice* device, const NavaidRecord& navaid, const QPointF& at, float size, int zoom,
                    Group kind);

    // The labels laid out once and drawn again on every repaint.
    LabelCache idents;
    LabelCache seconds;
    StampCache stamps; // the VOR and NDB symbols of every look
    QFont identFont{QStringLiteral("Monospace"), 1};
    QFont secondFont{QStringLiteral("Monospace"), 1};
};
