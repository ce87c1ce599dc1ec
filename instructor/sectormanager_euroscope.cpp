#include "instructor/sectormanager.h"

#include "instructor/euroscopescan.h"
#include "instructor/sectorfile.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

// EuroScope sector files. Of an SCT file only the ARTCC boundary sections are read: segments
// listed under a name are chained into one ring per name. Of an ESE file only the airspace
// section: sector lines (lists of points) joined along each sector's border list. Both collect
// the whole file first and store at the end, so definitions may come in any order.

namespace {

// "N050.01.02.000" style: hemisphere, then degrees, minutes and seconds separated by points.
double coordinateValue(const QRegularExpressionMatch& match, int first, QChar negative)
{
    return sectorfile::dms(match.captured(first + 1).toDouble(), match.captured(first + 2).toDouble(),
                           match.captured(first + 3).toDouble(), match.capturedView(first) == negative);
}

// Comments are skipped; a "[...]" line is never data and, with its "]", names the section that
// the lines below belong to. Calls handle(line) for data lines and sectionChanged() for headers.
template <typename DataHandler, typename SectionHandler>
void forEachSectionLine(const QByteArray& content, QString& section, DataHandler&& handle,
                        SectionHandler&& sectionChanged)
{
    sectorfile::forEachLine(content, [&](QByteArrayView line) {
        if (line.startsWith(';'))
            return;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            if (close < 0)
                return;
            section = sectorfile::text(line.sliced(1, close - 1)).trimmed().toUpper();
            sectionChanged();
            return;
        }
        handle(line);
    });
}

// Sum of the longitude and latitude differences, in degrees.
double distance(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

void addSegment(QPolygonF& chain, const QPointF& start, const QPointF& end)
{
    constexpr double touching = 0.005;
    if (!chain.isEmpty()) {
        const QPointF last = chain.constLast();
        if (distance(start, last) < touching) {
            chain.append(end);
            return;
        }
        if (distance(end, last) < touching) {
            chain.append(start);
            return;
        }
    }
    chain.append(start);
    chain.append(end);
}

struct EseSector
{
    QString name;
    double lower = 0.0;
    double upper = 0.0;
    QStringList borders;
};

// The border's lines in the listed order, each in its own direction, without repeating the point
// where one line ends and the next begins.
QPolygonF borderRing(const EseSector& sector, const QHash<QString, QPolygonF>& lines)
{
    QPolygonF ring;
    for (const QString& lineId : sector.borders) {
        const auto line = lines.constFind(lineId);
        if (line == lines.constEnd())
            continue;
        for (const QPointF& point : *line) {
            if (ring.isEmpty() || !sectorfile::samePoint(point, ring.constLast()))
                ring.append(point);
        }
    }
    return ring;
}

bool startsWithKeyword(const QString& line, const char* keyword)
{
    return line.startsWith(QLatin1String(keyword), Qt::CaseInsensitive);
}

} // namespace

double SectorManager::parseCoord(const QString& text)
{
    static const QRegularExpression coordinate(
        QStringLiteral("([NS])(\\d+)\\.(\\d+)\\.(\\d+\\.?\\d*)\\s+([EW])(\\d+)\\.(\\d+)\\.(\\d+\\.?\\d*)"));
    const QRegularExpressionMatch match = coordinate.match(text);
    if (!match.hasMatch())
        return 0.0;
    return coordinateValue(match, 1, QLatin1Char('S'));
}

bool SectorManager::loadSct(const QString& path)
{
    QByteArray content;
    if (!sectorfile::readFile(path, MaxFileBytes, &content))
        return false;

    QString section;
    QMap<QString, QPolygonF> chains;
    // Segments of one name mostly come together: the chain of the last name is kept at hand.
    QByteArray lastName;
    QPolygonF* lastChain = nullptr;
    forEachSectionLine(
        content, section,
        [&](QByteArrayView line) {
            if (section != QLatin1String("ARTCC") && section != QLatin1String("ARTCC LOW")
                && section != QLatin1String("ARTCC HIGH"))
                return;
            QByteArrayView name;
            QPointF start;
            QPointF end;
            if (!euroscope::scanSegment(line, &name, &start, &end))
                return;
            // A point at exactly 0, 0 is what an unreadable coordinate gives; its line is skipped.
            if ((start.x() == 0.0 && start.y() == 0.0) || (end.x() == 0.0 && end.y() == 0.0))
                return;
            if (!lastChain || name != lastName) {
                lastName = name.toByteArray();
                lastChain = &chains[sectorfile::text(name)];
            }
            addSegment(*lastChain, start, end);
        },
        [] {});

    int count = 0;
    for (auto chain = chains.begin(); chain != chains.end(); ++chain) {
        Sector sector;
        sector.polygon = chain.value();
        if (!sectorfile::finishRing(sector.polygon))
            continue;
        sector.id = chain.key();
        sector.name = chain.key();
        store(sector.id, sector);
        ++count;
    }
    finishLoad(count, "sectors from SCT", path);
    return true;
}

bool SectorManager::loadEse(const QString& path)
{
    QByteArray content;
    if (!sectorfile::readFile(path, MaxFileBytes, &content))
        return false;

    QString section;
    QHash<QString, QPolygonF> lines;
    QMap<QString, EseSector> eseSectors;
    QString currentLine;
    QString currentSector;
    bool inSector = false;
    forEachSectionLine(
        content, section,
        [&](QByteArrayView bytes) {
            if (section != QLatin1String("AIRSPACE"))
                return;
            const QString line = sectorfile::text(bytes);
            if (startsWithKeyword(line, "SECTORLINE:")) {
                currentLine = line.mid(11).trimmed();
                lines[currentLine].clear();
                inSector = false;
            } else if (startsWithKeyword(line, "CIRCLE_SECTORLINE:")) {
                currentLine.clear();
                inSector = false;
            } else if (startsWithKeyword(line, "COORD:")) {
                if (currentLine.isEmpty())
                    return;
                QPointF point;
                if (euroscope::findCoordinate(bytes.sliced(6), &point))
                    lines[currentLine].append(point);
            } else if (startsWithKeyword(line, "DISPLAY")) {
                return;
            } else if (startsWithKeyword(line, "SECTOR:")) {
                const QStringList parts = line.split(QLatin1Char(':'));
                if (parts.size() < 4)
                    return;
                EseSector sector;
                sector.name = parts.at(1);
                sector.lower = parts.at(2).toDouble();
                sector.upper = parts.at(3).toDouble();
                eseSectors.insert(sector.name, sector);
                currentSector = sector.name;
                inSector = true;
            } else if (startsWithKeyword(line, "BORDER:")) {
                if (inSector)
                    eseSectors[currentSector].borders = line.mid(7).split(QLatin1Char(':'));
            }
        },
        [&] {
            currentLine.clear();
            inSector = false;
        });

    int count = 0;
    for (const EseSector& eseSector : std::as_const(eseSectors)) {
        if (eseSector.borders.isEmpty())
            continue;
        Sector sector;
        sector.polygon = borderRing(eseSector, lines);
        if (!sectorfile::finishRing(sector.polygon))
            continue;
        sector.id = eseSector.name;
        sector.name = eseSector.name;
        sector.lower = eseSector.lower;
        sector.upper = eseSector.upper;
        store(sector.id, sector);
        ++count;
    }
    finishLoad(count, "sectors from ESE", path);
    return true;
}
