// Each typed operation as it reaches each simulator: X-Plane's DREF and CMND datagrams read by a
// UDP peer, the bridge program's lines, the SimConnect calls of the fake. The expected names and
// units are those of the simulators' own lists (X-Plane 11 and 12 DataRefs.txt and Commands.txt,
// the MSFS and FSX SimConnect variables and event IDs), typed in here from them.
#include "sim/isimbackend.h"
#include "sim/simnames.h"
#include "sim/xplanebackend.h"
#include "support/simpeerlink.h"

#include <QTest>

Q_DECLARE_METATYPE(SimOperation)

namespace {

using Op = SimOperation;

} // namespace

class tst_SimOperations : public QObject
{
    Q_OBJECT

    static void columns()
    {
        QTest::addColumn<int>("xplaneVersion");
        QTest::addColumn<SimOperation>("op");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QStringList>("expected");
    }
    static void row(const char* name, int version, const SimOperation& op, const QStringList& expected)
    {
        QTest::newRow(name) << version << op << !expected.isEmpty() << expected;
    }
    static void check(SimPeerLink::Family family)
    {
        QFETCH(int, xplaneVersion);
        QFETCH(SimOperation, op);
        QFETCH(bool, done);
        QFETCH(QStringList, expected);
        bool performed = false;
        QStringList received;
        const auto work = [&](ISimBackend* backend) {
            if (auto* xplane = qobject_cast<XPlaneBackend*>(backend))
                xplane->setXPlaneVersion(xplaneVersion);
            performed = backend->perform(op);
            return true;
        };
        QVERIFY(SimPeerLink::receivedFrom(family, work, &received));
        QCOMPARE(received, expected);
        QCOMPARE(performed, done);
    }

private Q_SLOTS:
    void xplane_data()
    {
        columns();
        row("AP master", 12, Op::toggle(Op::Master), {"CMND sim/autopilot/servos_toggle"});
        row("speed hold", 11, Op::toggle(Op::SpeedHold), {"CMND sim/autopilot/autothrottle_toggle"});
        row("VNAV", 11, Op::toggle(Op::Vnav), {"CMND sim/autopilot/vnav"});
        row("LNAV on 12", 12, Op::toggle(Op::Lnav), {"CMND sim/autopilot/gpss"});
        row("LNAV on later 11", 11, Op::toggle(Op::Lnav), {"CMND sim/autopilot/gpss"});
        row("altitude", 12, Op::target(Op::TargetAltitude, 3500), {"DREF sim/cockpit/autopilot/altitude 3500"});
        row("heading", 11, Op::target(Op::TargetHeading, 90), {"DREF sim/cockpit/autopilot/heading_mag 90"});
        row("speed", 12, Op::target(Op::TargetSpeed, 250), {"DREF sim/cockpit2/autopilot/airspeed_dial_kts 250"});
        row("vertical speed", 12, Op::target(Op::TargetVerticalSpeed, -700),
            {"DREF sim/cockpit/autopilot/vertical_velocity -700"});
        // The COM radios in whole kHz through the 8.33 kHz datarefs (int, kHz in 12's list).
        row("COM1 standby in kHz", 12, Op::standby(Op::Com1, 122.8),
            {"DREF sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833 122800"});
        row("COM2 standby 8.33 on 11", 11, Op::standby(Op::Com2, 118.825),
            {"DREF sim/cockpit2/radios/actuators/com2_standby_frequency_hz_833 118825"});
        row("NAV2 standby", 11, Op::standby(Op::Nav2, 110.3), {"DREF sim/cockpit/radios/nav2_stdby_freq_hz 11030"});
        row("NAV2 swap", 12, Op::swap(Op::Nav2), {"CMND sim/radios/nav2_standy_flip"});
        row("ADF in kHz", 12, Op::adf(350), {"DREF sim/cockpit/radios/adf1_freq_hz 350"});
        row("transponder", 11, Op::transponder(7700), {"DREF sim/cockpit/radios/transponder_code 7700"});
        row("tank 3 in kg", 12, Op::fuelTank(2, 100, 50), {"DREF sim/flightmodel/weight/m_fuel[2] 299.371"});
        row("no tenth tank", 12, Op::fuelTank(9, 100, 50), {});
        row("fuel freeze", 12, Op::fuelFreeze(true), {"DREF sim/operation/override/override_fuel_flow 1"});
        row("payload", 11, Op::payloadTotal(500), {"DREF sim/flightmodel/weight/m_fixed 500"});
        row("no payload stations on 11", 11, Op::payloadStation(0, 80), {});
        // X-Plane 12 weighs each of nine payload stations (float[9], kgs, writable in its list).
        row("payload station on 12", 12, Op::payloadStation(2, 80), {"DREF sim/flightmodel/weight/m_stations[2] 80"});
        row("last payload station on 12", 12, Op::payloadStation(8, 35.5),
            {"DREF sim/flightmodel/weight/m_stations[8] 35.5"});
        row("no tenth payload station on 12", 12, Op::payloadStation(9, 80), {});
        row("payload as one weight on 12", 12, Op::payloadTotal(500), {"DREF sim/flightmodel/weight/m_fixed 500"});
        // Failures: 6 is failed, 0 working; engines and their parts count from 0, the legs of the
        // gear and the pitot heats from 1, as the list spells them.
        row("engine 2 fails", 12, Op::failure("engine2", true), {"DREF sim/operation/failures/rel_engfai1 6"});
        row("engine 2 restored", 11, Op::failure("engine2", false), {"DREF sim/operation/failures/rel_engfai1 0"});
        row("engine 1 fire", 11, Op::failure("engine_fire1", true), {"DREF sim/operation/failures/rel_engfir0 6"});
        row("left main gear", 12, Op::failure("left_gear_jam", true), {"DREF sim/operation/failures/rel_lagear2 6"});
        row("pitot heat 2", 12, Op::failure("pitot_heat2", true),
            {"DREF sim/operation/failures/rel_ice_pitot_heat2 6"});
        row("battery 2", 11, Op::failure("battery2", true), {"DREF sim/operation/failures/rel_batter1 6"});
        row("avionics on 11", 11, Op::failure("gen_avionics", true), {"DREF sim/operation/failures/rel_gen_avio 6"});
        row("no avionics bus failure on 12", 12, Op::failure("gen_avionics", true), {});
        row("smoke", 12, Op::failure("smoke_cockpit", true), {"DREF sim/operation/failures/rel_smoke_cpit 6"});
        row("unknown failure", 12, Op::failure("engine9", true), {});
        // Weather: 11's own set in knots, 12's region set in m/s.
        row("wind 11", 11, Op::weather(Op::WindSpeed, 20), {"DREF sim/weather/wind_speed_kt[0] 20"});
        row("wind 12", 12, Op::weather(Op::WindSpeed, 20), {"DREF sim/weather/region/wind_speed_msc[0] 10.28889"});
        row("pressure 11", 11, Op::weather(Op::SeaLevelPressure, 1013),
            {"DREF sim/weather/barometer_sealevel_inhg 29.91387"});
        row("pressure 12", 12, Op::weather(Op::SeaLevelPressure, 1013),
            {"DREF sim/weather/region/sealevel_pressure_pas 101300"});
        row("third cloud base 12", 12, Op::weather(Op::CloudBase, 10000, 2),
            {"DREF sim/weather/region/cloud_base_msl_m[2] 3048"});
        // 12 takes region changes at its next weather update unless told to take them at once
        // (int, writable, bool in 12's list); 11's list has no such dataref.
        row("weather at once on 12", 12, Op::weather(Op::ApplyNow, 1),
            {"DREF sim/weather/region/update_immediately 1"});
        row("no weather at once on 11", 11, Op::weather(Op::ApplyNow, 1), {});
        // The camera by command; a push through the local-frame velocities and rates.
        row("view rear-left", 12, Op::view(Op::ViewRearLeft, {0, 0, 0, 0, 0, -135}), {"CMND sim/view/left_135"});
        row("2D cockpit", 11, Op::view(Op::ViewCockpit2d, {}), {"CMND sim/view/forward_with_2d_panel"});
        row("tower view", 12, Op::externalView(Op::TowerView), {"CMND sim/view/tower"});
        row("pan turning right", 11, Op::pan(Op::PanTurnRight, {0, 0, 0, 0, 0, 15}, 1), {"CMND sim/general/rot_right"});
        row("zoom out", 12, Op::zoom(Op::ZoomOut), {"CMND sim/general/zoom_out"});
        row("push east", 12, Op::velocity(Op::LocalX, 0.75), {"DREF sim/flightmodel/position/local_vx 0.75"});
        row("yaw rate", 11, Op::velocity(Op::YawRate, 2.5), {"DREF sim/flightmodel/position/R 2.5"});
        row("no body axes", 12, Op::velocity(Op::BodyZ, -0.5), {});
        row("no tug", 12, Op::pushbackTug(), {});
        row("no tug heading", 11, Op::tugHeading(90), {});
    }
    void xplane() { check(SimPeerLink::XPlane); }

