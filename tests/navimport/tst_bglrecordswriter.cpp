// The writer of BGL records: rows read back from a real SQLite file.

#include "navdbtestutil.h"

#include "navimport/bgldbvalues.h"
#include "navimport/bglreader.h"
#include "navimport/databasebuilder.h"
#include "support/bglrecordbuilders.h"
#include "support/testenv.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using navdbtest::count;
using navdbtest::value;

namespace {

// Rows with SQL NULL as an invalid QVariant, so that expectations can name NULL.
QList<QVariantList> rows(const QString& dbPath, const QString& sql)
{
    QList<QVariantList> out = navdbtest::rows(dbPath, sql);
    for (QVariantList& row : out) {
        for (QVariant& v : row) {
            // A null QVariant can still carry a type, and comparison then tells it apart from an
            // invalid one. Replacing it lets an expected row name NULL as a plain QVariant().
            if (v.isNull())
                v = QVariant();
        }
    }
    return out;
}

// Builds a runway whose heading belongs to the primary end, with the two ends at fixed, different
// positions so that a test can tell which end a row came from. The ILS part is left as
// constructed, and the default surface code 1 is stored as ASPH.
BglRunway runway(const QString& primary, const QString& secondary, double heading, int surface = 1)
{
    BglRunway r;
    r.primaryIdent = primary;
    r.secondaryIdent = secondary;
    r.heading = heading;
    r.lengthFt = 9000;
    r.widthFt = 150;
    r.primaryLat = 31.1;
    r.primaryLon = 121.1;
    r.secondaryLat = 31.2;
    r.secondaryLon = 121.2;
    r.surface = surface;
    return r;
}

// Runway i gets the idents 2i and 2i + 18 and the heading 20i: the third one is 6/24 with heading
// 60. The writer skips a runway whose primary ident repeats within its airport, so idents must
// differ here. They do up to nine runways; a tenth would be 20/38 and share 20 with the first.
BglAirport airport(const QString& ident, const QString& name, int runways)
{
    BglAirport a;
    a.ident = ident;
    a.name = name;
    a.lat = 31.0;
    a.lon = 121.0;
    a.elevationFt = 13;
    for (int i = 1; i <= runways; ++i)
        a.runways << runway(QString::number(i * 2), QString::number(i * 2 + 18), i * 20.0);
    return a;
}

using bglrecord::waypoint;

// Only the segment's own waypoint comes with a position. The next and previous ones are bare
// idents, which the writer has to look up. The default route type 2 is stored as level HIGH.
BglAirwaySegment segment(const QString& name, const QString& self, double lat, double lon, const QString& next,
                         const QString& prev, int routeType = 2)
{
    return bglrecord::airwaySegment(name, self, lat, lon, next, prev, routeType);
}

// The fix ident follows from the sequence number, so leg 3 has the fix FIX3 and a row can be
// traced back to its leg.
BglProcedureLeg leg(const QString& airport, const QString& type, const QString& name, const QString& runway, int seq)
{
    return bglrecord::procedureLeg(airport, type, name, runway, seq, QStringLiteral("FIX%1").arg(seq));
}

// Picks the progress values out of the recorded signals, whose arguments are the stage, the value
// and the total. Signals with another stage or a total other than 100 are dropped silently, so a
// test that must rule them out also checks the size of the spy.
QList<int> progressValues(const QSignalSpy& spy, const QString& stage)
{
    QList<int> values;
    for (const QList<QVariant>& args : spy) {
        if (args.at(0).toString() == stage && args.at(2).toInt() == 100)
            values << args.at(1).toInt();
    }
    return values;
}

} // namespace

// The tests fill a BglReader by hand instead of parsing a scenery file, run the import into a new
// SQLite file and compare the rows read back by SQL. Row order is part of many expectations: ORDER
// BY id shows the order in which the writer inserted.
class tst_BglRecordsWriter : public QObject
{
    Q_OBJECT

private:
    // Just a path at the start of a test; the file comes into being when something opens it as a
    // database.
    QString m_db;
    // Held by pointer because a QTemporaryDir cannot be reassigned. Replacing the pointer deletes
    // the previous directory together with its database.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Imports with a builder of its own, whose signals nobody sees. Tests that watch progress, or
    // that call createSchema first, make their own builder instead.
    bool write(const BglReader& reader, const QString& stage = QStringLiteral("msfs_scenery"))
    {
        DatabaseBuilder builder;
        return builder.importBglRecords(m_db, reader, stage);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row of a
    // table-driven test sees the database of the row before it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = m_dir->filePath(QStringLiteral("nav.db"));
    }

