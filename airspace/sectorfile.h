#pragma once

#include "core/geo.h"
#include "airspace/sector.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSet>
#include <QString>

#include <cstring>
#include <optional>
#include <utility>

// Rules every sector-file reader shares: reading the file, splitting it into lines, comparing
// points and closing rings.
namespace sectorfile {

// Reads the whole file (read-only, text mode: every carriage return left out) into `content`, at
// most `maxBytes`. A file that cannot be opened, cannot be read or is larger gives false, a
// warning line and, when `reason` is given, the reason for the user.
bool readFile(const QString& path, qint64 maxBytes, QByteArray* content, QString* reason = nullptr);
// The same file and the same verdict, but the carriage returns stay in `content` (text mode would
// copy the whole file once more to take them out); forEachReadLine() gives text mode's lines.
bool readFileForLines(const QString& path, qint64 maxBytes, QByteArray* content, QString* reason = nullptr);

// Why a text file read whole holds nothing a reader could take: empty (blanks only), or not
// text at all (a NUL byte, as every image and archive has). Empty when neither applies.
QString emptyOrBinary(const QByteArray& content);

// Whether the path names a regular file (or a link to one). Anything else (a FIFO, a device, a
// link to /dev/zero) could block the read or never end, so the readers refuse it unopened.
bool isRegularFile(const QString& path);

// Whether the bytes are well-formed UTF-8 (ASCII included).
bool isUtf8(QByteArrayView bytes);
// Windows-1252, the code page of older sector files: Latin-1 but for 0x80 to 0x9F (the euro
// sign, typographic quotes and dashes, ...).
QString windows1252(QByteArrayView bytes);
// The decoding for the lines of a file: UTF-8 when the whole file is, else Windows-1252.
using Decode = QString (*)(QByteArrayView);
Decode decoderFor(QByteArrayView content);

using LeftOut = SectorLeftOut;

// Larger files are refused like unopenable ones: a load never reads without bound.
constexpr qint64 MaxFileBytes = 256 * 1024 * 1024;

// Bounds on what one file may store: a ring of more points, or a file of more points in all, is
// no airspace any chart draws, and would take memory without bound.
constexpr qsizetype MaxRingPoints = 100000;
constexpr qint64 MaxFilePoints = 5000000;
// A circle or arc wider than a quarter of the way round the Earth closes in again on the far side.
constexpr double MaxRadiusNm = 5400.0;

// Whether a latitude and longitude in degrees lie on the Earth (|lat| <= 90, |lon| <= 180); for a
// ring, every point of it. Only for points a file gives: an arc drawn round a centre near the
// date line rightly goes past 180.
bool onEarth(const QPointF& point);
bool onEarth(const QPolygonF& ring);

// Admits the rings of one file: each of at most MaxRingPoints points, and all of them together at
// most MaxFilePoints. A ring refused is logged with its airspace's name; the first ring that
// would go over the file's bound is named, and it and every later one are left out. Every airspace
// left out, here or by the reader through leaveOut(), is kept in leftOut() for the user.
class PointBudget
{
public:
    explicit PointBudget(const QString& path)
        : m_path(path)
    {
    }

