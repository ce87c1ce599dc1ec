/*
 * Takes a sector file from the user's choice to a report of the result. The import returns once
 * the load is started, and the outcome arrives later in the loaded slot.
 */
#include "app/mainwindow.h"

#include "instructor/sectormanager.h"
#include "platform/userprompts.h"

#include <QStatusBar>

void MainWindow::importSectorFile()
{
    const QString path = platform::UserPrompts::instance()->openFileName(
        this, tr("选择扇区文件"), QString(),
        tr("扇区文件 (*.txt *.sua *.aip);;GeoJSON (*.geojson *.json);;EuroScope (*.sct *.ese);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    // Read on a worker: a national file of arcs and circles takes a while, and the window stays live.
    m_sectorManager->loadInBackground(path);
}

void MainWindow::onSectorFileLoaded(const QString& path, bool ok, int stored, const QString& error)
{
    // The slot's arguments carry no list of skipped airspaces, so the manager is asked for it.
    const QString leftOut = SectorManager::leftOutSummary(m_sectorManager->lastLeftOut());
    if (ok && !leftOut.isEmpty())
        platform::UserPrompts::warning(this, tr("部分空域未读取"),
                                       tr("已加载 %1 个扇区: %2\n%3").arg(stored).arg(path, leftOut));
    else if (ok)
        statusBar()->showMessage(tr("已加载扇区: %1").arg(path), 5000);
    else
        platform::UserPrompts::warning(this, tr("导入失败"), tr("无法加载扇区文件: %1\n%2").arg(path, error));
}
