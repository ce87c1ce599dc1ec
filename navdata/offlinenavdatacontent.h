#pragma once

#include "navdata/offlinenavdataprovider.h"
#include "navdata/spatialindex.h"

#include <QMutexLocker>
#include <QReadLocker>

// Everything one load of the offline provider reads, with the grid index over it. A load fills a
// fresh one away from the provider's lock and hands it over whole, so a reader sees the content
// of one load or of the next, never a mixture.
struct OfflineNavDataProvider::Content
{
    QMap<QString, AirportRecord> airports;
    QMap<QString, QList<RunwayRecord>> runways;
    QList<NavaidRecord> navaids;
    QList<WaypointRecord> waypoints;
    QList<Procedure> procedures;
    // In row order, in the parts a load read side by side.
    QList<QList<ProcedureLeg>> procedureLegs;
    QList<AirwaySegment> airways;
    QList<AirspaceRecord> airspaces;
    QMap<QString, QMap<int, TaxiwayNode>> taxiwayNodes;
    QMap<QString, QList<TaxiwayEdge>> taxiwayEdges;
    QMap<QString, QList<ParkingRecord>> parkings;
    QMap<QString, TowerRecord> towers;
    QMap<QString, QList<FrequencyRecord>> frequencies;
    CycleInfo cycle;
    SpatialIndex index;

    qsizetype legCount() const
    {
        qsizetype count = 0;
        for (const QList<ProcedureLeg>& part : procedureLegs)
            count += part.size();
        return count;
    }

    void rebuildIndex()
    {
        index.indexAirports(airports.values());
        index.indexNavaids(navaids);
        index.indexWaypoints(waypoints);
        index.indexAirways(airways);
    }
};

// Small changes (the demonstration set, a new index) go through a copy: the records are shared
// between both until one changes, so the copy costs little, and readers never see it half done.
template <typename Change>
void OfflineNavDataProvider::installChanged(Change change)
{
    QMutexLocker serial(&m_loadMutex);
    std::unique_ptr<Content> changed;
    {
        QReadLocker locker(&m_lock);
        changed = std::make_unique<Content>(*m_data);
    }
    change(*changed);
    changed->rebuildIndex();
    install(std::move(changed), nullptr);
}
