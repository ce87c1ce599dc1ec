/*
 * Compares the output of the map's shortcut drawing calls with plain QPainter drawing of the same
 * thing, either pixel by pixel on 400 by 300 images or through the counts and texts that
 * recordPainting reports. Where pixels are compared, the reference must first differ from a blank
 * image, so two empty pictures can't pass as equal. Rows come from the matching _data slots, and
 * each test builds its own cache, so no state passes between rows. The last test draws nothing: it
 * checks the indices TrafficGrid returns against a plain scan of the pilots.
 */
#include "map/mercatorprojection.h"
#include "map/navoverlaypainter.h"
#include "map/onlineaircraft.h"
#include "map/overlaycaches.h"
#include "support/widgetpaint.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Opens the painters' shared area drawing to the test.
class AreaProbe : public NavOverlayPainter
{
public:
    // The tests call drawArea as a static member and create no AreaProbe, so these overrides only
    // complete the class.
    void paint(QPainter&, const PaintContext&) override {}
    QString layerName() const override { return QStringLiteral("probe"); }
    using NavOverlayPainter::drawArea;
};

const QColor ground(242, 239, 233);

QImage blank()
{
    // A QImage of a given size starts with uninitialised pixels; without the fill, two blank
    // images could differ at random.
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    return image;
}

