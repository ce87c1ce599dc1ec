/*
 * Checks how scenarios are captured, written, read, listed, named and deployed. File tests work in
 * a temporary folder of their own that goes away with the test. Capture and deployment use a real
 * bridge server with TLS clients: the clients report positions, the manager reads them from the
 * server or sends commands back through a dispatcher. One environment and one set of seats, made
 * before the first test, serve the whole run, while a station with its server and clients belongs
 * to a single test. Deployment is judged from both ends, by the manager's signals and by the
 * messages the clients received.
 */
#include "instructor/scenariomanager.h"
#include "sim/bridgeserver.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/testclock.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;

// The commands an agent received since it registered, in arrival order.
QList<QJsonObject> commands(const TlsAgentClient& agent)
{
    // A message counts as a command when it has a "requestId" key. Its type is not looked at here,
    // so deploy() checks that itself.
    QList<QJsonObject> out;
    for (const QJsonObject& message : agent.messages()) {
        if (message.contains(QStringLiteral("requestId")))
            out << message;
    }
    return out;
}

// A file that cannot be opened reads as empty, the same as an empty file. The callers compare with
// text that is not empty, so a missing file still fails them.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A test's own folder; the application folder stays the one holding the agents' TLS files.
struct Folder
{
    // Removes the folder and what is in it when the Folder goes out of scope, also when a failed
    // check returns early.
    QTemporaryDir dir;
    QString appDir() const { return dir.path(); }
    QString appPath(const QString& name) const { return dir.filePath(name); }
};

// Writes half of the document and then fails, as a full disk would.
class FailingWriteManager : public ScenarioManager
{
protected:
    // The half that is written makes the test strict: a save straight into the target would leave
    // a cut-off document there, and one that goes through a second file has to clear it away.
    bool writeDocument(QIODevice& file, const QByteArray& bytes) override
    {
        file.write(bytes.left(bytes.size() / 2));
        return false;
    }
};

// The callsign follows from the id, "CS-A1" for "A1", in the same way as station() registers its
// seats. The defaults stand for an aircraft without weather, failures or fuel.
ScenarioAircraft aircraft(const QString& agentId, const QJsonObject& position, const QString& weather = QString(),
                          const QStringList& failures = {}, double fuel = 0)
{
    ScenarioAircraft entry;
    entry.agentId = agentId;
    entry.callsign = QStringLiteral("CS-") + agentId;
    entry.position = position;
    entry.weather = weather;
    entry.failures = failures;
    entry.fuelGallons = fuel;
    return entry;
}

} // namespace

// Scenario files in each test's own folder, and deployment to real TLS seats on loopback.
class tst_ScenarioManager : public QObject
{
    Q_OBJECT
private:
    // Declared before the seats, which are built on this environment's folder. Members are
    // destroyed in reverse order, so the seats go first, as in cleanupTestCase().
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<AgentSeats> m_seats;

    // A Station without a server means that setting it up failed; tests check "server" before they
    // touch the seats. The server is declared first and so outlives the clients when a Station is
    // destroyed.
    struct Station
    {
        std::unique_ptr<BridgeServer> server;
        std::vector<std::unique_ptr<TlsAgentClient>> seats;
    };

    // A running server with the seats registered and, for each, one position report.
    Station station(const QStringList& agentIds)
    {
        Station s;
        // Port 0 leaves the choice to the system, so runs side by side do not collide; the clients
        // ask the server for the number it got.
        s.server = std::make_unique<BridgeServer>();
        if (!s.server->start(0))
            return {};
        // Has to exist before the first report goes out, or an early update would not be counted
        // and the wait below would run into its timeout.
        QSignalSpy updated(s.server.get(), &BridgeServer::aircraftUpdated);
        // Each seat reports one degree further north, 30.5 for the first and 31.5 for the second,
        // so two aircraft cannot be mistaken for each other by their position.
        double lat = 30.5;
        for (const QString& agentId : agentIds) {
            auto seat = m_seats->registered(quint16(s.server->port()), agentId, QStringLiteral("CS-") + agentId, "msfs");
            if (!seat)
                return {};
            seat->send({{"type", "position"}, {"agentId", agentId}, {"lat", lat}, {"lon", 114.25},
                        {"alt", 3500}, {"hdg", 270}, {"gs", 180.5}});
            lat += 1;
            s.seats.push_back(std::move(seat));
        }
        // Reports arrive while the event loop runs. One update per seat is awaited, since a
        // capture taken earlier could lack an aircraft or its position.
        if (!QTest::qWaitFor([&] { return updated.count() == agentIds.size(); }, Timeout))
            return {};
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        m_seats = std::make_unique<AgentSeats>(m_env->appDir());
        QVERIFY(m_seats->isValid());
    }

