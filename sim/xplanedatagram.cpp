/*
 * Turns X-Plane's UDP protocol into table lookups and fixed-layout packets. Each table row ties an
 * index to a dataref path and a small store function: the index goes out in the subscription
 * request, comes back with each value, and xplaneDatarefFor uses it to find the row whose store
 * function writes the value into the caller's state. Values whose meaning depends on the
 * simulator's version are kept raw, and applyVersioned interprets them after a whole reply has
 * been stored. The arrival masks are filled here and read by the back-end, which waits for
 * complete sets before it announces them. The builders at the end write little-endian fields at
 * fixed byte offsets.
 */
#include "sim/xplanedatagram.h"

#include "core/units.h"
#include "sim/enginekind.h"

#include <QtEndian>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// For altitudes that arrive in metres: 1000 m becomes about 3281 ft. Rows whose dataref already
// delivers feet, such as index 21, must not use it.
constexpr double MetresToFeet = units::FeetPerMetre;
// Applied to true airspeed and ground speed but not to indicated airspeed, which is stored as it
// arrives. 100 m/s becomes about 194 kt.
constexpr double MetresPerSecondToKnots = units::KnotsPerMetrePerSecond;
// One millibar is one hectopascal, so 29.92 inHg is stored as about 1013.
constexpr double InHgToMillibar = units::HectopascalsPerInchOfMercury;
// Fuel flow arrives per second and is stored per hour: 0.5 becomes 1800.
constexpr double SecondsPerHour = 3600.0;

// Strict threshold; a value that is not a number is false.
inline bool above(float value, double threshold)
{
    // A gear at exactly 0.5 therefore does not count as down yet.
    return double(value) > threshold;
}

// Truncation toward zero into an int. A value that is not a number leaves the field as it was,
// since converting it would be undefined; values beyond the int range are clamped.
inline void truncateInto(double value, int& field)
{
    if (std::isnan(value))
        return;
    // Truncating before the range test keeps the fraction out of the comparison. 37.5 becomes 37
    // and -0.5 becomes 0; an infinity stays infinite and is caught by the clamp below.
    const double t = std::trunc(value);
    // Both limits are tested before the cast, because converting a double outside the int range is
    // undefined behaviour. INT_MAX and INT_MIN are exact as doubles, so the comparisons lose
    // nothing.
    field = t >= double(INT_MAX) ? INT_MAX : t <= double(INT_MIN) ? INT_MIN : int(t);
}

// An engine count: truncated, then held to 0..4.
inline void countInto(double value, int& field)
{
    truncateInto(value, field);
    // The bound is applied to whatever the field now holds, so it also holds when a NaN left the
    // old count in place. 2.9 gives 2, 6 gives 4 and -1 gives 0. The tables fill engine entries 0
    // to 3, which is why four is the ceiling.
    field = qBound(0, field, 4);
}

// Compares a mode code that arrives as a float. The comparison stays in double, so no value has to
// fit an int, and a NaN equals no code. 2.0 and 2.4 both match code 2; 1.9 does not.
inline bool integerPartIs(float value, double code)
{
    return std::trunc(double(value)) == code;
}

// A throttle lever outside 0..1 is a value in transit and is ignored.
inline void throttle(AircraftData& aircraft, int lever, double v)
{
    // Both ends are included, so idle and full power are stored. A NaN fails both comparisons;
    // like 1.02, it leaves the last good lever position in place.
    if (v >= 0.0 && v <= 1.0)
        aircraft.throttle[lever] = v;
}

// A capacity that moves by more than a pound or so means another aircraft was loaded: its tank
// ratios are waited for afresh and the configuration is sent again.
void fuelCapacity(XPlaneReceived& r, double v)
{
    // The new capacity is compared with the last one received, and only after a configuration has
    // gone out: before that, ratios already collected are kept. A step from 20000 to 5000 starts
    // afresh, while 20000 to 20000.6 only overwrites the number.
    if (r.fuelConfigSent && r.fuelCapacity > 0 && std::abs(v - r.fuelCapacity) > 1.0) {
        r.fuelConfigSent = false;
        // With the mask empty, the back-end's processFuelConfig holds the next announcement until
        // all nine ratios have arrived again. Ratios stored earlier in the same datagram are
        // dropped too, but the subscription repeats them. Clearing only the flag would announce
        // the new capacity with the old aircraft's ratios.
        r.ratioMask = 0;
        for (double& ratio : r.tankRatios)
            ratio = 0;
    }
    r.fuelCapacity = v;
}

