#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class NavDataProvider;

namespace platform {
class SimConnectLender;
}

// Fetches the airport ground diagrams the offline navigation data lacks from a running MSFS 2024,
// one airport at a time. Each airport the navigation data asks for (airportDiagramNeeded) joins the
// queue; the queue serves it on a later turn of the event loop by borrowing the SimConnect
// connection from the lender (the back-end manager) for one taxi request of the MSFS 2024
// importer, which writes the airport's taxi rows into the loaded database. An airport whose request
// left a taxi path is injected into the navigation data, any other is marked empty so that it is
// not asked for again.
//
// Serving needs an open SimConnect connection to MSFS 2024 and a loaded database; without them the
// queue is dropped (the airports keep their requested marks). While someone else holds the
// connection (an import) the queue waits and starts again when the connection is handed back; a
// step that finds the connection lent puts its airport back at the front.
//
// GUI thread only. The lender and the navigation data are borrowed and may go first.
class AirportDiagramQueue : public QObject
{
    Q_OBJECT
public:
    AirportDiagramQueue(platform::SimConnectLender* lender, NavDataProvider* navData, QObject* parent = nullptr);
    ~AirportDiagramQueue() override;

    // Queues the airport with that ICAO ident; ignored without navigation data or without an open
    // connection to MSFS 2024.
    void request(const QString& icao);
    // Takes the next airport off the queue and schedules its request step.
    void processNext();
    // The request step for one airport, scheduled by processNext() with the connection's owner it
    // found (null once that owner is gone).
    void serve(const QString& icao, double lat, double lon, const QString& dbPath, QObject* scheduled);

    bool isBusy() const { return m_busy; }
    QStringList pending() const { return m_queue; }

    // Whether the taxi request left at least one taxi path for the airport in the database at
    // `dbPath`: parkings alone make no diagram.
    static bool hasTaxiPaths(const QString& dbPath, const QString& icao);

Q_SIGNALS:
    // One airport was served: `injected` when its diagram is in the database now, false when it
    // was marked empty.
    void diagramServed(const QString& icao, bool injected);

private:
    // The lender's connection owner when its connection is open and goes to MSFS 2024, else null.
    QObject* servingOwner() const;
    void drop();
    void restartIfWaiting();

    QPointer<platform::SimConnectLender> m_lender;
    QPointer<NavDataProvider> m_navData;
    QStringList m_queue;
    bool m_busy = false;
};
