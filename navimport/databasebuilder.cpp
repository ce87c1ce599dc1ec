/*
 * Handles the format-independent jobs on a navigation database file: creating the schema, running
 * plain statement lists, counting rows, emptying the tables and storing a data folder's cycle
 * information. The jobs share no state; a job that needs the file opens it under a connection name
 * of its own. Where several changes belong together they run between begin and commit, and
 * commit's result decides what the caller is told. beginImport, importFailed and airportIdents are
 * building blocks for the importers, which call beginImport before they write.
 */
#include "navimport/databasebuilder.h"

#include "core/geo.h"
#include "navimport/navdbconnection.h"
#include "navimport/navdbschema.h"
#include "navimport/navtablewriters.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cmath>

DatabaseBuilder::DatabaseBuilder(QObject* parent)
    : QObject(parent)
{
}

DatabaseBuilder::~DatabaseBuilder() = default;

// The statements run in list order with no transaction opened here, so those that ran before a
// failing one stay in effect. An empty list succeeds once the database opens.
bool DatabaseBuilder::executeSql(const QString& dbPath, const QList<QString>& statements)
{
    NavDbConnection conn(QStringLiteral("exec"), dbPath);
    if (!conn.open())
        return false;
    for (const QString& sql : statements) {
        QSqlQuery query(conn.database());
        if (!query.exec(sql)) {
            qWarning() << "SQL error:" << query.lastError().text();
            return false;
        }
    }
    return true;
}

bool DatabaseBuilder::createSchema(const QString& dbPath)
{
    NavDbConnection conn(QStringLiteral("builder"), dbPath);
    if (!conn.open()) {
        qWarning() << "Cannot create database:" << dbPath;
        return false;
    }
    // The connection named "builder" is still open at this point; executeSql opens the same file a
    // second time under the name "exec", so the two do not collide.
    return executeSql(dbPath, navdb::baseSchemaStatements());
}

int DatabaseBuilder::countRows(const QString& dbPath, const QString& connection, const QString& table) const
{
    // One table is asked for, so entry 0 is its count; value() gives 0 if there is no such entry.
    return int(countTableRows(dbPath, connection, {table}).value(0));
}

bool DatabaseBuilder::beginImport(NavDbConnection& conn)
{
    if (!conn.open() || !conn.begin())
        return false;
    conn.createMissing(navdb::baseSchemaStatements());
    return true;
}

bool DatabaseBuilder::importFailed(const QString& stage)
{
    emit importFinished(stage, false);
    return false;
}

// Takes the caller's open connection, so an importer sees the airports as they stand inside its
// own transaction. If the query fails the set is empty, and an importer that filters by it then
// keeps no file.
QSet<QString> DatabaseBuilder::airportIdents(QSqlDatabase& db)
{
    QSet<QString> airports;
    QSqlQuery query(db);
    // Rows are read once from front to back, so the driver need not cache them.
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT icao FROM airports"))) {
        while (query.next())
            airports.insert(query.value(0).toString());
    }
    return airports;
}

int DatabaseBuilder::airportCount(const QString& dbPath) const
{
    return countRows(dbPath, QStringLiteral("count_airport"), QStringLiteral("airports"));
}

int DatabaseBuilder::navaidCount(const QString& dbPath) const
{
    return countRows(dbPath, QStringLiteral("count_navaid"), QStringLiteral("navaids"));
}

int DatabaseBuilder::waypointCount(const QString& dbPath) const
{
    return countRows(dbPath, QStringLiteral("count_wp"), QStringLiteral("waypoints"));
}

int DatabaseBuilder::procedureCount(const QString& dbPath) const
{
    return countRows(dbPath, QStringLiteral("count_proc"), QStringLiteral("procedures"));
}

DatabaseBuilder::AirwayCounts DatabaseBuilder::airwayCounts(const QString& dbPath)
{
    // Both counts start empty and are filled separately, so one failing query does not hide the
    // other's result.
    AirwayCounts counts;
    NavDbConnection conn(QStringLiteral("count_airways"), dbPath);
    if (!conn.open())
        return counts;
    QSqlQuery query(conn.database());
    // A NULL coordinate fails these comparisons as well, so such a segment is counted in total but
    // not in placed.
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM airways WHERE from_lat!=0 AND from_lon!=0 "
                                  "AND to_lat!=0 AND to_lon!=0"))
        && query.next())
        counts.placed = query.value(0).toLongLong();
    if (query.exec(QStringLiteral("SELECT COUNT(*) FROM airways")) && query.next())
        counts.total = query.value(0).toLongLong();
    return counts;
}

