/*
 * Decides whether two aircraft snapshots are the same by comparing every field of the record, the
 * per-engine arrays through a small helper. The header's operator!= is the negation of this
 * result, so both always agree. The comparison is written out by hand: a field added to the struct
 * must be added here too, or a change in it alone goes unnoticed.
 */
#include "simtypes/aircraftdata.h"

#include <algorithm>

namespace {
// Taking references to arrays of exactly four keeps the length in the type, so an array of another
// size does not compile. A plain == on two arrays would compare their addresses instead.
template<typename T>
bool same4(const T (&a)[4], const T (&b)[4])
{
    return std::equal(a, a + 4, b);
}
} // namespace

bool operator==(const AircraftData& a, const AircraftData& b)
{
    // Doubles are compared exactly, without tolerance: headings 90.0 and 90.0001 make the records
    // differ. A NaN in any field makes a record unequal even to its own copy. All four engine
    // slots count whatever engineCount says, so with two engines a difference in slot 3 still
    // matters.
    return a.latitude == b.latitude && a.longitude == b.longitude && a.altitude == b.altitude
        && a.indicatedAltitude == b.indicatedAltitude && a.altitudeAgl == b.altitudeAgl
        && a.heading == b.heading && a.headingTrue == b.headingTrue && a.track == b.track
        && a.ias == b.ias && a.tas == b.tas && a.groundSpeed == b.groundSpeed
        && a.verticalSpeed == b.verticalSpeed && a.mach == b.mach && a.pitch == b.pitch
        && a.bank == b.bank && a.onGround == b.onGround && a.engineType == b.engineType
        && a.engineCount == b.engineCount && same4(a.throttle, b.throttle)
        && a.icaoType == b.icaoType && a.registration == b.registration
        && a.aircraftModel == b.aircraftModel && a.callsign == b.callsign
        && a.gearDown == b.gearDown && a.flaps == b.flaps && a.spoiler == b.spoiler
        && a.parkingBrake == b.parkingBrake && same4(a.engineN1, b.engineN1)
        && same4(a.engineN2, b.engineN2) && same4(a.egt, b.egt) && same4(a.rpm, b.rpm)
        && same4(a.fuelFlow, b.fuelFlow) && same4(a.engineRunning, b.engineRunning)
        && same4(a.engineFire, b.engineFire) && a.elevatorTrim == b.elevatorTrim
        && a.rudderTrim == b.rudderTrim && a.aileronTrim == b.aileronTrim && a.nav1 == b.nav1
        && a.nav1Standby == b.nav1Standby && a.nav2 == b.nav2 && a.nav2Standby == b.nav2Standby
        && a.com1 == b.com1 && a.com1Standby == b.com1Standby && a.com2 == b.com2
        && a.com2Standby == b.com2Standby && a.adf == b.adf && a.transponder == b.transponder
        && a.transponderMode == b.transponderMode && a.apMaster == b.apMaster
        && a.apHeadingHold == b.apHeadingHold && a.apAltitudeHold == b.apAltitudeHold
        && a.apVerticalSpeedHold == b.apVerticalSpeedHold && a.apSpeedHold == b.apSpeedHold
        && a.apVnav == b.apVnav && a.apLnav == b.apLnav && a.apApproach == b.apApproach
        && a.apNav == b.apNav && a.apAltitude == b.apAltitude && a.apHeading == b.apHeading
        && a.apSpeed == b.apSpeed && a.apVerticalSpeed == b.apVerticalSpeed
        && a.fuelTotal == b.fuelTotal && a.fuelLeft == b.fuelLeft && a.fuelRight == b.fuelRight
        && a.totalWeight == b.totalWeight && a.cg == b.cg && a.cdi == b.cdi && a.gsi == b.gsi
        && a.gForce == b.gForce && a.temperature == b.temperature
        && a.windDirection == b.windDirection && a.windSpeed == b.windSpeed
        && a.visibility == b.visibility && a.seaLevelPressure == b.seaLevelPressure
        && a.altimeterSetting == b.altimeterSetting;
}
