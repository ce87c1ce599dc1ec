// The body of the plan from the page's boxes: a new plan from the airports, the en-route part
// planned again after a procedure changed, and the online service's whole route.
#include "flightplan/flightplantab.h"

#include "flightplan/flightplanservice.h"
#include "flightplan/routeplanner.h"
#include "navdata/navdataprovider.h"
#include "flightplan/routetext.h"
#include "platform/userprompts.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>

namespace {

QList<FlightWaypoint> ofType(const QList<FlightWaypoint>& waypoints, int type)
{
    QList<FlightWaypoint> list;
    for (const FlightWaypoint& waypoint : waypoints) {
        if (waypoint.type == type)
            list.append(waypoint);
    }
    return list;
}

// The answer's members are taken only with the type the service promises; anything else reads as
// zero or empty, so a malformed answer never puts half-read values into the plan.
double number(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0;
}

int wholeNumber(const QJsonObject& object, const char* key)
{
    const double value = number(object, key);
    if (value != std::floor(value) || std::fabs(value) > 1e9)
        return 0;
    return int(value);
}

QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// The array's elements that are objects: the others carry nothing to place and are left out.
QList<QJsonObject> objectElements(const QJsonObject& object, const char* key)
{
    QList<QJsonObject> elements;
    for (const QJsonValue& element : object.value(QLatin1String(key)).toArray()) {
        if (element.isObject())
            elements.append(element.toObject());
    }
    return elements;
}

QList<FlightWaypoint> procedureLegs(const QJsonObject& procedure, int type)
{
    const QString name = text(procedure, "procedure");
    QList<FlightWaypoint> legs;
    for (const QJsonObject& leg : objectElements(procedure, "legs")) {
        FlightWaypoint waypoint;
        waypoint.type = type;
        waypoint.ident = text(leg, "fix_ident");
        waypoint.lat = number(leg, "lat");
        waypoint.lon = number(leg, "lon");
        waypoint.altitude = wholeNumber(leg, "altitude");
        waypoint.speed = wholeNumber(leg, "speed_limit");
        waypoint.procedure = name;
        legs.append(waypoint);
    }
    return legs;
}

QList<FlightWaypoint> enrouteWaypoints(const QJsonObject& enroute)
{
    QList<FlightWaypoint> list;
    for (const QJsonObject& point : objectElements(enroute, "waypoints")) {
        FlightWaypoint waypoint;
        waypoint.ident = text(point, "ident");
        waypoint.lat = number(point, "lat");
        waypoint.lon = number(point, "lon");
        waypoint.airway = text(point, "airway");
        list.append(waypoint);
    }
    return list;
}

// Where the en-route part meets the procedures the point is the procedure's: an en-route point
// of the SID's last fix or of the STAR's first would be flown twice, with a leg of no length.
void dropProcedureEnds(QList<FlightWaypoint>& enroute, const QList<FlightWaypoint>& sid,
                       const QList<FlightWaypoint>& star)
{
    if (!enroute.isEmpty() && !sid.isEmpty() && enroute.constFirst().ident == sid.constLast().ident)
        enroute.removeFirst();
    if (!enroute.isEmpty() && !star.isEmpty() && enroute.constLast().ident == star.constFirst().ident)
        enroute.removeLast();
}

int lastOfType(const QList<FlightWaypoint>& waypoints, int type)
{
    for (int i = int(waypoints.size()) - 1; i >= 0; --i) {
        if (waypoints.at(i).type == type)
            return i;
    }
    return -1;
}

} // namespace

void FlightPlanTab::onNewPlan()
{
    if (!m_planService)
        return;
    const QString origin = airportCode(Side::Origin);
    const QString destination = airportCode(Side::Destination);
    if (origin.isEmpty() || destination.isEmpty()) {
        platform::UserPrompts::warning(this, tr("提示"), tr("请输入出发和到达机场 ICAO"));
        return;
    }
    const QString originRunway = runwayIdent(m_originRunwayCombo->currentText().trimmed());
    const QString destRunway = runwayIdent(m_destRunwayCombo->currentText().trimmed());
    const QString sidName = m_sidCombo->currentText().trimmed();
    const QString starName = m_starCombo->currentText().trimmed();
    QList<FlightWaypoint> sidLegs;
    QList<FlightWaypoint> starLegs;
    if (m_routePlanner && m_navData) {
        if (!sidName.isEmpty())
            sidLegs = m_routePlanner->resolveSidLegs(origin, sidName, originRunway);
        if (!starName.isEmpty())
            starLegs = m_routePlanner->resolveStarLegs(destination, starName, destRunway);
    }
    // The route line is read before anything changes: a line that cannot be read leaves the plan
    // as it was and says which word it could not place.
    QList<FlightWaypoint> typed;
    QString routeLine = m_routeEdit->text().trimmed();
    // The page's own text of a planned route is no route the user asked for: it is planned anew
    // for the airports and procedures now chosen.
    if (m_enrouteAuto && routeBoxFromPlan())
        routeLine.clear();
    const bool typedRoute = !routeLine.isEmpty();
    if (typedRoute) {
        const RouteText::Result route =
            RouteText::expand(routeLine, m_navData, m_routePlanner ? m_routePlanner->pathfinder() : nullptr,
                              sidLegs.isEmpty() ? nullptr : &sidLegs.constLast());
        if (!route.ok) {
            platform::UserPrompts::warning(this, tr("提示"), route.error);
            return;
        }
        typed = route.waypoints;
        dropProcedureEnds(typed, sidLegs, starLegs);
    }

    ++m_planTicket; // a plan file still being read is older than this
    for (std::optional<ImportedChoice>& imported : m_importedChoice)
        imported.reset();
    m_planService->newPlan(origin, destination);

    if (m_navData) {
        const FlightPlan plan = m_planService->currentPlan();
        if (!plan.waypoints.isEmpty()) {
            FlightWaypoint first = plan.waypoints.first();
            const AirportRecord airport = m_navData->airport(origin);
            if (!airport.icao.isEmpty()) {
                first.lat = airport.lat;
                first.lon = airport.lon;
                first.altitude = airport.elevation;
            }
            m_planService->updateWaypoint(0, first);
        }
        const AirportRecord arrival = m_navData->airport(destination);
        const int last = lastOfType(plan.waypoints, FlightWaypoint::Destination);
        if (!arrival.icao.isEmpty() && plan.waypoints.size() >= 2 && last >= 0) {
            FlightWaypoint waypoint = plan.waypoints.at(last);
            waypoint.lat = arrival.lat;
            waypoint.lon = arrival.lon;
            waypoint.altitude = arrival.elevation;
            m_planService->updateWaypoint(last, waypoint);
        }
    }

    if (m_routePlanner) {
        if (!sidLegs.isEmpty())
            m_planService->setSid(sidName, sidLegs);
        if (!starLegs.isEmpty())
            m_planService->setStar(starName, starLegs);
    }
    // The typed route is the en-route part, between the SID and the STAR; the planner finds one
    // only when nothing was typed.
    if (typedRoute) {
        m_planService->setEnroute(typed);
    } else if (m_routePlanner) {
        const RoutePlanResult result = m_routePlanner->planRoute(origin, destination, sidName, sidLegs, starName,
                                                                 starLegs, m_cruiseAltSpin->value());
        const QList<FlightWaypoint> enroute = ofType(result.waypoints, FlightWaypoint::Enroute);
        if (result.success && !enroute.isEmpty())
            m_planService->setEnroute(enroute);
    }
    m_enrouteAuto = !typedRoute;
    showPlanRoute();
}

