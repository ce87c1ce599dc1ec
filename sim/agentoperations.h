#pragma once

#include "sim/simoperation.h"
#include "simtypes/simtype.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

struct WeatherInjection;

// Typed operations as agent commands: the agent road's translator, as each back-end translates
// the same operations into its simulator's names. An agent speaks the protocol's own actions and
// keys (its peer reads them), which are not always what the simulators publish; every one of them
// is spelled here and nowhere else.
namespace AgentOperations {

struct Command
{
    QString action;
    QMap<QString, QVariant> params;
};

// The command that carries `op` to an agent whose simulator is `agentSim`; false (and nothing
// set) for operations an agent takes only through their own commands.
bool encode(const SimOperation& op, SimType agentSim, Command* out);
// A whole fuel load as the one command an agent takes for it, by the program's tank numbers.
Command encodeFuelLoad(const QList<SimOperation>& tanks);
// Placing the aircraft.
Command placement(const SimPlacement& where);
// Weather as the agent's fields (integers but the turbulence, the cloud layers by type and base).
Command weather(const WeatherInjection& weather);
// The plan the agent loads by its name from its own folder.
Command loadPlan(const QString& name);
// Straight to a waypoint of the agent's own plan.
Command direct(const QString& waypoint);

// A deployed scenario's commands: its stored position as written in the scenario file (a key
// named like an envelope key replaces that envelope value), its METAR text, its failures by
// component and the same fuel in the first two tanks.
Command storedPlacement(const QMap<QString, QVariant>& position);
Command observedWeather(const QString& metar);
Command componentFailure(const QString& component);
Command scenarioFuel(double gallonsPerTank);

} // namespace AgentOperations
