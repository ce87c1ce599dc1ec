// Imports a global-size X-Plane data set through DatabaseBuilder in the order of the X-Plane import
// chain, then writes the same rows into the same tables and indexes of a fresh database with one
// plain prepared statement per table in one transaction, and prints both.
//
// bench_navimport_xplane [--data <folder>] [--db <file>] [--no-direct] [--rounds <n>] [--no-plain]
//   --data:      use (or, when it holds no apt.dat, write) the data set in this folder
//   --db:        keep the imported database at this path (for benchmarks that load it)
//   --no-direct: bind through QSqlQuery, as a build whose Qt driver brings its own SQLite does
//   --rounds:    import and write directly this many times, then print the median ratio and its
//                spread (on a shared machine one round says little)
//   --no-plain:  leave out the QSqlQuery copy
#include "benchmemory.h"
#include "navimport/bulkstatement.h"
#include "navimport/databasebuilder.h"
#include "navimport/navdbconnection.h"
#include "xplanedataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Uses a short-lived connection of its own. A query that fails, for instance on a table that does
// not exist, adds nothing to the sum instead of stopping it.
int rowCount(const QString& dbPath, const QStringList& tables)
{
    int total = 0;
    {
        // The handle and the queries made on it must be gone before removeDatabase is called for
        // this name, or Qt warns that the connection is still in use; the inner scope sees to
        // that.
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

// The column string serves as SELECT list, as INSERT list and, by its commas, as the number of
// placeholders: "ident, lat, lon, type" has three commas and gives four. A comma may therefore
// only separate two columns.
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

// A cell taken out of its QVariant ahead of time, so the timed loop only has to switch on the kind
// and bind.
struct Value
{
    enum Kind { Null, Int, Real, Text } kind = Null;
    qint64 i = 0;
    double d = 0;
    QByteArray text;
};

// Null is tested first because a null QVariant can still carry a type and would otherwise come out
// as 0 or as empty text. Types other than the two integers and double become UTF-8 text;
// converting here keeps that cost out of the measured writes.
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

// Wall-clock and processor time spent, so a figure taken on a busy machine can be told apart
// from the work itself (the processor time is what other processes cannot stretch).
struct Spent
{
    double wall = 0;
    double cpu = 0;
    Spent& operator+=(const Spent& other)
    {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

// This POSIX clock sums all threads of the process, so with several threads at work it can run
// ahead of the wall clock.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Reading spent() does not stop the clocks. Time between a reading and the next restart() is
// simply not counted, which is how directWrites leaves out its reads.
class Lap
{
public:
    Lap() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = processCpuSeconds();
    }
    Spent spent() const { return {m_wall.nsecsElapsed() / 1e9, processCpuSeconds() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// The same copy with the values already in binding form, bound straight to SQLite through the
// statement type the importers use, on a connection set up as theirs: the floor for writing
// these rows at all. `perTable` receives each table's share (its statement and its rows).
Spent directWrites(const QString& source, const QString& target, QHash<QString, Spent>* perTable)
{
    // The schema is built before the clock starts, so creating tables and indexes is not charged,
    // while keeping the indexes up to date during the inserts is.
    DatabaseBuilder().createSchema(target);
    Spent total;
    {
        QSqlDatabase src = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct_src"));
        src.setDatabaseName(source);
        src.open();
        NavDbConnection dst(QStringLiteral("direct_dst"), target);
        dst.open();
        // Begin and commit go into the total only. They belong to no single table, so the
        // per-table shares add up to less than the returned time.
        Lap lap;
        dst.begin();
        total += lap.spent();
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
            // Restarting here drops the SELECT from the measurement; preparing the INSERT counts
            // towards the table.
            lap.restart();
            BulkStatement insert(dst.database(), sql.constData());
            Spent table = lap.spent();
            QVector<Value> chunk;
            bool more = true;
            while (more) {
                chunk.clear();
                // The size test must come first: with a full chunk read.next() is not called, so
                // no row is fetched and lost, and more stays true for another pass. Four columns
                // give 200000 values, which is 50000 rows. If the rows end exactly at that limit,
                // one extra pass runs with an empty chunk.
                while (chunk.size() < 50000 * n && (more = read.next())) {
                    for (int i = 0; i < n; ++i)
                        chunk.append(toValue(read.value(i)));
                }
                lap.restart();
                // The chunk is flat, row after row, so r advances by n and column i sits at r + i.
                // Bound text lives in the chunk, which stays unchanged until this pass has written
                // its rows.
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
                table += lap.spent();
            }
            total += table;
            (*perTable)[QLatin1String(t.table)] = table;
        }
        lap.restart();
        dst.commit();
        total += lap.spent();
        src.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct_src"));
    return total;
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
        // An ordinary Qt connection, opened without NavDbConnection, so this figure includes Qt's
        // query layer and whatever the default settings cost.
        QSqlDatabase dst = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain_dst"));
        dst.setDatabaseName(target);
        dst.open();
        QElapsedTimer timer;
        timer.start();
        dst.transaction();
        // The sum starts with the opening of the transaction. Each later section restarts the
        // timer just before its work and adds it just after, so reads fall into the gaps.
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
                // Same rule as in directWrites: testing the size after next() would lose the row
                // fetched past a full chunk.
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

// Each round imports, copies and prints in that order, since the copies read the database the
// import has just filled. The exit code is 0 only when every import stage of every round
// succeeded; the copies have no say in it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    QString dataDir;
    QString keepDb;
    int rounds = 1;
    // Only options followed by another argument are examined, so args.at(++i) cannot run past the
    // end; the switches without a value are looked up below. For --rounds a word that is not a
    // number converts to 0 and is raised to 1, and 200 is cut to 50.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data"))
            dataDir = args.at(++i);
        else if (args.at(i) == QLatin1String("--db"))
            keepDb = args.at(++i);
        else if (args.at(i) == QLatin1String("--rounds"))
            rounds = qBound(1, args.at(++i).toInt(), 50);
    }
    const bool withPlain = !args.contains(QLatin1String("--no-plain"));
    // Has to happen before the first import, so that the importers and the direct copy bind the
    // same way and their ratio stays meaningful.
    if (args.contains(QLatin1String("--no-direct")))
        BulkStatement::setDirectBindingEnabled(false);
    // Deleted with its contents when main returns: the two copies, and the data set and imported
    // database too unless --data and --db place them elsewhere.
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
    // QTextStream buffers apart from stdio, so without this flush the data set line could appear
    // after the printf output.
    out.flush();

    const QString db = keepDb.isEmpty() ? temp.filePath(QStringLiteral("import.db")) : keepDb;

    // Only warnings from the importers; their info lines would interleave with the table.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));

    // A lines value of 0 means the input lines were not counted and suppresses the lines/s note.
    // The names in tables are also the keys to the stage's share of the direct writes.
    struct Stage
    {
        QString name;
        QStringList tables;
        Spent spent;
        int rows;
        qint64 lines;
        bool ok;
    };
    struct Round
    {
        QVector<Stage> stages;
        Spent import;
        Spent direct;
        QHash<QString, Spent> directTables;
    };
    QVector<Round> done;
    bool allOk = true;
    for (int round = 0; round < rounds; ++round) {
        // Rows of the previous round must not remain. With --db this also deletes a file already
        // at that path; the last round's database is the one that stays.
        QFile::remove(db);
        if (round == 0)
            resetPeakMemory();
        const qint64 rssBefore = statusKiB("VmRSS:");
        DatabaseBuilder builder;
        Round r;
        // Braced initialisers are evaluated left to right, so lap.spent() is read before
        // rowCount() runs and the counting stays outside the figure. The import comes in as a
        // lambda so that it starts after the lap does. A failed stage does not stop the round; it
        // is marked, and allOk stays false from then on.
        auto run = [&](const QString& name, const QStringList& tables, qint64 lines, auto call) {
            const Lap lap;
            const bool ok = call();
            r.stages.append({name, tables, lap.spent(), rowCount(db, tables), lines, ok});
            allOk = allOk && ok;
        };
        run("airports", {"airports", "runways", "taxiway_nodes", "taxiway_edges", "parkings", "towers", "frequencies"},
            files.aptLines, [&] { return builder.importXPlaneScenery(db, files.aptDat, true, true); });
        run("navaids", {"navaids", "runway_ils"}, 0, [&] { return builder.importXPlaneNavData(db, files.navDat); });
        run("waypoints", {"waypoints"}, 0, [&] { return builder.importXPlaneWaypoints(db, files.fixDat); });
        run("airways", {"airways"}, 0, [&] { return builder.importXPlaneAirways(db, files.awyDat); });
        // An empty path means the data set lacks this part, and the stage is left out of the
        // table.
        if (!files.aptMetaDat.isEmpty())
            run("aptmeta", {"aptmeta"}, 0, [&] { return builder.importAptMeta(db, files.aptMetaDat); });
        if (!files.cifpFolder.isEmpty())
            run("procedures", {"procedures", "procedure_legs"}, 0,
                [&] { return builder.importXPlaneCifp(db, files.cifpFolder); });
        // VmHWM is a high-water mark that later work can only raise, so it must be read before the
        // copies run.
        const qint64 importPeak = statusKiB("VmHWM:");
        bool bindsDirectly = false;
        {
            NavDbConnection probe(QStringLiteral("bench_probe"), db);
            bindsDirectly = probe.open() && BulkStatement::isDirect(probe.database());
        }

        qint64 plainRows = 0;
        double plainSeconds = 0;
        // The plain copy runs in the first round only. Later plainSeconds stays 0, which is what
        // hides the plain lines further down.
        if (round == 0 && withPlain) {
            const QString plainDb = temp.filePath(QStringLiteral("plain.db"));
            QFile::remove(plainDb);
            plainSeconds = plainWrites(db, plainDb, &plainRows);
        }
        // A new file per round, since inserting into a filled one would double the rows and
        // enlarge the indexes.
        const QString directDb = temp.filePath(QStringLiteral("direct.db"));
        QFile::remove(directDb);
        r.direct = directWrites(db, directDb, &r.directTables);

        // Each stage beside the direct writes of its own tables, so an overhead shows where it is;
        // the processor times beside them hold still better when other processes share the cores.
        qint64 importRows = 0;
        if (rounds > 1)
            std::printf("\nround %d of %d", round + 1, rounds);
        std::printf("\n%-12s %9s %10s %12s %9s %7s %9s %9s %7s %s\n", "stage", "seconds", "rows", "rows/s",
                    "direct", "ratio", "cpu", "cpu dir.", "ratio", "");
        // Prints wall time, direct wall time and their ratio, then the same for processor time.
        // 1.3 s against 1.0 s shows 1.30; a direct time of 0 shows 0.00 instead of dividing by it.
        auto printRow = [](const char* name, const Spent& s, qint64 rows, const Spent& d, const QString& note) {
            std::printf("%-12s %9.3f %10lld %12.0f %9.3f %7.2f %9.3f %9.3f %7.2f %s\n", name, s.wall, rows,
                        rows / s.wall, d.wall, d.wall > 0 ? s.wall / d.wall : 0.0, s.cpu, d.cpu,
                        d.cpu > 0 ? s.cpu / d.cpu : 0.0, qPrintable(note));
        };
        // The import total is the sum of the stages, so the row counting between them is not in
        // it. For a table without an entry value() yields a zero Spent.
        for (const Stage& s : std::as_const(r.stages)) {
            r.import += s.spent;
            importRows += s.rows;
            Spent d;
            for (const QString& table : s.tables)
                d += r.directTables.value(table);
            printRow(qPrintable(s.name), s.spent, s.rows, d,
                     (s.lines ? QStringLiteral("(%1 lines/s) ").arg(s.lines / s.spent.wall, 0, 'f', 0) : QString())
                         + (s.ok ? QString() : QStringLiteral("FAILED")));
        }
        // The direct side here is the whole copy with begin and commit, so it exceeds the sum of
        // the stage figures above.
        printRow("import", r.import, importRows, r.direct, QString());
        if (plainSeconds > 0) {
            std::printf("%-12s %9.3f %10lld %12.0f   (same rows, one QSqlQuery INSERT per table, one transaction)\n",
                        "plain", plainSeconds, plainRows, plainRows / plainSeconds);
        }
        std::printf("%-12s %9.3f %10lld %12.0f   (same rows, values ready, bound as the importers bind%s)\n",
                    "direct", r.direct.wall, importRows, importRows / r.direct.wall,
                    bindsDirectly ? "" : "; here through QSqlQuery");
        std::printf("\n");
        if (plainSeconds > 0)
            std::printf("import / plain writes: %.2f   (goal <= 1.20)\n", r.import.wall / plainSeconds);
        std::printf("import / direct writes: %.2f   (goal <= 1.30); processor time: %.2f\n",
                    r.import.wall / r.direct.wall, r.import.cpu / r.direct.cpu);
        // The peak was reset in the first round only, so memory is reported only there. The
        // whole-run figure is read now and covers the copies as well.
        if (round == 0) {
            std::printf("whole set imported in %.2f s   (goal < 10 s)\n", r.import.wall);
            std::printf("peak memory during the import: %.1f MiB (resident before: %.1f MiB); whole run: %.1f MiB\n",
                        importPeak / 1024.0, rssBefore / 1024.0, statusKiB("VmHWM:") / 1024.0);
        }
        std::fflush(stdout);
        done.append(r);
    }

    if (rounds > 1) {
        // Each round's import against its own direct writes, taken right after it under the same
        // load: the middle of those ratios and their spread.
        auto summary = [&](const char* what, auto ratioOf) {
            std::vector<double> ratios;
            for (const Round& r : std::as_const(done))
                ratios.push_back(ratioOf(r));
            std::sort(ratios.begin(), ratios.end());
            // Index size / 2 is the middle of an odd count and the upper middle of an even one:
            // 1.1, 1.2, 1.3, 1.4 gives 1.30. At least two rounds are present in this branch.
            std::printf("%-24s median %.2f   min %.2f   max %.2f\n", what, ratios[ratios.size() / 2], ratios.front(),
                        ratios.back());
        };
        std::printf("\nover %d rounds, import / direct writes (goal <= 1.30):\n", rounds);
        summary("wall clock", [](const Round& r) { return r.import.wall / r.direct.wall; });
        summary("processor time", [](const Round& r) { return r.import.cpu / r.direct.cpu; });
        // Index i means the same stage in each round, because the optional stages depend on paths
        // that are settled before the first round.
        for (int i = 0; i < done.first().stages.size(); ++i) {
            summary(qPrintable(QStringLiteral("  %1 (wall)").arg(done.first().stages.at(i).name)), [i](const Round& r) {
                Spent d;
                for (const QString& table : r.stages.at(i).tables)
                    d += r.directTables.value(table);
                return r.stages.at(i).spent.wall / d.wall;
            });
        }
    }
    return allOk ? 0 : 1;
}