    void simConnect_data()
    {
        columns();
        row("AP master", 0, Op::toggle(Op::Master), {"event AP_MASTER 0"});
        row("speed hold", 0, Op::toggle(Op::SpeedHold), {"event AP_AIRSPEED_HOLD 0"});
        row("no LNAV", 0, Op::toggle(Op::Lnav), {});
        row("no VNAV", 0, Op::toggle(Op::Vnav), {});
        row("altitude", 0, Op::target(Op::TargetAltitude, 3500), {"set AUTOPILOT ALTITUDE LOCK VAR 3500 feet"});
        row("heading", 0, Op::target(Op::TargetHeading, 90), {"set AUTOPILOT HEADING LOCK DIR 90 degrees"});
        row("speed through its event", 0, Op::target(Op::TargetSpeed, 250), {"event AP_SPD_VAR_SET 250"});
        row("vertical speed", 0, Op::target(Op::TargetVerticalSpeed, -700),
            {"event AP_VS_VAR_SET_ENGLISH 4294966596"});
        row("COM1 standby in Hz", 0, Op::standby(Op::Com1, 122.8), {"event COM_STBY_RADIO_SET_HZ 122800000"});
        row("COM2 standby 8.33", 0, Op::standby(Op::Com2, 118.005), {"event COM2_STBY_RADIO_SET_HZ 118005000"});
        row("NAV1 standby", 0, Op::standby(Op::Nav1, 110.3), {"event NAV1_STBY_SET_HZ 110300000"});
        row("COM1 swap", 0, Op::swap(Op::Com1), {"event COM1_RADIO_SWAP 0"});
        row("NAV2 swap", 0, Op::swap(Op::Nav2), {"event NAV2_RADIO_SWAP 0"});
        row("ADF as BCD32 Hz", 0, Op::adf(350.5), {QStringLiteral("event ADF_ACTIVE_SET %1").arg(0x350500)});
        row("transponder as BCD16", 0, Op::transponder(7700), {QStringLiteral("event XPNDR_SET %1").arg(0x7700)});
        row("left main tank", 0, Op::fuelTank(0, 50, 25), {"set FUEL TANK LEFT MAIN QUANTITY 50 gallons"});
        row("external tank by level", 0, Op::fuelTank(10, 50, 25),
            {"set FUEL TANK EXTERNAL2 LEVEL 0.25 percent Over 100"});
        row("payload station 1", 0, Op::payloadStation(0, 100),
            {"set PAYLOAD STATION WEIGHT:1 220.4622622 pounds"});
        row("no single payload", 0, Op::payloadTotal(500), {});
        row("no fuel freeze", 0, Op::fuelFreeze(true), {});
        row("engine failure", 0, Op::failure("engine1", true), {"event TOGGLE_ENGINE1_FAILURE 6"});
        row("electrical failure", 0, Op::failure("gen_elec", true), {"event TOGGLE_ELECTRICAL_FAILURE 6"});
        row("left brake failure", 0, Op::failure("left_brakes", true), {"event TOGGLE_LEFT_BRAKE_FAILURE 6"});
        row("right brake restored", 0, Op::failure("right_brakes", false), {"event TOGGLE_RIGHT_BRAKE_FAILURE 0"});
        row("no autopilot failure", 0, Op::failure("autopilot", true), {});
        row("battery switch is no failure", 0, Op::failure("battery1", true), {});
        row("no weather fields", 0, Op::weather(Op::WindSpeed, 20), {});
        row("view up", 0, Op::view(Op::ViewUp, {0, 0, 0, 90, 0, 0}), {"camera 0 0 0 90 0 0"});
        row("pan", 0, Op::pan(Op::PanLeft, {-10, 0, 0, 0, 0, 0}, 1), {"camera -10 0 0 0 0 0"});
        row("next external view", 0, Op::externalView(Op::TowerView), {"event CHASE_VIEW_NEXT 0"});
        row("zoom in", 0, Op::zoom(Op::ZoomIn), {"event ZOOM_PLUS 0"});
        row("body velocity", 0, Op::velocity(Op::BodyZ, -0.5), {"set VELOCITY BODY Z -0.5 feet per second"});
        row("body rotation", 0, Op::velocity(Op::BodyRotationY, 0.001),
            {"set ROTATION VELOCITY BODY Y 0.001 feet per second"});
        row("no local frame", 0, Op::velocity(Op::LocalX, 1), {});
        row("tug", 0, Op::pushbackTug(), {"event TOGGLE_PUSHBACK 1"});
        // 360 degrees span the event's unsigned 32 bits.
        row("tug heading", 0, Op::tugHeading(90), {QStringLiteral("event TUG_HEADING %1").arg(90u * 11930465u)});
        row("pushback wait is read-only", 0, Op::pushbackHold(true), {});
    }
    void simConnect() { check(SimPeerLink::SimConnect); }

