// Loads generated EuroScope files of realistic size into the sector store and queries a crowded
// store, each beside a plain baseline measured in the same run:
//  - SCT: 3,000 names of 100 segments each, every tenth segment listed backwards;
//  - ESE: 5,000 sectors on a 100 x 50 grid of 1 degree cells, each bordered by four lines of ten
//    points of its own;
//  - store: 5,000 rings of 100 points about 1 degree across in a 60 x 40 degree area.
// Load times stand beside a plain read of the same lines (trim and UTF-8 decode only); the median
// msaAt latency beside a plain polygon test of every sector.
//
//   bench_sector_load [folder]   (a temporary folder when not given)

#include "sectorstore.h"

#include "instructor/sectormanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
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

// The floor for any reader: lines split, trimmed and decoded, nothing more.
qint64 plainReadMs(const QString& path, qint64* lines)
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
    return timer.elapsed();
}

template <typename Load>
qint64 loadMs(Load&& load)
{
    QElapsedTimer timer;
    timer.start();
    load();
    return timer.elapsed();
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
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    std::mt19937 rng(20261217u);

    const QString sctPath = folder + QStringLiteral("/bench.sct");
    const QString esePath = folder + QStringLiteral("/bench.ese");
    const QString storePath = folder + QStringLiteral("/bench.geojson");
    if (!writeFile(sctPath, generateSct(rng)) || !writeFile(esePath, generateEse())
        || !writeFile(storePath, generateStore(rng))) {
        std::fprintf(stderr, "cannot write the generated files in %s\n", qPrintable(folder));
        return 1;
    }

    const auto report = [](const char* what, const QString& path, qint64 loaded, int sectors) {
        qint64 lines = 0;
        const qint64 plain = plainReadMs(path, &lines);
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
        const double msa = manager.msaAt(qlat, qlon);
        storeTimes.push_back(timer.nsecsElapsed());
        timer.start();
        const double plain = plainMsa(all, qlat, qlon);
        plainTimes.push_back(timer.nsecsElapsed());
        if (msa != plain)
            return std::fprintf(stderr, "msaAt differs from the plain test at %f %f\n", qlat, qlon), 1;
        containing += manager.sectorsAt(qlat, qlon).size();
    }
    std::printf("msaAt    median %.1f us  (plain every-sector polygon test %.1f us), %.2f sectors per point\n",
                median(storeTimes), median(plainTimes), double(containing) / queries);
    return 0;
}