// Bit n of the mask means tank n has reported, whatever its ratio. An unused tank that reports 0
// therefore still counts, and tanks 0 to 8 together give 0x1FF, the value the back-end waits for.
void tankRatio(XPlaneReceived& r, int tank, double v)
{
    r.tankRatios[tank] = v;
    r.ratioMask |= 1u << tank;
}

// A payload station's maximum as its author set it; anything but a positive weight is no station.
void stationMaximum(XPlaneReceived& r, int station, double v)
{
    // Storing 0 instead of a NaN matters beyond this function: the back-end compares the whole
    // list with the one last announced, and a NaN never equals itself, so it would be announced
    // again with every datagram.
    r.stationMaxima[station] = std::isfinite(v) && v > 0 ? v : 0;
    // The bit is set even when the value was replaced by 0. Otherwise one unusable station would
    // keep the mask from ever reaching 0x1FF and the list would never be announced.
    r.stationMask |= 1u << station;
}

// A weight the simulator reports as carried; anything but a finite weight of at least 0 is none.
double carried(double v)
{
    // The result is always finite. For the payload this keeps NaN free for its other meaning, that
    // nothing has been read yet, which processPayload tests for.
    return std::isfinite(v) && v > 0 ? v : 0;
}

// The weights have a mask of their own, since they may arrive before or after the maxima. The
// back-end holds back the payload of an X-Plane 12 aircraft until all nine bits are set.
void stationWeight(XPlaneReceived& r, int station, double v)
{
    r.stationWeights[station] = carried(v);
    r.stationWeightMask |= 1u << station;
}

// The type designator and the tail number are byte arrays; each subscribed element arrives as
// its byte's value. Anything but printable ASCII ends the text there.
void textByte(char* text, int at, double v)
{
    // The range test comes before the cast, so a NaN or an out-of-range value becomes a zero byte
    // and is never converted. 66, 55, 51, 56, 0 gives "B738". Bytes behind the first zero may hold
    // anything, because the back-end reads only up to it. The position is not checked here; the
    // rows pass 0 to 7.
    text[at] = (v >= 32.0 && v < 127.0) ? char(int(v)) : '\0';
}

} // namespace

// Wraps a statement into a capture-free function for one row. The body may use v, the value
// widened to double, or value, the float as received; the Q_UNUSED lines keep rows that need only
// some of the names free of warnings. Semicolons may separate several statements, as in row 76,
// but a comma outside parentheses would split the macro argument.
#define STORE(body)                                                                                \
    [](XPlaneReceived& r, float value) {                                                          \
        const double v = double(value);                                                           \
        Q_UNUSED(r);                                                                              \
        Q_UNUSED(v);                                                                              \
        body;                                                                                     \
    }

