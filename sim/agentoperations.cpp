#include "sim/agentoperations.h"

namespace {

using Op = SimOperation;

struct ModeWire
{
    const char* event;
    const char* command; // for agents on X-Plane
};

const ModeWire modeWire[Op::AutopilotModeCount] = {
    {"AP_MASTER", "sim/autopilot/servos_toggle"},
    {"AP_PANEL_HEADING_HOLD", "sim/autopilot/heading"},
    {"AP_ALT_HOLD", "sim/autopilot/altitude_hold"},
    {"AP_NAV1_HOLD", "sim/autopilot/NAV"},
    {"AP_APR_HOLD", "sim/autopilot/approach"},
    {"AUTOPILOT_AIRSPEED_HOLD", "sim/autopilot/speed_hold"},
    {"AP_PANEL_VS_HOLD", "sim/autopilot/vertical_speed"},
    {"LNAV", "sim/autopilot/lnav"},
    {"VNAV", "sim/autopilot/vnav"},
};

struct TargetWire
{
    const char* variable;
    const char* unit;
};

const TargetWire targetWire[Op::AutopilotTargetCount] = {
    {"AUTOPILOT ALTITUDE LOCK VAR", "feet"},
    {"AUTOPILOT HEADING LOCK DIR", "degrees"},
    {"AUTOPILOT AIRSPEED HOLD VAR", "knots"},
    {"AUTOPILOT VERTICAL HOLD VAR", "feet per minute"},
};

struct RadioWire
{
    const char* standbyVariable;
    const char* standbyEvent;
    const char* standbyDataref;
    const char* swapEvent;
    const char* swapCommand;
};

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
const char* const fuelFreezeDataref = "sim/operation/failures/fuel";
const char* const fuelFreezeEvent = "FUEL_FREEZE_TOGGLE";

bool isXPlane(SimType type)
{
    return type == XPlane11 || type == XPlane12;
}

template<typename T, size_t N>
bool inRange(int item, const T (&)[N])
{
    return item >= 0 && size_t(item) < N;
}

AgentOperations::Command event(const char* name, quint32 data)
{
    return {QStringLiteral("transmit_event"),
            {{QStringLiteral("eventId"), QLatin1String(name)}, {QStringLiteral("data"), data}}};
}

AgentOperations::Command setData(const char* name, double value)
{
    return {QStringLiteral("set_data"),
            {{QStringLiteral("dataRef"), QLatin1String(name)}, {QStringLiteral("value"), value}}};
}

} // namespace

namespace AgentOperations {

bool encode(const SimOperation& op, SimType agentSim, Command* out)
{
    const bool xplane = isXPlane(agentSim);
    switch (op.kind) {
    case Op::AutopilotMode:
        if (!inRange(op.item, modeWire))
            return false;
        *out = event(xplane ? modeWire[op.item].command : modeWire[op.item].event, 0);
        return true;
    case Op::AutopilotTarget:
        if (!inRange(op.item, targetWire))
            return false;
        *out = setData(targetWire[op.item].variable, op.value);
        // An instruction names the variable alone; the page's tuning adds the unit.
        if (!op.instruction)
            out->params.insert(QStringLiteral("units"), QLatin1String(targetWire[op.item].unit));
        return true;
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
    case Op::TransponderCode:
        // The code's digits travel as a plain number; the agent packs them for its simulator.
        if (xplane && !op.instruction)
            *out = setData(transponderDataref, op.value);
        else
            *out = event(transponderEvent, quint32(qBound(0.0, op.value, 4294967295.0)));
        return true;
    case Op::Failure:
    case Op::FuelTank:
    case Op::FuelFreeze:
        if (xplane)
            *out = setData(fuelFreezeDataref, op.value > 0 ? 1.0 : 0.0);
        else
            *out = event(fuelFreezeEvent, op.value > 0 ? 1u : 0u);
        return true;
    case Op::Weather:
    case Op::PayloadStation:
    case Op::PayloadTotal:
    case Op::KindCount:
        return false;
    }
    return false;
}

} // namespace AgentOperations
