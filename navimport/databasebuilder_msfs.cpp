// MSFS 2020 scenery: finding the installed packages and importing their BGL files.

#include "navimport/databasebuilder.h"

#include "navimport/bglreader.h"
#include "navimport/scenerydiscovery.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Goes out with the progress and finish signals and into importFailed, so a receiver can tell this
// import from the others.
const QString kStage = QStringLiteral("msfs_scenery");

// The BGL files a package's layout lists that exist; none for a package whose manifest names
// other content (aircraft, liveries) or is no valid document. A package without a readable
// manifest is not filtered.
QStringList packageBglFiles(const QString& package)
{
    QByteArray manifest;
    if (scenery::readFile(package + QStringLiteral("/manifest.json"), &manifest) && !scenery::isSceneryManifest(manifest))
        return {};
    QByteArray layout;
    // The layout is the only source of file names: without it the package gives nothing, and its
    // folders are not searched instead.
    if (!scenery::readFile(package + QStringLiteral("/layout.json"), &layout))
        return {};
    QStringList files;
    for (const QString& relative : scenery::layoutBglPaths(layout)) {
        const QString path = package + QLatin1Char('/') + relative;
        // Entries are relative to the package folder. Dropping those that are not on disk keeps
        // them out of the file count that the progress is measured against.
        if (QFileInfo::exists(path))
            files << path;
    }
    return files;
}

} // namespace

// Takes the first configured value that names an existing folder. A relative value is resolved
// against the folder that holds the configuration file, not the working directory. An empty result
// means the file could not be read or none of its values fits; importMsfsScenery then treats the
// folder it was given as the packages root.
QString DatabaseBuilder::getMsfsPackagesPath(const QString& userCfgPath)
{
    QByteArray userCfg;
    if (!scenery::readFile(userCfgPath, &userCfg))
        return QString();
    const QString folder = QFileInfo(userCfgPath).absolutePath();
    for (const QString& value : scenery::installedPackagesValues(userCfg)) {
        const QString packages = scenery::isAbsolutePath(value) ? value : scenery::resolvePath(folder, value);
        if (scenery::isFolder(packages))
            return packages;
    }
    return QString();
}

// The content list decides which packages are returned and in which order; a listed name with no
// folder is passed over. When the list cannot be read, the package folders directly in
// packagesRoot are returned instead. The result can be empty, which importMsfsScenery answers with
// a wider search.
QStringList DatabaseBuilder::getMsfsPackagePaths(const QString& packagesRoot, const QString& contentXmlPath)
{
    QByteArray contentXml;
    if (!scenery::readFile(contentXmlPath, &contentXml))
        return scenery::packageFoldersIn(packagesRoot);

    const QString content = QString::fromUtf8(contentXml);
    QString base = packagesRoot;
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    QStringList packages;
    for (const QString& name : scenery::activeContentPackages(content)) {
        // The store's copy wins over Steam's; a community package of the same name comes too.
        for (const char* official : {"Official/OneStore/", "Official/Steam/"}) {
            // With base "D:/Pkgs/" and name "abc" this tries "D:/Pkgs/Official/OneStore/abc"
            // first, then "D:/Pkgs/Official/Steam/abc".
            const QString folder = base + QLatin1String(official) + name;
            if (scenery::isFolder(folder)) {
                packages << folder;
                break;
            }
        }
        const QString community = base + QStringLiteral("Community/") + name;
        if (scenery::isFolder(community))
            packages << community;
    }
    return packages;
}

// Works in three steps: settle the packages root and content list, gather the BGL files, then read
// them all into one reader that is written in a single call. The first step tolerates several
// choices of folder, so the order of its checks matters: each later one only fills in or corrects
// what the earlier ones left.
bool DatabaseBuilder::importMsfsScenery(const QString& dbPath, const QString& folder)
{
    QString packagesRoot;
    QString contentXml;
    const QString userCfg = folder + QStringLiteral("/UserCfg.opt");
    if (QFileInfo(userCfg).isFile()) {
        packagesRoot = getMsfsPackagesPath(userCfg);
        contentXml = folder + QStringLiteral("/Content.xml");
        qInfo() << "importMsfsScenery: UserCfg.opt found, packagesRoot=" << packagesRoot << "contentXml=" << contentXml;
    }
    // Reached without a UserCfg.opt, and also when none of its values named an existing folder.
    // The content list is looked for in the folder first, then in its parent; if neither has one,
    // contentXml keeps its earlier value.
    if (packagesRoot.isEmpty()) {
        packagesRoot = folder;
        if (QFileInfo::exists(folder + QStringLiteral("/Content.xml")))
            contentXml = folder + QStringLiteral("/Content.xml");
        else if (QFileInfo::exists(folder + QStringLiteral("/../Content.xml")))
            contentXml = QFileInfo(folder + QStringLiteral("/../Content.xml")).absoluteFilePath();
    }
    // Allows for a folder one level too high: "D:/Sim" becomes "D:/Sim/Packages" when only the
    // latter holds "Official/OneStore". A content list found before keeps its precedence.
    if (!scenery::isFolder(packagesRoot + QStringLiteral("/Official/OneStore"))
        && scenery::isFolder(packagesRoot + QStringLiteral("/Packages/Official/OneStore"))) {
        packagesRoot += QStringLiteral("/Packages");
        if (contentXml.isEmpty() && QFileInfo::exists(packagesRoot + QStringLiteral("/Content.xml")))
            contentXml = packagesRoot + QStringLiteral("/Content.xml");
    }

    QStringList packages = getMsfsPackagePaths(packagesRoot, contentXml);
    // With no match from the content list, packages are taken whether listed as active or not,
    // from the root and the three standard sub-folders.
    if (packages.isEmpty()) {
        packages = scenery::packageFoldersIn(packagesRoot);
        for (const char* sub : {"/Official/OneStore", "/Official/Steam", "/Community"}) {
            const QString subfolder = packagesRoot + QLatin1String(sub);
            if (scenery::isFolder(subfolder))
                packages += scenery::packageFoldersIn(subfolder);
        }
    }
    qInfo() << "importMsfsScenery: found" << packages.size() << "packages";

    QStringList files;
    for (const QString& package : packages)
        files += packageBglFiles(package);
    qInfo() << "importMsfsScenery: found" << files.size() << "BGL files";
    if (files.isEmpty())
        return importFailed(kStage);

    BglReader merged(MSFS2020);
    const int total = int(files.size());
    // Reading fills the first half of the bar: 150 of 300 files gives 25 of 100.
    scenery::readBglFiles(merged, files, MSFS2020, "MSFS BGL parse failed:", [&](int read) {
        emit importProgress(kStage, (50 * read) / total, 100);
    });

    const bool written = importBglRecords(dbPath, merged, kStage);
    // The counts are the reader's; they only stand for what the file holds once it is written.
    if (written) {
        qInfo() << "importMsfsScenery: done -" << merged.airports.size() << "airports," << merged.vors.size() << "VORs,"
                << merged.ndbs.size() << "NDBs," << merged.waypoints.size() << "waypoints,"
                << merged.airwaySegments.size() << "airway segments," << merged.procedures.size() << "procedures,"
                << merged.procedureLegs.size() << "procedure legs";
    }
    // A refused write also ends here, signalled and returned as false.
    emit importFinished(kStage, written);
    return written;
}
