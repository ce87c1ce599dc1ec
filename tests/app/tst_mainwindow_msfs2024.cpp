/*
 * Drives a real MainWindow through navigation-data imports and airport-diagram requests for MSFS
 * 2024, with a fake SimConnect layer answering in place of the simulator. A test prepares folders,
 * settings, airports and prompt answers before it builds the window, connects through the back-end
 * manager and then calls the window's slots directly. Results are read from the recorded prompts,
 * the settings, the database file and the fake's call log. An import has its outcome ready when
 * the slot returns, while diagram requests finish through the event loop and have to be waited
 * for. The back-end factory is static state shared by the tests, so it is set before and emptied
 * after them.
 */
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "navdata/navdataprovider.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "sim/simconnectlease.h"
#include "support/fakesimconnect.h"
#include "support/fastsimconnect.h"
#include "support/msfs2024airports.h"
#include "support/processliststandin.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using Sim = FakeFacilitySimulator;
using msfs2024airports::airport;
using msfs2024airports::withTaxiLayout;

namespace {

// Returns the first column of the first result row. It stays at -1 when the file does not open,
// the query fails or no row comes back, so a missing table cannot pass for a count of 0.
qint64 count(const QString& dbPath, const QString& sql)
{
    qint64 n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toLongLong();
        }
    }
    // The inner block has ended by now, so no QSqlDatabase or QSqlQuery still uses the connection.
    // Qt warns and leaves queries unusable when a connection is removed while in use.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return n;
}

// A test's own folders with MSFS 2024 as the import target, and a simulator that answers through
// the fake SimConnect layer.
struct Msfs2024World
{
    // Members are built in this order and destroyed in reverse: the folders exist before the
    // constructor body writes settings, and are the last to go.
    TestEnv env{true};
    FakeSimConnect fake;
    // Holds a pointer to the fake, so it has to stay declared after it.
    Sim sim{&fake};
    ScriptedPrompts prompts;

    // The major version in the open message decides which simulator seems to answer: 12 passes for
    // MSFS 2024, 11 for MSFS 2020.
    explicit Msfs2024World(quint32 versionMajor = 12)
    {
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        appSettings().setValue(QStringLiteral("importTargetSource"), 4);
        fake.setAutoOpenMessage("KittyHawk", versionMajor);
    }
    QString database() const { return env.appPath(QStringLiteral("tolmar_navdata_msfs2024.db")); }
};

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each. The connecting
// helper takes a window and stays outside the slots section, so it is not run as a test.
class tst_MainWindowMsfs2024 : public QObject
{
    Q_OBJECT

    void connectMsfs2024(MainWindow& w)
    {
        w.backendManager()->connectTo(MSFS2024);
        // The open message is handled by the event loop, so the connection is not there yet when
        // connectTo() returns.
        QTRY_VERIFY_WITH_TIMEOUT(w.backendManager()->isConnected(), 2000);
        QCOMPARE(w.backendManager()->backend()->simType(), MSFS2024);
    }

private Q_SLOTS:
    void init()
    {
        ProcessListStandIn::none();
        SimBackendManager::setBackendFactory(fastSimConnectBackend);
    }
    void cleanup()
    {
        // An empty factory ends the override; left in place, it would still be in force for the
        // next test.
        SimBackendManager::setBackendFactory({});
        ProcessListStandIn::none();
    }

    // The single prompt is the failure itself. No folder question comes before it, so the
    // connection is checked before the user is asked for anything.
    void importNeedsConnectedSimConnect()
    {
        TestEnv env(true);
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        appSettings().setValue(QStringLiteral("importTargetSource"), 4);
        ScriptedPrompts prompts;
        MainWindow w;
        w.onImportNavData(QString());
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入失败"));
        QVERIFY(prompts.asked.at(0).text.startsWith(QStringLiteral("MSFS 2024 导航数据导入需要")));
    }

