#pragma once

#include <QObject>
#include <QPointer>

class AirwayPathfinder;
class NavDataProvider;
class NavDataSession;

// Keeps the route finder's airway graph describing the current navigation data: it rebuilds the
// graph from the facade's airway segments whenever the data changes (every online answer) and
// whenever the session replaced the data (a database load, the demonstration set, a switch).
// Only the idents, the positions and the airway name go into the graph.
//
// An empty airway list is handed on as well, so data without airways never leaves the graph of
// older data behind; the same list as before gives the same graph and is not built again (online
// data changes with every answer, often without touching the airways).
//
// GUI thread only. The session, its facade and the route finder are borrowed and may go first.
class AirwayGraphFeed : public QObject
{
    Q_OBJECT
public:
    AirwayGraphFeed(NavDataSession* session, AirwayPathfinder* pathfinder, QObject* parent = nullptr);

    void rebuild();

private:
    QPointer<NavDataProvider> m_navData;
    QPointer<AirwayPathfinder> m_pathfinder;
};
