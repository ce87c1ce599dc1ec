#include "navimport/databasebuilder.h"

#include "navimport/airwayendindex.h"
#include "navimport/airwayends.h"
#include "navimport/deferredindexes.h"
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
#include <QVector>

using namespace textlines;

namespace {

const QString kStageAirports = QStringLiteral("airports");
const QString kStageNavaids = QStringLiteral("navaids");
const QString kStageWaypoints = QStringLiteral("waypoints");
const QString kStageAptMeta = QStringLiteral("aptmeta");
const QString kStageAirways = QStringLiteral("airways");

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

// Tables of older builds and of the BGL shape have no course column; on a current table this
// fails harmlessly.
void addIlsCourseColumn(NavDbConnection& conn)
{
    conn.execTolerant(QStringLiteral("ALTER TABLE runways ADD COLUMN ils_course REAL DEFAULT 0"));
}

// Gives the runway ends written after row `afterId` the localizer or glide slope that the navaid
// file names for their airport and runway. Whichever of the navaid and airport files is read last
// makes the link.
bool linkRunwayIls(NavDbConnection& conn, qint64 afterId)
{
    return conn.exec(QStringLiteral("UPDATE runways SET ils_freq = l.freq, ils_ident = l.ident, ils_course = l.course "
                                    "FROM runway_ils AS l WHERE runways.id > %1 "
                                    "AND runways.airport_icao = l.airport_icao AND runways.ident = l.runway")
                         .arg(afterId));
}

qint64 lastRunwayId(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT max(id) FROM runways")) && query.next())
        return query.value(0).toLongLong();
    return 0;
}

} // namespace

bool DatabaseBuilder::lineRead(const QString& stage, const QFile& file, int line, qint64 doneBefore, qint64 passes)
{
    if (line % 10000 != 0)
        return true;
    emit importProgress(stage, int((doneBefore + file.pos()) >> 10), int((file.size() >> 10) * passes));
    return !cancelRequested();
}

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

    addIlsCourseColumn(conn);
    // Row ids only grow, also after the delete below: the rows past this one are this file's.
    const qint64 lastBefore = lastRunwayId(conn.database());
    int airportsWritten = 0;
    {
        if (clearFirst) {
            for (const char* table : {"runways", "taxiway_nodes", "taxiway_edges", "parkings", "towers", "airports"})
                conn.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        }
        DeferredIndexes indexes(conn, {"airports", "runways", "taxiway_nodes", "taxiway_edges", "parkings"});
        AptTableSink writer(conn);
        xplane::AptDatReader reader(writer);

        const int totalLines = int(countLines(&file));
        file.seek(0);
        LineReader lines(&file);
        QByteArrayView line;
        int lineCount = 0;
        while (lines.next(line)) {
            ++lineCount;
            if (lineCount % 10000 == 0) {
                emit importProgress(kStageAirports, lineCount, totalLines);
                if (cancelRequested())
                    return finish(false);
            }
            reader.readLine(line);
        }
        reader.finish();
        airportsWritten = reader.airportsWritten();
        indexes.restore();
    }
    linkRunwayIls(conn, lastBefore);
    if (!conn.commit())
        return finish(false);
    conn.close();
    qInfo() << "Imported" << airportsWritten << "airports from apt.dat";
    return finish(true);
}

