#include "instructor/sectorfile.h"

#include "core/geo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace sectorfile {

namespace {

enum class Read { Done, CannotOpen, CannotRead, TooLarge };

Read readBounded(QFile& file, QIODevice::OpenMode mode, qint64 maxBytes, QByteArray* content)
{
    if (!file.open(QIODevice::ReadOnly | mode))
        return Read::CannotOpen;
    // One byte past the bound tells a file that is too large from one that just fits.
    QByteArray bytes;
    bytes.resize(qMin(file.size(), maxBytes) + 1);
    qint64 filled = 0;
    for (;;) {
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0)
            return Read::CannotRead;
        if (got == 0)
            break;
        filled += got;
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return Read::TooLarge;
            bytes.resize(qMin(bytes.size() * 2, maxBytes + 1));
        }
    }
    bytes.truncate(filled);
    *content = std::move(bytes);
    return Read::Done;
}

} // namespace

bool readFile(const QString& path, qint64 maxBytes, QByteArray* content, QString* reason)
{
    QFile file(path);
    QString why;
    switch (readBounded(file, QIODevice::Text, maxBytes, content)) {
    case Read::Done: return true;
    case Read::CannotOpen:
        qWarning() << "[SectorManager] Cannot open:" << path;
        why = QCoreApplication::translate("SectorManager", "无法打开文件");
        break;
    case Read::CannotRead:
        qWarning() << "[SectorManager] Cannot read:" << path << file.errorString();
        why = QCoreApplication::translate("SectorManager", "无法读取文件");
        break;
    case Read::TooLarge:
        qWarning() << "[SectorManager] File too large:" << path;
        why = QCoreApplication::translate("SectorManager", "文件过大");
        break;
    }
    if (reason)
        *reason = why;
    return false;
}

bool readFileForLines(const QString& path, qint64 maxBytes, QByteArray* content, QString* reason)
{
    {
        QFile file(path);
        if (readBounded(file, QIODevice::NotOpen, maxBytes, content) == Read::Done)
            return true;
    }
    // Text mode counts the bound without the carriage returns, and the warnings are its own.
    return readFile(path, maxBytes, content, reason);
}

QString emptyOrBinary(const QByteArray& content)
{
    if (std::memchr(content.constData(), '\0', size_t(content.size())))
        return QCoreApplication::translate("SectorManager", "不是文本文件");
    if (QByteArrayView(content).trimmed().isEmpty())
        return QCoreApplication::translate("SectorManager", "文件为空");
    return QString();
}

bool onEarth(const QPointF& point)
{
    return std::abs(point.y()) <= 90.0 && std::abs(point.x()) <= 180.0;
}

bool onEarth(const QPolygonF& ring)
{
    return std::all_of(ring.cbegin(), ring.cend(), [](const QPointF& point) { return onEarth(point); });
}

bool PointBudget::admit(const QPolygonF& ring, const QString& name)
{
    if (m_exhausted)
        return false;
    if (ring.size() > MaxRingPoints) {
        refuseTooLong(name);
        return false;
    }
    if (m_used + ring.size() > MaxFilePoints) {
        m_exhausted = true;
        qWarning().noquote() << "[SectorManager] More than" << MaxFilePoints << "points in the file, airspaces from"
                             << (QLatin1Char('"') + name + QLatin1Char('"')) << "on are left out:" << m_path;
        return false;
    }
    m_used += ring.size();
    return true;
}

void PointBudget::refuseOutOfRange(const QString& name) const
{
    qWarning().noquote() << "[SectorManager] Coordinates or radius out of range, airspace left out:"
                         << (QLatin1Char('"') + name + QLatin1Char('"')) << m_path;
}

void PointBudget::refuseTooLong(const QString& name) const
{
    qWarning().noquote() << "[SectorManager] More than" << MaxRingPoints << "points, airspace left out:"
                         << (QLatin1Char('"') + name + QLatin1Char('"')) << m_path;
}

