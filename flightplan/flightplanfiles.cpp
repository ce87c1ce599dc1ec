#include "flightplan/flightplanfiles.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace flightplanfiles {

namespace {

// An entry's fields are split at blanks, so an ident must stay one non-empty token.
QString fmsField(const QString& ident)
{
    QString field = ident;
    for (QChar& c : field) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return field.isEmpty() ? QStringLiteral("_") : field;
}

// The empty entry of the format: readers skip it, so no waypoint may be written under this name.
const QLatin1String emptyFmsIdent("----");

bool isInteger(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    Q_UNUSED(value)
    return ok;
}

// The position fields of one entry; false when either is not a number within its range.
bool readPosition(QStringView latText, QStringView lonText, FlightWaypoint* wp)
{
    const std::optional<double> lat = finiteNumber(latText);
    const std::optional<double> lon = finiteNumber(lonText);
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180)
        return false;
    wp->lat = *lat;
    wp->lon = *lon;
    return true;
}

// The via column names the airway of the leg that ends at the entry, or one of these words.
bool isAirway(QStringView via)
{
    for (const char* word : {"ADEP", "ADES", "DEP", "DES", "DRCT"}) {
        if (via == QLatin1String(word))
            return false;
    }
    return true;
}

} // namespace

void markEnds(FlightPlan* plan)
{
    if (plan->waypoints.isEmpty())
        return;
    plan->waypoints.first().type = FlightWaypoint::Origin;
    plan->waypoints.last().type = FlightWaypoint::Destination;
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

QString excerpt(QStringView text)
{
    const int shown = 60;
    return text.size() <= shown ? text.toString() : text.left(shown).toString() + QStringLiteral("…");
}

QString nextText(QXmlStreamReader& xml)
{
    xml.readNext();
    return xml.isCharacters() ? xml.text().toString() : QString();
}

std::optional<double> finiteNumber(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double numberOrZero(QStringView text)
{
    return finiteNumber(text).value_or(0.0);
}

int truncatedOrZero(double value)
{
    if (!std::isfinite(value) || value >= double(std::numeric_limits<int>::max()) + 1.0
        || value <= double(std::numeric_limits<int>::min()) - 1.0)
        return 0;
    return int(value);
}

int wholeNumberOrZero(QStringView text)
{
    return truncatedOrZero(numberOrZero(text));
}

QByteArray writeFms(const FlightPlan& plan, const QList<FmsEntry>& entries)
{
    const bool described = entries.size() == plan.waypoints.size();
    QString lines;
    int count = 0;
    for (qsizetype i = 0; i < plan.waypoints.size(); ++i) {
        const FlightWaypoint& wp = plan.waypoints.at(i);
        if (wp.ident == emptyFmsIdent)
            continue;
        FmsEntry entry;
        if (described) {
            entry = entries.at(i);
        } else if (wp.type == FlightWaypoint::Origin || wp.type == FlightWaypoint::Destination) {
            entry.kind = FmsKind::Airport;
        }
        const double altitude = std::isfinite(entry.altitude) && std::fabs(entry.altitude) < 1e7 ? entry.altitude : 0.0;
        lines += QStringLiteral("%1 %2 %3 %4 %5\n")
                     .arg(int(entry.kind))
                     .arg(fmsField(wp.ident), QString::number(altitude, 'f', 6), QString::number(wp.lat, 'f', 6),
                          QString::number(wp.lon, 'f', 6));
        ++count;
    }
    QString out = QStringLiteral("I\n3 version\n1\n%1\n").arg(count) + lines;
    for (int i = 0; i < 4; ++i)
        out += QStringLiteral("0 ---- 0 0.000000 0.000000\n");
    return out.toUtf8();
}

bool settleUnplaced(FlightPlan* plan, const QList<ReadDetails::Unplaced>& unplaced, QString* error)
{
    QStringList missing;
    QList<int> dropped;
    for (const ReadDetails::Unplaced& u : unplaced) {
        if (u.optional)
            dropped.append(u.index);
        else
            missing.append(u.ident);
    }
    if (!missing.isEmpty()) {
        const int shown = 5;
        QString names = QStringList(missing.mid(0, shown)).join(QStringLiteral(", "));
        if (missing.size() > shown)
            names += QStringLiteral(" …");
        return fail(error, FlightPlanFiles::tr("这些航路点在文件中没有位置，导航数据中也找不到：%1").arg(names));
    }
    std::sort(dropped.begin(), dropped.end(), std::greater<int>());
    for (int index : dropped) {
        if (index >= 0 && index < plan->waypoints.size())
            plan->waypoints.removeAt(index);
    }
    markEnds(plan);
    return true;
}

namespace {

// Lines of a text one at a time, without splitting the whole text first.
class LineReader
{
public:
    explicit LineReader(QStringView text) : m_text(text) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    QStringView next()
    {
        const qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_pos);
        const qsizetype stop = end < 0 ? m_text.size() : end;
        const QStringView line = m_text.mid(m_pos, stop - m_pos);
        m_pos = stop + 1;
        ++m_number;
        return line;
    }
    int number() const { return m_number; } // of the line last given, from 1
    // The next line that is not blank, trimmed; empty at the end.
    QStringView nextFilled()
    {
        while (!atEnd()) {
            const QStringView line = next().trimmed();
            if (!line.isEmpty())
                return line;
        }
        return QStringView();
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
    int m_number = 0;
};

std::optional<int> singleInteger(QStringView line)
{
    bool ok = false;
    const int value = line.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString runwayOf(QStringView field)
{
    // "RW16L" names runway 16L.
    return (field.startsWith(QLatin1String("RW")) ? field.mid(2) : field).toString();
}

} // namespace

bool readFms(const QByteArray& bytes, FlightPlan* plan, QString* error, QStringList* warnings)
{
    // Fields may be separated by tabs as well as blanks.
    const QString text = QString::fromUtf8(bytes).replace(QLatin1Char('\t'), QLatin1Char(' '));
    LineReader lines(text);
    auto notFms = [&] {
        return fail(error, FlightPlanFiles::tr("这不是 FMS 飞行计划文件：开头没有 “I” 或 “A” 行和版本行。"));
    };
    auto tooMany = [&] {
        return fail(error, FlightPlanFiles::tr("FMS 文件的航路点超过 %1 个，不是飞行计划。").arg(maxPlanWaypoints));
    };

    // The header: "I" (or "A", the same to X-Plane), then "<number> version".
    const QStringView mark = lines.nextFilled();
    if (mark != QLatin1String("I") && mark != QLatin1String("A"))
        return notFms();
    const QList<QStringView> versionLine = lines.nextFilled().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (versionLine.size() != 2 || versionLine.at(1).compare(QLatin1String("version"), Qt::CaseInsensitive) != 0
        || !isInteger(versionLine.at(0)))
        return notFms();
    const int version = versionLine.at(0).toInt();
    if (version != 3 && version != 1100)
        return fail(error, FlightPlanFiles::tr("不支持的 FMS 版本：%1（可读取版本 3 和 1100）。").arg(version));

    // How many entries the header announces; -1 where it does not say.
    int announced = -1;
    QString origin;
    QString destination;
    int entries = 0; // entries read, the empty ones included
    int headerNumbers = 0;
    bool endsAtDestination = false; // the last entry read is a 1100 destination airport ("ADES")
    while (!lines.atEnd()) {
        const QStringView line = lines.next().trimmed();
        const QList<QStringView> fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        auto badEntry = [&] {
            return fail(error, FlightPlanFiles::tr("FMS 文件第 %1 行无法读取：%2").arg(lines.number()).arg(excerpt(line)));
        };
        FlightWaypoint wp;
        if (version == 1100) {
            // Keyword lines ("CYCLE", "ADEP", "NUMENR", "SID" …) hold the plan's frame; entries
            // begin with their type code: type, ident, via, altitude, latitude, longitude.
            if (fields.isEmpty())
                continue;
            if (!isInteger(fields.at(0))) {
                const QStringView key = fields.at(0);
                const QString value = fields.size() >= 2 ? fields.at(1).toString() : QString();
                if (key == QLatin1String("ADEP") || key == QLatin1String("DEP")) {
                    origin = value;
                } else if (key == QLatin1String("ADES") || key == QLatin1String("DES")) {
                    destination = value;
                } else if (key == QLatin1String("DEPRWY")) {
                    plan->runwayOrigin = runwayOf(fields.value(1));
                } else if (key == QLatin1String("DESRWY")) {
                    plan->runwayDest = runwayOf(fields.value(1));
                } else if (key == QLatin1String("SID")) {
                    plan->sid = value;
                } else if (key == QLatin1String("STAR")) {
                    plan->star = value;
                } else if (key == QLatin1String("APP")) {
                    plan->approach = value;
                } else if (key == QLatin1String("NUMENR") && fields.size() >= 2) {
                    const std::optional<int> count = singleInteger(fields.at(1));
                    if (!count || *count < 0)
                        return badEntry();
                    if (*count > maxPlanWaypoints)
                        return tooMany();
                    announced = *count;
                }
                continue;
            }
            if (fields.size() < 6)
                return badEntry();
            if (++entries > maxPlanWaypoints)
                return tooMany();
            endsAtDestination = false;
            if (fields.at(1) == emptyFmsIdent)
                continue;
            wp.ident = fields.at(1).toString();
            endsAtDestination = fields.at(2) == QLatin1String("ADES") && !destination.isEmpty() && wp.ident == destination;
            if (isAirway(fields.at(2)))
                wp.airway = fields.at(2).toString();
            wp.altitude = numberOrZero(fields.at(3));
            if (!readPosition(fields.at(4), fields.at(5), &wp))
                return badEntry();
        } else {
            // Only the header line "I" is skipped: idents such as IGOGO begin with the same letter.
            if (line == QLatin1String("I"))
                continue;
            // The two numbers after the version line: a "1", then the count line, the index of
            // the last entry.
            if (fields.size() == 1 && entries == 0 && announced < 0 && singleInteger(fields.at(0))) {
                if (++headerNumbers == 2) {
                    const int last = *singleInteger(fields.at(0));
                    if (last < 0)
                        return badEntry();
                    if (last >= maxPlanWaypoints)
                        return tooMany();
                    announced = last + 1;
                }
                continue;
            }
            if (fields.size() < 3)
                continue;
            if (++entries > maxPlanWaypoints)
                return tooMany();
            if (fields.size() <= 4) {
                // The short form: ident, latitude, longitude.
                wp.ident = fields.at(0).toString();
                if (!readPosition(fields.at(1), fields.at(2), &wp))
                    return badEntry();
            } else {
                // An X-Plane entry: kind code, ident, altitude, latitude, longitude.
                if (fields.at(1) == emptyFmsIdent)
                    continue;
                wp.ident = fields.at(1).toString();
                wp.altitude = numberOrZero(fields.at(2));
                if (!readPosition(fields.at(3), fields.at(4), &wp))
                    return badEntry();
            }
        }
        plan->waypoints.append(wp);
    }
    // A file that ends before its announced entries was cut off (a copy or download that stopped
    // at a line end): its last entry would pass for the destination. A 1100 file whose last entry
    // is the destination airport its header names is whole all the same, only its count is wrong
    // (planners write such files): it is read, and the caller is told.
    if (announced >= 0 && entries < announced) {
        const QString counts =
            FlightPlanFiles::tr("文件头说有 %1 个条目，只找到 %2 个").arg(announced).arg(entries);
        if (version != 1100 || !endsAtDestination)
            return fail(error, FlightPlanFiles::tr("FMS 文件不完整：%1。").arg(counts));
        if (warnings)
            warnings->append(FlightPlanFiles::tr("FMS 文件的条目数不对（%1），但最后一个条目是目的地机场 %2，已按完整文件读取。")
                                 .arg(counts, destination));
    }
    markEnds(plan);
    if (!plan->waypoints.isEmpty()) {
        plan->origin = origin.isEmpty() ? plan->waypoints.constFirst().ident : origin;
        plan->destination = destination.isEmpty() ? plan->waypoints.constLast().ident : destination;
    }
    return true;
}

} // namespace flightplanfiles
