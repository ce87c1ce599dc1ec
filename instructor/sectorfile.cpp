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
    // A ring that goes out and back ("A, B, A") encloses nothing.
    QPointF seen[2];
    int distinct = 0;
    for (const QPointF& point : std::as_const(ring)) {
        if ((distinct > 0 && samePoint(seen[0], point)) || (distinct > 1 && samePoint(seen[1], point)))
            continue;
        if (distinct == 2) {
            distinct = 3;
            break;
        }
        seen[distinct++] = point;
    }
    if (distinct < 3)
        return false;
    if (!samePoint(ring.constLast(), ring.constFirst()))
        ring.append(ring.constFirst());
    return true;
}

namespace {

constexpr double earthRadiusNm = 3440.065;
constexpr double toRadians = M_PI / 180.0;
constexpr double maxStepDeg = 2.0;

} // namespace

QPointF destination(const QPointF& centre, double bearingDeg, double distanceNm)
{
    const double lat1 = centre.y() * toRadians;
    const double lon1 = centre.x() * toRadians;
    const double angle = distanceNm / earthRadiusNm;
    const double bearing = bearingDeg * toRadians;
    const double lat2
        = std::asin(std::sin(lat1) * std::cos(angle) + std::cos(lat1) * std::sin(angle) * std::cos(bearing));
    const double lon2 = lon1
                        + std::atan2(std::sin(bearing) * std::sin(angle) * std::cos(lat1),
                                     std::cos(angle) - std::sin(lat1) * std::sin(lat2));
    return QPointF(lon2 / toRadians, lat2 / toRadians);
}

double bearingDeg(const QPointF& from, const QPointF& to)
{
    const double lat1 = from.y() * toRadians;
    const double lat2 = to.y() * toRadians;
    const double dLon = (to.x() - from.x()) * toRadians;
    const double theta = std::atan2(std::sin(dLon) * std::cos(lat2),
                                    std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon));
    return std::fmod(theta / toRadians + 360.0, 360.0);
}

double distanceNm(const QPointF& from, const QPointF& to)
{
    const double lat1 = from.y() * toRadians;
    const double lat2 = to.y() * toRadians;
    const double dLat = lat2 - lat1;
    const double dLon = (to.x() - from.x()) * toRadians;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return earthRadiusNm * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

void appendArc(QPolygonF& ring, const QPointF& centre, double fromDeg, double fromNm, double toDeg, double toNm,
               bool clockwise)
{
    double sweep = clockwise ? toDeg - fromDeg : fromDeg - toDeg;
    sweep = std::fmod(std::fmod(sweep, 360.0) + 360.0, 360.0);
    if (!std::isfinite(sweep) || !std::isfinite(fromNm) || !std::isfinite(toNm))
        return;
    const int steps = std::max(1, int(std::ceil(sweep / maxStepDeg)));
    const double direction = clockwise ? 1.0 : -1.0;
    for (int k = 0; k <= steps; ++k) {
        const double t = double(k) / steps;
        ring.append(destination(centre, fromDeg + direction * sweep * t, fromNm + (toNm - fromNm) * t));
    }
}

void appendCircle(QPolygonF& ring, const QPointF& centre, double radiusNm)
{
    if (!std::isfinite(radiusNm) || radiusNm <= 0.0)
        return;
    const int steps = int(std::ceil(360.0 / maxStepDeg));
    for (int k = 0; k < steps; ++k)
        ring.append(destination(centre, 360.0 * k / steps, radiusNm));
}

} // namespace sectorfile