    void cleanupTestCase()
    {
        m_seats.reset();
        m_env.reset();
    }

    void captureRoundTrip()
    {
        Folder env;
        // Holds the time still, so the capture's createdAt can be compared exactly.
        TestClock clock(1700000001234);
        Station s = station({QStringLiteral("A1"), QStringLiteral("B2")});
        QVERIFY(s.server);
        ScenarioManager manager;
        const Scenario captured = manager.createFromCurrent(s.server.get(), QStringLiteral("晨训"), QStringLiteral("d"));
        QCOMPARE(captured.id.size(), 36);
        QCOMPARE(captured.createdAt, qint64(1700000001234));
        QCOMPARE(captured.aircraft.size(), 2);
        QCOMPARE(captured.aircraft.at(0).agentId, QStringLiteral("A1"));
        QCOMPARE(captured.aircraft.at(1).callsign, QStringLiteral("CS-B2"));
        // The reported "gs" comes back as "speed", and "method" is added. The whole object is
        // compared, so a key too many fails as well as one too few.
        const QJsonObject position{{"method", "coordinates"}, {"lat", 30.5}, {"lon", 114.25}, {"alt", 3500},
                                   {"hdg", 270}, {"speed", 180.5}};
        QCOMPARE(captured.aircraft.at(0).position, position);

        const QString path = env.appPath(QStringLiteral("a.scenario.json"));
        QVERIFY(manager.saveToFile(captured, path));
        const QByteArray text = readAll(path);
        // A line break and four blanks before the key show that the document is written indented,
        // not on one line.
        QVERIFY(text.contains("\n    \"aircraft\""));
        // The captured aircraft have no weather, failures or fuel, and such keys are left out of
        // the file altogether. The loop after the load shows the other half of the rule: a missing
        // key reads as empty or 0.
        for (const char* absent : {"\"weather\"", "\"failures\"", "\"fuelGallons\""})
            QVERIFY2(!text.contains(absent), absent);

        const Scenario loaded = manager.loadFromFile(path);
        QCOMPARE(loaded.id, captured.id);
        QCOMPARE(loaded.name, captured.name);
        QCOMPARE(loaded.description, captured.description);
        QCOMPARE(loaded.createdAt, captured.createdAt);
        QCOMPARE(loaded.aircraft.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(loaded.aircraft.at(i).agentId, captured.aircraft.at(i).agentId);
            QCOMPARE(loaded.aircraft.at(i).callsign, captured.aircraft.at(i).callsign);
            QCOMPARE(loaded.aircraft.at(i).position, captured.aircraft.at(i).position);
            QVERIFY(loaded.aircraft.at(i).weather.isEmpty());
            QVERIFY(loaded.aircraft.at(i).failures.isEmpty());
            QCOMPARE(loaded.aircraft.at(i).fuelGallons, 0.0);
        }

        // Without a server the capture holds no aircraft.
        QVERIFY(manager.createFromCurrent(nullptr, "x", "").aircraft.isEmpty());
    }

    void optionalKeysWritten()
    {
        ScenarioManager manager;
        Scenario scenario;
        scenario.id = QStringLiteral("s1");
        // The second aircraft's fuel of -5 is treated like 0: its key must not be written.
        scenario.aircraft << aircraft("A1", {}, "ZSPD 1", {"eng1", "pitot"}, 100) << aircraft("B2", {}, {}, {}, -5);
        const QJsonObject json = manager.scenarioToJson(scenario);
        const QJsonArray list = json.value("aircraft").toArray();
        QCOMPARE(list.at(0).toObject().value("weather").toString(), QStringLiteral("ZSPD 1"));
        QCOMPARE(list.at(0).toObject().value("failures").toArray(), QJsonArray({"eng1", "pitot"}));
        QCOMPARE(list.at(0).toObject().value("fuelGallons").toDouble(), 100.0);
        QVERIFY(!list.at(1).toObject().contains("fuelGallons"));
        QCOMPARE(list.at(1).toObject().value("position").toObject(), QJsonObject());
    }

