// Loads generated EuroScope and OpenAir files of realistic size into the sector store and queries
// a crowded store, each beside a plain baseline measured in the same run:
//  - OpenAir: two national-size files (2,000 and 4,000 airspaces) drawn as real ones are: point
//    lists, circles, and arcs by angles and through points in both directions;
//  - SCT: 3,000 names of 100 segments each, every tenth segment listed backwards;
//  - ESE: 5,000 sectors on a 100 x 50 grid of 1 degree cells, each bordered by four lines of ten
//    points of its own;
//  - store: 5,000 rings of 100 points about 1 degree across in a 60 x 40 degree area.
// Load times stand beside a plain read of the same lines (trim and UTF-8 decode only); the median
// msaAt latency beside a plain polygon test of every sector. OpenAir loads also stand beside the
// least any reader does: the file's bytes read and split into trimmed lines, nothing decoded.
//
// The bounds of a load (one airspace of 2,000 circles, a 10 MB file's time and memory, the GUI
// thread during a background load) are in bounds.cpp.
//
//   bench_sector_load [--openair | --bounds] [folder]   (a temporary folder when not given;
//                                             --openair runs the OpenAir loads only, for
//                                             profiling; --bounds the bounds only)

#include "bounds.h"
#include "sectorstore.h"

#include "instructor/sectormanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

using namespace sectorstore;

