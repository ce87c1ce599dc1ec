// The roads by which the main window loads a global-size navigation database after its start (the
// reload after an import goes the settings page's way through the session's queue),
// watched from inside the GUI thread's event loop: a 1 ms timer stamps every turn it gets, and the
// longest gap between two stamps, from the request until a second after the load has reported its
// end, is the stall a user sees. Beside it, in the same run, the same window left idle for as
// long. Memory: the peak resident size during each load (VmHWM, reset before it) against the
// resident size with the data loaded just before it (the steady state).
//
// Memory is measured first, against the first loaded state (the window with the start-up load's
// data, settled, before any other load): one fetch-mode switch, then six settings Loads in a row,
// each followed by the resident size once it has settled (what reloads leave behind), then a
// burst of 100 fetch-mode switches, each replacing the provider, asked for within one turn of the
// event loop: its longest gap and its peak, counted in data sets (one data set being what the
// window with the start-up load's data added to the process). Only then the three roads' stalls.
//
// The run sets up the C library's memory as the program does at its start
// (platform::setUpMemoryAllocator); with --c-library-defaults it does not, which is the baseline for
// the memory figures.
//
// Run it on two cores (taskset -c 0,1): there the GUI thread shares the cores with the loads and
// with Qt's raster fills, and a stall shows.
//
//   bench_navdata_switch [--db <file>] [--runs N] [--c-library-defaults]
//     --db:   the database (generated there with procedures when missing; a temporary one
//             otherwise, about 1.8 million rows)
//     --runs: rounds of the three roads (3)

#include "app/mainwindow.h"
#include "app/settingstab.h"
#include "navdata/navdatasession.h"
#include "platform/appdir.h"
#include "platform/freedmemory.h"
#include "platform/processlist.h"
#include "benchmemory.h"
#include "eventloopwait.h"
#include "globaldbarguments.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr double stallMs = 50.0;
constexpr int settleMs = 1000;

struct Watch
{
    double longestGapMs = 0;
    double loadMs = 0;
    long steadyKiB = 0;
    long peakKiB = 0;
};

// Runs `act` and turns the event loop until `done` holds and a second more has passed.
Watch watch(const std::function<void()>& act, const std::function<bool()>& done)
{
    Watch w;
    w.steadyKiB = statusKiB("VmRSS:");
    resetPeakMemory();
    QElapsedTimer clock;
    std::vector<double> stamps;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] { stamps.push_back(double(clock.nsecsElapsed()) / 1e6); });
    clock.start();
    stamps.push_back(0);
    beat.start();
    act();
    double doneMs = -1;
    (void)waitInEventLoop(
        [&] {
            if (doneMs < 0 && done())
                doneMs = double(clock.nsecsElapsed()) / 1e6;
            return doneMs >= 0 && clock.elapsed() > doneMs + settleMs;
        },
        120000);
    beat.stop();
    w.loadMs = doneMs;
    for (size_t i = 1; i < stamps.size(); ++i)
        w.longestGapMs = std::max(w.longestGapMs, stamps[i] - stamps[i - 1]);
    w.peakKiB = statusKiB("VmHWM:");
    return w;
}

