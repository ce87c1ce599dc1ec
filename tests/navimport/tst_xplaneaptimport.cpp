/*
 * Runs DatabaseBuilder's X-Plane airport import on small apt.dat texts and on fixture files, then
 * reads the resulting SQLite tables back to check what each row became. A test usually takes a new
 * database path, writes its rows to a file, imports that file and compares query results with
 * literal lists. Slots ending in _data supply the table of cases that Qt Test feeds to the slot of
 * the same name without the suffix. The later tests cover what spans a whole import: clearing,
 * merging, progress and finish signals, and rollback. The expected values encode the import's
 * rules on field counts, units and precedence, so a change to those rules has to be matched here.
 */
#include "navimport/databasebuilder.h"

#include "navdbtestutil.h"
#include "support/testenv.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

using navdbtest::count;
using navdbtest::exec;
using navdbtest::rows;
using navdbtest::value;

namespace {

// Builds a land runway row (code 100) with two ends. Coordinates are printed with 8 fixed
// decimals, so 50.01 becomes 50.01000000. The fields argument cuts the row short to imitate a
// damaged line; the full row has 26 fields.
QByteArray runwayRow(const char* id1, double lat1, double lon1, const char* id2, double lat2, double lon2,
                     int fields = 26)
{
    // Field positions matter to callers: 1 is the width, 2 the surface, 8 to 10 the first end's
    // ident, latitude and longitude, and 17 to 19 the same for the second end.
    // runwayNumbersBounded overwrites fields 1 and 9 by index, so inserting a field here would
    // shift what it changes.
    QList<QByteArray> f = {"100", "45.72", "1", "0", "0.25", "1", "2", "1", id1, QByteArray::number(lat1, 'f', 8),
                           QByteArray::number(lon1, 'f', 8), "0", "0", "2", "0", "0", "1", id2,
                           QByteArray::number(lat2, 'f', 8), QByteArray::number(lon2, 'f', 8), "0", "0", "2", "0",
                           "0", "1"};
    // With fields = 19 the row keeps indexes 0 to 18 and so loses only the second end's longitude
    // and what follows it.
    return f.mid(0, fields).join(' ');
}

} // namespace

// Holds the test slots and the helpers they share. The slots have no data in common beyond the
// temporary directory and the serial number, so they can run alone or in any order.
class tst_XPlaneAptImport : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object and deletes its contents with it, so single tests do not
    // clean up their files.
    QTemporaryDir m_dir;
    // Shared by databases, apt files and the blocker file. It only goes up, so no two generated
    // names collide, even between the data rows of one test.
    int m_serial = 0;

    // Returns a path only and creates nothing. finishedSignals depends on this when it checks that
    // a failed import left no database file behind.
    QString freshDb() { return m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial)); }
    // Wraps the given rows in a file header and the closing 99 row, writes the file and returns
    // its path. The wrapper adds four lines, one of them blank, which counts when a test checks
    // line totals.
    QString writeApt(const QList<QByteArray>& lines, const QByteArray& ending = "\n")
    {
        // These three header lines end in a plain newline whatever ending is given, so a CRLF test
        // file has mixed line ends.
        QByteArray content = "I\n1100 Version - data cycle 2401\n\n";
        for (const QByteArray& l : lines)
            content += l + ending;
        // 99 is the end mark of an apt.dat file.
        content += "99" + ending;
        return TestEnv::writeFile(m_dir.filePath(QStringLiteral("apt%1.dat").arg(++m_serial)), content);
    }
    // Uses a new builder for each call, so two imports into the same database share nothing but
    // the database itself. The last argument keeps importFinished silent; tests that need the
    // signal call the builder directly.
    static bool import(const QString& db, const QString& apt, bool clearFirst = true)
    {
        DatabaseBuilder builder;
        return builder.importXPlaneScenery(db, apt, clearFirst, false);
    }

