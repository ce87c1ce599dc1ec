#include "app/mainwindow.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "app/settingstab.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdatasource.h"
#include "navimport/databasebuilder.h"
#include "platform/appdir.h"
#include "platform/userprompts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

using platform::UserPrompts;

namespace {

QString firstExistingFile(const QString& root, const QStringList& candidates)
{
    for (const QString& c : candidates) {
        if (QFile::exists(root + c))
            return root + c;
    }
    return QString();
}

QString firstExistingDir(const QString& root, const QStringList& candidates)
{
    for (const QString& c : candidates) {
        if (QDir(root + c).exists())
            return root + c;
    }
    return QString();
}

} // namespace

QString MainWindow::importTargetPath() const
{
    if (m_settingsTab)
        return m_settingsTab->currentImportDbPath();
    return platform::applicationDirectory() + QStringLiteral("/tolmar_navdata_xp12.db");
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
    if (QFile::exists(folder + QStringLiteral("/earth_nav.dat"))
        && QDir(folder + QStringLiteral("/CIFP")).exists()) {
        importNavigraphFolder(folder);
        return;
    }
    importXPlaneChain(folder);
}

// Enabled packs of Custom Scenery/scenery_packs.ini that carry their own airports, in file order.
QStringList MainWindow::customAirportFiles(const QString& folder)
{
    QStringList files;
    QFile ini(folder + QStringLiteral("/Custom Scenery/scenery_packs.ini"));
    if (!ini.open(QIODevice::ReadOnly | QIODevice::Text))
        return files;
    QTextStream in(&ini);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.startsWith(QLatin1String("SCENERY_PACK"))
            || line.startsWith(QLatin1String("SCENERY_PACK_DISABLED")))
            continue;
        QString pack = line.mid(12).trimmed();
        if (pack.isEmpty())
            continue;
        if (!pack.contains(QLatin1Char(':')))
            pack = folder + QLatin1Char('/') + pack;
        if (!pack.endsWith(QLatin1Char('/')) && !pack.endsWith(QLatin1Char('\\')))
            pack += QLatin1Char('/');
        const QString apt = pack + QStringLiteral("Earth nav data/apt.dat");
        if (QFile::exists(apt))
            files << apt;
    }
    return files;
}

