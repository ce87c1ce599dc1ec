#include "app/mainwindow.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "app/settingstab.h"
#include "navdata/navdataprovider.h"
#include "navimport/airportdiagramqueue.h"
#include "navimport/databasebuilder.h"
#include "navimport/msfs2024navimporter.h"
#include "navimport/navdbconnection.h"
#include "platform/userprompts.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "sim/simconnectlease.h"

#include <QProgressDialog>

using platform::UserPrompts;

namespace {

struct ImportCounts
{
    qint64 airports = 0;
    qint64 navaids = 0;
    qint64 waypoints = 0;
    qint64 procedures = 0;
};

ImportCounts countRows(const QString& dbPath, const QString& connectionName)
{
    const QList<qint64> c = countTableRows(dbPath, connectionName,
                                           {QStringLiteral("airports"), QStringLiteral("navaids"),
                                            QStringLiteral("waypoints"), QStringLiteral("procedures")});
    return {c.value(0), c.value(1), c.value(2), c.value(3)};
}

} // namespace

void MainWindow::importMsfs2024()
{
    // The importer alone reads the connection until the lease is handed back. An airport-diagram
    // request that holds it now lets the event loop run inside its wait, which is how this import
    // can be asked for meanwhile: it is refused rather than given a connection with two readers.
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

    const QString dbPath = importTargetPath();
    auto* importer = new Msfs2024NavImporter(this);
    importer->setSimConnectHandle(lease->connection());

    auto* dialog = new QProgressDialog(tr("导入 MSFS 2024 导航数据中..."), tr("取消"), 0, 10, this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    QObject::connect(importer, &Msfs2024NavImporter::progress, dialog,
                     [dialog](const QString&, int current, int total) {
                         if (total > 0)
                             dialog->setValue(current);
                     });

    // Diagram requests that arrive meanwhile wait; the queue goes on when the lease ends.
    const bool ok = importer->importToDatabase(dbPath);
    dialog->close();
    lease.reset();
    importer->deleteLater();

    if (ok) {
        reloadImportedDatabase(dbPath);
        appSettings().setValue(keys::NavDbPath, dbPath);
    }
    const ImportCounts counts = countRows(dbPath, QStringLiteral("msfs2024_stats"));

    if (!ok) {
        UserPrompts::warning(this, tr("导入失败"),
                             tr("MSFS 2024 导航数据导入未成功。请确认 MSFS 2024 正在运行且 SimConnect 已连接。"));
    } else {
        QString folder = m_settingsTab ? m_settingsTab->msfsDir() : QString();
        if (folder.isEmpty() || !DatabaseBuilder::isNavigraphMsfsDir(folder)) {
            const QString chosen = UserPrompts::instance()->existingDirectory(
                this, tr("选择 Navigraph 数据目录（包含 navigraph-nav-base 和 navigraph-nav-jepp）"), QString());
            if (!chosen.isEmpty())
                folder = chosen;
        }
        if (!folder.isEmpty() && DatabaseBuilder::isNavigraphMsfsDir(folder)) {
            startMsfs2024Overlay(dialog, dbPath, folder);
        } else {
            UserPrompts::information(this, tr("导入完成"),
                                     tr("MSFS 2024 导航数据导入完成\n%1 个机场, %2 个导航设施, %3 个航路点, %4 个程序\n数据库: %5")
                                         .arg(counts.airports)
                                         .arg(counts.navaids)
                                         .arg(counts.waypoints)
                                         .arg(counts.procedures)
                                         .arg(dbPath));
        }
    }
}

// The Navigraph overlay after an MSFS 2024 import. The base import has already been stored as the
// start-up database; a failed overlay is shown as a failure and leaves that as it is.
void MainWindow::startMsfs2024Overlay(QProgressDialog* dialog, const QString& dbPath, const QString& folder)
{
    auto* builder = new DatabaseBuilder(this);
    dialog->setLabelText(tr("叠加 Navigraph 增量数据中..."));
    dialog->setRange(0, 100);
    dialog->show();
    connectImportProgress(builder, dialog);
    QObject::connect(builder, &DatabaseBuilder::importFinished, this,
                     [this, builder, dialog, dbPath](const QString& stage, bool success) {
                         dialog->close();
                         if (finishImport(stage, success, dbPath)) {
                             const ImportCounts c = countRows(dbPath, QStringLiteral("navigraph_2024_stats"));
                             UserPrompts::information(
                                 this, tr("导入完成"),
                                 tr("MSFS 2024 + Navigraph 导入完成\n%1 个机场, %2 个导航设施, %3 个航路点, %4 个程序\n数据库: %5")
                                     .arg(c.airports)
                                     .arg(c.navaids)
                                     .arg(c.waypoints)
                                     .arg(c.procedures)
                                     .arg(dbPath));
                         }
                         builder->deleteLater();
                     });
    builder->importNavigraphMsfs(dbPath, folder);
}

void MainWindow::onAirportDiagramNeeded(const QString& icao)
{
    m_diagramQueue->request(icao);
}

void MainWindow::processNextTaxiRequest()
{
    m_diagramQueue->processNext();
}

void MainWindow::serveTaxiRequest(const QString& icao, double lat, double lon, const QString& dbPath,
                                  const QPointer<ISimBackend>& scheduled)
{
    m_diagramQueue->serve(icao, lat, lon, dbPath, scheduled);
}
