#include "map/navoverlaypainter.h"
#include "map/overlaycaches.h"
#include "support/widgetpaint.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

// Opens the painters' shared area drawing to the test.
class AreaProbe : public NavOverlayPainter
{
public:
    void paint(QPainter&, const PaintContext&) override {}
    QString layerName() const override { return QStringLiteral("probe"); }
    using NavOverlayPainter::drawArea;
};

const QColor ground(242, 239, 233);

QImage blank()
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    return image;
}

// Pixels whose channels differ by more than `tolerance` between the two images.
int differing(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    }
    return count;
}

QPolygonF hexagon(const QPointF& centre, double radius)
{
    QPolygonF polygon;
    for (int k = 0; k < 6; ++k)
        polygon << centre + QPointF(radius * std::sin(k * M_PI / 3), -radius * std::cos(k * M_PI / 3));
    return polygon;
}

} // namespace

// The map's cheaper drawing calls against what they stand for: an area's fill and outline, the
// traffic symbol's sprite and the laid-out labels.
class tst_OverlayDrawing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void areaAsPolygon_data()
    {
        QTest::addColumn<QPolygonF>("polygon");
        QTest::addColumn<int>("style");
        QTest::newRow("inside, solid") << hexagon(QPointF(200.3, 150.6), 60) << int(Qt::SolidLine);
        QTest::newRow("inside, dashed") << hexagon(QPointF(200.3, 150.6), 60) << int(Qt::DashLine);
        // Only the part near the device is handed on; the dashes keep their phase along the edge.
        QTest::newRow("far beyond the left, dashed")
            << QPolygonF({QPointF(-3000.4, 40.2), QPointF(300.7, 40.2), QPointF(300.7, 260.5), QPointF(-3000.4, 260.5)})
            << int(Qt::DashLine);
        QTest::newRow("round the device, dashed")
            << QPolygonF({QPointF(-900.2, -700.8), QPointF(1300.6, -650.1), QPointF(250.5, 200.5), QPointF(-800.3, 900.9)})
            << int(Qt::DashLine);
    }
    void areaAsPolygon()
    {
        QFETCH(QPolygonF, polygon);
        QFETCH(int, style);
        const QPen pen(QBrush(QColor(0, 100, 255)), 1.5, Qt::PenStyle(style), Qt::SquareCap, Qt::BevelJoin);
        const QBrush brush(QColor(0, 100, 255, 20));
        QImage expected = blank();
        QImage drawn = blank();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(pen);
            painter.setBrush(brush);
            painter.drawPolygon(polygon, Qt::OddEvenFill);
        }
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            AreaProbe::drawArea(painter, polygon, pen, brush);
            QVERIFY(painter.testRenderHint(QPainter::Antialiasing)); // the painter's state is kept
            QCOMPARE(painter.pen(), QPen());
        }
        QVERIFY(differing(expected, blank(), 32) > 100); // something was drawn at all
        // Only the antialiasing at corners and along the fill's edge under the outline differs.
        const int off = differing(expected, drawn, 64);
        QVERIFY2(off <= 12, qPrintable(QString::number(off)));
    }

    void areaOffDeviceNotDrawn()
    {
        const PaintRecord record = recordPainting(QSize(400, 300), [](QPainter& p) {
            AreaProbe::drawArea(p, hexagon(QPointF(-200, 150), 60), QPen(Qt::red, 1.5), QColor(255, 0, 0, 20));
            AreaProbe::drawArea(p, QPolygonF({QPointF(10, 10), QPointF(20, 20)}), QPen(Qt::red), Qt::red);
        });
        QCOMPARE(record.polygons + record.lines + record.paths, 0);
    }

    void symbolSprite_data()
    {
        QTest::addColumn<int>("heading");
        QTest::newRow("north") << 0;
        QTest::newRow("45") << 45;
        QTest::newRow("359") << 359;
        QTest::newRow("-90 as 270") << -90;
        QTest::newRow("450 as 90") << 450;
    }
    void symbolSprite()
    {
        QFETCH(int, heading);
        const QPolygonF shape({QPointF(0, -6), QPointF(-4, 4), QPointF(0, 2), QPointF(4, 4)});
        const QPen pen(QColor(255, 100, 100), 1);
        const QBrush brush(QColor(255, 100, 100, 120));
        QImage expected = blank();
        QImage drawn = blank();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(100, 80);
            painter.rotate(heading);
            painter.setPen(pen);
            painter.setBrush(brush);
            painter.drawPolygon(shape);
        }
        SymbolSprites sprites;
        {
            QPainter painter(&drawn);
            painter.drawImage(QPointF(100 - SymbolSprites::half, 80 - SymbolSprites::half),
                              sprites.sprite(shape, heading, pen, brush, 1.0));
        }
        QVERIFY(differing(expected, blank(), 32) > 10);
        QCOMPARE(differing(expected, drawn, 4), 0);
    }

    void labelAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inBox");
        QTest::newRow("callsign at its baseline") << "CES2145" << false;
        QTest::newRow("level at its baseline") << "FL350" << false;
        QTest::newRow("callsign in its box") << "CSN4" << true;
        QTest::newRow("level line in its box") << "FL084 250kt" << true;
    }
    void labelAsText()
    {
        QFETCH(QString, text);
        QFETCH(bool, inBox);
        const QFont font(QStringLiteral("Monospace"), 7, QFont::Bold);
        const QRectF box(40.5, 30.25, 90, QFontMetrics(font).height());
        const PaintRecord expected = recordPainting(QSize(400, 300), [&](QPainter& p) {
            p.setFont(font);
            if (inBox)
                p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
            else
                p.drawText(QPointF(40.5, 30.25), text);
        });
        LabelCache labels;
        int advance = -1;
        const PaintRecord drawn = recordPainting(QSize(400, 300), [&](QPainter& p) {
            p.setFont(font);
            for (int i = 0; i < 2; ++i) { // laid out once, drawn again from the cache
                if (inBox)
                    labels.drawInBox(p, box, text);
                else
                    labels.draw(p, QPointF(40.5, 30.25), text);
            }
            advance = labels.label(p, text).advance;
        });
        QCOMPARE(expected.texts.size(), 1);
        QCOMPARE(drawn.texts.size(), 2);
        for (const PaintedText& t : drawn.texts) {
            QCOMPARE(t.text, text);
            QVERIFY2(std::abs(t.origin.x() - expected.texts.at(0).origin.x()) < 0.5
                         && std::abs(t.origin.y() - expected.texts.at(0).origin.y()) < 0.5,
                     qPrintable(QStringLiteral("%1,%2").arg(t.origin.x()).arg(t.origin.y())));
        }
        QCOMPARE(advance, QFontMetrics(font).horizontalAdvance(text));
    }
};

QTEST_MAIN(tst_OverlayDrawing)
#include "tst_overlaydrawing.moc"
