#pragma once

#include <QtGlobal>

// One closed recording as listed for playback: it owns the rows whose timestamps lie between its
// start and end time.
struct RecordingSession
{
    qint64 startTime = 0;           // ms since the epoch
    qint64 endTime = 0;             // ms since the epoch
    int recordCount = 0;            // record ticks, not rows
};
