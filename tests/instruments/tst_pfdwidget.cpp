/*
 * Paints the whole primary display off screen and checks its geometry, tapes, bugs, readouts,
 * flight director, attitude sphere and handling of broken values. A test writes the display's
 * public fields or feeds it a snapshot, then asks for an image or a list of painted texts, each of
 * which paints the display as it stands at that moment. Helpers repeat the widget's layout, with
 * tape columns and pixels per unit, so that a value can be turned into the pixel to probe. A
 * change of layout or scale in the widget therefore has to be made in these helpers and in the
 * tables too.
 */
#include "instruments/pfdwidget.h"
#include "simtypes/aircraftdata.h"
#include "support/widgetpaint.h"

#include <QTest>
#include <QtMath>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A column of the current data row, where QFETCH's declaration cannot stand.
template <typename T>
T fetch(const char* name)
{
    // The row's value is returned as an expression. T has to be the very type the column was added
    // with, since qData compares the type ids.
    return *static_cast<T*>(QTest::qData(name, qMetaTypeId<T>()));
}

// The background of the tapes. Tick probes treat every other colour as something drawn.
const QColor face(10, 10, 15);
const QColor magenta(200, 0, 200);
const QColor bugColour(0, 200, 255);
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// One display at a fixed size; the painting is read back per test.
struct Pfd
{
    // Many expected numbers hold for 800 by 600 only: tapes 100 px wide, the attitude centre at
    // (400, 272.5) and the tape centre at row 272.
    explicit Pfd(int w = 800, int h = 600)
    {
        pfd.resize(w, h);
    }
    // Both readers paint anew at each call, so fields must be set before the call, and an image
    // taken earlier does not follow later changes.
    QImage image() { return paintedImage(&pfd); }
    QList<PaintedText> texts() { return paintedTexts(&pfd); }

    PfdWidget pfd;
};

// The columns one tape takes up and its scale, which together turn a value into a pixel and keep
// text searches to that tape.
struct Tape
{
    int left;
    int right;
    int tickX;        // a column every tick of the tape crosses
    double scale;     // px per unit
};

// At 800 px the speed tape spans columns 0 to 100 with its ticks probed at 94, altitude spans 665
// to 765 with ticks at 673, and vertical speed takes the last 35 px with ticks at 773. A name
// other than "speed" or "altitude" means vertical speed.
Tape tapeOf(const PfdWidget& pfd, const QString& name)
{
    const int tw = pfd.tapeWidth();
    const int W = pfd.width();
    if (name == QLatin1String("speed"))
        return {0, tw, tw - 6, 3};
    if (name == QLatin1String("altitude"))
        return {W - tw - 35, W - 35, W - tw - 35 + 8, 0.15};
    return {W - 35, W, W - 35 + 8, 0.08};
}

// Returns a reference to the public field itself, so assigning to the result changes the display.
// It must not outlive the display. Names are resolved as in tapeOf.
double& valueOf(PfdWidget& pfd, const QString& name)
{
    if (name == QLatin1String("speed"))
        return pfd.ias;
    if (name == QLatin1String("altitude"))
        return pfd.altitude;
    return pfd.verticalSpeed;
}

// A tick line antialiased across rows y − 1 and y leaves both rows of the tape's tick column lit.
bool tickLit(const QImage& image, int x, int y)
{
    // One differing row is enough. A box, a bug or a label crossing this column would count as lit
    // too, so callers must choose rows that are free of them.
    return QColor(image.pixel(x, y)) != face || QColor(image.pixel(x, y - 1)) != face;
}

} // namespace

