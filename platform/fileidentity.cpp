/*
 * Turns stat's device and inode numbers into an identity; an empty path or failed stat gives
 * exists false.
 */
#include "platform/fileidentity.h"

#include <QFile>

#include <sys/stat.h>

namespace platform {

FileIdentity fileIdentity(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, quint64(info.st_dev), quint64(info.st_ino)};
}

} // namespace platform
