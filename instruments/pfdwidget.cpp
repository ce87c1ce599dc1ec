/*
 * Keeps the latest snapshot's values and paints the display from them. updateData copies the
 * record, derives the two flight-director commands and schedules a repaint; paintEvent then draws
 * the pieces in a fixed order on one painter. The geometry methods work from the current widget
 * size, so readouts and bugs share one centre line and follow a resize.
 */
#include "instruments/pfdwidget.h"

#include "instruments/gaugemath.h"
#include "instruments/gaugepaint.h"
#include "simtypes/aircraftdata.h"

#include <QPainter>
#include <QtMath>

#include <cmath>

namespace {

// Feet per minute in one knot.
constexpr double fpmPerKnot = 6076.12 / 60.0;
// Below this ground speed the flight-path angle means nothing (taxiing, hovering).
constexpr double minFdGroundSpeed = 30;
constexpr double maxFdPitch = 15;
constexpr double maxFdBank = 25;

const QColor faceColour(10, 10, 15);

} // namespace

// paintSphere blends the horizon's edge against this colour, so it must stay the one paintEvent
// fills the widget with.
const QColor PfdWidget::FrameColour(15, 15, 20);

PfdWidget::PfdWidget(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(400, 350);
}

QString PfdWidget::name() const
{
    return tr("PFD");
}

QString PfdWidget::id() const
{
    return QStringLiteral("pfd");
}

int PfdWidget::tapeWidth() const
{
    // 647 / 8 is 80 in whole pixels, so the width grows from 80 without a jump: 648 gives 81.
    return width() > 647 ? width() / 8 : 80;
}

QPointF PfdWidget::aiCenter() const
{
    return QPointF(width() * 0.5, (height() - 55) * 0.5);
}

int PfdWidget::aiRadius() const
{
    // At the minimum size of 400 × 350 this is min(400, 295) / 2 − 8 = 139.
    return qMin(width(), height() - 55) / 2 - 8;
}

int PfdWidget::tapeCentreY() const
{
    return static_cast<int>((height() - 55) * 0.5);
}

// Right of the altitude tape, in the strip the frame leaves for it.
int PfdWidget::vsTapeLeft() const
{
    return width() - 35;
}

void PfdWidget::setLayerCaching(bool on)
{
    m_layerCaching = on;
    // Dropping the image and its flag together makes the next held frame paint a new layer instead
    // of drawing a stale one.
    m_sphere = QImage();
    m_sphereLayered = false;
    update();
}

double PfdWidget::flightDirectorPitch(const AircraftData& d)
{
    const double gs = d.groundSpeed;
    const double vs = d.apVerticalSpeed;
    if (!std::isfinite(gs) || !std::isfinite(vs) || gs < minFdGroundSpeed)
        return 0;
    // Both speeds must be in feet per minute: 120 knots is about 12152, so a target of −700 gives
    // about −3.3°.
    const double angle = qRadiansToDegrees(std::atan2(vs, gs * fpmPerKnot));
    return qBound(-maxFdPitch, angle, maxFdPitch);
}

double PfdWidget::flightDirectorBank(const AircraftData& d)
{
    // The remainder picks the shorter turn across north: target 10 and heading 350 differ by −340,
    // which becomes 20, a bank to the right.
    const double error = std::remainder(d.apHeading - d.heading, 360.0);
    if (!std::isfinite(error))
        return 0;
    return qBound(-maxFdBank, error, maxFdBank);
}

void PfdWidget::updateData(const AircraftData& d)
{
    ias = d.ias;
    altitude = d.indicatedAltitude;
    verticalSpeed = d.verticalSpeed;
    heading = d.heading;
    pitch = d.pitch;
    bank = d.bank;
    mach = d.mach;
    gForce = d.gForce;
    fdActive = d.apApproach;
    fdPitch = flightDirectorPitch(d);
    fdBank = flightDirectorBank(d);
    // slipSkid stays: the record carries no slip, so the ball stays where it was (centred).
    speedBug = d.apSpeed;
    altitudeBug = d.apAltitude;
    update();
}

void PfdWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), FrameColour);
    drawSpeedTape(painter);
    drawAltTape(painter);
    drawVsTape(painter);
    drawAiBackground(painter);
    drawHeadingTape(painter);
    drawReadouts(painter);
    drawSeparators(painter);
}

void PfdWidget::beginTape(QPainter& painter, const QRect& face)
{
    // This clip replaces the previous one and stays on the painter after the return.
    painter.setClipRect(face);
    painter.fillRect(face, faceColour);
}

void PfdWidget::drawTapeValueBox(QPainter& painter, const QRect& rect, const QString& text)
{
    painter.setPen(QPen(QColor(0, 240, 0), 1));
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.drawRoundedRect(rect, 3, 3);
    painter.setFont(gaugepaint::font(11, true));
    painter.drawText(rect, Qt::AlignCenter, text);
}

void PfdWidget::drawBug(QPainter& painter, double target, double current, double scale, int x)
{
    int offset = 0;
    // Written as a negated comparison so that a NaN target is rejected along with zero and
    // negative ones.
    if (!(target > 0) || !gaugemath::usable(current) || !gaugemath::truncated((target - current) * scale, &offset))
        return;
    // Widget y grows downward, so a target above the current value is subtracted to move the bug
    // up.
    const int by = tapeCentreY() - offset;
    if (by <= 5 || by >= height() - 55)
        return;
    painter.setPen(QPen(QColor(0, 200, 255), 2));
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.drawRect(QRect(x, by - 5, BugWidth, 10));
}

QRect PfdWidget::speedReadout() const
{
    // On an 80 px tape the box spans x 14 to 66, leaving 14 px for the bug.
    return QRect(tapeWidth() - 14 - 52, tapeCentreY() - 11, 52, 22);
}

QRect PfdWidget::altitudeReadout() const
{
    return QRect(width() - tapeWidth() - 35 + 14, tapeCentreY() - 11, 52, 22);
}

void PfdWidget::drawReadouts(QPainter& painter)
{
    const int W = width();
    const int H = height();
    painter.setFont(gaugepaint::font(10));
    painter.setPen(QColor(0, 240, 0));
    painter.drawText(QRect(5, H - 16, 100, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("M %1").arg(mach, 0, 'f', 2));
    painter.drawText(QRect(W - 80, H - 16, 75, 14), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("G %1").arg(gForce, 0, 'f', 2));
    if (fdActive) {
        painter.setPen(QColor(200, 0, 200));
        painter.drawText(QRect(W / 2 - 15, H - 16, 30, 14), Qt::AlignCenter, QStringLiteral("FD"));
    }
}

void PfdWidget::drawSeparators(QPainter& painter)
{
    const int W = width();
    const int H = height();
    const int tw = tapeWidth();
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    for (int x : {tw, W - tw - 35, vsTapeLeft()})
        painter.drawLine(x, 0, x, H - 50);
    painter.drawLine(0, H - 50, W, H - 50);
}