// Subscribed to on every X-Plane version. The order of the rows does not matter, since replies are
// matched by index, but an index must not occur twice in this table or the next. One path may
// appear under two indexes: ground speed feeds the aircraft record through 5 and the local state
// through 115. Rows 48, 49 and 142 store raw values for applyVersioned, because the version may
// arrive after them. NAV frequencies come in hundredths of a MHz, so 11030 is stored as 110.30.
const XPlaneDataref s_datarefs[XPlaneDatarefCount] = {
    {0, "sim/flightmodel/position/latitude", STORE(r.aircraft.latitude = v)},
    {1, "sim/flightmodel/position/longitude", STORE(r.aircraft.longitude = v)},
    {2, "sim/flightmodel/position/elevation", STORE(r.aircraft.altitude = v * MetresToFeet)},
    {3, "sim/flightmodel/position/indicated_airspeed", STORE(r.aircraft.ias = v)},
    {4, "sim/flightmodel/position/true_airspeed", STORE(r.aircraft.tas = v * MetresPerSecondToKnots)},
    {5, "sim/flightmodel/position/groundspeed", STORE(r.aircraft.groundSpeed = v * MetresPerSecondToKnots)},
    {6, "sim/cockpit2/gauges/indicators/vvi_fpm_pilot", STORE(r.aircraft.verticalSpeed = v)},
    {7, "sim/flightmodel/position/mag_psi", STORE(r.aircraft.heading = v)},
    {8, "sim/flightmodel/position/true_psi", STORE(r.aircraft.headingTrue = v)},
    {9, "sim/flightmodel/position/theta", STORE(r.aircraft.pitch = v)},
    {10, "sim/flightmodel/position/phi", STORE(r.aircraft.bank = v)},
    {11, "sim/flightmodel/weight/m_fuel_total", STORE(r.aircraft.fuelTotal = v)},
    {12, "sim/flightmodel2/gear/deploy_ratio[0]", STORE(r.aircraft.gearDown = above(value, 0.5))},
    {13, "sim/flightmodel/controls/flaprat", STORE(truncateInto(v * 100.0, r.aircraft.flaps))},
    {14, "sim/flightmodel/failures/onground_any", STORE(r.aircraft.onGround = above(value, 0.5))},
    {15, "sim/flightmodel/position/hpath", STORE(r.aircraft.track = v)},
    {16, "sim/flightmodel/misc/machno", STORE(r.aircraft.mach = v)},
    {17, "sim/flightmodel/position/y_agl", STORE(r.aircraft.altitudeAgl = v * MetresToFeet)},
    {18, "sim/flightmodel/engine/ENGN_thro[0]", STORE(throttle(r.aircraft, 0, v))},
    {19, "sim/flightmodel/engine/ENGN_thro[1]", STORE(throttle(r.aircraft, 1, v))},
    {20, "sim/aircraft/engine/acf_num_engines", STORE(countInto(v, r.aircraft.engineCount))},
    {21, "sim/cockpit2/gauges/indicators/altitude_ft_pilot", STORE(r.aircraft.indicatedAltitude = v)},
    {30, "sim/flightmodel/engine/ENGN_N1_[0]", STORE(r.aircraft.engineN1[0] = v)},
    {31, "sim/flightmodel/engine/ENGN_N1_[1]", STORE(r.aircraft.engineN1[1] = v)},
    {32, "sim/flightmodel/engine/ENGN_N1_[2]", STORE(r.aircraft.engineN1[2] = v)},
    {33, "sim/flightmodel/engine/ENGN_N1_[3]", STORE(r.aircraft.engineN1[3] = v)},
    {34, "sim/flightmodel/engine/ENGN_EGT_c[0]", STORE(r.aircraft.egt[0] = v)},
    {35, "sim/flightmodel/engine/ENGN_EGT_c[1]", STORE(r.aircraft.egt[1] = v)},
    {36, "sim/flightmodel/engine/ENGN_EGT_c[2]", STORE(r.aircraft.egt[2] = v)},
    {37, "sim/flightmodel/engine/ENGN_EGT_c[3]", STORE(r.aircraft.egt[3] = v)},
    {38, "sim/flightmodel/engine/ENGN_FF_[0]", STORE(r.aircraft.fuelFlow[0] = v * SecondsPerHour)},
    {39, "sim/flightmodel/engine/ENGN_FF_[1]", STORE(r.aircraft.fuelFlow[1] = v * SecondsPerHour)},
    {40, "sim/flightmodel/engine/ENGN_FF_[2]", STORE(r.aircraft.fuelFlow[2] = v * SecondsPerHour)},
    {41, "sim/flightmodel/engine/ENGN_FF_[3]", STORE(r.aircraft.fuelFlow[3] = v * SecondsPerHour)},
    {42, "sim/flightmodel/engine/ENGN_running[0]", STORE(r.aircraft.engineRunning[0] = above(value, 0.5))},
    {43, "sim/flightmodel/engine/ENGN_running[1]", STORE(r.aircraft.engineRunning[1] = above(value, 0.5))},
    {44, "sim/flightmodel/engine/ENGN_running[2]", STORE(r.aircraft.engineRunning[2] = above(value, 0.5))},
    {45, "sim/flightmodel/engine/ENGN_running[3]", STORE(r.aircraft.engineRunning[3] = above(value, 0.5))},
    {46, "sim/cockpit2/annunciators/engine_fires[0]", STORE(r.aircraft.engineFire[0] = above(value, 0.5))},
    {47, "sim/cockpit2/annunciators/engine_fires[1]", STORE(r.aircraft.engineFire[1] = above(value, 0.5))},
    {48, "sim/aircraft/prop/acf_en_type[0]", STORE(if (!std::isnan(v)) r.versioned.engineTypeCode = v)},
    {49, "sim/version/xplane_internal_version", STORE(r.versioned.internalVersion = v)},
    {147, "sim/cockpit2/engine/indicators/engine_speed_rpm[0]", STORE(r.aircraft.rpm[0] = v)},
    {148, "sim/cockpit2/engine/indicators/engine_speed_rpm[1]", STORE(r.aircraft.rpm[1] = v)},
    {149, "sim/cockpit2/engine/indicators/engine_speed_rpm[2]", STORE(r.aircraft.rpm[2] = v)},
    {150, "sim/cockpit2/engine/indicators/engine_speed_rpm[3]", STORE(r.aircraft.rpm[3] = v)},
    {50, "sim/flightmodel/controls/elv_trim", STORE(r.aircraft.elevatorTrim = v)},
    {51, "sim/flightmodel/controls/ail_trim", STORE(r.aircraft.aileronTrim = v)},
    {52, "sim/flightmodel/controls/rud_trim", STORE(r.aircraft.rudderTrim = v)},
    {53, "sim/flightmodel/controls/parkbrake", STORE(truncateInto(v * 100.0, r.aircraft.parkingBrake))},
    {54, "sim/flightmodel/controls/sbrkrat", STORE(r.aircraft.spoiler = v)},
    {60, "sim/cockpit/radios/nav1_freq_hz", STORE(r.aircraft.nav1 = v / 100.0)},
    {61, "sim/cockpit/radios/nav1_stdby_freq_hz", STORE(r.aircraft.nav1Standby = v / 100.0)},
    {62, "sim/cockpit/radios/nav2_freq_hz", STORE(r.aircraft.nav2 = v / 100.0)},
    {63, "sim/cockpit/radios/nav2_stdby_freq_hz", STORE(r.aircraft.nav2Standby = v / 100.0)},
    // The COM radios in whole kHz, so that an 8.33 kHz channel (118.825) reads as it is dialled.
    {64, "sim/cockpit2/radios/actuators/com1_frequency_hz_833", STORE(r.aircraft.com1 = v / 1000.0)},
    {65, "sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833", STORE(r.aircraft.com1Standby = v / 1000.0)},
    {66, "sim/cockpit2/radios/actuators/com2_frequency_hz_833", STORE(r.aircraft.com2 = v / 1000.0)},
    {67, "sim/cockpit2/radios/actuators/com2_standby_frequency_hz_833", STORE(r.aircraft.com2Standby = v / 1000.0)},
    {68, "sim/cockpit/radios/adf1_freq_hz", STORE(r.aircraft.adf = v)},
    {69, "sim/cockpit/radios/transponder_code", STORE(r.aircraft.transponder = v)},
    // 0 off, 1 the flight director alone, 2 the servos flying: only 2 is the autopilot engaged.
    {70, "sim/cockpit/autopilot/autopilot_mode", STORE(r.aircraft.apMaster = integerPartIs(value, 2))},
    {71, "sim/cockpit/autopilot/heading_mag", STORE(r.aircraft.apHeading = v)},
    {72, "sim/cockpit/autopilot/altitude", STORE(r.aircraft.apAltitude = v)},
    {73, "sim/cockpit2/autopilot/airspeed_dial_kts", STORE(r.aircraft.apSpeed = v)},
    {74, "sim/cockpit/autopilot/vertical_velocity", STORE(r.aircraft.apVerticalSpeed = v)},
    {75, "sim/cockpit/autopilot/heading_mode", STORE(r.aircraft.apHeadingHold = integerPartIs(value, 11))},
    {76, "sim/cockpit/autopilot/altitude_mode",
     STORE(r.aircraft.apAltitudeHold = integerPartIs(value, 16); r.aircraft.apVerticalSpeedHold = integerPartIs(value, 14))},
    {77, "sim/cockpit/autopilot/airspeed_mode", STORE(r.aircraft.apSpeedHold = integerPartIs(value, 13))},
    {78, "sim/cockpit2/autopilot/fms_vnav", STORE(r.aircraft.apVnav = above(value, 0.5))},
    {79, "sim/cockpit/autopilot/mode_hnav",
     STORE(r.aircraft.apNav = integerPartIs(value, 21) || integerPartIs(value, 22))},
    {80, "sim/cockpit/autopilot/mode_gls", STORE(r.aircraft.apApproach = integerPartIs(value, 23))},
    {91, "sim/flightmodel/weight/m_total", STORE(r.aircraft.totalWeight = v)},
    {92, "sim/flightmodel/weight/m_fuel[0]", STORE(r.tankQuantities[0] = v)},
    {93, "sim/flightmodel/weight/m_fuel[1]", STORE(r.tankQuantities[1] = v)},
    {94, "sim/flightmodel/weight/m_fuel[2]", STORE(r.tankQuantities[2] = v)},
    {95, "sim/flightmodel/weight/m_fuel[3]", STORE(r.tankQuantities[3] = v)},
    {96, "sim/flightmodel/weight/m_fuel[4]", STORE(r.tankQuantities[4] = v)},
    {97, "sim/flightmodel/weight/m_fuel[5]", STORE(r.tankQuantities[5] = v)},
    {98, "sim/flightmodel/weight/m_fuel[6]", STORE(r.tankQuantities[6] = v)},
    {99, "sim/flightmodel/weight/m_fuel[7]", STORE(r.tankQuantities[7] = v)},
    {100, "sim/flightmodel/weight/m_fuel[8]", STORE(r.tankQuantities[8] = v)},
    {160, "sim/aircraft/view/acf_ICAO[0]", STORE(textByte(r.icao, 0, v))},
    {161, "sim/aircraft/view/acf_ICAO[1]", STORE(textByte(r.icao, 1, v))},
    {162, "sim/aircraft/view/acf_ICAO[2]", STORE(textByte(r.icao, 2, v))},
    {163, "sim/aircraft/view/acf_ICAO[3]", STORE(textByte(r.icao, 3, v))},
    {164, "sim/aircraft/view/acf_ICAO[4]", STORE(textByte(r.icao, 4, v))},
    {165, "sim/aircraft/view/acf_ICAO[5]", STORE(textByte(r.icao, 5, v))},
    {166, "sim/aircraft/view/acf_ICAO[6]", STORE(textByte(r.icao, 6, v))},
    {167, "sim/aircraft/view/acf_ICAO[7]", STORE(textByte(r.icao, 7, v))},
    {170, "sim/aircraft/view/acf_tailnum[0]", STORE(textByte(r.tailNumber, 0, v))},
    {171, "sim/aircraft/view/acf_tailnum[1]", STORE(textByte(r.tailNumber, 1, v))},
    {172, "sim/aircraft/view/acf_tailnum[2]", STORE(textByte(r.tailNumber, 2, v))},
    {173, "sim/aircraft/view/acf_tailnum[3]", STORE(textByte(r.tailNumber, 3, v))},
    {174, "sim/aircraft/view/acf_tailnum[4]", STORE(textByte(r.tailNumber, 4, v))},
    {175, "sim/aircraft/view/acf_tailnum[5]", STORE(textByte(r.tailNumber, 5, v))},
    {176, "sim/aircraft/view/acf_tailnum[6]", STORE(textByte(r.tailNumber, 6, v))},
    {177, "sim/aircraft/view/acf_tailnum[7]", STORE(textByte(r.tailNumber, 7, v))},
    {112, "sim/flightmodel/position/local_x", STORE(r.localState[0] = value)},
    {113, "sim/flightmodel/position/local_y", STORE(r.localState[1] = value)},
    {114, "sim/flightmodel/position/local_z", STORE(r.localState[2] = value)},
    {115, "sim/flightmodel/position/groundspeed", STORE(r.localState[3] = float(v * MetresPerSecondToKnots))},
    {116, "sim/flightmodel/position/psi", STORE(r.localState[4] = value)},
    {117, "sim/flightmodel/position/local_vx", STORE(r.localState[5] = value)},
    {118, "sim/flightmodel/position/local_vy", STORE(r.localState[6] = value)},
    {119, "sim/flightmodel/position/local_vz", STORE(r.localState[7] = value)},
    {120, "sim/flightmodel/forces/g_nrml", STORE(r.aircraft.gForce = v)},
    {121, "sim/cockpit2/radios/indicators/nav1_display_horizontal", STORE(r.aircraft.cdi = v)},
    {122, "sim/cockpit2/radios/indicators/nav1_display_vertical", STORE(r.aircraft.gsi = v)},
    {123, "sim/flightmodel/weight/m_fixed", STORE(r.payload = carried(v))},
    {130, "sim/aircraft/weight/acf_m_fuel_tot", STORE(fuelCapacity(r, v))},
    {131, "sim/aircraft/overflow/acf_tank_rat[0]", STORE(tankRatio(r, 0, v))},
    {132, "sim/aircraft/overflow/acf_tank_rat[1]", STORE(tankRatio(r, 1, v))},
    {133, "sim/aircraft/overflow/acf_tank_rat[2]", STORE(tankRatio(r, 2, v))},
    {134, "sim/aircraft/overflow/acf_tank_rat[3]", STORE(tankRatio(r, 3, v))},
    {135, "sim/aircraft/overflow/acf_tank_rat[4]", STORE(tankRatio(r, 4, v))},
    {136, "sim/aircraft/overflow/acf_tank_rat[5]", STORE(tankRatio(r, 5, v))},
    {137, "sim/aircraft/overflow/acf_tank_rat[6]", STORE(tankRatio(r, 6, v))},
    {138, "sim/aircraft/overflow/acf_tank_rat[7]", STORE(tankRatio(r, 7, v))},
    {139, "sim/aircraft/overflow/acf_tank_rat[8]", STORE(tankRatio(r, 8, v))},
    {140, "sim/weather/temperature_ambient_c", STORE(r.aircraft.temperature = v)},
    {141, "sim/weather/wind_direction_degt", STORE(r.aircraft.windDirection = v)},
    {142, "sim/weather/wind_speed_kt", STORE(if (!std::isnan(v)) r.versioned.windSpeed = v)},
    {143, "sim/weather/visibility_reported_m", STORE(r.aircraft.visibility = v)},
    {144, "sim/weather/barometer_sealevel_inhg", STORE(r.aircraft.seaLevelPressure = v * InHgToMillibar)},
    {145, "sim/cockpit2/gauges/actuators/barometer_setting_in_hg_pilot",
     STORE(r.aircraft.altimeterSetting = v * InHgToMillibar)},
};

