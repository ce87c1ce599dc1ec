#include "instructor/euroscopescan.h"

#include "airspace/sectorfile.h"

namespace euroscope {

namespace {

// Every run is the longest possible: no shorter one could be followed by what the expression
// wants next, so no backtracking is needed.
class CoordinateScanner
{
public:
    CoordinateScanner(const char* at, const char* end)
        : m_at(at)
        , m_end(end)
    {
    }

    const char* at() const { return m_at; }

    static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // One or more characters that are not white space.
    bool word()
    {
        const char* start = m_at;
        while (m_at < m_end && !isBlank(*m_at))
            ++m_at;
        return m_at > start;
    }

    bool blanks()
    {
        const char* start = m_at;
        while (m_at < m_end && isBlank(*m_at))
            ++m_at;
        return m_at > start;
    }

    bool character(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // Latitude, separator, longitude; x = longitude, y = latitude.
    bool point(bool (CoordinateScanner::*separator)(), QPointF* out)
    {
        double lat = 0.0;
        double lon = 0.0;
        if (!value('N', 'S', &lat) || !(this->*separator)() || !value('E', 'W', &lon))
            return false;
        *out = sectorfile::ringPoint(geo::LatLon(geo::Latitude(lat), geo::Longitude(lon)));
        return true;
    }

    // The colon between the halves of an ESE point, with any blanks beside it: published files
    // write "N035.52.18.000 :E139.26.08.000" too.
    bool colon()
    {
        blanks();
        if (!character(':'))
            return false;
        blanks();
        return true;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool run(bool withPoints)
    {
        const char* start = m_at;
        while (m_at < m_end && (isDigit(*m_at) || (withPoints && *m_at == '.')))
            ++m_at;
        return m_at > start;
    }

    // Digits with at most one inner point and at most 15 digits convert exactly as an integer
    // divided by a power of ten; anything else goes to the library's conversion (0 when it is
    // not a number, as "1.2.3").
    static double number(const char* start, const char* end)
    {
        static constexpr double powers[]
            = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        qint64 mantissa = 0;
        int digits = 0;
        int decimals = -1;
        for (const char* c = start; c < end; ++c) {
            if (*c == '.') {
                if (decimals >= 0 || c == start || c + 1 == end)
                    return QByteArrayView(start, end - start).toDouble();
                decimals = 0;
                continue;
            }
            if (++digits > 15)
                return QByteArrayView(start, end - start).toDouble();
            mantissa = mantissa * 10 + (*c - '0');
            if (decimals >= 0)
                ++decimals;
        }
        return decimals > 0 ? double(mantissa) / powers[decimals] : double(mantissa);
    }

    bool value(char positive, char negative, double* out)
    {
        if (m_at == m_end || (*m_at != positive && *m_at != negative))
            return false;
        const bool negated = *m_at++ == negative;
        const char* degrees = m_at;
        if (!run(false))
            return false;
        const char* degreesEnd = m_at;
        if (!character('.'))
            return false;
        const char* minutes = m_at;
        if (!run(false))
            return false;
        const char* minutesEnd = m_at;
        if (!character('.'))
            return false;
        const char* seconds = m_at;
        if (!run(true))
            return false;
        *out = sectorfile::dms(number(degrees, degreesEnd), number(minutes, minutesEnd), number(seconds, m_at),
                               negated);
        return true;
    }

    const char* m_at;
    const char* m_end;
};

} // namespace

bool scanSegment(QByteArrayView line, QByteArrayView* name, QPointF* start, QPointF* end)
{
    // The name is every word before the first place where two points follow, so names with
    // blanks ("Scottish AC East") are kept whole.
    const char* const lineEnd = line.data() + line.size();
    CoordinateScanner words(line.data(), lineEnd);
    while (words.word()) {
        const char* nameEnd = words.at();
        if (!words.blanks())
            return false;
        CoordinateScanner scan(words.at(), lineEnd);
        if (scan.point(&CoordinateScanner::blanks, start) && scan.blanks()
            && scan.point(&CoordinateScanner::blanks, end)) {
            *name = QByteArrayView(line.data(), nameEnd - line.data());
            return true;
        }
    }
    return false;
}

namespace {

// The first place in the text where a point with the given separator between its halves matches.
bool findWith(QByteArrayView text, bool (CoordinateScanner::*separator)(), QPointF* out)
{
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at < end; ++at) {
        if (*at != 'N' && *at != 'S')
            continue;
        CoordinateScanner scan(at, end);
        if (scan.point(separator, out))
            return true;
    }
    return false;
}

} // namespace

bool findCoordinate(QByteArrayView text, QPointF* out)
{
    return findWith(text, &CoordinateScanner::colon, out);
}

bool findPoint(QByteArrayView text, QPointF* out)
{
    return findWith(text, &CoordinateScanner::blanks, out);
}

} // namespace euroscope
