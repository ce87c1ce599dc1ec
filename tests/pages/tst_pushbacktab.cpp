/*
 * Drives a PushbackTab with a real PushbackController behind it and checks the result in three
 * places: the label texts, the controller's own values and the pixels of the drawing. Each case
 * builds a Rig, optionally with an X-Plane link on loopback, then a Page that looks up the tab's
 * child widgets by object name. The drawing is checked by painting it to an image, collecting the
 * pixels of one colour class and comparing their centre and tilt with a QTransform. The
 * controller's tick is set far beyond the length of a test, so state changes come from the presses
 * and calls alone.
 */
#include "pages/pushbacktab.h"
#include "pages/pushbackwidget.h"

#include "services/pushbackcontroller.h"
#include "sim/simoperationdispatcher.h"
#include "sim/xplanebackend.h"
#include "support/agentstation.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/widgetpaint.h"
#include "support/xplanepeer.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTransform>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// One hour in milliseconds, so that no controller tick falls inside a test and moves anything by
// itself.
constexpr int NoTimer = 3600 * 1000;
const QColor Background(0x1e, 0x1e, 0x23);

// Colour classes of the picture, loose enough for antialiased edges.
bool isTug(const QColor& c) { return c.red() > c.green() + 40 && c.red() > c.blue() + 40 && c.green() < 110; }
// The blue limit separates the arrow from the greys of the aircraft and ring. The blended tug
// fill, about (109, 48, 45), fails on both red and green.
bool isArrow(const QColor& c) { return c.red() > 120 && c.green() > 100 && c.blue() < 60; }

// Compares each channel on its own. The default of 3 leaves room for rounding differences in the
// painter's blending.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// `colour` with `alpha` laid over the background, as the painter blends a fill.
QColor over(const QColor& colour, int alpha)
{
    // Adding 127 before the division rounds to nearest. Grey 200 at alpha 60 over a background
    // channel of 30 gives (12000 + 5850 + 127) / 255 = 70.
    auto mix = [alpha](int top, int bottom) { return (top * alpha + bottom * (255 - alpha) + 127) / 255; };
    return QColor(mix(colour.red(), Background.red()), mix(colour.green(), Background.green()),
                  mix(colour.blue(), Background.blue()));
}

// An empty class leaves count at 0 and the centre and angle at their defaults, so check count
// before using either.
struct Blob
{
    int count = 0;
    QPointF centre;
    double angle = 0;   // of the long axis, degrees, clockwise on the screen
};

// The pixels of one colour class: how many, their centre and the tilt of their long axis.
template <typename Test>
Blob blob(const QImage& image, Test test)
{
    Blob b;
    double sx = 0, sy = 0;
    QList<QPointF> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y))) {
                // The half pixel moves from the pixel's corner to its middle, which matches the
                // coordinates the painter and QTransform work in.
                points << QPointF(x + 0.5, y + 0.5);
                sx += x + 0.5;
                sy += y + 0.5;
            }
    b.count = points.size();
    // Returns before the division below when no pixel matched.
    if (!b.count)
        return b;
    b.centre = QPointF(sx / b.count, sy / b.count);
    double xx = 0, yy = 0, xy = 0;
    for (const QPointF& p : points) {
        const QPointF d = p - b.centre;
        xx += d.x() * d.x();
        yy += d.y() * d.y();
        xy += d.x() * d.y();
    }
    // Direction of the principal axis from the second moments, between -90 and 90 degrees. Two
    // points at (-1, -1) and (1, 1) give xx = yy = 2 and xy = 2, so atan2(4, 0) / 2 = 45: down to
    // the right, as y grows downwards.
    b.angle = qRadiansToDegrees(0.5 * std::atan2(2 * xy, xx - yy));
    return b;
}

// A positive rotation swings the tail point to the left on the screen. Turning (0, 65) by 30
// degrees gives about (-32.5, 56.3), and atan2(32.5, 56.3) is 30 again.
double bearingFrom(QPointF c, QPointF p)
{
    // Clockwise from "down" (the tail side), matching a rotation of the point (0, +y).
    return qRadiansToDegrees(std::atan2(-(p.x() - c.x()), p.y() - c.y()));
}

