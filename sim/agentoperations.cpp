/*
 * Translates simulator operations, placements, weather and scenario instructions into named
 * commands with parameter maps for a remote agent. encode() handles single operations: it takes
 * names from the tables below or, for many operations on X-Plane agents, goes through xplaneName()
 * to the shared SimNames table. Fuel loads, placements and weather have builders of their own
 * because each travels as a whole. The functions only build a Command; they send nothing and keep
 * no state.
 */
#include "sim/agentoperations.h"

#include "sim/simnames.h"
#include "sim/weatherinjection.h"

namespace {

using Op = SimOperation;

// The SimConnect events an agent's simulator receives for the mode buttons; agents on X-Plane get
// the command the X-Plane table publishes for the mode instead.
const char* const modeEvent[Op::AutopilotModeCount] = {
    "AP_MASTER",        "AP_PANEL_HEADING_HOLD", "AP_ALT_HOLD", "AP_NAV1_HOLD", "AP_APR_HOLD",
    "AP_AIRSPEED_HOLD", "AP_PANEL_VS_HOLD",      "LNAV",        "VNAV",
};

struct TargetWire
{
    const char* variable;
    const char* unit;
};

// Rows are picked by op.item, so their order must follow the target numbering in SimOperation. A
// row left out would still compile and leave null names that inRange() lets through, because the
// array keeps its declared size.
const TargetWire targetWire[Op::AutopilotTargetCount] = {
    {"AUTOPILOT ALTITUDE LOCK VAR", "feet"},
    {"AUTOPILOT HEADING LOCK DIR", "degrees"},
    {"AUTOPILOT AIRSPEED HOLD VAR", "knots"},
    {"AUTOPILOT VERTICAL HOLD VAR", "feet per minute"},
};

// The names one radio needs. The three standby names travel together in one set_frequency command,
// while a swap uses either the event or the X-Plane command.
struct RadioWire
{
    const char* standbyVariable;
    const char* standbyEvent;
    const char* standbyDataref;
    const char* swapEvent;
    const char* swapCommand;
};

// op.item picks the row: 0 and 1 are COM1 and COM2, 2 and 3 are NAV1 and NAV2. The spelling
// "standy" is X-Plane's own in these command names, so correcting it would break the swap.
const RadioWire radioWire[Op::RadioCount] = {
    {"COM STANDBY FREQUENCY:1", "COM_STBY_RADIO_SET", "sim/cockpit/radios/com1_stdby_freq_hz",
     "COM_STBY_RADIO_SWAP", "sim/radios/com1_standy_flip"},
    {"COM STANDBY FREQUENCY:2", "COM2_STBY_RADIO_SET", "sim/cockpit/radios/com2_stdby_freq_hz",
     "COM2_RADIO_SWAP", "sim/radios/com2_standy_flip"},
    {"NAV STANDBY FREQUENCY:1", "NAV1_STBY_SET", "sim/cockpit/radios/nav1_stdby_freq_hz",
     "NAV1_RADIO_SWAP", "sim/radios/nav1_standy_flip"},
    {"NAV STANDBY FREQUENCY:2", "NAV2_STBY_SET", "sim/cockpit/radios/nav2_stdby_freq_hz",
     "NAV2_RADIO_SWAP", "sim/radios/nav2_standy_flip"},
};

const char* const adfDataref = "sim/cockpit/radios/adf1_freq_hz";
const char* const transponderDataref = "sim/cockpit/radios/transponder_code";
const char* const transponderEvent = "XPNDR_SET";
const char* const fuelFreezeEvent = "FUEL_FREEZE_TOGGLE";
const char* const nextExternalViewEvent = "CHASE_VIEW_NEXT";
const char* const zoomEvent[] = {"ZOOM_IN", "ZOOM_OUT"};
// This is a toggle: sending it a second time undoes the first, so the sender has to know whether
// the tug is attached.
const char* const tugEvent = "TOGGLE_PUSHBACK";
const char* const pushbackWaitVariable = "Pushback Wait";
// The body axes in the order of SimOperation::Velocities from BodyX on.
const char* const bodyVelocityVariable[] = {
    "Velocity Body X",          "Velocity Body Y",          "Velocity Body Z",
    "Rotation Velocity Body X", "Rotation Velocity Body Y", "Rotation Velocity Body Z",
};

bool isXPlane(SimType type)
{
    return type == XPlane11 || type == XPlane12;
}

template<typename T, size_t N>
bool inRange(int item, const T (&)[N])
{
    // The bound is deduced from the array itself, so it follows the table when its size changes.
    return item >= 0 && size_t(item) < N;
}

AgentOperations::Command event(const char* name, quint32 data)
{
    return {QStringLiteral("transmit_event"),
            {{QStringLiteral("eventId"), QLatin1String(name)}, {QStringLiteral("data"), data}}};
}

AgentOperations::Command setData(const QString& name, double value)
{
    return {QStringLiteral("set_data"), {{QStringLiteral("dataRef"), name}, {QStringLiteral("value"), value}}};
}

AgentOperations::Command setData(const char* name, double value)
{
    return setData(QLatin1String(name), value);
}

AgentOperations::Command setData(const char* name, double value, const char* unit)
{
    AgentOperations::Command command = setData(name, value);
    command.params.insert(QStringLiteral("units"), QLatin1String(unit));
    return command;
}

// The six numbers are positional: three offsets, then pitch, bank and heading. Bank comes before
// heading, and the compiler would not notice a swap.
AgentOperations::Command camera(const char* action, const SimOperation::Camera& c)
{
    return {QLatin1String(action),
            {{QStringLiteral("dx"), c[0]},
             {QStringLiteral("dy"), c[1]},
             {QStringLiteral("dz"), c[2]},
             {QStringLiteral("pitch"), c[3]},
             {QStringLiteral("bank"), c[4]},
             {QStringLiteral("heading"), c[5]}}};
}

// An agent on X-Plane receives the name X-Plane publishes for the operation, from the same table
// the local X-Plane back-end uses, with the value in that table's unit; an operation that version
// does not publish is not sent.
bool xplaneName(const SimOperation& op, SimType agentSim, AgentOperations::Command* out)
{
    const SimNameRow* row = SimNames::find(agentSim, op);
    if (!row)
        return false;
    const QString name = SimNames::nameFor(*row, op);
    // A command is only triggered, so its data is a fixed 0 and op.value is not sent. A dataref is
    // written, and convert() supplies the value.
    if (row->way == SimNameRow::Command) {
        *out = {QStringLiteral("transmit_event"), {{QStringLiteral("eventId"), name}, {QStringLiteral("data"), 0u}}};
        return true;
    }
    if (row->way == SimNameRow::Dataref) {
        *out = setData(name, SimNames::convert(*row, op));
        return true;
    }
    return false;
}

} // namespace

