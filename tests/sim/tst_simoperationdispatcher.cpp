/*
 * Checks where a dispatcher sends simulator operations: to a recording back-end on this computer,
 * or over TLS to an agent registered with a real BridgeServer. runOperation turns a number into a
 * typed operation, so the same ten cases run through a local table and an agent table whose rows
 * hold the expected calls or JSON. The target id decides the road: empty means local, an id means
 * the agent, except for failures and payload, which stay local. Tests with an agent need the
 * certificates and the CA fingerprint from initTestCase, and must wait for registration before
 * they set expectations.
 */
#include "sim/simoperationdispatcher.h"

#include "sim/bridgeserver.h"
#include "sim/isimbackend.h"
#include "sim/weatherinjection.h"
#include "support/certificatefactory.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/tlsagentclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Lets a SimOperation be stored in a QVariant, which the availability table needs for its "op"
// column and QFETCH.
Q_DECLARE_METATYPE(SimOperation)

namespace {

// Milliseconds, an upper limit only: the waits return as soon as their condition holds, so a
// larger value slows down nothing but failing runs.
constexpr int Timeout = 5000;

using Op = SimOperation;

// The fields not set here keep their defaults, and the expected results depend on those too:
// temperature 22, dewpoint 15 and pressure 1013 appear in both routing tables without being
// assigned. A changed default in WeatherInjection therefore breaks those rows.
WeatherInjection breezyWeather()
{
    WeatherInjection weather;
    weather.windDirection = 270;
    weather.windSpeed = 12;
    weather.turbulence = 0.5;
    weather.clouds = {{QStringLiteral("BKN"), 3000, 6000}};
    return weather;
}

// Every typed operation of the dispatcher, by number, so that one table drives them all. Returns
// what the dispatcher said of where it went.
bool runOperation(SimOperationDispatcher& d, int op)
{
    // The numbers are shared with localRouting_data and agentRouting_data, and some tests call an
    // operation by its number directly (2 is the heading target). Renumbering a case means
    // changing those places as well.
    switch (op) {
    case 0: return d.place({QStringLiteral("runway"), 31.1, 121.3, 1000, 340, true, 0, QVariant()});
    case 1: return d.perform(Op::toggle(Op::Master));
    case 2: return d.perform(Op::target(Op::TargetHeading, 270));
    // Six different values, so that two swapped axes show up in the agent's JSON, where dx is 1
    // and heading is 6.
    case 3: return d.perform(Op::view(Op::ViewLeft, {1, 2, 3, 4, 5, 6}));
    case 4: return d.perform(Op::pan(Op::PanUp, {1, 2, 3, 4, 5, 6}, 0.5f));
    case 5: return d.injectWeather(breezyWeather());
    case 6: return d.performFuelLoad({Op::fuelTank(0, 50, 50, 0)});
    case 7: return d.directTo(QStringLiteral("PIKAS"));
    case 8: return d.perform(Op::failure(QStringLiteral("engine1"), true));
    case 9: return d.perform(Op::payloadStation(0, 100));
    }
    // An unknown number looks like an operation that went nowhere, so a table row with a number
    // but no case fails where true is expected.
    return false;
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot of the
// same name. The certificates are made once and shared, while dispatchers, back-ends and servers
// are created afresh inside the tests, so no target or link state carries over from one row to the
// next.
class tst_SimOperationDispatcher : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    AgentServerTlsFiles m_tls;
    TestCertificate m_client;

    // Members are destroyed in reverse order, so the agent goes before the server it is connected
    // to. The agent stays null when the server could not start.
    struct Station
    {
        std::unique_ptr<BridgeServer> server;
        std::unique_ptr<TlsAgentClient> agent;
    };

    // An agent server with one registered agent of the given simulator.
    Station station(const QString& agentId, const QString& sim)
    {
        // Failures are not asserted here, because QVERIFY returns without a value and so cannot be
        // used in a function that returns one. Callers must check that the agent exists and has
        // exactly one heartbeat_ack before relying on the station.
        Station s;
        s.server = std::make_unique<BridgeServer>();
        // Port 0 leaves the choice of a free port to the system, so the real one is read back from
        // the server for the connection below.
        if (!s.server->start(0))
            return s;
        s.agent = std::make_unique<TlsAgentClient>();
        // The CA and the client certificate are set before connecting, since the TLS handshake
        // uses both.
        s.agent->setServerCa(m_tls.ca.certificatePem);
        s.agent->setClientCertificate(m_client);
        s.agent->connectToServer(quint16(s.server->port()));
        TlsAgentClient* agent = s.agent.get();
        if (QTest::qWaitFor([agent] { return agent->isEncrypted(); }, Timeout)) {
            // Registration waits for encryption, and the station is handed back only after the
            // acknowledgement or the timeout. Without the second wait a test could set its target
            // before the server knows the agent.
            agent->sendRegister(agentId, "CCA101", sim);
            (void)QTest::qWaitFor([agent] { return agent->count("heartbeat_ack") == 1; }, Timeout);
        }
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: the environment provides the directory for the TLS files, their CA
        // issues the client certificate, and the fingerprint comes from the same CA. It must be
        // set before a test starts a server.
        m_env = std::make_unique<TestEnv>();
        m_tls = AgentServerTlsFiles::create(m_env->appDir());
        m_client = CertificateFactory::createIssued(m_tls.ca, "seat");
        BridgeServer::setExpectedCaFingerprint(m_tls.caFingerprint);
    }

    void cleanupTestCase()
    {
        // The fingerprint is a static setting that outlives the servers, so it is cleared again at
        // the end.
        BridgeServer::setExpectedCaFingerprint(QString());
    }

    void target()
    {
        SimOperationDispatcher d;
        QSignalSpy changed(&d, &SimOperationDispatcher::targetChanged);
        // The target is empty from the start, so setting an empty one is no change and emits
        // nothing. The same holds for repeating "A1" below.
        d.setTarget(QString());
        QCOMPARE(changed.count(), 0);
        d.setTarget("A1");
        d.setTarget("A1");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(d.target(), QStringLiteral("A1"));
        d.setTarget(QString());
        QCOMPARE(changed.count(), 2);
        // The signal's first argument is the new target, here the empty one that returns to local
        // operation.
        QCOMPARE(changed.at(1).at(0).toString(), QString());
    }

    // An empty list means the operation is refused locally, and localRouting then expects false as
    // well as no calls.
    void localRouting_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("placement") << 0 << QStringList{"position"};
        QTest::newRow("mode event") << 1 << QStringList{"event AP_MASTER 0"};
        QTest::newRow("variable with unit") << 2 << QStringList{"setData AUTOPILOT HEADING LOCK DIR 270 degrees"};
        QTest::newRow("camera") << 3 << QStringList{"camera 1 6"};
        QTest::newRow("smooth camera") << 4 << QStringList{"smooth camera 1 0.5"};
        // One observation text instead of separate fields: wind 270 at 12 becomes 27012KT, and the
        // cloud base of 3000 is written in hundreds as BKN030.
        QTest::newRow("weather as one observation")
            << 5 << QStringList{"weather TOLMR AUTO 27012KT 6SM 22/15 Q1013 BKN030"};
        QTest::newRow("fuel load") << 6 << QStringList{"setData FUEL TANK LEFT MAIN QUANTITY 50 gallons"};
        QTest::newRow("direct-to: agents only") << 7 << QStringList();
        QTest::newRow("failure") << 8 << QStringList{"event TOGGLE_ENGINE1_FAILURE 6"};
        // The operation carries kilograms and the variable takes pounds: 100 x 2.20462 = 220.462.
        QTest::newRow("payload") << 9 << QStringList{"setData PAYLOAD STATION WEIGHT:1 220.462 pounds"};
    }

