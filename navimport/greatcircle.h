#pragma once

#include <cmath>

// The spherical measures every importer uses, on angles already in radians: callers turn their
// degrees into radians and scale the angle by the earth radius their table is specified with.
namespace greatcircle {

// The central angle between two points by the haversine formula; dPhi and dLambda are the
// differences of latitude and longitude.
inline double centralAngle(double phi1, double phi2, double dPhi, double dLambda)
{
    const double s1 = std::sin(dPhi / 2.0);
    const double s2 = std::sin(dLambda / 2.0);
    const double a = s1 * s1 + std::cos(phi1) * std::cos(phi2) * s2 * s2;
    return 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}

// The initial true course from the first point to the second, in (-π, π].
inline double initialCourse(double phi1, double phi2, double dLambda)
{
    return std::atan2(std::sin(dLambda) * std::cos(phi2),
                      std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
}

} // namespace greatcircle