// Subscribed to by the back-end only after a reply has reported version 12 or later. The rows
// share the index space of the table above, so new ones need numbers that are free in both. The
// station number in each row is also its bit in the arrival mask.
const XPlaneDataref s_xplane12Datarefs[XPlane12DatarefCount] = {
    {180, "sim/aircraft/weight/acf_m_station_max[0]", STORE(stationMaximum(r, 0, v))},
    {181, "sim/aircraft/weight/acf_m_station_max[1]", STORE(stationMaximum(r, 1, v))},
    {182, "sim/aircraft/weight/acf_m_station_max[2]", STORE(stationMaximum(r, 2, v))},
    {183, "sim/aircraft/weight/acf_m_station_max[3]", STORE(stationMaximum(r, 3, v))},
    {184, "sim/aircraft/weight/acf_m_station_max[4]", STORE(stationMaximum(r, 4, v))},
    {185, "sim/aircraft/weight/acf_m_station_max[5]", STORE(stationMaximum(r, 5, v))},
    {186, "sim/aircraft/weight/acf_m_station_max[6]", STORE(stationMaximum(r, 6, v))},
    {187, "sim/aircraft/weight/acf_m_station_max[7]", STORE(stationMaximum(r, 7, v))},
    {188, "sim/aircraft/weight/acf_m_station_max[8]", STORE(stationMaximum(r, 8, v))},
    {190, "sim/flightmodel/weight/m_stations[0]", STORE(stationWeight(r, 0, v))},
    {191, "sim/flightmodel/weight/m_stations[1]", STORE(stationWeight(r, 1, v))},
    {192, "sim/flightmodel/weight/m_stations[2]", STORE(stationWeight(r, 2, v))},
    {193, "sim/flightmodel/weight/m_stations[3]", STORE(stationWeight(r, 3, v))},
    {194, "sim/flightmodel/weight/m_stations[4]", STORE(stationWeight(r, 4, v))},
    {195, "sim/flightmodel/weight/m_stations[5]", STORE(stationWeight(r, 5, v))},
    {196, "sim/flightmodel/weight/m_stations[6]", STORE(stationWeight(r, 6, v))},
    {197, "sim/flightmodel/weight/m_stations[7]", STORE(stationWeight(r, 7, v))},
    {198, "sim/flightmodel/weight/m_stations[8]", STORE(stationWeight(r, 8, v))},
};