    void localRouting()
    {
        QFETCH(int, op);
        QFETCH(QStringList, calls);
        RecordingSimBackend backend{MSFS2020};
        backend.up = true;
        SimOperationDispatcher d;
        QVERIFY(!runOperation(d, op));   // no back-end: nothing, no crash
        d.setLocalBackend(&backend);
        // The return value must agree with the recording: true exactly when the row expects a
        // call.
        QCOMPARE(runOperation(d, op), !calls.isEmpty());
        QCOMPARE(backend.calls, calls);

        // The same operation again with the back-end attached but its link down. The list is
        // cleared first, so anything in it would come from this second run.
        backend.calls.clear();
        backend.up = false;
        QVERIFY(!runOperation(d, op));
        QVERIFY(backend.calls.isEmpty());
    }

    // A placement goes to the simulator in metres, with the heading and ground state as given.
    void localPlacement()
    {
        RecordingSimBackend backend{XPlane12};
        backend.up = true;
        SimOperationDispatcher d;
        d.setLocalBackend(&backend);
        QVERIFY(d.place({QStringLiteral("free"), 31.5, 121.25, 1000, 90, false, 150, QVariant(0)}));
        QCOMPARE(backend.placements.size(), 1);
        const RecordingSimBackend::Placement p = backend.placements.first();
        QCOMPARE(p.lat, 31.5);
        QCOMPARE(p.lon, 121.25);
        // The placement's altitude is in feet: 1000 x 0.3048 = 304.8.
        QCOMPARE(p.altMetres, 304.8);
        QCOMPARE(p.heading, 90.0);
        QCOMPARE(p.onGround, false);
        QCOMPARE(p.speed, 150.0);
    }

