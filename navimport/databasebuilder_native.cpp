#include "navimport/databasebuilder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {
const QString kStageNative = QStringLiteral("navigraph_native");
} // namespace

// A navigation-data folder in X-Plane's own layout, imported part by part in the order the parts
// depend on each other (airways look up navaids and fixes). Each part reports on its own; only a
// missing navaid file, or a database that refuses the navaids, stops the run.
bool DatabaseBuilder::importNavigraphNative(const QString& dbPath, const QString& folderPath)
{
    const QDir folder(folderPath);
    const QString navPath = folder.filePath(QStringLiteral("earth_nav.dat"));
    const QString fixPath = folder.filePath(QStringLiteral("earth_fix.dat"));
    const QString awyPath = folder.filePath(QStringLiteral("earth_awy.dat"));
    const QString aptMetaPath = folder.filePath(QStringLiteral("earth_aptmeta.dat"));
    const QString cifpPath = folder.filePath(QStringLiteral("CIFP"));
    const QString airspacePath = folder.filePath(QStringLiteral("airspaces"));

    if (folderPath.isEmpty() || !QFileInfo::exists(navPath)) {
        qWarning() << "importNavigraphNative: earth_nav.dat not found in" << folderPath;
        return importFailed(kStageNative);
    }

    // The navaids come first and always run: when the database refuses them, it takes none of the
    // other parts either, and the run is not reported as done.
    // A cancel stops the run between parts; the parts already done keep what they wrote.
    if (!importXPlaneNavData(dbPath, navPath) || cancelRequested())
        return importFailed(kStageNative);
    if (QFileInfo::exists(fixPath))
        importXPlaneWaypoints(dbPath, fixPath);
    if (cancelRequested())
        return importFailed(kStageNative);
    if (QFileInfo::exists(awyPath))
        importXPlaneAirways(dbPath, awyPath);
    if (cancelRequested())
        return importFailed(kStageNative);
    if (QFileInfo(cifpPath).isDir())
        importXPlaneCifp(dbPath, cifpPath);
    if (cancelRequested())
        return importFailed(kStageNative);
    if (QFileInfo::exists(aptMetaPath))
        importAptMeta(dbPath, aptMetaPath);
    if (QFileInfo(airspacePath).isDir())
        importOpenAirAirspaces(dbPath, airspacePath);

    // The first sub-folder, as the folder lists them, whose name mentions "atc".
    const QFileInfoList folders = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& info : folders) {
        if (info.fileName().contains(QLatin1String("atc"), Qt::CaseInsensitive)) {
            importNavigraphAtc(dbPath, info.filePath());
            break;
        }
    }

    importCycleInfo(dbPath, folderPath);

    qInfo() << "importNavigraphNative: done from" << folderPath;
    emit importFinished(kStageNative, true);
    return true;
}
