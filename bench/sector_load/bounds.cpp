#include "bounds.h"

#include "sectorstore.h"

#include "airspace/sectorfile.h"
#include "instructor/sectormanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int circleLines = 2000;
constexpr qint64 nationalBytes = 10 * 1024 * 1024;

struct MinMedian
{
    double min = 0;
    double median = 0;
};

MinMedian minMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? MinMedian{} : MinMedian{values.front(), values[values.size() / 2]};
}

double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Kilobytes of the process from /proc/self/status ("VmRSS", "VmHWM"); 0 where there is none.
qint64 statusKb(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QByteArray circlesFile()
{
    QByteArray out = "AC R\nAN THOUSANDS OF CIRCLES\nAH 3000ft AMSL\nAL GND\nV X=" + sectorstore::openAirPoint(QPointF(6.5, 45.5)) + "\n";
    for (int i = 0; i < circleLines; ++i)
        out += "DC " + QByteArray::number(1 + i % 25) + "\n";
    return out;
}

// Airspaces as national files draw them (point lists, circles, arcs) until the file reaches
// `bytes`.
QByteArray nationalFile(qint64 bytes)
{
    std::mt19937 rng(20261217u);
    std::uniform_real_distribution<double> lon(-5.0, 9.0);
    std::uniform_real_distribution<double> lat(42.0, 51.0);
    std::uniform_int_distribution<int> points(20, 80);
    QByteArray out = "* Generated national airspace file\r\n";
    out.reserve(bytes + 4096);
    for (int i = 0; out.size() < bytes; ++i) {
        const double y = lat(rng);
        const double x = lon(rng);
        out += "AC " + QByteArray(i % 3 == 0 ? "D" : i % 3 == 1 ? "CTR" : "R") + "\r\nAN AIRSPACE "
               + QByteArray::number(i) + "\r\nAH " + (i % 2 ? QByteArray("FL115") : QByteArray("1050M AMSL"))
               + "\r\nAL " + (i % 4 ? QByteArray("GND") : QByteArray("300ft AGL")) + "\r\n";
        if (i % 10 >= 7) {
            out += "V X=" + sectorstore::openAirPoint(QPointF(x, y)) + "\r\nDC " + QByteArray::number(3 + i % 7) + "\r\n";
            continue;
        }
        const QPolygonF ring = sectorstore::circle(QPointF(x, y), 0.1 + (i % 5) * 0.05, points(rng));
        for (const QPointF& p : ring)
            out += "DP " + sectorstore::openAirPoint(p) + "\r\n";
    }
    return out;
}

qint64 pointsOf(const SectorManager& manager)
{
    qint64 points = 0;
    for (const Sector& sector : manager.sectors())
        points += sector.polygon.size();
    return points;
}

} // namespace

