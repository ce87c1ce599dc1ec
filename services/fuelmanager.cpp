/*
 * Keeps the tank list in US gallons and turns it into simulator writes, totals and signals. A
 * simulator layout report replaces the list, and later quantity or level reports fill in its
 * contents without writing anything back. User loads run the other way: they change the list
 * first, then writeFuelToSim sends what the list now holds, and the signals go out last. Tanks are
 * matched to simulator reports by simulator number, since a list that skipped unusable tanks has
 * different positions.
 */
#include "services/fuelmanager.h"

#include "sim/simoperationdispatcher.h"
#include "simtypes/simtype.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Generic names for tanks known only by their share of the total (X-Plane, bridge).
const char* const defaultNames[FuelManager::MaxSimTanks] = {
    "Tank 1", "Tank 2", "Tank 3", "Tank 4", "Tank 5", "Tank 6", "Tank 7", "Tank 8", "Tank 9",
};

// SimConnect's tank order, as its fuel configuration reports the tanks.
const char* const tankNames[FuelManager::MaxSimTanks] = {
    "Left Main", "Left Aux", "Left Tip", "Center", "Center2", "Center3",
    "Right Main", "Right Aux", "Right Tip",
};

// A tank can be loaded by percent only with a known, positive capacity.
bool usableCapacity(double capacity)
{
    return std::isfinite(capacity) && capacity > 0;
}

} // namespace

FuelManager::FuelManager(QObject* parent)
    : QObject(parent)
{
    stations = ownPayloadStations();
    // Must come before the user presets are read: it clears the whole preset list, while the user
    // presets are appended.
    loadDefaultPresets();
    loadUserPresetsFromSettings();
}

FuelManager::~FuelManager() = default;

// The dispatcher is a QPointer, so this turns false by itself once that object is destroyed.
bool FuelManager::localConnected() const
{
    return dispatcher && dispatcher->localConnected();
}

// The position must be a valid list index. With tanks 0 and 2 in the list, position 1 gives
// simulator number 2.
int FuelManager::effectiveSimIndex(int position) const
{
    const int simIndex = tanks.at(position).simIndex;
    return simIndex >= 0 ? simIndex : position;
}

int FuelManager::wholePercent(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // The clamp has to precede the cast, because converting a double outside the int range is
    // undefined. 74.9 gives 74.
    return int(std::trunc(std::clamp(value, lowest, highest)));
}

// Shares become gallons: 6600 lb in total is 1000 gallons, so a ratio of 0.25 makes a 250 gallon
// tank. Contents start at 0 until an update call reports them.
void FuelManager::buildTanksFromSim(double totalPounds, const QList<double>& ratios)
{
    QList<TankInfo> built;
    const int count = std::min<int>(int(ratios.size()), MaxSimTanks);
    for (int i = 0; i < count; ++i) {
        // Written as a negation so that a NaN ratio is skipped as well as zero and negative ones.
        if (!(ratios.at(i) > 0))
            continue;
        const double capacity = totalPounds / PoundsPerGallon * ratios.at(i);
        // A huge or broken total would make a tank no percent can load.
        if (!std::isfinite(capacity))
            continue;
        built.append({QString::fromLatin1(defaultNames[i]), capacity, 0, i});
    }
    // A report without one usable tank leaves the previous list in place and emits nothing.
    if (built.isEmpty())
        return;
    tanks = built;
    rebuildDefaultPresets();
    Q_EMIT tanksChanged();
}

void FuelManager::setTanksFromSim(const QList<TankInfo>& simTanks, double emptyWeightKg, double maxGrossWeightKg,
                                  double fuelWeightPerGallon)
{
    Q_UNUSED(fuelWeightPerGallon)
    m_maxGrossWeightKg = std::isfinite(maxGrossWeightKg) ? maxGrossWeightKg : 0;
    // Unlike buildTanksFromSim, the old list goes even when no reported tank is usable.
    tanks.clear();
    const int count = std::min<int>(int(simTanks.size()), MaxSimTanks);
    for (int i = 0; i < count; ++i) {
        const TankInfo& sim = simTanks.at(i);
        if (usableCapacity(sim.capacity))
            tanks.append({QString::fromLatin1(tankNames[i]), sim.capacity, sim.current, i});
    }
    emptyWeight = emptyWeightKg;
    Q_EMIT tanksChanged();
    rebuildDefaultPresets();
    emitWeightSummary();
}

// Pounds to gallons: 660 lb is stored as 100. Tanks beyond the end of a short report keep their
// contents.
void FuelManager::updateTankQuantities(const QList<double>& quantitiesLbs)
{
    for (int i = 0; i < tanks.size(); ++i) {
        const int k = effectiveSimIndex(i);
        if (k < quantitiesLbs.size())
            tanks[i].current = quantitiesLbs.at(k) / PoundsPerGallon;
    }
    emitFuelStatus();
    emitWeightSummary();
}

