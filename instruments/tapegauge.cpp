/*
 * Paints a gauge whose scale slides past a fixed pointer in the middle. The setters only store
 * state, and setValue alone asks for a repaint, so the other settings show up with the next paint.
 * paintEvent runs the drawing steps from back to front. Scale, tick window and positions all
 * derive from the tick interval, which setTickInterval keeps positive and finite. The text of the
 * value box depends on the orientation, as a horizontal tape shows folded headings.
 */
#include "instruments/tapegauge.h"

#include "instruments/gaugemath.h"
#include "instruments/gaugepaint.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {

const QColor tickColour(200, 200, 200);

// Three-digit heading text, folded onto 0…359.
QString headingText(double value)
{
    if (!gaugemath::usable(value))
        return QStringLiteral("--");
    double d = std::fmod(value, 360.0);
    if (d < 0)
        d += 360;
    // Truncates and pads: 7.9 gives "007" and -5 gives "355". The % 360 matters for a tiny
    // negative value, where adding 360 rounds to exactly 360.0; without it the text would be "360"
    // instead of "000".
    return QStringLiteral("%1").arg(static_cast<int>(d) % 360, 3, 10, QLatin1Char('0'));
}

} // namespace

TapeGauge::TapeGauge(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    if (orientation == Qt::Vertical)
        setMinimumSize(80, 200);
    else
        setMinimumSize(200, 80);
}

void TapeGauge::setValue(double value)
{
    m_value = value;
    update();
}

void TapeGauge::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void TapeGauge::setTickInterval(double interval)
{
    // The scale divides by the interval and the tick loop steps by it.
    if (!(interval > 0) || !std::isfinite(interval))
        return;
    m_tickInterval = interval;
}

void TapeGauge::setReferenceValue(double value)
{
    m_referenceValue = value;
}

void TapeGauge::setShowReference(bool show)
{
    m_showReference = show;
}

double TapeGauge::pixelsPerUnit() const
{
    const int length = m_orientation == Qt::Vertical ? height() : width();
    // The whole length covers six intervals: a height of 300 with an interval of 10 gives 300 / 60
    // = 5 pixels per unit. The interval must not be zero, which the check in setTickInterval
    // ensures.
    return length / (6 * m_tickInterval);
}

QString TapeGauge::valueText(double value, Qt::Orientation orientation)
{
    if (orientation == Qt::Horizontal)
        return headingText(value);
    if (!gaugemath::usable(value))
        return QStringLiteral("--");
    if (std::fabs(value) >= 1000)
        return gaugemath::integerText(value);
    const QString rounded = QString::number(value, 'f', 0);
    // A small negative value rounds to nothing, not to "-0".
    return rounded == QLatin1String("-0") ? QStringLiteral("0") : rounded;
}

void TapeGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBackground(painter);
    // drawTape sets a clip rectangle, font and pens. Saving around it keeps the clip from reaching
    // the later steps, which also paint over the tape: pointer, value box and finally the
    // reference line.
    painter.save();
    drawTape(painter);
    painter.restore();
    drawTicks(painter);
    drawPointer(painter);
    drawValueBox(painter);
    if (m_showReference)
        drawReference(painter);
}

