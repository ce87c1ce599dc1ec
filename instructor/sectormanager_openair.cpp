#include "instructor/sectormanager.h"

#include "instructor/sectorfile.h"

#include <QRegularExpression>

// OpenAir airspace text: class, name, frequency, limits and the polygon of "DP" points. Arcs,
// circles and drawing records are not read, so only airspaces drawn point by point are kept.

namespace {

enum class Record { None, Class, Name, Frequency, Upper, Lower, Point };

struct Keyword
{
    const char* text;
    Record record;
};

constexpr Keyword keywords[] = {
    {"AC ", Record::Class}, {"AN ", Record::Name},  {"AF ", Record::Frequency},
    {"AH ", Record::Upper}, {"AL ", Record::Lower}, {"DP ", Record::Point},
};

Record recordOf(const QString& line)
{
    for (const Keyword& keyword : keywords) {
        if (line.startsWith(QLatin1String(keyword.text), Qt::CaseInsensitive))
            return keyword.record;
    }
    return Record::None;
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

// The first number anywhere in a limit: "FL95" gives 95, "2500ft MSL" 2500; units are not read.
void setLimit(double& field, const QString& rest)
{
    static const QRegularExpression number(QStringLiteral("(\\d+\\.?\\d*)"));
    const QRegularExpressionMatch match = number.match(rest);
    if (match.hasMatch())
        field = match.captured(1).toDouble();
}

// Only degrees, minutes and seconds separated by colons; other notations are passed over.
void appendPoint(Sector& sector, const QString& line)
{
    static const QRegularExpression point(
        QStringLiteral("DP\\s+(\\d+):(\\d+):([\\d.]+)\\s*([NS])\\s+(\\d+):(\\d+):([\\d.]+)\\s*([EW])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = point.match(line);
    if (!match.hasMatch())
        return;
    const auto value = [&match](int first) {
        return sectorfile::dms(match.captured(first).toDouble(), match.captured(first + 1).toDouble(),
                               match.captured(first + 2).toDouble(), false);
    };
    double lat = value(1);
    double lon = value(5);
    if (match.captured(4).compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
        lat = -lat;
    if (match.captured(8).compare(QLatin1String("W"), Qt::CaseInsensitive) == 0)
        lon = -lon;
    sector.polygon.append(QPointF(lon, lat));
}

} // namespace

bool SectorManager::loadOpenAir(const QString& path)
{
    QByteArray content;
    if (!sectorfile::readFile(path, MaxFileBytes, &content))
        return false;

    // Built whole before anything is stored; the number in an id counts the airspaces read so
    // far, so an airspace dropped later leaves a gap instead of shifting the ones after it.
    QList<Sector> read;
    sectorfile::forEachLine(content, [&read](QByteArrayView bytes) {
        if (bytes.startsWith('*'))
            return;
        const QString line = sectorfile::text(bytes);
        const Record record = recordOf(line);
        if (record == Record::None || (record != Record::Class && read.isEmpty()))
            return;
        const QString rest = line.mid(3).trimmed();
        if (record == Record::Class) {
            Sector sector;
            sector.id = QStringLiteral("sector_%1").arg(read.size());
            setClassColours(sector, rest);
            read.append(sector);
            return;
        }
        Sector& current = read.last();
        switch (record) {
        case Record::Name: current.name = rest; break;
        case Record::Frequency: current.frequency = rest; break;
        case Record::Upper: setLimit(current.upper, rest); break;
        case Record::Lower: setLimit(current.lower, rest); break;
        case Record::Point: appendPoint(current, line); break;
        case Record::Class:
        case Record::None: break;
        }
    });

    int count = 0;
    for (Sector& sector : read) {
        if (!sectorfile::finishRing(sector.polygon))
            continue;
        store(generatedKey(path, sector.id), sector);
        ++count;
    }
    finishLoad(count, "sectors from OpenAir", path);
    return true;
}
