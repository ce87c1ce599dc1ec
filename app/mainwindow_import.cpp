#include "app/mainwindow.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "app/settingstab.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdatasource.h"
#include "navdata/navdbpaths.h"
#include "navimport/importrunner.h"
#include "platform/userprompts.h"

#include <QEventLoop>
#include <QProgressDialog>

using platform::UserPrompts;

QString MainWindow::importTargetPath() const
{
    if (m_settingsTab)
        return m_settingsTab->currentImportDbPath();
    return navdbpaths::sourceDatabasePath(NavDataXPlane12);
}

QProgressDialog* MainWindow::createImportDialog(const QString& label)
{
    auto* dialog = new QProgressDialog(label, tr("取消"), 0, 100, this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    return dialog;
}

// Ends an import run. A failed final stage is shown as a failure and the database is not
// remembered as the start-up database; the reload runs either way so the window shows what the
// file now holds.
bool MainWindow::finishImport(const QString& stage, bool success, const QString& dbPath)
{
    reloadImportedDatabase(dbPath);
    if (!success) {
        UserPrompts::warning(this, tr("导入失败"), tr("导入阶段 %1 未成功，数据库未更新为启动数据库。\n数据库: %2")
                                                    .arg(stage, dbPath));
        return false;
    }
    appSettings().setValue(keys::NavDbPath, dbPath);
    return true;
}

void MainWindow::onImportNavData(const QString& folder)
{
    if (m_settingsTab) {
        switch (m_settingsTab->currentNavDataSource()) {
        case NavDataP3D:
            importP3DScenery(folder);
            return;
        case NavDataMsfs2024:
            importMsfs2024();
            return;
        case NavDataMsfs2020:
            importMsfs2020Scenery(folder);
            return;
        default:
            break;
        }
    }
    if (ImportRunner::xplaneFolderKind(folder) == ImportRunner::Kind::NavigraphFolder) {
        importNavigraphFolder(folder);
        return;
    }
    importXPlaneChain(folder);
}

// Runs one import behind its progress dialog; an overlay goes on in the same dialog. The import
// runs on a thread of its own while this one keeps the window painted and answering; the dialog's
// Cancel stops it.
ImportRunner::Result MainWindow::runInDialog(ImportRunner& runner, QProgressDialog* dialog)
{
    QObject::connect(&runner, &ImportRunner::progress, dialog, &QProgressDialog::setValue);
    QObject::connect(&runner, &ImportRunner::overlayStarted, dialog, [this, dialog] {
        dialog->setLabelText(tr("叠加 Navigraph 增量数据中..."));
        dialog->setRange(0, 100);
        dialog->show();
    });
    // MSFS 2024 runs on this thread and closes the dialog itself once the facilities are in, which
    // the dialog reports as a cancel; its run is not stopped halfway.
    if (runner.kind() != ImportRunner::Kind::Msfs2024)
        QObject::connect(dialog, &QProgressDialog::canceled, &runner, &ImportRunner::cancel);
    ImportRunner::Result result;
    QEventLoop loop;
    QObject::connect(&runner, &ImportRunner::finished, &loop, [&result, &loop](const ImportRunner::Result& r) {
        result = r;
        loop.quit();
    });
    runner.start();
    loop.exec();
    dialog->close();
    return result;
}

// Runs one import behind a progress dialog and ends it: the reload, and on success "navDbPath".
// False when the run failed (the failure has been shown then).
bool MainWindow::runImport(ImportRunner& runner, const QString& label, ImportRunner::Result* result)
{
    *result = runInDialog(runner, createImportDialog(label));
    if (result->cancelled) {
        // The steps done before the cancel are in the file: the window shows what it now holds.
        reloadImportedDatabase(runner.databasePath());
        UserPrompts::information(this, tr("导入已取消"),
                                 tr("导入已取消，数据库未更新为启动数据库。\n数据库: %1").arg(runner.databasePath()));
        return false;
    }
    return finishImport(result->finalStage, result->success, runner.databasePath());
}

void MainWindow::showAirportsNavaidsSummary(const ImportRunner::Result& result, const QString& dbPath)
{
    UserPrompts::information(this, tr("导入完成"),
                             tr("已导入 %1 个机场, %2 个导航设施\n数据库: %3")
                                 .arg(result.counts.airports)
                                 .arg(result.counts.navaids)
                                 .arg(dbPath));
}

void MainWindow::importXPlaneChain(const QString& folder)
{
    ImportRunner runner(ImportRunner::Kind::XPlane, folder, importTargetPath());
    if (!runner.hasSources()) {
        const bool xplane11 = m_settingsTab && m_settingsTab->currentNavDataSource() == NavDataXPlane11;
        UserPrompts::warning(this, tr("导入失败"),
                             tr("未找到 apt.dat，请确认选择了正确的 X-Plane 目录。\n期望路径: %1")
                                 .arg(scenery::xplaneAirportFile(!xplane11)));
        return;
    }
    ImportRunner::Result result;
    if (!runImport(runner, tr("导入导航数据中..."), &result))
        return;
    UserPrompts::information(this, tr("导入完成"),
                             tr("已导入 %1 个机场, %2 个导航设施, %3 个航路点, %4 个航路段, %5 个离场/进场程序\n数据库: %6")
                                 .arg(result.counts.airports)
                                 .arg(result.counts.navaids)
                                 .arg(result.counts.waypoints)
                                 .arg(result.counts.airways)
                                 .arg(result.counts.procedures)
                                 .arg(runner.databasePath()));
}

void MainWindow::importP3DScenery(const QString& folder)
{
    ImportRunner runner(ImportRunner::Kind::Prepar3D, folder, importTargetPath());
    ImportRunner::Result result;
    if (runImport(runner, tr("导入 P3D 场景数据中..."), &result))
        showAirportsNavaidsSummary(result, runner.databasePath());
}

// A folder that also holds Navigraph's packages gets them laid over the scenery in the same run.
void MainWindow::importMsfs2020Scenery(const QString& folder)
{
    ImportRunner runner(ImportRunner::Kind::Msfs2020, folder, importTargetPath());
    ImportRunner::Result result;
    if (!runImport(runner, tr("导入 MSFS 2020 场景数据中..."), &result))
        return;
    if (!result.navigraphOverlay) {
        showAirportsNavaidsSummary(result, runner.databasePath());
        return;
    }
    UserPrompts::information(this, tr("导入完成"),
                             tr("MSFS 2020 + Navigraph 导入完成\n%1 个机场, %2 个导航设施, %3 个航路点, %4 个航路段\n数据库: %5")
                                 .arg(result.counts.airports)
                                 .arg(result.counts.navaids)
                                 .arg(result.counts.waypoints)
                                 .arg(result.counts.airways)
                                 .arg(runner.databasePath()));
}

void MainWindow::importNavigraphFolder(const QString& folder)
{
    ImportRunner runner(ImportRunner::Kind::NavigraphFolder, folder, importTargetPath());
    ImportRunner::Result result;
    if (!runImport(runner, tr("导入导航数据中..."), &result))
        return;
    const ImportRunner::Counts& c = result.counts;
    UserPrompts::information(this, tr("导入完成"),
                             tr("已导入 %1 导航设施, %2 航路点, %3 航路段\n%4 程序, %5 程序段, %6 机场元数据\n数据库: %7")
                                 .arg(c.navaids)
                                 .arg(c.waypoints)
                                 .arg(c.airways)
                                 .arg(c.procedures)
                                 .arg(c.procedureLegs)
                                 .arg(c.airportMetadata)
                                 .arg(runner.databasePath()));
}
