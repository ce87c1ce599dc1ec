#include "navimport/databasebuilder.h"

#include "navimport/navdbconnection.h"
#include "navimport/navdbschema.h"
#include "navimport/navtablewriters.h"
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

// Hands what the apt.dat reader describes to the writers of the airport tables.
class AptTableSink : public xplane::AptDatSink
{
public:
    explicit AptTableSink(NavDbConnection& conn)
        : m_airports(conn)
        , m_runways(conn)
        , m_nodes(conn)
        , m_edges(conn)
        , m_parkings(conn)
        , m_towers(conn)
        , m_frequencies(conn, navdb::OnConflict::Replace)
    {
    }

    void airport(const xplane::AptAirport& a) override
    {
        m_airports.write({a.ident, a.name, a.lat, a.lon, a.elevation, a.hasTower, a.runwayCount});
    }

    void runway(const xplane::AptAirport& a, const xplane::AptRunway& r) override
    {
        runwayEnd(a, r, r.end1);
        runwayEnd(a, r, r.end2);
    }

    void taxiNode(const xplane::AptAirport& a, const xplane::AptTaxiNode& n) override
    {
        m_nodes.write({a.ident, n.nodeId, n.lat, n.lon, n.usage, std::nullopt, n.name});
    }

    void taxiEdge(const xplane::AptAirport& a, const xplane::AptTaxiEdge& e) override
    {
        m_edges.write({a.ident, e.fromNode, e.toNode, e.direction, e.restriction, e.name});
    }

    void parking(const xplane::AptAirport& a, const xplane::AptParking& p) override
    {
        m_parkings.write({a.ident, p.name, p.type, p.lat, p.lon, p.heading});
    }

    void frequency(const xplane::AptAirport& a, const xplane::AptFrequency& f) override
    {
        m_frequencies.write({a.ident, f.type, f.frequency, f.name});
        // The tower row carries the airport's name, not the frequency's.
        if (f.kindCode == 5)
            m_towers.write({a.ident, a.lat, a.lon, f.frequency, a.name});
    }

private:
    void runwayEnd(const xplane::AptAirport& a, const xplane::AptRunway& r, const xplane::AptRunwayEnd& end)
    {
        m_runways.write({a.ident, end.ident, r.lengthFt, r.width, end.heading, end.lat, end.lon, r.surface, {}});
    }

