/*
 * Draws the aircraft outline centred in the widget, then bends the aileron, elevator and rudder
 * lines by the offsets scaledOffset derives from the public fields, which are read afresh at each
 * paint.
 */
#include "pages/controlsurfacewidget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

ControlSurfaceWidget::ControlSurfaceWidget(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(200, 140);
}

int ControlSurfaceWidget::scaledOffset(double value, double factor, double limit)
{
    const double bound = std::min(limit, double(std::numeric_limits<int>::max()));
    const double scaled = std::trunc(value * factor);
    // isfinite has to be tested by itself, since a NaN passes both range comparisons. What remains
    // fits an int, so the cast below is defined.
    if (!std::isfinite(scaled) || scaled < -bound || scaled > bound)
        return 0;
    return int(scaled);
}

void ControlSurfaceWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x28, 0x2c, 0x34));

    const int cx = width() / 2;
    const int cy = height() / 2;
    // Half the wing span, leaving 20 pixels free on both sides: a width of 200 gives 80.
    const int h = (width() - 40) / 2;

    p.setPen(QPen(QColor(0xb4, 0xb4, 0xb4), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawLine(cx, cy - 50, cx, cy + 50);
    p.drawLine(cx - h, cy - 5, cx + h, cy - 5);
    p.drawLine(cx - 20, cy + 35, cx + 20, cy + 35);
    p.drawLine(cx, cy + 35, cx, cy + 50);

    // Screen y grows downward: an aileron of 0.5 gives 6, raising the left inner end by 6 pixels
    // and lowering the right one.
    const int a = scaledOffset(aileron, 12);
    p.setPen(QPen(QColor(0x2e, 0xcc, 0x71), 3));
    p.drawLine(cx - h, cy - 5, cx - h + 8, cy - 5 - a);
    p.drawLine(cx + h, cy - 5, cx + h - 8, cy - 5 + a);

    const int e = scaledOffset(elevator, 10);
    p.setPen(QPen(QColor(0x34, 0x98, 0xdb), 3));
    p.drawLine(cx - 20, cy + 35, cx - 10, cy + 35 + e);
    p.drawLine(cx + 20, cy + 35, cx + 10, cy + 35 + e);

    const int r = scaledOffset(rudder, 10);
    p.setPen(QPen(QColor(0xe7, 0x4c, 0x3c), 3));
    p.drawLine(cx, cy + 35, cx + r, cy + 50);

    p.setPen(QColor(0xc8, 0xc8, 0xc8));
    p.setFont(QFont(QStringLiteral("Monospace"), 7));
    p.drawText(QPoint(3, 10), QStringLiteral("A%1 E%2 R%3")
                                  .arg(aileron, 0, 'f', 1)
                                  .arg(elevator, 0, 'f', 1)
                                  .arg(rudder, 0, 'f', 1));
}
