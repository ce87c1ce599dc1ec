#pragma once

#include <QString>

// A navigation database of global size for the benchmarks: about 35000 airports with their
// runways, 26000 navaids, 120000 waypoints and 70000 airway legs at repeatable positions, half of
// them crowded into North America and Europe.
class GlobalNavDb
{
public:
    static bool generate(const QString& path);
    // Adds what a full navigation-data set holds beside that: procedures of every third airport
    // with their legs, parkings and frequencies, which bring the database to about 1.8 million
    // rows.
    static bool addProcedures(const QString& path);
};
