#pragma once

#include <QString>

// A navigation database of global size for the benchmarks: about 35000 airports with their
// runways, 26000 navaids, 120000 waypoints and 70000 airway legs at repeatable positions, half of
// them crowded into North America and Europe.
class GlobalNavDb
{
public:
    static bool generate(const QString& path);
};
