#include "flightplan/flightplanfiles.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>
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

QByteArray writeFms(const FlightPlan& plan)
{
    QString entries;
    int count = 0;
    for (const FlightWaypoint& wp : plan.waypoints) {
        if (wp.ident == emptyFmsIdent)
            continue;
        const bool airport = wp.type == FlightWaypoint::Origin || wp.type == FlightWaypoint::Destination;
        entries += QStringLiteral("%1 %2 0.000000 %3 %4\n")
                       .arg(airport ? 1 : 11)
                       .arg(fmsField(wp.ident), QString::number(wp.lat, 'f', 6), QString::number(wp.lon, 'f', 6));
        ++count;
    }
    QString out = QStringLiteral("I\n3 version\n1\n%1\n").arg(count) + entries;
    for (int i = 0; i < 4; ++i)
        out += QStringLiteral("0 ---- 0 0.000000 0.000000\n");
    return out.toUtf8();
}

bool readFms(const QByteArray& bytes, FlightPlan* plan, QString* error)
{
    // Fields may be separated by tabs as well as blanks.
    const QString text = QString::fromUtf8(bytes).replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    auto notFms = [&] {
        return fail(error, FlightPlanFiles::tr("这不是 FMS 飞行计划文件：开头没有 “I” 或 “A” 行和版本行。"));
    };

    // The header: "I" (or "A", the same to X-Plane), then "<number> version".
    int index = 0;
    auto nextLine = [&]() -> QStringView {
        while (index < lines.size()) {
            const QStringView line = lines.at(index++).trimmed();
            if (!line.isEmpty())
                return line;
        }
        return QStringView();
    };
    const QStringView mark = nextLine();
    if (mark != QLatin1String("I") && mark != QLatin1String("A"))
        return notFms();
    const QList<QStringView> versionLine = nextLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (versionLine.size() != 2 || versionLine.at(1).compare(QLatin1String("version"), Qt::CaseInsensitive) != 0
        || !isInteger(versionLine.at(0)))
        return notFms();
    const int version = versionLine.at(0).toInt();
    if (version != 3 && version != 1100)
        return fail(error, FlightPlanFiles::tr("不支持的 FMS 版本：%1（可读取版本 3 和 1100）。").arg(version));

    QString origin;
    QString destination;
    for (; index < lines.size(); ++index) {
        const QStringView line = lines.at(index).trimmed();
        const QList<QStringView> fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        auto badEntry = [&] {
            return fail(error, FlightPlanFiles::tr("FMS 文件第 %1 行无法读取：%2").arg(index + 1).arg(excerpt(line)));
        };
        FlightWaypoint wp;
        if (version == 1100) {
            // Keyword lines ("CYCLE", "ADEP", "NUMENR", "SID" …) hold the plan's frame; entries
            // begin with their type code: type, ident, via, altitude, latitude, longitude.
            if (fields.isEmpty())
                continue;
            if (!isInteger(fields.at(0))) {
                if (fields.size() >= 2 && (fields.at(0) == QLatin1String("ADEP") || fields.at(0) == QLatin1String("DEP")))
                    origin = fields.at(1).toString();
                else if (fields.size() >= 2
                         && (fields.at(0) == QLatin1String("ADES") || fields.at(0) == QLatin1String("DES")))
                    destination = fields.at(1).toString();
                continue;
            }
            if (fields.size() < 6)
                return badEntry();
            if (fields.at(1) == emptyFmsIdent)
                continue;
            wp.ident = fields.at(1).toString();
            if (isAirway(fields.at(2)))
                wp.airway = fields.at(2).toString();
            wp.altitude = numberOrZero(fields.at(3));
            if (!readPosition(fields.at(4), fields.at(5), &wp))
                return badEntry();
        } else {
            // Only the header line "I" is skipped: idents such as IGOGO begin with the same letter.
            if (fields.size() < 3 || line == QLatin1String("I"))
                continue;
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
    markEnds(plan);
    if (!plan->waypoints.isEmpty()) {
        plan->origin = origin.isEmpty() ? plan->waypoints.constFirst().ident : origin;
        plan->destination = destination.isEmpty() ? plan->waypoints.constLast().ident : destination;
    }
    return true;
}

} // namespace flightplanfiles
