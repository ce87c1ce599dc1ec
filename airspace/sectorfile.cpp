#include "airspace/sectorfile.h"

#include "core/geo.h"
#include "core/units.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>
#include <cmath>

namespace sectorfile {

namespace {

enum class Read { Done, NotRegular, CannotOpen, CannotRead, TooLarge };

Read readBounded(QFile& file, QIODevice::OpenMode mode, qint64 maxBytes, QByteArray* content)
{
    if (!isRegularFile(file.fileName()))
        return Read::NotRegular;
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
    case Read::NotRegular:
        qWarning() << "[SectorManager] Not a regular file:" << path;
        why = QCoreApplication::translate("SectorManager", "不是普通文件");
        break;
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

bool isRegularFile(const QString& path)
{
    // A path that does not exist is left to the open, which says so.
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

bool isUtf8(QByteArrayView bytes)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int follow = 0;
        char32_t least = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            follow = 1;
            least = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            follow = 2;
            least = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            follow = 3;
            least = 0x10000;
        } else {
            return false;
        }
        if (end - at <= follow)
            return false;
        char32_t value = lead & (0x3f >> follow);
        for (int i = 1; i <= follow; ++i) {
            if ((at[i] & 0xc0) != 0x80)
                return false;
            value = (value << 6) | (at[i] & 0x3f);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        if (value < least || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff)
            return false;
        at += follow + 1;
    }
    return true;
}

QString windows1252(QByteArrayView bytes)
{
    // 0x80 to 0x9F; the five bytes Windows-1252 leaves undefined keep their Latin-1 control codes.
    static constexpr char16_t high[32] = {
        0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *to++ = QChar(byte >= 0x80 && byte < 0xa0 ? high[byte - 0x80] : char16_t(byte));
    }
    return out;
}

Decode decoderFor(QByteArrayView content)
{
    return isUtf8(content) ? &text : &windows1252;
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
    const auto fileFull = [] {
        return QCoreApplication::translate("SectorManager", "文件超过 %1 个点").arg(MaxFilePoints);
    };
    if (m_exhausted) {
        m_leftOut.append({name, fileFull()});
        return false;
    }
    if (ring.size() > MaxRingPoints) {
        refuseTooLong(name);
        return false;
    }
    if (m_used + ring.size() > MaxFilePoints) {
        m_exhausted = true;
        qWarning().noquote() << "[SectorManager] More than" << MaxFilePoints << "points in the file, airspaces from"
                             << (QLatin1Char('"') + name + QLatin1Char('"')) << "on are left out:" << m_path;
        m_leftOut.append({name, fileFull()});
        return false;
    }
    m_used += ring.size();
    return true;
}

void PointBudget::refuseOutOfRange(const QString& name)
{
    qWarning().noquote() << "[SectorManager] Coordinates or radius out of range, airspace left out:"
                         << (QLatin1Char('"') + name + QLatin1Char('"')) << m_path;
    m_leftOut.append({name, QCoreApplication::translate("SectorManager", "坐标或半径超出范围")});
}

void PointBudget::refuseTooLong(const QString& name)
{
    qWarning().noquote() << "[SectorManager] More than" << MaxRingPoints << "points, airspace left out:"
                         << (QLatin1Char('"') + name + QLatin1Char('"')) << m_path;
    m_leftOut.append({name, QCoreApplication::translate("SectorManager", "超过 %1 个点").arg(MaxRingPoints)});
}

void PointBudget::leaveOut(const QString& name, const QString& reason)
{
    qWarning().noquote() << "[SectorManager] Airspace left out:" << (QLatin1Char('"') + name + QLatin1Char('"'))
                         << "(" + reason + ")" << m_path;
    m_leftOut.append({name, reason});
}

QString UniqueIds::take(const QString& id)
{
    QString unique;
    do {
        const int n = ++m_uses[id];
        unique = n == 1 ? id : id + QLatin1Char('#') + QString::number(n);
    } while (m_given.contains(unique));
    m_given.insert(unique);
    return unique;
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

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

enum class Word { None, Feet, Metres, SeaLevel, Ground, Surface, Unlimited, Other };

// The word at `at` (letters only), classified; `at` moves past it and the blanks after it.
Word nextWord(QByteArrayView text, qsizetype& at)
{
    const qsizetype start = at;
    while (at < text.size() && isLetter(text[at]))
        ++at;
    const QByteArrayView word = text.sliced(start, at - start);
    while (at < text.size() && isBlank(text[at]))
        ++at;
    if (word.isEmpty())
        return Word::None;
    const auto is = [&word](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&word](const char* name) { return word == name; });
    };
    if (is({"FT", "F", "FEET", "FOOT"}))
        return Word::Feet;
    if (is({"M", "MTR", "METER", "METERS", "METRE", "METRES"}))
        return Word::Metres;
    // "STD": an altitude on the standard setting, a flight level in all but name.
    if (is({"AMSL", "MSL", "ALT", "STD"}))
        return Word::SeaLevel;
    if (is({"AGL", "ASFC", "AGND"}))
        return Word::Ground;
    if (is({"SFC", "GND"}))
        return Word::Surface;
    if (is({"UNL", "UNLIM", "UNLTD", "UNLIMITED"}))
        return Word::Unlimited;
    return Word::Other;
}

// A number from `at` on: an optional sign, digits with optional thousands separators ("12,000",
// each group of exactly three digits) and an optional fraction. `at` moves past it and the
// blanks after it. Nothing when there are no digits, a group is not three digits, or the value
// is not finite.
std::optional<double> nextNumber(QByteArrayView text, qsizetype& at, bool signAllowed)
{
    QByteArray digits;
    if (signAllowed && at < text.size() && (text[at] == '-' || text[at] == '+'))
        digits += text[at++];
    const qsizetype first = at;
    while (at < text.size() && isDigitChar(text[at]))
        digits += text[at++];
    if (at == first)
        return std::nullopt;
    while (at + 1 < text.size() && text[at] == ',' && isDigitChar(text[at + 1])) {
        const qsizetype group = ++at;
        while (at < text.size() && isDigitChar(text[at]))
            digits += text[at++];
        if (at - group != 3)
            return std::nullopt;
    }
    if (at + 1 < text.size() && text[at] == '.' && isDigitChar(text[at + 1])) {
        digits += text[at++];
        while (at < text.size() && isDigitChar(text[at]))
            digits += text[at++];
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return value;
}

} // namespace

std::optional<Limit> readLimit(QByteArrayView text)
{
    const QByteArray upper = text.trimmed().toByteArray().toUpper();
    const QByteArrayView all(upper);
    qsizetype at = 0;
    // A flight level: "FL", blanks allowed, the number, and nothing after it.
    if (all.startsWith("FL")) {
        at = 2;
        while (at < all.size() && isBlank(all[at]))
            ++at;
        const std::optional<double> level = nextNumber(all, at, false);
        if (!level || at != all.size())
            return std::nullopt;
        return Limit{*level * 100.0, Sector::LimitReference::MeanSeaLevel};
    }
    const std::optional<double> value = nextNumber(all, at, true);
    if (!value) {
        // Words alone: the ground or no limit, one word and nothing else.
        if (at != 0)
            return std::nullopt;
        const Word word = nextWord(all, at);
        if (at != all.size())
            return std::nullopt;
        if (word == Word::Surface)
            return Limit{0.0, Sector::LimitReference::Surface};
        if (word == Word::Unlimited)
            return Limit{0.0, Sector::LimitReference::Unlimited};
        return std::nullopt;
    }
    // After the number: the end, or a unit, a reference or a unit and a reference, and the end.
    bool metres = false;
    Sector::LimitReference reference = Sector::LimitReference::MeanSeaLevel;
    Word word = nextWord(all, at);
    if (word == Word::Feet || word == Word::Metres) {
        metres = word == Word::Metres;
        word = nextWord(all, at);
    }
    if (word == Word::Ground || word == Word::Surface)
        reference = Sector::LimitReference::AboveGround;
    else if (word != Word::SeaLevel && word != Word::None)
        return std::nullopt;
    if (at != all.size())
        return std::nullopt;
    return Limit{metres ? *value * units::FeetPerMetre : *value, reference};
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
    return ringPoint(geo::destination(position(centre), bearingDeg, distanceNm));
}

double bearingDeg(const QPointF& from, const QPointF& to)
{
    return geo::bearingDeg(position(from), position(to));
}

double distanceNm(const QPointF& from, const QPointF& to)
{
    return geo::distanceNm(position(from), position(to));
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

// Below this magnitude the odd power series of asin and atan, cut after the eleventh power, are
// exact to the last bit of a double (the first term left out is under 1e-18), and cost a few
// multiplications instead of a library call. The points of arcs and circles up to a few hundred
// miles across, all that national files draw, fall below it.
constexpr double seriesBound = 0.05;

double asinSeries(double x)
{
    const double x2 = x * x;
    return x
           * (1.0
              + x2 * (1.0 / 6 + x2 * (3.0 / 40 + x2 * (5.0 / 112 + x2 * (35.0 / 1152 + x2 * (63.0 / 2816))))));
}

double atanSeries(double t)
{
    const double t2 = t * t;
    return t * (1.0 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 * (1.0 / 9 - t2 * (1.0 / 11))))));
}

