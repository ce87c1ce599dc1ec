/*
 * Keeps the state of the catalogue failures and carries each change into the local simulator when
 * one is connected. Setting and clearing a single failure take the same path: the record in
 * m_failures changes first, writeToSimulator then decides whether an operation goes out, and the
 * history entry and signal follow. The order matters because that decision counts the records that
 * are failed at that moment. m_eventsSent holds the toggle events the present link was sent, so it
 * is emptied when the dispatcher or its link serial changes. Timers drive the elapsed counters and
 * the automatic failures.
 */
#include "services/failuremanager.h"

#include "platform/clock.h"
#include "sim/simoperationdispatcher.h"

#include <QDateTime>
#include <QTimer>

namespace {

const QString actionSet = QStringLiteral("触发");
const QString actionClear = QStringLiteral("重置");

} // namespace

FailureManager::FailureManager(QObject* parent)
    : QObject(parent)
    , m_randomTimer(new QTimer(this))
    , m_elapsedTimer(new QTimer(this))
    , m_conditionTimer(new QTimer(this))
{
    initFailures();
    initPresets();

    // The random timer gets its interval but is not started here: it waits for
    // setRandomFailuresEnabled, while the other two run from construction on.
    m_randomTimer->setInterval(RandomCheckIntervalMs);
    connect(m_randomTimer, &QTimer::timeout, this, &FailureManager::onRandomCheck);
    connect(m_elapsedTimer, &QTimer::timeout, this, &FailureManager::tickElapsed);
    m_elapsedTimer->start(ElapsedIntervalMs);
    connect(m_conditionTimer, &QTimer::timeout, this, &FailureManager::onConditionCheck);
    m_conditionTimer->start(ConditionCheckIntervalMs);
}

void FailureManager::setDispatcher(SimOperationDispatcher* dispatcher)
{
    if (dispatcher == m_dispatcher)
        return;
    // Without this the old dispatcher's lambda would stay connected and go on announcing
    // availability changes for a link no longer in use.
    if (m_dispatcher)
        disconnect(m_dispatcher, nullptr, this, nullptr);
    m_dispatcher = dispatcher;
    m_eventsSent.clear();
    if (dispatcher) {
        // The serial is taken before any notice can arrive, so the handler can tell a new link
        // from a notice about the same one, which must keep m_eventsSent.
        m_linkSerial = dispatcher->localLinkSerial();
        connect(dispatcher, &SimOperationDispatcher::localLinkChanged, this, [this] {
            // Whatever this manager sent before went to another link.
            if (m_dispatcher && m_dispatcher->localLinkSerial() != m_linkSerial) {
                m_linkSerial = m_dispatcher->localLinkSerial();
                m_eventsSent.clear();
            }
            Q_EMIT availabilityChanged();
        });
    }
    Q_EMIT availabilityChanged();
}

SimOperationDispatcher* FailureManager::dispatcher() const
{
    return m_dispatcher;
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

SimNames::Availability FailureManager::availability(const QString& id) const
{
    if (!m_dispatcher || !m_dispatcher->localConnected())
        return SimNames::Availability::NoSimulator;
    return SimNames::availability(m_dispatcher->localSimType(), SimOperation::failure(id, true));
}

// Dereferences m_dispatcher unchecked, so a caller must first have made sure it is set;
// writeToSimulator does so for itself and for anyFailed.
QString FailureManager::toggleOf(const FailureDef& failure) const
{
    const SimNameRow* row = SimNames::find(m_dispatcher->localSimType(), SimOperation::failure(failure.id, true));
    return row && row->way == SimNameRow::Event ? QString::fromLatin1(row->name) : QString();
}

bool FailureManager::anyFailed(const QString& event) const
{
    for (const FailureDef& def : m_failures)
        if (def.state == Failed && toggleOf(def) == event)
            return true;
    return false;
}

// The back-end writes the simulator's own failure name. SimConnect failure events toggle the
// simulator's state, so an event goes out only when it changes what this back-end was sent: "on"
// for the first failed failure of that event, "off" after the last one is cleared. Value writes
// are absolute and go out every time.
void FailureManager::writeToSimulator(const FailureDef& failure, bool failing)
{
    if (!m_dispatcher || !m_dispatcher->localConnected())
        return;
    // Say two failures share one event. Setting the first sends it, and setting the second returns
    // early. Clearing the first finds the second still failed and sends nothing; clearing the
    // second sends the event and forgets it, so a later set sends it again.
    const QString event = toggleOf(failure);
    if (!event.isEmpty()) {
        if (failing) {
            if (m_eventsSent.contains(event))
                return;
            m_eventsSent.insert(event);
        } else {
            if (!m_eventsSent.contains(event) || anyFailed(event))
                return;
            m_eventsSent.remove(event);
        }
    }
    m_dispatcher->perform(SimOperation::failure(failure.id, failing));
}

void FailureManager::triggerFailure(const QString& id)
{
    auto it = m_failures.find(id);
    if (it == m_failures.end())
        return;
    const SimNames::Availability available = availability(id);
    // NoSimulator is let through on purpose: the state, history and signal still change, and
    // writeToSimulator skips the write. Setting a failure that is already failed restarts its
    // elapsed time and logs it again.
    if (available == SimNames::Availability::NotPublished || available == SimNames::Availability::SwitchOnly)
        return;
    it->state = Failed;
    it->elapsedSeconds = 0;
    // A copy, so the log entry and the signal do not depend on the map entry once other code has
    // run.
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
    // Must come before writeToSimulator: anyFailed would otherwise still count this failure and
    // hold back the "off" event.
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
        // Records turn normal one by one, so an event shared by several failures goes out at the
        // last failed one. This loop adds no history entries and emits no failureReset; listeners
        // get allReset alone.
        it->state = Normal;
        it->elapsedSeconds = 0;
        writeToSimulator(*it, false);
    }
    Q_EMIT allReset();
}

void FailureManager::loadPreset(const QString& name)
{
    // Runs before the name is looked up, so an unknown preset name still clears all failures.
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
    // The newest entry is at the front, so trimming from the back drops the oldest: a 201st entry
    // pushes out the first.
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
