/*
 * Checks how SectorManager reads OpenAir text, by writing small airspace files through
 * SectorFixture and comparing the sectors, limits, points and messages that come out. Qt Test runs
 * each slot by itself. Where a slot has a partner ending in "_data", the partner fills a table
 * first and the slot then runs once per row, reading its columns with QFETCH or QTEST. The slots
 * build their own SectorFixture, so no loaded airspace passes from one row to the next. Expected
 * log messages have to be announced with QTest::ignoreMessage before the load that prints them,
 * because a message announced but not printed fails the test.
 */
#include "instructor/sectormanager.h"
#include "support/sectorfixture.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

// Three corners, (10, 10), (11, 10) and (11, 11) as longitude and latitude, the smallest boundary
// that encloses an area. It has no "AC" of its own, so the text put before it must open an
// airspace and end with a line break. It ends with one too, so further records can be appended
// directly.
const QByteArray triangle = "DP 10:00:00 N 010:00:00 E\nDP 10:00:00 N 011:00:00 E\nDP 11:00:00 N 011:00:00 E\n";

} // namespace

// OpenAir airspace text files: the records read, the class colours, limits, points and the
// airspaces that are dropped.
class tst_SectorOpenAir : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each file holds one airspace with three points; the columns describe what is stored.
    void records_data()
    {
        // The test puts the triangle after this text. Each row therefore needs an "AC" and a final
        // line break, or the points would belong to no airspace or run into the last record.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("lower");
        QTest::addColumn<QString>("border");

        // The unit stands directly after the number in one limit and after a blank in the other,
        // and both are read. The "AF" value is compared as text, so "118.100" keeps its trailing
        // zeros.
        QTest::newRow("all records") << QByteArray("AC D\nAN TMA ONE\nAF 118.100\nAH 4500ft MSL\nAL 1500 ft\n")
                                     << "TMA ONE" << "118.100" << 4500.0 << 1500.0 << "#0000ff";
        QTest::newRow("keywords in any case") << QByteArray("ac D\naN lower\nAf 121.5\nah 95\nAl 5\n") << "lower"
                                              << "121.5" << 95.0 << 5.0 << "#0000ff";
        // Flight levels are hundreds of feet, so the limit compares with altitudes.
        QTest::newRow("flight level") << QByteArray("AC C\nAH FL95\n") << "" << "" << 9500.0 << 0.0 << "#0000ff";
        // The blank between "FL" and the number is optional and the letters may be in either case:
        // "FL 245" gives 245 * 100 = 24500 and "fl65" gives 65 * 100 = 6500.
        QTest::newRow("flight level with a blank, lower limit") << QByteArray("AC C\nAH FL 245\nAL fl65\n") << ""
                                                                << "" << 24500.0 << 6500.0 << "#0000ff";
        QTest::newRow("decimal limit") << QByteArray("AC C\nAH 2500.5 ft\n") << "" << "" << 2500.5 << 0.0 << "#0000ff";
        // Both limits end up as 0.0, so the number alone can't tell "no limit" from "the ground".
        // The reference stored beside it does that, which limitReference checks.
        QTest::newRow("limits without digits") << QByteArray("AC C\nAH UNL\nAL GND\n") << "" << "" << 0.0 << 0.0
                                               << "#0000ff";
        // A repeated record replaces the earlier value even when the unit changes: 3000 feet gives
        // way to 100 * 100 = 10000, with no choice of the higher or lower one.
        QTest::newRow("later limit wins") << QByteArray("AC C\nAH 3000\nAH FL100\n") << "" << "" << 10000.0 << 0.0
                                          << "#0000ff";
        // The last "AH" counts even when it can't be read. Keeping the 10000 of the earlier record
        // would show a limit that the file has since replaced, so the value falls back to 0.
        QTest::newRow("later limit not understood: unknown") << QByteArray("AC C\nAH FL100\nAH NOTAM\n") << "" << ""
                                                             << 0.0 << 0.0 << "#0000ff";
        QTest::newRow("rest trimmed") << QByteArray("AC C\nAN    spaced name   \n") << "spaced name" << "" << 0.0
                                      << 0.0 << "#0000ff";
        // Only a blank separates a keyword from its text. "AN" followed by a tab isn't a name
        // record, so the name read before it stays.
        QTest::newRow("tab after keyword ignored") << QByteArray("AC C\nAN first\nAN\tsecond\n") << "first" << ""
                                                   << 0.0 << 0.0 << "#0000ff";
        QTest::newRow("comment line") << QByteArray("AC C\n*AN comment\nAN kept\n") << "kept" << "" << 0.0 << 0.0
                                      << "#0000ff";
        // Nothing is open before the first "AC", so the name, the limit and the point ahead of it
        // have no owner. The point must not slip into the ring either: records() expects four
        // points here, and a kept early point would make five.
        QTest::newRow("records before the first class") << QByteArray("AN early\nAH 500\nDP 01:00:00 N 001:00:00 E\nAC C\n")
                                                        << "" << "" << 0.0 << 0.0 << "#0000ff";
        QTest::newRow("CR LF and trailing blanks") << QByteArray("AC R \r\nAN crlf\r\nAH 700 \r\n") << "crlf" << ""
                                                   << 700.0 << 0.0 << "#ff0000";
        // Carriage returns are taken out wherever they stand, not just at the line end. "A\rB "
        // becomes "AB" once the trailing blank is trimmed, and "12\r1.5" becomes "121.5".
        QTest::newRow("carriage returns inside lines left out") << QByteArray("AC R\r\r\nAN A\rB \r\nAF 12\r1.5\r\n")
                                                                << "AB" << "121.5" << 0.0 << 0.0 << "#ff0000";
        // Each of the two invalid bytes becomes one replacement character (EF BF BD in UTF-8), and
        // the rest of the name survives. The letter after the hex escape matters: an escape takes
        // in every hex digit that follows, and "R" ends it where A to F would not.
        QTest::newRow("bytes that are not UTF-8") << QByteArray("AC R\nAN Z\xff\xfeRICH\n")
                                                  << QString::fromUtf8("Z\xef\xbf\xbd\xef\xbf\xbdRICH") << "" << 0.0
                                                  << 0.0 << "#ff0000";
        QTest::newRow("UTF-8 name") << QByteArray("AC P\nAN Zürich\n") << QString::fromUtf8("Zürich") << "" << 0.0
                                    << 0.0 << "#ff0000";
    }
    // Loads one row's text followed by the triangle and compares every stored field except the
    // limit references and texts, which limitAsWritten and limitReference cover.
    void records()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, frequency);
        QFETCH(double, upper);
        QFETCH(double, lower);
        QFETCH(QString, border);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("a.txt"), content + triangle));
        QCOMPARE(f.manager.sectors().size(), 1);
        const Sector sector = f.manager.sectors().constFirst();
        // The id is built from the airspace's position in the file, counted from zero, so a lone
        // airspace is "sector_0".
        QCOMPARE(sector.id, QStringLiteral("sector_0"));
        QCOMPARE(sector.name, name);
        QCOMPARE(sector.frequency, frequency);
        QCOMPARE(sector.upper, upper);
        QCOMPARE(sector.lower, lower);
        QCOMPARE(sector.borderColor, border);
        // The fill is derived from the border by appending "20", so "#0000ff" gives "#0000ff20". A
        // new colour needs no separate fill column here.
        QCOMPARE(sector.fillColor, border + "20");
        // The three corners plus the repeated first one that closes the ring. A fifth point would
        // mean that a record of the row had been taken as a point.
        QCOMPARE(sector.polygon.size(), 4);
    }

    // The class is compared exactly, with case.
    void classColours_data()
    {
        QTest::addColumn<QString>("airspaceClass");
        QTest::addColumn<QString>("border");
        // The class serves as row name and as data, so a failing row names the class itself.
        for (const char* red : {"R", "Q", "P"})
            QTest::newRow(red) << red << "#ff0000";
        for (const char* blue : {"C", "CTR", "D"})
            QTest::newRow(blue) << blue << "#0000ff";
        // Green is the colour of whatever matches none of the red and blue classes. The lower-case
        // spellings "r", "q", "ctr" and "d" belong here because the comparison respects case,
        // unlike the comparison of keywords, where "ac" works as "AC".
        for (const char* green : {"r", "q", "ctr", "d", "E", "GP", "TMZ", "RMZ", "W"})
            QTest::newRow(green) << green << "#00aa00";
    }
    void classColours()
    {
        QFETCH(QString, airspaceClass);
        QFETCH(QString, border);
        SectorFixture f;
        // The file is called "a.sua" here and "a.txt" in most other tests, so both endings have to
        // lead to the OpenAir reader.
        QVERIFY(f.load(QStringLiteral("a.sua"), "AC " + airspaceClass.toUtf8() + "\n" + triangle));
        QCOMPARE(f.manager.sectors().constFirst().borderColor, border);
        QCOMPARE(f.manager.sectors().constFirst().fillColor, border + "20");
    }

    // Every point line of a file with four good points around it: "stored" tells whether the
    // line under test adds its point (as the fourth, before the ring is closed).
    void points_data()
    {
        // The line under test comes after the triangle, so a stored point sits at index 3. In rows
        // with "stored" false the two coordinates are placeholders that the test doesn't read.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // 8 degrees, 15 minutes and 30 seconds make 8 + 0.25 + 0.008333 = 8.258333 degrees. The
        // rows store longitude as x and latitude as y, the reverse of their order in the file.
        const double lon = 8 + 15 / 60.0 + 30 / 3600.0;
        QTest::newRow("north east") << QByteArray("DP 47:30:00 N 008:15:30 E") << true << lon << 47.5;
        // South and west turn the sign of the whole value, after minutes and seconds are added:
        // 47:30:00 S is -47.5, not -47 + 0.5.
        QTest::newRow("south west") << QByteArray("DP 47:30:00 S 008:15:30 W") << true << -lon << -47.5;
        QTest::newRow("lower case") << QByteArray("dp 47:30:00 s 008:15:30 w") << true << -lon << -47.5;
        QTest::newRow("hemisphere joined") << QByteArray("DP 47:30:00N 008:15:30E") << true << lon << 47.5;
        QTest::newRow("decimal seconds") << QByteArray("DP 47:30:00.5 N 008:15:30 E") << true << lon
                                         << 47.5 + 0.5 / 3600.0;
        QTest::newRow("trailing comment") << QByteArray("DP 47:30:00 N 008:15:30 E ; VOR") << true << lon << 47.5;
        // With two fields instead of three, the second holds minutes with a fraction: 47:30.5 is
        // 47 + 30.5 / 60 = 47.508333.
        QTest::newRow("decimal minutes") << QByteArray("DP 47:30.5 N 008:15.5 E") << true << 8 + 15.5 / 60
                                         << 47 + 30.5 / 60;
        // The "N" closes the latitude although the longitude's digits touch it. Latitude is 45 +
        // 0.65 + 0.015833 = 45.665833, and longitude is -0.788889, which keeps its sign although
        // its degrees are 00.
        QTest::newRow("no blank after the hemisphere")
            << QByteArray("DP 45:39:57 N00:47:20 W") << true << -(47 / 60.0 + 20 / 3600.0)
            << 45 + 39 / 60.0 + 57 / 3600.0;
        QTest::newRow("no blanks at all") << QByteArray("DP 47:30:00N008:15:30E") << true << lon << 47.5;
        // As two national files write all their points.
        QTest::newRow("hemisphere joined, one-digit degrees")
            << QByteArray("DP 48:10:34N 3:24:33W") << true << -(3 + 24 / 60.0 + 33 / 3600.0)
            << 48 + 10 / 60.0 + 34 / 3600.0;
        QTest::newRow("hemisphere before the longitude")
            << QByteArray("DP 45:19:40 N06:53:02 E") << true << 6 + 53 / 60.0 + 2 / 3600.0
            << 45 + 19 / 60.0 + 40 / 3600.0;
        QTest::newRow("more digits than a double holds")
            << QByteArray("DP 47:30:00.12345678901234567 N 008:15:30 E") << true << lon
            << 47.5 + QByteArray("00.12345678901234567").toDouble() / 3600.0;
        // The carriage return stands between the hemisphere letter and the blank. It is gone
        // before the point is read, so the line counts as an ordinary one.
        QTest::newRow("carriage return inside") << QByteArray("DP 47:30:00 N\r 008:15:30 E") << true << lon << 47.5;
        // These two rows both store nothing, but for different reasons. This one is a point record
        // whose coordinates can't be read, which costs the whole airspace. The next isn't a point
        // record, so the triangle still loads without it.
        QTest::newRow("decimal degrees") << QByteArray("DP 47.5 8.25") << false << 0.0 << 0.0;
        QTest::newRow("tab after DP") << QByteArray("DP\t47:30:00 N 008:15:30 E") << false << 0.0 << 0.0;
    }
    // Follows one of three paths: the point is stored, the line is passed over and the triangle
    // stays as it was, or the unreadable point removes the airspace and the load fails.
    void points()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, stored);
        QFETCH(double, x);
        QFETCH(double, y);
        SectorFixture f;
        // A point line that is no point leaves its airspace out, named with the line; "DP" with
        // a tab is no point record at all and is passed over.
        const bool pointRecord = line.startsWith("DP ");
        // The file holds a single airspace, so losing it gives two warnings, one for the airspace
        // and one for the file, and load returns false.
        if (!stored && pointRecord) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Airspace left out")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded")));
            QVERIFY(!f.load(QStringLiteral("a.txt"), "AC C\n" + triangle + line + "\n"));
            QCOMPARE(SectorManager::leftOutSummary(f.manager.lastLeftOut()),
                     QStringLiteral("1 个空域未读取: 第 1 行的空域 (无法读取的边界记录: %1)").arg(QString::fromUtf8(line)));
            return;
        }
        QVERIFY(f.load(QStringLiteral("a.txt"), "AC C\n" + triangle + line + "\n"));
        const QPolygonF ring = f.manager.sectors().constFirst().polygon;
        // Three corners, the stored point and the closing point make 5; without the stored point
        // it is 4.
        QCOMPARE(ring.size(), stored ? 5 : 4);
        if (stored) {
            // Index 3 follows the three triangle corners, which shows that points keep the order
            // of the file.
            QCOMPARE(ring.at(3).x(), x);
            QCOMPARE(ring.at(3).y(), y);
        }
        // Whatever the line under test did, the ring has to end on the point where it began.
        QCOMPARE(ring.constLast(), ring.constFirst());
    }

    // Covers what happens to the points once the airspace ends: an open ring is closed, a closed
    // one isn't closed twice, and one with too few points isn't stored. An empty "ring" stands for
    // the last case.
    void ringFinishing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("ring");
        QTest::newRow("three points closed") << triangle
                                             << "10.000000 10.000000; 11.000000 10.000000; 11.000000 11.000000; "
                                                "10.000000 10.000000";
        // The fourth point equals the first, so the ring is already complete. The expected text is
        // the same as in the row above; a second closing point would add a fifth pair.
        QTest::newRow("already closed") << triangle + "DP 10:00:00 N 010:00:00 E\n"
                                        << "10.000000 10.000000; 11.000000 10.000000; 11.000000 11.000000; "
                                           "10.000000 10.000000";
        QTest::newRow("two points") << QByteArray("DP 10:00:00 N 010:00:00 E\nDP 10:00:00 N 011:00:00 E\n") << "";
    }
    void ringFinishing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, ring);
        SectorFixture f;
        // A file whose only airspace has too few points holds nothing, and says so.
        if (ring.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded")));
        // load reports success only when something was stored, so the result has to agree with
        // whether the row expects a ring.
        QCOMPARE(f.load(QStringLiteral("a.txt"), "AC C\n" + content), !ring.isEmpty());
        QCOMPARE(f.manager.sectors().size(), ring.isEmpty() ? 0 : 1);
        if (!ring.isEmpty())
            QCOMPARE(SectorFixture::ring(f.manager.sectors().constFirst().polygon), ring);
    }

    // Blocks that only set the pen and brush for the airspaces after them ("AC", "SP", "SB" with no
    // name and nothing drawn) are no airspaces and are never told as left out; an airspace left
    // out without a name of its own is named by the line its "AC" stands on.
    void styleBlocksAndUnnamedAirspaces()
    {
        // The file holds four "AC" blocks. The first and third only set pen and brush, the second
        // is a complete airspace, and the fourth has limits and two points but no name.
        SectorFixture f;
        // The triangle is copied before replace because replace changes its object and the shared
        // constant must stay as it is. The line ends become CR LF to match the rest of the file.
        const QString path = f.write(QStringLiteral("national.txt"),
                                     "* Pen and brush for what follows\r\n"
                                     "AC R\r\nSP 0,1,255,0,0\r\nSB -1,-1,-1\r\n"
                                     "\r\n"
                                     "AC R\r\nAN GOOD\r\nAL GND\r\nAH 4500ft MSL\r\n" + QByteArray(triangle).replace('\n', "\r\n")
                                         + "AC Q\r\nSP 0,1,0,0,255\r\nSB 0,0,255\r\n"
                                           "AC Q\r\nAH 2000ft MSL\r\nAL GND\r\n"
                                           "DP 50:00:00 N 015:00:00 E\r\nDP 50:01:00 N 015:00:00 E\r\n");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left out: \"第 16 行的空域\"")));
        QVERIFY(f.manager.load(path));
        // GOOD is the second block and gets number 1, so a style block takes up a number although
        // it is neither stored nor reported.
        QCOMPARE(f.ids(), QStringList{QStringLiteral("sector_1")});
        // The summary counts one airspace, not three. The two style blocks are absent from it,
        // while the unnamed block is reported because it has limits and points.
        QCOMPARE(SectorManager::leftOutSummary(f.manager.lastLeftOut()),
                 QStringLiteral("1 个空域未读取: 第 16 行的空域 (边界少于三个不同的点)"));
    }

    // "AC" without its class is not a record: what follows still belongs to the airspace before.
    void classWithoutText()
    {
        SectorFixture f;
        // Had the bare "AC" opened an airspace, "first" would have been left without a boundary
        // and the triangle would have gone to a second id. Instead the later "AN" renames the one
        // that is still open.
        QVERIFY(f.load(QStringLiteral("a.txt"), "AC R\nAN first\nAC\nAN second\n" + triangle));
        QCOMPARE(f.ids(), QStringList{QStringLiteral("sector_0")});
        QCOMPARE(f.manager.sectors().constFirst().name, QStringLiteral("second"));
    }

    // An airspace in the published layout: class, name, limits, pen and brush, a circle, arcs
    // and points, each stored under the number it had in the file.
    void publishedLayout()
    {
        // Three airspaces that differ in how they are drawn: a circle, a plain polygon that
        // repeats its first point, and an arc followed by points. "SP", "SB" and "AT" stand among
        // the records that matter and must not disturb them; the "AT" position in particular must
        // not become a corner.
        const QByteArray file = "*## Sample airspace file\r\n"
                                "*\r\n"
                                "AC CTR\r\n"
                                "AN ZURICH CTR\r\n"
                                "AH 4500ft AMSL\r\n"
                                "AL GND\r\n"
                                "SP 0,1,0,0,255\r\n"
                                "SB -1,-1,-1\r\n"
                                "V X=47:27:30 N 008:33:00 E\r\n"
                                "DC 5\r\n"
                                "\r\n"
                                "AC R\r\n"
                                "AN LS-R4 BRIENZ\r\n"
                                "AF 128.375\r\n"
                                "AH FL130\r\n"
                                "AL 3000ft AMSL\r\n"
                                "AT 46:42:30 N 008:05:00 E\r\n"
                                "DP 46:45:00 N 008:00:00 E\r\n"
                                "DP 46:45:00 N 008:10:00 E\r\n"
                                "DP 46:40:00 N 008:10:00 E\r\n"
                                "DP 46:40:00 N 008:00:00 E\r\n"
                                "DP 46:45:00 N 008:00:00 E\r\n"
                                "\r\n"
                                "AC Q\r\n"
                                "AN DANGER D-12\r\n"
                                "AH 2000ft AGL\r\n"
                                "AL SFC\r\n"
                                "V D=+\r\n"
                                "V X=46:30:00 N 007:30:00 E\r\n"
                                "DB 46:31:00 N 007:30:00 E, 46:30:00 N 007:31:00 E\r\n"
                                "DP 46:29:00 N 007:29:00 E\r\n"
                                "DP 46:28:00 N 007:28:00 E\r\n";
        SectorFixture f;
        const QString path = f.write(QStringLiteral("switzerland.txt"), file);
        // A plain string has to match the whole message, so the path belongs in it. The path is
        // known only after the file is written, which is why write and load are separate steps
        // here.
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("[SectorManager] Loaded 3 sectors from OpenAir \"%1\"").arg(path)));
        QVERIFY(f.manager.load(path));
        QCOMPARE(f.ids(), QStringList({"sector_0", "sector_1", "sector_2"}));
        const Sector sector = f.sector(QStringLiteral("sector_1"));
        QCOMPARE(sector.name, QStringLiteral("LS-R4 BRIENZ"));
        QCOMPARE(sector.frequency, QStringLiteral("128.375"));
        // FL130 is 130 * 100 = 13000 feet, while upperText beside it keeps the spelling of the
        // file.
        QCOMPARE(sector.upper, 13000.0);
        QCOMPARE(sector.upperText, QStringLiteral("FL130"));
        QCOMPARE(sector.lower, 3000.0);
        QCOMPARE(sector.borderColor, QStringLiteral("#ff0000"));
        // The file lists five points with the last equal to the first, and five come back. 8:10 is
        // 8.166667 and 46:40 is 46.666667; the position after "AT" (46:42:30, 8:05) doesn't
        // appear.
        QCOMPARE(SectorFixture::ring(sector.polygon),
                 QStringLiteral("8.000000 46.750000; 8.166667 46.750000; 8.166667 46.666667; 8.000000 46.666667; "
                                "8.000000 46.750000"));
        // The position lies inside LS-R4 alone, so one sector is found and the altitude in the
        // next check can come from no other airspace.
        QCOMPARE(f.manager.sectorsAt({geo::Latitude(46.7), geo::Longitude(8.05)}).size(), 1);
        QCOMPARE(f.manager.msaAt({geo::Latitude(46.7), geo::Longitude(8.05)}), 13000.0);
        // The control zone is the 5 nm circle; the danger area's quarter arc runs clockwise from
        // north to east of its centre and then through the two points.
        QCOMPARE(f.sector(QStringLiteral("sector_0")).upper, 4500.0);
        // The zone's centre, 47:27:30 N 008:33:00 E, in decimal degrees. The two checks after it
        // move north by 4 and 6 minutes of latitude, about 4 and 6 nautical miles, one on each
        // side of the 5 nm edge.
        QCOMPARE(f.manager.msaAt({geo::Latitude(47.0 + 27.5 / 60), geo::Longitude(8.55)}), 4500.0);
        QCOMPARE(f.manager.msaAt({geo::Latitude(47.0 + 27.5 / 60 + 4.0 / 60), geo::Longitude(8.55)}), 4500.0);
        QCOMPARE(f.manager.msaAt({geo::Latitude(47.0 + 27.5 / 60 + 6.0 / 60), geo::Longitude(8.55)}), 0.0);
        const QPolygonF danger = f.sector(QStringLiteral("sector_2")).polygon;
        // The first point of the ring is the arc's start as the file gives it, 46:31:00 N, with
        // nothing such as the centre put before it.
        QCOMPARE(danger.first(), QPointF(7.5, 46.5 + 1 / 60.0));
        // A quarter circle in steps of at most 2 degrees takes about 45 steps, so 46 points; the
        // two "DP" points and the closing one bring it to about 49. A value near 4 would mean that
        // the arc had been left as a straight line.
        QVERIFY(danger.size() > 40);
        // A position a little north-east of the centre, inside the quarter that a clockwise arc
        // from north to east sweeps.
        QCOMPARE(f.manager.sectorsAt({geo::Latitude(46.505), geo::Longitude(7.505)}).size(), 1);
    }

    // An airspace that encloses nothing (out and back along one edge) between two drawn ones is
    // dropped and leaves a gap in the numbers.
    void droppedAirspaceLeavesGap()
    {
        SectorFixture f;
        // The middle airspace has three point records but just two different positions, so it
        // encloses no area. Its number 1 is not handed on, and the last airspace stays "sector_2".
        QVERIFY(f.load(QStringLiteral("a.txt"), "AC C\n" + triangle
                                                    + "AC R\nDP 10:00:00 N 010:00:00 E\nDP 10:00:00 N 011:00:00 E\n"
                                                      "DP 10:00:00 N 010:00:00 E\n"
                                                    + "AC D\n" + triangle));
        QCOMPARE(f.ids(), QStringList({"sector_0", "sector_2"}));
    }

    // Arcs and circles become points; each shape's area on the map (nm², from the points on a
    // local flat projection) and a point on either side of its curve are checked against plain
    // geometry: a circle of radius r covers pi r², a half disc half of it.
    void curves_data()
    {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("insideBearing"); // 5 nm from the centre
        // The shapes are built on a radius of 10 nm, so the full disc is about 314.16 nm², a half
        // 157.08 and a quarter 78.54.
        const double disc = M_PI * 10 * 10;
        // The value 200 does double duty: the test recognises the full circle by it and then
        // expects the opposite side to be inside as well. No other row may use it.
        QTest::newRow("circle") << QByteArray("V X=31:08:37 N 121:47:34 E\nDC 10\n") << disc << 200.0;
        // "DA" gives radius, start bearing and end bearing. Clockwise from 270 to 90 passes
        // through north, so bearing 0 is inside; anticlockwise, as in the next row, the same
        // angles pass through south and 180 is inside.
        QTest::newRow("arc by angles, clockwise")
            << QByteArray("V X=31:08:37 N 121:47:34 E\nDA 10,270,90\n") << disc / 2 << 0.0;
        QTest::newRow("arc by angles, anticlockwise")
            << QByteArray("V D=-\nV X=31:08:37 N 121:47:34 E\nDA 10, 270, 90\n") << disc / 2 << 180.0;
        // The two points lie 10 minutes of latitude north and south of the centre, so the radius
        // is about 10 nm. Clockwise from north to south runs through east, which makes 90 the
        // inside bearing.
        QTest::newRow("arc through points, clockwise")
            << QByteArray("V X=31:08:37 N 121:47:34 E\nDB 31:18:37 N 121:47:34 E, 30:58:37 N 121:47:34 E\n")
            << disc / 2 << 90.0;
        // Also leaves out the blanks in the centre and after the comma, so the direction and the
        // tight spelling are tested in one row.
        QTest::newRow("arc through points, anticlockwise")
            << QByteArray("V D=-\nV X=31:08:37N121:47:34E\nDB 31:18:37 N 121:47:34 E,30:58:37 N 121:47:34 E\n")
            << disc / 2 << 270.0;
        // The centre is itself a point of the ring, which turns the arc into a pie slice; without
        // it the ring would be the smaller piece between arc and chord. 08.6167 minutes are 8
        // minutes and 37 seconds, the same centre as in the other rows.
        QTest::newRow("decimal minutes, quarter pie")
            << QByteArray("DP 31:08.6167 N 121:47.5667 E\nV X=31:08.6167 N 121:47.5667 E\nDA 10,0,90\n") << disc / 4
            << 45.0;
    }
    // Checks each shape three ways: its area, the spacing of its points along the curve, and the
    // altitude found at positions inside, opposite and beyond the radius.
    void curves()
    {
        QFETCH(QByteArray, drawing);
        QFETCH(double, area);
        QFETCH(double, insideBearing);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("curves.txt"), "AC D\nAN CURVE\nAH 3000ft\n" + drawing));
        QCOMPARE(f.manager.sectors().size(), 1);
        const QPolygonF ring = f.manager.sectors().constFirst().polygon;
        const QPointF centre(121 + 47 / 60.0 + 34 / 3600.0, 31 + 8 / 60.0 + 37 / 3600.0);
        const double nmPerDegree = 60.0;
        // A degree of longitude shrinks with the cosine of the latitude. At 31.14 degrees it is
        // about 60 * 0.856 = 51.35 nm, against 60 nm for a degree of latitude.
        const double xScale = nmPerDegree * std::cos(centre.y() * M_PI / 180.0);
        const double enclosed = SectorFixture::areaNm2(ring, centre);
        // The points lie on the circle and the edges cut inside it. With 2-degree steps this loses
        // about 0.02 percent of the area, so the 1 percent allowed also covers the flat
        // projection, while a wrong radius or direction would exceed it.
        QVERIFY2(std::abs(enclosed - area) < 0.01 * area,
                 qPrintable(QStringLiteral("%1 nm² against %2").arg(enclosed).arg(area)));
        // No step of the curve spans more than 2 degrees of its centre.
        for (qsizetype i = 0; i + 1 < ring.size(); ++i) {
            // Each corner as an offset from the centre in nm, east as x and north as y.
            const QPointF a((ring[i].x() - centre.x()) * xScale, (ring[i].y() - centre.y()) * nmPerDegree);
            const QPointF b((ring[i + 1].x() - centre.x()) * xScale, (ring[i + 1].y() - centre.y()) * nmPerDegree);
            // The middle of an edge tells a short step along the curve from a long straight edge:
            // the middle of a half disc's closing chord lies near the centre although both its
            // ends are 10 nm out.
            const QPointF middle = (a + b) / 2;
            // Only edges that stay beyond 9 nm at both ends and in the middle are measured, which
            // skips chords and the sides of the pie slice. atan2 takes x first to give a bearing
            // from north, and remainder brings the difference into half a turn either way, so 359
            // to 1 counts as 2 degrees, not 358. The extra 0.05 degrees allows for the flat
            // projection.
            if (std::hypot(a.x(), a.y()) > 9 && std::hypot(b.x(), b.y()) > 9 && std::hypot(middle.x(), middle.y()) > 9)
                QVERIFY(std::abs(std::remainder(std::atan2(a.x(), a.y()) - std::atan2(b.x(), b.y()), 2 * M_PI))
                        <= 2.05 * M_PI / 180);
        }
        // The reverse of the scaling above: turns a bearing and a distance from the centre back
        // into longitude and latitude.
        const auto at = [&](double bearing, double nm) {
            const double r = bearing * M_PI / 180;
            return QPointF(centre.x() + nm * std::sin(r) / xScale, centre.y() + nm * std::cos(r) / nmPerDegree);
        };
        const QPointF in = at(insideBearing, 5);
        const QPointF out = at(insideBearing + 180, 5);
        const QPointF beyond = at(insideBearing, 11);
        QCOMPARE(f.manager.msaAt({geo::Latitude(in.y()), geo::Longitude(in.x())}), 3000.0);
        // For half discs and the quarter, the position opposite the inside one is outside the
        // shape and has no altitude. The full circle, known by its bearing of 200, covers both
        // sides.
        QCOMPARE(f.manager.msaAt({geo::Latitude(out.y()), geo::Longitude(out.x())}), insideBearing == 200.0 ? 3000.0 : 0.0);
        // 11 nm is past the 10 nm radius in the same direction as the inside position, so the
        // shape must end between 5 and 11 nm.
        QCOMPARE(f.manager.msaAt({geo::Latitude(beyond.y()), geo::Longitude(beyond.x())}), 0.0);
    }

    // Every point of an arc or circle lies where the great-circle formula puts it: evenly spaced
    // bearings no more than 2 degrees apart, the radius going evenly from one end to the other.
    // Arcs through north and south, both ways round, across the date line and south of the
    // equator.
    void curvePoints_data()
    {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("from"); // bearing, degrees; NaN: towards `fromPoint`
        QTest::addColumn<double>("fromNm");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("toNm");
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<QPointF>("fromPoint");
        QTest::addColumn<QPointF>("toPoint");
        const QPointF shanghai(121 + 47 / 60.0 + 34 / 3600.0, 31 + 8 / 60.0 + 37 / 3600.0);
        const QByteArray atShanghai = "V X=31:08:37 N 121:47:34 E\n";
        // NaN in "from" marks the rows whose arc is given by two points. Their distances are
        // written as 0.0 just to fill the columns; the test works out bearings and distances from
        // the points.
        const double nan = qQNaN();
        const QPointF none;
        // A full turn is written as 0 to 360, and the test recognises a circle by that difference
        // of exactly 360.
        QTest::newRow("circle") << atShanghai + "DC 10\n" << shanghai << 0.0 << 10.0 << 360.0 << 10.0 << true
                                << none << none;
        QTest::newRow("circle south of the equator")
            << QByteArray("V X=33:56:46 S 151:10:37 E\nDC 3.5\n")
            << QPointF(151 + 10 / 60.0 + 37 / 3600.0, -(33 + 56 / 60.0 + 46 / 3600.0)) << 0.0 << 3.5 << 360.0 << 3.5
            << true << none << none;
        // The end bearing is smaller than the start, yet the arc is 20 degrees long, not 340. A
        // plain subtraction gives -340, which has to be brought back into the range of one turn.
        QTest::newRow("clockwise through north") << atShanghai + "DA 10,350,10\n" << shanghai << 350.0 << 10.0
                                                 << 10.0 << 10.0 << true << none << none;
        QTest::newRow("anticlockwise through north") << "V D=-\n" + atShanghai + "DA 10,10,350\n" << shanghai
                                                     << 10.0 << 10.0 << 350.0 << 10.0 << false << none << none;
        QTest::newRow("clockwise through south") << atShanghai + "DA 8,170,190\n" << shanghai << 170.0 << 8.0
                                                 << 190.0 << 8.0 << true << none << none;
        // Against the clock, 0 to 90 is the long way round, 270 degrees, so the row fails if the
        // shorter side is chosen.
        QTest::newRow("anticlockwise three quarters") << "V D=-\n" + atShanghai + "DA 5,0,90\n" << shanghai << 0.0
                                                      << 5.0 << 90.0 << 5.0 << false << none << none;
        // The centre lies at 179.916667 E, and 20 nm east at this latitude adds about 0.54
        // degrees. The expected longitudes run on to about 180.46 instead of jumping to -179.54,
        // which would tear the ring across the map.
        QTest::newRow("across the date line")
            << QByteArray("V X=52:00:00 N 179:55:00 E\nDA 20,0,180\n") << QPointF(179 + 55 / 60.0, 52.0) << 0.0
            << 20.0 << 180.0 << 20.0 << true << none << none;
        // Ten minutes north is about 10 nm, but the six minutes of longitude used for the other
        // point are only about 5.1 nm here. The arc between them therefore has to shrink evenly
        // from one radius to the other.
        const QPointF north(shanghai.x(), 31 + 18 / 60.0 + 37 / 3600.0);
        const QPointF east(121 + 53 / 60.0 + 34 / 3600.0, shanghai.y());
        QTest::newRow("through points clockwise, radius changing")
            << atShanghai + "DB 31:18:37 N 121:47:34 E, 31:08:37 N 121:53:34 E\n" << shanghai << nan << 0.0 << nan
            << 0.0 << true << north << east;
        QTest::newRow("through points anticlockwise, radius changing")
            << "V D=-\n" + atShanghai + "DB 31:08:37 N 121:53:34 E, 31:18:37 N 121:47:34 E\n" << shanghai << nan
            << 0.0 << nan << 0.0 << false << east << north;
    }
    // Rebuilds the expected points from spherical trigonometry and compares them one by one with
    // the stored ring, so count, order, direction and radius are all fixed.
    void curvePoints()
    {
        QFETCH(QByteArray, drawing);
        QFETCH(QPointF, centre);
        QFETCH(double, from);
        QFETCH(double, fromNm);
        QFETCH(double, to);
        QFETCH(double, toNm);
        QFETCH(bool, clockwise);
        QFETCH(QPointF, fromPoint);
        QFETCH(QPointF, toPoint);
        // The expected points depend directly on this radius. For a 10 nm arc, one nautical mile
        // more or less in it moves a point by about 0.00005 degrees, far above the 1e-9 allowed,
        // so it has to agree with the one behind the loaded points.
        constexpr double earthRadiusNm = 3440.065;
        constexpr double radians = M_PI / 180.0;
        const double lat1 = centre.y() * radians;
        // Travels nm along a great circle from the centre at the given bearing. Longitude is the
        // centre's plus a difference and isn't wrapped at 180, which the row across the date line
        // relies on.
        const auto exact = [&](double bearingDeg, double nm) {
            const double a = nm / earthRadiusNm;
            const double b = bearingDeg * radians;
            const double lat2 = std::asin(std::sin(lat1) * std::cos(a) + std::cos(lat1) * std::sin(a) * std::cos(b));
            const double dLon = std::atan2(std::sin(b) * std::sin(a) * std::cos(lat1),
                                           std::cos(a) - std::sin(lat1) * std::sin(lat2));
            return QPointF(centre.x() + dLon / radians, lat2 / radians);
        };
        const bool throughPoints = std::isnan(from);
        if (throughPoints) {
            // Starting bearing of the great circle from the centre to a point, between -180 and
            // 180. Negative values are harmless, as the sweep below is reduced to one turn.
            const auto bearing = [&](const QPointF& p) {
                const double lat2 = p.y() * radians;
                const double dLon = (p.x() - centre.x()) * radians;
                return std::atan2(std::sin(dLon) * std::cos(lat2),
                                  std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon))
                       / radians;
            };
            // Central angle from the spherical law of cosines, times the Earth's radius. acos
            // loses digits for very small angles, but at these distances, up to about 10 nm or
            // 0.003 radians, the loss stays far below the tolerance.
            const auto distance = [&](const QPointF& p) {
                const double lat2 = p.y() * radians;
                return earthRadiusNm
                       * std::acos(std::sin(lat1) * std::sin(lat2)
                                   + std::cos(lat1) * std::cos(lat2) * std::cos((p.x() - centre.x()) * radians));
            };
            from = bearing(fromPoint);
            fromNm = distance(fromPoint);
            to = bearing(toPoint);
            toNm = distance(toPoint);
        }
        // A circle (from 0 to 360) has 180 points and is closed by the ring; an arc has both ends.
        const bool circle = to - from == 360.0;
        // The inner fmod can leave a negative value; adding 360 and reducing again gives 0 up to
        // 360. Clockwise from 350 to 10: 10 - 350 = -340, plus 360 is 20. A circle is handled
        // apart because 360 would reduce to 0.
        const double sweep
            = circle ? 360.0 : std::fmod(std::fmod(clockwise ? to - from : from - to, 360.0) + 360.0, 360.0);
        // Rounding up keeps a step at 2 degrees or less: 20 degrees give 10 steps and 270 give
        // 135. The minimum of 1 keeps the later division by steps valid for a very short arc.
        const int steps = std::max(1, int(std::ceil(sweep / 2.0)));
        const int points = circle ? steps : steps + 1;

        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("curve.txt"), "AC D\nAN CURVE\n" + drawing));
        QCOMPARE(f.manager.sectors().size(), 1);
        const QPolygonF ring = f.manager.sectors().constFirst().polygon;
        // One more for the closing point: a circle gives 180 + 1 = 181, and the 20-degree arc
        // gives 11 + 1 = 12.
        QCOMPARE(ring.size(), points + 1);
        QCOMPARE(ring.constLast(), ring.constFirst());
        for (int k = 0; k < points; ++k) {
            const double t = double(k) / steps;
            // t runs from 0 at the first point to 1 at the arc's end, and bearing and radius both
            // advance by the same share. On a circle the last point stops one step short of the
            // full turn.
            QPointF expected = exact(from + (clockwise ? 1 : -1) * sweep * t, fromNm + (toNm - fromNm) * t);
            if (throughPoints && k == 0)
                expected = fromPoint;
            // The ends of an arc through points are compared with the coordinates from the file,
            // not with values that went through bearing and distance and back.
            if (throughPoints && k == points - 1)
                expected = toPoint;
            // 1e-9 degrees is about a tenth of a millimetre on the ground. On failure the numbers
            // print with 17 significant digits, enough to tell any two doubles apart.
            QVERIFY2(std::abs(ring[k].x() - expected.x()) < 1e-9 && std::abs(ring[k].y() - expected.y()) < 1e-9,
                     qPrintable(QStringLiteral("point %1: %2 %3 against %4 %5")
                                    .arg(k)
                                    .arg(ring[k].x(), 0, 'g', 17)
                                    .arg(ring[k].y(), 0, 'g', 17)
                                    .arg(expected.x(), 0, 'g', 17)
                                    .arg(expected.y(), 0, 'g', 17)));
        }
    }

    // The limit as the file wrote it, for the map's label; the number in feet for the alerts.
    void limitAsWritten_data()
    {
        // The row holds the whole "AH" record, keyword and spacing included, because the spacing
        // is part of what is tested.
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QString>("text");
        QTest::newRow("flight level") << QByteArray("AH FL95") << 9500.0 << "FL95";
        QTest::newRow("feet") << QByteArray("AH 2500ft") << 2500.0 << "2500ft";
        // Blanks around the text are trimmed while the one inside it stays.
        QTest::newRow("feet above sea level") << QByteArray("AH  2500 ft AMSL ") << 2500.0 << "2500 ft AMSL";
        // A bare number leaves the text empty, since the file gave no unit to show. That differs
        // from 0 feet or an unread limit: the number itself is stored.
        QTest::newRow("bare number, feet by default") << QByteArray("AH 2500") << 2500.0 << "";
        QTest::newRow("bare decimal number") << QByteArray("AH 2500.5") << 2500.5 << "";
        QTest::newRow("lower-case flight level") << QByteArray("AH fl 95") << 9500.0 << "fl 95";
        // The number is rounded to the nearest double and isn't refused for its length. The text
        // stays empty as for other bare numbers, so the lost digits aren't kept elsewhere.
        QTest::newRow("more digits than a double holds")
            << QByteArray("AH 123456789012345678901") << 123456789012345678901.0 << "";
        // The text is all that is left to show on the map here, because the number is 0.
        QTest::newRow("unlimited") << QByteArray("AH UNL") << 0.0 << "UNL";
    }
    void limitAsWritten()
    {
        QFETCH(QByteArray, limit);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("a.txt"), "AC C\n" + limit + "\n" + triangle));
        const Sector sector = f.manager.sectors().constFirst();
        // QTEST compares with the column of that name directly, so these two columns need no
        // QFETCH.
        QTEST(sector.upper, "upper");
        QTEST(sector.upperText, "text");
    }

    // Limits keep what they are measured from: metres become feet, heights above the ground
    // stay heights, the ground and "no limit" carry no number. The same text as an upper ("AH")
    // and a lower ("AL") limit.
    void limitReference_data()
    {
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<double>("feet");
        QTest::addColumn<int>("reference");
        QTest::addColumn<QString>("text");
        // The references go through the table as int, and the test casts the stored ones the same
        // way before comparing.
        const int sea = int(Sector::LimitReference::MeanSeaLevel);
        const int aboveGround = int(Sector::LimitReference::AboveGround);
        const int surface = int(Sector::LimitReference::Surface);
        const int unlimited = int(Sector::LimitReference::Unlimited);
        // Metres are divided by 0.3048, so 1050 m is about 3444.88 feet. The text keeps the
        // metres, so number and text carry different units on purpose.
        QTest::newRow("metres above sea level") << QByteArray("1050M AMSL") << 1050 / 0.3048 << sea << "1050M AMSL";
        QTest::newRow("metres, lower case, blank") << QByteArray("2000 m MSL") << 2000 / 0.3048 << sea << "2000 m MSL";
        QTest::newRow("metres above ground") << QByteArray("250m AGL") << 250 / 0.3048 << aboveGround << "250m AGL";
        QTest::newRow("feet above ground") << QByteArray("3ft AGL") << 3.0 << aboveGround << "3ft AGL";
        // "ASFC", "SFC" and "GND" after a number all mean a height above the ground. The same
        // words standing alone, as in the rows further down, are the surface itself with 0 feet.
        QTest::newRow("feet above the surface") << QByteArray("300ft ASFC") << 300.0 << aboveGround << "300ft ASFC";
        QTest::newRow("F SFC") << QByteArray("1000F SFC") << 1000.0 << aboveGround << "1000F SFC";
        QTest::newRow("feet GND") << QByteArray("2500ft GND") << 2500.0 << aboveGround << "2500ft GND";
        QTest::newRow("ground") << QByteArray("GND") << 0.0 << surface << "GND";
        QTest::newRow("surface") << QByteArray("SFC") << 0.0 << surface << "SFC";
        QTest::newRow("unlimited") << QByteArray("UNL") << 0.0 << unlimited << "UNL";
        // Flight levels share the sea-level reference, so they can be compared with altitudes and
        // can give a minimum safe altitude.
        QTest::newRow("flight level") << QByteArray("FL95") << 9500.0 << sea << "FL95";
        QTest::newRow("feet MSL joined") << QByteArray("1500MSL") << 1500.0 << sea << "1500MSL";
        QTest::newRow("feet AMSL") << QByteArray("4500ft AMSL") << 4500.0 << sea << "4500ft AMSL";
        QTest::newRow("bare number") << QByteArray("4500") << 4500.0 << sea << "";
    }
    void limitReference()
    {
        QFETCH(QByteArray, limit);
        QFETCH(double, feet);
        QFETCH(int, reference);
        QFETCH(QString, text);
        SectorFixture f;
        // The same text fills both limits, so the checks below show that "AH" and "AL" are read by
        // the same rules.
        QVERIFY(f.load(QStringLiteral("a.txt"), "AC C\nAH " + limit + "\nAL " + limit + "\n" + triangle));
        const Sector sector = f.manager.sectors().constFirst();
        // qFuzzyCompare allows a relative difference, which leaves no room when one side is 0, as
        // it is for the ground and for no limit. Adding 1 to both sides avoids that.
        QVERIFY(qFuzzyCompare(sector.upper + 1.0, feet + 1.0));
        QCOMPARE(int(sector.upperReference), reference);
        QCOMPARE(sector.upperText, text);
        QVERIFY(qFuzzyCompare(sector.lower + 1.0, feet + 1.0));
        QCOMPARE(int(sector.lowerReference), reference);
        QCOMPARE(sector.lowerText, text);
    }

    // A control zone up to FL95 holds a no-landing zone 3 ft above ground, a zone up to 1050 m
    // and one without upper limit, as national files draw them; a 300 ft ASFC zone lies outside
    // it. Only limits above sea level or flight levels give a minimum safe altitude.
    void msaFromSeaLevelLimitsOnly_data()
    {
        // Each row is one position and the altitude expected there. The first four lie inside the
        // control zone, so its 9500 feet are the answer unless a smaller zone changes it.
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("msa");
        QTest::newRow("control zone only") << 45.9 << 6.9 << 9500.0;
        QTest::newRow("inside the 3 ft AGL zone") << 45.55 << 6.55 << 9500.0;
        // The centre of the 2 nm circle, which the control zone covers too. The answer is the
        // circle's 1050 m, about 3444.88 feet, and not the 9500 of the zone around it.
        QTest::newRow("inside the metre zone") << 45.55 << 6.85 << 1050 / 0.3048;
        QTest::newRow("inside the unlimited zone") << 45.85 << 6.55 << 9500.0;
        // Only the 300 ft ASFC zone covers this position. Its height above ground can't be
        // compared with an altitude, so the answer is 0 and not 300.
        QTest::newRow("height above ground alone") << 40.3 << 6.8 << 0.0;
    }
    void msaFromSeaLevelLimitsOnly()
    {
        // Static, so the text is built once and shared by the rows; it is only read.
        static const QByteArray file = "* Control zone and the zones inside it\n"
                                       "AC D\nAN ALPINE CTR\nAH FL95\nAL SFC\n"
                                       "DP 45:30:00 N 006:30:00 E\nDP 45:30:00 N 007:00:00 E\n"
                                       "DP 46:00:00 N 007:00:00 E\nDP 46:00:00 N 006:30:00 E\n"
                                       "AC R\nAN NO LANDING\nAH 3ft AGL\nAL GND\n"
                                       "DP 45:32:00 N 006:32:00 E\nDP 45:32:00 N 006:38:00 E\n"
                                       "DP 45:38:00 N 006:38:00 E\nDP 45:38:00 N 006:32:00 E\n"
                                       "AC Q\nAN METRE ZONE\nAH 1050M AMSL\nAL GND\n"
                                       "V X=45:33:00 N 006:51:00 E\nDC 2\n"
                                       "AC W\nAN UNLIMITED\nAH UNL\nAL FL65\n"
                                       "DP 45:48:00 N 006:30:00 E\nDP 45:48:00 N 006:36:00 E\n"
                                       "DP 45:54:00 N 006:36:00 E\nDP 45:54:00 N 006:30:00 E\n"
                                       "AC R\nAN SOARING\nAH 300ft ASFC\nAL SFC\n"
                                       "DP 40:00:00 N 006:00:00 E\nDP 40:00:00 N 007:00:00 E\n"
                                       "DP 41:00:00 N 007:00:00 E\n";
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, msa);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("alps.txt"), file));
        // All five zones have to be stored. Otherwise a zone that failed to load would look like
        // one that was rightly ignored for the altitude.
        QCOMPARE(f.manager.sectors().size(), 5);
        QVERIFY(qFuzzyCompare(f.manager.msaAt({geo::Latitude(lat), geo::Longitude(lon)}) + 1.0, msa + 1.0));
    }

    // An airspace with a coordinate off the Earth, minutes or seconds of 60 or more, or a radius
    // past any chart is left out and named in the log; the other airspaces of the file stay.
    void outOfRange_data()
    {
        // Where the triangle is added, the airspace would have a full boundary without the faulty
        // record. Losing it can then only come from the value out of range, not from too few
        // points.
        QTest::addColumn<QByteArray>("boundary");
        // The faulty point comes first here and last in the rows below, so its place in the ring
        // makes no difference.
        QTest::newRow("latitude 99") << QByteArray("DP 99:00:00 N 008:15:30 E\n" + triangle);
        QTest::newRow("longitude 181") << QByteArray(triangle + "DP 10:00:00 N 181:00:00 E\n");
        // The degrees alone are still allowed; the minutes push the latitude past the pole, to
        // 90.5. The check has to look at the finished value.
        QTest::newRow("latitude 90 and a half") << QByteArray(triangle + "DP 90:30:00 N 010:00:00 E\n");
        QTest::newRow("minutes 61") << QByteArray(triangle + "DP 10:61:00 N 010:00:00 E\n");
        QTest::newRow("seconds 61") << QByteArray(triangle + "DP 10:00:61 N 010:00:00 E\n");
        // Just above the one exception: exactly 60 is accepted as a rounded value and carried
        // over, as publishedFaults shows, but 60.5 is out of range.
        QTest::newRow("seconds 60.5") << QByteArray(triangle + "DP 10:00:60.5 N 010:00:00 E\n");
        QTest::newRow("decimal minutes 75") << QByteArray(triangle + "DP 10:75.5 N 010:00:00 E\n");
        QTest::newRow("centre off the Earth") << QByteArray("V X=95:00:00 N 010:00:00 E\nDC 5\n");
        QTest::newRow("radius 1e8 NM") << QByteArray("V X=10:00:00 N 010:00:00 E\nDC 100000000\n");
        QTest::newRow("arc radius 1e8 NM") << QByteArray("V X=10:00:00 N 010:00:00 E\nDA 100000000,0,90\n" + triangle);
        // The centre and the arc's start are valid and only its end, at longitude 190, is not, so
        // both ends of the arc have to be checked.
        QTest::newRow("arc end off the Earth")
            << QByteArray("V X=10:00:00 N 010:00:00 E\nDB 10:00:00 N 010:30:00 E,10:00:00 N 190:00:00 E\n" + triangle);
    }
    void outOfRange()
    {
        QFETCH(QByteArray, boundary);
        SectorFixture f;
        // The expression requires the name BAD AREA, so the warning must be about that airspace
        // and not one of its neighbours.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[SectorManager\\] Coordinates or radius out of range, airspace left "
                                               "out: \"BAD AREA\" ")));
        // The faulty airspace sits between two good ones, which shows that reading goes on after
        // it and that nothing of its boundary reaches the next. load still returns true because
        // something was stored.
        QVERIFY(f.load(QStringLiteral("a.txt"), "AC R\nAN GOOD ONE\n" + triangle + "AC R\nAN BAD AREA\n" + boundary
                                                    + "AC R\nAN GOOD TWO\n" + triangle));
        QStringList names;
        for (const Sector& sector : f.manager.sectors())
            names << sector.name;
        QCOMPARE(names, (QStringList{"GOOD ONE", "GOOD TWO"}));
    }

    // One airspace of thousands of circles goes past the bound of points a ring may have: it is
    // left out and named, without its points kept; the airspaces around it stay.
    void ringBound()
    {
        // All circles belong to one airspace, as no "AC" stands between them. At 180 points each,
        // 555 circles make 99900 points and the 556th passes 100000, long before the 2000 in the
        // file are read.
        QByteArray circles = "AC R\nAN THOUSANDS\nV X=45:00:00 N 006:00:00 E\n";
        for (int i = 0; i < 2000; ++i)
            circles += "DC " + QByteArray::number(1 + i % 20) + "\n";
        SectorFixture f;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[SectorManager\\] More than 100000 points, airspace left out: "
                                               "\"THOUSANDS\" ")));
        QVERIFY(f.load(QStringLiteral("a.txt"), "AC C\nAN BEFORE\n" + triangle + circles + "AC C\nAN AFTER\n" + triangle));
        QStringList names;
        for (const Sector& sector : f.manager.sectors())
            names << sector.name;
        QCOMPARE(names, (QStringList{"BEFORE", "AFTER"}));
    }

    // A file of more points in all than a file may store: the airspaces up to the bound are
    // stored, the first one past it is named and it and all after it are left out.
    void fileBound()
    {
        // 550 circles of 180 points: 99,000 points an airspace, 50 of them fit in 5,000,000.
        QByteArray body = "V X=45:00:00 N 006:00:00 E\n";
        // 550 * 180 = 99000 stays under the 100000 allowed for one airspace, so only the bound for
        // the whole file can act here. The centre is part of the repeated text because each
        // airspace starts without one.
        for (int i = 0; i < 550; ++i)
            body += "DC " + QByteArray::number(1 + i % 10) + "\n";
        QByteArray file;
        // A0 to A52. With its closing point an airspace has 99001 points, so fifty make 4950050,
        // and the fifty-first, A50, would bring the total to 5049051. Two more follow to show that
        // loading doesn't resume after it.
        for (int i = 0; i < 53; ++i)
            file += "AC C\nAN A" + QByteArray::number(i) + "\n" + body;
        SectorFixture f;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[SectorManager\\] More than 5000000 points in the file, "
                                               "airspaces from \"A50\" on are left out: ")));
        QVERIFY(f.load(QStringLiteral("big.txt"), file));
        const QList<Sector> sectors = f.manager.sectors();
        QCOMPARE(sectors.size(), 50);
        // Adds up the rings as stored, closing points included, so the bound is checked on what is
        // kept in memory.
        qint64 points = 0;
        for (const Sector& sector : sectors)
            points += sector.polygon.size();
        QVERIFY(points <= 5000000);
    }

    // Faults met in published national files, each in the layout those files use, beside an
    // airspace that always loads: what is stored (names), the upper limit of the airspace under
    // test with its reference and its text, the minimum safe altitude at its centre (50N 15E),
    // the first point of its ring, and what the load left out, as the user is told.
    void publishedFaults_data()
    {
        // Rows that expect only GOOD fill the limit, reference, text and first point with
        // placeholders, because the test stops before reading them. Their "msa" of 0 is still
        // checked: nothing else covers 50N 15E.
        QTest::addColumn<QByteArray>("airspace");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("reference");
        QTest::addColumn<QString>("upperText");
        QTest::addColumn<double>("msa");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QString>("leftOut");
        const int sea = int(Sector::LimitReference::MeanSeaLevel);
        const int unknown = int(Sector::LimitReference::Unknown);
        const QStringList both = {"GOOD", "TEST"};
        const QStringList good = {"GOOD"};
        const QPointF north(15.0, 50.0 + 2.0 / 3440.065 * 180.0 / M_PI); // a 2 NM circle's first point, due north
        // 14:55 E and 49:55 N, the south-west corner that several rows write in different ways,
        // some of them with a field of 60.
        const QPointF corner(15.0 - 5 / 60.0, 50.0 - 5 / 60.0);
        // Completes a square of ten minutes around 50N 15E from the first corner a row gives. That
        // corner carries the spelling under test, and the position where the altitude is asked
        // stays inside.
        const auto square = [](const QByteArray& first) {
            return "DP " + first + "\r\nDP 49:55:00 N 015:05:00 E\r\nDP 50:05:00 N 015:05:00 E\r\n"
                                   "DP 50:05:00 N 014:55:00 E\r\n";
        };
        // A drop zone as the Czech national file writes all 71 of its circles.
        QTest::newRow("radius followed by a comment")
            << QByteArray("AC W\r\nAN TEST\r\nAH 4500ft MSL\r\nAL GND\r\nV X=50:00:00 N 015:00:00 E\r\nDC 2 *NM\r\n")
            << both << 4500.0 << sea << "4500ft MSL" << 4500.0 << north << "";
        // The comment is cut off before the limit is read, so upperText is "FL95" without it. The
        // "2 NM" in the centre's comment must not be taken for a part of the position either.
        QTest::newRow("comment after a limit and a centre")
            << QByteArray("AC W\r\nAN TEST\r\nAH FL95 *TMA\r\nAL GND\r\nV X=50:00:00 N 015:00:00 E *OKL 2 NM\r\n"
                          "DC 2\r\n")
            << both << 9500.0 << sea << "FL95" << 9500.0 << north << "";
        // Exports that round 59.996 seconds to 60 (the Canada-US border, Austrian areas).
        QTest::newRow("rounded 60 seconds carry")
            << "AC D\r\nAN TEST\r\nAH 3500ft MSL\r\nAL GND\r\n" + square("49:54:60 N 014:55:00 E")
            << both << 3500.0 << sea << "3500ft MSL" << 3500.0 << corner << "";
        // 54 minutes and 60 seconds become 55 minutes, which gives the same corner as 014:55:00.
        QTest::newRow("rounded 60 minutes carry")
            << "AC D\r\nAN TEST\r\nAH 3500ft MSL\r\nAL GND\r\n" + square("49:55:00 N 014:54:60 E")
            << both << 3500.0 << sea << "3500ft MSL" << 3500.0 << corner << "";
        // 14 degrees and 60 minutes become 15 degrees, so the first corner lies at 15.0 and the
        // shape is a lopsided four-sided one that still holds 50N 15E.
        QTest::newRow("60 minutes carry into the degree")
            << "AC D\r\nAN TEST\r\nAH 3500ft MSL\r\nAL GND\r\n" + square("49:55:00 N 014:60:00 E")
            << both << 3500.0 << sea << "3500ft MSL" << 3500.0 << QPointF(15.0, 50.0 - 5 / 60.0) << "";
        // The carry is for exactly 60. 61 can't come from rounding, so the airspace is refused as
        // out of range.
        QTest::newRow("61 seconds refused")
            << "AC D\r\nAN TEST\r\nAH 3500ft MSL\r\nAL GND\r\n" + square("49:54:61 N 014:55:00 E") << good << 0.0
            << sea << "" << 0.0 << QPointF() << "1 个空域未读取: TEST (坐标或半径超出范围)";
        // Limits: a number only when a unit, a reference or the end follows it.
        QTest::newRow("thousands separator")
            << "AC C\r\nAN TEST\r\nAH 12,000ft\r\nAL GND\r\n" + square("49:55:00 N 014:55:00 E") << both << 12000.0
            << sea << "12,000ft" << 12000.0 << corner << "";
        // The 1 is followed by "e999ft", which is neither a unit nor a reference. Read as a number
        // with an exponent the limit would be infinite; it is kept as unknown, with its text.
        QTest::newRow("exponent is no unit")
            << "AC C\r\nAN TEST\r\nAH 1e999ft\r\nAL GND\r\n" + square("49:55:00 N 014:55:00 E") << both << 0.0
            << unknown << "1e999ft" << 0.0 << corner << "";
        QTest::newRow("kilometres are not read as feet")
            << "AC C\r\nAN TEST\r\nAH 12.5 km\r\nAL GND\r\n" + square("49:55:00 N 014:55:00 E") << both << 0.0
            << unknown << "12.5 km" << 0.0 << corner << "";
        // Reading just the "FL65" would hide the second limit, so the whole text becomes unknown.
        // The airspace itself stays, since its boundary is good.
        QTest::newRow("two limits in one")
            << "AC C\r\nAN TEST\r\nAH FL65 1000ft ASFC\r\nAL GND\r\n" + square("49:55:00 N 014:55:00 E") << both << 0.0
            << unknown << "FL65 1000ft ASFC" << 0.0 << corner << "";
        // Airspaces left out are named with the reason and counted, never dropped in silence.
        QTest::newRow("circle radius unreadable")
            << QByteArray("AC W\r\nAN TEST\r\nAH 4500ft MSL\r\nAL GND\r\nV X=50:00:00 N 015:00:00 E\r\nDC two\r\n")
            << good << 0.0 << sea << "" << 0.0 << QPointF() << "1 个空域未读取: TEST (无法读取的边界记录: DC two)";
        QTest::newRow("circle without a centre")
            << QByteArray("AC W\r\nAN TEST\r\nAH 4500ft MSL\r\nAL GND\r\nDC 2\r\n") << good << 0.0 << sea << "" << 0.0
            << QPointF() << "1 个空域未读取: TEST (圆或弧之前没有圆心 (V X=): DC 2)";
        // The four points before the faulty one would make a full ring. The airspace is dropped
        // all the same, because a boundary missing one corner would have the wrong shape.
        QTest::newRow("point written another way")
            << "AC C\r\nAN TEST\r\nAH FL95\r\n" + square("49:55:00 N 014:55:00 E") + "DP 495500.00N 0150000.00E\r\n"
            << good << 0.0 << sea << "" << 0.0 << QPointF()
            << "1 个空域未读取: TEST (无法读取的边界记录: DP 495500.00N 0150000.00E)";
        // Nothing is drawn here, as in a pen and brush block, but the airspace has a name and
        // limits, so it is reported.
        QTest::newRow("no boundary")
            << QByteArray("AC W\r\nAN TEST\r\nAH 4500ft MSL\r\nAL GND\r\n") << good << 0.0 << sea << "" << 0.0
            << QPointF() << "1 个空域未读取: TEST (没有边界)";
        QTest::newRow("two points")
            << QByteArray("AC W\r\nAN TEST\r\nDP 50:00:00 N 015:00:00 E\r\nDP 50:01:00 N 015:00:00 E\r\n") << good
            << 0.0 << sea << "" << 0.0 << QPointF() << "1 个空域未读取: TEST (边界少于三个不同的点)";
        // Seconds with a decimal point and no decimals, as a national export writes its centres.
        QTest::newRow("centre with a bare decimal point")
            << QByteArray("AC B\r\nAN TEST\r\nAL 12500MSL\r\nAH 18000MSL\r\nV X= 50:00:00.N 015:00:00.E\r\nDC 2\r\n")
            << both << 18000.0 << sea << "18000MSL" << 18000.0 << north << "";
    }
    // Loads GOOD followed by the airspace under test, then compares the stored names, what was
    // left out and the altitude at 50N 15E, and last the details of TEST where it was stored.
    void publishedFaults()
    {
        QFETCH(QByteArray, airspace);
        QFETCH(QStringList, names);
        QFETCH(double, upper);
        QFETCH(int, reference);
        QFETCH(QString, upperText);
        QFETCH(double, msa);
        QFETCH(QPointF, first);
        QFETCH(QString, leftOut);
        SectorFixture f;
        // GOOD lies near 10N 10E, far from the position where the altitude is asked, so its 2500
        // feet can't stand in for those of TEST. Being first, it takes number 0 and leaves 1 for
        // TEST.
        const QString path = f.write(QStringLiteral("national.txt"),
                                     "*## Published national airspace\r\n*\r\nAC D\r\nAN GOOD\r\nAH 2500ft MSL\r\nAL GND\r\n"
                                     "DP 10:00:00 N 010:00:00 E\r\nDP 10:00:00 N 011:00:00 E\r\nDP 11:00:00 N 011:00:00 E\r\n"
                                     "\r\n" + airspace);
        // Two messages are due when something is left out: a warning with the airspace's name and
        // a closing line with both counts. GOOD always loads, so the count in that line is 1.
        if (!leftOut.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left out.*\"TEST\"")));
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[SectorManager] Loaded 1 sectors from OpenAir "
                                                                       "\"%1\", 1 left out").arg(path)));
        }
        QVERIFY(f.manager.load(path));
        QStringList stored;
        for (const Sector& sector : f.manager.sectors())
            stored << sector.name;
        QCOMPARE(stored, names);
        // Compared in every row: the summary has to be empty when nothing was left out.
        QCOMPARE(SectorManager::leftOutSummary(f.manager.lastLeftOut()), leftOut);
        QCOMPARE(f.manager.msaAt({geo::Latitude(50.0), geo::Longitude(15.0)}), msa);
        // With only GOOD stored there is no second sector to look at.
        if (names.size() < 2)
            return;
        const Sector sector = f.sector(QStringLiteral("sector_1"));
        QCOMPARE(sector.upper, upper);
        QCOMPARE(int(sector.upperReference), reference);
        QCOMPARE(sector.upperText, upperText);
        QVERIFY2(std::abs(sector.polygon.constFirst().x() - first.x()) < 1e-9
                     && std::abs(sector.polygon.constFirst().y() - first.y()) < 1e-9,
                 qPrintable(QStringLiteral("%1 %2").arg(sector.polygon.constFirst().x(), 0, 'g', 12)
                                .arg(sector.polygon.constFirst().y(), 0, 'g', 12)));
    }

    // Limits as national files write them, read by the shared limit reader: the number only when
    // a unit, a reference or the end follows it, with its sign; anything else unknown.
    void limitNumbers_data()
    {
        // The "read" column decides which checks apply. Where it is false, the 0 in "reference" is
        // a placeholder and the test asks for Unknown instead.
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("feet");
        QTest::addColumn<int>("reference");
        const int sea = int(Sector::LimitReference::MeanSeaLevel);
        const int ground = int(Sector::LimitReference::AboveGround);
        QTest::newRow("12,000ft") << QByteArray("12,000ft") << true << 12000.0 << sea;
        QTest::newRow("1,500 ft AGL") << QByteArray("1,500 ft AGL") << true << 1500.0 << ground;
        // The sign belongs to the number, so a limit below sea level stays negative and isn't
        // turned into 500 or refused.
        QTest::newRow("-500ft") << QByteArray("-500ft") << true << -500.0 << sea;
        QTest::newRow("-500") << QByteArray("-500") << true << -500.0 << sea;
        QTest::newRow("FL 195") << QByteArray("FL 195") << true << 19500.0 << sea;
        QTest::newRow("3500ALT") << QByteArray("3500ALT") << true << 3500.0 << sea;
        QTest::newRow("5000ft STD") << QByteArray("5000ft STD") << true << 5000.0 << sea;
        QTest::newRow("1e999ft") << QByteArray("1e999ft") << false << 0.0 << 0;
        QTest::newRow("1e3ft") << QByteArray("1e3ft") << false << 0.0 << 0;
        // A comma counts as a thousands separator only with three digits after it. "12,00" could
        // be 12 or 1200, so neither is chosen.
        QTest::newRow("12,00ft") << QByteArray("12,00ft") << false << 0.0 << 0;
        QTest::newRow("12.5 km") << QByteArray("12.5 km") << false << 0.0 << 0;
        QTest::newRow("NOTAM") << QByteArray("NOTAM") << false << 0.0 << 0;
        QTest::newRow("ft 2500") << QByteArray("ft 2500") << false << 0.0 << 0;
        QTest::newRow("FL") << QByteArray("FL") << false << 0.0 << 0;
        // A sign is accepted before feet but not after "FL".
        QTest::newRow("FL-95") << QByteArray("FL-95") << false << 0.0 << 0;
        // The number, unit and reference are all valid, but the words after them change the
        // meaning, so the limit is unknown and not 2500.
        QTest::newRow("2500ft AMSL or higher") << QByteArray("2500ft AMSL or higher") << false << 0.0 << 0;
    }
    // Checks the feet in every row, then either the reference or, for a limit that wasn't
    // understood, that its text is kept as written and no safe altitude is made from it.
    void limitNumbers()
    {
        QFETCH(QByteArray, limit);
        QFETCH(bool, read);
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("a.txt"), "AC C\nAH " + limit + "\nAL " + limit + "\n" + triangle));
        const Sector sector = f.manager.sectors().constFirst();
        QTEST(sector.upper, "feet");
        QTEST(sector.lower, "feet");
        if (read) {
            QTEST(int(sector.upperReference), "reference");
            QTEST(int(sector.lowerReference), "reference");
        } else {
            QCOMPARE(sector.upperReference, Sector::LimitReference::Unknown);
            QCOMPARE(sector.lowerReference, Sector::LimitReference::Unknown);
            // The text lets the map still show what the file said although no number could be
            // taken from it.
            QCOMPARE(sector.upperText, QString::fromUtf8(limit));
            // The stored 0 must not pass for an altitude at sea level that has been checked; an
            // unknown limit gives no minimum safe altitude.
            QCOMPARE(sector.minimumSafeAltitude(), 0.0);
        }
    }

    // The drawing state belongs to one airspace: the next one starts clockwise, without a centre.
    void drawingStatePerAirspace()
    {
        SectorFixture f;
        // The first airspace sets the anticlockwise direction and a centre. The second draws
        // without a centre of its own, and the third sets a centre but no direction, so each
        // setting has an airspace that would show it being carried over.
        QVERIFY(f.load(QStringLiteral("a.txt"), "AC C\nV D=-\nV X=10:00:00 N 010:00:00 E\nDC 5\n"
                                                "AC D\nDC 5\nDA 5,0,90\n"
                                                "AC R\nV X=20:00:00 N 010:00:00 E\nDA 5,270,90\n"));
        // sector_1 is missing because it had no centre. With the centre of the first airspace
        // still in force it would have loaded.
        QCOMPARE(f.ids(), QStringList({"sector_0", "sector_2"}));
        // 0.05 degrees is about 3 nm, well inside the 5 nm radius. Were "D=-" still in force, the
        // half disc would lie south of the centre and this count and the next would change places.
        QCOMPARE(f.manager.sectorsAt({geo::Latitude(20.05), geo::Longitude(10.0)}).size(), 1); // north of the centre: clockwise from west
        QCOMPARE(f.manager.sectorsAt({geo::Latitude(19.95), geo::Longitude(10.0)}).size(), 0);
    }
};

// Runs the slots with a QCoreApplication, so no display is needed; QPolygonF and QPointF work
// without a GUI application. The include after it brings in the generated meta-object code, which
// a Q_OBJECT class declared in a .cpp file needs in order to link.
QTEST_GUILESS_MAIN(tst_SectorOpenAir)
#include "tst_sectoropenair.moc"