#undef STORE

// Derives the major version by dropping the last four digits: 120100 gives 12 and 115501 gives 11.
// The result 0 means no usable answer, and the back-end then keeps the version it already had.
int xplaneMajorVersion(double internalVersion)
{
    // Written as a negated range so that a NaN, which fails every comparison, is rejected too. The
    // range also bounds the quotient to 1 to 999, so the cast below cannot overflow.
    if (!(internalVersion >= 10000 && internalVersion < 10000000))
        return 0;
    return int(internalVersion / 10000);
}

// Must run after all values of a datagram are stored, since the version can follow the values it
// governs. The raw values stay untouched in versioned, so running this again with another version
// reinterprets them correctly instead of converting twice.
void applyVersioned(const XPlaneVersioned& versioned, int majorVersion, AircraftData& aircraft)
{
    // The same engine type code can mean different engines in different versions, so the version
    // goes along with it. A NaN leaves the record's field as it was.
    if (!std::isnan(versioned.engineTypeCode))
        aircraft.engineType = xplaneEngineKind(majorVersion, versioned.engineTypeCode);
    // From version 12 on the wind speed is taken as metres per second despite the dataref's name:
    // a raw 10 becomes about 19.4 kt. For version 11 it is already knots and stays 10.
    if (!std::isnan(versioned.windSpeed))
        aircraft.windSpeed = majorVersion >= 12 ? versioned.windSpeed * MetresPerSecondToKnots : versioned.windSpeed;
}

