#include "sim/simoperationdispatcher.h"

#include "sim/bridgeserver.h"
#include "sim/isimbackend.h"
#include "support/certificatefactory.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/tlsagentclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

constexpr int Timeout = 5000;

// Every operation that can go to an agent, by number, so that one table drives them all.
void runOperation(SimOperationDispatcher& d, int op)
{
    switch (op) {
    case 0: d.reposition("runway", {{"icao", "ZSPD"}, {"runway", "34L"}, {"lat", 31.1}}); break;
    case 1: d.transmitEvent("PARKING_BRAKES", 1); break;
    case 2: d.setData("AUTOPILOT HEADING LOCK DIR", 270); break;
    case 3: d.setData("FLAPS HANDLE INDEX", 2, "number"); break;
    case 4: d.setFrequency("COM STANDBY FREQUENCY:1", "COM_STBY_RADIO_SET",
                           "sim/cockpit/radios/com1_stdby_freq_hz", 118.5); break;
    case 5: d.setCameraRelative6DOF(1, 2, 3, 4, 5, 6); break;
    case 6: d.setCameraSmoothRelative6DOF(1, 2, 3, 4, 5, 6, 0.5); break;
    case 7: d.setFreeze(true, false); break;
    case 8: d.setPause(true); break;
    case 9: d.setWeather(QJsonObject{{"windDir", 270}, {"windSpeed", 12.5}, {"qnh", 1013},
                                     {"turbulence", 0.5}, {"clouds", QJsonArray{QJsonObject{{"base", 3000}}}}});
        break;
    case 10: d.setFailure("engine", 1, true); break;
    case 11: d.loadFuel(60); break;
    case 12: d.sendAgentCommand("direct", {{"ident", "PIKAS"}}); break;
    }
}

} // namespace

