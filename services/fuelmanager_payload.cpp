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

void FuelManager::setPayloadStationsFromSim(const QList<PayloadStation>& simStations, bool weighed)
{
    stations = simStations;
    m_stationsFromSim = !simStations.isEmpty();
    m_payloadKnown = weighed;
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
    m_payloadKnown = false;
    Q_EMIT payloadChanged();
    emitWeightSummary();
}

void FuelManager::setPayloadStations(const QList<PayloadStation>& newStations)
{
    stations = newStations;
    m_stationsFromSim = false;
}

void FuelManager::spreadPayload(double totalKg)
{
    double maxSum = 0;
    for (const PayloadStation& station : stations)
        maxSum += std::max(0.0, station.maxKg);
    // Stations the simulator reports without maxima share the weight evenly.
    const bool byMaximum = maxSum > 0;
    for (PayloadStation& station : stations) {
        const double share = byMaximum ? std::max(0.0, station.maxKg) / maxSum : 1.0 / double(stations.size());
        station.currentKg = clampStationWeight(station, share * totalKg);
    }
}

QList<double> FuelManager::stationWeights() const
{
    QList<double> weights;
    for (const PayloadStation& station : stations)
        weights.append(station.currentKg);
    return weights;
}

void FuelManager::updatePayloadFromSim(double totalKg, const QList<double>& stationKg)
{
    const QList<double> before = stationWeights();
    if (m_stationsFromSim) {
        // The simulator's stations are weighed one by one or not at all: a lone total says
        // nothing of how it is shared.
        if (stationKg.isEmpty())
            return;
        const int count = std::min<int>(int(stations.size()), int(stationKg.size()));
        for (int i = 0; i < count; ++i)
            stations[i].currentKg = clampStationWeight(stations.at(i), stationKg.at(i));
    } else if (!stations.isEmpty()) {
        spreadPayload(totalKg);
    }
    const bool news = !m_payloadKnown || stationWeights() != before;
    m_payloadKnown = true;
    if (!news)
        return;
    Q_EMIT payloadChanged();
    emitWeightSummary();
}

double FuelManager::payloadCapacityKg() const
{
    double maxSum = 0;
    bool allKnown = !stations.isEmpty();
    for (const PayloadStation& station : stations) {
        allKnown = allKnown && station.maxKg > 0;
        maxSum += std::max(0.0, station.maxKg);
    }
    if (m_stationsFromSim && allKnown)
        return maxSum;
    if (m_maxGrossWeightKg > emptyWeight && emptyWeight > 0)
        return m_maxGrossWeightKg - emptyWeight;
    return DefaultPayloadCapacityKg;
}

bool FuelManager::loadPayloadTotal(double totalKg)
{
    if (stations.isEmpty())
        return false;
    spreadPayload(totalKg);
    m_payloadKnown = true;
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
    m_payloadKnown = true;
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
