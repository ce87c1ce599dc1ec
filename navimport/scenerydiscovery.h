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
// add-on.xml; X-Plane's scenery_packs.ini), read from their text without touching the file
// system, the layout of an X-Plane folder, and the file walk that the scenery importers share.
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
// The most a configuration file may hold: far above any real one, yet it keeps a damaged or
// hostile file from taking the memory.
inline constexpr qint64 MaxConfigFileBytes = 64 * 1024 * 1024;
// The whole file; false when there is no path, the file does not open or it holds more than
// MaxConfigFileBytes.
bool readFile(const QString& path, QByteArray* content);

// ---- MSFS 2020 ----------------------------------------------------------------------------

// The quoted folder of an "InstalledPackagesPath" line of UserCfg.opt (the line trimmed first);
// empty when the line is another one, has fewer than two double quotes or an empty value.
QString installedPackagesValue(const QString& line);
// The non-empty "InstalledPackagesPath" values of a whole UserCfg.opt, in file order. One pass
// over the text, so a file with a line of many megabytes costs no more than its size.
QStringList installedPackagesValues(const QByteArray& userCfg);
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

// ---- X-Plane ----------------------------------------------------------------------------------

// The packs that lines of a scenery_packs.ini enable, as written (trimmed), in file order: lines
// that begin with "SCENERY_PACK" but not "SCENERY_PACK_DISABLED" (letter case kept), after the
// trimmed line's first 12 characters.
QStringList enabledSceneryPacks(const QString& sceneryPacksIni);
// The folder of a pack, ending in a separator. A pack is relative to the X-Plane folder unless it
// names a drive or a network share (it holds a ':', or begins with two backslashes) or is
// absolute on this computer; X-Plane writes absolute paths for packs that lie elsewhere.
QString sceneryPackFolder(const QString& xplaneFolder, const QString& pack);

// The files of one X-Plane import, each the first candidate that exists under the X-Plane folder:
// user data ("Custom Data") before the simulator's default data. Empty where none exists.
struct XPlaneSources
{
    QString airports;
    QString navaids;
    QString fixes;
    QString airways;
    QString procedures; // a folder of one CIFP file per airport
    // apt.dat of every enabled pack of Custom Scenery/scenery_packs.ini that has one, in file order.
    QStringList customAirports;
};
XPlaneSources xplaneSources(const QString& xplaneFolder);
// Where an X-Plane installation keeps its global airport file, relative to its folder: X-Plane 12
// under "Global Scenery", X-Plane 11 under "Resources/default scenery".
QString xplaneAirportFile(bool xplane12);
// The apt.dat files of the enabled packs of the folder's Custom Scenery/scenery_packs.ini.
QStringList customAirportFiles(const QString& xplaneFolder);
// A Navigraph data folder in X-Plane's layout: "earth_nav.dat" and a "CIFP" folder side by side.
bool isNavigraphDataFolder(const QString& folder);

// ---- Reading the files ----------------------------------------------------------------------

// Reads every file with its own reader and appends what it gives to merged. A file the reader
// rejects is logged as failedMessage, the path and the reader's error, and skipped.
// afterFiles(n) runs after every 50th file, failed ones counted.
void readBglFiles(BglReader& merged, const QStringList& files, SimType simType, const char* failedMessage,
                  const std::function<void(int filesRead)>& afterFiles);

} // namespace scenery
