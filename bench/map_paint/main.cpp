// Frame times of the map over a global-size navigation database: a 1400x900 map widget centred
// on eastern China in the street style, its tiles pre-filled in memory, every layer on, with a
// 30-point route, 50 remote targets with data blocks, 500 online aircraft, 20 sectors and a few
// hundred airspaces, rendered offscreen into an image. Beside each zoom's frame times it prints
// what each painter drew and how long it took, the box queries against plain scans, and the
// baseline of the same run: the navigation layers drawn naively (see naivescene.h).
//
//   bench_map_paint [database]   (generated in a temporary folder when not given)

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
#include <vector>

namespace {

constexpr int frames = 50;
constexpr double centreLat = 31.2;
constexpr double centreLon = 121.5;

// Squares and hexagons of a few tenths of a degree scattered around the centre.
bool addAirspaces(const QString& path, int count)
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
        for (int i = 0; i < count && ok; ++i) {
            const double lat = centreLat + spread(rng), lon = centreLon + spread(rng);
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

QByteArray sectorCollection(int count)
{
    QByteArray features;
    for (int i = 0; i < count; ++i) {
        const double lat = centreLat - 4 + (i / 5) * 2.0, lon = centreLon - 5 + (i % 5) * 2.0;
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

void fillScene(MapWidget& map)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> spread(-6.0, 6.0);
    QList<MapRoutePoint> route;
    for (int i = 0; i < 30; ++i)
        route.append({centreLat - 6 + i * 0.4, centreLon - 6 + i * 0.4, QStringLiteral("WP%1").arg(i), QStringLiteral("FIX")});
    map.setRoutePoints(route);
    QList<OnlineAircraft> online;
    for (int i = 0; i < 500; ++i)
        online.append({centreLat + spread(rng), centreLon + spread(rng), 30000.0, i % 360, 450,
                       QStringLiteral("CES%1").arg(i), QStringLiteral("A320")});
    map.setOnlineAircraft(online);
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
};

// `frames` runs of the step, in milliseconds.
Timing timed(const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return {percentile(times, 0.5), percentile(times, 0.95), percentile(times, 0.1)};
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
    out << "   painter         median ms  ellipses  lines  polygons  rects  paths  texts" << Qt::endl;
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
            << QString::number(t.median, 'f', 2) << qSetFieldWidth(10) << drawn.ellipses << qSetFieldWidth(7)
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
    if (!sectors.load(file.fileName()) || sectors.sectors().size() != 20) {
        std::fprintf(stderr, "could not load the sectors\n");
        return 1;
    }

    MapWidget map;
    map.resize(1400, 900);
    map.setMapStyle(MapWidget::Street);
    map.setNavData(&nav);
    map.setSectorManager(&sectors);
    fillScene(map);
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    const QByteArray tile = streetTile();
    out << "1400x900, street style, " << frames << " frames per figure; baseline: the navigation layers drawn naively"
        << Qt::endl;
    QList<QPair<int, Timing>> figures;
    for (int zoom : {5, 7, 9, 12, 14}) {
        map.setZoom(zoom);
        map.setCenter(QPointF(centreLat, centreLon));
        const int tiles = prefillTiles(map, image, tile);
        const Timing frame = timed([&] { map.render(&image); });
        // The baseline: the widget without its navigation painters, then the naive layers over it.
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
        figures.append({zoom, frame});
        out << "zoom " << zoom << ": frame median " << QString::number(frame.median, 'f', 2) << " ms, p95 "
            << QString::number(frame.p95, 'f', 2) << " ms | naive baseline median "
            << QString::number(naive.median, 'f', 2) << " ms, p95 " << QString::number(naive.p95, 'f', 2)
            << " ms | " << tiles << " tiles in memory" << Qt::endl;
        printPainters(out, map, image);
        printWidgetLayers(out, map, image);
        printQueries(out, nav, ctx);
    }
    bool typical = true, every = true;
    for (const auto& f : figures) {
        if ((f.first == 7 || f.first == 9) && f.second.median >= 16.0)
            typical = false;
        if (f.second.median > 33.0)
            every = false;
    }
    out << "goals: zooms 7 and 9 under 16 ms median " << (typical ? "met" : "MISSED")
        << "; no zoom over 33 ms median " << (every ? "met" : "MISSED") << Qt::endl;
    return 0;
}
