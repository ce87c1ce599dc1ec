#include "app/mainwindow.h"

#include "map/maptab.h"
#include "online/vatsimservice.h"
#include "online/networktab.h"
#include "online/onlinetraffic.h"

// The network page gets the service once; the map gets every pilot of each parsed feed.
void MainWindow::connectNetworkSignals()
{
    if (NetworkTab* network = m_networkTab)
        network->setVatsimService(m_vatsimService);
    QObject::connect(m_vatsimService, &VatsimService::dataReceived, this, &MainWindow::onOnlineTraffic);
}

// Also an empty feed is handed on, so pilots who left the network leave the map.
void MainWindow::onOnlineTraffic()
{
    if (MapTab* map = m_mapTab)
        map->setOnlineAircraft(onlineTrafficFrom(m_vatsimService->pilots()));
}
