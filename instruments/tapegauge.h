#pragma once

#include <QWidget>

class QPainter;

// A linear tape fed through setters: vertical for a speed or an altitude, horizontal as a
// heading tape. Six tick intervals span the tape; a yellow pointer marks the current value and
// an optional dashed line a reference value.
class TapeGauge : public QWidget
{
    Q_OBJECT
public:
    explicit TapeGauge(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setValue(double value);
    // The range only filters which ticks a vertical tape draws; stored as given.
    void setRange(double minimum, double maximum);
    // An interval that is not positive (or not finite) is ignored: the tape keeps its own.
    void setTickInterval(double interval);
    void setReferenceValue(double value);
    void setShowReference(bool show);

    double value() const { return m_value; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double tickInterval() const { return m_tickInterval; }
    Qt::Orientation orientation() const { return m_orientation; }

    // What the value box shows for `value`.
    static QString valueText(double value, Qt::Orientation orientation);

protected:
    void paintEvent(QPaintEvent* event) override;

    virtual void drawBackground(QPainter& painter);
    virtual void drawTape(QPainter& painter);
    // A hook between the tape and the pointer; draws nothing here.
    virtual void drawTicks(QPainter& painter);
    virtual void drawPointer(QPainter& painter);
    virtual void drawValueBox(QPainter& painter);
    virtual void drawReference(QPainter& painter);

    // Pixels per unit along the tape.
    double pixelsPerUnit() const;

private:
    void drawVerticalTape(QPainter& painter);
    void drawHorizontalTape(QPainter& painter);

    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_tickInterval = 10;
    double m_referenceValue = 0;
    bool m_showReference = false;
    Qt::Orientation m_orientation;
};
