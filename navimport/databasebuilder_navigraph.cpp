#include "navimport/databasebuilder.h"

#include "navimport/navigraphmsfs.h"

#include <QDir>
#include <QFileInfo>

// A Navigraph folder for MSFS holds its two packages directly or in "Packages/Community".
bool DatabaseBuilder::isNavigraphMsfsDir(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    if (navigraphmsfs::holdsPackages(dir))
        return true;
    const QString community = QDir(dir).filePath(QStringLiteral("Packages/Community"));
    if (!QFileInfo::exists(community))
        return false;
    return navigraphmsfs::holdsPackages(community);
}
