// The statistics page's wiring: its creation with the navigation data and the flight recorder,
// and the back-end it samples.
#include "app/mainwindow.h"

#include "recording/statisticstab.h"
#include "sim/simbackendmanager.h"

QWidget* MainWindow::createStatisticsPage()
{
    auto* page = new StatisticsTab(this);
    m_statisticsTab = page;
    page->setNavData(m_navData);
    page->setFlightRecorder(m_flightRecorder);
    page->setSimBackend(m_backendManager->backend());
    return page;
}

void MainWindow::handBackendToStatisticsPage(ISimBackend* backend)
{
    if (StatisticsTab* page = m_statisticsTab)
        page->setSimBackend(backend);
}