// Returns null for an index without a row, so callers must test the result. The pointers refer to
// the two static tables and stay valid for the life of the program.
const XPlaneDataref* xplaneDatarefFor(quint32 index)
{
    // Indexes are small numbers with gaps; one slot per possible index finds a row at once.
    constexpr quint32 Slots = 256;
    // Built once, on the first call, and only read afterwards. Value-initialising the array makes
    // each gap a null pointer.
    static const std::array<const XPlaneDataref*, Slots> byIndex = [] {
        std::array<const XPlaneDataref*, Slots> rows{};
        const auto add = [&rows](const XPlaneDataref& row) {
            // Q_ASSERT is normally active in debug builds only, so a new row needs a free index
            // below 256. A negative index becomes a huge unsigned number and fails the first test
            // as well.
            Q_ASSERT(quint32(row.index) < Slots && !rows[size_t(row.index)]);
            rows[size_t(row.index)] = &row;
        };
        for (const XPlaneDataref& row : s_datarefs)
            add(row);
        for (const XPlaneDataref& row : s_xplane12Datarefs)
            add(row);
        return rows;
    }();
    // The index comes straight out of a datagram, so its range is tested before the array is read.
    // 22 lands in a gap and 300 lies beyond the slots; both give null, and the back-end ignores
    // the value.
    return index < Slots ? byIndex[index] : nullptr;
}

