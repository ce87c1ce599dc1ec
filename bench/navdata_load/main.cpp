// Loads a global-size navigation database several times, each load beside a plain read of the
// same rows (the same statements stepped through SQLite, every cell read, nothing kept), and
// compares, in the same run, the grid-index box queries that hand out pointers with the by-value
// box queries (the same index, copied records) and with a plain linear scan over the same data.
//
//   bench_navdata_load [--procedures] [--runs N] [database]
//     database:     generated in a temporary folder when not given or missing
//     --procedures: a generated database also gets procedures, legs, parkings and frequencies
//                   (about 1.8 million rows in all)

#include "benchfigures.h"
#include "benchmemory.h"
#include "core/workerpool.h"
#include "navdata/offlinenavdataprovider.h"
#include "support/globalnavdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <time.h>
#include <vector>

namespace {

constexpr int repetitions = 300;

// Processor time of the whole process (every thread), in milliseconds: on a busy machine steadier
// than the wall clock, which also counts the waits for a core.
double processMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Latency
{
    double median = 0.0;
    double worst = 0.0;
    int hits = 0;
};

// Runs the query `repetitions` times and reports microseconds.
template <typename Query>
Latency measure(Query query)
{
    QList<double> times;
    int hits = 0;
    QElapsedTimer t;
    for (int i = 0; i < repetitions; ++i) {
        t.start();
        hits = query();
        times.append(t.nsecsElapsed() / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.last(), hits};
}

// The same box test as the provider's, over the same records, handing out pointers like the grid.
template <typename Record>
int linearPointerScan(const QList<Record>& records, double minLat, double minLon, double maxLat, double maxLon)
{
    QList<const Record*> result;
    for (const Record& r : records) {
        if (r.lat >= minLat && r.lat <= maxLat && r.lon >= minLon && r.lon <= maxLon)
            result.append(&r);
    }
    return result.size();
}

void printRow(QTextStream& out, const char* what, const Latency& grid, const Latency& byValue,
              const Latency& linearPointers)
{
    out << QStringLiteral("%1 %2 hits | grid median %3 us worst %4 us | by-value median %5 us worst %6 us "
                          "(x%7) | linear pointer scan median %8 us (x%9)\n")
               .arg(QString::fromLatin1(what), -10)
               .arg(grid.hits, 6)
               .arg(grid.median, 0, 'f', 1)
               .arg(grid.worst, 0, 'f', 1)
               .arg(byValue.median, 0, 'f', 1)
               .arg(byValue.worst, 0, 'f', 1)
               .arg(byValue.median / grid.median, 0, 'f', 1)
               .arg(linearPointers.median, 0, 'f', 1)
               .arg(linearPointers.median / grid.median, 0, 'f', 1);
}

// The statements of a load, in its order.
const char* const loadStatements[] = {
    "SELECT icao, name, lat, lon, elevation, city, country, has_tower, runway_count FROM airports",
    "SELECT airport_icao, ident, length, width, heading, lat, lon, surface, ils_freq, ils_ident, ils_course "
    "FROM runways",
    "SELECT ident, type, lat, lon, freq, range_nm, airport_icao FROM navaids",
    "SELECT ident, lat, lon, type FROM waypoints",
    "SELECT airport_icao, type, runway_ident, name FROM procedures",
    "SELECT airport_icao, name, type, lat, lon, heading FROM parkings",
    "SELECT airport_icao, lat, lon, frequency, name FROM towers",
    "SELECT airport_icao, type, frequency, name FROM frequencies",
    "SELECT name, level, from_lat, from_lon, to_lat, to_lon, from_ident, to_ident, distance FROM airways",
    "SELECT id, name, type, bottom_alt, top_alt, boundary FROM airspaces",
    "SELECT airport_icao, proc_name, proc_type, runway, seq, fix_ident, fix_region, fix_type1, fix_type2, "
    "fix_type3, leg_type, lat, lon, altitude, speed_limit FROM procedure_legs",
};

// Steps through every statement of a load on one connection and reads each cell as SQLite holds
// it (text bytes, numbers), keeping nothing. Returns the rows read; `checksum` keeps the reads.
long long plainRead(const QString& path, double* checksum)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_exec(db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    long long rows = 0;
    double sum = 0;
    for (const char* sql : loadStatements) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            continue;
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                    sum += sqlite3_column_bytes(stmt, c) + double(sqlite3_column_text(stmt, c)[0]);
                else
                    sum += sqlite3_column_double(stmt, c);
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    *checksum = sum;
    return rows;
}

QString range(std::vector<double> ms)
{
    const double median = figures(ms).median;
    return QStringLiteral("min %1 ms, median %2 ms").arg(ms.front(), 0, 'f', 0).arg(median, 0, 'f', 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();

    if (args.size() >= 3 && args.at(1) == QLatin1String("--generate"))
        return GlobalNavDb::generate(args.at(2)) ? 0 : 1;
    if (args.size() >= 3 && args.at(1) == QLatin1String("--generate-procedures"))
        return GlobalNavDb::generate(args.at(2)) && GlobalNavDb::addProcedures(args.at(2)) ? 0 : 1;

    bool withProcedures = false;
    int runs = 5;
    QString given;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--procedures"))
            withProcedures = true;
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else
            given = args.at(i);
    }

    QTemporaryDir tmp;
    QString path = given.isEmpty() ? tmp.filePath(QStringLiteral("global.db")) : given;
    if (!QFile::exists(path)) {
        // A child process writes the database, so this process's peak memory is the load's alone.
        out << "generating " << path << " ..." << Qt::endl;
        QElapsedTimer t;
        t.start();
        const QString how = withProcedures ? QStringLiteral("--generate-procedures") : QStringLiteral("--generate");
        if (QProcess::execute(app.applicationFilePath(), {how, path}) != 0) {
            out << "generation failed" << Qt::endl;
            return 1;
        }
        out << "generated in " << t.elapsed() << " ms, " << QFile(path).size() / 1048576 << " MiB" << Qt::endl;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));

    // The first load alone gives the memory figures; every load is followed by a plain read.
    const long rssBefore = statusKiB("VmRSS:");
    auto nav = std::make_unique<OfflineNavDataProvider>();
    std::vector<double> loadMs;
    std::vector<double> plainMs;
    std::vector<double> loadCpuMs;
    std::vector<double> plainCpuMs;
    long peak = 0;
    long long rows = 0;
    double checksum = 0;
    for (int run = 0; run < runs; ++run) {
        if (run > 0) {
            nav = std::make_unique<OfflineNavDataProvider>();
            // The records of the provider let go are freed on the pool: not while the next load runs.
            workerPool()->waitForDone();
        }
        QElapsedTimer t;
        t.start();
        double ran = processMs();
        if (!nav->loadFromDatabase(path)) {
            out << "load failed" << Qt::endl;
            return 1;
        }
        loadMs.push_back(double(t.nsecsElapsed()) / 1e6);
        loadCpuMs.push_back(processMs() - ran);
        if (run == 0)
            peak = statusKiB("VmHWM:");
        t.start();
        ran = processMs();
        rows = plainRead(path, &checksum);
        plainMs.push_back(double(t.nsecsElapsed()) / 1e6);
        plainCpuMs.push_back(processMs() - ran);
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < loadMs.size(); ++i)
        ratios.push_back(loadMs[i] / plainMs[i]);
    const double medianRatio = figures(ratios).median;
    out << QStringLiteral("%1 rows (checksum %2), %3 runs\n").arg(rows).arg(checksum, 0, 'g', 6).arg(runs);
    out << QStringLiteral("load:       %1\n").arg(range(loadMs));
    out << QStringLiteral("plain read: %1\n").arg(range(plainMs));
    out << QStringLiteral("load / plain read: min %1, median %2 (goal <= 1.5)\n")
               .arg(ratios.front(), 0, 'f', 2)
               .arg(medianRatio, 0, 'f', 2);
    std::vector<double> cpuRatios;
    for (size_t i = 0; i < loadCpuMs.size(); ++i)
        cpuRatios.push_back(loadCpuMs[i] / plainCpuMs[i]);
    out << QStringLiteral("processor time, every thread: load %1; plain read %2; load / plain read median %3\n")
               .arg(range(loadCpuMs))
               .arg(range(plainCpuMs))
               .arg(figures(cpuRatios).median, 0, 'f', 2);
    out << QStringLiteral("%1 airports, %2 navaids, %3 waypoints, %4 airway segments\n")
               .arg(nav->airports().size())
               .arg(nav->navaids().size())
               .arg(nav->waypoints().size())
               .arg(nav->airways().size());
    out << QStringLiteral("memory: peak %1 MiB, resident before load %2 MiB, peak growth %3 MiB\n")
               .arg(peak / 1024.0, 0, 'f', 1)
               .arg(rssBefore / 1024.0, 0, 'f', 1)
               .arg((peak - rssBefore) / 1024.0, 0, 'f', 1);
    const OfflineNavDataProvider& provider = *nav;

    // Grow a box around the airport-densest one-degree cell until it holds about 2,000 airports.
    QHash<int, int> perCell;
    int densest = 0;
    for (const AirportRecord& a : provider.airports()) {
        const int cell = int(std::floor(a.lat + 90.0)) * 360 + int(std::floor(a.lon + 180.0));
        if (++perCell[cell] > perCell.value(densest))
            densest = cell;
    }
    const double centreLat = densest / 360 - 90 + 0.5;
    const double centreLon = densest % 360 - 180 + 0.5;
    double half = 0.5;
    while (provider.airportsInBounds(centreLat - half, centreLon - half, centreLat + half, centreLon + half).size() < 2000
           && half < 90.0)
        half += 0.1;
    const double minLat = centreLat - half, maxLat = centreLat + half;
    const double minLon = centreLon - half, maxLon = centreLon + half;
    out << QStringLiteral("box: %1..%2 lat, %3..%4 lon, %5 runs per query\n")
               .arg(minLat, 0, 'f', 1)
               .arg(maxLat, 0, 'f', 1)
               .arg(minLon, 0, 'f', 1)
               .arg(maxLon, 0, 'f', 1)
               .arg(repetitions);

    const QList<AirportRecord> airports = provider.airports();
    const QList<NavaidRecord> navaids = provider.navaids();
    const QList<WaypointRecord> waypoints = provider.waypoints();

    printRow(out, "airports",
             measure([&] { return int(provider.airportsInBoundsFast(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return int(provider.airportsInBounds(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return linearPointerScan(airports, minLat, minLon, maxLat, maxLon); }));
    printRow(out, "navaids",
             measure([&] { return int(provider.navaidsInBoundsFast(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return int(provider.navaidsInBounds(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return linearPointerScan(navaids, minLat, minLon, maxLat, maxLon); }));
    printRow(out, "waypoints",
             measure([&] { return int(provider.waypointsInBoundsFast(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return int(provider.waypointsInBounds(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return linearPointerScan(waypoints, minLat, minLon, maxLat, maxLon); }));
    const Latency airways = measure([&] { return int(provider.airwaysInBounds(minLat, minLon, maxLat, maxLon).size()); });
    out << QStringLiteral("airwaysInBounds: %1 hits, median %2 us, worst %3 us\n")
               .arg(airways.hits)
               .arg(airways.median, 0, 'f', 1)
               .arg(airways.worst, 0, 'f', 1);
    out.flush();
    return 0;
}
