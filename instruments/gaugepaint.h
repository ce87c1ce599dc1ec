#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>

class QImage;
class QPainter;

// Drawing pieces shared by the flight display's attitude indicator and the stand-alone one:
// the two differ only in their measures, so each piece takes them as arguments.
namespace gaugepaint {

// Every instrument text uses one monospaced family.
QFont font(int pointSize, bool bold = false);

// Sky above and ground below a boundary `p` px down from the origin, filling ±e around it.
// The caller has translated and rotated the painter; `p` beyond ±e shows all sky or all ground.
// `p` must be finite.
void drawSkyGround(QPainter& painter, double e, double p);

// drawSkyGround's picture for a painter translated to `centre` (in the image's logical pixels) and
// rotated by −`turned` degrees, computed pixel by pixel into the opaque `image` (its device pixel
// ratio respected): each pixel takes the gradients' own colour at its centre, and a pixel the
// horizon crosses blends the two over `under` by the share each side covers, as the antialiased
// edges of the two fills do. Only the pixels within `radius` + 1 of the centre are written. A
// gradient turned by the bank costs the painter a fetch per pixel handed out to its pool threads;
// this is one plain pass. `p` must be finite.
void fillSkyGround(QImage& image, const QPointF& centre, double radius, double turned, double e, double p,
                   const QColor& under);

// Pitch rungs every 5° from −30° to +30° (none at 0), at y = offset − q × pxPerDegree in the
// painter's current (rotated) frame; rungs at multiples of 10 are long, with end ticks and a
// label on the right.
struct LadderMeasures
{
    double pxPerDegree;
    double majorHalf;
    double minorHalf;
    double tickLength;
    double textX;
    double textWidth;
    double textHeight;
    int fontSize;
};
void drawPitchLadder(QPainter& painter, double offset, const LadderMeasures& m);

// The yellow aircraft symbol at `centre`: two wings from `inner` to `outer` px either side, a
// centre dot and end ticks.
void drawAircraftSymbol(QPainter& painter, const QPointF& centre, double outer, double inner);

// The two flight-director bars `d` px above the origin, from `inner` to `outer` px either side,
// with end ticks; the painter is already translated and rotated by the commanded bank.
void drawFlightDirectorBars(QPainter& painter, double d, double outer, double inner);

// Bank marks at 0, 10, 20, 30, 45 and 60° either side, outside in from `outerRadius`, and the
// pointer for `bank` (skipped when the bank is not finite). The painter sits at the centre.
struct BankMeasures
{
    double outerRadius;
    double longMark;
    double shortMark;
    double tipRadius;
    double baseRadius;
};
void drawBankScale(QPainter& painter, double bank, const BankMeasures& m);

// The slip ball's tube centred on (x, by) and the ball `slip × pxPerUnit` right of centre.
void drawSlipBall(QPainter& painter, double x, double by, double slip, double pxPerUnit);

} // namespace gaugepaint
