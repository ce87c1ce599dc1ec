// The flight-plan page, and the plan on the map page: the route and its elevation profile follow
// every plan change, and the map's route editing (a point added from the map, a route point
// dragged) becomes plan edits.
#include "app/mainwindow.h"

#include "flightplan/flightplan.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/procedureconstraint.h"
#include "flightplan/simbriefservice.h"
#include "map/maproutepoint.h"
#include "map/maptab.h"
#include "navdata/navdataprovider.h"
#include "flightplan/flightplantab.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"

#include <QPointF>
#include <QStatusBar>

QWidget* MainWindow::createFlightPlanPage()
{
    auto* page = new FlightPlanTab(this);
    m_flightPlanTab = page;
    page->setFlightPlanService(m_flightPlanService);
    page->setNavData(m_navData);
    page->setSimBriefService(m_simBriefService);
    page->setRoutePlanner(m_routePlanner);
    page->setDispatcher(m_dispatcher);
    return page;
}

void MainWindow::handBackendToFlightPlanPage(ISimBackend* backend)
{
    Q_UNUSED(backend)
    if (FlightPlanTab* page = m_flightPlanTab)
        page->setDispatcher(m_dispatcher);
}

// The page listens to the online provider's answers only when it is given the facade while online,
// so every switch to online mode hands the facade over again.
void MainWindow::handNavDataToFlightPlanPage()
{
    if (FlightPlanTab* page = m_flightPlanTab)
        page->setNavData(m_navData);
}

// The page stays the one place that knows how to import.
void MainWindow::importFlightPlan()
{
    if (FlightPlanTab* page = m_flightPlanTab)
        page->onImport();
}

namespace {

constexpr int addedMessageMs = 3000;

// The map draws origin, destination and the procedures' points apart; en-route, custom and any
// unknown kind of waypoint are drawn as en-route points.
QString routeKind(int type)
{
    static const int ownKinds[] = {FlightWaypoint::Origin, FlightWaypoint::Destination, FlightWaypoint::Sid,
                                   FlightWaypoint::Star, FlightWaypoint::Approach};
    for (int kind : ownKinds) {
        if (type == kind)
            return FlightWaypoint::kindText(type);
    }
    return QStringLiteral("ENR");
}

// The map's kind of a picked point to a waypoint type, compared case-sensitively: an airport
// picked on the map joins the route as an en-route point; anything unknown is a custom point.
int waypointTypeForKind(const QString& kind)
{
    static const struct {
        const char* kind;
        int type;
    } types[] = {{"APT", FlightWaypoint::Enroute}, {"SID", FlightWaypoint::Sid}, {"STAR", FlightWaypoint::Star}};
    for (const auto& row : types) {
        if (kind == QLatin1String(row.kind))
            return row.type;
    }
    return FlightWaypoint::Custom;
}

} // namespace

void MainWindow::connectFlightPlanSignals()
{
    if (m_flightPlanService)
        QObject::connect(m_flightPlanService, &FlightPlanService::planChanged, this, &MainWindow::onFlightPlanChanged);
    if (MapTab* map = m_mapTab) {
        QObject::connect(map, &MapTab::addToFlightPlanRequested, this, &MainWindow::onAddToFlightPlan);
        QObject::connect(map, &MapTab::routePointMoved, this, &MainWindow::onRoutePointMoved);
    }
}

// A plan without waypoints empties the route and the profile strip, so nothing on the map still
// shows a route that is gone; a plan of a single waypoint leaves the last profile, since one
// point makes none.
void MainWindow::onFlightPlanChanged(const FlightPlan& plan)
{
    MapTab* map = m_mapTab;
    if (!map)
        return;
    if (plan.waypoints.isEmpty()) {
        map->setRoutePoints({});
        map->clearElevationProfile();
        return;
    }
    QList<MapRoutePoint> route;
    QList<QPointF> profile;
    QList<ElevationProfileWidget::AltitudeLimit> limits;
    route.reserve(plan.waypoints.size());
    profile.reserve(plan.waypoints.size());
    limits.reserve(plan.waypoints.size());
    for (const FlightWaypoint& waypoint : plan.waypoints) {
        MapRoutePoint point;
        point.lat = waypoint.lat;
        point.lon = waypoint.lon;
        point.ident = waypoint.ident;
        point.type = routeKind(waypoint.type);
        route.append(point);
        profile.append(QPointF(waypoint.lat, waypoint.lon));
        ElevationProfileWidget::AltitudeLimit limit;
        procedureconstraint::altitudeBand(waypoint, &limit.lowest, &limit.highest);
        limits.append(limit);
    }
    map->setRoutePoints(route);
    map->setElevationProfileData(profile, plan.cruiseAltitude, limits);
}

void MainWindow::onAddToFlightPlan(const QString& ident, double lat, double lon, const QString& kind)
{
    if (!m_flightPlanService)
        return;
    FlightWaypoint waypoint;
    waypoint.ident = ident;
    waypoint.lat = lat;
    waypoint.lon = lon;
    waypoint.type = waypointTypeForKind(kind);
    m_flightPlanService->addIntoNearestLeg(waypoint);
    statusBar()->showMessage(tr("已添加 %1 到飞行计划").arg(ident), addedMessageMs);
}

void MainWindow::onRoutePointMoved(int index, double lat, double lon)
{
    if (!m_flightPlanService)
        return;
    const FlightPlan plan = m_flightPlanService->currentPlan();
    if (index < 0 || index >= plan.waypoints.size())
        return;
    FlightWaypoint moved = plan.waypoints.at(index);
    moved.lat = lat;
    moved.lon = lon;
    m_flightPlanService->updateWaypoint(index, moved);
}
