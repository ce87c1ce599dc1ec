// Frame times of the map over a global-size navigation database: a 1400x900 map widget centred
// on eastern China, every layer on, with a 30-point route, 50 remote targets with data blocks,
// 500 online aircraft, 20 sectors and a few hundred airspaces, rendered offscreen into an image.
//
//   bench_map_paint [database]   (generated in a temporary folder when not given)

#include "instructor/sectormanager.h"
#include "map/mapwidget.h"
#include "navdata/navdataprovider.h"
#include "support/globalnavdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    QTextStream out(stdout);
    QTemporaryDir dir;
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
    map.setMapStyle(MapWidget::Dark);
    map.setNavData(&nav);
    map.setSectorManager(&sectors);
    fillScene(map);
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    out << "zoom  median ms  p95 ms   (" << frames << " frames of 1400x900)" << Qt::endl;
    for (int zoom : {5, 7, 9, 12, 14}) {
        map.setZoom(zoom);
        map.setCenter(QPointF(centreLat, centreLon));
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) {
            QElapsedTimer t;
            t.start();
            map.render(&image);
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        out << qSetFieldWidth(4) << zoom << qSetFieldWidth(11) << QString::number(percentile(times, 0.5), 'f', 2)
            << qSetFieldWidth(9) << QString::number(percentile(times, 0.95), 'f', 2) << qSetFieldWidth(0)
            << Qt::endl;
    }
    return 0;
}
