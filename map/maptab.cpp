/*
 * Builds the map page: a search row, a row of layer switches, the result list, the map and the
 * profile strip below it. Most controls act directly on the map widget, and the setters pass
 * aircraft, route and navigation data on to it. Style and layer choices are written to the
 * settings as they change, whereas centre and zoom are written only by saveMapState. Remote
 * traffic comes from a registry whose signals name the aircraft concerned, and the tab looks up
 * each record and hands it to the map with an extended track.
 */
#include "map/maptab.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "map/elevationprofilewidget.h"
#include "map/mapwidget.h"
#include "map/radaroverlay.h"
#include "map/remoteaircraftdisplay.h"
#include "simtypes/trafficregistry.h"
#include "navdata/navdataprovider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The ten layer boxes in bar order. Four keep fixed English texts; the map layer is the key
// without its "layer_" prefix.
struct LayerBox
{
    // The source text for tr() where `translated` is set, otherwise the caption itself.
    const char* text;
    bool translated;
    const char* layer;
    // Applies when the settings hold no readable value for the layer.
    bool shownByDefault;
};

// The order is relied on elsewhere: buildBar picks single boxes by position (0, 1, 2, 7, 8, 9),
// and the other loops pair box i with entry i. A new layer in the middle means changing those
// numbers.
const LayerBox layerBoxes[] = {
    {QT_TRANSLATE_NOOP("MapTab", "机场"), true, "airports", true},
    {QT_TRANSLATE_NOOP("MapTab", "跑道"), true, "runways", true},
    {QT_TRANSLATE_NOOP("MapTab", "空域"), true, "airspaces", false},
    {"Navaid", false, "navaids", false},
    {"WPT", false, "waypoints", false},
    {"Airway High", false, "airways_high", false},
    {"Airway Low", false, "airways_low", false},
    {QT_TRANSLATE_NOOP("MapTab", "飞行计划"), true, "route", true},
    {QT_TRANSLATE_NOOP("MapTab", "飞机"), true, "aircraft", true},
    {QT_TRANSLATE_NOOP("MapTab", "在线"), true, "online", true},
};

// Radar ranges of the range list, by position, in nautical miles.
const double radarRanges[] = {5, 10, 20, 40, 80, 160};
constexpr int radarRangeCount = int(sizeof(radarRanges) / sizeof(radarRanges[0]));
// A position in the list, not a distance: 2 selects 20 nm.
constexpr int initialRadarRange = 2;

// Serves both as the settings key and as the check box's object name.
QString layerKey(const LayerBox& box)
{
    return keys::LayerPrefix + QLatin1String(box.layer);
}

// A stored flag that is not a boolean reads as the default; the file may have been edited by hand.
bool readFlag(const QSettings& settings, const QString& key, bool fallback)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Settings read back from a text file arrive as strings, so "true" and "1" are accepted in any
    // case and with spaces around them. A missing key yields an empty text and so the default, as
    // does "yes".
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

int readInt(const QSettings& settings, const QString& key, int fallback)
{
    bool ok = false;
    // The default covers a missing key, and `ok` covers text that is there but is no number.
    const int value = settings.value(key, fallback).toInt(&ok);
    return ok ? value : fallback;
}

double readCoordinate(const QSettings& settings, const QString& key, double fallback)
{
    bool ok = false;
    const double value = settings.value(key, fallback).toDouble(&ok);
    // The text "nan" or "inf" converts successfully, so the finite test is needed besides `ok`.
    return ok && std::isfinite(value) ? value : fallback;
}

bool finite(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon);
}

} // namespace

MapTab::MapTab(QWidget* parent)
    : QWidget(parent)
{
    // The layout has to be in place before buildBar, which adds its rows to it through layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    buildBar();

    m_searchResults = new QListWidget(this);
    m_searchResults->setObjectName(QStringLiteral("searchResults"));
    // The list starts hidden and with no height, so it takes no room above the map.
    m_searchResults->setMaximumHeight(0);
    m_searchResults->hide();
    layout->addWidget(m_searchResults);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    // Created without a parent; the splitter takes ownership of both widgets when they are added.
    m_map = new MapWidget;
    m_profile = new ElevationProfileWidget;
    m_profile->setFixedHeight(80);
    m_profile->setStyleSheet(QStringLiteral("background-color: #1a1a2e;"));
    m_profile->setObjectName(QStringLiteral("elevationProfile"));
    splitter->addWidget(m_map);
    splitter->addWidget(m_profile);
    splitter->setStretchFactor(0, 5);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    m_radar = new RadarOverlay(this);
    m_radar->setVisible(false);

    // The order of these three calls matters. The controls are connected first so that restoring
    // the state reaches the map, and the writers come last so that restoring does not write the
    // values straight back.
    connectControls();
    restoreState();
    connectSettingsWriters();
}