    bool admit(const QPolygonF& ring, const QString& name);
    // The file's bound was reached: nothing more of the file is stored.
    bool exhausted() const { return m_exhausted; }
    // A ring left out for points out of range, minutes or seconds past 60, or a radius too large,
    // found while it was drawn.
    void refuseOutOfRange(const QString& name);
    // A ring left out for more points than MaxRingPoints, found while it was drawn.
    void refuseTooLong(const QString& name);
    // Any other reason: a warning naming the airspace and the reason, and an entry in leftOut().
    void leaveOut(const QString& name, const QString& reason);
    QList<LeftOut> takeLeftOut() { return std::move(m_leftOut); }

private:
    QString m_path;
    qint64 m_used = 0;
    bool m_exhausted = false;
    QList<LeftOut> m_leftOut;
};

// Hands out each id once per file: the second sector under an id gets "<id>#2", the third "#3"
// (passing over any such id the file itself gives first).
class UniqueIds
{
public:
    QString take(const QString& id);

private:
    QHash<QString, int> m_uses;
    QSet<QString> m_given;
};

// A limit as sector files write it: "FL95", "FL 95", "2500ft AMSL", "12,000ft", "-500ft",
// "1050M AMSL", "300F SFC", "3ft AGL", "2500ft GND", "3500ALT", "5000ft STD", a bare "4500", "SFC",
// "GND", "UNL". Metres become feet, flight levels hundreds of feet. A number is read only when a
// unit, a reference word or the end follows it. A number followed by a word of the ground (AGL,
// ASFC, SFC, GND) is a height above it; those words alone are the ground itself; UNL has no
// number. Nothing when the text is anything else ("12.5 km", "1e999ft", "FL65 1000ft ASFC"): the
// limit is then unknown, never a number taken from part of the text.
struct Limit
{
    double feet = 0.0;
    Sector::LimitReference reference = Sector::LimitReference::MeanSeaLevel;
};
std::optional<Limit> readLimit(QByteArrayView text);

// Calls `handle(line)` for every line trimmed of ASCII white space at both ends (the CR of CR LF
// files included), skipping empty ones. The line is still UTF-8 bytes.
template <typename Handler>
void forEachLine(const QByteArray& content, Handler&& handle)
{
    const char* at = content.constData();
    const char* const end = at + content.size();
    while (at < end) {
        const void* found = std::memchr(at, '\n', size_t(end - at));
        const char* lineEnd = found ? static_cast<const char*>(found) : end;
        QByteArrayView line = QByteArrayView(at, lineEnd - at).trimmed();
        if (!line.isEmpty())
            handle(line);
        at = lineEnd + 1;
    }
}

// forEachLine() for content from readFileForLines(): the lines text mode would have given, a
// carriage return inside a line left out (those at its ends go with the trim).
template <typename Handler>
void forEachReadLine(const QByteArray& content, Handler&& handle)
{
    QByteArray joined;
    forEachLine(content, [&](QByteArrayView line) {
        if (std::memchr(line.data(), '\r', size_t(line.size()))) {
            joined = line.toByteArray();
            joined.removeIf([](char c) { return c == '\r'; });
            line = joined;
        }
        handle(line);
    });
}

// A ring point (x = longitude, y = latitude, as Sector::polygon holds them) and the position it
// stands for: the one place where the two orders meet.
inline QPointF ringPoint(geo::LatLon position)
{
    return QPointF(position.lon, position.lat);
}
inline geo::LatLon position(const QPointF& ringPoint)
{
    return geo::LatLon(geo::Latitude(ringPoint.y()), geo::Longitude(ringPoint.x()));
}

inline QString text(QByteArrayView line)
{
    return QString::fromUtf8(line);
}

// Equal when either value is exactly 0 and they differ by at most 1e-12, or otherwise when their
// difference is at most 1e-12 of the smaller magnitude.
bool fuzzyEqual(double a, double b);
bool samePoint(const QPointF& a, const QPointF& b);

// Drops a ring of fewer than three distinct points (false); otherwise closes it when its last
// point differs from its first.
bool finishRing(QPolygonF& ring);

// Arcs and circles as polygon points, on a sphere, in nautical miles and degrees true; points are
// x = longitude, y = latitude. No step along an arc spans more than 2 degrees of its centre.
QPointF destination(const QPointF& centre, double bearingDeg, double distanceNm);
double bearingDeg(const QPointF& from, const QPointF& to);
double distanceNm(const QPointF& from, const QPointF& to);
// Appends the arc from bearing `from` to bearing `to` (clockwise or not), its radius going
// evenly from `fromNm` to `toNm`; both ends included.
void appendArc(QPolygonF& ring, const QPointF& centre, double fromDeg, double fromNm, double toDeg, double toNm,
               bool clockwise);
void appendCircle(QPolygonF& ring, const QPointF& centre, double radiusNm);

// Degrees, minutes and seconds to signed degrees.
inline double dms(double degrees, double minutes, double seconds, bool negative)
{
    const double value = degrees + minutes / 60.0 + seconds / 3600.0;
    return negative ? -value : value;
}

} // namespace sectorfile