void TapeGauge::drawBackground(QPainter& painter)
{
    painter.fillRect(rect(), QColor(20, 20, 20, 200));
    painter.setPen(QPen(QColor(80, 80, 80), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void TapeGauge::drawTape(QPainter& painter)
{
    painter.setClipRect(rect());
    if (m_orientation == Qt::Vertical)
        drawVerticalTape(painter);
    else
        drawHorizontalTape(painter);
}

void TapeGauge::drawVerticalTape(QPainter& painter)
{
    const int w = width();
    const int h = height();
    const double ppu = pixelsPerUnit();
    const double tick = m_tickInterval;
    painter.setFont(gaugepaint::font(10));
    // Half the height divided by the scale is three tick intervals, so with an interval of 10 and
    // a value of 42 the window runs from 12 to 72.
    const gaugemath::TickSpan span = gaugemath::tickSpan(m_value, (h * 0.5) / ppu, tick);
    // Must come before both loops, since the half-tick loop computes its bounds from lo and hi
    // without testing ok again.
    if (!span.ok)
        return;
    const auto yOf = [&](double v) { return h / 2 - static_cast<int>(std::trunc((v - m_value) * ppu)); };
    const auto inRange = [&](double v) { return v >= m_minimum && v <= m_maximum; };
    for (int k = span.lo; k <= span.hi; ++k) {
        const double v = k * tick;
        if (!inRange(v))
            continue;
        const int y = yOf(v);
        painter.setPen(QPen(tickColour, 1));
        painter.drawLine(QPointF(w / 2 + 20, y), QPointF(w - 4, y));
        painter.setPen(Qt::white);
        painter.drawText(QRect(4, y - 8, w / 2 + 16, 16), Qt::AlignRight | Qt::AlignVCenter,
                         gaugemath::integerText(v));
    }
    // Half ticks: the odd steps of half an interval, counted in integers so a tiny interval
    // cannot stall the loop.
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    // Odd k only, strictly between the first and last full tick: with lo 2, hi 7 and an interval
    // of 10, k runs from 5 to 13 and v from 25 to 65. Even k would fall on the full ticks.
    for (int k = 2 * span.lo + 1; k < 2 * span.hi; k += 2) {
        const double v = k * tick / 2;
        if (!inRange(v))
            continue;
        const int y = yOf(v);
        painter.drawLine(QPointF(w / 2 + 30, y), QPointF(w - 4, y));
    }
}

void TapeGauge::drawHorizontalTape(QPainter& painter)
{
    const int w = width();
    const int h = height();
    const double ppu = pixelsPerUnit();
    const double tick = m_tickInterval;
    painter.setFont(gaugepaint::font(9));
    const gaugemath::TickSpan span = gaugemath::tickSpan(m_value, (w * 0.5) / ppu, tick);
    // The range is not applied here, and v runs on past a full turn instead of wrapping. Near 355
    // the next tick is v = 360, placed to the right as usual, and only its label is folded, to
    // "000".
    for (int k = span.lo; span.ok && k <= span.hi; ++k) {
        const double v = k * tick;
        const int x = static_cast<int>(std::trunc((v - m_value) * ppu)) + w / 2;
        // Labels are 40 pixels wide and centred on x, so a tick up to 20 pixels outside the gauge
        // is kept and its label can slide in gradually at the edge.
        if (x <= -21 || x > w + 20)
            continue;
        painter.setPen(QPen(tickColour, 1));
        painter.drawLine(QPointF(x, 4), QPointF(x, h / 2 - 4));
        painter.setPen(Qt::white);
        painter.drawText(QRect(x - 20, h / 2, 40, 20), Qt::AlignCenter, headingText(v));
    }
}

void TapeGauge::drawTicks(QPainter&)
{
}

void TapeGauge::drawPointer(QPainter& painter)
{
    const int w = width();
    const int h = height();
    QPolygonF triangle;
    // The tip sits on the same integer centre, h / 2 or w / 2, from which the tick positions are
    // counted, so a tick equal to the value meets it exactly.
    if (m_orientation == Qt::Vertical)
        triangle << QPointF(w - 4, h / 2) << QPointF(w - 14, h / 2 - 6) << QPointF(w - 14, h / 2 + 6);
    else
        triangle << QPointF(w / 2, 2) << QPointF(w / 2 - 5, 14) << QPointF(w / 2 + 5, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 0));
    painter.drawPolygon(triangle);
}

void TapeGauge::drawValueBox(QPainter& painter)
{
    const int w = width();
    const int h = height();
    const QFont font = gaugepaint::font(13, true);
    painter.setFont(font);
    const QString text = valueText(m_value, m_orientation);
    const QRect bounds = QFontMetrics(font).boundingRect(text);
    const int bw = bounds.width();
    const int bh = bounds.height();
    // The box grows with the text, leaving 6 pixels at each side and 3 above and below. It stands
    // at the left on a vertical tape and 2 pixels above the bottom on a horizontal one.
    const QRect box = m_orientation == Qt::Vertical
        ? QRect(4, h / 2 - (bh + 6) / 2, bw + 12, bh + 6)
        : QRect(w / 2 - (bw + 12) / 2, h - bh - 8, bw + 12, bh + 6);
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.setPen(QColor(0, 255, 0));
    painter.drawRect(box);
    painter.drawText(box, Qt::AlignCenter, text);
}

void TapeGauge::drawReference(QPainter& painter)
{
    const int w = width();
    const int h = height();
    const int length = m_orientation == Qt::Vertical ? h : w;
    int offset = 0;
    // The same scale as pixelsPerUnit, with the conversion checked because the reference may be
    // far from the value. With a height of 300, an interval of 10, a value of 30 and a reference
    // of 45, the offset is 75 and the line lies at y = 75.
    if (!gaugemath::usable(m_value) || !gaugemath::truncated(length / (6 * m_tickInterval) * (m_referenceValue - m_value), &offset))
        return;
    const QColor colour(0, 200, 255);
    QPen dashed(colour, 2);
    dashed.setStyle(Qt::DashLine);
    if (m_orientation == Qt::Vertical) {
        const int y = h / 2 - offset;
        if (y <= 0 || y >= h)
            return;
        painter.setPen(dashed);
        painter.drawLine(0, y, w, y);
        painter.setFont(gaugepaint::font(8));
        // Back to a solid pen, so that the dashes apply to the line and not to the text.
        painter.setPen(QPen(colour, 2));
        painter.drawText(QPoint(2, y - 2), gaugemath::integerText(m_referenceValue));
    } else {
        const int x = w / 2 + offset;
        if (x <= 0 || x >= w)
            return;
        painter.setPen(dashed);
        painter.drawLine(x, 0, x, h);
    }
}
