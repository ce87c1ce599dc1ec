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

// The fixed folders where Prepar3D and FSX install themselves, in the order they are tried.
QStringList p3dFsxInstallCandidates();
// Tests point the list at temporary folders; an empty list means "none", resetP3dFsxInstallCandidates
// brings back the fixed folders.
void setP3dFsxInstallCandidates(const QStringList& folders);
void resetP3dFsxInstallCandidates();

} // namespace platform
