#include "navimport/databasebuilder.h"

#include "navimport/bgldbvalues.h"
#include "navimport/bglreader.h"
#include "navimport/bulkstatement.h"
#include "navimport/navdbconnection.h"
#include "navimport/navigraphmsfs.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <vector>

namespace {

const QString kStage = QStringLiteral("navigraph_msfs");
const QString kParseStage = QStringLiteral("navigraph_msfs_parse");

// A prepared insert whose values are given in column order. Texts are kept until the row is
// written, since the statement binds them without copying.
class OverlayInsert
{
public:
    OverlayInsert(QSqlDatabase& db, const char* sql)
        : m_statement(db, sql)
    {
        m_texts.reserve(16);
    }
    OverlayInsert& text(const QString& value)
    {
        m_texts.push_back(value.toUtf8());
        m_statement.bindText(m_pos++, m_texts.back());
        return *this;
    }
    OverlayInsert& number(double value)
    {
        m_statement.bindDouble(m_pos++, value);
        return *this;
    }
    OverlayInsert& integer(qint64 value)
    {
        m_statement.bindInt(m_pos++, value);
        return *this;
    }
    // A refused row (a table of another shape) is skipped.
    void exec()
    {
        m_statement.exec();
        m_pos = 0;
        m_texts.clear();
    }

private:
    BulkStatement m_statement;
    std::vector<QByteArray> m_texts;
    int m_pos = 0;
};

// The navaid kind a VOR record's flags give; the TACAN bit wins over the VORTAC bit.
QString vorType(int flags)
{
    if (flags & 4)
        return QStringLiteral("TACAN");
    if (flags & 8)
        return QStringLiteral("VORTAC");
    if (flags & 2)
        return QStringLiteral("DME");
    return QStringLiteral("VOR");
}

} // namespace

// A Navigraph folder for MSFS holds its two packages directly or in "Packages/Community".
bool DatabaseBuilder::isNavigraphMsfsDir(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    if (navigraphmsfs::holdsPackages(dir))
        return true;
    const QString community = QDir(dir).filePath(QStringLiteral("Packages/Community"));
    if (!QFileInfo::exists(community))
        return false;
    return navigraphmsfs::holdsPackages(community);
}

// Lays the packages' records over a database that the MSFS scenery import built, then records
// the packages' cycle. A run whose writing failed leaves the database and its cycle as they were.
bool DatabaseBuilder::importNavigraphMsfs(const QString& dbPath, const QString& navigraphDir)
{
    if (navigraphDir.isEmpty() || !QFileInfo(navigraphDir).isDir()) {
        qWarning() << "importNavigraphMsfs: directory not found:" << navigraphDir;
        return importFailed(kStage);
    }
    const navigraphmsfs::Packages packages = navigraphmsfs::findPackages(navigraphDir);
    if (packages.base.isEmpty() || packages.jepp.isEmpty()) {
        qWarning() << "importNavigraphMsfs: cannot find base/jepp subdirs in" << navigraphDir;
        return importFailed(kStage);
    }
    const QStringList files = navigraphmsfs::bglFiles(packages);
    if (files.isEmpty()) {
        qWarning() << "importNavigraphMsfs: no BGL files found";
        return importFailed(kStage);
    }
    qInfo() << "importNavigraphMsfs:" << files.size() << "BGL files from" << packages.base << "+" << packages.jepp;

    BglReader merged(MSFS2020);
    const int total = int(files.size());
    int handled = 0;
    for (const QString& file : files) {
        {
            BglReader one(MSFS2020);
            if (one.parseFile(file))
                merged.mergeFrom(one);
        }
        ++handled;
        if (handled % 100 == 0)
            emit importProgress(kParseStage, (50 * handled) / total, 100);
    }
    qInfo() << "importNavigraphMsfs: parsed" << merged.airports.size() << "airports," << merged.vors.size() << "VORs,"
            << merged.ndbs.size() << "NDBs," << merged.waypoints.size() << "waypoints," << merged.airwaySegments.size()
            << "airways," << merged.procedures.size() << "procedures," << merged.procedureLegs.size() << "legs,"
            << merged.boundaries.size() << "boundaries";
    if (merged.sectionTypes.isEmpty())
        qWarning() << "  No section types found — BGL parsing may have failed?";
    else
        qInfo().noquote() << "  Section types:" << navigraphmsfs::sectionTypeList(merged.sectionTypes);

    if (!importNavigraphMsfsRecords(dbPath, merged))
        return importFailed(kStage);

    const QString cycleFolder = navigraphmsfs::cycleInfoFolder(packages);
    if (!cycleFolder.isEmpty()) {
        // The scenery import's file has no cycle table; without one the cycle would be lost.
        executeSql(dbPath, {QStringLiteral("CREATE TABLE IF NOT EXISTS navdata_meta (key TEXT PRIMARY KEY, value TEXT)")});
        importCycleInfo(dbPath, cycleFolder);
    }

    emit importProgress(kStage, 100, 100);
    emit importFinished(kStage, true);
    return true;
}