namespace {

// A zeroed packet with its tag and the zero byte after it.
QByteArray packet(const char* tag, int size)
{
    // Zero-filling first means every byte a builder does not write goes out as 0, including the
    // padding behind texts. The copied tag is exactly four bytes, so byte 4 keeps its zero and the
    // usual payload starts at offset 5.
    QByteArray out(size, '\0');
    memcpy(out.data(), tag, 4);
    return out;
}

// T decides how many bytes are written, which is why the callers name it: 4 for qint32 and float,
// 8 for double. There is no bounds check, so offset plus that width must fit the packet.
template<typename T>
void put(QByteArray& out, int offset, T value)
{
    // Writes bytes in little-endian order on any host. The destination needs no alignment, which
    // matters because most fields start at odd offsets such as 5 and 9.
    qToLittleEndian(value, out.data() + offset);
}

// Copies at most maxBytes of text into the packet; the rest of the field stays zero.
void putText(QByteArray& out, int offset, const QByteArray& text, int maxBytes)
{
    // Length is counted in bytes, not characters. Longer text is cut without notice, so the
    // simulator would see a different name.
    memcpy(out.data() + offset, text.constData(), size_t(qMin(int(text.size()), maxBytes)));
}

} // namespace

// The frequency comes before the index in the packet, the reverse of the parameter order. It is
// the number of replies wanted per second, and the index is what X-Plane sends back in place of
// the path.
QByteArray buildRrefRequest(qint32 index, const char* path, qint32 frequency)
{
    QByteArray out = packet("RREF", RrefRequestSize);
    put<qint32>(out, 5, frequency);
    put<qint32>(out, 9, index);
    // One byte less than the protocol's 400-byte path field, so even a path that was cut still
    // ends in a zero.
    putText(out, 13, QByteArray(path), 399);
    return out;
}

