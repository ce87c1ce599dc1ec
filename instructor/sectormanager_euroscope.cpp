#include "instructor/sectormanager.h"

#include "instructor/euroscopescan.h"
#include "airspace/sectorfile.h"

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

double squaredDistance(const QPointF& a, const QPointF& b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// Sum of the longitude and latitude differences, in degrees.
double distance(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

// Two points closer than this (the sum of the longitude and latitude differences, in degrees)
// meet: segments of a boundary drawn by hand meet within it.
constexpr double sctTouching = 0.005;
// Lines of an ESE border meet where the file gives one point twice; this only absorbs the
// rounding of its decimal seconds.
constexpr double eseTouching = 1e-7;

// The segments of one name and section in file order, as pieces: a segment that meets the end of
// the piece before it continues it (turned round when it meets by its end); one that meets only
// the piece's first point closes it through that point; any other starts a piece of its own.
void addSegment(QList<QPolygonF>& pieces, const QPointF& start, const QPointF& end)
{
    if (!pieces.isEmpty()) {
        QPolygonF& chain = pieces.last();
        const QPointF last = chain.constLast();
        if (distance(start, last) < sctTouching) {
            chain.append(end);
            return;
        }
        if (distance(end, last) < sctTouching) {
            chain.append(start);
            return;
        }
        // A segment that meets only the chain's first point is turned to end there, so the ring
        // closes through it instead of crossing itself.
        if (distance(start, chain.constFirst()) < sctTouching) {
            chain.append(end);
            chain.append(start);
            return;
        }
    }
    pieces.append(QPolygonF{start, end});
}

// Key of the cell of a grid of `size` degrees that holds the point.
quint64 cellOf(const QPointF& point, double size, qint64 dx = 0, qint64 dy = 0)
{
    const qint64 x = qint64(std::floor(point.x() / size)) + dx;
    const qint64 y = qint64(std::floor(point.y() / size)) + dy;
    return (quint64(x) << 32) ^ quint64(y & 0xffffffff);
}

// Lines joined end to end where their ends meet (within `touching`), whatever order they are
// listed in and whichever way each was drawn: each line is used once, turned round where it meets
// by its far end. A chain starts with the first line not yet used, turned to face the line listed
// after it, and grows at its end (by the next listed line when that meets it, else by the first
// listed one that does), then at its start the same way; a line that meets none is a chain by
// itself. Where two lines meet, the point is kept once. `dedupe` (ESE lines): a point that
// repeats the one before it is left out anywhere, and a joint is one point only when the two ends
// are the same point; without it (SCT pieces) the lines' points are kept as drawn and the second
// end of a joint is left out whenever the two meet. `starts`, when given, gets the line each chain
// started from.
QList<QPolygonF> joinByEnds(const QList<QPolygonF>& lines, double touching, bool dedupe,
                            QList<qsizetype>* starts = nullptr)
{
    const qsizetype count = lines.size();
    QList<QPolygonF> chains;

    // The ends of every line, on a grid of cells as wide as `touching`: the ends that meet a point
    // lie in its cell or the eight around it. A border of a few lines is searched line by line.
    constexpr qsizetype fewLines = 16;
    QMultiHash<quint64, qsizetype> ends;
    if (count > fewLines) {
        ends.reserve(count * 2);
        for (qsizetype i = 0; i < count; ++i) {
            ends.insert(cellOf(lines[i].constFirst(), touching), i);
            ends.insert(cellOf(lines[i].constLast(), touching), i);
        }
    }
    std::vector<bool> used(size_t(count), false);
    const auto meets = [touching](const QPointF& a, const QPointF& b) { return distance(a, b) < touching; };
    // The line that meets the point: `preferred` when it does, else the first listed; -1 for none.
    const auto lineMeeting = [&](const QPointF& point, qsizetype preferred) {
        const auto meetsLine = [&](qsizetype i) {
            return !used[size_t(i)] && (meets(lines[i].constFirst(), point) || meets(lines[i].constLast(), point));
        };
        if (preferred < count && meetsLine(preferred))
            return preferred;
        qsizetype found = -1;
        if (count <= fewLines) {
            for (qsizetype i = 0; i < count && found < 0; ++i) {
                if (meetsLine(i))
                    found = i;
            }
            return found;
        }
        for (qint64 dx = -1; dx <= 1; ++dx) {
            for (qint64 dy = -1; dy <= 1; ++dy) {
                const quint64 cell = cellOf(point, touching, dx, dy);
                for (auto it = ends.constFind(cell); it != ends.constEnd() && it.key() == cell; ++it) {
                    const qsizetype i = it.value();
                    if ((found < 0 || i < found) && meetsLine(i))
                        found = i;
                }
            }
        }
        return found;
    };
    // Appends the line's points in the order given, the first of them being the joint.
    const auto add = [dedupe, &meets](QPolygonF& chain, auto begin, auto end) {
        for (auto it = begin; it != end; ++it) {
            bool repeated = false;
            if (!chain.isEmpty() && dedupe)
                repeated = sectorfile::samePoint(*it, chain.constLast());
            else if (!chain.isEmpty() && it == begin)
                repeated = meets(*it, chain.constLast());
            if (!repeated)
                chain.append(*it);
        }
    };
    for (qsizetype first = 0; first < count; ++first) {
        if (used[size_t(first)])
            continue;
        used[size_t(first)] = true;
        QPolygonF chain;
        add(chain, lines[first].cbegin(), lines[first].cend());
        const qsizetype next = first + 1;
        if (next < count && !used[size_t(next)]) {
            const QPolygonF& after = lines[next];
            const auto nearest = [&after](const QPointF& p) {
                return std::min(squaredDistance(p, after.constFirst()), squaredDistance(p, after.constLast()));
            };
            if (nearest(chain.constFirst()) < nearest(chain.constLast()))
                std::reverse(chain.begin(), chain.end());
        }
        // Grown at its end, then (turned round, so it grows at its end again and every point is
        // copied once) at its start.
        const auto extend = [&](qsizetype last) {
            for (;;) {
                const qsizetype i = lineMeeting(chain.constLast(), last + 1);
                if (i < 0)
                    return;
                used[size_t(i)] = true;
                last = i;
                const QPolygonF& line = lines[i];
                if (meets(line.constFirst(), chain.constLast()))
                    add(chain, line.cbegin(), line.cend());
                else
                    add(chain, line.crbegin(), line.crend());
            }
        };
        extend(first);
        if (lineMeeting(chain.constFirst(), count) >= 0) {
            std::reverse(chain.begin(), chain.end());
            extend(count);
            std::reverse(chain.begin(), chain.end());
        }
        chains.append(std::move(chain));
        if (starts)
            starts->append(first);
    }
    return chains;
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
    QString lower; // the limits as written: feet above sea level
    QString upper;
    QStringList borders;
};

// An ESE limit: a number of feet above sea level. Anything else (a word, "inf", "1e999") is no
// limit the reader knows: unknown, with the text as written.
void setEseLimit(const QString& written, double* feet, Sector::LimitReference* reference, QString* text)
{
    const std::optional<sectorfile::Limit> limit = sectorfile::readLimit(written.toUtf8());
    if (limit && limit->reference == Sector::LimitReference::MeanSeaLevel) {
        *feet = limit->feet;
        *reference = limit->reference;
        return;
    }
    *feet = 0.0;
    *reference = Sector::LimitReference::Unknown;
    *text = written.trimmed();
}

// The limit as a definition compares it: "1000" and "1000.0" are one limit.
QString limitKey(const QString& written)
{
    double feet = 0.0;
    Sector::LimitReference reference = Sector::LimitReference::MeanSeaLevel;
    QString text;
    setEseLimit(written, &feet, &reference, &text);
    return reference == Sector::LimitReference::Unknown ? QLatin1Char('?') + text : QString::number(feet, 'g', 17);
}

// The border's lines joined into one ring by the points where they meet, whatever order they
// are listed in: files keep each line in whatever direction it was drawn, often shared by two
// sectors that go round it opposite ways, and do not always list a sector's lines in order round
// it. A line listed twice is used once; lines the file does not define are passed over (the
// sector is told without a ring when none is left). Empty, with the lines of every piece in
// `pieces`, when the lines make more than one piece.
QPolygonF borderRing(const EseSector& sector, const QHash<QString, QPolygonF>& lines, QStringList* pieces)
{
    QList<QPolygonF> parts;
    QStringList ids;
    QSet<QString> used;
    for (const QString& lineId : sector.borders) {
        const auto line = lines.constFind(lineId);
        if (line == lines.constEnd() || line->isEmpty() || used.contains(lineId))
            continue;
        used.insert(lineId);
        // A line that stays on one point adds no side: the sides round it meet there.
        const QPointF first = line->constFirst();
        if (line->size() > 1
            && std::all_of(line->cbegin(), line->cend(),
                           [&first](const QPointF& point) { return sectorfile::samePoint(point, first); }))
            continue;
        parts.append(*line);
        ids.append(lineId);
    }
    if (parts.isEmpty())
        return QPolygonF();
    QList<qsizetype> starts;
    QList<QPolygonF> chains = joinByEnds(parts, eseTouching, true, &starts);
    if (chains.size() == 1)
        return chains.takeFirst();
    for (const qsizetype start : std::as_const(starts))
        pieces->append(ids.at(start));
    return QPolygonF();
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

    // One drawing per name and section: a name drawn under [ARTCC] and again under [ARTCC HIGH]
    // is two drawings. Segments of one name mostly come together: the drawing of the last name is
    // kept at hand. A line of two points without a name continues it, as files draw a boundary
    // under one name.
    struct Drawing
    {
        QString name;
        int section = 0; // the order of the first section it was drawn in
        QList<QPolygonF> pieces;
    };
    std::vector<Drawing> drawings;
    QHash<QString, std::size_t> drawingOf; // section and name
    QHash<QString, int> sectionOrder;
    QString section;
    QByteArray lastName;
    Drawing* last = nullptr;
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
                if (!last || line.isEmpty() || (line[0] != 'N' && line[0] != 'S'))
                    return;
                unnamed = "- " + line.toByteArray();
                if (!euroscope::scanSegment(unnamed, &name, &start, &end))
                    return;
                continued = true;
            }
            if (!continued && (!last || name != lastName)) {
                lastName = name.toByteArray();
                const QString decoded = decode(name);
                const QString key = section + QLatin1Char('\n') + decoded;
                const auto found = drawingOf.constFind(key);
                if (found != drawingOf.constEnd()) {
                    last = &drawings[*found];
                } else {
                    const auto order = sectionOrder.insert(section, sectionOrder.value(section, sectionOrder.size()));
                    drawingOf.insert(key, drawings.size());
                    drawings.push_back({decoded, *order, {}});
                    // The drawings' addresses change as the list grows: every one is found again.
                    last = &drawings.back();
                }
            }
            // A point at exactly 0, 0 is what an unreadable coordinate gives, or a placeholder that
            // opens a drawing: that segment alone is skipped, the name's lines after it stay.
            if ((start.x() == 0.0 && start.y() == 0.0) || (end.x() == 0.0 && end.y() == 0.0))
                return;
            addSegment(last->pieces, start, end);
        },
        [&] { last = nullptr; });

    // Stored by name, a name's drawings in the order of their sections.
    std::vector<const Drawing*> ordered;
    ordered.reserve(drawings.size());
    for (const Drawing& drawing : drawings)
        ordered.push_back(&drawing);
    std::sort(ordered.begin(), ordered.end(), [](const Drawing* a, const Drawing* b) {
        return a->name != b->name ? a->name < b->name : a->section < b->section;
    });
    sectorfile::PointBudget budget(path);
    sectorfile::UniqueIds ids;
    for (const Drawing* drawing : ordered) {
        const QString& name = drawing->name;
        if (drawing->pieces.isEmpty()) {
            budget.leaveOut(name, tr("没有可读的线段"));
            continue;
        }
        // Its pieces joined where their ends meet: one piece is the boundary, closed where it
        // ends. A drawing that stays in several pieces (zones drawn one after another under one
        // name) gives a boundary for each piece that encloses an area; pieces of fewer than three
        // points (lines that meet nothing, as routes are drawn) enclose none and are told.
        const QList<QPolygonF> pieces = joinByEnds(drawing->pieces, sctTouching, false);
        qsizetype lines = 0;
        for (const QPolygonF& piece : pieces) {
            Sector sector;
            sector.polygon = piece;
            if (!sectorfile::finishRing(sector.polygon)) {
                ++lines;
                continue;
            }
            if (!sectorfile::onEarth(sector.polygon)) {
                budget.refuseOutOfRange(name);
                continue;
            }
            if (!budget.admit(sector.polygon, name))
                continue;
            sector.id = ids.take(name);
            sector.name = name;
            const QString key = sector.id; // taken before the sector is moved
            batch.keyed.emplace_back(key, stored(std::move(sector)));
        }
        if (lines > 0 && pieces.size() == 1)
            budget.leaveOut(name, tr("边界少于三个不同的点"));
        else if (lines > 0)
            budget.leaveOut(name, tr("%1 条线没有闭合, 不是区域").arg(lines));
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
                sector.lower = parts.at(2);
                sector.upper = parts.at(3);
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
                if (limitKey(earlier.lower) == limitKey(eseSector.lower)
                    && limitKey(earlier.upper) == limitKey(eseSector.upper)
                    && earlier.borders == eseSector.borders)
                    continue;
                const QString definition = eseSector.name + QLatin1Char('\n') + limitKey(eseSector.lower)
                                           + QLatin1Char('\n') + limitKey(eseSector.upper) + QLatin1Char('\n')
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
        QStringList pieces;
        sector.polygon = borderRing(eseSector, lines, &pieces);
        if (!pieces.isEmpty()) {
            points.leaveOut(eseSector.name, tr("边界的扇区线首尾不相接 (%1 段: %2)")
                                                .arg(pieces.size())
                                                .arg(pieces.join(QLatin1String(", "))));
            continue;
        }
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
        setEseLimit(eseSector.lower, &sector.lower, &sector.lowerReference, &sector.lowerText);
        setEseLimit(eseSector.upper, &sector.upper, &sector.upperReference, &sector.upperText);
        batch.keyed.emplace_back(volume.id, stored(std::move(sector)));
    }
    batch.leftOut = points.takeLeftOut() + pastBudget;
    return batch;
}
