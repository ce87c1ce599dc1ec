// Loads a global-size navigation database and compares, in the same run, the grid-index box
// queries that hand out pointers with the by-value box queries (the same index, copied records)
// and with a plain linear scan over the same data.
//
//   bench_navdata_load [database]   (generated in a temporary folder when not given or missing)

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
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr int repetitions = 300;

long statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();

    if (args.size() >= 3 && args.at(1) == QLatin1String("--generate"))
        return GlobalNavDb::generate(args.at(2)) ? 0 : 1;

    QTemporaryDir tmp;
    QString path = args.size() >= 2 ? args.at(1) : tmp.filePath(QStringLiteral("global.db"));
    if (!QFile::exists(path)) {
        // A child process writes the database, so this process's peak memory is the load's alone.
        out << "generating " << path << " ..." << Qt::endl;
        QElapsedTimer t;
        t.start();
        if (QProcess::execute(app.applicationFilePath(), {QStringLiteral("--generate"), path}) != 0) {
            out << "generation failed" << Qt::endl;
            return 1;
        }
        out << "generated in " << t.elapsed() << " ms, " << QFile(path).size() / 1048576 << " MiB" << Qt::endl;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));

    const long rssBefore = statusKiB("VmRSS:");
    OfflineNavDataProvider nav;
    QElapsedTimer t;
    t.start();
    if (!nav.loadFromDatabase(path)) {
        out << "load failed" << Qt::endl;
        return 1;
    }
    const qint64 loadMs = t.elapsed();
    const long peak = statusKiB("VmHWM:");
    out << QStringLiteral("load: %1 ms (goal < 2000 ms); %2 airports, %3 navaids, %4 waypoints, %5 airway segments\n")
               .arg(loadMs)
               .arg(nav.airports().size())
               .arg(nav.navaids().size())
               .arg(nav.waypoints().size())
               .arg(nav.airways().size());
    out << QStringLiteral("memory: peak %1 MiB, resident before load %2 MiB, peak growth %3 MiB\n")
               .arg(peak / 1024.0, 0, 'f', 1)
               .arg(rssBefore / 1024.0, 0, 'f', 1)
               .arg((peak - rssBefore) / 1024.0, 0, 'f', 1);

    // Grow a box around the airport-densest one-degree cell until it holds about 2,000 airports.
    QHash<int, int> perCell;
    int densest = 0;
    for (const AirportRecord& a : nav.airports()) {
        const int cell = int(std::floor(a.lat + 90.0)) * 360 + int(std::floor(a.lon + 180.0));
        if (++perCell[cell] > perCell.value(densest))
            densest = cell;
    }
    const double centreLat = densest / 360 - 90 + 0.5;
    const double centreLon = densest % 360 - 180 + 0.5;
    double half = 0.5;
    while (nav.airportsInBounds(centreLat - half, centreLon - half, centreLat + half, centreLon + half).size() < 2000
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

    const QList<AirportRecord> airports = nav.airports();
    const QList<NavaidRecord> navaids = nav.navaids();
    const QList<WaypointRecord> waypoints = nav.waypoints();

    printRow(out, "airports",
             measure([&] { return int(nav.airportsInBoundsFast(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return int(nav.airportsInBounds(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return linearPointerScan(airports, minLat, minLon, maxLat, maxLon); }));
    printRow(out, "navaids",
             measure([&] { return int(nav.navaidsInBoundsFast(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return int(nav.navaidsInBounds(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return linearPointerScan(navaids, minLat, minLon, maxLat, maxLon); }));
    printRow(out, "waypoints",
             measure([&] { return int(nav.waypointsInBoundsFast(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return int(nav.waypointsInBounds(minLat, minLon, maxLat, maxLon).size()); }),
             measure([&] { return linearPointerScan(waypoints, minLat, minLon, maxLat, maxLon); }));
    const Latency airways = measure([&] { return int(nav.airwaysInBounds(minLat, minLon, maxLat, maxLon).size()); });
    out << QStringLiteral("airwaysInBounds: %1 hits, median %2 us, worst %3 us\n")
               .arg(airways.hits)
               .arg(airways.median, 0, 'f', 1)
               .arg(airways.worst, 0, 'f', 1);
    out.flush();
    return 0;
}
