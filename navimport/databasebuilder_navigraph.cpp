#include "navimport/databasebuilder.h"

#include "navimport/bgldbvalues.h"
#include "navimport/bglreader.h"
#include "navimport/navdbconnection.h"
#include "navimport/navdbschema.h"
#include "navimport/navtablewriters.h"
#include "navimport/navigraphmsfs.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

const QString kStage = QStringLiteral("navigraph_msfs");
const QString kParseStage = QStringLiteral("navigraph_msfs_parse");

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
    if (!conn.begin())
        return false;
    QSqlDatabase& db = conn.database();
    // Inside the run's transaction, so a run that cannot commit leaves the shape as it was; on a
    // table that has the columns already each fails harmlessly.
    conn.execTolerant(QStringLiteral("ALTER TABLE airways ADD COLUMN min_alt TEXT DEFAULT ''"));
    conn.execTolerant(QStringLiteral("ALTER TABLE airways ADD COLUMN max_alt TEXT DEFAULT ''"));
    // The MSFS 2024 import shapes no airspace or tower table; the tables this run writes are made
    // when missing, so the overlay lands on either simulator's database.
    for (const QString& statement : navdb::bglShapeStatements())
        conn.execTolerant(statement);
    emit importProgress(kStage, 1, 100);
    conn.exec(QStringLiteral("DELETE FROM airspaces"));
    emit importProgress(kStage, 50, 100);

    {
        navdb::AirportWriter airports(conn);
        for (const BglAirport& a : reader.airports) {
            if (a.ident.isEmpty())
                continue;
            airports.write({a.ident, a.name, a.lat, a.lon, a.elevationFt, a.hasTower, a.runways.size()});
        }
    }
    emit importProgress(kStage, 52, 100);

    {
        navdb::NavaidWriter navaids(conn);
        for (const BglVor& v : reader.vors)
            navaids.write({v.ident, vorType(v.flags), v.lat, v.lon, v.frequency, v.range, {}});
        for (const BglNdb& n : reader.ndbs)
            navaids.write({n.ident, "NDB", n.lat, n.lon, n.frequency, n.range, {}});
    }
    emit importProgress(kStage, 56, 100);

    {
        navdb::WaypointWriter waypoints(conn);
        const qint64 total = reader.waypoints.size();
        qint64 written = 0;
        for (const BglWaypoint& w : reader.waypoints) {
            if (w.ident.isEmpty())
                continue;
            waypoints.write({w.ident, w.lat, w.lon, "WPT"});
            ++written;
            if (written % 50000 == 0)
                emit importProgress(kStage, int(56 + (10 * written) / total), 100);
        }
    }
    emit importProgress(kStage, 68, 100);

    {
        const bgldb::WaypointPositions positions(reader.waypoints);
        navdb::AirwayWriter airways(conn, navdb::AirwayWriter::Segment);
        const qint64 total = reader.airwaySegments.size();
        qint64 handled = 0;
        for (const BglAirwaySegment& s : reader.airwaySegments) {
            if (s.routeName.isEmpty())
                continue;
            const QByteArray name = s.routeName.toUtf8();
            const QByteArray level = bgldb::routeLevelText(s.routeType).toUtf8();
            const QByteArray self = s.waypointIdent.toUtf8();
            if (!s.nextIdent.isEmpty() && !s.waypointIdent.isEmpty()) {
                const QPointF to = positions.resolve(s.nextIdent, s.lat, s.lon);
                airways.write({name, level, self, s.lat, s.lon, s.nextIdent, to.x(), to.y(), {}, {}, 0.0, "B"});
            }
            if (!s.prevIdent.isEmpty() && !s.waypointIdent.isEmpty()) {
                const QPointF from = positions.resolve(s.prevIdent, s.lat, s.lon);
                airways.write({name, level, s.prevIdent, from.x(), from.y(), self, s.lat, s.lon, {}, {}, 0.0, "B"});
            }
            ++handled;
            if (handled % 5000 == 0)
                emit importProgress(kStage, int(68 + (7 * handled) / total), 100);
        }
    }
    emit importProgress(kStage, 75, 100);

    {
        navdb::ProcedureWriter procedures(conn);
        for (const bgldb::ProcedureRow& p : bgldb::procedureRows(reader.procedures, reader.procedureLegs))
            procedures.write({p.airportIdent, p.type, p.runwayIdent, p.name});
    }
    emit importProgress(kStage, 85, 100);

    {
        navdb::ProcedureLegWriter legs(conn, navdb::ProcedureLegWriter::Shape::Bgl);
        for (const BglProcedureLeg& l : reader.procedureLegs) {
            if (l.airportIdent.isEmpty())
                continue;
            legs.write(bgldb::legRow(l));
        }
    }
    emit importProgress(kStage, 95, 100);

    {
        navdb::AirspaceWriter airspaces(conn);
        for (const BglBoundary& b : reader.boundaries) {
            const QByteArray type = bgldb::boundaryTypeText(b.type).toUtf8();
            for (const QList<QPointF>& ring : b.rings)
                airspaces.write({type, type, bgldb::truncatedFeet(b.bottomAltFt), bgldb::truncatedFeet(b.topAltFt),
                                 bgldb::ringText(ring)});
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
