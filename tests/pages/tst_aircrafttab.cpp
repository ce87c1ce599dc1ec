/*
 * Checks what the aircraft page shows for a local simulator record and for a remote agent's
 * record, and which of the two it shows when. The table-driven tests push one changed record into
 * a fresh page through updateData or updateDataFromRemote, then read widgets back by object name.
 * Later tests attach a dispatcher, services and a real agent server, and follow how choosing a
 * target turns local updates into views of the target's record. The control surface drawing is
 * checked apart from the page, by reading pixels from a rendered image.
 */
#include "navdata/navdataprovider.h"
#include "pages/aircrafttab.h"
#include "pages/controlsurfacewidget.h"
#include "services/fuelmanager.h"
#include "services/positionaircraft.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/testenv.h"

#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

using Change = std::function<void(AircraftData&)>;
using RemoteChange = std::function<void(RemoteAircraft&)>;

// Stand for broken readings. The expected result depends on the field: a local latitude prints
// "nan", while a throttle bar or a drawn surface falls back to 0.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Starts from a default record, so a row whose change does nothing tests the defaults, and the
// other rows differ from them only in the fields they name.
AircraftData record(const Change& change)
{
    AircraftData d;
    change(d);
    return d;
}

// A record whose every field the agent reported, unless the change says otherwise.
RemoteAircraft remote(const RemoteChange& change)
{
    RemoteAircraft a;
    a.agentId = QStringLiteral("A1");
    // Sets every report bit before the change runs, so the change can still clear some. A field
    // left at its default therefore counts as a reported zero, not as unknown: an untouched brake
    // must read "0%", not "--".
    a.reported = ~0u;
    change(a);
    return a;
}

// Gives null when no label has this object name. Callers that dereference the result directly rely
// on the name existing in the page.
QLabel* label(const AircraftTab& page, const QString& name)
{
    return page.findChild<QLabel*>(name);
}

// Returns a marker instead of dereferencing null, so a misspelt or renamed label fails the
// comparison with its name in the message rather than crashing the test run.
QString text(const AircraftTab& page, const QString& name)
{
    QLabel* l = label(page, name);
    return l ? l->text() : QStringLiteral("<no label %1>").arg(name);
}

// Engines count from 1 in widget names but from 0 in the record arrays: throttle[1] belongs to
// engine2Throttle.
QProgressBar* throttleOf(const AircraftTab& page, int engine)
{
    return page.findChild<QProgressBar*>(QStringLiteral("engine%1Throttle").arg(engine));
}

// Engine rows whose five value widgets are shown (explicitly, the page itself need not be).
int shownEngineRows(const AircraftTab& page)
{
    int shown = 0;
    for (int n = 1; n <= 4; ++n) {
        const QString prefix = QStringLiteral("engine%1").arg(n);
        // isHidden() tells only whether the widget itself was hidden. isVisible() would be false
        // for these children as long as the page is not on screen, and most tests never show it.
        const bool state = !label(page, prefix + QStringLiteral("State"))->isHidden();
        const bool rest = !label(page, prefix + QStringLiteral("N1"))->isHidden()
                          && !label(page, prefix + QStringLiteral("Egt"))->isHidden()
                          && !label(page, prefix + QStringLiteral("FuelFlow"))->isHidden()
                          && !throttleOf(page, n)->isHidden();
        // The -1 equals none of the expected counts, which run from 0 to 4, so the caller's
        // comparison fails.
        if (state != rest)
            return -1; // a row half shown
        shown += state ? 1 : 0;
    }
    return shown;
}

