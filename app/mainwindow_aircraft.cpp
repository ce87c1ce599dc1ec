// The aircraft page's wiring: its creation with the services it hands its dispatcher to, the
// back-end and agent server it follows, every own-aircraft update, and its locate request.
#include "app/mainwindow.h"

#include "map/maptab.h"
#include "pages/aircrafttab.h"
#include "sim/simbackendmanager.h"

QWidget* MainWindow::createAircraftPage()
{
    auto* page = new AircraftTab(this);
    m_aircraftTab = page;
    page->setNavData(m_navData);
    page->setFuelManager(m_fuelManager);
    page->setPositionAircraft(m_positionAircraft);
    QObject::connect(page, &AircraftTab::locateAircraft, this, &MainWindow::onLocateAircraft);
    return page;
}

// Until a first back-end arrives the page has no dispatcher and no agent server, so it follows
// no target; after a loss it keeps both.
void MainWindow::handBackendToAircraftPage(ISimBackend* backend)
{
    AircraftTab* page = m_aircraftTab;
    if (!page)
        return;
    if (!backend)
        return;
    page->setDispatcher(m_dispatcher);
    page->setBridgeServer(m_bridgeServer);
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
