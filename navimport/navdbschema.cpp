/*
 * Keeps the SQL text that creates the navigation tables and hands it out as lists or single
 * statements; nothing is executed here. The fixed texts come in three sets: the base shape, the
 * BGL shapes and the few statements the MSFS 2024 import has for itself. The MSFS 2024 lists are
 * put together largely by looking up statements of the other two sets by object name, so a change
 * to one of those texts reaches them as well. A list has to be run in its order, because an index
 * can only be created once its table exists.
 */
#include "navimport/navdbschema.h"

#include <iterator>

namespace navdb {

namespace {

// The airport ident is the primary key, so an insert with OR REPLACE swaps the whole row: columns
// the new insert does not name, such as city and longest_runway, fall back to their default, here
// NULL.
const char* const kAirports =
    "CREATE TABLE IF NOT EXISTS airports ("
    "icao TEXT PRIMARY KEY, name TEXT, lat REAL, lon REAL, elevation INTEGER, "
    "city TEXT, country TEXT, has_tower INTEGER DEFAULT 0, runway_count INTEGER DEFAULT 0, "
    "longest_runway TEXT)";

// Two inserts of the same runway give two rows, since only the row id is unique. ils_course exists
// in this shape but not in the BGL one, so a statement that names it fails on a table created in
// the BGL shape.
const char* const kRunways =
    "CREATE TABLE IF NOT EXISTS runways ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, ident TEXT, length INTEGER, "
    "width INTEGER, heading REAL, lat REAL, lon REAL, surface TEXT, ils_freq REAL DEFAULT 0, "
    "ils_ident TEXT, ils_course REAL DEFAULT 0)";

// The localizers and glide slopes of the X-Plane navaid file by runway end, kept apart from the
// runways because the navaid file is read before the airports whose runways they serve.
const char* const kRunwayIls =
    "CREATE TABLE IF NOT EXISTS runway_ils ("
    "airport_icao TEXT NOT NULL, runway TEXT NOT NULL, ident TEXT, freq REAL DEFAULT 0, "
    "course REAL DEFAULT 0, PRIMARY KEY (airport_icao, runway))";

const char* const kNavaids =
    "CREATE TABLE IF NOT EXISTS navaids ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, ident TEXT, type TEXT, lat REAL, lon REAL, freq REAL, "
    "range_nm REAL DEFAULT 0, airport_icao TEXT)";

const char* const kWaypoints =
    "CREATE TABLE IF NOT EXISTS waypoints ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, ident TEXT, lat REAL, lon REAL, type TEXT)";

// Each segment carries the ident and coordinates of both ends itself, so it can be read without
// joining waypoints. The two waypoint id columns are absent from the BGL shape; AirwayWriter
// therefore writes them only on request.
const char* const kAirways =
    "CREATE TABLE IF NOT EXISTS airways ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, level TEXT, from_waypoint_id INTEGER, "
    "to_waypoint_id INTEGER, from_lat REAL DEFAULT 0, from_lon REAL DEFAULT 0, "
    "to_lat REAL DEFAULT 0, to_lon REAL DEFAULT 0, from_ident TEXT DEFAULT '', "
    "to_ident TEXT DEFAULT '', distance REAL DEFAULT 0, direction TEXT DEFAULT 'B')";

const char* const kProcedures =
    "CREATE TABLE IF NOT EXISTS procedures ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, type TEXT, runway_ident TEXT, "
    "name TEXT)";

// Fix types and the leg type are text here, while the BGL shape has a numeric fix_type and
// leg_type and its own distance and altitude columns. A writer must know which shape the table
// has, because IF NOT EXISTS leaves an existing table of the other shape untouched;
// ProcedureLegWriter::Shape makes that choice.
const char* const kProcedureLegs =
    "CREATE TABLE IF NOT EXISTS procedure_legs ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, proc_name TEXT, proc_type TEXT, "
    "runway TEXT, seq INTEGER, fix_ident TEXT, fix_region TEXT, fix_type1 TEXT, fix_type2 TEXT, "
    "fix_type3 TEXT, leg_type TEXT, lat REAL, lon REAL, altitude REAL, speed_limit INTEGER, "
    "alt_descriptor TEXT, altitude2 REAL, course REAL, theta REAL, rho REAL, distance REAL, "
    "rec_navaid TEXT)";

// The UNIQUE pair makes a node number valid within one airport only and lets OR REPLACE overwrite
// a node instead of adding a second one. The replacement gets a new id, so edges refer to node_id,
// not to id.
const char* const kTaxiwayNodes =
    "CREATE TABLE IF NOT EXISTS taxiway_nodes ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT NOT NULL, node_id INTEGER NOT NULL, "
    "lat REAL NOT NULL, lon REAL NOT NULL, node_type TEXT, node_name TEXT, "
    "UNIQUE(airport_icao, node_id))";

const char* const kTaxiwayEdges =
    "CREATE TABLE IF NOT EXISTS taxiway_edges ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT NOT NULL, "
    "from_node_id INTEGER NOT NULL, to_node_id INTEGER NOT NULL, direction TEXT, "
    "restriction TEXT, taxiway_name TEXT)";

const char* const kTaxiways =
    "CREATE TABLE IF NOT EXISTS taxiways ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, name TEXT, width REAL DEFAULT 0, "
    "path TEXT)";

const char* const kParkings =
    "CREATE TABLE IF NOT EXISTS parkings ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, name TEXT, type TEXT DEFAULT 'GATE', "
    "lat REAL, lon REAL, heading REAL DEFAULT 0)";

// One tower per airport: the airport is the key, so OR REPLACE keeps the last one written. In the
// BGL shape the key is a row id and the same insert adds a second row.
const char* const kTowers =
    "CREATE TABLE IF NOT EXISTS towers ("
    "airport_icao TEXT PRIMARY KEY, lat REAL, lon REAL, frequency REAL DEFAULT 0, name TEXT)";

// The key admits one frequency per airport and type. A second entry of the same type at one
// airport is refused, ignored or put in place of the first, depending on the conflict clause of
// the insert.
const char* const kFrequencies =
    "CREATE TABLE IF NOT EXISTS frequencies ("
    "airport_icao TEXT, type TEXT, frequency REAL DEFAULT 0, name TEXT, "
    "PRIMARY KEY (airport_icao, type))";

const char* const kAirspaces =
    "CREATE TABLE IF NOT EXISTS airspaces ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, type TEXT, bottom_alt INTEGER DEFAULT 0, "
    "top_alt INTEGER DEFAULT 0, boundary TEXT)";

const char* const kNavdataMeta =
    "CREATE TABLE IF NOT EXISTS navdata_meta (key TEXT PRIMARY KEY, value TEXT)";

const char* const kAptmeta =
    "CREATE TABLE IF NOT EXISTS aptmeta ("
    "icao TEXT PRIMARY KEY, region TEXT, lat REAL, lon REAL, elevation INTEGER, type TEXT, "
    "longest_rwy INTEGER DEFAULT 0, trans_alt INTEGER DEFAULT 0, trans_level TEXT)";

// The shapes a BGL scenery import creates where a table is missing: the Prepar3D/MSFS 2020
// record layout (navaids without defaults, waypoints with a region, frequencies and towers keyed
// by a row id, taxi nodes keyed by airport and index, the legacy procedure leg).
const char* const kBglShapes[] = {
    "CREATE TABLE IF NOT EXISTS airports ("
    "icao TEXT PRIMARY KEY, name TEXT, lat REAL, lon REAL, elevation INTEGER, "
    "city TEXT, country TEXT, has_tower INTEGER DEFAULT 0, runway_count INTEGER DEFAULT 0, "
    "longest_runway TEXT)",
    "CREATE TABLE IF NOT EXISTS runways ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, ident TEXT, length INTEGER, "
    "width INTEGER, heading REAL, lat REAL, lon REAL, surface TEXT, ils_freq REAL DEFAULT 0, "
    "ils_ident TEXT)",
    "CREATE TABLE IF NOT EXISTS navaids ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, ident TEXT, type TEXT, lat REAL, lon REAL, "
    "freq REAL, range_nm REAL, airport_icao TEXT)",
    "CREATE TABLE IF NOT EXISTS waypoints ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, ident TEXT, lat REAL, lon REAL, type TEXT, "
    "region TEXT)",
    "CREATE TABLE IF NOT EXISTS airspaces ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, type TEXT, bottom_alt INTEGER, "
    "top_alt INTEGER, boundary TEXT)",
    "CREATE TABLE IF NOT EXISTS frequencies ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, type TEXT, frequency REAL, "
    "name TEXT)",
    "CREATE TABLE IF NOT EXISTS parkings ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, name TEXT, type TEXT, "
    "lat REAL, lon REAL, heading REAL)",
    "CREATE TABLE IF NOT EXISTS towers ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, lat REAL, lon REAL, "
    "frequency REAL, name TEXT)",
    "CREATE TABLE IF NOT EXISTS taxiway_nodes ("
    "airport_icao TEXT, node_id INTEGER, lat REAL, lon REAL, node_type INTEGER, "
    "node_name TEXT, PRIMARY KEY (airport_icao, node_id))",
    "CREATE TABLE IF NOT EXISTS taxiway_edges ("
    "airport_icao TEXT, from_node_id INTEGER, to_node_id INTEGER, direction INTEGER, "
    "restriction TEXT, taxiway_name TEXT)",
    "CREATE TABLE IF NOT EXISTS airways ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, level TEXT, "
    "from_lat REAL DEFAULT 0, from_lon REAL DEFAULT 0, to_lat REAL DEFAULT 0, "
    "to_lon REAL DEFAULT 0, from_ident TEXT DEFAULT '', to_ident TEXT DEFAULT '', "
    "distance REAL DEFAULT 0, direction TEXT DEFAULT 'B')",
    "CREATE TABLE IF NOT EXISTS procedures ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, type TEXT, runway_ident TEXT, "
    "name TEXT)",
    "CREATE TABLE IF NOT EXISTS procedure_legs ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, proc_name TEXT, proc_type TEXT, "
    "runway TEXT, transition TEXT, seq INTEGER, fix_ident TEXT, fix_region TEXT, "
    "fix_type INTEGER, leg_type INTEGER, course REAL, dist_or_time REAL, altitude1 REAL, "
    "altitude2 REAL, speed_limit REAL, alt_descriptor INTEGER, turn_direction INTEGER, "
    "flyover INTEGER, lat REAL DEFAULT 0, lon REAL DEFAULT 0)",
};

// The two tables the MSFS 2024 import shapes on its own: frequencies keyed by a row id (an
// airport may list a kind several times) and taxi edges with a text direction.
const char* const kMsfs2024Frequencies =
    "CREATE TABLE IF NOT EXISTS frequencies (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "airport_icao TEXT, type TEXT, frequency REAL DEFAULT 0, name TEXT)";

// Differs from the BGL edges only in the type of direction. With TEXT affinity SQLite stores a
// number bound there as its text, 1 as '1', whereas the INTEGER column turns '1' into the number
// 1.
const char* const kMsfs2024TaxiwayEdges =
    "CREATE TABLE IF NOT EXISTS taxiway_edges (airport_icao TEXT, "
    "from_node_id INTEGER, to_node_id INTEGER, direction TEXT, "
    "restriction TEXT, taxiway_name TEXT)";

// The column order serves searches from the left: by airport alone, by airport and procedure name,
// and so on.
const char* const kIndexProcLegs =
    "CREATE INDEX IF NOT EXISTS idx_proc_legs_lookup "
    "ON procedure_legs(airport_icao, proc_name, proc_type, runway)";

QList<QString> toStrings(const char* const* begin, const char* const* end)
{
    QList<QString> out;
    for (auto it = begin; it != end; ++it)
        out << QString::fromLatin1(*it);
    return out;
}

// The creating statement of a table or index among statements, by the object's name.
QString statementFor(const QList<QString>& statements, const QString& object)
{
    // The blank after the name ends the match there. Without it, a search for idx_waypoints_ident
    // would also accept the text of idx_waypoints_ident_latlon, and only the list order would
    // decide which one is returned.
    const QString table = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (").arg(object);
    const QString index = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ").arg(object);
    for (const QString& statement : statements) {
        if (statement.startsWith(table) || statement.startsWith(index))
            return statement;
    }
    // An unknown name gives a null string, which the lists below take in unchecked; whoever
    // renames a table or index must rename it in those lookups too.
    return QString();
}

QString baseStatement(const char* object)
{
    return statementFor(baseSchemaStatements(), QLatin1String(object));
}

QString bglStatement(const char* table)
{
    return statementFor(bglShapeStatements(), QLatin1String(table));
}

} // namespace

QList<QString> baseSchemaStatements()
{
    // Keep each index behind its table, since CREATE INDEX fails while the table is missing: the
    // taxi and parking indexes, for example, come after kTaxiwayNodes, kTaxiwayEdges and
    // kParkings.
    return {
        QString::fromLatin1(kAirports),
        QString::fromLatin1(kRunways),
        QString::fromLatin1(kNavaids),
        QString::fromLatin1(kWaypoints),
        QString::fromLatin1(kAirways),
        QString::fromLatin1(kProcedures),
        QString::fromLatin1(kProcedureLegs),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_airports_latlon ON airports(lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_navaids_latlon ON navaids(lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_waypoints_latlon ON waypoints(lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_waypoints_ident ON waypoints(ident)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_waypoints_ident_latlon ON waypoints(ident, lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_navaids_ident_type_latlon ON navaids(ident, type, lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_airways_name_from "
                       "ON airways(name, from_ident, to_ident, from_lat, from_lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_runways_airport ON runways(airport_icao)"),
        QString::fromLatin1(kTaxiwayNodes),
        QString::fromLatin1(kTaxiwayEdges),
        QString::fromLatin1(kTaxiways),
        QString::fromLatin1(kParkings),
        QString::fromLatin1(kTowers),
        QString::fromLatin1(kFrequencies),
        QString::fromLatin1(kAirspaces),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_twy_nodes_airport ON taxiway_nodes(airport_icao)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_twy_edges_airport ON taxiway_edges(airport_icao)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_parkings_airport ON parkings(airport_icao)"),
        QString::fromLatin1(kIndexProcLegs),
        QString::fromLatin1(kNavdataMeta),
        QString::fromLatin1(kAptmeta),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_aptmeta_latlon ON aptmeta(lat, lon)"),
        QString::fromLatin1(kRunwayIls),
    };
}

// Suits a writer that drops the table and creates it again. Since the text says IF NOT EXISTS,
// running it without the drop leaves the old table and its rows as they are.
QString createProcedureLegsTable()
{
    return QString::fromLatin1(kProcedureLegs);
}

// Dropping a table drops its indexes too, so this has to run again after the table is recreated.
QString createProcedureLegsIndex()
{
    return QString::fromLatin1(kIndexProcLegs);
}

QList<QString> bglShapeStatements()
{
    return toStrings(std::begin(kBglShapes), std::end(kBglShapes));
}

// The first three entries are tables, the last three their indexes. msfs2024ShapeStatements cuts
// the list at that point, so a table added here also moves the cut there.
QList<QString> msfs2024TaxiShapeStatements()
{
    return {
        bglStatement("taxiway_nodes"),
        QString::fromLatin1(kMsfs2024TaxiwayEdges),
        bglStatement("parkings"),
        baseStatement("idx_twy_nodes_airport"),
        baseStatement("idx_twy_edges_airport"),
        baseStatement("idx_parkings_airport"),
    };
}

QList<QString> msfs2024ShapeStatements()
{
    QList<QString> creates;
    for (const char* table : {"airports", "runways", "navaids", "waypoints"})
        creates << baseStatement(table);
    // This airways table has no waypoint id columns, so an AirwayWriter that works on it must not
    // ask for them.
    creates << bglStatement("airways") << baseStatement("procedures") << baseStatement("procedure_legs")
            << QString::fromLatin1(kMsfs2024Frequencies) << baseStatement("navdata_meta");
    // Cut in two: the three tables go in here and their three indexes to the very end, when every
    // table has been created.
    const QList<QString> taxi = msfs2024TaxiShapeStatements();
    creates << taxi.mid(0, 3);
    for (const char* index : {"idx_airports_latlon", "idx_navaids_latlon", "idx_waypoints_latlon",
                              "idx_waypoints_ident", "idx_runways_airport", "idx_proc_legs_lookup"})
        creates << baseStatement(index);
    creates << taxi.mid(3);
    return creates;
}

} // namespace navdb
