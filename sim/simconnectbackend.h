#pragma once

#include "sim/isimbackend.h"

#include <QList>
#include <QString>

#include <memory>

namespace platform {
class SimConnectConnection;
struct SimConnectMessage;
} // namespace platform

// The back-end for MSFS 2020 and 2024. It opens a SimConnect connection under the name "Tolmar",
// registers its data definitions, polls the connection every 50 ms and keeps one AircraftData
// record current; a lost connection is re-opened every 5 s. Writes and requests live in
// simconnectbackend_writes.cpp.
//
// The connection comes from platform::simConnectApi() as it is when the back-end is constructed.
class SimConnectBackend : public ISimBackend
{
    Q_OBJECT
public:
    // A burst of messages (the answers after an open, a stalled simulator catching up) is worked
    // off in one tick, but never so many that the GUI thread stalls.
    static constexpr int MaxMessagesPerTick = 500;

    explicit SimConnectBackend(QObject* parent = nullptr);
    ~SimConnectBackend() override;

    bool connect() override;
    void disconnect() override;
    bool isConnected() const override;
    SimType simType() const override;
    AircraftData aircraftData() const override;

    void setData(const QString& name, double value) override;
    void setData(const QString& name, double value, const QString& unit) override;
    void transmitEvent(const QString& event, quint32 data) override;
    void requestSimVarOnce(const QString& var, const QString& unit, int requestId) override;
    void setPosition(double lat, double lon, double altMetres, double pitch, double bank,
                     double heading, bool onGround, double speed) override;
    void setCameraRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                               float heading) override;
    void setCameraSmoothRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                     float heading, float smoothTime) override;
    void cameraZoomIn() override;
    void cameraZoomOut() override;
    void loadFlightPlan(const QString& path) override;
    void setWeatherObservation(const QString& text) override;
    void requestWeatherObservation(double lat, double lon) override;

    // The open connection, or null. Borrowers take it through a SimConnectLease, which stops the
    // polling for as long as it holds the connection.
    platform::SimConnectConnection* simConnectHandle() const;
    void pauseDispatch();
    // Restarts the polling when the connection is open and no lease holds it.
    void resumeDispatch();
    bool isPolling() const;
    // Whether a SimConnectLease holds the current connection.
    bool isLent() const;
    void requestFuelConfig();
    void refreshPositionDataDefinition();
    void processWinMessage(void* message);

    // Timer intervals, shortened by tests: polling (50 ms), reconnect (5 s), and the delay between
    // a repositioning and the re-open of the connection (2 s).
    void setDispatchInterval(int ms);
    void setReconnectInterval(int ms);
    void setReopenDelay(int ms);

Q_SIGNALS:
    void weatherMetarReceived(const QString& metar);

private:
    friend class SimConnectLease;
    struct Private;
    std::unique_ptr<Private> d;

    // The lease's side: marks the current connection lent and stops the polling, returning the
    // connection's serial; giving back any other serial than the lent one changes nothing.
    quint64 lendConnection();
    void returnConnection(quint64 serial);

    bool openConnection();
    void closeConnection();
    void registerDataDefinitions();
    void registerFuelConfigDefinitions();
    void registerTankLevelsDefinition();
    void addPositionVariables();
    void requestAircraftData();
    void makeFuelConfigRequest();
    void pollMessages();
    void handleDispatch(const platform::SimConnectMessage& message);
    void onRecvOpen(const platform::SimConnectMessage& message);
    void onRecvQuit();
    void onRecvEvent(const platform::SimConnectMessage& message);
    void onRecvException(const platform::SimConnectMessage& message);
    void onRecvSimObjectData(const platform::SimConnectMessage& message);
    void onRecvWeatherObservation(const platform::SimConnectMessage& message);
    quint32 mapEvent(const QString& name);
    void reopenAfterRepositioning();
    bool canSend() const;
};
