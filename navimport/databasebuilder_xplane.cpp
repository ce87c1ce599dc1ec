#include "navimport/databasebuilder.h"

#include "navimport/airwayendindex.h"
#include "navimport/airwayends.h"
#include "navimport/bulkstatement.h"
#include "navimport/navdbconnection.h"
#include "navimport/textlines.h"
#include "navimport/xplaneaptdat.h"
#include "navimport/xplaneformat.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QVector>

using namespace textlines;

namespace {

const QString kStageAirports = QStringLiteral("airports");
const QString kStageNavaids = QStringLiteral("navaids");
const QString kStageWaypoints = QStringLiteral("waypoints");
const QString kStageAptMeta = QStringLiteral("aptmeta");

// Writes what the apt.dat reader hands over through the seven statements of the airport import,
// each prepared once for the whole file.
class AptDbWriter : public xplane::AptDatSink
{
public:
    explicit AptDbWriter(QSqlDatabase& db)
        : m_airports(db, "INSERT OR REPLACE INTO airports (icao, name, lat, lon, elevation, has_tower, runway_count) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)")
        , m_runways(db, "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        , m_nodes(db, "INSERT OR REPLACE INTO taxiway_nodes (airport_icao, node_id, lat, lon, node_type, node_name) "
                      "VALUES (?, ?, ?, ?, ?, ?)")
        , m_edges(db, "INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, direction, restriction, "
                      "taxiway_name) VALUES (?, ?, ?, ?, ?, ?)")
        , m_parkings(db, "INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) VALUES (?, ?, ?, ?, ?, ?)")
        , m_towers(db, "INSERT OR REPLACE INTO towers (airport_icao, lat, lon, frequency, name) VALUES (?, ?, ?, ?, ?)")
        , m_frequencies(db, "INSERT OR REPLACE INTO frequencies (airport_icao, type, frequency, name) "
                            "VALUES (?, ?, ?, ?)")
    {
    }

    void airport(const xplane::AptAirport& a) override
    {
        m_airports.bindText(0, a.ident);
        m_airports.bindText(1, a.name);
        m_airports.bindDouble(2, a.lat);
        m_airports.bindDouble(3, a.lon);
        m_airports.bindInt(4, a.elevation);
        m_airports.bindInt(5, a.hasTower ? 1 : 0);
        m_airports.bindInt(6, a.runwayCount);
        m_airports.exec();
    }

    void runway(const xplane::AptAirport& a, const xplane::AptRunway& r) override
    {
        runwayEnd(a, r, r.end1);
        runwayEnd(a, r, r.end2);
    }

    void taxiNode(const xplane::AptAirport& a, const xplane::AptTaxiNode& n) override
    {
        m_nodes.bindText(0, a.ident);
        m_nodes.bindInt(1, n.nodeId);
        m_nodes.bindDouble(2, n.lat);
        m_nodes.bindDouble(3, n.lon);
        m_nodes.bindText(4, n.usage);
        m_nodes.bindText(5, n.name);
        m_nodes.exec();
    }

    void taxiEdge(const xplane::AptAirport& a, const xplane::AptTaxiEdge& e) override
    {
        m_edges.bindText(0, a.ident);
        m_edges.bindInt(1, e.fromNode);
        m_edges.bindInt(2, e.toNode);
        m_edges.bindText(3, e.direction);
        m_edges.bindText(4, e.restriction);
        m_edges.bindText(5, e.name);
        m_edges.exec();
    }

    void parking(const xplane::AptAirport& a, const xplane::AptParking& p) override
    {
        m_parkings.bindText(0, a.ident);
        m_parkings.bindText(1, p.name);
        m_parkings.bindText(2, p.type);
        m_parkings.bindDouble(3, p.lat);
        m_parkings.bindDouble(4, p.lon);
        m_parkings.bindDouble(5, p.heading);
        m_parkings.exec();
    }