// Pixels whose channels differ by more than `tolerance` between the two images.
int differing(const QImage& a, const QImage& b, int tolerance)
{
    // A pixel counts once however many channels are off, and a difference equal to the tolerance
    // doesn't count. Alpha is ignored. The loops run over the size of a, so b must be at least as
    // large.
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
    // Corner 0 lies straight above the centre because y grows downwards: centre (200.3, 150.6)
    // with radius 60 starts at (200.3, 90.6), and the rest follow clockwise on screen. The first
    // corner isn't repeated, as drawPolygon closes the shape itself.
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
        // Only the corner (250.5, 200.5) lies on the 400 by 300 device, so two edges cross the
        // picture, one leaving at the right and one at the bottom.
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
            // The inner scope destroys the painter, which ends painting on the image before its
            // pixels are compared.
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
            // No pen was set on this painter, so finding the default pen here means drawArea
            // didn't leave its own pen behind.
            QCOMPARE(painter.pen(), QPen());
        }
        // The fill, at alpha 20, moves red only from 242 to about 223 and the other channels less,
        // so a tolerance of 32 counts pixels of the outline, not of the fill.
        QVERIFY(differing(expected, blank(), 32) > 100); // something was drawn at all
        // Only the antialiasing at corners and along the fill's edge under the outline differs.
        const int off = differing(expected, drawn, 64);
        QVERIFY2(off <= 12, qPrintable(QString::number(off)));
    }

    void areaOffDeviceNotDrawn()
    {
        // The hexagon ends near x = -148, left of the device even with half the pen width added.
        // The second shape lies on the device but has only two points and so encloses no area. The
        // counts are summed, so neither call may draw a polygon, line or path.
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
            // Translating before rotating turns the symbol about its own origin; the other order
            // would swing the offset (100, 80) round as well. At heading 450 the tip (0, -6) lands
            // at (106, 80), the same as at 90.
            painter.translate(100, 80);
            painter.rotate(heading);
            painter.setPen(pen);
            painter.setBrush(brush);
            painter.drawPolygon(shape);
        }
        SymbolSprites sprites;
        {
            QPainter painter(&drawn);
            // The sprite's top left corner goes half to the left of and above (100, 80), which
            // puts the symbol's origin on the point the reference was translated to.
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
        // The box is exactly one line of this font high, so vertical centring has no spare height
        // to share out.
        const QRectF box(40.5, 30.25, 90, QFontMetrics(font).height());
        const PaintRecord expected = recordPainting(QSize(400, 300), [&](QPainter& p) {
            p.setFont(font);
            if (inBox)
                p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
            else
                p.drawText(QPointF(40.5, 30.25), text);
        });
        LabelCache labels;
        // Stays at -1 unless the recording lambda runs, so the width check at the end can't pass
        // by accident.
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
        // A failed QCOMPARE returns from the test, so at(0) below isn't reached with an empty
        // list.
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

    // A stamped symbol lies where the symbol drawn in place lies, at any fraction of a pixel: only
    // the antialiased edge may differ, by the eighth of a pixel the stamp may be off.
    void stampInPlace_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<bool>("ring");
        QTest::newRow("whole pixel") << QPointF(100, 80) << false;
        QTest::newRow("fractions") << QPointF(100.3, 80.6) << false;
        // With stamps a quarter of a pixel apart, 200.124 is 0.124 from 200 and 150.874 is 0.124
        // from 150.75, just short of the largest error of an eighth.
        QTest::newRow("just under the next quarter") << QPointF(200.124, 150.874) << true;
        // Rounding down splits -1.4 into -2 and 0.6, whereas truncation would give -1 and -0.4.
        // The circle spans about -6.2 to 3.4 in x, so part of it still shows.
        QTest::newRow("negative fraction, partly off the image") << QPointF(-1.4, 120.45) << true;
    }
    void stampInPlace()
    {
        QFETCH(QPointF, at);
        QFETCH(bool, ring);
        // Shared by the reference, the stamp and the shifted picture, so that only the position
        // can differ. Saving and restoring keeps its pen and brush from leaking into the caller's
        // painter.
        const auto circle = [&](QPainter& p, const QPointF& centre) {
            p.save();
            p.setPen(QPen(QColor(100, 150, 200), 1.6));
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawEllipse(centre, 4.0, 4.0);
            if (ring) {
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(centre, 2.0, 2.0);
            }
            p.restore();
        };
        QImage expected = blank();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            circle(painter, at);
        }
        QVERIFY(differing(expected, blank(), 32) > 10);
        StampCache stamps;
        int drawings = 0;
        for (int i = 0; i < 2; ++i) { // the second time from the cache
            QImage drawn = blank();
            {
                QPainter painter(&drawn);
                painter.setRenderHint(QPainter::Antialiasing);
                // The circle reaches 4.8 from its centre, radius 4 plus half the pen width, which
                // stays within the 6 passed here. The callback must use the painter and centre it
                // is handed, not the outer painter and at. Counting its calls shows whether the
                // second draw came from the cache.
                stamps.draw(painter, at, 6, {double(ring)}, [&](QPainter& p, const QPointF& centre) {
                    ++drawings;
                    circle(p, centre);
                });
            }
            QCOMPARE(differing(expected, drawn, 48), 0);
        }
        QCOMPARE(drawings, 1);
        // Shifted by a pixel, the stamp would not pass.
        QImage shifted = blank();
        {
            QPainter painter(&shifted);
            painter.setRenderHint(QPainter::Antialiasing);
            circle(painter, at + QPointF(1, 0));
        }
        QVERIFY(differing(expected, shifted, 48) > 0);
    }

    // On a device that is no raster image, the symbol is drawn in place, every time, at the exact
    // point: what a recorder of the drawing sees is unchanged.
    void stampInPlaceOnOtherDevices()
    {
        StampCache stamps;
        QList<QPointF> centres;
        const PaintRecord record = recordPainting(QSize(400, 300), [&](QPainter& p) {
            for (int i = 0; i < 2; ++i) {
                // The ellipse is recorded only if q paints on the recording device. Both calls
                // pass the same point and list, which on an image would run the callback just
                // once.
                stamps.draw(p, QPointF(10.3, 20.7), 6, {1}, [&](QPainter& q, const QPointF& centre) {
                    centres << centre;
                    q.drawEllipse(centre, 3.0, 3.0);
                });
            }
        });
        QCOMPARE(record.ellipses, 2);
        QCOMPARE(centres, QList<QPointF>({QPointF(10.3, 20.7), QPointF(10.3, 20.7)}));
    }

    // The grid hands every pilot inside a box (latitude as the projection clamps it), in the
    // list's order, and leaves out those whose whole degree lies elsewhere.
    void trafficGrid_data()
    {
        QTest::addColumn<QRectF>("box"); // x = western longitude, y = southern latitude
        QTest::newRow("round the centre") << QRectF(9.5, 49.5, 1.0, 1.0);
        QTest::newRow("edges on whole degrees") << QRectF(-1.0, -1.0, 2.0, 2.0);
        QTest::newRow("west of Greenwich, south of the equator") << QRectF(-3.7, -2.2, 2.4, 1.9);
        QTest::newRow("over the clamped pole") << QRectF(100, 84.0, 10, 0.9);
        // Box edges are inclusive, so the pilot at longitude 180.0 must be found. The one at 181.0
        // is beyond the last whole degree and must be left out.
        QTest::newRow("the date line") << QRectF(179.0, 10.0, 1.0, 1.0);
        // A box without width or height still has to return the pilot exactly on it, {50.0, 10.0}.
        QTest::newRow("one point") << QRectF(10.0, 50.0, 0.0, 0.0);
        QTest::newRow("nothing there") << QRectF(-120, -60, 5, 5);
    }
    void trafficGrid()
    {
        QFETCH(QRectF, box);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Here x is the latitude and y the longitude, the reverse of the box column. A NaN
        // longitude fails both the comparisons and isfinite below, so {50.0, nan} may not be
        // returned for any box.
        const QList<QPointF> positions = {
            {50.0, 10.0},  {49.99, 9.99}, {50.5, 10.5},  {0.0, 0.0},      {-0.0, -0.0},   {-1.0, -1.0},
            {1.0, 1.0},    {-2.0, -3.0},  {-0.31, -1.3}, {89.0, 105.0},   {84.5, 100.0},  {-89, 105.0},
            {10.5, 179.5}, {10.5, 180.0}, {10.5, 181.0}, {nan, 10.0},     {50.0, nan},    {51.2, 10.0},
            {50.0, 12.0},  {10.2, 179.0}, {84.99, 110.0}, {90.0, 110.0}, {50.2, 10.3},   {-1.0, 1.0}};
        QList<OnlineAircraft> pilots;
        for (const QPointF& p : positions)
            pilots.append({p.x(), p.y(), 3000.0, 0, 0, QString(), QString()});
        TrafficGrid grid;
        grid.rebuild(pilots);
        std::vector<int> found;
        // QRectF's top is its smaller y, so top() passes the southern latitude and bottom() the
        // northern one.
        grid.collect(box.top(), box.bottom(), box.left(), box.right(), found);
        QVERIFY(std::is_sorted(found.begin(), found.end()));
        // In a sorted list equal indices are neighbours, so this rules out any pilot being
        // returned twice.
        QVERIFY(std::adjacent_find(found.begin(), found.end()) == found.end());
        for (int i = 0; i < int(pilots.size()); ++i) {
            const double lat = MercatorProjection::clampLat(pilots.at(i).lat), lon = pilots.at(i).lon;
            const bool inside = lat >= box.top() && lat <= box.bottom() && lon >= box.left() && lon <= box.right();
            const bool listed = std::find(found.begin(), found.end(), i) != found.end();
            if (inside)
                QVERIFY2(listed, qPrintable(QString::number(i)));
            // Only pilots within the box's whole degrees are handed.
            const bool nearBox = std::isfinite(lat) && std::isfinite(lon) && lat >= std::floor(box.top())
                && lat < std::floor(box.bottom()) + 1 && lon >= std::floor(box.left()) && lon < std::floor(box.right()) + 1;
            // Pilots outside the box but within its whole degrees may be returned or not. For the
            // box from 84.0 to 84.9 north, the pilot at 84.99, 110.0 is such a case, as 84.99 is
            // still below 85.
            if (!nearBox)
                QVERIFY2(!listed, qPrintable(QString::number(i)));
        }
    }
};

// Creates the application object that fonts and their metrics need before running the slots. The
// moc output is included because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(tst_OverlayDrawing)
#include "tst_overlaydrawing.moc"
