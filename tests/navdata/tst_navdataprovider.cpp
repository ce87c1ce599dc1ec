/*
 * Tests the navigation data facade in its offline role: it starts with an empty offline provider,
 * forwards queries and loads to it, relays its signals and swaps it for a fresh one. The later
 * tests are about threads. They lock a database file so that a load on a pool thread stalls, then
 * switch, query or destroy the facade meanwhile, and release the lock to see where the data end
 * up. Those tests first wait until the load has begun, since acting earlier would miss the case
 * they are meant to catch.
 */
#include "navdata/navdataprovider.h"
#include "navdata/offlinenavdataprovider.h"
#include "support/navfixturedb.h"
#include "support/sqlitefilelock.h"

#include <QAtomicInt>
#include <QFuture>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

namespace {

QStringList icaos(const QList<AirportRecord>& records)
{
    QStringList result;
    for (const AirportRecord& r : records)
        result << r.icao;
    return result;
}

// Counts the providers the facade owns as direct children, so a retired one still waiting for its
// load is included beside the active one.
int offlineProviders(const NavDataProvider& nav)
{
    return nav.findChildren<OfflineNavDataProvider*>(QString(), Qt::FindDirectChildrenOnly).size();
}

} // namespace

class tst_NavDataProvider : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files (nav0.db, nav1.db and so on), so that two databases made within one run
    // never share a path.
    int m_files = 0;

    // Creates a database with a single airport at latitude 1, longitude 1, inside the 0 to 2
    // degree box that the bounds queries below use.
    QString database(const QString& icao)
    {
        return NavFixtureDb::create(m_dir.filePath(QStringLiteral("nav%1.db").arg(m_files++)),
                                    {QStringLiteral("INSERT INTO airports (icao, lat, lon) VALUES ('%1',1,1)").arg(icao)});
    }

