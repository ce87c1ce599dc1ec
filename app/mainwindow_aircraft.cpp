// The aircraft page's wiring: its creation with the dispatcher and the services it hands the
// dispatcher to, every own-aircraft update, and its locate request.
#include "app/mainwindow.h"

#include "map/maptab.h"
#include "pages/aircrafttab.h"

QWidget* MainWindow::createAircraftPage()
{
    auto* page = new AircraftTab(this);
    m_aircraftTab = page;
    page->setNavData(m_navData);
    page->setFuelManager(m_fuelManager);
    page->setPositionAircraft(m_positionAircraft);
    // From the start, so that a station without a simulator of its own reaches its students.
    page->setDispatcher(m_dispatcher);
    QObject::connect(page, &AircraftTab::locateAircraft, this, &MainWindow::onLocateAircraft);
    return page;
}

// From each aircraft update (onAircraftData).
void MainWindow::onAircraftPage(const AircraftData& data)
{
    if (AircraftTab* page = m_aircraftTab)
        page->updateData(data);
}

void MainWindow::onLocateAircraft()
{
    if (MapTab* map = m_mapTab)
        map->centerOnAircraft();
}
