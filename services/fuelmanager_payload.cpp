#include "services/fuelmanager.h"

#include "sim/isimbackend.h"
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
    Q_EMIT payloadChanged();
    emitWeightSummary();
}

void FuelManager::setPayloadStations(const QList<PayloadStation>& newStations)
{
    stations = newStations;
}

void FuelManager::loadPayloadTotal(double totalKg)
{
    double maxSum = 0;
    for (const PayloadStation& station : stations)
        maxSum += station.maxKg;
    if (stations.isEmpty() || !(maxSum > 0))
        return;
    for (PayloadStation& station : stations)
        station.currentKg = clampStationWeight(station, station.maxKg / maxSum * totalKg);
    writePayloadToSim();
    Q_EMIT payloadChanged();
    emitWeightSummary();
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
void FuelManager::writePayloadToSim()
{
    if (!localConnected())
        return;
    // X-Plane keeps a single payload weight: the stations' sum goes there.
    if (m_backend->perform(SimOperation::payloadTotal(totalPayloadWeight())))
        return;
    const int count = std::min<int>(int(stations.size()), MaxSimConnectStations);
    for (int i = 0; i < count; ++i)
        m_backend->perform(SimOperation::payloadStation(i, stations.at(i).currentKg));
}

double FuelManager::totalPayloadWeight() const
{
    double sum = 0;
    for (const PayloadStation& station : stations)
        sum += station.currentKg;
    return sum;
}
