#include "airspace/openairreader.h"

#include "airspace/sectorfile.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

// OpenAir airspace text: class, name, frequency, limits, and the boundary as real files draw it:
// points ("DP"), arcs ("DA" by radius and angles, "DB" between two points) and circles ("DC")
// around the centre that the last "V X=" set, clockwise unless "V D=-" said otherwise.

namespace openair {

namespace {

enum class Record { None, Class, Name, Frequency, Upper, Lower, Point, Variable, ArcAngles, ArcPoints, Circle };

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

struct Keyed
{
    Record record = Record::None;
    int length = 0;
};

// The record a line starts with: its two letters in any case and a blank ("DP ", "V "). Looked up
// by the letters, as every line of a national file asks.
Keyed recordOf(QByteArrayView line)
{
    if (line.size() < 2)
        return {};
    const char first = asciiUpper(line[0]);
    const char second = asciiUpper(line[1]);
    if (first == 'V')
        return second == ' ' ? Keyed{Record::Variable, 2} : Keyed{};
    if (line.size() < 3 || line[2] != ' ')
        return {};
    Record record = Record::None;
    if (first == 'A') {
        switch (second) {
        case 'C': record = Record::Class; break;
        case 'N': record = Record::Name; break;
        case 'F': record = Record::Frequency; break;
        case 'H': record = Record::Upper; break;
        case 'L': record = Record::Lower; break;
        default: break;
        }
    } else if (first == 'D') {
        switch (second) {
        case 'P': record = Record::Point; break;
        case 'A': record = Record::ArcAngles; break;
        case 'B': record = Record::ArcPoints; break;
        case 'C': record = Record::Circle; break;
        default: break;
        }
    }
    return record == Record::None ? Keyed{} : Keyed{record, 3};
}

// Restricted, prohibited and danger areas red, controlled airspace blue, the rest green. The
// colour texts are made once and shared by every sector.
void setClassColours(Sector& sector, QByteArrayView airspaceClass)
{
    static const QString colours[][2] = {{QStringLiteral("#ff0000"), QStringLiteral("#ff000020")},
                                         {QStringLiteral("#0000ff"), QStringLiteral("#0000ff20")},
                                         {QStringLiteral("#00aa00"), QStringLiteral("#00aa0020")}};
    int kind = 2;
    if (airspaceClass == "R" || airspaceClass == "Q" || airspaceClass == "P")
        kind = 0;
    else if (airspaceClass == "C" || airspaceClass == "CTR" || airspaceClass == "D")
        kind = 1;
    sector.borderColor = colours[kind][0];
    sector.fillColor = colours[kind][1];
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

double bytesToDouble(QByteArrayView text)
{
    return text.toDouble();
}

// Digits with an optional fraction ("95", "2500.5") from `at` on; false when there are none. Up to
// 15 digits both the digits as a whole number and the power of ten are exact doubles, so one
// division rounds the true value as a full conversion does; longer numbers are left to `convert`.
Q_ALWAYS_INLINE bool scanNumber(QByteArrayView text, qsizetype& at, double* out, bool decimals = true,
                                double (*convert)(QByteArrayView) = bytesToDouble)
{
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const qsizetype start = at;
    quint64 whole = 0;
    while (at < text.size() && isDigit(text[at]))
        whole = whole * 10 + quint64(text[at++] - '0');
    if (at == start)
        return false;
    qsizetype fraction = 0;
    if (decimals && at + 1 < text.size() && text[at] == '.' && isDigit(text[at + 1])) {
        const qsizetype point = ++at;
        while (at < text.size() && isDigit(text[at]))
            whole = whole * 10 + quint64(text[at++] - '0');
        fraction = at - point;
    }
    const qsizetype digits = at - start - (fraction > 0 ? 1 : 0);
    if (digits > 15)
        *out = convert(text.sliced(start, at - start));
    else
        *out = fraction > 0 ? double(qint64(whole)) / powersOfTen[fraction] : double(qint64(whole));
    return true;
}

// Whether the limit is a bare number, which needs no text of its own: the whole text reads as one.
// The usual limits ("FL95", "2500ft AMSL", "GND") are told apart without the full conversion.
bool bareNumber(QByteArrayView rest)
{
    const auto letter = [](char c, bool (*also)(char)) {
        const char lower = char(c | 0x20);
        return lower >= 'a' && lower <= 'z' && also(lower);
    };
    qsizetype at = 0;
    double value = 0.0;
    if (scanNumber(rest, at, &value)) {
        if (at == rest.size() && at <= 15)
            return true;
        // Only an exponent could go on after the digits.
        if (at < rest.size()
            && (rest[at] == ' ' || rest[at] == '\t'
                || letter(rest[at], [](char c) { return c != 'e' && c != 'x'; })))
            return false;
    } else if (letter(rest.isEmpty() ? 0 : rest[0], [](char c) { return c != 'i' && c != 'n'; })) {
        return false; // neither "inf" nor "nan"
    }
    bool bare = false;
    (void)rest.toDouble(&bare);
    return bare;
}

// Coordinates as the files write them: degrees, minutes and optional seconds separated by colons,
// minutes or seconds with decimals, the hemisphere letter with or without a blank around it
// ("45:39:57 N 000:47:20 W", "45:39:57N00:47:20W", "47:30.5 N 008:15.25 E"). Scanned by hand:
// national files hold tens of thousands of them.
class CoordinateScanner
{
public:
    explicit CoordinateScanner(QByteArrayView text)
        : m_text(text)
    {
    }

    // Whether a coordinate read so far had minutes or seconds past 60, or lay off the Earth. A
    // rounded 60 ("45:59:60", "45:60:00") carries into the next unit, as the sum does by itself.
    bool outOfRange() const { return m_outOfRange; }

    // The next coordinate pair from the current place on; false when there is none.
    bool next(QPointF* out)
    {
        for (; m_at < m_text.size(); ++m_at) {
            if (!isDigit(m_text[m_at]) || (m_at > 0 && isDigit(m_text[m_at - 1])))
                continue;
            qsizetype at = m_at;
            double lat = 0.0;
            double lon = 0.0;
            if (value(at, 'N', 'S', &lat) && value(at, 'E', 'W', &lon)) {
                m_at = at;
                *out = sectorfile::ringPoint(geo::LatLon(geo::Latitude(lat), geo::Longitude(lon)));
                return true;
            }
        }
        return false;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }

    bool number(qsizetype& at, bool decimals, double* out) const { return scanNumber(m_text, at, out, decimals); }

    void blanks(qsizetype& at) const
    {
        while (at < m_text.size() && isBlank(m_text[at]))
            ++at;
    }

    bool value(qsizetype& at, char positive, char negative, double* out)
    {
        double degrees = 0.0;
        double minutes = 0.0;
        double seconds = 0.0;
        if (!number(at, false, &degrees) || at >= m_text.size() || m_text[at] != ':')
            return false;
        ++at;
        if (!number(at, true, &minutes))
            return false;
        if (at < m_text.size() && m_text[at] == ':') {
            ++at;
            if (!number(at, true, &seconds))
                return false;
        }
        // A decimal point with no decimals after it, as some exports write ("54:08:31.N").
        if (at < m_text.size() && m_text[at] == '.')
            ++at;
        blanks(at);
        if (at >= m_text.size())
            return false;
        const char hemisphere = asciiUpper(m_text[at]);
        if (hemisphere != positive && hemisphere != negative)
            return false;
        ++at;
        blanks(at);
        *out = sectorfile::dms(degrees, minutes, seconds, hemisphere == negative);
        if (minutes > 60.0 || seconds > 60.0 || std::abs(*out) > (positive == 'N' ? 90.0 : 180.0))
            m_outOfRange = true;
        return true;
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
    bool m_outOfRange = false;
};

// The airspace being read, with the drawing state that its records set.
struct Airspace
{
    Sector sector;
    std::optional<QPointF> centre;
    bool clockwise = true;
    // Reasons to leave it out, found while drawing: the drawing stops there.
    bool outOfRange = false;
    bool tooManyPoints = false;
    QString unreadable; // the first boundary record that could not be read
    QString noCentre;   // the first arc or circle before any "V X="

    // What the file says of it beyond the sector: its class as written, where its "AC" line
    // starts, and whether any drawing record (a point, a centre, an arc, a circle) followed.
    QString airspaceClass;
    qsizetype startOffset = 0;
    bool drawn = false;

    bool refused() const { return outOfRange || tooManyPoints || !unreadable.isEmpty() || !noCentre.isEmpty(); }
};

// Every coordinate in the text, in order; one out of range marks the airspace.
QList<QPointF> pointsIn(QByteArrayView text, Airspace& airspace)
{
    QList<QPointF> points;
    CoordinateScanner scanner(text);
    QPointF point;
    while (scanner.next(&point))
        points.append(point);
    if (scanner.outOfRange())
        airspace.outOfRange = true;
    return points;
}

// The airspace being read. Its ring grows in a buffer handed on from airspace to airspace; a
// finished ring is copied out at its final size (with room for the point that closes it), while
// its points are still at hand, instead of growing step by step in memory of its own.
class Drawing
{
public:
    bool started() const { return m_started; }
    Airspace& airspace() { return m_airspace; }

    void start()
    {
        m_airspace = Airspace();
        m_airspace.sector.polygon = std::move(m_buffer);
        m_buffer = QPolygonF();
        m_started = true;
    }

    Sector finish()
    {
        QPolygonF& ring = m_airspace.sector.polygon;
        QPolygonF exact;
        exact.reserve(ring.size() + 1);
        exact.append(ring);
        m_buffer = std::move(ring);
        m_buffer.clear();
        ring = std::move(exact);
        m_started = false;
        return std::move(m_airspace.sector);
    }

private:
    Airspace m_airspace;
    QPolygonF m_buffer;
    bool m_started = false;
};

void setCentre(Airspace& airspace, QByteArrayView rest)
{
    QPointF point;
    CoordinateScanner scanner(rest);
    if (scanner.next(&point))
        airspace.centre = point;
    if (scanner.outOfRange())
        airspace.outOfRange = true;
}

// "V D=-" / "V X=…", blanks anywhere ("D = -"): told by the first three characters that are not
// blanks. Only plain ASCII is looked at byte by byte; anything else goes through the text, whose
// blanks include more than ASCII's.
void setVariable(Airspace& airspace, QByteArrayView rest)
{
    char head[3] = {};
    int count = 0;
    for (const char c : rest) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            const QString assignment = sectorfile::text(rest).simplified().remove(QLatin1Char(' '));
            if (assignment.startsWith(QLatin1String("D="), Qt::CaseInsensitive))
                airspace.clockwise = !assignment.mid(2).startsWith(QLatin1Char('-'));
            else if (assignment.startsWith(QLatin1String("X="), Qt::CaseInsensitive))
                setCentre(airspace, rest);
            return;
        }
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            continue;
        head[count++] = c;
        if (count == 3)
            break;
    }
    if (head[1] != '=')
        return;
    if (asciiUpper(head[0]) == 'D')
        airspace.clockwise = head[2] != '-';
    else if (asciiUpper(head[0]) == 'X')
        setCentre(airspace, rest);
}

// A whole text that is one plain number ("5", " 12.5 "), read by hand; false for anything else.
bool plainNumber(QByteArrayView text, double* out)
{
    text = text.trimmed();
    qsizetype at = 0;
    return text.size() <= 15 && scanNumber(text, at, out) && at == text.size();
}

// "DA radius, start angle, end angle": nautical miles and degrees true from the centre. Plain
// numbers are read by hand; anything else through the text, as it always was.
void appendArcByAngles(Airspace& airspace, QByteArrayView rest)
{
    if (!airspace.centre) {
        airspace.noCentre = QLatin1String("DA ") + sectorfile::text(rest);
        return;
    }
    double values[3] = {0.0, 0.0, 0.0};
    bool ok[3] = {false, false, false};
    const qsizetype first = rest.indexOf(',');
    const qsizetype second = first < 0 ? -1 : rest.indexOf(',', first + 1);
    if (second > 0 && rest.indexOf(',', second + 1) < 0 && plainNumber(rest.first(first), &values[0])
        && plainNumber(rest.sliced(first + 1, second - first - 1), &values[1])
        && plainNumber(rest.sliced(second + 1), &values[2])) {
        ok[0] = ok[1] = ok[2] = true;
    } else {
        const QStringList texts = sectorfile::text(rest).split(QLatin1Char(','));
        for (int i = 0; i < 3 && texts.size() == 3; ++i)
            values[i] = texts[i].trimmed().toDouble(&ok[i]);
    }
    const double radius = values[0];
    if (!ok[0] || !ok[1] || !ok[2] || !(radius > 0.0)) {
        airspace.unreadable = QLatin1String("DA ") + sectorfile::text(rest);
        return;
    }
    if (radius > sectorfile::MaxRadiusNm) {
        airspace.outOfRange = true;
        return;
    }
    sectorfile::appendArc(airspace.sector.polygon, *airspace.centre, values[1], radius, values[2], radius,
                          airspace.clockwise);
}

// "DB start, end": the arc between two points on it, both kept exactly.
void appendArcByPoints(Airspace& airspace, QByteArrayView rest)
{
    const QList<QPointF> points = pointsIn(rest, airspace);
    if (points.size() != 2) {
        airspace.unreadable = QLatin1String("DB ") + sectorfile::text(rest);
        return;
    }
    if (!airspace.centre) {
        airspace.noCentre = QLatin1String("DB ") + sectorfile::text(rest);
        return;
    }
    const QPointF& centre = *airspace.centre;
    QPolygonF& polygon = airspace.sector.polygon;
    const qsizetype first = polygon.size();
    sectorfile::appendArc(polygon, centre, sectorfile::bearingDeg(centre, points[0]),
                          sectorfile::distanceNm(centre, points[0]), sectorfile::bearingDeg(centre, points[1]),
                          sectorfile::distanceNm(centre, points[1]), airspace.clockwise);
    if (polygon.size() == first)
        return;
    polygon[first] = points[0];
    polygon.last() = points[1];
}

void appendCircle(Airspace& airspace, QByteArrayView rest)
{
    // A plain radius ("5", "2.5") is read by hand; anything else by the full conversion.
    double radius = 0.0;
    bool ok = plainNumber(rest, &radius);
    if (!ok)
        radius = rest.toDouble(&ok);
    if (ok && radius > sectorfile::MaxRadiusNm)
        airspace.outOfRange = true;
    else if (!ok || !(radius > 0.0))
        airspace.unreadable = QLatin1String("DC ") + sectorfile::text(rest);
    else if (!airspace.centre)
        airspace.noCentre = QLatin1String("DC ") + sectorfile::text(rest);
    else
        sectorfile::appendCircle(airspace.sector.polygon, *airspace.centre, radius);
}

// Limits keep what they are measured from, and the text the file gave unless it is a bare number.
// A limit not understood is unknown: no number, the text as written.
void setLimit(QByteArrayView rest, double* feet, Sector::LimitReference* reference, QString* text)
{
    if (const auto limit = sectorfile::readLimit(rest)) {
        *feet = limit->feet;
        *reference = limit->reference;
        *text = bareNumber(rest) ? QString() : sectorfile::text(rest);
    } else {
        *feet = 0.0;
        *reference = Sector::LimitReference::Unknown;
        *text = sectorfile::text(rest);
    }
}

// The number of the line that starts at `offset`, counted on from the last one asked for (the
// offsets asked for only grow).
class LineNumbers
{
public:
    explicit LineNumbers(const QByteArray& content)
        : m_content(content)
    {
    }

