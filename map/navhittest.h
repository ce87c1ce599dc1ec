#pragma once

#include "map/paintcontext.h"

#include <QPointF>
#include <QString>

// What lies under a pixel of the map: the answer shared by the click, the information card and
// the context menu. A default record is "nothing hit" (type 0).
struct NavHitResult
{
    enum Type { None = 0, Airport = 1, Navaid = 2, Waypoint = 3, Airspace = 5 };

    int type = None;
    QString ident; // ICAO code, navaid or waypoint ident, airspace name
    QString name;  // airport name, navaid frequency text, waypoint type, airspace class and limits
    double lat = 0.0; // an airspace's is the plain mean of its boundary points
    double lon = 0.0;
    double distance = 0.0; // pixels from the tested point; 0 for an airspace
};

// Picks the object under a point of the map widget from what the provider returns for the
// context's bounds. The nearest airport, navaid or waypoint strictly within the radius wins, the
// earlier kind (airport, then navaid, then waypoint) and the earlier record on equal distances;
// without one, the first airspace whose outline contains the point. No state; GUI thread.
class NavHitTest
{
public:
    static NavHitResult hitTest(const QPointF& point, const PaintContext& ctx, double radius);

    static NavHitResult testAirports(const QPointF& point, const PaintContext& ctx, double radius);
    static NavHitResult testNavaids(const QPointF& point, const PaintContext& ctx, double radius);
    static NavHitResult testWaypoints(const QPointF& point, const PaintContext& ctx, double radius);
    static NavHitResult testAirspaces(const QPointF& point, const PaintContext& ctx);

    // The second texts: "NDB 352 kHz", "VOR 113.90 MHz", "D 0-2500ft".
    static QString navaidText(const QString& type, double frequency);
    static QString airspaceText(const QString& type, int lower, int upper);
    static QString limitsText(int lower, int upper);
};
