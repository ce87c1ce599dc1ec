#include "instructor/sectormanager.h"

#include "instructor/euroscopescan.h"
#include "instructor/sectorfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

// EuroScope sector files. Of an SCT file only the ARTCC boundary sections are read: segments
// listed under a name are chained into one ring per name. Of an ESE file only the airspace
// section: sector lines (lists of points) joined along each sector's border list. Both collect
// the whole file first and store at the end, so definitions may come in any order. A sector
// that cannot be built is left out with its reason, for the user.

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
        // A segment that meets only the chain's first point is turned to end there, so the ring
        // closes through it instead of crossing itself.
        if (distance(start, chain.constFirst()) < touching) {
            chain.append(end);
            chain.append(start);
            return;
        }
    }
    chain.append(start);
    chain.append(end);
}

// Airports, VORs, NDBs and fixes by name (upper case); the first definition of a name counts.
using NamedPoints = QHash<QString, QPointF>;

NamedPoints namedPoints(const QByteArray& sctContent)
{
    const sectorfile::Decode decode = sectorfile::decoderFor(sctContent);
    NamedPoints points;
    QString section;
    forEachSectionLine(
        sctContent, section,
        [&](QByteArrayView line) {
            if (section != QLatin1String("AIRPORT") && section != QLatin1String("VOR")
                && section != QLatin1String("NDB") && section != QLatin1String("FIXES"))
                return;
            qsizetype blank = 0;
            while (blank < line.size() && line[blank] != ' ' && line[blank] != '\t')
                ++blank;
            QPointF point;
            if (blank == 0 || !euroscope::findPoint(line.sliced(blank), &point))
                return;
            const QString name = decode(line.first(blank)).toUpper();
            if (!points.contains(name))
                points.insert(name, point);
        },
        [] {});
    return points;
}

// The SCT file that ships beside an ESE file: same folder, same name, any case of ".sct".
QString sctBeside(const QString& esePath)
{
    return QFileInfo(esePath).completeBaseName() + QStringLiteral(".sct");
}

