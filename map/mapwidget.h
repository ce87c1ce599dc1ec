#pragma once

#include "map/maproutepoint.h"
#include "map/onlineaircraft.h"
#include "map/paintcontext.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class NavDataProvider;
class TileDownloader;

// The canvas of the moving map: a Web-Mercator view around a centre at zoom 1 to 18 in one of four
// styles, with the street or satellite tiles below everything else. The user pans by dragging,
// zooms with the wheel and drags route points; when the view settles the online navigation
// service is asked for the area around it. GUI thread only; the widget has no timer.
//
// Geographic points are (x = latitude, y = longitude), WGS-84. In the tile styles every point,
// the centre included, is shifted into the tiles' GCJ-02 datum before it is projected, so the
// drawing, the pan, the wheel, the tile placement and the tile range share one convention.
class MapWidget : public QWidget
{
    Q_OBJECT
public:
    // Stored as the setting "mapStyle"; any value may come back from the file, so the type holds every int.
    enum MapStyle : int { Dark = 0, Light = 1, Street = 2, Satellite = 3 };
    static constexpr int minZoom = 1;
    static constexpr int maxZoom = 18;

    explicit MapWidget(QWidget* parent = nullptr);
    ~MapWidget() override;

    // A centre that is not finite is ignored: nothing is stored, requested or emitted.
    void setCenter(const QPointF& center);
    void setZoom(int zoom);
    QPointF centerLatLon() const { return center; }
    int zoomLevel() const { return zoom; }
    void setMapStyle(MapStyle style);
    MapStyle currentMapStyle() const { return mapStyle; }
    void setLayerVisible(const QString& key, bool visible);
    // A key that was never set is visible.
    bool isLayerVisible(const QString& key) const { return layerVisibility.value(key, true); }

    // The facade is not owned. Online, its data changes repaint the map and the view's area is
    // asked for; offline nothing is connected.
    void setNavData(NavDataProvider* provider);
    void requestOnlineBbox();

    void setAircraftPosition(double lat, double lon, double heading);
    void clearAircraftPosition();
    void setRoutePoints(const QList<MapRoutePoint>& points);
    void clearRoute();
    QList<MapRoutePoint> routeList() const { return routePoints; }
    void setOnlineAircraft(const QList<OnlineAircraft>& aircraft);
    void clearOnlineAircraft();
    void setTrackPoints(const QList<QPointF>& points);
    void clearTrack();

    QPointF geoToScreen(double lat, double lon) const;
    QPointF screenToGeo(const QPointF& pixel) const;
    void getVisibleTileRange(int& minX, int& minY, int& maxX, int& maxY) const;
    // The context handed to the navigation painters (hitTest false) and to the click hit test.
    PaintContext buildPaintContext(bool hitTest) const;

    TileDownloader* tiles() const { return tileDownloader; }

Q_SIGNALS:
    void centerChanged(const QPointF& center);
    void zoomChanged(int zoom);
    void airportClicked(const QString& ident);
    void navaidClicked(const QString& ident);
    void addToFlightPlan(const QString& ident, double lat, double lon, const QString& type);
    void locateOnMap(double lat, double lon);
    void routePointMoved(int index, double lat, double lon);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool usesChinaOffset() const;
    // A WGS-84 position in the datum the map is drawn in.
    QPointF toMapDatum(double lat, double lon) const;
    QPointF fromMapDatum(const QPointF& latLon) const;
    // The centre in world pixels at the current zoom.
    QPointF centerPixel() const;
    void drawTiles(QPainter& painter);
    void drawCrosshair(QPainter& painter);
    void endPointGrab();

    TileDownloader* tileDownloader = nullptr;
    bool panning = false;
    QPoint lastMousePos;
    QPoint pressPos;
    int dragPointIndex = -1;
    bool dragMoved = false;
    QPointF center{31.14, 121.81};
    int zoom = 7;
    MapStyle mapStyle = Street;
    bool hasAircraft = false;
    double aircraftLat = 0.0;
    double aircraftLon = 0.0;
    double aircraftHeading = 0.0;
    QList<MapRoutePoint> routePoints;
    QList<OnlineAircraft> onlineAircraft;
    QList<QPointF> trackPoints;
    QMap<QString, bool> layerVisibility;
    QPointer<NavDataProvider> navData;
};
