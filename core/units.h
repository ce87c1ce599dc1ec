#pragma once

// Conversion factors between the units the simulators, the data files and the pages use, each
// written once. A name says what one of the second unit is in the first ("FeetPerMetre": feet in
// one metre), so a factor multiplies a value in the second unit. The foot, the pound and the
// nautical mile are exact by their international definitions (1959, 1929); the others follow
// from them.
namespace units {

inline constexpr double KilogramsPerPound = 0.45359237;
inline constexpr double PoundsPerKilogram = 1.0 / KilogramsPerPound;

inline constexpr double MetresPerFoot = 0.3048;
inline constexpr double FeetPerMetre = 1.0 / MetresPerFoot;
inline constexpr double MetresPerInch = 0.0254;

inline constexpr double MetresPerNauticalMile = 1852.0;
inline constexpr double KilometresPerNauticalMile = MetresPerNauticalMile / 1000.0;
inline constexpr double FeetPerNauticalMile = MetresPerNauticalMile / MetresPerFoot;

// Speeds: a knot is one nautical mile an hour.
inline constexpr double MetresPerSecondPerKnot = MetresPerNauticalMile / 3600.0;
inline constexpr double KnotsPerMetrePerSecond = 1.0 / MetresPerSecondPerKnot;
inline constexpr double FeetPerSecondPerKnot = FeetPerNauticalMile / 3600.0;
inline constexpr double FeetPerMinutePerKnot = FeetPerNauticalMile / 60.0;

// Pressure: one inch of mercury (at 0 °C, standard gravity) is 3386.389 Pa.
inline constexpr double HectopascalsPerInchOfMercury = 33.86389;
inline constexpr double InchesOfMercuryPerHectopascal = 1.0 / HectopascalsPerInchOfMercury;

} // namespace units
