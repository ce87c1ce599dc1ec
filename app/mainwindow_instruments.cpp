#include "app/mainwindow.h"

#include "instruments/pfdtab.h"
#include "sim/simbackendmanager.h"

#include <QTabWidget>

// Aircraft handler 4 follows the map and aircraft-page handlers on every update.
void MainWindow::connectInstrumentSignals()
{
    QObject::connect(m_backendManager, &SimBackendManager::aircraftDataChanged, this,
                     &MainWindow::onAircraftFlightDisplay);
}

void MainWindow::onAircraftFlightDisplay(const AircraftData& data)
{
    if (auto* pfd = qobject_cast<PfdTab*>(m_tabWidget->widget(InstrumentsPage)))
        pfd->updateData(data);
}
