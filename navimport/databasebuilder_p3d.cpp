// Prepar3D and FSX scenery: the scenery library, add-on packages and standard folders, and the
// import of every BGL file under them.

#include "navimport/databasebuilder.h"

#include "navimport/bglreader.h"
#include "navimport/scenerydiscovery.h"
#include "platform/installfolders.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kStage = QStringLiteral("p3d_scenery");

// Changes *text only on success; after a failure the caller's string still holds its former
// content.
bool readText(const QString& path, QString* text)
{
    QByteArray content;
    if (!scenery::readFile(path, &content))
        return false;
    *text = QString::fromUtf8(content);
    return true;
}

// The scenery library of the newest installed Prepar3D, when the machine-wide data folder is known.
QString defaultSceneryCfg()
{
    for (const QString& path : platform::prepar3dSceneryConfigFiles()) {
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// The simulator's own list comes before the user's, and getP3DSceneryPaths keeps that order in its
// result.
QStringList addOnsCfgFiles(const QString& root)
{
    return QStringList{root + QStringLiteral("/add-ons.cfg")} + platform::prepar3dUserAddOnConfigFiles();
}

// Areas and components name the folder above "scenery" or that folder itself. The path is
// cleaned, so a value ending in "\scenery" ends in "/scenery" here.
QString withSceneryFolder(const QString& folder)
{
    // "D:/Area" becomes "D:/Area/scenery", while "D:/Area/scenery" stays as it is.
    if (folder.endsWith(QLatin1String("/scenery")))
        return folder;
    return folder + QStringLiteral("/scenery");
}

} // namespace

// Collects folders from three sources in a fixed order: the scenery library, the add-on packages,
// the simulator's standard folders. Each folder is checked for existence before it is added, and a
// source that cannot be read adds nothing without stopping the others.
QStringList DatabaseBuilder::getP3DSceneryPaths(const QString& simFolder, const QString& sceneryCfgPath)
{
    QStringList folders;
    // The default library is used only when no path is given. A given path that cannot be read
    // does not fall back to it.
    const QString cfg = sceneryCfgPath.isEmpty() ? defaultSceneryCfg() : sceneryCfgPath;
    QString text;
    if (readText(cfg, &text)) {
        for (const QString& local : scenery::activeSceneryAreas(text)) {
            const QString folder = withSceneryFolder(scenery::resolvePath(simFolder, local));
            if (scenery::isFolder(folder))
                folders << folder;
        }
    }

    for (const QString& addOnsCfg : addOnsCfgFiles(simFolder)) {
        // The string is shared with the library read above, so a failed read must skip the loop
        // body; otherwise the text of the previous file would be parsed again.
        if (!readText(addOnsCfg, &text))
            continue;
        for (const QString& path : scenery::activeAddOnPackages(text)) {
            const QString package = scenery::resolvePath(simFolder, path);
            if (!scenery::isFolder(package))
                continue;
            QString addOnXml;
            // The XML is optional, and its components are resolved against the package folder, not
            // the simulator's. A package without it can still contribute its own "scenery" folder
            // below.
            if (readText(package + QStringLiteral("/add-on.xml"), &addOnXml)) {
                for (const QString& component : scenery::addOnSceneryComponents(addOnXml)) {
                    const QString folder = withSceneryFolder(scenery::resolvePath(package, component));
                    if (scenery::isFolder(folder))
                        folders << folder;
                }
            }
            const QString packageScenery = package + QStringLiteral("/scenery");
            if (scenery::isFolder(packageScenery))
                folders << packageScenery;
        }
    }

    for (const char* standard : {"/Scenery/Base/Scenery", "/Scenery/World/Scenery", "/Scenery/Global/Scenery"}) {
        const QString folder = simFolder + QLatin1String(standard);
        if (scenery::isFolder(folder) && !folders.contains(folder))
            folders << folder;
    }
    // A component and its package can both name the same "scenery" folder. The first occurrence
    // stays, so the order of the sources holds and the folder is not searched twice.
    folders.removeDuplicates();
    return folders;
}

// Searches the folders for BGL files, reads them into one reader and writes that in a single call.
// Finding no folders or no files ends the run before importBglRecords is reached.
bool DatabaseBuilder::importP3DScenery(const QString& dbPath, const QString& simFolder, const QString& sceneryCfgPath)
{
    const QStringList folders = getP3DSceneryPaths(simFolder, sceneryCfgPath);
    if (folders.isEmpty()) {
        qWarning() << "importP3DScenery: no scenery directories found";
        return importFailed(kStage);
    }
    qInfo() << "importP3DScenery: found" << folders.size() << "scenery directories";

    QStringList files;
    for (const QString& folder : folders) {
        if (!scenery::isFolder(folder))
            continue;
        // Qt matches the name filter without regard to case unless told otherwise, so "A.BGL" is
        // found too.
        QDirIterator it(folder, {QStringLiteral("*.bgl")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    qInfo() << "importP3DScenery: found" << files.size() << "BGL files";
    if (files.isEmpty())
        return importFailed(kStage);

    BglReader merged(P3D);
    const int total = int(files.size());
    // Progress is counted in files here, not in percent: after 30 of 120 files it reports 30 with
    // a maximum of 120.
    scenery::readBglFiles(merged, files, P3D, "P3D BGL parse failed:", [&](int read) {
        emit importProgress(kStage, read, total);
    });

    const bool written = importBglRecords(dbPath, merged, kStage);
    // The counts are the reader's; they only stand for what the file holds once it is written.
    if (written) {
        qInfo() << "importP3DScenery: done -" << merged.airports.size() << "airports," << merged.vors.size() << "VORs,"
                << merged.ndbs.size() << "NDBs," << merged.waypoints.size() << "waypoints";
    }
    emit importFinished(kStage, written);
    return written;
}
