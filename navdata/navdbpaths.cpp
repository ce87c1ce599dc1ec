/*
 * Builds paths from the settings, application directory and working directory, testing only the
 * preferred start-up file for existence.
 */
#include "navdata/navdbpaths.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "navdata/navdatasource.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFileInfo>

namespace navdbpaths {

QString storedDatabasePath()
{
    QString path = appSettings().value(keys::NavDbPath).toString();
    // An empty path counts as relative too and would otherwise become the application directory.
    if (!path.isEmpty() && QDir::isRelativePath(path))
        path = platform::applicationDirectory() + QLatin1Char('/') + path;
    return path;
}

QString startupDatabasePath(const QString& preferred)
{
    if (!preferred.isEmpty() && QFileInfo::exists(preferred))
        return preferred;
    return storedDatabasePath();
}

QString sourceDatabasePath(int source)
{
    return platform::applicationDirectory() + QLatin1Char('/') + navDatabaseFileName(source);
}

QString onlineCacheDirectory()
{
    // Resolved at each call, so changing the working directory moves the cache.
    return QDir::currentPath() + QStringLiteral("/navcache");
}

} // namespace navdbpaths
