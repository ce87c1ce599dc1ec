#pragma once

#include "navdata/offlinenavdataprovider.h"
#include "navdata/spatialindex.h"

#include <QMutexLocker>
#include <QReadLocker>

// The procedure legs of one part of a load. A global database holds more than a million legs, and
// a leg of eleven texts takes nearly 300 bytes as a record: stored, it keeps its texts as numbers
// into the part's table of distinct texts (number 0 is the null text) and takes under a third of
// that, which spares the load the time of clearing and filling the memory. A query builds the
// records it hands out.
struct StoredProcedureLegs
{
    struct Leg
    {
        double lat = 0.0;
        double lon = 0.0;
        double altitude = 0.0;
        double altitude2 = 0.0;
        int seq = 0;
        int speedLimit = 0;
        quint32 airportIcao = 0;
        quint32 procName = 0;
        quint32 procType = 0;
        quint32 runway = 0;
        quint32 fixIdent = 0;
        quint32 fixRegion = 0;
        quint32 fixType1 = 0;
        quint32 fixType2 = 0;
        quint32 fixType3 = 0;
        quint32 legType = 0;
        quint32 altitudeDescriptor = 0;
    };

    QList<QString> texts{QString()};
    QList<Leg> legs;

    INavDataProvider::ProcedureLeg record(const Leg& stored) const
    {
        INavDataProvider::ProcedureLeg l;
        l.airportIcao = texts.at(stored.airportIcao);
        l.procName = texts.at(stored.procName);
        l.procType = texts.at(stored.procType);
        l.runway = texts.at(stored.runway);
        l.seq = stored.seq;
        l.fixIdent = texts.at(stored.fixIdent);
        l.fixRegion = texts.at(stored.fixRegion);
        l.fixType1 = texts.at(stored.fixType1);
        l.fixType2 = texts.at(stored.fixType2);
        l.fixType3 = texts.at(stored.fixType3);
        l.legType = texts.at(stored.legType);
        l.lat = stored.lat;
        l.lon = stored.lon;
        l.altitude = stored.altitude;
        l.speedLimit = stored.speedLimit;
        l.altitudeDescriptor = texts.at(stored.altitudeDescriptor);
        l.altitude2 = stored.altitude2;
        return l;
    }
};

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
    QList<StoredProcedureLegs> procedureLegs;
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
        for (const StoredProcedureLegs& part : procedureLegs)
            count += part.legs.size();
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