    // The reading rules: a key of another type reads as empty, zero or none.
    void readingRules_data()
    {
        // A summary is built from what was loaded. "s||0|A1:f1,,,f2:0:" means id "s", no name,
        // createdAt 0 and one aircraft A1 with four failures, the middle two empty, fuel 0 and a
        // position without keys.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("summary"); // id|name|createdAt|aircraft as agent:failures:fuel:positionKeys

        QTest::newRow("top-level array") << QByteArray("[{\"id\":\"x\"}]") << "||0|";
        // createdAt 1.5 is a number but not a whole one, and reads as 0 like a value of the wrong
        // type.
        QTest::newRow("types of another kind")
            << QByteArray("{\"id\":5,\"name\":[\"n\"],\"createdAt\":1.5,\"aircraft\":{\"a\":1}}") << "||0|";
        // The 7 and the "x" are not dropped: each becomes an empty aircraft, "::0:", so A1 stays
        // the third entry.
        QTest::newRow("non-object aircraft")
            << QByteArray("{\"id\":\"s\",\"name\":\"n\",\"createdAt\":42,\"aircraft\":[7,\"x\",{\"agentId\":\"A1\"}]}")
            << "s|n|42|::0:;::0:;A1::0:";
        QTest::newRow("non-string failures")
            << QByteArray("{\"id\":\"s\",\"aircraft\":[{\"agentId\":\"A1\",\"failures\":[\"f1\",3,null,\"f2\"]}]}")
            << "s||0|A1:f1,,,f2:0:";
        QTest::newRow("position not an object, fuel read")
            << QByteArray("{\"id\":\"s\",\"aircraft\":[{\"position\":[1],\"fuelGallons\":12.5,\"weather\":3}]}")
            << "s||0|::12.5:";
        // The keys come out in alphabetical order because QJsonObject keeps them sorted, not
        // because the file lists them so.
        QTest::newRow("position kept whole")
            << QByteArray("{\"id\":\"s\",\"aircraft\":[{\"position\":{\"method\":\"runway\",\"icao\":\"ZSPD\",\"action\":\"x\"}}]}")
            << "s||0|::0:action,icao,method";
    }

