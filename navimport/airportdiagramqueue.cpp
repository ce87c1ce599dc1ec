#include "navimport/airportdiagramqueue.h"

#include "navdata/navdataprovider.h"
#include "navimport/databasebuilder.h"
#include "navimport/msfs2024navimporter.h"
#include "platform/simconnectlender.h"
#include "simtypes/simtype.h"

#include <QTimer>

AirportDiagramQueue::AirportDiagramQueue(platform::SimConnectLender* lender, NavDataProvider* navData,
                                         QObject* parent)
    : QObject(parent)
    , m_lender(lender)
    , m_navData(navData)
{
    if (lender) {
        // The connection comes back from an import: airports that waited are served now. A new or
        // lost connection is looked at too, so a waiting queue for a gone one is dropped.
        QObject::connect(lender, &platform::SimConnectLender::simConnectReturned, this,
                         &AirportDiagramQueue::restartIfWaiting);
        QObject::connect(lender, &platform::SimConnectLender::connectionOwnerChanged, this,
                         &AirportDiagramQueue::restartIfWaiting);
    }
}

AirportDiagramQueue::~AirportDiagramQueue() = default;

QObject* AirportDiagramQueue::servingOwner() const
{
    QObject* owner = m_lender ? m_lender->connectionOwner() : nullptr;
    if (owner && m_lender->ownerSimulator() == MSFS2024)
        return owner;
    return nullptr;
}

void AirportDiagramQueue::drop()
{
    m_queue.clear();
    m_busy = false;
}

void AirportDiagramQueue::restartIfWaiting()
{
    if (!m_busy && !m_queue.isEmpty())
        QTimer::singleShot(0, this, &AirportDiagramQueue::processNext);
}

void AirportDiagramQueue::request(const QString& icao)
{
    if (!m_navData || !servingOwner())
        return;
    m_navData->markAirportDiagramRequested(icao);
    m_queue.append(icao);
    if (!m_busy)
        processNext();
}

void AirportDiagramQueue::processNext()
{
    // Someone else holds the connection: the queue waits until it is handed back.
    if (m_lender && m_lender->isLent()) {
        m_busy = false;
        return;
    }
    if (m_queue.isEmpty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    const QString icao = m_queue.takeFirst();
    QObject* owner = servingOwner();
    if (!owner || !m_navData) {
        drop();
        return;
    }
    const AirportRecord airport = m_navData->airport(icao);
    if (airport.icao.isEmpty()) {
        QTimer::singleShot(0, this, &AirportDiagramQueue::processNext);
        return;
    }
    const QString dbPath = m_navData->dbPath();
    if (dbPath.isEmpty()) {
        drop();
        return;
    }
    const QPointer<QObject> scheduled(owner);
    const double lat = airport.lat;
    const double lon = airport.lon;
    QTimer::singleShot(0, this, [this, icao, lat, lon, dbPath, scheduled] {
        serve(icao, lat, lon, dbPath, scheduled);
    });
}

void AirportDiagramQueue::serve(const QString& icao, double lat, double lon, const QString& dbPath,
                                QObject* scheduled)
{
    // The connection's owner (the back-end) may have been replaced or lost since the step was
    // scheduled, and the navigation data may have moved to another database or online: the
    // airport belongs to neither then.
    QObject* owner = servingOwner();
    if (!scheduled || owner != scheduled || !m_navData || m_navData->dbPath() != dbPath) {
        drop();
        return;
    }
    platform::SimConnectLender::Refusal refusal = platform::SimConnectLender::Refusal::None;
    std::unique_ptr<platform::SimConnectLender::Lease> lease = m_lender->lend(&refusal);
    if (!lease) {
        if (refusal == platform::SimConnectLender::Refusal::Busy) {
            // An import took the connection meanwhile: this airport goes first when it comes back.
            m_queue.prepend(icao);
            m_busy = false;
        } else {
            drop();
        }
        return;
    }

    bool wrote = false;
    {
        Msfs2024NavImporter importer(this);
        importer.setSimConnectHandle(lease->connection());
        wrote = importer.requestAirportTaxi(icao, lat, lon, dbPath);
    }
    lease.reset();

    // The request let the event loop run: the navigation data may be gone by now.
    if (!m_navData) {
        drop();
        return;
    }
    const bool injected = wrote && hasTaxiPaths(dbPath, icao);
    if (injected)
        m_navData->injectAirportDiagram(icao);
    else
        m_navData->markAirportDiagramEmpty(icao);
    QTimer::singleShot(0, this, &AirportDiagramQueue::processNext);
    Q_EMIT diagramServed(icao, injected);
}

bool AirportDiagramQueue::hasTaxiPaths(const QString& dbPath, const QString& icao)
{
    return DatabaseBuilder::taxiPathCount(dbPath, icao) > 0;
}