    // An import replaces the earlier contents instead of adding to them. The first run puts in
    // rows so that the second, with nothing to write, has something to remove.
    void emptyReaderEmptiesTablesAndReportsProgress()
    {
        BglReader first;
        first.airports << airport(QStringLiteral("ZSPD"), QStringLiteral("Pudong"), 2);
        first.waypoints << waypoint(QStringLiteral("ABC"), 30, 120);
        QVERIFY(write(first));
        QCOMPARE(count(m_db, QStringLiteral("airports")), 1);

        BglReader empty;
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        QVERIFY(builder.importBglRecords(m_db, empty, QStringLiteral("p3d_scenery")));
        // With no records the fixed steps are what remains. Large inputs put further values
        // between 50 and 90, as progressDuringLargeRuns shows.
        QCOMPARE(progressValues(progress, QStringLiteral("p3d_scenery")), (QList<int>{50, 90, 92, 94, 96, 98}));
        // The helper has filtered the list above, so the size proves that no signal with another
        // stage or total was sent.
        QCOMPARE(progress.size(), 6);
        // Importing records does not announce the end of an import by itself.
        QCOMPARE(finished.size(), 0);
        for (const QString& table : bgldb::bglTables())
            QCOMPARE(count(m_db, table), 0);
    }

    // On a new file the import creates its own table layout, even when there is nothing to write.
    // It differs from the layout of createSchema: procedure_legs has altitude1, and airways has no
    // from_waypoint_id.
    void tablesTakeTheBglShape()
    {
        QVERIFY(write(BglReader()));
        QCOMPARE(navdbtest::columns(m_db, QStringLiteral("waypoints")),
                 (QStringList{"id", "ident", "lat", "lon", "type", "region"}));
        QCOMPARE(navdbtest::columns(m_db, QStringLiteral("towers")),
                 (QStringList{"id", "airport_icao", "lat", "lon", "frequency", "name"}));
        QVERIFY(navdbtest::columns(m_db, QStringLiteral("procedure_legs")).contains(QStringLiteral("altitude1")));
        QVERIFY(!navdbtest::columns(m_db, QStringLiteral("airways")).contains(QStringLiteral("from_waypoint_id")));
        const QStringList indexes = navdbtest::objects(m_db, QStringLiteral("index"));
        QVERIFY(indexes.contains(QStringLiteral("idx_wp_ident")));
        QVERIFY(indexes.contains(QStringLiteral("idx_nav_ident")));
        // Several frequencies of one kind per airport fit this shape.
        QVERIFY(navdbtest::exec(m_db, {"INSERT INTO frequencies (airport_icao, type) VALUES ('A', 'TWR')",
                                       "INSERT INTO frequencies (airport_icao, type) VALUES ('A', 'TWR')"}));
    }

    // Tables that createSchema has made before the import are filled as they are and not rebuilt,
    // so the writer has to cope with both layouts.
    void existingBaseShapeIsKept()
    {
        DatabaseBuilder builder;
        QVERIFY(builder.createSchema(m_db));
        BglReader reader;
        BglAirport a = airport(QStringLiteral("ZSSS"), QStringLiteral("Hongqiao"), 1);
        // Both frequencies have code 106 and so get the same type. For one airport that is the
        // same key in the base layout.
        a.comFrequencies << BglComFreq{106, 118.1, QStringLiteral("TWR 1")} << BglComFreq{106, 118.2, QStringLiteral("TWR 2")};
        reader.airports << a;
        reader.waypoints << waypoint(QStringLiteral("ABC"), 30, 120);
        QVERIFY(builder.importBglRecords(m_db, reader, QStringLiteral("msfs_scenery")));
        QVERIFY(navdbtest::columns(m_db, QStringLiteral("airways")).contains(QStringLiteral("from_waypoint_id")));
        QCOMPARE(count(m_db, QStringLiteral("waypoints")), 1);
        // The composite key of the base shape refuses the second tower frequency; the run goes on.
        QCOMPARE(count(m_db, QStringLiteral("frequencies")), 1);
        // One runway gives two rows, one for each end.
        QCOMPARE(count(m_db, QStringLiteral("runways")), 2);
    }