class tst_PfdWidget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void geometry_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("tapeWidth");
        QTest::addColumn<int>("radius");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<int>("tapeCentre");
        // The tape width is an eighth of the display, cut to whole pixels, but at least 80: 647 /
        // 8 gives 80 and 648 / 8 gives 81.
        QTest::newRow("647 wide") << 647 << 600 << 80 << 264 << QPointF(323.5, 272.5) << 272;
        QTest::newRow("648 wide") << 648 << 600 << 81 << 264 << QPointF(324, 272.5) << 272;
        // The lower 55 px are kept out of the centring: (600 - 55) / 2 = 272.5, which the tapes
        // use cut to 272. The radius is 8 px less than the distance to the nearest edge, cut to
        // whole pixels: 264.
        QTest::newRow("800 x 600") << 800 << 600 << 100 << 264 << QPointF(400, 272.5) << 272;
        QTest::newRow("minimum") << 400 << 350 << 80 << 139 << QPointF(200, 147.5) << 147;
        QTest::newRow("1400 x 900") << 1400 << 900 << 175 << 414 << QPointF(700, 422.5) << 422;
        // Here the width is the tighter limit: 500 / 2 - 8 = 242, while the height alone would
        // allow 564.
        QTest::newRow("narrow and tall") << 500 << 1200 << 80 << 242 << QPointF(250, 572.5) << 572;
    }
    void geometry()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        Pfd d(w, h);
        QTEST(d.pfd.tapeWidth(), "tapeWidth");
        QTEST(d.pfd.aiRadius(), "radius");
        QTEST(d.pfd.aiCenter(), "centre");
        QTEST(d.pfd.tapeCentreY(), "tapeCentre");
        QCOMPARE(d.pfd.vsTapeLeft(), w - 35);
    }

    void minimumSizeAndIdentity()
    {
        PfdWidget pfd;
        QCOMPARE(pfd.minimumSize(), QSize(400, 350));
        QCOMPARE(pfd.id(), QStringLiteral("pfd"));
        QCOMPARE(pfd.name(), QStringLiteral("PFD"));
        QCOMPARE(pfd.widget(), &pfd);
    }

    // Which ticks and labels a tape draws around its value, and what its box shows.
    void tapeTicks_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<double>("value");
        QTest::addColumn<QList<double>>("lit");
        QTest::addColumn<QList<double>>("dark");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("noLabels");
        QTest::addColumn<QString>("box");
        // Ticks come every 10 kt and labels every 20, so 50 has a tick and no number. Marks at 20
        // and 10 are left out although there is room for them, as are those at 370 and 380 in the
        // next row.
        QTest::newRow("30 kt") << "speed" << 30.0 << QList<double>{40, 50, 60} << QList<double>{20, 10}
                               << QStringList{"40", "60"} << QStringList{"20", "0", "50"} << "30";
        QTest::newRow("360 kt") << "speed" << 360.0 << QList<double>{350, 340} << QList<double>{370, 380}
                                << QStringList{"340", "320"} << QStringList{"380", "400"} << "360";
        QTest::newRow("speed box truncates") << "speed" << 149.9 << QList<double>{130, 170} << QList<double>{}
                                             << QStringList{"140", "160"} << QStringList{"150"} << "149";
        QTest::newRow("5000 ft: 100-ft steps, every tick labelled")
            << "altitude" << 5000.0 << QList<double>{4800, 4900, 5100, 5200} << QList<double>{}
            << QStringList{"4800", "4900", "5100", "5200"} << QStringList{} << "5000";
        // One foot above 5000 the step doubles. Only multiples of 400 are labelled, so 5400 has a
        // tick without a number. The tick at 5100 must vanish with the old step.
        QTest::newRow("5001 ft: 200-ft steps, labels every 400 ft")
            << "altitude" << 5001.0 << QList<double>{5200, 5400, 5600, 4800} << QList<double>{5100, 5300}
            << QStringList{"5200", "5600", "4800"} << QStringList{"5400", "5100", "5000"} << "5001";
        QTest::newRow("20001 ft: 500-ft steps, labels every 1000 ft")
            << "altitude" << 20001.0 << QList<double>{20500, 21000, 19500} << QList<double>{20200, 20800}
            << QStringList{"21000", "19000"} << QStringList{"20500", "19500"} << "20001";
        // The ticks at 0 and 200 are 100 ft from the value, which is 15 px, just outside the 12 px
        // around the centre that the probes must avoid.
        QTest::newRow("nothing below 0 ft") << "altitude" << 100.0 << QList<double>{0, 200} << QList<double>{-100, -200}
                                            << QStringList{"0", "200"} << QStringList{"-100", "-200"} << "100";
        QTest::newRow("nothing above 50000 ft") << "altitude" << 50000.0 << QList<double>{49500, 49000}
                                                << QList<double>{50500, 51000} << QStringList{"49000"}
                                                << QStringList{"51000", "52000"} << "50000";
        // Vertical speed: a tick every 500 fpm, a label at each whole thousand, in thousands.
        QTest::newRow("climbing past 6000 fpm") << "vs" << 8000.0 << QList<double>{6000, 5500} << QList<double>{6500, 7000}
                                                << QStringList{"6", "5"} << QStringList{"7", "6000", "5500"} << "8000";
        QTest::newRow("descending past 6000 fpm") << "vs" << -7000.0 << QList<double>{-6000, -5500}
                                                  << QList<double>{-6500, -7500} << QStringList{"-6"}
                                                  << QStringList{"-7", "-6000"} << "-7000";
        // The fraction is cut towards zero, so -700.9 reads "-700" and not "-701".
        QTest::newRow("vs box truncates") << "vs" << -700.9 << QList<double>{-1500, 0} << QList<double>{}
                                          << QStringList{"0", "-1"} << QStringList{"-1000", "-500"} << "-700";
    }
    void tapeTicks()
    {
        QFETCH(QString, tape);
        QFETCH(double, value);
        QFETCH(QList<double>, lit);
        QFETCH(QList<double>, dark);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, noLabels);
        QFETCH(QString, box);

        Pfd d;
        valueOf(d.pfd, tape) = value;
        const Tape t = tapeOf(d.pfd, tape);
        const int cy = d.pfd.tapeCentreY();
        const QImage image = d.image();
        // Cuts the offset towards zero. At 149.9 kt the 130 tick is -19.9 * 3 = -59.7 px away, so
        // -59 and row 331; rounding down would give row 332.
        const auto yOf = [&](double v) { return cy - int(std::trunc((v - value) * t.scale)); };
        for (double v : lit) {
            const int y = yOf(v);
            // The row must clear the value box around the centre, the top of the tape and the
            // bottom 50 px. A badly chosen table value then fails here with its own message.
            QVERIFY2(std::abs(y - cy) > 12 && y > 17 && y < d.pfd.height() - 50, "probe off the tape");
            QVERIFY2(tickLit(image, t.tickX, y), qPrintable(QString::number(v)));
        }
        for (double v : dark) {
            const int y = yOf(v);
            // This matters even more for absent ticks: a probe outside the tape could find plain
            // background and pass without proving anything.
            QVERIFY2(std::abs(y - cy) > 12 && y > 17 && y < d.pfd.height() - 50, "probe off the tape");
            QVERIFY2(!tickLit(image, t.tickX, y), qPrintable(QString::number(v)));
        }
        // Only texts in this tape's columns count, since a "0" or a "6" may also be painted
        // elsewhere on the display.
        const QStringList texts = textsBetween(d.texts(), t.left, t.right);
        for (const QString& label : labels)
            QVERIFY2(texts.contains(label), qPrintable(label));
        for (const QString& label : noLabels)
            QVERIFY2(!texts.contains(label), qPrintable(label));
        QVERIFY2(texts.contains(box), qPrintable(texts.join(QLatin1Char(' '))));
    }

    // A bug shows only for a set target whose place lies well within the tape.
    void bugs_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("drawn");
        // 800 x 600: cy = 272, the bug must land on 5 < by < 545.
        QTest::newRow("speed 0") << "speed" << 150.0 << 0.0 << false;
        QTest::newRow("speed negative") << "speed" << 150.0 << -20.0 << false;
        QTest::newRow("speed near") << "speed" << 150.0 << 160.0 << true;
        // 88.9 kt above the value is 266.7 px, cut to 266, so the bug is at row 6 and still shown.
        // At 239.0 it is 267 px up at row 5, which is already out.
        QTest::newRow("speed top edge in") << "speed" << 150.0 << 238.9 << true;
        QTest::newRow("speed top edge out") << "speed" << 150.0 << 239.0 << false;
        // 90.9 kt below the value is 272.7 px, cut to 272, which gives row 544 and is in. At 59.0
        // it is row 545 and out.
        QTest::newRow("speed bottom edge in") << "speed" << 150.0 << 59.1 << true;
        QTest::newRow("speed bottom edge out") << "speed" << 150.0 << 59.0 << false;
        QTest::newRow("speed NaN") << "speed" << 150.0 << notANumber << false;
        QTest::newRow("speed infinity") << "speed" << 150.0 << infinity << false;
        QTest::newRow("speed beyond 1e9") << "speed" << 150.0 << 2e9 << false;
        QTest::newRow("speed with NaN airspeed") << "speed" << notANumber << 160.0 << false;
        // 1000 ft are 150 px, so the bug is at row 122. In the 12000 row it would be 300 px up,
        // above the top edge.
        QTest::newRow("altitude near") << "altitude" << 10000.0 << 11000.0 << true;
        QTest::newRow("altitude 0") << "altitude" << 10000.0 << 0.0 << false;
        QTest::newRow("altitude far") << "altitude" << 10000.0 << 12000.0 << false;
        QTest::newRow("altitude NaN") << "altitude" << 10000.0 << notANumber << false;
        QTest::newRow("altitude with infinity altitude") << "altitude" << infinity << 10000.0 << false;
    }
    void bugs()
    {
        QFETCH(QString, tape);
        QFETCH(double, current);
        QFETCH(double, target);
        Pfd d;
        valueOf(d.pfd, tape) = current;
        (tape == QLatin1String("speed") ? d.pfd.speedBug : d.pfd.altitudeBug) = target;
        const Tape t = tapeOf(d.pfd, tape);
        const QImage image = d.image();
        // The search leaves out the bottom 50 px and the other tapes' columns, so a hit can only
        // come from this tape.
        const int found = pixelsOfColour(image, bugColour, QRect(t.left, 0, t.right - t.left, d.pfd.height() - 50));
        QCOMPARE(found > 0, fetch<bool>("drawn") ? true : false);
    }

    // A bug at the value it marks sits beside the readout, never over it.
    void bugBesideTheReadout_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<double>("value");
        QTest::newRow("speed") << "speed" << 250.0;
        QTest::newRow("altitude") << "altitude" << 10000.0;
    }
    void bugBesideTheReadout()
    {
        QFETCH(QString, tape);
        QFETCH(double, value);
        Pfd d(1280 - 400, 560);
        valueOf(d.pfd, tape) = value;
        const bool speed = tape == QLatin1String("speed");
        (speed ? d.pfd.speedBug : d.pfd.altitudeBug) = value;
        const QRect readout = speed ? d.pfd.speedReadout() : d.pfd.altitudeReadout();
        const Tape t = tapeOf(d.pfd, tape);
        const QImage image = d.image();
        // The outermost pixel of the box is left out, so the bug may touch its frame but not enter
        // it.
        QCOMPARE(pixelsOfColour(image, bugColour, readout.adjusted(1, 1, -1, -1)), 0);
        // The same rows are searched over the full tape width. Together with the check above this
        // shows that the bug is drawn and that it lies beside the box.
        QVERIFY(pixelsOfColour(image, bugColour, QRect(t.left, readout.top(), t.right - t.left, readout.height())) > 0);
        // The readout's number is painted whole.
        QVERIFY(textsBetween(d.texts(), readout.left(), readout.right()).contains(QString::number(value)));
    }

    // Every label of the vertical-speed strip ends inside the display, at the widths the page
    // gives it in a 1280 and a 1400 pixel window.
    void verticalSpeedLabelsFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("vs");
        // 880 and 1000 are the two window widths less 400 px.
        for (const int width : {880, 1000}) {
            for (const double vs : {0.0, 1000.0, -1000.0, -5800.0, 5800.0})
                QTest::newRow(qPrintable(QStringLiteral("%1 px, %2 fpm").arg(width).arg(vs))) << width << vs;
        }
    }
    void verticalSpeedLabelsFit()
    {
        QFETCH(int, width);
        QFETCH(double, vs);
        Pfd d(width, 600);
        d.pfd.verticalSpeed = vs;
        const int left = d.pfd.vsTapeLeft();
        // The readout's box, 33 by 22 px and centred on the tape's middle row. Texts that start
        // inside it are skipped below, because this test is about the scale's labels.
        const QRect readout(left, d.pfd.tapeCentreY() - 11, 33, 22);
        int labels = 0;
        for (const PaintedText& t : d.texts()) {
            // The strip's own labels: not its caption, readout or the heading tape below it.
            if (t.origin.x() < left || t.origin.y() < 20 || t.origin.y() > d.pfd.height() - 50
                || readout.contains(t.origin.toPoint()))
                continue;
            ++labels;
            QVERIFY2(t.origin.x() + t.width <= width, qPrintable(t.text));
        }
        // Without this count the test would pass when no label was painted or when the filter
        // above skipped them all.
        QVERIFY(labels > 0);
    }

    void headingTape_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("rightOfCentre");
        QTest::addColumn<QStringList>("leftOfCentre");
        // Labels come every 30 degrees, with letters for north and east. From 355 north is only 5
        // degrees to the right and 330 is 25 to the left, so the order has to carry on across 360.
        QTest::newRow("355") << 355.0 << "355°" << QStringList{"N", "30"} << QStringList{"330", "300"};
        QTest::newRow("-5") << -5.0 << "355°" << QStringList{"N", "30"} << QStringList{"330"};
        // The box shows 5 without leading zeros.
        QTest::newRow("5") << 5.0 << "5°" << QStringList{"30"} << QStringList{"N", "330"};
        QTest::newRow("180") << 180.0 << "180°" << QStringList{"210"} << QStringList{"150"};
        QTest::newRow("85") << 85.0 << "85°" << QStringList{"E", "120"} << QStringList{"60"};
        // Without a usable heading there is no place for any label, so the strip must stay empty
        // and only the box shows dashes.
        QTest::newRow("NaN") << notANumber << "--°" << QStringList{} << QStringList{};
        QTest::newRow("beyond 1e9") << 2e9 << "--°" << QStringList{} << QStringList{};
        QTest::newRow("-inf") << -infinity << "--°" << QStringList{} << QStringList{};
    }
    void headingTape()
    {
        QFETCH(double, heading);
        QFETCH(QStringList, rightOfCentre);
        QFETCH(QStringList, leftOfCentre);
        Pfd d;
        d.pfd.heading = heading;
        const int tw = d.pfd.tapeWidth();
        // The middle column of the heading tape: at 800 px, (800 - 200) / 2 + 100 = 400. The two
        // halves searched below start one pixel to each side of it.
        const int hx = (d.pfd.width() - 2 * tw) / 2 + tw;
        QList<PaintedText> tape;
        for (const PaintedText& t : d.texts()) {
            // Keeps the texts from row 551 to 583 at a height of 600, the strip where the heading
            // tape puts its labels.
            if (t.origin.y() > d.pfd.height() - 50 && t.origin.y() < d.pfd.height() - 16)
                tape << t;
        }
        // Only the heading tape's own strip: the vertical tapes' clipped labels are listed too.
        const QStringList right = textsBetween(tape, hx + 1, d.pfd.width() - tw);
        const QStringList left = textsBetween(tape, tw, hx - 1);
        for (const QString& label : rightOfCentre)
            QVERIFY2(right.contains(label), qPrintable(right.join(QLatin1Char(' '))));
        for (const QString& label : leftOfCentre)
            QVERIFY2(left.contains(label), qPrintable(left.join(QLatin1Char(' '))));
        // Empty lists make the loops above pass without checking anything, so this demands that no
        // label is there at all.
        if (rightOfCentre.isEmpty())
            QVERIFY2(right.isEmpty() && left.isEmpty(), qPrintable((right + left).join(QLatin1Char(' '))));
        QVERIFY(textsBetween(d.texts(), hx - 22, hx + 22).contains(fetch<QString>("box")));
    }

    // Nothing is fed before this paint, so it shows the initial fields: load factor 1, not 0, zero
    // Mach and heading, and the flight director off.
    void firstPaintReadouts()
    {
        Pfd d;
        QStringList texts;
        for (const PaintedText& t : d.texts())
            texts << t.text;
        QVERIFY(texts.contains(QStringLiteral("M 0.00")));
        QVERIFY(texts.contains(QStringLiteral("G 1.00")));
        QVERIFY(!texts.contains(QStringLiteral("FD")));
        QVERIFY(texts.contains(QStringLiteral("0°")));
    }

    // The commands the snapshot yields for the bars: flight-path angle and heading error.
    void flightDirectorFeed_data()
    {
        QTest::addColumn<double>("groundSpeed");
        QTest::addColumn<double>("targetVs");
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("targetHeading");
        QTest::addColumn<double>("fdPitch");
        QTest::addColumn<double>("fdBank");
        // The angle of the path over the ground: 140 kt are 140 * 6076.12 / 60, about 14178 ft per
        // minute, and -700 over that gives about -2.83 degrees.
        const double descent = qRadiansToDegrees(std::atan(-700 / (140 * 6076.12 / 60)));
        QTest::newRow("-700 fpm at 140 kt") << 140.0 << -700.0 << 90.0 << 90.0 << descent << 0.0;
        // At 20 kt no pitch is commanded, though the bank command still works. Dividing by a speed
        // near zero would turn any climb into a steep angle.
        QTest::newRow("slow: no pitch") << 20.0 << -700.0 << 90.0 << 100.0 << 0.0 << 10.0;
        // 20000 fpm at 100 kt would be about 63 degrees and is held at 15. The turn from 10 to 350
        // goes the short way, so it is -20 and not 340.
        QTest::newRow("steep climb held") << 100.0 << 20000.0 << 10.0 << 350.0 << 15.0 << -20.0;
        QTest::newRow("steep descent held") << 100.0 << -20000.0 << 350.0 << 10.0 << -15.0 << 20.0;
        // The bank command equals the heading error up to a limit of 25 degrees. An error of 190
        // in the next row wraps to -170, so the turn goes left.
        QTest::newRow("big turn held") << 200.0 << 0.0 << 0.0 << 170.0 << 0.0 << 25.0;
        QTest::newRow("big turn the other way") << 200.0 << 0.0 << 0.0 << 190.0 << 0.0 << -25.0;
        // A value that is not finite on either side yields a command of 0, so it cannot reach the
        // bars.
        QTest::newRow("NaN ground speed") << notANumber << -700.0 << notANumber << 90.0 << 0.0 << 0.0;
        QTest::newRow("infinity target") << 140.0 << infinity << 90.0 << infinity << 0.0 << 0.0;
    }
    void flightDirectorFeed()
    {
        AircraftData data;
        data.groundSpeed = fetch<double>("groundSpeed");
        data.apVerticalSpeed = fetch<double>("targetVs");
        data.heading = fetch<double>("heading");
        data.apHeading = fetch<double>("targetHeading");
        // An absolute tolerance is used because several expected values are 0, where a relative
        // comparison leaves no room for rounding.
        QVERIFY(std::fabs(PfdWidget::flightDirectorPitch(data) - fetch<double>("fdPitch")) < 1e-9);
        QVERIFY(std::fabs(PfdWidget::flightDirectorBank(data) - fetch<double>("fdBank")) < 1e-9);
    }

    void flightDirectorBars_data()
    {
        QTest::addColumn<bool>("approach");
        QTest::newRow("approach off") << false;
        QTest::newRow("approach on") << true;
    }
    void flightDirectorBars()
    {
        QFETCH(bool, approach);
        Pfd d;
        AircraftData data;
        // The approach flag alone decides whether the bars and the "FD" text appear.
        data.apApproach = approach;
        data.pitch = 0;
        data.heading = 120;
        data.apHeading = 120;
        data.apVerticalSpeed = -700;
        data.groundSpeed = 140;
        d.pfd.updateData(data);
        // The command is worked out whether or not the approach flag is set, so this check stands
        // before the two cases part.
        QVERIFY(std::fabs(d.pfd.fdPitch + 2.83) < 0.01);
        const QImage image = d.image();
        QStringList texts;
        for (const PaintedText& t : d.texts())
            texts << t.text;
        QCOMPARE(texts.contains(QStringLiteral("FD")), approach);
        if (!approach) {
            QCOMPARE(pixelsOfColour(image, magenta), 0);
            return;
        }
        const QPointF c = d.pfd.aiCenter();
        // The bar is offset by the command less the current pitch at 6 px per degree: 272.5 + 2.83
        // * 6 is about 289.5, so row 289. It is probed 37 px to each side of the centre.
        const double barY = c.y() - (d.pfd.fdPitch - d.pfd.pitch) * 6;
        QCOMPARE(QColor(image.pixel(int(c.x() - 37), int(std::floor(barY)))), magenta);
        QCOMPARE(QColor(image.pixel(int(c.x() + 37), int(std::floor(barY)))), magenta);
    }

    void updateDataCopiesTheSnapshot()
    {
        PfdWidget pfd;
        // Set beforehand to show that updateData leaves this field alone: it must still be 0.5 at
        // the end.
        pfd.slipSkid = 0.5;
        AircraftData data;
        data.ias = 142;
        // The indicated altitude and the true one differ on purpose, as do the two headings below,
        // so taking the wrong member of the snapshot shows up at once.
        data.indicatedAltitude = 3100;
        data.altitude = 3300;
        data.verticalSpeed = -650;
        data.heading = 271;
        data.headingTrue = 275;
        data.pitch = 2.5;
        data.bank = -12;
        data.mach = 0.21;
        data.gForce = 1.1;
        data.apApproach = true;
        data.apSpeed = 140;
        data.apAltitude = 3000;
        pfd.updateData(data);
        QCOMPARE(pfd.ias, 142.0);
        QCOMPARE(pfd.altitude, 3100.0);
        QCOMPARE(pfd.verticalSpeed, -650.0);
        QCOMPARE(pfd.heading, 271.0);
        QCOMPARE(pfd.pitch, 2.5);
        QCOMPARE(pfd.bank, -12.0);
        QCOMPARE(pfd.mach, 0.21);
        QCOMPARE(pfd.gForce, 1.1);
        QVERIFY(pfd.fdActive);
        QCOMPARE(pfd.speedBug, 140.0);
        QCOMPARE(pfd.altitudeBug, 3000.0);
        QCOMPARE(pfd.slipSkid, 0.5);
    }

    // The kept attitude layer changes nothing in the picture: not at any size, not after a
    // resize, and not after the attitude moved since it was painted.
    void cachedSpherePaintsTheSamePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("bank");
        QTest::newRow("minimum") << QSize(400, 350) << 4.0 << 18.0;
        QTest::newRow("800 x 600") << QSize(800, 600) << -12.5 << -35.0;
        QTest::newRow("1400 x 900") << QSize(1400, 900) << 45.0 << 170.0;
        QTest::newRow("odd size") << QSize(801, 633) << 0.0 << 0.0;
    }
    void cachedSpherePaintsTheSamePicture()
    {
        QFETCH(QSize, size);
        // Painted once at another size, so that a kept layer of the wrong size exists before the
        // resize.
        Pfd d(500, 400);
        d.pfd.pitch = 3;
        d.pfd.bank = -5;
        d.image();
        d.pfd.resize(size);
        // Paints at the final size with the old attitude. Only then does the next image show
        // whether a change of attitude alone renews the kept layer.
        d.image();
        d.pfd.ias = 137;
        d.pfd.altitude = 4230;
        d.pfd.verticalSpeed = -820;
        d.pfd.heading = 12;
        d.pfd.pitch = fetch<double>("pitch");
        d.pfd.bank = fetch<double>("bank");
        // The bars and both bugs are switched on so that the comparison covers them together with
        // the layer beneath.
        d.pfd.fdActive = true;
        d.pfd.speedBug = 145;
        d.pfd.altitudeBug = 4500;
        // If caching were off already, the last comparison would set two uncached pictures against
        // each other and prove nothing.
        QVERIFY(d.pfd.layerCaching());
        const QImage cached = d.image();
        // The second paint finds everything unchanged and must still match the first pixel for
        // pixel.
        QCOMPARE(d.image(), cached);
        d.pfd.setLayerCaching(false);
        QCOMPARE(d.image(), cached);
    }

    // The sphere itself: sky above and ground below the horizon, turned with the bank.
    void sphere_data()
    {
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("bank");
        QTest::addColumn<bool>("skyAbove");
        QTest::newRow("level") << 0.0 << 0.0 << true;
        QTest::newRow("nose up 10") << 10.0 << 0.0 << true;
        QTest::newRow("inverted") << 0.0 << 180.0 << false;
        // So far up that the horizon leaves the display. Both probes then have to show sky.
        QTest::newRow("nose up 1e300 (all sky)") << 1e300 << 0.0 << true;
    }
    void sphere()
    {
        QFETCH(double, pitch);
        Pfd d;
        d.pfd.pitch = pitch;
        d.pfd.bank = fetch<double>("bank");
        const QImage image = d.image();
        const QPointF c = d.pfd.aiCenter();
        const auto isSky = [](const QColor& colour) { return colour.blue() > colour.red() + 50; };
        const bool skyAbove = fetch<bool>("skyAbove");
        // The probes are 100 px to the right and 150 px above or below the centre, about 180 px
        // out and so inside the radius of 264. Ten degrees of pitch at 6 px each shift the horizon
        // by 60 px, which keeps it between them.
        QCOMPARE(isSky(image.pixel(int(c.x()) + 100, int(c.y()) - 150)), skyAbove);
        // Only the 1e300 row is above 1000. In the other rows the lower probe must show the
        // opposite of the upper one.
        const bool allSky = pitch > 1000;
        QCOMPARE(isSky(image.pixel(int(c.x()) + 100, int(c.y()) + 150)), allSky ? true : !skyAbove);
    }

    // Values from a broken feed: no hang, no crash, no sanitizer report, and the boxes say "--".
    void badValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QSize>("size");
        const QStringList fields{"ias", "altitude", "verticalSpeed", "heading", "pitch", "bank", "speedBug",
                                 "altitudeBug", "fdPitch", "fdBank", "slipSkid", "mach", "gForce"};
        const QList<QPair<const char*, double>> values{
            {"NaN", notANumber}, {"infinity", infinity}, {"-inf", -infinity}, {"2e9", 2e9}, {"-2e9", -2e9}, {"1e300", 1e300}};
        // Thirteen fields, six values and two sizes make 156 rows, each named after its field and
        // value so that a failure can be placed at once.
        for (const QString& field : fields) {
            for (const auto& v : values) {
                QTest::addRow("%s %s", qPrintable(field), v.first) << field << v.second << QSize(800, 600);
                QTest::addRow("%s %s minimum", qPrintable(field), v.first) << field << v.second << QSize(400, 350);
            }
        }
    }
    void badValues()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QSize, size);
        Pfd d(size.width(), size.height());
        PfdWidget& p = d.pfd;
        // Maps the names used in the table to the display's own fields. Every name in the table
        // needs an entry here, because value() returns a null pointer for an unknown key and the
        // assignment below writes through it.
        const QHash<QString, double*> fields{
            {"ias", &p.ias}, {"altitude", &p.altitude}, {"verticalSpeed", &p.verticalSpeed},
            {"heading", &p.heading}, {"pitch", &p.pitch}, {"bank", &p.bank}, {"speedBug", &p.speedBug},
            {"altitudeBug", &p.altitudeBug}, {"fdPitch", &p.fdPitch}, {"fdBank", &p.fdBank},
            {"slipSkid", &p.slipSkid}, {"mach", &p.mach}, {"gForce", &p.gForce}};
        // Bars and bugs are switched on so that the code drawing them takes part in each paint.
        // This has to come before the bad value is written, or the rows for the two bugs would be
        // overwritten with good ones.
        p.fdActive = true;
        p.speedBug = 120;
        p.altitudeBug = 3000;
        *fields.value(field) = value;
        const QImage image = d.image();
        QVERIFY(!image.isNull());
        // These three fields have a tape with a box, which must show dashes for all six values,
        // including ±2e9, although those are finite. The search is limited to the field's own
        // tape.
        if (field == QLatin1String("ias") || field == QLatin1String("altitude") || field == QLatin1String("verticalSpeed")) {
            const Tape t = tapeOf(p, field == QLatin1String("ias") ? "speed" : field == QLatin1String("altitude") ? "altitude" : "vs");
            const QStringList texts = textsBetween(d.texts(), t.left, t.right);
            QVERIFY2(texts.contains(QStringLiteral("--")), qPrintable(texts.join(QLatin1Char(' '))));
        }
        // The heading box keeps its degree sign behind the dashes, so it is looked up as a string
        // of its own.
        if (field == QLatin1String("heading")) {
            QStringList texts;
            for (const PaintedText& t : d.texts())
                texts << t.text;
            QVERIFY(texts.contains(QStringLiteral("--°")));
        }
    }
};

// Supplies main() with the application object the widgets need. The moc output is included last,
// since it needs the full class declared above.
QTEST_MAIN(tst_PfdWidget)
#include "tst_pfdwidget.moc"
