#pragma once

// WGS-84 <-> GCJ-02, the shifted datum of the street and satellite tiles. Inside the China box
// the published offset transform applies; outside it positions pass unchanged. The inverse has
// no closed form: five fixed-point steps of the forward transform bring it well under a metre.
class Gcj02
{
public:
    static void wgs84ToGcj02(double lat, double lon, double& outLat, double& outLon);
    static void gcj02ToWgs84(double lat, double lon, double& outLat, double& outLon);
    // The box's bounds count as inside.
    static bool isOutOfChina(double lat, double lon);
};