namespace {

// X-Plane gives an airway's levels as bare flight levels ("180"); stored as "FL180". A field that
// is no level of at most three digits is stored as no limit (NULL).
navdb::Text flightLevelText(QByteArrayView level)
{
    if (level.isEmpty() || level.size() > 3)
        return {};
    for (char c : level) {
        if (c < '0' || c > '9')
            return {};
    }
    return navdb::Text(QByteArray("FL") + QByteArray(level.data(), level.size()));
}

// The common frame of the navaid and fix imports: replace the table's rows with the file's.
// `step(line)` is asked after every line; false stops the import, which then returns -1.
template <typename Writer, typename Row, typename Parse, typename Write, typename Step>
int importRows(QFile& file, NavDbConnection& conn, const QString& table, Parse parse, Write write, Step step)
{
    conn.exec(QStringLiteral("DELETE FROM %1").arg(table));
    const QByteArray tableName = table.toUtf8();
    DeferredIndexes indexes(conn, {tableName.constData()});
    Writer writer(conn);
    LineReader lines(&file);
    Fields fields;
    Row row;
    QByteArrayView line;
    int count = 0;
    int lineNumber = 0;
    while (lines.next(line)) {
        if (!step(++lineNumber))
            return -1;
        if (!parse(line, row, fields))
            continue;
        write(writer, row);
        ++count;
    }
    indexes.restore();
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
    addIlsCourseColumn(conn);
    int count = 0;
    {
        conn.exec(QStringLiteral("DELETE FROM navaids"));
        conn.exec(QStringLiteral("DELETE FROM runway_ils"));
        DeferredIndexes indexes(conn, {"navaids"});
        navdb::NavaidWriter navaids(conn);
        // A localizer gives the runway its course; a glide slope counts only where no localizer
        // row names the runway, before or after it.
        navdb::RunwayIlsWriter localizers(conn, navdb::OnConflict::Replace);
        navdb::RunwayIlsWriter glideSlopes(conn, navdb::OnConflict::Ignore);
        LineReader lines(&file);
        Fields fields;
        xplane::NavaidRow row;
        xplane::RunwayIlsRow ils;
        QByteArrayView line;
        // The version line comes before the first row; a file without one has today's layout.
        xplane::NavLayout layout = xplane::NavLayout::WithRegions;
        bool header = true;
        int lineNumber = 0;
        while (lines.next(line)) {
            if (!lineRead(kStageNavaids, file, ++lineNumber))
                return importFailed(kStageNavaids);
            if (header && xplane::parseNavVersionLine(line, layout))
                header = false;
            if (xplane::parseNavaidLine(line, row, fields, layout)) {
                navaids.write({row.ident, row.type, row.lat, row.lon, row.freq, row.rangeNm, row.airport});
                ++count;
                header = false;
            }
            if (xplane::parseRunwayIlsLine(line, ils, fields, layout))
                (ils.glideSlope ? glideSlopes : localizers)
                    .write({ils.airport, ils.runway, ils.ident, ils.freq, ils.course});
        }
        indexes.restore();
    }
    linkRunwayIls(conn, 0);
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
        },
        [this, &file](int line) { return lineRead(kStageWaypoints, file, line); });
    if (count < 0 || !conn.commit())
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
                               "distance REAL DEFAULT 0", "direction TEXT DEFAULT 'B'", "min_alt TEXT DEFAULT ''",
                               "max_alt TEXT DEFAULT ''"})
        conn.execTolerant(QStringLiteral("ALTER TABLE airways ADD COLUMN %1").arg(QLatin1String(column)));

    int imported = 0;
    int skipped = 0;
    {
        conn.exec(QStringLiteral("DELETE FROM airways"));
        DeferredIndexes indexes(conn, {"airways"});
        navdb::AirwayWriter writer(conn, navdb::AirwayWriter::WaypointIds | navdb::AirwayWriter::AltitudeLimits);

        // First pass: the chains of the whole file, so each end is chosen along its airway; the
        // rows are read again for writing rather than held in memory.
        xplane::AirwayRow row;
        airwayends::AirwayNetwork network;
        // Published rows run to about 45 bytes; the bound keeps a strange file from reserving much.
        network.reserve(qMin(file.size() / 45, qint64(1) << 22));
        // Two passes over the file, each half of the stage's progress.
        int rowNumber = 0;
        for (AirwayRows rows(file); rows.next(row);) {
            if (!lineRead(kStageAirways, file, ++rowNumber, 0, 2))
                return false;
            network.addSegment(row.name, row.fromIdent, row.fromRegion, row.fromType, row.toIdent, row.toRegion,
                               row.toType);
        }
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
            if (!lineRead(kStageAirways, file, int(index) + 1, file.size(), 2))
                return false;
            const airwayends::Segment& s = segments.at(index);
            if (chosen.at(s.from) < 0 || chosen.at(s.to) < 0) {
                ++skipped;
                continue;
            }
            const airwayends::Position& from = candidates.at(s.from).at(chosen.at(s.from));
            const airwayends::Position& to = candidates.at(s.to).at(chosen.at(s.to));
            // The published levels as flight levels, as the other airway imports store them.
            writer.write({row.name, row.level, row.fromIdent, from.lat, from.lon, row.toIdent, to.lat, to.lon,
                          flightLevelText(row.baseLevel), flightLevelText(row.topLevel), 0.0, row.direction});
            ++imported;
        }
        if (index != segments.size() || rows.next(row)) {
            qWarning() << "importXPlaneAirways: the file changed while it was read" << awyDatPath;
            return false;
        }
        indexes.restore();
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
        DeferredIndexes indexes(conn, {"aptmeta"});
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
        indexes.restore();
    }
    if (!conn.commit())
        return importFailed(kStageAptMeta);
    conn.close();
    file.close();
    qInfo() << "importAptMeta: imported" << count << "airports from" << aptMetaPath;
    emit importFinished(kStageAptMeta, true);
    return true;
}
