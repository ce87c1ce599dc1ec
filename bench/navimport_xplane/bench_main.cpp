// Imports a global-size X-Plane data set through DatabaseBuilder in the order of the X-Plane import
// chain, then writes the same rows into the same tables and indexes of a fresh database with one
// plain prepared statement per table in one transaction, and prints both.
//
// bench_navimport_xplane [--data <folder>] [--db <file>] [--no-direct]
//   --data:      use (or, when it holds no apt.dat, write) the data set in this folder
//   --db:        keep the imported database at this path (for benchmarks that load it)
//   --no-direct: bind through QSqlQuery, as a build whose Qt driver brings its own SQLite does
#include "benchmemory.h"
#include "navimport/bulkstatement.h"
#include "navimport/databasebuilder.h"
#include "navimport/navdbconnection.h"
#include "xplanedataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVector>

#include <cstdio>

namespace {

int rowCount(const QString& dbPath, const QStringList& tables)
{
    int total = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_count"));
        db.setDatabaseName(dbPath);
        db.open();
        for (const QString& table : tables) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && q.next())
                total += q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_count"));
    return total;
}

struct TableColumns
{
    const char* table;
    const char* columns;
};

// The columns each importer writes, in the order it writes them.
const TableColumns kTables[] = {
    {"airports", "icao, name, lat, lon, elevation, has_tower, runway_count"},
    {"runways", "airport_icao, ident, length, width, heading, lat, lon, surface, ils_freq, ils_ident, ils_course"},
    {"taxiway_nodes", "airport_icao, node_id, lat, lon, node_type, node_name"},
    {"taxiway_edges", "airport_icao, from_node_id, to_node_id, direction, restriction, taxiway_name"},
    {"parkings", "airport_icao, name, type, lat, lon, heading"},
    {"towers", "airport_icao, lat, lon, frequency, name"},
    {"frequencies", "airport_icao, type, frequency, name"},
    {"navaids", "ident, type, lat, lon, freq, range_nm, airport_icao"},
    {"runway_ils", "airport_icao, runway, ident, freq, course"},
    {"waypoints", "ident, lat, lon, type"},
    {"airways", "name, level, from_waypoint_id, to_waypoint_id, from_ident, from_lat, from_lon, to_ident, to_lat, "
                "to_lon, direction"},
    {"aptmeta", "icao, region, lat, lon, elevation, type, longest_rwy, trans_alt, trans_level"},
    {"procedures", "airport_icao, type, runway_ident, name"},
    {"procedure_legs", "airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_region, fix_type1, "
                       "fix_type2, fix_type3, leg_type, lat, lon, altitude, speed_limit"},
};

struct Value
{
    enum Kind { Null, Int, Real, Text } kind = Null;
    qint64 i = 0;
    double d = 0;
    QByteArray text;
};

Value toValue(const QVariant& v)
{
    Value out;
    if (v.isNull())
        return out;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        out.kind = Value::Int;
        out.i = v.toLongLong();
        break;
    case QMetaType::Double:
        out.kind = Value::Real;
        out.d = v.toDouble();
        break;
    default:
        out.kind = Value::Text;
        out.text = v.toString().toUtf8();
        break;
    }
    return out;
}

// The same copy with the values already in binding form, bound straight to SQLite through the
// statement type the importers use, on a connection set up as theirs: the floor for writing
// these rows at all.
double directWrites(const QString& source, const QString& target)
{
    DatabaseBuilder().createSchema(target);
    double seconds = 0;
    {
        QSqlDatabase src = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct_src"));
        src.setDatabaseName(source);
        src.open();
        NavDbConnection dst(QStringLiteral("direct_dst"), target);
        dst.open();
        QElapsedTimer timer;
        timer.start();
        dst.begin();
        qint64 writeNs = timer.nsecsElapsed();
        for (const TableColumns& t : kTables) {
            const QString columns = QString::fromLatin1(t.columns);
            const int n = int(columns.count(QLatin1Char(',')) + 1);
            QSqlQuery read(src);
            read.setForwardOnly(true);
            read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns, QLatin1String(t.table)));
            const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(QLatin1String(t.table), columns,
                                            QStringList(n, QStringLiteral("?")).join(QStringLiteral(", ")))
                                       .toUtf8();
            timer.restart();
            BulkStatement insert(dst.database(), sql.constData());
            writeNs += timer.nsecsElapsed();
            QVector<Value> chunk;
            bool more = true;
            while (more) {
                chunk.clear();
                while (chunk.size() < 50000 * n && (more = read.next())) {
                    for (int i = 0; i < n; ++i)
                        chunk.append(toValue(read.value(i)));
                }
                timer.restart();
                for (qsizetype r = 0; r < chunk.size(); r += n) {
                    for (int i = 0; i < n; ++i) {
                        const Value& v = chunk.at(r + i);
                        switch (v.kind) {
                        case Value::Int: insert.bindInt(i, v.i); break;
                        case Value::Real: insert.bindDouble(i, v.d); break;
                        default: insert.bindText(i, v.text); break;
                        }
                    }
                    insert.exec();
                }
                writeNs += timer.nsecsElapsed();
            }
        }
        timer.restart();
        dst.commit();
        writeNs += timer.nsecsElapsed();
        seconds = writeNs / 1e9;
        src.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct_src"));
    return seconds;
}

