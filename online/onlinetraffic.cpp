/*
 * Turns a list of VatsimPilot into a list of OnlineAircraft, one for one; an empty list gives an
 * empty list.
 */
#include "online/onlinetraffic.h"

QList<OnlineAircraft> onlineTrafficFrom(const QList<VatsimPilot>& pilots)
{
    QList<OnlineAircraft> traffic;
    traffic.reserve(pilots.size());
    for (const VatsimPilot& pilot : pilots) {
        // Created anew for each pilot, so no value carries over from the previous one.
        OnlineAircraft aircraft;
        aircraft.lat = pilot.latitude;
        aircraft.lon = pilot.longitude;
        aircraft.altitude = pilot.altitude;
        aircraft.heading = pilot.heading;
        aircraft.groundspeed = pilot.groundspeed;
        aircraft.callsign = pilot.callsign;
        aircraft.aircraftType = pilot.aircraft;
        traffic.append(aircraft);
    }
    return traffic;
}
