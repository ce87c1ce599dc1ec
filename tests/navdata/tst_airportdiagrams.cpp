#include "navdata/navdataprovider.h"
#include "navdata/offlinenavdataprovider.h"
#include "support/navfixturedb.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList nodeRows(const QString& icao, int count)
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("INSERT INTO taxiway_nodes (airport_icao, node_id, lat, lon, node_type, node_name) "
                               "VALUES ('%1', %2, %2, %2, 3, 'N%2')").arg(icao).arg(i);
    return rows;
}

QStringList edgeRows(const QString& icao, int count)
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, direction, "
                               "restriction, taxiway_name) VALUES ('%1', %2, %3, 'both', '', 'A')")
                    .arg(icao).arg(i).arg(i + 1);
    return rows;
}

QString parkingRow(const QString& icao, const QString& name)
{
    return QStringLiteral("INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) "
                          "VALUES ('%1', '%2', 'GATE', 1, 2, 90)").arg(icao, name);
}

} // namespace

class tst_AirportDiagrams : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_files = 0;

    // A loaded provider over a fresh database with the given rows.
    QString database(const QStringList& rows)
    {
        return NavFixtureDb::create(m_dir.filePath(QStringLiteral("diag%1.db").arg(m_files++)),
                                    QStringList{"INSERT INTO airports (icao, lat, lon) VALUES ('ZSPD',1,1)"} + rows);
    }

