#include "app/mainwindow.h"

#include "instruments/pfdtab.h"
#include "online/networktab.h"
#include "sim/simbackendmanager.h"

#include <QTabWidget>

// Aircraft handler 4 (flight display and network page) follows the map and aircraft-page handlers on every update.
void MainWindow::connectInstrumentSignals()
{
    QObject::connect(m_backendManager, &SimBackendManager::aircraftDataChanged, this,
                     &MainWindow::onAircraftFlightDisplay);
}

void MainWindow::onAircraftFlightDisplay(const AircraftData& data)
{
    if (auto* pfd = qobject_cast<PfdTab*>(m_tabWidget->widget(InstrumentsPage)))
        pfd->updateData(data);
    if (auto* network = qobject_cast<NetworkTab*>(m_tabWidget->widget(NetworkPage)))
        network->updateAircraftPosition(data.latitude, data.longitude);
}
