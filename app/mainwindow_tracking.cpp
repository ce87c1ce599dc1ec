#include "app/mainwindow.h"

#include "instruments/pfdtab.h"
#include "map/maptab.h"
#include "recording/flightplaybackdialog.h"
#include "recording/flightrecorder.h"
#include "recording/flighttracker.h"
#include "recording/playbacksample.h"
#include "recording/statisticstab.h"

#include <QStatusBar>

namespace {
constexpr int TrackingMessageMs = 3000;
} // namespace

// The tracker's newest points are the map track.
void MainWindow::connectTrackingSignals()
{
    if (m_mapTab)
        QObject::connect(m_flightTracker, &FlightTracker::recentTrackChanged, m_mapTab, &MapTab::setTrackPoints);
    QObject::connect(m_flightTracker, &FlightTracker::trackingStarted, this, &MainWindow::showTrackingState);
    QObject::connect(m_flightTracker, &FlightTracker::trackingStopped, this, &MainWindow::showTrackingState);
}

void MainWindow::showTrackingState()
{
    if (m_trackingAction)
        m_trackingAction->setText(m_flightTracker && m_flightTracker->isTracking() ? tr("停止飞行追踪")
                                                                                  : tr("开始飞行追踪"));
}

void MainWindow::toggleFlightTracking()
{
    if (m_flightTracker->isTracking()) {
        m_flightTracker->stopTracking();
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
    if (MapTab* map = m_mapTab)
        map->setAircraftPosition(entry.lat, entry.lon, entry.heading);
    const AircraftData data = playbackAircraftData(entry);
    if (PfdTab* pfd = m_pfdTab)
        pfd->updateData(data);
    feedStatisticsPlayback(time, data);
}

// The statistics page's point, timed from the first tick the window handled (never reset).
void MainWindow::feedStatisticsPlayback(qint64 time, const AircraftData& data)
{
    StatisticsTab* page = m_statisticsTab;
    if (!page)
        return;
    page->injectPlaybackPoint(m_playbackTime.secondsAt(time), data);
}