    void importThroughBorrowedConnection()
    {
        Msfs2024World world;
        auto& prompts = world.prompts;
        // The two airports reappear below as 2 rows in the database and as the number in the
        // closing message.
        world.sim.airports = {airport("ENGM", 60.19, 11.10), airport("ENBR", 60.29, 5.22)};
        prompts.textAnswers = {QString()}; // no Navigraph folder
        MainWindow w;
        connectMsfs2024(w);
        w.onImportNavData(QString());

        const QString db = world.database();
        QCOMPARE(count(db, "SELECT COUNT(*) FROM airports"), 2);
        QCOMPARE(appSettings().value(QStringLiteral("navDbPath")).toString(), db);
        QCOMPARE(prompts.asked.size(), 2);
        QCOMPARE(prompts.asked.at(0).kind, QStringLiteral("directory"));
        QCOMPARE(prompts.asked.at(1).title, QStringLiteral("导入完成"));
        QVERIFY(prompts.asked.at(1).text.startsWith(QStringLiteral("MSFS 2024 导航数据导入完成\n2 个机场")));
        // The file is complete, but the window loads it into its provider later, so the lookup has
        // to be retried until the new data is in.
        QTRY_COMPARE_WITH_TIMEOUT(w.navData()->airport(QStringLiteral("ENBR")).icao, QStringLiteral("ENBR"), 5000);
        // The back-end polls again: a quit message is noticed.
        world.fake.queueQuit();
        QTRY_VERIFY_WITH_TIMEOUT(!w.backendManager()->isConnected(), 2000);
    }

