/*
 * Routes what a simulator back-end reports about fuel, tanks and payload into the fuel manager.
 * attach first drops a layout that belongs to another link, then applies what the back-end has
 * already announced, and connects handlers for later reports. The two apply functions convert raw
 * lists into the manager's tanks and stations, one for SimConnect and one for X-Plane. The
 * manager's layoutLink, layoutLinked and layoutAircraft record whose layout it holds, which lets a
 * change of link or aircraft start it afresh.
 */
#include "services/fuelbackendlink.h"

#include "services/fuelmanager.h"
#include "sim/isimbackend.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

void FuelBackendLink::attach(const ISimBackend* backend, FuelManager* fuel, QObject* context)
{
    if (!backend || !fuel)
        return;
    // Another link is another aircraft: nothing of the last one's layout may be written to it.
    if (fuel->layoutLink != backend || !fuel->layoutLinked) {
        // A first link has no earlier layout to drop, so the manager is told to forget only when
        // one was linked before.
        if (fuel->layoutLinked)
            fuel->forgetAircraft();
        fuel->layoutLink = backend;
        fuel->layoutLinked = true;
    }
    QObject::connect(backend, &ISimBackend::fuelConfigChanged, fuel, &FuelManager::buildTanksFromSim);
    QObject::connect(backend, &ISimBackend::tankQuantitiesReceived, fuel, &FuelManager::updateTankQuantities);

    // A configuration announced before this link was made still reaches the fuel manager.
    double totalLbs = 0;
    QList<double> ratios;
    if (backend->announcedFuelConfig(&totalLbs, &ratios))
        fuel->buildTanksFromSim(totalLbs, ratios);
    QList<double> stationMaxima;
    // Stations go in before the payload below, so that the announced weights meet the layout they
    // belong to.
    if (backend->announcedPayloadStations(&stationMaxima))
        applyXPlaneStations(fuel, stationMaxima);
    double payloadKg = 0;
    QList<double> stationKg;
    if (backend->announcedPayload(&payloadKg, &stationKg))
        fuel->updatePayloadFromSim(payloadKg, stationKg);
    QObject::connect(backend, &ISimBackend::payloadReceived, fuel, &FuelManager::updatePayloadFromSim);

    // The handlers end with their context; the fuel manager may still go first.
    const QPointer<FuelManager> guarded(fuel);
    // Qt makes no connection for a null context object, so the fuel manager stands in and the
    // handlers end with it.
    if (!context)
        context = fuel;
    QObject::connect(backend, &ISimBackend::payloadStationsChanged, context,
                     [guarded](const QList<double>& maxima) {
                         if (guarded)
                             applyXPlaneStations(guarded, maxima);
                     });
    QObject::connect(backend, &ISimBackend::fuelConfigReceived, context,
                     [guarded](const QList<double>& capacities, const QList<double>& levels, double emptyWeightLbs,
                            double maxGrossWeightLbs, double fuelWeightPerGallonLbs, int stationCount,
                            const QList<double>& stationWeightsLbs) {
                         if (guarded)
                             applySimConnectConfig(guarded, capacities, levels, emptyWeightLbs, maxGrossWeightLbs,
                                                   fuelWeightPerGallonLbs, stationCount, stationWeightsLbs);
                     });
    // Another aircraft loaded in the same simulator (its title or type changed): the record starts
    // again from what the link announces of the new one.
    QObject::connect(backend, &ISimBackend::aircraftDataChanged, context, [guarded, backend](const AircraftData& data) {
        // Data with neither title nor type identifies no aircraft; taking it as a change would
        // throw away a valid layout.
        if (!guarded || (data.aircraftModel.isEmpty() && data.icaoType.isEmpty()))
            return;
        // The separator keeps the two fields apart: "AB" with "C" and "A" with "BC" give different
        // keys.
        const QString aircraft = data.aircraftModel + QLatin1Char('|') + data.icaoType;
        if (aircraft == guarded->layoutAircraft)
            return;
        // The first identification after an empty key is just recorded, because the layout already
        // applied is taken to be that aircraft's. A later, different key discards the layout and
        // rebuilds it from the announcements.
        const bool another = !guarded->layoutAircraft.isEmpty();
        if (another) {
            guarded->forgetAircraft();
            double totalLbs = 0;
            QList<double> ratios;
            if (backend->announcedFuelConfig(&totalLbs, &ratios))
                guarded->buildTanksFromSim(totalLbs, ratios);
            QList<double> stationMaxima;
            if (backend->announcedPayloadStations(&stationMaxima))
                applyXPlaneStations(guarded, stationMaxima);
        }
        guarded->layoutAircraft = aircraft;
    });
    QObject::connect(backend, &ISimBackend::tankLevelsReceived, context,
                     [guarded](const QList<double>& levels) {
                         if (guarded)
                             guarded->updateTankLevels(levels);
                     });
}