    void frequency(const xplane::AptAirport& a, const xplane::AptFrequency& f) override
    {
        m_frequencies.bindText(0, a.ident);
        m_frequencies.bindText(1, f.type);
        m_frequencies.bindDouble(2, f.frequency);
        m_frequencies.bindText(3, f.name);
        m_frequencies.exec();
        if (f.kindCode == 5) {
            // The tower row carries the airport's name, not the frequency's.
            m_towers.bindText(0, a.ident);
            m_towers.bindDouble(1, a.lat);
            m_towers.bindDouble(2, a.lon);
            m_towers.bindDouble(3, f.frequency);
            m_towers.bindText(4, a.name);
            m_towers.exec();
        }
    }

private:
    void runwayEnd(const xplane::AptAirport& a, const xplane::AptRunway& r, const xplane::AptRunwayEnd& end)
    {
        m_runways.bindText(0, a.ident);
        m_runways.bindText(1, end.ident);
        m_runways.bindInt(2, r.lengthFt);
        m_runways.bindInt(3, r.width);
        m_runways.bindDouble(4, end.heading);
        m_runways.bindDouble(5, end.lat);
        m_runways.bindDouble(6, end.lon);
        m_runways.bindText(7, r.surface);
        m_runways.exec();
    }

    BulkStatement m_airports;
    BulkStatement m_runways;
    BulkStatement m_nodes;
    BulkStatement m_edges;
    BulkStatement m_parkings;
    BulkStatement m_towers;
    BulkStatement m_frequencies;
};

// Reads the airway rows after the file's three header lines; false at the end of the file.
class AirwayRows
{
public:
    explicit AirwayRows(QFile& file)
        : m_lines(&file)
    {
        QByteArrayView header;
        for (int i = 0; i < 3 && m_lines.next(header); ++i) {
        }
    }
    bool next(xplane::AirwayRow& row)
    {
        QByteArrayView line;
        while (m_lines.next(line)) {
            if (xplane::parseAirwayLine(line, row, m_fields))
                return true;
        }
        return false;
    }

private:
    LineReader m_lines;
    Fields m_fields;
};

} // namespace

bool DatabaseBuilder::importXPlaneScenery(const QString& dbPath, const QString& aptDatPath, bool clearFirst,
                                          bool emitFinished)
{
    auto finish = [&](bool ok) {
        if (emitFinished)
            emit importFinished(kStageAirports, ok);
        return ok;
    };

    QFile file(aptDatPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open apt.dat:" << aptDatPath;
        return finish(false);
    }
    NavDbConnection conn(QStringLiteral("apt_import"), dbPath);
    if (!beginImport(conn, dbPath))
        return finish(false);
    QSqlDatabase& db = conn.database();

    int airportsWritten = 0;
    {
        if (clearFirst) {
            QSqlQuery clear(db);
            for (const char* table : {"runways", "taxiway_nodes", "taxiway_edges", "parkings", "towers", "airports"})
                clear.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        }
        AptDbWriter writer(db);
        xplane::AptDatReader reader(writer);

        const int totalLines = int(countLines(&file));
        file.seek(0);
        LineReader lines(&file);
        QByteArrayView line;
        int lineCount = 0;
        while (lines.next(line)) {
            ++lineCount;
            if (lineCount % 10000 == 0)
                emit importProgress(kStageAirports, lineCount, totalLines);
            reader.readLine(line);
        }
        reader.finish();
        airportsWritten = reader.airportsWritten();
    }
    if (!conn.commit())
        return finish(false);
    conn.close();
    qInfo() << "Imported" << airportsWritten << "airports from apt.dat";
    return finish(true);
}

namespace {

// The common frame of the navaid and fix imports: replace the table's rows with the file's.
template <typename Row, typename Parse, typename Bind>
int importRows(QFile& file, QSqlDatabase& db, const QString& table, const char* insert, Parse parse, Bind bind)
{
    QSqlQuery(db).exec(QStringLiteral("DELETE FROM %1").arg(table));
    BulkStatement query(db, insert);
    LineReader lines(&file);
    Fields fields;
    Row row;
    QByteArrayView line;
    int count = 0;
    while (lines.next(line)) {
        if (!parse(line, row, fields))
            continue;
        bind(query, row);
        query.exec();
        ++count;
    }
    return count;
}

} // namespace

