/*
 * Draws one or more series of points as lines, with a value grid, reference lines, axis labels and
 * a legend. Callers add a series first and then append points by its index, which is its position
 * in m_series. Nothing about the view is cached: each paint calls ranges() to find the visible X
 * and Y limits from the stored points and the fixed settings, and maps everything through them.
 */
#include "recording/linechartwidget.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Pixels kept free around the plot: the grid values and the Y label go left of it, the title above
// and the X label below.
constexpr double leftInset = 50;
constexpr double topInset = 25;
constexpr double rightInset = 10;
constexpr double bottomInset = 20;
// Start value for the minimum, negated for the maximum, so that the first ordinary point replaces
// both.
constexpr double rangeSeed = 1e30;

QFont chartFont(int pointSize, bool bold = false)
{
    QFont font(QStringLiteral("Sans"), pointSize);
    font.setBold(bold);
    return font;
}

bool isFinitePoint(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A range of width zero cannot be mapped; half a unit each way keeps its value in the middle.
void widenIfEmpty(double& low, double& high)
{
    // A flat 5 to 5 becomes 4.5 to 5.5. Without this the mapping in paintEvent() would divide by
    // zero.
    if (high - low == 0) {
        low -= 0.5;
        high += 0.5;
    }
}

// Decimals for the five grid labels from `low` to `high`: one, or more while two neighbours would
// print the same text; at most four, where a value is too large for its fraction to show anyway.
int labelDecimals(double low, double high)
{
    constexpr int mostDecimals = 4;
    // Comparing neighbours is enough because the labels run in order. From 0 to 0.04, one decimal
    // prints 0.0 twice in a row, so two are used: 0.00, 0.01 and so on to 0.04.
    for (int decimals = 1; decimals < mostDecimals; ++decimals) {
        bool distinct = true;
        QString previous = QString::number(low, 'f', decimals);
        for (int i = 1; i <= 4 && distinct; ++i) {
            const QString text = QString::number(low + i * (high - low) / 4, 'f', decimals);
            distinct = text != previous;
            previous = text;
        }
        if (distinct)
            return decimals;
    }
    return mostDecimals;
}

} // namespace

LineChartWidget::LineChartWidget(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(120);
}

void LineChartWidget::addSeries(const QString& name, const QColor& color)
{
    m_series.append(Series{name, color, {}});
}

void LineChartWidget::appendPoint(int series, double x, double y)
{
    // An index without a series is ignored, so points sent before addSeries() are lost.
    if (series < 0 || series >= m_series.size())
        return;
    QList<QPointF>& points = m_series[series].points;
    points.append(QPointF(x, y));
    // Drops the oldest points, which bounds both the memory and the work of each paint.
    if (points.size() > MaxPoints)
        points.remove(0, points.size() - MaxPoints);
    update();
}

void LineChartWidget::clearAll()
{
    // The series themselves stay, with name and colour, so the indexes held by callers remain
    // valid.
    for (Series& s : m_series)
        s.points.clear();
    update();
}

// From here on the points no longer influence the Y range. No repaint is requested; the new limits
// show at the next one.
void LineChartWidget::setFixedYRange(double min, double max)
{
    m_fixedY = true;
    m_fixedMinY = min;
    m_fixedMaxY = max;
}

void LineChartWidget::setFixedXRange(double min, double max)
{
    m_fixedX = true;
    m_fixedMinX = min;
    m_fixedMaxX = max;
}