// The value sits at bytes 5 to 8, ahead of the path at 9. It is a single-precision float, so a
// caller's double has already lost its extra digits.
QByteArray buildDrefPacket(const QString& path, float value)
{
    QByteArray out = packet("DREF", DrefPacketSize);
    put<float>(out, 5, value);
    putText(out, 9, path.toUtf8(), 500);
    return out;
}

QByteArray buildCmndPacket(const QString& command)
{
    QByteArray out = packet("CMND", CmndPacketSize);
    // The name follows the tag directly and nothing else is sent. A command has no room for an
    // argument, which is why the back-end's transmitEvent ignores its data.
    putText(out, 5, command.toUtf8(), 250);
    return out;
}

QByteArray buildPrelPacket(double latitude, double longitude, double altitudeMetres, double heading)
{
    QByteArray out = packet("PREL", PrelPacketSize);
    // Bytes 9 to 28 are left at zero; the position starts only at 29.
    put<qint32>(out, 5, 6);
    put<double>(out, 29, latitude);
    put<double>(out, 37, longitude);
    // Written as given, without conversion: the caller has to supply metres, although the aircraft
    // record holds its altitude in feet.
    put<double>(out, 45, altitudeMetres);
    put<double>(out, 53, heading);
    return out;
}

QByteArray buildPosiPacket(double a, double b, double c, double d, double e, double f)
{
    QByteArray out = packet("POSI", PosiPacketSize);
    // The first field starts at 8, not at 5 as in the other packets, so bytes 5 to 7 stay zero.
    // The three doubles then fill 8 to 31.
    put<double>(out, 8, a);
    put<double>(out, 16, b);
    put<double>(out, 24, c);
    // The last three values travel as 4-byte floats, so they are narrowed here; writing them as
    // doubles would overlap the fields that follow.
    put<float>(out, 32, float(d));
    put<float>(out, 36, float(e));
    put<float>(out, 40, float(f));
    return out;
}

// Tells where the index and value pairs begin in a reply, and returns 0 for anything that is not
// an RREF reply.
int rrefHeaderLength(const char* data, int size)
{
    // The size is tested first, so neither the tag comparison nor the read of byte 4 goes past
    // what was received. A bare four-byte tag is rejected because nothing follows it.
    if (size <= 4 || memcmp(data, "RREF", 4) != 0)
        return 0;
    const char sep = data[4];
    // A zero byte, an 'O' or a comma after the tag belongs to the header, so "RREF," gives 5. Any
    // other byte is taken as the start of the data and gives 4.
    return (sep == '\0' || sep == 'O' || sep == ',') ? 5 : 4;
}