namespace {

constexpr int sctNames = 3000;
constexpr int sctSegments = 100;
constexpr int gridColumns = 100;
constexpr int gridRows = 50;
constexpr int linePoints = 10;
constexpr int queries = 2000;

QByteArray dms(double value, char positive, char negative)
{
    const double magnitude = std::abs(value);
    const int degrees = int(magnitude);
    const double minutesFull = (magnitude - degrees) * 60.0;
    const int minutes = int(minutesFull);
    const double seconds = (minutesFull - minutes) * 60.0;
    char text[32];
    std::snprintf(text, sizeof text, "%c%03d.%02d.%06.3f", value < 0 ? negative : positive, degrees, minutes,
                  seconds);
    return QByteArray(text);
}

// x = longitude, y = latitude.
QByteArray sctPoint(const QPointF& p)
{
    return dms(p.y(), 'N', 'S') + ' ' + dms(p.x(), 'E', 'W');
}

QByteArray generateSct(std::mt19937& rng)
{
    std::uniform_real_distribution<double> lon(-20.0, 40.0);
    std::uniform_real_distribution<double> lat(30.0, 70.0);
    QByteArray out = "[ARTCC HIGH]\n";
    out.reserve(22 * 1024 * 1024);
    for (int n = 0; n < sctNames; ++n) {
        const QByteArray name = "SECTOR_" + QByteArray::number(n);
        const QPolygonF ring = circle(QPointF(lon(rng), lat(rng)), 0.5, sctSegments);
        for (int i = 0; i < sctSegments; ++i) {
            QPointF start = ring.at(i);
            QPointF end = ring.at((i + 1) % sctSegments);
            if (i % 10 == 9)
                std::swap(start, end);
            out += name + ' ' + sctPoint(start) + ' ' + sctPoint(end) + '\n';
        }
    }
    return out;
}

QByteArray generateEse()
{
    QByteArray out = "[AIRSPACE]\n";
    const auto coord = [](const QPointF& p) {
        return "COORD:" + dms(p.y(), 'N', 'S') + ':' + dms(p.x(), 'E', 'W') + '\n';
    };
    for (int row = 0; row < gridRows; ++row) {
        for (int column = 0; column < gridColumns; ++column) {
            const QByteArray name = "CELL_" + QByteArray::number(row) + '_' + QByteArray::number(column);
            const double x0 = -10.0 + column;
            const double y0 = 20.0 + row;
            const QPointF corners[5] = {{x0, y0}, {x0 + 1, y0}, {x0 + 1, y0 + 1}, {x0, y0 + 1}, {x0, y0}};
            QByteArray border;
            for (int side = 0; side < 4; ++side) {
                const QByteArray line = name + "_" + QByteArray::number(side);
                out += "SECTORLINE:" + line + '\n';
                for (int i = 0; i < linePoints; ++i) {
                    const double t = double(i) / (linePoints - 1);
                    out += coord(corners[side] + (corners[side + 1] - corners[side]) * t);
                }
                border += ':' + line;
            }
            out += "SECTOR:" + name + ":0:" + QByteArray::number(1000 + row * 100) + '\n';
            out += "OWNER:" + name + '\n';
            out += "BORDER" + border + '\n';
        }
    }
    return out;
}

// A national file: of every ten airspaces six are point lists of 20 to 80 points, two are
// circles (control zones) and two mix points with arcs.
QByteArray generateOpenAir(std::mt19937& rng, int airspaces)
{
    std::uniform_real_distribution<double> lon(-5.0, 9.0);
    std::uniform_real_distribution<double> lat(42.0, 51.0);
    std::uniform_int_distribution<int> points(20, 80);
    QByteArray out = "* Generated national airspace file\r\n";
    for (int i = 0; i < airspaces; ++i) {
        const QPointF centre(lon(rng), lat(rng));
        out += "AC " + QByteArray(i % 3 == 0 ? "D" : i % 3 == 1 ? "CTR" : "R") + "\r\nAN AIRSPACE "
               + QByteArray::number(i) + "\r\nAH " + (i % 2 ? QByteArray("FL115") : QByteArray("4500ft AMSL"))
               + "\r\nAL GND\r\nSP 0,1,0,0,255\r\nSB -1,-1,-1\r\n";
        switch (i % 10) {
        case 6:
        case 7:
            out += "V X=" + openAirPoint(centre) + "\r\nDC " + QByteArray::number(3 + i % 7) + "\r\n";
            break;
        case 8:
            out += "DP " + openAirPoint(centre + QPointF(-0.2, 0.0)) + "\r\nV D=-\r\nV X=" + openAirPoint(centre)
                   + "\r\nDB " + openAirPoint(centre + QPointF(-0.1, 0.0)) + ", "
                   + openAirPoint(centre + QPointF(0.0, 0.1)) + "\r\nDP " + openAirPoint(centre + QPointF(0.2, 0.2))
                   + "\r\n";
            break;
        case 9:
            out += "V X=" + openAirPoint(centre) + "\r\nDA 12,270,90\r\nV D=-\r\nDA 6,90,270\r\n";
            break;
        default: {
            const QPolygonF ring = circle(centre, 0.1 + (i % 5) * 0.05, points(rng));
            for (const QPointF& p : ring)
                out += "DP " + openAirPoint(p) + "\r\n";
        }
        }
        out += "\r\n";
    }
    return out;
}

// A plain reader: lines split, trimmed and decoded, nothing more.
qint64 plainReadUs(const QString& path, qint64* lines)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray content = file.readAll();
    qint64 count = 0;
    qsizetype begin = 0;
    while (begin < content.size()) {
        qsizetype end = content.indexOf('\n', begin);
        if (end < 0)
            end = content.size();
        const QString line = QString::fromUtf8(QByteArrayView(content).sliced(begin, end - begin).trimmed());
        count += line.isEmpty() ? 0 : 1;
        begin = end + 1;
    }
    *lines = count;
    return timer.nsecsElapsed() / 1000;
}

// The floor for any reader: the bytes read and split into trimmed lines.
qint64 bytesSplitUs(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray content = file.readAll();
    qint64 count = 0;
    const char* at = content.constData();
    const char* const end = at + content.size();
    while (at < end) {
        const void* found = std::memchr(at, '\n', size_t(end - at));
        const char* lineEnd = found ? static_cast<const char*>(found) : end;
        count += QByteArrayView(at, lineEnd - at).trimmed().isEmpty() ? 0 : 1;
        at = lineEnd + 1;
    }
    volatile qint64 lines = count;
    (void)lines;
    return timer.nsecsElapsed() / 1000;
}

