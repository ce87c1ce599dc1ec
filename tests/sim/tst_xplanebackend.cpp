/*
 * Drives XPlaneBackend over loopback UDP against an XPlanePeer that plays the simulator, and
 * checks requests, replies and writes down to their bytes. Connecting sends one RREF request per
 * subscribed dataref; replies carry pairs of index and float, which the tests follow into the
 * record, the signals and the fuel and payload announcements. start() leaves a back-end that has
 * subscribed but is not connected yet, as the first reply does that, and reply() then feeds one
 * datagram and waits for it to be handled. start() also sets the request timer to a minute, so
 * tests that need ticks shorten it or call onRequestData(). Tests about the simulator's version
 * set it on the peer first and then use bringUp().
 */
#include "core/applogger.h"
#include "sim/xplanebackend.h"
#include "sim/xplanedatagram.h"
#include "support/xplanepeer.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

using Record = XPlanePeer::Record;
using Field = std::function<double(const AircraftData&)>;

// Compares false with any number, so a plain threshold test reads it as off, and converting it to
// an integer is undefined. The decoding rows use it to show which fields fall to 0 and which keep
// their value.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Record fields by name, so that the decoding table can name what each row checks.
const QHash<QString, Field>& fields()
{
    // A digit at the end of a name is an array position counted from 0, while the row names in
    // decode_data() count engines from 1: "rpm engine 4" reads rpm3.
    static const QHash<QString, Field> map{
        {"latitude", [](const AircraftData& d) { return d.latitude; }},
        {"longitude", [](const AircraftData& d) { return d.longitude; }},
        {"altitude", [](const AircraftData& d) { return d.altitude; }},
        {"altitudeAgl", [](const AircraftData& d) { return d.altitudeAgl; }},
        {"tas", [](const AircraftData& d) { return d.tas; }},
        {"fuelFlow1", [](const AircraftData& d) { return d.fuelFlow[1]; }},
        {"fuelTotal", [](const AircraftData& d) { return d.fuelTotal; }},
        {"groundSpeed", [](const AircraftData& d) { return d.groundSpeed; }},
        {"gearDown", [](const AircraftData& d) { return double(d.gearDown); }},
        {"flaps", [](const AircraftData& d) { return double(d.flaps); }},
        {"onGround", [](const AircraftData& d) { return double(d.onGround); }},
        {"throttle0", [](const AircraftData& d) { return d.throttle[0]; }},
        {"throttle1", [](const AircraftData& d) { return d.throttle[1]; }},
        {"engineCount", [](const AircraftData& d) { return double(d.engineCount); }},
        {"engineType", [](const AircraftData& d) { return double(d.engineType); }},
        {"engineN1_3", [](const AircraftData& d) { return d.engineN1[3]; }},
        {"running3", [](const AircraftData& d) { return double(d.engineRunning[3]); }},
        {"fire1", [](const AircraftData& d) { return double(d.engineFire[1]); }},
        {"rpm3", [](const AircraftData& d) { return d.rpm[3]; }},
        {"parkingBrake", [](const AircraftData& d) { return double(d.parkingBrake); }},
        {"nav1", [](const AircraftData& d) { return d.nav1; }},
        {"com2Standby", [](const AircraftData& d) { return d.com2Standby; }},
        {"adf", [](const AircraftData& d) { return d.adf; }},
        {"apMaster", [](const AircraftData& d) { return double(d.apMaster); }},
        {"apHeadingHold", [](const AircraftData& d) { return double(d.apHeadingHold); }},
        {"apAltitudeHold", [](const AircraftData& d) { return double(d.apAltitudeHold); }},
        {"apVerticalSpeedHold", [](const AircraftData& d) { return double(d.apVerticalSpeedHold); }},
        {"apSpeedHold", [](const AircraftData& d) { return double(d.apSpeedHold); }},
        {"apVnav", [](const AircraftData& d) { return double(d.apVnav); }},
        {"apNav", [](const AircraftData& d) { return double(d.apNav); }},
        {"apApproach", [](const AircraftData& d) { return double(d.apApproach); }},
        {"gForce", [](const AircraftData& d) { return d.gForce; }},
        {"cdi", [](const AircraftData& d) { return d.cdi; }},
        {"gsi", [](const AircraftData& d) { return d.gsi; }},
        {"seaLevelPressure", [](const AircraftData& d) { return d.seaLevelPressure; }},
        {"altimeterSetting", [](const AircraftData& d) { return d.altimeterSetting; }},
        {"visibility", [](const AircraftData& d) { return d.visibility; }},
    };
    return map;
}

// The subscribed indexes in the order they go out: latitude … indicated altitude, N1 … engine
// type, engine speeds, trims … radios … autopilot, fuel and weights, type and tail number texts,
// local state,
// forces and deviations, fuel layout, weather.
QList<int> expectedIndexes()
{
    QList<int> out;
    // Both ends are included, so range(0, 21) adds 22 indexes.
    auto range = [&out](int from, int to) {
        for (int i = from; i <= to; ++i)
            out.append(i);
    };
    range(0, 21);
    range(30, 49);
    // This is sending order, not numeric order: 147 to 150 follow 49. With 22 + 20 = 42 indexes
    // before it, 147 sits at position 42, where subscriptions() expects the first engine speed.
    range(147, 150);
    range(50, 54);
    range(60, 80);
    range(91, 100);
    range(160, 167);
    range(170, 177);
    range(112, 123);
    range(130, 145);
    // The ranges add up to 126 entries: 22 + 20 + 4 + 5 + 21 + 10 + 8 + 8 + 12 + 16.
    return out;
}

// Reads four bytes at a byte offset, whatever the alignment or the byte order of this machine.
// Nothing checks the length, so callers compare the packet's size first or read from packets known
// to be long enough.
qint32 le32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

float leFloat(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<float>(bytes.constData() + offset);
}

// Takes eight bytes where the two readers above take four, so consecutive doubles in a packet lie
// 8 apart.
double leDouble(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<double>(bytes.constData() + offset);
}

} // namespace

// Holds one peer and one back-end per test or data row. Besides signals and the record, some tests
// read the back-end's own state, such as fuelConfigSent and tankRatios, to see that it is cleared
// when it should be.
class tst_XPlaneBackend : public QObject
{
    Q_OBJECT

    std::unique_ptr<XPlanePeer> m_peer;
    // Declared last and so destroyed first, while the peer it talks to still exists.
    std::unique_ptr<XPlaneBackend> m_backend;

    // A back-end subscribed to a fresh peer, with its first batch of requests received.
    void start()
    {
        m_peer = std::make_unique<XPlanePeer>();
        QVERIFY(m_peer->isBound());
        m_backend = std::make_unique<XPlaneBackend>();
        // Re-subscriptions only where a test asks for them.
        m_backend->setRequestInterval(60000);
        m_backend->setHost(QStringLiteral("127.0.0.1"), m_peer->port());
        // UDP has no handshake, so success here does not mean that a simulator answered.
        QVERIFY(m_backend->connect());
        // Waits for the full first batch, one datagram per dataref. Tests can then index
        // datagrams() by position, or clear it without late requests trickling in.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->datagrams().size(), XPlaneDatarefCount, 3000);
    }

