/*
 * Drives the taxi diagram import from a simulated SimConnect facility answer to the rows it leaves
 * in SQLite. The helpers build an airport from parkings, taxi points, paths and names, the fake
 * simulator serves it, and a new importer sends one request over an opened connection. The tests
 * then read taxiway_nodes, taxiway_edges and parkings back from the file. The airport and the kind
 * of answer must be set on the simulator before the request, because the request returns with the
 * rows already written or the failure already known.
 */
#include "navimport/msfs2024navimporter.h"

#include "core/applogger.h"
#include "navdbtestutil.h"
#include "platform/simconnectapi.h"
#include "support/fakesimconnect.h"
#include "support/testenv.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using navdbtest::count;
using navdbtest::rows;
using navdbtest::value;
using Sim = FakeFacilitySimulator;

namespace {

// The offsets are metres from the airport's reference point: biasX counts to the east and biasZ to
// the north. Type, name and suffix are codes that the importer turns into text, so the expected
// strings in the tests depend on them.
Sim::TaxiParking parking(qint32 type, qint32 name, quint32 number, qint32 suffix, float biasX,
                         float biasZ, float heading = 0)
{
    Sim::TaxiParking p;
    p.type = type;
    p.name = name;
    p.number = number;
    p.suffix = suffix;
    p.biasX = biasX;
    p.biasZ = biasZ;
    p.heading = heading;
    return p;
}

// The start and end values are indexes into the airport's taxi points, but for type 3 the end is
// an index into its parkings. nameIndex points into taxiNames and may lie outside it. A
// runwayNumber of 0 means the path carries no runway number.
Sim::TaxiPath path(qint32 type, qint32 start, qint32 end, qint32 nameIndex, qint32 runwayNumber = 0,
                   qint32 designator = 0)
{
    Sim::TaxiPath p;
    p.type = type;
    p.start = start;
    p.end = end;
    p.nameIndex = nameIndex;
    p.runwayNumber = runwayNumber;
    p.runwayDesignator = designator;
    return p;
}

// An airport at latitude 60 with 2 parkings, 10 taxi points, 12 paths and 3 taxiway names.
Sim::Airport taxiAirport()
{
    Sim::Airport airport;
    airport.ident = "ENXX";
    // Name code 9, number 12 and suffix 1 become "GATE 12A", and type 5 becomes "GATE". The second
    // parking has name code 0 and suffix 0, so its name is the bare number "5".
    airport.parkings = {parking(5, 9, 12, 1, 0, 500, 90), parking(0, 0, 5, 0, 500, 0)};
    for (int i = 0; i < 10; ++i) {
        Sim::TaxiPoint point;
        point.type = i % 3;
        point.biasX = float(i * 10);
        point.biasZ = float(-i * 10);
        airport.taxiPoints.append(point);
    }
    // The edges are written in this order, and writesDiagram picks them by position: edges[6] is
    // the seventh path here. A path inserted in the middle shifts the later checks, so new cases
    // belong at the end.
    airport.taxiPaths = {path(1, 0, 1, 0),     path(1, 1, 2, 1),  path(1, 2, 3, 2),
                         path(1, 3, 4, 0),     path(3, 4, 1, 0),  path(3, 5, 0, 1),
                         path(2, 6, 7, 0, 9, 2), path(2, 7, 8, 1, 27, 4), path(2, 8, 9, 2),
                         path(1, 9, 0, 5),     path(1, 0, 5, -1), path(4, 1, 6, 1)};
    // The blanks around B1 are there on purpose: the edge that uses index 1 must carry the trimmed
    // name.
    airport.taxiNames = {"A", " B1 ", "C"};
    return airport;
}

Msfs2024NavImporter::WaitLimits shortWaits()
{
    // One limit is set and the others keep their defaults. The scenario in which no answer arrives
    // can end only by the importer giving up its wait, so this value bounds how long that test
    // runs.
    Msfs2024NavImporter::WaitLimits limits;
    limits.taxiIdlePasses = 200;
    return limits;
}

} // namespace

