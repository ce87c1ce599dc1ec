/*
 * Drives Msfs2024NavImporter against a fake SimConnect and checks the SQLite file it writes. Tests
 * that need answers follow the same order: create the fake, attach a simulator to it, fill in its
 * facilities, open a connection, hand it to an importer and call the import. The importer pumps
 * that connection itself, so the whole exchange runs in the test's thread, and tests interfere by
 * changing how the simulator answers or by wrapping the fake's call handler. Results are read back
 * with SQL, as a text dump of the tables, or from the error log, which is cleared before each
 * test. The connection has to outlive the import that uses it, except where a test closes it on
 * purpose.
 */
#include "navimport/msfs2024navimporter.h"

#include "core/applogger.h"
#include "navdbtestutil.h"
#include "platform/simconnectapi.h"
#include "support/fakesimconnect.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

#include <memory>

using navdbtest::count;
using navdbtest::rows;
using navdbtest::value;
using Sim = FakeFacilitySimulator;

// Needed for the order column of answerOrder(), whose cells are stored as QVariant. It has to
// stand at global scope before the first use there.
Q_DECLARE_METATYPE(FakeFacilitySimulator::Order)

namespace {

// The second altitude is always 1000 above the first, so the table shows which one was stored: a
// leg built with 3000 carries 3000 and 4000, and writesEveryTable() expects 3000. Altitude and
// speed default to 0, and the tests expect 0 in the row rather than NULL.
Sim::Leg leg(qint32 type, const QByteArray& fix, char fixType, float altitude = 0, float speed = 0)
{
    Sim::Leg l;
    l.type = type;
    l.fixIcao = fix;
    l.fixRegion = "EG";
    l.fixType = fixType;
    l.altitude1 = altitude;
    l.altitude2 = altitude + 1000;
    l.speedLimit = speed;
    return l;
}

// The waypoint starts without routes; buildWorld() adds them where an airway passes. The region is
// the same "EG" that leg() and route() use, because the walk asks for a fix by ident and region
// together.
Sim::Waypoint waypoint(const QByteArray& ident, double lat, double lon)
{
    Sim::Waypoint w;
    w.ident = ident;
    w.region = "EG";
    w.lat = lat;
    w.lon = lon;
    return w;
}

Sim::Route route(const QByteArray& name, qint32 type, const QByteArray& next, char nextType,
                 const QByteArray& prev, char prevType)
{
    Sim::Route r;
    r.name = name;
    r.type = type;
    r.nextIcao = next;
    // An airway that ends at this fix has no neighbour on that side. Ident and region are then
    // both empty, so that no request can be made from half a name.
    r.nextRegion = next.isEmpty() ? QByteArray() : QByteArray("EG");
    r.nextType = nextType;
    r.prevIcao = prev;
    r.prevRegion = prev.isEmpty() ? QByteArray() : QByteArray("EG");
    r.prevType = prevType;
    return r;
}

// An airport with one runway at its reference position.
Sim::Airport airportWithRunway(const QByteArray& ident, const QByteArray& name, double lat,
                               double lon, double altitude, float heading, float length,
                               float width, qint32 primary, qint32 secondary)
{
    // Lengths and altitude go in as metres and the tests expect feet in the database, for example
    // 3900 becoming 12795. A secondary number of 0 makes a runway with one usable end, as
    // Gatwick's is.
    Sim::Airport airport;
    airport.ident = ident;
    airport.name = name;
    airport.lat = lat;
    airport.lon = lon;
    airport.altitude = altitude;
    Sim::Runway runway;
    runway.lat = lat;
    runway.lon = lon;
    runway.heading = heading;
    runway.length = length;
    runway.width = width;
    runway.primaryNumber = primary;
    runway.secondaryNumber = secondary;
    airport.runways = {runway};
    return airport;
}

// Two airports the simulator knows and one it lists but refuses, with procedures whose fixes lead
// the walk to waypoints, a VOR, a localizer, an NDB and the airways between them.
void buildWorld(Sim& sim)
{
    // The blanks around the name are deliberate: the database must hold "Heathrow". A heading of
    // exactly 90 moves the thresholds in longitude only, which keeps the expected positions
    // simple.
    Sim::Airport heathrow = airportWithRunway("EGLL", "  Heathrow ", 51.4775, -0.4614, 25, 90,
                                              3900, 50, 9, 27);
    heathrow.region = "EG";
    // A reference into the airport's runway list, used before the airport is copied into the
    // simulator. Adding a runway while it is in use could leave it dangling.
    Sim::Runway& runway = heathrow.runways.first();
    runway.surface = 4;
    // The designators end up as letters in the idents: 9 with 1 becomes 9L and 27 with 2 becomes
    // 27R.
    runway.primaryDesignator = 1;
    runway.primaryIls = "ILL";
    runway.secondaryDesignator = 2;
    runway.secondaryIls = "I27R";
    // The first type has a name in the import and is stored as TOWER; the second has none and must
    // come out as FREQ_16. The values are in kilohertz, so 118700 is stored as 118.7.
    heathrow.frequencies = {{4, 118700, "Heathrow Tower"}, {16, 121900, "Other"}};

    // One transition leg, two final legs and one missed approach leg make four rows numbered 0 to
    // 3 in that order. Each part has its own fix, so a part that is lost or out of place shows up
    // in the leg table.
    Sim::Approach ils;
    ils.runwayNumber = 27;
    ils.runwayDesignator = 2;
    ils.fafIcao = "FAF27";
    ils.fafRegion = "EG";
    ils.fafType = 'W';
    ils.transitions = {{leg(1, "BIG", 'V', 3000, 220)}};
    ils.finalLegs = {leg(2, "FAF27", 'W', 2000), leg(3, "RW27R", 'R')};
    ils.missedLegs = {leg(4, "I27R", 'V', 3000)};
    heathrow.approaches = {ils};

    Sim::Procedure sid;
    sid.name = "BPK7";
    sid.legs = {leg(5, "BPK", 'W')};
    // The transitions belong to runways 27L and 9R, neither of which is an end of the 9L/27R built
    // above. The names therefore have to come from the transition itself.
    sid.runwayTransitions = {{27, 1, {leg(6, "D270", 'W'), leg(7, "BPK", 'W')}},
                             {9, 2, {leg(6, "D090", 'W')}}};
    // The speed of 250.5 tests the rounding: the leg table must hold 251, where cutting off the
    // fraction would give 250.
    sid.enrouteTransitions = {{"ALPHA", {leg(8, "ALPHA", 'W', 6000, 250.5f)}}};
    heathrow.departures = {sid};
    Sim::Procedure star;
    star.name = "BIG1A";
    star.legs = {leg(9, "BIG", 'V')};
    star.runwayTransitions = {{27, 2, {leg(10, "FAF27", 'W')}}};
    heathrow.arrivals = {star};

    Sim::Airport gatwick = airportWithRunway("EGKK", "Gatwick", 51.148, -0.190, 60, 80, 3000, 45,
                                             8, 0);
    // A surface code the import has no text for; the row must then hold NULL.
    gatwick.runways.first().surface = 42;

    sim.airports = {heathrow, gatwick};
    sim.listedOnly = {"ZZZZ"};  // listed, but every request for it is refused

    Sim::Waypoint big = waypoint("BIG", 51.3308, 0.0325);
    // BIG is the hub of the walk. L9 leads on to ALPHA and UL9 back to NDB1, a beacon no procedure
    // mentions, so it is found only if the routes of a fix are followed.
    big.routes = {route("L9", 1, "ALPHA", 'W', "", 'W'), route("UL9", 2, "", 'W', "NDB1", 'N')};
    Sim::Waypoint alpha = waypoint("ALPHA", 51.5, 1.0);
    // ALPHA describes the same L9 segment from its other end and names BIG as a VOR. That is why
    // writesEveryTable() expects the segment twice.
    alpha.routes = {route("L9", 1, "", 'W', "BIG", 'V')};
    sim.waypoints = {waypoint("FAF27", 51.47, -0.30), waypoint("BPK", 51.75, -0.10),
                     waypoint("D270", 51.48, -0.60), waypoint("D090", 51.48, -0.30), big, alpha};

    Sim::Vor bigVor;
    // Shares ident, region and position with the waypoint BIG. The two are told apart by facility
    // type alone, and each must appear in its own table.
    bigVor.ident = "BIG";
    bigVor.region = "EG";
    bigVor.lat = 51.3308;
    bigVor.lon = 0.0325;
    bigVor.frequency = 115100;
    bigVor.range = 130;
    Sim::Vor localizer;
    localizer.ident = "I27R";
    localizer.region = "EG";
    localizer.lat = 51.46;
    localizer.lon = -0.48;
    localizer.frequency = 110300;
    localizer.range = 18;
    // The localizer width separates this facility from BIG: with it set, the import must store the
    // navaid as ILS instead of VOR.
    localizer.localizerWidth = 5;
    sim.vors = {bigVor, localizer};

    // The far end of UL9. Its frequency of 350000 is stored as 350.0, by the same factor of 1000
    // as for the VORs, and its latitude is checked as the start of the airway.
    Sim::Ndb ndb;
    ndb.ident = "NDB1";
    ndb.region = "EG";
    ndb.name = "Ndb One";
    ndb.lat = 51.0;
    ndb.lon = 0.0;
    ndb.frequency = 350000;
    ndb.range = 25;
    sim.ndbs = {ndb};
}

Msfs2024NavImporter::WaitLimits shortWaits()
{
    // The waits are bounded by a number of passes, and setting the sleeps to 0 makes those passes
    // quick. A request that stays unanswered then ends after 30 empty passes instead of real
    // seconds, which is what keeps failures() short.
    Msfs2024NavImporter::WaitLimits limits;
    limits.drainSleepMs = 0;
    limits.listPasses = 30;
    limits.listSleepMs = 0;
    limits.batchPasses = 30;
    limits.batchSleepMs = 0;
    limits.walkIdlePasses = 30;
    limits.taxiIdlePasses = 100;
    return limits;
}

// Returns the importer's errors only; other categories and lower levels are dropped. The log is
// shared by the whole process, so the result covers a single test only because init() clears it.
// refusedFieldsLogged() expects 328 lines, so the log's limit must not be lower than that.
QStringList errorLines()
{
    QStringList lines;
    for (const AppLogger::Entry& e : AppLogger::instance()->recentEntries(AppLogger::MaxEntries)) {
        if (e.level == AppLogger::Error && e.category == QLatin1String("Msfs2024"))
            lines << e.message;
    }
    return lines;
}

// Every table the import writes, as text, for comparing two imports.
QString dump(const QString& db)
{
    QString out;
    // Every query is sorted by content, and none of them selects a row id. Ids follow the order in
    // which answers arrive, and answerOrder() changes exactly that, so equal imports would
    // otherwise look different.
    const QStringList queries = {
        "SELECT icao, name, lat, lon, elevation, runway_count FROM airports ORDER BY icao",
        "SELECT airport_icao, ident, length, width, heading, lat, lon, surface, ils_ident FROM runways ORDER BY airport_icao, ident",
        "SELECT airport_icao, type, frequency, name FROM frequencies ORDER BY 1, 2",
        "SELECT airport_icao, type, name, runway_ident FROM procedures ORDER BY 1, 2, 3, 4",
        "SELECT airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_region, fix_type1, leg_type, altitude, speed_limit FROM procedure_legs ORDER BY 1, 2, 3, 4, 5",
        "SELECT ident, lat, lon, type FROM waypoints ORDER BY 1",
        "SELECT ident, type, lat, lon, freq, range_nm FROM navaids ORDER BY 1, 2",
        "SELECT name, level, from_lat, from_lon, to_lat, to_lon, from_ident, to_ident, distance, direction FROM airways ORDER BY 1, 7, 8"};
    for (const QString& q : queries) {
        for (const QVariantList& row : rows(db, q)) {
            QStringList cells;
            // A missing value is written as the word NULL, so it does not compare equal to an
            // empty text.
            for (const QVariant& v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        // Ends each table, so that a row missing at the end of one table cannot be made up for by
        // a row at the start of the next.
        out += QLatin1String("--\n");
    }
    return out;
}

} // namespace

// All tests share one temporary directory and one application log. What belongs to a single test,
// the fake, the simulator, the connection and the importer, is created inside it, and each asks
// for its own database name.
class tst_Msfs2024Import : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Grows with every call of freshDb() and is never reset, so no two calls in the program return
    // the same file.
    int m_serial = 0;

    // Returns a name without creating the file. Two calls give two names, so a test that wants to
    // read the result has to keep the string.
    QString freshDb() { return m_dir.filePath(QStringLiteral("nav%1.db").arg(++m_serial)); }

    // A database another importer wrote: one airport and a tower row the import must not touch.
    QString existingDb()
    {
        // The airport table is narrower than the one the import writes: it has no runway_count,
        // for example. writesEveryTable() reads that column afterwards, so the import has to cope
        // with an older table of the same name.
        const QString db = freshDb();
        navdbtest::exec(db, {"CREATE TABLE airports (icao TEXT PRIMARY KEY, name TEXT, lat REAL, lon REAL, elevation INTEGER)",
                             "INSERT INTO airports VALUES ('KSEA', 'Seattle', 47.4, -122.3, 433)",
                             "CREATE TABLE towers (airport_icao TEXT PRIMARY KEY, lat REAL, lon REAL, frequency REAL, name TEXT)",
                             "INSERT INTO towers VALUES ('KSEA', 47.4, -122.3, 119.9, 'Tower')"});
        return db;
    }

    // The caller owns the connection and must keep it alive for as long as an importer uses it.
    // Declaring it after the fake makes it close first at the end of the test.
    static std::unique_ptr<platform::SimConnectConnection> open(FakeSimConnect& fake)
    {
        std::unique_ptr<platform::SimConnectConnection> connection;
        fake.open("Tolmar", 0, &connection);
        return connection;
    }

    static void prepare(Msfs2024NavImporter& importer, platform::SimConnectConnection* connection)
    {
        // The importer receives a bare pointer. The tests that exchange data go through this
        // helper, because the importer's normal limits and poll interval are meant for a real
        // simulator and would make failing cases slow.
        importer.setSimConnectHandle(connection);
        importer.setWaitLimits(shortWaits());
        importer.setPollIntervalMs(0);
    }

private Q_SLOTS:
    void init() { AppLogger::instance()->clear(); }

    void writesEveryTable()
    {
        FakeSimConnect fake;
        Sim sim(&fake);
        buildWorld(sim);
        auto connection = open(fake);
        // Starts from a database that already has content instead of a new one, so the test also
        // shows what is replaced and what is kept.
        const QString db = existingDb();

        Msfs2024NavImporter importer;
        prepare(importer, connection.get());
        QSignalSpy progress(&importer, &Msfs2024NavImporter::progress);
        QSignalSpy finished(&importer, &Msfs2024NavImporter::finished);
        QVERIFY(importer.importToDatabase(db));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), true);