private Q_SLOTS:
    // One runway row becomes two table rows, one per end, each with its own ident, position and
    // heading but the same length, width and surface.
    void runwayEnds()
    {
        const QString db = freshDb();
        QVERIFY(import(db, writeApt({"1 364 1 0 EDDF Frankfurt Main", runwayRow("18", 50.0, 8.5, "36", 50.01, 8.5)})));
        // The ends lie 0.01 degree of latitude apart, about 1112 m, which is stored as 3648 feet.
        // The width stays in metres and loses its fraction, so 45.72 becomes 45. Looking north
        // from end 18 gives heading 0.0, and the way back gives 180.0: the heading comes from the
        // coordinates, not from the ident.
        QCOMPARE(rows(db, "SELECT airport_icao, ident, length, width, heading, lat, lon, surface FROM runways "
                          "ORDER BY id"),
                 QList<QVariantList>({{"EDDF", "18", 3648, 45, 0.0, 50.0, 8.5, "1"},
                                      {"EDDF", "36", 3648, 45, 180.0, 50.01, 8.5, "1"}}));
        // Elevation and the tower flag come from header fields 1 and 2, the ident from field 4 and
        // the name from the words after it. The runway counts once here although it has two ends.
        QCOMPARE(rows(db, "SELECT icao, name, elevation, has_tower, runway_count FROM airports"),
                 QList<QVariantList>({{"EDDF", "Frankfurt Main", 364, 1, 1}}));
    }

    // The first row stops before the second end's longitude, so it yields no runway ends, yet the
    // airport's runway_count still includes it. That gives two stored ends, both from the full
    // row, against a count of 2.
    void shortRunwayStillCounts()
    {
        const QString db = freshDb();
        QVERIFY(import(db, writeApt({"1 10 0 0 XSHT Short", runwayRow("09", 1, 1, "27", 1, 1.01, 19),
                                     runwayRow("18", 1, 1, "36", 1.01, 1)})));
        QCOMPARE(count(db, "runways"), 2);
        QCOMPARE(value(db, "SELECT runway_count FROM airports").toInt(), 2);
        QCOMPARE(value(db, "SELECT has_tower FROM airports").toInt(), 0);
    }

    // Sets out which row decides an airport's position. A viewpoint (14) wins wherever it stands,
    // while a start location (15) and a land runway only fill a position that neither of them has
    // set yet.
    void airportPosition_data()
    {
        QTest::addColumn<QList<QByteArray>>("body");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        // The midpoint of 20.0 and 20.02 gives the longitude 20.01 expected below.
        const QByteArray rwy1 = runwayRow("09", 10.0, 20.0, "27", 10.0, 20.02);
        const QByteArray rwy2 = runwayRow("18", 11.0, 21.0, "36", 11.02, 21.0);
        QTest::newRow("viewpoint after runways") << QList<QByteArray>({rwy1, rwy2, "14 12.5 22.5 0 0 Tower"}) << 12.5
                                                 << 22.5;
        QTest::newRow("midpoint of the first runway") << QList<QByteArray>({rwy1, rwy2}) << 10.0 << 20.01;
        QTest::newRow("start location before runways") << QList<QByteArray>({"15 13.0 23.0 0 Start", rwy1}) << 13.0
                                                       << 23.0;
        // The same two rows in the other order give 13.0 and 23.0 in the case above, so between
        // these two kinds the file order decides.
        QTest::newRow("start location after runway ignored")
            << QList<QByteArray>({rwy1, "15 13.0 23.0 0 Start"}) << 10.0 << 20.01;
        QTest::newRow("second start location ignored")
            << QList<QByteArray>({"15 13.0 23.0 0 A", "15 14.0 24.0 0 B"}) << 13.0 << 23.0;
        QTest::newRow("viewpoint then runway") << QList<QByteArray>({"14 12.5 22.5 0 0 Tower", rwy1}) << 12.5 << 22.5;
        // A viewpoint without a longitude is too short to use, and the position stays at 0, 0.
        QTest::newRow("no position") << QList<QByteArray>({"14 12.5"}) << 0.0 << 0.0;
    }
    void airportPosition()
    {
        QFETCH(QList<QByteArray>, body);
        QFETCH(double, lat);
        QFETCH(double, lon);
        const QString db = freshDb();
        // The airport header has to come first, since rows ahead of any header are dropped.
        QVERIFY(import(db, writeApt(QList<QByteArray>({"1 0 0 0 XPOS Position"}) + body)));
        const auto r = rows(db, "SELECT lat, lon FROM airports").value(0);
        QCOMPARE(r.value(0).toDouble(), lat);
        QCOMPARE(r.value(1).toDouble(), lon);
    }

    // Checks how parking names are made up. Gates, hangars and tie-downs are numbered by kind in
    // file order, so the hangar between two gates does not use up a gate number, and the numbering
    // starts again at the next airport.
    void rampStarts()
    {
        const QString db = freshDb();
        // The misc row takes its name from the single word after the kind, so "Cargo 7" is stored
        // as "Cargo" with type "misc". The tie_down row has no field after the kind and gets the
        // default type "GATE". The row "1300 1.6" is too short and is skipped.
        QVERIFY(import(db, writeApt({"1 0 0 0 AAAA First",
                                     "1300 1.0 2.0 90.5 gate jets|turboprops A1 Terminal",
                                     "1301 E airline",
                                     "1300 1.1 2.1 91 gate jets",
                                     "1300 1.2 2.2 92 hangar props",
                                     "1300 1.3 2.3 93 gate jets",
                                     "1300 1.4 2.4 94 misc Cargo 7",
                                     "1300 1.5 2.5 95 tie_down",
                                     "1300 1.6",
                                     "1 0 0 0 BBBB Second",
                                     "1300 3.0 4.0 0 gate heavy"})));
        QCOMPARE(rows(db, "SELECT airport_icao, name, type, lat, lon, heading FROM parkings ORDER BY id"),
                 QList<QVariantList>({{"AAAA", "Gate 1", "jets|turboprops", 1.0, 2.0, 90.5},
                                      {"AAAA", "Gate 2", "jets", 1.1, 2.1, 91.0},
                                      {"AAAA", "Hangar 1", "props", 1.2, 2.2, 92.0},
                                      {"AAAA", "Gate 3", "jets", 1.3, 2.3, 93.0},
                                      {"AAAA", "Cargo", "misc", 1.4, 2.4, 94.0},
                                      {"AAAA", "Tie-down 1", "GATE", 1.5, 2.5, 95.0},
                                      {"BBBB", "Gate 1", "heavy", 3.0, 4.0, 0.0}}));
        // Ramp-start details (1301) leave the airport's name alone.
        QCOMPARE(value(db, "SELECT name FROM airports WHERE icao='AAAA'").toString(), QStringLiteral("First"));
    }

    // An airport keeps one frequency per type, and a later row replaces an earlier one: 118.775
    // gives way to 119.9 for EDDF's tower. Unknown kind codes such as 99 are stored as OTHER, a
    // row may lack a name, and a 1055 row with only two fields is dropped.
    void frequenciesAndTower()
    {
        const QString db = freshDb();
        QVERIFY(import(db, writeApt({"1 0 1 0 EDDF Frankfurt Main",
                                     "14 50.03 8.55 0 0 Tower",
                                     "1055 118.775 5 Frankfurt Tower",
                                     "1055 119.9 5 Frankfurt Tower North",
                                     "1055 118.025 2 ATIS",
                                     "1055 121.9 4",
                                     "1055 130.0 99 Company",
                                     "1055 131000 x Ops",
                                     "1055 122.8",
                                     "1 0 0 0 XNOV No viewpoint",
                                     "1055 120.0 5 Tower",
                                     runwayRow("09", 1, 1, "27", 1, 1.02)})));
        // A 1055 row whose field 2 is no integer is the published approach row, in kHz.
        QCOMPARE(rows(db, "SELECT airport_icao, type, frequency, name FROM frequencies ORDER BY airport_icao, type"),
                 QList<QVariantList>({{"EDDF", "APP", 131.0, "x Ops"},
                                      {"EDDF", "ATIS", 118.025, "ATIS"},
                                      {"EDDF", "GND", 121.9, ""},
                                      {"EDDF", "OTHER", 130.0, "Company"},
                                      {"EDDF", "TWR", 119.9, "Frankfurt Tower North"},
                                      {"XNOV", "TWR", 120.0, "Tower"}}));
        // A tower row arises from a TWR frequency and carries the airport's name, not the
        // station's. XNOV gets one although its header flag is 0. Its place stays 0, 0 because
        // only a viewpoint positions a tower; the runway that follows does not.
        QCOMPARE(rows(db, "SELECT airport_icao, lat, lon, frequency, name FROM towers ORDER BY airport_icao"),
                 QList<QVariantList>({{"EDDF", 50.03, 8.55, 119.9, "Frankfurt Main"},
                                      {"XNOV", 0.0, 0.0, 120.0, "No viewpoint"}}));
    }

    // Nodes are keyed by airport and id, so the second row for node 1 replaces the first along
    // with its name. Edges are appended in file order and may repeat.
    void taxiNetwork()
    {
        const QString db = freshDb();
        // Several rows probe the edges of parsing. The node without an id is skipped, the edge
        // target "x" reads as 0, and only the first word of a taxiway name survives, so "Alpha
        // Bravo" becomes "Alpha". An edge without a name stores an empty string.
        QVERIFY(import(db, writeApt({"1 0 0 0 EDDF Frankfurt",
                                     "1200",
                                     "1201 50.01 8.51 both 0 A_start",
                                     "1201 50.02 8.52 junc 1",
                                     "1201 50.03 8.53 dest 1 renamed",
                                     "1201 50.04 8.54 init",
                                     "1202 0 1 twoway taxiway_E Alpha Bravo",
                                     "1202 1 x oneway runway",
                                     "1202 1 0 oneway runway 25C",
                                     "1204 departure 07L"})));
        QCOMPARE(rows(db, "SELECT airport_icao, node_id, lat, lon, node_type, node_name FROM taxiway_nodes "
                          "ORDER BY node_id"),
                 QList<QVariantList>({{"EDDF", 0, 50.01, 8.51, "both", "A_start"},
                                      {"EDDF", 1, 50.03, 8.53, "dest", "renamed"}}));
        QCOMPARE(rows(db, "SELECT airport_icao, from_node_id, to_node_id, direction, restriction, taxiway_name "
                          "FROM taxiway_edges ORDER BY id"),
                 QList<QVariantList>({{"EDDF", 0, 1, "twoway", "taxiway_E", "Alpha"},
                                      {"EDDF", 1, 0, "oneway", "runway", ""},
                                      {"EDDF", 1, 0, "oneway", "runway", "25C"}}));
    }

    // Whole files in the layouts X-Plane publishes, with a heliport and a seaplane base each.
    void publishedLayouts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<QVariantList>>("airports");
        QTest::addColumn<QList<QVariantList>>("frequencies");
        QTest::addColumn<QList<QVariantList>>("towers");
        QTest::addColumn<QList<QVariantList>>("edges");
        // Expected lists follow the sort order of the queries in publishedLayouts: airports by
        // icao, frequencies by airport and type, towers by airport, edges by insertion. New
        // entries must be placed accordingly. W55 has a CTAF frequency but no TWR one, and
        // therefore no tower row.
        QTest::newRow("apt.dat 1000")
            << "apt_1000.dat"
            << QList<QVariantList>({{"KSEA", "Seattle Tacoma Intl", 47.444, -122.309, 433, 1, 1},
                                    {"W55", "Kenmore Air Harbor", 47.625, -122.3375, 0, 0, 0},
                                    {"WA09", "Harborview Medical Center", 47.604074, -122.323639, 22, 0, 0}})
            << QList<QVariantList>({{"KSEA", "APP", 119.8, "SEATTLE APP"},
                                    {"KSEA", "ATIS", 128.3, "ATIS"},
                                    {"KSEA", "CLD", 128.0, "CLNC DEL"},
                                    {"KSEA", "DEP", 120.2, "SEATTLE DEP"},
                                    {"KSEA", "GND", 121.6, "GND"},
                                    {"KSEA", "TWR", 119.7, "TWR"},
                                    {"W55", "CTAF", 122.9, "CTAF"}})
            << QList<QVariantList>({{"KSEA", 47.444, -122.309, 119.7, "Seattle Tacoma Intl"}})
            << QList<QVariantList>({{"KSEA", 0, 1, "twoway", "taxiway", "A"}, {"KSEA", 1, 2, "twoway", "runway", ""}});
        // EDHI has a tower row while its tower flag is 0: the flag is copied from the header and
        // does not depend on the frequencies.
        QTest::newRow("apt.dat 1100")
            << "apt_1100.dat"
            << QList<QVariantList>({{"EDDH", "Hamburg", 53.63, 9.99, 53, 1, 1},
                                    {"EDHI", "Hamburg Heliport", 53.55, 9.99, 49, 0, 0},
                                    {"X44", "Miami Seaplane Base", 25.7777, -80.1675, 0, 0, 0}})
            << QList<QVariantList>({{"EDDH", "APP", 120.61, "HAMBURG RADAR"},
                                    {"EDDH", "ATIS", 123.125, "HAMBURG INFORMATION"},
                                    {"EDDH", "CLD", 121.805, "HAMBURG DELIVERY"},
                                    {"EDDH", "DEP", 124.455, "HAMBURG DEPARTURE"},
                                    {"EDDH", "GND", 121.88, "HAMBURG GROUND"},
                                    {"EDDH", "TWR", 121.28, "HAMBURG TOWER"},
                                    {"EDHI", "TWR", 123.45, "HELI TOWER"},
                                    {"X44", "CTAF", 122.8, "CTAF"}})
            << QList<QVariantList>({{"EDDH", 53.63, 9.99, 121.28, "Hamburg"},
                                    {"EDHI", 53.55, 9.99, 123.45, "Hamburg Heliport"}})
            << QList<QVariantList>({{"EDDH", 0, 1, "twoway", "runway", "05"}, {"EDDH", 1, 2, "oneway", "taxiway", ""}});
        // KDEN shows the same split between flag and tower row. CO43 has just a GND frequency, so
        // it is missing from the towers list.
        QTest::newRow("apt.dat 1200")
            << "apt_1200.dat"
            << QList<QVariantList>({{"CO43", "Denver Health Heliport", 39.729, -104.992, 5300, 0, 0},
                                    {"KDEN", "Denver Intl", 39.855, -104.66, 5431, 0, 1}})
            << QList<QVariantList>({{"CO43", "GND", 123.45, "HEALTH GROUND"},
                                    {"KDEN", "APP", 119.3, "DENVER APPROACH"},
                                    {"KDEN", "ATIS", 134.025, "D-ATIS"},
                                    {"KDEN", "GND", 121.85, "DENVER GROUND"},
                                    {"KDEN", "TWR", 118.75, "DENVER TOWER"}})
            << QList<QVariantList>({{"KDEN", 39.855, -104.66, 118.75, "Denver Intl"}})
            << QList<QVariantList>({{"KDEN", 0, 1, "twoway", "taxiway_E", "B"},
                                    {"KDEN", 1, 2, "twoway", "taxiway_D", ""}});
    }
    void publishedLayouts()
    {
        QFETCH(QString, file);
        QFETCH(QList<QVariantList>, airports);
        QFETCH(QList<QVariantList>, frequencies);
        QFETCH(QList<QVariantList>, towers);
        QFETCH(QList<QVariantList>, edges);
        const QString db = freshDb();
        // XPLANE_FIXTURE_DIR must be defined by the build as a string literal, since it is joined
        // to "/" at compile time.
        QVERIFY(import(db, QStringLiteral(XPLANE_FIXTURE_DIR "/") + file));
        // Rounding to 6 decimals removes floating-point residue, so that computed midpoints can be
        // compared with short literals.
        QCOMPARE(rows(db, "SELECT icao, name, round(lat, 6), round(lon, 6), elevation, has_tower, runway_count "
                          "FROM airports ORDER BY icao"),
                 airports);
        QCOMPARE(rows(db, "SELECT airport_icao, type, round(frequency, 6), name FROM frequencies "
                          "ORDER BY airport_icao, type"),
                 frequencies);
        QCOMPARE(rows(db, "SELECT airport_icao, round(lat, 6), round(lon, 6), frequency, name FROM towers "
                          "ORDER BY airport_icao"),
                 towers);
        QCOMPARE(rows(db, "SELECT airport_icao, from_node_id, to_node_id, direction, restriction, taxiway_name "
                          "FROM taxiway_edges ORDER BY id"),
                 edges);
    }

    // One frequency row after a tower viewpoint: what `frequencies` and `towers` hold.
    void frequencyRows_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QVariantList>("frequency"); // type, MHz, name; empty when nothing is written
        QTest::addColumn<bool>("tower");
        // The offset is added to 50 and to 1050 to form the row code, so both families name the
        // same seven kinds in the same order.
        const QList<QPair<int, QString>> kinds = {{0, "ATIS"}, {1, "CTAF"}, {2, "CLD"}, {3, "GND"},
                                                  {4, "TWR"},  {5, "APP"},  {6, "DEP"}};
        for (const auto& [offset, type] : kinds) {
            // Codes 50 to 56 count in units of 10 kHz: 12345 / 100 = 123.45 MHz.
            QTest::newRow(qPrintable(QStringLiteral("%1 in 10 kHz").arg(50 + offset)))
                << QByteArray::number(50 + offset) + " 12345 " + type.toUtf8() + " Radio"
                << QVariantList({type, 123.45, type + " Radio"}) << (type == "TWR");
            // Codes 1050 to 1056 count in kHz: 123455 / 1000 = 123.455 MHz. For 1055 the word
            // "APP" stands where a kind code could be, and as it is no integer the row is read as
            // an approach frequency.
            QTest::newRow(qPrintable(QStringLiteral("%1 in kHz").arg(1050 + offset)))
                << QByteArray::number(1050 + offset) + " 123455 " + type.toUtf8()
                << QVariantList({type, 123.455, type}) << (type == "TWR");
        }
        // Two fields are enough for code 54, giving 118.7 MHz and an empty name. The case for 1055
        // with two fields below differs: nothing is written, because its third field is needed to
        // tell the two layouts apart.
        QTest::newRow("without a name") << QByteArray("54 11870") << QVariantList({"TWR", 118.7, ""}) << true;
        // A frequency that cannot be read does not drop the row; it is stored as 0.0.
        QTest::newRow("frequency that is no number") << QByteArray("53 abc GND")
                                                     << QVariantList({"GND", 0.0, "GND"}) << false;
        // Here the third field is the integer 5, so the row is taken as a tower frequency already
        // in MHz. The next case has a word there and is divided by 1000 instead.
        QTest::newRow("1055 with a kind code") << QByteArray("1055 118.775 5 Frankfurt Tower")
                                               << QVariantList({"TWR", 118.775, "Frankfurt Tower"}) << true;
        QTest::newRow("1055 published") << QByteArray("1055 119200 SEATTLE APP")
                                        << QVariantList({"APP", 119.2, "SEATTLE APP"}) << false;
        QTest::newRow("1055 with two fields") << QByteArray("1055 119200") << QVariantList() << false;
        QTest::newRow("code alone") << QByteArray("54") << QVariantList() << false;
        // These codes lie just outside 50 to 56 and 1050 to 1056, and guard both ends of each
        // range.
        for (const char* code : {"49", "57", "1049", "1057"})
            QTest::newRow(code) << QByteArray(code) + " 12345 X" << QVariantList() << false;
    }
    void frequencyRows()
    {
        QFETCH(QByteArray, row);
        QFETCH(QVariantList, frequency);
        QFETCH(bool, tower);
        const QString db = freshDb();
        // The viewpoint stands before the frequency row, so a tower row, where one is due, has the
        // position 10.5, 20.5.
        QVERIFY(import(db, writeApt({"1 0 1 0 XFRQ Frequency Field", "14 10.5 20.5 0 0 Tower", row})));
        QCOMPARE(rows(db, "SELECT type, round(frequency, 6), name FROM frequencies"),
                 frequency.isEmpty() ? QList<QVariantList>() : QList<QVariantList>({frequency}));
        // When a tower is expected, its frequency must equal the one in the frequencies table, so
        // both expectations come from the same case value.
        QCOMPARE(rows(db, "SELECT airport_icao, lat, lon, frequency, name FROM towers"),
                 tower ? QList<QVariantList>({{"XFRQ", 10.5, 20.5, frequency.value(1), "Frequency Field"}})
                       : QList<QVariantList>());
    }

    // Helipads and water runways place an airport only when no row places it itself.
    void padPosition_data()
    {
        QTest::addColumn<QList<QByteArray>>("body");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        const QByteArray pad1 = "102 H1 10.0 20.0 0.00 15.24 15.24 2 0 0 0.25 0";
        const QByteArray pad2 = "102 H2 11.0 21.0 0.00 15.24 15.24 2 0 0 0.25 0";
        // The ends sit in fields 4, 5 and 7, 8. Their midpoint is (30.0 + 30.2) / 2 = 30.1 and
        // (40.0 + 40.4) / 2 = 40.2.
        const QByteArray water = "101 49.99 1 16 30.0 40.0 34 30.2 40.4";
        QTest::newRow("first helipad") << QList<QByteArray>({pad1, pad2}) << 10.0 << 20.0;
        QTest::newRow("water runway midpoint") << QList<QByteArray>({water, pad2}) << 30.1 << 40.2;
        QTest::newRow("viewpoint after a pad") << QList<QByteArray>({pad1, "14 12.5 22.5 0 0 Tower"}) << 12.5 << 22.5;
        // A start location yields to an earlier land runway but not to an earlier pad. This is why
        // the importer has to remember whether the position it holds is only a fallback.
        QTest::newRow("start location after a pad") << QList<QByteArray>({pad1, "15 13.0 23.0 0 Start"}) << 13.0
                                                     << 23.0;
        QTest::newRow("land runway after a water runway")
            << QList<QByteArray>({water, runwayRow("09", 1.0, 2.0, "27", 1.0, 2.02)}) << 1.0 << 2.01;
        QTest::newRow("pad after a land runway")
            << QList<QByteArray>({runwayRow("09", 1.0, 2.0, "27", 1.0, 2.02), pad1}) << 1.0 << 2.01;
        QTest::newRow("pad after a viewpoint") << QList<QByteArray>({"14 12.5 22.5 0 0 Tower", pad1}) << 12.5 << 22.5;
        // The pad lacks its longitude and the water runway its second longitude, so neither can
        // supply a position.
        QTest::newRow("short rows place nothing") << QList<QByteArray>({"102 H1 10.0", "101 49.99 1 16 30.0 40.0 34 30.2"})
                                                  << 0.0 << 0.0;
    }
    void padPosition()
    {
        QFETCH(QList<QByteArray>, body);
        QFETCH(double, lat);
        QFETCH(double, lon);
        const QString db = freshDb();
        // Code 17 opens a heliport with the same header layout as code 1.
        QVERIFY(import(db, writeApt(QList<QByteArray>({"17 0 0 0 XPAD Pad"}) + body)));
        const auto r = rows(db, "SELECT round(lat, 6), round(lon, 6) FROM airports").value(0);
        QCOMPARE(r.value(0).toDouble(), lat);
        QCOMPARE(r.value(1).toDouble(), lon);
    }

    // Numbers a file may hold that no int can: NaN reads as 0, the rest clamps.
    void runwayNumbersBounded_data()
    {
        QTest::addColumn<QByteArray>("width");
        QTest::addColumn<QByteArray>("lat");
        QTest::addColumn<int>("widthStored");
        QTest::addColumn<int>("lengthStored");
        QTest::newRow("ordinary") << QByteArray("45.72") << QByteArray("50.0") << 45 << 3648;
        // A NaN width affects the width alone; the length is computed from the coordinates and
        // stays 3648.
        QTest::newRow("NaN width") << QByteArray("nan") << QByteArray("50.0") << 0 << 3648;
        QTest::newRow("huge width") << QByteArray("1e300") << QByteArray("50.0") << INT_MAX << 3648;
        QTest::newRow("huge negative width") << QByteArray("-1e300") << QByteArray("50.0") << INT_MIN << 3648;
        // "inf" is no number, as a word would be.
        QTest::newRow("infinite width") << QByteArray("inf") << QByteArray("50.0") << 0 << 3648;
        // One NaN coordinate makes the computed length NaN, which is stored as 0, while the width
        // keeps its 45.
        QTest::newRow("NaN latitude") << QByteArray("45.72") << QByteArray("nan") << 45 << 0;
    }
    void runwayNumbersBounded()
    {
        QFETCH(QByteArray, width);
        QFETCH(QByteArray, lat);
        QFETCH(int, widthStored);
        QFETCH(int, lengthStored);
        // Splitting a full row and replacing field 1 (width) and field 9 (latitude of the first
        // end) keeps the field count at 26, so the row is not rejected as too short.
        QList<QByteArray> fields = runwayRow("18", 50.0, 8.5, "36", 50.01, 8.5).split(' ');
        fields[1] = width;
        fields[9] = lat;
        const QString db = freshDb();
        QVERIFY(import(db, writeApt({"1 0 0 0 XNUM Numbers", fields.join(' ')})));
        // Both ends carry the same width and length, so the expected pair appears twice.
        QCOMPARE(rows(db, "SELECT width, length FROM runways"),
                 QList<QVariantList>({{widthStored, lengthStored}, {widthStored, lengthStored}}));
    }

    void headers_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QList<QVariantList>>("airports");
        QTest::addColumn<int>("runways");
        const QByteArray rwy = runwayRow("09", 1, 1, "27", 1, 1.02);
        // The airport row is replaced, but the runway ends already written for the first one stay:
        // 2 + 2 = 4. The count restarts with the second header and ends at 1.
        QTest::newRow("same ident twice keeps the later row")
            << QList<QByteArray>({"1 100 0 0 DUPE Old", rwy, "1 200 1 0 DUPE New", rwy})
            << QList<QVariantList>({{"DUPE", "New", 200, 1, 1}}) << 4;
        QTest::newRow("seaplane base and heliport")
            << QList<QByteArray>({"16 0 0 0 SEAP Sea Base", "17 5 0 0 HELI Heli Pad"})
            << QList<QVariantList>({{"HELI", "Heli Pad", 5, 0, 0}, {"SEAP", "Sea Base", 0, 0, 0}}) << 0;
        // "high" gives elevation 0. "1.0" is not an integer text, so the tower flag reads as 0 as
        // well, not 1.
        QTest::newRow("name falls back to the ident, bad numbers read as 0")
            << QList<QByteArray>({"1 high 1.0 0 NONA"}) << QList<QVariantList>({{"NONA", "NONA", 0, 0, 0}}) << 0;
        // A header with fewer than five fields does not start a new airport. The second runway
        // therefore still belongs to KEEP, which ends with a count of 2 and four stored ends.
        QTest::newRow("short header continues the airport before it")
            << QList<QByteArray>({"1 0 0 0 KEEP Keep", rwy, "1 0 0", rwy})
            << QList<QVariantList>({{"KEEP", "Keep", 0, 0, 2}}) << 4;
        // The short "1 0 0" opens no airport either, so the runway after it is dropped just like
        // the rows before it.
        QTest::newRow("rows before the first header are ignored")
            << QList<QByteArray>({rwy, "1300 1 2 3 gate", "1055 118.1 5 Tower", "1 0 0", rwy})
            << QList<QVariantList>() << 0;
        QTest::newRow("no header at all") << QList<QByteArray>({"A", "I", "110 2 0.25 0 Pavement", "111 1 2"})
                                          << QList<QVariantList>() << 0;
        // mid(4) removes "100 " so another code can be put in front. 4294967396 is 2^32 + 100 and
        // would turn into 100 if it were cut to 32 bits; it must be ignored instead of being read
        // as a runway.
        QTest::newRow("row codes that are not 32-bit integers")
            << QList<QByteArray>({"1 0 0 0 CODE Codes", "100x " + rwy.mid(4), "4294967396 " + rwy.mid(4)})
            << QList<QVariantList>({{"CODE", "Codes", 0, 0, 0}}) << 0;
    }
    void headers()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<QVariantList>, airports);
        QFETCH(int, runways);
        const QString db = freshDb();
        QVERIFY(import(db, writeApt(lines)));
        QCOMPARE(rows(db, "SELECT icao, name, elevation, has_tower, runway_count FROM airports ORDER BY icao"),
                 airports);
        QCOMPARE(count(db, "runways"), runways);
        // With no airport to attach to, parkings and frequencies must not be written either.
        if (airports.isEmpty()) {
            QCOMPARE(count(db, "parkings"), 0);
            QCOMPARE(count(db, "frequencies"), 0);
        }
    }

    // The bytes \xfc and \xdf are Latin-1 letters and do not form valid UTF-8. They are decoded to
    // the replacement character, and neither the airport nor the ones after it are lost.
    void encodingAndLineEnds()
    {
        const QString db = freshDb();
        QVERIFY(import(db, writeApt({"1 1700 0 0 EDDM M\xfcnchen Franz Josef Strau\xdf",
                                     "1 1700 0 0 LOWI Innsbruck Kranebitten",
                                     runwayRow("08", 47.26, 11.33, "26", 47.26, 11.36)},
                                    "\r\n")));
        QCOMPARE(value(db, "SELECT count(*) FROM airports WHERE icao IN ('EDDM', 'LOWI')").toInt(), 2);
        const QString name = value(db, "SELECT name FROM airports WHERE icao='EDDM'").toString();
        QVERIFY(name.startsWith("M") && name.contains(QChar::ReplacementCharacter));
        // The name is the last field on its line, so this comparison would fail if the carriage
        // return were kept.
        QCOMPARE(value(db, "SELECT name FROM airports WHERE icao='LOWI'").toString(),
                 QStringLiteral("Innsbruck Kranebitten"));
        QCOMPARE(rows(db, "SELECT ident FROM runways ORDER BY id"), QList<QVariantList>({{"08"}, {"26"}}));
    }

    // Imports a base file, then a second one over it without clearing, as for a custom scenery
    // pack. Tables with a natural key (airports, nodes, towers, frequencies) take the later row,
    // while runways, parkings and edges only grow.
    void reimport()
    {
        const QString db = freshDb();
        const QString global = writeApt({"1 0 0 0 EDDF Frankfurt", runwayRow("07", 50, 8.5, "25", 50, 8.6),
                                         "1300 50 8.5 0 gate jets", "1201 50 8.5 both 1 n1",
                                         "1202 1 1 twoway taxiway A", "1055 118.1 5 Tower", "1055 118.2 2 ATIS"});
        const QString pack = writeApt({"1 0 0 0 EDDF Frankfurt Custom", runwayRow("07", 50, 8.5, "25", 50, 8.6),
                                       "1300 50 8.5 0 gate jets", "1201 50.1 8.6 junc 1",
                                       "1202 1 1 oneway taxiway B", "1055 119.1 5 Tower"});
        QVERIFY(import(db, global));
        QVERIFY(import(db, pack, false));
        QCOMPARE(count(db, "airports"), 1);
        QCOMPARE(value(db, "SELECT name FROM airports").toString(), QStringLiteral("Frankfurt Custom"));
        // Two ends from each import; nothing matches them up, although both files describe the
        // same runway 07/25.
        QCOMPARE(count(db, "runways"), 4);
        QCOMPARE(count(db, "parkings"), 2);
        QCOMPARE(count(db, "taxiway_edges"), 2);
        QCOMPARE(rows(db, "SELECT node_type FROM taxiway_nodes"), QList<QVariantList>({{"junc"}}));
        QCOMPARE(value(db, "SELECT frequency FROM towers").toDouble(), 119.1);
        // The pack replaced the TWR row and has no ATIS row, so the ATIS row of the first import
        // is still there.
        QCOMPARE(count(db, "frequencies"), 2);

        // Clearing first empties the airport tables but keeps the frequencies.
        QVERIFY(import(db, global, true));
        // The counts fall back to those of a single import, which shows that rows of both earlier
        // imports were removed.
        QCOMPARE(count(db, "runways"), 2);
        QCOMPARE(count(db, "parkings"), 1);
        QCOMPARE(count(db, "taxiway_edges"), 1);
        QCOMPARE(value(db, "SELECT name FROM airports").toString(), QStringLiteral("Frankfurt"));
        QCOMPARE(value(db, "SELECT frequency FROM frequencies WHERE type='TWR'").toDouble(), 118.1);
    }

    void finishedSignals_data()
    {
        QTest::addColumn<bool>("emitFinished");
        QTest::newRow("emit") << true;
        QTest::newRow("silent") << false;
    }
    // Checks progress reports and the finish signal for a successful import, a missing file and a
    // database that does not open. The finish signal depends on the flag in each case; progress is
    // reported either way.
    void finishedSignals()
    {
        QFETCH(bool, emitFinished);
        QList<QByteArray> lines;
        lines << "1 0 0 0 BIG Big";
        // Every third line is blank, to show that blank lines count towards progress too.
        for (int i = 0; i < 24995; ++i)
            lines << (i % 3 ? QByteArray("111 50.0 8.0") : QByteArray());
        const QString apt = writeApt(lines); // 3 header lines + 24996 + end mark = 25000 lines
        DatabaseBuilder builder;
        QSignalSpy progress(&builder, &DatabaseBuilder::importProgress);
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);

        const QString db = freshDb();
        QVERIFY(builder.importXPlaneScenery(db, apt, true, emitFinished));
        // Progress comes every 10000 lines, so 25000 lines give two reports and none at the very
        // end. The third argument is the total, so it must be known before the rows are read.
        QCOMPARE(progress.count(), 2);
        QCOMPARE(progress.at(0), QVariantList({"airports", 10000, 25000}));
        QCOMPARE(progress.at(1), QVariantList({"airports", 20000, 25000}));
        QCOMPARE(finished.count(), emitFinished ? 1 : 0);
        // takeFirst also empties the spy, so the count checks further down see only the signal of
        // their own import.
        if (emitFinished)
            QCOMPARE(finished.takeFirst(), QVariantList({"airports", true}));

        // A missing file: no schema, no file, and the signal only when asked for.
        const QString untouched = freshDb();
        QVERIFY(!builder.importXPlaneScenery(untouched, m_dir.filePath("missing/apt.dat"), true, emitFinished));
        QVERIFY(!QFile::exists(untouched));
        QCOMPARE(finished.count(), emitFinished ? 1 : 0);
        if (emitFinished)
            QCOMPARE(finished.takeFirst(), QVariantList({"airports", false}));

        // A database that cannot be opened (its folder is a regular file).
        const QString blocker = TestEnv::writeFile(m_dir.filePath(QStringLiteral("blocker%1").arg(++m_serial)), "x");
        QVERIFY(!builder.importXPlaneScenery(blocker + "/nav.db", apt, true, emitFinished));
        QCOMPARE(finished.count(), emitFinished ? 1 : 0);
        if (emitFinished)
            QCOMPARE(finished.takeFirst(), QVariantList({"airports", false}));
    }

    // A failed import must leave the earlier data as it was. Since clearing was requested as well,
    // the deletion has to belong to the same transaction as the inserts, or OLDA would be gone.
    void failedImportLeavesNothingHalfWritten()
    {
        const QString db = freshDb();
        QVERIFY(import(db, writeApt({"1 0 0 0 OLDA Old", runwayRow("09", 1, 1, "27", 1, 1.02),
                                     "1300 1 1 0 gate jets"})));
        const QString replacement = writeApt({"1 0 0 0 NEWA New", runwayRow("18", 2, 2, "36", 2.02, 2),
                                              "1055 118.1 5 Tower"});
        DatabaseBuilder builder;
        QSignalSpy finished(&builder, &DatabaseBuilder::importFinished);
        {
            // A reader holds the file, so the import's commit cannot take the write lock.
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            reader.setDatabaseName(db);
            QVERIFY(reader.open());
            QSqlQuery hold(reader);
            // A plain BEGIN takes no lock in SQLite. The read lock comes with the SELECT and is
            // held while the transaction is open, so both statements are needed.
            QVERIFY(hold.exec(QStringLiteral("BEGIN")));
            QVERIFY(hold.exec(QStringLiteral("SELECT icao FROM airports")));
            QVERIFY(hold.next());
            QVERIFY(!builder.importXPlaneScenery(db, replacement, true, true));
            // The unfinished SELECT must be reset before the transaction is committed and the
            // connection closed.
            hold.finish();
            QSqlQuery(reader).exec(QStringLiteral("COMMIT"));
            reader.close();
        }
        // Stands outside the block because Qt requires the query and database objects of a
        // connection to be destroyed before that connection is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        QCOMPARE(finished.takeFirst(), QVariantList({"airports", false}));
        QCOMPARE(rows(db, "SELECT icao FROM airports"), QList<QVariantList>({{"OLDA"}}));
        QCOMPARE(rows(db, "SELECT ident FROM runways ORDER BY id"), QList<QVariantList>({{"09"}, {"27"}}));
        QCOMPARE(count(db, "parkings"), 1);
        // The old file had no frequencies, so 0 shows that the tower frequency from the
        // replacement was rolled back too.
        QCOMPARE(count(db, "frequencies"), 0);
    }

    // A file of zero bytes is a successful import with no airports, unlike a missing file, which
    // fails. It is written directly because writeApt would add its header and end mark.
    void emptyFileReadsToItsEnd()
    {
        const QString db = freshDb();
        const QString apt = TestEnv::writeFile(m_dir.filePath("empty.dat"), QByteArray());
        QVERIFY(import(db, apt));
        QCOMPARE(count(db, "airports"), 0);
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc include has to follow
// the class, because a Q_OBJECT class defined in a .cpp file needs its generated code compiled in
// the same unit.
QTEST_GUILESS_MAIN(tst_XPlaneAptImport)
#include "tst_xplaneaptimport.moc"
