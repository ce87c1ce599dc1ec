#pragma once

#include <QString>
#include <QtGlobal>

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
        FuelTank,        // index: tank slot from 0; value US gallons, level percent of capacity
        Weather,         // item: WeatherFields; index: cloud layer from 0
        FuelFreeze,      // value 1 holds the fuel where it is, 0 lets it burn
        PayloadStation,  // index: station from 0; kg
        PayloadTotal,    // kg, the whole payload as one weight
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
    // (0 to 1), cloud base and tops (feet above sea level).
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
        WeatherFieldCount
    };

    Kind kind = AutopilotMode;
    int item = 0;
    int index = 0;
    double value = 0;
    double level = 0;
    QString key;
    // An ATC instruction: an agent takes it in the instruction form (no units, the code as it is).
    bool instruction = false;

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
    static SimOperation fuelTank(int slot, double gallons, double percent)
    {
        return {FuelTank, 0, slot, gallons, percent, {}, false};
    }
    static SimOperation fuelFreeze(bool on) { return {FuelFreeze, 0, 0, on ? 1.0 : 0.0, 0, {}, false}; }
    static SimOperation payloadStation(int station, double kg) { return {PayloadStation, 0, station, kg, 0, {}, false}; }
    static SimOperation payloadTotal(double kg) { return {PayloadTotal, 0, 0, kg, 0, {}, false}; }
    static SimOperation weather(WeatherFields field, double v, int layer = 0)
    {
        return {Weather, field, layer, v, 0, {}, false};
    }
};
