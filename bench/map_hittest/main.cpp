// Time of the map's click hit test over a global-size navigation database: 1000 random clicks at
// zoom 10 in a 1400x900 view, on views centred on the 20 densest 1-degree cells, with 300 synthetic
// airspaces around those cells. Beside it, the baseline of the same run: the provider's four box
// queries alone for the same views, which the hit test cannot do without.
//
//   bench_map_hittest [database]   (generated in a temporary folder when not given)

#include "map/mapwidget.h"
#include "map/navhittest.h"
#include "navdata/navdataprovider.h"
#include "support/globalnavdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Views, clicks over all views, synthetic airspaces, and the zoom of every view.
constexpr int viewCount = 20, clickCount = 1000, airspaceCount = 300, zoom = 10;

// One whole-degree square of the globe. It holds its own corner because the hash key that finds it
// is never decoded back.
struct Cell
{
    int lat = 0; // south-west corner, whole degrees
    int lon = 0;
    int records = 0;
};

// Adds one kind of record to the counts already in the hash, so calling it once per kind sums all
// kinds in the same cells.
template <typename Record>
void countCells(const QList<Record>& records, QHash<qint64, Cell>& cells)
{
    for (const Record& r : records) {
        // Floor, not a plain cast: a latitude of -0.5 belongs to cell -1, while truncation would
        // merge it with the cell north of the equator.
        const int lat = int(std::floor(r.lat));
        const int lon = int(std::floor(r.lon));
        // Longitudes span far less than 1000, so keys cannot collide: 31, 121 gives 31121 and -1,
        // 179 gives -821. The first record of a cell creates it with a count of zero.
        Cell& cell = cells[qint64(lat) * 1000 + lon];
        cell.lat = lat;
        cell.lon = lon;
        ++cell.records;
    }
}

// Returns at most viewCount cells, densest first, fewer when the records fill fewer cells and none
// when there are no records.
std::vector<Cell> densestCells(const NavDataProvider& nav)
{
    QHash<qint64, Cell> cells;
    countCells(nav.airports(), cells);
    countCells(nav.navaids(), cells);
    countCells(nav.waypoints(), cells);
    std::vector<Cell> sorted(cells.begin(), cells.end());
    std::sort(sorted.begin(), sorted.end(), [](const Cell& a, const Cell& b) {
        // Ties fall back to latitude, then longitude. A QHash has no stable iteration order, so
        // without this equal cells could swap places and change the views between runs.
        return a.records != b.records ? a.records > b.records : (a.lat != b.lat ? a.lat < b.lat : a.lon < b.lon);
    });
    sorted.resize(std::min<size_t>(sorted.size(), viewCount));
    return sorted;
}

// Irregular octagons of 0.1 to 0.8 degree around points of the dense cells, so the views hold
// nested and overlapping airspaces as controlled airspace around busy airports does.
bool addAirspaces(const QString& path, const std::vector<Cell>& cells)
{
    const QString connection = QStringLiteral("bench_airspaces");
    bool ok = false;
    {
        // The inner block destroys the query and the database handle before removeDatabase below,
        // which needs the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // One transaction covers all inserts, which spares SQLite a commit per row; after a
        // failure nothing is committed, so no partial set remains.
        ok = db.open() && db.transaction();
        QSqlQuery insert(db);
        ok = ok && insert.prepare(QStringLiteral(
                       "INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) VALUES (?,?,?,?,?)"));
        // The fixed seed gives the same airspaces for the same cells in each run.
        std::mt19937 rng(28);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; ok && i < airspaceCount; ++i) {
            // Cells take turns: with 20 cells, each gets 15 of the 300 airspaces. An empty list
            // would divide by zero, so the caller must rule it out.
            const Cell& cell = cells[size_t(i) % cells.size()];
            const double lat = cell.lat + unit(rng), lon = cell.lon + unit(rng);
            const double radius = 0.1 + 0.7 * unit(rng);
            QStringList points;
            for (int k = 0; k < 8; ++k) {
                const double a = k * M_PI / 4;
                // Each corner lies at 70 to 100 percent of the radius: for 0.4 degree, between
                // 0.28 and 0.4.
                const double r = radius * (0.7 + 0.3 * unit(rng));
                points << QStringLiteral("%1,%2").arg(lat + r * std::cos(a)).arg(lon + r * std::sin(a));
            }
            insert.addBindValue(QStringLiteral("ASP%1").arg(i));
            insert.addBindValue(i % 3 ? QStringLiteral("C") : QStringLiteral("D"));
            insert.addBindValue(0);
            // Tops cycle from 2500 to 9500 in steps of 1000; airspace 9 gets 3500.
            insert.addBindValue(2500 + (i % 8) * 1000);
            insert.addBindValue(points.join(QLatin1Char(';')));
            ok = insert.exec();
        }
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Nearest-rank percentile; the vector comes by value, so sorting leaves the caller's samples in
// order. For 1000 samples, 0.95 gives 949.55, cut to index 949.
double at(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5))];
}