// A fixed X range wins over auto-scroll, and auto-scroll over showing all points. The Y limits
// come from all stored points, including those that have scrolled out of view.
LineChartWidget::Ranges LineChartWidget::ranges() const
{
    double minX = rangeSeed, maxX = -rangeSeed, minY = rangeSeed, maxY = -rangeSeed;
    for (const Series& s : m_series) {
        for (const QPointF& p : s.points) {
            // A point with one unusable coordinate is left out whole, so its other coordinate does
            // not stretch the range either.
            if (!isFinitePoint(p))
                continue;
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    // Only points that cannot be drawn: an empty range at 0 rather than one spanning ±1e30.
    if (minX > maxX) {
        minX = maxX = 0;
        minY = maxY = 0;
    }

    Ranges r;
    if (m_fixedX) {
        r.xStart = m_fixedMinX;
        r.xEnd = m_fixedMaxX;
    } else if (m_autoScroll && maxX - minX > AutoScrollWindow) {
        // Keeps the newest stretch in view. If the window were 60 wide, points from 0 to 100 would
        // show 40 to 100.
        r.xStart = maxX - AutoScrollWindow;
        r.xEnd = maxX;
    } else {
        r.xStart = minX;
        r.xEnd = maxX;
    }
    // Taken before widening, so paintEvent() cuts off at the real start and not half a unit
    // earlier.
    r.visibleStart = r.xStart;
    widenIfEmpty(r.xStart, r.xEnd);

    if (m_fixedY) {
        r.minY = m_fixedMinY;
        r.maxY = m_fixedMaxY;
    } else {
        // A tenth of the span on each side, with the span counted as at least 1. Values from 0 to
        // 200 give -20 to 220; a flat 5 gives 4.9 to 5.1.
        const double margin = std::max(1.0, maxY - minY) * 0.1;
        r.minY = minY - margin;
        r.maxY = maxY + margin;
    }
    // Mainly for a fixed range whose ends are equal, since the margin above has already widened an
    // automatic one.
    widenIfEmpty(r.minY, r.maxY);
    return r;
}

void LineChartWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    p.fillRect(rect(), QColor(30, 30, 30));
    const QRectF plot(leftInset, topInset, w - leftInset - rightInset, h - topInset - bottomInset);
    p.fillRect(plot, QColor(20, 20, 25));

    p.setPen(QColor(200, 200, 200));
    p.setFont(chartFont(9, true));
    p.drawText(QRectF(0, 2, w, 20), Qt::AlignCenter, m_title);

    if (m_series.isEmpty() || m_series.first().points.isEmpty()) {
        p.setPen(QColor(100, 100, 100));
        p.setFont(chartFont(8));
        p.drawText(plot, Qt::AlignCenter, tr("无数据"));
        return;
    }

    const Ranges r = ranges();
    // Reversing only swaps the two ends. mapX() then gets a negative span and runs the other way:
    // with 0 to 10 reversed, 10 lies at the left edge.
    const double xLeft = m_reverseX ? r.xEnd : r.xStart;
    const double xRight = m_reverseX ? r.xStart : r.xEnd;
    const auto mapX = [&](double x) { return plot.x() + (x - xLeft) / (xRight - xLeft) * plot.width(); };
    // Pixels count downwards, so heights are subtracted from the bottom edge. With 0 to 100 on 200
    // pixels, 25 lies 50 pixels above it.
    const auto mapY = [&](double y) { return plot.bottom() - (y - r.minY) / (r.maxY - r.minY) * plot.height(); };
    const auto across = [&](double y) { p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y)); };

    // Grid with its five value labels, with as many decimals as they need to differ (a flat series
    // spans a tenth of a unit each way: 4.90, 4.95 … 5.10, not 4.9, 5.0, 5.0, 5.0, 5.1).
    p.setFont(chartFont(7));
    const int decimals = labelDecimals(r.minY, r.maxY);
    for (int i = 0; i <= 4; ++i) {
        // Must divide the range just as labelDecimals() does, which tests these same five values.
        const double v = r.minY + i * (r.maxY - r.minY) / 4;
        const double y = mapY(v);
        p.setPen(QPen(QColor(60, 60, 60), 1, Qt::DotLine));
        across(y);
        p.setPen(QColor(120, 120, 120));
        p.drawText(QRectF(0, y - 8, 48, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', decimals));
    }

    for (const RefLine& line : m_refLines) {
        // Reference values take no part in ranges(), so a line beyond the Y limits is drawn
        // outside the plot.
        const double y = mapY(line.value);
        if (!std::isfinite(y))
            continue;
        p.setPen(QPen(line.color, 1, line.style));
        across(y);
        if (!line.label.isEmpty()) {
            p.setFont(chartFont(7));
            p.drawText(QPointF(plot.right() - 60, y - 3), line.label);
        }
    }

    p.setPen(QColor(150, 150, 150));
    p.setFont(chartFont(7));
    if (!m_yLabel.isEmpty()) {
        // The label is turned about its own centre. Without save() and restore() all later drawing
        // would be shifted and turned as well.
        p.save();
        p.translate(12, plot.y() + plot.height() / 2);
        p.rotate(-90);
        p.drawText(QRectF(-40, -10, 80, 20), Qt::AlignCenter, m_yLabel);
        p.restore();
    }
    if (!m_xLabel.isEmpty())
        p.drawText(QRectF(plot.x(), plot.bottom() + 4, plot.width(), 14), Qt::AlignCenter, m_xLabel);

    // Only when zero lies strictly inside; at a limit it would fall on a grid line.
    if (r.minY < 0 && 0 < r.maxY) {
        p.setPen(QPen(QColor(100, 100, 100), 1, Qt::DashLine));
        across(mapY(0));
    }

    // Values outside the ranges are drawn outside the plot area, as they come.
    for (const Series& s : m_series) {
        // A line needs two points, so a series with just one shows nothing.
        if (s.points.size() < 2)
            continue;
        QPainterPath path;
        bool started = false;
        for (const QPointF& point : s.points) {
            // Skipped points leave no gap: the line joins the points before and after them. Only
            // the left side is cut here.
            if (!isFinitePoint(point) || point.x() < r.visibleStart)
                continue;
            const QPointF mapped(mapX(point.x()), mapY(point.y()));
            // Very large values can overflow in the mapping even though the point itself is
            // finite.
            if (!isFinitePoint(mapped))
                continue;
            if (started) {
                path.lineTo(mapped);
            } else {
                path.moveTo(mapped);
                started = true;
            }
        }
        p.setPen(QPen(s.color, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    // A single series needs no legend. Rows are 14 pixels apart, so the third starts 33 pixels
    // below the top of the plot.
    if (m_series.size() >= 2) {
        p.setFont(chartFont(7));
        for (int i = 0; i < m_series.size(); ++i) {
            const double ly = plot.y() + 5 + 14 * i;
            const double lx = plot.right() - 80;
            p.setPen(m_series.at(i).color);
            p.drawLine(QPointF(lx, ly + 6), QPointF(lx + 15, ly + 6));
            p.drawText(QPointF(lx + 18, ly + 10), m_series.at(i).name);
        }
    }

    // Drawn last so that the frame lies over lines reaching the edge, and without a brush so that
    // it does not fill the plot.
    p.setPen(QColor(80, 80, 80));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
}
