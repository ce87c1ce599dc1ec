#include "navimport/navigraphmsfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace navigraphmsfs {

namespace {

const char* const kBaseNames[] = {"navigraph-navdata-base", "navigraph-nav-base"};
const char* const kJeppNames[] = {"navigraph-navdata", "navigraph-nav-jepp"};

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
        const QString path = it.next();
        if (!isExcludedBgl(it.fileName()))
            out << path;
    }
}

} // namespace

bool holdsPackages(const QString& folder)
{
    const QDir dir(folder);
    return !firstExisting(dir, kBaseNames).isEmpty() && !firstExisting(dir, kJeppNames).isEmpty();
}

Packages findPackages(const QString& folder)
{
    Packages p;
    p.root = folder;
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
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    QStringList names;
    for (int type : distinct)
        names << sectionTypeName(type);
    return names.join(QStringLiteral(", "));
}

} // namespace navigraphmsfs
