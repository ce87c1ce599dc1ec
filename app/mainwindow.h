#pragma once

#include "navdata/inavdataprovider.h"
#include "navdata/navdatasource.h"
#include "navimport/importrunner.h"
#include "simtypes/aircraftdata.h"
#include "simtypes/simtype.h"

#include <QMainWindow>
#include <QPointer>
#include <QPointer>
#include <QString>
#include <QStringList>

class AirportDiagramQueue;
class BridgeServer;
class BridgeTab;
class FailureManager;
class FlightRecorder;
class FuelManager;
class ISimBackend;
class SimBackendManager;
class NavDataProvider;
class PositionAircraft;
class PushbackController;
class QLabel;
class QProgressDialog;
class DatabaseBuilder;
class QTabWidget;
class QSplitter;
class SettingsTab;
class SimOperationDispatcher;
class SlewController;
class TargetPanel;
template <typename T>
class QFutureWatcher;

// The one top-level window and the composition root: it creates every service and page,
// hands each the pointers it needs and wires them together.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Fixed page order: the handlers and menus find pages by these indexes.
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
    FlightRecorder* flightRecorder() const { return m_flightRecorder; }
    QString startupDatabasePath() const { return m_startupDbPath; }
    QString pageTitle(int index) const;

    NavDataProvider* navData() const { return m_navData; }

    void updateNavCycleLabel();
    void updateRemoteAircraftDisplay();
    void retranslateUi();

    // Hands the airway segments of the current navigation data to the route finder.
    void rebuildAirwayGraph();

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
    void connectSignals();
    void loadNavDataAsync();
    void addPage(int index, QWidget* page);
    void onStartupNavDataLoaded();
    // Navigation data (mainwindow_navdata.cpp): a database file becomes the current data, then
    // the airway graph and the cycle label follow.
    void loadNavDatabase(const QString& path);
    void loadNavDatabaseIfPresent(const QString& path);
    void showLoadedNavData();
    void startOnlineNavData();
    void connectOnlineStatus();
    void onOnlineStatusChanged(INavDataProvider::Status status);
    void refreshSimStatusLabel();

    // Simulator link (mainwindow_simwiring.cpp).
    void onBackendChanged(ISimBackend* backend);
    void onAircraftPosition(const AircraftData& data);
    void onAircraftMapAndTraffic(const AircraftData& data);
    void onConnectionFailed(const QString& message);
    void onTestConnection();
    void onSimConnectionChanged();
    void onXPlanePathChanged(const QString& path);
    void showSimConnected(SimType type);
    void showSimDisconnected();

    // Agents (mainwindow_agents.cpp): the remote-control page, the target panel and lost agents.
    void connectAgentSignals();
    void onAgentGoneFromTarget(const QString& agentId);

    // Aircraft services (mainwindow_services.cpp): each new back-end, or none after a loss.
    void handBackendToServices(ISimBackend* backend);

    // Navigation imports (mainwindow_import.cpp).
    QString importTargetPath() const;
    QProgressDialog* createImportDialog(const QString& label);
    void reloadImportedDatabase(const QString& dbPath);
    bool finishImport(const QString& stage, bool success, const QString& dbPath);
    void connectImportProgress(DatabaseBuilder* builder, QProgressDialog* dialog);
    bool runImport(ImportRunner& runner, const QString& label, ImportRunner::Result* result);
    void showAirportsNavaidsSummary(const ImportRunner::Result& result, const QString& dbPath);
    void importXPlaneChain(const QString& folder);
    void importP3DScenery(const QString& folder);
    void importMsfs2020Scenery(const QString& folder);
    void importNavigraphFolder(const QString& folder);
    void importMsfs2024();

    // MSFS 2024 import and airport diagrams through the lent SimConnect connection
    // (mainwindow_msfs2024.cpp); the diagram queue does the serving.
    void startMsfs2024Overlay(QProgressDialog* dialog, const QString& dbPath, const QString& folder);
    void processNextTaxiRequest();
    void serveTaxiRequest(const QString& icao, double lat, double lon, const QString& dbPath,
                          const QPointer<ISimBackend>& scheduled);

    QString m_startupDbPath;
    SettingsTab* m_settingsTab = nullptr;
    AirportDiagramQueue* m_diagramQueue = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QLabel* m_simStatusLabel = nullptr;
    QLabel* m_fpsLabel = nullptr;
    QLabel* m_positionLabel = nullptr;
    QLabel* m_navCycleLabel = nullptr;
    QLabel* m_updateLink = nullptr;
    QString m_offeredVersion;
    SimBackendManager* m_backendManager = nullptr;
    FailureManager* m_failureManager = nullptr;
    FuelManager* m_fuelManager = nullptr;
    PositionAircraft* m_positionAircraft = nullptr;
    PushbackController* m_pushback = nullptr;
    SlewController* m_slew = nullptr;
    BridgeServer* m_bridgeServer = nullptr;
    FlightRecorder* m_flightRecorder = nullptr;
    SimOperationDispatcher* m_dispatcher = nullptr;
    TargetPanel* m_targetPanel = nullptr;
    BridgeTab* m_bridgeTab = nullptr;
    NavDataProvider* m_navData = nullptr;
    QPointer<QFutureWatcher<bool>> m_navLoadWatcher;
};
