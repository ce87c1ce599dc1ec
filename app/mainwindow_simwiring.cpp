/*
 * Connects the window to the simulator link and spreads its two main events: a change of back-end
 * and new aircraft data. The back-end manager's signals enter here; a new back-end is passed to
 * the dispatcher, the recorder, the services and the pages, and null is passed the same way when
 * it goes. The status label is shared by several methods, and its own text decides whether a later
 * "not connected" may replace it.
 */
#include "app/mainwindow.h"

#include "app/settingstab.h"
#include "map/maptab.h"
#include "online/updatemanager.h"
#include "recording/flightrecorder.h"
#include "pages/viewslewtab.h"
#include "recording/flighttracker.h"
#include "services/failuremanager.h"
#include "sim/bridgeserver.h"
#include "sim/isimbackend.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"

#include <QLabel>
#include <QTimer>

namespace {
// The prefix onConnectionFailed writes and showSimDisconnected looks for; the two must stay equal.
// It is left untranslated, so "❌ timeout" is recognised in either language.
const QString failureMark = QStringLiteral("❌");
}

// Call once, after the managers and pages exist: a second call would connect these signals twice,
// and every slot would then run twice.
void MainWindow::connectSignals()
{
    QObject::connect(m_backendManager, &SimBackendManager::backendChanged, this,
                     &MainWindow::onBackendChanged);
    QObject::connect(m_backendManager, &SimBackendManager::aircraftDataChanged, this, &MainWindow::onAircraftData);
    QObject::connect(m_backendManager, &SimBackendManager::connectionFailed, this,
                     &MainWindow::onConnectionFailed);
    connectTrackingSignals();
    connectFlightPlanSignals();
    connectNetworkSignals();
    connectNavDataSignals();

    // The page is tested only here, so a settings page created later would stay unconnected.
    if (m_settingsTab) {
        QObject::connect(m_settingsTab, &SettingsTab::importNavDataRequested, this,
                         &MainWindow::onImportNavData);
        QObject::connect(m_settingsTab, &SettingsTab::testConnectionRequested, this,
                         &MainWindow::onTestConnection);
        QObject::connect(m_settingsTab, &SettingsTab::simConnectionChanged, this,
                         &MainWindow::onSimConnectionChanged);
        QObject::connect(m_settingsTab, &SettingsTab::xplanePathChanged, this,
                         &MainWindow::onXPlanePathChanged);
        QObject::connect(m_settingsTab, &SettingsTab::fetchModeChanged, this, &MainWindow::onFetchModeChanged);
        QObject::connect(m_settingsTab, &SettingsTab::navDataSourceChanged, this,
                         &MainWindow::onNavDataSourceChanged);
        QObject::connect(m_settingsTab, &SettingsTab::navDbChanged, this, &MainWindow::onNavDbChanged);
        QObject::connect(m_settingsTab, &SettingsTab::refreshOnlineRequested, this,
                         &MainWindow::onRefreshOnlineRequested);
        QObject::connect(m_settingsTab, &SettingsTab::clearCacheRequested, this, &MainWindow::onClearCacheRequested);
        QObject::connect(m_settingsTab, &SettingsTab::checkUpdateRequested, this,
                         &MainWindow::checkForUpdatesAsked);
    }

    connectAgentSignals();
}

void MainWindow::showSimConnected(SimType type)
{
    m_simStatusLabel->setText(tr("模拟器: %1 已连接").arg(simTypeDisplayName(type)));
    m_simStatusLabel->setStyleSheet(QStringLiteral("color: #2ecc71; font-weight: bold;"));
}

void MainWindow::showSimDisconnected()
{
    // A failure text stays until the next connection or connection test replaces it.
    if (m_simStatusLabel->text().startsWith(failureMark))
        return;
    m_simStatusLabel->setText(tr("模拟器: 未连接"));
    m_simStatusLabel->setStyleSheet(QStringLiteral("color: #aaa;"));
}

// The simulator label follows the link's current state, also after a language change.
void MainWindow::refreshSimStatusLabel()
{
    // The label and the manager may both still be missing when this is called, and a missing
    // manager counts as no link.
    if (!m_simStatusLabel)
        return;
    ISimBackend* backend = m_backendManager ? m_backendManager->backend() : nullptr;
    // An existing back-end is not enough: one that is present but not connected shows the
    // disconnected text.
    if (backend && backend->isConnected())
        showSimConnected(backend->simType());
    else
        showSimDisconnected();
}

void MainWindow::onBackendChanged(ISimBackend* backend)
{
    // Null means the back-end is gone. It is handed on so that the dispatcher and the recorder do
    // not keep the old pointer.
    if (!backend) {
        m_dispatcher->setLocalBackend(nullptr);
        m_flightRecorder->setSimBackend(nullptr);
        handBackendToServices(nullptr);
        handBackendToFlightPlanPage(nullptr);
        handBackendToWeatherPage(nullptr);
        handBackendToStatisticsPage(nullptr);
        showSimDisconnected();
        return;
    }
    showSimConnected(backend->simType());
    // The dispatcher gets the back-end before the services and pages, because the failure manager
    // and the weather page are handed the dispatcher rather than the back-end.
    m_dispatcher->setLocalBackend(backend);
    m_flightRecorder->setSimBackend(backend);
    handBackendToServices(backend);
    handBackendToFlightPlanPage(backend);
    handBackendToWeatherPage(backend);
    handBackendToStatisticsPage(backend);
    switchNavDatabaseForSim(backend->simType());
}

// Every reader of the own aircraft, in one fixed order: the status bar, the map's symbol and local
// traffic entry, the aircraft page, the flight display and network page, and last the flight
// tracker, whose new point redraws the map track after the symbol has moved.
void MainWindow::onAircraftData(const AircraftData& data)
{
    onAircraftPosition(data);
    onAircraftMapAndTraffic(data);
    onAircraftPage(data);
    onAircraftFlightDisplay(data);
    m_flightTracker->addAircraftData(data);
}

void MainWindow::onAircraftPosition(const AircraftData& data)
{
    m_positionLabel->setText(tr("位置: %1 %2 | ALT: %3ft")
                                 .arg(data.latitude, 0, 'f', 4)
                                 .arg(data.longitude, 0, 'f', 4)
                                 .arg(data.altitude, 0, 'f', 0));
}

void MainWindow::onConnectionFailed(const QString& message)
{
    m_simStatusLabel->setText(QStringLiteral("❌ %1").arg(message));
    m_simStatusLabel->setStyleSheet(QStringLiteral("color: #e74c3c; font-weight: bold;"));
    // Messages can be long; wrapping stays on for the later texts too.
    m_simStatusLabel->setWordWrap(true);
}

void MainWindow::onTestConnection()
{
    // Replacing the text also removes the failure mark, so a later disconnect can update the label
    // again.
    m_simStatusLabel->setText(tr("正在连接 X-Plane..."));
    m_simStatusLabel->setStyleSheet(QStringLiteral("color: orange; font-weight: bold;"));
    m_backendManager->connectTo(XPlane11);
}

void MainWindow::onSimConnectionChanged()
{
    m_backendManager->disconnect();
    // The new connection starts half a second after the disconnect, from the event loop. With the
    // window as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(500, this, [this] { m_backendManager->connectTo(NoSim); });
}

// The settings page emits this while the path is being typed, so the text may be an incomplete
// folder.
void MainWindow::onXPlanePathChanged(const QString& path)
{
    m_backendManager->setXPlanePath(path);
}
