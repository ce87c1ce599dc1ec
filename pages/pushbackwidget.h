#pragma once

#include <QWidget>

// A small compass picture of the aircraft on its true heading; while a pushback runs it is drawn
// green with the tug behind it and, in a turn, an arrow showing where the tail goes.
class PushbackWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PushbackWidget(QWidget* parent = nullptr);

    void setHeading(double degrees);
    // -1 left turn, 0 straight, +1 right turn.
    void setDirection(int direction);
    void setActive(bool active);

    double heading() const { return m_heading; }
    int direction() const { return m_direction; }
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_heading = 0;
    int m_direction = 0;
    bool m_active = false;
};
