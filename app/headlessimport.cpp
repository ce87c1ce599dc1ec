#include "app/headlessimport.h"

#include "navimport/databasebuilder.h"
#include "navimport/importrunner.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace {

// A fresh file beside the target, so that the finished database can replace the target in one
// rename on the same file system. When none can be made there (a missing folder, a parent that
// is a file) the import is pointed at a name beside the target and fails there as it would on
// the target itself.
QString buildPathBeside(const QString& target)
{
    QTemporaryFile file(target + QStringLiteral(".XXXXXX.importing"));
    file.setAutoRemove(false);
    if (file.open()) {
        const QString path = file.fileName();
        file.close();
        return path;
    }
    return target + QStringLiteral(".importing");
}

// Moves the built database over the target; the target keeps its permissions, a new one gets
// the usual ones of a file the user creates.
bool replaceTarget(const QString& built, const QString& target)
{
    const QFileInfo old(target);
    const QFile::Permissions permissions = old.exists()
        ? old.permissions()
        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(built, permissions);
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(built).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (error) {
        qWarning().noquote() << "Cannot replace" << target << ":" << QString::fromStdString(error.message());
        return false;
    }
    return true;
}

} // namespace

HeadlessImport::HeadlessImport(const QString& databasePath, QObject* parent)
    : QObject(parent)
    , m_databasePath(databasePath)
{
}

void HeadlessImport::onImportFinished(const QString& stage, bool success)
{
    qInfo().noquote() << "Stage" << stage << "success=" << (success ? "true" : "false");
    if (stage != QLatin1String("msfs_scenery"))
        return;
    m_finished = true;
    m_success = success;
    const DatabaseBuilder::AirwayCounts airways = DatabaseBuilder::airwayCounts(m_databasePath);
    if (airways.placed)
        qInfo().noquote() << "  Both-coords:" << *airways.placed;
    if (airways.total)
        qInfo().noquote() << "  Total:" << *airways.total;
}

int runHeadlessImport(QApplication& app, const QString& databasePath, const QString& msfsFolder)
{
    qInfo().noquote() << "Importing BGL from:" << msfsFolder << "to" << databasePath;
    // The database is built beside the target and replaces it only when the import succeeded,
    // so a failed import leaves an existing database as it was.
    const QString buildPath = buildPathBeside(databasePath);
    HeadlessImport handler(buildPath);
    bool success = false;
    {
        // The scenery alone: a Navigraph overlay is the window's business.
        ImportRunner runner(ImportRunner::Kind::Msfs2020, msfsFolder, buildPath, &app);
        runner.setNavigraphOverlayAllowed(false);
        QObject::connect(&runner, &ImportRunner::stageFinished, &handler, &HeadlessImport::onImportFinished);
        const ImportRunner::Result result = runner.run();
        success = result.success && handler.finished() && handler.succeeded();
    }
    success = success && replaceTarget(buildPath, databasePath);
    QFile::remove(buildPath);
    return success ? 0 : 1;
}
