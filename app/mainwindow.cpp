#include "app/mainwindow.h"

#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "core/wheelguard.h"
#include "instructor/alertengine.h"
#include "instructor/alertpanel.h"
#include "instructor/alertsound.h"
#include "instructor/atcinstructionlog.h"
#include "instructor/atcpanel.h"
#include "instructor/bridgetab.h"
#include "instructor/scenariomanager.h"
#include "instructor/sectormanager.h"
#include "instructor/targetpanel.h"
#include "map/maptab.h"
#include "instruments/pfdtab.h"
#include "pages/viewslewtab.h"
#include "app/settingstab.h"
#include "flightplan/airwaygraphfeed.h"
#include "flightplan/airwaypathfinder.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/routeplanner.h"
#include "flightplan/simbriefservice.h"
#include "navdata/navdataprovider.h"
#include "navdata/navdatasession.h"
#include "navdata/navdbpaths.h"
#include "navimport/airportdiagramqueue.h"
#include "online/vatsimservice.h"
#include "online/weatherservice.h"
#include "online/networktab.h"
#include "recording/flightrecorder.h"
#include "recording/flighttracker.h"
#include "services/failuremanager.h"
#include "services/fuelmanager.h"
#include "services/positionaircraft.h"
#include "services/pushbackcontroller.h"
#include "services/slewcontroller.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

struct PageTitle
{
    const char* prefix;
    const char* name;
};

// Prefix symbols are literal; the names are translated.
const PageTitle pageTitles[MainWindow::PageCount] = {
    {"🗺 ", QT_TRANSLATE_NOOP("MainWindow", "地图")},
    {"✈ ", QT_TRANSLATE_NOOP("MainWindow", "飞机")},
    {"📋 ", QT_TRANSLATE_NOOP("MainWindow", "飞行计划")},
    {"🚜 ", QT_TRANSLATE_NOOP("MainWindow", "推机")},
    {"⚠ ", QT_TRANSLATE_NOOP("MainWindow", "故障")},
    {"🌤 ", QT_TRANSLATE_NOOP("MainWindow", "天气")},
    {"📷 ", QT_TRANSLATE_NOOP("MainWindow", "视角")},
    {"📊 ", QT_TRANSLATE_NOOP("MainWindow", "仪表")},
    {"📈 ", QT_TRANSLATE_NOOP("MainWindow", "统计")},
    {"🎓 ", QT_TRANSLATE_NOOP("MainWindow", "远程控制")},
    {"🌐 ", QT_TRANSLATE_NOOP("MainWindow", "联飞")},
    {"⚙ ", QT_TRANSLATE_NOOP("MainWindow", "设置")},
};

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    // Before any page is built: on no page does a wheel turned over an unfocused box change it.
    WheelGuard::install();
    // Services, in the order later services may rely on.
    m_backendManager = new SimBackendManager(this);
    m_flightPlanService = new FlightPlanService(this);
    m_failureManager = new FailureManager(this);
    m_vatsimService = new VatsimService(this);
    m_fuelManager = new FuelManager(this);
    m_positionAircraft = new PositionAircraft(this);
    m_pushback = new PushbackController(this);
    m_slew = new SlewController(this);
    m_simBriefService = new SimBriefService(this);
    m_flightTracker = new FlightTracker(this);
    m_bridgeServer = new BridgeServer(this);
    m_alertEngine = new AlertEngine(this);
    m_alertSound = new AlertSound(this);
    m_sectorManager = new SectorManager(this);
    connect(m_sectorManager, &SectorManager::loadFinished, this, &MainWindow::onSectorFileLoaded);
    m_atcLog = new AtcInstructionLog(this);
    m_scenarioManager = new ScenarioManager(this);
    m_flightRecorder = new FlightRecorder(this);

    setupUI();
    setupMenuBar();
    setupStatusBar();
    setupUpdateSystem();
    connectSignals();
    loadNavDataAsync();
}

