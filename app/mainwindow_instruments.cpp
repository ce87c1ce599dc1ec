#include "app/mainwindow.h"

#include "instruments/pfdtab.h"
#include "online/networktab.h"

// The flight display and the network page's own position, from each aircraft update.
void MainWindow::onAircraftFlightDisplay(const AircraftData& data)
{
    if (PfdTab* pfd = m_pfdTab)
        pfd->updateData(data);
    if (NetworkTab* network = m_networkTab)
        network->updateAircraftPosition(data.latitude, data.longitude);
}
