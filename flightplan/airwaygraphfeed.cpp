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
    connect(session, &NavDataSession::dataReplaced, this, &AirwayGraphFeed::rebuild);
    if (m_navData)
        connect(m_navData, &NavDataProvider::dataChanged, this, &AirwayGraphFeed::rebuild);
}

void AirwayGraphFeed::rebuild()
{
    if (!m_navData || !m_pathfinder)
        return;
    const QList<AirwaySegment> airways = m_navData->airways();
    QList<AirwayPathfinder::AirwaySegment> segments;
    segments.reserve(airways.size());
    for (const AirwaySegment& a : airways)
        segments.append({a.fromIdent, a.toIdent, a.fromLat, a.fromLon, a.toLat, a.toLon, a.name});
    if (segments == m_pathfinder->segments())
        return;
    m_pathfinder->setSegments(segments);
}