class tst_Msfs2024Taxi : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Raised for each new file name, so that no test finds rows another one has written.
    int m_serial = 0;

    QString freshDb() { return m_dir.filePath(QStringLiteral("taxi%1.db").arg(++m_serial)); }

    static std::unique_ptr<platform::SimConnectConnection> open(FakeSimConnect& fake)
    {
        std::unique_ptr<platform::SimConnectConnection> connection;
        fake.open("Tolmar", 0, &connection);
        return connection;
    }

    static bool request(platform::SimConnectConnection* connection, const QString& db,
                        const QString& icao = QStringLiteral("ENXX"))
    {
        // The importer lives for one request. Whatever must last between two requests on a
        // connection, such as the knowledge that the taxi definition is registered, therefore
        // cannot be kept in the importer object.
        Msfs2024NavImporter importer;
        importer.setSimConnectHandle(connection);
        importer.setWaitLimits(shortWaits());
        return importer.requestAirportTaxi(icao, 60.0, 10.0, db);
    }

    // Rows of another airport and old rows of ENXX that a request must replace.
    QString dbWithOldRows()
    {
        const QString db = freshDb();
        // Node 77 is outside the ids 0 to 9 that the new diagram uses. Overwriting by primary key
        // would leave it in place, so its absence afterwards proves that the airport's old rows
        // were deleted.
        navdbtest::exec(db, {"CREATE TABLE taxiway_nodes (airport_icao TEXT, node_id INTEGER, lat REAL, lon REAL, "
                             "node_type INTEGER, node_name TEXT, PRIMARY KEY (airport_icao, node_id))",
                             "CREATE TABLE taxiway_edges (airport_icao TEXT, from_node_id INTEGER, to_node_id INTEGER, "
                             "direction TEXT, restriction TEXT, taxiway_name TEXT)",
                             "CREATE TABLE parkings (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, name TEXT, "
                             "type TEXT, lat REAL, lon REAL, heading REAL)",
                             "INSERT INTO taxiway_nodes VALUES ('ENXX', 77, 1, 1, 0, 'old'), ('ENGM', 1, 2, 2, 0, NULL)",
                             "INSERT INTO taxiway_edges VALUES ('ENXX', 77, 78, 'twoway', NULL, 'OLD'), "
                             "('ENGM', 1, 2, 'twoway', NULL, 'K')",
                             "INSERT INTO parkings (airport_icao, name) VALUES ('ENXX', 'OLD 1'), ('ENGM', 'GATE 1')"});
        return db;
    }

