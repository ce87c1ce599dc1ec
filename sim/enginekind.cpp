#include "sim/enginekind.h"

#include <cmath>

namespace {

// The whole code, or -1 for a value that is no code at all (NaN, a fraction, out of range).
int wholeCode(double code)
{
    if (!(code >= 0 && code <= 64) || std::trunc(code) != code)
        return -1;
    return int(code);
}

} // namespace

EngineKind xplaneEngineKind(int majorVersion, double code)
{
    const int c = wholeCode(code);
    if (majorVersion >= 12) {
        switch (c) {
        case 0: // carburetted piston
        case 1: return EnginePiston; // injected piston
        case 5: // single-spool jet
        case 7: return EngineJet; // multi-spool jet
        case 6: return EngineRocket;
        case 9: // free turboprop
        case 10: return EngineTurboprop; // fixed turboprop
        default: return EngineUnknown; // 3 electric, codes 12's list no longer gives
        }
    }
    switch (c) {
    case 0:
    case 1: return EnginePiston;
    case 2: // free turbine
    case 8: return EngineTurboprop; // fixed turbine
    case 4: // low-bypass jet
    case 5: return EngineJet; // high-bypass jet
    case 6: // rocket
    case 7: return EngineRocket; // tip rockets
    default: return EngineUnknown; // 3 electric
    }
}

EngineKind simConnectEngineKind(double code)
{
    switch (wholeCode(code)) {
    case 0: return EnginePiston;
    case 1: return EngineJet;
    case 3: return EngineHelicopter;
    case 5: return EngineTurboprop;
    default: return EngineUnknown; // 2 none, 4 unsupported
    }
}
