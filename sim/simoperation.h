#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <array>

// One thing a page or service asks of an aircraft, in the program's own units and free of any
// simulator's names. Each back-end turns it into what its simulator publishes (sim/simnames.h);
// the agent encoder turns it into an agent command.
struct SimOperation
{
    enum Kind : quint8 {
        AutopilotMode,   // item: AutopilotModes; toggles that mode
        AutopilotTarget, // item: AutopilotTargets; feet, degrees, knots, feet per minute
        RadioStandby,    // item: Radios; MHz
        RadioSwap,       // item: Radios
        AdfFrequency,    // kHz
        TransponderCode, // the code's four digits read as a decimal number (7700)
        Failure,         // key: the catalogue id; value 1 failed, 0 working
        FuelTank,        // index: the simulator's tank slot from 0; item: the program's tank number;
                         // value US gallons, level percent of capacity
        Weather,         // item: WeatherFields; index: cloud layer from 0
        FuelFreeze,      // value 1 holds the fuel where it is, 0 lets it burn
        PayloadStation,  // index: station from 0; kg
        PayloadTotal,    // kg, the whole payload as one weight
        View,            // item: Views; `camera` the view's offsets where a simulator places the camera itself
        ExternalView,    // item: ExternalViews; simulators without the named views step to their next one
        CameraPan,       // item: Pans; `camera` the running offsets, level the smoothing time in seconds
        Zoom,            // item: Zooms; one step
        Velocity,        // item: Velocities
        PushbackTug,     // hooks or unhooks the tug (the simulators toggle it)
        TugHeading,      // value: whole degrees true the tug turns the nose to
        PushbackHold,    // value 1 holds the pushback where it is, 0 lets it roll
        KindCount
    };

    enum AutopilotModes {
        Master,
        HeadingHold,
        AltitudeHold,
        NavHold,
        ApproachHold,
        SpeedHold,
        VerticalSpeedHold,
        Lnav,
        Vnav,
        AutopilotModeCount
    };
    enum AutopilotTargets { TargetAltitude, TargetHeading, TargetSpeed, TargetVerticalSpeed, AutopilotTargetCount };
    enum Radios { Com1, Com2, Nav1, Nav2, RadioCount };
    // Wind from (degrees true), wind and gust (knots), visibility (metres), temperature and dew
    // point (°C), sea-level pressure (hPa), precipitation and turbulence (0 to 1), cloud cover
    // (0 to 1), cloud base and tops (feet above sea level); ApplyNow (1) asks a simulator that
    // otherwise takes weather at its next update to take what was written at once.
    enum WeatherFields {
        WindDirection,
        WindSpeed,
        WindGust,
        Visibility,
        Temperature,
        DewPoint,
        SeaLevelPressure,
        Precipitation,
        Turbulence,
        CloudCover,
        CloudBase,
        CloudTops,
        ApplyNow,
        WeatherFieldCount
    };

    enum Views {
        ViewForward,
        ViewForwardLeft,
        ViewForwardRight,
        ViewLeft,
        ViewRight,
        ViewRear,
        ViewRearLeft,
        ViewRearRight,
        ViewUp,
        ViewDown,
        ViewCockpit2d,
        ViewVirtualCockpit,
        ViewCount
    };
    enum ExternalViews { LinearSpot, StillSpot, RunwayView, CircleView, TowerView, RideAlong, ChaseView, ExternalViewCount };
    enum Zooms { ZoomIn, ZoomOut };
    enum Pans { PanUp, PanDown, PanLeft, PanRight, PanForward, PanBackward, PanTurnLeft, PanTurnRight, PanReset, PanCount };
    // The aircraft's motion as the simulators take it: X-Plane in its local frame (x east, y up,
    // z south; m/s) with roll, pitch and yaw rates (°/s); the SimConnect family along the body axes
    // (feet per second, its rotations in the same unit as the SDKs publish them).
    enum Velocities {
        LocalX,
        LocalY,
        LocalZ,
        RollRate,
        PitchRate,
        YawRate,
        BodyX,
        BodyY,
        BodyZ,
        BodyRotationX,
        BodyRotationY,
        BodyRotationZ,
        VelocityCount
    };
    // Camera offsets: dx, dy, dz (metres), pitch, bank, heading (degrees).
    using Camera = std::array<float, 6>;

