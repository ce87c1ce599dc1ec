#include "instruments/gaugepaint.h"

#include "instruments/gaugemath.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>

#include <cmath>
#include <vector>

namespace gaugepaint {

namespace {

constexpr double farOffset = 1e6;
const QColor skyTop(20, 60, 140);
const QColor skyHorizon(60, 130, 200);
const QColor groundHorizon(120, 100, 50);
const QColor groundBottom(80, 60, 30);

// Entries of a gradient's colour table: the painter looks a pixel's colour up at the nearest of
// this many steps along the axis.
constexpr int rampSize = 1024;

// What the painter fills with a two-stop gradient from `from` to `to`, read back from its own
// painting: entry i is the colour at i / (rampSize - 1) along the axis.
std::vector<QRgb> ramp(const QColor& from, const QColor& to)
{
    QImage strip(1, rampSize, QImage::Format_RGB32);
    {
        QPainter painter(&strip);
        QLinearGradient gradient(0, 0.5, 0, rampSize - 0.5);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillRect(strip.rect(), gradient);
    }
    std::vector<QRgb> colours(rampSize);
    for (int i = 0; i < rampSize; ++i)
        colours[size_t(i)] = strip.pixel(0, i);
    return colours;
}

// The colour at `step` along the table, to the nearest entry; steps beyond either end take the end.
QRgb rampAt(const std::vector<QRgb>& colours, double step)
{
    return colours[size_t(qBound(0.0, step + 0.5, double(rampSize - 1)))];
}

// `top` over `below` at `coverage` (0…1), channel by channel.
QRgb over(QRgb top, QRgb below, double coverage)
{
    const auto mix = [&](int a, int b) { return int(std::lround(a * coverage + b * (1 - coverage))); };
    return qRgb(mix(qRed(top), qRed(below)), mix(qGreen(top), qGreen(below)), mix(qBlue(top), qBlue(below)));
}

} // namespace

QFont font(int pointSize, bool bold)
{
    // A display paints a dozen texts a frame; the same few fonts are made once and shared.
    static QHash<int, QFont> made;
    const int key = pointSize * 2 + (bold ? 1 : 0);
    auto it = made.constFind(key);
    if (it == made.constEnd())
        it = made.insert(key, QFont(QStringLiteral("Monospace"), pointSize, bold ? QFont::Bold : QFont::Normal));
    return *it;
}

void drawSkyGround(QPainter& painter, double e, double p)
{
    // Far past ±e the boundary is out of sight and the gradients no longer change a visible
    // pixel; holding it there keeps the shapes within what the rasterizer handles.
    p = qBound(-farOffset, p, farOffset);
    painter.setPen(Qt::NoPen);
    QLinearGradient sky(0, -e, 0, p);
    sky.setColorAt(0, skyTop);
    sky.setColorAt(1, skyHorizon);
    painter.setBrush(sky);
    painter.drawRect(QRectF(-e, -e, 2 * e, e + p));
    QLinearGradient ground(0, p, 0, e);
    ground.setColorAt(0, groundHorizon);
    ground.setColorAt(1, groundBottom);
    painter.setBrush(ground);
    painter.drawRect(QRectF(-e, p, 2 * e, e - p));
}

void fillSkyGround(QImage& image, const QPointF& centre, double radius, double turned, double e, double p,
                   const QColor& under)
{
    static const std::vector<QRgb> sky = ramp(skyTop, skyHorizon);
    static const std::vector<QRgb> ground = ramp(groundHorizon, groundBottom);
    p = qBound(-farOffset, p, farOffset);
    const double ratio = image.devicePixelRatio();
    // The sphere's own y (down, through the horizon at p) of a pixel centre dx, dy from the centre.
    const double sine = std::sin(qDegreesToRadians(turned));
    const double cosine = std::cos(qDegreesToRadians(turned));
    const double skySteps = e + p > 0 ? (rampSize - 1) / (e + p) : 0;
    const double groundSteps = e - p > 0 ? (rampSize - 1) / (e - p) : 0;
    const QRgb below = under.rgb();
    const double cx = centre.x() * ratio;
    const double cy = centre.y() * ratio;
    const double reach = (radius + 1) * ratio + 1;
    for (int y = 0; y < image.height(); ++y) {
        const double rowOffset = y + 0.5 - cy;
        if (std::fabs(rowOffset) > reach)
            continue;
        const double half = std::sqrt(reach * reach - rowOffset * rowOffset);
        const int first = qMax(0, int(std::floor(cx - half)));
        const int last = qMin(image.width() - 1, int(std::ceil(cx + half)));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Along the row the sphere's y moves by the same amount from pixel to pixel.
        const double step = sine / ratio;
        double ly = sine * ((first + 0.5 - cx) / ratio) + cosine * (rowOffset / ratio);
        for (int x = first; x <= last; ++x, ly += step) {
            const double past = (ly - p) * ratio;   // device pixels below the horizon
            if (past <= -0.5) {
                line[x] = rampAt(sky, (ly + e) * skySteps);
            } else if (past >= 0.5) {
                line[x] = rampAt(ground, (ly - p) * groundSteps);
            } else {
                const QRgb skyPart = over(rampAt(sky, (ly + e) * skySteps), below, 0.5 - past);
                line[x] = over(rampAt(ground, (ly - p) * groundSteps), skyPart, 0.5 + past);
            }
        }
    }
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
