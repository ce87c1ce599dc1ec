#pragma once

// The two kinds of road the dispatcher hands out; only the dispatcher makes them.

#include "sim/simroad.h"

#include <QPointer>

class BridgeServer;
class ISimBackend;

namespace simroads {

// This computer's simulator through whichever back-end is current.
class LocalRoad final : public SimRoad
{
public:
    void setBackend(ISimBackend* backend);
    ISimBackend* backend() const;

    QString agentId() const override { return QString(); }
    QString actingOn() const override;
    bool isConnected() const override;
    SimType simType() const override;
    SimNames::Availability availability(const SimOperation& op) const override;
    ActedOnAircraft actedOn() const override;
    bool perform(const SimOperation& op) override;
    bool performFuelLoad(const QList<SimOperation>& tanks) override;
    bool place(const SimPlacement& where) override;
    bool injectWeather(const WeatherInjection& weather) override;
    FlightPlanSent sendFlightPlan(const FlightPlanDelivery& plan) override;
    bool directTo(const QString& waypoint) override;
    bool performStored(const AgentOperations::Command& command) override;
    std::unique_ptr<PushbackSequence> pushback() const override;

private:
    // The back-end when one is set and connected, else null.
    ISimBackend* connected() const;

    QPointer<ISimBackend> m_backend;
};

// One student's aircraft through its agent on the agent server. Payload and failures act on this
// computer's simulator by their nature, so they take the local road.
class AgentRoad final : public SimRoad
{
public:
    AgentRoad(BridgeServer* server, const QString& agentId, std::shared_ptr<SimRoad> local);

    QString agentId() const override { return m_agentId; }
    QString actingOn() const override;
    bool isConnected() const override;
    SimType simType() const override;
    SimNames::Availability availability(const SimOperation& op) const override;
    ActedOnAircraft actedOn() const override;
    bool perform(const SimOperation& op) override;
    bool performFuelLoad(const QList<SimOperation>& tanks) override;
    bool place(const SimPlacement& where) override;
    bool injectWeather(const WeatherInjection& weather) override;
    FlightPlanSent sendFlightPlan(const FlightPlanDelivery& plan) override;
    bool directTo(const QString& waypoint) override;
    bool performStored(const AgentOperations::Command& command) override;
    std::unique_ptr<PushbackSequence> pushback() const override;

private:
    bool send(const AgentOperations::Command& command);

    QPointer<BridgeServer> m_server;
    QString m_agentId;
    std::shared_ptr<SimRoad> m_local;
};

} // namespace simroads