// A level of 50 in a 200 gallon tank stores 100 gallons.
void FuelManager::updateTankLevels(const QList<double>& levelsPercent)
{
    for (int i = 0; i < tanks.size(); ++i) {
        const int k = effectiveSimIndex(i);
        if (k < levelsPercent.size() && tanks.at(i).capacity > 0)
            tanks[i].current = levelsPercent.at(k) * tanks.at(i).capacity / 100.0;
    }
    emitFuelStatus();
    emitWeightSummary();
}

void FuelManager::forgetAircraft()
{
    tanks.clear();
    stations = ownPayloadStations();
    m_stationsFromSim = false;
    m_payloadKnown = false;
    m_maxGrossWeightKg = 0;
    emptyWeight = DefaultEmptyWeightKg;
    layoutAircraft.clear();
    // Signalled only after every field is reset, so directly connected slots see the finished
    // empty record.
    Q_EMIT tanksChanged();
    Q_EMIT payloadChanged();
}

void FuelManager::loadFuel(int percent)
{
    percent = std::clamp(percent, 0, 100);
    for (TankInfo& tank : tanks)
        tank.current = tank.capacity * percent / 100.0;
    writeFuelToSim();
    // Reports the percent asked for; recomputing it through fuelPercent could truncate a rounding
    // error to one less.
    Q_EMIT fuelLoaded(totalCurrent(), percent);
    emitWeightSummary();
}

void FuelManager::loadTank(int index, int percent)
{
    if (index < 0 || index >= tanks.size())
        return;
    percent = std::clamp(percent, 0, 100);
    tanks[index].current = percent * tanks.at(index).capacity / 100.0;
    // Sends the whole list, not just the changed tank.
    writeFuelToSim();
    emitFuelStatus();
    emitWeightSummary();
}

void FuelManager::loadFuelGallons(double gallons)
{
    if (tanks.isEmpty())
        return;
    const double capacity = totalCapacity();
    // 505 gallons of 1000 is 50.5 percent, which loads 50 percent, or 500 gallons.
    loadFuel(capacity > 0 ? wholePercent(gallons / capacity * 100.0) : 0);
}

void FuelManager::drainFuel()
{
    // Listeners get fuelLoaded with 0 and the weight summary before fuelDrained.
    loadFuel(0);
    Q_EMIT fuelDrained();
}

void FuelManager::setTanks(const QList<TankInfo>& newTanks)
{
    tanks = newTanks;
}

// Simulator index -1 makes the new tank's list position serve as its simulator number.
void FuelManager::addTank(const QString& name, double capacity)
{
    tanks.append({name, capacity, 0, -1});
}

void FuelManager::writeFuelToSim()
{
    QList<SimOperation> load;
    for (int i = 0; i < tanks.size(); ++i) {
        const TankInfo& tank = tanks.at(i);
        // Guards the division below; a tank without capacity is left out of the load.
        if (tank.capacity > 0)
            load.append(SimOperation::fuelTank(effectiveSimIndex(i), tank.current,
                                               tank.current / tank.capacity * 100.0, i));
    }
    if (dispatcher)
        dispatcher->performFuelLoad(load);
}

template <typename Value>
static double sumOverTanks(const QList<FuelManager::TankInfo>& tanks, Value value)
{
    double sum = 0;
    for (const FuelManager::TankInfo& tank : tanks)
        sum += value(tank);
    return sum;
}

double FuelManager::totalCapacity() const
{
    return sumOverTanks(tanks, [](const TankInfo& t) { return t.capacity; });
}

double FuelManager::totalCapacityLbs() const
{
    return sumOverTanks(tanks, [](const TankInfo& t) { return t.capacity * PoundsPerGallon; });
}

double FuelManager::totalCurrent() const
{
    return sumOverTanks(tanks, [](const TankInfo& t) { return t.current; });
}

int FuelManager::fuelPercent() const
{
    const double capacity = totalCapacity();
    return capacity > 0 ? wholePercent(totalCurrent() / capacity * 100.0) : 0;
}

// 100 gallons weigh about 304.3 kg with the header's factors.
double FuelManager::totalFuelWeightKg() const
{
    return sumOverTanks(tanks, [](const TankInfo& t) { return t.current * LitresPerGallon * KgPerLitre; });
}

void FuelManager::emitFuelStatus()
{
    Q_EMIT fuelLoaded(totalCurrent(), fuelPercent());
}

void FuelManager::emitWeightSummary()
{
    const double fuel = totalFuelWeightKg();
    // Payload counts towards the zero-fuel weight; adding the fuel then gives the gross weight.
    const double zeroFuel = emptyWeight + totalPayloadWeight();
    Q_EMIT weightSummaryChanged(zeroFuel, zeroFuel + fuel, fuel);
}
