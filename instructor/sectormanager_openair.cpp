#include "instructor/sectormanager.h"

#include "instructor/sectorfile.h"

#include <QRegularExpression>

#include <cctype>
#include <optional>

// OpenAir airspace text: class, name, frequency, limits, and the boundary as real files draw it:
// points ("DP"), arcs ("DA" by radius and angles, "DB" between two points) and circles ("DC")
// around the centre that the last "V X=" set, clockwise unless "V D=-" said otherwise.

namespace {

enum class Record { None, Class, Name, Frequency, Upper, Lower, Point, Variable, ArcAngles, ArcPoints, Circle };

struct Keyword
{
    const char* text;
    Record record;
};

constexpr Keyword keywords[] = {
    {"AC ", Record::Class},    {"AN ", Record::Name},      {"AF ", Record::Frequency},
    {"AH ", Record::Upper},    {"AL ", Record::Lower},     {"DP ", Record::Point},
    {"V ", Record::Variable},  {"DA ", Record::ArcAngles}, {"DB ", Record::ArcPoints},
    {"DC ", Record::Circle},
};

struct Keyed
{
    Record record = Record::None;
    int length = 0;
};

Keyed recordOf(QByteArrayView line)
{
    for (const Keyword& keyword : keywords) {
        const QByteArrayView text(keyword.text);
        if (line.size() >= text.size() && qstrnicmp(line.data(), text.data(), size_t(text.size())) == 0)
            return {keyword.record, int(text.size())};
    }
    return {};
}

void setClassColours(Sector& sector, const QString& airspaceClass)
{
    static const QStringList restricted = {QStringLiteral("R"), QStringLiteral("Q"), QStringLiteral("P")};
    static const QStringList controlled = {QStringLiteral("C"), QStringLiteral("CTR"), QStringLiteral("D")};
    QString border = QStringLiteral("#00aa00");
    if (restricted.contains(airspaceClass))
        border = QStringLiteral("#ff0000");
    else if (controlled.contains(airspaceClass))
        border = QStringLiteral("#0000ff");
    sector.borderColor = border;
    sector.fillColor = border + QStringLiteral("20");
}

// A limit in feet: a flight level is hundreds of feet ("FL95" is 9,500 ft); otherwise the first
// number, whatever words follow it ("2500ft MSL"). Nothing when the text holds no number
// ("GND", "UNL").
std::optional<double> limitFeet(const QString& rest)
{
    static const QRegularExpression flightLevel(QStringLiteral("^FL\\s*(\\d+(?:\\.\\d+)?)"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression number(QStringLiteral("(\\d+\\.?\\d*)"));
    const QRegularExpressionMatch level = flightLevel.match(rest);
    if (level.hasMatch())
        return level.captured(1).toDouble() * 100.0;
    const QRegularExpressionMatch match = number.match(rest);
    if (match.hasMatch())
        return match.captured(1).toDouble();
    return std::nullopt;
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
                *out = QPointF(lon, lat);
                return true;
            }
        }
        return false;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }

    bool number(qsizetype& at, bool decimals, double* out) const
    {
        const qsizetype start = at;
        while (at < m_text.size() && isDigit(m_text[at]))
            ++at;
        if (at == start)
            return false;
        if (decimals && at + 1 < m_text.size() && m_text[at] == '.' && isDigit(m_text[at + 1])) {
            ++at;
            while (at < m_text.size() && isDigit(m_text[at]))
                ++at;
        }
        *out = m_text.sliced(start, at - start).toDouble();
        return true;
    }

    void blanks(qsizetype& at) const
    {
        while (at < m_text.size() && isBlank(m_text[at]))
            ++at;
    }

    bool value(qsizetype& at, char positive, char negative, double* out) const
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
        blanks(at);
        if (at >= m_text.size())
            return false;
        const char hemisphere = char(std::toupper(static_cast<unsigned char>(m_text[at])));
        if (hemisphere != positive && hemisphere != negative)
            return false;
        ++at;
        blanks(at);
        *out = sectorfile::dms(degrees, minutes, seconds, hemisphere == negative);
        return true;
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
};

// Every coordinate in the text, in order.
QList<QPointF> pointsIn(QByteArrayView text)
{
    QList<QPointF> points;
    CoordinateScanner scanner(text);
    QPointF point;
    while (scanner.next(&point))
        points.append(point);
    return points;
}

// The airspace being read, with the drawing state that its records set.
struct Airspace
{
    Sector sector;
    std::optional<QPointF> centre;
    bool clockwise = true;
};