void MainWindow::importXPlaneChain(const QString& folder)
{
    const QString aptFile = firstExistingFile(folder, {
        QStringLiteral("/Global Scenery/Global Airports/Earth nav data/apt.dat"),
        QStringLiteral("/Resources/default scenery/default apt dat/Earth nav data/apt.dat")});
    const QString navFile = firstExistingFile(folder, {
        QStringLiteral("/Custom Data/earth_nav.dat"), QStringLiteral("/Resources/default data/earth_nav.dat"),
        QStringLiteral("/Resources/default scenery/default nav_dat/Earth nav data/earth_nav.dat"),
        QStringLiteral("/Resources/default scenery/default nav_dat/earth_nav.dat")});
    const QString fixFile = firstExistingFile(folder, {
        QStringLiteral("/Custom Data/earth_fix.dat"), QStringLiteral("/Resources/default data/earth_fix.dat"),
        QStringLiteral("/Resources/default scenery/default nav_dat/Earth nav data/earth_fix.dat"),
        QStringLiteral("/Resources/default scenery/default nav_dat/earth_fix.dat")});
    const QString awyFile = firstExistingFile(folder, {
        QStringLiteral("/Custom Data/earth_awy.dat"), QStringLiteral("/Resources/default data/earth_awy.dat")});
    const QString cifpDir = firstExistingDir(folder, {
        QStringLiteral("/Custom Data/CIFP"), QStringLiteral("/Resources/default data/CIFP")});
    const QStringList customAirports = customAirportFiles(folder);

    if (aptFile.isEmpty()) {
        UserPrompts::warning(this, tr("导入失败"),
                             tr("未找到 apt.dat，请确认选择了正确的 X-Plane 目录。\n"
                                "期望路径: Resources/default scenery/default apt dat/Earth nav data/apt.dat"));
        return;
    }

    const QString dbPath = importTargetPath();
    auto* builder = new DatabaseBuilder(this);
    QProgressDialog* dialog = createImportDialog(tr("导入导航数据中..."));
    // The chain's importers each count from zero: the bar only moves forward.
    QObject::connect(builder, &DatabaseBuilder::importProgress, dialog,
                     [dialog](const QString&, int current, int total) {
                         if (total > 0 && current * 100 / total > dialog->value())
                             dialog->setValue(current * 100 / total);
                     });
    // Procedures go last so that a new database keeps them after the airports are written; the
    // chain then ends on their report instead of the airports'.
    const QString finalStage = cifpDir.isEmpty() ? QStringLiteral("airports") : QStringLiteral("procedures");
    QObject::connect(builder, &DatabaseBuilder::importFinished, this,
                     [this, builder, dialog, dbPath, finalStage](const QString& stage, bool success) {
                         if (!success)
                             qDebug() << "Import stage failed:" << stage;
                         if (stage != finalStage)
                             return;
                         dialog->close();
                         if (finishImport(stage, success, dbPath)) {
                             UserPrompts::information(
                                 this, tr("导入完成"),
                                 tr("已导入 %1 个机场, %2 个导航设施, %3 个航路点, %4 个离场/进场程序\n数据库: %5")
                                     .arg(builder->airportCount(dbPath))
                                     .arg(builder->navaidCount(dbPath))
                                     .arg(builder->waypointCount(dbPath))
                                     .arg(builder->procedureCount(dbPath))
                                     .arg(dbPath));
                         }
                         builder->deleteLater();
                     });

    if (!navFile.isEmpty())
        builder->importXPlaneNavData(dbPath, navFile);
    if (!fixFile.isEmpty())
        builder->importXPlaneWaypoints(dbPath, fixFile);
    if (!awyFile.isEmpty())
        builder->importXPlaneAirways(dbPath, awyFile);
    const bool airportsEnd = cifpDir.isEmpty();
    builder->importXPlaneScenery(dbPath, aptFile, true, airportsEnd && customAirports.isEmpty());
    for (int i = 0; i < customAirports.size(); ++i)
        builder->importXPlaneScenery(dbPath, customAirports.at(i), false,
                                     airportsEnd && i == customAirports.size() - 1);
    if (!cifpDir.isEmpty())
        builder->importXPlaneCifp(dbPath, cifpDir);
}

void MainWindow::connectImportProgress(DatabaseBuilder* builder, QProgressDialog* dialog)
{
    QObject::connect(builder, &DatabaseBuilder::importProgress, dialog,
                     [dialog](const QString&, int current, int total) {
                         if (total > 0)
                             dialog->setValue(current * 100 / total);
                     });
}

void MainWindow::showAirportsNavaidsSummary(DatabaseBuilder* builder, const QString& dbPath)
{
    UserPrompts::information(this, tr("导入完成"),
                             tr("已导入 %1 个机场, %2 个导航设施\n数据库: %3")
                                 .arg(builder->airportCount(dbPath))
                                 .arg(builder->navaidCount(dbPath))
                                 .arg(dbPath));
}

void MainWindow::importP3DScenery(const QString& folder)
{
    const QString dbPath = importTargetPath();
    auto* builder = new DatabaseBuilder(this);
    QProgressDialog* dialog = createImportDialog(tr("导入 P3D 场景数据中..."));
    connectImportProgress(builder, dialog);
    QObject::connect(builder, &DatabaseBuilder::importFinished, this,
                     [this, builder, dialog, dbPath](const QString& stage, bool success) {
                         if (stage == QLatin1String("p3d_scenery")) {
                             dialog->close();
                             if (finishImport(stage, success, dbPath))
                                 showAirportsNavaidsSummary(builder, dbPath);
                         }
                         builder->deleteLater();
                     });
    // An empty scenery list lets the importer find the simulator's own.
    builder->importP3DScenery(dbPath, folder, QString());
}

