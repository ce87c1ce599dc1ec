#include "app/mainwindow.h"

#include "map/maptab.h"
#include "online/vatsimservice.h"
#include "online/networktab.h"
#include "online/onlinetraffic.h"

#include <QTabWidget>

// The network page gets the service once; the map gets every pilot of each parsed feed.
void MainWindow::connectNetworkSignals()
{
    if (auto* network = qobject_cast<NetworkTab*>(m_tabWidget->widget(NetworkPage)))
        network->setVatsimService(m_vatsimService);
    QObject::connect(m_vatsimService, &VatsimService::dataReceived, this, &MainWindow::onOnlineTraffic);
}

// Also an empty feed is handed on, so pilots who left the network leave the map.
void MainWindow::onOnlineTraffic()
{
    if (MapTab* map = mapTab())
        map->setOnlineAircraft(onlineTrafficFrom(m_vatsimService->pilots()));
}