MapTab::~MapTab() = default;

void MapTab::buildBar()
{
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    static_cast<QVBoxLayout*>(layout())->addLayout(bar);

    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setMinimumWidth(180);
    m_searchEdit->setMaximumWidth(300);
    bar->addWidget(m_searchEdit);
    m_searchButton = new QPushButton(this);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setMinimumWidth(60);
    bar->addWidget(m_searchButton);
    bar->addStretch();

    m_styleBox = new QComboBox(this);
    m_styleBox->setObjectName(QStringLiteral("styleBox"));
    m_styleBox->setMinimumWidth(100);
    fillStyleList(false);
    bar->addWidget(m_styleBox);

    // The layer switches get a row of their own: beside the search they would be cut at 1280 px.
    auto* layers = new QHBoxLayout;
    layers->setSpacing(6);
    static_cast<QVBoxLayout*>(layout())->addLayout(layers);

    for (const LayerBox& layer : layerBoxes) {
        // Translated boxes start without a caption and get it from applyTexts, which also serves a
        // language change.
        auto* box = new QCheckBox(layer.translated ? QString() : QString::fromLatin1(layer.text), this);
        box->setObjectName(layerKey(layer));
        // Only a starting value; restoreState replaces it with the stored or default flag.
        box->setChecked(true);
        layers->addWidget(box);
        m_layerBoxes.append(box);
    }
    m_airportsBox = m_layerBoxes.at(0);
    m_runwaysBox = m_layerBoxes.at(1);
    m_airspacesBox = m_layerBoxes.at(2);
    m_routeBox = m_layerBoxes.at(7);
    m_aircraftBox = m_layerBoxes.at(8);
    m_onlineBox = m_layerBoxes.at(9);

    m_remoteBox = new QCheckBox(this);
    m_remoteBox->setObjectName(QStringLiteral("remoteBox"));
    m_remoteBox->setToolTip(tr("显示 Tolmar Bridge 远程飞机"));
    layers->addWidget(m_remoteBox);

    // Each entry points at the member to fill, so one loop can create the four boxes and store
    // them.
    struct Option
    {
        QCheckBox** box;
        const char* name;
        bool checked;
        QString tip;
    };
    const Option options[] = {{&m_dataBlockBox, "dataBlockBox", true, tr("显示数据标牌")},
                              {&m_trackBox, "trackBox", false, tr("显示航迹线")},
                              {&m_vectorBox, "vectorBox", false, tr("显示速度向量")},
                              {&m_rangeRingBox, "rangeRingBox", false, tr("显示量程环")}};
    for (const Option& option : options) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(option.name));
        box->setChecked(option.checked);
        box->setToolTip(option.tip);
        // These options concern remote aircraft only, so they stay hidden until onRemoteToggled
        // shows them.
        box->hide();
        // Beside the search, where the row has room: after the layer switches they would cut
        // their neighbours' names at 1280 px while Remote is on.
        bar->insertWidget(bar->indexOf(m_styleBox), box);
        *option.box = box;
    }

    m_radarRangeBox = new QComboBox(this);
    m_radarRangeBox->setObjectName(QStringLiteral("radarRangeBox"));
    // The items follow the array, so an item's index can be used directly to look up its range.
    for (double nm : radarRanges)
        m_radarRangeBox->addItem(QStringLiteral("%1 nm").arg(nm));
    // This selection happens before connectControls, so it does not reach the map.
    m_radarRangeBox->setCurrentIndex(initialRadarRange);
    m_radarRangeBox->setFixedWidth(70);
    m_radarRangeBox->hide();
    // Inserting just before the style list each time keeps the options in array order, with the
    // range list after them.
    bar->insertWidget(bar->indexOf(m_styleBox), m_radarRangeBox);

    m_locateButton = new QPushButton(this);
    m_locateButton->setObjectName(QStringLiteral("locateButton"));
    m_locateButton->setMinimumWidth(60);
    bar->addWidget(m_locateButton);
    layers->addStretch();

    // Has to come last, as it sets texts on controls created throughout this method.
    applyTexts();
}

