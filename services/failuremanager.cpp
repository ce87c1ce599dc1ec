#include "services/failuremanager.h"

#include "platform/clock.h"
#include "sim/isimbackend.h"

#include <QDateTime>
#include <QTimer>

#include <cmath>

namespace {

const QString actionSet = QStringLiteral("触发");
const QString actionClear = QStringLiteral("重置");

// An event carries its value truncated toward zero to 32 bits; values the 32 bits cannot hold
// (NaN, negatives, beyond 2^32 − 1) are clamped rather than left to an undefined conversion.
quint32 eventData(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return quint32(std::trunc(value));
}

bool isXPlane(SimType type)
{
    return type == XPlane11 || type == XPlane12;
}

} // namespace

FailureManager::FailureManager(QObject* parent)
    : QObject(parent)
    , m_randomTimer(new QTimer(this))
    , m_elapsedTimer(new QTimer(this))
    , m_conditionTimer(new QTimer(this))
{
    initFailures();
    initPresets();

    m_randomTimer->setInterval(RandomCheckIntervalMs);
    connect(m_randomTimer, &QTimer::timeout, this, &FailureManager::onRandomCheck);
    connect(m_elapsedTimer, &QTimer::timeout, this, &FailureManager::tickElapsed);
    m_elapsedTimer->start(ElapsedIntervalMs);
    connect(m_conditionTimer, &QTimer::timeout, this, &FailureManager::onConditionCheck);
    m_conditionTimer->start(ConditionCheckIntervalMs);
}

void FailureManager::setBackend(ISimBackend* backend)
{
    m_backend = backend;
    // Whatever this manager sent before went to another link, or to this one before it was lost.
    m_eventsSent.clear();
}

ISimBackend* FailureManager::backend() const
{
    return m_backend;
}

QList<FailureDef> FailureManager::failures() const
{
    return m_failures.values();
}

FailureDef FailureManager::failure(const QString& id) const
{
    return m_failures.value(id);
}

QList<FailurePreset> FailureManager::presets() const
{
    return m_presets;
}

QList<FailureLogEntry> FailureManager::history() const
{
    return m_history;
}

int FailureManager::activeCount() const
{
    int count = 0;
    for (const FailureDef& def : m_failures)
        if (def.state == Failed)
            ++count;
    return count;
}

bool FailureManager::anyFailed(const QString& event) const
{
    for (const FailureDef& def : m_failures)
        if (def.state == Failed && def.msfsEvent == event)
            return true;
    return false;
}

// X-Plane takes the dataref; the SimConnect-based simulators the event where the row has one,
// else the variable of the dataref's name. Event rows toggle the simulator's state, so an event
// goes out only when it changes what this back-end was sent: "on" for the first failed failure of
// that event, "off" after the last one is cleared. Value writes are absolute and go out every time.
void FailureManager::writeToSimulator(const FailureDef& failure, bool failing)
{
    if (!m_backend || !m_backend->isConnected())
        return;
    const double value = failing ? failure.failValue : failure.resetValue;
    if (isXPlane(m_backend->simType()) || failure.msfsEvent.isEmpty()) {
        m_backend->setData(failure.xpDataref, value);
        return;
    }
    const QString& event = failure.msfsEvent;
    if (failing) {
        if (m_eventsSent.contains(event))
            return;
        m_eventsSent.insert(event);
    } else {
        if (!m_eventsSent.contains(event) || anyFailed(event))
            return;
        m_eventsSent.remove(event);
    }
    m_backend->transmitEvent(event, eventData(value));
}

void FailureManager::triggerFailure(const QString& id)
{
    auto it = m_failures.find(id);
    if (it == m_failures.end())
        return;
    it->state = Failed;
    it->elapsedSeconds = 0;
    const FailureDef def = *it;
    writeToSimulator(def, true);
    addLog(def.id, def.name, actionSet);
    Q_EMIT failureTriggered(def.id);
}

void FailureManager::resetFailure(const QString& id)
{
    auto it = m_failures.find(id);
    if (it == m_failures.end())
        return;
    it->state = Normal;
    it->elapsedSeconds = 0;
    const FailureDef def = *it;
    writeToSimulator(def, false);
    addLog(def.id, def.name, actionClear);
    Q_EMIT failureReset(def.id);
}

void FailureManager::resetAll()
{
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (it->state != Failed)
            continue;
        it->state = Normal;
        it->elapsedSeconds = 0;
        writeToSimulator(*it, false);
    }
    Q_EMIT allReset();
}

void FailureManager::loadPreset(const QString& name)
{
    resetAll();
    for (const FailurePreset& preset : m_presets) {
        if (preset.name != name)
            continue;
        const QStringList ids = preset.failureIds;
        for (const QString& id : ids)
            triggerFailure(id);
        return;
    }
}

void FailureManager::clearHistory()
{
    m_history.clear();
    Q_EMIT historyChanged();
}

void FailureManager::addLog(const QString& id, const QString& name, const QString& action)
{
    m_history.prepend({id, name, action, platform::currentMSecsSinceEpoch()});
    while (m_history.size() > HistoryLimit)
        m_history.removeLast();
    Q_EMIT historyChanged();
}

void FailureManager::tickElapsed()
{
    for (FailureDef& def : m_failures)
        if (def.state == Failed)
            ++def.elapsedSeconds;
}
