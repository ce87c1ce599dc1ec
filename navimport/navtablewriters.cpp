/*
 * Writes rows into the navigation tables through prepared inserts, with small writer classes on
 * top of a common TableWriter. A constructor gives the table, its full column list and a bit mask
 * of the columns to write; from these insertSql builds the statement, and m_positions maps each
 * column to its placeholder. write() then passes one value per listed column, in list order, and
 * bind() drops those the mask leaves out. Column list, mask and write() therefore have to change
 * together.
 */
#include "navimport/navtablewriters.h"

#include "navimport/navdbconnection.h"

namespace navdb {

namespace {

// Bit 0 of the mask stands for the first column. With the columns ident, lat, lon, type and the
// binary mask 1011, which leaves out lon, the result is INSERT INTO waypoints (ident, lat, type)
// VALUES (?, ?, ?). Names enter the text unquoted, so they must be fixed identifiers.
QByteArray insertSql(OnConflict conflict, const char* table, std::initializer_list<const char*> columns,
                     quint32 mask)
{
    QByteArray sql = "INSERT ";
    // OnConflict::Fail adds no clause: that is a plain INSERT, which SQLite refuses when a unique
    // key is already taken.
    if (conflict == OnConflict::Replace)
        sql += "OR REPLACE ";
    else if (conflict == OnConflict::Ignore)
        sql += "OR IGNORE ";
    sql += "INTO ";
    sql += table;
    sql += " (";
    QByteArray values;
    int bit = 0;
    for (const char* column : columns) {
        if (mask & (1u << bit)) {
            // values is still empty at the first selected column, whichever that is, so the commas
            // follow the columns written and not the bit position.
            if (!values.isEmpty()) {
                sql += ", ";
                values += ", ";
            }
            sql += column;
            values += '?';
        }
        ++bit;
    }
    sql += ") VALUES (" + values + ')';
    return sql;
}

// Valid for columns 0 to 31, the width of the mask; the longest list here, that of the procedure
// legs, has 28.
constexpr quint32 bit(int column)
{
    return 1u << column;
}

} // namespace

// m_insert is made from the buffer of m_sql, so m_sql must be initialised first; the declaration
// order in the class decides that, not the order of this list.
TableWriter::TableWriter(NavDbConnection& conn, OnConflict conflict, const char* table,
                         std::initializer_list<const char*> columns, quint32 mask)
    : m_sql(insertSql(conflict, table, columns, mask))
    , m_insert(conn, m_sql.constData())
{
    // Placeholders are numbered from 0 without gaps, and left-out columns get -1. An airway insert
    // without waypoint ids gives name 0, level 1, from_waypoint_id -1, to_waypoint_id -1,
    // from_ident 2.
    int position = 0;
    for (int column = 0; column < int(columns.size()); ++column)
        m_positions.append((mask & bit(column)) ? position++ : -1);
}

TableWriter::~TableWriter() = default;

void TableWriter::bind(int column, const Text& value)
{
    const int pos = m_positions.at(column);
    // A left-out column has no placeholder; dropping its value here lets one write() serve tables
    // of different shapes.
    if (pos < 0)
        return;
    if (value.isNull())
        m_insert.bindNull(pos);
    else
        m_insert.bindText(pos, value.utf8());
}

void TableWriter::bind(int column, double value)
{
    const int pos = m_positions.at(column);
    if (pos >= 0)
        m_insert.bindDouble(pos, value);
}

void TableWriter::bind(int column, qint64 value)
{
    const int pos = m_positions.at(column);
    if (pos >= 0)
        m_insert.bindInt(pos, value);
}

// An empty optional is stored as NULL, so an unknown number stays distinct from 0.
void TableWriter::bind(int column, const std::optional<qint64>& value)
{
    const int pos = m_positions.at(column);
    if (pos < 0)
        return;
    if (value)
        m_insert.bindInt(pos, *value);
    else
        m_insert.bindNull(pos);
}

// ---- airports ------------------------------------------------------------------------------

AirportWriter::AirportWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Replace, "airports",
                  {"icao", "name", "lat", "lon", "elevation", "has_tower", "runway_count"}, allColumns)
{
}

// On a known icao the old row is deleted and a new one inserted; city, country and longest_runway
// are not in the column list and so return to their defaults.
bool AirportWriter::write(const Row& row)
{
    return values(row.icao, row.name, row.lat, row.lon, row.elevation, row.hasTower, row.runwayCount);
}

