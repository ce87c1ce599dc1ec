#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Per-user and machine-wide folders named by the environment. Each is empty when its variable is
// unset or empty, or when it names the root of a file system, so that a caller joining a file
// name to it never ends up reading or listing the root.
QString localAppDataFolder();   // LOCALAPPDATA
QString appDataFolder();        // APPDATA
QString programDataFolder();    // ProgramData
QString homeFolder();           // the user's home folder (USERPROFILE, else HOME)

// ---- Where the simulators keep their files, below the folders above. Each is empty (or the list
// is) when the folder it lies below is unknown; none is checked for existence.

enum class MsfsEdition { Msfs2020, Msfs2024 };

// MSFS's store package folder below LOCALAPPDATA ("Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe"
// for 2020, "Packages/Microsoft.Limitless_8wekyb3d8bbwe" for 2024), and the two folders in it:
// LocalCache holds UserCfg.opt and Content.xml, LocalState the saved flight plans.
QString msfsPackageFolder(MsfsEdition edition);
QString msfsLocalCacheFolder(MsfsEdition edition);
QString msfsLocalStateFolder(MsfsEdition edition);
// The per-user folder of a copy not bought from the store, below APPDATA ("Microsoft Flight
// Simulator", "Microsoft Flight Simulator 2024").
QString msfsRoamingFolder(MsfsEdition edition);

// Prepar3D's per-user folders below APPDATA, newest version first (v5, v4, v3), and FSX's.
QStringList prepar3dRoamingFolders();
QString fsxRoamingFolder();
// Prepar3D's scenery libraries for the whole machine, below ProgramData, in the order they are
// tried (v5, v4, v3, v6).
QStringList prepar3dSceneryConfigFiles();
// Prepar3D's add-on lists of the user, below the home folder (v5, v4).
QStringList prepar3dUserAddOnConfigFiles();

// The files in which X-Plane's installer notes where it put each version, below LOCALAPPDATA,
// newest first (12, 11, 10); each line of one names an installation folder.
QStringList xplaneInstallListFiles();

// The fixed folders where Prepar3D and FSX install themselves, in the order they are tried.
QStringList p3dFsxInstallCandidates();
// Tests point the list at temporary folders; an empty list means "none", resetP3dFsxInstallCandidates
// brings back the fixed folders.
void setP3dFsxInstallCandidates(const QStringList& folders);
void resetP3dFsxInstallCandidates();

} // namespace platform
