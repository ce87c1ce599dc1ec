/*
 * Paints an attitude dial from values that the setters store, each setter scheduling a repaint.
 * paintEvent draws the sky, horizon and ladder in coordinates centred on the dial and turned
 * against the bank, then lays the upright symbols over them. Much of the drawing is passed to
 * gaugepaint, with this class supplying positions and sizes. Each layer is a virtual method, so a
 * subclass can replace one and keep the order.
 */
#include "instruments/attitudeindicator.h"

#include "instruments/gaugemath.h"
#include "instruments/gaugepaint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QPointF centre(90, 90);
constexpr int radius = 80;
// Ten degrees take 30 pixels, so the 80-pixel radius spans a little under 27 degrees from the
// centre.
constexpr double pxPerDegree = 3;

const gaugepaint::LadderMeasures ladder{pxPerDegree, 40, 25, 5, 43, 25, 12, 7};

} // namespace

AttitudeIndicator::AttitudeIndicator(QWidget* parent)
    : QWidget(parent)
{
    // The drawing uses literal coordinates around (90, 90) and does not scale, so the size is
    // fixed.
    setFixedSize(180, 180);
}

// Stored unchecked, even when not finite; paintEvent decides whether it can be drawn.
void AttitudeIndicator::setPitch(double pitch)
{
    m_pitch = pitch;
    update();
}

void AttitudeIndicator::setBank(double bank)
{
    m_bank = bank;
    update();
}

void AttitudeIndicator::setSlipSkid(double slipSkid)
{
    // NaN stays NaN (no ball is drawn); qBound would pick a bound at random.
    m_slipSkid = std::isnan(slipSkid) ? slipSkid : qBound(-1.0, slipSkid, 1.0);
    update();
}

void AttitudeIndicator::setFlightDirectorPitch(double pitch)
{
    m_fdPitch = pitch;
    update();
}

void AttitudeIndicator::setFlightDirectorBank(double bank)
{
    m_fdBank = bank;
    update();
}

void AttitudeIndicator::setFlightDirectorActive(bool active)
{
    m_fdActive = active;
    update();
}

void AttitudeIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(10, 10, 160, 160));
    painter.setClipPath(circle);

    // An unknown attitude is not shown as a level one: no sky, ground or scale.
    double turned = 0;
    if (std::isfinite(m_pitch) && gaugemath::rotation(m_bank, &turned)) {
        painter.save();
        // Moving the origin first makes the turn pivot on the dial's centre instead of the
        // widget's corner.
        painter.translate(centre);
        // Positive angles turn clockwise in Qt, so a bank of 20 tilts the horizon 20 degrees
        // counter-clockwise.
        painter.rotate(-turned);
        drawSkyGround(painter, radius, m_pitch * pxPerDegree);
        drawHorizonLine(painter);
        drawPitchLadder(painter);
        painter.restore();
    }
    drawAircraftSymbol(painter);
    if (m_fdActive)
        drawFlightDirector(painter);
    drawBankIndicator(painter, centre, radius);
    drawSlipSkidBall(painter, centre, radius);

    // The ring has radius 82 and a 4-pixel pen, covering 80 to 84, all of it outside the clip
    // circle of radius 80.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(60, 60, 60), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(8, 8, 164, 164));
}

void AttitudeIndicator::drawSkyGround(QPainter& painter, int r, double pitchOffset)
{
    gaugepaint::drawSkyGround(painter, r + 50, pitchOffset);
}

void AttitudeIndicator::drawHorizonLine(QPainter& painter)
{
    painter.setPen(QPen(Qt::white, 2));
    // Much longer than the dial's radius, so the line meets the clip circle on both sides at every
    // bank angle.
    painter.drawLine(QPointF(-150, 0), QPointF(150, 0));
}

void AttitudeIndicator::drawPitchLadder(QPainter& painter)
{
    gaugepaint::drawPitchLadder(painter, 0, ladder);
}

void AttitudeIndicator::drawAircraftSymbol(QPainter& painter)
{
    gaugepaint::drawAircraftSymbol(painter, centre, 50, 15);
}

void AttitudeIndicator::drawFlightDirector(QPainter& painter)
{
    // The bars show the difference from the present pitch: a director pitch of 5 against a pitch
    // of 2 gives 9 pixels, upwards because y is negated when drawing. The limit below is 90
    // pixels, or 30 degrees; an unknown pitch on either side makes d non-finite and draws no bars.
    const double d = (m_fdPitch - m_pitch) * pxPerDegree;
    double turned = 0;
    // Bars further off than the dial would be clipped away entirely.
    if (!std::isfinite(d) || std::fabs(d) > radius + 10 || !gaugemath::rotation(m_fdBank, &turned))
        return;
    painter.save();
    painter.translate(centre);
    painter.rotate(turned);
    gaugepaint::drawFlightDirectorBars(painter, d, 55, 12);
    painter.drawLine(QPointF(0, -d - 5), QPointF(5, -d));
    painter.drawLine(QPointF(0, 5 - d), QPointF(-5, -d));
    painter.restore();
}

void AttitudeIndicator::drawBankIndicator(QPainter& painter, const QPointF& c, int r)
{
    painter.save();
    painter.translate(c);
    gaugepaint::drawBankScale(painter, m_bank, {double(r - 2), 10, 6, double(r - 14), double(r - 23)});
    painter.restore();
}

void AttitudeIndicator::drawSlipSkidBall(QPainter& painter, const QPointF& c, int r)
{
    // With the dial's own values the ball's height is 90 + 0.7 × 80 = 146.
    gaugepaint::drawSlipBall(painter, c.x(), c.y() + 0.7 * r, m_slipSkid, 20);
}