template <typename Load>
qint64 loadMs(Load&& load)
{
    QElapsedTimer timer;
    timer.start();
    load();
    return timer.elapsed();
}

// Processor time of the process in microseconds: on a busy machine the wall clock counts the
// time other programs had the core, this does not.
qint64 cpuUs()
{
    return qint64(double(std::clock()) * 1e6 / CLOCKS_PER_SEC);
}

// Several loads of an OpenAir file, each followed by both baselines: min and median of each, by
// the wall clock and by processor time.
bool benchOpenAir(const QString& path, int rounds)
{
    std::vector<qint64> loads;
    std::vector<qint64> reads;
    std::vector<qint64> splits;
    std::vector<qint64> loadsCpu;
    std::vector<qint64> readsCpu;
    int sectors = 0;
    qint64 lines = 0;
    for (int round = 0; round < rounds; ++round) {
        SectorManager manager;
        QElapsedTimer timer;
        qint64 cpu = cpuUs();
        timer.start();
        const bool ok = manager.loadOpenAir(path);
        loads.push_back(timer.nsecsElapsed() / 1000);
        loadsCpu.push_back(cpuUs() - cpu);
        cpu = cpuUs();
        reads.push_back(plainReadUs(path, &lines));
        readsCpu.push_back(cpuUs() - cpu);
        splits.push_back(bytesSplitUs(path));
        sectors = int(manager.sectors().size());
        if (!ok || sectors == 0) {
            std::fprintf(stderr, "OpenAir load failed\n");
            return false;
        }
    }
    const auto minMedian = [](std::vector<qint64>& values) {
        std::sort(values.begin(), values.end());
        return std::pair(values.front() / 1000.0, values[values.size() / 2] / 1000.0);
    };
    const auto [loadMin, loadMedian] = minMedian(loads);
    const auto [readMin, readMedian] = minMedian(reads);
    const auto [splitMin, splitMedian] = minMedian(splits);
    const auto [loadCpuMin, loadCpuMedian] = minMedian(loadsCpu);
    const auto [readCpuMin, readCpuMedian] = minMedian(readsCpu);
    std::printf("OpenAir  %8lld lines %6.1f MB  load min %6.1f median %6.1f ms (%d sectors)  plain read min %6.1f "
                "median %6.1f ms  bytes split min %5.1f median %5.1f ms\n",
                static_cast<long long>(lines), QFile(path).size() / 1e6, loadMin, loadMedian, sectors, readMin,
                readMedian, splitMin, splitMedian);
    std::printf("         processor time: load min %6.1f median %6.1f ms  plain read min %6.1f median %6.1f ms  "
                "load / plain read %.2f (min) %.2f (median)\n",
                loadCpuMin, loadCpuMedian, readCpuMin, readCpuMedian, loadCpuMin / readCpuMin,
                loadCpuMedian / readCpuMedian);
    return true;
}