// destination() from one centre for many points, the centre's own sines and cosines worked out
// once. The point's latitude comes out of its sine directly, so the sine is not taken again.
class Destinations
{
public:
    explicit Destinations(const QPointF& centre)
        : m_lat(centre.y() * toRadians)
        , m_lon(centre.x() * toRadians)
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
        // The latitude from the centre's: the sine of the difference is small near the centre,
        // where the series takes it. The difference is never more than the distance, so the
        // principal value is the right one.
        const double cosLat2 = std::sqrt(std::max(0.0, 1.0 - sinLat2 * sinLat2));
        const double sinDifference = sinLat2 * m_cosLat - cosLat2 * m_sinLat;
        *lat = std::abs(sinDifference) < seriesBound ? m_lat + asinSeries(sinDifference) : std::asin(sinLat2);
        // Short of the pole the second term is positive and the plain arc tangent, cheaper than
        // atan2, gives the same angle.
        const double east = sinBearing * sinAngle * m_cosLat;
        const double north = cosAngle - m_sinLat * sinLat2;
        if (north > 0.0) {
            const double tangent = east / north;
            *dLon = std::abs(tangent) < seriesBound ? atanSeries(tangent) : std::atan(tangent);
        } else {
            *dLon = std::atan2(east, north);
        }
    }

    QPointF point(double lat, double dLon) const { return QPointF((m_lon + dLon) / toRadians, lat / toRadians); }

private:
    double m_lat;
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
