/*
 * Paints the attitude indicator, the round dial and the tape gauge into images and checks chosen
 * pixels, pixel counts and painted texts against tables of expected values. Qt Test runs a slot
 * once for each row that the slot of the same name ending in _data supplies, and every run builds
 * its own gauges, so no state passes between rows. Colours are matched exactly and positions are
 * fixed numbers, which ties the tests to the widgets' colours, sizes and scales. Several tables
 * carry NaN, infinity or huge numbers, where getting through the paint is itself part of the
 * result.
 */
#include "instruments/attitudeindicator.h"
#include "instruments/circulargauge.h"
#include "instruments/tapegauge.h"
#include "support/widgetpaint.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// A column of the current data row, where QFETCH's declaration cannot stand.
template <typename T>
T fetch(const char* name)
{
    // qData checks the type id against the column's, so T must be exactly the type given to
    // addColumn: a double column cannot be read as int.
    return *static_cast<T*>(QTest::qData(name, qMetaTypeId<T>()));
}

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();
// The middle of a 180 by 180 widget. The dial tests never resize the gauge, so their probes rely
// on the size it starts with.
const QPointF dialCentre(90, 90);
// These must equal the painted colours exactly. A pixel blended at an antialiased edge does not
// match, so probes have to fall well inside a shape.
const QColor ballColour(200, 200, 200);
const QColor needleColour(255, 50, 50);
const QColor bandColour(0, 200, 0);
const QColor markerColour(255, 0, 255);
const QColor referenceColour(0, 200, 255);

QColor pixelAt(const QImage& image, const QPointF& p)
{
    // A pixel covers the unit square to the right of and below its index, so floor picks the pixel
    // holding the point: y = 7.5 lies in row 7. This takes one image pixel per widget unit.
    return QColor(image.pixel(int(std::floor(p.x())), int(std::floor(p.y()))));
}

// Positions are dropped here, so finding a string proves only that it was painted somewhere on the
// widget.
QStringList allTexts(QWidget* w)
{
    QStringList texts;
    for (const PaintedText& t : paintedTexts(w))
        texts << t.text;
    return texts;
}

} // namespace

