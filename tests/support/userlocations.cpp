/*
 * Points three environment variables at subfolders of a temporary folder, then creates those
 * subfolders.
 */
#include "support/userlocations.h"

#include <QDir>

// The variables' paths are built from m_root, so it must stay declared before them.
UserLocations::UserLocations()
    : m_config("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral("config")))
    , m_cache("XDG_CACHE_HOME", m_root.filePath(QStringLiteral("cache")))
    , m_tmp("TMPDIR", m_root.filePath(QStringLiteral("tmp")))
{
    QDir root(m_root.path());
    root.mkpath(QStringLiteral("config"));
    root.mkpath(QStringLiteral("cache"));
    root.mkpath(QStringLiteral("tmp"));
}