        // The ten steps, each counted of ten.
        QList<int> steps;
        // Reports from within a stage also count to ten but carry a suffix such as "(3/5)" in
        // their text. The pattern removes those, leaving one report for each step.
        for (const QList<QVariant>& p : std::as_const(progress)) {
            if (p.at(2).toInt() == 10 && !p.at(0).toString().contains(QRegularExpression("\\(\\d+/\\d+\\)")))
                steps << p.at(1).toInt();
        }
        QCOMPARE(steps, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

        // Elevations are converted and rounded: 25 m gives 82 ft and 60 m gives 197 ft.
        // runway_count counts runways, not ends, so Heathrow has 1 here and two runway rows. ZZZZ
        // and the old KSEA must both be missing.
        QCOMPARE(rows(db, "SELECT icao, name, elevation, runway_count FROM airports ORDER BY icao"),
                 (QList<QVariantList>{{"EGKK", "Gatwick", 197, 1}, {"EGLL", "Heathrow", 82, 1}}));
        QCOMPARE(value(db, "SELECT lat FROM airports WHERE icao='EGLL'").toDouble(), 51.4775);
        // The tower row survives although the airport it belongs to has been replaced.
        QCOMPARE(count(db, "towers"), 1);

        // Runway 09L/27R: thresholds half the length either side of the centre along the heading.
        const auto runwayRows = rows(db, "SELECT ident, length, width, heading, lat, lon, surface, ils_ident "
                                         "FROM runways WHERE airport_icao='EGLL' ORDER BY id");
        QCOMPARE(runwayRows.size(), 2);
        // 3900 m by 50 m is 12795 ft by 164 ft. The ident carries no leading zero, and the primary
        // end comes first because the rows are sorted by id.
        QCOMPARE(runwayRows[0].mid(0, 4), (QVariantList{"9L", 12795, 164, 90.0}));
        QCOMPARE(runwayRows[1].mid(0, 4), (QVariantList{"27R", 12795, 164, 270.0}));
        // Half the length, 1950 m, divided by the length of a degree of longitude at this
        // latitude, about 69300 m, gives about 0.0281 degrees. The primary end lies west of the
        // centre, because an aircraft on heading 90 starts there.
        const double dLon = 1950.0 / (std::cos(51.4775 * M_PI / 180) * 111320.0);
        QVERIFY(qAbs(runwayRows[0][5].toDouble() - (-0.4614 - dLon)) < 1e-6);
        QVERIFY(qAbs(runwayRows[1][5].toDouble() - (-0.4614 + dLon)) < 1e-6);
        // Flying due east must leave the latitude alone. The tolerance of a millionth of a degree,
        // about 10 cm, covers the fact that the cosine of 90 degrees is not exactly zero in
        // floating point.
        QVERIFY(qAbs(runwayRows[0][4].toDouble() - 51.4775) < 1e-6);
        QCOMPARE(runwayRows[0][6].toString(), QStringLiteral("Asphalt"));
        QCOMPARE(runwayRows[0][7].toString(), QStringLiteral("ILL"));
        QCOMPARE(runwayRows[1][7].toString(), QStringLiteral("I27R"));
        // Gatwick: one end only, unknown surface code stored as NULL.
        QCOMPARE(rows(db, "SELECT ident, surface IS NULL FROM runways WHERE airport_icao='EGKK'"),
                 (QList<QVariantList>{{"8", 1}}));

        QCOMPARE(rows(db, "SELECT airport_icao, type, frequency, name FROM frequencies ORDER BY type"),
                 (QList<QVariantList>{{"EGLL", "FREQ_16", 121.9, "Other"},
                                      {"EGLL", "TOWER", 118.7, "Heathrow Tower"}}));

        // One row per SID/STAR runway transition, one per approach.
        QCOMPARE(rows(db, "SELECT type, name, runway_ident FROM procedures ORDER BY type, runway_ident"),
                 (QList<QVariantList>{{"APPROACH", "27R", "27R"},
                                      {"SID", "BPK7", "27L"},
                                      {"SID", "BPK7", "9R"},
                                      {"STAR", "BIG1A", "27R"}}));
        // Shows how seq is counted. An approach runs through transition, final and missed legs
        // without a restart; each runway transition of a SID or STAR starts again at 0; the
        // enroute leg ALPHA has 1, following the one main leg. Reading by id also checks the order
        // of writing.
        QCOMPARE(rows(db, "SELECT proc_type, runway, seq, fix_ident, fix_type1, leg_type, altitude, speed_limit "
                          "FROM procedure_legs ORDER BY id"),
                 (QList<QVariantList>{
                     {"APPROACH", "approach_trans", 0, "BIG", "VOR", 1, 3000.0, 220},
                     {"APPROACH", "approach_trans", 1, "FAF27", "WAYPOINT", 2, 2000.0, 0},
                     {"APPROACH", "approach_trans", 2, "RW27R", "RUNWAY", 3, 0.0, 0},
                     {"APPROACH", "approach_trans", 3, "I27R", "VOR", 4, 3000.0, 0},
                     {"SID", "main", 0, "BPK", "WAYPOINT", 5, 0.0, 0},
                     {"SID", "27L", 0, "D270", "WAYPOINT", 6, 0.0, 0},
                     {"SID", "27L", 1, "BPK", "WAYPOINT", 7, 0.0, 0},
                     {"SID", "9R", 0, "D090", "WAYPOINT", 6, 0.0, 0},
                     {"SID", "enroute_trans", 1, "ALPHA", "WAYPOINT", 8, 6000.0, 251},
                     {"STAR", "main", 0, "BIG", "VOR", 9, 0.0, 0},
                     {"STAR", "27R", 0, "FAF27", "WAYPOINT", 10, 0.0, 0}}));

        // The walk: every named fix, the VOR and NDB also as waypoints, airways through BIG.
        QCOMPARE(rows(db, "SELECT ident, type FROM waypoints ORDER BY ident"),
                 (QList<QVariantList>{{"ALPHA", "1"}, {"BIG", "1"}, {"BPK", "1"}, {"D090", "1"},
                                      {"D270", "1"}, {"FAF27", "1"}}));
        QCOMPARE(rows(db, "SELECT ident, type, freq, range_nm FROM navaids ORDER BY ident"),
                 (QList<QVariantList>{{"BIG", "VOR", 115.1, 130.0},
                                      {"I27R", "ILS", 110.3, 18.0},
                                      {"NDB1", "NDB", 350.0, 25.0}}));
        // L9 appears twice because BIG and ALPHA both list it; both rows have to run from BIG to
        // ALPHA with the same bearing, whichever fix they came from. UL9 is known from BIG alone,
        // through its previous neighbour, so NDB1 is its start. Bearings are whole degrees stored
        // as text.
        QCOMPARE(rows(db, "SELECT name, level, from_ident, to_ident, direction FROM airways ORDER BY name, from_ident"),
                 (QList<QVariantList>{{"L9", "LOW", "BIG", "ALPHA", "74"},
                                      {"L9", "LOW", "BIG", "ALPHA", "74"},
                                      {"UL9", "HIGH", "NDB1", "BIG", "4"}}));
        // 51.0 is the beacon's own latitude, so the position came from the NDB that was looked up
        // and not from BIG.
        QCOMPARE(value(db, "SELECT from_lat FROM airways WHERE name='UL9'").toDouble(), 51.0);
        // The shapes of this writer: airways without waypoint ids, frequencies by row id, and
        // the taxi tables ready for diagrams.
        QVERIFY(!navdbtest::columns(db, "airways").contains("from_waypoint_id"));
        // A table keyed by airport and type could not hold two frequencies of one type, so the row
        // id has to come first.
        QCOMPARE(navdbtest::columns(db, "frequencies").first(), QStringLiteral("id"));
        QCOMPARE(navdbtest::columns(db, "taxiway_edges"),
                 (QStringList{"airport_icao", "from_node_id", "to_node_id", "direction", "restriction",
                              "taxiway_name"}));
        QVERIFY(navdbtest::objects(db, "index").contains("idx_parkings_airport"));
        QVERIFY(!errorLines().contains(QStringLiteral("Database table creation failed")));
        QCOMPARE(value(db, "SELECT value FROM navdata_meta WHERE key='provider'").toString(),
                 QStringLiteral("MSFS 2024 SimConnect"));

        // Every request named the facility it asked for, per-airport ones from id 101 on.
        const auto counts = fake.callsOf("RequestFacilityData");
        // Definition 1001 is the first request made for each listed airport. There are three ids
        // for two imported airports, since ZZZZ is listed and therefore asked for as well. args[0]
        // is the definition and args[1] the request id.
        QList<quint32> countIds;
        for (const auto& call : counts) {
            if (call.args[0].toUInt() == 1001)
                countIds << call.args[1].toUInt();
        }
        QCOMPARE(countIds, (QList<quint32>{101, 102, 103}));
        // The walk uses the extended call, which takes a region beside the ident. FAF27 comes
        // first although no leg before it in the approach names it: it is the approach's own final
        // fix.
        const auto walk = fake.callsOf("RequestFacilityData_EX1");
        QVERIFY(!walk.isEmpty());
        QCOMPARE(walk.first().args[2].toByteArray(), QByteArray("FAF27"));
        QCOMPARE(walk.first().args[3].toByteArray(), QByteArray("EG"));
    }

