#pragma once

#include "sim/simoperation.h"
#include "simtypes/simtype.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// Typed operations as agent commands. An agent speaks the protocol's own names (its peer reads
// them), which are not always what the simulators publish; they live here and nowhere else.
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

} // namespace AgentOperations
