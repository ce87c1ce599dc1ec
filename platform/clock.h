#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace platform {

// Wall-clock time for the rules that count milliseconds between events (a cached position that
// goes stale, an alert's age). Tests install a clock they set by hand, so such rules are checked
// without waiting.
class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds since 1970-01-01T00:00:00 UTC.
    virtual qint64 msecsSinceEpoch() const = 0;

    // The installed clock: the one given to setInstance, else the system clock.
    static Clock* instance();
    // Does not take ownership; nullptr brings back the system clock.
    static void setInstance(Clock* clock);
};

// The installed clock's time; the short form for callers that only read it.
qint64 currentMSecsSinceEpoch();
// The installed clock's time as a date and time in this computer's time zone, and in UTC. Every
// time stamp the program takes comes from here, so a test that sets the clock sets them all.
QDateTime currentDateTime();
QDateTime currentDateTimeUtc();

} // namespace platform
