#include "instruments/gaugemath.h"

#include <cmath>

namespace gaugemath {

namespace {
// More ticks than any screen can hold means the window itself is wrong.
constexpr int maxTicks = 100000;
}

bool usable(double value)
{
    return std::isfinite(value) && std::fabs(value) <= valueLimit;
}

bool truncated(double value, int* out)
{
    if (!usable(value))
        return false;
    *out = static_cast<int>(std::trunc(value));
    return true;
}

QString integerText(double value)
{
    int whole = 0;
    if (!truncated(value, &whole))
        return QStringLiteral("--");
    return QString::number(whole);
}

TickSpan tickSpan(double centre, double half, double step)
{
    TickSpan span;
    if (!usable(centre) || !(step > 0) || !std::isfinite(step) || !std::isfinite(half))
        return span;
    int lo = 0;
    int hi = 0;
    if (!truncated(std::floor((centre - half) / step), &lo) || !truncated(std::ceil((centre + half) / step), &hi))
        return span;
    // The tick values themselves must stay in range too, since they become labels.
    if (!usable(double(lo) * step) || !usable(double(hi) * step) || hi < lo || hi - lo > maxTicks)
        return span;
    span.ok = true;
    span.lo = lo;
    span.hi = hi;
    return span;
}

bool rotation(double degrees, double* out)
{
    if (!std::isfinite(degrees))
        return false;
    *out = std::remainder(degrees, 360.0);
    return true;
}

} // namespace gaugemath
