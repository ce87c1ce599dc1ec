#include "app/mainwindow.h"

#include "instruments/pfdtab.h"
#include "map/maptab.h"
#include "platform/clock.h"
#include "recording/flightplaybackdialog.h"
#include "recording/flightrecorder.h"
#include "recording/flighttracker.h"
#include "recording/playbacksample.h"
#include "recording/statisticstab.h"
#include "sim/simbackendmanager.h"

#include <QPointF>
#include <QStatusBar>
#include <QTabWidget>

namespace {
// The map is handed the newest part of the track only, so a long flight costs the same per point.
constexpr int MapTrackPoints = 2000;
constexpr int TrackingMessageMs = 3000;
} // namespace

// Aircraft handler 5 (a track point while tracking) follows the flight-display handler on every
// update; the tracker's points then become the map track.
void MainWindow::connectTrackingSignals()
{
    QObject::connect(m_backendManager, &SimBackendManager::aircraftDataChanged, this,
                     &MainWindow::onAircraftTrackPoint);
    QObject::connect(m_flightTracker, &FlightTracker::pointAdded, this, &MainWindow::onTrackPointAdded);
    // A new flight starts a new track on the map.
    QObject::connect(m_flightTracker, &FlightTracker::trackingStarted, this, [this] { m_mapTrack.clear(); });
}

void MainWindow::onAircraftTrackPoint(const AircraftData& data)
{
    if (!m_flightTracker->isTracking())
        return;
    FlightTracker::TrackPoint point;
    point.time = QDateTime::fromMSecsSinceEpoch(platform::currentMSecsSinceEpoch());
    point.lat = data.latitude;
    point.lon = data.longitude;
    point.alt = data.altitude;
    point.heading = data.headingTrue;
    point.speed = data.tas;
    point.verticalSpeed = data.verticalSpeed;
    point.onGround = data.onGround;
    m_flightTracker->addPoint(point);
}

// The window keeps the newest points itself: one point in and at most one out per update, so the
// cost stays flat however long the flight, and the map shares the list it is handed.
void MainWindow::onTrackPointAdded(const FlightTracker::TrackPoint& point)
{
    m_mapTrack.append(QPointF(point.lat, point.lon));
    if (m_mapTrack.size() > MapTrackPoints)
        m_mapTrack.removeFirst();
    if (MapTab* map = mapTab())
        map->setTrackPoints(m_mapTrack);
}

void MainWindow::toggleFlightTracking()
{
    if (m_flightTracker->isTracking()) {
        m_flightTracker->stopTracking();
        m_mapTrack.clear();
        if (MapTab* map = mapTab())
            map->setTrackPoints({});
        statusBar()->showMessage(tr("飞行追踪已停止"), TrackingMessageMs);
    } else {
        m_flightTracker->startTracking();
        statusBar()->showMessage(tr("飞行追踪已开始"), TrackingMessageMs);
    }
}

// Every use opens one more dialog; none blocks the window, and closing one leaves the playback.
void MainWindow::openPlaybackDialog()
{
    auto* dialog = new FlightPlaybackDialog(m_flightRecorder, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// Only the first entry of a tick is shown: the played-back aircraft on the map, the flight
// display and the statistics page.
void MainWindow::onPlaybackTick(const QList<FlightRecordEntry>& entries, qint64 time)
{
    if (entries.isEmpty())
        return;
    const FlightRecordEntry& entry = entries.first();
    if (MapTab* map = mapTab())
        map->setAircraftPosition(entry.lat, entry.lon, entry.heading);
    const AircraftData data = playbackAircraftData(entry);
    if (auto* pfd = qobject_cast<PfdTab*>(m_tabWidget->widget(InstrumentsPage)))
        pfd->updateData(data);
    feedStatisticsPlayback(time, data);
}

// The statistics page's point, timed from the first tick the window handled (never reset).
void MainWindow::feedStatisticsPlayback(qint64 time, const AircraftData& data)
{
    StatisticsTab* page = statisticsTab();
    if (!page)
        return;
    page->injectPlaybackPoint(m_playbackTime.secondsAt(time), data);
}