// Construction items carry "🗺 " for the street style; after a language change it is "🏙 ".
void MapTab::fillStyleList(bool afterLanguageChange)
{
    // The positions are the stored style numbers and are cast to MapStyle, so items must not be
    // reordered.
    m_styleBox->addItem(QStringLiteral("🌙 ") + tr("暗色"));
    m_styleBox->addItem(QStringLiteral("☀ ") + tr("亮色"));
    m_styleBox->addItem((afterLanguageChange ? QStringLiteral("🏙 ") : QStringLiteral("🗺 ")) + tr("街景"));
    m_styleBox->addItem(QStringLiteral("🛰 ") + tr("卫星"));
}

void MapTab::connectControls()
{
    connect(m_searchButton, &QPushButton::clicked, this, &MapTab::onSearch);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &MapTab::onSearch);
    // With the map as context object, the connection ends when the map is destroyed, so the lambda
    // cannot run on a deleted map.
    connect(m_styleBox, &QComboBox::currentIndexChanged, m_map,
            [this](int index) { m_map->setMapStyle(MapWidget::MapStyle(index)); });
    for (int i = 0; i < m_layerBoxes.size(); ++i) {
        const QString layer = QString::fromLatin1(layerBoxes[i].layer);
        connect(m_layerBoxes.at(i), &QCheckBox::toggled, m_map, [this, layer](bool on) { m_map->setLayerVisible(layer, on); });
    }
    connect(m_remoteBox, &QCheckBox::toggled, this, &MapTab::onRemoteToggled);
    connect(m_dataBlockBox, &QCheckBox::toggled, m_map, &MapWidget::setShowDataBlocks);
    connect(m_trackBox, &QCheckBox::toggled, m_map, &MapWidget::setShowTrackHistory);
    connect(m_vectorBox, &QCheckBox::toggled, m_map, &MapWidget::setShowSpeedVector);
    connect(m_rangeRingBox, &QCheckBox::toggled, m_map, &MapWidget::setShowRangeRing);
    connect(m_radarRangeBox, &QComboBox::currentIndexChanged, m_map, [this](int index) {
        // A combo box reports index -1 when nothing is selected, which must not index the array.
        if (index >= 0 && index < radarRangeCount)
            m_map->setRadarRangeNm(radarRanges[index]);
    });
    connect(m_searchResults, &QListWidget::itemClicked, this, &MapTab::onResultClicked);
    connect(m_searchResults, &QListWidget::itemDoubleClicked, this, &MapTab::onResultDoubleClicked);
    connect(m_map, &MapWidget::airportClicked, this, &MapTab::onAirportClicked);
    connect(m_map, &MapWidget::addToFlightPlan, this, &MapTab::addToFlightPlanRequested);
    connect(m_map, &MapWidget::routePointMoved, this, &MapTab::routePointMoved);
    connect(m_locateButton, &QPushButton::clicked, this, &MapTab::centerOnAircraft);
}

// Drives the map from the settings file; the writers are not connected yet, so nothing is written.
void MapTab::restoreState()
{
    const QSettings settings = appSettings();
    const int style = readInt(settings, keys::MapStyle, keys::MapStyleDefault);
    m_styleBox->setCurrentIndex(style);
    // Set directly as well, because selecting the index that is already current emits no signal: a
    // stored style of 0 would otherwise not reach the map. The layers below have the same problem,
    // as a box that is already checked does not report being checked again.
    m_map->setMapStyle(MapWidget::MapStyle(style));
    for (int i = 0; i < m_layerBoxes.size(); ++i) {
        const bool on = readFlag(settings, layerKey(layerBoxes[i]), layerBoxes[i].shownByDefault);
        m_layerBoxes.at(i)->setChecked(on);
        m_map->setLayerVisible(QString::fromLatin1(layerBoxes[i].layer), on);
    }
    // Points on the map carry the latitude in x and the longitude in y.
    m_map->setCenter(QPointF(readCoordinate(settings, keys::MapCenterLat, keys::MapCenterLatDefault),
                             readCoordinate(settings, keys::MapCenterLon, keys::MapCenterLonDefault)));
    m_map->setZoom(readInt(settings, keys::MapZoom, keys::MapZoomDefault));
}

