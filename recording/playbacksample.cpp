/*
 * Turns a recorded row into the aircraft record the pages read, and tick times in milliseconds
 * into seconds for the charts.
 */
#include "recording/playbacksample.h"

AircraftData playbackAircraftData(const FlightRecordEntry& entry)
{
    AircraftData data;
    data.latitude = entry.lat;
    data.longitude = entry.lon;
    data.altitude = entry.alt;
    data.indicatedAltitude = entry.alt;
    data.heading = entry.heading;
    data.headingTrue = entry.heading;
    data.ias = entry.groundSpeed;
    data.groundSpeed = entry.groundSpeed;
    data.verticalSpeed = entry.verticalSpeed;
    data.pitch = entry.pitch;
    data.bank = entry.roll;
    data.onGround = entry.onGround;
    data.cdi = entry.locDeviation;
    data.gsi = entry.gsDeviation;
    return data;
}

double PlaybackTimeBase::secondsAt(qint64 tickMs)
{
    // Zero marks a start not yet taken: a first tick of 5000 returns 0, and 6500 then returns 1.5.
    if (m_startMs == 0) {
        m_startMs = tickMs;
        return 0;
    }
    return double(tickMs - m_startMs) / 1000.0;
}
