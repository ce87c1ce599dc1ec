// Frame times of the map over a global-size navigation database: a 1400x900 map widget in the
// street style, its tiles pre-filled in memory, every layer on, with a 30-point route, 50 remote
// targets with data blocks, 500 online aircraft, 20 sectors and a few hundred airspaces, rendered
// offscreen into an image; once centred on eastern China and once on central Europe, the densest
// region of the data. Every zoom from 5 to 14 is timed with 500 online aircraft, with 5,000, and
// with the 500 plus 50,000 elsewhere in the world (which must cost nothing); the first two both
// with the view kept (only the traffic moves, the map keeps its still layers) and with the view
// moving a pixel every frame one way, as in a slow pan (the kept still layers reach beyond the
// view and are placed further over); beside them, in the same run, a quick drag (64 pixels a
// frame, eight frames each way, where the kept layers are drawn anew every few frames) and the
// baseline of a view drawn anew in every frame (it jumps by 200 pixels, more than a pan's
// step, as every frame of a pan was drawn before). At the zooms of the
// detailed table it prints what each painter drew and how long it took, the box queries against
// plain scans, and the baseline of the same run: the navigation layers drawn naively (see
// naivescene.h).
//
//   bench_map_paint [database] [china|europe] [zoom[-zoom]]   (the database is generated in a
//        temporary folder when not given; both scenes when none is named; zooms 5 to 14 when none)

#include "naivescene.h"

#include "instructor/sectormanager.h"
#include "map/mapwidget.h"
#include "map/navoverlaymanager.h"
#include "map/navoverlaypainter.h"
#include "map/tiledownloader.h"
#include "navdata/navdataprovider.h"
#include "platform/tileendpoint.h"
#include "support/globalnavdb.h"
#include "support/widgetpaint.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <time.h>
#include <vector>

namespace {

constexpr int frames = 50;

struct Scene
{
    const char* name;
    double centreLat;
    double centreLon;
};
const Scene scenes[] = {{"china", 31.2, 121.5}, {"europe", 50.0, 10.0}};

// Hexagons of a few tenths of a degree scattered around each scene's centre.
bool addAirspaces(const QString& path, int countPerScene)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("airspaces"));
        db.setDatabaseName(path);
        ok = db.open() && db.transaction();
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> spread(-8.0, 8.0);
        static const char* const types[] = {"CLASS_C", "CLASS_D", "RESTRICTED", "DANGER", "MOA", "FIR"};
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) VALUES (?,?,?,?,?)"));
        for (int i = 0; i < countPerScene * int(std::size(scenes)) && ok; ++i) {
            const Scene& scene = scenes[i % std::size(scenes)];
            const double lat = scene.centreLat + spread(rng), lon = scene.centreLon + spread(rng);
            QStringList points;
            for (int k = 0; k < 6; ++k) {
                const double a = k * 3.14159265 / 3;
                points << QStringLiteral("%1,%2").arg(lat + 0.3 * std::cos(a)).arg(lon + 0.3 * std::sin(a));
            }
            insert.addBindValue(QStringLiteral("AS%1").arg(i));
            insert.addBindValue(QString::fromLatin1(types[i % 6]));
            insert.addBindValue(0);
            insert.addBindValue(2500 + i % 10 * 1000);
            insert.addBindValue(points.join(QLatin1Char(';')));
            ok = insert.exec();
        }
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("airspaces"));
    return ok;
}