    void readingRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, summary);
        Folder env;
        ScenarioManager manager;
        // Goes through a real file and not a JSON object, so the parsing and the check of the
        // top-level value take part too.
        const Scenario scenario = manager.loadFromFile(TestEnv::writeFile(env.appPath("s.scenario.json"), json));
        QStringList aircraftParts;
        for (const ScenarioAircraft& entry : scenario.aircraft)
            aircraftParts << QStringList{entry.agentId, entry.failures.join(','),
                                         QString::number(entry.fuelGallons), entry.position.keys().join(',')}
                                 .join(':');
        QCOMPARE(QStringList({scenario.id, scenario.name, QString::number(scenario.createdAt),
                              aircraftParts.join(';')})
                     .join('|'),
                 summary);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("invalid JSON") << "invalid";
        QTest::newRow("too large") << "large";
        QTest::newRow("a directory") << "directory";
    }

    void unreadableFiles()
    {
        QFETCH(QString, kind);
        Folder env;
        const QString path = env.appPath(QStringLiteral("x.scenario.json"));
        // "missing" has no branch, as nothing is created for it. The large file is valid JSON
        // whose name alone has MaxFileBytes characters, so nothing but its size can be the reason
        // for refusing it.
        if (kind == QLatin1String("invalid"))
            TestEnv::writeFile(path, "{\"id\": \"s\", \"name\": ");
        else if (kind == QLatin1String("large"))
            TestEnv::writeFile(path, "{\"id\":\"s\",\"name\":\"" + QByteArray(ScenarioManager::MaxFileBytes, 'n') + "\"}");
        else if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(path));
        ScenarioManager manager;
        // loadFromFile() returns a Scenario in any case; an empty id is how a failed load shows.
        QVERIFY(manager.loadFromFile(path).id.isEmpty());
        QVERIFY(manager.listScenarios(env.appDir()).isEmpty());
    }

    void listing()
    {
        Folder env;
        // Three of these entries are to be listed. The suffix counts in any case, as in
        // TWO.SCENARIO.JSON; a scenario without an id, broken JSON, a top-level array, another
        // suffix and a folder with the right suffix are passed over.
        const QString dir = env.appPath(QStringLiteral("scenarios"));
        TestEnv::writeFile(dir + "/one.scenario.json", "{\"id\":\"1\",\"name\":\"one\"}");
        TestEnv::writeFile(dir + "/TWO.SCENARIO.JSON", "{\"id\":\"2\",\"name\":\"two\"}");
        TestEnv::writeFile(dir + "/noid.scenario.json", "{\"name\":\"no id\"}");
        TestEnv::writeFile(dir + "/broken.scenario.json", "{\"id\":\"3\",");
        TestEnv::writeFile(dir + "/array.scenario.json", "[{\"id\":\"4\"}]");
        TestEnv::writeFile(dir + "/.._up.scenario.json", "{\"id\":\"6\",\"name\":\"../up\"}");
        TestEnv::writeFile(dir + "/other.json", "{\"id\":\"5\",\"name\":\"other\"}");
        QVERIFY(QDir().mkpath(dir + "/folder.scenario.json"));
        ScenarioManager manager;
        QStringList names;
        for (const Scenario& scenario : manager.listScenarios(dir))
            names << scenario.name;
        // Sorted here so that the check does not depend on the order in which the folder is read.
        names.sort();
        QCOMPARE(names, (QStringList{"../up", "one", "two"}));
        // A file without id still loads by itself.
        QCOMPARE(manager.loadFromFile(dir + "/noid.scenario.json").name, QStringLiteral("no id"));
        QVERIFY(manager.listScenarios(env.appPath("missing")).isEmpty());
    }

    void saveFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("parent is a regular file") << "parent";
        QTest::newRow("write fails part-way") << "write";
    }

    // A failed save says so and leaves an earlier file as it was.
    void saveFailures()
    {
        QFETCH(QString, kind);
        Folder env;
        Scenario scenario;
        scenario.id = QStringLiteral("new");
        scenario.name = QStringLiteral("new one");
        scenario.aircraft << aircraft("A1", {{"lat", 1}});
        if (kind == QLatin1String("parent")) {
            // With a plain file in the place of the folder, the folder for the scenario can
            // neither be found nor made. The file must come through unchanged.
            const QString file = TestEnv::writeFile(env.appPath("scenarios"), "plain");
            ScenarioManager manager;
            QVERIFY(!manager.saveToFile(scenario, file + "/x.scenario.json"));
            QCOMPARE(readAll(file), QByteArray("plain"));
            return;
        }
        const QByteArray earlier = "{\"id\":\"old\",\"name\":\"old\"}";
        const QString path = TestEnv::writeFile(env.appPath("s.scenario.json"), earlier);
        FailingWriteManager failing;
        QVERIFY(!failing.saveToFile(scenario, path));
        QCOMPARE(readAll(path), earlier);
        // One entry in the folder shows that the failed save left no second, half-written file
        // beside the old one.
        QCOMPARE(QDir(env.appDir()).entryList(QDir::Files), QStringList{"s.scenario.json"});
        // The same path is then saved by the ordinary manager: an earlier failure must not stand
        // in the way of the next save.
        ScenarioManager manager;
        QVERIFY(manager.saveToFile(scenario, path));
        QCOMPARE(manager.loadFromFile(path).id, QStringLiteral("new"));
    }

    // The window's save: the name decides the file in "scenarios" under the working directory,
    // which is made when missing; what went wrong is told apart, with the file that was tried.
    void saveToDefaultDirectory_data()
    {
        QTest::addColumn<QString>("setup"); // "", "scenarios is a file"
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("file"); // expected path under the working directory; "" none
        // The outcome travels as an int, which a QTest column holds without the enum being
        // registered as a type.
        QTest::newRow("saved, folder made") << "" << "  my   plan " << int(ScenarioManager::SaveOutcome::Saved)
                                            << "scenarios/my_plan.scenario.json";
        QTest::newRow("name refused") << "" << ".." << int(ScenarioManager::SaveOutcome::NameRefused) << "";
        QTest::newRow("scenarios is a regular file") << "scenarios is a file" << "plan"
                                                     << int(ScenarioManager::SaveOutcome::NotWritten)
                                                     << "scenarios/plan.scenario.json";
    }
    void saveToDefaultDirectory()
    {
        QFETCH(QString, setup);
        QFETCH(QString, name);
        QFETCH(int, outcome);
        QFETCH(QString, file);
        // A working folder of the test's own; the application folder stays the seats' one.
        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        // A failed check returns from the function at once, so the old working directory is
        // restored by a guard. It is declared after "work" and therefore runs first: the process
        // has left the folder before the folder is removed.
        const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        if (!setup.isEmpty())
            TestEnv::writeFile(work.filePath("scenarios"), "plain");
        Scenario scenario;
        scenario.id = QStringLiteral("s1");
        scenario.name = name;
        scenario.aircraft << aircraft("A1", {{"lat", 1}});
        ScenarioManager manager;
        QString path;
        // The path is filled in even when writing failed, so the window can name the file that was
        // tried. For a refused name it stays empty.
        QCOMPARE(int(manager.saveToDefaultDirectory(scenario, &path)), outcome);
        QCOMPARE(path, file.isEmpty() ? QString() : work.filePath(file));
        const QList<Scenario> saved = manager.savedScenarios();
        if (outcome != int(ScenarioManager::SaveOutcome::Saved)) {
            QVERIFY(saved.isEmpty());
            // Covers both failures: a refused name must not make the folder, and a regular file
            // called "scenarios" must not be replaced by one.
            QVERIFY(!QFileInfo(work.filePath("scenarios")).isDir());
            return;
        }
        QCOMPARE(saved.size(), 1);
        // Blanks are tidied in the file name alone; the stored scenario keeps "  my   plan " as it
        // was typed.
        QCOMPARE(saved.first().name, name);
        QCOMPARE(manager.loadFromFile(path).id, QStringLiteral("s1"));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("blanks trimmed and collapsed") << "  my   plan  " << "my_plan.scenario.json";
        QTest::newRow("slash") << "a/b" << "a_b.scenario.json";
        QTest::newRow("climbing out") << "../etc" << ".._etc.scenario.json";
        // Reserved characters are replaced one by one and not collapsed as blanks are: the six
        // after the x give six underscores.
        QTest::newRow("reserved characters") << "c:\\x*?\"<>|" << "c__x______.scenario.json";
        QTest::newRow("Chinese kept") << "晨训 一" << "晨训_一.scenario.json";
        // Refused after trimming. "../etc" passes, because replacing its slash leaves ".._etc", an
        // ordinary file name.
        QTest::newRow("dot-dot refused") << " .. " << "";
        QTest::newRow("dot refused") << "." << "";
        QTest::newRow("blanks refused") << "  \t " << "";
    }

    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        QCOMPARE(ScenarioManager::fileNameFor(name), fileName);
    }

    // Each aircraft's commands in order, each with its own request id; an absent agent receives
    // nothing and the rest go on.
    void deploy_data()
    {
        QTest::addColumn<QJsonObject>("position");
        QTest::addColumn<QString>("expectedFirstAction");
        // The plain case: a position without an "action" key goes out as "reposition".
        QTest::newRow("capture position") << QJsonObject{{"method", "coordinates"}, {"lat", 1.5}} << "reposition";
        QTest::newRow("position key replaces the action") << QJsonObject{{"action", "teleport"}, {"lat", 1.5}}
                                                          << "teleport";
    }

    void deploy()
    {
        QFETCH(QJsonObject, position);
        QFETCH(QString, expectedFirstAction);
        Station s = station({QStringLiteral("A1"), QStringLiteral("B2")});
        QVERIFY(s.server);
        Scenario scenario;
        scenario.id = QStringLiteral("s");
        // Z9 has no seat. A1 is due five commands, one position, one weather, two failures and one
        // fuel, and B2 just its position, which makes the six request ids expected below.
        scenario.aircraft << aircraft("A1", position, "ZSPD 010000Z 27010KT", {"eng1", "pitot"}, 100)
                          << aircraft("Z9", position, "ZSSS", {"x"}, 5) << aircraft("B2", position);
        ScenarioManager manager;
        QSignalSpy progress(&manager, &ScenarioManager::deploymentProgress);
        QSignalSpy completed(&manager, &ScenarioManager::deploymentCompleted);
        SimOperationDispatcher roads;
        roads.setBridgeServer(s.server.get());
        // The station's choice is neither used nor changed by a deployment.
        roads.setTarget(QStringLiteral("B2"));
        // Starts listening after setTarget(), so that call is not counted and a signal seen here
        // could come from the deployment alone.
        QSignalSpy retargeted(&roads, &SimOperationDispatcher::targetChanged);
        manager.deploy(&roads, scenario);
        QCOMPARE(retargeted.count(), 0);
        // Progress counts aircraft, not commands. Z9 takes its turn as number 2 of 3 although
        // nothing can reach it.
        QCOMPARE(progress.count(), 3);
        QCOMPARE(progress.at(1), (QVariantList{2, 3, QStringLiteral("Z9")}));
        QCOMPARE(completed.count(), 1);

        // Commands travel over the network, so each client makes a round trip before its messages
        // are read.
        QVERIFY(AgentSeats::roundTrip(*s.seats.at(0), "A1"));
        QVERIFY(AgentSeats::roundTrip(*s.seats.at(1), "B2"));
        const QList<QJsonObject> first = commands(*s.seats.at(0));
        const QList<QJsonObject> second = commands(*s.seats.at(1));
        QStringList actions;
        QSet<QString> requestIds;
        // A set drops duplicates: six entries at the end prove that no two commands share a
        // request id, not even across the two agents.
        for (const QJsonObject& command : first + second) {
            actions << command.value("action").toString();
            requestIds.insert(command.value("requestId").toString());
            QCOMPARE(command.value("requestId").toString().size(), 36);
            QCOMPARE(command.value("type").toString(), QStringLiteral("command"));
        }
        QCOMPARE(actions, (QStringList{expectedFirstAction, "weather", "failure", "failure", "set_fuel",
                                       expectedFirstAction}));
        QCOMPARE(requestIds.size(), 6);
        QCOMPARE(first.at(0).value("lat").toDouble(), 1.5);
        QCOMPARE(first.at(1).value("metar").toString(), QStringLiteral("ZSPD 010000Z 27010KT"));
        QCOMPARE(first.at(2).value("component").toString(), QStringLiteral("eng1"));
        QCOMPARE(first.at(3).value("component").toString(), QStringLiteral("pitot"));
        QCOMPARE(first.at(3).value("state"), QJsonValue(true));
        // The 100 gallons are expected whole in tank 0 and again in tank 1, not divided between
        // them.
        const QJsonArray tanks{QJsonObject{{"index", 0}, {"gallons", 100}}, QJsonObject{{"index", 1}, {"gallons", 100}}};
        QCOMPARE(first.at(4).value("tanks").toArray(), tanks);
    }

    void deployWithoutServer()
    {
        Scenario scenario;
        scenario.id = QStringLiteral("s");
        scenario.aircraft << aircraft("A1", {});
        ScenarioManager manager;
        QSignalSpy progress(&manager, &ScenarioManager::deploymentProgress);
        QSignalSpy completed(&manager, &ScenarioManager::deploymentCompleted);
        // Without a dispatcher nothing is announced, neither progress nor completion. A dispatcher
        // with no server and a scenario with no aircraft does complete, which brings the count
        // from 0 to 1 below.
        manager.deploy(nullptr, scenario);
        QCOMPARE(progress.count(), 0);
        QCOMPARE(completed.count(), 0);
        SimOperationDispatcher idle;
        manager.deploy(&idle, Scenario());
        QCOMPARE(completed.count(), 1);
    }
};

QTEST_MAIN(tst_ScenarioManager)
#include "tst_scenariomanager.moc"