    // The expected offsets are those of the primary end, half of 2000 m turned into degrees of
    // latitude. Heading 0 puts that end 1000 m south of the centre, heading 200 about 940 m north
    // of it.
    void runwayThresholds_data()
    {
        QTest::addColumn<float>("heading");
        QTest::addColumn<double>("secondaryHeading");
        QTest::addColumn<double>("primaryLatOffset");
        QTest::newRow("north") << 0.0f << 180.0 << -1000.0 / 111320.0;
        QTest::newRow("past south") << 200.0f << 20.0 << -std::cos(200.0f * 0.017453292f) * 1000.0 / 111320.0;
        // An edge of the opposite heading: 180 becomes 360 and not 0, while 200 becomes 20.
        QTest::newRow("south") << 180.0f << 360.0 << 1000.0 / 111320.0;
    }

    // Thresholds half the length from the centre; lengths and widths in feet; one runway
    // transition without a runway number keeps its transition label.
    void runwayThresholds()
    {
        QFETCH(float, heading);
        QFETCH(double, secondaryHeading);
        QFETCH(double, primaryLatOffset);

        FakeSimConnect fake;
        Sim sim(&fake);
        Sim::Airport airport = airportWithRunway("TEST", "Test", 10, 20, 100, heading, 2000, 45, 1, 19);
        Sim::Procedure sid;
        sid.name = "X1";
        // Runway number 0 means that the transition names no runway, so no ident can be built for
        // it.
        sid.runwayTransitions = {{0, 0, {leg(1, "", 'W')}}};
        airport.departures = {sid};
        sim.airports = {airport};
        auto connection = open(fake);
        Msfs2024NavImporter importer;
        prepare(importer, connection.get());
        const QString db = freshDb();
        QVERIFY(importer.importToDatabase(db));

        QCOMPARE(value(db, "SELECT elevation FROM airports").toInt(), 328);
        const auto r = rows(db, "SELECT ident, length, width, heading, lat FROM runways ORDER BY id");
        QCOMPARE(r.size(), 2);
        // 2000 m is 6561.7 ft and 45 m is 147.6 ft, so both values have to be rounded up; cutting
        // off the fraction would give 6561 and 147.
        QCOMPARE(r[0].mid(0, 3), (QVariantList{"1", 6562, 148}));
        QCOMPARE(r[1][0].toString(), QStringLiteral("19"));
        QCOMPARE(r[0][3].toDouble(), double(heading));
        QCOMPARE(r[1][3].toDouble(), secondaryHeading);
        // The two ends must mirror each other about the centre, so one offset serves for both with
        // its sign turned. The tolerance corresponds to about 1 cm.
        QVERIFY(qAbs(r[0][4].toDouble() - (10.0 + primaryLatOffset)) < 1e-7);
        QVERIFY(qAbs(r[1][4].toDouble() - (10.0 - primaryLatOffset)) < 1e-7);

        // The leg is kept under a general label and with an empty fix, but there is no row in
        // procedures, because that table has one row for each runway transition and this one has
        // no runway.
        QCOMPARE(rows(db, "SELECT runway, fix_ident FROM procedure_legs"),
                 (QList<QVariantList>{{"runway_trans", ""}}));
        QCOMPARE(count(db, "procedures"), 0);
    }