private Q_SLOTS:
    void completeDiagramIsReadOnce()
    {
        const QString path = database(nodeRows("ZSPD", 40) + edgeRows("ZSPD", 45) + QStringList{parkingRow("ZSPD", "A1")});
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(path));
        QCOMPARE(nav.parkings("ZSPD").size(), 1);
        QVERIFY(!nav.hasAirportDiagram("ZSPD"));
        QSignalSpy needed(&nav, &NavDataProvider::airportDiagramNeeded);
        QTest::ignoreMessage(QtInfoMsg, "loadAirportDiagram: \"ZSPD\" from DB");
        QVERIFY(nav.loadAirportDiagram("ZSPD"));
        QVERIFY(nav.hasAirportDiagram("ZSPD"));
        QCOMPARE(nav.taxiwayNodes("ZSPD").size(), 40);
        QCOMPARE(nav.taxiwayNodes("ZSPD").value(7).nodeType, QStringLiteral("3")); // an integer type as text
        QCOMPARE(nav.taxiwayEdges("ZSPD").size(), 45);
        QCOMPARE(nav.parkings("ZSPD").size(), 1); // not twice
        QCOMPARE(nav.parkings("ZSPD").first().heading, 90.0);
        // Later calls answer from memory, even with the file gone.
        QVERIFY(QFile::remove(path));
        QVERIFY(nav.loadAirportDiagram("ZSPD"));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("taxi_ondemand")));
        QCOMPARE(needed.size(), 0);
        QVERIFY(nav.taxiwayNodes("ZSSS").isEmpty());
        QVERIFY(nav.taxiwayEdges("ZSSS").isEmpty());
    }

    // Nodes without a path: not a diagram; the nodes go, the parkings stay, the airport is announced.
    void incompleteDiagramKeepsParkings()
    {
        const QString path = database(nodeRows("ZSPD", 5) + QStringList{parkingRow("ZSPD", "A1"), parkingRow("ZSPD", "A2")});
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        QSignalSpy needed(&p, &OfflineNavDataProvider::airportDiagramNeeded);
        QTest::ignoreMessage(QtInfoMsg, "loadAirportDiagram: \"ZSPD\" incomplete (no edges), will re-request");
        QVERIFY(!p.loadAirportDiagram("ZSPD"));
        QCOMPARE(needed.size(), 1);
        QCOMPARE(needed.first().first().toString(), QStringLiteral("ZSPD"));
        QVERIFY(p.taxiwayNodes("ZSPD").isEmpty());
        QVERIFY(p.taxiwayEdges("ZSPD").isEmpty());
        QCOMPARE(p.parkings("ZSPD").size(), 2);
        QVERIFY(!p.hasAirportDiagram("ZSPD"));
        // Nobody marked it: the same database is neither read nor asked again.
        QVERIFY(!p.loadAirportDiagram("ZSPD"));
        QCOMPARE(needed.size(), 1);
    }

    // An airport the database holds no diagram for is read and announced once, however often the
    // map asks and whether or not anybody marks it; once the database changes it is read again.
    void missReadOncePerDatabase_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("same database") << "" << false;
        QTest::newRow("database loaded again") << "load" << true;
        QTest::newRow("another database path") << "path" << true;
        QTest::newRow("airport injected") << "inject" << true;
    }
    void missReadOncePerDatabase()
    {
        QFETCH(QString, change);
        QFETCH(bool, readAgain);
        const QString path = database({});
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        QSignalSpy needed(&p, &OfflineNavDataProvider::airportDiagramNeeded);
        QVERIFY(!p.loadAirportDiagram("ZSPD"));
        QCOMPARE(needed.size(), 1);
        // The rows arrive behind the provider's back: the airport is not read for them.
        QVERIFY(NavFixtureDb::exec(path, nodeRows("ZSPD", 2) + edgeRows("ZSPD", 1)));
        for (int repaint = 0; repaint < 3; ++repaint)
            QVERIFY(!p.loadAirportDiagram("ZSPD"));
        QCOMPARE(needed.size(), 1);
        QVERIFY(!p.loadAirportDiagram("ZBAA")); // another airport is asked on its own
        QCOMPARE(needed.size(), 2);

        if (change == QLatin1String("load")) {
            QVERIFY(p.loadFromDatabase(path));
        } else if (change == QLatin1String("path")) {
            const QString copy = m_dir.filePath(QStringLiteral("copy%1.db").arg(m_files++));
            QVERIFY(QFile::copy(path, copy));
            p.setDbPath(copy);
        } else if (change == QLatin1String("inject")) {
            p.injectAirportDiagram("ZSPD");
        }
        if (readAgain)
            QTest::ignoreMessage(QtInfoMsg, "loadAirportDiagram: \"ZSPD\" from DB");
        QCOMPARE(p.loadAirportDiagram("ZSPD"), readAgain);
        QCOMPARE(p.hasAirportDiagram("ZSPD"), readAgain);
        QCOMPARE(needed.size(), 2);
    }

    void marks()
    {
        const QString path = database({});
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        QSignalSpy needed(&p, &OfflineNavDataProvider::airportDiagramNeeded);
        p.markAirportDiagramRequested("ZSPD");
        // Requested: nothing is read, even once the rows are there.
        QVERIFY(NavFixtureDb::exec(path, nodeRows("ZSPD", 2) + edgeRows("ZSPD", 1)));
        QVERIFY(!p.loadAirportDiagram("ZSPD"));
        QVERIFY(p.taxiwayNodes("ZSPD").isEmpty());
        p.injectAirportDiagram("ZSPD");
        QVERIFY(p.loadAirportDiagram("ZSPD"));
        QCOMPARE(needed.size(), 0);

        // Known empty after requested: false at once, no signal; the case of the ident counts.
        p.markAirportDiagramRequested("ZBAA");
        p.markAirportDiagramEmpty("ZBAA");
        QVERIFY(!p.loadAirportDiagram("ZBAA"));
        QVERIFY(!p.hasAirportDiagram("ZBAA"));
        QCOMPARE(needed.size(), 0);
        QVERIFY(!p.loadAirportDiagram("zbaa"));
        QCOMPARE(needed.size(), 1);
        // Requested again from empty: still false without a signal; injected: asked again.
        p.markAirportDiagramRequested("ZBAA");
        QVERIFY(!p.loadAirportDiagram("ZBAA"));
        QCOMPARE(needed.size(), 1);
        p.injectAirportDiagram("ZBAA");
        QVERIFY(!p.loadAirportDiagram("ZBAA"));
        QCOMPARE(needed.size(), 2);
    }

    void withoutUsableDatabase()
    {
        OfflineNavDataProvider p;
        QSignalSpy needed(&p, &OfflineNavDataProvider::airportDiagramNeeded);
        QVERIFY(!p.loadAirportDiagram("ZSPD")); // no path
        QTemporaryDir tmp;
        const QString notADirectory = tmp.filePath("file");
        QFile f(notADirectory);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        p.setDbPath(notADirectory + QStringLiteral("/nav.db"));
        QVERIFY(!p.loadAirportDiagram("ZSPD"));
        QVERIFY(!p.loadTaxiwayData("ZSPD"));
        QCOMPARE(needed.size(), 0);
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("taxi_ondemand")));
    }

    void loadTaxiwayData()
    {
        const QString path = database(nodeRows("ZSPD", 3));
        OfflineNavDataProvider p;
        QVERIFY(p.loadFromDatabase(path));
        QSignalSpy needed(&p, &OfflineNavDataProvider::airportDiagramNeeded);
        QVERIFY(p.loadTaxiwayData("ZSPD"));
        QCOMPARE(p.taxiwayNodes("ZSPD").size(), 3);
        QVERIFY(p.loadTaxiwayData("ZSPD")); // entry present
        // No rows: false, and known empty from now on.
        QVERIFY(!p.loadTaxiwayData("ZBAA"));
        QVERIFY(NavFixtureDb::exec(path, nodeRows("ZBAA", 2) + edgeRows("ZBAA", 2)));
        QVERIFY(!p.loadTaxiwayData("ZBAA"));
        QVERIFY(!p.loadAirportDiagram("ZBAA"));
        QCOMPARE(needed.size(), 0);
        p.injectAirportDiagram("ZBAA");
        QVERIFY(p.loadAirportDiagram("ZBAA"));
        for (const QString& name : QSqlDatabase::connectionNames())
            QVERIFY2(!name.startsWith(QLatin1String("taxiway_")), qPrintable(name));
    }

    // The whole road with the caller of the diagram requests: it marks each announced airport,
    // serves it by writing what the simulator gave, then injects it when a taxi path was written
    // or marks it empty otherwise. Every repaint asks for every airport.
    void callerAsksOncePerAirport()
    {
        const QString path = database({parkingRow("LFPG", "P1")});
        NavDataProvider nav;
        QVERIFY(nav.loadFromDatabase(path));
        QStringList queue;
        connect(&nav, &NavDataProvider::airportDiagramNeeded, &nav, [&](const QString& icao) {
            nav.markAirportDiagramRequested(icao);
            queue << icao;
        }, Qt::QueuedConnection);
        // What the simulator gives: a full layout, parkings without a path, nothing.
        const QMap<QString, QStringList> fetched{
            {"ZSPD", nodeRows("ZSPD", 4) + edgeRows("ZSPD", 3)},
            {"LFPG", nodeRows("LFPG", 2) + QStringList{parkingRow("LFPG", "P2")}},
            {"KSEA", {}}};
        const QStringList airports{"ZSPD", "LFPG", "KSEA"};
        QStringList served;
        for (int repaint = 0; repaint < 6; ++repaint) {
            for (const QString& icao : airports) {
                if (!nav.hasAirportDiagram(icao))
                    nav.loadAirportDiagram(icao);
            }
            QCoreApplication::processEvents();
            while (!queue.isEmpty()) {
                const QString icao = queue.takeFirst();
                served << icao;
                QVERIFY(NavFixtureDb::exec(path, fetched.value(icao)));
                const bool wrotePath = fetched.value(icao).join(' ').contains(QLatin1String("taxiway_edges"));
                QVERIFY(!nav.loadAirportDiagram(icao)); // still marked requested
                if (wrotePath)
                    nav.injectAirportDiagram(icao);
                else
                    nav.markAirportDiagramEmpty(icao);
            }
        }
        QCOMPARE(served, airports);
        QVERIFY(nav.hasAirportDiagram("ZSPD"));
        QVERIFY(!nav.hasAirportDiagram("LFPG"));
        QVERIFY(!nav.hasAirportDiagram("KSEA"));
        QCOMPARE(nav.parkings("LFPG").size(), 1); // the loaded parking stays in memory
    }

    void onlineFacadeLeavesOfflineMarksAlone()
    {
        NavDataProvider nav;
        nav.initializeOnline(QStringLiteral("http://127.0.0.1:9"), QString(), QString());
        nav.markAirportDiagramRequested("ZSPD");
        nav.markAirportDiagramEmpty("ZSPD");
        nav.injectAirportDiagram("ZSPD");
        QVERIFY(!nav.loadTaxiwayData("ZSPD"));
        QVERIFY(!nav.hasAirportDiagram("ZSPD"));
    }
};

QTEST_GUILESS_MAIN(tst_AirportDiagrams)
#include "tst_airportdiagrams.moc"
