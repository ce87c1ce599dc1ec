#pragma once

#include "sim/simoperation.h"
#include "simtypes/simtype.h"

#include <QString>

// How one simulator does one typed operation: the name it publishes for the job, the unit it
// publishes for it, and how the operation's value becomes that unit. One table per simulator
// (X-Plane 11, X-Plane 12, MSFS, Prepar3D/FSX) in simnames.cpp; nothing outside sim/ names a
// dataref, command, variable or event.
struct SimNameRow
{
    enum Way : quint8 {
        Dataref,  // X-Plane dataref write
        Command,  // X-Plane command
        Variable, // SimConnect variable write, in `unit`
        Event,    // SimConnect event with the converted value as its data
        Missing,  // the simulator publishes nothing that does this
        SwitchOnly, // its only event works a cockpit switch, which is not the job
        Camera,     // SimConnect's camera call with the operation's offsets
        SmoothCamera // the same, smoothed over the operation's time where the simulator can
    };
    enum Conversion : quint8 {
        Same,
        Scale,            // value × factor
        Whole,            // truncated toward zero; negatives as their 32-bit two's complement
        Bcd16Frequency,   // MHz → the four digits after the leading 1, cut to 10 kHz (118.525 → 0x1852)
        Hertz,            // MHz → Hz
        Kilohertz,        // MHz → whole kHz, the channel as dialled (118.825 → 118825)
        Bcd16Code,        // whole part as BCD: 7700 → 0x7700, 350.5 → 0x0350
        Bcd32KilohertzHz, // kHz → the digits of the frequency in Hz (350.5 → 0x00350500)
        FailureEnum,      // 1 → 6 (failed now), 0 → 0 (working)
        GallonsToKg,      // US gallons of fuel at the fuel manager's 6.6 lb a gallon, in kg
        LevelPercent,     // the operation's level (percent of capacity)
        OktasToSixths,    // cloud cover 0..8 eighths → X-Plane 11's 0..6 scale
        Fixed,            // the row's factor itself, whatever the operation holds (an event's data)
    };

    SimOperation::Kind kind;
    int item;        // the operation's item; -1 for any
    const char* key; // failures: the catalogue id; null otherwise
    Way way;
    const char* name; // "%1" stands for the operation's index (+ indexBase)
    const char* unit; // as the simulator's list spells it
    bool writable;    // as the simulator's list marks it
    Conversion conversion;
    double factor;
    int indexBase;
};

namespace SimNames {

// The decimal digits of a number as packed BCD, four bits each, the lowest digit lowest (7700 →
// 0x7700); digits beyond the eighth are dropped.
quint32 bcd(qint64 number);

// The row through which `type` does `op`, or null when its table has none.
const SimNameRow* find(SimType type, const SimOperation& op);
// The published name of a row for this operation (the index filled in).
QString nameFor(const SimNameRow& row, const SimOperation& op);
// The operation's value in the row's unit (for events, the 32-bit data).
double convert(const SimNameRow& row, const SimOperation& op);
enum class Availability { Available, NoSimulator, NotPublished, SwitchOnly };
// Whether `type` can do `op`, and if not why: pages disable the control and say so.
Availability availability(SimType type, const SimOperation& op);
// The X-Plane command of a camera operation, which view presets keep in their file beside the
// view's own name; empty where X-Plane has none.
QString xplaneCommand(const SimOperation& op);

} // namespace SimNames
