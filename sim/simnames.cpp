/*
 * Translates one simulator-neutral operation into what a given simulator publishes for it: a
 * dataref, command, variable, event or camera call, with its unit and number format. The knowledge
 * sits in constant tables, one shared by each simulator family and one for each version or group
 * within it. find picks the row, nameFor fills an array index into its name, and convert turns the
 * operation's value into the number that row expects. availability condenses the same lookup into
 * a yes, a no or a reason. There is no mutable state, so calls may come in any order, but nameFor
 * and convert need a row that find returned for the same operation.
 */
#include "sim/simnames.h"

#include "core/units.h"

#include <cmath>

namespace {

using Op = SimOperation;
using Row = SimNameRow;

// The factors stay written out here, as the simulator name check reads them from this file; they
// are the program's own (core/units.h), which the assertion below holds them to.
constexpr double KtToMetresPerSecond = 1852.0 / 3600.0;
// Cloud bases and tops arrive in feet and both X-Plane weather sets want metres: a base of 3000 ft
// is written as 914.4.
constexpr double FeetToMetres = 0.3048;
// Used for X-Plane 11's sea level pressure, where 1013.25 hPa becomes about 29.92. X-Plane 12
// takes pascals, so its row scales by 100 instead.
constexpr double HectopascalToInHg = 1.0 / 33.86389;
// Visibility is held in metres. X-Plane 11 takes it unchanged, while X-Plane 12 wants statute
// miles, so 10000 m becomes about 6.21.
constexpr double MetresToStatuteMiles = 1.0 / 1609.344;
// Fuel is counted in gallons, and X-Plane stores each tank by mass. This fixed weight per gallon
// is the first half of that step, KgPerPound the second.
constexpr double PoundsPerGallon = 6.6;
// X-Plane's fuel tank and payload station arrays hold nine each.
constexpr int XPlaneSlots = 9;
// Must stay the exact reciprocal partner of PoundsPerKg below: fuel goes from pounds to kilograms
// with this one, payload from kilograms to pounds with the other.
constexpr double KgPerPound = 0.45359237;
// The weight factor the fuel and payload figures of the program use everywhere.
constexpr double PoundsPerKg = 1.0 / 0.45359237;
// The doubles are compared for exact equality, so a factor that differs from core/units.h even in
// its last digit stops the build. Change both places together. MetresToStatuteMiles and
// PoundsPerGallon are not part of the check, so nothing here reports a change to those two.
static_assert(KtToMetresPerSecond == units::MetresPerSecondPerKnot && FeetToMetres == units::MetresPerFoot
              && HectopascalToInHg == units::InchesOfMercuryPerHectopascal && KgPerPound == units::KilogramsPerPound
              && PoundsPerKg == units::PoundsPerKilogram);

// Builds a row for a value written to an X-Plane dataref. With the defaults the operation's value
// goes out unchanged. An item of -1 makes the row match whatever item the operation has, and a
// "%1" in the name is later replaced by the operation's index plus indexBase.
constexpr Row dataref(Op::Kind kind, int item, const char* name, const char* unit,
                      Row::Conversion conversion = Row::Same, double factor = 1, int indexBase = 0)
{
    // The braces fill SimNameRow by position, so this order has to follow the struct's field
    // order. The rows written out by hand in the tables depend on the same order. The null key
    // means findIn does not look at the operation's key for this row.
    return {kind, item, nullptr, Row::Dataref, name, unit, true, conversion, factor, indexBase};
}

// Builds a row for an X-Plane command, which is triggered rather than given a value. xplaneCommand
// hands out names from rows of this kind alone.
constexpr Row command(Op::Kind kind, int item, const char* name)
{
    // Unit, conversion, factor and index base are neutral fillers here: convert on such a row
    // simply gives the operation's value back.
    return {kind, item, nullptr, Row::Command, name, "", true, Row::Same, 1, 0};
}

// Builds a row for a SimConnect simulation variable. SimConnect numbers payload stations from 1
// while operations count from 0, so the payload rows pass an indexBase of 1; the fuel rows need
// none, as they spell out each tank.
constexpr Row variable(Op::Kind kind, int item, const char* name, const char* unit,
                       Row::Conversion conversion = Row::Same, double factor = 1, int indexBase = 0)
{
    // For the level rows the factor scales the operation's level and not its value, see
    // Row::LevelPercent in convert.
    return {kind, item, nullptr, Row::Variable, name, unit, true, conversion, factor, indexBase};
}

// Builds a row for a SimConnect event whose data comes from the operation. The conversion matters
// more here than for variables, because event data is a 32-bit word: whole numbers, BCD digits or
// Hz rather than a fraction.
constexpr Row event(Op::Kind kind, int item, const char* name, const char* unit,
                    Row::Conversion conversion = Row::Same)
{
    // The factor is fixed at 1 and there is no parameter for it. An event that needs scaling, such
    // as the tug heading, is therefore written out as a full row in its table.
    return {kind, item, nullptr, Row::Event, name, unit, true, conversion, 1, 0};
}

// An event whose data is always the same, whatever the operation holds.
constexpr Row fixedEvent(Op::Kind kind, int item, const char* name, double data)
{
    // The constant travels in the factor field, and Row::Fixed makes convert return that field.
    // TOGGLE_PUSHBACK thus gets 1 and CHASE_VIEW_NEXT gets 0, whatever op.value is.
    return {kind, item, nullptr, Row::Event, name, "", true, Row::Fixed, data, 0};
}

// Builds a row for an operation that is carried out by a camera call instead of a named event or
// variable. The way alone says which call is meant, so code using the row must branch on it before
// it reads the name.
constexpr Row cameraCall(Op::Kind kind, Row::Way way)
{
    // Item -1 covers each view or pan direction with one row; which of them is wanted stays in the
    // operation. The empty name is intended, and availability still reports such a row as
    // Available.
    return {kind, -1, nullptr, way, "", "", true, Row::Same, 1, 0};
}

// 360 degrees span the tug heading event's whole unsigned 32-bit range.
constexpr double TugUnitsPerDegree = 11930465;

// Records that a simulator does not offer something. In a version's own table such a row ends the
// search before the shared table is tried. In a shared table, with item -1 and placed after the
// specific rows, it catches the items those rows did not name.
constexpr Row missing(Op::Kind kind, int item)
{
    // availability treats this row like no row at all, but find returns it as a non-null pointer,
    // so a caller that uses find directly has to check the way as well.
    return {kind, item, nullptr, Row::Missing, "", "", false, Row::Same, 1, 0};
}

// Builds an X-Plane failure row. Failures are told apart by their text id, not by an item number,
// which is why the item is -1 and the key is set.
constexpr Row failureDataref(const char* id, const char* name)
{
    // FailureEnum reduces the value to two states, so a partial value such as 0.3 is written as a
    // full failure.
    return {Op::Failure, -1, id, Row::Dataref, name, "failure_enum", true, Row::FailureEnum, 1, 0};
}

// The SimConnect failure events toggle; the failure manager sends each only when its state changes.
constexpr Row failureEvent(const char* id, const char* name)
{
    // Same conversion as the failure datarefs, but here the number is only the event's data. As
    // the event toggles, sending it again for an unchanged state would reverse the failure.
    return {Op::Failure, -1, id, Row::Event, name, "", true, Row::FailureEnum, 1, 0};
}

// Marks a failure for which SimConnect offers no more than an event that works the part's switch.
// It is kept apart from missing so that availability can give SwitchOnly as the reason instead of
// NotPublished.
constexpr Row failureSwitch(const char* id)
{
    // The name stays empty on purpose: no caller can send the switch event by mistake, since the
    // row does not hold it.
    return {Op::Failure, -1, id, Row::SwitchOnly, "", "", false, Row::Same, 1, 0};
}

// ---- X-Plane (DataRefs.txt and Commands.txt of X-Plane 11 and 12) ----------------------------

// Everything both versions publish alike.
const Row xplaneRows[] = {
    command(Op::AutopilotMode, Op::Master, "sim/autopilot/servos_toggle"),
    command(Op::AutopilotMode, Op::HeadingHold, "sim/autopilot/heading"),
    command(Op::AutopilotMode, Op::AltitudeHold, "sim/autopilot/altitude_hold"),
    command(Op::AutopilotMode, Op::NavHold, "sim/autopilot/NAV"),
    command(Op::AutopilotMode, Op::ApproachHold, "sim/autopilot/approach"),
    command(Op::AutopilotMode, Op::SpeedHold, "sim/autopilot/autothrottle_toggle"),
    command(Op::AutopilotMode, Op::VerticalSpeedHold, "sim/autopilot/vertical_speed"),
    command(Op::AutopilotMode, Op::Vnav, "sim/autopilot/vnav"),
    // GPS steering came during X-Plane 11's life: the later 11 releases list it, 11.00's does not.
    command(Op::AutopilotMode, Op::Lnav, "sim/autopilot/gpss"),
    dataref(Op::AutopilotTarget, Op::TargetAltitude, "sim/cockpit/autopilot/altitude", "ftmsl"),
    dataref(Op::AutopilotTarget, Op::TargetHeading, "sim/cockpit/autopilot/heading_mag", "degm"),
    dataref(Op::AutopilotTarget, Op::TargetSpeed, "sim/cockpit2/autopilot/airspeed_dial_kts", "Knots"),
    dataref(Op::AutopilotTarget, Op::TargetVerticalSpeed, "sim/cockpit/autopilot/vertical_velocity", "fpm"),
    // The COM radios through the 8.33 kHz datarefs, which hold the channel in whole kHz (X-Plane
    // 12's list; 11.00's labels them "hertz"): the 10 kHz ones cannot hold 118.825 and keep 118.820.
    dataref(Op::RadioStandby, Op::Com1, "sim/cockpit2/radios/actuators/com1_standby_frequency_hz_833", "kHz",
            Row::Kilohertz),
    dataref(Op::RadioStandby, Op::Com2, "sim/cockpit2/radios/actuators/com2_standby_frequency_hz_833", "kHz",
            Row::Kilohertz),
    // The NAV radios' channels are whole 50 kHz steps: 10 kHz units (110.30 MHz is 11030) hold them.
    dataref(Op::RadioStandby, Op::Nav1, "sim/cockpit/radios/nav1_stdby_freq_hz", "10kHz", Row::Scale, 100),
    dataref(Op::RadioStandby, Op::Nav2, "sim/cockpit/radios/nav2_stdby_freq_hz", "10kHz", Row::Scale, 100),
    command(Op::RadioSwap, Op::Com1, "sim/radios/com1_standy_flip"),
    command(Op::RadioSwap, Op::Com2, "sim/radios/com2_standy_flip"),
    command(Op::RadioSwap, Op::Nav1, "sim/radios/nav1_standy_flip"),
    command(Op::RadioSwap, Op::Nav2, "sim/radios/nav2_standy_flip"),
    // The lists disagree on this unit ("10Hz" in 11, "10kHz" in 12); the simulator holds kHz.
    dataref(Op::AdfFrequency, -1, "sim/cockpit/radios/adf1_freq_hz", "kHz"),
    dataref(Op::TransponderCode, -1, "sim/cockpit/radios/transponder_code", "code"),
    dataref(Op::FuelTank, -1, "sim/flightmodel/weight/m_fuel[%1]", "kgs", Row::GallonsToKg),
    // With the fuel flow overridden X-Plane burns nothing: the fuel stays where it is.
    dataref(Op::FuelFreeze, -1, "sim/operation/override/override_fuel_flow", "boolean"),
    // The whole payload as one weight: what an aircraft without payload stations takes.
    dataref(Op::PayloadTotal, -1, "sim/flightmodel/weight/m_fixed", "kgs"),
    command(Op::View, Op::ViewForward, "sim/view/forward_with_nothing"),
    command(Op::View, Op::ViewForwardLeft, "sim/view/left_45"),
    command(Op::View, Op::ViewForwardRight, "sim/view/right_45"),
    command(Op::View, Op::ViewLeft, "sim/view/left_90"),
    command(Op::View, Op::ViewRight, "sim/view/right_90"),
    command(Op::View, Op::ViewRear, "sim/view/back"),
    command(Op::View, Op::ViewRearLeft, "sim/view/left_135"),
    command(Op::View, Op::ViewRearRight, "sim/view/right_135"),
    command(Op::View, Op::ViewUp, "sim/view/straight_up"),
    command(Op::View, Op::ViewDown, "sim/view/straight_down"),
    command(Op::View, Op::ViewCockpit2d, "sim/view/forward_with_2d_panel"),
    command(Op::View, Op::ViewVirtualCockpit, "sim/view/default_view"),
    command(Op::ExternalView, Op::LinearSpot, "sim/view/linear_spot"),
    command(Op::ExternalView, Op::StillSpot, "sim/view/still_spot"),
    command(Op::ExternalView, Op::RunwayView, "sim/view/runway"),
    command(Op::ExternalView, Op::CircleView, "sim/view/circle"),
    command(Op::ExternalView, Op::TowerView, "sim/view/tower"),
    command(Op::ExternalView, Op::RideAlong, "sim/view/ridealong"),
    command(Op::ExternalView, Op::ChaseView, "sim/view/chase"),
    command(Op::CameraPan, Op::PanUp, "sim/general/up"),
    command(Op::CameraPan, Op::PanDown, "sim/general/down"),
    command(Op::CameraPan, Op::PanLeft, "sim/general/left"),
    command(Op::CameraPan, Op::PanRight, "sim/general/right"),
    command(Op::CameraPan, Op::PanForward, "sim/general/forward"),
    command(Op::CameraPan, Op::PanBackward, "sim/general/backward"),
    command(Op::CameraPan, Op::PanTurnLeft, "sim/general/rot_left"),
    command(Op::CameraPan, Op::PanTurnRight, "sim/general/rot_right"),
    command(Op::CameraPan, Op::PanReset, "sim/view/default_view"),
    command(Op::Zoom, Op::ZoomIn, "sim/general/zoom_in"),
    command(Op::Zoom, Op::ZoomOut, "sim/general/zoom_out"),
    dataref(Op::Velocity, Op::LocalX, "sim/flightmodel/position/local_vx", "m/s"),
    dataref(Op::Velocity, Op::LocalY, "sim/flightmodel/position/local_vy", "m/s"),
    dataref(Op::Velocity, Op::LocalZ, "sim/flightmodel/position/local_vz", "m/s"),
    dataref(Op::Velocity, Op::RollRate, "sim/flightmodel/position/P", "deg/sec"),
    dataref(Op::Velocity, Op::PitchRate, "sim/flightmodel/position/Q", "deg/sec"),
    dataref(Op::Velocity, Op::YawRate, "sim/flightmodel/position/R", "deg/sec"),
    // X-Plane is pushed through its velocities: it has no body-axis writes and no tug to steer.
    missing(Op::Velocity, -1),
    missing(Op::PushbackTug, -1),
    missing(Op::TugHeading, -1),
    missing(Op::PushbackHold, -1),
    {SimOperation::Failure, -1, "engine1", SimNameRow::Dataref, "sim/operation/failures/rel_engfai0", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "engine2", SimNameRow::Dataref, "sim/operation/failures/rel_engfai1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "engine_flame1", SimNameRow::Dataref, "sim/operation/failures/rel_engfla0", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "engine_flame2", SimNameRow::Dataref, "sim/operation/failures/rel_engfla1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "engine_fire1", SimNameRow::Dataref, "sim/operation/failures/rel_engfir0", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "engine_fire2", SimNameRow::Dataref, "sim/operation/failures/rel_engfir1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "fuel_pump1", SimNameRow::Dataref, "sim/operation/failures/rel_fuepmp0", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "fuel_pump2", SimNameRow::Dataref, "sim/operation/failures/rel_fuepmp1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "starter1", SimNameRow::Dataref, "sim/operation/failures/rel_startr0", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "starter2", SimNameRow::Dataref, "sim/operation/failures/rel_startr1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "compressor_stall1", SimNameRow::Dataref, "sim/operation/failures/rel_comsta0", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "compressor_stall2", SimNameRow::Dataref, "sim/operation/failures/rel_comsta1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "gen_elec", SimNameRow::Dataref, "sim/operation/failures/rel_gen_esys", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "generator1", SimNameRow::Dataref, "sim/operation/failures/rel_genera0", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "generator2", SimNameRow::Dataref, "sim/operation/failures/rel_genera1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "battery1", SimNameRow::Dataref, "sim/operation/failures/rel_batter0", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "battery2", SimNameRow::Dataref, "sim/operation/failures/rel_batter1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "inverter1", SimNameRow::Dataref, "sim/operation/failures/rel_invert0", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "inverter2", SimNameRow::Dataref, "sim/operation/failures/rel_invert1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "autopilot", SimNameRow::Dataref, "sim/operation/failures/rel_otto", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "yaw_damper", SimNameRow::Dataref, "sim/operation/failures/rel_servo_rudd", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "auto_runaway", SimNameRow::Dataref, "sim/operation/failures/rel_auto_runaway", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "autothrottle", SimNameRow::Dataref, "sim/operation/failures/rel_servo_thro", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "flap_act", SimNameRow::Dataref, "sim/operation/failures/rel_flap_act", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "slats", SimNameRow::Dataref, "sim/operation/failures/rel_fc_slt", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "yaw_left", SimNameRow::Dataref, "sim/operation/failures/rel_fc_rud_L", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "yaw_right", SimNameRow::Dataref, "sim/operation/failures/rel_fc_rud_R", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "roll_left", SimNameRow::Dataref, "sim/operation/failures/rel_fc_ail_L", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "roll_right", SimNameRow::Dataref, "sim/operation/failures/rel_fc_ail_R", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "pitch_up", SimNameRow::Dataref, "sim/operation/failures/rel_fc_elv_U", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "pitch_down", SimNameRow::Dataref, "sim/operation/failures/rel_fc_elv_D", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "rudder_trim", SimNameRow::Dataref, "sim/operation/failures/rel_trim_rud", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "aileron_trim", SimNameRow::Dataref, "sim/operation/failures/rel_trim_ail", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "elevator_trim", SimNameRow::Dataref, "sim/operation/failures/rel_trim_elv", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "gear_act", SimNameRow::Dataref, "sim/operation/failures/rel_gear_act", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "gear_ind", SimNameRow::Dataref, "sim/operation/failures/rel_gear_ind", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "nosewheel_jam", SimNameRow::Dataref, "sim/operation/failures/rel_lagear1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "left_gear_jam", SimNameRow::Dataref, "sim/operation/failures/rel_lagear2", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "right_gear_jam", SimNameRow::Dataref, "sim/operation/failures/rel_lagear3", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "left_brakes", SimNameRow::Dataref, "sim/operation/failures/rel_lbrakes", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "right_brakes", SimNameRow::Dataref, "sim/operation/failures/rel_rbrakes", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "pitot_heat1", SimNameRow::Dataref, "sim/operation/failures/rel_ice_pitot_heat1", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "pitot_heat2", SimNameRow::Dataref, "sim/operation/failures/rel_ice_pitot_heat2", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "anti_ice", SimNameRow::Dataref, "sim/operation/failures/rel_antice", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "wing_heat_l", SimNameRow::Dataref, "sim/operation/failures/rel_ice_surf_heat", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "wing_heat_r", SimNameRow::Dataref, "sim/operation/failures/rel_ice_surf_heat2", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "nav_lights", SimNameRow::Dataref, "sim/operation/failures/rel_lites_nav", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "strobe_lights", SimNameRow::Dataref, "sim/operation/failures/rel_lites_strobe", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "beacon_lights", SimNameRow::Dataref, "sim/operation/failures/rel_lites_beac", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "landing_lights", SimNameRow::Dataref, "sim/operation/failures/rel_lites_land", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "taxi_lights", SimNameRow::Dataref, "sim/operation/failures/rel_lites_taxi", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "bird_strike", SimNameRow::Dataref, "sim/operation/failures/rel_bird_strike", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "wind_shear", SimNameRow::Dataref, "sim/operation/failures/rel_wind_shear", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "smoke_cockpit", SimNameRow::Dataref, "sim/operation/failures/rel_smoke_cpit", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
    {SimOperation::Failure, -1, "controls_lock", SimNameRow::Dataref, "sim/operation/failures/rel_conlock", "failure_enum", true, SimNameRow::FailureEnum, 1, 0},
};

// X-Plane 11's own weather set; its wind is in knots.
const Row xplane11Rows[] = {
    failureDataref("gen_avionics", "sim/operation/failures/rel_gen_avio"),
    // X-Plane 11 keeps one payload weight, no stations.
    missing(Op::PayloadStation, -1),
    dataref(Op::Weather, Op::WindDirection, "sim/weather/wind_direction_degt[0]", "degrees"),
    dataref(Op::Weather, Op::WindSpeed, "sim/weather/wind_speed_kt[0]", "kts"),
    dataref(Op::Weather, Op::WindGust, "sim/weather/shear_speed_kt[0]", "kts"),
    dataref(Op::Weather, Op::Visibility, "sim/weather/visibility_reported_m", "meters"),
    dataref(Op::Weather, Op::Temperature, "sim/weather/temperature_sealevel_c", "degreesC"),
    dataref(Op::Weather, Op::DewPoint, "sim/weather/dewpoi_sealevel_c", "degrees"),
    dataref(Op::Weather, Op::SeaLevelPressure, "sim/weather/barometer_sealevel_inhg", "29.92",
            Row::Scale, HectopascalToInHg),
    dataref(Op::Weather, Op::Precipitation, "sim/weather/rain_percent", "[0.0 - 1.0]"),
    dataref(Op::Weather, Op::Turbulence, "sim/weather/turbulence[0]", "[0 - 10]", Row::Scale, 10),
    dataref(Op::Weather, Op::CloudCover, "sim/weather/cloud_coverage[%1]", "0..6", Row::OktasToSixths),
    dataref(Op::Weather, Op::CloudBase, "sim/weather/cloud_base_msl_m[%1]", "meters", Row::Scale, FeetToMetres),
    dataref(Op::Weather, Op::CloudTops, "sim/weather/cloud_tops_msl_m[%1]", "meters", Row::Scale, FeetToMetres),
};

// X-Plane 12 replaced the old weather datarefs with its region set; wind there is in m/s.
const Row xplane12Rows[] = {
    // X-Plane 12 has no general avionics bus failure any more.
    {Op::Failure, -1, "gen_avionics", Row::Missing, "", "", false, Row::Same, 1, 0},
    // X-Plane 12 weighs each payload station of an aircraft that has them; m_fixed is their sum.
    dataref(Op::PayloadStation, -1, "sim/flightmodel/weight/m_stations[%1]", "kgs"),
    dataref(Op::Weather, Op::WindDirection, "sim/weather/region/wind_direction_degt[0]", "degrees"),
    dataref(Op::Weather, Op::WindSpeed, "sim/weather/region/wind_speed_msc[0]", "m/s", Row::Scale,
            KtToMetresPerSecond),
    dataref(Op::Weather, Op::WindGust, "sim/weather/region/shear_speed_msc[0]", "m/s", Row::Scale,
            KtToMetresPerSecond),
    dataref(Op::Weather, Op::Visibility, "sim/weather/region/visibility_reported_sm", "statute_miles",
            Row::Scale, MetresToStatuteMiles),
    dataref(Op::Weather, Op::Temperature, "sim/weather/region/sealevel_temperature_c", "degreesC"),
    dataref(Op::Weather, Op::DewPoint, "sim/weather/region/dewpoint_deg_c[0]", "degreesC"),
    dataref(Op::Weather, Op::SeaLevelPressure, "sim/weather/region/sealevel_pressure_pas", "pascals",
            Row::Scale, 100),
    dataref(Op::Weather, Op::Precipitation, "sim/weather/region/rain_percent", "ratio"),
    dataref(Op::Weather, Op::Turbulence, "sim/weather/region/turbulence[0]", "float", Row::Scale, 10),
    dataref(Op::Weather, Op::CloudCover, "sim/weather/region/cloud_coverage_percent[%1]", "float",
            Row::Scale, 1.0 / 8),
    dataref(Op::Weather, Op::CloudBase, "sim/weather/region/cloud_base_msl_m[%1]", "meters", Row::Scale,
            FeetToMetres),
    dataref(Op::Weather, Op::CloudTops, "sim/weather/region/cloud_tops_msl_m[%1]", "meters", Row::Scale,
            FeetToMetres),
    // Region changes otherwise land at the next weather update, up to a minute later.
    dataref(Op::Weather, Op::ApplyNow, "sim/weather/region/update_immediately", "bool"),
};

// ---- SimConnect (the SDKs' simulation variables and event IDs) --------------------------------

// What MSFS, Prepar3D and FSX publish alike. Failure events that only work a switch (fuel pump,
// starter, alternator, battery) would flip the switch instead of failing the part.
const Row simConnectRows[] = {
    event(Op::AutopilotMode, Op::Master, "AP_MASTER", ""),
    event(Op::AutopilotMode, Op::HeadingHold, "AP_PANEL_HEADING_HOLD", ""),
    event(Op::AutopilotMode, Op::AltitudeHold, "AP_ALT_HOLD", ""),
    event(Op::AutopilotMode, Op::NavHold, "AP_NAV1_HOLD", ""),
    event(Op::AutopilotMode, Op::ApproachHold, "AP_APR_HOLD", ""),
    event(Op::AutopilotMode, Op::SpeedHold, "AP_AIRSPEED_HOLD", ""),
    missing(Op::AutopilotMode, Op::Lnav),
    missing(Op::AutopilotMode, Op::Vnav),
    // The speed and vertical speed variables are read-only; their events take whole units.
    event(Op::AutopilotTarget, Op::TargetSpeed, "AP_SPD_VAR_SET", "knots", Row::Whole),
    event(Op::AutopilotTarget, Op::TargetVerticalSpeed, "AP_VS_VAR_SET_ENGLISH", "feet per minute", Row::Whole),
    event(Op::RadioSwap, Op::Com2, "COM2_RADIO_SWAP", ""),
    event(Op::RadioSwap, Op::Nav1, "NAV1_RADIO_SWAP", ""),
    event(Op::RadioSwap, Op::Nav2, "NAV2_RADIO_SWAP", ""),
    event(Op::TransponderCode, -1, "XPNDR_SET", "BCD16", Row::Bcd16Code),
    missing(Op::PayloadTotal, -1),
    missing(Op::FuelFreeze, -1),
    failureEvent("engine1", "TOGGLE_ENGINE1_FAILURE"),
    failureEvent("engine2", "TOGGLE_ENGINE2_FAILURE"),
    failureEvent("engine_flame1", "TOGGLE_ENGINE1_FAILURE"),
    failureEvent("engine_flame2", "TOGGLE_ENGINE2_FAILURE"),
    failureEvent("engine_fire1", "TOGGLE_ENGINE1_FAILURE"),
    failureEvent("engine_fire2", "TOGGLE_ENGINE2_FAILURE"),
    failureEvent("compressor_stall1", "TOGGLE_ENGINE1_FAILURE"),
    failureEvent("compressor_stall2", "TOGGLE_ENGINE2_FAILURE"),
    failureEvent("gen_elec", "TOGGLE_ELECTRICAL_FAILURE"),
    failureEvent("left_brakes", "TOGGLE_LEFT_BRAKE_FAILURE"),
    failureEvent("right_brakes", "TOGGLE_RIGHT_BRAKE_FAILURE"),
    failureSwitch("fuel_pump1"),
    failureSwitch("fuel_pump2"),
    failureSwitch("starter1"),
    failureSwitch("starter2"),
    failureSwitch("generator1"),
    failureSwitch("generator2"),
    failureSwitch("battery1"),
    failureSwitch("battery2"),
    cameraCall(Op::View, Row::Camera),
    cameraCall(Op::CameraPan, Row::SmoothCamera),
    variable(Op::Velocity, Op::BodyX, "VELOCITY BODY X", "feet per second"),
    variable(Op::Velocity, Op::BodyY, "VELOCITY BODY Y", "feet per second"),
    variable(Op::Velocity, Op::BodyZ, "VELOCITY BODY Z", "feet per second"),
    variable(Op::Velocity, Op::BodyRotationX, "ROTATION VELOCITY BODY X", "feet per second"),
    variable(Op::Velocity, Op::BodyRotationY, "ROTATION VELOCITY BODY Y", "feet per second"),
    variable(Op::Velocity, Op::BodyRotationZ, "ROTATION VELOCITY BODY Z", "feet per second"),
    missing(Op::Velocity, -1),
    fixedEvent(Op::PushbackTug, -1, "TOGGLE_PUSHBACK", 1),
    // The pushback wait flag is read-only on every SimConnect simulator.
    missing(Op::PushbackHold, -1),
};

// MSFS's own (its variables' units as the SDK spells them).
const Row msfsRows[] = {
    event(Op::AutopilotMode, Op::VerticalSpeedHold, "AP_PANEL_VS_HOLD", ""),
    variable(Op::AutopilotTarget, Op::TargetAltitude, "AUTOPILOT ALTITUDE LOCK VAR", "feet"),
    variable(Op::AutopilotTarget, Op::TargetHeading, "AUTOPILOT HEADING LOCK DIR", "degrees"),
    // The frequency variables are read-only; the _HZ events take the frequency in Hz.
    event(Op::RadioStandby, Op::Com1, "COM_STBY_RADIO_SET_HZ", "Hz", Row::Hertz),
    event(Op::RadioStandby, Op::Com2, "COM2_STBY_RADIO_SET_HZ", "Hz", Row::Hertz),
    event(Op::RadioStandby, Op::Nav1, "NAV1_STBY_SET_HZ", "Hz", Row::Hertz),
    event(Op::RadioStandby, Op::Nav2, "NAV2_STBY_SET_HZ", "Hz", Row::Hertz),
    event(Op::RadioSwap, Op::Com1, "COM1_RADIO_SWAP", ""),
    event(Op::AdfFrequency, -1, "ADF_ACTIVE_SET", "BCD32 Hz", Row::Bcd32KilohertzHz),
    variable(Op::PayloadStation, -1, "PAYLOAD STATION WEIGHT:%1", "pounds", Row::Scale, PoundsPerKg, 1),
    variable(Op::FuelTank, 0, "FUEL TANK LEFT MAIN QUANTITY", "gallons"),
    variable(Op::FuelTank, 1, "FUEL TANK LEFT AUX QUANTITY", "gallons"),
    variable(Op::FuelTank, 2, "FUEL TANK LEFT TIP QUANTITY", "gallons"),
    variable(Op::FuelTank, 3, "FUEL TANK CENTER QUANTITY", "gallons"),
    variable(Op::FuelTank, 4, "FUEL TANK CENTER2 QUANTITY", "gallons"),
    variable(Op::FuelTank, 5, "FUEL TANK CENTER3 QUANTITY", "gallons"),
    variable(Op::FuelTank, 6, "FUEL TANK RIGHT MAIN QUANTITY", "gallons"),
    variable(Op::FuelTank, 7, "FUEL TANK RIGHT AUX QUANTITY", "gallons"),
    variable(Op::FuelTank, 8, "FUEL TANK RIGHT TIP QUANTITY", "gallons"),
    // The external tanks' quantities are read-only in MSFS; their levels are not.
    variable(Op::FuelTank, 9, "FUEL TANK EXTERNAL1 LEVEL", "percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 10, "FUEL TANK EXTERNAL2 LEVEL", "percent Over 100", Row::LevelPercent, 0.01),
    fixedEvent(Op::ExternalView, -1, "CHASE_VIEW_NEXT", 0),
    fixedEvent(Op::Zoom, Op::ZoomIn, "ZOOM_PLUS", 0),
    fixedEvent(Op::Zoom, Op::ZoomOut, "ZOOM_MINUS", 0),
    {Op::TugHeading, -1, nullptr, Row::Event, "TUG_HEADING", "", true, Row::Scale, TugUnitsPerDegree, 0},
};

// Prepar3D and FSX, through the bridge program: every autopilot variable is read-only there.
const Row fsxRows[] = {
    event(Op::AutopilotMode, Op::VerticalSpeedHold, "AP_VS_HOLD", ""),
    event(Op::AutopilotTarget, Op::TargetAltitude, "AP_ALT_VAR_SET_ENGLISH", "feet", Row::Whole),
    event(Op::AutopilotTarget, Op::TargetHeading, "HEADING_BUG_SET", "degrees", Row::Whole),
    event(Op::RadioStandby, Op::Com1, "COM_STBY_RADIO_SET", "BCD16", Row::Bcd16Frequency),
    event(Op::RadioStandby, Op::Com2, "COM2_STBY_RADIO_SET", "BCD16", Row::Bcd16Frequency),
    event(Op::RadioStandby, Op::Nav1, "NAV1_STBY_SET", "BCD16", Row::Bcd16Frequency),
    event(Op::RadioStandby, Op::Nav2, "NAV2_STBY_SET", "BCD16", Row::Bcd16Frequency),
    event(Op::RadioSwap, Op::Com1, "COM_STBY_RADIO_SWAP", ""),
    event(Op::AdfFrequency, -1, "ADF_SET", "BCD16", Row::Bcd16Code),
    variable(Op::PayloadStation, -1, "PAYLOAD STATION WEIGHT:%1", "Pounds", Row::Scale, PoundsPerKg, 1),
    variable(Op::FuelTank, 0, "FUEL TANK LEFT MAIN LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 1, "FUEL TANK LEFT AUX LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 2, "FUEL TANK LEFT TIP LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 3, "FUEL TANK CENTER LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 4, "FUEL TANK CENTER2 LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 5, "FUEL TANK CENTER3 LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 6, "FUEL TANK RIGHT MAIN LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 7, "FUEL TANK RIGHT AUX LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 8, "FUEL TANK RIGHT TIP LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 9, "FUEL TANK EXTERNAL1 LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    variable(Op::FuelTank, 10, "FUEL TANK EXTERNAL2 LEVEL", "Percent Over 100", Row::LevelPercent, 0.01),
    // These SDKs spell a few events with their KEY_ prefix.
    fixedEvent(Op::ExternalView, -1, "KEY_CHASE_VIEW_NEXT", 0),
    fixedEvent(Op::Zoom, Op::ZoomIn, "ZOOM_IN", 1),
    fixedEvent(Op::Zoom, Op::ZoomOut, "ZOOM_OUT", 1),
    {Op::TugHeading, -1, nullptr, Row::Event, "KEY_TUG_HEADING", "", true, Row::Scale, TugUnitsPerDegree, 0},
};

// Returns the first row of a table that fits the operation, or null. The array is taken by
// reference so that its length N is known and no end marker is needed. Table order is part of the
// logic: a row with item -1 must come after the rows of the same kind that name an item, or it
// would hide them.
template<size_t N>
const Row* findIn(const Row (&rows)[N], const SimOperation& op)
{
    // Fuel rows name one tank each, by slot.
    const int which = op.kind == Op::FuelTank ? op.index : op.item;
    // A linear scan is enough for tables of this size, and it is what gives earlier rows their
    // priority.
    for (const Row& row : rows) {
        // The kind must be equal, while -1 in the row accepts any item. Example: a BodyX velocity
        // on X-Plane passes over LocalX to YawRate and ends at missing(Op::Velocity, -1), so it is
        // reported as not published.
        if (row.kind != op.kind || (row.item != -1 && row.item != which))
            continue;
        // Only failure rows carry a key. An id that no row lists runs through the whole table and
        // gives null.
        if (row.key && op.key != QLatin1String(row.key))
            continue;
        // X-Plane's arrays name nine tanks and nine stations.
        const bool xplaneSlot = op.kind == Op::FuelTank || (op.kind == Op::PayloadStation && row.way == Row::Dataref);
        // The limit applies to rows that cover a whole array: slots 0 to 8 pass, -1 and 9 are
        // skipped, and no name such as m_fuel[9] is ever built. Fuel rows with their own slot
        // number were matched exactly above. SimConnect's payload stations are Variable rows, so
        // the nine-slot limit does not touch them.
        if (xplaneSlot && row.item == -1 && (op.index < 0 || op.index >= XPlaneSlots))
            continue;
        // The pointer refers to a table with static storage, so it stays valid for the whole run
        // and the caller must not delete it.
        return &row;
    }
    // Null means that this table says nothing about the operation; find may still try the family's
    // shared table.
    return nullptr;
}

// Rounded to a whole number in 0..most; NaN is 0.
qint64 clampedRound(double value, qint64 most)
{
    // Written as a negated comparison because each comparison with NaN is false: NaN, zero and
    // negative values all leave here with 0. With value <= 0, NaN would slip through to the
    // rounding.
    if (!(value > 0))
        return 0;
    // The limit is tested before rounding, as converting a huge or infinite double to qint64 is
    // undefined. Halves round up, so 2.5 gives 3.
    return value >= double(most) ? most : qRound64(value);
}

// Truncated toward zero into 32 bits; a negative keeps its two's complement, NaN is 0.
quint32 wholeWord(double value)
{
    // NaN has to go first: it has no place in a range, and converting it to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    // The range joins both readings of a 32-bit word, from the lowest signed to the highest
    // unsigned value. Clamping before the casts keeps them defined for input of any size.
    const double t = std::trunc(qBound(-2147483648.0, value, 4294967295.0));
    // A negative double must pass through qint32, since casting it straight to an unsigned type is
    // undefined. A descent of -500.7 ft/min is cut to -500 and becomes 0xFFFFFE0C, which a
    // receiver reading a signed word sees as -500 again.
    return t < 0 ? quint32(qint32(t)) : quint32(t);
}

} // namespace

namespace SimNames {

// Packs decimal digits into four bits each, the form the older SimConnect radio and transponder
// events take. Read as hexadecimal the result shows the decimal number: 7421 becomes 0x7421. Zero
// and negative numbers give 0.
quint32 bcd(qint64 number)
{
    // Unsigned, so that a digit of 8 or 9 in the top four bits does not run into a sign bit.
    quint32 packed = 0;
    // Takes the lowest digit first and moves four bits up each time: for 7421 that is 1, then 2 <<
    // 4, 4 << 8 and 7 << 12. The loop ends when no digits remain, or at shift 32, where a further
    // shift of a 32-bit value would be undefined.
    for (int shift = 0; number > 0 && shift < 32; shift += 4, number /= 10)
        packed |= quint32(number % 10) << shift;
    // Holds at most eight digits; higher ones are dropped, so 123456789 gives 0x23456789. Callers
    // limit or cut their number first.
    return packed;
}

// Finds the row for an operation on one simulator. The version's own table is asked first and the
// family's shared table second, so a specific row overrides a shared one. The result may be null,
// and a non-null row may still be Missing or SwitchOnly; availability sorts these cases out.
const SimNameRow* find(SimType type, const SimOperation& op)
{
    // A new simulator type needs a case here, otherwise it ends in the default and each of its
    // operations counts as not published.
    switch (type) {
    // Weather, payload stations and gen_avionics are answered by the version's table. Things like
    // autopilot modes or radios are not in it and come from xplaneRows.
    case XPlane11:
        if (const Row* row = findIn(xplane11Rows, op))
            return row;
        return findIn(xplaneRows, op);
    // A Missing row also counts as found: for gen_avionics the search stops in xplane12Rows, and
    // xplaneRows is not asked.
    case XPlane12:
        if (const Row* row = findIn(xplane12Rows, op))
            return row;
        return findIn(xplaneRows, op);
    // Both MSFS versions use the same two tables, so a name that differs between them would need a
    // table of its own, asked before msfsRows.
    case MSFS2020:
    case MSFS2024:
        if (const Row* row = findIn(msfsRows, op))
            return row;
        return findIn(simConnectRows, op);
    // Prepar3D and FSX share their rows as well. Where they differ from MSFS, as with
    // COM_STBY_RADIO_SWAP against COM1_RADIO_SWAP, the row belongs in fsxRows and not in the
    // shared table.
    case P3D:
    case FSX:
        if (const Row* row = findIn(fsxRows, op))
            return row;
        return findIn(simConnectRows, op);
    // Reached by NoSim and by any type without a case above.
    default:
        return nullptr;
    }
}

// Gives the row's name with the array index filled in. Index 0 turns
// "sim/flightmodel/weight/m_fuel[%1]" into "...m_fuel[0]", but "PAYLOAD STATION WEIGHT:%1", whose
// indexBase is 1, into "...:1". Rows for camera calls, missing items and switches give an empty
// string.
QString nameFor(const SimNameRow& row, const SimOperation& op)
{
    // The tables use an empty string and not a null pointer where there is no name, so this needs
    // no null check.
    const QString name = QLatin1String(row.name);
    // The test matters because QString::arg prints a warning when the text has no place marker, as
    // with most names here. The index is not checked at this point: findIn limits X-Plane's tanks
    // and stations, while a cloud layer index is used as it comes.
    return name.contains(QLatin1String("%1")) ? name.arg(op.index + row.indexBase) : name;
}

// Turns the operation's number into the one the simulator expects, always as a double, which holds
// any 32-bit word exactly. Frequencies for the radios come in MHz, those for the ADF in kHz. In
// the Bcd16Frequency case the remainder by 10000 drops the leading 1 that a four-digit word has no
// room for: 118.525 goes from 118525 to 11852 to 1852.
double convert(const SimNameRow& row, const SimOperation& op)
{
    // LevelPercent and Fixed do not use this value; they read op.level and the row's factor.
    const double v = op.value;
    // Without a default label, a compiler that checks switches over enums can point out a new
    // conversion that has no case yet.
    switch (row.conversion) {
    case Row::Same: return v;
    // A plain product, neither rounded nor limited. Four oktas with X-Plane 12's factor of 1/8
    // become 0.5, and 1013.25 hPa times 100 become 101325 Pa.
    case Row::Scale: return v * row.factor;
    // For events that take whole units. The fraction is cut, not rounded, so 250.9 knots are sent
    // as 250; negative vertical speeds keep their 32-bit pattern.
    case Row::Whole: return double(wholeWord(v));
    // The channel in whole kHz first, so that 118.53 (11852.999… × 10 kHz in binary) stays 118.53;
    // then the 10 kHz digit is cut, never rounded up: 118.525 is 0x1852 by the 25 kHz convention.
    case Row::Bcd16Frequency: return double(SimNames::bcd(clampedRound(v * 1000.0, 999999999) / 10 % 10000));
    // MHz to Hz: 110.3 becomes 110300000. Rounding absorbs the tiny binary error of such decimals,
    // and the cap keeps the result within an unsigned 32-bit word.
    case Row::Hertz: return double(clampedRound(v * 1000000.0, 0xFFFFFFFFll));
    // MHz to whole kHz: 118.825 becomes 118825, which keeps the last digit that a 10 kHz unit
    // would lose.
    case Row::Kilohertz: return double(clampedRound(v * 1000.0, 0xFFFFFFFFll));
    // Four whole digits; a fraction (an ADF's half kHz) is cut rather than rounded to another station.
    case Row::Bcd16Code: return double(SimNames::bcd(clampedRound(v * 1000.0, 99999999999ll) / 1000));
    // The value is in kHz and the digits count Hz, so an ADF frequency of 350.5 becomes 350500 and
    // then 0x00350500. Unlike Bcd16Code this keeps the half kHz. The cap is the largest number
    // that fits bcd's eight digits.
    case Row::Bcd32KilohertzHz: return double(SimNames::bcd(clampedRound(v * 1000.0, 99999999)));
    // Any value above 0 gives 6; zero, negative values and NaN give 0, so the part is then not
    // failed.
    case Row::FailureEnum: return v > 0 ? 6.0 : 0.0;
    // Goes by way of pounds: 10 gallons are 66 lb, or about 29.94 kg.
    case Row::GallonsToKg: return v * PoundsPerGallon * KgPerPound;
    // Tanks whose quantity cannot be written are set by how full they are. This reads op.level, a
    // percentage, so the operation must have it filled in: 50 times 0.01 gives 0.5.
    case Row::LevelPercent: return op.level * row.factor;
    // Cloud cover in eighths becomes X-Plane 11's scale of 0 to 6, so 4 oktas give 3. Limiting the
    // input first keeps the result on that scale.
    case Row::OktasToSixths: return qBound(0.0, v, 8.0) * 6.0 / 8.0;
    // fixedEvent stored the event's constant in the factor.
    case Row::Fixed: return row.factor;
    }
    // Reached only if the conversion holds a value without a case; the number then passes through
    // unchanged.
    return v;
}

// Says whether an operation can be carried out on this simulator and, if not, why. It decides from
// the tables alone and does not ask a running simulator.
Availability availability(SimType type, const SimOperation& op)
{
    // Tested before the lookup, since find also gives null for NoSim and the answer would then be
    // NotPublished, which blames the simulator for a missing connection.
    if (type == NoSim)
        return Availability::NoSimulator;
    const SimNameRow* row = find(type, op);
    // No row and a Missing row mean the same to the caller. The null test has to stand first, as
    // the second half reads through the pointer.
    if (!row || row->way == Row::Missing)
        return Availability::NotPublished;
    // Must come before the final return: the row exists, but there is no name in it to send.
    if (row->way == Row::SwitchOnly)
        return Availability::SwitchOnly;
    // The ways left are datarefs, commands, variables, events and the two camera calls.
    return Availability::Available;
}

// Gives the X-Plane command for an operation, or an empty string if there is none or the operation
// is done by writing a dataref.
QString xplaneCommand(const SimOperation& op)
{
    // No version is passed in, so X-Plane 12 stands for both. That holds as long as the commands
    // stay in the shared xplaneRows; one placed in a version's own table would be missed or wrong
    // for the other version.
    const SimNameRow* row = find(XPlane12, op);
    // The way is checked so that a dataref's name is never taken for a command: a target altitude
    // finds a row, yet gives an empty string.
    return row && row->way == Row::Command ? nameFor(*row, op) : QString();
}

} // namespace SimNames