// ---- runways -------------------------------------------------------------------------------

RunwayWriter::RunwayWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Fail, "runways",
                  {"airport_icao", "ident", "length", "width", "heading", "lat", "lon", "surface", "ils_ident"},
                  allColumns)
{
}

bool RunwayWriter::write(const Row& row)
{
    return values(row.airport, row.ident, row.length, row.width, row.heading, row.lat, row.lon, row.surface,
                  row.ilsIdent);
}

// ---- navaids -------------------------------------------------------------------------------

NavaidWriter::NavaidWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Fail, "navaids",
                  {"ident", "type", "lat", "lon", "freq", "range_nm", "airport_icao"}, allColumns)
{
}

bool NavaidWriter::write(const Row& row)
{
    return values(row.ident, row.type, row.lat, row.lon, row.freq, row.rangeNm, row.airport);
}

RunwayIlsWriter::RunwayIlsWriter(NavDbConnection& conn, OnConflict conflict)
    : TableWriter(conn, conflict, "runway_ils", {"airport_icao", "runway", "ident", "freq", "course"}, allColumns)
{
}

// Airport and runway form the key of runway_ils; the conflict mode given at construction decides
// whether an earlier row for the same runway end stays, is replaced or makes the insert fail.
bool RunwayIlsWriter::write(const Row& row)
{
    return values(row.airport, row.runway, row.ident, row.freq, row.course);
}

// ---- waypoints -----------------------------------------------------------------------------

WaypointWriter::WaypointWriter(NavDbConnection& conn, OnConflict conflict)
    : TableWriter(conn, conflict, "waypoints", {"ident", "lat", "lon", "type"}, allColumns)
{
}

bool WaypointWriter::write(const Row& row)
{
    return values(row.ident, row.lat, row.lon, row.type);
}

// ---- airways -------------------------------------------------------------------------------

namespace {
// Must follow the column list of the AirwayWriter constructor entry by entry, because the values
// serve as bit numbers: AwFromId is 2, so bit 2 selects from_waypoint_id.
enum AirwayColumn {
    AwName, AwLevel, AwFromId, AwToId, AwFromIdent, AwFromLat, AwFromLon, AwToIdent, AwToLat, AwToLon,
    AwMinAlt, AwMaxAlt, AwDistance, AwDirection
};

// Starts from nine columns that the base and the BGL shape both have and adds the optional groups
// asked for. Ask only for groups the table has: an insert that names a missing column does not
// prepare, and the import then ends in a rollback.
quint32 airwayMask(quint32 columns)
{
    quint32 mask = bit(AwName) | bit(AwLevel) | bit(AwFromIdent) | bit(AwFromLat) | bit(AwFromLon)
        | bit(AwToIdent) | bit(AwToLat) | bit(AwToLon) | bit(AwDirection);
    if (columns & AirwayWriter::WaypointIds)
        mask |= bit(AwFromId) | bit(AwToId);
    if (columns & AirwayWriter::AltitudeLimits)
        mask |= bit(AwMinAlt) | bit(AwMaxAlt);
    if (columns & AirwayWriter::Distance)
        mask |= bit(AwDistance);
    return mask;
}
} // namespace

AirwayWriter::AirwayWriter(NavDbConnection& conn, quint32 columns)
    : TableWriter(conn, OnConflict::Fail, "airways",
                  {"name", "level", "from_waypoint_id", "to_waypoint_id", "from_ident", "from_lat", "from_lon",
                   "to_ident", "to_lat", "to_lon", "min_alt", "max_alt", "distance", "direction"},
                  airwayMask(columns))
{
}

bool AirwayWriter::write(const Row& row)
{
    // The waypoint ids are written as 0 where the shape has them.
    return values(row.name, row.level, 0, 0, row.fromIdent, row.fromLat, row.fromLon, row.toIdent, row.toLat,
                  row.toLon, row.minAlt, row.maxAlt, row.distance, row.direction);
}

// ---- procedures ----------------------------------------------------------------------------

ProcedureWriter::ProcedureWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Fail, "procedures", {"airport_icao", "type", "runway_ident", "name"},
                  allColumns)
{
}

bool ProcedureWriter::write(const Row& row)
{
    return values(row.airport, row.type, row.runway, row.name);
}