double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2] / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QTemporaryDir temporary;
    QStringList arguments = app.arguments().mid(1);
    const bool openAirOnly = arguments.removeAll(QStringLiteral("--openair")) > 0;
    const bool boundsOnly = arguments.removeAll(QStringLiteral("--bounds")) > 0;
    const QString folder = arguments.isEmpty() ? temporary.path() : arguments.first();
    if (boundsOnly)
        return benchBounds(folder, 7) ? 0 : 1;
    std::mt19937 rng(20261217u);

    const QString sctPath = folder + QStringLiteral("/bench.sct");
    const QString esePath = folder + QStringLiteral("/bench.ese");
    const QString storePath = folder + QStringLiteral("/bench.geojson");
    const QString openAirPaths[2] = {folder + QStringLiteral("/national-2000.txt"),
                                     folder + QStringLiteral("/national-4000.txt")};
    // Every file is generated in the same order either way, so the OpenAir files stay the same.
    const QByteArray sct = generateSct(rng);
    const QByteArray store = generateStore(rng);
    const QByteArray openAir2000 = generateOpenAir(rng, 2000);
    const QByteArray openAir4000 = generateOpenAir(rng, 4000);
    if (!writeFile(openAirPaths[0], openAir2000) || !writeFile(openAirPaths[1], openAir4000)
        || (!openAirOnly
            && (!writeFile(sctPath, sct) || !writeFile(esePath, generateEse()) || !writeFile(storePath, store)))) {
        std::fprintf(stderr, "cannot write the generated files in %s\n", qPrintable(folder));
        return 1;
    }
    if (openAirOnly) {
        for (const QString& path : openAirPaths) {
            if (!benchOpenAir(path, 25))
                return 1;
        }
        return 0;
    }

    const auto report = [](const char* what, const QString& path, qint64 loaded, int sectors) {
        qint64 lines = 0;
        const qint64 plain = plainReadUs(path, &lines) / 1000;
        std::printf("%-8s %8lld lines %6.1f MB  load %5lld ms (%d sectors)  plain read %5lld ms\n", what,
                    static_cast<long long>(lines), QFile(path).size() / 1e6, static_cast<long long>(loaded), sectors,
                    static_cast<long long>(plain));
    };

    {
        SectorManager manager;
        bool ok = false;
        const qint64 ms = loadMs([&] { ok = manager.loadSct(sctPath); });
        if (!ok || manager.sectors().size() != sctNames)
            return std::fprintf(stderr, "SCT load failed\n"), 1;
        report("SCT", sctPath, ms, int(manager.sectors().size()));
    }
    {
        SectorManager manager;
        bool ok = false;
        const qint64 ms = loadMs([&] { ok = manager.loadEse(esePath); });
        if (!ok || manager.sectors().size() != gridRows * gridColumns)
            return std::fprintf(stderr, "ESE load failed\n"), 1;
        report("ESE", esePath, ms, int(manager.sectors().size()));
    }

    for (const QString& path : openAirPaths) {
        if (!benchOpenAir(path, 7))
            return 1;
    }
    if (!benchBounds(folder, 3))
        return 1;

    SectorManager manager;
    bool ok = false;
    const qint64 ms = loadMs([&] { ok = manager.loadGeoJson(storePath); });
    if (!ok || manager.sectors().size() != storeRings)
        return std::fprintf(stderr, "GeoJSON load failed\n"), 1;
    std::printf("GeoJSON  %d rings of %d points: load %lld ms\n", storeRings, ringPoints, static_cast<long long>(ms));

    const QList<Sector> all = manager.sectors();
    std::uniform_real_distribution<double> lon(0.0, 60.0);
    std::uniform_real_distribution<double> lat(10.0, 50.0);
    std::vector<qint64> storeTimes;
    std::vector<qint64> plainTimes;
    qint64 containing = 0;
    QElapsedTimer timer;
    for (int i = 0; i < queries; ++i) {
        const double qlat = lat(rng);
        const double qlon = lon(rng);
        timer.start();
        const double msa = manager.msaAt({geo::Latitude(qlat), geo::Longitude(qlon)});
        storeTimes.push_back(timer.nsecsElapsed());
        timer.start();
        const double plain = plainMsa(all, qlat, qlon);
        plainTimes.push_back(timer.nsecsElapsed());
        if (msa != plain)
            return std::fprintf(stderr, "msaAt differs from the plain test at %f %f\n", qlat, qlon), 1;
        containing += manager.sectorsAt({geo::Latitude(qlat), geo::Longitude(qlon)}).size();
    }
    std::printf("msaAt    median %.1f us  (plain every-sector polygon test %.1f us), %.2f sectors per point\n",
                median(storeTimes), median(plainTimes), double(containing) / queries);
    return 0;
}
