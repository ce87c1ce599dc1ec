// Flight-tracking benchmark, run by hand.
//
// A running main window with a recording back-end and tracking switched on receives aircraft
// updates through its back-end manager: each update runs every aircraft handler, among them the
// tracker's point and the map track of the newest 2000 points. Prints the microseconds per update
// in a window around 2,000 points and around 200,000 points, and the same for a bare tracker's
// addPoint (no listener) in the same run. A cost that grows with the track (a copy of the whole
// track per point) shows as a 200k figure well above the 2k one.
//
//   bench_track_points [--points 200000] [--window 2000]
#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "platform/processlist.h"
#include "recording/flighttracker.h"
#include "sim/simbackendmanager.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QTextStream>

#include <functional>

namespace {

AircraftData update(int i)
{
    AircraftData data;
    data.latitude = 30.0 + (i % 100000) * 1e-5;
    data.longitude = 120.0 + (i % 100000) * 1e-5;
    data.altitude = 10000 + i % 1000;
    data.headingTrue = 90;
    data.tas = 250;
    return data;
}

FlightTracker::TrackPoint point(int i)
{
    const AircraftData data = update(i);
    FlightTracker::TrackPoint p;
    p.lat = data.latitude;
    p.lon = data.longitude;
    p.alt = data.altitude;
    return p;
}

struct Costs
{
    double early = 0; // µs per point in the window that ends at 2,000 points
    double late = 0;  // µs per point in the last window
};

// Runs `add` for points 0 .. total-1 and times the window of `window` points ending at 2,000
// points and the last `window` points.
Costs measure(int total, int window, const std::function<void(int)>& add)
{
    Costs costs;
    const int earlyEnd = qMin(2000, total);
    const int earlyStart = qMax(0, earlyEnd - window);
    const int lateStart = qMax(0, total - window);
    QElapsedTimer timer;
    for (int i = 0; i < total; ++i) {
        if (i == earlyStart || i == lateStart)
            timer.start();
        add(i);
        if (i + 1 == earlyEnd)
            costs.early = double(timer.nsecsElapsed()) / 1000.0 / (earlyEnd - earlyStart);
        if (i + 1 == total)
            costs.late = double(timer.nsecsElapsed()) / 1000.0 / (total - lateStart);
    }
    return costs;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"points", "Points to add.", "n", "200000"});
    parser.addOption({"window", "Points per timed window.", "n", "2000"});
    parser.process(app);
    const int total = qMax(2000, parser.value("points").toInt());
    const int window = qBound(1, parser.value("window").toInt(), 2000);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nqt.*=false"));

    platform::setProcessListSource([] { return QStringList(); });
    RecordingBackendScope backends;
    TestEnv env(true);
    appSettings().setValue(keys::AutoConnect, false);
    Costs windowCosts;
    {
        MainWindow w;
        RecordingSimBackend* backend = RecordingSimBackend::connectThrough(w.backendManager());
        if (!backend)
            return 1;
        w.menuBar()->findChild<QAction*>(QStringLiteral("flightTrackingAction"))->trigger();
        windowCosts = measure(total, window, [backend](int i) { emit backend->aircraftDataChanged(update(i)); });
        if (w.flightTracker()->currentFlight().track.size() != total)
            return 2;
        w.backendManager()->disconnect();
    }

    FlightTracker bare;
    bare.startTracking();
    const Costs bareCosts = measure(total, window, [&bare](int i) { bare.addPoint(point(i)); });

    QTextStream out(stdout);
    out << "points: " << total << ", timed windows of " << window << " points\n";
    out << QStringLiteral("window handlers  µs/point at 2k: %1  at %2: %3  ratio %4\n")
               .arg(windowCosts.early, 0, 'f', 2)
               .arg(total)
               .arg(windowCosts.late, 0, 'f', 2)
               .arg(windowCosts.late / windowCosts.early, 0, 'f', 2);
    out << QStringLiteral("bare addPoint    µs/point at 2k: %1  at %2: %3  ratio %4\n")
               .arg(bareCosts.early, 0, 'f', 3)
               .arg(total)
               .arg(bareCosts.late, 0, 'f', 3)
               .arg(bareCosts.late / bareCosts.early, 0, 'f', 2);
    return 0;
}