    Kind kind = AutopilotMode;
    int item = 0;
    int index = 0;
    double value = 0;
    double level = 0;
    QString key;
    // An ATC instruction: an agent takes it in the instruction form (no units, the code as it is).
    bool instruction = false;
    Camera camera{};

    static SimOperation atc(SimOperation op)
    {
        op.instruction = true;
        return op;
    }
    static SimOperation toggle(AutopilotModes mode) { return {AutopilotMode, mode, 0, 0, 0, {}, false}; }
    static SimOperation target(AutopilotTargets which, double v) { return {AutopilotTarget, which, 0, v, 0, {}, false}; }
    static SimOperation standby(Radios radio, double mhz) { return {RadioStandby, radio, 0, mhz, 0, {}, false}; }
    static SimOperation swap(Radios radio) { return {RadioSwap, radio, 0, 0, 0, {}, false}; }
    static SimOperation adf(double khz) { return {AdfFrequency, 0, 0, khz, 0, {}, false}; }
    static SimOperation transponder(int code) { return {TransponderCode, 0, 0, double(code), 0, {}, false}; }
    static SimOperation failure(const QString& id, bool failed)
    {
        return {Failure, 0, 0, failed ? 1.0 : 0.0, 0, id, false};
    }
    static SimOperation fuelTank(int slot, double gallons, double percent, int tank = 0)
    {
        return {FuelTank, tank, slot, gallons, percent, {}, false};
    }
    static SimOperation fuelFreeze(bool on) { return {FuelFreeze, 0, 0, on ? 1.0 : 0.0, 0, {}, false}; }
    static SimOperation payloadStation(int station, double kg) { return {PayloadStation, 0, station, kg, 0, {}, false}; }
    static SimOperation payloadTotal(double kg) { return {PayloadTotal, 0, 0, kg, 0, {}, false}; }
    static SimOperation weather(WeatherFields field, double v, int layer = 0)
    {
        return {Weather, field, layer, v, 0, {}, false};
    }
    static SimOperation view(Views which, const Camera& offsets) { return withCamera(View, which, offsets, 0); }
    static SimOperation externalView(ExternalViews which) { return {ExternalView, which, 0, 0, 0, {}, false}; }
    static SimOperation pan(Pans which, const Camera& running, float smoothTime)
    {
        return withCamera(CameraPan, which, running, smoothTime);
    }
    static SimOperation zoom(Zooms which) { return {Zoom, which, 0, 0, 0, {}, false}; }
    static SimOperation velocity(Velocities which, double v) { return {Velocity, which, 0, v, 0, {}, false}; }
    static SimOperation pushbackTug() { return {PushbackTug, 0, 0, 1, 0, {}, false}; }
    static SimOperation tugHeading(double degrees) { return {TugHeading, 0, 0, degrees, 0, {}, false}; }
    static SimOperation pushbackHold(bool hold) { return {PushbackHold, 0, 0, hold ? 1.0 : 0.0, 0, {}, false}; }

private:
    static SimOperation withCamera(Kind kind, int item, const Camera& offsets, double level)
    {
        SimOperation op{kind, item, 0, 0, level, {}, false};
        op.camera = offsets;
        return op;
    }
};

// Where to put an aircraft: degrees, feet above sea level, degrees true, knots. `kind` says what
// the placement is for ("runway", "gate", "slew", ...) in log lines; no simulator receives it.
struct SimPlacement
{
    QString kind;
    double lat = 0;
    double lon = 0;
    double altFt = 0;
    double headingDeg = 0;
    bool onGround = false;
    int speedKt = 0;
    // The altitude an agent is told when it differs from altFt (a gate's stand: the integer 0).
    QVariant agentAltitude;
};