    // Prepar3D through the bridge program: events wherever the variable is read-only.
    void bridge_data()
    {
        columns();
        row("vertical speed hold", 0, Op::toggle(Op::VerticalSpeedHold), {"event AP_VS_HOLD 0"});
        row("heading bug", 0, Op::target(Op::TargetHeading, 90), {"event HEADING_BUG_SET 90"});
        row("speed", 0, Op::target(Op::TargetSpeed, 250), {"event AP_SPD_VAR_SET 250"});
        row("altitude", 0, Op::target(Op::TargetAltitude, 3500), {"event AP_ALT_VAR_SET_ENGLISH 3500"});
        row("COM2 standby BCD16", 0, Op::standby(Op::Com2, 118.0),
            {QStringLiteral("event COM2_STBY_RADIO_SET %1").arg(0x1800)});
        row("COM1 swap", 0, Op::swap(Op::Com1), {"event COM_STBY_RADIO_SWAP 0"});
        // BCD16 holds four whole kHz digits: the half is cut, not rounded to another station.
        row("ADF", 0, Op::adf(350.5), {QStringLiteral("event ADF_SET %1").arg(0x350)});
        row("ADF 1750", 0, Op::adf(1750), {QStringLiteral("event ADF_SET %1").arg(0x1750)});
        // The 10 kHz digit is cut, never rounded up (the 25/75 kHz convention).
        row("COM1 standby 118.525", 0, Op::standby(Op::Com1, 118.525),
            {QStringLiteral("event COM_STBY_RADIO_SET %1").arg(0x1852)});
        row("NAV1 standby 117.95", 0, Op::standby(Op::Nav1, 117.95),
            {QStringLiteral("event NAV1_STBY_SET %1").arg(0x1795)});
        row("left brake failure", 0, Op::failure("left_brakes", true), {"event TOGGLE_LEFT_BRAKE_FAILURE 6"});
        row("centre tank by level", 0, Op::fuelTank(3, 50, 50), {"set FUEL TANK CENTER LEVEL 0.5 Percent Over 100"});
        row("electrical failure", 0, Op::failure("gen_elec", true), {"event TOGGLE_ELECTRICAL_FAILURE 6"});
        row("starter switch is no failure", 0, Op::failure("starter1", true), {});
        row("view up, pitch the bridge's way", 0, Op::view(Op::ViewUp, {0, 0, 0, 90, 0, 0}), {"camera 0 0 0 -90 0 0"});
        row("next external view", 0, Op::externalView(Op::ChaseView), {"event KEY_CHASE_VIEW_NEXT 0"});
        row("zoom out", 0, Op::zoom(Op::ZoomOut), {"event ZOOM_OUT 1"});
        // The bridge program's lines carry the data as a signed 32-bit number: the same bits.
        row("tug heading", 0, Op::tugHeading(270),
            {QStringLiteral("event KEY_TUG_HEADING %1").arg(qint32(270u * 11930465u))});
    }
    void bridge() { check(SimPeerLink::Bridge); }

