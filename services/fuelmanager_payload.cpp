#include "services/fuelmanager.h"

#include "sim/simoperationdispatcher.h"
#include "simtypes/simtype.h"

#include <algorithm>
#include <cmath>

// A station whose maximum is 0 or less has an unknown maximum (SimConnect reports none), so only
// the floor holds there: a preset then writes back the weights it saved instead of zeros. A weight
// that is not a number is stored as 0; one beyond every bound ends at the known maximum.
double FuelManager::clampStationWeight(const PayloadStation& station, double kg)
{
    if (std::isnan(kg))
        return 0;
    if (station.maxKg > 0)
        return std::max(0.0, std::min(station.maxKg, kg));
    return std::isfinite(kg) ? std::max(0.0, kg) : 0.0;
}

void FuelManager::setPayloadStationsFromSim(const QList<PayloadStation>& simStations)
{
    stations = simStations;
    m_stationsFromSim = !simStations.isEmpty();
    Q_EMIT payloadChanged();
    emitWeightSummary();
}

// Stations for an aircraft whose simulator names none: they split the payload shown, whose sum
// the simulators that keep one payload weight take.
QList<FuelManager::PayloadStation> FuelManager::ownPayloadStations()
{
    return {
        {QStringLiteral("Forward Cargo"), 3000, 0},
        {QStringLiteral("Aft Cargo"), 5000, 0},
        {QStringLiteral("Fwd Cabin"), 8000, 0},
        {QStringLiteral("Aft Cabin"), 8000, 0},
        {QStringLiteral("Cockpit"), 300, 0},
    };
}

void FuelManager::useOwnPayloadStations()
{
    if (!m_stationsFromSim)
        return;
    stations = ownPayloadStations();
    m_stationsFromSim = false;
    Q_EMIT payloadChanged();
    emitWeightSummary();
}

void FuelManager::setPayloadStations(const QList<PayloadStation>& newStations)
{
    stations = newStations;
    m_stationsFromSim = false;
}

bool FuelManager::loadPayloadTotal(double totalKg)
{
    if (stations.isEmpty())
        return false;
    double maxSum = 0;
    for (const PayloadStation& station : stations)
        maxSum += std::max(0.0, station.maxKg);
    // Stations the simulator reports without maxima share the weight evenly.
    const bool byMaximum = maxSum > 0;
    for (PayloadStation& station : stations) {
        const double share = byMaximum ? std::max(0.0, station.maxKg) / maxSum : 1.0 / double(stations.size());
        station.currentKg = clampStationWeight(station, share * totalKg);
    }
    const bool written = writePayloadToSim();
    Q_EMIT payloadChanged();
    emitWeightSummary();
    return written;
}

void FuelManager::loadPayloadStation(int index, double kg)
{
    if (index < 0 || index >= stations.size())
        return;
    stations[index].currentKg = clampStationWeight(stations.at(index), kg);
    writePayloadToSim();
    Q_EMIT payloadChanged();
    emitWeightSummary();
}

// Every station in range is written, changed or not; the simulators take only so many.
bool FuelManager::writePayloadToSim()
{
    if (!localConnected())
        return false;
    const auto writeStations = [this] {
        bool any = false;
        const int count = std::min<int>(int(stations.size()), MaxSimConnectStations);
        for (int i = 0; i < count; ++i)
            any = dispatcher->performLocally(SimOperation::payloadStation(i, stations.at(i).currentKg)) || any;
        return any;
    };
    if (m_stationsFromSim && writeStations())
        return true;
    // The program's own stations stand for no station of the aircraft: the simulators that keep
    // one payload weight get their sum.
    if (dispatcher->performLocally(SimOperation::payloadTotal(totalPayloadWeight())))
        return true;
    return !m_stationsFromSim && writeStations();
}

double FuelManager::totalPayloadWeight() const
{
    double sum = 0;
    for (const PayloadStation& station : stations)
        sum += station.currentKg;
    return sum;
}
