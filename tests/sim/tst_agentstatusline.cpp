/*
 * Compares the reader of status lines with the general JSON parser: each row gives a line and
 * whether the reader must take it, and for a taken line both ways must give the same readings and
 * leave the same aircraft record. The helpers turn what a source returns into text, one entry per
 * key, so that two sources can be compared by a single QCOMPARE. Later tests run one reader over
 * several lines, a refused one among them, to show that no line affects the next. A last group
 * applies lines to records that already hold texts.
 */
#include "sim/agentprotocol.h"
#include "sim/agentstatusfields.h"
#include "sim/agentstatusline.h"

#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <utility>

namespace {

// Everything the record takes from a value: its kind and each reading of it.
QString reading(const QJsonValue& v)
{
    // The defaults are odd on purpose of comparison: a reading that falls back shows as -7.5, -7
    // or true. The string "31" reads as double -7.5, integer -7, int -7, bool true and string
    // "31". Seventeen significant digits keep any two different doubles apart. The string goes in
    // last, so a percent sign in it cannot be taken for the place of a later arg().
    return QStringLiteral("type %1 double %2 integer %3 int %4 bool %5 string \"%6\"")
        .arg(int(v.type()))
        .arg(v.toDouble(-7.5), 0, 'g', 17)
        .arg(v.toInteger(-7))
        .arg(v.toInt(-7))
        .arg(v.toBool(true))
        .arg(v.toString());
}

// Source has to offer value(key) and elements(key, callback), the callback taking an index and a
// QJsonValue. Both AgentStatusLine and AgentStatusFields::JsonSource do, which lets lines() build
// the two lists with the same code.
template<typename Source>
QStringList readings(const Source& source)
{
    QStringList all;
    // Walks every key below Count, not just those in the line, so a key that one source reports
    // and the other lacks makes a difference too. The name in front tells which key a failed
    // comparison is about.
    for (int k = 0; k < AgentStatusFields::Count; ++k) {
        const auto key = AgentStatusFields::Key(k);
        QString line = QString::fromLatin1(AgentStatusFields::names[size_t(k)].data()) + ": "
                       + reading(source.value(key));
        // The index is written beside each element, so a skipped or shifted element changes the
        // text even where neighbouring values are equal.
        source.elements(key, [&line](qsizetype i, const QJsonValue& v) {
            line += QStringLiteral(" [%1] ").arg(i) + reading(v);
        });
        all << line;
    }
    return all;
}

// The line one of the agents sends, in the shape they write it (compact, keys in order).
const QByteArray agentLine =
    R"({"agentId":"agent-07","agl":3320,"alt":3500.5,"ap_hdg":true,"ap_on":true,"ap_tgt_alt":3000,)"
    R"("ap_tgt_hdg":170,"baro":1013.2,"brake":0,"callsign":"CCA107","cg":27.5,"com1":118.5,)"
    R"("com1_stby":121.725,"eng_count":2,"eng_egt":[540,545],"eng_ff":[1210.5,1208],)"
    R"("eng_n1":[62.5,62.7],"eng_n2":[80.1,80.2],"eng_running":[true,true],"eng_type":1,)"
    R"("failures":["eng1_fire","gear"],"flaps":15,"fuel_total":5230.4,"g_force":1.02,)"
    R"("gear_down":false,"gs":182.2,"hdg":172.4,"hdg_true":166.3,"ias":160.2,"lat":31.2143,)"
    R"("lon":121.8083,"mach":0.27,"nav1":110.3,"on_ground":false,"pitch":2.3,"roll":-4.1,)"
    R"("spoiler":0,"tas":171.8,"temp":11,"throttle":[0.55,0.55],"track":171.9,)"
    R"("ts":1766059200123,"type":"status","vs":-640,"weight":61200,"wind_dir":240,"wind_spd":12,)"
    R"("xpdr":4521})";

// Takes the members without a leading comma and adds one if there are any: status({}) gives the
// type and the id alone, and "lat":1 is put in behind them. The text is not checked, which lets
// the rows below build broken lines with it.
QByteArray status(const QByteArray& members)
{
    return R"({"type":"status","agentId":"A1")" + (members.isEmpty() ? QByteArray() : "," + members) + "}";
}

} // namespace

