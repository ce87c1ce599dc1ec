#pragma once

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QPolygonF>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

struct OnlineAircraft;
class QPaintDevice;
class QPainter;
class QPointF;
class QRectF;

// The traffic symbol drawn once per heading into a small image, then copied: hundreds of pilots
// cost a blit each instead of a rotated, stroked and filled polygon. The copy lands on the whole
// pixel nearest the pilot's point, half a pixel at most from where the polygon itself would be.
class SymbolSprites
{
public:
    static constexpr int half = 9; // the symbol reaches 6 px from its point, its pen and edge 1.5 more

    // The symbol `shape` turned to `heading`, outlined with `pen` and filled with `brush`, its point
    // at (half, half); for one shape, pen and brush per cache.
    const QImage& sprite(const QPolygonF& shape, int heading, const QPen& pen, const QBrush& brush, double ratio);

private:
    QHash<int, QImage> sprites;
    double pixelRatio = 0;
};

// The rounded box behind a data block, drawn once per size and colour and then copied: its
// antialiased outline and translucent fill cost more than the block's two texts. The copy lands
// on whole pixels, half a pixel at most from where the box itself would be.
class BoxSprites
{
public:
    static constexpr int margin = 2; // room for the outline's pen and edge round the box

    // The box of `size` with corners of radius 3, outlined with `pen` and filled with `brush`,
    // its corner at (margin, margin).
    const QImage& box(const QSizeF& size, const QPen& pen, const QBrush& brush, double ratio);

private:
    QHash<QString, QImage> boxes;
};

// Small chart symbols (airports, navaids, fixes) drawn once per look into an image, then copied:
// an antialiased circle with outline costs the raster engine several microseconds, its copy a
// fraction of one. The symbol is drawn into the image at the same quarter of a pixel as its point
// on the device, so the copy lies within an eighth of a pixel of the symbol drawn in place. On a
// device that is no raster image (a printer, a recorder of the drawing), under a transform other
// than a shift, or with another composition or opacity, the symbol is drawn in place as before.
class StampCache
{
public:
    // Draws a symbol about `at`: `draw` paints it about the centre it is handed, reaching at most
    // `extent` pixels from it; `look` holds everything its look depends on besides the position.
    void draw(QPainter& painter, const QPointF& at, double extent, std::initializer_list<double> look,
              const std::function<void(QPainter&, const QPointF&)>& draw);

private:
    QHash<QByteArray, QImage> stamps;
};

// Laid-out labels by text, for texts drawn again and again in one font (callsigns, levels, data
// blocks): the layout is the costly part of a short text. Bounded, so a long session's traffic
// cannot grow it without end. The painter's font is the one the labels are drawn in.
class LabelCache
{
public:
    struct Label
    {
        QStaticText text;
        int advance = 0; // as QFontMetrics(font).horizontalAdvance gives it
        double width = 0; // the advance on the device the text is laid out for
    };

    const Label& label(QPainter& painter, const QString& text);
    const Label& label(const QFont& font, const QPaintDevice* device, const QString& text);
    // Where `text` in `font` stands when drawn with its baseline starting at `baseline`: as wide as
    // its advance, from the font's ascent above the baseline to its descent below.
    QRectF box(const QFont& font, const QPaintDevice* device, const QPointF& baseline, const QString& text);
    // QFontMetrics(font).height() of the font the labels were last laid out in.
    int fontHeight() const { return lineHeight; }
    // Draws `text` with its baseline starting at `baseline`, as drawText(QPointF, QString) does.
    void draw(QPainter& painter, const QPointF& baseline, const QString& text);
    // Draws `text` left-aligned and centred on the height of `box`, as drawText(QRectF,
    // Qt::AlignLeft | Qt::AlignVCenter, QString) does for a text that fits.
    void drawInBox(QPainter& painter, const QRectF& box, const QString& text);

private:
    QHash<QString, Label> labels;
    QFont font;
    int fontDpi = 0;
    double ascent = 0;
    double height = 0;
    int lineHeight = 0;
};

// The online pilots by whole degree of latitude (as the projection clamps it) and longitude, so a
// repaint walks only the pilots in the cells round the view: those elsewhere in the world cost
// nothing per frame. Pilots whose position is not finite are left out (they are never drawn).
class TrafficGrid
{
public:
    void rebuild(const QList<OnlineAircraft>& pilots);
    // Into `out`, in ascending order, the index of every pilot whose cell meets the box; a pilot
    // inside the box is always among them.
    void collect(double minLat, double maxLat, double minLon, double maxLon, std::vector<int>& out) const;

private:
    static std::int64_t key(std::int64_t lonCell, std::int64_t latCell) { return lonCell * 256 + latCell + 128; }
    std::vector<std::pair<std::int64_t, int>> cells; // (cell, index), sorted
    std::int64_t westmost = 0;
    std::int64_t eastmost = -1;
};

// What the map widget keeps between repaints to draw its traffic faster; owned by the widget, so
// nothing holding fonts outlives the application.
struct OverlayCaches
{
    SymbolSprites onlineSymbols;
    BoxSprites blockBoxes;
    LabelCache onlineLabels;
    LabelCache blockFirstLines;
    LabelCache blockSecondLines;
    TrafficGrid onlinePilots;
    bool onlinePilotsStale = true; // the list changed since the grid was built
    std::vector<int> nearbyPilots;  // the grid's answer for the current repaint, kept for its storage
};
