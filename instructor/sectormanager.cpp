#include "instructor/sectormanager.h"

#include "core/workerpool.h"
#include "airspace/sectorfile.h"

#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

// The ring's bounding box, and whether a point outside that box is certainly outside the polygon
// by Qt's odd-even test, so the box may answer for it; one walk over the ring for both. That test
// skips edges whose ends have nearly (not exactly) equal latitudes and closes a ring whose ends
// are only nearly equal by itself; either could leave an odd count far from the polygon, and such
// sectors are always tested point by point, as are rings with a point that is not a number (their
// box is never asked).
bool boxDecides(const QPolygonF& ring, QRectF* box)
{
    *box = QRectF();
    if (ring.isEmpty())
        return false;
    const QPointF* point = ring.constData();
    const QPointF* const end = point + ring.size();
    double left = point->x();
    double right = left;
    double top = point->y();
    double bottom = top;
    bool finite = std::isfinite(left) && std::isfinite(top);
    bool nearlyLevel = false;
    for (++point; point != end; ++point) {
        const double x = point->x();
        const double y = point->y();
        const double previousY = point[-1].y();
        // Without early exits: rings are mostly finite and never nearly level.
        finite &= std::isfinite(x) & std::isfinite(y);
        nearlyLevel |= (previousY != y) & qFuzzyCompare(previousY, y);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    *box = QRectF(left, top, right - left, bottom - top);
    const QPointF& first = ring.constFirst();
    const QPointF& last = ring.constLast();
    return finite && !nearlyLevel && first.x() == last.x() && first.y() == last.y();
}

// A box keeps its corner and its size, so its right and bottom edges are sums that rounding can
// leave a unit in the last place short of the polygon's own extreme; an edge's crossing can land
// as far beyond its ends. A margin far wider than that, the same on both axes, keeps the box
// from turning away a point the polygon test would count.
QRectF searchBox(const QRectF& box)
{
    const double margin = 1e-9
                          * (1.0 + std::max({std::abs(box.left()), std::abs(box.right()), std::abs(box.top()),
                                             std::abs(box.bottom())}));
    return box.adjusted(-margin, -margin, margin, margin);
}

bool mayContain(const QRectF& box, double x, double y)
{
    return x >= box.left() && x <= box.right() && y >= box.top() && y <= box.bottom();
}

// A sector whose box covers more cells than this is tested for every point instead of being
// listed in each cell.
constexpr qint64 maxCellsPerSector = 64;
constexpr int maxGridSide = 1024;

bool endsWith(const QString& path, const char* ending)
{
    return path.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

} // namespace

SectorManager::SectorManager(QObject* parent)
    : QObject(parent)
{
}

bool SectorManager::load(const QString& path)
{
    return apply(read(path));
}

bool SectorManager::loadOpenAir(const QString& path)
{
    return apply(readOpenAir(path));
}

bool SectorManager::loadGeoJson(const QString& path)
{
    return apply(readGeoJson(path));
}

bool SectorManager::loadSct(const QString& path)
{
    return apply(readSct(path));
}

bool SectorManager::loadEse(const QString& path)
{
    return apply(readEse(path));
}

SectorManager::Batch SectorManager::read(const QString& path)
{
    if (couldBeSct(path))
        return readSct(path);
    if (couldBeEse(path))
        return readEse(path);
    if (endsWith(path, ".json") || endsWith(path, ".geojson"))
        return readGeoJson(path);
    return readOpenAir(path);
}

void SectorManager::loadInBackground(const QString& path)
{
    m_queuedLoads.append(path);
    if (m_queuedLoads.size() == 1)
        startNextLoad();
}

void SectorManager::startNextLoad()
{
    const QString path = m_queuedLoads.constFirst();
    auto* watcher = new QFutureWatcher<Batch>(this);
    connect(watcher, &QFutureWatcher<Batch>::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        Batch batch = watcher->future().takeResult();
        const int count = int(batch.count());
        const bool ok = apply(std::move(batch));
        m_queuedLoads.removeFirst();
        emit loadFinished(path, ok, ok ? count : 0, ok ? QString() : m_lastError);
        if (!m_queuedLoads.isEmpty())
            startNextLoad();
    });
    // The reader touches nothing of this object, so a manager gone before it ends is no harm. It
    // runs on the program's pool: Qt's global one is the raster engine's, whose fills wait for it.
    watcher->setFuture(QtConcurrent::run(workerPool(), [path] { return read(path); }));
}

