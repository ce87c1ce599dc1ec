// Tile lookups of the map for a 1400x900 view: memory hits over many frames, disk hits after a
// restart, the trim at 501 entries, and beside them, in the same run, the plain cost of reading
// and decoding the same tile file. Then the map zooms through five levels and the process's peak
// resident memory is printed beside the memory cache's entry count.
//
//   bench_map_tiles

#include "map/mapwidget.h"
#include "map/tiledownloader.h"
#include "support/scopedenv.h"
#include "support/tileservers.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int frames = 300;
constexpr int restarts = 20;
constexpr int pruneRounds = 20;

struct Tile
{
    int x;
    int y;
    int z;
};

// A tile that compresses like a street tile: flat areas, lines and a little text.
QByteArray streetLikePng()
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(242, 239, 233));
    QPainter p(&image);
    QRandomGenerator rng(7);
    for (int i = 0; i < 40; ++i) {
        p.setPen(QPen(QColor(255, 255, 255), 2 + rng.bounded(6)));
        p.drawLine(rng.bounded(256), rng.bounded(256), rng.bounded(256), rng.bounded(256));
    }
    for (int i = 0; i < 12; ++i)
        p.fillRect(rng.bounded(230), rng.bounded(230), 10 + rng.bounded(20), 10 + rng.bounded(20), QColor(200, 220, 200));
    for (int i = 0; i < 6; ++i)
        p.drawText(rng.bounded(200), 20 + rng.bounded(220), QStringLiteral("Road %1").arg(i));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<Tile> visibleTiles(const MapWidget& map)
{
    int minX = 0, minY = 0, maxX = -1, maxY = -1;
    map.getVisibleTileRange(minX, minY, maxX, maxY);
    QList<Tile> tiles;
    for (int x = minX; x <= maxX; ++x)
        for (int y = minY; y <= maxY; ++y)
            tiles.append({x, y, map.zoomLevel()});
    return tiles;
}

// Asks for every tile until all are in memory (they arrive from the loopback servers).
bool fill(TileDownloader& tiles, const QList<Tile>& wanted)
{
    return QTest::qWaitFor(
        [&] {
            bool all = true;
            for (const Tile& t : wanted)
                all = !tiles.getTile(t.x, t.y, t.z).isNull() && all;
            return all;
        },
        30000);
}

struct Stats
{
    double median;
    double p99;
};

Stats stats(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    if (ns.empty())
        return {0, 0};
    const auto at = [&](double q) { return double(ns[std::min(ns.size() - 1, size_t(q * double(ns.size())))]) / 1e6; };
    return {at(0.5), at(0.99)};
}

void print(const char* what, const Stats& s, size_t samples)
{
    std::printf("%-44s median %8.4f ms   p99 %8.4f ms   (%zu lookups)\n", what, s.median, s.p99, samples);
}

// Times one lookup per tile; false when a lookup came back without a tile.
template<typename Lookup>
bool timeEach(const QList<Tile>& view, std::vector<qint64>& samples, Lookup lookup)
{
    QElapsedTimer timer;
    for (const Tile& t : view) {
        timer.start();
        const QPixmap p = lookup(t);
        samples.push_back(timer.nsecsElapsed());
        if (p.isNull())
            return false;
    }
    return true;
}

long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    ScopedEnv cache("XDG_CACHE_HOME", home.path());
    TileServers servers;
    if (!home.isValid() || !servers.isListening()) {
        std::fprintf(stderr, "no temporary folder or loopback servers\n");
        return 1;
    }
    const QByteArray png = streetLikePng();
    servers.setTile(png);
    platform::TileEndpoint::install(servers.endpoint());

    MapWidget map;
    map.resize(1400, 900);
    map.setMapStyle(MapWidget::Street);
    map.setZoom(12);
    map.setCenter(QPointF(31.14, 121.81));
    const QList<Tile> view = visibleTiles(map);
    TileDownloader& tiles = *map.tiles();
    if (!fill(tiles, view)) {
        std::fprintf(stderr, "the tiles did not arrive\n");
        return 1;
    }
    std::printf("view 1400x900 at zoom 12: %lld tiles, tile file %lld bytes\n", qint64(view.size()), qint64(png.size()));

    std::vector<qint64> memory;
    for (int f = 0; f < frames; ++f) {
        if (!timeEach(view, memory, [&](const Tile& t) { return tiles.getTile(t.x, t.y, t.z); }))
            return 1;
    }
    print("memory hit per tile", stats(memory), memory.size());

    std::vector<qint64> disk;
    for (int r = 0; r < restarts; ++r) {
        TileDownloader restarted;
        if (!timeEach(view, disk, [&](const Tile& t) { return restarted.getTile(t.x, t.y, t.z); }))
            return 1;
    }
    const Stats diskStats = stats(disk);
    print("disk hit per tile (after a restart)", diskStats, disk.size());

    std::vector<qint64> baseline;
    for (int r = 0; r < restarts; ++r) {
        const bool decoded = timeEach(view, baseline, [&](const Tile& t) {
            QFile file(tiles.tileCachePath(t.x, t.y, t.z));
            QPixmap p;
            if (file.open(QIODevice::ReadOnly))
                p.loadFromData(file.readAll());
            return p;
        });
        if (!decoded)
            return 1;
    }
    print("baseline: read and decode the tile file", stats(baseline), baseline.size());

    QElapsedTimer timer;
    // The trim: tiles of zoom 11 and 12 on disk; each round loads up to 500 entries, and the
    // lookup that brings the 501st pays the trim back to 400.
    {
        TileDownloader trimmed;
        const int needed = 150 + pruneRounds * 101 + 400;
        for (int i = 0; i < needed; ++i) {
            const int z = i < 150 ? 11 : 12;
            const QString path = trimmed.tileCachePath(i, 5000, z);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size())
                return 1;
        }
        int next = 0;
        std::vector<qint64> prune;
        while (next < needed && int(prune.size()) < pruneRounds) {
            const int z = next < 150 ? 11 : 12;
            const bool trims = trimmed.memoryCacheCount() == trimmed.maxCacheEntries();
            timer.start();
            trimmed.getTile(next, 5000, z);
            const qint64 ns = timer.nsecsElapsed();
            if (trims)
                prune.push_back(ns);
            ++next;
        }
        const Stats s = stats(prune);
        std::printf("%-44s median %8.4f ms   p99 %8.4f ms   (%zu trims; minus a disk hit: %.4f ms)\n",
                    "lookup that trims 501 -> 400 entries", s.median, s.p99, prune.size(), s.median - diskStats.median);
    }

    // Five zoom levels in, each view filled over the loopback servers.
    for (int z = 13; z <= 17; ++z) {
        map.setZoom(z);
        if (!fill(tiles, visibleTiles(map)))
            return 1;
    }
    std::printf("after zooming 12 -> 17: peak resident memory %ld KiB, memory cache %d entries\n", peakResidentKb(),
                tiles.memoryCacheCount());
    return 0;
}
