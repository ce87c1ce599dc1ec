// The map page's wiring: its creation, the own aircraft and the agents' traffic, lost agents and
// the radar range chosen on the remote-control page.
#include "app/mainwindow.h"

#include "instructor/bridgetab.h"
#include "map/maptab.h"
#include "map/mapwidget.h"
#include "map/radaroverlay.h"
#include "sim/bridgeserver.h"

QWidget* MainWindow::createMapPage()
{
    auto* map = new MapTab(this);
    m_mapTab = map;
    map->setNavData(m_navData);
    map->mapWidget()->setSectorManager(m_sectorManager);
    return map;
}

// From each aircraft update (onAircraftData): the own aircraft on the map, then the agents'
// traffic, whose tracks follow every own-aircraft update as well.
void MainWindow::onAircraftMapAndTraffic(const AircraftData& data)
{
    if (MapTab* map = m_mapTab) {
        map->setAircraftPosition(data.latitude, data.longitude, data.headingTrue);
        QString name = data.aircraftModel.isEmpty() ? data.registration : data.aircraftModel + data.callsign;
        if (name.isEmpty())
            name = QStringLiteral("LOCAL");
        map->setLocalAircraftData(name, data.latitude, data.longitude, data.headingTrue, data.altitude,
                                  data.groundSpeed, data.verticalSpeed);
    }
    updateRemoteAircraftDisplay();
}

void MainWindow::updateRemoteAircraftDisplay()
{
    if (MapTab* map = m_mapTab)
        map->setRemoteAircraft(m_bridgeServer ? m_bridgeServer->aircraftList() : QList<RemoteAircraft>());
}

// Called from connectAgentSignals before the target reset of a lost agent.
void MainWindow::connectMapAgentSignals()
{
    QObject::connect(m_bridgeServer, &BridgeServer::agentDisconnected, this, [this](const QString&) {
        updateRemoteAircraftDisplay();
        if (MapTab* map = m_mapTab)
            map->clearRemoteAircraft();
    });
    if (m_bridgeTab)
        QObject::connect(m_bridgeTab, &BridgeTab::rangeChanged, this, &MainWindow::onRadarRangeChanged);
}

void MainWindow::onRadarRangeChanged(double nm)
{
    MapTab* map = m_mapTab;
    if (!map)
        return;
    if (RadarOverlay* radar = map->radarOverlay())
        radar->setRangeNm(nm);
    map->mapWidget()->setRadarRangeNm(nm);
}
