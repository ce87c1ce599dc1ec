#include "navimport/airportdiagramqueue.h"

#include "navdata/navdataprovider.h"
#include "navimport/msfs2024navimporter.h"
#include "navimport/navdbconnection.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "sim/simconnectlease.h"
#include "simtypes/simtype.h"

#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

AirportDiagramQueue::AirportDiagramQueue(SimBackendManager* backends, NavDataProvider* navData,
                                         QObject* parent)
    : QObject(parent)
    , m_backends(backends)
    , m_navData(navData)
{
    if (backends) {
        // The connection comes back from an import: airports that waited are served now. A new or
        // lost back-end is looked at too, so a waiting queue for a gone back-end is dropped.
        QObject::connect(backends, &SimBackendManager::simConnectReturned, this,
                         &AirportDiagramQueue::restartIfWaiting);
        QObject::connect(backends, &SimBackendManager::backendChanged, this,
                         &AirportDiagramQueue::restartIfWaiting);
    }
}

AirportDiagramQueue::~AirportDiagramQueue() = default;

ISimBackend* AirportDiagramQueue::servingBackend() const
{
    ISimBackend* backend = m_backends ? m_backends->backend() : nullptr;
    if (backend && SimConnectLease::canLend(backend) && backend->simType() == MSFS2024)
        return backend;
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
    if (!m_navData || !servingBackend())
        return;
    m_navData->markAirportDiagramRequested(icao);
    m_queue.append(icao);
    if (!m_busy)
        processNext();
}

void AirportDiagramQueue::processNext()
{
    // Someone else holds the connection: the queue waits until it is handed back.
    if (SimConnectLease::isLent(m_backends ? m_backends->backend() : nullptr)) {
        m_busy = false;
        return;
    }
    if (m_queue.isEmpty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    const QString icao = m_queue.takeFirst();
    ISimBackend* backend = servingBackend();
    if (!backend || !m_navData) {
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
    const QPointer<ISimBackend> scheduled(backend);
    const double lat = airport.lat;
    const double lon = airport.lon;
    QTimer::singleShot(0, this, [this, icao, lat, lon, dbPath, scheduled] {
        serve(icao, lat, lon, dbPath, scheduled);
    });
}

void AirportDiagramQueue::serve(const QString& icao, double lat, double lon, const QString& dbPath,
                                const QPointer<ISimBackend>& scheduled)
{
    // The back-end may have been replaced or lost since the step was scheduled, and the navigation
    // data may have moved to another database or online: the airport belongs to neither then.
    ISimBackend* backend = servingBackend();
    if (!scheduled || backend != scheduled || !m_navData || m_navData->dbPath() != dbPath) {
        drop();
        return;
    }
    SimConnectLease::Refusal refusal = SimConnectLease::Refusal::None;
    std::unique_ptr<SimConnectLease> lease = m_backends->leaseSimConnect(&refusal);
    if (!lease) {
        if (refusal == SimConnectLease::Refusal::Busy) {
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
    NavDbConnection connection(QStringLiteral("taxi_check"), dbPath);
    if (!connection.open())
        return false;
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM taxiway_edges WHERE airport_icao = ?"));
    query.addBindValue(icao);
    return query.exec() && query.next() && query.value(0).toLongLong() > 0;
}
