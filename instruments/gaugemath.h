#pragma once

#include <QString>

// Number guards shared by every painted instrument. Values reach the gauges straight from a
// simulator or an agent, so a NaN, an infinity or an absurd magnitude must neither hang a tick
// loop nor be turned into an integer (undefined behaviour beyond the int range).
namespace gaugemath {

// Largest magnitude a gauge value, tick index or pixel offset may have and still be drawn.
constexpr double valueLimit = 1e9;

// Finite and within ±valueLimit.
bool usable(double value);

// trunc(value) as an int when `value` is usable, else false and `out` untouched.
bool truncated(double value, int* out);

// The integer part of `value` as text, "--" when it is not usable.
QString integerText(double value);

// Tick indexes of a tape window: the ticks k × step for k from `lo` to `hi` cover
// [centre − half, centre + half], rounded outward to whole steps. `ok` is false when the
// window cannot be counted in integers (bad centre, step or span), and then nothing is drawn.
struct TickSpan
{
    bool ok = false;
    int lo = 0;
    int hi = 0;
};
TickSpan tickSpan(double centre, double half, double step);

// An angle for a rotation, reduced to [−180, 180] so a huge finite value keeps its meaning;
// false when it is not finite.
bool rotation(double degrees, double* out);

} // namespace gaugemath
