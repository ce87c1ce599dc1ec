#include "map/paintcontext.h"

#include <cmath>

QList<PaintContext::QueryBox> PaintContext::queryBoxes() const
{
    const double south = geoBounds.y(), north = geoBounds.y() + geoBounds.height();
    const double west = geoBounds.x(), east = geoBounds.x() + geoBounds.width();
    // Within the world, or a box nothing can be made of: asked as it is.
    if (!std::isfinite(west) || !std::isfinite(east) || (west >= -180.0 && east <= 180.0))
        return {{south, west, north, east}};
    if (east - west >= 360.0)
        return {{south, -180.0, north, 180.0}};
    // The western edge brought into -180 … 180 (fmod is exact, also for a centre far beyond the
    // world), the box keeping its width.
    double from = std::fmod(west + 180.0, 360.0);
    if (from < 0)
        from += 360.0;
    from -= 180.0;
    const double to = from + (east - west);
    if (to <= 180.0)
        return {{south, from, north, to}};
    return {{south, from, north, 180.0}, {south, -180.0, north, to - 360.0}};
}
