#pragma once

#include "flightplan/airwaypathfinder.h"
#include "navdata/navdatasession.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <memory>

class NavDataProvider;

// Keeps the route finder's airway graph describing the current navigation data: it rebuilds the
// graph from the facade's airway segments whenever the data changes (every online answer) and
// whenever the session replaced the data (a database load, the demonstration set, a switch).
// Only the idents, the positions, the airway name and its published levels go into the graph.
//
// An empty airway list is handed on as well, so data without airways never leaves the graph of
// older data behind; the same list as before gives the same graph and is not built again (online
// data changes with every answer, often without touching the airways).
//
// GUI thread only, except the preparation that runs after each load on its thread. The session,
// its facade and the route finder are borrowed and may go first.
class AirwayGraphFeed : public QObject
{
    Q_OBJECT
public:
    AirwayGraphFeed(NavDataSession* session, AirwayPathfinder* pathfinder, QObject* parent = nullptr);

    void rebuild();

private:
    QPointer<NavDataSession> m_session;
    QPointer<NavDataProvider> m_navData;
    QPointer<AirwayPathfinder> m_pathfinder;
    // What the last load prepared: the provider's airway list it read and the legs made of it.
    struct Prepared
    {
        QMutex mutex;
        QList<::AirwaySegment> from;
        QList<AirwayPathfinder::AirwaySegment> segments;
        bool ready = false;
    };
    std::shared_ptr<Prepared> m_prepared;
};
