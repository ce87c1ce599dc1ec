#pragma once

#include "recording/flightrecordentry.h"
#include "simtypes/aircraftdata.h"

// What a played-back row stands for on the flight display and the statistics page: a default
// aircraft record (1 g, everything else zero) carrying the row's position and flight values. The
// one recorded altitude and speed fill both altitudes and both speeds the pages read; fuel, the
// pause flag, the callsign and the failures are not carried.
AircraftData playbackAircraftData(const FlightRecordEntry& entry);

// Statistics time of played-back samples: seconds since the first tick it was asked about. The
// start is taken once and never reset, so a later playback counts on from that same first tick.
class PlaybackTimeBase
{
public:
    double secondsAt(qint64 tickMs);
    qint64 startMs() const { return m_startMs; }

private:
    qint64 m_startMs = 0;
};