// ---- procedure legs ------------------------------------------------------------------------

namespace {
// The columns of both leg shapes; a shape writes its own.
enum LegColumn {
    // The order is that of the constructor's column list and of the arguments in both write()
    // overloads; a name inserted in the middle shifts every bit after it.
    LgAirport, LgProcName, LgProcType, LgRunway, LgTransition, LgSeq, LgFixIdent, LgFixRegion,
    LgFixType1, LgFixType2, LgFixType3, LgLegType, LgLat, LgLon, LgAltitude, LgSpeedLimit,
    LgFixType, LgCourse, LgDistOrTime, LgAltitude1, LgAltitude2, LgAltDescriptor, LgTurnDirection,
    LgFlyover, LgTheta, LgRho, LgDistance, LgRecNavaid
};

quint32 legMask(ProcedureLegWriter::Shape shape)
{
    const quint32 common = bit(LgAirport) | bit(LgProcName) | bit(LgProcType) | bit(LgRunway) | bit(LgSeq)
        | bit(LgFixIdent) | bit(LgFixRegion) | bit(LgLegType) | bit(LgSpeedLimit);
    switch (shape) {
    case ProcedureLegWriter::Shape::Base:
        return common | bit(LgFixType1) | bit(LgFixType2) | bit(LgFixType3) | bit(LgLat) | bit(LgLon)
            | bit(LgAltitude) | bit(LgAltDescriptor) | bit(LgAltitude2) | bit(LgCourse) | bit(LgTheta) | bit(LgRho)
            | bit(LgDistance) | bit(LgRecNavaid);
    // Eleven columns in all: the nine common ones and these two. lat, lon and the remaining base
    // columns are not named in the insert and take the defaults of the table.
    case ProcedureLegWriter::Shape::BaseWithoutPosition:
        return common | bit(LgFixType1) | bit(LgAltitude);
    case ProcedureLegWriter::Shape::Bgl:
        break;
    }
    return common | bit(LgTransition) | bit(LgFixType) | bit(LgCourse) | bit(LgDistOrTime) | bit(LgAltitude1)
        | bit(LgAltitude2) | bit(LgAltDescriptor) | bit(LgTurnDirection) | bit(LgFlyover);
}
} // namespace

ProcedureLegWriter::ProcedureLegWriter(NavDbConnection& conn, Shape shape)
    : TableWriter(conn, OnConflict::Fail, "procedure_legs",
                  {"airport_icao", "proc_name", "proc_type", "runway", "transition", "seq", "fix_ident",
                   "fix_region", "fix_type1", "fix_type2", "fix_type3", "leg_type", "lat", "lon", "altitude",
                   "speed_limit", "fix_type", "course", "dist_or_time", "altitude1", "altitude2",
                   "alt_descriptor", "turn_direction", "flyover", "theta", "rho", "distance", "rec_navaid"},
                  legMask(shape))
{
}

bool ProcedureLegWriter::write(const Row& row)
{
    // Text(), the zeros and false hold the places of the columns that only the BGL shape has,
    // which both base masks leave out. They are needed so that the values after them still meet
    // their own columns.
    return values(row.airport, row.procName, row.procType, row.runway, Text(), row.seq, row.fixIdent, row.fixRegion,
                  row.fixType1, row.fixType2, row.fixType3, row.legType, row.lat, row.lon, row.altitude,
                  row.speedLimit, qint64(0), row.course, 0.0, 0.0, row.altitude2, row.altitudeDescriptor, qint64(0),
                  false, row.theta, row.rho, row.distance, row.recommendedNavaid);
}

bool ProcedureLegWriter::write(const BglRow& row)
{
    // The legacy shape keeps the fix and leg type codes as numbers and has no base-shape columns.
    return values(row.airport, row.procName, row.procType, row.runway, row.transition, row.seq, row.fixIdent,
                  row.fixRegion, Text(), Text(), Text(), row.legType, 0.0, 0.0, 0.0, row.speedLimit, row.fixType,
                  row.course, row.distanceOrTime, row.altitude1, row.altitude2, row.altitudeDescriptor,
                  row.turnDirection, row.flyover, 0.0, 0.0, 0.0, Text());
}

// ---- airport frequencies, towers, parkings -------------------------------------------------

