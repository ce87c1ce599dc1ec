/*
 * Exercises the agent protocol from raw bytes to typed state and back out again. Incoming bytes go
 * into a LineSplitter, which cuts them into lines; a line is parsed into a JSON object, and a
 * position or status message is then laid over an existing aircraft record to give a new one. In
 * the other direction, commands are wrapped in an envelope and encoded as one line. The splitter
 * is used in a fixed order: add bytes, then call next() until it stops returning Line, and only
 * then look at what is left. The test class has no fields, so the tests share no state and can run
 * alone.
 */
#include "sim/agentprotocol.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

// Malformed text gives an empty object without any error, so a typo in a literal behaves like a
// message with no keys.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Every line the splitter hands out now.
QList<QByteArray> drain(AgentProtocol::LineSplitter& splitter, qsizetype maxLineBytes)
{
    QList<QByteArray> lines;
    QByteArrayView line;
    // The view points into the splitter's own bytes, so each line is copied before next() is
    // called again. The loop ends on TooLong as well as on NeedBytes, so a caller that must tell
    // them apart has to call next() itself.
    while (splitter.next(line, maxLineBytes) == AgentProtocol::LineSplitter::Line)
        lines.append(line.toByteArray());
    return lines;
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
        // Bytes after the last line feed are not handed out, even if they look like the start of a
        // message; they stay in rest().
        QTest::newRow("unfinished stays") << QByteArray("{\"a\":1}\n{\"b\"")
                                          << QList<QByteArray>{"{\"a\":1}"} << QByteArray("{\"b\"");
        QTest::newRow("carriage return") << QByteArray("{\"a\":1}\r\n")
                                         << QList<QByteArray>{"{\"a\":1}"} << QByteArray();
        // Lines holding nothing but spaces, tabs or a carriage return are used up without a Line
        // result, so the parser is not given empty input.
        QTest::newRow("blank lines skipped") << QByteArray("   \n\n \t\r\n{}\n")
                                             << QList<QByteArray>{"{}"} << QByteArray();
        QTest::newRow("one padded line") << QByteArray(" \t{\"a\":1} \r\n")
                                         << QList<QByteArray>{"{\"a\":1}"} << QByteArray();
        // With no real line behind it, a blank line must still be consumed: both the list and the
        // rest end up empty.
        QTest::newRow("one blank line") << QByteArray(" \t\r\n") << QList<QByteArray>{} << QByteArray();
    }

    void framing()
    {
        QFETCH(QByteArray, input);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, rest);
        AgentProtocol::LineSplitter splitter;
        splitter.append(input);
        // Draining comes first because rest() is checked as what remains after the finished lines
        // have been taken.
        QCOMPARE(drain(splitter, 1024), lines);
        QCOMPARE(splitter.rest().toByteArray(), rest);
    }

    void framingSplitAcrossSegments()
    {
        AgentProtocol::LineSplitter splitter;
        // The cut falls inside the word "heartbeat", so the first half must yield nothing and
        // still be there when the second half arrives.
        splitter.append("{\"type\":\"hea");
        QVERIFY(drain(splitter, 1024).isEmpty());
        splitter.append("rtbeat\"}\n");
        QCOMPARE(drain(splitter, 1024), QList<QByteArray>{"{\"type\":\"heartbeat\"}"});
    }

    void framingBound_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("unfinished over bound") << QByteArray(65, 'x');
        // The line feed makes no difference: 65 bytes before it are refused at a bound of 64 just
        // as 65 unfinished bytes are.
        QTest::newRow("finished line over bound") << QByteArray(65, 'x') + "\n";
    }

    void framingBound()
    {
        QFETCH(QByteArray, input);
        AgentProtocol::LineSplitter splitter;
        splitter.append(input);
        QByteArrayView line;
        QCOMPARE(splitter.next(line, 64), AgentProtocol::LineSplitter::TooLong);
        AgentProtocol::LineSplitter atBound;
        // The bound is inclusive. Exactly 64 bytes without a line feed are still a line that may
        // be finished, so the answer is NeedBytes and not TooLong.
        atBound.append(QByteArray(64, 'y'));
        QCOMPARE(atBound.next(line, 64), AgentProtocol::LineSplitter::NeedBytes);
    }

    // The bytes of one connection as they come off its socket, read by read, with lines taken
    // between the reads: every line comes out whole and in order whatever the cuts, the rest waits
    // for the next read, and the bound holds for finished lines and unfinished rests alike.
    void splittingAcrossReads_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("tooLong");
        // Six bytes open the object, 55 fill the value and three close it with the carriage
        // return, which makes 64. The carriage return counts towards the bound although it is
        // trimmed from the line, so the rows below expect 63 bytes, through chopped(1).
        const QByteArray atBound = "{\"k\":\"" + QByteArray(64 - 9, 'v') + "\"}\r";
        QVERIFY(atBound.size() == 64);

        QTest::newRow("several lines in one read")
            << QList<QByteArray>{"{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n"}
            << QList<QByteArray>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"} << QByteArray() << false;
        // The carriage return and its line feed come in different reads, so the carriage return
        // can be recognised as part of the line ending only once the third read is in.
        QTest::newRow("one line over three reads")
            << QList<QByteArray>{"{\"a\"", ":1}\r", "\n"} << QList<QByteArray>{"{\"a\":1}"} << QByteArray()
            << false;
        // The first read gives "a1" and keeps "b", the second gives "b2" and keeps "c", the third
        // gives nothing, and the fourth completes "c3" and leaves "d4".
        QTest::newRow("rests carried while lines are taken")
            << QList<QByteArray>{"a1\nb", "2\nc", "3", "\nd4"} << QList<QByteArray>{"a1", "b2", "c3"}
            << QByteArray("d4") << false;
        QTest::newRow("line feed alone in a read")
            << QList<QByteArray>{"x1", "\n", "\n", "y2\n"} << QList<QByteArray>{"x1", "y2"} << QByteArray()
            << false;
        // The last two spaces have no line feed yet, so they are not a blank line and stay as the
        // rest.
        QTest::newRow("blank lines between reads")
            << QList<QByteArray>{" \t\r\n", "\n", "z\n  "} << QList<QByteArray>{"z"} << QByteArray("  ")
            << false;
        QTest::newRow("line at the bound") << QList<QByteArray>{atBound + "\n"}
                                           << QList<QByteArray>{atBound.chopped(1)} << QByteArray() << false;
        QTest::newRow("line at the bound over two reads")
            << QList<QByteArray>{"a\n" + atBound.left(30), atBound.mid(30) + "\n"}
            << QList<QByteArray>{"a", atBound.chopped(1)} << QByteArray() << false;
        // The extra "x" makes 65 bytes before the line feed. Lines "a" and "b" in front of it
        // still come out, but "c" behind it does not, as reading stops at the refusal.
        QTest::newRow("line one byte over the bound")
            << QList<QByteArray>{"a\n", "b\n" + atBound + "x\nc\n"} << QList<QByteArray>{"a", "b"} << QByteArray()
            << true;
        QTest::newRow("unfinished rest at the bound")
            << QList<QByteArray>{"a\n" + atBound} << QList<QByteArray>{"a"} << atBound << false;
        // The first read leaves 40 bytes, which is within the bound; the second adds 24 and the
        // "x", and the total of 65 is refused. The bound applies to the carried bytes and not to
        // each read.
        QTest::newRow("unfinished rest one byte over the bound")
            << QList<QByteArray>{"a\n" + atBound.left(40), atBound.mid(40) + "x"} << QList<QByteArray>{"a"}
            << QByteArray() << true;
        // The bytes pile up to 30, 60 and 90, so the refusal comes at the third read and not
        // before.
        QTest::newRow("flood without a line feed")
            << QList<QByteArray>{QByteArray(30, 'f'), QByteArray(30, 'f'), QByteArray(30, 'f')}
            << QList<QByteArray>{} << QByteArray() << true;
    }

    void splittingAcrossReads()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, rest);
        QFETCH(bool, tooLong);
        AgentProtocol::LineSplitter splitter;
        QList<QByteArray> got;
        bool refused = false;
        for (const QByteArray& read : std::as_const(reads)) {
            // A refusal may come only from the last read of a row. One that came too early would
            // leave reads over and fail here.
            QVERIFY(!refused);
            splitter.append(read);
            QByteArrayView line;
            for (;;) {
                // The loop takes lines until next() answers NeedBytes or TooLong; one read can
                // hold several lines, and stopping after the first would leave the others waiting.
                const AgentProtocol::LineSplitter::Next next = splitter.next(line, 64);
                if (next == AgentProtocol::LineSplitter::Line) {
                    got.append(line.toByteArray());
                    continue;
                }
                refused = next == AgentProtocol::LineSplitter::TooLong;
                break;
            }
        }
        QCOMPARE(got, lines);
        QCOMPARE(refused, tooLong);
        // After a refusal the remaining bytes are left unchecked. Otherwise ready() must agree
        // with next(): once the lines are drained, it reports nothing to take.
        if (!tooLong) {
            QCOMPARE(splitter.rest().toByteArray(), rest);
            QVERIFY(!splitter.ready(64));
        }
    }

    // Reading from a device goes where appending goes, and says what the device's read said.
    void splittingFromADevice()
    {
        QBuffer device;
        device.setData("one\ntw");
        QVERIFY(device.open(QIODevice::ReadOnly));
        AgentProtocol::LineSplitter splitter;
        // Five of the six bytes are read, "one\nt", which is a whole line and the start of the
        // next. The second read asks for 100 and gets 1, so the result is the count really read
        // and not the limit.
        QCOMPARE(splitter.readFrom(device, 5), qint64(5));
        QVERIFY(splitter.ready(64));
        QCOMPARE(drain(splitter, 64), QList<QByteArray>{"one"});
        QCOMPARE(splitter.readFrom(device, 100), qint64(1));
        QCOMPARE(splitter.rest().toByteArray(), QByteArray("tw"));
        splitter.append("o\n");
        QCOMPARE(drain(splitter, 64), QList<QByteArray>{"two"});
    }

    // A line handed out stays readable through a copy of the splitter's bytes after the splitter
    // is gone (a handler may drop the connection that owns it); and a buffer that held a long line
    // gives its memory back once that line is taken.
    void linesOutliveTheirSplitter()
    {
        // Held by pointer so that the test can destroy the splitter partway while its view and the
        // copy of its bytes live on.
        auto splitter = std::make_unique<AgentProtocol::LineSplitter>();
        const QByteArray longLine(200 * 1024, 'L');
        splitter->append("first\n" + longLine + "\n");
        QByteArrayView line;
        QCOMPARE(splitter->next(line, 1024 * 1024), AgentProtocol::LineSplitter::Line);
        // QByteArray shares its data until one side changes it, so this copy keeps the old bytes
        // while the splitter moves on. The last check of the test finds "first" still in it.
        const QByteArray held = splitter->bytes();
        QCOMPARE(splitter->next(line, 1024 * 1024), AgentProtocol::LineSplitter::Line);
        QCOMPARE(line.size(), longLine.size());
        splitter->append("next\n");
        // The capacity is measured after the long line has been taken and more bytes appended. The
        // append is part of the condition, so the test does not say when exactly the memory is
        // given back.
        QVERIFY2(splitter->bytes().capacity() <= AgentProtocol::LineSplitter::KeptCapacity,
                 qPrintable(QString::number(splitter->bytes().capacity())));
        QCOMPARE(drain(*splitter, 64), QList<QByteArray>{"next"});

        splitter->append("kept\n");
        QCOMPARE(splitter->next(line, 64), AgentProtocol::LineSplitter::Line);
        // The view owns nothing. This copy shares the buffer that the view points into and keeps
        // it alive past reset(); without it, reading the line below would touch freed memory.
        const QByteArray keep = splitter->bytes();
        splitter.reset();
        QCOMPARE(line.toByteArray(), QByteArray("kept"));
        QCOMPARE(held.left(5), QByteArray("first"));
    }

    void parsing()
    {
        QJsonObject message;
        QString error;
        QVERIFY(!AgentProtocol::parseLine("{not json", message, error));
        QVERIFY(!error.isEmpty());
        // An array is valid JSON, so parsing succeeds, but the message comes back empty. A true
        // result therefore does not promise that any key is there.
        QVERIFY(AgentProtocol::parseLine("[1,2,3]", message, error));
        QVERIFY(message.isEmpty());
        QVERIFY(AgentProtocol::parseLine("{\"type\":\"status\"}", message, error));
        QCOMPARE(message.value("type").toString(), QStringLiteral("status"));
    }

    void position()
    {
        // ts and ias are set because a position message must leave them alone, and lat because it
        // must be overwritten even when the message has no such key.
        RemoteAircraft current;
        current.ts = 77;
        current.ias = 140;
        current.lat = 99;
        // The callsign comes from the argument and the one in the message is ignored, while the
        // agent id is taken from the message.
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
        // A status differs from a position in what a missing key does: lat is absent here and
        // keeps its 31.2, where applyPosition() would write 0.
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
        // The fallback for a missing g_force is 1, the load of level flight, and not the 0 used
        // for the other numbers.
        QCOMPARE(a.g_force, 1.0);
        QVERIFY(!a.paused);
        QVERIFY(!a.ap_on);                   // mistyped bool
        // 12.5 does not become 12: a number with a fraction is no integer to Qt's JSON reader, so
        // the fallback of 0 is used.
        QCOMPARE(a.flaps, 0);                // fractional integer
        QCOMPARE(a.brake, 40);
        QCOMPARE(a.xpdr, 7700.0);
        // A millisecond time of this size does not fit in 32 bits, so the check would catch a
        // narrower conversion on the way.
        QCOMPARE(a.ts, qint64(1700000000123));
        QCOMPARE(a.lastUpdate, qint64(99));

        const RemoteAircraft b = AgentProtocol::applyStatus(
            a, json(R"({"agentId":"A1","callsign":"NEW","g_force":1.8,"on_ground":false})"), 100);
        QCOMPARE(b.callsign, QStringLiteral("NEW"));
        QCOMPARE(b.g_force, 1.8);
        QVERIFY(!b.on_ground);
        // The earlier ts is not carried over: a status without one resets it to 0.
        QCOMPARE(b.ts, qint64(0));
    }

    void statusEngines()
    {
        RemoteAircraft current;
        for (int i = 0; i < 4; ++i) {
            // The slots start at 50, 51, 52 and 53, so a value that was kept can be told from one
            // that was shifted or cleared.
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
        // The number is not dropped but becomes an empty string, so the list keeps its length and
        // the order of its entries.
        a = AgentProtocol::applyStatus(a, json(R"({"agentId":"A1","failures":["eng1_fire",3]})"), 2);
        QCOMPARE(a.failures, (QStringList{"eng1_fire", QString()}));
        a = AgentProtocol::applyStatus(a, json(R"({"agentId":"A1","failures":"eng1_fire"})"), 3);
        QVERIFY(a.failures.isEmpty());
        // The list is already empty after the step before, so it is filled again; only then does
        // an empty result show that a missing key clears it.
        a.failures = QStringList{"x"};
        a = AgentProtocol::applyStatus(a, json(R"({"agentId":"A1"})"), 4);
        QVERIFY(a.failures.isEmpty());
    }

    void commandEnvelope()
    {
        const QString id = AgentProtocol::newRequestId();
        // 36 characters are 32 hex digits and four hyphens; the braces that Qt puts around a UUID
        // by default would make it 38.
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
        // Parameters win over the envelope's own keys, so a parameter named "type" replaces
        // "command". Callers must keep such names out unless they mean to do that.
        const QJsonObject overridden = AgentProtocol::commandMessage(
            id, QStringLiteral("a"), {{QStringLiteral("type"), QStringLiteral("other")}});
        QCOMPARE(overridden.value("type").toString(), QStringLiteral("other"));

        // The JSON is written in compact form with one line feed at its end. The line feed is the
        // frame that the splitter looks for, so one inside the text would cut the message in two.
        const QByteArray line = AgentProtocol::encode(AgentProtocol::heartbeatAck());
        QCOMPARE(line, QByteArray("{\"type\":\"heartbeat_ack\"}\n"));
    }
};

QTEST_GUILESS_MAIN(tst_AgentProtocol)
#include "tst_agentprotocol.moc"
