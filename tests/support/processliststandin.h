#pragma once

#include <QString>
#include <QStringList>

// The process list that detection sees in a test, a bench or a stand-alone run of the tests, in
// place of this machine's: what happens to run here (an X-Plane a developer left open) must never
// change what a test does. Every set-up ends with the empty list, never with the machine's.
namespace ProcessListStandIn {

// Detection sees `processes` (lines as the real list writes them, see processLine) until the
// next call.
void set(const QStringList& processes);
// Detection sees nothing running.
void none();
// Detection sees the stand-in a test installed, or nothing when none is: never this machine's.
void ensure();
// One process as the real list writes it: its name, its id and the path it was started from.
QString processLine(const QString& name, int pid, const QString& path);

} // namespace ProcessListStandIn
