#pragma once

// Great-circle measures on a spherical Earth, in degrees at the interface. Every folder that
// works out a distance, a course or a point at a distance uses these, so there is one formula
// for each and one place for the radius. Callers whose published figures rest on a radius given
// in another unit (kilometres, metres) scale centralAngle() by that radius themselves.
namespace geo {

// The sphere in nautical miles, and the same sphere as the kilometre and metre figures that
// the track, the statistics and the airway tables are published with.
inline constexpr double EarthRadiusNm = 3440.065;
inline constexpr double EarthRadiusKm = 6371.0;
inline constexpr double EarthRadiusM = 6371000.0;

// A latitude and a longitude in degrees are each a type of their own, so a position is built as
// LatLon(Latitude(a), Longitude(b)) and a pair handed over the other way round does not compile.
// Sector rings keep their points as QPointF with x = longitude (the map's geometry wants it so);
// every position that goes in or out of them is a LatLon.
struct Latitude
{
    constexpr explicit Latitude(double deg)
        : degrees(deg)
    {
    }
    double degrees;
};

struct Longitude
{
    constexpr explicit Longitude(double deg)
        : degrees(deg)
    {
    }
    double degrees;
};

struct LatLon
{
    constexpr LatLon() = default;
    constexpr LatLon(Latitude latitude, Longitude longitude)
        : lat(latitude.degrees)
        , lon(longitude.degrees)
    {
    }

    double lat = 0.0;
    double lon = 0.0;
};

// The angle at the Earth's centre between two points, in radians, by the haversine formula
// (which stays exact for points close together, where the law of cosines loses its digits).
double centralAngle(double lat1, double lon1, double lat2, double lon2);

// centralAngle() on the sphere of EarthRadiusNm.
double distanceNm(double lat1, double lon1, double lat2, double lon2);

// The initial true course from the first point to the second, in [0, 360).
double bearingDeg(double lat1, double lon1, double lat2, double lon2);

// The point reached from (lat, lon) along the initial course bearingDeg after distanceNm on the
// sphere of EarthRadiusNm. The longitude is not wrapped: it may leave [-180, 180] by up to the
// distance covered, which callers drawing a ring around a point rely on to stay continuous.
LatLon destination(double lat, double lon, double bearingDeg, double distanceNm);

// The same measures for positions.
inline double distanceNm(LatLon from, LatLon to)
{
    return distanceNm(from.lat, from.lon, to.lat, to.lon);
}
inline double bearingDeg(LatLon from, LatLon to)
{
    return bearingDeg(from.lat, from.lon, to.lat, to.lon);
}
inline LatLon destination(LatLon from, double bearingDeg, double distanceNm)
{
    return destination(from.lat, from.lon, bearingDeg, distanceNm);
}

} // namespace geo