FrequencyWriter::FrequencyWriter(NavDbConnection& conn, OnConflict conflict)
    : TableWriter(conn, conflict, "frequencies", {"airport_icao", "type", "frequency", "name"}, allColumns)
{
}

// The base table is keyed by airport and type, so there the conflict mode decides whether the
// first or the last frequency of a type stays; tables keyed by a row id keep every row.
bool FrequencyWriter::write(const Row& row)
{
    return values(row.airport, row.type, row.frequency, row.name);
}

TowerWriter::TowerWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Replace, "towers", {"airport_icao", "lat", "lon", "frequency", "name"},
                  allColumns)
{
}

bool TowerWriter::write(const Row& row)
{
    return values(row.airport, row.lat, row.lon, row.frequency, row.name);
}

ParkingWriter::ParkingWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Fail, "parkings", {"airport_icao", "name", "type", "lat", "lon", "heading"},
                  allColumns)
{
}

bool ParkingWriter::write(const Row& row)
{
    return values(row.airport, row.name, row.type, row.lat, row.lon, row.heading);
}

// ---- taxi network --------------------------------------------------------------------------

TaxiNodeWriter::TaxiNodeWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Replace, "taxiway_nodes",
                  {"airport_icao", "node_id", "lat", "lon", "node_type", "node_name"}, allColumns)
{
}

bool TaxiNodeWriter::write(const Row& row)
{
    // A set code is written as a number, otherwise the usage goes in as text. node_type is INTEGER
    // in the BGL shape and TEXT in the base shape, so the caller fills the field that suits its
    // table.
    if (row.usageCode)
        return values(row.airport, row.nodeId, row.lat, row.lon, *row.usageCode, row.name);
    return values(row.airport, row.nodeId, row.lat, row.lon, row.usage, row.name);
}

TaxiEdgeWriter::TaxiEdgeWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Fail, "taxiway_edges",
                  {"airport_icao", "from_node_id", "to_node_id", "direction", "restriction", "taxiway_name"},
                  allColumns)
{
}

bool TaxiEdgeWriter::write(const Row& row)
{
    return values(row.airport, row.fromNode, row.toNode, row.direction, row.restriction, row.name);
}

bool removeAirportGround(NavDbConnection& conn, const QString& icao)
{
    const QByteArray ident = icao.toUtf8();
    bool removed = true;
    // Edges and parkings have no key of their own content, so writing an airport a second time
    // without this step would add each of them again. Towers and frequencies are not touched.
    for (const char* table : {"taxiway_nodes", "taxiway_edges", "parkings"}) {
        const QByteArray sql = QByteArray("DELETE FROM ") + table + " WHERE airport_icao=?";
        BulkStatement remove(conn, sql.constData());
        remove.bindText(0, ident);
        // exec() stands on the left so that && cannot skip it: after a failure on one table the
        // others are still tried, and the result stays false.
        removed = remove.exec() && removed;
    }
    return removed;
}

// ---- airspaces, airport metadata, meta -----------------------------------------------------

AirspaceWriter::AirspaceWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Fail, "airspaces", {"name", "type", "bottom_alt", "top_alt", "boundary"},
                  allColumns)
{
}

bool AirspaceWriter::write(const Row& row)
{
    return values(row.name, row.type, row.bottomFt, row.topFt, row.boundary);
}

AptMetaWriter::AptMetaWriter(NavDbConnection& conn)
    : TableWriter(conn, OnConflict::Replace, "aptmeta",
                  {"icao", "region", "lat", "lon", "elevation", "type", "longest_rwy", "trans_alt", "trans_level"},
                  allColumns)
{
}

bool AptMetaWriter::write(const Row& row)
{
    // All nine columns of aptmeta are written, so replacing a row resets none of them by omission.
    return values(row.icao, row.region, row.lat, row.lon, row.elevation, row.type, row.longestRunway,
                  row.transitionAltitude, row.transitionLevel);
}

MetaWriter::MetaWriter(NavDbConnection& conn, OnConflict conflict)
    : TableWriter(conn, conflict, "navdata_meta", {"key", "value"}, allColumns)
{
}

bool MetaWriter::write(const Text& key, const Text& value)
{
    // The key is the primary key of navdata_meta: Replace updates its value, Ignore keeps the
    // first one, and Fail refuses the second write.
    return values(key, value);
}

} // namespace navdb