void FlightPlanTab::showPlanRoute()
{
    if (!m_planService)
        return;
    const FlightPlan plan = m_planService->currentPlan();
    const QList<FlightWaypoint> sid = ofType(plan.waypoints, FlightWaypoint::Sid);
    m_planRouteText =
        RouteText::describe(ofType(plan.waypoints, FlightWaypoint::Enroute), sid.isEmpty() ? nullptr : &sid.constLast());
    m_routeEdit->setText(m_planRouteText);
}

bool FlightPlanTab::routeBoxFromPlan() const
{
    return !m_planRouteText.isEmpty() && m_routeEdit->text() == m_planRouteText;
}

// A planned en-route part is planned again, every waypoint replaced, also those added by hand: the
// new route starts where the new SID ends. A route of the user's (typed, imported, fetched) stays.
void FlightPlanTab::replanEnroute()
{
    if (!m_navData || !m_planService)
        return;
    const FlightPlan plan = m_planService->currentPlan();
    const QString origin = airportCode(Side::Origin);
    const QString destination = airportCode(Side::Destination);
    if (!m_navData->isOffline()) {
        if (!origin.isEmpty() && !destination.isEmpty())
            m_navData->requestRoute(origin, destination, runwayIdent(m_originRunwayCombo->currentText()), plan.sid,
                                    runwayIdent(m_destRunwayCombo->currentText()), plan.star);
        return;
    }
    // The box follows the plan unless it holds words the user typed and has not applied yet.
    const bool showRoute = routeBoxFromPlan() || m_routeEdit->text().trimmed().isEmpty();
    const QList<FlightWaypoint> sid = ofType(plan.waypoints, FlightWaypoint::Sid);
    const QList<FlightWaypoint> star = ofType(plan.waypoints, FlightWaypoint::Star);
    if (!m_enrouteAuto) {
        // A typed, imported or fetched route stays; only its ends give way to the procedures'.
        QList<FlightWaypoint> enroute = ofType(plan.waypoints, FlightWaypoint::Enroute);
        const qsizetype count = enroute.size();
        dropProcedureEnds(enroute, sid, star);
        if (enroute.size() != count)
            m_planService->setEnroute(enroute);
    } else if (m_routePlanner) {
        const RoutePlanResult result =
            m_routePlanner->planRoute(origin, destination, plan.sid, sid, plan.star, star, m_cruiseAltSpin->value());
        m_planService->setEnroute(result.success ? ofType(result.waypoints, FlightWaypoint::Enroute)
                                                 : QList<FlightWaypoint>());
    } else {
        return;
    }
    if (showRoute && m_planService->hasPlan())
        showPlanRoute();
}

// The last answer wins: answers carry no request identity. The airport positions the service
// found are written in one announced edit, so totals never lag behind the moved airports.
void FlightPlanTab::onOnlineRouteReady(const QJsonObject& route)
{
    if (!m_planService)
        return;
    const QJsonObject departure = route.value(QLatin1String("departure")).toObject();
    if (!departure.isEmpty())
        m_planService->setSid(text(departure, "procedure"), procedureLegs(departure, FlightWaypoint::Sid));
    const QJsonObject enroute = route.value(QLatin1String("enroute")).toObject();
    if (!enroute.isEmpty())
        m_planService->setEnroute(enrouteWaypoints(enroute));
    const QJsonObject arrival = route.value(QLatin1String("arrival")).toObject();
    if (!arrival.isEmpty())
        m_planService->setStar(text(arrival, "procedure"), procedureLegs(arrival, FlightWaypoint::Star));
    if (m_navData && !m_navData->isOffline())
        m_planService->setAirportPositions(number(route, "origin_lat"), number(route, "origin_lon"),
                                           number(route, "dest_lat"), number(route, "dest_lon"));
}
