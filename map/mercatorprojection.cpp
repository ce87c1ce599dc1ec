/*
 * Converts between degrees and world pixels by way of the unit square: latitude is clamped and
 * stretched by the Mercator formula, longitude scales linearly, and the map's width at the zoom
 * turns the result into pixels. The way back inverts these steps but can't recover a clamped
 * latitude.
 */
#include "map/mercatorprojection.h"

#include <QtMath>

#include <cmath>

double MercatorProjection::clampLat(double latitude)
{
    return qBound(-85.0, latitude, 85.0);
}

double MercatorProjection::mapSize(int zoom)
{
    // The width doubles with each zoom level: 256 at zoom 0, 2048 at zoom 3.
    return 256.0 * std::ldexp(1.0, zoom);
}

QPointF MercatorProjection::latLonToNorm(double lat, double lon)
{
    const double phi = qDegreesToRadians(clampLat(lat));
    const double x = (lon + 180.0) / 360.0;
    const double y = (1.0 - std::log(std::tan(M_PI / 4.0 + phi / 2.0)) / M_PI) / 2.0;
    return QPointF(x, y);
}

QPointF MercatorProjection::normToLatLon(const QPointF& norm)
{
    const double lon = 360.0 * norm.x() - 180.0;
    const double lat = qRadiansToDegrees(std::atan(std::sinh(M_PI * (1.0 - 2.0 * norm.y()))));
    return QPointF(lat, lon);
}

QPointF MercatorProjection::latLonToPixel(double lat, double lon, int zoom)
{
    return latLonToNorm(lat, lon) * mapSize(zoom);
}

QPointF MercatorProjection::latLonToPixel(const QPointF& latLon, int zoom)
{
    return latLonToPixel(latLon.x(), latLon.y(), zoom);
}

QPointF MercatorProjection::pixelToLatLon(const QPointF& pixel, int zoom)
{
    return normToLatLon(pixel / mapSize(zoom));
}