namespace AgentOperations {

// Operations of other kinds are skipped silently, so a list without a tank gives a set_fuel
// command with an empty tank list. Each entry carries both a quantity and a percentage.
Command encodeFuelLoad(const QList<SimOperation>& tanks)
{
    QVariantList entries;
    for (const SimOperation& op : tanks) {
        if (op.kind == Op::FuelTank)
            entries.append(QVariantMap{{QStringLiteral("index"), op.item},
                                       {QStringLiteral("gallons"), op.value},
                                       {QStringLiteral("percent"), op.level}});
    }
    return {QStringLiteral("set_fuel"), {{QStringLiteral("tanks"), entries}}};
}

// Returns true with *out filled, or false when the operation cannot be given to this agent. No
// false return follows a write to *out, so a refused call leaves the caller's command unchanged.
bool encode(const SimOperation& op, SimType agentSim, Command* out)
{
    const bool xplane = isXPlane(agentSim);
    switch (op.kind) {
    case Op::AutopilotMode:
        // Tested ahead of the X-Plane branch, so a mode outside the table is refused whatever the
        // agent's simulator is.
        if (!inRange(op.item, modeEvent))
            return false;
        if (xplane)
            return xplaneName(op, agentSim, out);
        *out = event(modeEvent[op.item], 0);
        return true;
    case Op::AutopilotTarget:
        if (!inRange(op.item, targetWire))
            return false;
        *out = setData(targetWire[op.item].variable, op.value);
        // An instruction names the variable alone; the page's tuning adds the unit.
        if (!op.instruction)
            out->params.insert(QStringLiteral("units"), QLatin1String(targetWire[op.item].unit));
        return true;
    // The command names the radio for both simulator families at once, so agentSim plays no part
    // here. The frequency goes out in MHz.
    case Op::RadioStandby:
        if (!inRange(op.item, radioWire))
            return false;
        *out = {QStringLiteral("set_frequency"),
                {{QStringLiteral("simvarPrefix"), QLatin1String(radioWire[op.item].standbyVariable)},
                 {QStringLiteral("eventName"), QLatin1String(radioWire[op.item].standbyEvent)},
                 {QStringLiteral("xpDataRef"), QLatin1String(radioWire[op.item].standbyDataref)},
                 {QStringLiteral("freqMHz"), op.value}}};
        return true;
    case Op::RadioSwap:
        if (!inRange(op.item, radioWire))
            return false;
        *out = event(xplane ? radioWire[op.item].swapCommand : radioWire[op.item].swapEvent, 0);
        return true;
    case Op::AdfFrequency:
        *out = setData(adfDataref, op.value);
        return true;
    // A code of 7000 is sent as the number 7000, not as the packed 0x7000, which would be 28672.
    // The event path clamps first, because converting a negative or too large double to quint32 is
    // undefined. Instructions take the event path even for agents on X-Plane.
    case Op::TransponderCode:
        // The code's digits travel as a plain number; the agent packs them for its simulator.
        if (xplane && !op.instruction)
            *out = setData(transponderDataref, op.value);
        else
            *out = event(transponderEvent, quint32(qBound(0.0, op.value, 4294967295.0)));
        return true;
    case Op::FuelFreeze:
        if (xplane)
            return xplaneName(op, agentSim, out);
        *out = event(fuelFreezeEvent, op.value > 0 ? 1u : 0u);
        return true;
    case Op::FuelTank:
        // Agents on the SimConnect family take tanks only as a whole fuel load.
        return xplane && xplaneName(op, agentSim, out);
    case Op::View:
        if (xplane)
            return xplaneName(op, agentSim, out);
        *out = camera("camera_6dof", op.camera);
        return true;
    case Op::CameraPan:
        if (xplane)
            return xplaneName(op, agentSim, out);
        *out = camera("camera_smooth_6dof", op.camera);
        // op.level is the smoothing time of the pan here, whereas for a fuel tank it is a
        // percentage.
        out->params.insert(QStringLiteral("smoothTime"), float(op.level));
        return true;
    case Op::ExternalView:
        if (xplane)
            return xplaneName(op, agentSim, out);
        *out = event(nextExternalViewEvent, 0);
        return true;
    case Op::Zoom:
        if (xplane)
            return xplaneName(op, agentSim, out);
        if (!inRange(op.item, zoomEvent))
            return false;
        *out = event(zoomEvent[op.item], 1);
        return true;
    case Op::Velocity:
        if (xplane)
            return xplaneName(op, agentSim, out);
        // The table starts at BodyX, hence the subtraction below: BodyX reads entry 0 and BodyX +
        // 3 entry 3, the first rotation. Items below BodyX have no entry and would give a negative
        // index.
        if (op.item < Op::BodyX || op.item >= Op::VelocityCount)
            return false;
        *out = setData(bodyVelocityVariable[op.item - Op::BodyX], op.value, "feet per second");
        return true;
    case Op::PushbackTug:
        if (xplane)
            return false;
        *out = event(tugEvent, 1);
        return true;
    case Op::PushbackHold:
        if (xplane)
            return false;
        *out = setData(pushbackWaitVariable, op.value, "Bool");
        return true;
    case Op::TugHeading:
        // An agent steers its own tug.
    case Op::Weather:
        // Weather goes to an agent as a whole (weather()); failures and payload act on this
        // computer's simulator only.
        return false;
    // With no default label in this switch, a compiler that checks switches over enums can report
    // a kind added later without a case.
    case Op::Failure:
    case Op::PayloadStation:
    case Op::PayloadTotal:
    case Op::KindCount:
        return false;
    }
    return false;
}

// With altFt 1500 and no agentAltitude, "alt" is 1500; with an agentAltitude of 0 it is 0, since
// its validity is tested and not its value.
Command placement(const SimPlacement& where)
{
    return {QStringLiteral("reposition"),
            {{QStringLiteral("lat"), where.lat},
             {QStringLiteral("lon"), where.lon},
             {QStringLiteral("alt"), where.agentAltitude.isValid() ? where.agentAltitude : QVariant(where.altFt)},
             {QStringLiteral("hdg"), where.headingDeg},
             {QStringLiteral("onGround"), where.onGround},
             {QStringLiteral("speed"), where.speedKt}}};
}

// An unknown sky goes without "clouds", which agents read as no word on the clouds; an empty
// list is a clear sky. A base is above the station, as the report gives it: the command carries
// no elevation, and agents build their own report from it.
Command weather(const WeatherInjection& weather)
{
    Command command{QStringLiteral("weather"),
                    {{QStringLiteral("windDir"), weather.windDirection},
                     {QStringLiteral("windSpeed"), weather.windSpeed},
                     {QStringLiteral("windGust"), weather.windGust},
                     {QStringLiteral("visibility"), weather.visibility},
                     {QStringLiteral("temperature"), weather.temperature},
                     {QStringLiteral("dewpoint"), weather.dewPoint},
                     {QStringLiteral("qnh"), weather.qnh},
                     {QStringLiteral("precipitation"), weather.precipitation},
                     {QStringLiteral("turbulence"), weather.turbulence}}};
    if (weather.keepClouds)
        return command;
    QVariantList clouds;
    for (const WeatherInjection::Cloud& cloud : weather.clouds)
        clouds.append(QVariantMap{{QStringLiteral("type"), cloud.type},
                                  {QStringLiteral("base"), weather.baseAboveStation(cloud)}});
    command.params.insert(QStringLiteral("clouds"), clouds);
    return command;
}

Command loadPlan(const QString& name)
{
    return {QStringLiteral("load_plan"), {{QStringLiteral("name"), name}}};
}

Command direct(const QString& waypoint)
{
    return {QStringLiteral("direct"), {{QStringLiteral("waypoint"), waypoint}}};
}

// Uses the same command as placement(), but the map goes out as given: no key is added, renamed or
// checked, so it must already hold the names agents read.
Command storedPlacement(const QMap<QString, QVariant>& position)
{
    return {QStringLiteral("reposition"), position};
}

// Shares its command name with weather(), but carries the report text as its only parameter
// instead of separate values.
Command observedWeather(const QString& metar)
{
    return {QStringLiteral("weather"), {{QStringLiteral("metar"), metar}}};
}

// The state is fixed to true, so this can set a failure but not clear one.
Command componentFailure(const QString& component)
{
    return {QStringLiteral("failure"), {{QStringLiteral("component"), component}, {QStringLiteral("state"), true}}};
}

// The amount is per tank and goes to indexes 0 and 1 alike: 20 gives two entries of 20, 40 gallons
// in all. Unlike in encodeFuelLoad(), the entries carry no percentage.
Command scenarioFuel(double gallonsPerTank)
{
    const QVariantList tanks{
        QVariantMap{{QStringLiteral("index"), 0}, {QStringLiteral("gallons"), gallonsPerTank}},
        QVariantMap{{QStringLiteral("index"), 1}, {QStringLiteral("gallons"), gallonsPerTank}},
    };
    return {QStringLiteral("set_fuel"), {{QStringLiteral("tanks"), tanks}}};
}

} // namespace AgentOperations
