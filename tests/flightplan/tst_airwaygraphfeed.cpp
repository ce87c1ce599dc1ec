// The route finder's graph follows the navigation data by itself: every load, switch or answer
// that replaces the data hands the new airway segments on, an empty list included.
#include "flightplan/airwaygraphfeed.h"
#include "flightplan/airwaypathfinder.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdatasession.h"
#include "support/navfixturedb.h"
#include "support/testenv.h"

#include <QTest>

namespace {

// One airport and, when asked, the airway A1 over AAA, BBB and CCC.
QString database(const QString& path, bool withAirways)
{
    QStringList rows{"INSERT INTO airports (icao, lat, lon) VALUES ('ZSSS', 31.2, 121.3)"};
    if (withAirways)
        rows << NavFixtureDb::airwayA1Rows();
    return NavFixtureDb::create(path, rows);
}

QStringList legs(const AirwayPathfinder& pathfinder)
{
    QStringList result;
    for (const AirwayPathfinder::AirwaySegment& s : pathfinder.segments())
        result << QStringLiteral("%1 %2,%3 %4 %5,%6 %7")
                      .arg(s.fromIdent)
                      .arg(s.fromLat)
                      .arg(s.fromLon)
                      .arg(s.toIdent)
                      .arg(s.toLat)
                      .arg(s.toLon)
                      .arg(s.airway);
    return result;
}

const QStringList withAirways{"AAA 31.5,121 BBB 34,119 A1", "BBB 34,119 CCC 37,118 A1"};

} // namespace

class tst_AirwayGraphFeed : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Whatever replaces the data, the graph describes the new data and never the airways left behind.
    void followsTheSession_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("database without airways") << "plain" << QStringList();
        QTest::newRow("switch to offline without a database") << "offline" << QStringList();
        QTest::newRow("same database again") << "same" << withAirways;
    }
    void followsTheSession()
    {
        QFETCH(QString, next);
        QFETCH(QStringList, after);
        TestEnv env(true);
        NavDataProvider nav;
        NavDataSession session(&nav);
        AirwayPathfinder pathfinder;
        AirwayGraphFeed feed(&session, &pathfinder);
        const QString airways = database(env.appPath(QStringLiteral("airways.db")), true);
        session.loadDatabase(airways);
        QTRY_VERIFY_WITH_TIMEOUT(!session.isLoading(), 5000);
        QCOMPARE(legs(pathfinder), withAirways);
        QCOMPARE(pathfinder.nodeCount(), 3);

        if (next == QLatin1String("plain"))
            session.loadDatabase(database(env.appPath(QStringLiteral("plain.db")), false));
        else if (next == QLatin1String("offline"))
            session.switchFetchMode(FetchOffline, NavDataXPlane12, env.appPath(QStringLiteral("missing.db")));
        else
            session.loadDatabase(airways);
        QTRY_VERIFY_WITH_TIMEOUT(!session.isLoading(), 5000);
        QCOMPARE(legs(pathfinder), after);
        QCOMPARE(pathfinder.isEmpty(), after.isEmpty());
    }

    // Data that changes without the session (every online answer, a load made outside it)
    // announces itself through the facade, and the graph follows that too.
    void followsTheFacade()
    {
        TestEnv env(true);
        NavDataProvider nav;
        NavDataSession session(&nav);
        AirwayPathfinder pathfinder;
        AirwayGraphFeed feed(&session, &pathfinder);
        nav.loadFromDatabase(database(env.appPath(QStringLiteral("airways.db")), true));
        QCOMPARE(legs(pathfinder), withAirways);
    }

    // Either end may go first.
    void borrowedObjectsMayGo()
    {
        NavDataProvider nav;
        auto* session = new NavDataSession(&nav);
        auto* pathfinder = new AirwayPathfinder;
        AirwayGraphFeed feed(session, pathfinder);
        delete pathfinder;
        feed.rebuild();
        delete session;
        emit nav.dataChanged();
    }
};

QTEST_MAIN(tst_AirwayGraphFeed)
#include "tst_airwaygraphfeed.moc"