bool benchBounds(const QString& folder, int rounds)
{
    const QString circlesPath = folder + QStringLiteral("/circles.txt");
    const QString nationalPath = folder + QStringLiteral("/national-10mb.txt");
    if (!sectorstore::writeFile(circlesPath, circlesFile())
        || !sectorstore::writeFile(nationalPath, nationalFile(nationalBytes))) {
        std::fprintf(stderr, "cannot write the generated files in %s\n", qPrintable(folder));
        return false;
    }

    // The memory first, while the process is small: the highest the process grew during one
    // load of the 10 MB file ("VmHWM" after it, less "VmRSS" before it), beside the memory of
    // the points it stored. Later loads reuse what the allocator kept, so only this one tells.
    {
        const qint64 before = statusKb("VmRSS:");
        SectorManager manager;
        if (!manager.load(nationalPath))
            return std::fprintf(stderr, "the 10 MB file did not load\n"), false;
        const qint64 peak = statusKb("VmHWM:");
        const qint64 points = pointsOf(manager);
        const double pointsMb = points * double(sizeof(QPointF)) / 1e6;
        std::printf("10 MB OpenAir file (%.1f MB): %lld points = %.1f MB of points; the load took at its peak %.1f MB "
                    "= %.2f x the points (goal < 3)\n",
                    QFile(nationalPath).size() / 1e6, static_cast<long long>(points), pointsMb,
                    (peak - before) * 1024 / 1e6, (peak - before) * 1024 / 1e6 / pointsMb);
    }

    // One airspace of 2,000 circles. The load stops drawing at the ring's bound and leaves the
    // airspace out; beside it, the circles appended as before, the ring reserved to its exact new
    // size for every circle, and appended with room kept ahead, as now, without the bound.
    std::vector<double> loads;
    std::vector<double> exactReserve;
    std::vector<double> grown;
    for (int round = 0; round < rounds; ++round) {
        SectorManager manager;
        QElapsedTimer timer;
        timer.start();
        manager.load(circlesPath);
        loads.push_back(elapsedMs(timer));

        const QPointF centre(6.5, 45.5);
        QPolygonF ring;
        timer.start();
        for (int i = 0; i < circleLines; ++i) {
            ring.reserve(ring.size() + 181);
            sectorfile::appendCircle(ring, centre, 1 + i % 25);
        }
        exactReserve.push_back(elapsedMs(timer));
        QPolygonF kept;
        timer.start();
        for (int i = 0; i < circleLines; ++i)
            sectorfile::appendCircle(kept, centre, 1 + i % 25);
        grown.push_back(elapsedMs(timer));
        if (kept.size() != ring.size())
            return std::fprintf(stderr, "the appended rings differ\n"), false;
    }
    const MinMedian load = minMedian(loads);
    const MinMedian before = minMedian(exactReserve);
    const MinMedian now = minMedian(grown);
    std::printf("2,000 DC lines in one airspace: load min %.1f median %.1f ms (goal < 100 ms); "
                "%d circles appended with the exact size reserved each time min %.1f median %.1f ms, "
                "with room kept ahead min %.1f median %.1f ms\n",
                load.min, load.median, circleLines, before.min, before.median, now.min, now.median);

    // The 10 MB file on the calling thread, beside the plain read of its bytes.
    std::vector<double> nationalLoads;
    std::vector<double> plainReads;
    int sectors = 0;
    for (int round = 0; round < rounds; ++round) {
        SectorManager manager;
        QElapsedTimer timer;
        timer.start();
        if (!manager.load(nationalPath))
            return std::fprintf(stderr, "the 10 MB file did not load\n"), false;
        nationalLoads.push_back(elapsedMs(timer));
        sectors = int(manager.sectors().size());
        timer.start();
        QFile file(nationalPath);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty())
            return std::fprintf(stderr, "the 10 MB file cannot be read\n"), false;
        plainReads.push_back(elapsedMs(timer));
    }
    const MinMedian national = minMedian(nationalLoads);
    const MinMedian plain = minMedian(plainReads);
    std::printf("10 MB OpenAir file, %d sectors: load min %.0f median %.0f ms (goal < 1000 ms); its bytes read "
                "min %.1f median %.1f ms\n",
                sectors, national.min, national.median, plain.min, plain.median);

    // The same file in the background: a 1 ms timer on this thread measures the longest gap
    // between its ticks while the load runs and its sectors are stored. Beside it, the longest
    // gap of the same timer with nothing loading for as long (what the machine's other work
    // makes), and the time a load on this thread blocks it.
    std::vector<double> waits;
    std::vector<double> idle;
    std::vector<double> blocking;
    for (int round = 0; round < rounds; ++round) {
        SectorManager manager;
        QElapsedTimer sinceTick;
        double longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, elapsedMs(sinceTick));
            sinceTick.start();
        });
        bool done = false;
        QObject::connect(&manager, &SectorManager::loadFinished, [&](const QString&, bool ok, int, const QString&) {
            done = true;
            if (!ok)
                std::fprintf(stderr, "the background load failed\n");
        });
        ticker.start();
        sinceTick.start();
        QElapsedTimer sinceStart;
        sinceStart.start();
        manager.loadInBackground(nationalPath);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The tick after the stored sectors ends the last gap.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        waits.push_back(longest);

        const qint64 loadedFor = sinceStart.elapsed();
        longest = 0;
        sinceTick.start();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < loadedFor)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        idle.push_back(longest);

        SectorManager onThread;
        QElapsedTimer timer;
        timer.start();
        onThread.load(nationalPath);
        blocking.push_back(elapsedMs(timer));
    }
    const MinMedian wait = minMedian(waits);
    const MinMedian quiet = minMedian(idle);
    const MinMedian block = minMedian(blocking);
    std::printf("GUI thread during a background load of the 10 MB file: longest wait min %.1f median %.1f ms "
                "(goal <= 16 ms); with nothing loading min %.1f median %.1f ms; a load on the GUI thread blocks it "
                "min %.0f median %.0f ms\n",
                wait.min, wait.median, quiet.min, quiet.median, block.min, block.median);
    return true;
}