private Q_SLOTS:
    void writesDiagram()
    {
        FakeSimConnect fake;
        Sim sim(&fake);
        sim.airports = {taxiAirport()};
        auto connection = open(fake);
        const QString db = dbWithOldRows();

        QVERIFY(request(connection.get(), db));

        const auto requests = fake.callsOf("RequestFacilityData");
        QCOMPARE(requests.size(), 1);
        // 1008 is the definition id that definitionOncePerConnection sees in the
        // AddToFacilityDefinition calls. The two ids must agree, or the request would ask for a
        // definition that was not built.
        QCOMPARE(requests.first().args, (QVariantList{1008u, 100u, QByteArray("ENXX"), QByteArray()}));

        QCOMPARE(rows(db, "SELECT name, type, heading FROM parkings WHERE airport_icao='ENXX' ORDER BY id"),
                 (QList<QVariantList>{{"GATE 12A", "GATE", 90.0}, {"5", "RAMP", 0.0}}));
        // 500 m north, 500 m east of a reference point at latitude 60.
        const auto positions = rows(db, "SELECT lat, lon FROM parkings WHERE airport_icao='ENXX' ORDER BY id");
        QVERIFY(qAbs(positions[0][0].toDouble() - (60.0 + 500.0 / 111320.0)) < 1e-9);
        QVERIFY(qAbs(positions[0][1].toDouble() - 10.0) < 1e-9);
        QVERIFY(qAbs(positions[1][0].toDouble() - 60.0) < 1e-9);
        QVERIFY(qAbs(positions[1][1].toDouble() - (10.0 + 500.0 / (111320.0 * 0.5))) < 1e-6);

        // Taxi points keep their index as node id. Parkings become nodes too, at 100000 plus their
        // index, which keeps the two ranges apart at this airport.
        QCOMPARE(rows(db, "SELECT node_id FROM taxiway_nodes WHERE airport_icao='ENXX' ORDER BY node_id"),
                 (QList<QVariantList>{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {100000}, {100001}}));
        QCOMPARE(rows(db, "SELECT node_type, node_name FROM taxiway_nodes WHERE airport_icao='ENXX' AND node_id >= 100000 "
                          "ORDER BY node_id"),
                 (QList<QVariantList>{{5, "GATE 12A"}, {0, "5"}}));
        QVERIFY(value(db, "SELECT node_name FROM taxiway_nodes WHERE airport_icao='ENXX' AND node_id=3").isNull());

        const auto edges = rows(db, "SELECT from_node_id, to_node_id, direction, restriction, taxiway_name "
                                    "FROM taxiway_edges WHERE airport_icao='ENXX' ORDER BY rowid");
        QCOMPARE(edges.size(), 12);
        QCOMPARE(edges[0].mid(0, 3), (QVariantList{0, 1, "twoway"}));
        QVERIFY(edges[0][3].isNull());
        QCOMPARE(edges[0][4].toString(), QStringLiteral("A"));
        QCOMPARE(edges[1][4].toString(), QStringLiteral("B1"));
        // This is path(3, 4, 1, 0): the end 1 is a parking index and becomes 100000 + 1. Taken as
        // a taxi point it would give node 1, a wrong link that is still a valid node id.
        QCOMPARE(edges[4], (QVariantList{4, 100001, "twoway", "parking", "A"}));
        // Runway number 9 with designator 2 gives "9R". The runway name wins over the taxiway name
        // "A" that index 0 of the same path points to.
        QCOMPARE(edges[6].mid(3), (QVariantList{"runway", "9R"}));
        QCOMPARE(edges[7][4].toString(), QStringLiteral("27"));   // code 4 adds no letter here
        QCOMPARE(edges[8][4].toString(), QStringLiteral("C"));    // runway path without a number
        QVERIFY(edges[9][4].isNull());                            // name index past the names
        QVERIFY(edges[10][4].isNull());                           // negative name index
        QVERIFY(edges[11][3].isNull());                           // other path types: no restriction

        // The other airport keeps its rows; the old ENXX rows are gone.
        QCOMPARE(count(db, "parkings"), 3);
        QCOMPARE(value(db, "SELECT COUNT(*) FROM taxiway_nodes WHERE airport_icao='ENGM'").toInt(), 1);
        QCOMPARE(value(db, "SELECT COUNT(*) FROM taxiway_edges WHERE airport_icao='ENGM'").toInt(), 1);
        QCOMPARE(value(db, "SELECT COUNT(*) FROM taxiway_nodes WHERE node_id=77").toInt(), 0);
    }

    void parkingNames_data()
    {
        QTest::addColumn<int>("nameCode");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("suffix");
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        // The four rows cover the edges of the code tables. Name code 15 has no text, which leaves
        // the number alone; suffixes 2 and 4 become B and D, while 5 adds no letter. Type codes 0
        // and 11 both end as RAMP.
        QTest::newRow("name code past the table") << 15 << 7 << 0 << 0 << "7" << "RAMP";
        QTest::newRow("ramp with suffix D") << 10 << 3 << 4 << 11 << "RAMP 3D" << "RAMP";
        QTest::newRow("cargo gate") << 11 << 40 << 2 << 2 << "CARGO 40B" << "RAMP_CARGO";
        QTest::newRow("vehicles, unknown suffix") << 14 << 1 << 5 << 10 << "PARKING 1" << "VEHICLES";
    }

    void parkingNames()
    {
        QFETCH(int, nameCode);
        QFETCH(int, number);
        QFETCH(int, suffix);
        QFETCH(int, typeCode);
        QFETCH(QString, name);
        QFETCH(QString, type);

        FakeSimConnect fake;
        Sim sim(&fake);
        Sim::Airport airport;
        airport.ident = "ENXX";
        // One parking without points or paths is enough for the request to succeed, in contrast to
        // the "namesOnly" scenario below.
        airport.parkings = {parking(typeCode, nameCode, quint32(number), suffix, 0, 0)};
        sim.airports = {airport};
        auto connection = open(fake);
        const QString db = freshDb();
        QVERIFY(request(connection.get(), db));
        QCOMPARE(rows(db, "SELECT name, type FROM parkings"), (QList<QVariantList>{{name, type}}));
    }

    // Nothing usable arrives: false, and the airport's rows stay as they were.
    void nothingWritten_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("only taxi names") << "namesOnly";
        QTest::newRow("never answered") << "never";
        QTest::newRow("refused with an exception") << "exception";
        QTest::newRow("request refused") << "refused";
        QTest::newRow("elements short") << "short";
    }

    void nothingWritten()
    {
        QFETCH(QString, scenario);
        FakeSimConnect fake;
        Sim sim(&fake);
        Sim::Airport airport = taxiAirport();
        if (scenario == "namesOnly") {
            airport.parkings.clear();
            airport.taxiPoints.clear();
            airport.taxiPaths.clear();
        }
        sim.airports = {airport};
        if (scenario == "never")
            sim.facilityAnswer = Sim::Answer::Never;
        else if (scenario == "exception")
            sim.facilityAnswer = Sim::Answer::ExceptionsOnly;
        else if (scenario == "refused")
            fake.setCallResult("RequestFacilityData", platform::SimConnectResult::Fail);
        else if (scenario == "short")
            sim.truncatedTypes = {14, 15, 16};
        auto connection = open(fake);
        const QString db = dbWithOldRows();

        // The logger is shared by the whole process, so older entries are dropped before the
        // request and the entry read further down belongs to it.
        AppLogger::instance()->clear();
        QVERIFY(!request(connection.get(), db));
        // The old ENXX rows are still here, so the importer may delete them only once it holds
        // data to put in their place.
        QCOMPARE(rows(db, "SELECT name FROM parkings ORDER BY id"), (QList<QVariantList>{{"OLD 1"}, {"GATE 1"}}));
        QCOMPARE(count(db, "taxiway_nodes"), 2);
        QCOMPARE(count(db, "taxiway_edges"), 2);
        if (scenario == "refused") {
            const auto entries = AppLogger::instance()->recentEntries(1);
            QCOMPARE(entries.first().message, QStringLiteral("Failed to request airport taxi data: ENXX"));
        }
    }

    // A database that cannot take the rows is a failure, not a diagram.
    void databaseCannotOpen()
    {
        FakeSimConnect fake;
        Sim sim(&fake);
        sim.airports = {taxiAirport()};
        auto connection = open(fake);
        // The parent of nav.db is a plain file, so SQLite cannot create the database there.
        const QString db = TestEnv::writeFile(m_dir.filePath("plainfile"), "x") + "/nav.db";
        QVERIFY(!request(connection.get(), db));
    }

    void withoutConnection()
    {
        // The fake is set up although no connection is opened, so that a stray SimConnect call
        // would be recorded. Without a handle the request fails silently, with no call and no log
        // entry.
        FakeSimConnect fake;
        AppLogger::instance()->clear();
        QVERIFY(!request(nullptr, freshDb()));
        QVERIFY(fake.calls().isEmpty());
        QVERIFY(AppLogger::instance()->recentEntries(10).isEmpty());
    }

    // The taxi definition is registered on each connection once.
    void definitionOncePerConnection()
    {
        FakeSimConnect fake;
        Sim sim(&fake);
        sim.airports = {taxiAirport()};
        auto first = open(fake);
        QVERIFY(request(first.get(), freshDb()));
        QVERIFY(request(first.get(), freshDb()));
        const auto calls = fake.callsOf("AddToFacilityDefinition", 0);
        // Two requests with two importers leave 36 calls in total, not 72. After the first
        // connection is closed, the second one needs the whole definition again, because a
        // registration ends with its connection.
        QCOMPARE(calls.size(), 36);
        QCOMPARE(calls.first().args, (QVariantList{1008u, QByteArray("OPEN AIRPORT")}));
        QCOMPARE(calls.last().args, (QVariantList{1008u, QByteArray("CLOSE TAXI_NAME")}));

        first.reset();
        auto second = open(fake);
        QVERIFY(request(second.get(), freshDb()));
        QCOMPARE(fake.callsOf("AddToFacilityDefinition", 1).size(), 36);
    }
};

QTEST_GUILESS_MAIN(tst_Msfs2024Taxi)
#include "tst_msfs2024taxi.moc"