    // Answers that arrive in another order than asked, or mixed with other answers, fill the
    // same rows: every element is filed under the request it answers.
    void answerOrder_data()
    {
        // The first two rows change the order of the facility answers, the third the order in
        // which the parts of the airport list arrive.
        QTest::addColumn<FakeFacilitySimulator::Order>("order");
        QTest::addColumn<bool>("partsReversed");
        QTest::newRow("children before their facility") << Sim::Order::ChildrenFirst << false;
        QTest::newRow("answers interleaved") << Sim::Order::Interleaved << false;
        QTest::newRow("list parts last first") << Sim::Order::AsDefined << true;
    }

    void answerOrder()
    {
        QFETCH(FakeFacilitySimulator::Order, order);
        QFETCH(bool, partsReversed);

        // The reference is imported from the same world in plain order. It has its own fake inside
        // the block, so nothing of that exchange is left when the second import begins.
        const QString reference = freshDb();
        {
            FakeSimConnect fake;
            Sim sim(&fake);
            buildWorld(sim);
            auto connection = open(fake);
            Msfs2024NavImporter importer;
            prepare(importer, connection.get());
            QVERIFY(importer.importToDatabase(reference));
        }
        FakeSimConnect fake;
        Sim sim(&fake);
        buildWorld(sim);
        sim.order = order;
        sim.listPartsReversed = partsReversed;
        // With one airport to a part, the list of three arrives in three parts, so the importer
        // cannot treat the first part as the whole list. The batch size of 1 below also cuts the
        // requests differently from the reference, and the rows must still be equal.
        sim.listPartSize = 1;
        auto connection = open(fake);
        Msfs2024NavImporter importer;
        prepare(importer, connection.get());
        importer.setBatchSize(1);
        const QString db = freshDb();
        QVERIFY(importer.importToDatabase(db));
        QCOMPARE(dump(db), dump(reference));
        // Two empty dumps would also be equal; this makes sure that something was imported.
        QVERIFY(dump(db).contains(QLatin1String("EGLL|Heathrow")));
    }