void setVariable(Airspace& airspace, QByteArrayView rest)
{
    const QString assignment = sectorfile::text(rest).simplified().remove(QLatin1Char(' '));
    if (assignment.startsWith(QLatin1String("D="), Qt::CaseInsensitive)) {
        airspace.clockwise = !assignment.mid(2).startsWith(QLatin1Char('-'));
    } else if (assignment.startsWith(QLatin1String("X="), Qt::CaseInsensitive)) {
        const QList<QPointF> points = pointsIn(rest);
        if (!points.isEmpty())
            airspace.centre = points.first();
    }
}

// "DA radius, start angle, end angle": nautical miles and degrees true from the centre.
void appendArcByAngles(Airspace& airspace, QByteArrayView rest)
{
    const QStringList parts = sectorfile::text(rest).split(QLatin1Char(','));
    if (!airspace.centre || parts.size() != 3)
        return;
    bool ok[3] = {false, false, false};
    const double radius = parts[0].trimmed().toDouble(&ok[0]);
    const double from = parts[1].trimmed().toDouble(&ok[1]);
    const double to = parts[2].trimmed().toDouble(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || !(radius > 0.0))
        return;
    sectorfile::appendArc(airspace.sector.polygon, *airspace.centre, from, radius, to, radius, airspace.clockwise);
}

// "DB start, end": the arc between two points on it, both kept exactly.
void appendArcByPoints(Airspace& airspace, QByteArrayView rest)
{
    const QList<QPointF> points = pointsIn(rest);
    if (!airspace.centre || points.size() != 2)
        return;
    const QPointF& centre = *airspace.centre;
    QPolygonF arc;
    sectorfile::appendArc(arc, centre, sectorfile::bearingDeg(centre, points[0]),
                          sectorfile::distanceNm(centre, points[0]), sectorfile::bearingDeg(centre, points[1]),
                          sectorfile::distanceNm(centre, points[1]), airspace.clockwise);
    if (arc.isEmpty())
        return;
    arc.first() = points[0];
    arc.last() = points[1];
    airspace.sector.polygon += arc;
}

void appendCircle(Airspace& airspace, QByteArrayView rest)
{
    bool ok = false;
    const double radius = rest.toDouble(&ok);
    if (airspace.centre && ok)
        sectorfile::appendCircle(airspace.sector.polygon, *airspace.centre, radius);
}

} // namespace

bool SectorManager::loadOpenAir(const QString& path)
{
    QByteArray content;
    if (!sectorfile::readFile(path, MaxFileBytes, &content))
        return false;

    // Built whole before anything is stored; the number in an id counts the airspaces read so
    // far, so an airspace dropped later leaves a gap instead of shifting the ones after it.
    QList<Airspace> read;
    sectorfile::forEachLine(content, [&read](QByteArrayView line) {
        if (line.startsWith('*'))
            return;
        const Keyed keyed = recordOf(line);
        if (keyed.record == Record::None || (keyed.record != Record::Class && read.isEmpty()))
            return;
        const QByteArrayView rest = line.sliced(keyed.length).trimmed();
        if (keyed.record == Record::Class) {
            Airspace airspace;
            airspace.sector.id = QStringLiteral("sector_%1").arg(read.size());
            setClassColours(airspace.sector, sectorfile::text(rest));
            read.append(airspace);
            return;
        }
        Airspace& current = read.last();
        Sector& sector = current.sector;
        switch (keyed.record) {
        case Record::Name: sector.name = sectorfile::text(rest); break;
        case Record::Frequency: sector.frequency = sectorfile::text(rest); break;
        case Record::Upper:
            // The map shows the limit as the file wrote it ("FL95"); the alerts compare feet. A
            // bare number is feet and needs no text of its own.
            if (const auto feet = limitFeet(sectorfile::text(rest))) {
                sector.upper = *feet;
                bool bare = false;
                (void)rest.toDouble(&bare);
                sector.upperText = bare ? QString() : sectorfile::text(rest);
            }
            break;
        case Record::Lower:
            if (const auto feet = limitFeet(sectorfile::text(rest)))
                sector.lower = *feet;
            break;
        case Record::Point: {
            QPointF point;
            if (CoordinateScanner(rest).next(&point))
                sector.polygon.append(point);
            break;
        }
        case Record::Variable: setVariable(current, rest); break;
        case Record::ArcAngles: appendArcByAngles(current, rest); break;
        case Record::ArcPoints: appendArcByPoints(current, rest); break;
        case Record::Circle: appendCircle(current, rest); break;
        case Record::Class:
        case Record::None: break;
        }
    });

    // The file's own part of every key, worked out once: it asks the file system.
    const QString keyPrefix = generatedKey(path, QString());
    int count = 0;
    for (Airspace& airspace : read) {
        Sector& sector = airspace.sector;
        if (!sectorfile::finishRing(sector.polygon))
            continue;
        store(keyPrefix + sector.id, sector);
        ++count;
    }
    finishLoad(count, "sectors from OpenAir", path);
    return true;
}
