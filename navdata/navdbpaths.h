#pragma once

#include <QString>

// Where navigation data lives on disk, apart from the per-source databases the settings page
// names. Reads settings; no file is opened here.
namespace navdbpaths {

// The stored "navDbPath" (the last import's database); a relative value is taken from the
// application directory. Empty when nothing is stored.
QString storedDatabasePath();

// The database to load at start-up: `preferred` (the settings page's database for the chosen data
// source) when that file exists, otherwise the stored one, which may not exist either.
QString startupDatabasePath(const QString& preferred);

// The database file of a data source (navDatabaseFileName) in the application directory, where
// the imports write.
QString sourceDatabasePath(int source);

// The folder of the online service's answer cache: "navcache" in the working directory.
QString onlineCacheDirectory();

} // namespace navdbpaths
