// Failures the manager sets by itself: at random from a mean time between failures, and when a
// watched value of the aircraft's state meets a condition.
#include "services/failuremanager.h"

#include "platform/randomsource.h"
#include "sim/simoperationdispatcher.h"
#include "simtypes/aircraftdata.h"

#include <QTimer>

namespace {

bool takesFailure(SimNames::Availability availability)
{
    return availability == SimNames::Availability::Available
        || availability == SimNames::Availability::NoSimulator;
}


// The values a condition can watch, by their exact (case-sensitive) names.
struct WatchedValue
{
    const char* parameter;
    double (*read)(const AircraftData&);
};

const WatchedValue watchedValues[] = {
    {"altitude", [](const AircraftData& d) { return d.indicatedAltitude; }},
    {"ALT", [](const AircraftData& d) { return d.indicatedAltitude; }},
    {"speed", [](const AircraftData& d) { return d.ias; }},
    {"IAS", [](const AircraftData& d) { return d.ias; }},
    {"vs", [](const AircraftData& d) { return d.verticalSpeed; }},
    {"VS", [](const AircraftData& d) { return d.verticalSpeed; }},
    {"gear", [](const AircraftData& d) { return d.gearDown ? 1.0 : 0.0; }},
    {"onGround", [](const AircraftData& d) { return d.onGround ? 1.0 : 0.0; }},
    {"engine1_n1", [](const AircraftData& d) { return d.engineN1[0]; }},
    {"engine2_n1", [](const AircraftData& d) { return d.engineN1[1]; }},
};

bool readWatchedValue(const AircraftData& data, const QString& parameter, double* value)
{
    for (const WatchedValue& watched : watchedValues) {
        if (parameter == QLatin1String(watched.parameter)) {
            *value = watched.read(data);
            return true;
        }
    }
    return false;
}

// NaN meets no comparison; +∞ is greater than every finite threshold and equal to none.
bool conditionHolds(int comparison, double value, double threshold)
{
    switch (comparison) {
    case 0:
        return value > threshold;
    case 1:
        return value < threshold;
    case 2:
        return qFuzzyCompare(value, threshold);
    default:
        return false;
    }
}

// r in [0, 1): the top 53 bits of one 64-bit draw, as many as a double holds exactly.
double drawUnit()
{
    return double(platform::random64() >> 11) * 0x1.0p-53;
}

// An index in [0, n): the draw masked to the bit width of n − 1, drawn again while it is n or
// more, so every index is equally likely. Each draw succeeds with a chance above one half.
quint64 drawIndex(quint64 n)
{
    quint64 mask = n - 1;
    for (int shift = 1; shift < 64; shift *= 2)
        mask |= mask >> shift;
    quint64 index = 0;
    do {
        index = platform::random64() & mask;
    } while (index >= n);
    return index;
}

} // namespace

void FailureManager::setRandomFailuresEnabled(bool enabled)
{
    m_randomEnabled = enabled;
    if (enabled)
        m_randomTimer->start(RandomCheckIntervalMs);
    else
        m_randomTimer->stop();
}

void FailureManager::setMtbf(int hours)
{
    m_mtbf = hours <= 0 ? 1 : hours;
}

void FailureManager::addConditionTrigger(const FailureManager::ConditionTrigger& trigger)
{
    m_conditionTriggers.append(trigger);
}

void FailureManager::clearConditionTriggers()
{
    m_conditionTriggers.clear();
    ++m_triggerGeneration;
}

// One check a minute: an MTBF of h hours gives a failure on average every h hours.
void FailureManager::onRandomCheck()
{
    if (!m_randomEnabled)
        return;
    const double chance = 1.0 / (double(m_mtbf) * 60.0);
    const double r = drawUnit();
    if (!(chance > r))
        return;

    // Only failures the connected simulator can take: another would be announced but fail nothing.
    QStringList candidates;
    for (const FailureDef& def : std::as_const(m_failures))
        if (def.state == Normal && takesFailure(availability(def.id)))
            candidates.append(def.id);
    if (candidates.isEmpty())
        return;

    const QString id = candidates.at(qsizetype(drawIndex(quint64(candidates.size()))));
    const QString name = m_failures.value(id).name;
    triggerFailure(id);
    Q_EMIT randomFailureTriggered(id, name);
}

// One snapshot per check; triggers are looked at in the order they were added. A trigger whose
// failure is already failed waits, still armed, so of two triggers on one failure only the first
// fires in a pass.
void FailureManager::onConditionCheck()
{
    if (!m_dispatcher || !m_dispatcher->localConnected())
        return;
    const AircraftData data = m_dispatcher->localAircraft();
    const quint64 generation = m_triggerGeneration;

    for (qsizetype i = 0; i < m_conditionTriggers.size(); ++i) {
        const ConditionTrigger trigger = m_conditionTriggers.at(i);
        if (!trigger.armed)
            continue;
        const auto failure = m_failures.constFind(trigger.failureId);
        if (failure != m_failures.cend() && failure->state == Failed)
            continue;
        // A catalogue failure this simulator cannot take waits, still armed, for one that can.
        if (failure != m_failures.cend() && !takesFailure(availability(trigger.failureId)))
            continue;
        double value = 0;
        if (!readWatchedValue(data, trigger.parameter, &value))
            continue;
        if (!conditionHolds(trigger.comparison, value, trigger.threshold))
            continue;

        triggerFailure(trigger.failureId);
        // A receiver of the failure's signals may have cleared the list: then there is no entry
        // left to disarm, and this pass ends after the signal.
        const bool listKept = generation == m_triggerGeneration;
        if (listKept)
            m_conditionTriggers[i].armed = false;
        Q_EMIT conditionTriggered(trigger.failureId, trigger.parameter);
        if (!listKept || generation != m_triggerGeneration)
            return;
    }
}
