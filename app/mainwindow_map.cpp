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
    map->setTrafficRegistry(m_bridgeServer->traffic());
    return map;
}

// From each aircraft update (onAircraftData): the own aircraft on the map. The agents' traffic
// reaches the map from the traffic registry, as each agent reports.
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
}

// Called from connectAgentSignals before the target reset of a lost agent.
void MainWindow::connectMapAgentSignals()
{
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
