/*
 * Runs VantrelClient against a BridgePeer on loopback TCP and checks both directions of a
 * line-based JSON exchange. Towards the client, tests write raw lines through the peer and read
 * the outcome from the client's signals and its aircraftData() record. Towards the bridge, they
 * call client methods and compare the lines the peer has gathered. start() has to run before
 * send() and waitForLines(), because those use the fixture's peer and client; tests about refused,
 * late or missing connections build the objects themselves. cleanup() drops both objects after
 * each test.
 */
#include "core/applogger.h"
#include "sim/vantrelclient.h"
#include "support/bridgepeer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using Field = std::function<double(const AircraftData&)>;

// Turns a field name from the data table into a reader. Readers return double so that one column
// type serves flags, integers and reals; a bool reads as 0 or 1. A name missing here makes value()
// return an empty std::function, and calling that throws, so add the reader before the row.
const QHash<QString, Field>& fields()
{
    static const QHash<QString, Field> map{
        {"latitude", [](const AircraftData& d) { return d.latitude; }},
        {"groundSpeed", [](const AircraftData& d) { return d.groundSpeed; }},
        {"verticalSpeed", [](const AircraftData& d) { return d.verticalSpeed; }},
        {"onGround", [](const AircraftData& d) { return double(d.onGround); }},
        {"throttle0", [](const AircraftData& d) { return d.throttle[0]; }},
        {"throttle1", [](const AircraftData& d) { return d.throttle[1]; }},
        {"gearDown", [](const AircraftData& d) { return double(d.gearDown); }},
        {"flaps", [](const AircraftData& d) { return double(d.flaps); }},
        {"engineType", [](const AircraftData& d) { return double(d.engineType); }},
        {"engineCount", [](const AircraftData& d) { return double(d.engineCount); }},
        {"rpm1", [](const AircraftData& d) { return d.rpm[1]; }},
        {"running0", [](const AircraftData& d) { return double(d.engineRunning[0]); }},
        {"parkingBrake", [](const AircraftData& d) { return double(d.parkingBrake); }},
        {"spoiler", [](const AircraftData& d) { return d.spoiler; }},
        {"nav2Standby", [](const AircraftData& d) { return d.nav2Standby; }},
        {"transponder", [](const AircraftData& d) { return d.transponder; }},
        {"apNav", [](const AircraftData& d) { return double(d.apNav); }},
        {"gForce", [](const AircraftData& d) { return d.gForce; }},
        {"cdi", [](const AircraftData& d) { return d.cdi; }},
        {"gsi", [](const AircraftData& d) { return d.gsi; }},
        {"altimeterSetting", [](const AircraftData& d) { return d.altimeterSetting; }},
        {"visibility", [](const AircraftData& d) { return d.visibility; }},
    };
    return map;
}

// Text that is not a JSON object gives an empty object, so a typo in an expected literal shows up
// as a failed comparison. Key order in the literals does not matter, since QJsonObject compares by
// key.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// A port on which nothing listens (bound once by the system, then released).
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // The port is read while the listener is still open; the destructor closes it on return,
    // leaving a number that lateBridgeIsReached() can bind again.
    return server.serverPort();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows for its
// namesake. The helpers stay outside that section so that they are not run as tests.
class tst_VantrelClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<BridgePeer> m_peer;
    // Declared after the peer and therefore destroyed before it, the same order that cleanup()
    // follows.
    std::unique_ptr<VantrelClient> m_client;

    // A client with an open TCP connection to a fresh peer.
    void start()
    {
        m_peer = std::make_unique<BridgePeer>();
        QVERIFY(m_peer->listen());
        m_client = std::make_unique<VantrelClient>();
        // The peer must be listening by now, as its port is known only from then on.
        m_client->setPort(m_peer->port());
        QVERIFY(m_client->connect());
        // connect() returning true says no more than that the attempt began: it is also true for a
        // refused port in refusedConnectionRetries(). The peer seeing a client is the proof of a
        // link.
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->hasClient(), 2000);
    }

    // Writes raw bytes and spins the event loop until expectedData record signals have come. The
    // spy is made before the write so that none is missed. The caller supplies the newline,
    // without which the client keeps waiting for the rest of the message.
    void send(const QByteArray& raw, int expectedData = 1)
    {
        QSignalSpy changed(m_client.get(), &ISimBackend::aircraftDataChanged);
        m_peer->sendRaw(raw);
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), expectedData, 2000);
    }

    // Waits until the peer holds this many lines.
    void waitForLines(int count)
    {
        // Compares the peer's whole list, so count is the total held and not the number of new
        // lines.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->lines().size(), count, 2000);
    }

