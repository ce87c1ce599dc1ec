#pragma once

#include "map/maproutepoint.h"
#include "map/onlineaircraft.h"
#include "map/paintcontext.h"
#include "map/remoteaircraftdisplay.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QColor>
#include <QPointer>
#include <QtNumeric>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class NavDataProvider;
class NavInfoPopup;
class NavOverlayManager;
struct OverlayCaches;
struct StillLayerCache;
class SectorManager;
class TileDownloader;
class QImage;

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
    // Appends a sector painter bound to the manager (the last layer) and repaints whenever the
    // sectors change; each call appends another, so the main window calls it once. Not owned.
    void setSectorManager(SectorManager* manager);
    NavDataProvider* navDataProvider() const;
    void requestOnlineBbox();

    void setAircraftPosition(double lat, double lon, double heading);
    void clearAircraftPosition();
    void setRoutePoints(const QList<MapRoutePoint>& points);
    void clearRoute();
    QList<MapRoutePoint> routeList() const { return routePoints; }
    QList<QPointF> trackList() const { return trackPoints; }
    void setOnlineAircraft(const QList<OnlineAircraft>& aircraft);
    QList<OnlineAircraft> onlineAircraftList() const { return onlineAircraft; }
    void clearOnlineAircraft();
    void setTrackPoints(const QList<QPointF>& points);
    void clearTrack();

    // The own aircraft's name, altitude (ft) and ground speed (kt) for its data block, and one more
    // point of its local track. Heading and vertical speed are taken and not used; the repaint
    // comes from the setAircraftPosition call that goes with it. A position that is not finite
    // adds no track point.
    void setLocalAircraftData(const QString& callsign, double lat, double lon, double heading, double altitude,
                              double groundSpeed, double verticalSpeed);
    QList<QPointF> localTrackPoints() const { return localTrack; }
    bool hasAircraftPosition() const { return hasAircraft; }
    QPointF aircraftPosition() const { return QPointF(aircraftLat, aircraftLon); }
    double aircraftHeadingDeg() const { return aircraftHeading; }
    QString localAircraftName() const { return localCallsign; }

    // Radar range (nm) of the range ring and the display flags of the own and the agents' aircraft.
    void setRadarRangeNm(double nm);
    double radarRange() const { return radarRangeNm; }
    void setShowDataBlocks(bool on);
    void setShowTrackHistory(bool on);
    void setShowSpeedVector(bool on);
    void setShowRangeRing(bool on);
    bool dataBlocksShown() const { return showDataBlocks; }
    bool trackHistoryShown() const { return showTrackHistory; }
    bool speedVectorShown() const { return showSpeedVector; }
    bool rangeRingShown() const { return showRangeRing; }

    // The agents' aircraft as radar targets, with their tracks keyed by agent id.
    void updateRemoteDisplay(const QList<RemoteAircraftDisplay>& aircraft,
                             const QMap<QString, QList<QPointF>>& tracks);
    void setRemoteAircraft(const QList<RemoteAircraftDisplay>& aircraft);
    // One agent's target and track, put where the agent's id places it among the targets (a list
    // in agent-id order stays in that order) or replacing that agent's target; the rest stay as
    // they are.
    void updateRemoteTarget(const RemoteAircraftDisplay& target, const QList<QPointF>& track);
    void setRemoteTracks(const QMap<QString, QList<QPointF>>& tracks);
    void clearRemoteAircraft();
    // Takes these agents' targets and tracks off the map.
    void removeRemoteTargets(const QStringList& agentIds);
    QList<QPointF> remoteTrack(const QString& agentId) const { return remoteTracks.value(agentId); }
    QList<RemoteAircraftDisplay> remoteAircraftList() const { return remoteAircraft; }
    QMap<QString, QList<QPointF>> remoteTrackMap() const { return remoteTracks; }

    // Nautical miles per pixel at the map centre's latitude.
    double nauticalMilesPerPixel() const;

    // Texts and colours of the overlays, shared by the drawing and its tests.
    static constexpr int maxTrackPoints = 120;
    // "FL350 250kt": altitude in hundreds of feet with at least three digits, ground speed in knots.
    static QString dataBlockLevelLine(double altitudeFt, double groundSpeedKt);
    // "FL50" for an online pilot; empty at 0 ft and below.
    static QString onlineLevelLabel(double altitudeFt);
    // The scale bar's length in pixels and its label for a given scale.
    // The scale bar shows 1, 2 or 5 × 10ⁿ nautical miles (tenths below 1 nm), the longest such
    // length whose bar stays within 150 px, at least 0.1 nm; its length in pixels and its label.
    static double scaleBarMiles(double nmPerPixel);
    static int scaleBarLength(double nmPerPixel);
    static QString scaleBarLabel(double nmPerPixel);
    // The bar's colour and the halo under it, so it reads on every style and on satellite tiles.
    static QColor scaleBarColour(MapStyle style);
    // The VATSIM traffic labels' colour on a style.
    static QColor onlineLabelColour(MapStyle style);
    static QColor scaleBarHalo(MapStyle style);
    static QColor routeSegmentColour(const QString& fromType, const QString& toType);
    static QColor routePointColour(const QString& type);
    static QColor targetColour(const RemoteAircraftDisplay& target);
    // Appends a point unless it repeats the last one, keeping the newest maxTrackPoints.
    static void extendTrack(QList<QPointF>& track, double lat, double lon);

    QPointF geoToScreen(double lat, double lon) const;
    QPointF screenToGeo(const QPointF& pixel) const;
    // The tiles in view within the world's own copy, one tile of margin around; a view across the
    // antimeridian also draws the columns of the other side, beyond this range.
    void getVisibleTileRange(int& minX, int& minY, int& maxX, int& maxY) const;
    // The context handed to the navigation painters (hitTest false) and to the hit tests: the view
    // widened by `margin` degrees on every side (the context menu takes it without margin).
    PaintContext buildPaintContext(bool hitTest, double margin = 0.5) const;
    // The navigation painters, drawn over the tiles when a provider is set.
    NavOverlayManager* overlays() const { return overlayManager.get(); }

    TileDownloader* tiles() const { return tileDownloader; }
    // The card a click fills with what it hit (a child of this widget).
    NavInfoPopup* infoCard() const { return infoPopup; }
    // Closes the card, as a jump to another place or Escape does.
    void closeInfoCard();

    // The name of a user waypoint added at a position: "31.14N121.81E", signs kept ("-33.95N151.18E").
    static QString userWaypointName(double lat, double lon);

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
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool usesChinaOffset() const;
    // A WGS-84 position in the datum the map is drawn in.
    QPointF toMapDatum(double lat, double lon) const;
    QPointF fromMapDatum(const QPointF& latLon) const;
    // The centre in world pixels at the current zoom.
    QPointF centerPixel() const;
    void drawTiles(QPainter& painter);
    // The background, the tiles and the first `still` navigation painters (mapwidget_stilllayers.cpp):
    // drawn once into a kept image when the same view is painted again, and from then on taken
    // from it while only the moving objects change, as they do several times a second.
    void drawStillLayers(QPainter& painter, const PaintContext& ctx, int still);
    void drawStillLayersDirectly(QPainter& painter, const PaintContext& ctx, int still);
    // Something the still layers show changed without the view telling it (data, tiles, layers).
    void stillLayersChanged();
    // Copies the kept image's view part, moved by `shift` device pixels, onto the device.
    void drawKept(QPainter& painter, const QImage& image, int margin, const QPoint& shift, qreal ratio);
    // True, and the shift in device pixels, when a move of the centre by `moved` world pixels is
    // a move by whole device pixels of at most `margin` each way.
    static bool wholePixelShift(const QPointF& moved, qreal ratio, int margin, QPoint* shift);
    // How far the kept image reaches beyond the view on each side, in the widget's pixels: a pan
    // takes it over until it has moved this far, and the tiles drawn (one beyond the view) fill it.
    static constexpr int kPanMargin = 128;
    // The positions of a rectangle of widget pixels, widened by `margin` degrees on every side,
    // as PaintContext::geoBounds holds them.
    QRectF geoBoundsAround(const QRectF& area, double margin) const;
    QColor backgroundColour() const;
    void drawCrosshair(QPainter& painter);
    // Overlays (mapwidget_overlays.cpp), in the order paintEvent calls them.
    void drawRoute(QPainter& painter);
    void drawOnlineAircraft(QPainter& painter);
    void drawRangeRing(QPainter& painter);
    void drawRemoteAircraft(QPainter& painter);
    void drawAircraft(QPainter& painter);
    void drawTrack(QPainter& painter);
    void drawCompass(QPainter& painter);
    void drawScaleBar(QPainter& painter);
    // Keeps the card beside its object after the view moved, or closes it once the object left.
    void followInfoCard();
    bool isNearView(const QPointF& pixel, double margin) const;
    // A box of WGS-84 positions round the view, wide enough that every position whose pixel lies
    // within `margin` of the view is inside it: the traffic is sifted with it before the exact,
    // costlier projection and isNearView decide.
    struct GeoBox
    {
        double minLat, maxLat, minLon, maxLon;
        bool holds(double lat, double lon) const;
    };
    GeoBox nearViewBox(double margin) const;
    void endPointGrab();
    // A click that was no pan: the hit test decides what the card shows and which signal follows.
    void clickAt(const QPoint& pos);

    TileDownloader* tileDownloader = nullptr;
    NavInfoPopup* infoPopup = nullptr;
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
    std::unique_ptr<NavOverlayManager> overlayManager;
    std::unique_ptr<OverlayCaches> overlayCaches; // sprites and laid-out labels of the traffic
    std::unique_ptr<StillLayerCache> stillLayers;
    // The centre's pixel for the view it was worked out for: every projected point needs it, and
    // the street datum's shift of the centre costs as much as the point's own.
    struct CentrePixel
    {
        QPointF centre{qQNaN(), qQNaN()};
        int zoom = -1;
        MapStyle style = Street;
        QPointF pixel;
    };
    mutable CentrePixel centrePixelMemo;
    QString localCallsign;
    double localAltitude = 0.0;
    double localGroundSpeed = 0.0;
    QList<QPointF> localTrack;
    double radarRangeNm = 20.0;
    bool showDataBlocks = true;
    bool showTrackHistory = false;
    bool showSpeedVector = false;
    bool showRangeRing = false;
    QList<RemoteAircraftDisplay> remoteAircraft;
    bool remoteInAgentOrder = true; // the targets sorted by agent id, so one is found by halving
    QMap<QString, QList<QPointF>> remoteTracks;
    QPointer<NavDataProvider> navData;
};
