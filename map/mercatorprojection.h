#pragma once

#include <QPointF>

// Spherical Web-Mercator with 256-pixel tiles. Geographic points are (x = latitude, y = longitude)
// in degrees; normalised points lie in the unit square, x eastward from longitude -180, y
// southward from the top. Plain arithmetic: it runs for every drawn point on every repaint.
class MercatorProjection
{
public:
    // 85, not the square's own 85.0511: the map never reaches the top or bottom edge.
    static double clampLat(double latitude);
    static double mapSize(int zoom);
    // The longitude is neither clamped nor wrapped.
    static QPointF latLonToNorm(double lat, double lon);
    static QPointF normToLatLon(const QPointF& norm);
    static QPointF latLonToPixel(double lat, double lon, int zoom);
    static QPointF latLonToPixel(const QPointF& latLon, int zoom);
    static QPointF pixelToLatLon(const QPointF& pixel, int zoom);
};
