/*
 * Finds the two Navigraph packages on disk, lists the BGL files and the cycle information in them,
 * and removes twin rows from the navigation tables. findPackages settles the root and the package
 * paths, and bglFiles and cycleInfoFolder work from its result; an empty path stands for a missing
 * package all the way through. removeNearDuplicates stands apart: it touches the database only and
 * has an effect once rows are written.
 */
#include "navimport/navigraphmsfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>

namespace navigraphmsfs {

namespace {

const char* const kBaseNames[] = {"navigraph-navdata-base", "navigraph-nav-base"};
const char* const kJeppNames[] = {"navigraph-navdata", "navigraph-nav-jepp"};

// Array order is priority: when both names exist, the first wins. The result is null when neither
// exists, which the callers test with isEmpty(). A plain file of that name counts as existing too.
template <size_t N>
QString firstExisting(const QDir& dir, const char* const (&names)[N])
{
    for (const char* name : names) {
        const QString path = dir.filePath(QLatin1String(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QString communityFolder(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("Packages/Community"));
}

void appendBglFiles(const QString& package, QStringList& out)
{
    QDirIterator it(package, {QStringLiteral("*.bgl")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // next() has to come before fileName(), which gives the bare name of the entry just
        // returned; the exclusion test needs that name because it looks at its beginning.
        const QString path = it.next();
        if (!isExcludedBgl(it.fileName()))
            out << path;
    }
}

} // namespace

bool holdsPackages(const QString& folder)
{
    // Looks in the folder itself only; packages under Packages/Community do not count here, though
    // findPackages would find them.
    const QDir dir(folder);
    return !firstExisting(dir, kBaseNames).isEmpty() && !firstExisting(dir, kJeppNames).isEmpty();
}

Packages findPackages(const QString& folder)
{
    Packages p;
    p.root = folder;
    // The fallback is taken only when Community really holds a base package; otherwise the root
    // stays as given and base ends up empty. Both packages are then searched in that one root, so
    // a jepp package lying directly in the folder is never paired with a base from Community.
    if (firstExisting(QDir(folder), kBaseNames).isEmpty()) {
        const QString community = communityFolder(folder);
        if (QFileInfo(community).exists() && !firstExisting(QDir(community), kBaseNames).isEmpty())
            p.root = QFileInfo(community).absoluteFilePath();
    }
    const QDir root(p.root);
    p.base = firstExisting(root, kBaseNames);
    p.jepp = firstExisting(root, kJeppNames);
    return p;
}

bool isExcludedBgl(const QString& fileName)
{
    return fileName.startsWith(QLatin1String("Maintenance"), Qt::CaseInsensitive)
        || fileName.startsWith(QLatin1String("AIRACCycle"), Qt::CaseInsensitive);
}

QStringList bglFiles(const Packages& packages)
{
    QStringList files;
    if (!packages.base.isEmpty())
        appendBglFiles(packages.base, files);
    if (!packages.jepp.isEmpty())
        appendBglFiles(packages.jepp, files);
    return files;
}

QString cycleInfoFolder(const Packages& packages)
{
    for (const QString& package : {packages.base, packages.jepp}) {
        // An empty path must be skipped: QDir would take it as the working directory and look for
        // ContentInfo there.
        if (package.isEmpty())
            continue;
        const QString folder = QDir(package).filePath(QStringLiteral("ContentInfo"));
        if (QFileInfo(folder).isDir() && QFileInfo::exists(QDir(folder).filePath(QStringLiteral("cycle_info.txt"))))
            return QFileInfo(folder).absoluteFilePath();
    }
    return QString();
}

QString sectionTypeName(int type)
{
    switch (type) {
    case 3: return QStringLiteral("AIRPORT(3)");
    case 19: return QStringLiteral("ILS_VOR(19)");
    case 23: return QStringLiteral("NDB(23)");
    case 24: return QStringLiteral("MARKER(24)");
    case 32: return QStringLiteral("BOUNDARY(32)");
    case 34: return QStringLiteral("WAYPOINT(34)");
    default: break;
    }
    return QString::number(type);
}

QString sectionTypeList(const QList<int>& types)
{
    QList<int> distinct = types;
    // std::unique drops only neighbouring repeats, so the copy is sorted first: {23, 3, 23, 7}
    // becomes {3, 7, 23} and gives "AIRPORT(3), 7, NDB(23)".
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    QStringList names;
    for (int type : distinct)
        names << sectionTypeName(type);
    return names.join(QStringLiteral(", "));
}

void removeNearDuplicates(QSqlDatabase& db)
{
    struct Step
    {
        const char* index; // columns of the transient index, or nullptr
        const char* table;
        const char* remove;
    };
    // A row goes when a near row with a larger id exists, even if that one goes too: of three
    // waypoints with one ident and longitude at latitudes 50.00000, 50.00006 and 50.00012 and
    // rising ids, only the last stays. In the steps that compare with =, NULL never matches, so
    // rows with NULL in a compared column stay. Airports need no extra index, as icao is already
    // their key.
    static const Step steps[] = {
        {nullptr, "airports",
         "DELETE FROM airports WHERE rowid NOT IN (SELECT MAX(rowid) FROM airports GROUP BY icao)"},
        {"ident, type", "navaids",
         "DELETE FROM navaids WHERE EXISTS (SELECT 1 FROM navaids d WHERE d.ident = navaids.ident "
         "AND d.type = navaids.type AND d.id > navaids.id "
         "AND ABS(d.lat - navaids.lat) + ABS(d.lon - navaids.lon) < 0.0001)"},
        {"ident", "waypoints",
         "DELETE FROM waypoints WHERE EXISTS (SELECT 1 FROM waypoints d WHERE d.ident = waypoints.ident "
         "AND d.id > waypoints.id AND ABS(d.lat - waypoints.lat) + ABS(d.lon - waypoints.lon) < 0.0001)"},
        {"name, from_ident, to_ident", "airways",
         "DELETE FROM airways WHERE EXISTS (SELECT 1 FROM airways d WHERE d.name = airways.name "
         "AND d.from_ident = airways.from_ident AND d.to_ident = airways.to_ident AND d.id > airways.id "
         "AND ABS(d.from_lat - airways.from_lat) + ABS(d.from_lon - airways.from_lon) "
         "+ ABS(d.to_lat - airways.to_lat) + ABS(d.to_lon - airways.to_lon) < 0.01)"},
        {"airport_icao, type, runway_ident, name", "procedures",
         "DELETE FROM procedures WHERE EXISTS (SELECT 1 FROM procedures d "
         "WHERE d.airport_icao = procedures.airport_icao AND d.type = procedures.type "
         "AND d.runway_ident = procedures.runway_ident AND d.name = procedures.name AND d.id > procedures.id)"},
        {"airport_icao, proc_name, proc_type, runway, seq, fix_ident", "procedure_legs",
         "DELETE FROM procedure_legs WHERE EXISTS (SELECT 1 FROM procedure_legs d "
         "WHERE d.airport_icao = procedure_legs.airport_icao AND d.proc_name = procedure_legs.proc_name "
         "AND d.proc_type = procedure_legs.proc_type AND d.runway = procedure_legs.runway "
         "AND d.seq = procedure_legs.seq AND d.fix_ident = procedure_legs.fix_ident "
         "AND d.id > procedure_legs.id)"},
    };
    QSqlQuery query(db);
    for (const Step& step : steps) {
        // Without an index on the compared columns each statement compares every row with every
        // other; with it, a global data set takes well under a second.
        const QString index = QStringLiteral("navigraph_dedup_%1").arg(QLatin1String(step.table));
        if (step.index)
            query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                           .arg(index, QLatin1String(step.table), QLatin1String(step.index)));
        query.exec(QLatin1String(step.remove));
        if (step.index)
            query.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index));
    }
}

} // namespace navigraphmsfs
