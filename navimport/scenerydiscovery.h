#pragma once

#include "simtypes/simtype.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class BglReader;

// The simulators' own configuration files that say where scenery lies (MSFS 2020 UserCfg.opt,
// Content.xml, manifest.json and layout.json; Prepar3D/FSX Scenery.CFG, add-ons.cfg and
// add-on.xml), read from their text without touching the file system, and the file walk that
// the scenery importers share.
namespace scenery {

// ---- Paths --------------------------------------------------------------------------------

// Absolute in the simulator's sense: a path from the root, a drive letter path ("C:\..." or
// "C:/...") or a network path ("\\server\...").
bool isAbsolutePath(const QString& path);
// Backslashes turned into slashes, repeated separators and "." and ".." components removed.
QString cleanPath(const QString& path);
// A configured folder: an absolute value as it is (cleaned), a relative one joined to base.
QString resolvePath(const QString& base, const QString& value);
bool isFolder(const QString& path);
// The whole file; false when there is no path or the file does not open.
bool readFile(const QString& path, QByteArray* content);

// ---- MSFS 2020 ----------------------------------------------------------------------------

// The quoted folder of an "InstalledPackagesPath" line of UserCfg.opt (the line trimmed first);
// empty when the line is another one, has fewer than two double quotes or an empty value.
QString installedPackagesValue(const QString& line);
// The names of the packages that Content.xml marks active, in order of appearance.
QStringList activeContentPackages(const QString& contentXml);
// Whether a manifest.json declares content that holds navigation data ("CORE" or "SCENERY",
// exact letter case); false for anything else, an invalid document included.
bool isSceneryManifest(const QByteArray& manifestJson);
// The paths of layout.json's "content" entries that end in ".bgl" (letter case ignored),
// relative to the package folder, in file order.
QStringList layoutBglPaths(const QByteArray& layoutJson);
// The subfolders of root that hold a "manifest.json", by name with letter case ignored (names
// that differ only in case: upper case first), as root + "/" + name.
QStringList packageFoldersIn(const QString& root);

// ---- Prepar3D / FSX -------------------------------------------------------------------------

// The "Local" folders (backslashes turned into slashes) of the active areas of a Scenery.CFG,
// in file order.
QStringList activeSceneryAreas(const QString& sceneryCfg);
// The "Path" values of the active package sections of an add-ons.cfg, in file order.
QStringList activeAddOnPackages(const QString& addOnsCfg);
// The <Path> of every add-on.xml component whose text names scenery, in file order.
QStringList addOnSceneryComponents(const QString& addOnXml);

// ---- Reading the files ----------------------------------------------------------------------

// Reads every file with its own reader and appends what it gives to merged. A file the reader
// rejects is logged as failedMessage, the path and the reader's error, and skipped.
// afterFiles(n) runs after every 50th file, failed ones counted.
void readBglFiles(BglReader& merged, const QStringList& files, SimType simType, const char* failedMessage,
                  const std::function<void(int filesRead)>& afterFiles);

} // namespace scenery