void MainWindow::importMsfs2020Scenery(const QString& folder)
{
    const QString dbPath = importTargetPath();
    auto* builder = new DatabaseBuilder(this);
    QProgressDialog* dialog = createImportDialog(tr("导入 MSFS 2020 场景数据中..."));
    connectImportProgress(builder, dialog);
    QObject::connect(builder, &DatabaseBuilder::importFinished, this,
                     [this, builder, dialog, dbPath, folder](const QString& stage, bool success) {
                         if (stage != QLatin1String("msfs_scenery"))
                             return;
                         dialog->close();
                         if (success && startNavigraphOverlay(builder, dialog, dbPath, folder))
                             return;
                         if (finishImport(stage, success, dbPath))
                             showAirportsNavaidsSummary(builder, dbPath);
                         builder->deleteLater();
                     });
    builder->importMsfsScenery(dbPath, folder);
}

// Lays Navigraph's incremental data over a fresh MSFS 2020 import when the folder holds it, on the
// same builder; the overlay's own end finishes the run.
bool MainWindow::startNavigraphOverlay(DatabaseBuilder* builder, QProgressDialog* dialog, const QString& dbPath,
                                       const QString& folder)
{
    if (!DatabaseBuilder::isNavigraphMsfsDir(folder))
        return false;
    dialog->setLabelText(tr("叠加 Navigraph 增量数据中..."));
    dialog->setRange(0, 100);
    dialog->show();
    connectImportProgress(builder, dialog);
    QObject::disconnect(builder, &DatabaseBuilder::importFinished, nullptr, nullptr);
    QObject::connect(builder, &DatabaseBuilder::importFinished, this,
                     [this, builder, dialog, dbPath](const QString& stage, bool success) {
                         dialog->close();
                         if (finishImport(stage, success, dbPath)) {
                             UserPrompts::information(
                                 this, tr("导入完成"),
                                 tr("MSFS 2020 + Navigraph 导入完成\n%1 个机场, %2 个导航设施, %3 个航路点\n数据库: %4")
                                     .arg(builder->airportCount(dbPath))
                                     .arg(builder->navaidCount(dbPath))
                                     .arg(builder->waypointCount(dbPath))
                                     .arg(dbPath));
                         }
                         builder->deleteLater();
                     });
    builder->importNavigraphMsfs(dbPath, folder);
    return true;
}

namespace {

// The six counts of a native Navigraph folder import; zeros when the database does not open.
QList<qint64> nativeImportCounts(const QString& dbPath)
{
    QList<qint64> counts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("nav_stats"));
        db.setDatabaseName(dbPath);
        const bool open = db.open();
        for (const char* table : {"navaids", "waypoints", "airways", "procedures", "procedure_legs", "aptmeta"}) {
            qint64 n = 0;
            if (open) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) && q.next())
                    n = q.value(0).toLongLong();
            }
            counts << n;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("nav_stats"));
    return counts;
}

} // namespace

void MainWindow::importNavigraphFolder(const QString& folder)
{
    const QString dbPath = importTargetPath();
    auto* builder = new DatabaseBuilder(this);
    QProgressDialog* dialog = createImportDialog(tr("导入导航数据中..."));
    connectImportProgress(builder, dialog);
    QObject::connect(builder, &DatabaseBuilder::importFinished, this,
                     [this, builder, dialog, dbPath](const QString& stage, bool success) {
                         if (stage == QLatin1String("navigraph_native")) {
                             dialog->close();
                             if (finishImport(stage, success, dbPath)) {
                                 const QList<qint64> c = nativeImportCounts(dbPath);
                                 UserPrompts::information(
                                     this, tr("导入完成"),
                                     tr("已导入 %1 导航设施, %2 航路点, %3 航路段\n%4 程序, %5 程序段, %6 机场元数据\n数据库: %7")
                                         .arg(c.at(0))
                                         .arg(c.at(1))
                                         .arg(c.at(2))
                                         .arg(c.at(3))
                                         .arg(c.at(4))
                                         .arg(c.at(5))
                                         .arg(dbPath));
                             }
                         }
                         builder->deleteLater();
                     });
    builder->importNavigraphNative(dbPath, folder);
}
