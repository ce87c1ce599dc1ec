#include "instructor/conflictgrid.h"

#include "core/geo.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace conflictgrid {

namespace {

constexpr double earthRadiusNm = geo::EarthRadiusNm;

bool finite(const Position& p)
{
    return std::isfinite(p.lat) && std::isfinite(p.lon) && std::isfinite(p.alt);
}

// Both tests exactly as the all-pairs check writes them, so the grid cannot disagree by rounding.
bool inConflict(const Position& a, const Position& b, double distanceNm, double altitudeFt, double* distance)
{
    *distance = geo::distanceNm(a.lat, a.lon, b.lat, b.lon);
    return *distance < distanceNm && std::abs(a.alt - b.alt) < altitudeFt;
}

// 21 bits per axis: with cubes of at least `minimumCellNm` the Earth spans far fewer cells.
constexpr double minimumCellNm = 0.01;
constexpr qint64 axisOffset = qint64(1) << 20;

quint64 cellKey(qint64 x, qint64 y, qint64 z)
{
    return (quint64(x + axisOffset) << 42) | (quint64(y + axisOffset) << 21) | quint64(z + axisOffset);
}

} // namespace

std::vector<Pair> conflictPairsAllPairs(const std::vector<Position>& positions, double distanceNm,
                                        double altitudeFt)
{
    std::vector<Pair> out;
    const int count = int(positions.size());
    for (int i = 0; i < count; ++i) {
        if (!finite(positions[i]))
            continue;
        for (int k = i + 1; k < count; ++k) {
            double distance = 0;
            if (finite(positions[k]) && inConflict(positions[i], positions[k], distanceNm, altitudeFt, &distance))
                out.push_back({i, k, distance});
        }
    }
    return out;
}

std::vector<Pair> conflictPairs(const std::vector<Position>& positions, double distanceNm, double altitudeFt)
{
    // A distance beyond any on the sphere (or not a number) leaves nothing for a grid to save.
    if (!(distanceNm < 2 * earthRadiusNm))
        return conflictPairsAllPairs(positions, distanceNm, altitudeFt);
    if (!(distanceNm > 0) || !(altitudeFt > 0))
        return {};

    // A chord is never longer than its arc, so two aircraft closer than the distance along the
    // sphere are closer than it in space and sit in the same or touching cubes. The small extra
    // width covers rounding in the coordinates.
    const double cell = std::max(distanceNm * (1 + 1e-9) + 1e-6, minimumCellNm);
    constexpr double toRad = M_PI / 180.0;
    const int count = int(positions.size());
    struct Cell
    {
        qint64 x, y, z;
    };
    std::vector<Cell> cells(positions.size());
    QHash<quint64, std::vector<int>> grid;
    grid.reserve(count);
    for (int i = 0; i < count; ++i) {
        const Position& p = positions[i];
        if (!finite(p))
            continue;
        const double phi = p.lat * toRad;
        const double lambda = p.lon * toRad;
        const double x = earthRadiusNm * std::cos(phi) * std::cos(lambda);
        const double y = earthRadiusNm * std::cos(phi) * std::sin(lambda);
        const double z = earthRadiusNm * std::sin(phi);
        cells[i] = {qint64(std::floor(x / cell)), qint64(std::floor(y / cell)), qint64(std::floor(z / cell))};
        grid[cellKey(cells[i].x, cells[i].y, cells[i].z)].push_back(i); // ascending within a cube
    }

    std::vector<Pair> out;
    for (int i = 0; i < count; ++i) {
        if (!finite(positions[i]))
            continue;
        const Cell c = cells[i];
        for (qint64 dx = -1; dx <= 1; ++dx) {
            for (qint64 dy = -1; dy <= 1; ++dy) {
                for (qint64 dz = -1; dz <= 1; ++dz) {
                    const auto found = grid.constFind(cellKey(c.x + dx, c.y + dy, c.z + dz));
                    if (found == grid.cend())
                        continue;
                    const std::vector<int>& members = *found;
                    for (auto k = std::upper_bound(members.begin(), members.end(), i); k != members.end(); ++k) {
                        double distance = 0;
                        if (inConflict(positions[i], positions[*k], distanceNm, altitudeFt, &distance))
                            out.push_back({i, *k, distance});
                    }
                }
            }
        }
    }
    // The order of the all-pairs walk: the alerts it raises are signalled in that order.
    std::sort(out.begin(), out.end(),
              [](const Pair& a, const Pair& b) { return a.first != b.first ? a.first < b.first : a.second < b.second; });
    return out;
}

} // namespace conflictgrid
