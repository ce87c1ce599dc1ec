/*
 * Paints four moving scales: airspeed, altitude, vertical speed and heading. Each method opens its
 * strip with beginTape, gets from gaugemath::tickSpan the tick indices that fit around the current
 * value, places each tick by its distance from that value and then paints the value box over them.
 * The pixel scale recurs in the span request, the tick position and the bug, and these must agree
 * or the marks drift away from the reading. A span that is not ok leaves out the ticks, while the
 * box is still painted.
 */
#include "instruments/pfdwidget.h"

#include "instruments/gaugemath.h"
#include "instruments/gaugepaint.h"

#include <QPainter>

#include <cmath>

namespace {

const QColor tickColour(200, 200, 200);
const QColor labelColour(180, 180, 180);
const QColor captionColour(120, 120, 120);

// Where tick value v lands on a vertical tape centred on `current`. Both are in range when the
// tick window could be counted, so the offset fits an int.
int tapeY(int cy, double v, double current, double scale)
{
    // Screen y grows downward, so the offset is subtracted and larger values sit higher: with cy
    // 200, current 100 and scale 3, the tick for 120 lands at 200 - 60 = 140.
    return cy - static_cast<int>(std::trunc((v - current) * scale));
}

void drawCaption(QPainter& painter, const QRect& rect, int pointSize, const QColor& colour, const QString& text)
{
    painter.setClipping(false);
    painter.setPen(colour);
    painter.setFont(gaugepaint::font(pointSize));
    painter.drawText(rect, Qt::AlignCenter, text);
}

} // namespace

void PfdWidget::drawSpeedTape(QPainter& painter)
{
    const int tw = tapeWidth();
    const int cy = tapeCentreY();
    beginTape(painter, QRect(0, 0, tw, height() - 50));
    painter.setFont(gaugepaint::font(9));
    const gaugemath::TickSpan span = gaugemath::tickSpan(ias, cy / 3.0, 10);
    for (int k = span.lo; span.ok && k <= span.hi; ++k) {
        const double v = k * 10.0;
        if (v < 40 || v > 350)
            continue;
        const bool major = std::fmod(v, 20) < 0.01;
        const int y = tapeY(cy, v, ias, 3);
        painter.setPen(QPen(tickColour, major ? 1.5 : 0.8));
        painter.drawLine(QPointF(major ? tw - 20 : tw - 12, y), QPointF(tw - 2, y));
        if (major) {
            painter.setPen(labelColour);
            painter.drawText(QRect(4, y - 7, tw - 28, 14), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(k * 10));
        }
    }
    // The bug runs in the tick column beside the readout, so the speed stays readable when the two
    // agree.
    drawTapeValueBox(painter, speedReadout(), gaugemath::integerText(ias));
    drawBug(painter, speedBug, ias, 3, tw - 10);
    drawCaption(painter, QRect(0, 0, tw, 16), 8, captionColour, QStringLiteral("IAS kt"));
}

void PfdWidget::drawAltTape(QPainter& painter)
{
    const int tw = tapeWidth();
    const int cy = tapeCentreY();
    const int xa = width() - tw - 35;
    beginTape(painter, QRect(xa, 0, tw, height() - 50));
    painter.setFont(gaugepaint::font(9));
    // The step widens with altitude: at 0.15 pixels per foot, 100 ft takes 15 pixels, 200 ft takes
    // 30 and 500 ft takes 75. Exactly 5000 still uses 100, and exactly 20000 still uses 200.
    const int step = altitude > 20000 ? 500 : (altitude > 5000 ? 200 : 100);
    const gaugemath::TickSpan span = gaugemath::tickSpan(altitude, cy / 0.15, step);
    for (int k = span.lo; span.ok && k <= span.hi; ++k) {
        // Multiplied as a double. The label below forms the int product k * step only after v has
        // passed the 0 to 50000 check, so that product cannot overflow.
        const double v = double(k) * step;
        if (v < 0 || v > 50000)
            continue;
        // At 6000 ft the step is 200, so 6000 is major as a multiple of 400, while 6200 is minor
        // and gets no label.
        const bool major = step == 100 || std::fmod(v, 2.0 * step) < 0.01;
        const int y = tapeY(cy, v, altitude, 0.15);
        painter.setPen(QPen(tickColour, major ? 1.5 : 0.8));
        painter.drawLine(QPointF(xa + 2, y), QPointF(major ? xa + 20 : xa + 12, y));
        if (major) {
            painter.setPen(labelColour);
            painter.drawText(QRect(xa + 24, y - 7, tw - 28, 14), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::number(k * step));
        }
    }
    drawTapeValueBox(painter, altitudeReadout(), gaugemath::integerText(altitude));
    drawBug(painter, altitudeBug, altitude, 0.15, xa + 2);
    drawCaption(painter, QRect(xa, 0, tw, 16), 8, captionColour, QStringLiteral("ALT ft"));
}