bool DatabaseBuilder::importXPlaneNavData(const QString& dbPath, const QString& navDatPath)
{
    QFile file(navDatPath);
    if (!file.open(QIODevice::ReadOnly))
        return importFailed(kStageNavaids);
    NavDbConnection conn(QStringLiteral("nav_import"), dbPath);
    if (!beginImport(conn, dbPath))
        return importFailed(kStageNavaids);
    const int count = importRows<xplane::NavaidRow>(
        file, conn.database(), QStringLiteral("navaids"),
        "INSERT INTO navaids (ident, type, lat, lon, freq, range_nm, airport_icao) VALUES (?, ?, ?, ?, ?, ?, ?)",
        xplane::parseNavaidLine, [](BulkStatement& q, const xplane::NavaidRow& r) {
            q.bindText(0, r.ident);
            q.bindText(1, r.type);
            q.bindDouble(2, r.lat);
            q.bindDouble(3, r.lon);
            q.bindDouble(4, r.freq);
            q.bindDouble(5, r.rangeNm);
            q.bindText(6, r.region);
        });
    if (!conn.commit())
        return importFailed(kStageNavaids);
    conn.close();
    qInfo() << "Imported" << count << "navaids";
    emit importFinished(kStageNavaids, true);
    return true;
}

bool DatabaseBuilder::importXPlaneWaypoints(const QString& dbPath, const QString& fixDatPath)
{
    QFile file(fixDatPath);
    if (!file.open(QIODevice::ReadOnly))
        return importFailed(kStageWaypoints);
    NavDbConnection conn(QStringLiteral("wp_import"), dbPath);
    if (!beginImport(conn, dbPath))
        return importFailed(kStageWaypoints);
    const int count = importRows<xplane::FixRow>(
        file, conn.database(), QStringLiteral("waypoints"),
        "INSERT INTO waypoints (ident, lat, lon, type) VALUES (?, ?, ?, 'FIX')",
        xplane::parseFixLine, [](BulkStatement& q, const xplane::FixRow& r) {
            q.bindText(0, r.ident);
            q.bindDouble(1, r.lat);
            q.bindDouble(2, r.lon);
        });
    if (!conn.commit())
        return importFailed(kStageWaypoints);
    conn.close();
    qInfo() << "Imported" << count << "waypoints";
    emit importFinished(kStageWaypoints, true);
    return true;
}

