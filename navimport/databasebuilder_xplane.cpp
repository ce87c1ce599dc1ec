#include "navimport/databasebuilder.h"

#include "navimport/navdbconnection.h"
#include "navimport/textlines.h"
#include "navimport/xplaneaptdat.h"
#include "navimport/xplaneformat.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QVarLengthArray>
#include <QVector>

#include <limits>

using namespace textlines;

namespace {

const QString kStageAirports = QStringLiteral("airports");
const QString kStageNavaids = QStringLiteral("navaids");
const QString kStageWaypoints = QStringLiteral("waypoints");
const QString kStageAptMeta = QStringLiteral("aptmeta");

QSqlQuery prepared(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    query.prepare(sql);
    return query;
}

// Writes what the apt.dat reader hands over through the seven statements of the airport import,
// each prepared once for the whole file.
class AptDbWriter : public xplane::AptDatSink
{
public:
    explicit AptDbWriter(QSqlDatabase& db)
        : m_airports(prepared(db, QStringLiteral(
              "INSERT OR REPLACE INTO airports (icao, name, lat, lon, elevation, has_tower, runway_count) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)")))
        , m_runways(prepared(db, QStringLiteral(
              "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")))
        , m_nodes(prepared(db, QStringLiteral(
              "INSERT OR REPLACE INTO taxiway_nodes (airport_icao, node_id, lat, lon, node_type, node_name) "
              "VALUES (?, ?, ?, ?, ?, ?)")))
        , m_edges(prepared(db, QStringLiteral(
              "INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, direction, restriction, "
              "taxiway_name) VALUES (?, ?, ?, ?, ?, ?)")))
        , m_parkings(prepared(db, QStringLiteral(
              "INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) VALUES (?, ?, ?, ?, ?, ?)")))
        , m_towers(prepared(db, QStringLiteral(
              "INSERT OR REPLACE INTO towers (airport_icao, lat, lon, frequency, name) VALUES (?, ?, ?, ?, ?)")))
        , m_frequencies(prepared(db, QStringLiteral(
              "INSERT OR REPLACE INTO frequencies (airport_icao, type, frequency, name) VALUES (?, ?, ?, ?)")))
    {
    }

    void airport(const xplane::AptAirport& a) override
    {
        m_airports.bindValue(0, a.ident);
        m_airports.bindValue(1, a.name);
        m_airports.bindValue(2, a.lat);
        m_airports.bindValue(3, a.lon);
        m_airports.bindValue(4, a.elevation);
        m_airports.bindValue(5, a.hasTower ? 1 : 0);
        m_airports.bindValue(6, a.runwayCount);
        m_airports.exec();
    }

    void runway(const xplane::AptAirport& a, const xplane::AptRunway& r) override
    {
        runwayEnd(a, r, r.end1);
        runwayEnd(a, r, r.end2);
    }

    void taxiNode(const xplane::AptAirport& a, const xplane::AptTaxiNode& n) override
    {
        m_nodes.bindValue(0, a.ident);
        m_nodes.bindValue(1, n.nodeId);
        m_nodes.bindValue(2, n.lat);
        m_nodes.bindValue(3, n.lon);
        m_nodes.bindValue(4, n.usage);
        m_nodes.bindValue(5, n.name);
        m_nodes.exec();
    }

    void taxiEdge(const xplane::AptAirport& a, const xplane::AptTaxiEdge& e) override
    {
        m_edges.bindValue(0, a.ident);
        m_edges.bindValue(1, e.fromNode);
        m_edges.bindValue(2, e.toNode);
        m_edges.bindValue(3, e.direction);
        m_edges.bindValue(4, e.restriction);
        m_edges.bindValue(5, e.name);
        m_edges.exec();
    }

    void parking(const xplane::AptAirport& a, const xplane::AptParking& p) override
    {
        m_parkings.bindValue(0, a.ident);
        m_parkings.bindValue(1, p.name);
        m_parkings.bindValue(2, p.type);
        m_parkings.bindValue(3, p.lat);
        m_parkings.bindValue(4, p.lon);
        m_parkings.bindValue(5, p.heading);
        m_parkings.exec();
    }

    void frequency(const xplane::AptAirport& a, const xplane::AptFrequency& f) override
    {
        m_frequencies.bindValue(0, a.ident);
        m_frequencies.bindValue(1, f.type);
        m_frequencies.bindValue(2, f.frequency);
        m_frequencies.bindValue(3, f.name);
        m_frequencies.exec();
        if (f.kindCode == 5) {
            // The tower row carries the airport's name, not the frequency's.
            m_towers.bindValue(0, a.ident);
            m_towers.bindValue(1, a.lat);
            m_towers.bindValue(2, a.lon);
            m_towers.bindValue(3, f.frequency);
            m_towers.bindValue(4, a.name);
            m_towers.exec();
        }
    }

private:
    void runwayEnd(const xplane::AptAirport& a, const xplane::AptRunway& r, const xplane::AptRunwayEnd& end)
    {
        m_runways.bindValue(0, a.ident);
        m_runways.bindValue(1, end.ident);
        m_runways.bindValue(2, r.lengthFt);
        m_runways.bindValue(3, r.width);
        m_runways.bindValue(4, end.heading);
        m_runways.bindValue(5, end.lat);
        m_runways.bindValue(6, end.lon);
        m_runways.bindValue(7, r.surface);
        m_runways.exec();
    }

