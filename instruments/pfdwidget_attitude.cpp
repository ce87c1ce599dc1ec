#include "instruments/pfdwidget.h"

#include "instruments/gaugemath.h"
#include "instruments/gaugepaint.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QtMath>

#include <cmath>

namespace {

constexpr double pxPerDegree = 6;
// The sky and ground reach this far past the circle, so a rotated sphere leaves no corner bare.
constexpr int sphereMargin = 60;

const gaugepaint::LadderMeasures ladder{pxPerDegree, 45, 25, 6, 49, 28, 14, 8};

} // namespace

void PfdWidget::drawAiBackground(QPainter& painter)
{
    const QPointF c = aiCenter();
    const int r = aiRadius();
    // An attitude that is not a number is not shown as a level one: the sphere stays dark.
    double turned = 0;
    if (std::isfinite(pitch) && gaugemath::rotation(bank, &turned))
        drawAiSphere(painter, c, r, turned);

    QPainterPath circle;
    circle.addEllipse(c, r, r);
    painter.setClipPath(circle);
    drawAiAircraftSymbol(painter);
    drawAiFlightDirector(painter);
    drawAiBankIndicator(painter, c, r);
    drawAiSlipSkidBall(painter, c, r);

    painter.setClipping(false);
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, r + 1, r + 1);
}

// While the attitude moves, a layer painted now would be drawn once and thrown away: the sphere
// goes straight onto the widget. Once the attitude held for a frame it is painted into the layer,
// and from then on drawn from there until it moves again.
//
// The layer sits at a whole-pixel offset and is painted in the widget's own coordinates, so
// every shape lands on the same pixels as when painted straight onto the widget.
void PfdWidget::drawAiSphere(QPainter& painter, const QPointF& c, int r, double turned)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    const SphereKey key{pitch, turned, c, r, ratio, logicalDpiX()};
    const bool held = key == m_sphereKey;
    m_sphereKey = key;
    if (!m_layerCaching || !held) {
        m_sphereLayered = false;
        painter.save();
        paintSphere(painter, c, r, turned);
        painter.restore();
        return;
    }
    const QPoint origin = sphereOrigin(c, r);
    if (!m_sphereLayered) {
        const int side = 2 * r + 7;
        const QSize pixels(qCeil(side * ratio), qCeil(side * ratio));
        if (m_sphere.size() != pixels)
            m_sphere = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_sphere.setDevicePixelRatio(ratio);
        // Point sizes of the ladder's labels must come out as on the widget.
        m_sphere.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        m_sphere.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        m_sphere.fill(Qt::transparent);
        QPainter layer(&m_sphere);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.translate(-origin);
        paintSphere(layer, c, r, turned);
        m_sphereLayered = true;
    }
    painter.drawImage(origin, m_sphere);
}

// The sky and ground are computed into an image of their own (the frame's colour under the
// horizon's edge, as the widget has there) and drawn through the circle; the horizon and the
// ladder are painted over them.
void PfdWidget::paintSphere(QPainter& painter, const QPointF& c, int r, double turned)
{
    const QPoint origin = sphereOrigin(c, r);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const int side = 2 * r + 7;
    const QSize pixels(qCeil(side * ratio), qCeil(side * ratio));
    if (m_skyGround.size() != pixels) {
        m_skyGround = QImage(pixels, QImage::Format_RGB32);
        m_skyGround.fill(FrameColour);
    }
    m_skyGround.setDevicePixelRatio(ratio);
    gaugepaint::fillSkyGround(m_skyGround, c - QPointF(origin), r, turned, r + sphereMargin, pitch * pxPerDegree,
                              FrameColour);
    // A region, not a path: its edge is aliased, each pixel is the sphere's or not, so the sphere
    // comes out the same whether painted here or into the layer and drawn from there (a path's
    // edge pixels would be blended twice on the second way). The bezel covers the edge.
    QPainterPath circle;
    circle.addEllipse(c, r, r);
    painter.setClipRegion(QRegion(circle.toFillPolygon().toPolygon()));
    painter.drawImage(origin, m_skyGround);
    painter.translate(c);
    painter.rotate(-turned);
    drawAiHorizonLine(painter);
    drawAiPitchLadder(painter);
}

QPoint PfdWidget::sphereOrigin(const QPointF& c, int r)
{
    return QPoint(int(std::floor(c.x())) - r - 3, int(std::floor(c.y())) - r - 3);
}

// Beyond the limit every rung and the horizon lie outside the circle, as they would at the
// true pitch; holding the offset there keeps the coordinates small.
static double ladderOffset(double pitch, int r)
{
    const double limit = r + sphereMargin + 40 * pxPerDegree;
    return qBound(-limit, pitch * pxPerDegree, limit);
}

void PfdWidget::drawAiHorizonLine(QPainter& painter)
{
    const double y = ladderOffset(pitch, aiRadius());
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(-200, y), QPointF(200, y));
}

void PfdWidget::drawAiPitchLadder(QPainter& painter)
{
    gaugepaint::drawPitchLadder(painter, ladderOffset(pitch, aiRadius()), ladder);
}

void PfdWidget::drawAiAircraftSymbol(QPainter& painter)
{
    gaugepaint::drawAircraftSymbol(painter, aiCenter(), 60, 18);
}

void PfdWidget::drawAiFlightDirector(QPainter& painter)
{
    if (!fdActive)
        return;
    const double d = (fdPitch - pitch) * pxPerDegree;
    double turned = 0;
    // Bars further off than the circle would be clipped away entirely.
    if (!std::isfinite(d) || std::fabs(d) > aiRadius() + 10 || !gaugemath::rotation(fdBank, &turned))
        return;
    painter.save();
    painter.translate(aiCenter());
    painter.rotate(turned);
    gaugepaint::drawFlightDirectorBars(painter, d, 60, 14);
    painter.restore();
}

void PfdWidget::drawAiBankIndicator(QPainter& painter, const QPointF& c, int r)
{
    painter.save();
    painter.translate(c);
    gaugepaint::drawBankScale(painter, bank, {double(r - 2), 12, 7, double(r - 14), double(r - 23)});
    painter.restore();
}

void PfdWidget::drawAiSlipSkidBall(QPainter& painter, const QPointF& c, int r)
{
    gaugepaint::drawSlipBall(painter, c.x(), c.y() + 0.7 * r, slipSkid, 22);
}