// The points named in the SCT file beside the ESE file; nothing when there is no such file or it
// cannot be read.
std::optional<NamedPoints> namedPointsBeside(const QString& esePath)
{
    const QFileInfo ese(esePath);
    const QString wanted = sctBeside(esePath);
    const QStringList files = ese.absoluteDir().entryList(QDir::Files);
    for (const QString& file : files) {
        if (file.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray content;
        if (sectorfile::readFile(ese.absoluteDir().filePath(file), SectorManager::MaxFileBytes, &content))
            return namedPoints(content);
    }
    return std::nullopt;
}

// One "SECTOR:" definition. A name may be defined more than once: files build one controller's
// airspace from several volumes (stepped floors of a terminal area, pieces of a centre), each its
// own definition with its own limits and border.
struct EseSector
{
    QString name;
    double lower = 0.0;
    double upper = 0.0;
    QStringList borders;
};

double squaredDistance(const QPointF& a, const QPointF& b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// The border's lines in the listed order, each turned round where that joins it to the line
// before (the first: to the line after), without repeating the point where two lines meet. Files
// list a sector's lines in order round it but keep each line in whatever direction it was drawn,
// often shared by two sectors that go round it opposite ways. A line listed twice is used once.
QPolygonF borderRing(const EseSector& sector, const QHash<QString, QPolygonF>& lines)
{
    QList<const QPolygonF*> parts;
    QSet<QString> used;
    for (const QString& lineId : sector.borders) {
        const auto line = lines.constFind(lineId);
        if (line == lines.constEnd() || line->isEmpty() || used.contains(lineId))
            continue;
        used.insert(lineId);
        parts.append(&*line);
    }
    QPolygonF ring;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QPolygonF& line = *parts.at(i);
        bool reversed = false;
        if (!ring.isEmpty()) {
            reversed = squaredDistance(line.constLast(), ring.constLast())
                       < squaredDistance(line.constFirst(), ring.constLast());
        } else if (i + 1 < parts.size()) {
            const QPolygonF& next = *parts.at(i + 1);
            const auto nearest = [&next](const QPointF& p) {
                return std::min(squaredDistance(p, next.constFirst()), squaredDistance(p, next.constLast()));
            };
            reversed = nearest(line.constFirst()) < nearest(line.constLast());
        }
        const auto add = [&ring](const QPointF& point) {
            if (ring.isEmpty() || !sectorfile::samePoint(point, ring.constLast()))
                ring.append(point);
        };
        if (reversed) {
            for (auto it = line.crbegin(); it != line.crend(); ++it)
                add(*it);
        } else {
            for (const QPointF& point : line)
                add(point);
        }
    }
    return ring;
}

// "CIRCLE_SECTORLINE:id:centre:radius" with a named centre, or "CIRCLE_SECTORLINE:id:lat:lon:radius";
// the radius in nautical miles. Gives why the circle cannot be drawn, empty when it was;
// `outOfRange` tells a centre off the Earth or a radius too large. `named` is the SCT file's
// points, nothing when there is no SCT file beside the ESE file.
QString circleLine(const QStringList& parts, const std::optional<NamedPoints>& named, const QString& sctName,
                   QPolygonF* out, bool* outOfRange)
{
    QPointF centre;
    QString radiusText;
    if (parts.size() == 5) {
        const QString text = parts.at(2).trimmed() + QLatin1Char(':') + parts.at(3).trimmed();
        if (!euroscope::findCoordinate(text.toLatin1(), &centre))
            return QCoreApplication::translate("SectorManager", "无法读取的圆心坐标: %1").arg(text);
        radiusText = parts.at(4).trimmed();
    } else if (parts.size() == 4) {
        const QString name = parts.at(2).trimmed();
        if (!named)
            return QCoreApplication::translate("SectorManager", "圆心 %1 只能从同名的 SCT 文件 (%2) 读取, 旁边没有这个文件")
                .arg(name, sctName);
        const auto found = named->find(name.toUpper());
        if (found == named->end())
            return QCoreApplication::translate("SectorManager", "圆心 %1 在 SCT 文件 (%2) 中没有定义").arg(name, sctName);
        centre = *found;
        radiusText = parts.at(3).trimmed();
    } else {
        return QCoreApplication::translate("SectorManager", "圆形扇区线的字段数不对");
    }
    bool ok = false;
    const double radius = radiusText.toDouble(&ok);
    if (!ok || !std::isfinite(radius) || radius <= 0.0)
        return QCoreApplication::translate("SectorManager", "无法读取的半径: %1").arg(radiusText);
    *outOfRange = !sectorfile::onEarth(centre) || radius > sectorfile::MaxRadiusNm;
    sectorfile::appendCircle(*out, centre, radius);
    return QString();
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

SectorManager::Batch SectorManager::readSct(const QString& path)
{
    Batch batch;
    batch.path = path;
    batch.kind = "sectors from SCT";
    QByteArray content;
    if (!sectorfile::readFile(path, MaxFileBytes, &content, &batch.error))
        return batch;
    batch.error = sectorfile::emptyOrBinary(content);
    if (!batch.error.isEmpty())
        return batch;
    // Files saved by older editors are in the Windows code page ("SAVF\xb7SAWC_APP").
    const sectorfile::Decode decode = sectorfile::decoderFor(content);

    QString section;
    QMap<QString, QPolygonF> chains;
    // Segments of one name mostly come together: the chain of the last name is kept at hand. A
    // line of two points without a name continues it, as files draw a boundary under one name.
    QByteArray lastName;
    QPolygonF* lastChain = nullptr;
    QByteArray unnamed;
    forEachSectionLine(
        content, section,
        [&](QByteArrayView line) {
            if (section != QLatin1String("ARTCC") && section != QLatin1String("ARTCC LOW")
                && section != QLatin1String("ARTCC HIGH"))
                return;
            QByteArrayView name;
            QPointF start;
            QPointF end;
            bool continued = false;
            if (!euroscope::scanSegment(line, &name, &start, &end)) {
                // Read with a stand-in name, so the points follow the very rule of named lines.
                if (!lastChain || line.isEmpty() || (line[0] != 'N' && line[0] != 'S'))
                    return;
                unnamed = "- " + line.toByteArray();
                if (!euroscope::scanSegment(unnamed, &name, &start, &end))
                    return;
                continued = true;
            }
            // A point at exactly 0, 0 is what an unreadable coordinate gives; its line is skipped.
            if ((start.x() == 0.0 && start.y() == 0.0) || (end.x() == 0.0 && end.y() == 0.0))
                return;
            if (!continued && (!lastChain || name != lastName)) {
                lastName = name.toByteArray();
                lastChain = &chains[decode(name)];
            }
            addSegment(*lastChain, start, end);
        },
        [&] { lastChain = nullptr; });

    sectorfile::PointBudget budget(path);
    for (auto chain = chains.begin(); chain != chains.end(); ++chain) {
        Sector sector;
        sector.polygon = chain.value();
        if (!sectorfile::finishRing(sector.polygon))
            continue;
        if (!sectorfile::onEarth(sector.polygon)) {
            budget.refuseOutOfRange(chain.key());
            continue;
        }
        if (!budget.admit(sector.polygon, chain.key()))
            continue;
        sector.id = chain.key();
        sector.name = chain.key();
        const QString key = sector.id; // taken before the sector is moved
        batch.keyed.emplace_back(key, stored(std::move(sector)));
    }
    batch.leftOut = budget.takeLeftOut();
    return batch;
}

SectorManager::Batch SectorManager::readEse(const QString& path)
{
    Batch batch;
    batch.path = path;
    batch.kind = "sectors from ESE";
    QByteArray content;
    if (!sectorfile::readFile(path, MaxFileBytes, &content, &batch.error))
        return batch;
    batch.error = sectorfile::emptyOrBinary(content);
    if (!batch.error.isEmpty())
        return batch;
    const sectorfile::Decode decode = sectorfile::decoderFor(content);

    QString section;
    QHash<QString, QPolygonF> lines;
    // Lines with a point (or a circle's centre) off the Earth: the same check as SCT boundaries
    // get, on the points the file gives. A circle drawn round a centre near the date line rightly
    // goes past 180 degrees, so the ring itself is not held to it.
    QSet<QString> offEarthLines;
    // Circle lines that could not be drawn, with the reason, told with the sectors they border.
    QHash<QString, QString> unbuiltLines;
    std::vector<EseSector> eseSectors; // every definition, in file order
    std::size_t currentSector = 0;
    bool inSector = false;
    QString currentLine;
    std::optional<NamedPoints> named; // read when a circle first names its centre
    bool namedRead = false;
    forEachSectionLine(
        content, section,
        [&](QByteArrayView bytes) {
            if (section != QLatin1String("AIRSPACE"))
                return;
            const QString line = decode(bytes);
            if (startsWithKeyword(line, "SECTORLINE:")) {
                currentLine = line.mid(11).trimmed();
                lines[currentLine].clear();
                offEarthLines.remove(currentLine);
                unbuiltLines.remove(currentLine);
                inSector = false;
            } else if (startsWithKeyword(line, "CIRCLE_SECTORLINE:")) {
                // A circle is a whole line by itself: COORD lines after it add nothing.
                currentLine.clear();
                inSector = false;
                const QStringList parts = line.split(QLatin1Char(':'));
                const QString id = parts.at(1).trimmed();
                if (parts.size() == 4 && !namedRead) {
                    named = namedPointsBeside(path);
                    namedRead = true;
                }
                // Defined again, the line starts afresh, whether the new circle can be drawn or not.
                lines.remove(id);
                offEarthLines.remove(id);
                unbuiltLines.remove(id);
                QPolygonF circle;
                bool outOfRange = false;
                const QString why = circleLine(parts, named, sctBeside(path), &circle, &outOfRange);
                if (!why.isEmpty()) {
                    unbuiltLines.insert(id, why);
                    return;
                }
                lines.insert(id, circle);
                if (outOfRange)
                    offEarthLines.insert(id);
            } else if (startsWithKeyword(line, "COORD:")) {
                if (currentLine.isEmpty())
                    return;
                QPointF point;
                if (euroscope::findCoordinate(bytes.sliced(6), &point)) {
                    lines[currentLine].append(point);
                    if (!sectorfile::onEarth(point))
                        offEarthLines.insert(currentLine);
                }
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
                eseSectors.push_back(std::move(sector));
                currentSector = eseSectors.size() - 1;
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

    // Why a sector's border gave no ring, for the user: a circle it names that could not be
    // drawn, lines it names that the file never defines, or too few points.
    const auto whyNoRing = [&lines, &unbuiltLines](const EseSector& sector) {
        for (const QString& id : sector.borders) {
            const auto unbuilt = unbuiltLines.constFind(id);
            if (unbuilt != unbuiltLines.constEnd())
                return tr("扇区线 %1: %2").arg(id, *unbuilt);
        }
        const bool anyDefined = std::any_of(sector.borders.cbegin(), sector.borders.cend(),
                                            [&lines](const QString& id) { return lines.contains(id); });
        if (anyDefined)
            return tr("边界少于三个不同的点");
        constexpr int shown = 3;
        QStringList ids = sector.borders.mid(0, shown);
        if (sector.borders.size() > shown)
            ids << QStringLiteral("…");
        return tr("边界所用的扇区线都没有定义: %1").arg(ids.join(QLatin1Char(':')));
    };

    // Sectors share lines, a few times each in real files; a file that makes each of many sectors
    // use many long lines could still ask for far more points than it holds, so the rings of one
    // file may hold at most this many times the points its lines define.
    qint64 budget = 0;
    for (const QPolygonF& line : std::as_const(lines))
        budget += line.size();
    budget *= 16;
    sectorfile::PointBudget points(path);
    QList<SectorLeftOut> pastBudget;
    const QString overBudget = tr("边界点总数超出文件的限度");
    // A name defined again is another volume and is kept under "<name>#2", "#3", …; a definition
    // repeated word for word (the same limits and border, for another owner list) is the same
    // airspace and is stored once. Most names are defined once, so only repeats are compared.
    struct Volume
    {
        const EseSector* sector;
        QString id;
    };
    std::vector<Volume> volumes;
    volumes.reserve(eseSectors.size());
    {
        sectorfile::UniqueIds ids;
        QHash<QString, const EseSector*> firstOfName;
        QSet<QString> laterDefinitions; // name, limits and border of the repeats taken
        for (const EseSector& eseSector : eseSectors) {
            const auto first = firstOfName.constFind(eseSector.name);
            if (first == firstOfName.constEnd()) {
                firstOfName.insert(eseSector.name, &eseSector);
            } else {
                const EseSector& earlier = **first;
                if (earlier.lower == eseSector.lower && earlier.upper == eseSector.upper
                    && earlier.borders == eseSector.borders)
                    continue;
                const QString definition = eseSector.name + QLatin1Char('\n')
                                           + QString::number(eseSector.lower, 'g', 17) + QLatin1Char('\n')
                                           + QString::number(eseSector.upper, 'g', 17) + QLatin1Char('\n')
                                           + eseSector.borders.join(QLatin1Char(':'));
                if (laterDefinitions.contains(definition))
                    continue;
                laterDefinitions.insert(definition);
            }
            volumes.push_back({&eseSector, ids.take(eseSector.name)});
        }
    }
    // Built in key order, the order the store takes them best.
    std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) { return a.id < b.id; });
    for (const Volume& volume : volumes) {
        const EseSector& eseSector = *volume.sector;
        if (budget < 0) {
            pastBudget.append({eseSector.name, overBudget});
            continue;
        }
        if (eseSector.borders.isEmpty()) {
            points.leaveOut(eseSector.name, tr("没有边界"));
            continue;
        }
        Sector sector;
        sector.polygon = borderRing(eseSector, lines);
        budget -= sector.polygon.size();
        if (budget < 0) {
            qWarning().noquote() << "[SectorManager] Too many border points, sectors from" << eseSector.name
                                 << "on are left out:" << path;
            pastBudget.append({eseSector.name, overBudget});
            continue;
        }
        if (!sectorfile::finishRing(sector.polygon)) {
            points.leaveOut(eseSector.name, whyNoRing(eseSector));
            continue;
        }
        // A ring through a point off the Earth would give a minimum safe altitude far from where
        // the sector is.
        if (std::any_of(eseSector.borders.cbegin(), eseSector.borders.cend(),
                        [&offEarthLines](const QString& line) { return offEarthLines.contains(line); })) {
            points.refuseOutOfRange(eseSector.name);
            continue;
        }
        if (!points.admit(sector.polygon, eseSector.name))
            continue;
        sector.id = volume.id;
        sector.name = eseSector.name;
        sector.lower = eseSector.lower;
        sector.upper = eseSector.upper;
        batch.keyed.emplace_back(volume.id, stored(std::move(sector)));
    }
    batch.leftOut = points.takeLeftOut() + pastBudget;
    return batch;
}