void FuelBackendLink::applySimConnectConfig(FuelManager* fuel, const QList<double>& capacitiesGallons,
                                            const QList<double>& levelsPercent, double emptyWeightLbs,
                                            double maxGrossWeightLbs, double fuelWeightPerGallonLbs,
                                            int stationCount, const QList<double>& stationWeightsLbs)
{
    // The back-end always reports nine of each; a shorter list simply yields fewer entries.
    QList<FuelManager::TankInfo> tanks;
    const int tankCount = std::min<int>(FuelManager::MaxSimTanks, int(capacitiesGallons.size()));
    for (int i = 0; i < tankCount; ++i) {
        const double capacity = capacitiesGallons.at(i);
        // A tank without a reported level is taken as empty rather than dropped, so tank positions
        // still follow the capacity list.
        const double level = i < levelsPercent.size() ? levelsPercent.at(i) : 0.0;
        // The level is a percentage of capacity: 50 gallons at 40 percent gives 50 * 40 / 100 = 20
        // gallons.
        tanks.append({QString(), capacity, capacity * level / 100.0, -1});
    }
    fuel->setTanksFromSim(tanks, emptyWeightLbs * KgPerPound, maxGrossWeightLbs * KgPerPound,
                          fuelWeightPerGallonLbs);

    QList<FuelManager::PayloadStation> stations;
    // The smallest of the three bounds keeps at() inside the list even if the reported count is
    // larger than it; a zero or negative count gives no stations.
    const int count = std::min({stationCount, MaxStations, int(stationWeightsLbs.size())});
    // The 0 is the station's maximum, which this configuration does not carry; only the weight is
    // filled in.
    for (int i = 0; i < count; ++i)
        stations.append({QString(), 0, stationWeightsLbs.at(i) * KgPerPound});
    fuel->setPayloadStationsFromSim(stations);
}

void FuelBackendLink::applyXPlaneStations(FuelManager* fuel, const QList<double>& stationMaximaKg)
{
    // Reads NaN, infinite, zero and negative maxima alike as 0, meaning no maximum, so the
    // trimming and the comparison below see one form.
    const auto maximum = [&stationMaximaKg](int slot) {
        const double kg = stationMaximaKg.at(slot);
        return std::isfinite(kg) && kg > 0 ? kg : 0.0;
    };
    int count = std::min(MaxStations, int(stationMaximaKg.size()));
    // Only trailing slots are trimmed. Maxima of 100, 0, 50, 0, 0 leave a count of 3, and the 0 in
    // the middle stays so that later slots keep their index.
    while (count > 0 && maximum(count - 1) == 0)
        --count;
    if (count == 0) {
        fuel->useOwnPayloadStations();
        return;
    }
    QList<FuelManager::PayloadStation> stations;
    for (int i = 0; i < count; ++i)
        stations.append({QString(), maximum(i), 0});
    const auto sameMaximum = [](const FuelManager::PayloadStation& a, const FuelManager::PayloadStation& b) {
        return a.maxKg == b.maxKg;
    };
    // Equal maxima alone are not enough: the present stations must also have come from a
    // simulator, or the program's own would be mistaken for the aircraft's. std::equal with both
    // end iterators also compares the lengths, so an added or lost station counts as a change.
    // Returning here keeps the weights, which setting the stations anew would replace with 0.
    if (fuel->payloadStationsFromSim()
        && std::equal(stations.cbegin(), stations.cend(), fuel->stations.cbegin(), fuel->stations.cend(), sameMaximum))
        return;
    // Weighed by the next reply (the payload read from the simulator).
    fuel->setPayloadStationsFromSim(stations, false);
}
