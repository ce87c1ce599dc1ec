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

// Both tests exactly as the all-pairs check writes them, so the grid cannot disagree by rounding;
// the distance, the dearer one, only for aircraft close enough in altitude.
bool inConflict(const Position& a, const Position& b, double distanceNm, double altitudeFt, double* distance)
{
    if (!(std::abs(a.alt - b.alt) < altitudeFt))
        return false;
    *distance = geo::distanceNm(a.lat, a.lon, b.lat, b.lon);
    return *distance < distanceNm;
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
    // Each usable aircraft with its cube, sorted by cube and then by index: a cube's aircraft
    // are one run, ascending.
    struct Member
    {
        quint64 key;
        int index;
        qint64 x, y, z;
    };
    std::vector<Member> members;
    members.reserve(positions.size());
    for (int i = 0; i < count; ++i) {
        const Position& p = positions[i];
        if (!finite(p))
            continue;
        const double phi = p.lat * toRad;
        const double lambda = p.lon * toRad;
        const double x = earthRadiusNm * std::cos(phi) * std::cos(lambda);
        const double y = earthRadiusNm * std::cos(phi) * std::sin(lambda);
        const double z = earthRadiusNm * std::sin(phi);
        const qint64 cx = qint64(std::floor(x / cell));
        const qint64 cy = qint64(std::floor(y / cell));
        const qint64 cz = qint64(std::floor(z / cell));
        members.push_back({cellKey(cx, cy, cz), i, cx, cy, cz});
    }
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.key != b.key ? a.key < b.key : a.index < b.index;
    });
    // Where each occupied cube's run begins; it ends where the next one begins.
    std::vector<int> runStart;
    QHash<quint64, int> runOf;
    runOf.reserve(qsizetype(members.size()));
    for (int m = 0; m < int(members.size()); ++m) {
        if (m == 0 || members[size_t(m)].key != members[size_t(m) - 1].key) {
            runOf.insert(members[size_t(m)].key, int(runStart.size()));
            runStart.push_back(m);
        }
    }
    runStart.push_back(int(members.size()));

    // Each pair of aircraft once: within a cube, and between a cube and each of the 13 touching
    // cubes that come after it (the other 13 see it from their side). Measured, as the all-pairs
    // walk measures it, from the lower index to the higher.
    std::vector<Pair> out;
    const auto measure = [&](int i, int k) {
        if (i > k)
            std::swap(i, k);
        double distance = 0;
        if (inConflict(positions[size_t(i)], positions[size_t(k)], distanceNm, altitudeFt, &distance))
            out.push_back({i, k, distance});
    };
    for (size_t run = 0; run + 1 < runStart.size(); ++run) {
        const int begin = runStart[run];
        const int end = runStart[run + 1];
        for (int a = begin; a < end; ++a) {
            for (int b = a + 1; b < end; ++b)
                measure(members[size_t(a)].index, members[size_t(b)].index);
        }
        const Member& here = members[size_t(begin)];
        for (qint64 dx = 0; dx <= 1; ++dx) {
            for (qint64 dy = dx == 0 ? 0 : -1; dy <= 1; ++dy) {
                for (qint64 dz = dx == 0 && dy == 0 ? 1 : -1; dz <= 1; ++dz) {
                    const auto found = runOf.constFind(cellKey(here.x + dx, here.y + dy, here.z + dz));
                    if (found == runOf.cend())
                        continue;
                    const int otherBegin = runStart[size_t(*found)];
                    const int otherEnd = runStart[size_t(*found) + 1];
                    for (int a = begin; a < end; ++a) {
                        for (int b = otherBegin; b < otherEnd; ++b)
                            measure(members[size_t(a)].index, members[size_t(b)].index);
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
