#pragma once

#include <QtGlobal>

// Times read back from a record file are bounded to years -9999 … 9999 before any arithmetic: a
// crafted file may hold any 64-bit value, and the difference of two such values overflows.
namespace recordtime {
inline constexpr qint64 maxMs = 253402300799999; // 9999-12-31 23:59:59.999 UTC

inline qint64 clamped(qint64 ms)
{
    return qBound(-maxMs, ms, maxMs);
}
} // namespace recordtime

// One closed recording as listed for playback: it owns the rows whose timestamps lie between its
// start and end time.
struct RecordingSession
{
    qint64 startTime = 0;           // ms since the epoch
    qint64 endTime = 0;             // ms since the epoch
    int recordCount = 0;            // record ticks, not rows
};
