#include "flightplan/airwaygraphfeed.h"

#include "flightplan/airwaypathfinder.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdatasession.h"

#include <QMutexLocker>

AirwayGraphFeed::AirwayGraphFeed(NavDataSession* session, AirwayPathfinder* pathfinder, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_navData(session ? session->navData() : nullptr)
    , m_pathfinder(pathfinder)
    , m_prepared(std::make_shared<Prepared>())
{
    if (!session)
        return;
    // Every database load hands over the legs it read on its own thread: the graph is built there,
    // and the rebuild that follows on the GUI thread only takes it over.
    if (pathfinder) {
        // The load keeps what it prepared in a share of its own: the feed may go while a load runs.
        session->setAfterLoad([prepared = m_prepared, pathfinder](const QList<AirwaySegment>& airways) {
            const QList<AirwayPathfinder::AirwaySegment> segments = AirwayPathfinder::segmentsOf(airways);
            pathfinder->prepareSegments(segments);
            QMutexLocker locker(&prepared->mutex);
            prepared->from = airways;
            prepared->segments = segments;
            prepared->ready = true;
        });
    }
    connect(session, &NavDataSession::dataReplaced, this, &AirwayGraphFeed::rebuild);
    // A session load announces its data through the facade before the session's dataReplaced(),
    // possibly before the graph of its legs is ready: the rebuild waits for dataReplaced() then,
    // rather than building the graph on this thread.
    if (m_navData) {
        connect(m_navData, &NavDataProvider::dataChanged, this, [this] {
            if (!m_session || !m_session->isLoading())
                rebuild();
        });
    }
}

void AirwayGraphFeed::rebuild()
{
    if (!m_navData || !m_pathfinder)
        return;
    const QList<::AirwaySegment> airways = m_navData->airways();
    QList<AirwayPathfinder::AirwaySegment> segments;
    bool prepared = false;
    {
        // The legs a load prepared belong to the provider's list when nothing replaced it since:
        // then the very list the graph was built from is handed on, which the route finder
        // recognises without comparing it leg by leg.
        QMutexLocker locker(&m_prepared->mutex);
        prepared = m_prepared->ready && airways.constData() == m_prepared->from.constData()
            && airways.size() == m_prepared->from.size();
        if (prepared)
            segments = m_prepared->segments;
        m_prepared->from.clear();
        m_prepared->segments.clear();
        m_prepared->ready = false;
    }
    if (prepared) {
        m_pathfinder->setSegments(segments);
        return;
    }
    segments = AirwayPathfinder::segmentsOf(airways);
    if (segments == m_pathfinder->segments())
        return;
    m_pathfinder->setSegments(segments);
}