QString ms(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, as the program's main does.
    const bool libraryDefaults = std::any_of(argv + 1, argv + argc, [](const char* a) {
        return qstrcmp(a, "--c-library-defaults") == 0;
    });
    if (!libraryDefaults)
        platform::setUpMemoryAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
    QTextStream out(stdout);
    const QStringList args = app.arguments();

    QTemporaryDir dir;
    int runs = 3;
    QString db = globalDatabaseFromArguments(args, dir, out, &runs);
    if (db.isEmpty())
        return 1;
    db = QFileInfo(db).absoluteFilePath();

    // The settings page's databases of X-Plane 12 and MSFS 2020 are the same file.
    QTemporaryDir appDir;
    platform::setApplicationDirectoryOverride(appDir.path());
    QDir::setCurrent(appDir.path());
    for (const char* name : {"tolmar_navdata_xp12.db", "tolmar_navdata_msfs2020.db"}) {
        if (!QFile::link(db, appDir.filePath(QLatin1String(name)))) {
            out << "cannot link " << name << Qt::endl;
            return 1;
        }
    }
    QFile ini(appDir.filePath(QStringLiteral("Tolmar.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    // No start-up connect: the run reaches no simulator running on this machine, nor does the
    // watch for simulators starting see one.
    ini.write("autoConnect=false\nfetchMode=1\nnavDbPath=" + db.toUtf8() + "\n");
    ini.close();
    platform::setProcessListSource([] { return QStringList(); });

    const long beforeWindowKiB = statusKiB("VmRSS:");
    MainWindow window;
    if (auto* firstCheck = window.findChild<QTimer*>(QStringLiteral("updateCheckTimer")))
        firstCheck->stop();
    window.show();
    auto* session = window.findChild<NavDataSession*>();
    auto* settings = window.findChild<SettingsTab*>();
    const auto loaded = [session] { return !session->isLoading(); };
    const Watch startup = watch([] {}, loaded);
    const long firstKiB = statusKiB("VmRSS:");
    const long dataSetKiB = std::max(1L, firstKiB - beforeWindowKiB);
    out << "start-up load: " << ms(startup.loadMs) << " ms; the window with its data " << dataSetKiB / 1024
        << " MiB above the process before it" << Qt::endl;

    const std::vector<std::pair<QString, std::function<void()>>> roads{
        {QStringLiteral("settings Load"), [&] { emit settings->navDbChanged(db); }},
        {QStringLiteral("fetch mode offline"), [&] { emit settings->fetchModeChanged(FetchOffline); }},
        {QStringLiteral("simulator switch"), [&] { window.switchNavDatabaseForSim(MSFS2020); }},
    };
    out << "memory: " << (libraryDefaults ? "the C library's defaults" : "set up as the program does")
        << "; first loaded state " << firstKiB / 1024 << " MiB" << Qt::endl;

    // One fetch-mode switch: the offline provider replaced by a new one reading the same file.
    (void)watch(roads.at(1).second, loaded);
    const long afterSwitchKiB = statusKiB("VmRSS:");
    out << "one fetch-mode switch: settled " << afterSwitchKiB / 1024 << " MiB ("
        << QString::number(double(afterSwitchKiB) / double(firstKiB), 'f', 2)
        << "x the first loaded state, goal <= 1.10)" << Qt::endl;

    // Reloads in a row: what each leaves resident once it has settled.
    std::vector<long> settledKiB;
    std::vector<double> reloadGaps;
    for (int reload = 0; reload < 6; ++reload) {
        const Watch w = watch(roads.front().second, loaded);
        settledKiB.push_back(statusKiB("VmRSS:"));
        reloadGaps.push_back(w.longestGapMs);
        out << "reload " << reload + 1 << ": longest gap " << ms(w.longestGapMs) << " ms, settled "
            << settledKiB.back() / 1024 << " MiB" << Qt::endl;
    }
    const double growth = double(settledKiB.back()) / double(firstKiB);
    out << "6 reloads: settled " << firstKiB / 1024 << " -> " << settledKiB.back() / 1024 << " MiB ("
        << QString::number(growth, 'f', 2) << "x the first loaded state, goal <= 1.10); longest gap "
        << ms(*std::max_element(reloadGaps.begin(), reloadGaps.end())) << " ms" << Qt::endl;

    // A burst of switches, each replacing the provider before its load could end.
    const long beforeBurstKiB = statusKiB("VmRSS:");
    const Watch burst = watch(
        [&] {
            for (int i = 0; i < 100; ++i)
                emit settings->fetchModeChanged(FetchOffline);
        },
        loaded);
    const double heldSets = double(burst.peakKiB - beforeWindowKiB) / double(dataSetKiB);
    out << "burst of 100 switches: done in " << ms(burst.loadMs) << " ms, longest gap " << ms(burst.longestGapMs)
        << " ms; resident before " << beforeBurstKiB / 1024 << " MiB, peak " << burst.peakKiB / 1024 << " MiB = "
        << QString::number(heldSets, 'f', 2) << " data sets (goal <= 1.50), settled " << statusKiB("VmRSS:") / 1024
        << " MiB" << Qt::endl;

    std::map<QString, std::vector<double>> gaps;
    std::map<QString, std::vector<double>> ratios;
    std::vector<double> idleGaps;
    for (int run = 0; run < runs; ++run) {
        // The baseline: the same window, idle for as long as a load takes.
        const Watch idle = watch([] {}, [] { return true; });
        idleGaps.push_back(idle.longestGapMs);
        for (const auto& road : roads) {
            const Watch w = watch(road.second, loaded);
            const double ratio = w.steadyKiB > 0 ? double(w.peakKiB) / double(w.steadyKiB) : 0.0;
            out << road.first << ", run " << run + 1 << ": load " << ms(w.loadMs) << " ms, longest gap "
                << ms(w.longestGapMs) << " ms (idle " << ms(idle.longestGapMs) << " ms); memory steady "
                << w.steadyKiB / 1024 << " MiB, peak " << w.peakKiB / 1024 << " MiB (" << QString::number(ratio, 'f', 2)
                << "x)" << Qt::endl;
            gaps[road.first].push_back(w.longestGapMs);
            ratios[road.first].push_back(ratio);
        }
    }
    std::sort(idleGaps.begin(), idleGaps.end());
    out << "idle window (baseline): longest gap min " << ms(idleGaps.front()) << " ms, median "
        << ms(idleGaps[idleGaps.size() / 2]) << " ms" << Qt::endl;
    for (const auto& road : roads) {
        std::vector<double>& g = gaps[road.first];
        std::vector<double>& r = ratios[road.first];
        std::sort(g.begin(), g.end());
        std::sort(r.begin(), r.end());
        out << road.first << ": longest gap min " << ms(g.front()) << " ms, median " << ms(g[g.size() / 2])
            << " ms (goal < " << stallMs << " ms); peak/steady min " << QString::number(r.front(), 'f', 2)
            << ", median " << QString::number(r[r.size() / 2], 'f', 2) << " (goal <= 1.50)" << Qt::endl;
    }

    platform::setApplicationDirectoryOverride(QString());
    return 0;
}