bool SectorManager::apply(Batch batch)
{
    m_lastLeftOut = batch.leftOut;
    if (batch.error.isEmpty() && batch.count() == 0) {
        batch.error = tr("文件中没有可读取的扇区或空域");
        if (!batch.leftOut.isEmpty())
            batch.error += QLatin1Char('\n') + leftOutSummary(batch.leftOut);
    }
    if (!batch.error.isEmpty()) {
        m_lastError = batch.error;
        qWarning().noquote() << "[SectorManager] Nothing loaded:" << batch.error
                             << (QLatin1Char('"') + batch.path + QLatin1Char('"'));
        return false;
    }
    m_lastError.clear();
    const int count = int(batch.count());
    // Readers hand their keys over in ascending order where they can, so each goes in right
    // after the one before it; a wrong hint costs the search it would have saved. Whatever is
    // worked out per sector (boxes, keys, their order) was done by the reader, off this thread.
    QMap<QString, Stored>::const_iterator next = m_store.constEnd();
    for (auto& [key, sector] : batch.keyed) {
        const auto inserted = m_store.insert(next, key, Stored());
        *inserted = std::move(sector);
        next = std::next(QMap<QString, Stored>::const_iterator(inserted));
    }
    m_indexStale = true;
    finishLoad(count, int(batch.leftOut.size()), batch.kind, batch.path);
    return true;
}

QList<Sector> SectorManager::sectors() const
{
    QList<Sector> result;
    result.reserve(m_store.size());
    for (const Stored& stored : m_store)
        result.append(stored.sector);
    return result;
}

void SectorManager::buildIndex() const
{
    m_index = Index();
    m_indexStale = false;
    Index& index = m_index;
    index.sectors.reserve(size_t(m_store.size()));
    QRectF bounds;
    for (const Stored& stored : m_store) {
        index.sectors.push_back(&stored);
        if (stored.boxDecides)
            bounds = bounds.isNull() ? stored.box : bounds.united(stored.box);
    }
    if (index.sectors.empty())
        return;
    // About one sector per cell on average, within a grid of bounded size.
    const double area = std::max(bounds.width() * bounds.height(), 1e-12);
    double cellSize = std::sqrt(area / double(index.sectors.size()));
    cellSize = std::max({cellSize, bounds.width() / maxGridSide, bounds.height() / maxGridSide, 1e-6});
    index.left = bounds.left();
    index.top = bounds.top();
    index.cellSize = cellSize;
    index.columns = std::max(1, int(std::min<double>(maxGridSide, std::ceil(bounds.width() / cellSize) + 1)));
    index.rows = std::max(1, int(std::min<double>(maxGridSide, std::ceil(bounds.height() / cellSize) + 1)));
    index.cells.resize(size_t(index.columns) * size_t(index.rows));

    const auto cellOf = [&index](double value, double origin, int count) {
        return std::clamp(int(std::floor((value - origin) / index.cellSize)), 0, count - 1);
    };
    for (int i = 0; i < int(index.sectors.size()); ++i) {
        const Stored& stored = *index.sectors[size_t(i)];
        if (!stored.boxDecides) {
            index.wide.push_back(i);
            continue;
        }
        const int column0 = cellOf(stored.box.left(), index.left, index.columns);
        const int column1 = cellOf(stored.box.right(), index.left, index.columns);
        const int row0 = cellOf(stored.box.top(), index.top, index.rows);
        const int row1 = cellOf(stored.box.bottom(), index.top, index.rows);
        if (qint64(column1 - column0 + 1) * (row1 - row0 + 1) > maxCellsPerSector) {
            index.wide.push_back(i);
            continue;
        }
        for (int row = row0; row <= row1; ++row) {
            for (int column = column0; column <= column1; ++column)
                index.cells[size_t(row) * size_t(index.columns) + size_t(column)].push_back(i);
        }
    }
}

template <typename Visit>
void SectorManager::forEachCandidate(geo::LatLon position, Visit&& visit) const
{
    const double lat = position.lat;
    const double lon = position.lon;
    if (m_indexStale)
        buildIndex();
    const Index& index = m_index;
    const std::vector<int>* cell = nullptr;
    // Outside the grid (or not a number) only the sectors on the wide list can hold the point:
    // every other box lies inside the grid's bounds.
    const double column = std::floor((lon - index.left) / index.cellSize);
    const double row = std::floor((lat - index.top) / index.cellSize);
    if (column >= 0 && column < index.columns && row >= 0 && row < index.rows)
        cell = &index.cells[size_t(row) * size_t(index.columns) + size_t(column)];
    static const std::vector<int> none;
    const std::vector<int>& near = cell ? *cell : none;

    auto a = near.begin();
    auto b = index.wide.begin();
    while (a != near.end() || b != index.wide.end()) {
        int next = 0;
        if (b == index.wide.end() || (a != near.end() && *a < *b))
            next = *a++;
        else
            next = *b++;
        const Stored& stored = *index.sectors[size_t(next)];
        if (stored.boxDecides && !mayContain(stored.box, lon, lat))
            continue;
        visit(stored);
    }
}

