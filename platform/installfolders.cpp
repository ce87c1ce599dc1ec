#include "platform/installfolders.h"

#include <QDir>
#include <QMutex>
#include <QtGlobal>

#include <optional>

namespace platform {

namespace {

QMutex candidatesMutex;

std::optional<QStringList>& candidateOverride()
{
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
    return withForwardSlashes(value);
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
    return profile.isEmpty() ? folderFromEnvironment("HOME") : profile;
}

QStringList p3dFsxInstallCandidates()
{
    {
        QMutexLocker lock(&candidatesMutex);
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
