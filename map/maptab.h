#pragma once

#include "map/elevationprofilewidget.h"
#include "map/maproutepoint.h"
#include "map/onlineaircraft.h"
#include "navdata/navdataprovider.h"
#include "simtypes/remoteaircraft.h"
#include "simtypes/trafficregistry.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class MapWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class RadarOverlay;

// The map page: a bar of controls over the map and the route's elevation profile. It keeps the
// map style and the layer choices in the settings file (written only when the user changes them;
// a start restores without writing), centre and zoom when asked to, and passes on what the main
// window feeds it: own aircraft, agents' aircraft, route, track, online traffic and navigation
// data. The radar options are not kept: every start shows them as built. GUI thread only.
class MapTab : public QWidget
{
    Q_OBJECT
public:
    explicit MapTab(QWidget* parent = nullptr);
    ~MapTab() override;

    // The facade is not owned and may be null. Online, each of its data changes refreshes a
    // search in progress once, however often the same provider is handed over.
    void setNavData(NavDataProvider* provider);

    void setAircraftPosition(double lat, double lon, double heading);
    void setLocalAircraftData(const QString& callsign, double lat, double lon, double heading, double altitude,
                              double groundSpeed, double verticalSpeed);
    void setRoutePoints(const QList<MapRoutePoint>& points);
    void setOnlineAircraft(const QList<OnlineAircraft>& aircraft);
    void setTrackPoints(const QList<QPointF>& points);

    // The agents' aircraft: the registry's records are the map's targets, each with the track of
    // its positions since it appeared (or since the remote layer was last turned on); an agent
    // whose record leaves takes its target and track with it. Not owned; null shows none.
    void setTrafficRegistry(const TrafficRegistry* traffic);
    QMap<QString, QList<QPointF>> remoteTrackMap() const;

    // Route points (x = latitude, y = longitude) to the profile strip, flown at the cruise altitude
    // (feet) and within each point's published constraint (`limits`, by index); fewer than two
    // points, or a point that is not finite, leave the profile as it was.
    void setElevationProfileData(const QList<QPointF>& points,
                                 double cruiseFt = ElevationProfileWidget::defaultCruiseFt,
                                 const QList<ElevationProfileWidget::AltitudeLimit>& limits = {});
    // Empties the profile strip, which then shows its placeholder again: for a plan left without
    // waypoints, whose old profile would describe a route that no longer exists.
    void clearElevationProfile();

    // Centres on the last finite own-aircraft position at zoom 12; nothing before one arrived.
    void centerOnAircraft();
    // Writes the map's centre and zoom to the settings file.
    void saveMapState();

    MapWidget* mapWidget() const { return m_map; }
    RadarOverlay* radarOverlay() const { return m_radar; }
    ElevationProfileWidget* profileWidget() const { return m_profile; }
    // How many searches the provider's data changes have refreshed.
    int searchRefreshCount() const { return m_searchRefreshes; }

public Q_SLOTS:
    void onSearch();

Q_SIGNALS:
    void addToFlightPlanRequested(const QString& ident, double lat, double lon, const QString& type);
    void routePointMoved(int index, double lat, double lon);

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildBar();
    void connectControls();
    void restoreState();
    void connectSettingsWriters();
    void onRemoteToggled(bool on);
    // The targets and tracks of these agents, from their records.
    void showTraffic(const QStringList& agentIds);
    void refreshSearch();
    // Map search (maptab_search.cpp). Only a search the user started may ask the online service.
    void runSearch(bool userStarted);
    void hideResults();
    void onResultClicked(QListWidgetItem* item);
    void onResultDoubleClicked(QListWidgetItem* item);
    void onAirportClicked(const QString& icao);
    void fillStyleList(bool afterLanguageChange);
    void retranslateUi();
    void applyTexts();

    MapWidget* m_map = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QListWidget* m_searchResults = nullptr;
    QComboBox* m_styleBox = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_locateButton = nullptr;
    QCheckBox* m_airportsBox = nullptr;
    QCheckBox* m_runwaysBox = nullptr;
    QCheckBox* m_airspacesBox = nullptr;
    QCheckBox* m_routeBox = nullptr;
    QCheckBox* m_aircraftBox = nullptr;
    QCheckBox* m_onlineBox = nullptr;
    QCheckBox* m_remoteBox = nullptr;
    QComboBox* m_radarRangeBox = nullptr;
    QCheckBox* m_dataBlockBox = nullptr;
    QCheckBox* m_trackBox = nullptr;
    QCheckBox* m_vectorBox = nullptr;
    QCheckBox* m_rangeRingBox = nullptr;
    QPointer<NavDataProvider> m_navData;
    ElevationProfileWidget* m_profile = nullptr;
    bool m_hasPosition = false;
    double m_lastLat = 0.0;
    double m_lastLon = 0.0;
    RadarOverlay* m_radar = nullptr;
    QPointer<const TrafficRegistry> m_traffic;
    QList<QCheckBox*> m_layerBoxes; // in bar order, for the restore and the settings writers
    int m_searchRefreshes = 0;
};
