/*
 * Paints a round gauge in which everything on the scale is placed by angle. valueToAngle maps a
 * value to degrees and pointOnCircle maps degrees to a pixel; bands, ticks, markers and needle use
 * one or both, so they agree with each other. paintEvent lays the parts down from back to front,
 * with the needle above the scale and the texts last. Only setValue schedules a repaint; range,
 * label, bands and markers are picked up by the next one.
 */
#include "instruments/circulargauge.h"

#include "instruments/gaugemath.h"
#include "instruments/gaugepaint.h"

#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include <cmath>

namespace {

const QPointF centre(90, 90);

} // namespace

CircularGauge::CircularGauge(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(180, 180);
}

// Kept unclamped: the needle stops at the end of the scale while the text still gives the real
// value.
void CircularGauge::setValue(double value)
{
    m_value = value;
    update();
}

void CircularGauge::setRange(double minimum, double maximum)
{
    // The last test catches two finite limits whose difference overflows, such as −1e308 and
    // 1e308; the infinite span would spoil every angle.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !(maximum > minimum) ||
        !std::isfinite(maximum - minimum))
        return;
    m_minimum = minimum;
    m_maximum = maximum;
}

void CircularGauge::setLabel(const QString& label)
{
    m_label = label;
}

void CircularGauge::addColorArc(const ColorArc& arc)
{
    m_arcs.append(arc);
}

void CircularGauge::addVSpeedMarker(const VSpeedMarker& marker)
{
    m_markers.append(marker);
}

double CircularGauge::valueToAngle(double v) const
{
    if (std::isnan(v))
        return v;
    // Infinities are clamped to an end of the scale like other values outside it. With a range of
    // 0 to 100, a value of 25 then gives −135 + 0.25 × 270 = −67.5 degrees.
    v = qBound(m_minimum, v, m_maximum);
    return m_startAngle + (v - m_minimum) / (m_maximum - m_minimum) * (m_endAngle - m_startAngle);
}

QPointF CircularGauge::pointOnCircle(const QPointF& c, double radius, double angle)
{
    // Cosine and sine start at three o'clock, so 90 degrees are taken off to start at the top.
    // With y growing downwards the angle runs clockwise: angle 0 at radius 80 around (90, 90)
    // gives (90, 10).
    const double a = qDegreesToRadians(angle - 90);
    return c + radius * QPointF(std::cos(a), std::sin(a));
}

void CircularGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawFace(painter);
    drawColorArcs(painter);
    drawTicks(painter);
    drawVSpeedMarkers(painter);
    drawNeedle(painter);
    drawValue(painter);
    drawLabel(painter);
}

void CircularGauge::drawFace(QPainter& painter)
{
    painter.setPen(QPen(QColor(80, 80, 80), 3));
    painter.setBrush(QColor(30, 30, 35));
    painter.drawEllipse(QRectF(4, 4, 172, 172));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 20, 25));
    painter.drawEllipse(QRectF(10, 10, 160, 160));
}

