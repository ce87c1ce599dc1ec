#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QPointF>
#include <QString>
#include <QSize>

#include <functional>

class QPainter;
class QWidget;

// The widget painted into an opaque image of its own size, as the screen would show it.
QImage paintedImage(QWidget* widget);

// How many pixels of `image` within `area` (the whole image when empty) have exactly `colour`.
int pixelsOfColour(const QImage& image, const QColor& colour, const QRect& area = QRect());

// The texts a widget paints, read back without depending on the machine's fonts: the widget
// is rendered onto a device whose engine writes down every text item instead of drawing it.
// Clipping is not applied, so a text painted outside a clip region is listed too.
struct PaintedText
{
    QString text;
    QPointF origin;     // start of the baseline, in widget pixels
    double width = 0;   // advance of the whole text, in pixels
    QColor colour;      // the pen's colour
    double ascent = 0;  // of the font, above the baseline, in pixels
    double descent = 0; // below the baseline

    double centreX() const { return origin.x() + width / 2; }
    // The area the text takes: its advance wide, from ascent to descent.
    QRectF box() const { return QRectF(origin.x(), origin.y() - ascent, width, ascent + descent); }
};

QList<PaintedText> paintedTexts(QWidget* widget);

// The texts of `texts` whose centre lies within [left, right).
QStringList textsBetween(const QList<PaintedText>& texts, double left, double right);

// What a drawing routine hands to the paint engine: counts of shapes and the texts, read on a
// device that draws nothing, so painters can be checked without depending on fonts or pixels.
struct PaintRecord
{
    int ellipses = 0;
    int lines = 0;
    int paths = 0;
    int polygons = 0; // polylines too
    int rects = 0;
    QList<PaintedText> texts;

    QStringList textStrings() const;
};

PaintRecord recordPainting(const QSize& size, const std::function<void(QPainter&)>& draw);
