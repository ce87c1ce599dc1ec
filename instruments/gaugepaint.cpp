#include "instruments/gaugepaint.h"

#include "instruments/gaugemath.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include <cmath>

namespace gaugepaint {

namespace {
constexpr double farOffset = 1e6;
}

QFont font(int pointSize, bool bold)
{
    return QFont(QStringLiteral("Monospace"), pointSize, bold ? QFont::Bold : QFont::Normal);
}

void drawSkyGround(QPainter& painter, double e, double p)
{
    // Far past ±e the boundary is out of sight and the gradients no longer change a visible
    // pixel; holding it there keeps the shapes within what the rasterizer handles.
    p = qBound(-farOffset, p, farOffset);
    painter.setPen(Qt::NoPen);
    QLinearGradient sky(0, -e, 0, p);
    sky.setColorAt(0, QColor(20, 60, 140));
    sky.setColorAt(1, QColor(60, 130, 200));
    painter.setBrush(sky);
    painter.drawRect(QRectF(-e, -e, 2 * e, e + p));
    QLinearGradient ground(0, p, 0, e);
    ground.setColorAt(0, QColor(120, 100, 50));
    ground.setColorAt(1, QColor(80, 60, 30));
    painter.setBrush(ground);
    painter.drawRect(QRectF(-e, p, 2 * e, e - p));
}

void drawPitchLadder(QPainter& painter, double offset, const LadderMeasures& m)
{
    painter.setPen(QPen(Qt::white, 1));
    painter.setFont(font(m.fontSize));
    for (int q = -30; q <= 30; q += 5) {
        if (q == 0)
            continue;
        const double y = offset - m.pxPerDegree * q;
        const bool major = q % 10 == 0;
        const double half = major ? m.majorHalf : m.minorHalf;
        painter.drawLine(QPointF(-half, y), QPointF(half, y));
        if (!major)
            continue;
        const double d = q > 0 ? m.tickLength : -m.tickLength;
        painter.drawLine(QPointF(-m.majorHalf, y), QPointF(-m.majorHalf, y + d));
        painter.drawLine(QPointF(m.majorHalf, y), QPointF(m.majorHalf, y + d));
        painter.drawText(QRectF(m.textX, y - m.textHeight / 2, m.textWidth, m.textHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(std::abs(q)));
    }
}

void drawAircraftSymbol(QPainter& painter, const QPointF& c, double outer, double inner)
{
    const QColor yellow(255, 200, 0);
    painter.setPen(QPen(yellow, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(c.x() - outer, c.y()), QPointF(c.x() - inner, c.y()));
    painter.drawLine(QPointF(c.x() + inner, c.y()), QPointF(c.x() + outer, c.y()));
    painter.setBrush(yellow);
    painter.drawEllipse(QRectF(c.x() - 3, c.y() - 3, 6, 6));
    painter.drawLine(QPointF(c.x() - outer, c.y() - 5), QPointF(c.x() - outer, c.y() + 5));
    painter.drawLine(QPointF(c.x() + outer, c.y() - 5), QPointF(c.x() + outer, c.y() + 5));
}

void drawFlightDirectorBars(QPainter& painter, double d, double outer, double inner)
{
    painter.setPen(QPen(QColor(200, 0, 200), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(-outer, -d), QPointF(-inner, -d));
    painter.drawLine(QPointF(inner, -d), QPointF(outer, -d));
    painter.drawLine(QPointF(-outer, -d - 5), QPointF(-outer, 5 - d));
    painter.drawLine(QPointF(outer, -d - 5), QPointF(outer, 5 - d));
}

void drawBankScale(QPainter& painter, double bank, const BankMeasures& m)
{
    static const int marks[] = {0, 10, 20, 30, 45, 60};
    for (int mark : marks) {
        painter.setPen(QPen(Qt::white, mark == 0 ? 2 : 1));
        const double length = mark % 30 == 0 ? m.longMark : m.shortMark;
        for (int s : {1, -1}) {
            const double a = qDegreesToRadians(double(s * mark - 90));
            const QPointF dir(std::cos(a), std::sin(a));
            painter.drawLine(dir * m.outerRadius, dir * (m.outerRadius - length));
        }
    }
    double turned = 0;
    if (!gaugemath::rotation(bank, &turned))
        return;
    const double a = qDegreesToRadians(-90 - turned);
    const QPointF dir(std::cos(a), std::sin(a));
    const QPointF q(std::cos(a + M_PI_2), std::sin(a + M_PI_2));
    const QPointF tip = dir * m.tipRadius;
    const QPointF base = dir * m.baseRadius;
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({tip, base + 5 * q, base - 5 * q}));
}

void drawSlipBall(QPainter& painter, double x, double by, double slip, double pxPerUnit)
{
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    painter.setBrush(QColor(30, 30, 35));
    painter.drawRoundedRect(QRectF(x - 30, by - 5, 60, 10), 5, 5);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(QPointF(x - 8, by - 4), QPointF(x - 8, by + 4));
    painter.drawLine(QPointF(x + 8, by - 4), QPointF(x + 8, by + 4));
    // An unknown slip shows no ball rather than a centred one.
    if (!gaugemath::usable(slip))
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 200, 200));
    painter.drawEllipse(QRectF(x + slip * pxPerUnit - 5, by - 5, 10, 10));
}

} // namespace gaugepaint