    QSqlQuery m_airports;
    QSqlQuery m_runways;
    QSqlQuery m_nodes;
    QSqlQuery m_edges;
    QSqlQuery m_parkings;
    QSqlQuery m_towers;
    QSqlQuery m_frequencies;
};

// Positions of the navaids and fixes an airway end may name, read once from the tables the
// navaid and fix imports filled. Candidates at exactly 0, 0 carry no position and are left out.
class AirwayEndIndex
{
public:
    struct Position
    {
        double lat = 0.0;
        double lon = 0.0;
    };
    using Candidates = QVarLengthArray<Position, 8>;

    explicit AirwayEndIndex(QSqlDatabase& db)
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral("SELECT ident, lat, lon FROM waypoints"))) {
            while (query.next()) {
                const Position p{query.value(1).toDouble(), query.value(2).toDouble()};
                if (p.lat != 0.0 || p.lon != 0.0)
                    m_fixes[query.value(0).toString()].append(p);
            }
        }
        if (query.exec(QStringLiteral("SELECT ident, type, airport_icao, lat, lon FROM navaids "
                                      "WHERE type IN ('VOR','VORTAC','TACAN','NDB')"))) {
            while (query.next()) {
                const Navaid n{query.value(1).toString() == QLatin1String("NDB") ? Ndb : Vhf,
                               query.value(2).toString(),
                               {query.value(3).toDouble(), query.value(4).toDouble()}};
                if (n.pos.lat != 0.0 || n.pos.lon != 0.0)
                    m_navaids[query.value(0).toString()].append(n);
            }
        }
    }

    // Fix type codes: 11 a fix, 3 a VHF navaid, 2 an NDB. Navaids are matched in the end's region
    // first and by ident alone when the region has none.
    void candidates(const QString& ident, int typeCode, const QString& region, Candidates& out) const
    {
        out.clear();
        if (typeCode == 11) {
            const auto it = m_fixes.constFind(ident);
            if (it != m_fixes.constEnd())
                out.append(it->constData(), it->size());
            return;
        }
        if (typeCode != 3 && typeCode != 2)
            return;
        const Kind kind = typeCode == 2 ? Ndb : Vhf;
        const auto it = m_navaids.constFind(ident);
        if (it == m_navaids.constEnd())
            return;
        for (const Navaid& n : *it) {
            if (n.kind == kind && n.region == region)
                out.append(n.pos);
        }
        if (!out.isEmpty())
            return;
        for (const Navaid& n : *it) {
            if (n.kind == kind)
                out.append(n.pos);
        }
    }

private:
    enum Kind { Vhf, Ndb };
    struct Navaid
    {
        Kind kind;
        QString region;
        Position pos;
    };
    QHash<QString, QVector<Position>> m_fixes;
    QHash<QString, QVector<Navaid>> m_navaids;
};

// Of the candidates of a segment's two ends, the pair that lies nearest each other: namesakes
// of a fix or navaid exist around the globe and the segment joins the two that belong together.
// With one end unknown the other end's first candidate is taken.
bool resolveSegment(const AirwayEndIndex::Candidates& from, const AirwayEndIndex::Candidates& to,
                    AirwayEndIndex::Position& fromPos, AirwayEndIndex::Position& toPos)
{
    fromPos = {};
    toPos = {};
    if (from.isEmpty() && to.isEmpty())
        return false;
    if (from.isEmpty()) {
        toPos = to.front();
        return true;
    }
    if (to.isEmpty()) {
        fromPos = from.front();
        return true;
    }
    double best = std::numeric_limits<double>::max();
    for (const auto& a : from) {
        for (const auto& b : to) {
            const double d = (from.size() == 1 && to.size() == 1)
                ? 0.0
                : DatabaseBuilder::distanceNm(a.lat, a.lon, b.lat, b.lon);
            if (d < best) {
                best = d;
                fromPos = a;
                toPos = b;
            }
        }
    }
    return true;
}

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
    createSchema(dbPath);

    NavDbConnection conn(QStringLiteral("apt_import"), dbPath);
    if (!conn.open() || !conn.begin())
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
int importRows(QFile& file, QSqlDatabase& db, const QString& table, const QString& insert, Parse parse, Bind bind)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("DELETE FROM %1").arg(table));
    query.prepare(insert);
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
    if (!file.open(QIODevice::ReadOnly)) {
        emit importFinished(kStageNavaids, false);
        return false;
    }
    createSchema(dbPath);
    NavDbConnection conn(QStringLiteral("nav_import"), dbPath);
    if (!conn.open() || !conn.begin()) {
        emit importFinished(kStageNavaids, false);
        return false;
    }
    const int count = importRows<xplane::NavaidRow>(
        file, conn.database(), QStringLiteral("navaids"),
        QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq, range_nm, airport_icao) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        xplane::parseNavaidLine, [](QSqlQuery& q, const xplane::NavaidRow& r) {
            q.bindValue(0, r.ident);
            q.bindValue(1, r.type);
            q.bindValue(2, r.lat);
            q.bindValue(3, r.lon);
            q.bindValue(4, r.freq);
            q.bindValue(5, r.rangeNm);
            q.bindValue(6, r.region);
        });
    if (!conn.commit()) {
        emit importFinished(kStageNavaids, false);
        return false;
    }
    conn.close();
    qInfo() << "Imported" << count << "navaids";
    emit importFinished(kStageNavaids, true);
    return true;
}

