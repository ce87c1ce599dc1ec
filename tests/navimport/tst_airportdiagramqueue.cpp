#include "core/appsettings.h"
#include "navdata/navdataprovider.h"
#include "navimport/airportdiagramqueue.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "sim/simconnectlease.h"
#include "support/fakesimconnect.h"
#include "support/fastsimconnect.h"
#include "support/msfs2024airports.h"
#include "support/navfixturedb.h"
#include "support/processliststandin.h"
#include "support/testenv.h"

#include "navdbtestutil.h"

#include <QSignalSpy>
#include <QTest>

using Sim = FakeFacilitySimulator;
using msfs2024airports::airport;
using msfs2024airports::withTaxiLayout;

namespace {

// A connected MSFS 2024 behind the back-end manager, a loaded navigation database that knows
// ENGM (whose simulator side has a ground layout) and ENBR (which has none), and the queue.
struct World
{
    TestEnv env;
    FakeSimConnect fake;
    Sim sim{&fake};
    SimBackendManager* manager = nullptr;
    NavDataProvider navData;
    QString db;
    std::unique_ptr<AirportDiagramQueue> queue;

    World()
    {
        appSettings().setValue(QStringLiteral("autoConnect"), false);
        fake.setAutoOpenMessage("KittyHawk", 12);
        sim.airports = {withTaxiLayout(airport("ENGM", 60.19, 11.10)), airport("ENBR", 60.29, 5.22)};
        manager = new SimBackendManager;
        manager->setReconnectInterval(600000);
        db = NavFixtureDb::create(env.appPath(QStringLiteral("nav.db")),
                                  {"INSERT INTO airports (icao, lat, lon) VALUES ('ENGM',60.19,11.10)",
                                   "INSERT INTO airports (icao, lat, lon) VALUES ('ENBR',60.29,5.22)"});
        queue.reset(new AirportDiagramQueue(manager, &navData));
    }
    ~World()
    {
        queue.reset();
        delete manager;
    }

    bool start()
    {
        manager->connectTo(MSFS2024);
        return !db.isEmpty() && navData.loadFromDatabase(db)
            && QTest::qWaitFor([this] { return manager->isConnected(); }, 2000);
    }

    // The idents the simulator was asked for taxi data, in order.
    QStringList asked() const
    {
        QStringList idents;
        for (const FakeSimConnect::Call& call : fake.callsOf("RequestFacilityData"))
            idents << QString::fromLatin1(call.args.value(2).toByteArray());
        return idents;
    }

    bool idle() const { return !queue->isBusy() && queue->pending().isEmpty(); }

    qint64 edges(const QString& icao) const
    {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM taxiway_edges WHERE airport_icao='%1'").arg(icao);
        return navdbtest::value(db, sql).toLongLong();
    }
};

// What the back-end manager does to the back-end while a request step is scheduled.
enum class Change { Replaced, Disconnected, NowMsfs2020 };

} // namespace

Q_DECLARE_METATYPE(Change)