// Renders without showing the widget. The size is fixed because surfacePicture() computes its
// pixel positions from 200 x 140, and the white fill makes any area the widget leaves unpainted
// differ from its background colour.
QImage paint(ControlSurfaceWidget& widget)
{
    widget.resize(200, 140);
    QImage image(200, 140, QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// Inserts the type and agent id last, so they replace entries of the same name in the given
// fields.
QJsonObject status(const QString& agentId, const QJsonObject& fields)
{
    QJsonObject message = fields;
    message.insert(QStringLiteral("type"), QStringLiteral("status"));
    message.insert(QStringLiteral("agentId"), agentId);
    return message;
}

// Compared exactly with rendered pixels, so the sampled points must lie inside solid strokes or
// fills and not on blended edges.
const QRgb background = qRgb(0x28, 0x2c, 0x34);
const QRgb aileronGreen = qRgb(0x2e, 0xcc, 0x71);
const QRgb outlineGrey = qRgb(0xb4, 0xb4, 0xb4);

} // namespace

// Qt Test runs the private slots in declaration order and calls a slot once per row when a slot of
// the same name plus "_data" exists. The class has no fields, so nothing is carried from one test
// or row to the next.
class tst_AircraftTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Checks the page before any record arrives: group titles in order, placeholders, sizes, and
    // no dispatcher, hence no remote mode.
    void frame()
    {
        AircraftTab page;
        QStringList titles;
        for (QGroupBox* group : page.findChildren<QGroupBox*>())
            titles << group->title();
        // The order counts too: findChildren() lists the boxes in child order, so adding or moving
        // a group breaks this comparison.
        QCOMPARE(titles, (QStringList{"飞机信息", "位置与速度", "AP 控制", "飞控面状态", "引擎参数", "频率调谐",
                                      "飞机定位", "油量与载重"}));
        QCOMPARE(text(page, "latValue"), QStringLiteral("--"));
        QCOMPARE(label(page, "latValue")->width(), 90);
        QCOMPARE(text(page, "typeValue"), QStringLiteral("--"));
        // Before the first record only the throttle bars are hidden.
        for (int n = 1; n <= 4; ++n) {
            QVERIFY(throttleOf(page, n)->isHidden());
            QCOMPARE(throttleOf(page, n)->maximum(), 100);
            QCOMPARE(text(page, QStringLiteral("engine%1State").arg(n)), QStringLiteral("--"));
        }
        // The same 200 x 140 is the canvas of the drawing tests, so their pixel positions apply to
        // the smallest size the page allows.
        QVERIFY(page.controlSurface());
        QCOMPARE(page.controlSurface()->minimumSize(), QSize(200, 140));
        QVERIFY(!page.remoteMode());
        QVERIFY(!page.dispatcher());
    }

    // Rows for a local record. Most change the one field under test; where two fields could be
    // confused, the other gets a clearly different value, so that reading the wrong one shows in
    // the text.
    void localRecord_data()
    {
        QTest::addColumn<AircraftData>("data");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");

        // An empty style means the style is not checked, not that it must be empty. The expected
        // text is a QString because it holds non-Latin characters, which Qt reads as UTF-8; label
        // names and styles are plain ASCII and can go through fromLatin1().
        const auto row = [](const char* name, const Change& change, const char* label, const QString& text,
                            const char* style = "") {
            QTest::newRow(name) << record(change) << QString::fromLatin1(label) << text << QString::fromLatin1(style);
        };
        row("model", [](AircraftData& d) { d.aircraftModel = "Boeing 737-800"; }, "typeValue", "Boeing 737-800");
        row("no model", [](AircraftData&) {}, "typeValue", "--");
        row("registration", [](AircraftData& d) { d.registration = "B-1234"; }, "registrationValue", "B-1234");
        // A local callsign is no substitute for a missing registration. The remote record differs:
        // there the callsign fills this same label.
        row("no registration", [](AircraftData& d) { d.callsign = "CCA101"; }, "registrationValue", "--");
        row("icao", [](AircraftData& d) { d.icaoType = "A20N"; }, "icaoValue", "A20N");
        // Sets no engine type, so the default type has to read as piston.
        row("piston", [](AircraftData& d) { d.engineCount = 1; }, "enginesValue", "1 x 活塞");
        row("jet", [](AircraftData& d) { d.engineType = 1; d.engineCount = 2; }, "enginesValue", "2 x 喷气");
        row("turboprop", [](AircraftData& d) { d.engineType = 2; d.engineCount = 4; }, "enginesValue", "4 x 涡桨");
        row("helicopter", [](AircraftData& d) { d.engineType = 3; d.engineCount = 1; }, "enginesValue", "1 x 直升机");
        row("rocket", [](AircraftData& d) { d.engineType = 4; d.engineCount = 3; }, "enginesValue", "3 x 火箭");
        // Types outside 0 to 4 give "--" although the count of 2 is known. Out-of-range values
        // must not be used to index a list of names.
        row("type 5", [](AircraftData& d) { d.engineType = 5; d.engineCount = 2; }, "enginesValue", "--");
        row("type 99", [](AircraftData& d) { d.engineType = 99; d.engineCount = 2; }, "enginesValue", "--");
        row("type -1", [](AircraftData& d) { d.engineType = -1; d.engineCount = 2; }, "enginesValue", "--");
        row("weight", [](AircraftData& d) { d.totalWeight = 65000.4; }, "weightValue", "65000 kg");
        // Zero weight means unknown. So does a zero centre of gravity below, while a negative one
        // is a real local value and is shown.
        row("no weight", [](AircraftData& d) { d.totalWeight = 0; }, "weightValue", "--");
        row("cg", [](AircraftData& d) { d.cg = 25.3; }, "cgValue", "25.3% MAC");
        row("cg negative", [](AircraftData& d) { d.cg = -2.0; }, "cgValue", "-2.0% MAC");
        row("cg zero", [](AircraftData&) {}, "cgValue", "--");
        row("lat", [](AircraftData& d) { d.latitude = 31.123456; }, "latValue", "31.12346");
        row("lon", [](AircraftData& d) { d.longitude = -121.8; }, "lonValue", "-121.80000");
        row("alt is indicated", [](AircraftData& d) { d.indicatedAltitude = 1234.6; d.altitude = 9000; }, "altValue",
            "1235 ft");
        row("hdg is magnetic", [](AircraftData& d) { d.heading = 123.46; d.headingTrue = 200; }, "hdgValue", "123.5°");
        row("ias", [](AircraftData& d) { d.ias = 250.4; }, "iasValue", "250 kt");
        row("vs", [](AircraftData& d) { d.verticalSpeed = -1500.2; }, "vsValue", "-1500 fpm");
        row("gs", [](AircraftData& d) { d.groundSpeed = 300.6; }, "gsValue", "301 kt");
        row("mach", [](AircraftData& d) { d.mach = 0.785; }, "machValue", "M 0.785");
        // A local Mach of 0 is printed as a number; the remote record shows "--" for the same
        // value.
        row("mach zero", [](AircraftData&) {}, "machValue", "M 0.000");
        row("pitch", [](AircraftData& d) { d.pitch = -2.54; }, "pitchValue", "-2.5°");
        row("bank", [](AircraftData& d) { d.bank = 15.26; }, "bankValue", "15.3°");
        row("agl", [](AircraftData& d) { d.altitudeAgl = 42; }, "aglValue", "42 ft");
        row("tas", [](AircraftData& d) { d.tas = 480.2; }, "tasValue", "480 kt");
        // Plain numeric labels do not filter broken values but print them as they are. The 1e12
        // row also requires fixed notation, without an exponent and without a detour through a
        // 32-bit integer.
        row("lat nan", [](AircraftData& d) { d.latitude = notANumber; }, "latValue", "nan");
        row("ias inf", [](AircraftData& d) { d.ias = inf; }, "iasValue", "inf kt");
        row("vs -inf", [](AircraftData& d) { d.verticalSpeed = -inf; }, "vsValue", "-inf fpm");
        row("alt huge", [](AircraftData& d) { d.indicatedAltitude = 1e12; }, "altValue", "1000000000000 ft");
        row("gear down", [](AircraftData& d) { d.gearDown = true; }, "gearValue", "DOWN ✓", "color: #2ecc71;");
        row("gear up", [](AircraftData&) {}, "gearValue", "UP", "color: #e67e22;");
        row("flaps", [](AircraftData& d) { d.flaps = 15; }, "flapsValue", "15");
        row("brake released", [](AircraftData& d) { d.parkingBrake = 0; }, "brakeValue", "释放");
        row("brake set", [](AircraftData& d) { d.parkingBrake = 100; }, "brakeValue", "100%");
        // A spoiler of 0.01 still counts as retracted, and so does NaN, for which every "greater
        // than" comparison is false. Beyond that the fraction becomes a percentage: 0.5 gives
        // "50%".
        row("spoiler 0.01", [](AircraftData& d) { d.spoiler = 0.01; }, "spoilerValue", "收回");
        row("spoiler out", [](AircraftData& d) { d.spoiler = 0.5; }, "spoilerValue", "50%");
        row("spoiler nan", [](AircraftData& d) { d.spoiler = notANumber; }, "spoilerValue", "收回");
        row("on ground", [](AircraftData& d) { d.onGround = true; }, "groundValue", "ON GROUND",
            "color: #2ecc71; font-weight: bold;");
        row("in flight", [](AircraftData&) {}, "groundValue", "IN FLIGHT", "color: #3498db; font-weight: bold;");
        row("elevator trim", [](AircraftData& d) { d.elevatorTrim = -0.12; }, "elevatorTrimValue", "-0.12");
        row("rudder trim", [](AircraftData& d) { d.rudderTrim = 0.3; }, "rudderTrimValue", "0.30");
        row("aileron trim", [](AircraftData& d) { d.aileronTrim = 0.07; }, "aileronTrimValue", "0.07");
        // The engine is both burning and running, so the row proves that fire takes precedence
        // over the running state.
        row("fire", [](AircraftData& d) { d.engineCount = 1; d.engineFire[0] = true; d.engineRunning[0] = true; },
            "engine1State", "🔥着火", "color: red; font-weight: bold;");
        row("running", [](AircraftData& d) { d.engineCount = 2; d.engineRunning[1] = true; }, "engine2State", "运行",
            "color: #2ecc71;");
        row("stopped", [](AircraftData& d) { d.engineCount = 1; }, "engine1State", "停止", "color: #999;");
        // A piston engine shows its RPM in the N1 label. The N1 of 50 is there to expose a wrong
        // choice: it would read "50.0%" instead of "2400 RPM".
        row("piston rpm", [](AircraftData& d) { d.engineCount = 1; d.rpm[0] = 2400.4; d.engineN1[0] = 50; },
            "engine1N1", "2400 RPM");
        row("jet n1", [](AircraftData& d) { d.engineType = 1; d.engineCount = 1; d.engineN1[0] = 85.26; },
            "engine1N1", "85.3%");
        // An unknown type falls back to the N1 percentage here, although the engine summary shows
        // "--" for it.
        row("unknown type n1", [](AircraftData& d) { d.engineType = 99; d.engineCount = 1; d.engineN1[0] = 20; },
            "engine1N1", "20.0%");
        // Index 2 is the third engine, so the count is raised to 3 to bring that engine's row into
        // use.
        row("egt", [](AircraftData& d) { d.engineCount = 3; d.egt[2] = 650.4; }, "engine3Egt", "650°C");
        row("fuel flow", [](AircraftData& d) { d.engineCount = 4; d.fuelFlow[3] = 1200.6; }, "engine4FuelFlow",
            "1201 kg/h");
    }

    void localRecord()
    {
        QFETCH(AircraftData, data);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, style);
        AircraftTab page;
        page.updateData(data);
        // The fetched variables hide the helper functions of the same names, so the helpers need
        // the leading "::".
        QCOMPARE(::text(page, label), text);
        if (!style.isEmpty())
            QCOMPARE(::label(page, label)->styleSheet(), style);
    }

    // The remote record's own rules, where they differ from the local ones.
    void remoteRecord_data()
    {
        QTest::addColumn<RemoteAircraft>("aircraft");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");

        const auto row = [](const char* name, const RemoteChange& change, const char* label, const QString& text) {
            QTest::newRow(name) << remote(change) << QString::fromLatin1(label) << text;
        };
        // The remote record gives the page no model and no ICAO type. remoteRecord() fills both
        // labels from a local record first, so "--" also proves that the old text was removed.
        row("type", [](RemoteAircraft&) {}, "typeValue", "--");
        row("icao", [](RemoteAircraft&) {}, "icaoValue", "--");
        row("callsign", [](RemoteAircraft& a) { a.callsign = "CES202"; }, "registrationValue", "CES202");
        row("no callsign", [](RemoteAircraft&) {}, "registrationValue", "--");
        // Without engines the type alone is not shown. In the other direction, a known count with
        // type 3 gets a general word for engine, where the local record would name a helicopter.
        row("no engines", [](RemoteAircraft& a) { a.eng_type = 1; }, "enginesValue", "--");
        row("piston", [](RemoteAircraft& a) { a.eng_count = 1; }, "enginesValue", "1 x 活塞");
        row("jet", [](RemoteAircraft& a) { a.eng_count = 2; a.eng_type = 1; }, "enginesValue", "2 x 喷气");
        row("turboprop", [](RemoteAircraft& a) { a.eng_count = 2; a.eng_type = 2; }, "enginesValue", "2 x 涡桨");
        row("type 3", [](RemoteAircraft& a) { a.eng_count = 2; a.eng_type = 3; }, "enginesValue", "2 x 引擎");
        row("weight", [](RemoteAircraft& a) { a.weight = 70000.2; }, "weightValue", "70000 kg");
        row("cg", [](RemoteAircraft& a) { a.cg = 28.04; }, "cgValue", "28.0% MAC");
        // Unlike the local record, a negative remote centre of gravity is treated as unknown.
        row("cg negative", [](RemoteAircraft& a) { a.cg = -2.0; }, "cgValue", "--");
        row("alt", [](RemoteAircraft& a) { a.alt = 35000.4; }, "altValue", "35000 ft");
        row("hdg", [](RemoteAircraft& a) { a.hdg = 270.6; }, "hdgValue", "271°");
        row("mach", [](RemoteAircraft& a) { a.mach = 0.781; }, "machValue", "0.78");
        row("mach zero", [](RemoteAircraft&) {}, "machValue", "--");
        row("lat", [](RemoteAircraft& a) { a.lat = 22.308917; }, "latValue", "22.30892");
        row("bank is roll", [](RemoteAircraft& a) { a.roll = -10.04; }, "bankValue", "-10.0°");
        row("agl", [](RemoteAircraft& a) { a.agl = 1500.2; }, "aglValue", "1500 ft");
        row("gear down", [](RemoteAircraft& a) { a.gear_down = true; }, "gearValue", "✅ 放下");
        row("gear up", [](RemoteAircraft&) {}, "gearValue", "❌ 收起");
        row("flaps", [](RemoteAircraft& a) { a.flaps = 30; }, "flapsValue", "30");
        row("brake zero", [](RemoteAircraft&) {}, "brakeValue", "0%");
        row("brake", [](RemoteAircraft& a) { a.brake = 80; }, "brakeValue", "80%");
        // The percentage is cut, not rounded: 0.456 becomes 45.6 and then 45. Cutting -0.4 must
        // give "0%" without a minus sign, and 1e12 becomes 1e14, which no 32-bit integer can hold,
        // so the digits must not pass through one.
        row("spoiler", [](RemoteAircraft& a) { a.spoiler = 0.456; }, "spoilerValue", "45%");
        row("spoiler zero", [](RemoteAircraft&) {}, "spoilerValue", "0%");
        row("spoiler negative", [](RemoteAircraft& a) { a.spoiler = -0.004; }, "spoilerValue", "0%");
        row("spoiler nan", [](RemoteAircraft& a) { a.spoiler = notANumber; }, "spoilerValue", "nan%");
        row("spoiler huge", [](RemoteAircraft& a) { a.spoiler = 1e12; }, "spoilerValue", "100000000000000%");
        row("on ground", [](RemoteAircraft& a) { a.on_ground = true; }, "groundValue", "✅ 地面");
        row("in flight", [](RemoteAircraft&) {}, "groundValue", "🛠 空中");
        // Elevator trim has one decimal here and rudder trim two, whereas the local record uses
        // two for both.
        row("elevator trim", [](RemoteAircraft& a) { a.trim_elv = 1.26; }, "elevatorTrimValue", "1.3");
        row("rudder trim", [](RemoteAircraft& a) { a.trim_rud = 0.3; }, "rudderTrimValue", "0.30");
        row("running", [](RemoteAircraft& a) { a.eng_count = 1; a.eng_running[0] = true; }, "engine1State", "✅ 运行");
        // Fire has no display of its own in remote mode: a burning engine that is not running
        // reads as stopped.
        row("fire is not shown", [](RemoteAircraft& a) { a.eng_count = 1; a.eng_on_fire[0] = true; }, "engine1State",
            "❌ 停止");
        row("rpm", [](RemoteAircraft& a) { a.eng_count = 1; a.eng_rpm[0] = 2500; }, "engine1N1", "2500 RPM");
        row("n1", [](RemoteAircraft& a) { a.eng_count = 2; a.eng_type = 1; a.eng_n1[1] = 92.04; }, "engine2N1",
            "92.0%");
        row("egt", [](RemoteAircraft& a) { a.eng_count = 1; a.eng_egt[0] = 700; }, "engine1Egt", "700°C");
        row("fuel flow", [](RemoteAircraft& a) { a.eng_count = 1; a.eng_ff[0] = 900; }, "engine1FuelFlow", "900 kg/h");
        // What the agent never sent is unknown, never 0.
        const auto unreported = [](RemoteAircraft::Reported what) {
            return [what](RemoteAircraft& a) { a.reported &= ~quint32(what); };
        };
        row("alt unreported", unreported(RemoteAircraft::Altitude), "altValue", "--");
        row("position unreported", unreported(RemoteAircraft::Position), "latValue", "--");
        row("ias unreported", unreported(RemoteAircraft::Ias), "iasValue", "--");
        row("ground unreported", unreported(RemoteAircraft::OnGround), "groundValue", "--");
        row("gear unreported", unreported(RemoteAircraft::Gear), "gearValue", "--");
        // Also sets a count of 2, since a count of 0 would give "--" by itself and prove nothing
        // about the report bit.
        row("engines unreported", [](RemoteAircraft& a) { a.eng_count = 2; a.reported &= ~quint32(RemoteAircraft::Engines); },
            "enginesValue", "--");
    }

    void remoteRecord()
    {
        QFETCH(RemoteAircraft, aircraft);
        QFETCH(QString, label);
        QFETCH(QString, text);
        AircraftTab page;
        // Puts local values on the page first, so anything the remote update fails to replace
        // shows up as a leftover, for example "B738" where "--" is expected.
        page.updateData(record([](AircraftData& d) {
            d.aircraftModel = "local";
            d.icaoType = "B738";
            d.engineFire[0] = true;
        }));
        page.updateDataFromRemote(aircraft);
        QCOMPARE(::text(page, label), text);
    }

    // A student's record shows nothing of this simulator's: not even the colour of its gear.
    void remoteReplacesLocalStyles()
    {
        AircraftTab page;
        // Gives both labels a colour first; without it the empty styles expected below would be
        // true of a page that never clears them.
        page.updateData(record([](AircraftData& d) { d.gearDown = true; d.onGround = true; }));
        page.updateDataFromRemote(remote([](RemoteAircraft&) {}));
        QCOMPARE(label(page, "gearValue")->styleSheet(), QString());
        QCOMPARE(label(page, "groundValue")->styleSheet(), QString());
    }

    // Counts are limited to the four rows that exist: -1 shows none, and 5 or 100 shows four.
    void engineRows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("-1") << -1 << 0;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("4") << 4 << 4;
        QTest::newRow("5") << 5 << 4;
        QTest::newRow("100") << 100 << 4;
    }

    // Rows are shown and hidden, never rebuilt; their numbers stay.
    void engineRows()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        AircraftTab page;
        // Starts with all four rows shown, so the next update has to hide rows and not merely
        // leave them hidden.
        page.updateData(record([](AircraftData& d) { d.engineCount = 4; }));
        QCOMPARE(shownEngineRows(page), 4);
        page.updateData(record([count](AircraftData& d) { d.engineCount = count; }));
        QCOMPARE(shownEngineRows(page), shown);
        page.updateDataFromRemote(remote([count](RemoteAircraft& a) { a.eng_count = count; }));
        QCOMPARE(shownEngineRows(page), shown);
        // The row numbers are found by their text and must be unhidden for every count, even 0,
        // when all the value widgets beside them are hidden.
        for (const char* number : {"1", "2", "3", "4"}) {
            bool found = false;
            for (QLabel* l : page.findChildren<QLabel*>())
                found = found || (l->text() == QLatin1String(number) && !l->isHidden());
            QVERIFY2(found, number);
        }
    }

    // Bars cut fractions, so 0.456 gives 45. Slight overshoot is limited to the range, 1.5 giving
    // 100 and -0.3 giving 0, but infinite and huge values give 0 rather than a full bar.
    void throttleBar_data()
    {
        QTest::addColumn<double>("throttle");
        QTest::addColumn<int>("bar");
        QTest::newRow("idle") << 0.0 << 0;
        QTest::newRow("0.456") << 0.456 << 45;
        QTest::newRow("full") << 1.0 << 100;
        QTest::newRow("1.5") << 1.5 << 100;
        QTest::newRow("negative") << -0.3 << 0;
        QTest::newRow("nan") << notANumber << 0;
        QTest::newRow("inf") << inf << 0;
        QTest::newRow("-inf") << -inf << 0;
        QTest::newRow("1e12") << 1e12 << 0;
        QTest::newRow("-1e12") << -1e12 << 0;
    }

    void throttleBar()
    {
        QFETCH(double, throttle);
        QFETCH(int, bar);
        AircraftTab page;
        page.updateData(record([throttle](AircraftData& d) {
            d.engineCount = 2;
            // Engine 2 carries the value under test while engine 1 holds 0.5, so a mixed-up index
            // or a bad value spilling into the neighbouring bar is noticed.
            d.throttle[1] = throttle;
            d.throttle[0] = 0.5;
        }));
        QCOMPARE(throttleOf(page, 2)->value(), bar);
        QCOMPARE(throttleOf(page, 1)->value(), 50);
        page.updateDataFromRemote(remote([throttle](RemoteAircraft& a) {
            a.eng_count = 2;
            a.throttle[1] = throttle;
        }));
        QCOMPARE(throttleOf(page, 2)->value(), bar);
        // The remote record leaves engine 1 at its default, so its bar must drop from the 50 of
        // the local record to 0.
        QCOMPARE(throttleOf(page, 1)->value(), 0);
    }

    // The drawing's deflections are derived from attitude, not from control inputs. The numbers
    // fit a full deflection at 30 degrees: bank 15 gives 0.5 and pitch -6 gives -0.2. True heading
    // 100 minus track 97 is 3, hence a rudder of 0.1. Flaps fit a full scale of 40: 20 gives 0.5.
    void surfaceValues()
    {
        AircraftTab page;
        page.updateData(record([](AircraftData& d) {
            d.bank = 15;
            d.pitch = -6;
            d.headingTrue = 100;
            d.track = 97;
            d.spoiler = 0.25;
            d.flaps = 20;
        }));
        // The pointer is kept across both updates, so the page must write into the same widget and
        // not replace it.
        const ControlSurfaceWidget* s = page.controlSurface();
        QCOMPARE(s->aileron, 0.5);
        QCOMPARE(s->elevator, -0.2);
        QCOMPARE(s->rudder, 0.1);
        QCOMPARE(s->spoiler, 0.25);
        QCOMPARE(s->flap, 0.5);
        page.updateDataFromRemote(remote([](RemoteAircraft& a) {
            a.roll = -30;
            a.pitch = 3;
            a.spoiler = 0.5;
            a.flaps = 10;
        }));
        QCOMPARE(s->aileron, -1.0);
        QCOMPARE(s->elevator, 0.1);
        // The remote update must put the rudder back to 0, or the 0.1 from the local record would
        // stay in the drawing.
        QCOMPARE(s->rudder, 0.0);
        QCOMPARE(s->spoiler, 0.5);
        QCOMPARE(s->flap, 0.25);
    }

    // Offsets are in pixels and fit a full deflection of 12, cut towards zero: 0.5 gives 6, and
    // -0.3 gives -3.6 and so -3. NaN, infinite and huge values are drawn at rest, not at full
    // deflection.
    void surfacePicture_data()
    {
        QTest::addColumn<double>("aileron");
        QTest::addColumn<int>("offset");
        QTest::newRow("rest") << 0.0 << 0;
        QTest::newRow("0.5") << 0.5 << 6;
        QTest::newRow("-0.3") << -0.3 << -3;
        QTest::newRow("nan") << notANumber << 0;
        QTest::newRow("inf") << inf << 0;
        QTest::newRow("1e12") << 1e12 << 0;
        QTest::newRow("-1e12") << -1e12 << 0;
    }

    void surfacePicture()
    {
        QFETCH(double, aileron);
        QFETCH(int, offset);
        ControlSurfaceWidget widget;
        widget.aileron = aileron;
        // The other surfaces carry broken values too; they must lie at rest without harm.
        widget.elevator = aileron;
        widget.rudder = -aileron;
        const QImage image = paint(widget);
        // Repeats the widget's layout for a 200 x 140 canvas. With h = 80, the left sample lies at
        // x = 28 and the right one at x = 172, both on y = 65 at rest. These must change together
        // with the drawing code.
        const int cx = 100, cy = 70, h = (200 - 40) / 2;
        // The two bottom corners show that the background covers the full width and reaches the
        // last row.
        QCOMPARE(image.pixel(0, 139), background);
        QCOMPARE(image.pixel(199, 139), background);
        // The ailerons move in opposite directions. Image y grows downwards, so 0.5 puts the left
        // one at 65 - 6 = 59 and the right one at 65 + 6 = 71.
        QCOMPARE(image.pixel(cx - h + 8, cy - 5 - offset), aileronGreen);
        QCOMPARE(image.pixel(cx + h - 8, cy - 5 + offset), aileronGreen);
        // Once the aileron has moved, the grey outline is visible at its rest position. At offset
        // 0 the green line covers that pixel, so there is nothing to check.
        if (offset != 0)
            QCOMPARE(image.pixel(cx - h + 8, cy - 5), outlineGrey);
    }

    void collaborators()
    {
        // Declared first so that it is destroyed last, after the page, the services and the
        // dispatchers.
        TestEnv env;
        AircraftTab page;
        PositionAircraft positioning;
        FuelManager fuel;
        SimOperationDispatcher first;
        SimOperationDispatcher second;

        // Services attached before the dispatcher get it with it, and later ones get the current one.
        page.setPositionAircraft(&positioning);
        QVERIFY(!positioning.dispatcher);
        page.setDispatcher(&first);
        QCOMPARE(positioning.dispatcher.data(), &first);
        page.setFuelManager(&fuel);
        QCOMPARE(fuel.dispatcher.data(), &first);
        // Replacing the dispatcher must reach services that are already attached, or they would go
        // on using the first one.
        page.setDispatcher(&second);
        QCOMPARE(positioning.dispatcher.data(), &second);
        QCOMPARE(fuel.dispatcher.data(), &second);
        QCOMPARE(page.positionAircraft(), &positioning);
        QCOMPARE(page.fuelManager(), &fuel);

        // Remote mode follows the dispatcher handed in; the change of aircraft replaces every
        // shown value at once.
        page.updateData(record([](AircraftData& d) { d.latitude = 10; }));
        QCOMPARE(text(page, "latValue"), QStringLiteral("10.00000"));
        // Choosing a target is enough to clear the page: no updateData() comes between this call
        // and the "--" below.
        second.setTarget(QStringLiteral("A1"));
        QVERIFY(page.remoteMode());
        QCOMPARE(text(page, "latValue"), QStringLiteral("--"));
        // The first dispatcher has been replaced, so its target must not matter. It keeps "B2" to
        // the end, yet clearing the second one's target returns the page to local mode.
        first.setTarget(QStringLiteral("B2"));
        QVERIFY(page.remoteMode());
        second.setTarget(QString());
        QVERIFY(!page.remoteMode());

        // Removing the dispatcher also takes it away from both services, so neither keeps a
        // pointer to an object the page has let go.
        page.setDispatcher(nullptr);
        QVERIFY(!page.dispatcher());
        QVERIFY(!positioning.dispatcher);
        QVERIFY(!fuel.dispatcher);
    }

    // Without an agent server, or for a target it does not know, the page still shows the
    // student's (empty) record, never this simulator's aircraft under the student's name.
    void remoteModeWithoutRecord()
    {
        TestEnv env;
        AircraftTab page;
        SimOperationDispatcher dispatcher;
        page.setDispatcher(&dispatcher);
        dispatcher.setTarget(QStringLiteral("ghost"));
        QVERIFY(page.remoteMode());
        // The local values differ from "--" on purpose: if the page fell back to the local
        // aircraft, 12 or "B-LOCAL" would appear.
        page.updateData(record([](AircraftData& d) {
            d.latitude = 12;
            d.registration = "B-LOCAL";
        }));
        QCOMPARE(text(page, "latValue"), QStringLiteral("--"));
        QCOMPARE(text(page, "registrationValue"), QStringLiteral("--"));

        // With a server present the target is looked up but not found, a different case from
        // having no server, and the result must be the same empty record.
        BridgeServer server;
        dispatcher.setBridgeServer(&server);
        page.updateData(record([](AircraftData& d) { d.latitude = 13; }));
        QCOMPARE(text(page, "latValue"), QStringLiteral("--"));
        // The same local data that was withheld above is shown once the target is cleared, so the
        // page did not get stuck in remote mode.
        dispatcher.setTarget(QString());
        page.updateData(record([](AircraftData& d) { d.latitude = 13; }));
        QCOMPARE(text(page, "latValue"), QStringLiteral("13.00000"));
    }

    // A target agent on a real agent server over TLS on loopback.
    void remoteTargetThroughAgentServer()
    {
        TestEnv env;
        AgentSeats seats(env.appDir());
        QVERIFY(seats.isValid());
        BridgeServer server;
        // Port 0 lets the system pick a free port, so the clients below must read the real one
        // from port() after the start.
        QVERIFY(server.start(0));
        std::unique_ptr<TlsAgentClient> first = seats.registered(quint16(server.port()), "A1", "CCA101", "msfs");
        std::unique_ptr<TlsAgentClient> second = seats.registered(quint16(server.port()), "B2", "CES202", "msfs");
        QVERIFY(first && second);

        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(&server);
        AircraftTab page;
        page.setDispatcher(&dispatcher);
        const AircraftData local = record([](AircraftData& d) {
            d.latitude = 10;
            d.registration = "B-LOCAL";
        });

        // Chosen before it has reported: the page shows the student's empty record ("--"), not
        // the local aircraft.
        dispatcher.setTarget(QStringLiteral("A1"));
        page.updateData(local);
        QCOMPARE(text(page, "latValue"), QStringLiteral("--"));
        QCOMPARE(text(page, "registrationValue"), QStringLiteral("--"));

        // Created after both agents have registered, so it counts only what follows. The count is
        // cumulative: the waits below expect 1, 2, 3 and 4 in turn.
        QSignalSpy updates(&server, &BridgeServer::aircraftUpdated);
        // The values pick out the rules that differ from local ones: Mach 0 and a negative centre
        // of gravity must give "--", type 3 the general word, and a trim of 1.26 one decimal.
        first->send(status("A1", {{"callsign", "CCA101"}, {"lat", 31.5}, {"lon", 121.25}, {"mach", 0},
                                  {"eng_type", 3}, {"eng_count", 2}, {"cg", -2}, {"trim_elv", 1.26},
                                  {"eng_running", QJsonArray{true, false}}}));
        // Waiting runs the event loop, which the sockets need to deliver the message. A plain
        // comparison here would look before the server had received anything.
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 1, AgentSeats::TimeoutMs);
        // Its own update switched the page to it.
        QCOMPARE(text(page, "latValue"), QStringLiteral("31.50000"));
        QCOMPARE(text(page, "registrationValue"), QStringLiteral("CCA101"));
        QCOMPARE(text(page, "machValue"), QStringLiteral("--"));
        QCOMPARE(text(page, "enginesValue"), QStringLiteral("2 x 引擎"));
        QCOMPARE(text(page, "cgValue"), QStringLiteral("--"));
        QCOMPARE(text(page, "elevatorTrimValue"), QStringLiteral("1.3"));
        QCOMPARE(text(page, "engine1State"), QStringLiteral("✅ 运行"));
        QCOMPARE(shownEngineRows(page), 2);

        // Another agent's record changes nothing.
        second->send(status("B2", {{"callsign", "CES202"}, {"lat", 50.0}, {"eng_count", 4}}));
        // Waits until the server has handled the second agent's report. Without this, the checks
        // below would pass simply because nothing had arrived yet.
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 2, AgentSeats::TimeoutMs);
        QCOMPARE(text(page, "latValue"), QStringLiteral("31.50000"));
        QCOMPARE(text(page, "registrationValue"), QStringLiteral("CCA101"));

        // The next local update shows the target's record instead.
        page.updateData(local);
        QCOMPARE(text(page, "registrationValue"), QStringLiteral("CCA101"));

        // Cleared: the next local update shows this computer's aircraft again, and the agent's own
        // updates no longer reach the page.
        dispatcher.setTarget(QString());
        page.updateData(local);
        QCOMPARE(text(page, "latValue"), QStringLiteral("10.00000"));
        first->send(status("A1", {{"lat", 32.0}}));
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 3, AgentSeats::TimeoutMs);
        // The registration is still the local one after the agent's third report, so that report
        // did not reach the page.
        QCOMPARE(text(page, "registrationValue"), QStringLiteral("B-LOCAL"));

        // A server the dispatcher no longer uses no longer feeds the page.
        dispatcher.setTarget(QStringLiteral("A1"));
        // No update follows the choice of target, so the page must fetch the stored record at
        // once. The 32.0 arrived while the agent was not the target, which shows that the server
        // keeps records for unwatched agents too.
        QCOMPARE(text(page, "latValue"), QStringLiteral("32.00000"));
        dispatcher.setBridgeServer(nullptr);
        first->send(status("A1", {{"lat", 33.0}}));
        // The spy listens to the server itself and still counts this report, which proves that
        // 33.0 arrived while the page kept 32.
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 4, AgentSeats::TimeoutMs);
        QCOMPARE(text(page, "latValue"), QStringLiteral("32.00000"));
        server.stop();
    }

    // Completers need both navigation data and a show: showing the page without data leaves them
    // unbuilt, and a later show with data builds them.
    void completersOnFirstShowWithNavData()
    {
        TestEnv env;
        AircraftTab page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!page.completersReady());
        // Hiding is needed because show() on a visible page does nothing, so no second show would
        // take place after the data is set.
        page.hide();
        NavDataProvider navData;
        page.setNavData(&navData);
        QCOMPARE(page.navData(), &navData);
        page.show();
        // Checked without waiting, so the completers must be ready by the time show() returns.
        QVERIFY(page.completersReady());
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file; without it the class's
// meta-object code would be missing at link time.
QTEST_MAIN(tst_AircraftTab)
#include "tst_aircrafttab.moc"
