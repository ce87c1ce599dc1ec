/*
 * Shifts positions between the two datums. The forward direction evaluates a polynomial and sine
 * series for an offset in metres and converts it to degrees on the ellipsoid; the inverse runs the
 * forward direction repeatedly and corrects its guess by the error.
 */
#include "map/gcj02.h"

#include <QtMath>

#include <cmath>

namespace {

// Krasovsky 1940, the ellipsoid the offset was defined on.
constexpr double kSemiMajor = 6378245.0;
constexpr double kEccentricitySq = 0.00669342162296594323;

// Takes x and y in degrees east of 105°E and north of 35°N and returns metres. The absolute value
// keeps the root defined west of that meridian.
double rawLatOffset(double x, double y)
{
    double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    r += (20.0 * std::sin(6.0 * x * M_PI) + 20.0 * std::sin(2.0 * x * M_PI)) * 2.0 / 3.0;
    r += (20.0 * std::sin(y * M_PI) + 40.0 * std::sin(y / 3.0 * M_PI)) * 2.0 / 3.0;
    r += (160.0 * std::sin(y / 12.0 * M_PI) + 320.0 * std::sin(y * M_PI / 30.0)) * 2.0 / 3.0;
    return r;
}

double rawLonOffset(double x, double y)
{
    double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    r += (20.0 * std::sin(6.0 * x * M_PI) + 20.0 * std::sin(2.0 * x * M_PI)) * 2.0 / 3.0;
    r += (20.0 * std::sin(x * M_PI) + 40.0 * std::sin(x / 3.0 * M_PI)) * 2.0 / 3.0;
    r += (150.0 * std::sin(x / 12.0 * M_PI) + 300.0 * std::sin(x / 30.0 * M_PI)) * 2.0 / 3.0;
    return r;
}

} // namespace

bool Gcj02::isOutOfChina(double lat, double lon)
{
    return lon < 72.004 || lon > 137.8347 || lat < 0.8293 || lat > 55.8271;
}

void Gcj02::wgs84ToGcj02(double lat, double lon, double& outLat, double& outLon)
{
    if (isOutOfChina(lat, lon)) {
        outLat = lat;
        outLon = lon;
        return;
    }
    const double x = lon - 105.0;
    const double y = lat - 35.0;
    const double radLat = qDegreesToRadians(lat);
    const double s = std::sin(radLat);
    const double magic = 1.0 - kEccentricitySq * s * s;
    const double sqrtMagic = std::sqrt(magic);
    // Metres become degrees through the radius of curvature along the meridian at this latitude.
    // The longitude below uses the radius across it, shrunk by the cosine because parallels
    // shorten towards the pole.
    const double dLat = rawLatOffset(x, y) * 180.0 / ((kSemiMajor * (1.0 - kEccentricitySq)) / (magic * sqrtMagic) * M_PI);
    const double dLon = rawLonOffset(x, y) * 180.0 / (kSemiMajor / sqrtMagic * std::cos(radLat) * M_PI);
    outLat = lat + dLat;
    outLon = lon + dLon;
}

void Gcj02::gcj02ToWgs84(double lat, double lon, double& outLat, double& outLon)
{
    if (isOutOfChina(lat, lon)) {
        outLat = lat;
        outLon = lon;
        return;
    }
    double wLat = lat;
    double wLon = lon;
    for (int i = 0; i < 5; ++i) {
        double gLat = 0.0;
        double gLon = 0.0;
        wgs84ToGcj02(wLat, wLon, gLat, gLon);
        // The guess moves by how far its forward image misses the target: an image 0.001° too far
        // north shifts it 0.001° south.
        wLat -= gLat - lat;
        wLon -= gLon - lon;
    }
    outLat = wLat;
    outLon = wLon;
}
