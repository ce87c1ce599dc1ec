#include "sim/agentprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class tst_AgentProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void framing_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("rest");
        QTest::newRow("two in one segment") << QByteArray("{\"a\":1}\n{\"b\":2}\n")
                                            << QList<QByteArray>{"{\"a\":1}", "{\"b\":2}"}
                                            << QByteArray();
        QTest::newRow("unfinished stays") << QByteArray("{\"a\":1}\n{\"b\"")
                                          << QList<QByteArray>{"{\"a\":1}"} << QByteArray("{\"b\"");
        QTest::newRow("carriage return") << QByteArray("{\"a\":1}\r\n")
                                         << QList<QByteArray>{"{\"a\":1}"} << QByteArray();
        QTest::newRow("blank lines skipped") << QByteArray("   \n\n \t\r\n{}\n")
                                             << QList<QByteArray>{"{}"} << QByteArray();
        QTest::newRow("one padded line") << QByteArray(" \t{\"a\":1} \r\n")
                                         << QList<QByteArray>{"{\"a\":1}"} << QByteArray();
        QTest::newRow("one blank line") << QByteArray(" \t\r\n") << QList<QByteArray>{} << QByteArray();
    }

    void framing()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, rest);
        QByteArray buffer = input;
        QList<QByteArray> got;
        QVERIFY(AgentProtocol::takeLines(buffer, got, 1024));
        QCOMPARE(got, lines);
        QCOMPARE(buffer, rest);
    }

    void framingSplitAcrossSegments()
    {
        QByteArray buffer("{\"type\":\"hea");
        QList<QByteArray> got;
        QVERIFY(AgentProtocol::takeLines(buffer, got, 1024));
        QVERIFY(got.isEmpty());
        buffer.append("rtbeat\"}\n");
        QVERIFY(AgentProtocol::takeLines(buffer, got, 1024));
        QCOMPARE(got, QList<QByteArray>{"{\"type\":\"heartbeat\"}"});
    }

    void framingBound_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("unfinished over bound") << QByteArray(65, 'x');
        QTest::newRow("finished line over bound") << QByteArray(65, 'x') + "\n";
    }

    void framingBound()
    {
        QFETCH(QByteArray, input);
        QByteArray buffer = input;
        QList<QByteArray> got;
        QVERIFY(!AgentProtocol::takeLines(buffer, got, 64));
        QVERIFY(buffer.isEmpty());
        QByteArray atBound(64, 'y');
        QVERIFY(AgentProtocol::takeLines(atBound, got, 64));
    }

    void parsing()
    {
        QJsonObject message;
        QString error;
        QVERIFY(!AgentProtocol::parseLine("{not json", message, error));
        QVERIFY(!error.isEmpty());
        QVERIFY(AgentProtocol::parseLine("[1,2,3]", message, error));
        QVERIFY(message.isEmpty());
        QVERIFY(AgentProtocol::parseLine("{\"type\":\"status\"}", message, error));
        QCOMPARE(message.value("type").toString(), QStringLiteral("status"));
    }

    void position()
    {
        RemoteAircraft current;
        current.ts = 77;
        current.ias = 140;
        current.lat = 99;
        const RemoteAircraft a = AgentProtocol::applyPosition(
            current, json(R"({"type":"position","agentId":"A1","callsign":"IGNORED","lon":8.5,"alt":"high","hdg":270})"),
            QStringLiteral("CCA101"), 1234);
        QCOMPARE(a.agentId, QStringLiteral("A1"));
        QCOMPARE(a.callsign, QStringLiteral("CCA101"));
        QCOMPARE(a.lat, 0.0);     // missing key writes 0
        QCOMPARE(a.lon, 8.5);
        QCOMPARE(a.alt, 0.0);     // mistyped reads as 0
        QCOMPARE(a.hdg, 270.0);
        QCOMPARE(a.lastUpdate, qint64(1234));
        QCOMPARE(a.ts, qint64(77));
        QCOMPARE(a.ias, 140.0);
        QCOMPARE(AgentProtocol::applyPosition(RemoteAircraft(), json("{}"), QString(), 0).g_force, 1.0);
    }

    void statusScalars()
    {
        RemoteAircraft current;
        current.lat = 31.2;
        current.on_ground = true;
        current.ias = 250;
        current.g_force = 2.5;
        current.callsign = QStringLiteral("OLD");
        current.paused = true;
        const RemoteAircraft a = AgentProtocol::applyStatus(
            current,
            json(R"({"type":"status","agentId":"A1","callsign":7,"lon":121.5,"flaps":12.5,"brake":40,
                     "xpdr":7700,"ap_on":"yes","ts":1700000000123})"),
            99);
        QCOMPARE(a.lat, 31.2);               // kinematics only when present
        QCOMPARE(a.lon, 121.5);
        QVERIFY(a.on_ground);
        QCOMPARE(a.callsign, QStringLiteral("OLD"));   // not a string: kept
        QCOMPARE(a.ias, 0.0);                // other scalars always written
        QCOMPARE(a.g_force, 1.0);
        QVERIFY(!a.paused);
        QVERIFY(!a.ap_on);                   // mistyped bool
        QCOMPARE(a.flaps, 0);                // fractional integer
        QCOMPARE(a.brake, 40);
        QCOMPARE(a.xpdr, 7700.0);
        QCOMPARE(a.ts, qint64(1700000000123));
        QCOMPARE(a.lastUpdate, qint64(99));

        const RemoteAircraft b = AgentProtocol::applyStatus(
            a, json(R"({"agentId":"A1","callsign":"NEW","g_force":1.8,"on_ground":false})"), 100);
        QCOMPARE(b.callsign, QStringLiteral("NEW"));
        QCOMPARE(b.g_force, 1.8);
        QVERIFY(!b.on_ground);
        QCOMPARE(b.ts, qint64(0));
    }

    void statusEngines()
    {
        RemoteAircraft current;
        for (int i = 0; i < 4; ++i) {
            current.eng_n1[i] = 50 + i;
            current.eng_running[i] = true;
            current.throttle[i] = 0.5;
        }
        const RemoteAircraft a = AgentProtocol::applyStatus(
            current,
            json(R"({"agentId":"A1","eng_n1":[80.5,81],"eng_running":[false,"x",false,false,true],
                     "throttle":0.9,"eng_egt":[1,2,3,4,5,6]})"),
            1);
        QCOMPARE(a.eng_n1[0], 80.5);
        QCOMPARE(a.eng_n1[1], 81.0);
        QCOMPARE(a.eng_n1[2], 52.0);         // short array: the rest keep their values
        QCOMPARE(a.eng_n1[3], 53.0);
        QVERIFY(!a.eng_running[0]);
        QVERIFY(!a.eng_running[1]);          // mistyped element reads false
        QVERIFY(!a.eng_running[3]);          // fifth element ignored
        QCOMPARE(a.throttle[2], 0.5);        // not an array: unchanged
        QCOMPARE(a.eng_egt[3], 4.0);
    }

    void statusFailures()
    {
        RemoteAircraft a = AgentProtocol::applyStatus(
            RemoteAircraft(), json(R"({"agentId":"A1","failures":["eng1_fire","hyd_a"]})"), 1);
        QCOMPARE(a.failures, (QStringList{"eng1_fire", "hyd_a"}));
        a = AgentProtocol::applyStatus(a, json(R"({"agentId":"A1","failures":["eng1_fire",3]})"), 2);
        QCOMPARE(a.failures, (QStringList{"eng1_fire", QString()}));
        a = AgentProtocol::applyStatus(a, json(R"({"agentId":"A1","failures":"eng1_fire"})"), 3);
        QVERIFY(a.failures.isEmpty());
        a.failures = QStringList{"x"};
        a = AgentProtocol::applyStatus(a, json(R"({"agentId":"A1"})"), 4);
        QVERIFY(a.failures.isEmpty());
    }

    void commandEnvelope()
    {
        const QString id = AgentProtocol::newRequestId();
        QCOMPARE(id.size(), 36);
        QVERIFY(!id.startsWith(QLatin1Char('{')));
        QVERIFY(id != AgentProtocol::newRequestId());

        const QJsonObject command = AgentProtocol::commandMessage(
            id, QStringLiteral("set_data"),
            {{QStringLiteral("dataRef"), QStringLiteral("X")},
             {QStringLiteral("value"), 270.0},
             {QStringLiteral("list"), QStringList{"a", "b"}}});
        QCOMPARE(command, json(QStringLiteral(R"({"type":"command","requestId":"%1","action":"set_data",
                                                  "dataRef":"X","value":270,"list":["a","b"]})")
                                   .arg(id).toUtf8().constData()));
        const QJsonObject overridden = AgentProtocol::commandMessage(
            id, QStringLiteral("a"), {{QStringLiteral("type"), QStringLiteral("other")}});
        QCOMPARE(overridden.value("type").toString(), QStringLiteral("other"));

        const QByteArray line = AgentProtocol::encode(AgentProtocol::heartbeatAck());
        QCOMPARE(line, QByteArray("{\"type\":\"heartbeat_ack\"}\n"));
    }
};

QTEST_GUILESS_MAIN(tst_AgentProtocol)
#include "tst_agentprotocol.moc"
