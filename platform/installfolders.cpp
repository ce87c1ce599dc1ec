/*
 * Builds the folder and file paths where the simulators keep their data, from environment
 * variables and fixed suffixes. A variable's value is trimmed, rejected when empty or a root, and
 * cleaned before a suffix is appended, and an unknown base carries through as an empty result.
 * Only the install candidates hold state: a mutex-guarded override list that replaces the fixed
 * folders.
 */
#include "platform/installfolders.h"

#include <QDir>
#include <QMutex>
#include <QtGlobal>

#include <initializer_list>

#include <optional>

namespace platform {

namespace {

QMutex candidatesMutex;

std::optional<QStringList>& candidateOverride()
{
    // Optional, because an installed empty list must differ from no override: the first yields no
    // candidates, the second the fixed folders.
    static std::optional<QStringList> list;
    return list;
}

// The variables hold Windows paths; their separators are turned into "/" on every platform.
QString withForwardSlashes(QString path)
{
    return QDir::cleanPath(path.replace(QLatin1Char('\\'), QLatin1Char('/')));
}

bool isFileSystemRoot(const QString& path)
{
    // Cleaning first also catches indirect spellings: "C:\Users\.." shrinks to the bare drive and
    // counts as a root.
    const QString clean = withForwardSlashes(path);
    if (clean == QLatin1String("/"))
        return true;
    // A drive root such as "C:" or "C:/".
    return (clean.size() == 2 || clean.size() == 3) && clean.at(0).isLetter() && clean.at(1) == QLatin1Char(':')
           && (clean.size() == 2 || clean.at(2) == QLatin1Char('/'));
}

QString folderFromEnvironment(const char* name)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    if (value.isEmpty() || isFileSystemRoot(value))
        return QString();
    // With roots excluded, the cleaned path has no trailing slash, so suffixes starting with "/"
    // join with exactly one: "C:\Users\me\" becomes "C:/Users/me".
    return withForwardSlashes(value);
}

// `base` + `rest`, or nothing when `base` is unknown.
QString below(const QString& base, const char* rest)
{
    return base.isEmpty() ? QString() : base + QLatin1String(rest);
}

QStringList belowEach(const QString& base, std::initializer_list<const char*> rests)
{
    QStringList paths;
    // Without this check an unknown base would leave paths such as "/x-plane_install_12.txt",
    // which point at the root.
    if (base.isEmpty())
        return paths;
    for (const char* rest : rests)
        paths << base + QLatin1String(rest);
    return paths;
}

} // namespace

QString localAppDataFolder()
{
    return folderFromEnvironment("LOCALAPPDATA");
}

QString appDataFolder()
{
    return folderFromEnvironment("APPDATA");
}

QString programDataFolder()
{
    return folderFromEnvironment("ProgramData");
}

QString homeFolder()
{
    const QString profile = folderFromEnvironment("USERPROFILE");
    // A USERPROFILE that is blank or names a root also falls through to HOME.
    return profile.isEmpty() ? folderFromEnvironment("HOME") : profile;
}

QString msfsPackageFolder(MsfsEdition edition)
{
    return below(localAppDataFolder(), edition == MsfsEdition::Msfs2024
                                           ? "/Packages/Microsoft.Limitless_8wekyb3d8bbwe"
                                           : "/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe");
}

QString msfsLocalCacheFolder(MsfsEdition edition)
{
    // An unknown LOCALAPPDATA gives an empty package folder, which below() passes on as empty.
    const QString package = msfsPackageFolder(edition);
    return below(package, "/LocalCache");
}

QString msfsLocalStateFolder(MsfsEdition edition)
{
    const QString package = msfsPackageFolder(edition);
    return below(package, "/LocalState");
}

QString msfsRoamingFolder(MsfsEdition edition)
{
    return below(appDataFolder(), edition == MsfsEdition::Msfs2024 ? "/Microsoft Flight Simulator 2024"
                                                                    : "/Microsoft Flight Simulator");
}

QStringList prepar3dRoamingFolders()
{
    return belowEach(appDataFolder(), {"/Lockheed Martin/Prepar3D v5", "/Lockheed Martin/Prepar3D v4",
                                       "/Lockheed Martin/Prepar3D v3"});
}

QString fsxRoamingFolder()
{
    return below(appDataFolder(), "/Microsoft/FSX");
}

QStringList prepar3dSceneryConfigFiles()
{
    return belowEach(programDataFolder(),
                     {"/Lockheed Martin/Prepar3D v5/Scenery.CFG", "/Lockheed Martin/Prepar3D v4/Scenery.CFG",
                      "/Lockheed Martin/Prepar3D v3/Scenery.CFG", "/Lockheed Martin/Prepar3D v6/Scenery.CFG"});
}

QStringList prepar3dUserAddOnConfigFiles()
{
    // Starts from the home folder instead of APPDATA, so it still gives paths when only HOME is
    // set.
    return belowEach(homeFolder(), {"/AppData/Roaming/Lockheed Martin/Prepar3D v5/add-ons.cfg",
                                    "/AppData/Roaming/Lockheed Martin/Prepar3D v4/add-ons.cfg"});
}

QStringList xplaneInstallListFiles()
{
    return belowEach(localAppDataFolder(),
                     {"/x-plane_install_12.txt", "/x-plane_install_11.txt", "/x-plane_install_10.txt"});
}

QStringList p3dFsxInstallCandidates()
{
    {
        QMutexLocker lock(&candidatesMutex);
        // The copy is made while the lock is held, so a later replacement cannot change the
        // returned list.
        if (candidateOverride())
            return *candidateOverride();
    }
    return {
        QStringLiteral("C:/Program Files/Lockheed Martin/Prepar3D v5"),
        QStringLiteral("C:/Program Files/Lockheed Martin/Prepar3D v4"),
        QStringLiteral("C:/Program Files (x86)/Lockheed Martin/Prepar3D v4"),
        QStringLiteral("C:/Program Files (x86)/Microsoft Games/Microsoft Flight Simulator X"),
    };
}

void setP3dFsxInstallCandidates(const QStringList& folders)
{
    QMutexLocker lock(&candidatesMutex);
    candidateOverride() = folders;
}

void resetP3dFsxInstallCandidates()
{
    QMutexLocker lock(&candidatesMutex);
    candidateOverride().reset();
}

} // namespace platform
