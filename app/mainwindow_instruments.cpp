#include "app/mainwindow.h"

#include "instruments/pfdtab.h"
#include "online/networktab.h"
#include "sim/simbackendmanager.h"

// Aircraft handler 4 (flight display and network page) follows the map and aircraft-page handlers on every update.
void MainWindow::connectInstrumentSignals()
{
    QObject::connect(m_backendManager, &SimBackendManager::aircraftDataChanged, this,
                     &MainWindow::onAircraftFlightDisplay);
}

void MainWindow::onAircraftFlightDisplay(const AircraftData& data)
{
    if (PfdTab* pfd = m_pfdTab)
        pfd->updateData(data);
    if (NetworkTab* network = m_networkTab)
        network->updateAircraftPosition(data.latitude, data.longitude);
}