void PfdWidget::drawVsTape(QPainter& painter)
{
    const int cy = tapeCentreY();
    const int xv = vsTapeLeft();
    beginTape(painter, QRect(xv, 0, 35, height() - 50));
    painter.setFont(gaugepaint::font(8));
    const gaugemath::TickSpan span = gaugemath::tickSpan(verticalSpeed, cy / 0.08, 500);
    for (int k = span.lo; span.ok && k <= span.hi; ++k) {
        const double v = k * 500.0;
        if (std::fabs(v) > 6000)
            continue;
        const int y = tapeY(cy, v, verticalSpeed, 0.08);
        painter.setPen(QPen(labelColour, 1));
        painter.drawLine(QPointF(xv + 3, y), QPointF(xv + 12, y));
        // Whole thousands only, written in thousands ("1", "-2") as on a real display: four
        // digits do not fit the strip.
        if (k % 2 != 0)
            continue;
        // k counts steps of 500, so k / 2 is thousands: k = -4 stands for -2000 and reads "-2".
        // Odd k has already left the loop body, so the division is exact.
        painter.setPen(QColor(140, 140, 140));
        painter.drawText(QRect(xv + 14, y - 6, 19, 12), Qt::AlignLeft | Qt::AlignVCenter, QString::number(k / 2));
    }
    drawTapeValueBox(painter, QRect(xv, cy - 11, 33, 22), gaugemath::integerText(verticalSpeed));
    int zeroOffset = 0;
    if (gaugemath::truncated(-verticalSpeed * 0.08, &zeroOffset)) {
        const int y0 = cy - zeroOffset;
        if (y0 > 0 && y0 < height() - 50) {
            painter.setPen(QPen(QColor(100, 100, 100), 1));
            painter.drawLine(QPointF(xv, y0), QPointF(xv + 35, y0));
        }
    }
    drawCaption(painter, QRect(xv, 0, 35, 14), 7, QColor(100, 100, 100), QStringLiteral("fpm"));
}

void PfdWidget::drawHeadingTape(QPainter& painter)
{
    const int W = width();
    const int H = height();
    const int tw = tapeWidth();
    beginTape(painter, QRect(tw, H - 50, W - 2 * tw, 50));
    painter.setFont(gaugepaint::font(9));
    const int hx = (W - 2 * tw) / 2 + tw;
    const gaugemath::TickSpan span = gaugemath::tickSpan(heading, hx / 3.0, 10);
    for (int k = span.lo; span.ok && k <= span.hi; ++k) {
        double d = std::fmod(k * 10.0, 360.0);
        if (d < 0)
            d += 360;
        int offset = 0;
        if (!gaugemath::truncated((d - heading) * 3, &offset))
            continue;
        // A full turn is 1080 pixels at 3 per degree. At heading 355 the north tick has d = 0 and
        // an offset of -1065; the correction below makes that +15, five degrees right of centre.
        int x = offset + hx;
        // The nearer way round the dial.
        if (d > heading + 180)
            x -= 1080;
        else if (d < heading - 180)
            x += 1080;
        const bool major = std::fmod(d, 30) < 0.01;
        painter.setPen(QPen(tickColour, major ? 1.5 : 0.8));
        painter.drawLine(QPointF(x, H - 50), QPointF(x, H - 50 + (major ? 14 : 8)));
        if (!major)
            continue;
        QString label = QString::number(static_cast<int>(d));
        // qFuzzyCompare is relative to its operands and does not work against zero, hence
        // qFuzzyIsNull for north.
        if (qFuzzyIsNull(d) || qFuzzyCompare(d, 360.0))
            label = QStringLiteral("N");
        else if (qFuzzyCompare(d, 90.0))
            label = QStringLiteral("E");
        else if (qFuzzyCompare(d, 180.0))
            label = QStringLiteral("S");
        else if (qFuzzyCompare(d, 270.0))
            label = QStringLiteral("W");
        painter.setPen(labelColour);
        painter.drawText(QRect(x - 15, H - 34, 30, 14), Qt::AlignCenter, label);
    }
    // Folded onto 0…359 from either side, so a heading of −5 reads 355.
    double shown = std::fmod(heading + 360, 360);
    // Still negative for a heading below -360: -725 becomes -365, fmod leaves -5, and this step
    // turns it into 355.
    if (shown < 0)
        shown += 360;
    drawTapeValueBox(painter, QRect(hx - 22, H - 24, 44, 20),
                     QStringLiteral("%1°").arg(gaugemath::usable(heading) ? gaugemath::integerText(shown)
                                                                            : QStringLiteral("--")));
    // The other tapes lift the clipping through drawCaption. This one has no caption and must do
    // it here, or later drawing could stay confined to the strip.
    painter.setClipping(false);
}
