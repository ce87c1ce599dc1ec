#pragma once

// The kinds of engine the aircraft record holds in `AircraftData::engineType`, and the simulators'
// own codes translated into them. A code a simulator's list does not give, or one with no kind
// here (an electric motor, "none"), is EngineUnknown.
enum EngineKind : int {
    EngineUnknown = -1,
    EnginePiston = 0,
    EngineJet = 1,
    EngineTurboprop = 2,
    EngineHelicopter = 3,
    EngineRocket = 4,
};

// X-Plane's `acf_en_type`, whose codes X-Plane 12 renumbered: 11 lists 2 and 8 as turboprops
// (free and fixed turbine) and 4 and 5 as jets; 12 lists 9 and 10 as turboprops and 5 and 7 as
// jets. Any major version below 12 reads as 11's list, any above as 12's.
EngineKind xplaneEngineKind(int majorVersion, double code);

// SimConnect's ENGINE TYPE (MSFS, Prepar3D, FSX): 0 piston, 1 jet, 2 none, 3 helicopter turbine,
// 4 unsupported (MSFS: rocket, not supported), 5 turboprop.
EngineKind simConnectEngineKind(double code);