    // A simulator that refuses every facility request: a clear failure, nothing remembered.
    void refusedFacilitiesFail()
    {
        Msfs2024World world;
        auto& prompts = world.prompts;
        world.sim.airports = {airport("ENGM", 60.19, 11.10)};
        world.sim.facilityAnswer = Sim::Answer::ExceptionsOnly;
        MainWindow w;
        connectMsfs2024(w);
        w.onImportNavData(QString());
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.at(0).title, QStringLiteral("导入失败"));
        QVERIFY(prompts.asked.at(0).text.startsWith(QStringLiteral("MSFS 2024 导航数据导入未成功")));
        // Tests for the key itself, as even an empty value would mean that the failed import had
        // written the setting.
        QVERIFY(!appSettings().contains(QStringLiteral("navDbPath")));
        QVERIFY(w.backendManager()->isConnected());
    }

    // Missing ground diagrams are fetched one airport at a time through the same connection.
    void diagramQueue()
    {
        Msfs2024World world;
        world.sim.airports = {withTaxiLayout(airport("ENGM", 60.19, 11.10)), airport("ENBR", 60.29, 5.22)};
        world.prompts.textAnswers = {QString()};
        MainWindow w;
        connectMsfs2024(w);
        w.onImportNavData(QString());
        const QString db = world.database();
        // Diagrams are looked up and stored in the database the window has loaded, so the requests
        // have to wait until the imported file is the current one.
        QTRY_COMPARE_WITH_TIMEOUT(w.navData()->dbPath(), db, 5000);

        // Unknown airport first: skipped; then one with a layout and one without.
        w.onAirportDiagramNeeded(QStringLiteral("XXXX"));
        w.onAirportDiagramNeeded(QStringLiteral("ENGM"));
        w.onAirportDiagramNeeded(QStringLiteral("ENBR"));
        QTRY_VERIFY_WITH_TIMEOUT(count(db, "SELECT COUNT(*) FROM taxiway_edges WHERE airport_icao='ENGM'") > 0, 3000);
        // The map's next load reads the injected diagram; the airport without paths stays empty.
        QTRY_VERIFY_WITH_TIMEOUT(w.navData()->loadAirportDiagram(QStringLiteral("ENGM")), 3000);
        QVERIFY(w.navData()->hasAirportDiagram(QStringLiteral("ENGM")));
        // A diagram that must not appear cannot be waited for, so the queue gets 100 ms to deal
        // with ENBR before its absence is checked.
        QTest::qWait(100);
        QVERIFY(!w.navData()->loadAirportDiagram(QStringLiteral("ENBR")));
        QCOMPARE(count(db, "SELECT COUNT(*) FROM taxiway_edges WHERE airport_icao='ENBR'"), 0);
        QVERIFY(w.backendManager()->isConnected());
    }

    // An import asked for while an airport-diagram request holds the connection (the request lets
    // the event loop run while it waits) is refused with a clear message and sends nothing on the
    // connection; the diagram request finishes and the connection is polled again afterwards.
    void importRefusedWhileADiagramRequestHoldsTheConnection()
    {
        Msfs2024World world;
        world.sim.airports = {withTaxiLayout(airport("ENGM", 60.19, 11.10))};
        world.prompts.textAnswers = {QString()};
        MainWindow w;
        connectMsfs2024(w);
        w.onImportNavData(QString());
        QTRY_COMPARE_WITH_TIMEOUT(w.navData()->dbPath(), world.database(), 5000);
        // The first import has already left prompts behind, so the refusal is measured as one more
        // than this number.
        const int askedBefore = world.prompts.asked.size();

        // The handler already installed gives the simulator's answers. The wrapper below calls it
        // first and then acts, so the diagram request still gets its reply.
        const auto answer = world.fake.onCall;
        int listRequests = -1;
        bool importAsked = false;
        bool stillLent = false;
        world.fake.onCall = [&](const FakeSimConnect::Call& call) {
            answer(call);
            // The flag is set before the nested import starts, so a later call that matches does
            // not start a second one.
            if (call.function == "RequestFacilityData" && call.args.value(0).toUInt() == 1008 && !importAsked) {
                importAsked = true;
                // Taken just before the nested import; the same number afterwards shows that the
                // import asked the simulator for no airport list.
                listRequests = world.fake.callsOf("RequestFacilitiesList").size();
                w.onImportNavData(QString());
                stillLent = SimConnectLease::isLent(w.backendManager()->backend());
            }
        };
        w.onAirportDiagramNeeded(QStringLiteral("ENGM"));
        QTRY_VERIFY_WITH_TIMEOUT(w.navData()->loadAirportDiagram(QStringLiteral("ENGM")), 3000);
        // The wrapper refers to local variables that are destroyed before the window, so it must
        // not stay installed until the window closes.
        world.fake.onCall = answer;

        QVERIFY(importAsked);
        // The refused import left the connection to the diagram request: no polling meanwhile.
        QVERIFY(stillLent);
        QCOMPARE(world.fake.callsOf("RequestFacilitiesList").size(), listRequests);
        QCOMPARE(world.prompts.asked.size(), askedBefore + 1);
        QCOMPARE(world.prompts.asked.last().title, QStringLiteral("导入失败"));
        QCOMPARE(world.prompts.asked.last().text,
                 QStringLiteral("SimConnect 连接正被另一项请求占用，请稍后再导入 MSFS 2024 导航数据。"));
        QCOMPARE(count(world.database(), "SELECT COUNT(*) FROM airports"), 1);
        // A quit message is noticed only by a connection that is polled, so the disconnect shows
        // that polling has resumed.
        world.fake.queueQuit();
        QTRY_VERIFY_WITH_TIMEOUT(!w.backendManager()->isConnected(), 2000);
    }

    void diagramRequestsNeedMsfs2024()
    {
        Msfs2024World world(11); // MSFS 2020 answers the open
        world.sim.airports = {withTaxiLayout(airport("ENGM", 60.19, 11.10))};
        MainWindow w;
        w.backendManager()->connectTo(MSFS2020);
        QTRY_VERIFY_WITH_TIMEOUT(w.backendManager()->isConnected(), 2000);
        w.onAirportDiagramNeeded(QStringLiteral("ENGM"));
        // Gives a wrongly sent request time to reach the simulator before the list of answered
        // definitions is checked to be empty.
        QTest::qWait(50);
        QVERIFY(world.sim.answeredDefinitions().isEmpty());
    }
};

QTEST_MAIN(tst_MainWindowMsfs2024)
#include "tst_mainwindow_msfs2024.moc"
