#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>

class NavDataProvider;

// What a navigation-data painter and the click hit test know of the view. Built afresh for each
// repaint or click and passed by const reference; nobody keeps it.
struct PaintContext
{
    NavDataProvider* navData = nullptr;
    QPointF center;   // x = latitude, y = longitude
    int zoom = 0;
    // The view widened by 0.5 degree on every side: x = western longitude, y = southern latitude.
    QRectF geoBounds;
    bool dark = false;
    bool hitTest = false;
    // Latitude, longitude -> widget pixel, as the map draws; may be empty.
    std::function<QPointF(double, double)> geoToScreen;
};