namespace {

bool isLetter(char c)
{
    const char lower = char(c | 0x20);
    return lower >= 'a' && lower <= 'z';
}

bool isDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<Limit> readLimit(QByteArrayView text)
{
    const QByteArray upper = text.trimmed().toByteArray().toUpper();
    // The words of the text, numbers left out: "1050M AMSL" has "M" and "AMSL".
    bool metres = false;
    bool ground = false;
    bool unlimited = false;
    for (qsizetype at = 0; at < upper.size();) {
        if (!isLetter(upper[at])) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < upper.size() && isLetter(upper[at]))
            ++at;
        const QByteArrayView word = QByteArrayView(upper).sliced(start, at - start);
        if (word == "M" || word == "MTR" || word == "METERS" || word == "METRES")
            metres = true;
        else if (word == "AGL" || word == "ASFC" || word == "AGND" || word == "SFC" || word == "GND")
            ground = true;
        else if (word.startsWith("UNL"))
            unlimited = true;
    }
    qsizetype at = 0;
    const bool flightLevel = upper.startsWith("FL");
    if (flightLevel)
        at = 2;
    while (at < upper.size() && !isDigitChar(upper[at]))
        ++at;
    if (at == upper.size()) {
        if (unlimited)
            return Limit{0.0, Sector::LimitReference::Unlimited};
        if (ground)
            return Limit{0.0, Sector::LimitReference::Surface};
        return std::nullopt;
    }
    qsizetype end = at;
    while (end < upper.size() && isDigitChar(upper[end]))
        ++end;
    if (end + 1 < upper.size() && upper[end] == '.' && isDigitChar(upper[end + 1])) {
        ++end;
        while (end < upper.size() && isDigitChar(upper[end]))
            ++end;
    }
    const double value = QByteArrayView(upper).sliced(at, end - at).toDouble();
    if (flightLevel)
        return Limit{value * 100.0, Sector::LimitReference::MeanSeaLevel};
    constexpr double feetPerMetre = 1.0 / 0.3048;
    return Limit{metres ? value * feetPerMetre : value,
                 ground ? Sector::LimitReference::AboveGround : Sector::LimitReference::MeanSeaLevel};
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

constexpr double earthRadiusNm = geo::EarthRadiusNm;
constexpr double toRadians = M_PI / 180.0;
constexpr double maxStepDeg = 2.0;

} // namespace

QPointF destination(const QPointF& centre, double bearingDeg, double distanceNm)
{
    const geo::LatLon point = geo::destination(centre.y(), centre.x(), bearingDeg, distanceNm);
    return QPointF(point.lon, point.lat);
}

double bearingDeg(const QPointF& from, const QPointF& to)
{
    return geo::bearingDeg(from.y(), from.x(), to.y(), to.x());
}

double distanceNm(const QPointF& from, const QPointF& to)
{
    return geo::distanceNm(from.y(), from.x(), to.y(), to.x());
}

namespace {

// A sine and cosine carried along a series of evenly spaced angles by rotation: one sine and
// cosine for the whole series instead of one per angle. Each turn is pulled back onto the unit
// circle so rounding does not build up along a long arc.
class Rotation
{
public:
    Rotation(double startRad, double stepRad)
        : m_cos(std::cos(startRad))
        , m_sin(std::sin(startRad))
        , m_stepCos(std::cos(stepRad))
        , m_stepSin(std::sin(stepRad))
    {
    }

    double cos() const { return m_cos; }
    double sin() const { return m_sin; }
    // Whether the angle is a whole number of half turns, as far as rounding tells.
    bool nearHalfTurn() const { return std::abs(m_sin) < 1e-9; }

    void turn()
    {
        const double c = m_cos * m_stepCos - m_sin * m_stepSin;
        const double s = m_sin * m_stepCos + m_cos * m_stepSin;
        const double scale = 1.5 - 0.5 * (c * c + s * s); // 1 / |(c, s)| to second order
        m_cos = c * scale;
        m_sin = s * scale;
    }

private:
    double m_cos;
    double m_sin;
    double m_stepCos;
    double m_stepSin;
};

// destination() from one centre for many points, the centre's own sines and cosines worked out
// once. The point's latitude comes out of its sine directly, so the sine is not taken again.
class Destinations
{
public:
    explicit Destinations(const QPointF& centre)
        : m_lon(centre.x() * toRadians)
        , m_sinLat(std::sin(centre.y() * toRadians))
        , m_cosLat(std::cos(centre.y() * toRadians))
    {
    }