class tst_SimOperationDispatcher : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    AgentServerTlsFiles m_tls;
    TestCertificate m_client;

    struct Station
    {
        std::unique_ptr<BridgeServer> server;
        std::unique_ptr<TlsAgentClient> agent;
    };

    // An agent server with one registered agent of the given simulator.
    Station station(const QString& agentId, const QString& sim)
    {
        Station s;
        s.server = std::make_unique<BridgeServer>();
        if (!s.server->start(0))
            return s;
        s.agent = std::make_unique<TlsAgentClient>();
        s.agent->setServerCa(m_tls.ca.certificatePem);
        s.agent->setClientCertificate(m_client);
        s.agent->connectToServer(quint16(s.server->port()));
        TlsAgentClient* agent = s.agent.get();
        if (QTest::qWaitFor([agent] { return agent->isEncrypted(); }, Timeout)) {
            agent->sendRegister(agentId, "CCA101", sim);
            (void)QTest::qWaitFor([agent] { return agent->count("heartbeat_ack") == 1; }, Timeout);
        }
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        m_tls = AgentServerTlsFiles::create(m_env->appDir());
        m_client = CertificateFactory::createIssued(m_tls.ca, "seat");
        BridgeServer::setExpectedCaFingerprint(m_tls.caFingerprint);
    }

    void cleanupTestCase()
    {
        BridgeServer::setExpectedCaFingerprint(QString());
    }

    void target()
    {
        SimOperationDispatcher d;
        QSignalSpy changed(&d, &SimOperationDispatcher::targetChanged);
        d.setTarget(QString());
        QCOMPARE(changed.count(), 0);
        d.setTarget("A1");
        d.setTarget("A1");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(d.target(), QStringLiteral("A1"));
        d.setTarget(QString());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toString(), QString());
    }

    void localRouting_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("simType");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("reposition") << 0 << 1 << QStringList();
        QTest::newRow("event") << 1 << 1 << QStringList{"event PARKING_BRAKES 1"};
        QTest::newRow("set data") << 2 << 1 << QStringList{"setData AUTOPILOT HEADING LOCK DIR 270"};
        QTest::newRow("set data unit") << 3 << 1 << QStringList{"setData FLAPS HANDLE INDEX 2 number"};
        QTest::newRow("frequency msfs") << 4 << 2 << QStringList{"setData COM STANDBY FREQUENCY:1 118.5 MHz"};
        QTest::newRow("frequency xplane")
            << 4 << 5 << QStringList{"setData sim/cockpit/radios/com1_stdby_freq_hz 11850"};
        QTest::newRow("frequency p3d")
            << 4 << 3 << QStringList{QStringLiteral("event COM_STBY_RADIO_SET %1").arg(0x1850)};
        QTest::newRow("camera") << 5 << 1 << QStringList{"camera 1 6"};
        QTest::newRow("smooth camera") << 6 << 1 << QStringList{"smooth camera 1 0.5"};
        QTest::newRow("freeze") << 7 << 1 << QStringList();
        QTest::newRow("pause") << 8 << 1 << QStringList();
        QTest::newRow("weather") << 9 << 1 << QStringList();
        QTest::newRow("failure") << 10 << 1 << QStringList();
        QTest::newRow("fuel") << 11 << 1 << QStringList();
        QTest::newRow("agent command") << 12 << 1 << QStringList();
    }

    void localRouting()
    {
        QFETCH(int, op);
        QFETCH(int, simType);
        QFETCH(QStringList, calls);
        RecordingSimBackend backend{SimType(simType)};
        backend.up = true;
        SimOperationDispatcher d;
        runOperation(d, op);   // no back-end: nothing, no crash
        d.setLocalBackend(&backend);
        runOperation(d, op);
        QCOMPARE(backend.calls, calls);

        backend.calls.clear();
        backend.up = false;
        runOperation(d, op);
        QVERIFY(backend.calls.isEmpty());
    }

    void frequencyBcd_data()
    {
        QTest::addColumn<double>("mhz");
        QTest::addColumn<quint32>("bcd");
        QTest::newRow("118.50") << 118.5 << quint32(0x1850);
        // The 10 kHz digit is cut, never rounded up (the 25/75 kHz convention).
        QTest::newRow("121.725 cut") << 121.725 << quint32(0x2172);
        QTest::newRow("118.53") << 118.53 << quint32(0x1853);
        QTest::newRow("108.00") << 108.0 << quint32(0x0800);
        QTest::newRow("136.975") << 136.975 << quint32(0x3697);
    }

    void frequencyBcd()
    {
        QFETCH(double, mhz);
        QFETCH(quint32, bcd);
        QCOMPARE(SimOperationDispatcher::frequencyBcd(mhz), bcd);
    }

    void localQueries()
    {
        RecordingSimBackend backend(XPlane12);
        backend.up = true;
        backend.data.latitude = 12.5;
        SimOperationDispatcher d;
        QVERIFY(!d.isConnected());
        QCOMPARE(d.simType(), NoSim);
        QCOMPARE(d.aircraftData().gForce, 1.0);
        d.setLocalBackend(&backend);
        QVERIFY(d.isConnected());
        QCOMPARE(d.simType(), XPlane12);
        QCOMPARE(d.aircraftData().latitude, 12.5);
        QCOMPARE(d.agentLat(), 0.0);
        d.setTarget("A1");
        QVERIFY(!d.isConnected());
        QCOMPARE(d.simType(), NoSim);
        QCOMPARE(d.aircraftData().latitude, 0.0);
    }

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

    void agentRouting_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("expected");   // without "requestId"
        QTest::newRow("reposition") << 0 << QByteArray(
            R"({"type":"command","action":"reposition","icao":"ZSPD","runway":"34L","lat":31.1})");
        QTest::newRow("event") << 1 << QByteArray(
            R"({"type":"command","action":"transmit_event","eventId":"PARKING_BRAKES","data":1})");
        QTest::newRow("set data") << 2 << QByteArray(
            R"({"type":"command","action":"set_data","dataRef":"AUTOPILOT HEADING LOCK DIR","value":270})");
        QTest::newRow("set data unit") << 3 << QByteArray(
            R"({"type":"command","action":"set_data","dataRef":"FLAPS HANDLE INDEX","value":2,"units":"number"})");
        QTest::newRow("frequency") << 4 << QByteArray(
            R"({"type":"command","action":"set_frequency","simvarPrefix":"COM STANDBY FREQUENCY:1",
                "eventName":"COM_STBY_RADIO_SET","xpDataRef":"sim/cockpit/radios/com1_stdby_freq_hz","freqMHz":118.5})");
        QTest::newRow("camera") << 5 << QByteArray(
            R"({"type":"command","action":"camera_6dof","dx":1,"dy":2,"dz":3,"pitch":4,"bank":5,"heading":6})");
        QTest::newRow("smooth camera") << 6 << QByteArray(
            R"({"type":"command","action":"camera_smooth_6dof","dx":1,"dy":2,"dz":3,"pitch":4,"bank":5,
                "heading":6,"smoothTime":0.5})");
        QTest::newRow("freeze") << 7 << QByteArray(
            R"({"type":"command","action":"freeze","position":true,"attitude":false})");
        QTest::newRow("pause") << 8 << QByteArray(R"({"type":"command","action":"pause","state":true})");
        QTest::newRow("weather") << 9 << QByteArray(
            R"({"type":"command","action":"weather","windDir":270,"windSpeed":0,"windGust":0,"visibility":0,
                "temperature":0,"dewpoint":0,"qnh":1013,"precipitation":0,"turbulence":0.5,
                "clouds":[{"base":3000}]})");
        QTest::newRow("failure") << 10 << QByteArray(
            R"({"type":"command","action":"failure","component":"engine","index":1,"state":true})");
        QTest::newRow("fuel") << 11 << QByteArray(R"({"type":"command","action":"load_fuel","percent":60})");
        QTest::newRow("direct") << 12 << QByteArray(R"({"type":"command","action":"direct","ident":"PIKAS"})");
    }

    void agentRouting()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, expected);
        Station s = station("A1", "msfs");
        QVERIFY(s.agent && s.agent->count("heartbeat_ack") == 1);
        RecordingSimBackend backend;
        backend.up = true;
        SimOperationDispatcher d;
        d.setLocalBackend(&backend);
        d.setBridgeServer(s.server.get());
        d.setTarget("A1");

        runOperation(d, op);
        TlsAgentClient* agent = s.agent.get();
        QTRY_COMPARE_WITH_TIMEOUT(agent->count("command"), 1, Timeout);
        QJsonObject command = agent->last("command");
        const QString requestId = command.take("requestId").toString();
        QCOMPARE(requestId.size(), 36);
        QVERIFY(!requestId.contains(QLatin1Char('{')));
        QCOMPARE(command, QJsonDocument::fromJson(expected).object());
        QVERIFY(backend.calls.isEmpty());

        // A second command carries a fresh request id.
        runOperation(d, op);
        QTRY_COMPARE_WITH_TIMEOUT(agent->count("command"), 2, Timeout);
        QVERIFY(agent->last("command").value("requestId").toString() != requestId);
        QCOMPARE(agent->messages().size(), 3);   // the acknowledgement and two commands
    }

    void weatherEdgeCases()
    {
        Station s = station("A1", "msfs");
        QVERIFY(s.agent && s.agent->count("heartbeat_ack") == 1);
        SimOperationDispatcher d;
        d.setBridgeServer(s.server.get());
        d.setTarget("A1");
        d.setWeather(QJsonObject{{"windSpeed", 12.5}});
        d.setWeather(QJsonObject{{"clouds", "none"}});
        TlsAgentClient* agent = s.agent.get();
        QTRY_COMPARE_WITH_TIMEOUT(agent->count("command"), 2, Timeout);
        const QJsonObject first = agent->messages().at(1);
        QCOMPARE(first.value("windSpeed"), QJsonValue(0));
        QVERIFY(!first.contains("clouds"));
        QCOMPARE(agent->messages().at(2).value("clouds"), QJsonValue(QJsonArray()));
    }

    void remoteQueries()
    {
        Station s = station("A1", "xplane12");
        QVERIFY(s.agent && s.agent->count("heartbeat_ack") == 1);
        SimOperationDispatcher d;
        d.setTarget("A1");
        QCOMPARE(d.simType(), NoSim);         // no agent server yet
        runOperation(d, 2);                   // target without server: nothing sent
        d.setBridgeServer(s.server.get());
        QCOMPARE(d.simType(), XPlane12);
        QVERIFY(!d.isConnected());            // registered but no report yet
        s.agent->send(QJsonObject{{"type", "position"}, {"agentId", "A1"}, {"lat", 31.5},
                                  {"lon", 121.5}, {"alt", 4000}, {"hdg", 123}});
        QTRY_VERIFY_WITH_TIMEOUT(d.isConnected(), Timeout);
        QCOMPARE(d.agentLat(), 31.5);
        QCOMPARE(d.agentLon(), 121.5);
        QCOMPARE(d.agentAlt(), 4000.0);
        QCOMPARE(d.agentHeading(), 123.0);
        QCOMPARE(s.agent->count("command"), 0);

        d.setTarget("B9");
        QCOMPARE(d.simType(), NoSim);
        QVERIFY(!d.isConnected());
        QCOMPARE(d.agentLat(), 0.0);
        runOperation(d, 2);                   // unknown agent: dropped by the server
    }
};

QTEST_GUILESS_MAIN(tst_SimOperationDispatcher)
#include "tst_simoperationdispatcher.moc"
