/*
 * Locates the INI files beside the executable, opens them as QSettings, and handles the main
 * file's creation and its permission check.
 */
#include "core/appsettings.h"

#include "core/applogger.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString appSettingsPath()
{
    return platform::applicationDirectory() + QStringLiteral("/Tolmar.ini");
}

QSettings appSettings()
{
    return QSettings(appSettingsPath(), QSettings::IniFormat);
}

bool createAppSettingsFile()
{
    const QString path = appSettingsPath();
    if (QFileInfo::exists(path))
        return false;
    QFile file(path);
    // NewOnly makes the open fail if the file appeared since the check above, and the permissions
    // are given with the creation, so the file does not start out with wider ones.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
}

QSettings sectionSettings(const QString& section)
{
    return QSettings(platform::applicationDirectory() + QLatin1Char('/') + section
                         + QStringLiteral(".ini"),
                     QSettings::IniFormat);
}

bool warnIfReadableByOthers(const QString& path, const QString& what)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QFile::Permissions perms = info.permissions();
    // Mode 0640 has the group read bit and warns; 0600 has neither bit and stays quiet.
    if (!(perms & (QFile::ReadGroup | QFile::ReadOther)))
        return false;
    AppLogger::instance()->log(
        AppLogger::Warning, QStringLiteral("Main"),
        QStringLiteral("%1 %2 is readable by other users; restrict it to its owner")
            .arg(what, QDir::toNativeSeparators(path)));
    return true;
}