    // A control whose job a simulator's list publishes a name for is available there: the brake
    // failure events of the SimConnect lists, GPS steering in the later X-Plane 11 Commands.txt.
    void availability_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<SimOperation>("op");
        QTest::addColumn<int>("expected");
        const auto row = [](const char* name, SimType type, const SimOperation& op, SimNames::Availability a) {
            QTest::newRow(name) << int(type) << op << int(a);
        };
        using A = SimNames::Availability;
        row("MSFS left brake", MSFS2020, Op::failure("left_brakes", true), A::Available);
        row("MSFS 2024 right brake", MSFS2024, Op::failure("right_brakes", true), A::Available);
        row("Prepar3D left brake", P3D, Op::failure("left_brakes", true), A::Available);
        row("FSX right brake", FSX, Op::failure("right_brakes", true), A::Available);
        row("X-Plane 11 LNAV", XPlane11, Op::toggle(Op::Lnav), A::Available);
        row("X-Plane 12 LNAV", XPlane12, Op::toggle(Op::Lnav), A::Available);
        row("no LNAV key event in MSFS", MSFS2020, Op::toggle(Op::Lnav), A::NotPublished);
        row("no avionics bus failure on 12", XPlane12, Op::failure("gen_avionics", true), A::NotPublished);
        row("battery switch on FSX", FSX, Op::failure("battery1", true), A::SwitchOnly);
        row("no simulator", NoSim, Op::failure("left_brakes", true), A::NoSimulator);
        row("X-Plane 12 weather at once", XPlane12, Op::weather(Op::ApplyNow, 1), A::Available);
        row("X-Plane 11 has no weather at once", XPlane11, Op::weather(Op::ApplyNow, 1), A::NotPublished);
    }
    void availability()
    {
        QFETCH(int, type);
        QFETCH(SimOperation, op);
        QFETCH(int, expected);
        QCOMPARE(int(SimNames::availability(SimType(type), op)), expected);
    }

    // Every COM channel a pilot can dial, 25 kHz (118.000 … 136.975) and 8.33 kHz (the three
    // names between two 25 kHz channels: 118.005, 118.010, 118.015, 118.030 …), as COM1 standby.
    // What each simulator must receive is read off the channel's own digits: X-Plane the whole
    // kHz, Prepar3D the BCD16 of the four digits after the leading 1 up to the 10 kHz digit,
    // MSFS the Hz.
    void everyComChannel_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("X-Plane") << int(SimPeerLink::XPlane);
        QTest::newRow("Prepar3D") << int(SimPeerLink::Bridge);
        QTest::newRow("MSFS") << int(SimPeerLink::SimConnect);
    }

    void everyComChannel()
    {
        QFETCH(int, family);
        QStringList channels;
        for (int mhz = 118; mhz <= 136; ++mhz) {
            for (int block = 0; block < 1000; block += 25) {
                for (int name : {0, 5, 10, 15})
                    channels.append(QStringLiteral("%1.%2").arg(mhz).arg(block + name, 3, 10, QLatin1Char('0')));
            }
        }
        QCOMPARE(channels.size(), 760 * 4);
        const auto expected = [family](const QString& channel) {
            QString digits = channel;
            digits.remove(QLatin1Char('.'));
            switch (SimPeerLink::Family(family)) {
            case SimPeerLink::XPlane:
                return QStringLiteral("DREF sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833 ") + digits;
            case SimPeerLink::Bridge:
                return QStringLiteral("event COM_STBY_RADIO_SET %1").arg(digits.mid(1, 4).toUInt(nullptr, 16));
            case SimPeerLink::SimConnect:
                return QStringLiteral("event COM_STBY_RADIO_SET_HZ ") + digits + QStringLiteral("000");
            }
            return QString();
        };
        SimPeerLink link{SimPeerLink::Family(family)};
        QVERIFY(link.isUp());
        // X-Plane's datagrams in batches, so that no socket buffer has to hold them all at once;
        // the bridge's TCP stream and the SimConnect calls take the whole table.
        const int Batch = family == SimPeerLink::XPlane ? 40 : int(channels.size());
        for (int first = 0; first < channels.size(); first += Batch) {
            QStringList want;
            for (const QString& channel : channels.mid(first, Batch)) {
                QVERIFY(link.backend()->perform(Op::standby(Op::Com1, channel.toDouble())));
                want.append(expected(channel));
            }
            QStringList got;
            QVERIFY(link.takeReceived(&got));
            QCOMPARE(got, want);
        }
    }
};

QTEST_MAIN(tst_SimOperations)
#include "tst_simoperations.moc"
