#pragma once

#include <QWidget>

// A small top view of the aircraft with its ailerons, elevator and rudder deflected. The page
// writes the five values directly and then asks for a repaint; nothing is kept between paints.
// Values whose scaled form cannot be an integer pixel offset (not finite, beyond the int range)
// draw that surface at rest, so a broken record never turns into a wild line.
class ControlSurfaceWidget : public QWidget
{
public:
    explicit ControlSurfaceWidget(QWidget* parent = nullptr);

    double aileron = 0;   // bank in degrees / 30
    double elevator = 0;  // pitch in degrees / 30
    double rudder = 0;    // (true heading - ground track) / 30; 0 for an agent's aircraft
    double spoiler = 0;   // stored, not drawn
    double flap = 0;      // stored, not drawn

    // value × factor truncated toward zero, or 0 when that is not finite or lies beyond ±limit
    // (at most the int range). Painting uses a limit of 1e9 so that adding the offset to a pixel
    // coordinate cannot overflow either.
    static int scaledOffset(double value, double factor, double limit = PixelLimit);
    static constexpr double PixelLimit = 1e9;

protected:
    void paintEvent(QPaintEvent* event) override;
};
