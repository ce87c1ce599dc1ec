#pragma once

#include "core/settingskeys.h"
#include "platform/simconnectlender.h"
#include "sim/simconnectlease.h"
#include "simtypes/aircraftdata.h"
#include "simtypes/simtype.h"

#include <QObject>

#include <functional>

class ISimBackend;
class SimDetector;
class QTimer;

namespace platform {
class HelperProcess;
}

// Owns the one current simulator back-end: chooses and creates it for a simulator type, connects
// it, re-emits its aircraft data, and keeps trying — at start-up, whenever detection sees a
// simulator, and every 5 s after a lost connection. Prepar3D and FSX need the bridge program,
// which is started beside the executable first. It lends the current back-end's SimConnect
// connection to the borrowers below it.
class SimBackendManager : public platform::SimConnectLender
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ isConnected)
    Q_PROPERTY(SimType simType READ currentSimType)
public:
    static constexpr int ReconnectIntervalMs = 5000;
    static constexpr int StartupConnectDelayMs = 2000;
    static constexpr quint16 DefaultBridgePort = keys::BridgePortDefault;

    // Creates the back-end for a type, configured from the settings; the manager parents it.
    using BackendFactory = std::function<ISimBackend*(SimType type, QObject* parent)>;

    explicit SimBackendManager(QObject* parent = nullptr);
    ~SimBackendManager() override;

    void connectTo(SimType type);
    void disconnect();
    bool isConnected() const;
    SimType currentSimType() const { return m_currentType; }
    AircraftData aircraftData() const;
    ISimBackend* backend() const { return m_backend; }
    SimDetector* detector() const { return m_detector; }
    // Lends the current back-end's SimConnect connection (see SimConnectLease); null with the
    // reason when it is no connected SimConnect back-end or the connection is already lent. The
    // end of a lease handed out here is announced by simConnectReturned().
    std::unique_ptr<SimConnectLease> leaseSimConnect(SimConnectLease::Refusal* refusal = nullptr);

    // The lender's view: the owner is the current back-end while SimConnectLease could lend its
    // connection; connectionOwnerChanged() comes with every backendChanged().
    QObject* connectionOwner() const override;
    int ownerSimulator() const override;
    bool isLent() const override;
    std::unique_ptr<Lease> lend(Refusal* refusal = nullptr) override;

    void onSimulatorsChanged(const QList<SimType>& sims);

    // A new X-Plane folder: the current X-Plane back-end takes it at once; back-ends created later
    // read it from the settings.
    void setXPlanePath(const QString& path);

    // The real back-ends; tests install their own factory before constructing managers.
    static ISimBackend* createDefaultBackend(SimType type, QObject* parent);
    static void setBackendFactory(BackendFactory factory);
    // Tests shorten the 5 s reconnect interval.
    void setReconnectInterval(int ms) { m_reconnectInterval = ms; }
    // Tests shorten the start-up delay of managers constructed afterwards; a negative value
    // restores StartupConnectDelayMs.
    static void setStartupConnectDelay(int ms);
    // Whether managers constructed afterwards connect at start-up when the settings do not say
    // (keys::AutoConnectDefault until set). The tests' environment sets false, so a test reaches
    // no simulator that happens to run on the machine unless its own settings ask for one.
    static void setStartupConnectDefault(bool connect);
    // Whether managers constructed afterwards may connect at start-up at all, whatever the settings
    // say: a run that only shows the window (the screenshots) reaches no simulator.
    static void setStartupConnectAllowed(bool allowed);

Q_SIGNALS:
    void backendChanged(ISimBackend* backend);
    void aircraftDataChanged(const AircraftData& data);
    void connectionFailed(const QString& reason);

private:
    void onBackendConnected();
    void onBackendDisconnected();
    void onReconnectTick();
    void startupConnect();
    void startBridgeProgram(int port);
    ISimBackend* createBackend(SimType type);

    SimDetector* m_detector = nullptr;
    ISimBackend* m_backend = nullptr;
    platform::HelperProcess* m_bridgeProcess = nullptr;
    QTimer* m_reconnectTimer = nullptr;
    SimType m_currentType = NoSim;
    int m_reconnectInterval = ReconnectIntervalMs;
    bool m_connectAtStartup = false;
    bool m_firstLookTaken = false;
    // With the start-up connect off, the simulators the detector's first look found: they ran
    // before this program, and stay left alone until a look no longer finds them (a simulator that
    // is then started again is one started later, and is connected).
    QList<SimType> m_runningAtStartup;
};