bool DatabaseBuilder::importXPlaneAirways(const QString& dbPath, const QString& awyDatPath)
{
    QFile file(awyDatPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    createSchema(dbPath);
    NavDbConnection conn(QStringLiteral("awy_import"), dbPath);
    if (!conn.open())
        return false;
    QSqlDatabase& db = conn.database();
    {
        // Tables written by older builds may lack the end-point columns; on a current table each
        // of these fails harmlessly.
        QSqlQuery alter(db);
        for (const char* column : {"from_lat REAL DEFAULT 0", "from_lon REAL DEFAULT 0", "to_lat REAL DEFAULT 0",
                                   "to_lon REAL DEFAULT 0", "from_ident TEXT DEFAULT ''", "to_ident TEXT DEFAULT ''",
                                   "distance REAL DEFAULT 0", "direction TEXT DEFAULT 'B'"})
            alter.exec(QStringLiteral("ALTER TABLE airways ADD COLUMN %1").arg(QLatin1String(column)));
    }
    if (!conn.begin())
        return false;

    int imported = 0;
    int skipped = 0;
    {
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM airways"));
        BulkStatement query(db, "INSERT INTO airways (name, level, from_waypoint_id, to_waypoint_id, from_ident, "
                                "from_lat, from_lon, to_ident, to_lat, to_lon, direction) "
                                "VALUES (?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?)");

        // First pass: the chains of the whole file, so each end is chosen along its airway; the
        // rows are read again for writing rather than held in memory.
        xplane::AirwayRow row;
        airwayends::AirwayNetwork network;
        // Published rows run to about 45 bytes; the bound keeps a strange file from reserving much.
        network.reserve(qMin(file.size() / 45, qint64(1) << 22));
        for (AirwayRows rows(file); rows.next(row);)
            network.addSegment(row.name, row.fromIdent, row.fromRegion, row.fromType, row.toIdent, row.toRegion,
                               row.toType);
        network.finish();
        QVector<airwayends::Candidates> candidates(network.pointCount());
        {
            // Looked up once per end key; points on several airways share theirs.
            const AirwayEndIndex ends(db, network);
            QVector<airwayends::Candidates> ofKey(network.keyCount());
            for (int k = 0; k < network.keyCount(); ++k) {
                const airwayends::AirwayNetwork::EndKey& key = network.key(k);
                ends.candidates(key.ident, key.type, key.region, ofKey[k]);
            }
            for (int p = 0; p < network.pointCount(); ++p)
                candidates[p] = ofKey.at(network.keyOfPoint(p));
        }
        const QVector<int> chosen = airwayends::chooseCandidates(candidates, network.segments());

        // A segment with an end that no record locates is left out: written at 0, 0 or at some
        // namesake it would be drawn and routed across the map.
        if (!file.seek(0)) {
            qWarning() << "importXPlaneAirways: cannot read again" << awyDatPath;
            return false;
        }
        const QVector<airwayends::Segment>& segments = network.segments();
        qsizetype index = 0;
        AirwayRows rows(file);
        for (; index < segments.size() && rows.next(row); ++index) {
            const airwayends::Segment& s = segments.at(index);
            if (chosen.at(s.from) < 0 || chosen.at(s.to) < 0) {
                ++skipped;
                continue;
            }
            const airwayends::Position& from = candidates.at(s.from).at(chosen.at(s.from));
            const airwayends::Position& to = candidates.at(s.to).at(chosen.at(s.to));
            query.bindText(0, row.name);
            query.bindText(1, row.level);
            query.bindText(2, row.fromIdent);
            query.bindDouble(3, from.lat);
            query.bindDouble(4, from.lon);
            query.bindText(5, row.toIdent);
            query.bindDouble(6, to.lat);
            query.bindDouble(7, to.lon);
            query.bindText(8, row.direction);
            query.exec();
            ++imported;
        }
        if (index != segments.size() || rows.next(row)) {
            qWarning() << "importXPlaneAirways: the file changed while it was read" << awyDatPath;
            return false;
        }
    }
    if (!conn.commit())
        return false;
    conn.close();
    qInfo() << "importXPlaneAirways: imported" << imported << "airway segments" << "(" << skipped
            << "skipped, no coords)";
    return true;
}

bool DatabaseBuilder::importAptMeta(const QString& dbPath, const QString& aptMetaPath)
{
    QFile file(aptMetaPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open aptmeta:" << aptMetaPath;
        return false;
    }
    NavDbConnection conn(QStringLiteral("aptmeta_import"), dbPath);
    if (!beginImport(conn, dbPath))
        return false;

    int count = 0;
    {
        QSqlQuery(conn.database()).exec(QStringLiteral("DELETE FROM aptmeta"));
        BulkStatement query(conn.database(), "INSERT OR REPLACE INTO aptmeta (icao, region, lat, lon, elevation, type, "
                                             "longest_rwy, trans_alt, trans_level) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        LineReader lines(&file);
        QByteArrayView line;
        Fields fields;
        xplane::AptMetaRow row;
        while (lines.next(line)) {
            if (!xplane::parseAptMetaLine(line, row, fields))
                continue;
            query.bindText(0, row.icao);
            query.bindText(1, row.region);
            query.bindDouble(2, row.lat);
            query.bindDouble(3, row.lon);
            query.bindInt(4, row.elevation);
            query.bindText(5, row.type);
            query.bindInt(6, row.longestRunway);
            query.bindInt(7, row.transitionAltitude);
            query.bindText(8, row.transitionLevel);
            query.exec();
            ++count;
            if (count % 5000 == 0)
                emit importProgress(kStageAptMeta, count, 0);
        }
    }
    if (!conn.commit())
        return false;
    conn.close();
    file.close();
    qInfo() << "importAptMeta: imported" << count << "airports from" << aptMetaPath;
    emit importFinished(kStageAptMeta, true);
    return true;
}
