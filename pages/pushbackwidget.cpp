/*
 * Draws a north-up compass with the aircraft turned to its heading. The setters store one value
 * each and call update(), which queues a repaint instead of painting at once, so several changes
 * in a row can end in a single paintEvent(). That method works from the three fields and the
 * widget's current size, and keeps nothing between calls.
 */
#include "pages/pushbackwidget.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

PushbackWidget::PushbackWidget(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(200, 200);
    setMaximumHeight(260);
}

void PushbackWidget::setHeading(double degrees)
{
    m_heading = degrees;
    update();
}

void PushbackWidget::setDirection(int direction)
{
    m_direction = direction;
    update();
}

void PushbackWidget::setActive(bool active)
{
    m_active = active;
    update();
}

void PushbackWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    const QPoint c(w / 2, h / 2);
    const int r = std::min(w, h) / 2;
    // At the minimum 200 by 200, r is 100: the ring has radius 80 and the letters sit outside it
    // at 92.
    const int ring = r - 20;

    p.fillRect(rect(), QColor(0x1e, 0x1e, 0x23));

    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, ring, ring);

    // The letters stay put: the picture is north-up and the aircraft turns inside it.
    p.setFont(QFont(QStringLiteral("Sans"), 8));
    p.setPen(QColor(0x96, 0x96, 0x96));
    static const char* const letters[] = {"N", "E", "S", "W"};
    for (int k = 0; k < 4; ++k) {
        // Screen y grows downward, so the -90 shift puts k = 0, the N, at the top and E on the
        // right.
        const double angle = qDegreesToRadians(k * 90.0 - 90.0);
        const QPointF centre(c.x() + (r - 8) * std::cos(angle), c.y() + (r - 8) * std::sin(angle));
        p.drawText(QRectF(centre.x() - 10, centre.y() - 8, 20, 16), Qt::AlignCenter,
                   QString::fromLatin1(letters[k]));
    }

    p.save();
    p.translate(c);
    // Positive angles turn clockwise on screen, as headings do: at 90 the nose, drawn at (0, -30),
    // points to E.
    p.rotate(m_heading);
    const QColor body = m_active ? QColor(0x2e, 0xcc, 0x71) : QColor(200, 200, 200);
    QColor fill = body;
    fill.setAlpha(60);
    p.setPen(QPen(body.darker(130), 1.5));
    p.setBrush(fill);
    const QPolygonF outline({QPointF(0, -30), QPointF(-12, 20), QPointF(-4, 15), QPointF(-4, 30),
                             QPointF(0, 25), QPointF(4, 30), QPointF(4, 15), QPointF(12, 20)});
    p.drawPolygon(outline);

    if (m_active) {
        p.save();
        p.translate(0, 35);
        p.rotate(m_direction < 0 ? 15 : m_direction > 0 ? -15 : 0);
        const QColor tug(0xe7, 0x4c, 0x3c);
        QColor tugFill = tug;
        tugFill.setAlpha(100);
        p.setPen(QPen(tug, 1.5));
        p.setBrush(tugFill);
        p.drawRoundedRect(QRectF(-8, -6, 16, 12), 3, 3);
        QColor bar(200, 200, 200, 120);
        p.setPen(QPen(bar, 1, Qt::DashLine));
        p.drawLine(QPointF(0, -6), QPointF(0, -5));
        p.restore();

        if (m_direction != 0) {
            // The inner restore() has undone the tug's shift and tilt, so this starts again from
            // the aircraft's axes. For a left turn, +30 swings the tip from (0, 80) to about (-40,
            // 69), on the aircraft's left.
            p.rotate(m_direction < 0 ? 30 : -30);
            p.setPen(QPen(QColor(0xf1, 0xc4, 0x0f), 2));
            p.drawLine(QPointF(0, 50), QPointF(0, 80));
            p.drawLine(QPointF(0, 80), QPointF(-5, 72));
            p.drawLine(QPointF(0, 80), QPointF(5, 72));
        }
    }
    p.restore();

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPointF(c), 2, 2);
}
