#include "map/labelspace.h"

#include <cmath>

namespace {

// Labels far off the device still take part (a long one may reach in); the bound only keeps
// the cell arithmetic within range.
constexpr double kReach = 1.0e6;

// Column and row side by side in one key; unsigned, as they are negative left of and above the device.
quint64 cellKey(qint64 column, qint64 row)
{
    return (quint64(column) << 32) ^ (quint64(row) & 0xffffffffu);
}

} // namespace

bool LabelSpace::claim(const QRectF& box)
{
    const double left = box.left(), top = box.top(), right = box.right(), bottom = box.bottom();
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return false;
    const auto index = [](double v) { return qint64(std::floor(qBound(-kReach, v, kReach) / cell)); };
    const qint64 c0 = index(left), c1 = index(right), r0 = index(top), r1 = index(bottom);
    for (qint64 c = c0; c <= c1; ++c) {
        for (qint64 r = r0; r <= r1; ++r) {
            const auto it = cells.constFind(cellKey(c, r));
            if (it == cells.constEnd())
                continue;
            for (int i : *it) {
                if (boxes[size_t(i)].intersects(box))
                    return false;
            }
        }
    }
    const int id = int(boxes.size());
    boxes.push_back(box);
    for (qint64 c = c0; c <= c1; ++c) {
        for (qint64 r = r0; r <= r1; ++r)
            cells[cellKey(c, r)].push_back(id);
    }
    return true;
}
