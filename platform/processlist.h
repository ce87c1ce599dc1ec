#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// The processes running on this machine, one entry per process: its name and, when known, the
// path it was started from. Reading it never waits on another program.
QStringList runningProcesses();

// The list as read from a proc file system mounted at `procDir` (on this machine "/proc").
QStringList processesUnder(const QString& procDir);

// The same list as one text, one process per line, for substring searches.
QString processListText();

// Tests hand in the list they want detection to see; an empty function restores the real one.
// Returns the source installed before, so that a stand-in can put it back.
using ProcessListSource = std::function<QStringList()>;
ProcessListSource setProcessListSource(ProcessListSource source);

} // namespace platform