void MapTab::connectSettingsWriters()
{
    connect(m_styleBox, &QComboBox::currentIndexChanged, this,
            [](int index) { appSettings().setValue(keys::MapStyle, index); });
    for (int i = 0; i < m_layerBoxes.size(); ++i) {
        // The key is captured by value, since the lambda runs long after this loop has ended.
        const QString key = layerKey(layerBoxes[i]);
        connect(m_layerBoxes.at(i), &QCheckBox::toggled, this, [key](bool on) { appSettings().setValue(key, on); });
    }
}

void MapTab::onRemoteToggled(bool on)
{
    m_radar->setVisible(on);
    m_map->setLayerVisible(QStringLiteral("remote"), on);
    // The casts give the list one element type, which the loop needs in order to deduce it.
    for (QWidget* option : {static_cast<QWidget*>(m_dataBlockBox), static_cast<QWidget*>(m_trackBox),
                            static_cast<QWidget*>(m_vectorBox), static_cast<QWidget*>(m_rangeRingBox),
                            static_cast<QWidget*>(m_radarRangeBox)})
        option->setVisible(on);
    // Switching off drops the targets and their tracks. Switching on passes every known agent
    // through showTraffic, so an aircraft appears without having to wait for its next update.
    if (!on) {
        m_map->setRemoteAircraft({});
        m_map->setRemoteTracks({});
    } else if (m_traffic) {
        showTraffic(m_traffic->agentIds());
    }
}

void MapTab::setNavData(NavDataProvider* provider)
{
    // Dropping the old connections first means that setting the same provider twice does not make
    // refreshSearch run twice per change. A null provider is accepted and passed on to the map.
    if (m_navData)
        disconnect(m_navData, nullptr, this, nullptr);
    m_navData = provider;
    m_map->setNavData(provider);
    if (provider && !provider->isOffline())
        connect(provider, &NavDataProvider::dataChanged, this, &MapTab::refreshSearch);
}

void MapTab::setAircraftPosition(double lat, double lon, double heading)
{
    // Locating needs a real position; the map itself skips drawing one that is not finite.
    if (finite(lat, lon)) {
        // The last finite position is kept when a later one is not finite, so centring still has a
        // place to go.
        m_hasPosition = true;
        m_lastLat = lat;
        m_lastLon = lon;
    }
    m_map->setAircraftPosition(lat, lon, heading);
}

void MapTab::setLocalAircraftData(const QString& callsign, double lat, double lon, double heading, double altitude,
                                  double groundSpeed, double verticalSpeed)
{
    m_map->setLocalAircraftData(callsign, lat, lon, heading, altitude, groundSpeed, verticalSpeed);
}

void MapTab::setRoutePoints(const QList<MapRoutePoint>& points)
{
    m_map->setRoutePoints(points);
}

void MapTab::setOnlineAircraft(const QList<OnlineAircraft>& aircraft)
{
    m_map->setOnlineAircraft(aircraft);
}

void MapTab::setTrackPoints(const QList<QPointF>& points)
{
    m_map->setTrackPoints(points);
}

namespace {

RemoteAircraftDisplay targetOf(const RemoteAircraft& record)
{
    RemoteAircraftDisplay target;
    target.agentId = record.agentId;
    target.callsign = record.callsign;
    target.lat = record.lat;
    target.lon = record.lon;
    target.altitude = record.alt;
    target.heading = record.hdg;
    target.groundSpeed = record.gs;
    target.verticalSpeed = record.vs;
    return target;
}

} // namespace