class tst_AirportDiagramQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ProcessListStandIn::none();
        SimBackendManager::setBackendFactory(fastSimConnectBackend);
    }
    void cleanup()
    {
        SimBackendManager::setBackendFactory({});
        ProcessListStandIn::none();
    }

    // Airports are served one at a time in arrival order; the outcome of each decides whether it is
    // injected or marked empty, and a marked airport is never announced again.
    void servesInArrivalOrder_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("refusingSimulator");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("injected");
        QTest::addColumn<QStringList>("markedEmpty");
        QTest::newRow("unknown airport skipped")
            << QStringList{"XXXX", "ENGM"} << false << QStringList{"ENGM"} << QStringList{"ENGM"} << QStringList{};
        QTest::newRow("with and without taxi paths")
            << QStringList{"ENGM", "ENBR"} << false << QStringList{"ENGM", "ENBR"} << QStringList{"ENGM"}
            << QStringList{"ENBR"};
        QTest::newRow("without taxi paths first")
            << QStringList{"ENBR", "ENGM"} << false << QStringList{"ENBR", "ENGM"} << QStringList{"ENGM"}
            << QStringList{"ENBR"};
        QTest::newRow("simulator refuses the request")
            << QStringList{"ENGM"} << true << QStringList{"ENGM"} << QStringList{} << QStringList{"ENGM"};
    }
    void servesInArrivalOrder()
    {
        QFETCH(QStringList, requests);
        QFETCH(bool, refusingSimulator);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, injected);
        QFETCH(QStringList, markedEmpty);

        World world;
        if (refusingSimulator)
            world.sim.facilityAnswer = Sim::Answer::ExceptionsOnly;
        QVERIFY(world.start());
        QSignalSpy served(world.queue.get(), &AirportDiagramQueue::diagramServed);
        QSignalSpy needed(&world.navData, &NavDataProvider::airportDiagramNeeded);

        for (const QString& icao : std::as_const(requests))
            world.queue->request(icao);
        QTRY_COMPARE_WITH_TIMEOUT(served.count(), int(asked.size()), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(world.idle(), 3000);

        QCOMPARE(world.asked(), asked);
        for (int i = 0; i < served.count(); ++i) {
            const QString icao = served.at(i).at(0).toString();
            QCOMPARE(icao, asked.at(i));
            QCOMPARE(served.at(i).at(1).toBool(), injected.contains(icao));
        }
        for (const QString& icao : std::as_const(injected)) {
            QVERIFY(world.edges(icao) > 0);
            QVERIFY(world.navData.loadAirportDiagram(icao));
        }
        for (const QString& icao : std::as_const(markedEmpty)) {
            QCOMPARE(world.edges(icao), 0);
            QVERIFY(!world.navData.loadAirportDiagram(icao));
        }
        QCOMPARE(needed.count(), 0);
        // The connection is polled again after every request.
        QVERIFY(world.manager->backend()->isConnected());
        QVERIFY(!SimConnectLease::isLent(world.manager->backend()));
        world.fake.queueQuit();
        QTRY_VERIFY_WITH_TIMEOUT(!world.manager->isConnected(), 2000);
    }

    // Without a connected MSFS 2024 SimConnect back-end a request is ignored and the airport stays
    // unmarked, so the navigation data may ask for it again later.
    void ignoredWithoutMsfs2024_data()
    {
        QTest::addColumn<int>("simType");
        QTest::addColumn<int>("versionMajor");
        QTest::newRow("no simulator") << int(NoSim) << 12;
        QTest::newRow("MSFS 2020") << int(MSFS2020) << 11;
    }
    void ignoredWithoutMsfs2024()
    {
        QFETCH(int, simType);
        QFETCH(int, versionMajor);
        World world;
        world.fake.setAutoOpenMessage("KittyHawk", quint32(versionMajor));
        QVERIFY(world.navData.loadFromDatabase(world.db));
        if (simType != NoSim) {
            world.manager->connectTo(SimType(simType));
            QTRY_VERIFY_WITH_TIMEOUT(world.manager->isConnected(), 2000);
        }
        world.queue->request(QStringLiteral("ENGM"));
        QVERIFY(world.idle());
        QVERIFY(world.asked().isEmpty());
        QSignalSpy needed(&world.navData, &NavDataProvider::airportDiagramNeeded);
        QVERIFY(!world.navData.loadAirportDiagram(QStringLiteral("ENGM")));
        QCOMPARE(needed.count(), 1);
    }

    // While someone else holds the connection, requests wait; a step that finds it lent puts its
    // airport back at the front; the queue goes on when the connection is handed back.
    void waitsWhileTheConnectionIsLent_data()
    {
        QTest::addColumn<bool>("lentBeforeRequests");
        QTest::newRow("lent before the requests") << true;
        QTest::newRow("lent before the first step runs") << false;
    }
    void waitsWhileTheConnectionIsLent()
    {
        QFETCH(bool, lentBeforeRequests);
        World world;
        QVERIFY(world.start());
        QSignalSpy served(world.queue.get(), &AirportDiagramQueue::diagramServed);

        std::unique_ptr<SimConnectLease> lease;
        if (lentBeforeRequests)
            lease = world.manager->leaseSimConnect();
        world.queue->request(QStringLiteral("ENGM"));
        world.queue->request(QStringLiteral("ENBR"));
        if (!lentBeforeRequests) {
            QVERIFY(world.queue->isBusy());
            lease = world.manager->leaseSimConnect();
        }
        QVERIFY(lease);
        QCoreApplication::processEvents();
        QCOMPARE(world.queue->pending(), (QStringList{"ENGM", "ENBR"}));
        QVERIFY(!world.queue->isBusy());
        QVERIFY(world.asked().isEmpty());
        QVERIFY(lease->connection());

        lease.reset();
        QTRY_COMPARE_WITH_TIMEOUT(served.count(), 2, 3000);
        QCOMPARE(world.asked(), (QStringList{"ENGM", "ENBR"}));
        QTRY_VERIFY_WITH_TIMEOUT(world.idle(), 3000);
        QVERIFY(world.navData.loadAirportDiagram(QStringLiteral("ENGM")));
    }

    // A request step holds the back-end it was scheduled for; when that is no longer the current,
    // connected MSFS 2024 back-end, the whole queue is dropped without asking any simulator, and
    // its airports keep their requested marks.
    void backendChangeDropsTheQueue_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("back-end replaced") << Change::Replaced;
        QTest::newRow("back-end disconnected") << Change::Disconnected;
        QTest::newRow("MSFS 2020 connected instead") << Change::NowMsfs2020;
    }
    void backendChangeDropsTheQueue()
    {
        QFETCH(Change, change);
        World world;
        QVERIFY(world.start());
        QSignalSpy served(world.queue.get(), &AirportDiagramQueue::diagramServed);

        world.queue->request(QStringLiteral("ENGM"));
        world.queue->request(QStringLiteral("ENBR"));
        QVERIFY(world.queue->isBusy());
        switch (change) {
        case Change::Replaced:
            world.manager->connectTo(MSFS2024);
            break;
        case Change::Disconnected:
            world.manager->disconnect();
            break;
        case Change::NowMsfs2020:
            world.fake.setAutoOpenMessage("KittyHawk", 11);
            world.manager->connectTo(MSFS2020);
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(world.idle(), 3000);
        QVERIFY(world.asked().isEmpty());
        QCOMPARE(served.count(), 0);
        QSignalSpy needed(&world.navData, &NavDataProvider::airportDiagramNeeded);
        QVERIFY(!world.navData.loadAirportDiagram(QStringLiteral("ENGM")));
        QVERIFY(!world.navData.loadAirportDiagram(QStringLiteral("ENBR")));
        QCOMPARE(needed.count(), 0);
    }

    // A queue waiting for a lent connection is dropped when its back-end goes meanwhile.
    void backendLostWhileWaiting()
    {
        World world;
        QVERIFY(world.start());
        std::unique_ptr<SimConnectLease> lease = world.manager->leaseSimConnect();
        QVERIFY(lease);
        world.queue->request(QStringLiteral("ENGM"));
        QCOMPARE(world.queue->pending(), QStringList{"ENGM"});
        world.manager->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(world.idle(), 3000);
        QVERIFY(!lease->connection());
        lease.reset();
        QCoreApplication::processEvents();
        QVERIFY(world.idle());
        QVERIFY(world.asked().isEmpty());
    }

    // Navigation data without a database (online, or none loaded) drops the queue at its next step,
    // also under a step already scheduled for the old database, without asking the simulator.
    void noDatabaseDropsTheQueue_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("stepScheduled");
        QTest::newRow("online, queue waiting") << true << false;
        QTest::newRow("online, step scheduled") << true << true;
        QTest::newRow("database closed, queue waiting") << false << false;
        QTest::newRow("database closed, step scheduled") << false << true;
    }
    void noDatabaseDropsTheQueue()
    {
        QFETCH(bool, online);
        QFETCH(bool, stepScheduled);
        World world;
        QVERIFY(world.start());
        std::unique_ptr<SimConnectLease> lease;
        if (!stepScheduled)
            lease = world.manager->leaseSimConnect();
        world.queue->request(QStringLiteral("ENGM"));
        world.queue->request(QStringLiteral("ENBR"));
        QCOMPARE(world.queue->isBusy(), stepScheduled);
        if (online)
            world.navData.initializeOnline(QStringLiteral("http://127.0.0.1:9"), world.env.appPath("cache"), QString());
        else
            world.navData.setDbPath(QString());
        lease.reset();
        QTRY_VERIFY_WITH_TIMEOUT(world.idle(), 3000);
        QVERIFY(world.asked().isEmpty());
        QCOMPARE(world.edges(QStringLiteral("ENGM")), 0);
    }
};

QTEST_GUILESS_MAIN(tst_AirportDiagramQueue)
#include "tst_airportdiagramqueue.moc"
