#pragma once

#include <memory>

#include "navdata/inavdataprovider.h"
#include "navdata/navdatasource.h"
#include "navimport/importrunner.h"
#include "recording/flighttracker.h"
#include "recording/playbacksample.h"
#include "simtypes/aircraftdata.h"
#include "simtypes/simtype.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class AircraftTab;
class AirportDiagramQueue;
class AirwayGraphFeed;
class AirwayPathfinder;
class AlertEngine;
class AlertPanel;
class AlertSound;
class AtcInstructionLog;
class AtcPanel;
class BridgeServer;
class BridgeTab;
class ViewSlewTab;
class FailureManager;
struct FlightPlan;
class FlightPlanService;
class FlightPlanTab;
class FlightRecorder;
struct FlightRecordEntry;
class FuelManager;
class MapTab;
class NetworkTab;
class PfdTab;
class ISimBackend;
class SimBackendManager;
class NavDataProvider;
class NavDataSession;
class PositionAircraft;
class PushbackController;
class PushbackTab;
class QAction;
class SectorManager;
class UpdateManager;
class QLabel;
class QProgressDialog;
class QTabWidget;
class QSplitter;
class RoutePlanner;
class ScenarioManager;
class SettingsTab;
class SimBriefService;
class SimOperationDispatcher;
class SimRoad;
class SlewController;
class StatisticsTab;
class TargetPanel;
class VatsimService;
class WeatherService;
class WeatherTab;

// The one top-level window and the composition root: it creates every service and page,
// hands each the pointers it needs and wires them together.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Fixed page order: the tabs are inserted and the menus switch to pages by these indexes.
    enum PageIndex {
        MapPage = 0,
        AircraftPage,
        FlightPlanPage,
        PushbackPage,
        FailuresPage,
        WeatherPage,
        ViewPage,
        InstrumentsPage,
        StatisticsPage,
        RemoteControlPage,
        NetworkPage,
        SettingsPage,
        PageCount
    };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QTabWidget* tabWidget() const { return m_tabWidget; }
    SimBackendManager* backendManager() const { return m_backendManager; }
    BridgeServer* bridgeServer() const { return m_bridgeServer; }
    SimOperationDispatcher* dispatcher() const { return m_dispatcher; }
    FailureManager* failureManager() const { return m_failureManager; }
    FuelManager* fuelManager() const { return m_fuelManager; }
    PositionAircraft* positionAircraft() const { return m_positionAircraft; }
    PushbackController* pushbackController() const { return m_pushback; }
    SlewController* slewController() const { return m_slew; }
    AtcPanel* atcPanel() const { return m_atcPanel; }
    AlertEngine* alertEngine() const { return m_alertEngine; }
    AlertPanel* alertPanel() const { return m_alertPanel; }
    AlertSound* alertSound() const { return m_alertSound; }
    AtcInstructionLog* instructionLog() const { return m_atcLog; }
    ScenarioManager* scenarioManager() const { return m_scenarioManager; }
    // The tools menu's sector-file entry (runs importSectorFile).
    QAction* importSectorAction() const { return m_importSectorAction; }
    FlightPlanService* flightPlanService() const { return m_flightPlanService; }
    SimBriefService* simBriefService() const { return m_simBriefService; }
    SectorManager* sectorManager() const { return m_sectorManager; }
    FlightRecorder* flightRecorder() const { return m_flightRecorder; }
    FlightTracker* flightTracker() const { return m_flightTracker; }
    QString startupDatabasePath() const { return m_startupDbPath; }
    QString pageTitle(int index) const;
    // The translated page name without its symbol.
    QString pageName(int index) const;

    NavDataProvider* navData() const { return m_navData; }
    AirwayPathfinder* airwayPathfinder() const { return m_pathfinder; }
    RoutePlanner* routePlanner() const { return m_routePlanner; }

    void updateNavCycleLabel();
    void retranslateUi();

    // Handlers of the settings page's navigation-data signals.
    void onFetchModeChanged(DataFetchMode mode);
    void onNavDataSourceChanged(NavDataSource source);
    void onNavDbChanged(const QString& path);
    void onRefreshOnlineRequested();
    void onClearCacheRequested();
    // A new back-end connected: open the database that belongs to its simulator, when switching
    // automatically and that file exists.
    void switchNavDatabaseForSim(SimType type);