// Writes into the tables the scenery import shaped, without emptying them (airspaces excepted),
// then removes near-duplicates so that the later (Navigraph) row of an object remains. One
// transaction: a failed commit leaves the file as it was.
bool DatabaseBuilder::importNavigraphMsfsRecords(const QString& dbPath, const BglReader& reader)
{
    NavDbConnection conn(QStringLiteral("nav_msfs_import"), dbPath);
    // SQLite opens any file lazily; a file that is no database only shows on the first read.
    if (!conn.open() || !QSqlQuery(conn.database()).exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
        qWarning() << "importNavigraphMsfsRecords: cannot open db";
        return false;
    }
    QSqlDatabase& db = conn.database();
    if (!conn.begin())
        return false;
    {
        // Inside the run's transaction, so a run that cannot commit leaves the shape as it was;
        // on a table that has the columns already each fails harmlessly.
        QSqlQuery alter(db);
        alter.exec(QStringLiteral("ALTER TABLE airways ADD COLUMN min_alt TEXT DEFAULT ''"));
        alter.exec(QStringLiteral("ALTER TABLE airways ADD COLUMN max_alt TEXT DEFAULT ''"));
    }
    emit importProgress(kStage, 1, 100);
    QSqlQuery(db).exec(QStringLiteral("DELETE FROM airspaces"));
    emit importProgress(kStage, 50, 100);

    {
        OverlayInsert airports(db, "INSERT OR REPLACE INTO airports (icao, name, lat, lon, elevation, has_tower, "
                                   "runway_count) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (const BglAirport& a : reader.airports) {
            if (a.ident.isEmpty())
                continue;
            airports.text(a.ident).text(a.name).number(a.lat).number(a.lon).integer(a.elevationFt)
                .integer(a.hasTower ? 1 : 0).integer(a.runways.size()).exec();
        }
    }
    emit importProgress(kStage, 52, 100);

    {
        OverlayInsert navaids(db, "INSERT INTO navaids (ident, type, lat, lon, freq, range_nm) "
                                  "VALUES (?, ?, ?, ?, ?, ?)");
        for (const BglVor& v : reader.vors)
            navaids.text(v.ident).text(vorType(v.flags)).number(v.lat).number(v.lon).number(v.frequency)
                .number(v.range).exec();
        for (const BglNdb& n : reader.ndbs)
            navaids.text(n.ident).text(QStringLiteral("NDB")).number(n.lat).number(n.lon).number(n.frequency)
                .number(n.range).exec();
    }
    emit importProgress(kStage, 56, 100);

    {
        OverlayInsert waypoints(db, "INSERT INTO waypoints (ident, lat, lon, type) VALUES (?, ?, ?, 'WPT')");
        const qint64 total = reader.waypoints.size();
        qint64 written = 0;
        for (const BglWaypoint& w : reader.waypoints) {
            if (w.ident.isEmpty())
                continue;
            waypoints.text(w.ident).number(w.lat).number(w.lon).exec();
            ++written;
            if (written % 50000 == 0)
                emit importProgress(kStage, int(56 + (10 * written) / total), 100);
        }
    }
    emit importProgress(kStage, 68, 100);

    {
        const bgldb::WaypointPositions positions(reader.waypoints);
        OverlayInsert airways(db, "INSERT INTO airways (name, level, from_lat, from_lon, to_lat, to_lon, from_ident, "
                                  "to_ident, direction) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'B')");
        const qint64 total = reader.airwaySegments.size();
        qint64 handled = 0;
        for (const BglAirwaySegment& s : reader.airwaySegments) {
            if (s.routeName.isEmpty())
                continue;
            const QString level = bgldb::routeLevelText(s.routeType);
            if (!s.nextIdent.isEmpty() && !s.waypointIdent.isEmpty()) {
                const QPointF to = positions.resolve(s.nextIdent, s.lat, s.lon);
                airways.text(s.routeName).text(level).number(s.lat).number(s.lon).number(to.x()).number(to.y())
                    .text(s.waypointIdent).text(s.nextIdent).exec();
            }
            if (!s.prevIdent.isEmpty() && !s.waypointIdent.isEmpty()) {
                const QPointF from = positions.resolve(s.prevIdent, s.lat, s.lon);
                airways.text(s.routeName).text(level).number(from.x()).number(from.y()).number(s.lat).number(s.lon)
                    .text(s.prevIdent).text(s.waypointIdent).exec();
            }
            ++handled;
            if (handled % 5000 == 0)
                emit importProgress(kStage, int(68 + (7 * handled) / total), 100);
        }
    }
    emit importProgress(kStage, 75, 100);

    {
        OverlayInsert procedures(db, "INSERT INTO procedures (airport_icao, type, runway_ident, name) "
                                     "VALUES (?, ?, ?, ?)");
        for (const bgldb::ProcedureRow& p : bgldb::procedureRows(reader.procedures, reader.procedureLegs))
            procedures.text(p.airportIdent).text(p.type).text(p.runwayIdent).text(p.name).exec();
    }
    emit importProgress(kStage, 85, 100);

    {
        OverlayInsert legs(db, "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, transition, "
                               "seq, fix_ident, fix_region, fix_type, leg_type, course, dist_or_time, altitude1, "
                               "altitude2, speed_limit, alt_descriptor, turn_direction, flyover) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const BglProcedureLeg& l : reader.procedureLegs) {
            if (l.airportIdent.isEmpty())
                continue;
            legs.text(l.airportIdent).text(l.procedureName).text(l.procedureType).text(l.runway).text(l.transition)
                .integer(l.seq).text(l.fixIdent).text(l.fixRegion).integer(l.fixType).integer(l.legType)
                .number(l.course).number(l.distanceOrTime).number(l.altitude1).number(l.altitude2)
                .number(l.speedLimit).integer(l.altitudeDescriptor).integer(l.turnDirection)
                .integer(l.flyover ? 1 : 0).exec();
        }
    }
    emit importProgress(kStage, 95, 100);

    {
        OverlayInsert airspaces(db, "INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) "
                                    "VALUES (?, ?, ?, ?, ?)");
        for (const BglBoundary& b : reader.boundaries) {
            const QString type = bgldb::boundaryTypeText(b.type);
            for (const QList<QPointF>& ring : b.rings)
                airspaces.text(type).text(type).integer(bgldb::truncatedFeet(b.bottomAltFt))
                    .integer(bgldb::truncatedFeet(b.topAltFt)).text(bgldb::ringText(ring)).exec();
        }
    }
    emit importProgress(kStage, 96, 100);

    navigraphmsfs::removeNearDuplicates(db);
    emit importProgress(kStage, 98, 100);

    if (!conn.commit())
        return false;
    conn.close();
    qInfo() << "importNavigraphMsfsRecords: done";
    return true;
}
