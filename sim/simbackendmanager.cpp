/*
 * Keeps one simulator back-end and replaces it at each new attempt. Attempts come from the delayed
 * start-up connect, a change in the detector's list or the reconnect timer, and all of them end in
 * connectTo(). The back-end's signals steer the rest: a connection stops the watching and the
 * timer, a loss starts both again. The overrides at the top are process-wide; the start-up ones
 * are read in the constructor, while the factory is looked up for each back-end created.
 */
#include "sim/simbackendmanager.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "platform/helperlauncher.h"
#include "sim/isimbackend.h"
#include "sim/simdetector.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {
SimBackendManager::BackendFactory& factoryOverride()
{
    static SimBackendManager::BackendFactory factory;
    return factory;
}

// Negative means no override, so 0 is a real delay that fires on the next pass of the event loop.
int& startupDelayOverride()
{
    static int delay = -1;
    return delay;
}

bool& startupConnectDefault()
{
    static bool connect = keys::AutoConnectDefault;
    return connect;
}

bool& startupConnectAllowed()
{
    static bool allowed = true;
    return allowed;
}
} // namespace

void SimBackendManager::setStartupConnectAllowed(bool allowed)
{
    startupConnectAllowed() = allowed;
}

void SimBackendManager::setStartupConnectDelay(int ms)
{
    startupDelayOverride() = ms;
}

void SimBackendManager::setStartupConnectDefault(bool connect)
{
    startupConnectDefault() = connect;
}

void SimBackendManager::setBackendFactory(BackendFactory factory)
{
    factoryOverride() = std::move(factory);
}

SimBackendManager::SimBackendManager(QObject* parent)
    : platform::SimConnectLender(parent)
    , m_detector(new SimDetector(this))
{
    QObject::connect(m_detector, &SimDetector::simulatorsChanged, this,
                     &SimBackendManager::onSimulatorsChanged);
    m_detector->startWatching(SimDetector::DefaultWatchIntervalMs);
    // With start-up connects disallowed the stored setting is not even read; otherwise a stored
    // value beats the default.
    m_connectAtStartup = startupConnectAllowed()
                         && appSettings().value(keys::AutoConnect, startupConnectDefault()).toBool();
    // With the manager as the timer's context, one destroyed within the delay is not called.
    if (m_connectAtStartup)
        QTimer::singleShot(startupDelayOverride() >= 0 ? startupDelayOverride() : StartupConnectDelayMs,
                           Qt::CoarseTimer, this, &SimBackendManager::startupConnect);
}

SimBackendManager::~SimBackendManager()
{
    // The back-end goes first: its signals must not reach a half-destroyed manager.
    ISimBackend* old = m_backend;
    m_backend = nullptr;
    if (old) {
        // QObject:: is needed here: plain disconnect() is the back-end's own and closes the
        // connection.
        old->QObject::disconnect(this);
        delete old;
    }
}

ISimBackend* SimBackendManager::createBackend(SimType type)
{
    if (factoryOverride())
        return factoryOverride()(type, this);
    return createDefaultBackend(type, this);
}

void SimBackendManager::connectTo(SimType type)
{
    if (m_backend) {
        ISimBackend* old = m_backend;
        // Closed while its signals are still attached: a back-end that reports disconnected() here
        // runs onBackendDisconnected(), which starts the reconnect timer, so the attempt below is
        // repeated if it comes to nothing.
        old->disconnect();
        m_backend = nullptr;
        old->QObject::disconnect(this);
        delete old;
    }

    // NoSim asks for the last simulator stored in the settings.
    if (type == NoSim)
        type = simTypeFromSettingText(
            appSettings().value(keys::LastSimType, keys::LastSimTypeDefault).toString());
    m_currentType = type;

    if (type == P3D || type == FSX)
        startBridgeProgram(
            appSettings().value(keys::BridgePort, int(keys::BridgePortDefault)).toInt());

    m_backend = createBackend(type);
    if (!m_backend)
        return;
    QObject::connect(m_backend, &ISimBackend::connected, this, &SimBackendManager::onBackendConnected);
    QObject::connect(m_backend, &ISimBackend::disconnected, this,
                     &SimBackendManager::onBackendDisconnected);
    QObject::connect(m_backend, &ISimBackend::aircraftDataChanged, this,
                     &SimBackendManager::aircraftDataChanged);
    QObject::connect(m_backend, &ISimBackend::connectionFailed, this,
                     &SimBackendManager::connectionFailed);
    try {
        m_backend->connect();
    } catch (...) {
        // A back-end that throws while connecting is simply retried later.
    }
}

std::unique_ptr<SimConnectLease> SimBackendManager::leaseSimConnect(SimConnectLease::Refusal* refusal)
{
    std::unique_ptr<SimConnectLease> lease = SimConnectLease::take(m_backend, refusal);
    if (lease) {
        // The lease belongs to the caller and may outlive this manager, so its end is announced
        // only while the manager exists.
        const QPointer<SimBackendManager> self(this);
        lease->setReturnHandler([self] {
            if (self)
                Q_EMIT self->simConnectReturned();
        });
    }
    return lease;
}

