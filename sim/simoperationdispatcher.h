#pragma once

#include "sim/simoperation.h"
#include "simtypes/aircraftdata.h"
#include "simtypes/simtype.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class BridgeServer;
class ISimBackend;

// The one way pages and services reach an aircraft: with no target, the simulator on this
// computer through the current back-end; with a target agent, that agent's aircraft through a
// command on the agent server (the local simulator is then left alone). Neither the back-end
// nor the agent server is owned.
class SimOperationDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit SimOperationDispatcher(QObject* parent = nullptr);
    ~SimOperationDispatcher() override;

    void setLocalBackend(ISimBackend* backend);
    // The local back-end as handed over, connected or not.
    ISimBackend* localBackend() const { return m_backend; }
    void setBridgeServer(BridgeServer* server);

    QString target() const;
    // Which aircraft the pages' actions reach, for the line they show beside their controls: this
    // simulator, or the target student's aircraft by callsign (the agent id while none is known).
    QString actingOn() const;
    // Keeps `label`'s "text" property on actingOn() from now on; the link ends with the label, and
    // showing on the same label again keeps one link.
    void showActingOn(QObject* label);
    bool isConnected() const;
    SimType simType() const;
    AircraftData aircraftData() const;
    double agentLat() const;
    double agentLon() const;
    double agentAlt() const;
    double agentHeading() const;

    // Sends one command to the target agent; nothing without a target or an agent server.
    void sendAgentCommand(const QString& action, const QMap<QString, QVariant>& params);

    // A typed operation: with a target, that agent's command for it (when agents take it);
    // otherwise the connected local back-end in its simulator's names. False when it went
    // nowhere: no target agent server, no connected back-end, or no way on that simulator.
    bool perform(const SimOperation& op);
    // A whole fuel load (fuel tank operations): a target agent takes it as one command, the local
    // simulator tank by tank. False when it went nowhere or a tank found no way.
    bool performFuelLoad(const QList<SimOperation>& tanks);

    void reposition(const QString& kind, const QMap<QString, QVariant>& params);
    void transmitEvent(const QString& event, quint32 data);
    void setData(const QString& name, double value);
    void setData(const QString& name, double value, const QString& unit);
    void setFrequency(const QString& simvar, const QString& eventName, const QString& xpDataRef,
                      double freqMHz);
    void setCameraRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                               float heading);
    void setCameraSmoothRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                     float heading, float smoothTime);
    void setFreeze(bool position, bool attitude);
    void setPause(bool state);
    void setWeather(const QJsonObject& weather);
    void setFailure(const QString& component, int index, bool state);
    void loadFuel(int percent);

    // The simulator type an agent's free simulator text stands for (NoSim when unknown).
    static SimType simTypeFromAgentText(const QString& text);
    // A radio frequency as the BCD16 data of the simulator's radio-set events: the four digits
    // after the leading 1 (118.50 MHz → 0x1850).
    static quint32 frequencyBcd(double freqMHz);

public Q_SLOTS:
    void setTarget(const QString& agentId);

Q_SIGNALS:
    void targetChanged(const QString& agentId);

private:
    // The local back-end when one is set and connected, else null.
    ISimBackend* connectedBackend() const;
    bool hasRemoteTarget() const;

    ISimBackend* m_backend = nullptr;
    BridgeServer* m_bridgeServer = nullptr;
    QString m_target;
};