    // When two airports share an ident, the one with more runways is taken, and the first one on a
    // tie. With 2 against 3 runways the second airport is stored.
    void airportChoice_data()
    {
        QTest::addColumn<int>("firstRunways");
        QTest::addColumn<int>("secondRunways");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("more runways wins") << 2 << 3 << "second";
        QTest::newRow("first among equals") << 2 << 2 << "first";
        QTest::newRow("fewer runways loses") << 3 << 1 << "first";
    }
    void airportChoice()
    {
        QFETCH(int, firstRunways);
        QFETCH(int, secondRunways);
        QFETCH(QString, expectedName);
        BglReader reader;
        BglAirport first = airport(QStringLiteral("ZBAA"), QStringLiteral("first"), firstRunways);
        // Each candidate has one frequency and one parking of its own. If the details of the
        // losing airport were written too, the counts below would be 2, or the wrong tower name
        // would show.
        first.comFrequencies << BglComFreq{106, 118.5, QStringLiteral("first tower")};
        first.parkings << BglParking{QStringLiteral("G1"), 4, 40.0, 116.0, 90.0};
        BglAirport second = airport(QStringLiteral("ZBAA"), QStringLiteral("second"), secondRunways);
        second.comFrequencies << BglComFreq{106, 118.6, QStringLiteral("second tower")};
        second.parkings << BglParking{QStringLiteral("G2"), 4, 40.0, 116.0, 90.0};
        reader.airports << first << second;
        QVERIFY(write(reader));

        QCOMPARE(count(m_db, QStringLiteral("airports")), 1);
        QCOMPARE(value(m_db, QStringLiteral("SELECT name FROM airports")).toString(), expectedName);
        QCOMPARE(value(m_db, QStringLiteral("SELECT name FROM frequencies")).toString(), expectedName + " tower");
        QCOMPARE(count(m_db, QStringLiteral("parkings")), 1);
        // The runway rows must come from the winner alone: 3 runways against 1 give 6 rows, not 8.
        const int runways = expectedName == QLatin1String("first") ? firstRunways : secondRunways;
        QCOMPARE(count(m_db, QStringLiteral("runways")), 2 * runways);
        // Runway ends, not runways (both ends of each runway counted).
        QCOMPARE(value(m_db, QStringLiteral("SELECT runway_count FROM airports")).toInt(), 2 * runways);
    }