// A grid of squares round each scene's centre.
QByteArray sectorCollection(int countPerScene)
{
    QByteArray features;
    for (int i = 0; i < countPerScene * int(std::size(scenes)); ++i) {
        const Scene& scene = scenes[i / countPerScene];
        const int k = i % countPerScene;
        const double lat = scene.centreLat - 4 + (k / 5) * 2.0, lon = scene.centreLon - 5 + (k % 5) * 2.0;
        if (i)
            features += ',';
        features += QStringLiteral(R"({"type":"Feature","properties":{"name":"SEC%1","frequency":"12%2.1","msa":%3},)"
                                   R"("geometry":{"type":"Polygon","coordinates":[[[%4,%5],[%6,%5],[%6,%7],[%4,%7],[%4,%5]]]}})")
                        .arg(i)
                        .arg(i % 10)
                        .arg(3000 + i * 100)
                        .arg(lon)
                        .arg(lat)
                        .arg(lon + 1.8)
                        .arg(lat + 1.8)
                        .toUtf8();
    }
    return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

// `count` pilots within six degrees of the centre, and `elsewhere` more on the far side of the
// world, none of which the view can show.
QList<OnlineAircraft> onlineTraffic(const Scene& scene, int count, int elsewhere, std::mt19937& rng)
{
    std::uniform_real_distribution<double> spread(-6.0, 6.0);
    QList<OnlineAircraft> online;
    for (int i = 0; i < count + elsewhere; ++i) {
        const bool far = i >= count;
        const double lat = far ? -scene.centreLat * 0.5 + spread(rng) * 4 : scene.centreLat + spread(rng);
        const double lon = far ? scene.centreLon - 180 + spread(rng) * 10 : scene.centreLon + spread(rng);
        online.append({lat, lon, 30000.0, i % 360, 450, QStringLiteral("CES%1").arg(i), QStringLiteral("A320")});
    }
    return online;
}

void fillScene(MapWidget& map, const Scene& scene)
{
    const double centreLat = scene.centreLat, centreLon = scene.centreLon;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> spread(-6.0, 6.0);
    QList<MapRoutePoint> route;
    for (int i = 0; i < 30; ++i)
        route.append({centreLat - 6 + i * 0.4, centreLon - 6 + i * 0.4, QStringLiteral("WP%1").arg(i), QStringLiteral("FIX")});
    map.setRoutePoints(route);
    map.setOnlineAircraft(onlineTraffic(scene, 500, 0, rng));
    QList<RemoteAircraftDisplay> remote;
    for (int i = 0; i < 50; ++i) {
        RemoteAircraftDisplay r;
        r.agentId = QStringLiteral("agent%1").arg(i);
        r.callsign = QStringLiteral("CSN%1").arg(i);
        r.lat = centreLat + spread(rng) / 4;
        r.lon = centreLon + spread(rng) / 4;
        r.altitude = 8000 + i * 100;
        r.heading = i * 7 % 360;
        r.groundSpeed = 250;
        remote.append(r);
    }
    map.setShowDataBlocks(true);
    map.setRemoteAircraft(remote);
    map.setAircraftPosition(centreLat, centreLon, 90);
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

struct Timing
{
    double median = 0;
    double p95 = 0;
    double p10 = 0; // steadier than the median on a busy machine, for differences of two figures
    double cpu = 0; // median time the calling thread ran: without waits for other threads or the machine
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// `frames` runs of the step, in milliseconds.
Timing timed(const std::function<void()>& step)
{
    std::vector<double> times, cpu;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer t;
        const double ran = threadCpuMs();
        t.start();
        step();
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - ran);
    }
    return {percentile(times, 0.5), percentile(times, 0.95), percentile(times, 0.1), percentile(cpu, 0.5)};
}

// A street-map-like tile: a pale ground with a few roads, so the tiles cost what real ones do.
QByteArray streetTile()
{
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(242, 239, 233));
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255), 6));
    painter.drawLine(0, 80, 256, 120);
    painter.drawLine(150, 0, 110, 256);
    painter.setPen(QPen(QColor(250, 200, 120), 3));
    painter.drawLine(0, 200, 256, 30);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

// Writes every tile of the view into the disk cache and renders once, which takes them into the
// memory cache; answers how many of them the map then holds in memory.
int prefillTiles(MapWidget& map, QImage& image, const QByteArray& png)
{
    int minX = 0, minY = 0, maxX = -1, maxY = -1;
    map.getVisibleTileRange(minX, minY, maxX, maxY);
    const int z = map.zoomLevel();
    for (int x = minX; x <= maxX; ++x) {
        for (int y = minY; y <= maxY; ++y) {
            QFile file(map.tiles()->tileCachePath(x, y, z));
            QDir().mkpath(QFileInfo(file).path());
            if (file.open(QIODevice::WriteOnly))
                file.write(png);
        }
    }
    map.render(&image);
    int inMemory = 0;
    for (int x = minX; x <= maxX; ++x) {
        for (int y = minY; y <= maxY; ++y)
            inMemory += map.tiles()->isInMemory(x, y, z) ? 1 : 0;
    }
    return inMemory;
}

// The layer keys of the navigation painters, switched off for the baseline's widget part.
const char* const navLayers[] = {"airports", "runways", "navaids", "waypoints", "airways_high", "airways_low",
                                 "airspaces", "airport_diagram", "sectors"};

