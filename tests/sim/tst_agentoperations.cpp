// The agent encoder against the agent protocol's own actions and keys: each row is what the
// protocol's peer reads for one typed operation, written from the protocol, not from the encoder.
#include "sim/agentoperations.h"

#include "sim/agentprotocol.h"
#include "sim/weatherinjection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {

using Op = SimOperation;
using Encoder = std::function<bool(AgentOperations::Command*)>;

// The lambda captures the operation and the sim by value, because the row is built in
// commands_data() but the encoder runs later in commands(), when the temporaries given here are
// gone.
Encoder typed(const SimOperation& op, SimType agentSim)
{
    return [op, agentSim](AgentOperations::Command* out) { return AgentOperations::encode(op, agentSim, out); };
}

// Wraps a finished command as an Encoder so that both kinds of row share one column. The wrapper
// cannot refuse, so for these rows the success check in commands() proves nothing and the
// comparison of the message does all the work.
Encoder whole(AgentOperations::Command command)
{
    return [command](AgentOperations::Command* out) {
        *out = command;
        return true;
    };
}

// The values all differ, so two fields swapped in the encoder cannot cancel out, and the two
// negative ones show that the sign survives.
WeatherInjection gustyWeather()
{
    WeatherInjection weather;
    weather.windDirection = 270;
    weather.windSpeed = 12;
    weather.windGust = 25;
    weather.visibility = 8000;
    weather.temperature = -3;
    weather.dewPoint = -7;
    weather.qnh = 1002;
    weather.precipitation = 2;
    weather.turbulence = 0.25;
    weather.clouds = {{QStringLiteral("BKN"), 3000, 6000}};
    return weather;
}

} // namespace

// The test table stores its cells through Qt's meta type system, which these macros tell about the
// two types. They specialise a Qt template and therefore stand at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(Encoder)
Q_DECLARE_METATYPE(SimOperation)

