#include "app/mainwindow.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "app/settingstab.h"
#include "navdata/navdataprovider.h"
#include "navimport/databasebuilder.h"
#include "navimport/msfs2024navimporter.h"
#include "platform/userprompts.h"
#include "sim/simbackendmanager.h"
#include "sim/simconnectbackend.h"

#include <QPointer>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>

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
    ImportCounts counts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(dbPath);
        if (db.open()) {
            auto count = [&db](const char* table) {
                QSqlQuery q(db);
                return q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) && q.next()
                    ? q.value(0).toLongLong()
                    : 0;
            };
            counts.airports = count("airports");
            counts.navaids = count("navaids");
            counts.waypoints = count("waypoints");
            counts.procedures = count("procedures");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return counts;
}

// Whether the taxi request left at least one taxi path for the airport: parkings alone make no diagram.
bool hasTaxiPaths(const QString& dbPath, const QString& icao)
{
    bool found = false;
    const QString name = QStringLiteral("taxi_check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM taxiway_edges WHERE airport_icao = ?"));
            q.addBindValue(icao);
            found = q.exec() && q.next() && q.value(0).toLongLong() > 0;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

} // namespace

void MainWindow::importMsfs2024()
{
    QPointer<SimConnectBackend> backend =
        qobject_cast<SimConnectBackend*>(m_backendManager ? m_backendManager->backend() : nullptr);
    if (!backend || !backend->isConnected()) {
        UserPrompts::warning(this, tr("导入失败"),
                             tr("MSFS 2024 导航数据导入需要 MSFS 2024 正在运行且 SimConnect 已连接。"));
        return;
    }

    const QString dbPath = importTargetPath();
    auto* importer = new Msfs2024NavImporter(this);
    importer->setSimConnectHandle(backend->simConnectHandle());

    auto* dialog = new QProgressDialog(tr("导入 MSFS 2024 导航数据中..."), tr("取消"), 0, 10, this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    QObject::connect(importer, &Msfs2024NavImporter::progress, dialog,
                     [dialog](const QString&, int current, int total) {
                         if (total > 0)
                             dialog->setValue(current);
                     });

    // The importer alone reads the connection until it is handed back; diagram requests wait.
    m_simConnectionLent = true;
    backend->pauseDispatch();
    const bool ok = importer->importToDatabase(dbPath);
    dialog->close();
    if (backend)
        backend->resumeDispatch();
    m_simConnectionLent = false;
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

    // Diagram requests that arrived while the import held the connection.
    if (!m_taxiBusy && !m_taxiQueue.isEmpty())
        QTimer::singleShot(0, this, &MainWindow::processNextTaxiRequest);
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

SimConnectBackend* MainWindow::connectedMsfs2024Backend() const
{
    auto* backend = qobject_cast<SimConnectBackend*>(m_backendManager ? m_backendManager->backend() : nullptr);
    if (backend && backend->isConnected() && backend->simType() == MSFS2024)
        return backend;
    return nullptr;
}

void MainWindow::onAirportDiagramNeeded(const QString& icao)
{
    if (!m_navData || !connectedMsfs2024Backend())
        return;
    m_navData->markAirportDiagramRequested(icao);
    m_taxiQueue.append(icao);
    if (!m_taxiBusy)
        processNextTaxiRequest();
}

void MainWindow::processNextTaxiRequest()
{
    // An import holds the connection: the queue waits and is served when the import hands it back.
    if (m_simConnectionLent) {
        m_taxiBusy = false;
        return;
    }
    if (m_taxiQueue.isEmpty()) {
        m_taxiBusy = false;
        return;
    }
    m_taxiBusy = true;
    const QString icao = m_taxiQueue.takeFirst();
    SimConnectBackend* backend = connectedMsfs2024Backend();
    if (!backend || !m_navData) {
        m_taxiQueue.clear();
        m_taxiBusy = false;
        return;
    }
    const AirportRecord airport = m_navData->airport(icao);
    if (airport.icao.isEmpty()) {
        QTimer::singleShot(0, this, &MainWindow::processNextTaxiRequest);
        return;
    }
    const QString dbPath = m_navData->dbPath();
    if (dbPath.isEmpty()) {
        m_taxiQueue.clear();
        m_taxiBusy = false;
        return;
    }
    QPointer<SimConnectBackend> scheduled(backend);
    QTimer::singleShot(0, this, [this, icao, airport, dbPath, scheduled] {
        serveTaxiRequest(icao, airport.lat, airport.lon, dbPath, scheduled);
    });
}

void MainWindow::serveTaxiRequest(const QString& icao, double lat, double lon, const QString& dbPath,
                                  QPointer<SimConnectBackend> scheduled)
{
    if (m_simConnectionLent) {
        // An import took the connection meanwhile: this airport goes back to the front of the queue.
        m_taxiQueue.prepend(icao);
        m_taxiBusy = false;
        return;
    }
    // The back-end may have been replaced or lost since the step was scheduled.
    SimConnectBackend* backend = connectedMsfs2024Backend();
    if (!scheduled || backend != scheduled || !m_navData) {
        m_taxiQueue.clear();
        m_taxiBusy = false;
        return;
    }

    m_simConnectionLent = true;
    backend->pauseDispatch();
    bool wrote = false;
    {
        Msfs2024NavImporter importer(this);
        importer.setSimConnectHandle(backend->simConnectHandle());
        wrote = importer.requestAirportTaxi(icao, lat, lon, dbPath);
    }
    if (scheduled)
        scheduled->resumeDispatch();
    m_simConnectionLent = false;

    if (wrote && hasTaxiPaths(dbPath, icao)) {
        m_navData->injectAirportDiagram(icao);
        if (QWidget* map = m_tabWidget->widget(MapPage))
            map->update();
    } else {
        m_navData->markAirportDiagramEmpty(icao);
    }
    QTimer::singleShot(0, this, &MainWindow::processNextTaxiRequest);
}
