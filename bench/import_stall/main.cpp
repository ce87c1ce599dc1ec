// An X-Plane installation generated in X-Plane 12's layout is imported while a 1 ms timer on the
// GUI thread stamps every turn of its event loop; the longest gaps between two stamps are what a
// user sees as a frozen window (one frame is 16.7 ms). The import runs as the window runs it, on a
// thread of its own, and, as the baseline in the same run, on the GUI thread itself with the event
// loop turned at each progress report (how a modal progress dialog lets events through).
//
//   bench_import_stall [--data <folder>] [--scale <n>] [--runs <n>]
//     --data:  the X-Plane folder (written there when it holds no airport file; a temporary one
//              otherwise)
//     --scale: the data set's size in quarters of a global one (1: a quarter; default 1)
//     --runs:  imports of each kind, alternating (2)

#include "benchfigures.h"
#include "navimport/importrunner.h"
#include "xplanedataset.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

const char* const kAirportFile = "Global Scenery/Global Airports/Earth nav data/apt.dat";

// The data set's files where X-Plane 12 keeps them: the navigation files and the CIFP folder in
// "Resources/default data", the airports under "Global Scenery".
bool writeInstallation(const QString& root, int quarters)
{
    if (QFile::exists(root + QLatin1Char('/') + QLatin1String(kAirportFile)))
        return true;
    XPlaneDataSetSize size;
    size.airports = size.airports * quarters / 4;
    size.navaids = size.navaids * quarters / 4;
    size.fixes = size.fixes * quarters / 4;
    size.airwaySegments = size.airwaySegments * quarters / 4;
    size.cifpAirports = size.cifpAirports * quarters / 4;
    size.aptMeta = false;
    XPlaneDataSetFiles files;
    const QString data = root + QStringLiteral("/Resources/default data");
    if (!writeXPlaneDataSet(data, size, &files))
        return false;
    const QString airports = root + QLatin1Char('/') + QLatin1String(kAirportFile);
    return QDir().mkpath(QFileInfo(airports).path()) && QFile::rename(files.aptDat, airports);
}

struct Run
{
    double totalMs = 0;
    std::vector<double> gapsMs; // between two turns of the GUI thread's loop
    bool success = false;
};

Run importWatched(const QString& root, const QString& db, bool onWorker)
{
    QFile::remove(db);
    Run run;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer stamp;
    stamp.setTimerType(Qt::PreciseTimer);
    stamp.setInterval(1);
    QObject::connect(&stamp, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.gapsMs.push_back(double(now - last) / 1e6);
        last = now;
    });
    stamp.start();
    ImportRunner runner(ImportRunner::Kind::XPlane, root, db);
    ImportRunner::Result result;
    if (onWorker) {
        QEventLoop loop;
        QObject::connect(&runner, &ImportRunner::finished, &loop, [&](const ImportRunner::Result& r) {
            result = r;
            loop.quit();
        });
        runner.start();
        loop.exec();
    } else {
        QObject::connect(&runner, &ImportRunner::progress, [] { QCoreApplication::processEvents(); });
        result = runner.run();
    }
    // The gap that was open when the import ended counts as well.
    run.gapsMs.push_back(double(clock.nsecsElapsed() - last) / 1e6);
    run.totalMs = double(clock.nsecsElapsed()) / 1e6;
    run.success = result.success;
    return run;
}

int framesOver(const std::vector<double>& gaps, double ms)
{
    int n = 0;
    for (double g : gaps)
        n += g > ms ? 1 : 0;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QString dataFolder;
    int quarters = 1;
    int runs = 2;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data"))
            dataFolder = args.at(++i);
        else if (args.at(i) == QLatin1String("--scale"))
            quarters = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(++i).toInt());
    }
    QTemporaryDir temp;
    const QString root = dataFolder.isEmpty() ? temp.filePath(QStringLiteral("X-Plane 12")) : dataFolder;
    QTextStream out(stdout);
    out << "Writing the X-Plane folder (" << quarters << "/4 of a global data set) ..." << Qt::endl;
    if (!writeInstallation(root, quarters)) {
        out << "cannot write " << root << Qt::endl;
        return 1;
    }
    const QString db = temp.filePath(QStringLiteral("nav.db"));
    for (int round = 0; round < runs; ++round) {
        for (bool onWorker : {false, true}) {
            Run run = importWatched(root, db, onWorker);
            const int over = framesOver(run.gapsMs, 1000.0 / 60.0);
            const Figures f = figures(run.gapsMs);
            out << (onWorker ? "worker thread      " : "GUI thread (before)") << "  import "
                << QString::number(run.totalMs / 1000.0, 'f', 1) << " s" << (run.success ? "" : " (FAILED)")
                << "  | GUI gaps: longest " << QString::number(f.worst, 'f', 1) << " ms, p99 "
                << QString::number(f.p99, 'f', 1) << " ms, median " << QString::number(f.median, 'f', 2)
                << " ms, " << over << " over one frame" << Qt::endl;
        }
    }
    return 0;
}
