#pragma once

#include "flightplan/flightplan.h"

#include <QList>
#include <QObject>
#include <QString>

class AirwayPathfinder;
class NavDataProvider;

// The outcome of RoutePlanner::planRoute. success is false only when the planner lacks its
// navigation data or its pathfinder; a route without an airway part is still a success.
struct RoutePlanResult
{
    QList<FlightWaypoint> waypoints;
    double totalDistance = 0; // NM, the last waypoint's cumulative distance
    bool success = false;
    QString error;
};

// Turns an origin, a destination and optional SID and STAR legs into a whole waypoint list with
// an airway part found by the pathfinder, and resolves a named procedure's legs into waypoints.
// Neither pointer is owned; both must outlive the planner's use of them. GUI thread only.
class RoutePlanner : public QObject
{
    Q_OBJECT
public:
    explicit RoutePlanner(QObject* parent = nullptr);

    void setNavData(NavDataProvider* navData);
    void setPathfinder(AirwayPathfinder* pathfinder);
    // The airway graph the planner searches; null until set.
    const AirwayPathfinder* pathfinder() const { return m_pathfinder; }

    RoutePlanResult planRoute(const QString& originIcao, const QString& destIcao, const QString& sidName,
                              const QList<FlightWaypoint>& sidLegs, const QString& starName,
                              const QList<FlightWaypoint>& starLegs, int cruiseAltitude) const;

    // The legs of a SID or STAR as en-route waypoints; an empty runway asks for the common legs.
    QList<FlightWaypoint> resolveSidLegs(const QString& icao, const QString& procName, const QString& runway) const;
    QList<FlightWaypoint> resolveStarLegs(const QString& icao, const QString& procName, const QString& runway) const;

    // A position for a procedure fix stored without one, near the reference position; the outputs
    // are written only on success.
    bool resolveFixCoord(const QString& ident, const QString& fixType1, const QString& fixType2,
                         const QString& fixType3, double refLat, double refLon, double& outLat, double& outLon) const;

    // Great-circle distance in NM, the pathfinder's measure.
    static double distanceNm(double lat1, double lon1, double lat2, double lon2);

private:
    QList<FlightWaypoint> resolveLegs(const QString& icao, const QString& procName, const QString& type,
                                      const QString& runway) const;

    NavDataProvider* m_navData = nullptr;
    AirwayPathfinder* m_pathfinder = nullptr;
};