// Copies every table's rows from the imported file into `target` and returns the time spent in
// the writes alone (reading the source is not counted; rows are read in chunks to bound memory).
double plainWrites(const QString& source, const QString& target, qint64* rowsWritten)
{
    DatabaseBuilder().createSchema(target);
    double seconds = 0;
    qint64 rows = 0;
    {
        QSqlDatabase src = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain_src"));
        src.setDatabaseName(source);
        src.open();
        QSqlDatabase dst = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain_dst"));
        dst.setDatabaseName(target);
        dst.open();
        QElapsedTimer timer;
        timer.start();
        dst.transaction();
        qint64 writeNs = timer.nsecsElapsed();
        for (const TableColumns& t : kTables) {
            const QString columns = QString::fromLatin1(t.columns);
            const int n = int(columns.count(QLatin1Char(',')) + 1);
            QSqlQuery read(src);
            read.setForwardOnly(true);
            read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns, QLatin1String(t.table)));
            timer.restart();
            QSqlQuery insert(dst);
            insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QLatin1String(t.table), columns,
                                    QStringList(n, QStringLiteral("?")).join(QStringLiteral(", "))));
            writeNs += timer.nsecsElapsed();
            QVector<QVariant> chunk;
            bool more = true;
            while (more) {
                chunk.clear();
                while (chunk.size() < 50000 * n && (more = read.next())) {
                    for (int i = 0; i < n; ++i)
                        chunk.append(read.value(i));
                }
                timer.restart();
                for (qsizetype r = 0; r < chunk.size(); r += n) {
                    for (int i = 0; i < n; ++i)
                        insert.bindValue(i, chunk.at(r + i));
                    insert.exec();
                    ++rows;
                }
                writeNs += timer.nsecsElapsed();
            }
        }
        timer.restart();
        dst.commit();
        writeNs += timer.nsecsElapsed();
        seconds = writeNs / 1e9;
        src.close();
        dst.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain_src"));
    QSqlDatabase::removeDatabase(QStringLiteral("plain_dst"));
    *rowsWritten = rows;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    QString dataDir;
    QString keepDb;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data"))
            dataDir = args.at(++i);
        else if (args.at(i) == QLatin1String("--db"))
            keepDb = args.at(++i);
    }
    if (args.contains(QLatin1String("--no-direct")))
        BulkStatement::setDirectBindingEnabled(false);
    QTemporaryDir temp;
    if (dataDir.isEmpty())
        dataDir = temp.filePath(QStringLiteral("xplane"));

    XPlaneDataSetFiles files;
    XPlaneDataSetSize size;
    QElapsedTimer timer;
    timer.start();
    if (findXPlaneDataSet(dataDir, &files)) {
        out << "data set: " << files.aptLines << " apt.dat lines, " << files.bytes / (1024 * 1024)
            << " MiB, found in " << dataDir << "\n";
    } else if (writeXPlaneDataSet(dataDir, size, &files)) {
        out << "data set: " << files.aptLines << " apt.dat lines, " << files.bytes / (1024 * 1024)
            << " MiB, written in " << timer.elapsed() / 1000.0 << " s\n";
    } else {
        out << "cannot write the data set into " << dataDir << "\n";
        return 1;
    }
    out.flush();

    const QString db = keepDb.isEmpty() ? temp.filePath(QStringLiteral("import.db")) : keepDb;
    QFile::remove(db);

    // Only warnings from the importers; their info lines would interleave with the table.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));

    resetPeakMemory();
    const qint64 rssBefore = statusKiB("VmRSS:");
    DatabaseBuilder builder;
    struct Stage
    {
        QString name;
        double seconds;
        int rows;
        qint64 lines;
        bool ok;
    };
    QVector<Stage> stages;
    auto run = [&](const QString& name, const QStringList& tables, qint64 lines, auto call) {
        QElapsedTimer t;
        t.start();
        const bool ok = call();
        const double s = t.nsecsElapsed() / 1e9;
        stages.append({name, s, rowCount(db, tables), lines, ok});
    };
    run("airports", {"airports", "runways", "taxiway_nodes", "taxiway_edges", "parkings", "towers", "frequencies"},
        files.aptLines, [&] { return builder.importXPlaneScenery(db, files.aptDat, true, true); });
    run("navaids", {"navaids", "runway_ils"}, 0, [&] { return builder.importXPlaneNavData(db, files.navDat); });
    run("waypoints", {"waypoints"}, 0, [&] { return builder.importXPlaneWaypoints(db, files.fixDat); });
    run("airways", {"airways"}, 0, [&] { return builder.importXPlaneAirways(db, files.awyDat); });
    if (!files.aptMetaDat.isEmpty())
        run("aptmeta", {"aptmeta"}, 0, [&] { return builder.importAptMeta(db, files.aptMetaDat); });
    if (!files.cifpFolder.isEmpty())
        run("procedures", {"procedures", "procedure_legs"}, 0,
            [&] { return builder.importXPlaneCifp(db, files.cifpFolder); });
    const qint64 importPeak = statusKiB("VmHWM:");
    bool bindsDirectly = false;
    {
        NavDbConnection probe(QStringLiteral("bench_probe"), db);
        bindsDirectly = probe.open() && BulkStatement::isDirect(probe.database());
    }

    double importSeconds = 0;
    qint64 importRows = 0;
    std::printf("\n%-12s %9s %10s %12s %s\n", "stage", "seconds", "rows", "rows/s", "");
    for (const Stage& s : stages) {
        importSeconds += s.seconds;
        importRows += s.rows;
        std::printf("%-12s %9.3f %10d %12.0f %s%s\n", qPrintable(s.name), s.seconds, s.rows, s.rows / s.seconds,
                    s.lines ? qPrintable(QStringLiteral("(%1 lines/s) ").arg(s.lines / s.seconds, 0, 'f', 0)) : "",
                    s.ok ? "" : "FAILED");
    }
    std::printf("%-12s %9.3f %10lld %12.0f\n", "import", importSeconds, importRows, importRows / importSeconds);

    qint64 plainRows = 0;
    const QString plainDb = temp.filePath(QStringLiteral("plain.db"));
    const double plainSeconds = plainWrites(db, plainDb, &plainRows);
    std::printf("%-12s %9.3f %10lld %12.0f   (baseline: same rows, one QSqlQuery INSERT per table, one transaction)\n",
                "plain", plainSeconds, plainRows, plainRows / plainSeconds);
    const double directSeconds = directWrites(db, temp.filePath(QStringLiteral("direct.db")));
    std::printf("%-12s %9.3f %10lld %12.0f   (same rows, values ready, bound as the importers bind%s)\n", "direct",
                directSeconds, plainRows, plainRows / directSeconds,
                bindsDirectly ? "" : "; here through QSqlQuery");
    std::printf("\nimport / plain writes: %.2f   (goal <= 1.20)\n", importSeconds / plainSeconds);
    std::printf("import / direct writes: %.2f\n", importSeconds / directSeconds);
    std::printf("whole set imported in %.2f s   (goal < 10 s)\n", importSeconds);
    std::printf("peak memory during the import: %.1f MiB (resident before: %.1f MiB); whole run: %.1f MiB\n",
                importPeak / 1024.0, rssBefore / 1024.0, statusKiB("VmHWM:") / 1024.0);
    bool allOk = true;
    for (const Stage& s : stages)
        allOk = allOk && s.ok;
    return allOk ? 0 : 1;
}
