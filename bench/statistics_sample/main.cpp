// Times the statistics page's sample while airborne with no approach running, so that automatic
// approach detection looks at every airport of a global-size database, beside the same sample
// without navigation data; and times painting its eight charts with 600 points each, beside
// filling an image of the same size. Every figure comes from this one run.
//
//   bench_statistics_sample [--db <file>] [--data <folder>]
//     --db:   the imported database to load (written there by importing the data set when missing)
//     --data: the X-Plane data set folder (written there when missing; a temporary folder otherwise)

#include "navdata/navdataprovider.h"
#include "navimport/databasebuilder.h"
#include "recording/statisticstab.h"
#include "support/recordingsimbackend.h"
#include "support/statisticstabprobe.h"
#include "xplanedataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int samples = 200;
constexpr int paintRounds = 50;

struct Figures
{
    double median = 0;
    double worst = 0;
};

Figures figures(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.last()};
}

bool importDataSet(const QString& dataDir, const QString& db)
{
    XPlaneDataSetFiles files;
    if (!findXPlaneDataSet(dataDir, &files)) {
        std::printf("writing the X-Plane data set into %s ...\n", qPrintable(dataDir));
        std::fflush(stdout);
        if (!writeXPlaneDataSet(dataDir, XPlaneDataSetSize(), &files))
            return false;
    }
    std::printf("importing it into %s ...\n", qPrintable(db));
    std::fflush(stdout);
    DatabaseBuilder builder;
    return builder.importXPlaneScenery(db, files.aptDat, true, true) && builder.importXPlaneNavData(db, files.navDat)
        && builder.importXPlaneWaypoints(db, files.fixDat) && builder.importXPlaneAirways(db, files.awyDat);
}

// Samples taken while the aircraft flies east along a parallel; a sample that starts an approach
// anyway is left out of the figures and counted, and the approach is stopped again.
Figures timeSamples(StatisticsTab& tab, RecordingSimBackend& backend, int* approaches)
{
    tab.onStartRecording();
    StatisticsTabProbe::stopSampleTimer(tab);
    QList<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < samples; ++i) {
        backend.data.longitude = -150.0 + i * 0.05;
        t.start();
        tab.onSampleData();
        const double elapsed = t.nsecsElapsed() / 1e6;
        if (StatisticsTabProbe::approachRunning(tab)) {
            ++*approaches;
            tab.onStopApproach();
        } else {
            ms.append(elapsed);
        }
    }
    tab.onStopRecording();
    return figures(ms);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir temp;
    QString db = temp.filePath(QStringLiteral("nav.db"));
    QString dataDir = temp.filePath(QStringLiteral("xplane"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db"))
            db = args.at(++i);
        else if (args.at(i) == QLatin1String("--data"))
            dataDir = args.at(++i);
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
    if (!QFile::exists(db) && !importDataSet(dataDir, db)) {
        std::printf("the data set could not be written or imported\n");
        return 1;
    }

    NavDataProvider nav;
    QElapsedTimer load;
    load.start();
    if (!nav.loadFromDatabase(db)) {
        std::printf("load failed\n");
        return 1;
    }
    std::printf("loaded %lld airports in %lld ms\n", qlonglong(nav.airports().size()), qlonglong(load.elapsed()));

    RecordingSimBackend backend;
    backend.goUp();
    // Over the South Pacific, cruising: no airport within the detection window.
    backend.data.latitude = -55.0;
    backend.data.indicatedAltitude = 35000;
    backend.data.ias = 280;
    backend.data.gForce = 1.0;

    StatisticsTab withNav;
    withNav.setSimBackend(&backend);
    withNav.setNavData(&nav);
    StatisticsTab withoutNav;
    withoutNav.setSimBackend(&backend);

    int approaches = 0;
    const Figures bare = timeSamples(withoutNav, backend, &approaches);
    const Figures scanned = timeSamples(withNav, backend, &approaches);
    // What a pass over every airport costs: the whole list copied and every distance measured.
    QList<double> fullScanMs;
    QElapsedTimer scan;
    for (int i = 0; i < samples; ++i) {
        scan.start();
        double nearest = 1e30;
        for (const AirportRecord& a : nav.airports())
            nearest = std::min(nearest, StatisticsTabProbe::haversineM(withNav, backend.data.latitude,
                                                                       backend.data.longitude, a.lat, a.lon));
        fullScanMs.append(scan.nsecsElapsed() / 1e6);
    }
    const Figures fullScan = figures(fullScanMs);
    std::printf("sample, airborne, automatic detection: median %.3f ms, worst %.3f ms (goal < 5 ms)\n",
                scanned.median, scanned.worst);
    std::printf("sample, no navigation data:            median %.3f ms, worst %.3f ms\n", bare.median, bare.worst);
    std::printf("(a pass over airports(), for reference: median %.3f ms, worst %.3f ms)\n", fullScan.median,
                fullScan.worst);
    if (approaches > 0)
        std::printf("(%d samples started an approach: left out, the approach stopped again)\n", approaches);

    // The eight charts filled through the playback path, 600 points each, painted at a size of
    // one grid cell of a full-HD window.
    StatisticsTab charts;
    for (int i = 0; i < 600; ++i) {
        AircraftData d;
        d.indicatedAltitude = 3000 + 2000 * std::sin(i / 40.0);
        d.ias = 200 + 30 * std::cos(i / 25.0);
        d.verticalSpeed = 1500 * std::sin(i / 15.0);
        d.pitch = 5 * std::sin(i / 10.0);
        d.bank = 25 * std::cos(i / 12.0);
        d.gForce = 1 + 0.3 * std::sin(i / 7.0);
        d.engineN1[0] = 80 + 10 * std::sin(i / 30.0);
        d.engineN1[1] = 81 + 10 * std::sin(i / 31.0);
        d.cdi = 2 * std::sin(i / 50.0);
        d.gsi = std::cos(i / 45.0);
        charts.injectPlaybackPoint(i, d);
    }
    const QSize size(620, 300);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QList<double> paintMs;
    QList<double> fillMs;
    // Once unmeasured: the first paint loads the fonts.
    for (int c = 0; c < StatisticsTabProbe::Count; ++c) {
        StatisticsTabProbe::chart(charts, c)->resize(size);
        StatisticsTabProbe::chart(charts, c)->render(&image);
    }
    QElapsedTimer t;
    for (int round = 0; round < paintRounds; ++round) {
        for (int c = 0; c < StatisticsTabProbe::Count; ++c) {
            LineChartWidget* chart = StatisticsTabProbe::chart(charts, c);
            t.start();
            chart->render(&image);
            paintMs.append(t.nsecsElapsed() / 1e6);
            t.start();
            {
                QPainter p(&image);
                p.fillRect(image.rect(), QColor(30, 30, 30));
            }
            fillMs.append(t.nsecsElapsed() / 1e6);
        }
    }
    const Figures paint = figures(paintMs);
    const Figures fill = figures(fillMs);
    std::printf("chart paint, 600 points, %dx%d: median %.3f ms, worst %.3f ms per chart (goal < 2 ms)\n",
                size.width(), size.height(), paint.median, paint.worst);
    std::printf("image fill, same size:          median %.3f ms, worst %.3f ms\n", fill.median, fill.worst);
    return 0;
}