void printPainters(QTextStream& out, MapWidget& map, QImage& image)
{
    const PaintContext ctx = map.buildPaintContext(false);
    out << "   painter         median ms  (own thread ms)  ellipses  lines  polygons  rects  paths  texts" << Qt::endl;
    for (NavOverlayPainter* overlay : map.overlays()->painterList()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const Timing t = timed([&] {
            painter.save();
            overlay->paint(painter, ctx);
            painter.restore();
        });
        const PaintRecord drawn = recordPainting(map.size(), [&](QPainter& p) { overlay->paint(p, ctx); });
        out << "   " << qSetFieldWidth(14) << Qt::left << overlay->layerName() << Qt::right << qSetFieldWidth(11)
            << QString::number(t.median, 'f', 2) << qSetFieldWidth(17) << QString::number(t.cpu, 'f', 2)
            << qSetFieldWidth(10) << drawn.ellipses << qSetFieldWidth(7)
            << drawn.lines << qSetFieldWidth(10) << drawn.polygons << qSetFieldWidth(7) << drawn.rects
            << drawn.paths << drawn.texts.size() << qSetFieldWidth(0) << Qt::endl;
    }
}

// What each of the widget's own layers costs: the frame without it, against the whole frame, both
// at their 10th percentile.
void printWidgetLayers(QTextStream& out, MapWidget& map, QImage& image)
{
    const double whole = timed([&] { map.render(&image); }).p10;
    out << "   widget layers, ms (10th percentile) the frame saves without each:";
    for (const char* key : {"tiles", "route", "online", "remote", "aircraft"}) {
        map.setLayerVisible(QString::fromLatin1(key), false);
        const Timing without = timed([&] { map.render(&image); });
        map.setLayerVisible(QString::fromLatin1(key), true);
        out << ' ' << key << ' ' << QString::number(whole - without.p10, 'f', 2);
    }
    out << Qt::endl;
}

// What the pilots outside the view cost: the online layer drawn alone (every other layer off) by
// two maps of the same view, one given the scene's 500 and one the 500 + 50,000; their frames are
// taken in turn, so that both see the same machine. The median of the pairs' differences against
// the median frame of the 500.
struct OutsideCost
{
    double usual = 0;
    double extra = 0;
};