    navdb::AirportWriter m_airports;
    navdb::RunwayWriter m_runways;
    navdb::TaxiNodeWriter m_nodes;
    navdb::TaxiEdgeWriter m_edges;
    navdb::ParkingWriter m_parkings;
    navdb::TowerWriter m_towers;
    navdb::FrequencyWriter m_frequencies;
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
                    m_fixes[query.value(0).toString().toUtf8()].append(p);
            }
        }
        if (query.exec(QStringLiteral("SELECT ident, type, airport_icao, lat, lon FROM navaids "
                                      "WHERE type IN ('VOR','VORTAC','TACAN','NDB')"))) {
            while (query.next()) {
                const Navaid n{query.value(1).toString() == QLatin1String("NDB") ? Ndb : Vhf,
                               query.value(2).toString().toUtf8(),
                               {query.value(3).toDouble(), query.value(4).toDouble()}};
                if (n.pos.lat != 0.0 || n.pos.lon != 0.0)
                    m_navaids[query.value(0).toString().toUtf8()].append(n);
            }
        }
    }

    // Fix type codes: 11 a fix, 3 a VHF navaid, 2 an NDB. Navaids are matched in the end's region
    // first and by ident alone when the region has none.
    void candidates(QByteArrayView ident, int typeCode, QByteArrayView region, Candidates& out) const
    {
        out.clear();
        // Raw data: looks the ident up without copying it.
        const QByteArray key = QByteArray::fromRawData(ident.data(), ident.size());
        if (typeCode == 11) {
            const auto it = m_fixes.constFind(key);
            if (it != m_fixes.constEnd())
                out.append(it->constData(), it->size());
            return;
        }
        if (typeCode != 3 && typeCode != 2)
            return;
        const Kind kind = typeCode == 2 ? Ndb : Vhf;
        const auto it = m_navaids.constFind(key);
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
        QByteArray region;
        Position pos;
    };
    QHash<QByteArray, QVector<Position>> m_fixes;
    QHash<QByteArray, QVector<Navaid>> m_navaids;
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
    NavDbConnection conn(QStringLiteral("apt_import"), dbPath);
    if (!beginImport(conn))
        return finish(false);

    int airportsWritten = 0;
    {
        if (clearFirst) {
            for (const char* table : {"runways", "taxiway_nodes", "taxiway_edges", "parkings", "towers", "airports"})
                conn.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        }
        AptTableSink writer(conn);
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
template <typename Writer, typename Row, typename Parse, typename Write>
int importRows(QFile& file, NavDbConnection& conn, const QString& table, Parse parse, Write write)
{
    conn.exec(QStringLiteral("DELETE FROM %1").arg(table));
    Writer writer(conn);
    LineReader lines(&file);
    Fields fields;
    Row row;
    QByteArrayView line;
    int count = 0;
    while (lines.next(line)) {
        if (!parse(line, row, fields))
            continue;
        write(writer, row);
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
    if (!beginImport(conn))
        return importFailed(kStageNavaids);
    const int count = importRows<navdb::NavaidWriter, xplane::NavaidRow>(
        file, conn, QStringLiteral("navaids"), xplane::parseNavaidLine,
        [](navdb::NavaidWriter& writer, const xplane::NavaidRow& r) {
            writer.write({r.ident, r.type, r.lat, r.lon, r.freq, r.rangeNm, r.region});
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
    if (!beginImport(conn))
        return importFailed(kStageWaypoints);
    const int count = importRows<navdb::WaypointWriter, xplane::FixRow>(
        file, conn, QStringLiteral("waypoints"), xplane::parseFixLine,
        [](navdb::WaypointWriter& writer, const xplane::FixRow& r) {
            writer.write({r.ident, r.lat, r.lon, "FIX"});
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
    NavDbConnection conn(QStringLiteral("awy_import"), dbPath);
    if (!beginImport(conn))
        return false;
    QSqlDatabase& db = conn.database();
    // Tables written by older builds may lack the end-point columns; on a current table each
    // of these fails harmlessly.
    for (const char* column : {"from_lat REAL DEFAULT 0", "from_lon REAL DEFAULT 0", "to_lat REAL DEFAULT 0",
                               "to_lon REAL DEFAULT 0", "from_ident TEXT DEFAULT ''", "to_ident TEXT DEFAULT ''",
                               "distance REAL DEFAULT 0", "direction TEXT DEFAULT 'B'"})
        conn.execTolerant(QStringLiteral("ALTER TABLE airways ADD COLUMN %1").arg(QLatin1String(column)));

    int imported = 0;
    int skipped = 0;
    {
        conn.exec(QStringLiteral("DELETE FROM airways"));
        const AirwayEndIndex ends(db);
        navdb::AirwayWriter writer(conn, navdb::AirwayWriter::WaypointIds);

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
            writer.write({row.name, row.level, row.fromIdent, from.lat, from.lon, row.toIdent, to.lat, to.lon, {}, {},
                          0.0, row.direction});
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
    // A database that does not open is not reported; one that refuses the import is.
    NavDbConnection conn(QStringLiteral("aptmeta_import"), dbPath);
    if (!conn.open())
        return false;
    if (!conn.begin())
        return importFailed(kStageAptMeta);
    conn.createMissing(navdb::baseSchemaStatements());

    int count = 0;
    {
        conn.exec(QStringLiteral("DELETE FROM aptmeta"));
        navdb::AptMetaWriter writer(conn);
        LineReader lines(&file);
        QByteArrayView line;
        Fields fields;
        xplane::AptMetaRow row;
        while (lines.next(line)) {
            if (!xplane::parseAptMetaLine(line, row, fields))
                continue;
            writer.write({row.icao, row.region, row.lat, row.lon, row.elevation, row.type, row.longestRunway,
                          row.transitionAltitude, row.transitionLevel});
            ++count;
            if (count % 5000 == 0)
                emit importProgress(kStageAptMeta, count, 0);
        }
    }
    if (!conn.commit())
        return importFailed(kStageAptMeta);
    conn.close();
    file.close();
    qInfo() << "importAptMeta: imported" << count << "airports from" << aptMetaPath;
    emit importFinished(kStageAptMeta, true);
    return true;
}
