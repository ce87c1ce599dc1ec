#include "recording/linechartwidget.h"
#include "support/widgetpaint.h"

#include <QTest>

#include <cmath>
#include <limits>

// The statistics page's chart: the point cap, the ranges as the painting maps them (read back
// from pixels and painted texts), the legend and drawing without a usable range.
//
// Every chart here is 460 x 245, so the plot area runs from x 50 to 450 and y 25 to 225. A fixed
// y range of 0 … 200 puts the value 99.5 on the centre of pixel row 125, where a line of width
// 1.5 is drawn in its exact colour.
class tst_LineChartWidget : public QObject
{
    Q_OBJECT

    static constexpr int plotRow = 125;
    static constexpr double rowValue = 99.5;
    const QColor lineColour = QColor(255, 0, 255);

    void sizeChart(LineChartWidget& chart)
    {
        chart.resize(460, 245);
    }

    // The columns of `row` holding the line colour, as [first, last]; (-1, -1) when none.
    QPair<int, int> colouredColumns(const QImage& image, int row) const
    {
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, row)) == lineColour) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return {first, last};
    }

    // Pixels mostly of the line colour: an antialiased line off the pixel grid is never exact.
    int tintedPixels(const QImage& image, const QRect& area) const
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(image.pixel(x, y));
                count += c.red() > 120 && c.blue() > 120 && c.green() < 60;
            }
        }
        return count;
    }

