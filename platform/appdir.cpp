/*
 * Gives the folder set as override, or Qt's application directory when none is; one mutex guards
 * both reading and setting it.
 */
#include "platform/appdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace platform {

namespace {
QMutex overrideMutex;
QString& overrideDir()
{
    static QString dir;
    return dir;
}
} // namespace

QString applicationDirectory()
{
    {
        QMutexLocker lock(&overrideMutex);
        if (!overrideDir().isEmpty())
            return overrideDir();
    }
    return QCoreApplication::applicationDirPath();
}

void setApplicationDirectoryOverride(const QString& dir)
{
    QMutexLocker lock(&overrideMutex);
    // cleanPath drops a trailing slash, turning "/tmp/x/" into "/tmp/x".
    overrideDir() = dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

} // namespace platform
