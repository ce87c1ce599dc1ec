#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// The processes running on this machine, one entry per process: its name and, when known, the
// path it was started from. Reading it never waits on another program.
QStringList runningProcesses();

// The same list as one text, one process per line, for substring searches.
QString processListText();

// Tests hand in the list they want detection to see; an empty function restores the real one.
using ProcessListSource = std::function<QStringList()>;
void setProcessListSource(ProcessListSource source);

} // namespace platform