private Q_SLOTS:
    void appendPointOutsideTheSeries_data()
    {
        QTest::addColumn<int>("series");
        QTest::newRow("index 5 of two") << 5;
        QTest::newRow("index -1") << -1;
        QTest::newRow("index 2 of two") << 2;
    }
    void appendPointOutsideTheSeries()
    {
        QFETCH(int, series);
        LineChartWidget chart;
        chart.addSeries(QStringLiteral("A"), Qt::red);
        chart.addSeries(QStringLiteral("B"), Qt::blue);
        chart.appendPoint(0, 1, 2);
        chart.appendPoint(series, 3, 4);
        QCOMPARE(chart.series().size(), 2);
        QCOMPARE(chart.series().at(0).points, QList<QPointF>{QPointF(1, 2)});
        QVERIFY(chart.series().at(1).points.isEmpty());
    }

    void keepsTheNewest600Points()
    {
        LineChartWidget chart;
        chart.addSeries(QStringLiteral("A"), Qt::red);
        for (int i = 1; i <= 600; ++i)
            chart.appendPoint(0, i, i);
        QCOMPARE(chart.series().at(0).points.size(), 600);
        QCOMPARE(chart.series().at(0).points.first(), QPointF(1, 1));
        chart.appendPoint(0, 601, 601);
        QCOMPARE(chart.series().at(0).points.size(), 600);
        QCOMPARE(chart.series().at(0).points.first(), QPointF(2, 2));
        QCOMPARE(chart.series().at(0).points.last(), QPointF(601, 601));

        // Clearing empties the points and keeps the series.
        chart.clearAll();
        QCOMPARE(chart.series().size(), 1);
        QVERIFY(chart.series().at(0).points.isEmpty());
    }

    void noDataWhileTheFirstSeriesIsEmpty_data()
    {
        QTest::addColumn<int>("seriesCount");
        QTest::addColumn<bool>("firstHasPoints");
        QTest::addColumn<bool>("noData");
        QTest::newRow("no series") << 0 << false << true;
        QTest::newRow("first empty, second filled") << 2 << false << true;
        QTest::newRow("first filled") << 2 << true << false;
    }
    void noDataWhileTheFirstSeriesIsEmpty()
    {
        QFETCH(int, seriesCount);
        QFETCH(bool, firstHasPoints);
        QFETCH(bool, noData);
        LineChartWidget chart;
        sizeChart(chart);
        chart.setTitle(QStringLiteral("Title"));
        for (int i = 0; i < seriesCount; ++i)
            chart.addSeries(QStringLiteral("S%1").arg(i), lineColour);
        if (seriesCount > 1) {
            chart.appendPoint(1, 0, 1);
            chart.appendPoint(1, 1, 2);
        }
        if (firstHasPoints)
            chart.appendPoint(0, 0, 1);
        const QStringList texts = [&] {
            QStringList all;
            for (const PaintedText& t : paintedTexts(&chart))
                all << t.text;
            return all;
        }();
        QVERIFY(texts.contains(QStringLiteral("Title")));
        QCOMPARE(texts.contains(QStringLiteral("无数据")), noData);
        // Without data nothing but the title and the notice: no grid labels, no frame (the frame
        // would blend into the columns on either side of the plot's left edge).
        if (noData) {
            QCOMPARE(texts.size(), 2);
            const QImage image = paintedImage(&chart);
            QCOMPARE(QColor(image.pixel(49, 100)), QColor(30, 30, 30));
            QCOMPARE(QColor(image.pixel(50, 100)), QColor(20, 20, 25));
        }
    }

    void flatSeriesSpansATenthEachWay()
    {
        LineChartWidget chart;
        sizeChart(chart);
        chart.addSeries(QStringLiteral("A"), lineColour);
        for (int i = 0; i < 5; ++i)
            chart.appendPoint(0, i, 5);
        QStringList labels;
        for (const PaintedText& t : paintedTexts(&chart)) {
            if (t.origin.x() < 50)
                labels << t.text;
        }
        QCOMPARE(labels.first().toDouble(), 4.9);
        QCOMPARE(labels.last().toDouble(), 5.1);
        // The value sits in the middle of the plot's height, at y 125.
        const QImage image = paintedImage(&chart);
        QVERIFY(tintedPixels(image, QRect(100, 124, 300, 2)) > 500);
        QCOMPARE(tintedPixels(image, QRect(100, 60, 300, 60)), 0);
    }

    // The five grid labels never repeat one another: a flat series (an aircraft holding its
    // altitude) gets the decimals its tenth-of-a-unit span needs, a wide range keeps one.
    void gridLabelsDiffer_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("flat at 5") << 5.0 << 5.0 << QStringList{"4.90", "4.95", "5.00", "5.05", "5.10"};
        QTest::newRow("flat at FL350") << 35000.0 << 35000.0
                                       << QStringList{"34999.90", "34999.95", "35000.00", "35000.05", "35000.10"};
        QTest::newRow("flat below zero") << -0.3 << -0.3 << QStringList{"-0.40", "-0.35", "-0.30", "-0.25", "-0.20"};
        QTest::newRow("climb 0 to 100") << 0.0 << 100.0 << QStringList{"-10.0", "20.0", "50.0", "80.0", "110.0"};
    }
    void gridLabelsDiffer()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QStringList, labels);
        LineChartWidget chart;
        sizeChart(chart);
        chart.addSeries(QStringLiteral("A"), lineColour);
        chart.appendPoint(0, 0, low);
        chart.appendPoint(0, 1, high);
        QStringList painted;
        for (const PaintedText& t : paintedTexts(&chart)) {
            if (t.origin.x() < 50)
                painted << t.text;
        }
        QCOMPARE(painted, labels);
    }

    // Auto scroll shows the newest 300 x units; a fixed range wins over it, also reversed.
    void xMapping_data()
    {
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<bool>("autoScroll");
        QTest::addColumn<bool>("fixedRange");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("lastColumn");
        const QList<double> to400 = {0, 50, 100, 200, 300, 400};
        // The frame at the plot's right edge (x 450) blends into column 449.
        // 100 … 400 over the plot: x 100 at column 50; nothing drawn left of it.
        QTest::newRow("auto scroll over 0-400") << to400 << true << false << false << 50 << 449;
        // 0 … 400 over the plot.
        QTest::newRow("no auto scroll") << to400 << false << false << false << 50 << 449;
        QTest::newRow("200 units fit the window") << QList<double>{0, 100, 200} << true << false << false << 50 << 449;
        // Fixed 0 … 15: x 14 … 15 maps to columns 423 … 450, reversed to 50 … 77.
        QTest::newRow("fixed 0-15") << QList<double>{14, 15} << true << true << false << 423 << 449;
        QTest::newRow("fixed 0-15 reversed") << QList<double>{14, 15} << true << true << true << 50 << 77;
    }
    void xMapping()
    {
        QFETCH(QList<double>, xs);
        QFETCH(bool, autoScroll);
        QFETCH(bool, fixedRange);
        QFETCH(bool, reversed);
        QFETCH(int, firstColumn);
        QFETCH(int, lastColumn);
        LineChartWidget chart;
        sizeChart(chart);
        chart.addSeries(QStringLiteral("A"), lineColour);
        chart.setAutoScroll(autoScroll);
        chart.setFixedYRange(0, 200);
        if (fixedRange)
            chart.setFixedXRange(0, 15);
        chart.setReverseX(reversed);
        for (double x : xs)
            chart.appendPoint(0, x, rowValue);
        const auto [first, last] = colouredColumns(paintedImage(&chart), plotRow);
        // The square caps reach 0.75 px beyond the ends.
        QVERIFY2(std::abs(first - firstColumn) <= 1, qPrintable(QString::number(first)));
        QVERIFY2(std::abs(last - lastColumn) <= 1, qPrintable(QString::number(last)));
    }

    void legendOnlyWithTwoSeries_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("legend");
        QTest::newRow("one series") << QStringList{"ALT"} << QStringList();
        QTest::newRow("two series") << QStringList{"Pitch", "Bank"} << QStringList{"Pitch", "Bank"};
    }
    void legendOnlyWithTwoSeries()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, legend);
        LineChartWidget chart;
        sizeChart(chart);
        for (const QString& name : names) {
            chart.addSeries(name, lineColour);
            chart.appendPoint(int(chart.series().size()) - 1, 0, 1);
        }
        QStringList painted;
        for (const PaintedText& t : paintedTexts(&chart)) {
            if (names.contains(t.text))
                painted << t.text;
        }
        QCOMPARE(painted, legend);
    }

    void referenceLinesAndAxisLabels()
    {
        LineChartWidget chart;
        sizeChart(chart);
        chart.addSeries(QStringLiteral("LOC"), lineColour);
        chart.setFixedYRange(-2.7, 2.7);
        chart.setXLabel(QStringLiteral("nm to rwy"));
        chart.setYLabel(QStringLiteral("dots"));
        chart.setRefLines({{0, QColor(100, 100, 100), Qt::DashLine, QString()},
                           {-2, QColor(255, 80, 80), Qt::DotLine, QStringLiteral("-2")},
                           {2, QColor(255, 80, 80), Qt::DotLine, QStringLiteral("+2")}});
        chart.appendPoint(0, 0, 3); // above the fixed range: drawn above the plot area, at y 14
        chart.appendPoint(0, 1, 3);
        QStringList texts;
        for (const PaintedText& t : paintedTexts(&chart))
            texts << t.text;
        for (const char* expected : {"-2", "+2", "nm to rwy", "dots", "-2.7", "2.7"})
            QVERIFY2(texts.contains(QLatin1String(expected)), expected);
        const QImage image = paintedImage(&chart);
        QVERIFY(tintedPixels(image, QRect(50, 0, 400, 24)) > 300);
    }

    // Nothing here may divide by zero, loop without end or convert a huge number to an integer.
    void unusableRanges_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<bool>("fixedX");
        QTest::addColumn<bool>("fixedY");
        QTest::addColumn<int>("column"); // where the line is, -1 when not checked
        QTest::newRow("all at one x") << QList<QPointF>{{5, 10}, {5, 190}} << false << true << 250;
        QTest::newRow("fixed x range a..a") << QList<QPointF>{{7, 10}, {7, 190}} << true << true << 250;
        QTest::newRow("NaN values") << QList<QPointF>{{0, nan}, {1, 5}, {2, nan}, {3, 6}} << false << false << -1;
        QTest::newRow("only NaN") << QList<QPointF>{{nan, nan}, {nan, 1}} << false << false << -1;
        QTest::newRow("infinite values") << QList<QPointF>{{0, inf}, {inf, 1}, {1, -inf}, {2, 1}} << false << false << -1;
        QTest::newRow("huge values") << QList<QPointF>{{0, 1e300}, {1, -1e300}, {1e300, 0}} << false << false << -1;
        QTest::newRow("huge against a fixed range") << QList<QPointF>{{0, 1e300}, {1, -1e300}} << false << true << -1;
    }
    void unusableRanges()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(bool, fixedX);
        QFETCH(bool, fixedY);
        QFETCH(int, column);
        LineChartWidget chart;
        sizeChart(chart);
        chart.addSeries(QStringLiteral("A"), lineColour);
        if (fixedX)
            chart.setFixedXRange(7, 7);
        if (fixedY)
            chart.setFixedYRange(0, 200);
        for (const QPointF& p : points)
            chart.appendPoint(0, p.x(), p.y());
        for (const PaintedText& t : paintedTexts(&chart)) {
            QVERIFY2(!t.text.contains(QLatin1String("nan"), Qt::CaseInsensitive), qPrintable(t.text));
            QVERIFY2(!t.text.contains(QLatin1String("inf"), Qt::CaseInsensitive), qPrintable(t.text));
        }
        const QImage image = paintedImage(&chart);
        if (column >= 0)
            QVERIFY(tintedPixels(image, QRect(column - 1, 60, 3, 130)) > 100);

        // A fixed y range of zero span is widened too.
        chart.setFixedYRange(3, 3);
        paintedImage(&chart);
    }
};

QTEST_MAIN(tst_LineChartWidget)
#include "tst_linechartwidget.moc"
