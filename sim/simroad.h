#pragma once

#include "sim/flightplandelivery.h"
#include "sim/simnames.h"
#include "sim/simoperation.h"
#include "simtypes/aircraftdata.h"
#include "simtypes/remoteaircraft.h"
#include "simtypes/simtype.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct WeatherInjection;
class PushbackSequence;
namespace AgentOperations {
struct Command;
}

// The aircraft a road reaches, as a page shows it: this simulator's record, or a student's record
// as its agent reported it (a page shows "--" for what an agent does not report: a radio it sent as
// 0, the fuel tanks, payload stations and type names it never sends).
struct ActedOnAircraft
{
    bool isAgent = false;
    // The simulator is connected, or the agent has reported its aircraft.
    bool known = false;
    AircraftData local;   // this simulator
    RemoteAircraft agent; // a student's aircraft
};

// The one way to one aircraft: this computer's simulator through its current back-end, or one
// student's aircraft through its agent. Every road takes the same typed operations and spells them
// in its own receiver's names, so a page or service never asks which kind it holds. The dispatcher
// hands roads out; an action that lasts keeps the road it started on until it ends, whatever is
// chosen meanwhile. A road outlives what it leads to: once its simulator or agent is gone it takes
// nothing (false) and reports nothing known. GUI thread only.
class SimRoad
{
public:
    virtual ~SimRoad();

    // The student's agent id; empty for this computer's simulator.
    virtual QString agentId() const = 0;
    bool isAgent() const { return !agentId().isEmpty(); }
    // The line a page shows beside the controls that act through this road.
    virtual QString actingOn() const = 0;
    virtual bool isConnected() const = 0;
    virtual SimType simType() const = 0;
    virtual SimNames::Availability availability(const SimOperation& op) const = 0;
    virtual ActedOnAircraft actedOn() const = 0;

    // Each false when it went nowhere (no link, no way on that simulator).
    virtual bool perform(const SimOperation& op) = 0;
    // A whole fuel load of fuel tank operations.
    virtual bool performFuelLoad(const QList<SimOperation>& tanks) = 0;
    virtual bool place(const SimPlacement& where) = 0;
    virtual bool injectWeather(const WeatherInjection& weather) = 0;
    virtual FlightPlanSent sendFlightPlan(const FlightPlanDelivery& plan) = 0;
    // Straight to a waypoint of the aircraft's own plan; only an agent takes it.
    virtual bool directTo(const QString& waypoint) = 0;
    // A command stored for an agent as it was written (a scenario's); only an agent takes it.
    virtual bool performStored(const AgentOperations::Command& command) = 0;
    // The pushback steps this aircraft's simulator takes, chosen when a pushback starts; none while
    // nothing is known of the simulator.
    virtual std::unique_ptr<PushbackSequence> pushback() const = 0;
};

// The turns of a pushback.
enum class PushTurn { Straight, Left, Right };

// One pushback on one aircraft, in the steps its simulator family takes: X-Plane moved in its local
// frame, the SimConnect family along the body axes behind its own tug, an agent's simulator with
// the stop repeated so that one lost command does not leave it rolling. Holds what a started push
// must undo at its end (a tug that was hooked).
class PushbackSequence
{
public:
    virtual ~PushbackSequence();
    // The first writes; false when the push could not start on this road.
    virtual bool start(SimRoad& road, int speedPercent, int turnRadiusMetres, PushTurn turn) = 0;
    // One tick's writes while the push runs.
    virtual void tick(SimRoad& road, int speedPercent, int turnRadiusMetres, PushTurn turn) = 0;
    virtual void stop(SimRoad& road) = 0;
    // A tug this push hooked and no stop has unhooked yet.
    virtual bool tugHooked() const { return false; }

    // The quantities of one tick.
    static double xplaneGroundSpeed(int speedPercent);              // m/s; 100 % is 3 knots
    static double simConnectBodyVelocity(int speedPercent);         // ft/s, negative = backwards
    static double xplaneYawRate(int speedPercent, int turnRadiusMetres, PushTurn turn); // °/s
    static double simConnectRotation(int speedPercent, PushTurn turn);
    // The whole degrees true the tug turns the nose to for a true heading; none for a heading that
    // is not finite.
    static std::optional<int> tugHeadingDegrees(double trueHeading, PushTurn turn);
};