public Q_SLOTS:
    // Runs the navigation import the settings page asked for, chosen by its data source.
    void onImportNavData(const QString& folder);
    // Queues an airport whose ground diagram the navigation data lacks (served through MSFS 2024).
    void onAirportDiagramNeeded(const QString& icao);
    // Asks for a sector file and loads it into the sector store (mainwindow_sectors.cpp).
    void importSectorFile();
    // Tells how the sector file's load ended: the status bar, or a warning with the reason.
    void onSectorFileLoaded(const QString& path, bool ok, int stored, const QString& error);

Q_SIGNALS:
    void navDataReady();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    void setupMenuBar();
    void setupStatusBar();
    void setupUpdateSystem();
    // Update notice (mainwindow_update.cpp): the offer, the status-bar link and the install.
    void onUpdateAvailable(const QString& version, const QString& notes, qlonglong size);
    void onUpdateLinkActivated();
    void installUpdate();
    // A check the user asked for (menu or settings page); it always ends in an answer shown.
    void checkForUpdatesAsked();
    void connectSignals();
    void addPage(int index, QWidget* page);
    // Navigation data (mainwindow_navdata.cpp): the session loads and switches; the status bar,
    // the settings page and the pages that follow the facade are told.
    void loadNavDataAsync();
    void connectNavDataSignals();
    void onOnlineStatusChanged(INavDataProvider::Status status);
    void handNavDataToOnlinePages();
    NavDataSource currentNavDataSource() const;
    void refreshSimStatusLabel();

    // Simulator link (mainwindow_simwiring.cpp).
    void onBackendChanged(ISimBackend* backend);
    // Hands one aircraft update to each of its readers below, in their fixed order.
    void onAircraftData(const AircraftData& data);
    void onAircraftPosition(const AircraftData& data);
    void onAircraftMapAndTraffic(const AircraftData& data);
    void onConnectionFailed(const QString& message);
    void onTestConnection();
    void onSimConnectionChanged();
    void onXPlanePathChanged(const QString& path);
    void showSimConnected(SimType type);
    void showSimDisconnected();

    // Map page (mainwindow_map.cpp).
    QWidget* createMapPage();
    void connectMapAgentSignals();
    void onRadarRangeChanged(double nm);
    // Flight plan on the map page (mainwindow_flightplan.cpp): the route and its profile follow
    // the plan; the map's route editing becomes plan edits.
    void connectFlightPlanSignals();
    void onFlightPlanChanged(const FlightPlan& plan);
    void onAddToFlightPlan(const QString& ident, double lat, double lon, const QString& kind);
    void onRoutePointMoved(int index, double lat, double lon);
    // Flight display and network page (mainwindow_instruments.cpp).
    void onAircraftFlightDisplay(const AircraftData& data);

    // Flight tracking and playback (mainwindow_tracking.cpp): the map track, the tools-menu
    // entries and the playback tick.
    void connectTrackingSignals();
    void toggleFlightTracking();
    // The tracking entry names what it will do: Start while idle, Stop while tracking.
    void showTrackingState();
    void openPlaybackDialog();
    void onPlaybackTick(const QList<FlightRecordEntry>& entries, qint64 time);
    void feedStatisticsPlayback(qint64 time, const AircraftData& data);

    // mainwindow_network.cpp
    void connectNetworkSignals();
    void onOnlineTraffic();

    // Aircraft page (mainwindow_aircraft.cpp).
    QWidget* createAircraftPage();
    void onAircraftPage(const AircraftData& data);
    void onLocateAircraft();

    // Pushback and failures pages (mainwindow_servicepages.cpp).
    QWidget* createPushbackPage();
    QWidget* createFailuresPage();
    // Weather page (mainwindow_weather.cpp).
    QWidget* createWeatherPage();
    void handBackendToWeatherPage(ISimBackend* backend);
    // Statistics page (mainwindow_statistics.cpp).
    QWidget* createStatisticsPage();
    void handBackendToStatisticsPage(ISimBackend* backend);

    // Agents (mainwindow_agents.cpp): the remote-control page, the target panel and lost agents.
    void connectAgentSignals();
    void onAgentGoneFromTarget(const QString& agentId);
    // ATC instructions: each goes along its agent's road from the dispatcher, and is logged.
    void onAtcHeading(const QString& agentId, double heading);
    void onAtcAltitude(const QString& agentId, double altitude, const QString& mode);
    void onAtcSpeed(const QString& agentId, double speed);
    void onAtcDirect(const QString& agentId, const QString& waypoint);
    void onAtcSquawk(const QString& agentId, int code);
    std::shared_ptr<SimRoad> instructionRoad(const QString& agentId) const;
    void logInstruction(const QString& agentId, const QString& type, const QString& value);
    void refreshAtcAgents();

    // Menus (mainwindow_menus.cpp).
    void retranslateMenus();
    void toggleFullScreen();
    void importSceneryDatabase();
    void saveScenario();
    void loadScenario();
    void showAbout();

    // Aircraft services (mainwindow_services.cpp): each new back-end, or none after a loss.
    void handBackendToServices(ISimBackend* backend);

    // Flight-plan page (mainwindow_flightplan.cpp).
    QWidget* createFlightPlanPage();
    void handBackendToFlightPlanPage(ISimBackend* backend);
    void handNavDataToFlightPlanPage();
    void importFlightPlan();

    // Navigation imports (mainwindow_import.cpp).
    QString importTargetPath() const;
    QProgressDialog* createImportDialog(const QString& label);
    void reloadImportedDatabase(const QString& dbPath);
    bool finishImport(const QString& stage, bool success, const QString& dbPath);
    ImportRunner::Result runInDialog(ImportRunner& runner, QProgressDialog* dialog);
    bool runImport(ImportRunner& runner, const QString& label, ImportRunner::Result* result);
    void showAirportsNavaidsSummary(const ImportRunner::Result& result, const QString& dbPath);
    void importXPlaneChain(const QString& folder);
    void importP3DScenery(const QString& folder);
    void importMsfs2020Scenery(const QString& folder);
    void importNavigraphFolder(const QString& folder);
    void importMsfs2024();

    QString m_startupDbPath;
    // The pages, each set when it is built. A page that is not there is null, and only the steps
    // that need it are skipped.
    QPointer<MapTab> m_mapTab;
    QPointer<AircraftTab> m_aircraftTab;
    QPointer<FlightPlanTab> m_flightPlanTab;
    QPointer<PushbackTab> m_pushbackTab;
    QPointer<WeatherTab> m_weatherTab;
    QPointer<ViewSlewTab> m_viewSlewTab;
    QPointer<PfdTab> m_pfdTab;
    QPointer<StatisticsTab> m_statisticsTab;
    QPointer<BridgeTab> m_bridgeTab;
    QPointer<NetworkTab> m_networkTab;
    QPointer<SettingsTab> m_settingsTab;
    AirportDiagramQueue* m_diagramQueue = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QLabel* m_simStatusLabel = nullptr;
    QLabel* m_fpsLabel = nullptr;
    QLabel* m_positionLabel = nullptr;
    QLabel* m_navCycleLabel = nullptr;
    QLabel* m_updateLink = nullptr;
    QString m_offeredVersion;
    bool m_userCheckPending = false;
    UpdateManager* m_updateManager = nullptr;
    SimBackendManager* m_backendManager = nullptr;
    FlightPlanService* m_flightPlanService = nullptr;
    FailureManager* m_failureManager = nullptr;
    VatsimService* m_vatsimService = nullptr;
    FuelManager* m_fuelManager = nullptr;
    PositionAircraft* m_positionAircraft = nullptr;
    PushbackController* m_pushback = nullptr;
    SlewController* m_slew = nullptr;
    SimBriefService* m_simBriefService = nullptr;
    BridgeServer* m_bridgeServer = nullptr;
    AlertEngine* m_alertEngine = nullptr;
    AlertSound* m_alertSound = nullptr;
    AlertPanel* m_alertPanel = nullptr;
    SectorManager* m_sectorManager = nullptr;
    FlightRecorder* m_flightRecorder = nullptr;
    FlightTracker* m_flightTracker = nullptr;
    PlaybackTimeBase m_playbackTime;
    SimOperationDispatcher* m_dispatcher = nullptr;
    TargetPanel* m_targetPanel = nullptr;
    AtcPanel* m_atcPanel = nullptr;
    AtcInstructionLog* m_atcLog = nullptr;
    ScenarioManager* m_scenarioManager = nullptr;
    QAction* m_importSectorAction = nullptr;
    QAction* m_trackingAction = nullptr;
    NavDataProvider* m_navData = nullptr;
    NavDataSession* m_navSession = nullptr;
    AirwayPathfinder* m_pathfinder = nullptr;
    AirwayGraphFeed* m_airwayFeed = nullptr;
    RoutePlanner* m_routePlanner = nullptr;
    WeatherService* m_weatherService = nullptr;
};