bool DatabaseBuilder::importXPlaneWaypoints(const QString& dbPath, const QString& fixDatPath)
{
    QFile file(fixDatPath);
    if (!file.open(QIODevice::ReadOnly)) {
        emit importFinished(kStageWaypoints, false);
        return false;
    }
    createSchema(dbPath);
    NavDbConnection conn(QStringLiteral("wp_import"), dbPath);
    if (!conn.open() || !conn.begin()) {
        emit importFinished(kStageWaypoints, false);
        return false;
    }
    const int count = importRows<xplane::FixRow>(
        file, conn.database(), QStringLiteral("waypoints"),
        QStringLiteral("INSERT INTO waypoints (ident, lat, lon, type) VALUES (?, ?, ?, 'FIX')"),
        xplane::parseFixLine, [](QSqlQuery& q, const xplane::FixRow& r) {
            q.bindValue(0, r.ident);
            q.bindValue(1, r.lat);
            q.bindValue(2, r.lon);
        });
    if (!conn.commit()) {
        emit importFinished(kStageWaypoints, false);
        return false;
    }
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
        QSqlQuery query(db);
        query.exec(QStringLiteral("DELETE FROM airways"));
        const AirwayEndIndex ends(db);
        query.prepare(QStringLiteral(
            "INSERT INTO airways (name, level, from_waypoint_id, to_waypoint_id, from_ident, from_lat, from_lon, "
            "to_ident, to_lat, to_lon, direction) VALUES (?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?)"));

        LineReader lines(&file);
        QByteArrayView line;
        for (int header = 0; header < 3 && lines.next(line); ++header) {
        }
        Fields fields;
        xplane::AirwayRow row;
        AirwayEndIndex::Candidates fromCandidates;
        AirwayEndIndex::Candidates toCandidates;
        while (lines.next(line)) {
            if (!xplane::parseAirwayLine(line, row, fields))
                continue;
            ends.candidates(row.fromIdent, row.fromType, row.fromRegion, fromCandidates);
            ends.candidates(row.toIdent, row.toType, row.toRegion, toCandidates);
            AirwayEndIndex::Position from;
            AirwayEndIndex::Position to;
            if (!resolveSegment(fromCandidates, toCandidates, from, to)) {
                ++skipped;
                continue;
            }
            query.bindValue(0, row.name);
            query.bindValue(1, row.level);
            query.bindValue(2, row.fromIdent);
            query.bindValue(3, from.lat);
            query.bindValue(4, from.lon);
            query.bindValue(5, row.toIdent);
            query.bindValue(6, to.lat);
            query.bindValue(7, to.lon);
            query.bindValue(8, row.direction);
            query.exec();
            ++imported;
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
    createSchema(dbPath);
    NavDbConnection conn(QStringLiteral("aptmeta_import"), dbPath);
    if (!conn.open() || !conn.begin())
        return false;

    int count = 0;
    {
        QSqlQuery query(conn.database());
        query.exec(QStringLiteral("DELETE FROM aptmeta"));
        query.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO aptmeta (icao, region, lat, lon, elevation, type, longest_rwy, trans_alt, "
            "trans_level) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        LineReader lines(&file);
        QByteArrayView line;
        Fields fields;
        xplane::AptMetaRow row;
        while (lines.next(line)) {
            if (!xplane::parseAptMetaLine(line, row, fields))
                continue;
            query.bindValue(0, row.icao);
            query.bindValue(1, row.region);
            query.bindValue(2, row.lat);
            query.bindValue(3, row.lon);
            query.bindValue(4, row.elevation);
            query.bindValue(5, row.type);
            query.bindValue(6, row.longestRunway);
            query.bindValue(7, row.transitionAltitude);
            query.bindValue(8, row.transitionLevel);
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
