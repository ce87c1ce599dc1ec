/*
 * Writes generated BGL files to a temporary folder, then in each round takes three timings over
 * the same bytes: a plain read from disk, parseFile with a merge into one reader, and parseData on
 * buffers in memory. The disk read has to come first in a round, because it fills the buffers that
 * the memory pass parses. Byte totals and airport counts must agree between the passes, or the run
 * ends with exit code 1 before any timing is reported. The fastest round of each pass is what gets
 * printed.
 */
#include "navimport/bglreader.h"
#include "support/bglwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

// Times BglReader on a synthetic scenery set of realistic size, beside the time it takes to
// read the same files from disk in the same run.
//   bench_bgl_reader [files] [airports per file] [rounds]
namespace {

// An airport counts once itself and once more for each nested item, so one with 2 runways and 3
// frequencies adds 6.
qint64 countRecords(const BglReader& r)
{
    qint64 n = r.airports.size() + r.vors.size() + r.ndbs.size() + r.waypoints.size() + r.markers.size()
               + r.boundaries.size() + r.airwaySegments.size() + r.procedures.size()
               + r.procedureLegs.size() + r.ilsRecords.size();
    for (const BglAirport& a : r.airports)
        n += a.runways.size() + a.comFrequencies.size() + a.parkings.size() + a.taxiPaths.size()
             + a.taxiPoints.size() + a.taxiNames.size() + a.starts.size();
    return n;
}

void report(const char* what, qint64 nanoseconds, qint64 bytes, qint64 records)
{
    const double seconds = nanoseconds / 1e9;
    std::printf("%-34s %9.1f ms %10.1f MB/s", what, seconds * 1e3, bytes / 1e6 / seconds);
    if (records > 0)
        std::printf(" %12.0f records/s", records / seconds);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int files = args.size() > 1 ? args.at(1).toInt() : 300;
    const int airportsPerFile = args.size() > 2 ? args.at(2).toInt() : 100;
    const int rounds = args.size() > 3 ? args.at(3).toInt() : 3;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStringList paths;
    qint64 totalBytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < files; ++i) {
        bglwriter::SampleSize size;
        size.airports = airportsPerFile;
        size.vors = 100;
        size.ndbs = 60;
        size.markers = 30;
        size.waypoints = 700;
        size.boundaries = 10;
        const QByteArray bytes = bglwriter::sampleFile(quint32(i + 1), size);
        const QString path = dir.filePath(QStringLiteral("scenery%1.bgl").arg(i, 4, 10, QLatin1Char('0')));
        QFile file(path);
        // A short write ends the run, since totalBytes must match what the rounds read back. The
        // QFile goes out of scope on each pass, which flushes and closes it before any reading
        // starts.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        paths.append(path);
        totalBytes += bytes.size();
    }
    std::printf("generated %d files, %.1f MB, in %.1f s\n", files, totalBytes / 1e6, timer.elapsed() / 1e3);

    // -1 marks a pass with no timing yet, so the first round's value is taken as it is.
    qint64 bestDisk = -1;
    qint64 bestFile = -1;
    qint64 bestMemory = -1;
    qint64 records = 0;
    qint64 airports = 0;
    for (int round = 0; round < rounds; ++round) {
        // Baseline: the bytes alone, read whole from disk (page cache after the first round).
        QList<QByteArray> contents;
        timer.restart();
        qint64 readBytes = 0;
        for (const QString& path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            contents.append(file.readAll());
            readBytes += contents.constLast().size();
        }
        const qint64 disk = timer.nsecsElapsed();
        if (readBytes != totalBytes)
            return 1;

        // As the scenery importers use it: a fresh reader per file, merged into one.
        timer.restart();
        // Merging is part of this timing. A file that fails to parse is left out of the merge and
        // does not stop the run by itself.
        BglReader all;
        for (const QString& path : paths) {
            BglReader reader;
            if (reader.parseFile(path))
                all.mergeFrom(reader);
        }
        // Taken before countRecords, so that counting stays out of the measured time.
        const qint64 fromFile = timer.nsecsElapsed();
        records = countRecords(all);
        airports = all.airports.size();

        // The walk alone, on bytes already in memory.
        timer.restart();
        qint64 memoryRecords = 0;
        for (const QByteArray& bytes : contents) {
            BglReader reader;
            reader.parseData(bytes, QString());
            memoryRecords += reader.airports.size();
        }
        const qint64 fromMemory = timer.nsecsElapsed();
        // The per-file sum equals the merged count only while mergeFrom keeps every airport of
        // every file.
        if (memoryRecords != airports)
            return 1;

        bestDisk = bestDisk < 0 ? disk : std::min(bestDisk, disk);
        bestFile = bestFile < 0 ? fromFile : std::min(bestFile, fromFile);
        bestMemory = bestMemory < 0 ? fromMemory : std::min(bestMemory, fromMemory);
    }

    std::printf("%lld airports, %lld records in all (best of %d rounds)\n", airports, records, rounds);
    report("baseline: read files from disk", bestDisk, totalBytes, 0);
    report("parseFile per file + mergeFrom", bestFile, totalBytes, records);
    report("parseData on bytes in memory", bestMemory, totalBytes, records);
    return 0;
}