    // Sends one reply and waits until the back-end has handled it.
    void reply(const QList<Record>& records)
    {
        // One datagram gives one signal however many records it holds, even none, which is why
        // reply({}) works as a bare sign of life.
        QSignalSpy changed(m_backend.get(), &ISimBackend::aircraftDataChanged);
        m_peer->sendReply(records);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
    }

private Q_SLOTS:
    // The back-end goes first because its destruction still reports a disconnection, as
    // disconnectAndIdentity() shows. Tests that use local objects leave both pointers null, which
    // reset() accepts.
    void cleanup()
    {
        m_backend.reset();
        m_peer.reset();
    }

    void subscriptions()
    {
        start();
        const QList<XPlanePeer::Datagram>& got = m_peer->datagrams();
        const QList<int> indexes = expectedIndexes();
        QCOMPARE(indexes.size(), 126);
        for (int row = 0; row < got.size(); ++row) {
            const QByteArray& d = got.at(row).data;
            // 413 bytes are the tag with its zero (5), the rate (4), the index (4) and a path
            // field of 400.
            QCOMPARE(d.size(), 413);
            QCOMPARE(d.left(5), QByteArray("RREF\0", 5));
            // The first number is the rate, five replies a second; the second is the index that
            // the simulator sends back with each value.
            QCOMPARE(le32(d, 5), 5);
            QCOMPARE(le32(d, 9), indexes.at(row));
            const QByteArray path = d.mid(13);
            const int end = path.indexOf('\0');
            QVERIFY(end > 0);
            // From the first zero on, the rest of the 400 bytes must be zero too, so no stray
            // memory goes out behind a short path.
            QCOMPARE(path.mid(end), QByteArray(400 - end, '\0'));
            QVERIFY(path.startsWith("sim/"));
        }
        QCOMPARE(got.at(0).data.mid(13).constData(), "sim/flightmodel/position/latitude");
        // Position 42 carries index 147, the first one out of numeric order.
        QCOMPARE(got.at(42).data.mid(13).constData(),
                 "sim/cockpit2/engine/indicators/engine_speed_rpm[0]");
        // Position 109 is index 123, the end of the range from 112; position 125 below is the last
        // request, index 145.
        QCOMPARE(got.at(109).data.mid(13).constData(), "sim/flightmodel/weight/m_fixed");
        QCOMPARE(got.at(125).data.mid(13).constData(),
                 "sim/cockpit2/gauges/actuators/barometer_setting_in_hg_pilot");
        // Requests alone do not connect; a reply has to come.
        QVERIFY(!m_backend->isConnected());
    }