    // The latitude (radians) and the longitude east of the centre (radians) of the point at the
    // bearing and angular distance given by their cosines and sines. Due north or south the
    // bearing's sine is nearly 0 and its sign alone decides on which side of the date line a
    // point beyond the pole lands, so there it is taken from the bearing in degrees as
    // destination() takes it.
    void offset(const Rotation& bearing, double bearingDeg, double cosAngle, double sinAngle, double* lat,
                double* dLon) const
    {
        double cosBearing = bearing.cos();
        double sinBearing = bearing.sin();
        if (bearing.nearHalfTurn()) {
            cosBearing = std::cos(bearingDeg * toRadians);
            sinBearing = std::sin(bearingDeg * toRadians);
        }
        const double sinLat2 = m_sinLat * cosAngle + m_cosLat * sinAngle * cosBearing;
        *lat = std::asin(sinLat2);
        // Short of the pole the second term is positive and the plain arc tangent, cheaper than
        // atan2, gives the same angle.
        const double east = sinBearing * sinAngle * m_cosLat;
        const double north = cosAngle - m_sinLat * sinLat2;
        *dLon = north > 0.0 ? std::atan(east / north) : std::atan2(east, north);
    }

    QPointF point(double lat, double dLon) const { return QPointF((m_lon + dLon) / toRadians, lat / toRadians); }

private:
    double m_lon;
    double m_sinLat;
    double m_cosLat;
};

} // namespace

void appendArc(QPolygonF& ring, const QPointF& centre, double fromDeg, double fromNm, double toDeg, double toNm,
               bool clockwise)
{
    double sweep = clockwise ? toDeg - fromDeg : fromDeg - toDeg;
    sweep = std::fmod(std::fmod(sweep, 360.0) + 360.0, 360.0);
    if (!std::isfinite(sweep) || !std::isfinite(fromNm) || !std::isfinite(toNm))
        return;
    const int steps = std::max(1, int(std::ceil(sweep / maxStepDeg)));
    const double direction = clockwise ? 1.0 : -1.0;
    const Destinations destinations(centre);
    Rotation bearing(fromDeg * toRadians, direction * sweep / steps * toRadians);
    Rotation angle(fromNm / earthRadiusNm, (toNm - fromNm) / steps / earthRadiusNm);
    const qsizetype first = ring.size();
    ring.resize(first + steps + 1);
    QPointF* out = ring.data() + first;
    for (int k = 0; k <= steps; ++k) {
        double lat = 0.0;
        double dLon = 0.0;
        const double t = double(k) / steps;
        destinations.offset(bearing, fromDeg + direction * sweep * t, angle.cos(), angle.sin(), &lat, &dLon);
        out[k] = destinations.point(lat, dLon);
        bearing.turn();
        if (toNm != fromNm)
            angle.turn();
    }
}

void appendCircle(QPolygonF& ring, const QPointF& centre, double radiusNm)
{
    if (!std::isfinite(radiusNm) || radiusNm <= 0.0)
        return;
    // From north clockwise round. A point west of the centre mirrors the one as far east of it
    // (same latitude, the longitude offset turned round), so only the eastern half is worked out.
    constexpr int steps = int(360.0 / maxStepDeg);
    static_assert(steps % 2 == 0 && steps * maxStepDeg == 360.0);
    const Destinations destinations(centre);
    const double angle = radiusNm / earthRadiusNm;
    const double cosAngle = std::cos(angle);
    const double sinAngle = std::sin(angle);
    Rotation bearing(0.0, 2.0 * M_PI / steps);
    // Grown by resize() alone, which keeps room ahead: reserving the exact size here would copy
    // the whole ring again for every circle of an airspace drawn from thousands of them.
    const qsizetype first = ring.size();
    ring.resize(first + steps);
    QPointF* out = ring.data() + first;
    for (int k = 0; k <= steps / 2; ++k) {
        double lat = 0.0;
        double dLon = 0.0;
        destinations.offset(bearing, 360.0 * k / steps, cosAngle, sinAngle, &lat, &dLon);
        out[k] = destinations.point(lat, dLon);
        if (k > 0 && k < steps / 2)
            out[steps - k] = destinations.point(lat, -dLon);
        bearing.turn();
    }
}

} // namespace sectorfile