// A start-up load still queued or running on the pool uses the navigation data: it must end
// before the window's children go. The agent server is stopped first as well: stopping reports
// every registered agent, and those reports must reach a window and pages that still exist, not
// the remains of one whose children are being deleted.
MainWindow::~MainWindow()
{
    if (m_bridgeServer)
        m_bridgeServer->stop();
    if (m_navSession)
        m_navSession->waitForLoad();
}

QString MainWindow::pageTitle(int index) const
{
    if (index < 0 || index >= PageCount)
        return QString();
    return QString::fromUtf8(pageTitles[index].prefix) + pageName(index);
}

QString MainWindow::pageName(int index) const
{
    if (index < 0 || index >= PageCount)
        return QString();
    return tr(pageTitles[index].name);
}

void MainWindow::setupUI()
{
    setWindowTitle(QStringLiteral("Tolmar"));
    setMinimumSize(1024, 700);
    resize(1400, 900);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move((available.width() - width()) / 2, (available.height() - height()) / 2);
    }

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setTabPosition(QTabWidget::North);
    m_tabWidget->setDocumentMode(true);

    m_targetPanel = new TargetPanel(this);
    m_targetPanel->setBridgeServer(m_bridgeServer);
    m_dispatcher = new SimOperationDispatcher(this);
    m_dispatcher->setBridgeServer(m_bridgeServer);
    // Every service has the dispatcher from the start: nothing waits for a simulator of this
    // station's own to connect.
    m_pushback->dispatcher = m_dispatcher;
    m_slew->dispatcher = m_dispatcher;
    m_fuelManager->dispatcher = m_dispatcher;
    m_positionAircraft->dispatcher = m_dispatcher;
    m_failureManager->setDispatcher(m_dispatcher);
    // The target list and the ATC bar both choose, and both show, the dispatcher's one choice.
    connect(m_targetPanel, &TargetPanel::targetChanged, m_dispatcher, &SimOperationDispatcher::setTarget);
    connect(m_dispatcher, &SimOperationDispatcher::targetChanged, m_targetPanel, &TargetPanel::showTarget);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_tabWidget);
    splitter->addWidget(m_targetPanel);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);

    m_alertPanel = new AlertPanel(this);
    m_alertPanel->setAlertEngine(m_alertEngine);
    m_atcPanel = new AtcPanel(this);
    m_atcPanel->setBridgeServer(m_bridgeServer);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_alertPanel, 0);
    layout->addWidget(m_atcPanel, 0);
    setCentralWidget(central);
    // It shows itself with the first open alert.
    m_alertPanel->hide();

    // Neither result is looked at: without its file the log only refuses writes (instructions are
    // sent all the same) and the recorder records nothing.
    m_atcLog->init(QString());
    m_flightRecorder->init(QString());
    m_flightRecorder->setBridgeServer(m_bridgeServer);
    m_alertEngine->setBridgeServer(m_bridgeServer);
    connect(m_flightRecorder, &FlightRecorder::playbackTick, this, &MainWindow::onPlaybackTick);
    connect(m_flightRecorder, &FlightRecorder::recordingStopped, this, [] {});
    m_alertEngine->setSectorManager(m_sectorManager);
    connect(m_alertEngine, &AlertEngine::alertTriggered, m_alertSound, &AlertSound::onAlertTriggered);

    m_navData = new NavDataProvider(this);
    m_navSession = new NavDataSession(m_navData, this);
    m_pathfinder = new AirwayPathfinder(this);
    m_airwayFeed = new AirwayGraphFeed(m_navSession, m_pathfinder, this);
    m_routePlanner = new RoutePlanner(this);
    m_routePlanner->setNavData(m_navData);
    m_routePlanner->setPathfinder(m_pathfinder);
    m_weatherService = new WeatherService(this);
    // Queued: a request raised while painting the map is served on a later pass of the event loop.
    connect(m_navData, &NavDataProvider::airportDiagramNeeded, this, &MainWindow::onAirportDiagramNeeded,
            Qt::QueuedConnection);
    m_diagramQueue = new AirportDiagramQueue(m_backendManager, m_navData, this);
    // A diagram that arrived is drawn at the map's next paint.
    connect(m_diagramQueue, &AirportDiagramQueue::diagramServed, this, [this](const QString&, bool injected) {
        if (injected && m_mapTab)
            m_mapTab->update();
    });

    // The pages in their fixed order, each with what it is given on arrival.
    for (int i = 0; i < SettingsPage; ++i) {
        QWidget* page = nullptr;
        switch (i) {
        case MapPage:
            page = createMapPage();
            break;
        case AircraftPage:
            page = createAircraftPage();
            m_positionAircraft->setNavDataProvider(m_navData);
            break;
        case FlightPlanPage:
            page = createFlightPlanPage();
            break;
        case PushbackPage:
            page = createPushbackPage();
            break;
        case FailuresPage:
            page = createFailuresPage();
            break;
        case WeatherPage:
            page = createWeatherPage();
            break;
        case ViewPage:
            m_slew->dispatcher = m_dispatcher;
            m_viewSlewTab = new ViewSlewTab(this);
            m_viewSlewTab->setSlewController(m_slew);
            m_viewSlewTab->setDispatcher(m_dispatcher);
            page = m_viewSlewTab;
            break;
        case InstrumentsPage:
            m_pfdTab = new PfdTab(this);
            page = m_pfdTab;
            break;
        case StatisticsPage:
            page = createStatisticsPage();
            break;
        case RemoteControlPage:
            m_bridgeTab = new BridgeTab(this);
            m_bridgeTab->setBridgeServer(m_bridgeServer);
            page = m_bridgeTab;
            break;
        case NetworkPage:
            m_networkTab = new NetworkTab(this);
            page = m_networkTab;
            break;
        default:
            break;
        }
        if (page)
            addPage(i, page);
    }
    m_settingsTab = new SettingsTab(this);
    addPage(SettingsPage, m_settingsTab);

    // The settings page knows which database belongs to the chosen data source; the stored path
    // of the last import is the fallback.
    m_startupDbPath = navdbpaths::startupDatabasePath(m_settingsTab->resolveNavDbPath(NoSim));
}

