/*
 * Computes spherical distances, courses and target points, converting degrees to radians on entry
 * and back on return. Distances go through centralAngle(), scaled by the Earth's radius.
 */
#include "core/geo.h"

#include <cmath>

namespace geo {

namespace {
constexpr double DegToRad = 0.017453292519943295;
} // namespace

double centralAngle(double lat1, double lon1, double lat2, double lon2)
{
    const double phi1 = lat1 * DegToRad;
    const double phi2 = lat2 * DegToRad;
    const double s1 = std::sin((lat2 - lat1) * DegToRad / 2.0);
    const double s2 = std::sin((lon2 - lon1) * DegToRad / 2.0);
    // From (0, 0) to (0, 90) s1 is 0 and s2 squared is 0.5, so a is 0.5 and the angle is π/2;
    // distanceNm() makes that about 5403.6 nm.
    const double a = s1 * s1 + std::cos(phi1) * std::cos(phi2) * s2 * s2;
    return 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}

double distanceNm(double lat1, double lon1, double lat2, double lon2)
{
    return centralAngle(lat1, lon1, lat2, lon2) * EarthRadiusNm;
}

double bearingDeg(double lat1, double lon1, double lat2, double lon2)
{
    const double phi1 = lat1 * DegToRad;
    const double phi2 = lat2 * DegToRad;
    const double dLambda = (lon2 - lon1) * DegToRad;
    const double theta = std::atan2(std::sin(dLambda) * std::cos(phi2),
                                    std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
    // atan2 yields -180 to 180 degrees; due west comes out as -90 and becomes 270.
    return std::fmod(theta / DegToRad + 360.0, 360.0);
}

LatLon destination(double lat, double lon, double bearingDeg, double distanceNm)
{
    const double phi1 = lat * DegToRad;
    const double lambda1 = lon * DegToRad;
    const double theta = bearingDeg * DegToRad;
    // Distance as an angle at the Earth's centre: 60 nm is about 0.01744 rad, close to one degree.
    const double delta = distanceNm / EarthRadiusNm;
    const double phi2 = std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
    const double lambda2 = lambda1
                           + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                        std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    return LatLon(Latitude(phi2 / DegToRad), Longitude(lambda2 / DegToRad));
}

} // namespace geo
