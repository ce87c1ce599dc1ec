#include "flightplan/airwaygraphfeed.h"

#include "flightplan/airwaypathfinder.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdatasession.h"

AirwayGraphFeed::AirwayGraphFeed(NavDataSession* session, AirwayPathfinder* pathfinder, QObject* parent)
    : QObject(parent)
    , m_navData(session ? session->navData() : nullptr)
    , m_pathfinder(pathfinder)
{
    if (!session)
        return;
    // The start-up load hands over the legs it read on its own thread: the graph is built there,
    // and the rebuild that follows on the GUI thread only takes it over.
    if (pathfinder) {
        session->setAfterStartupLoad([pathfinder](const QList<AirwaySegment>& airways) {
            pathfinder->prepareSegments(AirwayPathfinder::segmentsOf(airways));
        });
    }
    connect(session, &NavDataSession::dataReplaced, this, &AirwayGraphFeed::rebuild);
    if (m_navData)
        connect(m_navData, &NavDataProvider::dataChanged, this, &AirwayGraphFeed::rebuild);
}

void AirwayGraphFeed::rebuild()
{
    if (!m_navData || !m_pathfinder)
        return;
    const QList<AirwayPathfinder::AirwaySegment> segments = AirwayPathfinder::segmentsOf(m_navData->airways());
    if (segments == m_pathfinder->segments())
        return;
    m_pathfinder->setSegments(segments);
}