    // X-Plane takes weather field by field in its own names: never the observation text.
    void xplaneWeather()
    {
        RecordingSimBackend backend{XPlane12};
        backend.up = true;
        SimOperationDispatcher d;
        d.setLocalBackend(&backend);
        QVERIFY(d.injectWeather(breezyWeather()));
        // The loop below would pass on an empty list, so the count is checked first.
        QVERIFY(backend.calls.size() > 10);
        for (const QString& call : std::as_const(backend.calls))
            QVERIFY2(call.startsWith(QLatin1String("setData sim/")), qPrintable(call));
    }

    void localQueries()
    {
        RecordingSimBackend backend(XPlane12);
        backend.up = true;
        backend.data.latitude = 12.5;
        SimOperationDispatcher d;
        QVERIFY(!d.isConnected());
        QCOMPARE(d.simType(), NoSim);
        // Without a back-end the aircraft holds default values, such as 1 g. The known flag is
        // what tells them from a real reading.
        QCOMPARE(d.actedOn().local.gForce, 1.0);
        QVERIFY(!d.actedOn().known);
        QSignalSpy linkChanged(&d, &SimOperationDispatcher::localLinkChanged);
        const quint64 serial = d.localLinkSerial();
        d.setLocalBackend(&backend);
        // Attaching a back-end counts as a link change and alters the serial, so a caller that
        // kept the old serial can tell that the link is no longer the same.
        QCOMPARE(linkChanged.count(), 1);
        QVERIFY(d.localLinkSerial() != serial);
        QVERIFY(d.isConnected());
        QCOMPARE(d.simType(), XPlane12);
        QVERIFY(!d.actedOn().isAgent);
        QVERIFY(d.actedOn().known);
        QCOMPARE(d.actedOn().local.latitude, 12.5);
        backend.drop();
        QCOMPARE(linkChanged.count(), 2);
        // The link is restored before the target is set, so isConnected turning false below is due
        // to the agent target and not to a lost local link.
        backend.goUp();
        d.setTarget("A1");
        QVERIFY(!d.isConnected());
        QCOMPARE(d.simType(), NoSim);
        QVERIFY(d.actedOn().isAgent);
        QVERIFY(!d.actedOn().known);
        // An agent that is not known still gives back its id, but with a zero position and known
        // false.
        QCOMPARE(d.actedOn().agent.agentId, QStringLiteral("A1"));
        QCOMPARE(d.actedOn().agent.lat, 0.0);
        // What always acts on this computer still reads it.
        QVERIFY(d.localConnected());
        QCOMPARE(d.localSimType(), XPlane12);
        QCOMPARE(d.localAircraft().latitude, 12.5);
    }