private Q_SLOTS:
    // Runs after each test and each data row. The client goes first so that its teardown still
    // finds the peer alive; resetting a null pointer does nothing, which covers tests that fill
    // one pointer or none.
    void cleanup()
    {
        m_client.reset();
        m_peer.reset();
    }

    void defaults()
    {
        VantrelClient client;
        QCOMPARE(client.port(), 48448);
        QCOMPARE(client.simType(), NoSim);
        QVERIFY(!client.isConnected());
        QVERIFY(client.simPath().isEmpty());
        QSignalSpy values(&client, &ISimBackend::simVarValueReceived);
        client.requestSimVarOnce(QStringLiteral("PLANE ALTITUDE"), QStringLiteral("feet"), 9);
        // Checked without running the event loop: with no connection the request is answered
        // inside the call, with its own id 9 and the value 0.
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.at(0).at(0).toInt(), 9);
        QCOMPARE(values.at(0).at(1).toDouble(), 0.0);
    }

    void connectedMessage_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<int>("type");
        // The numbers are SimType values cast to int. When a name holds both products, as in the
        // next row, Prepar3D decides; a name with neither also gives 3.
        QTest::newRow("prepar3d") << "Lockheed Martin Prepar3D v5" << 3;
        QTest::newRow("prepar3d wins over fsx") << "Prepar3D FSX" << 3;
        QTest::newRow("flight simulator") << "Microsoft Flight Simulator X" << 4;
        QTest::newRow("fsx") << "FSX Steam Edition" << 4;
        QTest::newRow("lower case") << "prepar3d fsx" << 3;
        QTest::newRow("other") << "Something" << 3;
    }

    void connectedMessage()
    {
        QFETCH(QString, app);
        QFETCH(int, type);
        start();
        QSignalSpy connectedSpy(m_client.get(), &ISimBackend::connected);
        // Data is taken in before the connected message but does not make the client connected. It
        // also leaves latitude 12.5 in the record, which gives the blank-record check below
        // something to catch.
        send(R"({"type":"data","lat":12.5})" "\n");
        QVERIFY(!m_client->isConnected());
        m_peer->sendObject({{"type", "connected"}, {"app", app}});
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.size(), 1, 2000);
        QVERIFY(m_client->isConnected());
        QCOMPARE(int(m_client->simType()), type);
        // A new session starts from a blank record.
        QVERIFY(m_client->aircraftData() == AircraftData());
        // Reads the newest entry alone, so the client may log nothing after its connection
        // message.
        const auto last = AppLogger::instance()->recentEntries(1);
        QCOMPARE(last.at(0).category, QStringLiteral("Vantrel"));
        QCOMPARE(last.at(0).message, QStringLiteral("SimConnect connected: ") + app);
    }

    void bridgeReportsSimulatorGone()
    {
        start();
        QSignalSpy lost(m_client.get(), &ISimBackend::disconnected);
        // Both lines go out in one write, so the client may find them in a single read and must
        // still act on them in order.
        m_peer->sendRaw("{\"type\":\"connected\",\"app\":\"Prepar3D\"}\n{\"type\":\"disconnected\"}\n");
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 2000);
        QVERIFY(!m_client->isConnected());
        // The TCP connection stays; commands still reach the bridge.
        m_client->cameraZoomIn();
        waitForLines(1);
        QCOMPARE(m_peer->objects().at(0), parse(R"({"cmd":"event","name":"ZOOM_IN","data":1})"));
    }

    void dataKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        // The double parameter lets rows write whole numbers such as -750; streamed directly, an
        // int would not match the double column.
        auto row = [](const char* name, const char* json, const char* field, double expected) {
            QTest::newRow(name) << QByteArray(json) << QString::fromLatin1(field) << expected;
        };
        // Feet per second times 60: -12.5 becomes -750 ft/min.
        row("vs ft/s to ft/min", R"({"type":"data","vs":-12.5})", "verticalSpeed", -750);
        row("throttle percent", R"({"type":"data","thr1":75})", "throttle0", 0.75);
        row("throttle 2 percent", R"({"type":"data","thr2":20})", "throttle1", 0.2);
        row("gear 50 is up", R"({"type":"data","gear":50})", "gearDown", 0);
        row("gear 51 is down", R"({"type":"data","gear":51})", "gearDown", 1);
        // Seven notches, truncated: 50 % of 7 is 3.5 and gives 3, while 100 % gives 7.
        row("flaps 50 is notch 3", R"({"type":"data","flaps":50})", "flaps", 3);
        row("flaps 100 is notch 7", R"({"type":"data","flaps":100})", "flaps", 7);
        // 1e300 does not fit an int, and converting it unchecked is undefined in C++, so the limit
        // has to be applied before the cast.
        row("flaps huge is clamped", R"({"type":"data","flaps":1e300})", "flaps", 2147483647);
        // Flags have to arrive as JSON numbers. A literal true counts as 0, like the string and
        // the null in the rows below.
        row("on ground literal true is 0", R"({"type":"data","onGround":true})", "onGround", 0);
        row("on ground 1", R"({"type":"data","onGround":1})", "onGround", 1);
        row("string reads as 0", R"({"type":"data","lat":"12"})", "latitude", 0);
        row("null reads as 0", R"({"type":"data","lat":null})", "latitude", 0);
        // The simulator's SimConnect ENGINE TYPE in the record's kinds.
        row("engine type jet", R"({"type":"data","engType":1})", "engineType", 1);
        row("engine type turboprop", R"({"type":"data","engType":5})", "engineType", 2);
        row("engine type none", R"({"type":"data","engType":2})", "engineType", -1);
        row("engine type not a code", R"({"type":"data","engType":2.7})", "engineType", -1);
        row("engine count not clamped", R"({"type":"data","engCnt":6})", "engineCount", 6);
        // Keys count engines from 1 and the record from 0: rpm_2 lands in rpm[1], engRun1 in
        // engineRunning[0].
        row("rpm engine 2", R"({"type":"data","rpm_2":2200})", "rpm1", 2200);
        // Here 0.1 is already on, unlike the gear, which needs more than 50.
        row("engine running", R"({"type":"data","engRun1":0.1})", "running0", 1);
        // The brake is a switch in the message and a percentage in the record, so 0.5 becomes 100
        // and not 50.
        row("parking brake set", R"({"type":"data","parkBrake":0.5})", "parkingBrake", 100);
        row("parking brake off", R"({"type":"data","parkBrake":0})", "parkingBrake", 0);
        row("spoiler percent", R"({"type":"data","spoiler":40})", "spoiler", 0.4);
        row("nav2 standby", R"({"type":"data","nav2s":110.5})", "nav2Standby", 110.5);
        row("transponder", R"({"type":"data","xpdr":7000})", "transponder", 7000);
        row("nav lock", R"({"type":"data","apNavLock":1})", "apNav", 1);
        row("g load", R"({"type":"data","gForce":1.8})", "gForce", 1.8);
        row("localizer", R"({"type":"data","loc":-0.3})", "cdi", -0.3);
        // gs is ground speed and gsi the glideslope deviation. These three rows keep the two
        // apart, the last by sending gs alone and expecting gsi to stay 0.
        row("glideslope from its own key", R"({"type":"data","gs":250,"gsi":-0.4})", "gsi", -0.4);
        row("ground speed not glideslope", R"({"type":"data","gs":250,"gsi":-0.4})", "groundSpeed", 250);
        row("gs leaves glideslope alone", R"({"type":"data","gs":250})", "gsi", 0);
        row("baro", R"({"type":"data","baro":1013.2})", "altimeterSetting", 1013.2);
        row("visibility", R"({"type":"data","vis":9000})", "visibility", 9000);
    }

    void dataKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(double, expected);
        start();
        send(json + '\n');
        // QCOMPARE allows doubles a tiny relative error, so a quotient such as 20 / 100 need not
        // match to the last bit; an expected 0 has to be met exactly.
        QCOMPARE(fields().value(field)(m_client->aircraftData()), expected);
    }

    void onlyPresentKeysChange()
    {
        start();
        // send() returns once this message is handled, so the spy made next counts the second
        // message alone.
        send(R"({"type":"data","lon":8.5,"gForce":1.2})" "\n");
        QSignalSpy changed(m_client.get(), &ISimBackend::aircraftDataChanged);
        m_peer->sendRaw(R"({"type":"data","lat":1.5})" "\n");
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 2000);
        AircraftData expected;
        expected.latitude = 1.5;
        expected.longitude = 8.5;
        expected.gForce = 1.2;
        // Comparing the whole record also catches a field that changed without being in the
        // message; longitude and g load must survive from the first one.
        QVERIFY(m_client->aircraftData() == expected);
        QVERIFY(changed.at(0).at(0).value<AircraftData>() == expected);
        // A data message with no known key still reports once.
        send(R"({"type":"data"})" "\n");
    }

    void framing()
    {
        start();
        QSignalSpy changed(m_client.get(), &ISimBackend::aircraftDataChanged);
        // Two in one segment, with blank and space-only lines and junk between them.
        m_peer->sendRaw("{\"type\":\"data\",\"lat\":1}\n\n   \n[1,2]\nnot json\n{\"lat\":5}\n"
                        "{\"type\":\"error\",\"lat\":6}\n{\"type\":\"Data\",\"lat\":7}\n"
                        "  {\"type\":\"data\",\"lat\":2}  \r\n");
        // Just the lines with lat 1 and lat 2 count. Dropped are the blank lines, the array, the
        // junk, the object without a type, the unknown type and "Data", since the type is matched
        // with its case. Spaces and a carriage return around a message do no harm.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 2000);
        QCOMPARE(changed.at(0).at(0).value<AircraftData>().latitude, 1.0);
        QCOMPARE(changed.at(1).at(0).value<AircraftData>().latitude, 2.0);
        // One message split over two segments.
        m_peer->sendRaw("{\"type\":\"data\",");
        // Lets the first half arrive by itself; without the pause both halves could be read
        // together and the split would go untested.
        QTest::qWait(50);
        QCOMPARE(changed.size(), 2);
        m_peer->sendRaw("\"lat\":3}\n");
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 3, 2000);
        QCOMPARE(m_client->aircraftData().latitude, 3.0);
    }

    void fuelConfig_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<double>>("tanks");
        // Capacity in weight is 250 gallons times 6, which is 1500; each tank becomes its share,
        // 100 / 250 = 0.4 and 50 / 250 = 0.2.
        QTest::newRow("shares") << QByteArray(R"({"type":"fuel_config","tankCap":[100,100,50],"fuelWtPerGal":6,"tankQty":[1],"emptyWt":1,"maxGrossWt":2})")
                                << 1500.0 << QList<double>{0.4, 0.4, 0.2};
        // With no weight per gallon the total is 0 and the capacities go through as they came, not
        // as shares.
        QTest::newRow("no weight per gallon") << QByteArray(R"({"type":"fuel_config","tankCap":[100,100,50]})")
                                              << 0.0 << QList<double>{100, 100, 50};
        // The tenth tank, 50, is left out of total and shares alike: eight ones and a 2 make 10,
        // so the shares are 0.1 and 0.2.
        QTest::newRow("first nine only") << QByteArray(R"({"type":"fuel_config","tankCap":[1,1,1,1,1,1,1,1,2,50],"fuelWtPerGal":1})")
                                         << 10.0 << QList<double>{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.2};
        // The signal still comes without a tankCap key, with total 0 and an empty list.
        QTest::newRow("no tanks") << QByteArray(R"({"type":"fuel_config","fuelWtPerGal":6.7})")
                                  << 0.0 << QList<double>{};
    }

    void fuelConfig()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, total);
        QFETCH(QList<double>, tanks);
        start();
        QSignalSpy config(m_client.get(), &ISimBackend::fuelConfigChanged);
        QSignalSpy quantities(m_client.get(), &ISimBackend::tankQuantitiesReceived);
        m_peer->sendRaw(json + '\n');
        QTRY_COMPARE_WITH_TIMEOUT(config.size(), 1, 2000);
        QCOMPARE(config.at(0).at(0).toDouble(), total);
        const QList<double> got = config.at(0).at(1).value<QList<double>>();
        // Sizes first, so that the loop can index both lists.
        QCOMPARE(got.size(), tanks.size());
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i), tanks.at(i));
        // The first row carries tankQty, yet a fuel_config message must not report tank
        // quantities.
        QCOMPARE(quantities.size(), 0);
    }

    // Calls and expected objects run in parallel, one line per call. A new call needs its object
    // at the same position, and the fixed positions in the closing checks have to follow.
    void commands()
    {
        start();
        // The unsigned value goes out as a signed 32-bit number, so 4294967295 becomes -1.
        m_client->transmitEvent(QStringLiteral("GEAR_TOGGLE"), 4294967295u);
        m_client->setData(QStringLiteral("LIGHT LANDING"), 1.0);
        m_client->setData(QStringLiteral("PLANE ALTITUDE"), 3500.5, QStringLiteral("feet"));
        // Setting this variable becomes an event with whole degrees, halves rounded away from
        // zero: 269.5 gives 270 and -0.5 gives -1. The unit makes no difference.
        m_client->setData(QStringLiteral("AUTOPILOT_HEADING_LOCK_DIR"), 269.5);
        m_client->setData(QStringLiteral("AUTOPILOT_HEADING_LOCK_DIR"), -0.5, QStringLiteral("degrees"));
        // The name is matched with its case, so this spelling stays an ordinary set command, with
        // the default unit "number".
        m_client->setData(QStringLiteral("autopilot_heading_lock_dir"), 90.0);
        // Note the argument order: the ground flag comes before the airspeed. The flag travels as
        // 1 or 0, not as a JSON bool.
        m_client->setPosition(47.5, -122.25, 120.5, 2.5, -3.5, 270.0, true, 0.0);
        m_client->setPosition(1.0, 2.0, 3.0, 0.0, 0.0, 4.0, false, 250.0);
        // Pitch changes sign on the way out, 10 to -10 here and -4 to 4 in the next call; bank and
        // heading keep theirs.
        m_client->setCameraRelative6DOF(0.5f, 1.0f, -2.0f, 10.0f, 5.0f, 45.0f);
        // The seventh argument, 2.0, has no key in the message, which is the same camera command
        // as above.
        m_client->setCameraSmoothRelative6DOF(0.0f, 0.0f, 1.0f, -4.0f, 0.0f, 90.0f, 2.0f);
        m_client->cameraZoomIn();
        m_client->cameraZoomOut();
        // Directory and last suffix are cut, and the inner dot stays: the bridge gets
        // "ZBAA-ZSSS.v2".
        m_client->loadFlightPlan(QStringLiteral("/home/pilot/plans/ZBAA-ZSSS.v2.pln"));
        m_client->setWeatherObservation(QStringLiteral("ZBAA 170000Z 36005MPS CAVOK 05/M10 Q1025"));
        m_client->requestWeatherObservation(40.08, 116.58);

        const QList<QJsonObject> expected{
            parse(R"({"cmd":"event","name":"GEAR_TOGGLE","data":-1})"),
            parse(R"({"cmd":"set","var":"LIGHT LANDING","value":1,"units":"number"})"),
            parse(R"({"cmd":"set","var":"PLANE ALTITUDE","value":3500.5,"units":"feet"})"),
            parse(R"({"cmd":"event","name":"HEADING_BUG_SET","data":270})"),
            parse(R"({"cmd":"event","name":"HEADING_BUG_SET","data":-1})"),
            parse(R"({"cmd":"set","var":"autopilot_heading_lock_dir","value":90,"units":"number"})"),
            parse(R"({"cmd":"position","lat":47.5,"lon":-122.25,"alt":120.5,"pitch":2.5,"roll":-3.5,"heading":270,"airspeed":0,"onGround":1})"),
            parse(R"({"cmd":"position","lat":1,"lon":2,"alt":3,"pitch":0,"roll":0,"heading":4,"airspeed":250,"onGround":0})"),
            parse(R"({"cmd":"camera","dx":0.5,"dy":1,"dz":-2,"pitch":-10,"bank":5,"heading":45})"),
            parse(R"({"cmd":"camera","dx":0,"dy":0,"dz":1,"pitch":4,"bank":0,"heading":90})"),
            parse(R"({"cmd":"event","name":"ZOOM_IN","data":1})"),
            parse(R"({"cmd":"event","name":"ZOOM_OUT","data":1})"),
            parse(R"({"cmd":"load_plan","name":"ZBAA-ZSSS.v2"})"),
            parse(R"({"cmd":"weather","metar":"ZBAA 170000Z 36005MPS CAVOK 05/M10 Q1025"})"),
            parse(R"({"cmd":"req_weather","lat":40.08,"lon":116.58})"),
        };
        waitForLines(int(expected.size()));
        const QList<QJsonObject> got = m_peer->objects();
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(got.at(i), expected.at(i));
            // One compact object per line.
            QCOMPARE(m_peer->lines().at(i),
                     QJsonDocument(got.at(i)).toJson(QJsonDocument::Compact));
        }
        // Integers travel as integers.
        QVERIFY(m_peer->lines().at(0).contains("\"data\":-1"));
        // Position 6 is the first setPosition() call. The raw line is searched because parsing
        // hides how a number was written.
        QVERIFY(m_peer->lines().at(6).contains("\"onGround\":1"));
    }

    // The heading bug variable as the SDK spells it becomes its event too.
    void publishedHeadingVariableBecomesEvent()
    {
        start();
        m_client->setData(QStringLiteral("AUTOPILOT HEADING LOCK DIR"), 90.0, QStringLiteral("degrees"));
        waitForLines(1);
        QCOMPARE(m_peer->objects().at(0), parse(R"({"cmd":"event","name":"HEADING_BUG_SET","data":90})"));
    }

    void commandsWithoutConnectionAreDropped()
    {
        m_peer = std::make_unique<BridgePeer>();
        QVERIFY(m_peer->listen());
        m_client = std::make_unique<VantrelClient>();
        m_client->setPort(m_peer->port());
        // Sent before connect(). Were it queued instead of dropped, it would be the peer's first
        // line and the ZOOM_OUT check below would fail.
        m_client->setData(QStringLiteral("LIGHT LANDING"), 1.0);
        QVERIFY(m_client->connect());
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->hasClient(), 2000);
        m_client->cameraZoomOut();
        waitForLines(1);
        QCOMPARE(m_peer->objects().at(0).value("name").toString(), QStringLiteral("ZOOM_OUT"));
    }

    void refusedConnectionRetries()
    {
        m_client = std::make_unique<VantrelClient>();
        m_client->setPort(closedPort());
        m_client->setRetryInterval(20);
        QSignalSpy lost(m_client.get(), &ISimBackend::disconnected);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(m_client->connect());
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
        // Ten retries 20 ms apart came first.
        QVERIFY2(clock.elapsed() >= 10 * 20, qPrintable(QString::number(clock.elapsed())));
        // Five more retry intervals pass, during which no second report may come.
        QTest::qWait(100);
        QCOMPARE(lost.size(), 1);
        // The count is spent: the next refusal reports at once, with no further retry.
        m_client->setRetryInterval(60000);
        // At 60 s per retry, a new round could not finish within the 1 s wait below, so a report
        // in time proves that no retry was scheduled.
        QVERIFY(m_client->connect());
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 2, 1000);
    }

    void lateBridgeIsReached()
    {
        const quint16 port = closedPort();
        m_client = std::make_unique<VantrelClient>();
        m_client->setPort(port);
        // Ten retries 30 ms apart span about 300 ms, well past the 80 ms after which the peer
        // starts to listen.
        m_client->setRetryInterval(30);
        QSignalSpy lost(m_client.get(), &ISimBackend::disconnected);
        QVERIFY(m_client->connect());
        // The bridge opens its port a little later, within the retries.
        QTest::qWait(80);
        m_peer = std::make_unique<BridgePeer>();
        QVERIFY(m_peer->listen(port));
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->hasClient(), 2000);
        // Attempts refused on the way to a link are not reported as disconnections.
        QCOMPARE(lost.size(), 0);
    }

    void disconnectStopsRetries()
    {
        m_client = std::make_unique<VantrelClient>();
        m_client->setPort(closedPort());
        m_client->setRetryInterval(10);
        QSignalSpy lost(m_client.get(), &ISimBackend::disconnected);
        m_client->connect();
        QTest::qWait(30);
        m_client->disconnect();
        // Ten retries at 10 ms would be spent after about 100 ms, so a retry timer left running
        // would have reported by now.
        QTest::qWait(250);
        QCOMPARE(lost.size(), 0);
    }

    void endlessLineClosesTheConnection()
    {
        start();
        QSignalSpy lost(m_client.get(), &ISimBackend::disconnected);
        QSignalSpy changed(m_client.get(), &ISimBackend::aircraftDataChanged);
        // Lines up to the bound are fine …
        const QByteArray padding(VantrelClient::MaxBufferedBytes - 64, ' ');
        // The message and its newline add 24 bytes to the padding, which ends 40 bytes below the
        // bound. The leading spaces are ignored in parsing.
        m_peer->sendRaw(padding + "{\"type\":\"data\",\"lat\":4}\n");
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);
        QCOMPARE(lost.size(), 0);
        // … one that passes it without a newline is not.
        const QByteArray chunk(64 * 1024, 'x');
        // 17 chunks of 64 KiB make 1088 KiB without a newline. The sum has to exceed
        // MaxBufferedBytes, so the count must grow if that bound does.
        for (int i = 0; i < 17; ++i)
            m_peer->sendRaw(chunk);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_peer->hasClient(), 2000);
        QVERIFY(!m_client->isConnected());
    }

    void bridgeClosesConnection()
    {
        start();
        m_peer->sendObject({{"type", "connected"}, {"app", "FSX"}});
        // Waits for the session to be up, so that what follows is the loss of an established one.
        QTRY_VERIFY_WITH_TIMEOUT(m_client->isConnected(), 2000);
        QSignalSpy lost(m_client.get(), &ISimBackend::disconnected);
        m_peer->closeClient();
        QTRY_VERIFY_WITH_TIMEOUT(lost.size() >= 1, 2000);
        QVERIFY(!m_client->isConnected());
    }

    void clientDisconnects()
    {
        start();
        m_peer->sendObject({{"type", "connected"}, {"app", "FSX"}});
        QTRY_VERIFY_WITH_TIMEOUT(m_client->isConnected(), 2000);
        QSignalSpy lost(m_client.get(), &ISimBackend::disconnected);
        m_client->disconnect();
        QVERIFY(!m_client->isConnected());
        // No event loop runs in between: disconnect() reports inside the call, and once.
        QCOMPARE(lost.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_peer->hasClient(), 2000);
        // Commands after that go nowhere.
        m_client->cameraZoomIn();
        // A line that was sent would need this time to arrive; checked at once, the empty list
        // would prove nothing.
        QTest::qWait(50);
        QCOMPARE(m_peer->lines().size(), 0);
    }
};

// Runs the tests under a QCoreApplication, which gives the sockets an event loop without a
// display. The moc include below is needed because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(tst_VantrelClient)
#include "tst_vantrelclient.moc"
