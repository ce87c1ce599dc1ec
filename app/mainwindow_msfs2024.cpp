#include "app/mainwindow.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "app/settingstab.h"
#include "navimport/airportdiagramqueue.h"
#include "navimport/importrunner.h"
#include "platform/userprompts.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "sim/simconnectlease.h"

#include <QProgressDialog>

using platform::UserPrompts;

// The importer alone reads the connection until the lease is handed back, right after the
// facilities were read; the Navigraph overlay that may follow does not touch it. An airport-diagram
// request that holds the connection now lets the event loop run inside its wait, which is how this
// import can be asked for meanwhile: it is refused rather than given a connection with two readers.
void MainWindow::importMsfs2024()
{
    SimConnectLease::Refusal refusal = SimConnectLease::Refusal::NotConnected;
    std::unique_ptr<SimConnectLease> lease =
        m_backendManager ? m_backendManager->leaseSimConnect(&refusal) : nullptr;
    if (!lease) {
        UserPrompts::warning(this, tr("导入失败"),
                             refusal == SimConnectLease::Refusal::Busy
                                 ? tr("SimConnect 连接正被另一项请求占用，请稍后再导入 MSFS 2024 导航数据。")
                                 : tr("MSFS 2024 导航数据导入需要 MSFS 2024 正在运行且 SimConnect 已连接。"));
        return;
    }
    ImportRunner runner(ImportRunner::Kind::Msfs2024, m_settingsTab ? m_settingsTab->msfsDir() : QString(),
                        importTargetPath());
    runner.setSimConnectConnection(lease->connection());
    runner.setNavigraphFolderChooser([this] {
        return UserPrompts::instance()->existingDirectory(
            this, tr("选择 Navigraph 数据目录（包含 navigraph-nav-base 和 navigraph-nav-jepp）"), QString());
    });
    QProgressDialog* dialog = createImportDialog(tr("导入 MSFS 2024 导航数据中..."));
    // The facilities are in: the connection goes back, and the database they make is shown and
    // remembered before any overlay, whose failure leaves it so.
    QObject::connect(&runner, &ImportRunner::stageFinished, this,
                     [this, &lease, dialog, &runner](const QString& stage, bool success) {
                         if (stage != QLatin1String("msfs2024"))
                             return;
                         lease.reset();
                         dialog->close();
                         if (success) {
                             reloadImportedDatabase(runner.databasePath());
                             appSettings().setValue(keys::NavDbPath, runner.databasePath());
                         }
                     });
    const ImportRunner::Result result = runInDialog(runner, dialog);
    if (!result.navigraphOverlay && !result.success) {
        UserPrompts::warning(this, tr("导入失败"),
                             tr("MSFS 2024 导航数据导入未成功。请确认 MSFS 2024 正在运行且 SimConnect 已连接。"));
        return;
    }
    if (result.navigraphOverlay && !finishImport(result.finalStage, result.success, runner.databasePath()))
        return;
    UserPrompts::information(this, tr("导入完成"),
                             (result.navigraphOverlay
                                  ? tr("MSFS 2024 + Navigraph 导入完成\n%1 个机场, %2 个导航设施, %3 个航路点, %4 个程序\n数据库: %5")
                                  : tr("MSFS 2024 导航数据导入完成\n%1 个机场, %2 个导航设施, %3 个航路点, %4 个程序\n数据库: %5"))
                                 .arg(result.counts.airports)
                                 .arg(result.counts.navaids)
                                 .arg(result.counts.waypoints)
                                 .arg(result.counts.procedures)
                                 .arg(runner.databasePath()));
}

void MainWindow::onAirportDiagramNeeded(const QString& icao)
{
    m_diagramQueue->request(icao);
}