template <typename Visit>
void SectorManager::forEachContaining(geo::LatLon position, Visit&& visit) const
{
    const QPointF point = sectorfile::ringPoint(position);
    forEachCandidate(position, [&](const Stored& stored) {
        if (stored.sector.polygon.containsPoint(point, Qt::OddEvenFill))
            visit(stored);
    });
}

QList<Sector> SectorManager::sectorsAt(geo::LatLon position) const
{
    QList<Sector> result;
    forEachContaining(position, [&result](const Stored& stored) { result.append(stored.sector); });
    return result;
}

// Only the smallest limit of the sectors holding the point counts, so the sectors that have one
// and may hold the point are tried from the smallest limit up: the first polygon that holds the
// point gives the answer, and most polygons are never tested.
double SectorManager::msaAt(geo::LatLon position) const
{
    std::vector<std::pair<double, const Stored*>>& candidates = m_msaCandidates;
    candidates.clear();
    forEachCandidate(position, [&candidates](const Stored& stored) {
        const double upper = stored.sector.minimumSafeAltitude();
        if (upper > 0.0)
            candidates.emplace_back(upper, &stored);
    });
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const QPointF point = sectorfile::ringPoint(position);
    for (const auto& [upper, stored] : candidates) {
        if (stored->sector.polygon.containsPoint(point, Qt::OddEvenFill))
            return upper;
    }
    return 0.0;
}

void SectorManager::clear()
{
    m_store.clear();
    m_indexStale = true;
    emit sectorsChanged();
}

bool SectorManager::couldBeSct(const QString& path)
{
    return endsWith(path, ".sct");
}

bool SectorManager::couldBeEse(const QString& path)
{
    return endsWith(path, ".ese");
}

SectorManager::Stored SectorManager::stored(Sector sector)
{
    QRectF box;
    const bool decides = boxDecides(sector.polygon, &box);
    return Stored{std::move(sector), searchBox(box), decides};
}

std::vector<std::pair<QString, SectorManager::Stored>> SectorManager::underPrefix(const QString& keyPrefix,
                                                                                std::vector<Stored> sectors)
{
    std::vector<Stored*> ordered;
    ordered.reserve(sectors.size());
    for (Stored& sector : sectors)
        ordered.push_back(&sector);
    // The order of QString's operator<, UTF-16 unit by unit, without its call for every pair.
    std::sort(ordered.begin(), ordered.end(), [](const Stored* a, const Stored* b) {
        const QString& x = a->sector.id;
        const QString& y = b->sector.id;
        return std::lexicographical_compare(x.cbegin(), x.cend(), y.cbegin(), y.cend());
    });
    std::vector<std::pair<QString, Stored>> keyed;
    keyed.reserve(ordered.size());
    for (Stored* sector : ordered)
        keyed.emplace_back(keyPrefix + sector->sector.id, std::move(*sector));
    return keyed;
}

void SectorManager::finishLoad(int count, int leftOut, const char* kind, const QString& path)
{
    emit sectorsChanged();
    const QString quoted = QLatin1Char('"') + path + QLatin1Char('"');
    if (leftOut > 0)
        qDebug().noquote() << "[SectorManager] Loaded" << count << kind << quoted + QLatin1Char(',') << leftOut
                           << "left out";
    else
        qDebug().noquote() << "[SectorManager] Loaded" << count << kind << quoted;
}

QString SectorManager::leftOutSummary(const QList<SectorLeftOut>& leftOut)
{
    if (leftOut.isEmpty())
        return QString();
    constexpr int named = 3;
    QStringList items;
    for (int i = 0; i < std::min<int>(named, int(leftOut.size())); ++i)
        items << QStringLiteral("%1 (%2)").arg(leftOut.at(i).name, leftOut.at(i).reason);
    if (leftOut.size() > named)
        items << QStringLiteral("…");
    return tr("%1 个空域未读取: %2").arg(leftOut.size()).arg(items.join(QStringLiteral("; ")));
}

QString SectorManager::generatedKey(const QString& path, const QString& id)
{
    const QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = info.absoluteFilePath();
    return canonical + QLatin1Char('#') + id;
}