    // The simulator answers badly or not at all: every wait ends within its bound, the
    // database keeps what it held, and the failing stage is reported.
    void failures_data()
    {
        // The stage is where the import must give up. Silence already ends the first stage that
        // asks for facilities, airport_counts, while refusals count as answers there and the
        // import fails one stage later, in airport_basic.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("stage");
        QTest::newRow("list never answered") << "listNever" << "airport_list";
        QTest::newRow("list refused with an exception") << "listException" << "airport_list";
        QTest::newRow("list request refused") << "listRefused" << "airport_list";
        QTest::newRow("empty list") << "listEmpty" << "airport_list";
        QTest::newRow("facilities never answered") << "facilityNever" << "airport_counts";
        QTest::newRow("facilities only exceptions") << "facilityExceptions" << "airport_basic";
        QTest::newRow("airport elements short") << "airportShort" << "airport_basic";
        QTest::newRow("every request refused") << "requestsRefused" << "airport_basic";
        QTest::newRow("walk never answered") << "walkNever" << "navaids";
        QTest::newRow("database cannot be opened") << "badDb" << "write";
        QTest::newRow("connection closed while waiting") << "connectionClosed" << "airport_counts";
    }

    void failures()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, stage);

        FakeSimConnect fake;
        Sim sim(&fake);
        buildWorld(sim);
        auto connection = open(fake);
        QString db = existingDb();
        // Taken before the import and before the path can be swapped, so it describes the database
        // that has to stay as it was.
        const QString before = dump(db);

        if (scenario == "listNever")
            sim.listAnswer = Sim::Answer::Never;
        else if (scenario == "listException")
            sim.listAnswer = Sim::Answer::ExceptionsOnly;
        else if (scenario == "listRefused")
            fake.setCallResult("RequestFacilitiesList", platform::SimConnectResult::Fail);
        else if (scenario == "listEmpty") {
            // Both lists have to be emptied: an airport in listedOnly would still be listed and
            // the list would not be empty.
            sim.airports.clear();
            sim.listedOnly.clear();
        } else if (scenario == "facilityNever" || scenario == "connectionClosed")
            sim.facilityAnswer = Sim::Answer::Never;
        else if (scenario == "facilityExceptions")
            sim.facilityAnswer = Sim::Answer::ExceptionsOnly;
        else if (scenario == "airportShort")
            sim.truncatedTypes = {0};
        else if (scenario == "requestsRefused")
            fake.setCallResult("RequestFacilityData", platform::SimConnectResult::Fail);
        else if (scenario == "badDb")
            db = TestEnv::writeFile(m_dir.filePath("plainfile"), "x") + "/nav.db";

        Msfs2024NavImporter importer;
        prepare(importer, connection.get());
        if (scenario == "walkNever") {
            // Airports answer, the fixes never do.
            sim.waypoints.clear();
            sim.vors.clear();
            sim.ndbs.clear();
            // Swallows the walk's requests, so neither data nor an exception comes back for them.
            // The old handler is copied into the capture before the new one is assigned; calling
            // fake.onCall from inside instead would make the handler call itself without end.
            fake.onCall = [inner = fake.onCall](const FakeSimConnect::Call& call) {
                if (call.function != "RequestFacilityData_EX1")
                    inner(call);
            };
        }
        if (scenario == "connectionClosed") {
            // The back-end drops the connection while the importer waits for the first answers.
            fake.onCall = [&connection, &importer, inner = fake.onCall](const FakeSimConnect::Call& call) {
                inner(call);
                if (call.function == "RequestFacilityData")
                    QTimer::singleShot(0, &importer, [&connection]() { connection.reset(); });
            };
        }

        QSignalSpy finished(&importer, &Msfs2024NavImporter::finished);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!importer.importToDatabase(db));
        // Generous beside the short waits set by prepare(); it is there to catch a wait that has
        // lost its limit.
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        // The second argument of finished names the stage that failed, which is what a user gets
        // to see of the cause.
        QCOMPARE(finished.first().at(1).toString(), stage);
        // In the badDb case the path points below a plain file, so there is no database to
        // compare.
        if (scenario != "badDb") {
            QCOMPARE(dump(db), before);
            // Read apart from dump(), whose airport query names runway_count, a column that
            // existingDb() does not create.
            QCOMPARE(rows(db, "SELECT icao FROM airports"), (QList<QVariantList>{{"KSEA"}}));
        }
        QVERIFY(!errorLines().isEmpty());
    }

    // A short element of one kind is skipped; the rest of the import stands.
    void shortElementSkipped()
    {
        FakeSimConnect fake;
        Sim sim(&fake);
        buildWorld(sim);
        // The two element types hit here are runways and VORs. There are two of each in the world,
        // Heathrow's and Gatwick's runway and BIG and I27R, which gives the four skipped elements
        // in the log line.
        sim.truncatedTypes = {1, 19};
        sim.truncatedBytes = 60;
        auto connection = open(fake);
        Msfs2024NavImporter importer;
        prepare(importer, connection.get());
        const QString db = freshDb();
        QVERIFY(importer.importToDatabase(db));
        QCOMPARE(count(db, "airports"), 2);
        QCOMPARE(count(db, "runways"), 0);
        // The NDB is an element of another type and must come through, although both VORs next to
        // it were dropped.
        QCOMPARE(rows(db, "SELECT ident FROM navaids"), (QList<QVariantList>{{"NDB1"}}));
        QVERIFY(errorLines().contains(QStringLiteral("Skipped 4 facility elements shorter than their layout")));
    }

    // The walk asks with region and type first and falls back to the ident alone.
    void walkFallsBackWithoutRegion()
    {
        FakeSimConnect fake;
        Sim sim(&fake);
        buildWorld(sim);
        // The call itself reports failure, so the importer learns of it at once and can repeat the
        // request in the plain form.
        fake.setCallResult("RequestFacilityData_EX1", platform::SimConnectResult::Fail);
        auto connection = open(fake);
        Msfs2024NavImporter importer;
        prepare(importer, connection.get());
        const QString db = freshDb();
        QVERIFY(importer.importToDatabase(db));
        // The same six waypoints and three navaids as with regions in writesEveryTable(): nothing
        // is lost on the fallback.
        QCOMPARE(count(db, "waypoints"), 6);
        QCOMPARE(count(db, "navaids"), 3);
        for (const auto& call : fake.callsOf("RequestFacilityData")) {
            // Definitions from 2001 on belong to the walk. The per-airport requests use lower
            // numbers and the same call, so they have to be left out of this check.
            if (call.args[0].toUInt() >= 2001)
                QVERIFY(call.args[3].toByteArray().isEmpty());
        }
    }

    // Batches of the per-airport stages: each ends with one progress report.
    void batchProgress()
    {
        FakeSimConnect fake;
        Sim sim(&fake);
        buildWorld(sim);
        // A copy and not a reference, because appending to the list below may move its elements.
        // With the two copies of Gatwick and the refused ZZZZ, five airports are listed.
        Sim::Airport extra = sim.airports[1];
        for (const char* ident : {"EGAA", "EGBB"}) {
            extra.ident = ident;
            sim.airports.append(extra);
        }
        auto connection = open(fake);
        Msfs2024NavImporter importer;
        prepare(importer, connection.get());
        importer.setBatchSize(2);
        QSignalSpy progress(&importer, &Msfs2024NavImporter::progress);
        QVERIFY(importer.importToDatabase(freshDb()));
        QList<QVariantList> countsStage;
        for (const QList<QVariant>& p : std::as_const(progress)) {
            // The opening bracket in the prefix selects the reports on batches and leaves out the
            // one for the step as a whole.
            if (p.at(0).toString().startsWith(QStringLiteral("设施数量 (")))
                countsStage << QVariantList{p.at(0), p.at(1), p.at(2)};
        }
        // The counts are the third of ten steps, and a batch reports its share of that in whole
        // numbers: 3 * 3 / 5 is 1 after three airports, and 3 * 5 / 5 is 3 at the end.
        QCOMPARE(countsStage, (QList<QVariantList>{{"设施数量 (3/5)", 3 * 3 / 5, 10},
                                                   {"设施数量 (5/5)", 3, 10}}));
    }

    // Definitions are registered once on a connection, shared with the taxi request, and again
    // on a new connection.
    void definitionsOncePerConnection()
    {
        FakeSimConnect fake;
        Sim sim(&fake);
        buildWorld(sim);
        auto first = open(fake);
        {
            Msfs2024NavImporter importer;
            prepare(importer, first.get());
            QVERIFY(importer.importToDatabase(freshDb()));
            // The second import by the same importer must not register again. The second argument
            // of callsOf() below selects the connection, 0 for the first one opened.
            QVERIFY(importer.importToDatabase(freshDb()));
        }
        QCOMPARE(fake.callsOf("AddToFacilityDefinition", 0).size(), 328);
        QVERIFY(Msfs2024NavImporter::isDefinitionRegistered(first.get(), 1006));

        // A taxi request on the same connection registers nothing more.
        {
            // A new importer on the old connection: what has been registered must be remembered
            // for the connection and not in the importer.
            Msfs2024NavImporter importer;
            prepare(importer, first.get());
            importer.requestAirportTaxi("EGLL", 51.4775, -0.4614, freshDb());
        }
        QCOMPARE(fake.callsOf("AddToFacilityDefinition", 0).size(), 328);

        // A connection opened afterwards, first used by a taxi request: 36 fields, then the
        // import registers the rest without the taxi definition again.
        first.reset();
        auto second = open(fake);
        {
            Msfs2024NavImporter importer;
            prepare(importer, second.get());
            importer.requestAirportTaxi("EGLL", 51.4775, -0.4614, freshDb());
        }
        QCOMPARE(fake.callsOf("AddToFacilityDefinition", 1).size(), 36);
        {
            Msfs2024NavImporter importer;
            prepare(importer, second.get());
            QVERIFY(importer.importToDatabase(freshDb()));
        }
        const auto calls = fake.callsOf("AddToFacilityDefinition", 1);
        // The total matches the first connection: the 36 taxi fields plus the 292 the import still
        // had to add.
        QCOMPARE(calls.size(), 328);
        int taxiFields = 0;
        for (const auto& call : calls)
            taxiFields += call.args[0].toUInt() == 1008 ? 1 : 0;
        QCOMPARE(taxiFields, 36);
    }

    // Refused fields are logged one by one and registration goes on.
    void refusedFieldsLogged()
    {
        FakeSimConnect fake;
        // Every field is refused, which gives one log line for each. No simulator is attached
        // because registration needs no answers.
        fake.setCallResult("AddToFacilityDefinition", platform::SimConnectResult::Fail);
        auto connection = open(fake);
        Msfs2024NavImporter importer;
        importer.setSimConnectHandle(connection.get());
        // Still returns true: refused fields are logged but do not count as a failure of the
        // registration.
        QVERIFY(importer.registerFacilityDefinitions());
        const QStringList errors = errorLines();
        QCOMPARE(errors.size(), 328);
        QCOMPARE(errors.first(), QStringLiteral("Failed to register data definition: OPEN AIRPORT"));
        QCOMPARE(errors.last(), QStringLiteral("Failed to register data definition: CLOSE VOR"));
        // Notes a definition id only when it changes. An id whose fields were split into two
        // groups would appear twice, so the list also proves that each definition is registered in
        // one piece.
        QList<quint32> order;
        for (const auto& call : fake.callsOf("AddToFacilityDefinition")) {
            if (order.isEmpty() || order.last() != call.args[0].toUInt())
                order << call.args[0].toUInt();
        }
        QCOMPARE(order, (QList<quint32>{1001, 1002, 1003, 1005, 1006, 1007, 1008, 2001, 2002, 2003, 2004}));
    }

    // While an import pumps a connection, a taxi request on it waits its turn: it is refused
    // and takes none of the import's answers.
    void connectionInUse()
    {
        FakeSimConnect fake;
        Sim sim(&fake);
        buildWorld(sim);
        auto connection = open(fake);
        Msfs2024NavImporter importer;
        prepare(importer, connection.get());
        // The import makes many requests, and this flag limits the experiment to the first. The
        // two results start with the values that must not remain, so a lambda that never ran would
        // fail the checks.
        bool asked = false;
        bool taxiResult = true;
        bool inUse = false;
        fake.onCall = [&, inner = fake.onCall](const FakeSimConnect::Call& call) {
            inner(call);
            if (call.function != "RequestFacilityData" || asked)
                return;
            asked = true;
            // The timer fires while the importer waits and processes events, so the taxi request
            // arrives in the middle of the import. Made directly in the handler, it would run
            // inside the import's own call.
            QTimer::singleShot(0, &importer, [&]() {
                inUse = Msfs2024NavImporter::isConnectionInUse(connection.get());
                // A second importer, so the refusal has to come from a record of the connection
                // that all importers share.
                Msfs2024NavImporter taxi;
                prepare(taxi, connection.get());
                taxiResult = taxi.requestAirportTaxi("EGLL", 51.4775, -0.4614, freshDb());
            });
        };
        const QString db = freshDb();
        QVERIFY(importer.importToDatabase(db));
        QVERIFY(asked);
        QVERIFY(inUse);
        QVERIFY(!taxiResult);
        QCOMPARE(count(db, "airports"), 2);
        // The connection has to be given back after the import, or every later taxi request on it
        // would be refused.
        QVERIFY(!Msfs2024NavImporter::isConnectionInUse(connection.get()));
    }

    void withoutConnection()
    {
        // The fake is not connected to the importer in any way; it is there to show that the
        // import gave up before making a single call.
        FakeSimConnect fake;
        Msfs2024NavImporter importer;
        QSignalSpy finished(&importer, &Msfs2024NavImporter::finished);
        QVERIFY(!importer.importToDatabase(freshDb()));
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("connection"));
        QVERIFY(fake.calls().isEmpty());
    }
};

// No window or display is needed, but the application object is, because the zero timers in
// failures() and connectionInUse() fire only when events are processed.
QTEST_GUILESS_MAIN(tst_Msfs2024Import)
#include "tst_msfs2024import.moc"
