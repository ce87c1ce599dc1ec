#pragma once

#include <vector>

// Finding the pairs of aircraft in conflict: closer than a horizontal distance and an altitude
// difference. `conflictPairs` sorts the aircraft into a grid of cubes at least the distance wide
// over points on the Earth's sphere, so only aircraft in the same or touching cubes are measured;
// it costs about the number of aircraft instead of its square. `conflictPairsAllPairs` measures
// every pair and is the reference the grid must agree with.
namespace conflictgrid {

struct Position
{
    double lat = 0; // degrees
    double lon = 0; // degrees
    double alt = 0; // ft
};

struct Pair
{
    int first = 0; // index into the positions, first < second
    int second = 0;
    double distanceNm = 0;

    bool operator==(const Pair& other) const
    {
        return first == other.first && second == other.second && distanceNm == other.distanceNm;
    }
};

// Every pair with distance < `distanceNm` and |altitude difference| < `altitudeFt`, ordered by
// first then second index. Positions with a coordinate that is not a number take part in no pair.
std::vector<Pair> conflictPairs(const std::vector<Position>& positions, double distanceNm, double altitudeFt);
std::vector<Pair> conflictPairsAllPairs(const std::vector<Position>& positions, double distanceNm,
                                        double altitudeFt);

} // namespace conflictgrid