OutsideCost outsideCost(const MapWidget& scene, QImage& image, const QList<OnlineAircraft>& usual,
                        const QList<OnlineAircraft>& outside)
{
    QStringList others = {QStringLiteral("tiles"), QStringLiteral("route"), QStringLiteral("remote"),
                          QStringLiteral("aircraft"), QStringLiteral("compass"), QStringLiteral("scale")};
    for (const char* key : navLayers)
        others << QString::fromLatin1(key);
    MapWidget maps[2];
    for (int i = 0; i < 2; ++i) {
        maps[i].resize(scene.size());
        maps[i].setMapStyle(scene.currentMapStyle());
        maps[i].setZoom(scene.zoomLevel());
        maps[i].setCenter(scene.centerLatLon());
        for (const QString& key : others)
            maps[i].setLayerVisible(key, false);
        maps[i].setOnlineAircraft(i == 0 ? usual : outside);
        maps[i].render(&image);
    }
    const auto frame = [&](MapWidget& map) {
        QElapsedTimer t;
        t.start();
        map.render(&image);
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> alone, differences;
    for (int i = 0; i < 4 * frames; ++i) {
        // Each pair in the other order than the one before, so neither case always comes second.
        const bool outsideFirst = i % 2 == 1;
        const double first = frame(maps[outsideFirst ? 1 : 0]);
        const double second = frame(maps[outsideFirst ? 0 : 1]);
        const double withUsual = outsideFirst ? second : first;
        alone.push_back(withUsual);
        differences.push_back((outsideFirst ? first : second) - withUsual);
    }
    return {percentile(alone, 0.5), percentile(differences, 0.5)};
}

void printQueries(QTextStream& out, NavDataProvider& nav, const PaintContext& ctx)
{
    const QRectF& b = ctx.geoBounds;
    const double minLat = b.y(), minLon = b.x(), maxLat = b.y() + b.height(), maxLon = b.x() + b.width();
    struct Row
    {
        const char* kind;
        std::function<int()> query;
        std::function<int()> scan;
    };
    const Row rows[] = {
        {"airports", [&] { return int(nav.airportsInBounds(minLat, minLon, maxLat, maxLon).size()); },
         [&] { return NaiveNavScene::scanAirports(ctx); }},
        {"navaids", [&] { return int(nav.navaidsInBounds(minLat, minLon, maxLat, maxLon).size()); },
         [&] { return NaiveNavScene::scanNavaids(ctx); }},
        {"waypoints", [&] { return int(nav.waypointsInBounds(minLat, minLon, maxLat, maxLon).size()); },
         [&] { return NaiveNavScene::scanWaypoints(ctx); }},
        {"airways", [&] { return int(nav.airwaysInBounds(minLat, minLon, maxLat, maxLon).size()); },
         [&] { return NaiveNavScene::scanAirways(ctx); }},
    };
    out << "   box query median ms, grid / scan:";
    for (const Row& row : rows) {
        int found = 0, scanned = 0;
        const Timing grid = timed([&] { found = row.query(); });
        const Timing linear = timed([&] { scanned = row.scan(); });
        out << ' ' << row.kind << ' ' << QString::number(grid.median, 'f', 3) << " / "
            << QString::number(linear.median, 'f', 3) << " (" << found << (found == scanned ? "" : " MISMATCH") << ")";
    }
    out << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tile disk cache goes to a folder of this run, and a tile that was not pre-filled is
    // asked of a loopback port where nothing answers, never of the public servers.
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
    platform::TileEndpoint::install(
        {QStringLiteral("http"), QStringLiteral("127.0.0.%1:9"), QStringLiteral("127.0.0.%1:9"), 500});
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    QTextStream out(stdout);
    QString path = app.arguments().value(1);
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("global.db"));
        QElapsedTimer t;
        t.start();
        if (!GlobalNavDb::generate(path)) {
            std::fprintf(stderr, "could not generate the database\n");
            return 1;
        }
        out << "generated in " << t.elapsed() << " ms" << Qt::endl;
    } else {
        // The airspaces go into a copy: added to the given file, they would pile up run after run.
        const QString copy = dir.filePath(QStringLiteral("given.db"));
        if (!QFile::copy(path, copy)) {
            std::fprintf(stderr, "could not copy %s\n", qPrintable(path));
            return 1;
        }
        path = copy;
    }
    if (!addAirspaces(path, 300)) {
        std::fprintf(stderr, "could not add the airspaces\n");
        return 1;
    }
    NavDataProvider nav;
    if (!nav.loadFromDatabase(path)) {
        std::fprintf(stderr, "could not load %s\n", qPrintable(path));
        return 1;
    }
    SectorManager sectors;
    QFile file(dir.filePath(QStringLiteral("sectors.geojson")));
    if (!file.open(QIODevice::WriteOnly) || file.write(sectorCollection(20)) < 0) {
        std::fprintf(stderr, "could not write the sectors\n");
        return 1;
    }
    file.close();
    if (!sectors.load(file.fileName()) || sectors.sectors().size() != 20 * int(std::size(scenes))) {
        std::fprintf(stderr, "could not load the sectors\n");
        return 1;
    }

    out << "1400x900, street style, " << frames << " frames per figure; baseline: the navigation layers drawn naively"
        << Qt::endl;
    const QByteArray tile = streetTile();
    const QString only = app.arguments().value(2);
    const QStringList zooms = app.arguments().value(3).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const int firstZoom = zooms.isEmpty() ? 5 : zooms.first().toInt();
    const int lastZoom = zooms.isEmpty() ? 14 : zooms.last().toInt();
    bool under16 = true, under25 = true, outsideFree = true;
    for (const Scene& scene : scenes) {
        if (!only.isEmpty() && only != QLatin1String(scene.name))
            continue;
        MapWidget map;
        map.resize(1400, 900);
        map.setMapStyle(MapWidget::Street);
        map.setNavData(&nav);
        map.setSectorManager(&sectors);
        fillScene(map, scene);
        QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
        // The first 500 of each are the scene's own.
        const auto traffic = [&](int count, int elsewhere) {
            std::mt19937 rng(11);
            return onlineTraffic(scene, count, elsewhere, rng);
        };
        const QList<OnlineAircraft> usual = traffic(500, 0);
        const QList<OnlineAircraft> busy = traffic(5000, 0);
        const QList<OnlineAircraft> outside = traffic(500, 50000);
        out << "scene " << scene.name << " (" << scene.centreLat << ", " << scene.centreLon << ")" << Qt::endl;
        for (int zoom = firstZoom; zoom <= lastZoom; ++zoom) {
            map.setZoom(zoom);
            map.setCenter(QPointF(scene.centreLat, scene.centreLon));
            const int tiles = prefillTiles(map, image, tile);
            map.render(&image); // the first frame reads what later frames find in memory
            // The view kept while the traffic moves (the map keeps its still layers then), and the
            // view moving by a pixel every frame, as in a pan, where everything is drawn anew.
            const QPointF centre(scene.centreLat, scene.centreLon);
            // A pan: the view moves on by `pixels` every frame, `turn` frames one way and as many
            // back, so it stays over the scene.
            int step = 0;
            const auto pannedBy = [&](double pixels, int turn) {
                return [&map, &image, &step, pixels, turn] {
                    const double way = (step++ / turn) % 2 == 0 ? pixels : -pixels;
                    map.setCenter(map.screenToGeo(QPointF(map.width() * 0.5 + way, map.height() * 0.5)));
                    map.render(&image);
                };
            };
            const auto panned = pannedBy(1, frames);
            // The baseline: every frame drawn anew, as the view jumps by more than a pan's step.
            const QPointF farOff = map.screenToGeo(QPointF(map.width() * 0.5 + 200, map.height() * 0.5));
            int jump = 0;
            const auto jumped = [&] {
                map.setCenter(++jump % 2 ? farOff : centre);
                map.render(&image);
            };
            const Timing frame = timed([&] { map.render(&image); });
            const Timing moving = timed(panned);
            map.setCenter(centre);
            step = 0;
            const Timing dragged = timed(pannedBy(64, 8));
            map.setCenter(centre);
            const Timing anew = timed(jumped);
            map.setCenter(centre);
            map.setOnlineAircraft(busy);
            map.render(&image);
            const Timing busyFrame = timed([&] { map.render(&image); });
            step = 0;
            const Timing busyMoving = timed(panned);
            map.setCenter(centre);
            const Timing busyAnew = timed(jumped);
            map.setCenter(centre);
            map.setOnlineAircraft(usual);
            const OutsideCost outsideOnes = outsideCost(map, image, usual, outside);
            under16 = under16 && frame.median < 16.0 && moving.median < 16.0;
            under25 = under25 && busyFrame.median < 25.0 && busyMoving.median < 25.0;
            // Nothing measurable: within 0.05 ms or 2% of the layer's own frame.
            outsideFree = outsideFree && outsideOnes.extra < std::max(0.05, 0.02 * outsideOnes.usual);
            out << "zoom " << zoom << ": frame median " << QString::number(frame.median, 'f', 2) << " ms, p95 "
                << QString::number(frame.p95, 'f', 2) << " ms (own thread " << QString::number(frame.cpu, 'f', 2)
                << " ms); view moving a pixel a frame median " << QString::number(moving.median, 'f', 2)
                << " ms, p95 " << QString::number(moving.p95, 'f', 2) << " ms (own thread "
                << QString::number(moving.cpu, 'f', 2) << " ms); 64 pixels a frame median "
                << QString::number(dragged.median, 'f', 2) << " ms, p95 " << QString::number(dragged.p95, 'f', 2)
                << " ms; drawn anew (baseline) median " << QString::number(anew.median, 'f', 2)
                << " ms | 5,000 online median " << QString::number(busyFrame.median, 'f', 2) << " ms, view moving "
                << QString::number(busyMoving.median, 'f', 2) << " ms, drawn anew "
                << QString::number(busyAnew.median, 'f', 2) << " ms | online layer alone "
                << QString::number(outsideOnes.usual, 'f', 3) << " ms, 50,000 more outside the view add "
                << QString::number(outsideOnes.extra, 'f', 3) << " ms";
            if (zoom != 5 && zoom != 7 && zoom != 9 && zoom != 12 && zoom != 14) {
                out << Qt::endl;
                continue;
            }
            // The baseline: the widget without its navigation painters, then the naive layers over it
            // (the widget's own part may come from its kept still layers, as in the frame above).
            for (const char* key : navLayers)
                map.setLayerVisible(QString::fromLatin1(key), false);
            const PaintContext ctx = map.buildPaintContext(false);
            const Timing naive = timed([&] {
                map.render(&image);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing, true);
                NaiveNavScene::paint(painter, ctx, &sectors);
            });
            for (const char* key : navLayers)
                map.setLayerVisible(QString::fromLatin1(key), true);
            out << " | naive baseline median " << QString::number(naive.median, 'f', 2) << " ms, p95 "
                << QString::number(naive.p95, 'f', 2) << " ms | " << tiles << " tiles in memory" << Qt::endl;
            printPainters(out, map, image);
            printWidgetLayers(out, map, image);
            printQueries(out, nav, ctx);
        }
    }
    out << "goals: every zoom under 16 ms median, view kept and moving " << (under16 ? "met" : "MISSED")
        << "; under 25 ms median with 5,000 online, view kept and moving " << (under25 ? "met" : "MISSED")
        << "; online aircraft outside the view cost nothing measurable " << (outsideFree ? "met" : "MISSED")
        << Qt::endl;
    return 0;
}
