#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPainter;

// A round 180 × 180 dial fed through setters: ticks and labels over its range, colour bands,
// speed markers, a needle and the value as text. Angles are in degrees, 0 straight up,
// clockwise positive; the scale runs from −135° to +135°.
class CircularGauge : public QWidget
{
    Q_OBJECT
public:
    // A band between two values.
    struct ColorArc
    {
        double from = 0;
        double to = 0;
        QColor color;
    };
    // A marked speed with its short label (V1, VR, …).
    struct VSpeedMarker
    {
        double speed = 0;
        QColor color;
        QString label;
    };

    explicit CircularGauge(QWidget* parent = nullptr);

    void setValue(double value);
    // The dial divides by the span, so a range whose maximum is not above its minimum (or that
    // is not finite) is ignored and the previous range stays.
    void setRange(double minimum, double maximum);
    void setLabel(const QString& label);
    void addColorArc(const ColorArc& arc);
    void addVSpeedMarker(const VSpeedMarker& marker);

    double value() const { return m_value; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }

    // The angle of `v` clamped to the range; NaN for NaN (nothing can be drawn there).
    double valueToAngle(double v) const;
    static QPointF pointOnCircle(const QPointF& centre, double radius, double angle);

protected:
    void paintEvent(QPaintEvent* event) override;

    virtual void drawFace(QPainter& painter);
    virtual void drawTicks(QPainter& painter);
    virtual void drawColorArcs(QPainter& painter);
    virtual void drawVSpeedMarkers(QPainter& painter);
    virtual void drawNeedle(QPainter& painter);
    virtual void drawValue(QPainter& painter);
    virtual void drawLabel(QPainter& painter);

private:
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 100;
    QString m_label;
    QList<ColorArc> m_arcs;
    QList<VSpeedMarker> m_markers;
    double m_startAngle = -135;
    double m_endAngle = 135;
};
