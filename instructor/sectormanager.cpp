#include "instructor/sectormanager.h"

#include "instructor/sectorfile.h"

#include <QDebug>
#include <QFileInfo>

#include <cmath>

namespace {

// Whether a point outside the box is certainly outside the polygon by Qt's odd-even test, so the
// box may answer for it. That test skips edges whose ends have nearly (not exactly) equal
// latitudes and closes a ring whose ends are only nearly equal by itself; either could leave an
// odd count far from the polygon, and such sectors are always tested point by point.
bool boxDecides(const QPolygonF& ring)
{
    for (const QPointF& p : ring) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    }
    const QPointF& first = ring.constFirst();
    const QPointF& last = ring.constLast();
    if (first.x() != last.x() || first.y() != last.y())
        return false;
    for (qsizetype i = 1; i < ring.size(); ++i) {
        const double y1 = ring.at(i - 1).y();
        const double y2 = ring.at(i).y();
        if (y1 != y2 && qFuzzyCompare(y1, y2))
            return false;
    }
    return true;
}

// Rounding lets an edge's crossing land a few units in the last place beyond its ends; a margin
// far wider than that keeps the box from turning away a point the polygon test would count.
double boxMargin(const QRectF& box)
{
    return 1e-9 * (1.0 + std::abs(box.left()) + std::abs(box.right()));
}

bool mayContain(const QRectF& box, double x, double y)
{
    const double margin = boxMargin(box);
    // The polygon test counts an edge only for top <= y < bottom, so the bottom row is outside.
    return y >= box.top() && y < box.bottom() && x >= box.left() - margin && x <= box.right() + margin;
}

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
    if (couldBeSct(path))
        return loadSct(path);
    if (couldBeEse(path))
        return loadEse(path);
    if (endsWith(path, ".json") || endsWith(path, ".geojson"))
        return loadGeoJson(path);
    return loadOpenAir(path);
}

QList<Sector> SectorManager::sectors() const
{
    QList<Sector> result;
    result.reserve(m_store.size());
    for (const Stored& stored : m_store)
        result.append(stored.sector);
    return result;
}

QList<Sector> SectorManager::sectorsAt(double lat, double lon) const
{
    QList<Sector> result;
    const QPointF point(lon, lat);
    for (const Stored& stored : m_store) {
        if (stored.boxDecides && !mayContain(stored.box, lon, lat))
            continue;
        if (stored.sector.polygon.containsPoint(point, Qt::OddEvenFill))
            result.append(stored.sector);
    }
    return result;
}

double SectorManager::msaAt(double lat, double lon) const
{
    double msa = 0.0;
    for (const Sector& sector : sectorsAt(lat, lon)) {
        if (sector.upper > 0.0 && (msa == 0.0 || sector.upper < msa))
            msa = sector.upper;
    }
    return msa;
}

void SectorManager::clear()
{
    m_store.clear();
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

void SectorManager::store(const QString& key, const Sector& sector)
{
    Stored& stored = m_store[key];
    stored.sector = sector;
    stored.box = sector.polygon.boundingRect();
    stored.boxDecides = boxDecides(sector.polygon);
}

void SectorManager::finishLoad(int count, const char* kind, const QString& path)
{
    emit sectorsChanged();
    qDebug().noquote() << "[SectorManager] Loaded" << count << kind << (QLatin1Char('"') + path + QLatin1Char('"'));
}

QString SectorManager::generatedKey(const QString& path, const QString& id)
{
    const QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = info.absoluteFilePath();
    return canonical + QLatin1Char('#') + id;
}