    // Checks the columns of an airport row, including an airport without a name or runways.
    void airportRow()
    {
        BglReader reader;
        BglAirport a = airport(QStringLiteral("ZSPD"), QStringLiteral("Shanghai Pudong"), 3);
        // The tower flag only sets has_tower. It adds no row to towers, which the last check of
        // this test confirms.
        a.hasTower = true;
        // A null QString as the name must be stored as an empty text. Were it stored as NULL,
        // rows() would return an invalid QVariant and the comparison with "" would fail.
        reader.airports << a << airport(QStringLiteral("ZSAM"), QString(), 0);
        QVERIFY(write(reader));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT icao, name, lat, lon, elevation, has_tower, runway_count FROM airports "
                                           "ORDER BY icao")),
                 (QList<QVariantList>{{"ZSAM", "", 31.0, 121.0, 13, 0, 0}, {"ZSPD", "Shanghai Pudong", 31.0, 121.0, 13, 1, 6}}));
        QCOMPARE(count(m_db, QStringLiteral("towers")), 0);
    }

    // The secondary end gets the opposite heading, kept below 360. 200 + 180 is 380 and becomes
    // 20, while 180 + 180 is 360 and becomes 0, not 360. 179.5 stays just under the limit with
    // 359.5.
    void runwayEnds_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("reciprocal");
        QTest::newRow("200") << 200.0 << 20.0;
        QTest::newRow("180") << 180.0 << 0.0;
        QTest::newRow("10") << 10.0 << 190.0;
        QTest::newRow("179.5") << 179.5 << 359.5;
    }
    void runwayEnds()
    {
        QFETCH(double, heading);
        QFETCH(double, reciprocal);
        BglReader reader;
        BglAirport a = airport(QStringLiteral("ZSPD"), QStringLiteral("Pudong"), 0);
        a.runways << runway(QStringLiteral("17L"), QStringLiteral("35R"), heading, 2);
        // The primary ident 17L repeats while the secondary is new. The whole runway is skipped,
        // so 35X gets no row either. The ILS has a frequency and is marked valid, so it would be
        // written if the skip came after the ILS step.
        BglRunway duplicate = runway(QStringLiteral("17L"), QStringLiteral("35X"), 5.0);
        duplicate.ils.valid = true;
        duplicate.ils.frequency = 110.3;
        a.runways << duplicate;
        reader.airports << a;
        QVERIFY(write(reader));
        // The primary end is inserted before the secondary one. Both ends share length, width and
        // surface, but each has its own position. Without an ILS, ils_freq is 0 while ils_ident is
        // NULL.
        QCOMPARE(rows(m_db, QStringLiteral("SELECT airport_icao, ident, length, width, heading, lat, lon, surface, "
                                           "ils_freq, ils_ident FROM runways ORDER BY id")),
                 (QList<QVariantList>{{"ZSPD", "17L", 9000, 150, heading, 31.1, 121.1, "CONC", 0.0, QVariant()},
                                      {"ZSPD", "35R", 9000, 150, reciprocal, 31.2, 121.2, "CONC", 0.0, QVariant()}}));
        // The skipped duplicate gives no ILS either.
        QCOMPARE(count(m_db, QStringLiteral("navaids")), 0);
    }

    // A surface code without a text is stored as NULL, not as a number or an empty text. Codes 7
    // and 0 stand for that case here.
    void runwaySurfaces_data()
    {
        QTest::addColumn<int>("code");
        // A QVariant column lets a data row expect NULL by giving an invalid value, which a
        // QString column could not tell from an empty text.
        QTest::addColumn<QVariant>("text");
        QTest::newRow("asphalt") << 1 << QVariant("ASPH");
        QTest::newRow("turf") << 3 << QVariant("TURF");
        QTest::newRow("sand") << 6 << QVariant("SAND");
        QTest::newRow("water") << 7 << QVariant();
        QTest::newRow("zero") << 0 << QVariant();
    }
    void runwaySurfaces()
    {
        QFETCH(int, code);
        QFETCH(QVariant, text);
        BglReader reader;
        BglAirport a = airport(QStringLiteral("ZSPD"), QStringLiteral("Pudong"), 0);
        a.runways << runway(QStringLiteral("17"), QStringLiteral("35"), 170, code);
        reader.airports << a;
        QVERIFY(write(reader));
        const QVariant stored = value(m_db, QStringLiteral("SELECT surface FROM runways WHERE ident = '17'"));
        // Whether the value is NULL is compared first, because toString() turns NULL into an empty
        // string and would hide the difference.
        QCOMPARE(stored.isNull(), text.isNull());
        if (!text.isNull())
            QCOMPARE(stored.toString(), text.toString());
    }

    // A runway's ILS becomes a navaid only if it is marked valid and has a frequency other than 0.
    // Of the three runways, just 17L meets both conditions.
    void runwayIls()
    {
        BglReader reader;
        BglAirport a = airport(QStringLiteral("ZSPD"), QStringLiteral("Pudong"), 0);
        BglRunway withIls = runway(QStringLiteral("17L"), QStringLiteral("35R"), 170);
        withIls.ils = BglIls{QStringLiteral("IPD"), QStringLiteral("ZS"), 110.3, 31.15, 121.15, 27.0, 0.0, true};
        BglRunway noFrequency = runway(QStringLiteral("17R"), QStringLiteral("35L"), 170);
        // Marked valid, but the frequency is 0.
        noFrequency.ils = BglIls{QStringLiteral("IPE"), QString(), 0.0, 31.15, 121.15, 27.0, 0.0, true};
        BglRunway invalid = runway(QStringLiteral("16"), QStringLiteral("34"), 160);
        // The opposite case: a usable frequency, but the last member, the valid flag, is false.
        invalid.ils = BglIls{QStringLiteral("IPF"), QString(), 109.9, 31.15, 121.15, 27.0, 0.0, false};
        a.runways << withIls << noFrequency << invalid;
        reader.airports << a;
        QVERIFY(write(reader));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT ident, type, lat, lon, freq, range_nm, airport_icao FROM navaids")),
                 (QList<QVariantList>{{"IPD", "ILS", 31.15, 121.15, 110.3, 27.0, "ZSPD"}}));
        // Runways whose ILS is left out still count: three runways with two ends each make 6.
        QCOMPARE(value(m_db, QStringLiteral("SELECT runway_count FROM airports")).toInt(), 6);
    }

    // Covers the lists that hang on an airport. Codes without a text do not drop their row, while
    // one kind of taxi path does get dropped.
    void airportDetails()
    {
        BglReader reader;
        BglAirport a = airport(QStringLiteral("ZSPD"), QStringLiteral("Pudong"), 0);
        // Code 103 has no type text, so its row is kept with a NULL type. 100 becomes ATIS and 109
        // becomes CTAF.
        a.comFrequencies << BglComFreq{100, 127.85, QStringLiteral("ATIS")} << BglComFreq{103, 121.0, QStringLiteral("X")}
                         << BglComFreq{109, 122.8, QStringLiteral("CTAF")};
        // The second member selects the parking type: 0 gives RAMP, 2 gives RAMP_CARGO and 4 gives
        // GATE.
        a.parkings << BglParking{QStringLiteral("G1"), 0, 31.01, 121.01, 45.0}
                   << BglParking{QStringLiteral("C2"), 2, 31.02, 121.02, 90.0}
                   << BglParking{QStringLiteral("P3"), 4, 31.03, 121.03, 180.0};
        // The first member is the index that the taxi paths refer to and that is stored as
        // node_id. Index 1 comes twice, so two nodes remain, and node 1 has the position and type
        // of the later entry.
        a.taxiPoints << BglTaxiPoint{0, 1, 31.0, 121.0} << BglTaxiPoint{1, 2, 31.001, 121.001}
                     << BglTaxiPoint{1, 3, 31.002, 121.002}; // a repeated index replaces the node
        a.taxiNames << BglTaxiName{0, QStringLiteral("A")} << BglTaxiName{1, QStringLiteral("B")};
        // The first two members are node indexes, the third selects the restriction and the last
        // is an index into taxiNames. Index 1 gives the name B. An index of 2 or -1 lies outside
        // the two names and must give NULL instead of reading past the list.
        a.taxiPaths << BglTaxiPath{0, 1, 1, 0.0, 1}  // taxi, name B
                    << BglTaxiPath{1, 0, 6, 0.0, 0}  // not written
                    << BglTaxiPath{0, 1, 0, 0.0, 2}  // no restriction, name index past the names
                    << BglTaxiPath{0, 1, 8, 0.0, -1} // painted, negative name index
                    << BglTaxiPath{0, 1, 9, 0.0, 0}; // unknown code
        reader.airports << a;
        QVERIFY(write(reader));

        QCOMPARE(rows(m_db, QStringLiteral("SELECT airport_icao, type, frequency, name FROM frequencies ORDER BY id")),
                 (QList<QVariantList>{{"ZSPD", "ATIS", 127.85, "ATIS"}, {"ZSPD", QVariant(), 121.0, "X"},
                                      {"ZSPD", "CTAF", 122.8, "CTAF"}}));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT airport_icao, name, type, lat, lon, heading FROM parkings ORDER BY id")),
                 (QList<QVariantList>{{"ZSPD", "G1", "RAMP", 31.01, 121.01, 45.0},
                                      {"ZSPD", "C2", "RAMP_CARGO", 31.02, 121.02, 90.0},
                                      {"ZSPD", "P3", "GATE", 31.03, 121.03, 180.0}}));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT airport_icao, node_id, lat, lon, node_type, node_name FROM taxiway_nodes "
                                           "ORDER BY node_id")),
                 (QList<QVariantList>{{"ZSPD", 0, 31.0, 121.0, 1, QVariant()}, {"ZSPD", 1, 31.002, 121.002, 3, QVariant()}}));
        // Five paths give four edges, in the order of the reader, as the one with code 6 is
        // missing. Repeated edges between the same nodes are kept.
        QCOMPARE(rows(m_db, QStringLiteral("SELECT airport_icao, from_node_id, to_node_id, direction, restriction, "
                                           "taxiway_name FROM taxiway_edges ORDER BY rowid")),
                 (QList<QVariantList>{{"ZSPD", 0, 1, "twoway", "taxi", "B"},
                                      {"ZSPD", 0, 1, "twoway", QVariant(), QVariant()},
                                      {"ZSPD", 0, 1, "twoway", "painted", QVariant()},
                                      {"ZSPD", 0, 1, "twoway", QVariant(), "A"}}));
    }

    // Navaids are inserted as VORs, then NDBs, then the ILS records that belong to no runway. None
    // of these has an airport, so airport_icao is NULL, unlike for the ILS of a runway.
    void navaidsAndWaypoints()
    {
        BglReader reader;
        BglVor vor;
        vor.ident = QStringLiteral("PUD");
        vor.lat = 31.1;
        vor.lon = 121.8;
        vor.frequency = 114.6;
        vor.range = 240000.0;
        BglNdb ndb;
        ndb.ident = QStringLiteral("NK");
        ndb.lat = 32.0;
        ndb.lon = 118.0;
        ndb.frequency = 350.0;
        ndb.range = 50000.0;
        reader.vors << vor;
        reader.ndbs << ndb;
        // The same two conditions hold as for a runway ILS: IXX is not marked valid and IYY has
        // the frequency 0, so ISS alone is written.
        reader.ilsRecords << BglIls{QStringLiteral("ISS"), QStringLiteral("ZS"), 109.5, 31.2, 121.3, 27.0, 0.0, true}
                          << BglIls{QStringLiteral("IXX"), QString(), 109.7, 31.2, 121.3, 27.0, 0.0, false}
                          << BglIls{QStringLiteral("IYY"), QString(), 0.0, 31.2, 121.3, 27.0, 0.0, true};
        BglWaypoint w = waypoint(QStringLiteral("ABC"), 30.5, 120.5);
        w.region = QStringLiteral("ZS");
        // A waypoint with an empty ident at (0, 0) still gets its row. The table takes what the
        // reader holds; leaving out zero positions concerns the lookup for airways.
        reader.waypoints << w << waypoint(QString(), 0, 0);
        QVERIFY(write(reader));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT ident, type, lat, lon, freq, range_nm, airport_icao FROM navaids ORDER BY id")),
                 (QList<QVariantList>{{"PUD", "VOR", 31.1, 121.8, 114.6, 240000.0, QVariant()},
                                      {"NK", "NDB", 32.0, 118.0, 350.0, 50000.0, QVariant()},
                                      {"ISS", "ILS", 31.2, 121.3, 109.5, 27.0, QVariant()}}));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT ident, lat, lon, type, region FROM waypoints ORDER BY id")),
                 (QList<QVariantList>{{"ABC", 30.5, 120.5, "WPT", QVariant()}, {"", 0.0, 0.0, "WPT", QVariant()}}));
    }

    // An airspace gets one row per ring, so its altitudes repeat on each of them, and the text of
    // its type serves as its name too.
    void airspaces()
    {
        BglReader reader;
        BglBoundary tma;
        tma.type = 9;
        // Altitudes are cut towards zero, not rounded: 1500.9 becomes 1500, 19999.99 becomes 19999
        // and, below, -1.7 becomes -1. Rounding down would give -2 there.
        tma.bottomAltFt = 1500.9;
        tma.topAltFt = 19999.99;
        tma.rings << QList<QPointF>{{31.25, 121.5}, {31.2, 121.9}, {31.3, 121.8}};
        BglBoundary other;
        other.type = 12;
        other.bottomAltFt = -1.7;
        other.topAltFt = 0.0;
        // Two rings, hence two rows. Coordinates are written with six significant digits:
        // -33.123456789 becomes -33.1235 and 151.0000001 becomes 151.
        other.rings << QList<QPointF>{{1.0, 2.0}} << QList<QPointF>{{-33.123456789, 151.0000001}};
        // Without a ring there is no outline to store, and the boundary leaves no row.
        BglBoundary empty;
        empty.type = 0;
        reader.boundaries << tma << other << empty;
        QVERIFY(write(reader));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT name, type, bottom_alt, top_alt, boundary FROM airspaces ORDER BY id")),
                 (QList<QVariantList>{{"TMA", "TMA", 1500, 19999, "31.25,121.5;31.2,121.9;31.3,121.8"},
                                      {"12", "12", -1, 0, "1,2"},
                                      {"12", "12", -1, 0, "-33.1235,151"}}));
    }

    // Calls the conversion directly, without an import.
    void boundaryTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The position in this array is the code under test, so the order matters: a name put in
        // the middle would shift the expected code of those after it.
        const char* const names[] = {"CENTER",     "CLASS_B",    "CLASS_C", "CLASS_D", "CLASS_E",
                                     "RESTRICTED", "PROHIBITED", "MOA",     "DANGER",  "TMA"};
        for (int i = 0; i < 10; ++i)
            QTest::newRow(names[i]) << i << names[i];
        // Codes on either side of the range 0 to 9 come back as their number in text form. That is
        // why the airspace of type 12 above is named 12.
        QTest::newRow("10") << 10 << "10";
        QTest::newRow("-1") << -1 << "-1";
    }
    void boundaryTypes()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(bgldb::boundaryTypeText(code), text);
    }

    // A segment gives a row from its waypoint to the next one and a row from the previous one to
    // its waypoint. A1 thus becomes A to B and C to A. An empty previous ident, as in W2 and W3,
    // gives no second row.
    void airways()
    {
        BglReader reader;
        // D exists twice. W2 starts at (30, 120), so the D at (30.5, 120.5) must be chosen over
        // the one at (10, 10), although the far one comes first.
        reader.waypoints << waypoint(QStringLiteral("A"), 30.0, 120.0) << waypoint(QStringLiteral("C"), 29.0, 119.0)
                         << waypoint(QStringLiteral("D"), 10.0, 10.0)  // far namesake of D
                         << waypoint(QStringLiteral("D"), 30.5, 120.5) // near one
                         << waypoint(QStringLiteral("E"), 0.0, 5.0);   // not entered (latitude 0)
        BglVor vorB;
        vorB.ident = QStringLiteral("B");
        vorB.lat = 31.0;
        vorB.lon = 121.0;
        reader.vors << vorB;
        // The last argument selects the level: 1 is stored as LOW, 2 as HIGH and 3 as BOTH. Z is
        // neither a waypoint nor a navaid, so its end keeps the position (0, 0).
        reader.airwaySegments << segment(QStringLiteral("A1"), QStringLiteral("A"), 30.0, 120.0, QStringLiteral("B"),
                                         QStringLiteral("C"), 1)
                              << segment(QStringLiteral("W2"), QStringLiteral("A"), 30.0, 120.0, QStringLiteral("D"),
                                         QString(), 3)
                              << segment(QStringLiteral("W3"), QStringLiteral("A"), 30.0, 120.0, QStringLiteral("Z"),
                                         QString(), 2);
        QVERIFY(write(reader));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT name, level, from_ident, from_lat, from_lon, to_ident, to_lat, to_lon, "
                                           "direction FROM airways ORDER BY id")),
                 (QList<QVariantList>{
                     // B is a VOR only: (0, 0) at first, then the navaid update.
                     {"A1", "LOW", "A", 30.0, 120.0, "B", 31.0, 121.0, "B"},
                     {"A1", "LOW", "C", 29.0, 119.0, "A", 30.0, 120.0, "B"},
                     {"W2", "BOTH", "A", 30.0, 120.0, "D", 30.5, 120.5, "B"},
                     {"W3", "HIGH", "A", 30.0, 120.0, "Z", 0.0, 0.0, "B"}}));
    }

    void airwayEndFromWaypointTable()
    {
        // A waypoint at longitude 0 is left out of the in-memory positions but found by the update.
        BglReader reader;
        reader.waypoints << waypoint(QStringLiteral("GW"), 51.5, 0.0);
        // GW is both the next and the previous waypoint, so it ends up once as the to end and once
        // as the from end, and the update has to fill both pairs of columns. X is no waypoint at
        // all; its position comes from the segment itself.
        reader.airwaySegments << segment(QStringLiteral("L9"), QStringLiteral("X"), 50.0, 1.0, QStringLiteral("GW"),
                                         QStringLiteral("GW"));
        QVERIFY(write(reader));
        QCOMPARE(rows(m_db, QStringLiteral("SELECT from_lat, from_lon, to_lat, to_lon FROM airways ORDER BY id")),
                 (QList<QVariantList>{{50.0, 1.0, 51.5, 0.0}, {51.5, 0.0, 50.0, 1.0}}));
    }

    // Tests the lookup that airway ends go through: among waypoints with the same ident, the one
    // nearest to the given position is returned.
    void waypointResolution()
    {
        QList<BglWaypoint> list{waypoint(QStringLiteral("D"), 10.0, 10.0), waypoint(QStringLiteral("D"), 12.0, 10.0),
                                waypoint(QStringLiteral("S"), 5.0, 5.0)};
        const bgldb::WaypointPositions positions(list);
        // From latitude 9 the two candidates are 1 and 3 degrees away, so the first is nearer.
        // From 11.9 they are 1.9 and 0.1 degrees away, and the second is.
        QCOMPARE(positions.resolve(QStringLiteral("D"), 9.0, 10.0), QPointF(10.0, 10.0));
        QCOMPARE(positions.resolve(QStringLiteral("D"), 11.9, 10.0), QPointF(12.0, 10.0));
        // Equally far: the most recently entered one.
        QCOMPARE(positions.resolve(QStringLiteral("D"), 11.0, 10.0), QPointF(12.0, 10.0));
        // There is no limit on the distance: a single namesake is returned however far off it is.
        QCOMPARE(positions.resolve(QStringLiteral("S"), 80.0, 80.0), QPointF(5.0, 5.0));
        // An unknown ident gives (0, 0), which therefore means "not found" and is not a position
        // to rely on.
        QCOMPARE(positions.resolve(QStringLiteral("Q"), 5.0, 5.0), QPointF(0.0, 0.0));
    }

    // The runways of a procedure are not in its own record but are collected from its legs. The
    // legs are stored independently of whether their procedure gets a row.
    void procedures()
    {
        BglReader reader;
        // The name with a bar gets no row in procedures even though it has a leg with a runway.
        // The repeated PIK1A must not double the rows of the first.
        reader.procedures << BglProcedure{QStringLiteral("ZSPD"), QStringLiteral("PIK1A"), QStringLiteral("SID"), 'D'}
                          << BglProcedure{QStringLiteral("ZSPD"), QStringLiteral("ILS-35R"), QStringLiteral("A_ILS"), 'A'}
                          << BglProcedure{QStringLiteral("ZSPD"), QStringLiteral("BAD|NAME"), QStringLiteral("STAR"), 'A'}
                          << BglProcedure{QStringLiteral("ZSPD"), QStringLiteral("PIK1A"), QStringLiteral("SID"), 'D'};
        // PIK1A has legs for no runway, 35L, 17R and 35L again. That gives two procedure rows, 35L
        // and 17R: the repeat adds nothing, and the empty runway is dropped once a named one
        // exists.
        reader.procedureLegs << leg("ZSPD", "SID", "PIK1A", "", 0) << leg("ZSPD", "SID", "PIK1A", "35L", 1)
                             << leg("ZSPD", "SID", "PIK1A", "17R", 2) << leg("ZSPD", "SID", "PIK1A", "35L", 3)
                             << leg("ZSPD", "STAR", "BAD|NAME", "17R", 0)
                             << leg("ZSPD", "STAR", "NOPROC", "17R", 0);
        // This leg has no runway and is the sole leg of its procedure, which then gets one row
        // with an empty runway.
        BglProcedureLeg full = leg("ZSPD", "A_ILS", "ILS-35R", "", 1);
        full.transition = QStringLiteral("DUMET");
        full.fixRegion = QStringLiteral("ZS");
        full.fixType = 2;
        full.legType = 17;
        // The fractions used here are exact in float, so they still equal the double literals
        // after the conversion. A value such as 348.1f would not.
        full.course = 348.5f;
        full.distanceOrTime = 12.5f;
        full.altitude1 = 3000.0f;
        full.altitude2 = 1500.0f;
        full.speedLimit = 210.0f;
        full.altitudeDescriptor = 3;
        full.turnDirection = 2;
        full.flyover = true;
        reader.procedureLegs << full;
        QVERIFY(write(reader));

        // The approach comes first although PIK1A was entered before it, so the insertion order is
        // not that of the reader.
        QCOMPARE(rows(m_db, QStringLiteral("SELECT airport_icao, type, runway_ident, name FROM procedures ORDER BY id")),
                 (QList<QVariantList>{{"ZSPD", "A_ILS", "", "ILS-35R"},
                                      {"ZSPD", "SID", "35L", "PIK1A"},
                                      {"ZSPD", "SID", "17R", "PIK1A"}}));
        // Four legs of PIK1A, one each of BAD|NAME and NOPROC, and the approach leg: none is
        // dropped, not even the one whose procedure is unknown.
        QCOMPARE(count(m_db, QStringLiteral("procedure_legs")), 7);
        QCOMPARE(rows(m_db, QStringLiteral("SELECT airport_icao, proc_name, proc_type, runway, transition, seq, fix_ident, "
                                           "fix_region, fix_type, leg_type, course, dist_or_time, altitude1, altitude2, "
                                           "speed_limit, alt_descriptor, turn_direction, flyover, lat, lon "
                                           "FROM procedure_legs WHERE proc_type = 'A_ILS'")),
                 (QList<QVariantList>{{"ZSPD", "ILS-35R", "A_ILS", "", "DUMET", 1, "FIX1", "ZS", 2, 17, 348.5, 12.5,
                                       3000.0, 1500.0, 210.0, 3, 2, 1, 0.0, 0.0}}));
    }

    // Large lists report progress along the way, and the counts are picked to make those reports
    // appear.
    void progressDuringLargeRuns()
    {
        BglReader reader;
        // The number is padded to five digits, from A00000 to A04000. The idents have to differ,
        // as airports with the same one would be merged into a single row. The division is in
        // integers: 8000 / 4001 gives 1 and 16000 / 4001 gives 3, hence 51 and 53 below.
        for (int i = 0; i < 4001; ++i)
            reader.airports << airport(QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')), QString(), 0);
        for (int i = 0; i < 50000; ++i)
            reader.waypoints << waypoint(QStringLiteral("W%1").arg(i), 1.0, 1.0);
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QVERIFY(builder.importBglRecords(m_db, reader, QStringLiteral("msfs_scenery")));
        // 4001 airports: 50 + 4 * 2000 / 4001 and 50 + 4 * 4000 / 4001; 50000 waypoints: 65 + 7.
        QCOMPARE(progressValues(progress, QStringLiteral("msfs_scenery")),
                 (QList<int>{50, 51, 53, 72, 90, 92, 94, 96, 98}));
        QCOMPARE(count(m_db, QStringLiteral("airports")), 4001);
        QCOMPARE(count(m_db, QStringLiteral("waypoints")), 50000);
    }

    // Two ways for the open to fail: a path that cannot exist, and a file that exists but has
    // other contents.
    void unusableDatabase_data()
    {
        QTest::addColumn<bool>("parentIsFile");
        QTest::newRow("parent is a regular file") << true;
        QTest::newRow("file is no database") << false;
    }
    void unusableDatabase()
    {
        QFETCH(bool, parentIsFile);
        QString path;
        // A SQLite file starts with a fixed header, which a run of x does not have, so SQLite
        // refuses the file.
        QByteArray garbage(4096, 'x');
        if (parentIsFile) {
            // No file can be created below a regular file, so here the database cannot even be
            // made.
            TestEnv::writeFile(m_dir->filePath(QStringLiteral("plain")), "x");
            path = m_dir->filePath(QStringLiteral("plain/nav.db"));
        } else {
            path = TestEnv::writeFile(m_dir->filePath(QStringLiteral("garbage.db")), garbage);
        }
        BglReader reader;
        reader.airports << airport(QStringLiteral("ZSPD"), QStringLiteral("Pudong"), 1);
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        // Has to stand before the call. Qt Test also fails the test if the announced warning does
        // not come, so this checks the message as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, "importBglRecords: cannot open db for schema");
        QVERIFY(!builder.importBglRecords(path, reader, QStringLiteral("msfs_scenery")));
        // The failure comes before the first progress report.
        QCOMPARE(progress.size(), 0);
        // The refused file must be left byte for byte as it was, not emptied or replaced by a new
        // database.
        if (!parentIsFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), garbage);
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_BglRecordsWriter)
#include "tst_bglrecordswriter.moc"