class tst_AgentOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before commands() and then runs commands() once for each row. The
    // expected text is parsed before it is compared, so its line breaks and key order are free,
    // but a missing or extra key fails the row.
    void commands_data()
    {
        QTest::addColumn<Encoder>("encoder");
        QTest::addColumn<QByteArray>("expected"); // the command without its "requestId"

        QTest::newRow("autopilot mode, SimConnect agent")
            << typed(Op::toggle(Op::HeadingHold), MSFS2020)
            << QByteArray(R"({"type":"command","action":"transmit_event","eventId":"AP_PANEL_HEADING_HOLD","data":0})");
        QTest::newRow("autopilot target with its unit")
            << typed(Op::target(Op::TargetHeading, 270), P3D)
            << QByteArray(R"({"type":"command","action":"set_data","dataRef":"AUTOPILOT HEADING LOCK DIR",
                              "value":270,"units":"degrees"})");
        // Unlike the heading target above, this message has no "units" key, and since whole
        // objects are compared, one that slipped in would fail the row.
        QTest::newRow("ATC instruction names the variable alone")
            << typed(Op::atc(Op::target(Op::TargetAltitude, 8000)), MSFS2020)
            << QByteArray(R"({"type":"command","action":"set_data","dataRef":"AUTOPILOT ALTITUDE LOCK VAR","value":8000})");
        // The agent is a SimConnect one, yet the X-Plane dataref travels too: the message carries
        // the names for both families of simulator whichever one is asked.
        QTest::newRow("standby frequency")
            << typed(Op::standby(Op::Com1, 118.5), MSFS2020)
            << QByteArray(R"({"type":"command","action":"set_frequency","simvarPrefix":"COM STANDBY FREQUENCY:1",
                              "eventName":"COM_STBY_RADIO_SET","xpDataRef":"sim/cockpit/radios/com1_stdby_freq_hz",
                              "freqMHz":118.5})");
        // "standy" is X-Plane's own spelling of this command. Correcting it would name a command
        // the simulator does not have.
        QTest::newRow("radio swap on X-Plane")
            << typed(Op::swap(Op::Nav2), XPlane12)
            << QByteArray(R"({"type":"command","action":"transmit_event","eventId":"sim/radios/nav2_standy_flip","data":0})");
        // The code goes out as the plain decimal number 7700. Packed as BCD, as some transponder
        // interfaces want it, it would read 30464 here.
        QTest::newRow("transponder code as an instruction")
            << typed(Op::atc(Op::transponder(7700)), XPlane12)
            << QByteArray(R"({"type":"command","action":"transmit_event","eventId":"XPNDR_SET","data":7700})");
        QTest::newRow("camera")
            << typed(Op::view(Op::ViewLeft, {1, 2, 3, 4, 5, 6}), MSFS2020)
            << QByteArray(R"({"type":"command","action":"camera_6dof","dx":1,"dy":2,"dz":3,"pitch":4,"bank":5,"heading":6})");
        // 0.5 has an exact binary form, so the float widens to the same double that the JSON
        // holds. A value such as 0.1f would not compare equal.
        QTest::newRow("smooth camera")
            << typed(Op::pan(Op::PanUp, {1, 2, 3, 4, 5, 6}, 0.5f), P3D)
            << QByteArray(R"({"type":"command","action":"camera_smooth_6dof","dx":1,"dy":2,"dz":3,"pitch":4,"bank":5,
                              "heading":6,"smoothTime":0.5})");
        // The index sent is the operation's fourth argument, not its first: fuelTank(3, 20, 10, 2)
        // becomes index 2 with 20 gallons and 10 percent.
        QTest::newRow("fuel load")
            << whole(AgentOperations::encodeFuelLoad({Op::fuelTank(0, 50, 50, 0), Op::fuelTank(3, 20, 10, 2)}))
            << QByteArray(R"({"type":"command","action":"set_fuel","tanks":[{"index":0,"gallons":50,"percent":50},
                              {"index":2,"gallons":20,"percent":10}]})");
        // With an invalid QVariant as the last member, the altitude sent is the 13 given earlier
        // in the list. The name "runway" does not appear in the message.
        QTest::newRow("placement")
            << whole(AgentOperations::placement({QStringLiteral("runway"), 31.1, 121.8, 13, 344, true, 0, QVariant()}))
            << QByteArray(R"({"type":"command","action":"reposition","lat":31.1,"lon":121.8,"alt":13,"hdg":344,
                              "onGround":true,"speed":0})");
        // QVariant(0) is a valid value and so differs from the empty one above. The zero must
        // still be written as "alt":0 and not be dropped as if it were unset.
        QTest::newRow("placement with the agent's own altitude")
            << whole(AgentOperations::placement({QStringLiteral("gate"), 31.1, 121.8, 0, 90, true, 0, QVariant(0)}))
            << QByteArray(R"({"type":"command","action":"reposition","lat":31.1,"lon":121.8,"alt":0,"hdg":90,
                              "onGround":true,"speed":0})");
        // A cloud layer is sent as its type and base alone; the 6000 in gustyWeather() has no key
        // in the message.
        QTest::newRow("weather")
            << whole(AgentOperations::weather(gustyWeather()))
            << QByteArray(R"({"type":"command","action":"weather","windDir":270,"windSpeed":12,"windGust":25,
                              "visibility":8000,"temperature":-3,"dewpoint":-7,"qnh":1002,"precipitation":2,
                              "turbulence":0.25,"clouds":[{"type":"BKN","base":3000}]})");
        // A clear sky is an empty list; a sky nobody reported is no word on the clouds at all.
        WeatherInjection clear = gustyWeather();
        clear.clouds.clear();
        QTest::newRow("weather, clear sky")
            << whole(AgentOperations::weather(clear))
            << QByteArray(R"({"type":"command","action":"weather","windDir":270,"windSpeed":12,"windGust":25,
                              "visibility":8000,"temperature":-3,"dewpoint":-7,"qnh":1002,"precipitation":2,
                              "turbulence":0.25,"clouds":[]})");
        WeatherInjection unknownSky = gustyWeather();
        // The BKN layer is still in the list here, so the row shows that the flag outweighs the
        // list: the "clouds" key is left out altogether.
        unknownSky.keepClouds = true;
        QTest::newRow("weather, sky unknown")
            << whole(AgentOperations::weather(unknownSky))
            << QByteArray(R"({"type":"command","action":"weather","windDir":270,"windSpeed":12,"windGust":25,
                              "visibility":8000,"temperature":-3,"dewpoint":-7,"qnh":1002,"precipitation":2,
                              "turbulence":0.25})");
        QTest::newRow("plan") << whole(AgentOperations::loadPlan(QStringLiteral("ZSSS_35L_ZBAA_36R")))
                              << QByteArray(R"({"type":"command","action":"load_plan","name":"ZSSS_35L_ZBAA_36R"})");
        QTest::newRow("direct") << whole(AgentOperations::direct(QStringLiteral("PIKAS")))
                                << QByteArray(R"({"type":"command","action":"direct","waypoint":"PIKAS"})");
        // The stored keys pass through under their own names, and nothing is filled in for those
        // not given, such as altitude or heading.
        QTest::newRow("scenario position")
            << whole(AgentOperations::storedPlacement({{QStringLiteral("lat"), 30.5}, {QStringLiteral("icao"), "ZSPD"}}))
            << QByteArray(R"({"type":"command","action":"reposition","lat":30.5,"icao":"ZSPD"})");
        QTest::newRow("scenario weather")
            << whole(AgentOperations::observedWeather(QStringLiteral("ZSPD 010000Z 27012KT")))
            << QByteArray(R"({"type":"command","action":"weather","metar":"ZSPD 010000Z 27012KT"})");
        // The caller names only the component; the "state":true is added by the builder.
        QTest::newRow("scenario failure") << whole(AgentOperations::componentFailure(QStringLiteral("engine1")))
                                          << QByteArray(R"({"type":"command","action":"failure","component":"engine1",
                                                           "state":true})");
        // The one number goes to tanks 0 and 1 in full, 80 gallons each and not 40, and no
        // "percent" is sent.
        QTest::newRow("scenario fuel")
            << whole(AgentOperations::scenarioFuel(80))
            << QByteArray(R"({"type":"command","action":"set_fuel","tanks":[{"index":0,"gallons":80},{"index":1,"gallons":80}]})");
    }

    void commands()
    {
        QFETCH(Encoder, encoder);
        QFETCH(QByteArray, expected);
        AgentOperations::Command command;
        QVERIFY(encoder(&command));
        // The command is put into its envelope before the comparison, so the test sees the message
        // as the peer would, with the parameters merged beside "type" and "action".
        QJsonObject message = AgentProtocol::commandMessage(QStringLiteral("id"), command.action, command.params);
        // take() removes the id while checking it, which lets the rest be compared with expected
        // text that has no "requestId".
        QCOMPARE(message.take(QStringLiteral("requestId")).toString(), QStringLiteral("id"));
        // Malformed expected text would parse to an empty object and fail here, as the message
        // holds at least its type.
        QCOMPARE(message, QJsonDocument::fromJson(expected).object());
    }

    // What an agent takes only as a whole, or never: the dispatcher keeps these local or sends
    // the whole command instead.
    void notEncoded_data()
    {
        QTest::addColumn<SimOperation>("op");
        // Only Encoder and SimOperation are declared as meta types above, so the simulator travels
        // as an int and notEncoded() casts it back.
        QTest::addColumn<int>("agentSim");
        QTest::newRow("failure") << Op::failure(QStringLiteral("engine1"), true) << int(XPlane12);
        QTest::newRow("payload station") << Op::payloadStation(0, 80) << int(MSFS2020);
        QTest::newRow("payload total") << Op::payloadTotal(800) << int(XPlane12);
        QTest::newRow("weather field") << Op::weather(Op::WindSpeed, 10) << int(XPlane12);
        QTest::newRow("tug heading") << Op::tugHeading(90) << int(MSFS2020);
        // The same kind of operation does reach an agent through encodeFuelLoad(), which takes the
        // tanks as one list; it is the single tank that is refused here.
        QTest::newRow("tank on a SimConnect agent") << Op::fuelTank(0, 10, 10) << int(P3D);
    }

    void notEncoded()
    {
        QFETCH(SimOperation, op);
        QFETCH(int, agentSim);
        AgentOperations::Command command;
        QVERIFY(!AgentOperations::encode(op, SimType(agentSim), &command));
        // A false result is not enough: the command must also stay without an action, so that a
        // refusal leaves nothing half filled that could be sent.
        QVERIFY(command.action.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_AgentOperations)
#include "tst_agentoperations.moc"
