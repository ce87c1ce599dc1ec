#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QPolygonF>
#include <QString>

#include <cstring>

// Rules every sector-file reader shares: reading the file, splitting it into lines, comparing
// points and closing rings.
namespace sectorfile {

// Reads the whole file (read-only, text mode: every carriage return left out) into `content`, at
// most `maxBytes`. A file that cannot be opened, cannot be read or is larger gives false and a
// warning line.
bool readFile(const QString& path, qint64 maxBytes, QByteArray* content);
// The same file and the same verdict, but the carriage returns stay in `content` (text mode would
// copy the whole file once more to take them out); forEachReadLine() gives text mode's lines.
bool readFileForLines(const QString& path, qint64 maxBytes, QByteArray* content);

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
