#include "airspace/sectorfile.h"
#include "instructor/sectormanager.h"
#include "support/heldthreadpool.h"
#include "support/sectorfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <optional>
#include <random>

#include <sys/stat.h>

namespace {

// One small file per reader, each storing exactly one sector.
QByteArray sample(const QString& kind)
{
    if (kind == QLatin1String("SCT"))
        return "[ARTCC]\nSQUARE N001.00.00.000 E001.00.00.000 N001.00.00.000 E002.00.00.000\n"
               "SQUARE N001.00.00.000 E002.00.00.000 N002.00.00.000 E002.00.00.000\n";
    if (kind == QLatin1String("ESE"))
        return "[AIRSPACE]\nSECTORLINE:L1\nCOORD:N001.00.00.000:E001.00.00.000\n"
               "COORD:N001.00.00.000:E002.00.00.000\nCOORD:N002.00.00.000:E002.00.00.000\n"
               "SECTOR:S1:0:100\nBORDER:L1\n";
    if (kind == QLatin1String("GeoJSON"))
        return R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},
                  "geometry":{"type":"Polygon","coordinates":[[[1,1],[2,1],[2,2]]]}}]})";
    return "AC R\nAN ONE\nDP 01:00:00 N 001:00:00 E\nDP 01:00:00 N 002:00:00 E\nDP 02:00:00 N 002:00:00 E\n";
}

QString loadedLine(const QString& kind, const QString& path)
{
    return QStringLiteral("[SectorManager] Loaded 1 sectors from %1 \"%2\"").arg(kind, path);
}

// Axis-aligned square ring as GeoJSON positions, lon/lat from (x0, y0) to (x1, y1).
QByteArray squareFeature(const QString& id, double msa, double x0, double y0, double x1, double y1)
{
    return QStringLiteral(R"({"type":"Feature","properties":{"id":"%1","msa":%2},"geometry":{"type":"Polygon",)"
                          R"("coordinates":[[[%3,%4],[%5,%4],[%5,%6],[%3,%6],[%3,%4]]]}})")
        .arg(id)
        .arg(msa)
        .arg(x0)
        .arg(y0)
        .arg(x1)
        .arg(y1)
        .toUtf8();
}

QByteArray collection(const QList<QByteArray>& features)
{
    QByteArray joined;
    for (const QByteArray& feature : features)
        joined += (joined.isEmpty() ? "" : ",") + feature;
    return R"({"type":"FeatureCollection","features":[)" + joined + "]}";
}

// OpenAir file of `count` airspaces named prefix0, prefix1, …, each a small triangle.
QByteArray openAirFile(int count, const QString& prefix)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += "AC D\nAN " + prefix.toUtf8() + QByteArray::number(i) + "\n";
        out += "DP 10:00:00 N 010:00:00 E\nDP 10:00:00 N 011:00:00 E\nDP 11:00:00 N 011:00:00 E\n";
    }
    return out;
}

} // namespace