// The status-line reader against the general way (a parsed JSON object): a line it takes must read
// exactly as the parsed object does, key by key and element by element; a line it does not take is
// left to the general way, which reads or refuses it as before.
class tst_AgentStatusLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The column "taken" is what read() must return. False does not mean bad JSON: a position or
    // an escaped string is well formed, but the reader leaves it to the general parser.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("taken");

        QTest::newRow("an agent's line") << agentLine << true;
        QTest::newRow("id alone") << status({}) << true;
        QTest::newRow("blanks between the tokens")
            << QByteArray(" {\t\"type\" : \"status\" ,\r\n\"agentId\":\"A1\", \"eng_n1\" : [ 1 , 2 ] } ") << true;
        QTest::newRow("keys it does not know") << status(R"("zz":1,"extra":[1,"a",null],"more":"x")") << true;
        // Refused for the object in the second value, not for the repeated name: the next row
        // repeats the same unknown key with plain numbers and is taken.
        QTest::newRow("a key it does not know, twice") << status(R"("zz":1,"zz":{"a":1})") << false;
        QTest::newRow("an unknown key twice, flat") << status(R"("zz":1,"zz":2)") << true;
        // A value of the wrong kind is no ground for refusing the line. It has to come out with
        // its own kind, so that the conversions fall back just as they do for the parsed object.
        QTest::newRow("values of the wrong kind")
            << status(R"("lat":"31","eng_count":true,"callsign":5,"failures":"gear","eng_n1":7,"ias":[1],"on_ground":1)")
            << true;
        QTest::newRow("null values") << status(R"("lat":null,"ts":null,"callsign":null,"eng_n1":[null,1])") << true;
        // 2147483648 and -2147483649 lie one beyond either end of a 32-bit int and so have no int
        // reading, nor has 1.5, while 3.0 is written as a fraction but reads as the int 3.
        QTest::newRow("numbers of every shape")
            << status(R"("lat":-0,"lon":1.0,"alt":1e2,"hdg":1E+2,"gs":-2.5e-3,"vs":0.1,"eng_count":3.0,)"
                      R"("flaps":2147483648,"brake":-2147483649,"xpdr_mode":1.5)")
            << true;
        // 9223372036854775807 is 2^63 - 1, the largest qint64; the next row is one more and no
        // longer fits. 9007199254740993 is 2^53 + 1, which a double rounds to 2^53, so that row
        // shows whether the integer was kept as an integer.
        QTest::newRow("time stamp at the 64-bit edge") << status(R"("ts":9223372036854775807)") << true;
        QTest::newRow("time stamp beyond 64 bits") << status(R"("ts":9223372036854775808)") << true;
        QTest::newRow("time stamp beyond a double's digits") << status(R"("ts":9007199254740993)") << true;
        QTest::newRow("huge integer") << status(R"("lat":123456789012345678901234567890)") << true;
        QTest::newRow("long string") << status("\"callsign\":\"" + QByteArray(20000, 'C') + "\"") << true;

        // From here on read() must return false. The rows mix well-formed lines that are not for
        // this reader with text that is no JSON.
        QTest::newRow("position") << QByteArray(R"({"type":"position","agentId":"A1","lat":1})") << false;
        QTest::newRow("heartbeat") << QByteArray(R"({"type":"heartbeat","agentId":"A1"})") << false;
        QTest::newRow("type not a string") << QByteArray(R"({"type":1,"agentId":"A1"})") << false;
        QTest::newRow("no type") << QByteArray(R"({"agentId":"A1","lat":1})") << false;
        QTest::newRow("empty object") << QByteArray("{}") << false;
        QTest::newRow("empty line") << QByteArray() << false;
        QTest::newRow("truncated") << QByteArray(R"({"type":"status","agentId":"A1","lat":3)") << false;
        QTest::newRow("truncated in a string") << QByteArray("{\"type\":\"status\",\"agentId\":\"A") << false;
        QTest::newRow("truncated in an array") << QByteArray(R"({"type":"status","eng_n1":[1,2)") << false;
        QTest::newRow("text after the object") << status({}) + "x" << false;
        QTest::newRow("two objects") << status({}) + status({}) << false;
        QTest::newRow("an array, not an object") << QByteArray(R"([{"type":"status"}])") << false;
        QTest::newRow("nested object") << status(R"("lat":{"deg":1})") << false;
        QTest::newRow("nested array") << status(R"("eng_n1":[[1],2])") << false;
        QTest::newRow("object in an array") << status(R"("failures":[{"id":"x"}])") << false;
        // The nesting sits under a key the record does not know, so the values of unknown keys
        // have to be looked through as well.
        QTest::newRow("deeply nested") << status("\"zz\":" + QByteArray(5000, '[') + QByteArray(5000, ']')) << false;
        QTest::newRow("a status key twice") << status(R"("lat":1,"lat":2)") << false;
        // status() has already written a type member, so this one is the second, with another
        // value.
        QTest::newRow("the type twice") << status(R"("type":"position")") << false;
        // Escapes are refused even where the text they stand for is plain: in the next two rows
        // the escaped letter is an "a", which would give "status" and "lat".
        QTest::newRow("escaped quote") << status("\"callsign\":\"A\\\"B\"") << false;
        QTest::newRow("unicode escape") << QByteArray("{\"type\":\"st\\u0061tus\",\"agentId\":\"A1\"}") << false;
        QTest::newRow("escaped key") << status("\"l\\u0061t\":5") << false;
        // These three bytes are valid UTF-8 for one character, so the line is well formed and
        // still refused; the row after it holds bytes that are not UTF-8 at all.
        QTest::newRow("beyond ASCII") << status("\"callsign\":\"\xe4\xb8\xad\"") << false;
        QTest::newRow("invalid UTF-8") << status("\"callsign\":\"\xff\xfe\"") << false;
        QTest::newRow("control character") << status("\"callsign\":\"A\tB\"") << false;
        // The length has to be given, since the constructor would otherwise stop at the NUL: 11
        // bytes up to the colon, then the quote, A, NUL, B and the closing quote make 16.
        QTest::newRow("NUL in a string") << status(QByteArray("\"callsign\":\"A\0B\"", 16)) << false;
        // 1e400 is beyond the largest double, about 1.8e308, and 1e-400 two rows on is below the
        // smallest, about 4.9e-324.
        QTest::newRow("huge exponent") << status(R"("lat":1e400)") << false;
        QTest::newRow("huge negative exponent") << status(R"("lat":-1e400)") << false;
        QTest::newRow("below the smallest double") << status(R"("lat":1e-400)") << false;
        QTest::newRow("NaN") << status(R"("lat":NaN)") << false;
        QTest::newRow("Infinity") << status(R"("lat":Infinity)") << false;
        QTest::newRow("negative infinity") << status(R"("lat":-Infinity)") << false;
        QTest::newRow("nan written small") << status(R"("lat":nan)") << false;
        QTest::newRow("leading zero") << status(R"("lat":01)") << false;
        QTest::newRow("plus sign") << status(R"("lat":+1)") << false;
        QTest::newRow("bare fraction") << status(R"("lat":.5)") << false;
        QTest::newRow("dot without digits") << status(R"("lat":1.)") << false;
        QTest::newRow("exponent without digits") << status(R"("lat":1e)") << false;
        QTest::newRow("hexadecimal") << status(R"("lat":0x10)") << false;
        // A 1 and 80 zeros, 81 digits in all; the 30 digits of "huge integer" above are still
        // taken.
        QTest::newRow("over-long number") << status("\"lat\":1" + QByteArray(80, '0')) << false;
        // MaxMembers unknown keys on top of the type and the id that status() writes, so the line
        // is two members over the bound.
        QTest::newRow("too many keys") << status([] {
            QByteArray members;
            for (int i = 0; i < AgentStatusLine::MaxMembers; ++i)
                members += (i ? "," : "") + QByteArray("\"k") + QByteArray::number(i) + "\":1";
            return members;
        }()) << false;
        // MaxElements times "x" with a comma, then one more "x": one element over the bound.
        QTest::newRow("too many elements") << status("\"failures\":[" + QByteArray("\"x\",").repeated(AgentStatusLine::MaxElements) + "\"x\"]") << false;
        QTest::newRow("trailing comma") << QByteArray(R"({"type":"status","agentId":"A1",})") << false;
        QTest::newRow("trailing comma in an array") << status(R"("eng_n1":[1,])") << false;
        QTest::newRow("missing colon") << QByteArray(R"({"type" "status","agentId":"A1"})") << false;
        QTest::newRow("single quotes") << QByteArray(R"({'type':'status','agentId':'A1'})") << false;
        // The adjacent literals join into one line with a C-style comment behind the type's value.
        // JSON knows no comments.
        QTest::newRow("comment") << QByteArray("{\"type\":\"status\"/" "*x*" "/,\"agentId\":\"A1\"}") << false;
        QTest::newRow("true misspelt") << status(R"("on_ground":tru)") << false;
        QTest::newRow("bare word") << status(R"("callsign":CCA1)") << false;
    }
    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, taken);
        AgentStatusLine reader;
        // The return value is checked first; for a refused line the test ends here, as the reader
        // then has nothing that could be compared.
        QCOMPARE(reader.read(line), taken);
        if (!taken)
            return;

        QJsonObject message;
        QString error;
        QVERIFY2(AgentProtocol::parseLine(line, message, error), qPrintable(error));
        QCOMPARE(AgentProtocol::readString(message, QStringLiteral("type")), QStringLiteral("status"));
        QCOMPARE(readings(reader), readings(AgentStatusFields::JsonSource(message)));
        QCOMPARE(reader.agentId(), AgentProtocol::readString(message, QStringLiteral("agentId")));

        // Applied over a record that holds values of its own, both ways leave the same record.
        RemoteAircraft before;
        before.callsign = QStringLiteral("OLD");
        before.lat = 12.5;
        // The rows send at most two engine values, so slot 3 lies beyond them and shows what each
        // way does with slots the line does not reach. The other old values do the same for
        // members missing from the line.
        before.eng_n1[3] = 44;
        before.failures = QStringList{QStringLiteral("old")};
        RemoteAircraft viaObject = before;
        RemoteAircraft viaReader = before;
        AgentProtocol::applyStatusTo(viaObject, message, 42);
        reader.applyTo(viaReader, 42);
        QCOMPARE(viaReader.callsign, viaObject.callsign);
        QCOMPARE(viaReader.lat, viaObject.lat);
        QCOMPARE(viaReader.ts, viaObject.ts);
        QCOMPARE(viaReader.eng_count, viaObject.eng_count);
        // The whole array is compared as a list, the slots the line did not fill included.
        QCOMPARE(QList<double>(std::begin(viaReader.eng_n1), std::end(viaReader.eng_n1)),
                 QList<double>(std::begin(viaObject.eng_n1), std::end(viaObject.eng_n1)));
        QCOMPARE(viaReader.failures, viaObject.failures);
        // Checked against the 42 handed in, not against the other record: lastUpdate is the
        // caller's time, apart from the "ts" of the line.
        QCOMPARE(viaReader.lastUpdate, 42);
    }

    // One reader over lines whose keys come in other orders, fewer or more of them, from line to
    // line: each reads exactly as a fresh reader reads it.
    void oneReaderOverLinesOfChangingShapes()
    {
        const QJsonObject full = QJsonDocument::fromJson(agentLine).object();
        const QStringList keys = full.keys();
        // A QJsonObject sorts its keys and so cannot hold another order. Each member is therefore
        // written as an object of its own and its braces cut off: {"agl":3320} has 12 characters,
        // and mid(1, 10) leaves "agl":3320.
        const auto lineOf = [&full](const QStringList& order) {
            QByteArray members;
            for (const QString& key : order) {
                QJsonObject one{{key, full.value(key)}};
                const QByteArray text = QJsonDocument(one).toJson(QJsonDocument::Compact);
                members += (members.isEmpty() ? "" : ",") + text.mid(1, text.size() - 2);
            }
            return "{" + members + "}";
        };
        QStringList reversed = keys;
        std::reverse(reversed.begin(), reversed.end());
        QStringList rotated = keys.mid(7) + keys.mid(0, 7);
        QStringList everyOther;
        for (qsizetype i = 0; i < keys.size(); i += 2)
            everyOther << keys.at(i);
        QStringList withUnknown = keys;
        withUnknown.insert(3, QStringLiteral("zz_unknown"));
        QList<QByteArray> lines{agentLine,          lineOf(reversed), lineOf(rotated), lineOf(everyOther),
                                lineOf(withUnknown), agentLine,       status(R"("lat":1,"lat":2)"), status({}),
                                lineOf(keys)};
        // Gives the last line the key order of agentLine but an array in place of a number, so
        // that a known order comes with a value of another shape.
        lines.last().replace("\"lat\":31.2143", "\"lat\":[1]");

        AgentStatusLine shared;
        // The fresh reader sets what is expected for each line. The shared one has been through
        // the lines before, among them the refused one with "lat" twice and the short one with the
        // id alone.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            AgentStatusLine fresh;
            const bool taken = fresh.read(lines.at(i));
            QCOMPARE(shared.read(lines.at(i)), taken);
            if (taken)
                QCOMPARE(readings(shared), readings(fresh));
        }
    }

    // The texts of a status over a record that already holds texts, the same or others: the record
    // ends as the general way leaves it, an empty or missing text as well as an equal one.
    void textsOverARecordThatHoldsThem_data()
    {
        QTest::addColumn<QString>("callsignBefore");
        QTest::addColumn<QStringList>("failuresBefore");
        QTest::addColumn<QByteArray>("line");

        const QStringList two{QStringLiteral("gear"), QStringLiteral("eng1_fire")};
        QTest::newRow("the same texts") << "CCA1" << two << status(R"("callsign":"CCA1","failures":["gear","eng1_fire"])");
        QTest::newRow("one failure other") << "CCA1" << two << status(R"("callsign":"CCA1","failures":["gear","eng2_fire"])");
        QTest::newRow("failures in another order") << "CCA1" << two << status(R"("failures":["eng1_fire","gear"])");
        QTest::newRow("one failure more") << "CCA1" << two << status(R"("failures":["gear","eng1_fire","x"])");
        // The record holds a null string in this row and an empty, non-null one in the next.
        // QString compares the two as equal, so the difference shows only in the null flags that
        // texts() collects below.
        QTest::newRow("an empty failure") << "CCA1" << QStringList{QString(), "a"} << status(R"("failures":["","a"])");
        QTest::newRow("a failure not a text") << "CCA1" << QStringList{QString(""), "a"} << status(R"("failures":[null,"a"])");
        QTest::newRow("failures not an array") << "CCA1" << two << status(R"("failures":"gear")");
        QTest::newRow("no failures") << "CCA1" << two << status({});
        QTest::newRow("no failures over none") << "CCA1" << QStringList{} << status(R"("failures":[])");
        QTest::newRow("another callsign") << "CCA1" << two << status(R"("callsign":"CCA2")");
        QTest::newRow("an empty callsign") << "CCA1" << two << status(R"("callsign":"")");
        QTest::newRow("a callsign not a text") << "CCA1" << two << status(R"("callsign":5)");
        QTest::newRow("an id not a text") << "CCA1" << two << QByteArray(R"({"type":"status","agentId":7})");
    }

    void textsOverARecordThatHoldsThem()
    {
        QFETCH(QString, callsignBefore);
        QFETCH(QStringList, failuresBefore);
        QFETCH(QByteArray, line);
        AgentStatusLine reader;
        // Every row has to be a line the reader takes; one it refuses would fail here instead of
        // testing the record.
        QVERIFY(reader.read(line));
        QJsonObject message;
        QString error;
        QVERIFY2(AgentProtocol::parseLine(line, message, error), qPrintable(error));

        RemoteAircraft before;
        before.agentId = QStringLiteral("A1");
        before.callsign = callsignBefore;
        before.failures = failuresBefore;
        RemoteAircraft viaObject = before;
        RemoteAircraft viaReader = before;
        AgentProtocol::applyStatusTo(viaObject, message, 1);
        reader.applyTo(viaReader, 1);
        // Equality of strings does not tell null from empty, so the isNull() flags are returned
        // beside the texts, in the same order: id, callsign, then the failures.
        const auto texts = [](const RemoteAircraft& a) {
            QStringList all{a.agentId, a.callsign};
            all += a.failures;
            QList<bool> nulls;
            for (const QString& text : std::as_const(all))
                nulls << text.isNull();
            return std::make_pair(all, nulls);
        };
        QCOMPARE(texts(viaReader), texts(viaObject));
    }

    // One reader serves line after line: nothing of a line it read stays for the next.
    void readerKeepsNothingOfTheLineBefore()
    {
        AgentStatusLine reader;
        QVERIFY(reader.read(status(R"("lat":5,"failures":["a","b"],"callsign":"X1")")));
        // This line is refused at its second "lat", after a first one with the value 1, so values
        // left by a line given up halfway would show below as well as those of the first line.
        QVERIFY(!reader.read(status(R"("lat":1,"lat":2)")));
        const QByteArray next = status({});
        QVERIFY(reader.read(next));
        QVERIFY(reader.value(AgentStatusFields::Lat).isUndefined());
        QVERIFY(reader.value(AgentStatusFields::Callsign).isUndefined());
        int elements = 0;
        // Counts the calls: for a key that is missing from the line the callback must not run at
        // all.
        reader.elements(AgentStatusFields::Failures, [&elements](qsizetype, const QJsonValue&) { ++elements; });
        QCOMPARE(elements, 0);
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The class has Q_OBJECT in a .cpp file,
// so the generated .moc has to be included after it.
QTEST_GUILESS_MAIN(tst_AgentStatusLine)
#include "tst_agentstatusline.moc"
