#include "instructor/sectorfile.h"

#include <QDebug>
#include <QFile>

#include <cmath>

namespace sectorfile {

bool readFile(const QString& path, qint64 maxBytes, QByteArray* content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "[SectorManager] Cannot open:" << path;
        return false;
    }
    // One byte past the bound tells a file that is too large from one that just fits.
    QByteArray bytes;
    bytes.resize(qMin(file.size(), maxBytes) + 1);
    qint64 filled = 0;
    for (;;) {
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            qWarning() << "[SectorManager] Cannot read:" << path << file.errorString();
            return false;
        }
        if (got == 0)
            break;
        filled += got;
        if (filled == bytes.size()) {
            if (filled > maxBytes) {
                qWarning() << "[SectorManager] File too large:" << path;
                return false;
            }
            bytes.resize(qMin(bytes.size() * 2, maxBytes + 1));
        }
    }
    bytes.truncate(filled);
    *content = std::move(bytes);
    return true;
}

bool fuzzyEqual(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= qMin(std::abs(a), std::abs(b));
}

bool samePoint(const QPointF& a, const QPointF& b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y());
}

bool finishRing(QPolygonF& ring)
{
    if (ring.size() < 3)
        return false;
    if (!samePoint(ring.constLast(), ring.constFirst()))
        ring.append(ring.constFirst());
    return true;
}

} // namespace sectorfile