class tst_Gauges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void slipBall_data()
    {
        QTest::addColumn<double>("slip");
        QTest::addColumn<double>("stored");
        QTest::newRow("centred") << 0.0 << 0.0;
        QTest::newRow("half right") << 0.5 << 0.5;
        // Values beyond one unit are held at ±1, so the ball can be at most 20 px from the centre
        // line, at x = 110 or x = 70.
        QTest::newRow("far right held") << 3.0 << 1.0;
        QTest::newRow("far left held") << -3.0 << -1.0;
        QTest::newRow("infinity held") << infinity << 1.0;
    }
    void slipBall()
    {
        QFETCH(double, slip);
        QFETCH(double, stored);
        AttitudeIndicator ai;
        QCOMPARE(ai.size(), QSize(180, 180));
        ai.setSlipSkid(slip);
        QCOMPARE(ai.slipSkid(), stored);
        const QImage image = paintedImage(&ai);
        // The ball's centre, 20 px per unit right of the dial's centre line, on the tube's axis.
        QCOMPARE(pixelAt(image, QPointF(90 + stored * 20, 146)), ballColour);
        // At 0.5 the ball's centre is at x = 100, so its edge must end less than 10 px from there
        // for the centre pixel to differ. The centred row is left out because the ball covers that
        // pixel.
        if (stored != 0)
            QVERIFY(pixelAt(image, QPointF(90, 146)) != ballColour);
    }

    // The sky and ground meet on the rung of the current pitch and turn with the bank.
    void attitudeSphere_data()
    {
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("bank");
        QTest::addColumn<QPoint>("sky");
        QTest::addColumn<QPoint>("ground");
        // Ten degrees move the horizon from the centre row 90 to row 120, which is 3 px per
        // degree. The probes lie 3 px on either side of it, so an error of a degree or more in
        // pitch is caught.
        QTest::newRow("nose up 10: on the lower 10 rung") << 10.0 << 0.0 << QPoint(150, 117) << QPoint(150, 123);
        QTest::newRow("nose down 10: on the upper 10 rung") << -10.0 << 0.0 << QPoint(150, 57) << QPoint(150, 63);
        // At 90 degrees of bank the horizon is a vertical line through x = 90, and the probes lie
        // 40 px to each side. A right bank puts the sky on the left.
        QTest::newRow("right wing down 90") << 0.0 << 90.0 << QPoint(50, 100) << QPoint(130, 100);
        QTest::newRow("left wing down 90") << 0.0 << -90.0 << QPoint(130, 100) << QPoint(50, 100);
    }
    void attitudeSphere()
    {
        QFETCH(QPoint, sky);
        QFETCH(QPoint, ground);
        AttitudeIndicator ai;
        ai.setPitch(fetch<double>("pitch"));
        ai.setBank(fetch<double>("bank"));
        const QImage image = paintedImage(&ai);
        // The sky is told from the ground by its excess of blue over red, so shading of either
        // colour does not matter to the test.
        const auto isSky = [](const QColor& colour) { return colour.blue() > colour.red() + 50; };
        QVERIFY(isSky(image.pixel(sky)));
        QVERIFY(!isSky(image.pixel(ground)));
    }

    void attitudeWithBadValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("NaN") << notANumber;
        QTest::newRow("infinity") << infinity;
        QTest::newRow("-inf") << -infinity;
        // 2e9 still fits a 32-bit int, but times 3 px per degree it no longer does. 1e300 does not
        // fit even before scaling, and converting such a double to int is undefined in C++.
        QTest::newRow("2e9") << 2e9;
        QTest::newRow("1e300") << 1e300;
    }
    void attitudeWithBadValues()
    {
        QFETCH(double, value);
        // One setter at a time gets the bad value, on a new indicator, so a failure is not hidden
        // or caused by an earlier one.
        for (int which = 0; which < 5; ++which) {
            AttitudeIndicator ai;
            // The flight director is switched on so that its two commands can take part in the
            // painting in the last two cases.
            ai.setFlightDirectorActive(true);
            switch (which) {
            case 0: ai.setPitch(value); break;
            case 1: ai.setBank(value); break;
            case 2: ai.setSlipSkid(value); break;
            case 3: ai.setFlightDirectorPitch(value); break;
            default: ai.setFlightDirectorBank(value); break;
            }
            QVERIFY(!paintedImage(&ai).isNull());
        }
    }

    void valueToAngle_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("angle");
        // The untouched dial runs from 0 to 100 over 270 degrees, with 0 degrees at the top and
        // positive angles clockwise. So 50 gives -135 + 0.5 * 270 = 0, and values outside the
        // scale are held at its ends.
        QTest::newRow("minimum") << 0.0 << -135.0;
        QTest::newRow("middle") << 50.0 << 0.0;
        QTest::newRow("maximum") << 100.0 << 135.0;
        QTest::newRow("past the maximum") << 150.0 << 135.0;
        QTest::newRow("below the minimum") << -10.0 << -135.0;
        QTest::newRow("1e300") << 1e300 << 135.0;
        QTest::newRow("-inf") << -infinity << -135.0;
    }
    void valueToAngle()
    {
        CircularGauge dial;
        QCOMPARE(dial.valueToAngle(fetch<double>("value")), fetch<double>("angle"));
    }

    void pointOnCircle_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QPointF>("point");
        // The expected points follow x = 90 + 80 * sin(angle) and y = 90 - 80 * cos(angle), as y
        // grows downwards in the widget.
        QTest::newRow("up") << 0.0 << QPointF(90, 10);
        QTest::newRow("right") << 90.0 << QPointF(170, 90);
        QTest::newRow("down") << 180.0 << QPointF(90, 170);
        QTest::newRow("left") << -90.0 << QPointF(10, 90);
    }
    void pointOnCircle()
    {
        const QPointF p = CircularGauge::pointOnCircle(dialCentre, 80, fetch<double>("angle"));
        QFETCH(QPointF, point);
        // Sine and cosine of multiples of 90 degrees come out a tiny bit off zero in floating
        // point, so the comparison allows an absolute error.
        QVERIFY(std::fabs(p.x() - point.x()) < 1e-9 && std::fabs(p.y() - point.y()) < 1e-9);
    }

    // The needle stops at the ends of the scale; the text shows the value as given.
    void needle_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QString>("text");
        QTest::newRow("past the maximum") << 150.0 << 135.0 << "150";
        QTest::newRow("below the minimum") << -20.0 << -135.0 << "-20";
        // 50.4 really stands at 0.4 * 2.7 = 1.08 degrees, but 25 px out that is only about half a
        // pixel aside, so the probe at 0 degrees must still hit the needle.
        QTest::newRow("middle") << 50.4 << 0.0 << "50";
    }
    void needle()
    {
        QFETCH(double, value);
        QFETCH(double, angle);
        CircularGauge dial;
        dial.setValue(value);
        const QImage image = paintedImage(&dial);
        QCOMPARE(pixelAt(image, CircularGauge::pointOnCircle(dialCentre, 25, angle)), needleColour);
        // A quarter turn away the needle must be absent, otherwise a dial filled with its colour
        // would pass.
        QVERIFY(pixelAt(image, CircularGauge::pointOnCircle(dialCentre, 25, angle + 90)) != needleColour);
        QVERIFY(allTexts(&dial).contains(fetch<QString>("text")));
    }

    void needleWithBadValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("needle");
        QTest::newRow("NaN") << notANumber << false;
        // Infinity and 2e9 have a nearest end of the scale, so the needle is drawn there. NaN has
        // no place on the scale and gets no needle. The text is "--" in all three cases.
        QTest::newRow("infinity") << infinity << true;
        QTest::newRow("2e9") << 2e9 << true;
    }
    void needleWithBadValues()
    {
        CircularGauge dial;
        dial.setValue(fetch<double>("value"));
        const QImage image = paintedImage(&dial);
        QCOMPARE(pixelsOfColour(image, needleColour) > 0, fetch<bool>("needle") ? true : false);
        QVERIFY(allTexts(&dial).contains(QStringLiteral("--")));
    }

    // A band is drawn within the scale only; an empty one leaves no dot.
    void colourBands_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QList<double>>("onAngles");
        QTest::addColumn<QList<double>>("offAngles");
        // On the 0 to 100 scale 80 is at 81 degrees and the end at 135, so 90 and 130 are inside
        // the band while 145 and 160 would be reached only without the limit at 100.
        QTest::newRow("past the maximum") << 80.0 << 150.0 << QList<double>{90, 130} << QList<double>{145, 160};
        // 20 and 40 are at -81 and -27 degrees, so each probe keeps at least 7 degrees from an end
        // of the band.
        QTest::newRow("within") << 20.0 << 40.0 << QList<double>{-70, -50} << QList<double>{-100, -20, 0};
        QTest::newRow("empty") << 50.0 << 50.0 << QList<double>{} << QList<double>{0};
        // Both ends are held at 100, which leaves an arc of zero length at 135 degrees. Drawn with
        // a thick pen, it could still leave a mark there.
        QTest::newRow("empty past the maximum") << 120.0 << 150.0 << QList<double>{} << QList<double>{135};
        QTest::newRow("NaN") << notANumber << 50.0 << QList<double>{} << QList<double>{-90};
    }
    void colourBands()
    {
        QFETCH(QList<double>, onAngles);
        QFETCH(QList<double>, offAngles);
        CircularGauge dial;
        dial.addColorArc({fetch<double>("from"), fetch<double>("to"), bandColour});
        const QImage image = paintedImage(&dial);
        for (double a : onAngles)
            QCOMPARE(pixelAt(image, CircularGauge::pointOnCircle(dialCentre, 82.5, a)), bandColour);
        for (double a : offAngles)
            QVERIFY(pixelAt(image, CircularGauge::pointOnCircle(dialCentre, 82.5, a)) != bandColour);
        // With no place where the band is expected, the whole image is searched, as the few off
        // angles could miss a stray mark.
        if (onAngles.isEmpty())
            QCOMPARE(pixelsOfColour(image, bandColour), 0);
    }

    void speedMarkers_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("inside") << 50.0 << true;
        // The ends of the scale belong to it. Past them a marker is dropped together with its
        // label, unlike the needle, which is held at the end.
        QTest::newRow("at the maximum") << 100.0 << true;
        QTest::newRow("past the maximum") << 150.0 << false;
        QTest::newRow("below the minimum") << -1.0 << false;
        QTest::newRow("NaN") << notANumber << false;
    }
    void speedMarkers()
    {
        QFETCH(double, speed);
        QFETCH(bool, drawn);
        CircularGauge dial;
        dial.addVSpeedMarker({speed, markerColour, QStringLiteral("VR")});
        const QImage image = paintedImage(&dial);
        QCOMPARE(pixelsOfColour(image, markerColour) > 0, drawn);
        QCOMPARE(allTexts(&dial).contains(QStringLiteral("VR")), drawn);
        // The place is checked only for a drawn marker: a speed of 50 is at 0 degrees, so the
        // probe is (90, 17), 73 px above the centre.
        if (drawn)
            QCOMPARE(pixelAt(image, CircularGauge::pointOnCircle(dialCentre, 73, dial.valueToAngle(speed))),
                     markerColour);
    }

    // The dial divides by its span, so an empty or reversed range is refused; the tape only
    // filters its ticks by its range and stores whatever it is given.
    void ranges_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("dialTakesIt");
        QTest::newRow("ordinary") << 40.0 << 400.0 << true;
        QTest::newRow("empty") << 5.0 << 5.0 << false;
        QTest::newRow("reversed") << 10.0 << 0.0 << false;
        QTest::newRow("NaN") << notANumber << 10.0 << false;
        QTest::newRow("infinite") << 0.0 << infinity << false;
    }
    void ranges()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(bool, dialTakesIt);
        CircularGauge dial;
        // Set while the range is still 0 to 100, so the paint below also covers a value that was
        // there before the range changed.
        dial.setValue(50);
        dial.setRange(minimum, maximum);
        // A refused range must leave both limits alone, so the dial still reports its initial 0
        // and 100.
        QCOMPARE(dial.minimum(), dialTakesIt ? minimum : 0.0);
        QCOMPARE(dial.maximum(), dialTakesIt ? maximum : 100.0);
        QVERIFY(!paintedImage(&dial).isNull());

        for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
            TapeGauge tape(o);
            // The long side follows the orientation, so both kinds of tape have 200 px to lay
            // their ticks along.
            tape.resize(o == Qt::Vertical ? QSize(80, 200) : QSize(200, 80));
            tape.setValue(5);
            tape.setRange(minimum, maximum);
            // NaN does not equal itself, so there is no equality to check for that row. The paint
            // below still runs with it.
            if (!std::isnan(minimum))
                QCOMPARE(tape.minimum(), minimum);
            QCOMPARE(tape.maximum(), maximum);
            QVERIFY(!paintedImage(&tape).isNull());
        }
    }

    void tickIntervals_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("kept");
        QTest::newRow("5") << 5.0 << 5.0;
        // Zero, negative, NaN and infinite steps are refused and the initial 10 stays.
        QTest::newRow("0") << 0.0 << 10.0;
        QTest::newRow("-1") << -1.0 << 10.0;
        QTest::newRow("NaN") << notANumber << 10.0;
        QTest::newRow("infinity") << infinity << 10.0;
        // This step is kept although 123 + 1e-300 is still 123 in a double. A loop that adds the
        // step to a position near the value would never advance, so the paint must end by other
        // means.
        QTest::newRow("tiny") << 1e-300 << 1e-300;
        QTest::newRow("huge") << 1e300 << 1e300;
    }
    void tickIntervals()
    {
        QFETCH(double, interval);
        for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
            TapeGauge tape(o);
            tape.resize(o == Qt::Vertical ? QSize(80, 200) : QSize(200, 80));
            tape.setValue(123);
            tape.setTickInterval(interval);
            QCOMPARE(tape.tickInterval(), fetch<double>("kept"));
            tape.setShowReference(true);
            tape.setReferenceValue(130);
            QVERIFY(!paintedImage(&tape).isNull());
        }
    }

    void tapeValueText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("text");
        // Below 1000 in size the number is rounded, so 999.7 becomes "1000". From 1000 on the
        // fraction is cut off towards zero, so 1234.9 gives "1234" and -1500.7 gives "-1500".
        QTest::newRow("rounded") << 12.6 << int(Qt::Vertical) << "13";
        QTest::newRow("rounded up to 1000") << 999.7 << int(Qt::Vertical) << "1000";
        QTest::newRow("truncated from 1000") << 1234.9 << int(Qt::Vertical) << "1234";
        QTest::newRow("truncated negative") << -1500.7 << int(Qt::Vertical) << "-1500";
        // Rounding -0.4 gives zero, which must be written without a minus sign.
        QTest::newRow("small negative") << -0.4 << int(Qt::Vertical) << "0";
        QTest::newRow("negative rounded") << -12.6 << int(Qt::Vertical) << "-13";
        QTest::newRow("NaN") << notANumber << int(Qt::Vertical) << "--";
        QTest::newRow("beyond 1e9") << 2e9 << int(Qt::Vertical) << "--";
        QTest::newRow("heading 355") << 355.0 << int(Qt::Horizontal) << "355";
        // Headings are brought into 0 to 359, cut to whole degrees and padded to three digits: -10
        // becomes "350", 360 becomes "000" and 7.9 becomes "007".
        QTest::newRow("heading -10") << -10.0 << int(Qt::Horizontal) << "350";
        QTest::newRow("heading 360") << 360.0 << int(Qt::Horizontal) << "000";
        QTest::newRow("heading 7.9") << 7.9 << int(Qt::Horizontal) << "007";
        QTest::newRow("heading infinity") << infinity << int(Qt::Horizontal) << "--";
    }
    void tapeValueText()
    {
        QFETCH(double, value);
        const auto o = Qt::Orientation(fetch<int>("orientation"));
        QTEST(TapeGauge::valueText(value, o), "text");
        TapeGauge tape(o);
        tape.resize(o == Qt::Vertical ? QSize(80, 200) : QSize(200, 80));
        tape.setValue(value);
        // The static function was checked against the table; this checks that the painted tape
        // shows the same string.
        QVERIFY(allTexts(&tape).contains(TapeGauge::valueText(value, o)));
    }

    // Tick labels: a vertical tape keeps to its range; a heading tape wraps with three digits.
    void tapeLabels_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<double>("value");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("noLabels");
        QTest::newRow("vertical at 0") << int(Qt::Vertical) << 0.0 << QStringList{"0", "10", "20", "30"}
                                       << QStringList{"-10", "-20"};
        // 100 is the end of the initial range, so 110 is left out although it is only 15 units
        // from the value, nearer than the 70 that is shown.
        QTest::newRow("vertical at 95") << int(Qt::Vertical) << 95.0 << QStringList{"70", "100"}
                                        << QStringList{"110", "120"};
        QTest::newRow("heading 355") << int(Qt::Horizontal) << 355.0 << QStringList{"350", "000", "010"}
                                     << QStringList{"360", "370"};
        QTest::newRow("heading -10") << int(Qt::Horizontal) << -10.0 << QStringList{"350", "000", "340"}
                                     << QStringList{"-10", "-20"};
        QTest::newRow("vertical NaN") << int(Qt::Vertical) << notANumber << QStringList{} << QStringList{"0", "10"};
    }
    void tapeLabels()
    {
        const auto o = Qt::Orientation(fetch<int>("orientation"));
        QFETCH(double, value);
        TapeGauge tape(o);
        tape.resize(o == Qt::Vertical ? QSize(80, 200) : QSize(200, 80));
        tape.setValue(value);
        const QStringList texts = allTexts(&tape);
        for (const QString& label : fetch<QStringList>("labels"))
            QVERIFY2(texts.contains(label), qPrintable(texts.join(QLatin1Char(' '))));
        for (const QString& label : fetch<QStringList>("noLabels"))
            QVERIFY2(!texts.contains(label), qPrintable(texts.join(QLatin1Char(' '))));
    }

    // The dashed reference line only where it falls on the tape.
    void reference_data()
    {
        QTest::addColumn<double>("reference");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("row");
        // The value 50 is at the middle row 100, and 60 lies 33 px above it, about 3.3 px per
        // unit. At that scale 90 would be 133 px up, past the top, and 20 would be at row 200,
        // just past the last row 199.
        QTest::newRow("on the tape") << 60.0 << true << 67;
        QTest::newRow("off the top") << 90.0 << false << 0;
        QTest::newRow("off the bottom") << 20.0 << false << 0;
        QTest::newRow("NaN") << notANumber << false << 0;
    }
    void reference()
    {
        QFETCH(double, reference);
        QFETCH(bool, shown);
        TapeGauge tape(Qt::Vertical);
        tape.resize(80, 200);
        tape.setValue(50);
        tape.setReferenceValue(reference);
        tape.setShowReference(true);
        const QImage image = paintedImage(&tape);
        QCOMPARE(pixelsOfColour(image, referenceColour) > 0, shown);
        // Rows 66 and 67 are both searched, over the full width, because the line may touch either
        // row and has gaps between its dashes.
        if (shown)
            QVERIFY(pixelsOfColour(image, referenceColour, QRect(0, fetch<int>("row") - 1, 80, 2)) > 0);
    }
};

// QTEST_MAIN creates the application object that widgets need before any test runs. The moc file
// is included after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(tst_Gauges)
#include "tst_gauges.moc"
