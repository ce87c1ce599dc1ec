/*
 * Builds BGL files in memory with the bglwriter helpers and writes each one under a fixed seed
 * name, so a second run into the same folder overwrites the first set. The damaged and oversized
 * seeds start from finished bytes, which are then cut or patched at fixed offsets. A seed that
 * fails to save does not stop the run but makes the exit code 1; a missing argument gives 2.
 */
#include "support/bglwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace bglwriter;

// Writes the synthetic seed files of the reader's fuzz corpus into the folder given as the
// first argument: small whole files of every section kind, and a few damaged variants.
namespace {

bool save(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bglcorpusgen <folder>\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself along with missing parents, and succeeds when it already exists.
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;

    // The &= operator does not short-circuit, so save() still runs for the later seeds after one
    // has failed.
    bool ok = true;
    SampleSize one;
    ok &= save(dir, QStringLiteral("seed-all-sections.bgl"), sampleFile(1, one));

    SampleSize onlyAirports{2, 0, 0, 0, 0, 0};
    ok &= save(dir, QStringLiteral("seed-airports.bgl"), sampleFile(2, onlyAirports));
    SampleSize navaids{0, 6, 4, 3, 0, 0};
    ok &= save(dir, QStringLiteral("seed-navaids.bgl"), sampleFile(3, navaids));
    SampleSize waypoints{0, 0, 0, 0, 8, 0};
    ok &= save(dir, QStringLiteral("seed-waypoints.bgl"), sampleFile(4, waypoints));
    SampleSize boundaries{0, 0, 0, 0, 0, 3};
    ok &= save(dir, QStringLiteral("seed-boundaries.bgl"), sampleFile(5, boundaries));

    // Damaged variants of the full file: cut short, and with a record size broken.
    const QByteArray full = sampleFile(1, one);
    ok &= save(dir, QStringLiteral("seed-truncated-half.bgl"), full.left(full.size() / 2));
    ok &= save(dir, QStringLiteral("seed-truncated-table.bgl"), full.left(56 + 30));
    QByteArray brokenSize = full;
    // The patched offset is 56 + 160 + 2 = 218. The value is 16 below 2^32, so adding it to a
    // position of 16 or more wraps round in 32-bit arithmetic.
    putU32(brokenSize, 56 + 20 * 8 + 2, 0xFFFFFFF0u);
    ok &= save(dir, QStringLiteral("seed-broken-size.bgl"), brokenSize);

    // 100 airport sections sharing one table whose 200 entries all name the same 400 airports.
    {
        FileBuilder f;
        QList<QByteArray> airports;
        for (int i = 0; i < 400; ++i) {
            Airport a;
            a.id = 0x0003;
            a.ident = QStringLiteral("R%1").arg(i);
            airports.append(airport(a));
        }
        const int s = f.addSection(BglAirportSection);
        for (int i = 0; i < 200; ++i)
            f.addSubsection(s, i == 0 ? airports : QList<QByteArray>{});
        for (int i = 1; i < 100; ++i)
            f.addSection(BglAirportSection);
        QByteArray bytes = f.build();
        // Entries lie 16 bytes apart. Entry 0 already describes the airports, so the loop starts
        // at 1 and gives the others its count and data offset. One walk of the table then names
        // 200 * 400 = 80,000 airports, although only 400 are stored.
        for (int i = 1; i < 200; ++i) {
            putU32(bytes, f.tableOffset(s) + 16 * i + 4, 400);
            putU32(bytes, f.tableOffset(s) + 16 * i + 8, quint32(f.dataOffset(s, 0)));
        }
        for (int i = 1; i < 100; ++i) {
            putU32(bytes, f.sectionEntryOffset(i) + 12, quint32(f.tableOffset(s)));
            putU32(bytes, f.sectionEntryOffset(i) + 16, 200 * 16);
        }
        ok &= save(dir, QStringLiteral("seed-repeated-tables.bgl"), bytes);
    }

    // Minimal framing cases.
    QByteArray empty(56, '\0');
    putU16(empty, 2, 0x1992);
    ok &= save(dir, QStringLiteral("seed-no-sections.bgl"), empty);
    QByteArray manySections = empty;
    // The file stays 56 bytes long, so nothing follows to back the count of 100.
    putU32(manySections, 20, 100);
    ok &= save(dir, QStringLiteral("seed-hundred-sections.bgl"), manySections);
    ok &= save(dir, QStringLiteral("seed-too-small.bgl"), empty.left(55));
    return ok ? 0 : 1;
}