private Q_SLOTS:
    void initTestCase() { SqliteFileLock::watchLoads(); }
    // The flag is static and thus shared by the tests; clearing it before each one keeps an
    // earlier load from satisfying a later wait.
    void init() { SqliteFileLock::resetLoadStarted(); }

    void startsOfflineAndEmpty()
    {
        NavDataProvider nav;
        QVERIFY(nav.isOffline());
        QVERIFY(dynamic_cast<OfflineNavDataProvider*>(nav.activeProvider()));
        QVERIFY(nav.airports().isEmpty());
        // An offline provider without any data still counts as connected.
        QCOMPARE(nav.status(), INavDataProvider::Connected);
        QCOMPARE(nav.statusMessage(), QStringLiteral("离线数据库"));
        QVERIFY(nav.dbPath().isEmpty());
        QCOMPARE(nav.cycleInfo().cycleMajor, 0);
    }

    void forwardsToTheOfflineProvider()
    {
        NavDataProvider nav;
        const QString path = database(QStringLiteral("ZSPD"));
        QVERIFY(nav.loadFromDatabase(path));
        QCOMPARE(nav.dbPath(), path);
        QCOMPARE(icaos(nav.airports()), QStringList({"ZSPD"}));
        QCOMPARE(nav.airportsInBoundsFast(0, 0, 2, 2).size(), 1);
        // Changes only the path that is reported; the airports already loaded stay in place.
        nav.setDbPath(QStringLiteral("/elsewhere.db"));
        QCOMPARE(nav.dbPath(), QStringLiteral("/elsewhere.db"));
        QCOMPARE(icaos(nav.airports()), QStringList({"ZSPD"}));

        // A fresh offline provider starts empty.
        nav.initializeOffline();
        QVERIFY(nav.airports().isEmpty());
        QVERIFY(nav.dbPath().isEmpty());
        // With no load running, the replaced provider is gone at once and only the new one
        // remains.
        QCOMPARE(offlineProviders(nav), 1);
    }

    void relaysDiagramSignalsOfTheActiveProviderOnly()
    {
        NavDataProvider nav;
        QSignalSpy needed(&nav, &NavDataProvider::airportDiagramNeeded);
        auto* first = dynamic_cast<OfflineNavDataProvider*>(nav.activeProvider());
        QPointer<OfflineNavDataProvider> firstGuard(first);
        // The signal is emitted by hand on the provider, which tests the relay alone without
        // having to ask for a diagram.
        Q_EMIT first->airportDiagramNeeded(QStringLiteral("ZSPD"));
        QCOMPARE(needed.size(), 1);
        QCOMPARE(needed.first().first().toString(), QStringLiteral("ZSPD"));
        nav.initializeOffline();
        QVERIFY(firstGuard.isNull()); // no load ran on it: deleted at once
        // The active provider must be fetched again, because the switch has deleted the first one.
        // The spy watches the facade and so keeps counting across the switch.
        auto* second = dynamic_cast<OfflineNavDataProvider*>(nav.activeProvider());
        Q_EMIT second->airportDiagramNeeded(QStringLiteral("ZBAA"));
        QCOMPARE(needed.size(), 2);
    }

    void sampleData()
    {
        NavDataProvider nav;
        nav.loadSampleData();
        QCOMPARE(nav.airports().size(), 21);
        QCOMPARE(nav.airports().first().icao, QStringLiteral("EGLL"));
        QCOMPARE(nav.airports().last().icao, QStringLiteral("ZUUU"));
        const AirportRecord pg = nav.airport(QStringLiteral("ZSPG"));
        const AirportRecord pd = nav.airport(QStringLiteral("ZSPD"));
        // ZSPG and ZSPD are two entries with the same name and position, and both are part of the
        // 21.
        QCOMPARE(pg.name, pd.name);
        QCOMPARE(pg.lat, pd.lat);
        QCOMPARE(pg.lon, pd.lon);
        QVERIFY(pd.hasTower);
        QCOMPARE(pd.runwayCount, 2);
        QVERIFY(pd.isHardSurface);
        QCOMPARE(nav.airport(QStringLiteral("KLAX")).lon, -118.408);
        QCOMPARE(nav.airport(QStringLiteral("ZUUU")).elevation, 496);

        // Each runway is stored as two records, one per end, that name each other as reciprocal.
        // Three runways give six records: 16L pairs with 34R, 16R with 34L and 17L with 35R.
        const QList<RunwayRecord> zspd = nav.runways(QStringLiteral("ZSPD"));
        QStringList ends, recips;
        for (const RunwayRecord& r : zspd) {
            ends << r.ident;
            recips << r.reciprocalIdent;
        }
        QCOMPARE(ends, QStringList({"16L", "34R", "16R", "34L", "17L", "35R"}));
        QCOMPARE(recips, QStringList({"34R", "16L", "34L", "16R", "35R", "17L"}));
        QCOMPARE(zspd.first().surface, QStringLiteral("ASPH"));
        QCOMPARE(zspd.first().width, 0);
        QCOMPARE(zspd.first().ilsWidth, 5.0);
        QVERIFY(nav.runways(QStringLiteral("RJTT")).isEmpty());
        int runwayEnds = 0;
        for (const AirportRecord& a : nav.airports())
            runwayEnds += nav.runways(a.icao).size();
        // Counts runway ends over the whole sample set, the six of ZSPD among them.
        QCOMPARE(runwayEnds, 30);

        QCOMPARE(nav.navaids().size(), 6);
        const NavaidRecord pek = nav.findNavaid(QStringLiteral("PEK"), QStringLiteral("ZBAA"));
        QCOMPARE(pek.magVar, -5.5);
        QVERIFY(pek.hasDme);
        QCOMPARE(pek.freq, 114.5);
        QCOMPARE(nav.findNavaid(QStringLiteral("SH"), QStringLiteral("ZSPD")).freq, 355.0);
        QStringList zspdAids;
        // Neither SHA nor SH contains the search text, so the match must come from another field
        // than the ident.
        for (const NavaidRecord& n : nav.searchNavaids(QStringLiteral("ZSPD")))
            zspdAids << n.ident;
        QCOMPARE(zspdAids, QStringList({"SHA", "SH"}));

        QStringList wpts;
        for (const WaypointRecord& w : nav.waypoints()) {
            wpts << w.ident;
            QCOMPARE(w.type, QStringLiteral("WPT"));
        }
        QCOMPARE(wpts, QStringList({"KUBAT", "DUMET", "BEKOL", "ODULO", "ELATO"}));

        const QList<AirwaySegment> awys = nav.airways();
        QCOMPARE(awys.size(), 5);
        QCOMPARE(awys.at(3).name, QStringLiteral("J35"));
        QCOMPARE(awys.at(3).minAltitude, 18000);
        QCOMPARE(awys.at(3).maxAltitude, 35000);
        QCOMPARE(awys.at(3).direction, QStringLiteral("BOTH"));
        // The sample segments carry no end point names and no distance, so these fields keep their
        // empty values.
        QVERIFY(awys.at(3).fromIdent.isEmpty());
        QCOMPARE(awys.at(3).distance, 0.0);

        const QList<AirspaceRecord> spaces = nav.airspaces();
        QCOMPARE(spaces.size(), 2);
        QCOMPARE(spaces.at(0).name, QStringLiteral("Shanghai TMA"));
        // Boundary points hold latitude in x and longitude in y.
        QCOMPARE(spaces.at(0).boundary.first(), QPointF(31.5, 121.0));
        QCOMPARE(spaces.at(1).type, QStringLiteral("RESTRICTED"));
        QCOMPARE(spaces.at(1).topAlt, 10000);

        const INavDataProvider::CycleInfo c = nav.cycleInfo();
        QCOMPARE(c.cycleMajor, 0);
        QCOMPARE(c.cycleMinor, 0);
        QVERIFY(c.provider.isEmpty());
        // The grid index is rebuilt with the sample set.
        QCOMPARE(nav.waypointsInBoundsFast(30, 120, 32, 123).size(), 5);
    }

    void sampleDataAddsToWhatIsHeld()
    {
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(database(QStringLiteral("AAAA"))));
        nav.loadSampleData();
        // The one airport from the file plus the 21 samples; the path of the loaded file is kept
        // too.
        QCOMPARE(nav.airports().size(), 22);
        QCOMPARE(nav.dbPath().isEmpty(), false);
    }

    // The start-up load runs on a pool thread; a switch meanwhile must neither delete the provider
    // under the load nor let the old load's data reach the new provider.
    void switchWhileStartupLoadRuns()
    {
        const QString slow = database(QStringLiteral("OLDX"));
        const QString other = database(QStringLiteral("NEWX"));
        // Taken before the load starts, so that the load is sure to stall on this file.
        SqliteFileLock lock(slow);
        QVERIFY(lock.locked());

        NavDataProvider nav;
        // The lambda refers to nav on this stack, so the load has to finish before the test
        // returns.
        QFuture<bool> load = QtConcurrent::run(QThreadPool::globalInstance(), [&nav, slow] {
            return nav.loadFromDatabase(slow);
        });
        QTRY_VERIFY_WITH_TIMEOUT(SqliteFileLock::loadStarted(), 3000);

        nav.initializeOffline();
        QCOMPARE(offlineProviders(nav), 2); // the loading one is kept until its load ends
        // This load goes to the new provider and reads a file that is not locked, so it completes
        // on the calling thread while the old one still hangs.
        QVERIFY(nav.loadFromDatabase(other));
        QCOMPARE(icaos(nav.airports()), QStringList({"NEWX"}));

        lock.release();
        load.waitForFinished();
        // The stalled load still succeeds, but for the retired provider; its airport must not show
        // up below.
        QVERIFY(load.result());
        // Polling runs the event loop, which gives the facade the chance to delete the retired
        // provider once its load is done.
        QTRY_COMPARE_WITH_TIMEOUT(offlineProviders(nav), 1, 2000);
        QCOMPARE(icaos(nav.airports()), QStringList({"NEWX"}));
    }

    // A load that cannot get on (its file is locked) holds up no reader: queries on other threads
    // answer from the data held before until the new data are there whole.
    void queriesAnswerWhileALoadRuns()
    {
        const QString old = database(QStringLiteral("OLDX"));
        const QString slow = database(QStringLiteral("NEWX"));
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(old));
        SqliteFileLock lock(slow);
        QVERIFY(lock.locked());
        QFuture<bool> load = QtConcurrent::run(QThreadPool::globalInstance(), [&nav, slow] {
            return nav.loadFromDatabase(slow);
        });
        QTRY_VERIFY_WITH_TIMEOUT(SqliteFileLock::loadStarted(), 3000);

        QFuture<QStringList> query = QtConcurrent::run([&nav] { return icaos(nav.airportsInBounds(0, 0, 2, 2)); });
        // The outcome is stored instead of checked right here. A failing QVERIFY returns from the
        // test, and nav would then be destroyed with the lock still held and both tasks possibly
        // running.
        const bool answered = QTest::qWaitFor([&query] { return query.isFinished(); }, 2000);
        // Read before the lock is released: the path, like the airports, has to change only when
        // the load completes.
        const QString pathMeanwhile = nav.dbPath();
        lock.release();
        load.waitForFinished();
        query.waitForFinished();
        QVERIFY(answered);
        QCOMPARE(query.result(), QStringList({"OLDX"}));
        QCOMPARE(pathMeanwhile, old);
        QVERIFY(load.result());
        QCOMPARE(icaos(nav.airportsInBounds(0, 0, 2, 2)), QStringList({"NEWX"}));
        QCOMPARE(nav.dbPath(), slow);
    }

    void destroyWhileLoadRuns()
    {
        const QString slow = database(QStringLiteral("OLDX"));
        // The lock lives on a thread of its own: it lets go shortly after the load has started,
        // while the GUI thread sits in the facade's destructor.
        QAtomicInt locked(0);
        QAtomicInt released(0);
        QThread* holder = QThread::create([&locked, &released, slow] {
            SqliteFileLock lock(slow);
            locked.storeRelease(lock.locked() ? 1 : -1);
            while (!SqliteFileLock::loadStarted())
                QThread::msleep(5);
            // Gives the main thread time to make the switch and enter the destructor before the
            // lock goes.
            QThread::msleep(100);
            // Set before the lock is released. The load cannot finish without that release, so a
            // destructor that waits for the load always returns with this flag at 1.
            released.storeRelease(1);
            lock.release();
        });
        holder->start();
        QTRY_VERIFY_WITH_TIMEOUT(locked.loadAcquire() != 0, 3000);
        const bool gotLock = locked.loadAcquire() == 1;

        // On the heap, so that the test chooses the moment of destruction.
        auto* nav = new NavDataProvider;
        QFuture<bool> load = QtConcurrent::run(QThreadPool::globalInstance(), [nav, slow] {
            return nav->loadFromDatabase(slow);
        });
        QTRY_VERIFY_WITH_TIMEOUT(SqliteFileLock::loadStarted(), 3000);
        nav->initializeOffline(); // the loading provider is retired; the facade still owes its deletion
        delete nav;               // returns only after the load, which needs the lock released
        // Must be read straight after the delete; any later and the holder could have set the flag
        // even if the destructor had not waited.
        const bool waited = released.loadAcquire() == 1;
        load.waitForFinished();
        // A QThread must not be deleted while it still runs. The checks come after this clean-up
        // because a failing one would return and skip it.
        holder->wait();
        delete holder;
        QVERIFY(gotLock);
        QVERIFY(waited);
        QVERIFY(load.result());
    }
};

QTEST_GUILESS_MAIN(tst_NavDataProvider)
#include "tst_navdataprovider.moc"