void MapTab::setTrafficRegistry(const TrafficRegistry* traffic)
{
    if (m_traffic)
        disconnect(m_traffic, nullptr, this, nullptr);
    // The member is set before showTraffic runs below, because that method looks the records up
    // through it.
    m_traffic = traffic;
    m_radar->setTrafficRegistry(traffic);
    // Targets and tracks of the previous registry go before the new one's are shown; with a null
    // registry the map is left without any.
    m_map->setRemoteAircraft({});
    m_map->setRemoteTracks({});
    if (!traffic)
        return;
    connect(traffic, &TrafficRegistry::added, this, &MapTab::showTraffic);
    connect(traffic, &TrafficRegistry::updated, this, &MapTab::showTraffic);
    connect(traffic, &TrafficRegistry::removed, this,
            [this](const QStringList& agentIds) { m_map->removeRemoteTargets(agentIds); });
    // Aircraft added before the connection was made have already sent their signal, so they are
    // fetched here.
    showTraffic(traffic->agentIds());
}

void MapTab::showTraffic(const QStringList& agentIds)
{
    for (const QString& agentId : agentIds) {
        const RemoteAircraft* record = m_traffic ? m_traffic->find(agentId) : nullptr;
        // An id without a record is passed over, whether the registry no longer knows it or none
        // is set.
        if (!record)
            continue;
        // The track is worked on as a local copy and goes back to the map together with the
        // target, so both change in one call.
        QList<QPointF> track = m_map->remoteTrack(agentId);
        MapWidget::extendTrack(track, record->lat, record->lon);
        m_map->updateRemoteTarget(targetOf(*record), track);
    }
}

QMap<QString, QList<QPointF>> MapTab::remoteTrackMap() const
{
    return m_map->remoteTrackMap();
}

void MapTab::setElevationProfileData(const QList<QPointF>& points, double cruiseFt,
                                     const QList<ElevationProfileWidget::AltitudeLimit>& limits)
{
    QList<double> distances;
    QList<double> altitudes;
    // When the points give no profile, the strip keeps showing the previous one;
    // clearElevationProfile is the way to empty it.
    if (m_profile && ElevationProfileWidget::computeProfile(points, &distances, &altitudes, cruiseFt, limits))
        m_profile->setProfile(distances, altitudes);
}

void MapTab::clearElevationProfile()
{
    if (m_profile)
        m_profile->setProfile({}, {});
}

void MapTab::centerOnAircraft()
{
    // Does nothing until a first finite position has arrived.
    if (!m_hasPosition)
        return;
    m_map->setCenter(QPointF(m_lastLat, m_lastLon));
    m_map->setZoom(12);
}

// Must be called while the map still exists, as it reads the centre and zoom from it.
void MapTab::saveMapState()
{
    if (!m_map)
        return;
    QSettings settings = appSettings();
    const QPointF centre = m_map->centerLatLon();
    settings.setValue(keys::MapCenterLat, centre.x());
    settings.setValue(keys::MapCenterLon, centre.y());
    settings.setValue(keys::MapZoom, m_map->zoomLevel());
}

void MapTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// The style list is rebuilt with its signals blocked: the map keeps its style and nothing is written.
void MapTab::retranslateUi()
{
    // The locate button is the last control buildBar creates, so its presence means that
    // applyTexts finds all the others too.
    if (!m_locateButton)
        return;
    applyTexts();
    const QSignalBlocker blocker(m_styleBox);
    // Read before clear(), which resets the index to -1.
    const int current = m_styleBox->currentIndex();
    m_styleBox->clear();
    fillStyleList(true);
    if (current >= 0 && current < m_styleBox->count())
        m_styleBox->setCurrentIndex(current);
}

void MapTab::applyTexts()
{
    m_searchButton->setText(tr("搜索"));
    m_locateButton->setText(QStringLiteral("📍") + tr("定位"));
    for (int i = 0; i < m_layerBoxes.size(); ++i) {
        // Boxes with fixed captions are skipped and keep the text they were created with.
        if (layerBoxes[i].translated)
            m_layerBoxes.at(i)->setText(tr(layerBoxes[i].text));
    }
    m_remoteBox->setText(QStringLiteral("🔗") + tr("远程"));
    m_dataBlockBox->setText(tr("标牌"));
    m_trackBox->setText(tr("航迹"));
    m_vectorBox->setText(tr("向量"));
    m_rangeRingBox->setText(tr("量程环"));
    m_radarRangeBox->setToolTip(tr("雷达量程"));
    m_searchEdit->setPlaceholderText(tr("搜索 机场/航路点/导航设备..."));
}