    qint64 at(qsizetype offset)
    {
        m_line += std::count(m_content.constData() + m_counted, m_content.constData() + offset, '\n');
        m_counted = offset;
        return m_line;
    }

private:
    const QByteArray& m_content;
    qsizetype m_counted = 0;
    qint64 m_line = 1;
};

} // namespace

Reading read(const QByteArray& content, const QString& path)
{
    // Built whole before anything is handed on; the number in an id counts the airspaces read so
    // far, so an airspace dropped later leaves a gap instead of shifting the ones after it. Each
    // airspace is finished as the next begins, while its points are still in the cache.
    Reading reading;
    sectorfile::PointBudget budget(path);
    Drawing drawing;
    LineNumbers lineNumbers(content);
    int started = 0;
    const auto finish = [&] {
        if (!drawing.started())
            return;
        const Airspace& airspace = drawing.airspace();
        // A block that only sets a style for the blocks after it is no airspace.
        if (airspace.sector.name.isEmpty() && !airspace.drawn) {
            (void)drawing.finish();
            return;
        }
        const bool outOfRange = airspace.outOfRange;
        const bool tooManyPoints = airspace.tooManyPoints;
        const QString unreadable = airspace.unreadable;
        const QString noCentre = airspace.noCentre;
        const QString label = !airspace.sector.name.isEmpty()
                                  ? airspace.sector.name
                                  : QCoreApplication::translate("SectorManager", "第 %1 行的空域")
                                        .arg(lineNumbers.at(airspace.startOffset));
        QString airspaceClass = airspace.airspaceClass;
        Sector sector = drawing.finish();
        if (budget.exhausted())
            (void)budget.admit(sector.polygon, label); // counted as past the file's bound
        else if (outOfRange)
            budget.refuseOutOfRange(label);
        else if (tooManyPoints)
            budget.refuseTooLong(label);
        else if (!unreadable.isEmpty())
            budget.leaveOut(label,
                            QCoreApplication::translate("SectorManager", "无法读取的边界记录: %1").arg(unreadable));
        else if (!noCentre.isEmpty())
            budget.leaveOut(
                label, QCoreApplication::translate("SectorManager", "圆或弧之前没有圆心 (V X=): %1").arg(noCentre));
        else if (sector.polygon.isEmpty())
            budget.leaveOut(label, QCoreApplication::translate("SectorManager", "没有边界"));
        else if (!sectorfile::finishRing(sector.polygon))
            budget.leaveOut(label, QCoreApplication::translate("SectorManager", "边界少于三个不同的点"));
        else if (budget.admit(sector.polygon, label))
            reading.airspaces.push_back({std::move(sector), std::move(airspaceClass)});
    };
    QByteArray joined;
    sectorfile::forEachLine(content, [&](QByteArrayView line) {
        const qsizetype offset = line.data() - content.constData();
        // A carriage return inside a line is left out, as reading in text mode would.
        if (std::memchr(line.data(), '\r', size_t(line.size()))) {
            joined = line.toByteArray();
            joined.removeIf([](char c) { return c == '\r'; });
            line = joined;
        }
        // Past the file's bound nothing is drawn, but every airspace is still counted as left out.
        // A "*" starts a comment wherever it stands ("DC 2 *NM").
        if (const void* star = std::memchr(line.data(), '*', size_t(line.size()))) {
            line = line.first(static_cast<const char*>(star) - line.data()).trimmed();
            if (line.isEmpty())
                return;
        }
        const Keyed keyed = recordOf(line);
        if (keyed.record == Record::None || (keyed.record != Record::Class && !drawing.started()))
            return;
        if (budget.exhausted() && keyed.record != Record::Class && keyed.record != Record::Name)
            return;
        const QByteArrayView rest = line.sliced(keyed.length).trimmed();
        if (keyed.record == Record::Class) {
            finish();
            drawing.start();
            Airspace& airspace = drawing.airspace();
            airspace.startOffset = offset;
            airspace.airspaceClass = sectorfile::text(rest);
            airspace.sector.id = QLatin1String("sector_") + QString::number(started++);
            // A limit the airspace never gives is unknown, never 0 above the sea.
            airspace.sector.upperReference = Sector::LimitReference::Unknown;
            airspace.sector.lowerReference = Sector::LimitReference::Unknown;
            setClassColours(airspace.sector, rest);
            return;
        }
        Airspace& current = drawing.airspace();
        Sector& sector = current.sector;
        switch (keyed.record) {
        case Record::Name: sector.name = sectorfile::text(rest); return;
        case Record::Frequency: sector.frequency = sectorfile::text(rest); return;
        case Record::Upper: setLimit(rest, &sector.upper, &sector.upperReference, &sector.upperText); return;
        case Record::Lower: setLimit(rest, &sector.lower, &sector.lowerReference, &sector.lowerText); return;
        default: break;
        }
        current.drawn = true;
        // A boundary already refused is not drawn further.
        if (current.refused())
            return;
        switch (keyed.record) {
        case Record::Point: {
            // A point that cannot be read would leave the ring a corner short: the airspace is
            // left out and the point named instead.
            QPointF point;
            CoordinateScanner scanner(rest);
            if (scanner.next(&point))
                sector.polygon.append(point);
            else
                current.unreadable = QLatin1String("DP ") + sectorfile::text(rest);
            if (scanner.outOfRange())
                current.outOfRange = true;
            break;
        }
        case Record::Variable: setVariable(current, rest); break;
        case Record::ArcAngles: appendArcByAngles(current, rest); break;
        case Record::ArcPoints: appendArcByPoints(current, rest); break;
        case Record::Circle: appendCircle(current, rest); break;
        default: break;
        }
        // One record adds at most an arc's points, so the ring never grows far past the bound.
        if (sector.polygon.size() > sectorfile::MaxRingPoints) {
            current.tooManyPoints = true;
            sector.polygon.clear();
        }
    });
    finish();
    reading.leftOut = budget.takeLeftOut();
    return reading;
}


} // namespace openair