    // Whether an operation can be done where it would go: the local simulator's published names
    // while its link is up (nothing is known while it is down), the agent road's commands for a
    // target agent, and this computer's simulator for what always acts here.
    void availability_data()
    {
        QTest::addColumn<int>("localType");
        QTest::addColumn<bool>("localUp");
        QTest::addColumn<QString>("agentSim");
        QTest::addColumn<SimOperation>("op");
        // Availability is stored as int, cast in the row helper and again at the comparison, so
        // only SimOperation needs a metatype declaration.
        QTest::addColumn<int>("expected");
        using A = SimNames::Availability;
        const auto row = [](const char* name, SimType type, bool up, const char* agent, const SimOperation& op, A a) {
            QTest::newRow(name) << int(type) << up << QString::fromLatin1(agent) << op << int(a);
        };
        row("MSFS has no LNAV", MSFS2020, true, "", Op::toggle(Op::Lnav), A::NotPublished);
        row("MSFS heading hold", MSFS2020, true, "", Op::toggle(Op::HeadingHold), A::Available);
        row("X-Plane 11 LNAV", XPlane11, true, "", Op::toggle(Op::Lnav), A::Available);
        row("MSFS link down", MSFS2020, false, "", Op::toggle(Op::Lnav), A::NoSimulator);
        row("X-Plane link down", XPlane12, false, "", Op::payloadStation(0, 10), A::NoSimulator);
        row("no simulator", NoSim, false, "", Op::toggle(Op::Vnav), A::NoSimulator);
        // The local simulator is the same as in the first row, where LNAV is not published. Only
        // the agent target makes it available.
        row("MSFS agent LNAV", MSFS2020, true, "msfs", Op::toggle(Op::Lnav), A::Available);
        row("X-Plane agent has no tug", MSFS2020, true, "xplane12", Op::pushbackTug(), A::NotPublished);
        // Local and agent simulators differ on purpose: the answer is that of the local X-Plane
        // 11, which has no payload stations, although the target is an MSFS agent.
        row("payload stays local", XPlane11, true, "msfs", Op::payloadStation(0, 10), A::NotPublished);
        row("failure stays local", MSFS2020, true, "xplane12", Op::failure(QStringLiteral("battery1"), true),
            A::SwitchOnly);
    }
    void availability()
    {
        QFETCH(int, localType);
        QFETCH(bool, localUp);
        QFETCH(QString, agentSim);
        QFETCH(SimOperation, op);
        QFETCH(int, expected);
        RecordingSimBackend backend{SimType(localType)};
        backend.up = localUp;
        SimOperationDispatcher d;
        // The NoSim row leaves the dispatcher without any back-end, which is a different state
        // from a back-end whose link is down.
        if (localType != NoSim)
            d.setLocalBackend(&backend);
        Station s;
        if (!agentSim.isEmpty()) {
            s = station("A1", agentSim);
            QVERIFY(s.agent && s.agent->count("heartbeat_ack") == 1);
            d.setBridgeServer(s.server.get());
            d.setTarget("A1");
        }
        QCOMPARE(int(d.availability(op)), expected);
    }