qint64 DatabaseBuilder::taxiPathCount(const QString& dbPath, const QString& icao)
{
    NavDbConnection conn(QStringLiteral("taxi_check"), dbPath);
    if (!conn.open())
        return 0;
    QSqlQuery query(conn.database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM taxiway_edges WHERE airport_icao = ?"));
    query.addBindValue(icao);
    // The order matters: value() is valid only after exec succeeded and next() moved onto the
    // single result row.
    return query.exec() && query.next() ? query.value(0).toLongLong() : 0;
}

bool DatabaseBuilder::clearAllData(const QString& dbPath)
{
    NavDbConnection conn(QStringLiteral("clear_all"), dbPath);
    if (!conn.open())
        return false;
    if (!conn.begin())
        return false;
    // navdata_meta is not in this list, so the stored cycle information survives the call.
    static const char* const tables[] = {"airports", "runways", "taxiway_nodes", "taxiway_edges",
                                         "parkings", "towers", "navaids", "waypoints", "airways",
                                         "procedures", "procedure_legs", "airspaces", "aptmeta"};
    // A table the file does not have has nothing to clear; any other refusal fails the call.
    const QStringList present = conn.database().tables();
    for (const char* table : tables) {
        if (present.contains(QLatin1String(table)))
            conn.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
    // The deletes are not checked one by one; a refused one is remembered by the connection and
    // makes commit return false.
    if (!conn.commit())
        return false;
    qInfo() << "clearAllData: all nav tables cleared";
    return true;
}

double DatabaseBuilder::distanceNm(double lat1, double lon1, double lat2, double lon2)
{
    return geo::distanceNm(lat1, lon1, lat2, lon2);
}

double DatabaseBuilder::bearingDeg(double lat1, double lon1, double lat2, double lon2)
{
    return geo::bearingDeg(lat1, lon1, lat2, lon2);
}

// Returns true only when a new cycle was committed. A missing cycle_info.txt clears the stored
// information, while a file that cannot be opened or holds no valid cycle leaves it as it was;
// both return false.
bool DatabaseBuilder::importCycleInfo(const QString& dbPath, const QString& folderPath)
{
    const QString filePath = QDir(folderPath).filePath(QStringLiteral("cycle_info.txt"));
    if (!QFile::exists(filePath)) {
        qInfo() << "importCycleInfo: cycle_info.txt not found, clearing meta";
        NavDbConnection conn(QStringLiteral("cycle_clear"), dbPath);
        if (conn.open()) {
            QSqlQuery query(conn.database());
            query.exec(QStringLiteral("DELETE FROM navdata_meta"));
        }
        return false;
    }

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "importCycleInfo: cannot open" << filePath;
        return false;
    }
    int cycle = 0;
    int revision = 0;
    {
        // The block ends the stream before the file is closed and opened again below.
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            const bool isCycle = line.startsWith(QLatin1String("AIRAC cycle"), Qt::CaseInsensitive);
            const bool isRevision = line.startsWith(QLatin1String("Version"), Qt::CaseInsensitive)
                || line.startsWith(QLatin1String("Revision"), Qt::CaseInsensitive);
            if (!isCycle && !isRevision)
                continue;
            // For "AIRAC cycle : 2313" the colon is at index 12, and the trimmed rest converts to
            // 2313. If several lines match, the last one with a colon wins.
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            bool ok = false;
            int value = line.mid(colon + 1).trimmed().toInt(&ok, 10);
            // Text that is not a whole number counts as 0, which for the cycle is rejected further
            // down.
            if (!ok)
                value = 0;
            if (isCycle)
                cycle = value;
            else
                revision = value;
        }
    }
    file.close();

    QString provider;
    // A second pass from the start of the file looks for a provider name anywhere in it. The first
    // name tested wins if both occur; with neither, no provider row is written.
    if (file.open(QIODevice::ReadOnly)) {
        const QString all = QString::fromUtf8(file.readAll());
        if (all.contains(QLatin1String("Navigraph"), Qt::CaseInsensitive))
            provider = QStringLiteral("Navigraph");
        else if (all.contains(QLatin1String("Aerosoft"), Qt::CaseInsensitive))
            provider = QStringLiteral("Aerosoft");
        file.close();
    }

    // Tested before the database is opened, so an unusable file cannot erase the cycle stored
    // earlier.
    if (cycle < 1) {
        qWarning() << "importCycleInfo: no valid cycle found in" << filePath;
        return false;
    }

    NavDbConnection conn(QStringLiteral("cycle_write"), dbPath);
    if (!conn.open() || !conn.begin())
        return false;
    {
        // Deleting and writing share one transaction, so readers find either the old set of values
        // or the new one. The writer lives only in this block and is gone before commit and close.
        conn.exec(QStringLiteral("DELETE FROM navdata_meta"));
        navdb::MetaWriter meta(conn);
        meta.write("cycle_major", QByteArray::number(cycle));
        meta.write("cycle_minor", QByteArray::number(revision));
        if (!provider.isEmpty())
            meta.write("provider", provider);
    }
    if (!conn.commit())
        return false;
    conn.close();
    qInfo() << "importCycleInfo: imported" << provider << cycle << "rev" << revision;
    return true;
}
