#pragma once

#include "navimport/bulkstatement.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include <optional>

class NavDbConnection;

// One writer per navigation table. Every importer hands its rows to these writers instead of
// preparing inserts of its own, so a table is written the same way whichever format the rows
// came from; the variants below are the column sets and conflict rules the formats need (the
// tables themselves have the shapes of navdb, navimport/navdbschema.h).
//
// A writer prepares its statement once, on the import's connection, and is meant to be reused
// for every row of one transaction. A row the database refuses is recorded on the connection
// (see BulkStatement), so the writers report nothing themselves.
namespace navdb {

// A text column value: UTF-8 bytes, or NULL. A view or a named byte array is only read while the
// row is written, so it must outlive the write; a QString or a temporary byte array is kept by the
// value itself.
class Text
{
public:
    Text() = default; // NULL
    Text(QByteArrayView utf8)
        : m_view(utf8)
        , m_isNull(false)
    {
    }
    Text(const QByteArray& utf8)
        : m_view(utf8)
        , m_isNull(false)
    {
    }
    Text(QByteArray&& utf8)
        : m_owned(std::move(utf8))
        , m_owns(true)
        , m_isNull(false)
    {
    }
    // Qt's operator+ gives a const temporary, which must be kept as well, not viewed.
    Text(const QByteArray&& utf8)
        : m_owned(utf8)
        , m_owns(true)
        , m_isNull(false)
    {
    }
    Text(const char* utf8)
        : m_view(utf8)
        , m_isNull(false)
    {
    }
    // A null QString is stored as '' (never NULL); orNull keeps it NULL.
    Text(const QString& text)
        : Text(text.toUtf8())
    {
    }
    static Text orNull(const QString& text) { return text.isNull() ? Text() : Text(text); }

    bool isNull() const { return m_isNull; }
    QByteArrayView utf8() const { return m_owns ? QByteArrayView(m_owned) : m_view; }

private:
    QByteArray m_owned;
    QByteArrayView m_view;
    bool m_owns = false;
    bool m_isNull = true;
};

// What to do with a row whose key the table holds already.
enum class OnConflict { Fail, Replace, Ignore };

// The frame of every writer: one INSERT of the writer's columns, positions looked up by column.
class TableWriter
{
public:
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

protected:
    // columns: every column the table's writer knows, in the order of its column enum; mask: the
    // columns this variant writes (bit n for column n). The others keep their defaults.
    TableWriter(NavDbConnection& conn, OnConflict conflict, const char* table,
                std::initializer_list<const char*> columns, quint32 mask);
    ~TableWriter();

    // Binds one value per column, in the order of the column list, skipping the columns this
    // variant leaves out, and writes the row.
    template <typename... Values>
    bool values(const Values&... values)
    {
        int column = 0;
        (bind(column++, values), ...);
        return m_insert.exec();
    }