// A controller, and when asked a real X-Plane link on loopback for it to push.
struct Rig
{
    explicit Rig(bool connected)
    {
        controller.setTickInterval(NoTimer);
        // The controller then keeps no dispatcher from the rig, and `up` stays true so that
        // callers can check it in both modes.
        if (!connected)
            return;
        peer = std::make_unique<XPlanePeer>();
        xplane = std::make_unique<XPlaneBackend>();
        // Index and value pairs sent by the peer. The first three come back in the position line
        // as latitude, longitude and true heading. The result tells whether the link came up, and
        // tests must verify it before going on.
        up = peer->bringUp(*xplane, {{0, 31.14f}, {1, 121.81f}, {8, 179.6f}, {14, 1.0f}}); // parked
        dispatcher.setLocalBackend(xplane.get());
        controller.dispatcher = &dispatcher;
    }
    // Ends a push that is still running while the dispatcher and the link exist.
    ~Rig() { controller.stop(); }

    // Members are destroyed from the bottom up: the controller goes before the dispatcher it
    // points to, and the dispatcher before the back-end set in it. Keep this order.
    std::unique_ptr<XPlanePeer> peer;
    std::unique_ptr<XPlaneBackend> xplane;
    SimOperationDispatcher dispatcher;
    PushbackController controller;
    bool up = true;
};

struct Page
{
    // Must stay the first member, because the initialisers below search its children.
    PushbackTab tab;
    QLabel* status = tab.findChild<QLabel*>(QStringLiteral("pushbackStatus"));
    QLabel* position = tab.findChild<QLabel*>(QStringLiteral("pushbackPosition"));
    QPushButton* button(const QString& name) const
    {
        // Takes the part of the object name after the prefix: "Start" finds pushbackStart.
        return tab.findChild<QPushButton*>(QStringLiteral("pushback") + name);
    }
};

} // namespace