    // The expected types are SimType values written as numbers; 6 is XPlane12, as remoteQueries
    // confirms for "xplane12". Case does not matter, but a familiar beginning is not enough:
    // "X-Plane 11" and "fsx-se" give 0, although "X-Plane" and "fsx" are recognised.
    void agentSimTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::newRow("X-Plane") << "X-Plane" << 6;
        QTest::newRow("x-plane case") << "x-plane" << 6;
        QTest::newRow("xplane12") << "xplane12" << 6;
        QTest::newRow("X-Plane 11") << "X-Plane 11" << 0;
        QTest::newRow("MSFS") << "MSFS" << 1;
        QTest::newRow("msfs2024") << "msfs2024" << 1;
        QTest::newRow("P3D") << "P3D" << 3;
        QTest::newRow("p3dv5") << "p3dv5" << 3;
        QTest::newRow("Prepar3D") << "Prepar3D" << 0;
        QTest::newRow("fsx") << "fsx" << 4;
        QTest::newRow("fsx-se") << "fsx-se" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void agentSimTypes()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QCOMPARE(int(SimOperationDispatcher::simTypeFromAgentText(text)), type);
    }

    // The expected text is parsed before it is compared, so key order and line breaks are free,
    // but a missing or additional key fails the row.
    void agentRouting_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("expected");   // without "requestId"; empty: stays local
        QTest::newRow("placement") << 0 << QByteArray(
            R"({"type":"command","action":"reposition","lat":31.1,"lon":121.3,"alt":1000,"hdg":340,
                "onGround":true,"speed":0})");
        QTest::newRow("mode event") << 1 << QByteArray(
            R"({"type":"command","action":"transmit_event","eventId":"AP_MASTER","data":0})");
        QTest::newRow("variable with unit") << 2 << QByteArray(
            R"({"type":"command","action":"set_data","dataRef":"AUTOPILOT HEADING LOCK DIR","value":270,
                "units":"degrees"})");
        QTest::newRow("camera") << 3 << QByteArray(
            R"({"type":"command","action":"camera_6dof","dx":1,"dy":2,"dz":3,"pitch":4,"bank":5,"heading":6})");
        QTest::newRow("smooth camera") << 4 << QByteArray(
            R"({"type":"command","action":"camera_smooth_6dof","dx":1,"dy":2,"dz":3,"pitch":4,"bank":5,
                "heading":6,"smoothTime":0.5})");
        // An agent gets the weather as separate fields, not as the observation text the local MSFS
        // back-end receives. Of the cloud layer only type and base are sent; its third value,
        // 6000, is not.
        QTest::newRow("weather") << 5 << QByteArray(
            R"({"type":"command","action":"weather","windDir":270,"windSpeed":12,"windGust":0,"visibility":9999,
                "temperature":22,"dewpoint":15,"qnh":1013,"precipitation":0,"turbulence":0.5,
                "clouds":[{"type":"BKN","base":3000}]})");
        QTest::newRow("fuel") << 6 << QByteArray(
            R"({"type":"command","action":"set_fuel","tanks":[{"index":0,"gallons":50,"percent":50}]})");
        QTest::newRow("direct") << 7 << QByteArray(R"({"type":"command","action":"direct","waypoint":"PIKAS"})");
        QTest::newRow("failure stays local") << 8 << QByteArray();
        QTest::newRow("payload stays local") << 9 << QByteArray();
    }

    void agentRouting()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, expected);
        Station s = station("A1", "msfs");
        QVERIFY(s.agent && s.agent->count("heartbeat_ack") == 1);
        RecordingSimBackend backend;
        // The local link is up on purpose: an empty call list at the end then proves that the
        // target diverted the operation, not that the back-end was unable to take it.
        backend.up = true;
        SimOperationDispatcher d;
        d.setLocalBackend(&backend);
        d.setBridgeServer(s.server.get());
        d.setTarget("A1");

        QVERIFY(runOperation(d, op));
        TlsAgentClient* agent = s.agent.get();
        if (expected.isEmpty()) {
            // Acts on this computer whatever the target; the agent gets nothing (the marker
            // direct-to that follows is the first command it sees).
            QCOMPARE(backend.calls.size(), 1);
            QVERIFY(d.directTo(QStringLiteral("marker")));
            QTRY_COMPARE_WITH_TIMEOUT(agent->count("command"), 1, Timeout);
            QCOMPARE(agent->last("command").value("waypoint").toString(), QStringLiteral("marker"));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(agent->count("command"), 1, Timeout);
        // The request id differs from run to run, so it is taken out of the object and checked by
        // itself, leaving the rest to be compared exactly.
        QJsonObject command = agent->last("command");
        const QString requestId = command.take("requestId").toString();
        // The length of a UUID in text form without braces: 32 hex digits and 4 hyphens. With
        // braces it would be 38.
        QCOMPARE(requestId.size(), 36);
        QVERIFY(!requestId.contains(QLatin1Char('{')));
        QCOMPARE(command, QJsonDocument::fromJson(expected).object());
        QVERIFY(backend.calls.isEmpty());

        // A second command carries a fresh request id.
        QVERIFY(runOperation(d, op));
        QTRY_COMPARE_WITH_TIMEOUT(agent->count("command"), 2, Timeout);
        QVERIFY(agent->last("command").value("requestId").toString() != requestId);
        QCOMPARE(agent->messages().size(), 3);   // the acknowledgement and two commands
    }

    // An agent loads the plan by its name from its own folder: nothing is written here.
    void agentPlan()
    {
        Station s = station("A1", "xplane12");
        QVERIFY(s.agent && s.agent->count("heartbeat_ack") == 1);
        SimOperationDispatcher d;
        d.setBridgeServer(s.server.get());
        d.setTarget("A1");
        FlightPlanDelivery plan;
        plan.origin = QStringLiteral("ZSSS");
        plan.originRunway = QStringLiteral("35L");
        // The quotation marks are part of the test data: they must be gone from the plan name the
        // agent receives, which ends in ZBAA_36R.
        plan.destination = QStringLiteral("\"ZBAA\"");
        plan.destinationRunway = QStringLiteral("36R");
        int written = 0;
        // Both writers share one counter and report success, so a call to either would show up as
        // a nonzero count below.
        plan.writeSimulatorPln = [&written](const QString&) { return ++written > 0; };
        plan.writeFms = plan.writeSimulatorPln;
        const FlightPlanSent sent = d.sendFlightPlan(plan);
        QCOMPARE(sent.outcome, FlightPlanSent::SentToAgent);
        QCOMPARE(written, 0);
        TlsAgentClient* agent = s.agent.get();
        QTRY_COMPARE_WITH_TIMEOUT(agent->count("command"), 1, Timeout);
        QCOMPARE(agent->last("command").value("action").toString(), QStringLiteral("load_plan"));
        QCOMPARE(agent->last("command").value("name").toString(), QStringLiteral("ZSSS_35L_ZBAA_36R"));
    }

    void remoteQueries()
    {
        Station s = station("A1", "xplane12");
        QVERIFY(s.agent && s.agent->count("heartbeat_ack") == 1);
        SimOperationDispatcher d;
        d.setTarget("A1");
        QCOMPARE(d.simType(), NoSim);         // no agent server yet
        QVERIFY(!runOperation(d, 2));         // target without server: nothing sent
        d.setBridgeServer(s.server.get());
        QCOMPARE(d.simType(), XPlane12);
        QVERIFY(!d.isConnected());            // registered but no report yet
        // Registration alone tells the dispatcher the simulator type. The first position report is
        // what makes the agent count as connected and its aircraft as known.
        s.agent->send(QJsonObject{{"type", "position"}, {"agentId", "A1"}, {"lat", 31.5},
                                  {"lon", 121.5}, {"alt", 4000}, {"hdg", 123}});
        QTRY_VERIFY_WITH_TIMEOUT(d.isConnected(), Timeout);
        const ActedOnAircraft acted = d.actedOn();
        QVERIFY(acted.isAgent && acted.known);
        QCOMPARE(acted.agent.lat, 31.5);
        QCOMPARE(acted.agent.lon, 121.5);
        QCOMPARE(acted.agent.alt, 4000.0);
        QCOMPARE(acted.agent.hdg, 123.0);
        QCOMPARE(s.agent->count("command"), 0);

        // Switching to an id that never registered must not leave A1's type or position behind.
        d.setTarget("B9");
        QCOMPARE(d.simType(), NoSim);
        QVERIFY(!d.isConnected());
        QVERIFY(!d.actedOn().known);
        QCOMPARE(d.actedOn().agent.lat, 0.0);
        // True means only that the command was handed to the server, not that an agent received
        // it. Compare the call above without a server, which returns false.
        QVERIFY(runOperation(d, 2));          // unknown agent: dropped by the server
    }
};

// Provides an event loop without a GUI, which the sockets and timed waits need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_SimOperationDispatcher)
#include "tst_simoperationdispatcher.moc"