    void bind(int column, const Text& value);
    void bind(int column, double value);
    void bind(int column, qint64 value);
    // NULL when there is no value.
    void bind(int column, const std::optional<qint64>& value);
    void bind(int column, int value) { bind(column, qint64(value)); }
    void bind(int column, bool value) { bind(column, qint64(value ? 1 : 0)); }
    // An empty value is NULL.
    template <typename T>
    void bind(int column, const std::optional<T>& value)
    {
        if (value)
            bind(column, *value);
        else
            bind(column, Text());
    }

private:
    QByteArray m_sql;
    BulkStatement m_insert;
    QVarLengthArray<int, 24> m_positions;
};

constexpr quint32 allColumns = 0xffffffffu;

class AirportWriter : public TableWriter
{
public:
    struct Row
    {
        Text icao;
        Text name;
        double lat = 0.0;
        double lon = 0.0;
        qint64 elevation = 0;
        bool hasTower = false;
        qint64 runwayCount = 0;
    };
    // Airports are keyed by ident: a later row replaces an earlier one.
    explicit AirportWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

class RunwayWriter : public TableWriter
{
public:
    // One runway end.
    struct Row
    {
        Text airport;
        Text ident;
        qint64 length = 0; // feet
        qint64 width = 0;
        double heading = 0.0;
        double lat = 0.0;
        double lon = 0.0;
        Text surface;
        Text ilsIdent;
    };
    explicit RunwayWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

class NavaidWriter : public TableWriter
{
public:
    struct Row
    {
        Text ident;
        Text type;
        double lat = 0.0;
        double lon = 0.0;
        double freq = 0.0;
        double rangeNm = 0.0;
        Text airport; // the airport or region the navaid belongs to
    };
    explicit NavaidWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

class RunwayIlsWriter : public TableWriter
{
public:
    struct Row
    {
        Text airport;
        Text runway;
        Text ident;
        double freq = 0.0; // MHz
        double course = 0.0;
    };
    // Keyed by airport and runway; the conflict rule says which of two rows of one end is kept.
    RunwayIlsWriter(NavDbConnection& conn, OnConflict conflict);
    bool write(const Row& row);
};

class WaypointWriter : public TableWriter
{
public:
    struct Row
    {
        Text ident;
        double lat = 0.0;
        double lon = 0.0;
        Text type;
    };
    explicit WaypointWriter(NavDbConnection& conn, OnConflict conflict = OnConflict::Fail);
    bool write(const Row& row);
};

class AirwayWriter : public TableWriter
{
public:
    // The column sets of the formats beyond the segment itself.
    enum Columns : quint32 {
        Segment = 0,
        WaypointIds = 1,    // from_waypoint_id and to_waypoint_id, written as 0 (base shape only)
        AltitudeLimits = 2, // min_alt and max_alt
        Distance = 4,
    };
    struct Row
    {
        Text name;
        Text level;
        Text fromIdent;
        double fromLat = 0.0;
        double fromLon = 0.0;
        Text toIdent;
        double toLat = 0.0;
        double toLon = 0.0;
        Text minAlt;
        Text maxAlt;
        double distance = 0.0;
        Text direction;
    };
    AirwayWriter(NavDbConnection& conn, quint32 columns);
    bool write(const Row& row);
};

class ProcedureWriter : public TableWriter
{
public:
    struct Row
    {
        Text airport;
        Text type;
        Text runway; // '' for all runways
        Text name;
    };
    explicit ProcedureWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

class ProcedureLegWriter : public TableWriter
{
public:
    enum class Shape {
        Base,            // every column of the base shape
        BaseWithoutPosition, // no lat, lon and secondary fix types (left NULL)
        Bgl,             // the legacy leg shape of the BGL imports
    };
    // A leg of the base shape.
    struct Row
    {
        Text airport;
        Text procName;
        Text procType;
        Text runway;
        qint64 seq = 0;
        Text fixIdent;
        Text fixRegion;
        Text fixType1;
        Text fixType2;
        Text fixType3;
        Text legType;
        double lat = 0.0;
        double lon = 0.0;
        // A constraint the data does not give is NULL, never 0.
        std::optional<double> altitude; // feet, the first altitude of the constraint
        std::optional<qint64> speedLimit; // knots
        // Base shape only: the rest of the published constraint and the leg's geometry.
        Text altitudeDescriptor; // ARINC 424 altitude description; '' for "at"
        std::optional<double> altitude2;  // feet
        std::optional<double> course;     // degrees, magnetic
        std::optional<double> theta;      // degrees from the recommended navaid
        std::optional<double> rho;        // nautical miles from the recommended navaid
        std::optional<double> distance;   // nautical miles
        Text recommendedNavaid;
    };
    // A leg of the legacy BGL shape.
    struct BglRow
    {
        Text airport;
        Text procName;
        Text procType;
        Text runway;
        Text transition;
        qint64 seq = 0;
        Text fixIdent;
        Text fixRegion;
        qint64 fixType = 0;
        qint64 legType = 0;
        double course = 0.0;
        double distanceOrTime = 0.0;
        double altitude1 = 0.0;
        double altitude2 = 0.0;
        double speedLimit = 0.0;
        qint64 altitudeDescriptor = 0;
        qint64 turnDirection = 0;
        bool flyover = false;
    };
    ProcedureLegWriter(NavDbConnection& conn, Shape shape);
    bool write(const Row& row);   // Base shapes
    bool write(const BglRow& row); // Bgl shape
};

class FrequencyWriter : public TableWriter
{
public:
    struct Row
    {
        Text airport;
        Text type;
        double frequency = 0.0; // MHz
        Text name;
    };
    explicit FrequencyWriter(NavDbConnection& conn, OnConflict conflict = OnConflict::Fail);
    bool write(const Row& row);
};

class TowerWriter : public TableWriter
{
public:
    struct Row
    {
        Text airport;
        double lat = 0.0;
        double lon = 0.0;
        double frequency = 0.0;
        Text name;
    };
    // One tower per airport: a later row replaces an earlier one.
    explicit TowerWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

class ParkingWriter : public TableWriter
{
public:
    struct Row
    {
        Text airport;
        Text name;
        Text type;
        double lat = 0.0;
        double lon = 0.0;
        double heading = 0.0;
    };
    explicit ParkingWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

class TaxiNodeWriter : public TableWriter
{
public:
    struct Row
    {
        Text airport;
        qint64 nodeId = 0;
        double lat = 0.0;
        double lon = 0.0;
        // The node's use: X-Plane names it, BGL gives a code (stored as a number).
        Text usage;
        std::optional<qint64> usageCode;
        Text name;
    };
    // Nodes are keyed by airport and node id: a later row replaces an earlier one.
    explicit TaxiNodeWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

class TaxiEdgeWriter : public TableWriter
{
public:
    struct Row
    {
        Text airport;
        qint64 fromNode = 0;
        qint64 toNode = 0;
        Text direction;
        Text restriction;
        Text name;
    };
    explicit TaxiEdgeWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

// Removes one airport's parkings, taxi nodes and taxi paths before its ground layout is written
// again; false when a delete was refused (recorded on the connection).
bool removeAirportGround(NavDbConnection& conn, const QString& icao);

class AirspaceWriter : public TableWriter
{
public:
    struct Row
    {
        Text name;
        Text type;
        std::optional<qint64> bottomFt = 0; // NULL when the file's limit is not understood
        std::optional<qint64> topFt = 0;
        Text boundary; // "lat,lon;lat,lon;…"
    };
    explicit AirspaceWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

class AptMetaWriter : public TableWriter
{
public:
    struct Row
    {
        Text icao;
        Text region;
        double lat = 0.0;
        double lon = 0.0;
        qint64 elevation = 0;
        Text type;
        qint64 longestRunway = 0;
        qint64 transitionAltitude = 0;
        Text transitionLevel;
    };
    // Keyed by ident: a later row replaces an earlier one.
    explicit AptMetaWriter(NavDbConnection& conn);
    bool write(const Row& row);
};

class MetaWriter : public TableWriter
{
public:
    explicit MetaWriter(NavDbConnection& conn, OnConflict conflict = OnConflict::Fail);
    bool write(const Text& key, const Text& value);
};

} // namespace navdb