QString ms(double value)
{
    return QString::number(value, 'f', 3);
}

// The database named on the command line, else a generated one in `dir`; empty on failure.
QString databasePath(const QStringList& arguments, const QTemporaryDir& dir)
{
    if (arguments.size() > 1)
        return arguments.at(1);
    const QString generated = dir.filePath(QStringLiteral("global.db"));
    return GlobalNavDb::generate(generated) ? generated : QString();
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    QTemporaryDir dir;
    const QString path = databasePath(app.arguments(), dir);
    NavDataProvider nav;
    if (path.isEmpty() || !nav.loadFromDatabase(path)) {
        std::fprintf(stderr, "no database to load: %s\n", qPrintable(path));
        return 1;
    }
    const std::vector<Cell> cells = densestCells(nav);
    // The emptiness test comes first because addAirspaces needs a cell. The second load is what
    // brings the new rows into the provider.
    if (cells.empty() || !addAirspaces(path, cells) || !nav.loadFromDatabase(path)) {
        std::fprintf(stderr, "could not add the airspaces\n");
        return 1;
    }
    QTextStream out(stdout);
    out << "loaded: " << nav.airports().size() << " airports, " << nav.navaids().size() << " navaids, "
        << nav.waypoints().size() << " waypoints, " << nav.airspaces().size() << " airspaces" << Qt::endl;

    MapWidget map;
    map.resize(1400, 900);
    map.setMapStyle(MapWidget::Dark);
    map.setNavData(&nav);
    map.setZoom(zoom);
    std::mt19937 rng(1400);
    std::uniform_real_distribution<double> x(0, 1400), y(0, 900);
    std::vector<double> hitTimes, boxTimes;
    int hits = 0;
    out << "view  centre          airports navaids waypoints airspaces" << Qt::endl;
    for (size_t v = 0; v < cells.size(); ++v) {
        // Half a degree moves from the south-west corner to the cell's middle. The point carries
        // latitude in x and longitude in y.
        map.setCenter(QPointF(cells[v].lat + 0.5, cells[v].lon + 0.5));
        const PaintContext ctx = map.buildPaintContext(true);
        const QRectF& b = ctx.geoBounds;
        // Here the axes are the other way round: x and width are longitude, y and height latitude.
        const double minLat = b.y(), minLon = b.x(), maxLat = b.y() + b.height(), maxLon = b.x() + b.width();
        out << qSetFieldWidth(4) << int(v + 1) << qSetFieldWidth(0) << "  "
            << QStringLiteral("%1,%2").arg(cells[v].lat + 0.5).arg(cells[v].lon + 0.5).leftJustified(14) << " "
            << qSetFieldWidth(8) << nav.airportsInBounds(minLat, minLon, maxLat, maxLon).size()
            << nav.navaidsInBounds(minLat, minLon, maxLat, maxLon).size()
            << nav.waypointsInBounds(minLat, minLon, maxLat, maxLon).size()
            << nav.airspacesInBounds(minLat, minLon, maxLat, maxLon).size() << qSetFieldWidth(0) << Qt::endl;
        // 1000 clicks over 20 views make 50 per view.
        for (int i = 0; i < clickCount / viewCount; ++i) {
            QElapsedTimer t;
            t.start();
            const NavHitResult hit = NavHitTest::hitTest(QPointF(x(rng), y(rng)), ctx, 20);
            hitTimes.push_back(t.nsecsElapsed() / 1e6);
            hits += hit.type != 0;
            // The box queries follow each click on the same view, so both series have equally many
            // samples taken under like conditions.
            t.restart();
            const qsizetype found = nav.airportsInBounds(minLat, minLon, maxLat, maxLon).size()
                                    + nav.navaidsInBounds(minLat, minLon, maxLat, maxLon).size()
                                    + nav.waypointsInBounds(minLat, minLon, maxLat, maxLon).size()
                                    + nav.airspacesInBounds(minLat, minLon, maxLat, maxLon).size();
            boxTimes.push_back(t.nsecsElapsed() / 1e6);
            // A sum of sizes is never negative, so this adds nothing to the hits; it only makes
            // use of the query results.
            hits += found < 0;
        }
    }
    out << clickCount << " clicks at zoom " << zoom << " in 1400x900, " << hits << " hits" << Qt::endl;
    out << "hit test       median " << ms(at(hitTimes, 0.5)) << " ms  p95 " << ms(at(hitTimes, 0.95)) << " ms"
        << Qt::endl;
    out << "box queries    median " << ms(at(boxTimes, 0.5)) << " ms  p95 " << ms(at(boxTimes, 0.95)) << " ms"
        << "   (baseline)" << Qt::endl;
    return 0;
}