void MainWindow::addPage(int index, QWidget* page)
{
    m_tabWidget->insertTab(index, page, pageTitle(index));
}

void MainWindow::setupStatusBar()
{
    m_simStatusLabel = new QLabel(tr("模拟器: 未连接"));
    statusBar()->addWidget(m_simStatusLabel, 1);

    m_updateLink = new QLabel;
    m_updateLink->setStyleSheet(QStringLiteral("color: #4caf50; padding: 0 8px;"));
    m_updateLink->setCursor(Qt::PointingHandCursor);
    m_updateLink->hide();
    statusBar()->addPermanentWidget(m_updateLink, 0);

    m_navCycleLabel = new QLabel;
    m_navCycleLabel->setStyleSheet(QStringLiteral("color: #82b1ff; padding: 0 4px;"));
    statusBar()->addPermanentWidget(m_navCycleLabel, 0);

    m_fpsLabel = new QLabel(tr("FPS: --"));
    statusBar()->addPermanentWidget(m_fpsLabel, 0);

    m_positionLabel = new QLabel(tr("位置: --"));
    statusBar()->addPermanentWidget(m_positionLabel, 0);
}

void MainWindow::retranslateUi()
{
    if (!m_tabWidget)
        return;
    refreshSimStatusLabel();
    if (m_fpsLabel)
        m_fpsLabel->setText(tr("FPS: --"));
    if (m_positionLabel)
        m_positionLabel->setText(tr("位置: --"));
    updateNavCycleLabel();
    for (int i = 0; i < PageCount && i < m_tabWidget->count(); ++i)
        m_tabWidget->setTabText(i, pageTitle(i));
    retranslateMenus();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (MapTab* map = m_mapTab)
        map->saveMapState();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}