// The sector store: the reader chosen by the file name, the rules every reader shares, the
// store's keys and order, and the two position queries.
class tst_SectorManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyStore()
    {
        SectorManager manager;
        QVERIFY(manager.sectors().isEmpty());
        QVERIFY(manager.sectorsAt({geo::Latitude(1.5), geo::Longitude(1.5)}).isEmpty());
        QCOMPARE(manager.msaAt({geo::Latitude(1.5), geo::Longitude(1.5)}), 0.0);
    }

    // The ending alone decides, in any case; the content is never looked at.
    void readerChoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("kind");
        QTest::newRow("sct lower") << "a.sct" << "SCT" << "SCT";
        QTest::newRow("SCT upper") << "a.SCT" << "SCT" << "SCT";
        QTest::newRow("sCt mixed") << "a.sCt" << "SCT" << "SCT";
        QTest::newRow("ese lower") << "a.ese" << "ESE" << "ESE";
        QTest::newRow("ESE upper") << "a.ESE" << "ESE" << "ESE";
        QTest::newRow("json") << "a.json" << "GeoJSON" << "GeoJSON";
        QTest::newRow("JSON upper") << "a.JSON" << "GeoJSON" << "GeoJSON";
        QTest::newRow("geojson mixed") << "a.GeoJson" << "GeoJSON" << "GeoJSON";
        QTest::newRow("txt") << "a.txt" << "OpenAir" << "OpenAir";
        QTest::newRow("sua") << "a.SUA" << "OpenAir" << "OpenAir";
        QTest::newRow("aip") << "a.aip" << "OpenAir" << "OpenAir";
        QTest::newRow("no extension") << "airspace" << "OpenAir" << "OpenAir";
        QTest::newRow("sct before another ending") << "a.sct.txt" << "OpenAir" << "OpenAir";
    }
    void readerChoice()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, kind);
        SectorFixture f;
        const QString path = f.write(name, sample(content));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(loadedLine(kind, path)));
        QVERIFY(f.manager.load(path));
        QCOMPARE(f.manager.sectors().size(), 1);
        QCOMPARE(f.changed.size(), 1);
    }

    void jsonEndingHoldingOpenAir()
    {
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("keep.txt"), sample(QStringLiteral("OpenAir"))));
        f.changed.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] JSON parse error:")));
        QVERIFY(!f.load(QStringLiteral("airspace.json"), sample(QStringLiteral("OpenAir"))));
        QCOMPARE(f.manager.sectors().size(), 1);
        QCOMPARE(f.changed.size(), 0);
    }

    // Every reader puts latitude and longitude where they belong: an area a little east of 8E,
    // north of 50N, as each format writes it (GeoJSON longitude first, the others latitude
    // first), is found at its position and not at the position with the two swapped.
    void readerAxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("OpenAir points") << "a.txt"
                                        << QByteArray("AC R\nAN A\nAH 3000ft MSL\nDP 50:00:00 N 008:00:00 E\n"
                                                      "DP 50:00:00 N 009:00:00 E\nDP 51:00:00 N 009:00:00 E\n"
                                                      "DP 51:00:00 N 008:00:00 E\n");
        QTest::newRow("OpenAir circle") << "a.txt"
                                        << QByteArray("AC R\nAN A\nAH 3000ft MSL\nV X=50:30:00 N 008:30:00 E\nDC 10\n");
        QTest::newRow("OpenAir arc") << "a.txt"
                                     << QByteArray("AC R\nAN A\nAH 3000ft MSL\nV X=50:30:00 N 008:00:00 E\n"
                                                   "DB 51:00:00 N 008:00:00 E, 50:00:00 N 008:00:00 E\n");
        QTest::newRow("GeoJSON") << "a.geojson"
                                 << QByteArray(R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                                               R"("properties":{"msa":3000},"geometry":{"type":"Polygon",)"
                                               R"("coordinates":[[[8,50],[9,50],[9,51],[8,51],[8,50]]]}}]})");
        QTest::newRow("GeoJSON circle") << "a.geojson"
                                        << QByteArray(R"({"type":"Feature","properties":{"msa":3000,"radius":20000},)"
                                                      R"("geometry":{"type":"Point","coordinates":[8.5,50.5]}})");
        QTest::newRow("OpenAIP") << "a.json"
                                 << QByteArray(R"([{"_id":"A","upperLimit":{"value":3000,"unit":1,"referenceDatum":1},)"
                                               R"("geometry":{"type":"Polygon",)"
                                               R"("coordinates":[[[8,50],[9,50],[9,51],[8,51],[8,50]]]}}])");
        QTest::newRow("SCT") << "a.sct"
                             << QByteArray("[ARTCC]\nA N050.00.00.000 E008.00.00.000 N050.00.00.000 E009.00.00.000\n"
                                           "A N050.00.00.000 E009.00.00.000 N051.00.00.000 E009.00.00.000\n"
                                           "A N051.00.00.000 E009.00.00.000 N051.00.00.000 E008.00.00.000\n");
        QTest::newRow("ESE") << "a.ese"
                             << QByteArray("[AIRSPACE]\nSECTORLINE:L1\nCOORD:N050.00.00.000:E008.00.00.000\n"
                                           "COORD:N050.00.00.000:E009.00.00.000\nCOORD:N051.00.00.000:E009.00.00.000\n"
                                           "COORD:N051.00.00.000:E008.00.00.000\nSECTOR:A:0:3000\nBORDER:L1\n");
        QTest::newRow("ESE circle") << "a.ese"
                                    << QByteArray("[AIRSPACE]\nCIRCLE_SECTORLINE:C1:N050.30.00.000:E008.30.00.000:10\n"
                                                  "SECTOR:A:0:3000\nBORDER:C1\n");
    }
    void readerAxes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        SectorFixture f;
        QVERIFY(f.load(name, content));
        const geo::LatLon inside(geo::Latitude(50.5), geo::Longitude(8.3));
        const geo::LatLon swapped(geo::Latitude(8.3), geo::Longitude(50.5));
        QCOMPARE(f.manager.sectorsAt(inside).size(), 1);
        QCOMPARE(f.manager.sectorsAt(swapped).size(), 0);
        // Only the SCT boundary carries no limit.
        QCOMPARE(f.manager.msaAt(inside), name.endsWith(QLatin1String(".sct")) ? 0.0 : 3000.0);
        const QRectF box = f.manager.sectors().constFirst().polygon.boundingRect();
        QVERIFY2(box.left() >= 7.9 && box.right() <= 9.1 && box.top() >= 49.9 && box.bottom() <= 51.1,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(box.left()).arg(box.right()).arg(box.top()).arg(box.bottom())));
    }

    // Nothing is read from a path that does not open, whichever reader it goes to.
    void unopenable_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("ending");
        const QStringList endings = {".txt", ".json", ".sct", ".ese"};
        for (const QString& ending : endings) {
            QTest::newRow(qPrintable("missing " + ending)) << "missing" << ending;
            QTest::newRow(qPrintable("directory " + ending)) << "directory" << ending;
            QTest::newRow(qPrintable("under a file " + ending)) << "under a file" << ending;
        }
    }
    void unopenable()
    {
        QFETCH(QString, where);
        QFETCH(QString, ending);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("keep.txt"), sample(QStringLiteral("OpenAir"))));
        f.changed.clear();
        QString path = f.env.workPath("target" + ending);
        if (where == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(path));
        else if (where == QLatin1String("under a file"))
            path = f.write(QStringLiteral("plain"), "x") + "/target" + ending;
        // A folder is no regular file: refused before it is opened.
        const QString message = where == QLatin1String("directory") ? QStringLiteral("[SectorManager] Not a regular file: \"%1\"")
                                                                    : QStringLiteral("[SectorManager] Cannot open: \"%1\"");
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message.arg(path)));
        QVERIFY(!f.manager.load(path));
        QCOMPARE(f.ids(), QStringList{QStringLiteral("sector_0")});
        QCOMPARE(f.changed.size(), 0);
    }

    // A path that is no regular file is refused before it is opened: a FIFO nobody writes to would
    // block the load (and every later one, and the exit) for ever, a link to /dev/zero would be
    // read up to the size bound. Whichever reader the ending picks.
    void notRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ending");
        const QStringList endings = {".txt", ".json", ".sct", ".ese"};
        for (const QString& ending : endings) {
            QTest::newRow(qPrintable("FIFO " + ending)) << "fifo" << ending;
            QTest::newRow(qPrintable("link to /dev/zero " + ending)) << "/dev/zero" << ending;
            QTest::newRow(qPrintable("link to /dev/null " + ending)) << "/dev/null" << ending;
        }
    }
    void notRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, ending);
        if (kind != QLatin1String("fifo") && !QFileInfo::exists(kind))
            QSKIP("no such device here");
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("keep.txt"), sample(QStringLiteral("OpenAir"))));
        f.changed.clear();
        const QString path = f.env.workPath("sectors" + ending);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(kind, path));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("[SectorManager] Not a regular file: \"%1\"").arg(path)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded: ")));
        QVERIFY(!f.manager.load(path));
        QCOMPARE(f.manager.lastError(), QStringLiteral("不是普通文件"));
        QCOMPARE(f.ids(), QStringList{QStringLiteral("sector_0")});
        QCOMPARE(f.changed.size(), 0);
    }

    // A file is read whole but never beyond the bound; a larger one fails like an unopenable one.
    void readBound_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("one below the bound") << 15 << true;
        QTest::newRow("at the bound") << 16 << true;
        QTest::newRow("one above the bound") << 17 << false;
        QTest::newRow("far above the bound") << 100000 << false;
    }
    void readBound()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        TestEnv env;
        const QString path = TestEnv::writeFile(env.workPath("file.txt"), QByteArray(size, 'x'));
        if (!read)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("[SectorManager] File too large: \"%1\"").arg(path)));
        QByteArray content = "kept";
        QCOMPARE(sectorfile::readFile(path, 16, &content), read);
        QCOMPARE(content, read ? QByteArray(size, 'x') : QByteArray("kept"));
    }

    // Read for its lines, a file keeps its carriage returns but gives text mode's verdict (the
    // bound counted without them) and text mode's lines.
    void readForLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QByteArray>>("lines"); // none: refused
        const QList<QByteArray> twoLines = {"AC R", "AN AB"};
        QTest::newRow("CR LF, a CR inside a line") << QByteArray("AC R\r\nAN A\rB\r\n") << twoLines;
        QTest::newRow("beyond the bound only with its CRs") << QByteArray("AC R\r\r\r\nAN AB\r\r\r\n") << twoLines;
        QTest::newRow("beyond the bound") << QByteArray("AC R\nAN ABCDEFGHIJ\n") << QList<QByteArray>();
    }
    void readForLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<QByteArray>, lines);
        const bool read = !lines.isEmpty();
        TestEnv env;
        const QString path = TestEnv::writeFile(env.workPath("file.txt"), content);
        const QString tooLarge = QStringLiteral("[SectorManager] File too large: \"%1\"").arg(path);
        QByteArray textMode;
        if (!read)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(tooLarge));
        QCOMPARE(sectorfile::readFile(path, 16, &textMode), read);
        QByteArray forLines = "kept";
        if (!read)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(tooLarge));
        QCOMPARE(sectorfile::readFileForLines(path, 16, &forLines), read);
        if (!read) {
            QCOMPARE(forLines, QByteArray("kept"));
            return;
        }
        QList<QByteArray> textModeLines;
        sectorfile::forEachLine(textMode, [&](QByteArrayView line) { textModeLines << line.toByteArray(); });
        QList<QByteArray> readLines;
        sectorfile::forEachReadLine(forLines, [&](QByteArrayView line) { readLines << line.toByteArray(); });
        QCOMPARE(textModeLines, lines);
        QCOMPARE(readLines, lines);
    }

    // A file from which nothing can be read is refused with the reason, whatever its reader: the
    // store keeps what it held and nobody is told of a change.
    void nothingReadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QString empty = QStringLiteral("文件为空");
        const QString nothing = QStringLiteral("文件中没有可读取的扇区或空域");
        const QString binary = QStringLiteral("不是文本文件");
        // The first bytes of a PNG image, as a user picks a chart picture by mistake.
        static const char pngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0";
        const QByteArray png(pngStart, sizeof pngStart - 1);
        // Tim Newport-Peace airspace text: another format that OpenAir readers meet under ".txt".
        const QByteArray newportPeace = "INCLUDE=YES\nTYPE=CTA/CTR\nTITLE=LONDON CTR\nBASE=SFC\nTOPS=2500ALT\n"
                                        "POINT=N513000 W0003000\nCLOCKWISE RADIUS=8 CENTRE=N512800 W0002700 "
                                        "TO=N512600 W0003000\nPOINT=N513000 W0003000\n";
        QTest::newRow("empty OpenAir") << "a.txt" << QByteArray() << empty;
        QTest::newRow("blank OpenAir") << "a.txt" << QByteArray("\n  \r\n\t\n") << empty;
        QTest::newRow("comments OpenAir") << "a.txt" << QByteArray("* one\n\n  \r\n* two\n") << nothing;
        QTest::newRow("Tim Newport-Peace file") << "uk.txt" << newportPeace << nothing;
        QTest::newRow("image as OpenAir") << "chart.txt" << png << binary;
        // The airspace left out is named with its reason, and counted.
        QTest::newRow("cut-off OpenAir")
            << "a.txt" << QByteArray("AC D\nAN CUT CTR\nAH FL65\nAL SFC\nDP 45:39:57 N 000:47:20 W\nDP 45:4")
            << nothing + QStringLiteral("\n1 个空域未读取: CUT CTR (无法读取的边界记录: DP 45:4)");
        QTest::newRow("empty SCT") << "a.sct" << QByteArray() << empty;
        QTest::newRow("SCT without boundaries") << "a.sct" << QByteArray("[INFO]\nTEST\n[VOR]\nAAA 112.000\n") << nothing;
        QTest::newRow("image as SCT") << "a.sct" << png << binary;
        QTest::newRow("comments ESE") << "a.ese" << QByteArray("; note\n[AIRSPACE]\n;x\n") << nothing;
        QTest::newRow("object without features") << "a.geojson" << QByteArray(R"({"type":"FeatureCollection"})")
                                                 << nothing;
        QTest::newRow("empty GeoJSON") << "a.geojson" << QByteArray() << empty;
        QTest::newRow("image as GeoJSON") << "a.geojson" << png << binary;
        QTest::newRow("features without polygons")
            << "a.geojson" << QByteArray(R"({"features":[{"geometry":{"type":"Point","coordinates":[1,2]}}]})")
            << nothing;
    }
    void nothingReadable()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("keep.txt"), sample(QStringLiteral("OpenAir"))));
        const QStringList before = f.ids();
        f.changed.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded: ")));
        QVERIFY(!f.load(name, content));
        QCOMPARE(f.manager.lastError(), reason);
        QCOMPARE(f.ids(), before);
        QCOMPARE(f.changed.size(), 0);
        // A file that loads afterwards clears the reason.
        QVERIFY(f.load(QStringLiteral("keep.txt"), sample(QStringLiteral("OpenAir"))));
        QCOMPARE(f.manager.lastError(), QString());
    }

    // Read on a worker, stored on the manager's thread, one file after the other in the order
    // asked; each load ends in loadFinished() with the count or the reason. The worker is the
    // program's own: the loads end also while Qt's global pool (the raster engine's) is busy.
    void loadInBackground_data()
    {
        QTest::addColumn<bool>("globalPoolBusy");
        QTest::newRow("Qt's pool free") << false;
        QTest::newRow("Qt's pool busy") << true;
    }
    void loadInBackground()
    {
        QFETCH(bool, globalPoolBusy);
        std::optional<HeldThreadPool> busy;
        if (globalPoolBusy)
            busy.emplace(QThreadPool::globalInstance());
        SectorFixture f;
        const QString good = f.write(QStringLiteral("good.txt"), sample(QStringLiteral("OpenAir")));
        const QString other = f.write(QStringLiteral("other.txt"), "TITLE=LONDON CTR\nPOINT=N513000 W0003000\n");
        const QString json = f.write(QStringLiteral("more.geojson"), collection({squareFeature("late", 50, 0, 0, 1, 1)}));
        QSignalSpy finished(&f.manager, &SectorManager::loadFinished);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded: ")));
        f.manager.loadInBackground(good);
        f.manager.loadInBackground(other);
        f.manager.loadInBackground(json);
        QVERIFY(finished.isEmpty());
        QVERIFY(f.manager.sectors().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 10000);
        QCOMPARE(finished.at(0), (QVariantList{good, true, 1, QString()}));
        QCOMPARE(finished.at(1), (QVariantList{other, false, 0, QStringLiteral("文件中没有可读取的扇区或空域")}));
        QCOMPARE(finished.at(2), (QVariantList{json, true, 1, QString()}));
        QCOMPARE(f.manager.sectors().size(), 2);
        QCOMPARE(f.changed.size(), 2);
    }

    void clearEmptiesAndTells()
    {
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("a.txt"), sample(QStringLiteral("OpenAir"))));
        f.changed.clear();
        f.manager.clear();
        QVERIFY(f.manager.sectors().isEmpty());
        QCOMPARE(f.changed.size(), 1);
    }

    // Ids are compared as text: "sector_10" comes before "sector_2".
    void listingOrder()
    {
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("eleven.txt"), openAirFile(11, QStringLiteral("A"))));
        const QStringList expected = {"sector_0", "sector_1", "sector_10", "sector_2", "sector_3", "sector_4",
                                      "sector_5", "sector_6", "sector_7", "sector_8", "sector_9"};
        QCOMPARE(f.ids(), expected);
    }

    // Numbered ids belong to their file: a second file adds its own, and loading a file again
    // replaces only what it loaded before.
    void generatedIdsPerFile()
    {
        SectorFixture f;
        const QString first = f.write(QStringLiteral("first.txt"), openAirFile(5, QStringLiteral("F")));
        const QString second = f.write(QStringLiteral("second.txt"), openAirFile(3, QStringLiteral("S")));
        QVERIFY(f.manager.load(first));
        QVERIFY(f.manager.load(second));
        QCOMPARE(f.manager.sectors().size(), 8);
        QStringList names;
        for (const Sector& sector : f.manager.sectors())
            names << sector.id + '=' + sector.name;
        QCOMPARE(names, QStringList({"sector_0=F0", "sector_1=F1", "sector_2=F2", "sector_3=F3", "sector_4=F4",
                                     "sector_0=S0", "sector_1=S1", "sector_2=S2"}));

        QVERIFY(f.manager.load(f.write(QStringLiteral("first.txt"), openAirFile(2, QStringLiteral("N")))));
        names.clear();
        for (const Sector& sector : f.manager.sectors())
            names << sector.id + '=' + sector.name;
        QCOMPARE(names, QStringList({"sector_0=N0", "sector_1=N1", "sector_2=F2", "sector_3=F3", "sector_4=F4",
                                     "sector_0=S0", "sector_1=S1", "sector_2=S2"}));

        QVERIFY(f.manager.load(second));
        QCOMPARE(f.manager.sectors().size(), 8);
    }

    void explicitIdBesideGeneratedOne()
    {
        SectorFixture f;
        const QByteArray unnamed = R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[1,1],[2,1],[2,2]]]}})";
        QVERIFY(f.load(QStringLiteral("a.geojson"), collection({unnamed, squareFeature("geo_0", 0, 5, 5, 6, 6)})));
        QCOMPARE(f.ids(), QStringList({"geo_0", "geo_0"}));
        QCOMPARE(f.manager.sectorsAt({geo::Latitude(1.2), geo::Longitude(1.8)}).size(), 1);
        QCOMPARE(f.manager.sectorsAt({geo::Latitude(5.5), geo::Longitude(5.5)}).size(), 1);
    }

    // The smallest positive upper limit among the sectors that contain the point.
    void msaAt_data()
    {
        QTest::addColumn<QList<double>>("uppers");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("msa");
        QTest::addColumn<int>("containing");
        QTest::newRow("0, 3000, 2500") << QList<double>{0, 3000, 2500} << 1.5 << 1.5 << 2500.0 << 3;
        QTest::newRow("0 and -100") << QList<double>{0, -100} << 1.5 << 1.5 << 0.0 << 2;
        QTest::newRow("single 4500") << QList<double>{4500} << 1.5 << 1.5 << 4500.0 << 1;
        QTest::newRow("outside every sector") << QList<double>{3000} << 7.0 << 7.0 << 0.0 << 0;
        QTest::newRow("latitude NaN") << QList<double>{3000} << qQNaN() << 1.5 << 0.0 << 0;
        QTest::newRow("longitude NaN") << QList<double>{3000} << 1.5 << qQNaN() << 0.0 << 0;
        QTest::newRow("latitude first") << QList<double>{3000} << 2.5 << 1.5 << 3000.0 << 1;
        QTest::newRow("not longitude first") << QList<double>{3000} << 1.5 << 2.5 << 0.0 << 0;
    }
    void msaAt()
    {
        QFETCH(QList<double>, uppers);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, msa);
        QFETCH(int, containing);
        QList<QByteArray> features = {squareFeature("far", 9000, 20, 20, 21, 21)};
        // The containing squares span longitude 1 to 2 and latitude 0 to 3.
        for (int i = 0; i < uppers.size(); ++i)
            features << squareFeature(QStringLiteral("s%1").arg(i), uppers.at(i), 1, 0, 2, 3);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("msa.geojson"), collection(features)));
        QCOMPARE(f.manager.msaAt({geo::Latitude(lat), geo::Longitude(lon)}), msa);
        QCOMPARE(f.manager.sectorsAt({geo::Latitude(lat), geo::Longitude(lon)}).size(), containing);
    }

    void overlappingSectorsInKeyOrder()
    {
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("o.geojson"),
                       collection({squareFeature("b", 0, 0, 0, 2, 2), squareFeature("a", 0, 1, 1, 3, 3),
                                   squareFeature("c", 0, 5, 5, 6, 6)})));
        QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(1.5), geo::Longitude(1.5)})), QStringList({"a", "b"}));
        QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(0.5), geo::Longitude(0.5)})), QStringList({"b"}));
        QVERIFY(f.manager.sectorsAt({geo::Latitude(4), geo::Longitude(4)}).isEmpty());
    }

    // The box kept beside each sector only saves work: every point gets the polygon test's own
    // answer, also for rings where Qt's test reaches beyond the box (an edge whose latitudes
    // differ by less than Qt's fuzzy comparison is passed over, so a far point can count as
    // inside) and on the box's edges.
    void boxGivesThePolygonAnswer()
    {
        const QByteArray nearlyFlatEdge = R"({"type":"Feature","properties":{"id":"flat"},"geometry":{"type":"Polygon",)"
                                          R"("coordinates":[[[0,0],[10,1],[20,1.0000000000001],[0,0]]]}})";
        const QByteArray nearlyClosed = R"({"type":"Feature","properties":{"id":"open"},"geometry":{"type":"Polygon",)"
                                        R"("coordinates":[[[30,30],[40,30],[40,40],[30,40],[30.00000000000001,30]]]}})";
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("box.geojson"),
                       collection({nearlyFlatEdge, nearlyClosed, squareFeature("square", 0, 1, 1, 3, 3),
                                   squareFeature("tilted", 0, -5, -5, -4, -4)})));
        const QList<Sector> all = f.manager.sectors();
        QCOMPARE(all.size(), 4);
        const QList<double> values = {-100, -5, -4.5, -4, 0, 0.5, 1, 1.0000000000001, 2, 3, 10, 20, 30, 35, 40, 100};
        int insideSomewhere = 0;
        for (double lat : values) {
            for (double lon : values) {
                QStringList expected;
                for (const Sector& sector : all) {
                    if (sector.polygon.containsPoint(QPointF(lon, lat), Qt::OddEvenFill))
                        expected << sector.id;
                }
                insideSomewhere += expected.size();
                QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(lat), geo::Longitude(lon)})), expected);
            }
        }
        QVERIFY(insideSomewhere > 0);
        // Qt's own test counts this far point inside the ring with the nearly flat edge.
        QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(1.0), geo::Longitude(100.0)})), QStringList{QStringLiteral("flat")});
    }

    // A box keeps its corner and size, so its far edges are sums that can round a unit in the
    // last place short of the polygon's own extreme: -1.86 + (1.097 - -1.86) is 1.0969999999999998.
    // A point there is inside the polygon and must be found on either axis.
    void boxEdgeRounding_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::newRow("latitude just under the north side") << -1.86 + (1.097 - -1.86) << 10.5;
        QTest::newRow("longitude just under the east side") << 5.5 << -1.95 + (0.015 - -1.95);
    }
    void boxEdgeRounding()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("edge.geojson"),
                       collection({squareFeature("tall", 1000, 10, -1.86, 11, 1.097),
                                   squareFeature("wide", 1000, -1.95, 5, 0.015, 6)})));
        QStringList expected;
        for (const Sector& sector : f.manager.sectors()) {
            if (sector.polygon.containsPoint(QPointF(lon, lat), Qt::OddEvenFill))
                expected << sector.id;
        }
        QCOMPARE(expected.size(), 1);
        QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(lat), geo::Longitude(lon)})), expected);
        QCOMPARE(f.manager.msaAt({geo::Latitude(lat), geo::Longitude(lon)}), 1000.0);
    }

    // Thousands of sectors of every size, from airfield zones to a whole region, some of them
    // sharing edges: every query gives the polygon test's own answer in store order.
    void crowdedStoreGivesThePolygonAnswer()
    {
        std::mt19937 random(51);
        std::uniform_real_distribution<double> lon(100.0, 130.0);
        std::uniform_real_distribution<double> lat(20.0, 45.0);
        std::uniform_real_distribution<double> size(0.01, 2.0);
        QList<QByteArray> features;
        for (int i = 0; i < 1500; ++i) {
            const double x = std::round(lon(random) * 100) / 100;
            const double y = std::round(lat(random) * 100) / 100;
            const double s = i % 100 == 0 ? 20.0 : std::round(size(random) * 100) / 100;
            features << squareFeature(QByteArray::number(i), 100 + i, x, y, x + s, y + s);
        }
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("crowded.geojson"), collection(features)));
        const QList<Sector> all = f.manager.sectors();
        QCOMPARE(all.size(), 1500);
        QList<QPointF> points;
        for (int i = 0; i < 3000; ++i)
            points << QPointF(std::round(lon(random) * 100) / 100, std::round(lat(random) * 100) / 100);
        for (const Sector& sector : all) // every corner: on the edges of the boxes
            points << sector.polygon.first() << sector.polygon.at(2);
        points << QPointF(0, 0) << QPointF(179, -80) << QPointF(qQNaN(), 30) << QPointF(120, qInf());
        int found = 0;
        for (const QPointF& p : std::as_const(points)) {
            QStringList expected;
            double msa = 0;
            for (const Sector& sector : all) {
                if (!sector.polygon.containsPoint(p, Qt::OddEvenFill))
                    continue;
                expected << sector.id;
                if (sector.upper > 0 && (msa == 0 || sector.upper < msa))
                    msa = sector.upper;
            }
            found += expected.size();
            QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(p.y()), geo::Longitude(p.x())})), expected);
            QCOMPARE(f.manager.msaAt({geo::Latitude(p.y()), geo::Longitude(p.x())}), msa);
        }
        QVERIFY(found > 1000);
        // A later load is seen by the next query.
        QVERIFY(f.load(QStringLiteral("more.geojson"), collection({squareFeature("late", 50, 0, 0, 1, 1)})));
        QCOMPARE(f.manager.msaAt({geo::Latitude(0.5), geo::Longitude(0.5)}), 50.0);
    }

    void coordinateHelpers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("lat");
        QTest::newRow("north") << "N050.30.00.000 E008.00.00.000" << 50.5;
        QTest::newRow("south") << "S033.15.36 W070.00.00.000" << -(33 + 15 / 60.0 + 36 / 3600.0);
        QTest::newRow("longitude must match") << "N050.30.00.000 X008.00.00.000" << 0.0;
        QTest::newRow("lower-case hemisphere") << "n050.30.00.000 e008.00.00.000" << 0.0;
        QTest::newRow("fix name") << "ABCDE ABCDE" << 0.0;
    }
    void coordinateHelpers()
    {
        QFETCH(QString, text);
        QFETCH(double, lat);
        QCOMPARE(SectorManager::parseCoord(text), lat);
    }

    void endingHelpers()
    {
        QVERIFY(SectorManager::couldBeSct(QStringLiteral("/x/EDGG.SCT")));
        QVERIFY(!SectorManager::couldBeSct(QStringLiteral("/x/EDGG.ese")));
        QVERIFY(SectorManager::couldBeEse(QStringLiteral("/x/EDGG.eSe")));
        QVERIFY(!SectorManager::couldBeEse(QStringLiteral("/x/ese")));
    }
};

QTEST_GUILESS_MAIN(tst_SectorManager)
#include "tst_sectormanager.moc"