    // Names as X-Plane 11 and 12 publish them in their DataRefs.txt (arrays one element at a time).
    void subscribedNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("name");
        // Keyed by index and not by position in the batch, so reordering the requests leaves these
        // rows valid. The path serves as the row's name as well.
        const QList<QPair<int, const char*>> rows{
            {4, "sim/flightmodel/position/true_airspeed"},
            {11, "sim/flightmodel/weight/m_fuel_total"},
            {12, "sim/flightmodel2/gear/deploy_ratio[0]"},
            {14, "sim/flightmodel/failures/onground_any"},
            {16, "sim/flightmodel/misc/machno"},
            {38, "sim/flightmodel/engine/ENGN_FF_[0]"},
            {46, "sim/cockpit2/annunciators/engine_fires[0]"},
            {47, "sim/cockpit2/annunciators/engine_fires[1]"},
            {48, "sim/aircraft/prop/acf_en_type[0]"},
            {49, "sim/version/xplane_internal_version"},
            {64, "sim/cockpit2/radios/actuators/com1_frequency_hz_833"},
            {65, "sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833"},
            {66, "sim/cockpit2/radios/actuators/com2_frequency_hz_833"},
            {67, "sim/cockpit2/radios/actuators/com2_standby_frequency_hz_833"},
            {70, "sim/cockpit/autopilot/autopilot_mode"},
            {78, "sim/cockpit2/autopilot/fms_vnav"},
            {92, "sim/flightmodel/weight/m_fuel[0]"},
            {115, "sim/flightmodel/position/groundspeed"},
            {116, "sim/flightmodel/position/psi"},
            {130, "sim/aircraft/weight/acf_m_fuel_tot"},
            {144, "sim/weather/barometer_sealevel_inhg"},
            {160, "sim/aircraft/view/acf_ICAO[0]"},
            {177, "sim/aircraft/view/acf_tailnum[7]"},
        };
        for (const auto& row : rows)
            QTest::newRow(row.second) << row.first << QByteArray(row.second);
    }

    void subscribedNames()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, name);
        start();
        // Stays empty when no request carries the index, so a dropped subscription fails the
        // comparison instead of passing unnoticed. Building the array from a char pointer stops at
        // the first zero and so drops the padding.
        QByteArray sent;
        for (const QByteArray& d : m_peer->datagramsTagged("RREF")) {
            if (le32(d, 9) == index)
                sent = QByteArray(d.constData() + 13);
        }
        QCOMPARE(sent, name);
    }

    void resubscribes()
    {
        start();
        m_peer->clear();
        // Five ticks of 10 ms bring a batch about every 50 ms, and the wait is for two of them.
        m_backend->setRequestInterval(10);
        // Every fifth tick sends the whole list again.
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->datagrams().size() >= 2 * XPlaneDatarefCount, 3000);
        // The datagram right after one full batch has index 0 again: the list starts over rather
        // than going on with other indexes.
        QCOMPARE(le32(m_peer->datagrams().at(XPlaneDatarefCount).data, 9), 0);
    }

    void longPathIsCut()
    {
        const QByteArray path(450, 'a');
        const QByteArray d = buildRrefRequest(7, path.constData(), 5);
        QCOMPARE(d.size(), 413);
        // The path field holds 400 bytes and its last stays zero, so 399 of the 450 characters get
        // through. A DREF path is treated differently, as writes() shows.
        QCOMPARE(d.mid(13, 399), path.left(399));
        QCOMPARE(d.at(412), '\0');
    }

    // A row is one reply. Where it names the same index twice, the records apply in order: the
    // first sets a good value and the second shows whether a bad one replaces or keeps it.
    void decode_data()
    {
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");

        auto row = [](const char* name, QList<Record> records, const char* field, double expected) {
            QTest::newRow(name) << records << QString::fromLatin1(field) << expected;
        };
        row("latitude as received", {{0, 47.5f}}, "latitude", 47.5);
        // 1000 m / 0.3048 is about 3280.84 ft.
        row("elevation m to ft", {{2, 1000.0f}}, "altitude", 1000 / 0.3048);
        row("agl m to ft", {{17, 12.5f}}, "altitudeAgl", 12.5 / 0.3048);
        // 3600 s per hour over 1852 m per nautical mile: 10 m/s is about 19.44 kt.
        row("groundspeed m/s to kt", {{5, 10.0f}}, "groundSpeed", 10.0 * 3600 / 1852);
        row("tas m/s to kt", {{4, 100.0f}}, "tas", 100.0 * 3600 / 1852);
        // 0.25 kg/s times 3600 is 900 kg/h; the mass unit stays.
        row("fuel flow kg/s to kg/h", {{39, 0.25f}}, "fuelFlow1", 900);
        row("fuel total kg as received", {{11, 1234.5f}}, "fuelTotal", 1234.5);
        row("gear 0.5 is up", {{12, 0.5f}}, "gearDown", 0);
        row("gear 0.51 is down", {{12, 0.51f}}, "gearDown", 1);
        // NaN is not above 0.5, so the gear falls back to up, where flaps, throttle, engine count
        // and engine type keep their last value.
        row("gear NaN is up", {{12, 1.0f}, {12, NaN}}, "gearDown", 0);
        // The ratio becomes a percentage and is cut, not rounded: 49.9 gives 49.
        row("flaps truncated", {{13, 0.499f}}, "flaps", 49);
        row("flaps full", {{13, 1.0f}}, "flaps", 100);
        row("flaps NaN keeps", {{13, 0.25f}, {13, NaN}}, "flaps", 25);
        row("on ground", {{14, 0.6f}}, "onGround", 1);
        // Values outside 0 to 1 are ignored rather than limited; both ends themselves are
        // accepted. The expected value is widened from 0.3f because that float is about
        // 0.300000012, too far from 0.3 for QCOMPARE on doubles.
        row("throttle above 1 keeps", {{18, 0.3f}, {18, 1.2f}}, "throttle0", double(0.3f));
        row("throttle below 0 keeps", {{18, 0.3f}, {18, -0.1f}}, "throttle0", double(0.3f));
        row("throttle NaN keeps", {{18, 0.4f}, {18, NaN}}, "throttle0", double(0.4f));
        row("throttle exactly 1", {{19, 0.5f}, {19, 1.0f}}, "throttle1", 1);
        row("throttle exactly 0", {{19, 0.5f}, {19, 0.0f}}, "throttle1", 0);
        // Unlike the throttle, the count is limited to 0 to 4: 6 gives 4 and -1 gives 0. The limit
        // must come before the conversion to int, which 1e30 would overflow.
        row("engine count 6 is 4", {{20, 6.0f}}, "engineCount", 4);
        row("engine count -1 is 0", {{20, -1.0f}}, "engineCount", 0);
        row("engine count truncated", {{20, 2.9f}}, "engineCount", 2);
        row("engine count NaN keeps", {{20, 2.0f}, {20, NaN}}, "engineCount", 2);
        row("engine count huge is 4", {{20, 1e30f}}, "engineCount", 4);
        // Codes neither list gives have no kind; the version assumed here is 11.
        row("engine type -3 unknown", {{48, -3.0f}}, "engineType", -1);
        // Not cut to 1, which would make it a piston engine: a fraction is no code at all.
        row("engine type 1.7 unknown", {{48, 1.7f}}, "engineType", -1);
        row("engine type 99 unknown", {{48, 99.0f}}, "engineType", -1);
        row("engine type NaN keeps", {{48, 5.0f}, {48, NaN}}, "engineType", 1);
        // Per-engine values sit on consecutive indexes, so 33 is 30 + 3 and belongs to the fourth
        // engine.
        row("N1 engine 4", {{33, 88.5f}}, "engineN1_3", 88.5);
        row("running 0.5 is off", {{45, 0.5f}}, "running3", 0);
        row("running 1 is on", {{45, 1.0f}}, "running3", 1);
        row("fire engine 2", {{47, 0.9f}}, "fire1", 1);
        row("rpm engine 4", {{150, 2400.0f}}, "rpm3", 2400);
        // Stored as a percentage and cut, so 0.999 stays at 99 and a full 1.0 is needed for 100.
        row("parking brake truncated", {{53, 0.999f}}, "parkingBrake", 99);
        row("parking brake set", {{53, 1.0f}}, "parkingBrake", 100);
        // The unit differs by radio: nav in steps of 10 kHz, 11030 / 100 = 110.30, but com in kHz,
        // 121800 / 1000 = 121.80.
        row("nav1 10 kHz units to MHz", {{60, 11030.0f}}, "nav1", 110.30);
        row("com2 standby kHz to MHz", {{67, 121800.0f}}, "com2Standby", 121.80);
        // 118.825 needs the kHz unit; in steps of 10 kHz its last digit would be lost.
        row("com2 standby 8.33 channel", {{67, 118825.0f}}, "com2Standby", 118.825);
        row("adf as received", {{68, 350.0f}}, "adf", 350);
        // One number covers flight director and autopilot: 1 is the flight director alone, so the
        // master flag needs 2.
        row("ap master 0.5 off", {{70, 0.5f}}, "apMaster", 0);
        row("ap master 2 on", {{70, 2.0f}}, "apMaster", 1);
        row("flight director alone is no autopilot", {{70, 1.0f}}, "apMaster", 0);
        // Mode numbers are cut to whole ones before they are compared, so 11.9 is still mode 11
        // and 10.9 is not.
        row("heading mode 11", {{75, 11.0f}}, "apHeadingHold", 1);
        row("heading mode 11.9", {{75, 11.9f}}, "apHeadingHold", 1);
        row("heading mode 10.9", {{75, 10.9f}}, "apHeadingHold", 0);
        // One index feeds two flags: 14 sets vertical speed hold, 16 sets altitude hold. Any reply
        // with this index writes both, so mode 15 clears whichever was set.
        row("altitude mode 14 is vs", {{76, 14.0f}}, "apVerticalSpeedHold", 1);
        row("altitude mode 14 not alt", {{76, 14.0f}}, "apAltitudeHold", 0);
        row("altitude mode 16 is alt", {{76, 16.0f}}, "apAltitudeHold", 1);
        row("altitude mode 16 not vs", {{76, 16.0f}}, "apVerticalSpeedHold", 0);
        row("altitude mode 15 clears alt", {{76, 16.0f}, {76, 15.0f}}, "apAltitudeHold", 0);
        row("altitude mode 15 clears vs", {{76, 14.0f}, {76, 15.0f}}, "apVerticalSpeedHold", 0);
        row("speed mode 13", {{77, 13.0f}}, "apSpeedHold", 1);
        row("speed mode 12", {{77, 12.0f}}, "apSpeedHold", 0);
        row("vnav 0.5 off", {{78, 0.5f}}, "apVnav", 0);
        // Both 21 and 22 count as nav. 23 does not count here, but it is the approach mode when it
        // arrives on index 80.
        row("nav mode 21", {{79, 21.0f}}, "apNav", 1);
        row("nav mode 22", {{79, 22.0f}}, "apNav", 1);
        row("nav mode 20", {{79, 20.0f}}, "apNav", 0);
        row("nav mode 23", {{79, 23.0f}}, "apNav", 0);
        row("approach mode 23", {{80, 23.0f}}, "apApproach", 1);
        row("approach mode 22", {{80, 22.0f}}, "apApproach", 0);
        row("g load", {{120, 1.25f}}, "gForce", 1.25);
        row("localizer deviation", {{121, -1.5f}}, "cdi", -1.5);
        row("glideslope deviation", {{122, 0.75f}}, "gsi", 0.75);
        row("visibility", {{143, 9999.0f}}, "visibility", 9999);
        // 29.92 inHg times 33.86389 is about 1013.2 mbar. The factor is applied to the received
        // float, hence the widened 29.92f.
        row("sea level inHg to mbar", {{144, 29.92f}}, "seaLevelPressure", double(29.92f) * 33.86389);
        row("altimeter inHg to mbar", {{145, 30.0f}}, "altimeterSetting", 30.0 * 33.86389);
    }

    void decode()
    {
        QFETCH(QList<Record>, records);
        QFETCH(QString, field);
        QFETCH(double, expected);
        start();
        // Each row has a back-end of its own from start(), so a value left by another row cannot
        // satisfy the check.
        reply(records);
        const double got = fields().value(field)(m_backend->aircraftData());
        QCOMPARE(got, expected);
    }

    // The wind speed dataref keeps its old name, but X-Plane 12 fills it in m/s.
    // The wind speed dataref keeps its old name, but X-Plane 12 fills it in m/s; what the
    // simulator says it is outranks what was assumed.
    void windSpeedPerVersion_data()
    {
        QTest::addColumn<int>("assumed");
        QTest::addColumn<int>("answered");
        QTest::addColumn<double>("knots");
        // 0 stands for a simulator that tells no version, which leaves the assumption in force.
        // The received 10 then stays 10 kt under 11 and becomes about 19.44 kt under 12.
        QTest::newRow("X-Plane 11 knots") << 11 << 0 << 10.0;
        QTest::newRow("X-Plane 12 m/s") << 12 << 0 << 10.0 * 3600 / 1852;
        QTest::newRow("12 answers where 11 was assumed") << 11 << 120105 << 10.0 * 3600 / 1852;
        QTest::newRow("11 answers where 12 was assumed") << 12 << 115501 << 10.0;
    }

    void windSpeedPerVersion()
    {
        QFETCH(int, assumed);
        QFETCH(int, answered);
        QFETCH(double, knots);
        m_peer = std::make_unique<XPlanePeer>();
        // Set before bringUp(), so that the link comes up with this answer and the wind is
        // converted by it.
        m_peer->setVersion(answered);
        m_backend = std::make_unique<XPlaneBackend>();
        m_backend->setXPlaneVersion(assumed);
        QVERIFY(m_peer->bringUp(*m_backend, {{142, 10.0f}}));
        QCOMPARE(m_backend->aircraftData().windSpeed, knots);
    }

    // Which X-Plane answers is its own word, known by the time the link is announced, whatever
    // the process list of this computer made the back-end assume.
    void versionFromTheSimulator_data()
    {
        QTest::addColumn<int>("assumed");
        QTest::addColumn<int>("answered");
        QTest::addColumn<int>("type");
        // The answer is one whole number with the major version in front: 120105 and 121000 read
        // as 12, 115501 as 11. 105105 is older still and is treated as 11; 0 and 7 are no usable
        // answer.
        QTest::newRow("12 on another computer") << 11 << 120105 << int(XPlane12);
        QTest::newRow("12.1") << 11 << 121000 << int(XPlane12);
        QTest::newRow("11.55 where 12 was assumed") << 12 << 115501 << int(XPlane11);
        QTest::newRow("10 reads as 11") << 12 << 105105 << int(XPlane11);
        QTest::newRow("no answer keeps the assumption") << 12 << 0 << int(XPlane12);
        QTest::newRow("nonsense keeps the assumption") << 12 << 7 << int(XPlane12);
    }

    void versionFromTheSimulator()
    {
        QFETCH(int, assumed);
        QFETCH(int, answered);
        QFETCH(int, type);
        m_peer = std::make_unique<XPlanePeer>();
        m_peer->setVersion(answered);
        m_backend = std::make_unique<XPlaneBackend>();
        m_backend->setXPlaneVersion(assumed);
        // Records the type at the moment connected is emitted. The second check after bringUp()
        // could also pass if the type were corrected late; this one could not.
        SimType announced = NoSim;
        XPlaneBackend* backend = m_backend.get();
        QObject::connect(backend, &ISimBackend::connected, backend,
                         [&announced, backend] { announced = backend->simType(); });
        QVERIFY(m_peer->bringUp(*m_backend, {}));
        QCOMPARE(int(announced), type);
        QCOMPARE(int(m_backend->simType()), type);
    }

    // X-Plane 11 answers, falls silent, X-Plane 12 answers on the same port; then 11 again
    // without a pause. Each gets its own version's names, and each change is a new connection.
    void versionSwitchOnTheSamePort()
    {
        m_peer = std::make_unique<XPlanePeer>();
        m_peer->setVersion(115501);
        m_backend = std::make_unique<XPlaneBackend>();
        m_backend->setXPlaneVersion(12);
        // Short enough for the 200 ms pause below to count as silence.
        m_backend->setSilenceTimeout(150);
        QVERIFY(m_peer->bringUp(*m_backend, {}));
        QCOMPARE(m_backend->simType(), XPlane11);
        QSignalSpy lost(m_backend.get(), &ISimBackend::disconnected);
        QSignalSpy back(m_backend.get(), &ISimBackend::connected);
        // Performs an operation and returns the dataref path it wrote. "nothing" means that
        // perform() declined and nothing was awaited; "lost" means that it accepted but no
        // readable DREF came within two seconds. The peer is cleared first, so the first DREF
        // found belongs to this operation.
        const auto sent = [this](const SimOperation& op) {
            m_peer->clear();
            if (!m_backend->perform(op))
                return QByteArray("nothing");
            QByteArray path;
            float value = 0;
            if (!QTest::qWaitFor([this] { return !m_peer->datagramsTagged("DREF").isEmpty(); }, 2000)
                || !XPlanePeer::decodeDref(m_peer->datagramsTagged("DREF").first(), &path, &value))
                return QByteArray("lost");
            return path;
        };
        const SimOperation wind = SimOperation::weather(SimOperation::WindSpeed, 20);
        QCOMPARE(sent(wind), QByteArray("sim/weather/wind_speed_kt[0]"));

        // Silence: the link is lost (the request timer is out of the way, so tick it by hand).
        QTest::qWait(200);
        // The time already passed has no effect until a tick looks at it: the silence check runs
        // in the request handler.
        m_backend->onRequestData();
        QCOMPARE(lost.size(), 1);
        m_peer->setVersion(120105);
        reply({});
        QCOMPARE(back.size(), 1);
        QCOMPARE(m_backend->simType(), XPlane12);
        // The same operation now goes to X-Plane 12's dataref, whose values are in m/s, so both
        // path and unit follow the version.
        QCOMPARE(sent(wind), QByteArray("sim/weather/region/wind_speed_msc[0]"));
        // The avionics failure has no counterpart under 12: perform() returns false and no packet
        // leaves. The same call under 11 below does write.
        QCOMPARE(sent(SimOperation::failure(QStringLiteral("gen_avionics"), true)), QByteArray("nothing"));

        // Straight from 12 to 11 on the same port.
        m_peer->setVersion(115501);
        reply({});
        // One reply brought both signals: the old link is reported lost and the new one connected,
        // so listeners can drop what they hold from version 12. The back-end ends up connected.
        QCOMPARE(lost.size(), 2);
        QCOMPARE(back.size(), 2);
        QVERIFY(m_backend->isConnected());
        QCOMPARE(m_backend->simType(), XPlane11);
        QCOMPARE(sent(wind), QByteArray("sim/weather/wind_speed_kt[0]"));
        QCOMPARE(sent(SimOperation::failure(QStringLiteral("gen_avionics"), true)),
                 QByteArray("sim/operation/failures/rel_gen_avio"));
    }

    // acf_en_type as each version's DataRefs.txt numbers it, against the record's kinds (0 piston,
    // 1 jet, 2 turboprop, 4 rocket, -1 none of them). The version arrives after the code.
    void engineKinds_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<float>("code");
        QTest::addColumn<int>("kind");
        // Takes the code as float, so the rows can use whole numbers and still match the float
        // column.
        const auto row = [](const char* name, int version, float code, int kind) {
            QTest::newRow(name) << version << code << kind;
        };
        row("11 recip carb", 115501, 0, 0);
        row("11 recip injected", 115501, 1, 0);
        row("11 free turbine", 115501, 2, 2);
        row("11 electric", 115501, 3, -1);
        row("11 lo bypass jet", 115501, 4, 1);
        row("11 hi bypass jet", 115501, 5, 1);
        row("11 rocket", 115501, 6, 4);
        // Code 7 shows why the version matters: tip rockets, kind 4, under 11, but a multi-spool
        // jet, kind 1, under 12.
        row("11 tip rockets", 115501, 7, 4);
        row("11 fixed turbine", 115501, 8, 2);
        row("11 beyond the list", 115501, 9, -1);
        row("12 recip carb", 120105, 0, 0);
        row("12 recip injected", 120105, 1, 0);
        row("12 electric", 120105, 3, -1);
        row("12 single spool jet", 120105, 5, 1);
        row("12 rocket", 120105, 6, 4);
        row("12 multi spool jet", 120105, 7, 1);
        row("12 free turboprop", 120105, 9, 2);
        row("12 fixed turboprop", 120105, 10, 2);
        // Codes 2, 4 and 8 have a kind under 11 and none under 12, so the older table must not
        // serve as a fallback.
        row("12 no longer lists 2", 120105, 2, -1);
        row("12 no longer lists 4", 120105, 4, -1);
        row("12 no longer lists 8", 120105, 8, -1);
    }

    void engineKinds()
    {
        QFETCH(int, version);
        QFETCH(float, code);
        QFETCH(int, kind);
        m_peer = std::make_unique<XPlanePeer>();
        m_peer->setVersion(version);
        m_backend = std::make_unique<XPlaneBackend>();
        // The opposite of what answers, so that only the answer can give the right kind.
        m_backend->setXPlaneVersion(version >= 120000 ? 11 : 12);
        // The code may first be read by the wrong list: 7 gives a jet under an assumed 12 and must
        // turn into a rocket once 11 answers. Keeping only the finished kind, and not the code,
        // would break this.
        QVERIFY(m_peer->bringUp(*m_backend, {{48, code}}));
        QCOMPARE(m_backend->aircraftData().engineType, kind);
    }

    // X-Plane 12 publishes each payload station's maximum (acf_m_station_max, float[9], kgs,
    // readable); X-Plane 11 publishes none. They are asked of a simulator that said it is 12 (also
    // in every re-subscription), and announced once all nine are in and whenever they change.
    void payloadStations_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QList<double>>("maxima");
        QTest::addColumn<bool>("asked");
        // Maxima in kilograms for stations 0 to 8, 0 meaning none. Rows that are not asked leave
        // the list empty because they return before it is used.
        QTest::newRow("12 with stations") << 120105 << QList<double>{80, 120, 0, 900, 0, 0, 0, 0, 0} << true;
        QTest::newRow("12 without stations") << 120105 << QList<double>(9, 0.0) << true;
        QTest::newRow("12 with broken maxima") << 120105 << QList<double>{-5, 40, 0, 0, 0, 0, 0, 0, 0} << true;
        QTest::newRow("11") << 115501 << QList<double>() << false;
        // No answer counts as not being 12, although the test assumes 12.
        QTest::newRow("no version answered") << 0 << QList<double>() << false;
    }
    void payloadStations()
    {
        QFETCH(int, version);
        QFETCH(QList<double>, maxima);
        QFETCH(bool, asked);
        m_peer = std::make_unique<XPlanePeer>();
        m_peer->setVersion(version);
        m_backend = std::make_unique<XPlaneBackend>();
        // An assumed 12 is not an answer.
        m_backend->setXPlaneVersion(12);
        QSignalSpy announced(m_backend.get(), &ISimBackend::payloadStationsChanged);
        QVERIFY(m_peer->bringUp(*m_backend, {}));
        // Finds a station by its path in the requests seen so far, so the test does not depend on
        // the numbers the back-end picked. -1 means that it was not asked for.
        const auto index = [this](int station) {
            return m_peer->subscribedIndex(QByteArray("sim/aircraft/weight/acf_m_station_max[")
                                           + QByteArray::number(station) + ']');
        };
        QList<double> none;
        if (!asked) {
            reply({});
            for (int station = 0; station < 9; ++station)
                QCOMPARE(index(station), -1);
            m_peer->clear();
            for (int tick = 0; tick < 5; ++tick)
                m_backend->onRequestData();
            // Five ticks make one re-subscription. Its size shows that the common list went out
            // without additions.
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->datagramsTagged("RREF").size(), XPlaneDatarefCount, 2000);
            QCOMPARE(index(0), -1);
            QCOMPARE(announced.size(), 0);
            QVERIFY(!m_backend->announcedPayloadStations(&none));
            return;
        }
        // Station 8 is the last of the nine, so its request is the one to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(index(8) >= 0, 2000);
        QList<Record> records;
        for (int station = 0; station < 9; ++station)
            records.append({quint32(index(station)), float(maxima.at(station))});
        // Eight of nine are not yet a set.
        reply(records.mid(0, 8));
        QCOMPARE(announced.size(), 0);
        // The ninth value completes the set, and the announcement comes with this reply, not
        // before.
        reply(records.mid(8));
        QCOMPARE(announced.size(), 1);
        QList<double> expected;
        // A maximum that is not positive is announced as 0, so the -5 in the broken row becomes no
        // station. The list keeps its nine places.
        for (double kg : maxima)
            expected.append(kg > 0 ? kg : 0.0);
        QCOMPARE(announced.first().first().value<QList<double>>(), expected);
        QList<double> held;
        QVERIFY(m_backend->announcedPayloadStations(&held));
        QCOMPARE(held, expected);
        // The same again is no news; another aircraft's maxima are.
        reply(records);
        QCOMPARE(announced.size(), 1);
        // Station 4 is 0 in every row that gets here, so 250 is a real change in each of them.
        records[4].second = 250;
        reply(records);
        // All nine values came again but one differed, and the whole list is announced once, not
        // once per value.
        QCOMPARE(announced.size(), 2);
        QCOMPARE(announced.last().first().value<QList<double>>().at(4), 250.0);

        // The re-subscription every fifth tick asks for them again.
        m_peer->clear();
        for (int tick = 0; tick < 5; ++tick)
            m_backend->onRequestData();
        // Now the batch holds the common list plus the datarefs that version 12 alone is asked
        // for.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->datagramsTagged("RREF").size(), XPlaneDatarefCount + XPlane12DatarefCount, 2000);
        // Lost: a new link announces afresh.
        m_backend->disconnect();
        // Disconnecting drops the held set, so the query returns false until nine new values are
        // in.
        QVERIFY(!m_backend->announcedPayloadStations(&none));
    }

    void unknownIndexesAreIgnored()
    {
        start();
        // None of these indexes is subscribed.
        reply({{151, 5.0f}, {25, 7.0f}, {90, 9.0f}, {110, 3.0f}, {111, 4.0f}, {146, 2.0f},
               {0xFFFFFFFFu, 1.0f}, {1, 12.0f}});
        // The one good record, longitude 12, comes last in the datagram, so it also shows that
        // decoding goes on past unknown indexes. The whole record is compared, as an index taken
        // wrongly could land in any field.
        AircraftData expected;
        expected.longitude = 12.0;
        QVERIFY(m_backend->aircraftData() == expected);
    }

    // A reply is the RREF tag, at most one separator byte of any of these kinds, and then records
    // of eight bytes. The same longitude is expected throughout, because a separator misjudged by
    // one byte would shift each index and value.
    void headers_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<double>("longitude");
        QTest::newRow("zero byte") << QByteArray(1, '\0') << 3.5;
        QTest::newRow("letter O") << QByteArray("O") << 3.5;
        QTest::newRow("comma") << QByteArray(",") << 3.5;
        // No separator: byte 4 is the low byte of the first index (1), so the record starts there.
        QTest::newRow("none") << QByteArray() << 3.5;
    }

    void headers()
    {
        QFETCH(QByteArray, separator);
        QFETCH(double, longitude);
        start();
        QSignalSpy changed(m_backend.get(), &ISimBackend::aircraftDataChanged);
        // Three trailing bytes that make no whole record.
        m_peer->sendRaw(XPlanePeer::rrefReply({{1, 3.5f}}, separator) + QByteArray("\x02\0\0", 3));
        // The three leftover bytes neither spoil the reply nor read as a record for index 2.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
        QCOMPARE(m_backend->aircraftData().longitude, longitude);
        QCOMPARE(changed.at(0).at(0).value<AircraftData>().longitude, longitude);
    }

    void emptyReplyConnectsOnce()
    {
        start();
        QSignalSpy connectedSpy(m_backend.get(), &ISimBackend::connected);
        QSignalSpy tanks(m_backend.get(), &ISimBackend::tankQuantitiesReceived);
        // A reply without records is enough to connect.
        reply({});
        QVERIFY(m_backend->isConnected());
        reply({});
        QCOMPARE(connectedSpy.size(), 1);
        // Tank quantities go out with each reply, even one that brings no tank value, while
        // connected is announced just once.
        QCOMPARE(tanks.size(), 2);
    }

    void badDatagramsAreIgnored()
    {
        start();
        QSignalSpy changed(m_backend.get(), &ISimBackend::aircraftDataChanged);
        m_peer->sendRaw(QByteArray());
        m_peer->sendRaw("RREF");
        m_peer->sendRaw("RREX\0\0\0\0\0\0\0\0\0");
        m_peer->sendRaw("DATA*0123456789");
        m_peer->sendRaw(QByteArray(2000, '\xFF'));
        // The back-end keeps going: the next good reply is decoded.
        m_peer->sendReply({{0, 51.0f}});
        // One signal for six datagrams: the five bad ones are dropped silently, and none of them
        // stops the socket from being read.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
        QCOMPARE(m_backend->aircraftData().latitude, 51.0);
        QVERIFY(m_backend->isConnected());
    }

    void otherSendersAreIgnored()
    {
        start();
        QUdpSocket stranger;
        if (!stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0))
            QSKIP("no second loopback address");
        QSignalSpy changed(m_backend.get(), &ISimBackend::aircraftDataChanged);
        // Goes to the very port the back-end receives on, with a well-formed reply, so the
        // sender's address is the one thing that tells it apart.
        stranger.writeDatagram(XPlanePeer::rrefReply({{0, 66.0f}}), QHostAddress::LocalHost,
                               m_peer->clientPort());
        // Then the simulator itself; its reply is handled and the stranger's is not.
        QTest::qWait(50);
        m_peer->sendReply({{1, 7.0f}});
        // One signal and an untouched latitude: the 66 was not stored, nor merely left unreported.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
        QCOMPARE(m_backend->aircraftData().latitude, 0.0);
        QCOMPARE(m_backend->aircraftData().longitude, 7.0);
    }

    void tankQuantitiesAndFuelTotal()
    {
        start();
        QSignalSpy changed(m_backend.get(), &ISimBackend::aircraftDataChanged);
        QSignalSpy tanks(m_backend.get(), &ISimBackend::tankQuantitiesReceived);
        // Tank weights and the total in kilograms; the tanks go on in pounds.
        reply({{92, 45.359237f}, {93, 90.718474f}, {100, 22.6796185f}, {11, 158.76f}});
        // The total is taken as sent and not summed: the three tanks make 158.757 kg, which would
        // not match 158.76.
        QCOMPARE(changed.at(0).at(0).value<AircraftData>().fuelTotal, double(158.76f));
        QCOMPARE(m_backend->aircraftData().fuelTotal, double(158.76f));
        QCOMPARE(tanks.size(), 1);
        const QList<double> pounds = tanks.at(0).at(0).value<QList<double>>();
        // At 0.45359237 kg per pound, 45.359237 kg is 100 lb. Indexes 92 to 100 are tanks 0 to 8,
        // so index 100 fills the last place, and tanks without a value are 0.
        const QList<double> expected{100, 200, 0, 0, 0, 0, 0, 0, 50};
        QCOMPARE(pounds.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(std::abs(pounds.at(i) - expected.at(i)) < 1e-3, qPrintable(QString::number(i)));
        changed.clear();
        reply({});
        // A reply without the total leaves the last known one in place.
        QCOMPARE(changed.at(0).at(0).value<AircraftData>().fuelTotal, double(158.76f));
    }

    // The published text arrays arrive one byte per subscribed element.
    void typeAndTailNumber_data()
    {
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<QString>("icao");
        QTest::addColumn<QString>("tail");
        // Characters arrive as floats, 'B' as 66. Indexes 160 to 167 spell the type and 170 to 177
        // the tail number.
        QTest::newRow("both") << QList<Record>{{160, 'B'}, {161, '7'}, {162, '3'}, {163, '8'},
                                               {170, 'N'}, {171, '1'}, {172, '2'}}
                              << "B738" << "N12";
        // The X after the zero is received but lies beyond the end of the text. This matters when
        // a shorter name replaces a longer one.
        QTest::newRow("zero ends the text") << QList<Record>{{160, 'C'}, {161, '1'}, {162, '7'},
                                                             {163, '2'}, {164, 0.0f}, {165, 'X'}}
                                            << "C172" << "";
        // 300 does not fit a byte, so it ends the text like a zero does; the B behind it is not
        // joined to the A.
        QTest::newRow("not a character") << QList<Record>{{160, 'A'}, {161, 300.0f}, {162, 'B'}}
                                         << "A" << "";
    }

    void typeAndTailNumber()
    {
        QFETCH(QList<Record>, records);
        QFETCH(QString, icao);
        QFETCH(QString, tail);
        start();
        reply(records);
        QCOMPARE(m_backend->aircraftData().icaoType, icao);
        QCOMPARE(m_backend->aircraftData().registration, tail);
    }

    void fuelConfiguration()
    {
        start();
        QSignalSpy config(m_backend.get(), &ISimBackend::fuelConfigChanged);
        QList<Record> ratios;
        for (quint32 i = 0; i < 9; ++i)
            ratios.append({131 + i, 0.1f * float(i + 1)});

        // Eight ratios are not enough.
        reply(QList<Record>{{130, 500.0f}} + ratios.mid(0, 8));
        // The layout goes out once the capacity and all nine ratios, indexes 131 to 139, are in.
        // The last is still missing here, and a list with a gap would mislead whoever divides the
        // fuel among the tanks.
        QCOMPARE(config.size(), 0);
        QVERIFY(!m_backend->fuelConfigSent);
        reply({ratios.at(8)});
        QCOMPARE(config.size(), 1);
        QCOMPARE(config.at(0).at(0).toDouble(), 500.0);
        const QList<double> sent = config.at(0).at(1).value<QList<double>>();
        QCOMPARE(sent.size(), 9);
        // Ratios are passed on as received, here 0.9f widened to double; they need not add up to
        // 1.
        QCOMPARE(sent.at(8), double(ratios.at(8).second));
        QVERIFY(m_backend->fuelConfigSent);
        QCOMPARE(m_backend->totalFuelCapacity, 500.0);
        QCOMPARE(m_backend->tankRatios[0], double(ratios.at(0).second));

        // The same aircraft keeps reporting: nothing new.
        reply(QList<Record>{{130, 500.9f}} + ratios);
        // 500.9 is close enough to 500 to be the same aircraft, whereas 502 below is a new one.
        // Repeated values therefore raise no signal.
        QCOMPARE(config.size(), 1);

        // Another aircraft: the layout is learnt again from all nine ratios.
        reply({{130, 502.0f}});
        // A new capacity clears the sent flag and the old ratios at once, so the new total cannot
        // be paired with the previous aircraft's layout.
        QVERIFY(!m_backend->fuelConfigSent);
        QCOMPARE(m_backend->tankRatios[3], 0.0);
        reply(ratios.mid(0, 5));
        // Five ratios of the new aircraft are in and the other four are not, so the count stays at
        // one.
        QCOMPARE(config.size(), 1);
        reply(ratios.mid(5));
        QCOMPARE(config.size(), 2);
        QCOMPARE(config.at(1).at(0).toDouble(), 502.0);

        // A new connection starts over.
        m_backend->disconnect();
        QVERIFY(!m_backend->fuelConfigSent);
        QCOMPARE(m_backend->totalFuelCapacity, 0.0);
        QVERIFY(m_backend->connect());
        // The peer was not cleared, so two batches in total mean that the reconnect has sent its
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->datagrams().size() >= 2 * XPlaneDatarefCount, 3000);
        reply({{130, 502.0f}});
        // The capacity equals the one before the disconnect, yet nothing is announced: the ratios
        // were forgotten along with it.
        QCOMPARE(config.size(), 2);
        reply(ratios);
        QCOMPARE(config.size(), 3);
    }

    void writes()
    {
        start();
        m_peer->clear();
        m_backend->setData(QStringLiteral("sim/cockpit/radios/com1_freq_hz"), 12345.5);
        m_backend->setData(QStringLiteral("sim/cockpit/radios/com1_freq_hz"), 12345.5,
                           QStringLiteral("MHz"));
        // 20 characters longer than the path field of a DREF packet.
        m_backend->setData(QString(520, QLatin1Char('p')), 1.0);
        // The value 7 does not travel: a command packet has a tag and a path and no place for a
        // number.
        m_backend->transmitEvent(QStringLiteral("sim/autopilot/servos_toggle"), 7);
        m_backend->setPosition(47.25, -122.5, 150.75, 3.0, 4.0, 271.5, true, 140.0);
        // Five calls make five packets, and the checks below pick them by the order of the calls.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->datagrams().size(), 5, 2000);

        const QByteArray dref = m_peer->datagrams().at(0).data;
        // 509 bytes are the tag with its zero (5), the float (4) and a path field of 500.
        QCOMPARE(dref.size(), 509);
        QCOMPARE(dref.left(5), QByteArray("DREF\0", 5));
        QCOMPARE(leFloat(dref, 5), 12345.5f);
        const QByteArray path("sim/cockpit/radios/com1_freq_hz");
        QCOMPARE(dref.mid(9, path.size()), path);
        QCOMPARE(dref.mid(9 + path.size()), QByteArray(500 - path.size(), '\0'));
        // The unit is ignored: the very same packet.
        QCOMPARE(m_peer->datagrams().at(1).data, dref);

        const QByteArray longDref = m_peer->datagrams().at(2).data;
        QCOMPARE(longDref.size(), 509);
        // The 520 characters are cut to 500 and fill the field to its end, with no closing zero.
        QCOMPARE(longDref.mid(9), QByteArray(500, 'p'));

        const QByteArray cmnd = m_peer->datagrams().at(3).data;
        // The length is given because the literal contains a zero byte: 5 for the tag and 27 for
        // the path. The packet is then padded to a fixed 255 bytes.
        QByteArray expectedCmnd("CMND\0sim/autopilot/servos_toggle", 32);
        expectedCmnd.append(QByteArray(255 - expectedCmnd.size(), '\0'));
        QCOMPARE(cmnd, expectedCmnd);

        const QByteArray prel = m_peer->datagrams().at(4).data;
        // 69 bytes are the tag (5), a number (4), 20 zero bytes, four doubles (32) and 8 more zero
        // bytes.
        QCOMPARE(prel.size(), 69);
        QCOMPARE(prel.left(5), QByteArray("PREL\0", 5));
        QCOMPARE(le32(prel, 5), 6);
        QCOMPARE(prel.mid(9, 20), QByteArray(20, '\0'));
        QCOMPARE(leDouble(prel, 29), 47.25);
        QCOMPARE(leDouble(prel, 37), -122.5);
        QCOMPARE(leDouble(prel, 45), 150.75);
        // The order is latitude, longitude, altitude, heading, with the altitude as passed in.
        // Pitch, roll, ground flag and airspeed do not appear, and the last eight bytes stay zero
        // even though 140 was given as airspeed.
        QCOMPARE(leDouble(prel, 53), 271.5);
        QCOMPARE(prel.mid(61), QByteArray(8, '\0'));
    }

    void writesFollowThePort()
    {
        start();
        XPlanePeer other;
        // Changing the target of a connected back-end takes effect for the next write, without a
        // new connect().
        m_backend->setHost(QStringLiteral("127.0.0.1"), other.port());
        m_backend->transmitEvent(QStringLiteral("sim/none"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(other.datagramsTagged("CMND").size(), 1, 2000);
    }

    void posi()
    {
        const QByteArray d = buildPosiPacket(1.5, 2.5, 3.5, 4.5, 5.5, 6.5);
        QCOMPARE(d.size(), 45);
        // The header is padded to 8 bytes, so the three doubles begin at 8, 16 and 24. Three
        // floats follow at 32, 36 and 40, and one zero byte closes the packet at 45.
        QCOMPARE(d.left(8), QByteArray("POSI\0\0\0\0", 8));
        QCOMPARE(leDouble(d, 8), 1.5);
        QCOMPARE(leDouble(d, 24), 3.5);
        QCOMPARE(leFloat(d, 32), 4.5f);
        QCOMPARE(leFloat(d, 40), 6.5f);
        QCOMPARE(d.at(44), '\0');
    }

    void silenceDisconnects()
    {
        start();
        // The silence check runs on the request timer, so with the minute set by start() the
        // timeout would not be noticed in time.
        m_backend->setRequestInterval(10);
        m_backend->setSilenceTimeout(150);
        QSignalSpy lost(m_backend.get(), &ISimBackend::disconnected);
        QSignalSpy back(m_backend.get(), &ISimBackend::connected);
        reply({});
        QVERIFY(m_backend->isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
        QVERIFY(!m_backend->isConnected());
        // Longer than the timeout: continuing silence is reported once, not again on later ticks.
        QTest::qWait(200);
        QCOMPARE(lost.size(), 1);
        // The simulator comes back: connected again from its next reply.
        reply({});
        // This spy was made before the first reply, so it counts the first connection and the
        // return.
        QCOMPARE(back.size(), 2);
        QVERIFY(m_backend->isConnected());
    }

    void steadyRepliesKeepTheConnection()
    {
        start();
        m_backend->setRequestInterval(10);
        m_backend->setSilenceTimeout(150);
        QSignalSpy lost(m_backend.get(), &ISimBackend::disconnected);
        // Ten replies 40 ms apart last 400 ms, well over the 150 ms timeout, while no single gap
        // reaches it. The limit therefore runs from the latest reply and not from the first.
        for (int i = 0; i < 10; ++i) {
            reply({});
            QTest::qWait(40);
        }
        QCOMPARE(lost.size(), 0);
    }

    void hostMustBeNumeric_data()
    {
        QTest::addColumn<QString>("host");
        // Even this name is refused: the host must be an address, and no name lookup is made.
        QTest::newRow("name") << "localhost";
        QTest::newRow("empty") << "";
        QTest::newRow("garbage") << "127.0.0.1;rm";
    }

    void hostMustBeNumeric()
    {
        QFETCH(QString, host);
        XPlaneBackend backend;
        backend.setHost(host, 49000);
        // Refused within the call, so a caller learns of it from the return value and need not
        // wait for a signal.
        QVERIFY(!backend.connect());
        const auto last = AppLogger::instance()->recentEntries(1);
        QCOMPARE(last.size(), 1);
        QCOMPARE(last.at(0).level, AppLogger::Warning);
        QCOMPARE(last.at(0).category, QStringLiteral("XPlane"));
        // The warning has to quote the rejected host so that the user can find the setting at
        // fault.
        QVERIFY(last.at(0).message.contains(host));
        QVERIFY(!backend.isConnected());
    }

    void ipv6Host()
    {
        XPlanePeer peer(QHostAddress::LocalHostIPv6);
        // Machines without IPv6 cannot bind ::1; the test is skipped there instead of failing.
        if (!peer.isBound())
            QSKIP("no IPv6 loopback");
        XPlaneBackend backend;
        backend.setHost(QStringLiteral("::1"), peer.port());
        QVERIFY(backend.connect());
        QTRY_COMPARE_WITH_TIMEOUT(peer.datagrams().size(), XPlaneDatarefCount, 3000);
        QSignalSpy connectedSpy(&backend, &ISimBackend::connected);
        peer.sendReply({});
        // Requests went out over IPv6 above. This shows that the reply's sender is also recognised
        // as the configured host, which a check made for IPv4 alone would refuse.
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.size(), 1, 2000);
    }

    void disconnectAndIdentity()
    {
        start();
        reply({});
        QSignalSpy lost(m_backend.get(), &ISimBackend::disconnected);
        m_backend->disconnect();
        QCOMPARE(lost.size(), 1);
        QVERIFY(!m_backend->isConnected());
        // No more re-subscriptions once disconnected.
        m_backend->setRequestInterval(5);
        m_peer->clear();
        // At 5 ms a tick this is time for about 20 ticks, or four batches, had the timer kept
        // running or been started by the new interval.
        QTest::qWait(100);
        QCOMPARE(m_peer->datagrams().size(), 0);

        // 11 is the version assumed until something else is set or the simulator answers; setting
        // it changes simType() at once, connected or not.
        QCOMPARE(m_backend->simType(), XPlane11);
        m_backend->setXPlaneVersion(12);
        QCOMPARE(m_backend->simType(), XPlane12);
        m_backend->setSimPath(QStringLiteral("/opt/X-Plane 12"));
        QCOMPARE(m_backend->simPath(), QStringLiteral("/opt/X-Plane 12"));

        // Destroying reports the disconnection too.
        XPlaneBackend* raw = m_backend.get();
        int seen = 0;
        // A plain counter captured by reference works right through the back-end's destruction. It
        // has to outlive the reset() below, and it does, being local to the test.
        QObject::connect(raw, &ISimBackend::disconnected, [&seen] { ++seen; });
        m_backend.reset();
        // One signal comes although the back-end was disconnected earlier in this test, so
        // listeners must cope with a report that follows an explicit disconnect.
        QCOMPARE(seen, 1);
    }
};

// A QCoreApplication is enough: UDP sockets and timers need an event loop but no display.
QTEST_GUILESS_MAIN(tst_XPlaneBackend)
#include "tst_xplanebackend.moc"
