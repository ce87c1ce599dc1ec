#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

// The statistics page's small painted chart: named, coloured series of (x, y) points drawn as
// polylines over a grid, with horizontal reference lines, optional fixed axis ranges, a sliding
// x window for live data and an x axis that may run right to left.
//
// Each series keeps its newest 600 points, which bounds both memory and the work of a repaint.
// Only appendPoint and clearAll repaint; the setters take effect at the next paint. Points that
// are not finite are kept but neither drawn nor counted in the ranges, and an axis whose span
// would be zero is widened by half a unit each way, so painting never divides by zero.
// GUI thread only.
class LineChartWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxPoints = 600;
    // The x span shown while auto scroll is on and no fixed x range is set.
    static constexpr double AutoScrollWindow = 300.0;

    struct Series
    {
        QString name;
        QColor color;
        QList<QPointF> points; // oldest first
    };

    struct RefLine
    {
        double value = 0;
        QColor color;
        Qt::PenStyle style = Qt::SolidLine;
        QString label;
    };

    explicit LineChartWidget(QWidget* parent = nullptr);

    // The new series' index is the number of series before it.
    void addSeries(const QString& name, const QColor& color);
    // Ignored for an index that names no series.
    void appendPoint(int series, double x, double y);
    // Empties every series; series, reference lines, ranges and texts stay.
    void clearAll();

    void setTitle(const QString& title) { m_title = title; }
    void setYLabel(const QString& label) { m_yLabel = label; }
    void setXLabel(const QString& label) { m_xLabel = label; }
    void setAutoScroll(bool on) { m_autoScroll = on; }
    void setRefLines(const QList<RefLine>& lines) { m_refLines = lines; }
    void clearRefLines() { m_refLines.clear(); }
    // Once fixed, a range stays fixed; a later call only moves it.
    void setFixedYRange(double min, double max);
    void setFixedXRange(double min, double max);
    void setReverseX(bool reverse) { m_reverseX = reverse; }

    const QList<Series>& series() const { return m_series; }
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The axes as the next paint maps them; `visibleStart` is the smallest x that is drawn.
    struct Ranges
    {
        double xStart = 0;
        double xEnd = 1;
        double visibleStart = 0;
        double minY = 0;
        double maxY = 1;
    };
    Ranges ranges() const;

    QString m_title;
    QString m_yLabel;
    QString m_xLabel;
    QList<Series> m_series;
    QList<RefLine> m_refLines;
    bool m_autoScroll = true;
    bool m_fixedY = false;
    double m_fixedMinY = 0;
    double m_fixedMaxY = 1;
    bool m_fixedX = false;
    double m_fixedMinX = 0;
    double m_fixedMaxX = 1;
    bool m_reverseX = false;
};