QObject* SimBackendManager::connectionOwner() const
{
    return SimConnectLease::canLend(m_backend) ? m_backend : nullptr;
}

int SimBackendManager::ownerSimulator() const
{
    return m_backend ? int(m_backend->simType()) : int(NoSim);
}

bool SimBackendManager::isLent() const
{
    return SimConnectLease::isLent(m_backend);
}

std::unique_ptr<platform::SimConnectLender::Lease> SimBackendManager::lend(Refusal* refusal)
{
    return leaseSimConnect(refusal);
}

void SimBackendManager::disconnect()
{
    // The back-end closes first: its disconnected() starts the reconnect timer, and only stopping
    // the timer afterwards keeps the link down. Watching is not stopped here, so a newly started
    // simulator can still bring a connection.
    if (m_backend)
        m_backend->disconnect();
    if (m_reconnectTimer)
        m_reconnectTimer->stop();
}

bool SimBackendManager::isConnected() const
{
    return m_backend && m_backend->isConnected();
}

AircraftData SimBackendManager::aircraftData() const
{
    return m_backend ? m_backend->aircraftData() : AircraftData();
}

void SimBackendManager::onBackendConnected()
{
    if (m_reconnectTimer)
        m_reconnectTimer->stop();
    m_detector->stopWatching();
    // Start-up is over once anything is connected: from now on detection follows what it sees.
    m_runningAtStartup.clear();
    // The simulator's own answer (which X-Plane) outranks the guess the connection started from.
    if (m_backend && m_backend->simType() != NoSim)
        m_currentType = m_backend->simType();
    const QString text = simTypeSettingText(m_currentType);
    if (!text.isEmpty())
        appSettings().setValue(keys::LastSimType, text);
    Q_EMIT backendChanged(m_backend);
    Q_EMIT connectionOwnerChanged();
}

void SimBackendManager::onBackendDisconnected()
{
    Q_EMIT backendChanged(nullptr);
    Q_EMIT connectionOwnerChanged();
    m_detector->startWatching(SimDetector::DefaultWatchIntervalMs);
    // Created at the first loss, which is why the other users test the pointer.
    if (!m_reconnectTimer) {
        m_reconnectTimer = new QTimer(this);
        QObject::connect(m_reconnectTimer, &QTimer::timeout, this,
                         &SimBackendManager::onReconnectTick);
    }
    m_reconnectTimer->start(m_reconnectInterval);
}

void SimBackendManager::onReconnectTick()
{
    if (m_backend && m_backend->isConnected())
        return;
    // The timer keeps ticking until a connection is made. If detection has since reset the type to
    // NoSim, this falls back to the stored simulator.
    connectTo(m_currentType);
}

void SimBackendManager::onSimulatorsChanged(const QList<SimType>& sims)
{
    // The first look belongs to start-up: with the start-up connect off, what already runs then is
    // not connected by this look nor by the next ones while it keeps running.
    if (!m_firstLookTaken) {
        m_firstLookTaken = true;
        if (!m_connectAtStartup)
            m_runningAtStartup = sims;
    }
    // A simulator that has gone loses its exemption: with P3D running at start-up, the lists
    // [P3D], [], [P3D] lead to a connect on the third.
    m_runningAtStartup.removeIf([&sims](SimType type) { return !sims.contains(type); });
    if (sims.isEmpty()) {
        m_currentType = NoSim;
        return;
    }
    // Takes the first entry that is not exempt: with P3D exempt, [P3D, XPlane12] gives XPlane12.
    const auto startedLater = std::find_if(sims.cbegin(), sims.cend(), [this](SimType type) {
        return !m_runningAtStartup.contains(type);
    });
    if (startedLater == sims.cend())
        return;
    const SimType first = *startedLater;
    // Only a live link to this very type is kept; a link to another type is replaced.
    if (m_backend && m_backend->isConnected() && first == m_currentType)
        return;
    connectTo(first);
}

void SimBackendManager::startupConnect()
{
    if (m_backend && m_backend->isConnected())
        return;
    // A simulator need not show in this machine's process list to be running: X-Plane answers
    // over the network from another computer, or under a name the list does not know. What the
    // list does not show is then tried as the menu's Connect tries it, the last one used.
    const QList<SimType> sims = m_detector->detect();
    connectTo(sims.isEmpty() ? NoSim : sims.first());
}

void SimBackendManager::startBridgeProgram(int port)
{
    // connectTo() comes here on each retry, so a running program is left as it is.
    if (m_bridgeProcess && m_bridgeProcess->isRunning())
        return;
    const QString program = platform::bridgeProgramPath();
    if (!QFileInfo::exists(program))
        return;
    if (!m_bridgeProcess) {
        m_bridgeProcess = platform::HelperLauncher::instance()->createProcess(this);
        QObject::connect(m_bridgeProcess, &platform::HelperProcess::errorOccurred, this, [] {});
    }
    QStringList args;
    // The program gets an argument only for another port, so its own default must equal
    // DefaultBridgePort.
    if (port != DefaultBridgePort)
        args << QString::number(port);
    m_bridgeProcess->start(program, args);
}