void CircularGauge::drawColorArcs(QPainter& painter)
{
    painter.setBrush(Qt::NoBrush);
    // Band ends are clamped by valueToAngle, so a band reaching past the range stops at the
    // scale's end, and one wholly outside shrinks to zero span and is skipped.
    for (const ColorArc& arc : m_arcs) {
        const double a1 = valueToAngle(arc.from);
        const double a2 = valueToAngle(arc.to);
        if (!std::isfinite(a1) || !std::isfinite(a2))
            continue;
        // Qt angles: sixteenths of a degree, counter-clockwise from three o'clock.
        const int start = qRound((90 - a2) * 16);
        // The start is the band's upper end because a positive span runs counter-clockwise. On 0
        // to 100, a band from 50 to 75 covers 0 to 67.5 degrees, giving start 360 and span 1080,
        // which ends at the top.
        const int span = qRound((a2 - a1) * 16);
        // An empty band would still leave a round-capped dot.
        if (span == 0)
            continue;
        QPen pen(arc.color, 5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(QRectF(8, 8, 164, 164), start, span);
    }
}

void CircularGauge::drawTicks(QPainter& painter)
{
    const double sweep = m_endAngle - m_startAngle;
    painter.setFont(gaugepaint::font(7));
    // Eleven long ticks lie 27 degrees apart. Each position is worked out from i, so no rounding
    // error builds up towards the last tick.
    for (int i = 0; i <= 10; ++i) {
        const double a = m_startAngle + i / 10.0 * sweep;
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(pointOnCircle(centre, 80, a), pointOnCircle(centre, 68, a));
        // The text drops the fraction: a range of 0 to 25 puts 2.5 at the second tick, written as
        // 2.
        const double label = m_minimum + i / 10.0 * (m_maximum - m_minimum);
        // A label that cannot be written as an integer is left off.
        if (!gaugemath::usable(label))
            continue;
        const QPointF at = pointOnCircle(centre, 60, a);
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(QRectF(at.x() - 12, at.y() - 6, 24, 12), Qt::AlignCenter, gaugemath::integerText(label));
    }
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    // Short ticks lie 5.4 degrees apart; every fifth would fall on a long one and is skipped.
    for (int i = 0; i <= 50; ++i) {
        if (i % 5 == 0)
            continue;
        const double a = m_startAngle + i / 50.0 * sweep;
        painter.drawLine(pointOnCircle(centre, 80, a), pointOnCircle(centre, 75, a));
    }
}

void CircularGauge::drawVSpeedMarkers(QPainter& painter)
{
    painter.setFont(gaugepaint::font(6));
    for (const VSpeedMarker& marker : m_markers) {
        // Without this test valueToAngle would clamp an outside speed onto the end of the scale
        // and show it there. Written as a negation, it also rejects NaN.
        if (!(marker.speed >= m_minimum && marker.speed <= m_maximum))
            continue;
        const double a = valueToAngle(marker.speed);
        painter.setPen(QPen(marker.color, 2));
        painter.drawLine(pointOnCircle(centre, 64, a), pointOnCircle(centre, 82, a));
        const QPointF at = pointOnCircle(centre, 84, a);
        painter.drawText(QRectF(at.x() - 14, at.y() - 6, 28, 12), Qt::AlignCenter, marker.label);
    }
}

void CircularGauge::drawNeedle(QPainter& painter)
{
    // A NaN value leaves the needle out, but the hub below is still drawn.
    const double angle = valueToAngle(m_value);
    if (std::isfinite(angle)) {
        painter.save();
        painter.translate(centre);
        painter.rotate(angle);
        const QColor red(255, 50, 50);
        painter.setPen(QPen(red, 1));
        painter.setBrush(red);
        // The tip points straight up before the turn, matching angle 0 of the scale; the short
        // tail reaches 8 pixels past the pivot.
        painter.drawPolygon(QPolygonF({QPointF(0, -65), QPointF(-3, 0), QPointF(0, 8), QPointF(3, 0)}));
        painter.restore();
    }
    painter.setPen(QPen(QColor(100, 100, 100), 1));
    painter.setBrush(QColor(80, 80, 80));
    painter.drawEllipse(QRectF(85, 85, 10, 10));
}

void CircularGauge::drawValue(QPainter& painter)
{
    painter.setPen(QColor(0, 255, 100));
    painter.setFont(gaugepaint::font(10, true));
    // A fraction is cut off, not rounded, so 99.9 reads 99; a NaN or a value too large reads "--".
    painter.drawText(QRect(60, 110, 60, 20), Qt::AlignCenter, gaugemath::integerText(m_value));
}

void CircularGauge::drawLabel(QPainter& painter)
{
    painter.setPen(QColor(200, 200, 200));
    painter.setFont(gaugepaint::font(8));
    painter.drawText(QRect(0, 8, 180, 16), Qt::AlignCenter, m_label);
}