// The pushback page over a real controller: status line, steering, drawing and position line.
class tst_PushbackTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buttons_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("green");      // status style
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("tugAngle");
        QTest::addColumn<int>("arrowAngle");  // 0: no arrow
        // The two angles follow the turn of the drawing: left is positive, right negative, and the
        // arrow turns twice as far as the tug.
        const QStringList start{QStringLiteral("Start")};
        // The drawing becomes active even though no simulator can be pushed. The status text stays
        // at standby and is not green.
        QTest::newRow("start, nothing connected") << false << start << QStringLiteral("待机") << false
                                                  << true << 0 << 0;
        // With a link, starting begins straight: the direction chosen beforehand is dropped.
        QTest::newRow("left then start, connected")
            << true << QStringList{QStringLiteral("Left"), QStringLiteral("Start")} << QStringLiteral("⬆ 直行")
            << true << true << 0 << 0;
        // Without a link the earlier choice survives the start, so tug and arrow are drawn turned,
        // while the style is still not the green one.
        QTest::newRow("left then start, nothing connected")
            << false << QStringList{QStringLiteral("Left"), QStringLiteral("Start")}
            << QStringLiteral("↖ 左转") << false << true << 15 << 30;
        QTest::newRow("right during a push")
            << true << QStringList{QStringLiteral("Start"), QStringLiteral("Right")}
            << QStringLiteral("↗ 右转") << true << true << -15 << -30;
        QTest::newRow("straight after right")
            << true << QStringList{QStringLiteral("Start"), QStringLiteral("Right"), QStringLiteral("Straight")}
            << QStringLiteral("⬆ 直行") << true << true << 0 << 0;
        QTest::newRow("stop") << true << QStringList{QStringLiteral("Start"), QStringLiteral("Right"),
                                                     QStringLiteral("Stop")}
                              << QStringLiteral("已停止") << false << false << 0 << 0;
        // Stopping when nothing runs keeps the standby text. The "stopped" text needs a push to
        // end.
        QTest::newRow("stop while idle") << true << QStringList{QStringLiteral("Stop")} << QStringLiteral("待机")
                                         << false << false << 0 << 0;
    }
    void buttons()
    {
        QFETCH(bool, connected);
        QFETCH(QStringList, presses);
        QFETCH(QString, status);
        QFETCH(bool, green);
        QFETCH(bool, active);
        QFETCH(int, tugAngle);
        QFETCH(int, arrowAngle);
        TestEnv env;
        Rig rig(connected);
        QVERIFY(rig.up);
        Page page;
        page.tab.setPushbackController(&rig.controller);
        // Clicks run synchronously, so the status and drawing can be read as soon as the loop
        // ends.
        for (const QString& press : presses)
            page.button(press)->click();
        QCOMPARE(page.status->text(), status);
        QVERIFY(page.status->styleSheet().contains(green ? QStringLiteral("#2ecc71") : QStringLiteral("#aaa")));

        // The drawing alone, heading north, at 200 x 260: centre (100, 130).
        PushbackWidget* drawing = page.tab.drawing();
        // Taken out of the tab, the drawing is no longer sized by a layout, and the tab will not
        // delete it. The unique_ptr takes over the ownership and is destroyed before the page.
        drawing->setParent(nullptr);
        std::unique_ptr<PushbackWidget> owned(drawing);
        // With heading 0 the expected points below need no further rotation.
        drawing->setHeading(0);
        drawing->resize(200, 260);
        QCOMPARE(drawing->isActive(), active);
        const QImage image = paintedImage(drawing);
        const QColor body = active ? QColor(0x2e, 0xcc, 0x71) : QColor(200, 200, 200);
        const QColor probe = image.pixelColor(100, 120);   // inside the fuselage, 10 px ahead of the centre
        // For the inactive grey the expected blend is (70, 70, 74).
        QVERIFY2(near(probe, over(body, 60)), qPrintable(probe.name()));

        const Blob tug = blob(image, isTug);
        const Blob arrow = blob(image, isArrow);
        // Neither tug nor arrow may leave a single matching pixel when no push is active.
        if (!active) {
            QCOMPARE(tug.count, 0);
            QCOMPARE(arrow.count, 0);
            return;
        }
        QVERIFY(tug.count > 100);
        // The rotation applies to a point first, so the tug turns about its own middle. That
        // middle stays at (100, 165) for every angle, 35 px behind the aircraft's centre.
        const QTransform tugFrame = QTransform().translate(100, 130).translate(0, 35).rotate(tugAngle);
        QVERIFY(QLineF(tug.centre, tugFrame.map(QPointF(0, 0))).length() < 1.5);
        QVERIFY2(std::abs(tug.angle - tugAngle) < 3, qPrintable(QString::number(tug.angle)));
        // Samples the fill 2 px from the tug's middle. At alpha 100 the expected colour is (109,
        // 48, 45).
        const QColor tugFill = image.pixelColor(tugFrame.map(QPointF(0, 2)).toPoint());
        QVERIFY2(near(tugFill, over(QColor(0xe7, 0x4c, 0x3c), 100)), qPrintable(tugFill.name()));
        if (!arrowAngle) {
            QCOMPARE(arrow.count, 0);
            return;
        }
        QVERIFY(arrow.count > 30);
        // The arrow swings about the aircraft's centre instead of its own, so its bearing from
        // (100, 130) is what gives the angle.
        QVERIFY2(std::abs(bearingFrom(QPointF(100, 130), arrow.centre) - arrowAngle) < 2,
                 qPrintable(QString::number(bearingFrom(QPointF(100, 130), arrow.centre))));
        // A point 65 px out along the arrow: for 30 degrees about (67.5, 186.3). The neighbours to
        // the left and right are accepted too, because rounding may step off a thin line.
        const QPoint shaft = QTransform().translate(100, 130).rotate(arrowAngle).map(QPointF(0, 65)).toPoint();
        QVERIFY(isArrow(image.pixelColor(shaft)) || isArrow(image.pixelColor(shaft + QPoint(1, 0)))
                || isArrow(image.pixelColor(shaft - QPoint(1, 0))));
    }

    void ringAndSize()
    {
        PushbackWidget drawing;
        QCOMPARE(drawing.minimumSize(), QSize(200, 200));
        QCOMPARE(drawing.maximumHeight(), 260);
        drawing.resize(200, 260);
        const QImage image = paintedImage(&drawing);
        QCOMPARE(image.pixelColor(2, 2), Background);
        // r = 100, ring at 80 from the centre (100, 130): one thin grey ring, nothing just inside
        // or outside it on the four compass points.
        const struct { QPoint on; QPoint step; } sides[] = {
            {QPoint(100, 50), QPoint(0, 1)}, {QPoint(100, 210), QPoint(0, 1)},
            {QPoint(20, 130), QPoint(1, 0)}, {QPoint(180, 130), QPoint(1, 0)},
        };
        for (const auto& side : sides) {
            // A line centred on the border between two pixels covers both only partly, so either
            // one may carry the ring.
            QVERIFY(image.pixelColor(side.on) != Background || image.pixelColor(side.on - side.step) != Background);
            // Pixels +3 and -4 have their middles 3.5 px to either side of that border, so both
            // checks keep the same distance from the ring.
            QCOMPARE(image.pixelColor(side.on + 3 * side.step), Background);
            QCOMPARE(image.pixelColor(side.on - 4 * side.step), Background);
        }
        QCOMPARE(image.pixelColor(100, 130), QColor(200, 200, 200));   // the centre dot
    }

    void sliders_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("speed low") << QStringLiteral("Speed") << 5 << QStringLiteral("5%");
        QTest::newRow("speed high") << QStringLiteral("Speed") << 100 << QStringLiteral("100%");
        QTest::newRow("radius low") << QStringLiteral("Radius") << 5 << QStringLiteral("5m");
        QTest::newRow("radius high") << QStringLiteral("Radius") << 50 << QStringLiteral("50m");
    }
    void sliders()
    {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(QString, text);
        Rig rig(false);
        Page page;
        page.tab.setPushbackController(&rig.controller);
        auto* s = page.tab.findChild<QSlider*>(QStringLiteral("pushback") + slider);
        auto* label = page.tab.findChild<QLabel*>(QStringLiteral("pushback") + slider + QStringLiteral("Value"));
        // The values shown before any slider moves: 50% speed and 15 m radius.
        QCOMPARE(label->text(), slider == QLatin1String("Speed") ? QStringLiteral("50%") : QStringLiteral("15m"));
        s->setValue(value);
        QCOMPARE(label->text(), text);
        // The label alone does not prove the effect, so the controller's value is read as well.
        QCOMPARE(slider == QLatin1String("Speed") ? rig.controller.speed() : rig.controller.turnRadius(), value);
    }

    // Without a controller the buttons move only the drawing.
    void noController()
    {
        Page page;
        page.tab.setPushbackController(nullptr);
        page.button(QStringLiteral("Start"))->click();
        QVERIFY(page.tab.drawing()->isActive());
        page.button(QStringLiteral("Right"))->click();
        // The drawing's direction is 1 for right, -1 for left and 0 for straight, and stopping
        // puts it back to 0.
        QCOMPARE(page.tab.drawing()->direction(), 1);
        page.button(QStringLiteral("Left"))->click();
        QCOMPARE(page.tab.drawing()->direction(), -1);
        page.button(QStringLiteral("Stop"))->click();
        QVERIFY(!page.tab.drawing()->isActive());
        QCOMPARE(page.tab.drawing()->direction(), 0);
        QCOMPARE(page.status->text(), QStringLiteral("待机"));
        // No check follows: the slider only has to cope with having no controller to pass the
        // value to.
        page.tab.findChild<QSlider*>(QStringLiteral("pushbackSpeed"))->setValue(80);
    }

    void directionOutsideRange_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("idle") << int(PushbackController::Idle);
        QTest::newRow("negative") << -1;
        QTest::newRow("large") << 7;
    }
    void directionOutsideRange()
    {
        QFETCH(int, value);
        Rig rig(false);
        Page page;
        page.tab.setPushbackController(&rig.controller);
        page.button(QStringLiteral("Right"))->click();
        // A value that is none of the three steering directions must leave the earlier right turn
        // in place, in the text and in the drawing.
        rig.controller.setDirection(PushbackController::Direction(value));
        QCOMPARE(page.status->text(), QStringLiteral("↗ 右转"));
        QCOMPARE(page.tab.drawing()->direction(), 1);
    }

    void dispatcherHandedOn()
    {
        SimOperationDispatcher dispatcher;
        Rig rig(false);
        Page page;
        // Set before the controller is attached, since attaching is the moment the tab passes its
        // dispatcher on. The rig's controller has none of its own here.
        page.tab.dispatcher = &dispatcher;
        page.tab.setPushbackController(&rig.controller);
        QCOMPARE(rig.controller.dispatcher.data(), &dispatcher);
    }

    // With a student chosen the line shows the student's aircraft, as its agent reported it; with
    // the student cleared, this simulator's.
    void positionOfTheAircraftActedOn()
    {
        TestEnv env;
        AgentStation station;
        SimOperationDispatcher dispatcher;
        TlsAgentClient* agent = station.addAgent(QStringLiteral("A1"), QStringLiteral("msfs"));
        QVERIFY(agent);
        QVERIFY(station.reportPosition(agent, QStringLiteral("A1"), 22.3, 114.2, 120, 45));
        dispatcher.setBridgeServer(station.server());
        // The local values differ from the agent's in every displayed number, so a mix-up of the
        // two sources would show.
        RecordingSimBackend local(XPlane12);
        local.up = true;
        local.data.onGround = true;
        local.data.latitude = 31.14;
        local.data.longitude = 121.81;
        local.data.headingTrue = 179.6;
        dispatcher.setLocalBackend(&local);
        Page page;
        page.tab.setDispatcher(&dispatcher);
        page.tab.refreshPosition();
        // Coordinates are shown with four decimals and the heading as a whole number: 179.6
        // becomes 180.
        QCOMPARE(page.position->text(), QStringLiteral("位置: 31.1400 121.8100 | HDG 180°"));
        dispatcher.setTarget(QStringLiteral("A1"));
        page.tab.refreshPosition();
        QCOMPARE(page.position->text(), QStringLiteral("位置: 22.3000 114.2000 | HDG 45°"));
        QCOMPARE(page.tab.drawing()->heading(), 45.0);
        dispatcher.setTarget(QString());
        page.tab.refreshPosition();
        QCOMPARE(page.position->text(), QStringLiteral("位置: 31.1400 121.8100 | HDG 180°"));
    }

    void positionLine()
    {
        TestEnv env;
        Rig rig(true);
        QVERIFY(rig.up);
        // Waits for the datagrams to arrive. The expected value goes through float because that is
        // how it was sent: 179.6f widened to double differs from 179.6 by more than QCOMPARE
        // tolerates.
        QTRY_COMPARE_WITH_TIMEOUT(rig.xplane->aircraftData().headingTrue, double(179.6f), 5000);
        Page page;
        page.tab.setPushbackController(&rig.controller);
        page.tab.refreshPosition();
        // The tab has no dispatcher yet, and the one held by the controller does not feed this
        // line.
        QCOMPARE(page.position->text(), QStringLiteral("位置: --"));
        page.tab.setDispatcher(&rig.dispatcher);
        page.tab.refreshPosition();
        const QString line = QStringLiteral("位置: 31.1400 121.8100 | HDG 180°");
        QCOMPARE(page.position->text(), line);
        QCOMPARE(page.tab.drawing()->heading(), double(179.6f));

        // A language change while pushing resets both lines until the next refresh.
        page.button(QStringLiteral("Start"))->click();
        QVERIFY(rig.controller.isRunning());
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers before it returns, so the reset texts can be compared at once, with
        // the push still running.
        QCoreApplication::sendEvent(&page.tab, &change);
        QCOMPARE(page.status->text(), QStringLiteral("待机"));
        QCOMPARE(page.position->text(), QStringLiteral("位置: --"));
        page.tab.refreshPosition();
        QCOMPARE(page.position->text(), line);

        // Lost during the push: the line keeps its last text.
        rig.dispatcher.setLocalBackend(nullptr);
        page.tab.refreshPosition();
        QCOMPARE(page.position->text(), line);
        rig.dispatcher.setLocalBackend(rig.xplane.get());
        rig.xplane.reset();
        page.tab.refreshPosition();
        QCOMPARE(page.position->text(), line);
    }
};

// Creates the application object that the widgets need and runs the slots above.
QTEST_MAIN(tst_PushbackTab)
#include "tst_pushbacktab.moc"
