/*
 * Writes small EuroScope files from plain points, loads them and checks the rings, names, limits
 * and left-out reasons that result. Helpers turn points into the file's degree notation and stored
 * rings back into text, so input and expectation are built from the same points. The SCT tests
 * show how segments of one name chain into a ring, the ESE tests how sector lines, sectors and
 * borders refer to each other. Whole files in the published layout then show that the rules hold
 * together. A load that gives no sector is refused with a warning, which a test has to announce
 * before it loads.
 */
#include "instructor/sectormanager.h"
#include "support/sectorfixture.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

// "N001.00.14.400" style for signed degrees.
QByteArray coordinate(double value, char positive, char negative)
{
    // The sign moves into the hemisphere letter and the rest is split from the magnitude. For -2.5
    // with 'E' and 'W': 2 degrees, 0.5 * 60 = 30 minutes, 0 seconds, so W002.30.00.000.
    const double magnitude = std::abs(value);
    const int degrees = int(magnitude);
    const double minutesFull = (magnitude - degrees) * 60.0;
    const int minutes = int(minutesFull);
    const double seconds = (minutesFull - minutes) * 60.0;
    return QByteArray(1, value < 0 ? negative : positive)
        + QString::asprintf("%03d.%02d.%06.3f", degrees, minutes, seconds).toLatin1();
}

// x = longitude, y = latitude.
QByteArray point(const QPointF& p, const char* separator = " ")
{
    // Latitude is written first although it is y. The separator is a blank in SCT lines and a
    // colon in ESE lines.
    return coordinate(p.y(), 'N', 'S') + separator + coordinate(p.x(), 'E', 'W');
}

// One line of an ARTCC section. It ends in LF; rows that need CR LF or a comment after the points
// replace that line break.
QByteArray segment(const QByteArray& name, const QPointF& start, const QPointF& end)
{
    return name + " " + point(start) + " " + point(end) + "\n";
}

// A boundary line without a name, as files continue the named line above it, indented.
QByteArray continuation(const QPointF& start, const QPointF& end)
{
    return "                                         " + point(start) + " " + point(end) + "\n";
}

// Points are written in the order given, and that order is the direction in which the line is
// drawn. Rows about turned lines rely on it.
QByteArray eseLine(const QByteArray& id, const QList<QPointF>& points)
{
    QByteArray out = "SECTORLINE:" + id + "\n";
    for (const QPointF& p : points)
        out += "COORD:" + point(p, ":") + "\n";
    return out;
}

// Rendered by the same function as the stored polygon. Stored rings are closed, so callers repeat
// the first point at the end.
QString ring(const QList<QPointF>& points)
{
    return SectorFixture::ring(QPolygonF(points));
}

// Every stored sector as "id lower upper: ring".
QStringList describe(const SectorManager& manager)
{
    // Shows the id and not the name: a second volume of S appears as "S#2".
    QStringList out;
    for (const Sector& s : manager.sectors())
        out << QStringLiteral("%1 %2 %3: %4").arg(s.id).arg(s.lower).arg(s.upper).arg(SectorFixture::ring(s.polygon));
    return out;
}

// Away from 0, 0, which an SCT file cannot hold.
const QPointF p00(1, 1), p10(2, 1), p11(2, 2), p01(1, 2), p20(3, 1);

} // namespace

// EuroScope SCT (ARTCC segments chained per name) and ESE (sector lines joined along borders).
class tst_SectorEuroScope : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Faults met in published EuroScope files, in their layout, beside a sector that always loads:
    // the names stored (in order), the minimum safe altitude at 50.5N 8.5E (inside the sector
    // under test) and what the load left out, as the user is told.
    void publishedFaults_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("msa");
        QTest::addColumn<QString>("leftOut");
        // This triangle lies between 1 and 2 degrees, far from the point where the altitude is
        // asked for. It never adds to that answer, and it keeps the load successful when the
        // sector under test is left out.
        const QByteArray good = eseLine("G1", {p00, p10, p11}) + "SECTOR:GOOD:0:1000\r\nOWNER:X\r\nBORDER:G1\r\n";
        // The point asked for, 50.5N 8.5E, lies exactly on the side from c back to a. Rows that
        // expect 24500 therefore also need a point on the border to count as inside.
        const QPointF a(8.0, 50.0), b(9.0, 50.0), c(9.0, 51.0);
        // "line" has to define T1, the one border line of the sector. The altitude expected for a
        // sector that loads is its upper limit, 24500.
        const auto test = [&](const QByteArray& name, const QByteArray& line) {
            return "[AIRSPACE]\r\n" + good + line + "SECTOR:" + name + ":08500:24500\r\nOWNER:X\r\nBORDER:T1\r\n";
        };
        const QByteArray threePoints = eseLine("T1", {a, b, c});
        // The same sector with its limits given as text, for values that are not ordinary numbers.
        const auto withLimits = [&](const QByteArray& lower, const QByteArray& upper) {
            return "[AIRSPACE]\r\n" + good + threePoints + "SECTOR:TMA:" + lower + ":" + upper
                   + "\r\nOWNER:X\r\nBORDER:T1\r\n";
        };
        const QString dot = QString::fromUtf8("\u00b7");
        // Sector names of the ANSI files: "VABF·UC7·085·245" with the Windows code page's 0xB7.
        QTest::newRow("ANSI sector name") << "FIMM.ese" << test("VABF\xb7UC7\xb7" "085\xb7" "245", threePoints)
                                          << QStringList{"GOOD", "VABF" + dot + "UC7" + dot + "085" + dot + "245"}
                                          << 24500.0 << "";
        // Bytes 0x96 and 0x80 are control codes in Latin-1 but a dash and the euro sign in
        // Windows-1252, so decoding as Latin-1 would give another name.
        QTest::newRow("Windows-1252 beyond Latin-1")
            << "a.ese" << test("NORTH\x96SOUTH\x80", threePoints)
            << QStringList{"GOOD", QString::fromUtf8("NORTH\u2013SOUTH\u20ac")} << 24500.0 << "";
        // The bytes C2 B7 form a valid UTF-8 middle dot. Read with the Windows code page they
        // would give two characters, so valid UTF-8 has to take precedence.
        QTest::newRow("UTF-8 file stays UTF-8") << "SAxx.ese" << test("SAVF\xc2\xb7SAWC_APP", threePoints)
                                                << QStringList{"GOOD", "SAVF" + dot + "SAWC_APP"} << 24500.0 << "";
        // The altitude is 0 although the point lies on this ring, since SCT lines carry no limits.
        QTest::newRow("ANSI boundary name in SCT")
            << "FIMM.sct" << QByteArray("[ARTCC HIGH]\r\nVABF\xb7UC7 " + point(a) + " " + point(b) + "\r\nVABF\xb7UC7 "
                                        + point(b) + " " + point(c) + "\r\n")
            << QStringList{"VABF" + dot + "UC7"} << 0.0 << "";
        // A ring through longitude 716: no minimum safe altitude from a sector that is nowhere.
        QTest::newRow("ESE longitude 716 refused")
            << "a.ese"
            << test("FAR", "SECTORLINE:T1\r\nCOORD:N050.00.00.000:E008.00.00.000\r\n"
                           "COORD:N050.00.00.000:E716.00.00.000\r\nCOORD:N051.00.00.000:E009.00.00.000\r\n"
                           "COORD:N050.30.00.000:E008.00.00.000\r\n")
            << QStringList{"GOOD"} << 0.0 << QString::fromUtf8("1 个空域未读取: FAR (坐标或半径超出范围)");
        // An out-of-range coordinate refuses the whole sector with its own reason. It is not
        // skipped like an unreadable line, which would turn the ring into a different area without
        // a word.
        QTest::newRow("ESE latitude 95 refused")
            << "a.ese" << test("FAR", eseLine("T1", {a, b, QPointF(9.0, 95.0)})) << QStringList{"GOOD"} << 0.0
            << QString::fromUtf8("1 个空域未读取: FAR (坐标或半径超出范围)");
        // The check covers circle centres too: longitude 400 must not reach the ring.
        QTest::newRow("ESE circle centre off the Earth refused")
            << "a.ese" << test("FAR", "CIRCLE_SECTORLINE:T1:N050.30.00.000:E400.00.00.000:20\r\n") << QStringList{"GOOD"}
            << 0.0 << QString::fromUtf8("1 个空域未读取: FAR (坐标或半径超出范围)");
        // Published files write "COORD:N035.52.18.000 :E139.26.08.000" too.
        QTest::newRow("ESE blank before the colon")
            << "a.ese" << test("TMA", QByteArray(eseLine("T1", {a, b, c})).replace(":E", " :E").replace(":N", ": N"))
            << QStringList{"GOOD", "TMA"} << 24500.0 << "";
        // Tower circles round the airport of the SCT file that ships beside; without it they
        // cannot be placed, and the user is told which and why.
        QTest::newRow("ESE circle round an airport without the SCT file")
            << "RJTG.ese" << test("FAR", "CIRCLE_SECTORLINE:T1:RJAA:5\r\n") << QStringList{"GOOD"} << 0.0
            << QString::fromUtf8("1 个空域未读取: FAR (扇区线 T1: 圆心 RJAA 只能从同名的 SCT 文件 (RJTG.sct) 读取, "
                                 "旁边没有这个文件)");
        // The radius has to be a bare number. "5NM" is not read as 5, and the reason quotes both
        // the line's name and the text.
        QTest::newRow("ESE circle with an unreadable radius")
            << "a.ese" << test("FAR", "CIRCLE_SECTORLINE:T1:N050.30.00.000:E008.30.00.000:5NM\r\n")
            << QStringList{"GOOD"} << 0.0 << QString::fromUtf8("1 个空域未读取: FAR (扇区线 T1: 无法读取的半径: 5NM)");
        QTest::newRow("ESE sector without a border")
            << "a.ese" << QByteArray("[AIRSPACE]\r\n" + good + "SECTOR:FAR:23000:60000\r\nOWNER:CY\r\n")
            << QStringList{"GOOD"} << 0.0 << QString::fromUtf8("1 个空域未读取: FAR (没有边界)");
        // No line of the border exists here. When some do exist, the undefined ones are passed
        // over, as a row in eseRules_data() shows.
        QTest::newRow("ESE border of lines never defined")
            << "a.ese" << QByteArray("[AIRSPACE]\r\n" + good + "SECTOR:FAR:0:1\r\nBORDER:X1:X2\r\n")
            << QStringList{"GOOD"} << 0.0 << QString::fromUtf8("1 个空域未读取: FAR (边界所用的扇区线都没有定义: X1:X2)");
        // Two points make a line, not an area.
        QTest::newRow("ESE border of too few points")
            << "a.ese" << test("FAR", eseLine("T1", {a, b})) << QStringList{"GOOD"} << 0.0
            << QString::fromUtf8("1 个空域未读取: FAR (边界少于三个不同的点)");
        // A drawing opened by a placeholder line at 0, 0 and drawn by the nameless lines after it,
        // as a published file draws all its control zones.
        QTest::newRow("SCT drawing after a placeholder at 0,0")
            << "a.sct"
            << QByteArray("[ARTCC]\r\nControl Zones N000.00.00.000 W000.00.00.000 N000.00.00.000 W000.00.00.000\r\n")
                   + continuation(a, b) + continuation(b, c) + continuation(c, a)
            << QStringList{"Control Zones"} << 0.0 << "";
        // Lines under one name that never meet (routes, splits) draw no area: told, not stored.
        QTest::newRow("SCT open line drawing")
            << "a.sct"
            << "[ARTCC]\r\n" + segment("GOOD", a, b) + segment("GOOD", b, c) + segment("FAR", p00, p10)
                   + segment("FAR", p11, p01)
            << QStringList{"GOOD"} << 0.0 << QString::fromUtf8("1 个空域未读取: FAR (2 条线没有闭合, 不是区域)");
        // One name drawn in two sections is two drawings, never one ring through both.
        QTest::newRow("SCT one name in two sections")
            << "a.sct"
            << "[ARTCC]\r\n" + segment("High Sectors", a, b) + segment("High Sectors", b, c) + "[ARTCC HIGH]\r\n"
                   + segment("High Sectors", p00, p10) + segment("High Sectors", p10, p11)
            << QStringList{"High Sectors", "High Sectors"} << 0.0 << "";
        // Limits no double holds are no limits: unknown, so no minimum safe altitude.
        QTest::newRow("ESE upper limit inf") << "a.ese" << withLimits("08500", "inf") << QStringList{"GOOD", "TMA"} << 0.0
                                             << "";
        // Too large for a double, whose range ends near 1.8e308. The sector itself is kept; just
        // its limits are unknown.
        QTest::newRow("ESE upper limit 1e999")
            << "a.ese" << withLimits("08500", "1e999") << QStringList{"GOOD", "TMA"} << 0.0 << "";
        QTest::newRow("ESE upper limit nan") << "a.ese" << withLimits("nan", "nan") << QStringList{"GOOD", "TMA"} << 0.0
                                             << "";
        // No end of one line comes nearer than half a degree to an end of another, so nothing
        // joins. The reason gives the number of pieces left and the lines they come from.
        QTest::newRow("ESE border whose lines do not join")
            << "a.ese"
            << "[AIRSPACE]\r\n" + good + eseLine("T1", {a, b}) + eseLine("T2", {c, QPointF(8.0, 51.0)})
                   + eseLine("T3", {QPointF(8.5, 51.5), QPointF(8.0, 51.5)})
                   + "SECTOR:FAR:0:24500\r\nOWNER:X\r\nBORDER:T1:T2:T3\r\n"
            << QStringList{"GOOD"} << 0.0
            << QString::fromUtf8("1 个空域未读取: FAR (边界的扇区线首尾不相接 (3 段: T1, T2, T3))");
        // The centre is 5 minutes of longitude short of 180. At 50.5N a radius of 20 nautical
        // miles spans about 20 / cos(50.5) = 31 minutes, so the ring passes the date line by about
        // 26. The range check must let this through. DATELINE comes first because sectors are
        // stored in name order.
        QTest::newRow("ESE circle across the date line kept")
            << "a.ese" << test("DATELINE", "CIRCLE_SECTORLINE:T1:N050.30.00.000:E179.55.00.000:20\r\n")
            << QStringList{"DATELINE", "GOOD"} << 0.0 << "";
    }
    void publishedFaults()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QFETCH(double, msa);
        QFETCH(QString, leftOut);
        // A fresh fixture for each row, so that nothing loaded by one row is seen by the next.
        SectorFixture f;
        // An announced message that does not come fails the test. The pattern names FAR, so a row
        // that expects something left out has to call its sector FAR.
        if (!leftOut.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left out: \"FAR\"")));
        QVERIFY(f.load(fileName, content));
        QStringList stored;
        for (const Sector& sector : f.manager.sectors())
            stored << sector.name;
        QCOMPARE(stored, names);
        QCOMPARE(f.manager.msaAt({geo::Latitude(50.5), geo::Longitude(8.5)}), msa);
        // The exact text shown to the user, empty when nothing was left out.
        QCOMPARE(SectorManager::leftOutSummary(f.manager.lastLeftOut()), leftOut);
    }

    // Segments of the name "A" in an ARTCC section and the ring stored for it ("" for none).
    void sctChains_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("expected");
        // The last segment ends where the first began. The closing point appears once and is not
        // added a second time.
        QTest::newRow("square end to end")
            << segment("A", p00, p10) + segment("A", p10, p11) + segment("A", p11, p01) + segment("A", p01, p00)
            << ring({p00, p10, p11, p01, p00});
        // Three sides are enough: the ring is closed from the last point to the first.
        QTest::newRow("open path closed") << segment("A", p00, p10) + segment("A", p10, p11) + segment("A", p11, p01)
                                          << ring({p00, p10, p11, p01, p00});
        // The second line runs from p11 to p10. Its end touches the chain's end, so it is followed
        // backwards and adds p11.
        QTest::newRow("segment listed backwards") << segment("A", p00, p10) + segment("A", p11, p10)
                                                  << ring({p00, p10, p11, p00});
        // The new line touches the start of the chain and not its end. The ring then reads p10,
        // p00, p01: the chain is passed in reverse and goes on from p00.
        QTest::newRow("touching only the first point joins there")
            << segment("A", p00, p10) + segment("A", p01, p00) << ring({p10, p00, p01, p10});
        // The same three corners could be listed either way round. With its start at p00 the new
        // line gives p00, p10, p01, the opposite way to the row above, and the expected text pins
        // that too.
        QTest::newRow("touching the first point with its start is turned")
            << segment("A", p00, p10) + segment("A", p00, p01) << ring({p00, p10, p01, p00});
        // Two lines that never meet draw no area.
        QTest::newRow("0.004 + 0.004 is apart")
            << segment("A", p00, p10) + segment("A", QPointF(2.004, 1.004), p11) << "";
        // The tolerance is not applied to longitude and latitude separately: 0.004 is below 0.005,
        // yet 0.004 in both is apart in the row above. Once joined, the corner is the p10 already
        // in the chain, not 2.002, 1.002.
        QTest::newRow("0.002 + 0.002 touches")
            << segment("A", p00, p10) + segment("A", QPointF(2.002, 1.002), p11) << ring({p00, p10, p11, p00});
        // The tolerance holds for the far end of a line as well. That end is off by 0.002 and
        // 0.001, so the line is turned and joined at p10.
        QTest::newRow("end within 0.005 backwards")
            << segment("A", p00, p10) + segment("A", p11, QPointF(1.998, 1.001)) << ring({p00, p10, p11, p00});
        // A point at 0, 0 stands for no coordinate and the whole line is dropped. p20 does not
        // appear in the ring, and the lines before and after it join as if it were not there.
        QTest::newRow("zero start skips its line")
            << segment("A", p10, p11) + segment("A", QPointF(0, 0), p20) + segment("A", p11, p01)
            << ring({p10, p11, p01, p10});
        QTest::newRow("zero end skips its line")
            << segment("A", p10, p11) + segment("A", p11, QPointF(0, 0)) + segment("A", p11, p01)
            << ring({p10, p11, p01, p10});
        // Both values have to be 0 for a line to be skipped; latitude 0 at longitude 1 is a real
        // place on the equator.
        QTest::newRow("zero latitude alone is readable")
            << segment("A", QPointF(1, 0), p10) + segment("A", p10, p11) << ring({QPointF(1, 0), p10, p11, QPointF(1, 0)});
        QTest::newRow("single segment") << segment("A", p10, p11) << "";
        // "A B" is a name of its own and not A with something after it. Both names are left with
        // one line, and one line draws no area.
        QTest::newRow("name with a blank")
            << segment("A", p10, p11) + segment("A B", p11, p01) << "";
        // A line that gives fix names in place of coordinates adds nothing, so A is left with a
        // single segment.
        QTest::newRow("fix names") << segment("A", p10, p11) + "A DFR01 DFR02 ABC01 ABC02\n" << "";
        // The second line's latitudes start with a small n and are not read, which again leaves
        // one segment.
        QTest::newRow("lower-case hemisphere")
            << segment("A", p10, p11) + segment("A", p11, p01).replace("N0", "n0") << "";
        // Text after the end point does not spoil the line; the ring is the same as without it.
        QTest::newRow("comment after the end point")
            << segment("A", p10, p11) + segment("A", p11, p01).replace("\n", " ; boundary\n")
            << ring({p10, p11, p01, p10});
        // Comment lines, empty lines and lines of blanks lie between the segments without breaking
        // the chain.
        QTest::newRow("comment lines and blanks")
            << "; note\n" + segment("A", p10, p11) + "\n   \n" + segment("A", p11, p01) << ring({p10, p11, p01, p10});
        // Turns the blank after the name into a tab as well as those between the coordinates.
        QTest::newRow("tabs between fields")
            << segment("A", p10, p11) + segment("A", p11, p01).replace(' ', '\t') << ring({p10, p11, p01, p10});
        // Boundaries drawn as one named line and nameless lines after it.
        QTest::newRow("nameless lines continue the name above")
            << segment("A", p00, p10) + continuation(p10, p11) + continuation(p11, p01) + continuation(p01, p00)
            << ring({p00, p10, p11, p01, p00});
        // A comment line does not end the name above it; the nameless lines go on belonging to A.
        QTest::newRow("nameless lines after a comment") << segment("A", p00, p10) + "; the east side\n"
                                                               + continuation(p10, p11) + continuation(p11, p01)
                                                        << ring({p00, p10, p11, p01, p00});
        // The header ends the name. The nameless line in the next section is dropped, so p01 is
        // missing from the ring and no second sector appears.
        QTest::newRow("nameless lines after another section belong to no name")
            << segment("A", p00, p10) + segment("A", p10, p11) + "[ARTCC HIGH]\n" + continuation(p11, p01)
            << ring({p00, p10, p11, p00});
        // Nothing above gives these lines a name, so they are dropped and the file yields no
        // sector.
        QTest::newRow("nameless lines before any name") << continuation(p00, p10) + continuation(p10, p11) << "";
        // W and S give negative values, and joining works there as it does in the north and east.
        QTest::newRow("south and west")
            << segment("A", QPointF(-1, -1), QPointF(-2, -1)) + segment("A", QPointF(-2, -1), QPointF(-2, -2))
            << ring({QPointF(-1, -1), QPointF(-2, -1), QPointF(-2, -2), QPointF(-1, -1)});
    }
    void sctChains()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, expected);
        SectorFixture f;
        // A file that gives no sector is refused, and says so.
        if (expected.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded")));
        // load() must return true exactly when a ring is expected: a file without a sector counts
        // as a failure, not as an empty success.
        QCOMPARE(f.load(QStringLiteral("a.sct"), "[ARTCC]\n" + lines), !expected.isEmpty());
        QCOMPARE(f.manager.sectors().size(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty()) {
            const Sector s = f.manager.sectors().constFirst();
            QCOMPARE(s.id, QStringLiteral("A"));
            QCOMPARE(s.name, QStringLiteral("A"));
            QCOMPARE(SectorFixture::ring(s.polygon), expected);
            // The file names no colour, so this blue is what the manager gives an ARTCC boundary.
            QCOMPARE(s.borderColor, QStringLiteral("#0000ff"));
        }
        // One change is announced after a successful load and none after a refused one, so
        // listeners are not told of a change that did not happen.
        QCOMPARE(f.changed.size(), expected.isEmpty() ? 0 : 1);
    }

    // Which sections are read: the three ARTCC sections, headers in any case, one chain per name.
    void sctSections_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("sectors");
        const QByteArray first = segment("A", p00, p10) + segment("A", p10, p11);
        // The same name and lines in two sections make two sectors, not one.
        QTest::newRow("low and high apart") << "[ARTCC LOW]\n" + first + "[ARTCC HIGH]\n" + first << 2;
        QTest::newRow("lower-case header") << "[artcc high]\n" + first << 1;
        QTest::newRow("header with blanks") << "[ Artcc Low ]\n" + first << 1;
        // Lines before the first header belong to no section and are ignored.
        QTest::newRow("before any header") << first << 0;
        // The VOR header ends the ARTCC section, although the lines under it have the form of
        // segments.
        QTest::newRow("other section") << "[ARTCC]\n[VOR]\n" + first << 0;
        // "[VOR" without its closing bracket is no header, so the segments still count as ARTCC
        // lines.
        QTest::newRow("header without bracket keeps section") << "[ARTCC]\n[VOR\n" + first << 1;
        QTest::newRow("data after bracket ignored") << "[ARTCC] x\n" + first << 1;
        QTest::newRow("two names") << "[ARTCC]\n" + first + segment("B", p10, p11) + segment("B", p11, p01) << 2;
        // The header already ends in CR LF before the replacement, so its line ends in CR CR LF
        // here. That has to be tolerated as well.
        QTest::newRow("CR LF") << QByteArray("[ARTCC]\r\n" + first).replace("\n", "\r\n") << 1;
    }
    void sctSections()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, sectors);
        SectorFixture f;
        if (sectors == 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded")));
        // The capital suffix shows that the file type is recognised in any case.
        QCOMPARE(f.load(QStringLiteral("a.SCT"), file), sectors > 0);
        QCOMPARE(f.manager.sectors().size(), sectors);
    }

    void sctSecondFileReplaces()
    {
        // Both files hold a sector A. The second load has to give A the new ring through p20
        // alone; merging the two would keep the old lines in it.
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("one.sct"), "[ARTCC]\n" + segment("A", p00, p10) + segment("A", p10, p11)));
        QVERIFY(f.load(QStringLiteral("two.sct"),
                       "[ARTCC]\n" + segment("A", p00, p20) + segment("A", p20, p11) + segment("B", p00, p10)
                           + segment("B", p10, p11)));
        QCOMPARE(f.ids(), QStringList({"A", "B"}));
        QCOMPARE(SectorFixture::ring(f.manager.sectors().constFirst().polygon), ring({p00, p20, p11, p00}));
    }

    // A sector file in the published layout: info block, navaids, airports, runways, fixes, the
    // ARTCC sections and drawings. Only ARTCC segments count; names written with blanks, as
    // some published files do, are kept whole.
    void sctPublishedLayout()
    {
        // Runway, SID and GEO lines also hold two points after some words and would pass as
        // segments. Nothing but their section keeps them out, so sections must be told apart
        // before a line is read.
        const QByteArray file = "; EuroScope sector file\r\n"
                                "#define COLOR_APP 16711680\r\n"
                                "[INFO]\r\n"
                                "EDGG Langen\r\n"
                                "EDGG_CTR\r\n"
                                "EDDF\r\n"
                                "N050.01.59.000\r\n"
                                "E008.34.13.000\r\n"
                                "60\r\n"
                                "39\r\n"
                                "0\r\n"
                                "1\r\n"
                                "\r\n"
                                "[VOR]\r\n"
                                "FFM 114.200 N050.03.13.000 E008.38.14.000\r\n"
                                "[NDB]\r\n"
                                "FW 357.000 N050.01.59.000 E008.34.13.000\r\n"
                                "[AIRPORT]\r\n"
                                "EDDF 118.780 N050.01.59.000 E008.34.13.000 C\r\n"
                                "[RUNWAY]\r\n"
                                "07C 25C 069 249 N050.01.56.000 E008.32.04.000 N050.02.30.000 E008.35.08.000\r\n"
                                "[FIXES]\r\n"
                                "ANEKI N049.52.30.000 E007.57.12.000\r\n"
                                "[ARTCC]\r\n"
                                "EDGG_CTR N050.00.00.000 E008.00.00.000 N050.00.00.000 E009.00.00.000 ; north\r\n"
                                "EDGG_CTR N050.00.00.000 E009.00.00.000 N049.00.00.000 E009.00.00.000\r\n"
                                "EDGG_CTR N049.00.00.000 E009.00.00.000 N049.00.00.000 E008.00.00.000\r\n"
                                "EDGG_CTR N049.00.00.000 E008.00.00.000 N050.00.00.000 E008.00.00.000\r\n"
                                "EDGG Langen Radar N050.00.00.000 E010.00.00.000 N050.00.00.000 E011.00.00.000\r\n"
                                "EDGG Langen Radar N050.00.00.000 E011.00.00.000 N049.00.00.000 E011.00.00.000\r\n"
                                "EDGG Langen Radar N049.00.00.000 E011.00.00.000 N050.00.00.000 E010.00.00.000\r\n"
                                "[ARTCC HIGH]\r\n"
                                "EDUU_UIR N051.00.00.000 E008.00.00.000 N051.00.00.000 E009.00.00.000\r\n"
                                "EDUU_UIR N052.00.00.000 E009.00.00.000 N051.00.00.000 E009.00.00.000\r\n"
                                "[ARTCC LOW]\r\n"
                                "EDUU_UIR N052.00.00.000 E009.00.00.000 N052.00.00.000 E008.00.00.000\r\n"
                                "[SID]\r\n"
                                "EDDF SID ANEKI1L          N050.01.56.000 E008.32.04.000 N049.52.30.000 E007.57.12.000\r\n"
                                "[GEO]\r\n"
                                "EDDF N050.01.00.000 E008.30.00.000 N050.02.00.000 E008.31.00.000 COLOR_APP\r\n";
        SectorFixture f;
        // Written first and loaded in a separate step, because the expected message quotes the
        // path and has to be announced before the load.
        const QString path = f.write(QStringLiteral("EDGG.sct"), file);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("[SectorManager] Loaded 3 sectors from SCT \"%1\", "
                                                                   "1 left out")
                                                        .arg(path)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left out: \"EDUU_UIR\"")));
        QVERIFY(f.manager.load(path));
        // Name order compares characters: the blank in "EDGG Langen Radar" sorts before the
        // underscore of "EDGG_CTR". The indexes used below depend on this.
        QCOMPARE(f.ids(), QStringList({"EDGG Langen Radar", "EDGG_CTR", "EDUU_UIR"}));
        // This point lies in the triangle between longitudes 10 and 11; the other two sectors end
        // at longitude 9.
        QCOMPARE(f.manager.sectorsAt({geo::Latitude(49.8), geo::Longitude(10.9)}).size(), 1);
        QCOMPARE(SectorFixture::ring(f.manager.sectors().at(1).polygon),
                 ring({QPointF(8, 50), QPointF(9, 50), QPointF(9, 49), QPointF(8, 49), QPointF(8, 50)}));
        // The high section's second segment is listed backwards; the low section's line under the
        // same name is a drawing of its own, and one line draws no area.
        QCOMPARE(SectorFixture::ring(f.manager.sectors().at(2).polygon),
                 ring({QPointF(8, 51), QPointF(9, 51), QPointF(9, 52), QPointF(8, 51)}));
        // The left-out entry and the stored sector share the name EDUU_UIR. The entry is the
        // single line of the low section, not the high drawing.
        QCOMPARE(SectorManager::leftOutSummary(f.manager.lastLeftOut()),
                 QString::fromUtf8("1 个空域未读取: EDUU_UIR (边界少于三个不同的点)"));
        // The middle of EDGG_CTR, which lies south of the high sector's lowest edge at 51.
        QCOMPARE(f.manager.sectorsAt({geo::Latitude(49.5), geo::Longitude(8.5)}).size(), 1);
    }

    // ESE airspace sections: each row is the [AIRSPACE] body; the stored sectors as
    // "name lower upper: ring".
    void eseRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        // L1 is one side of the square and L2 two more; the fourth, from p01 to p00, is never
        // drawn and comes from closing the ring. L2 alone closes to a triangle, which tells the
        // rows apart that use just L2.
        const QByteArray l1 = eseLine("L1", {p00, p10});
        const QByteArray l2 = eseLine("L2", {p10, p11, p01});
        const QString square = ring({p00, p10, p11, p01, p00});
        const QString l2Ring = ring({p10, p11, p01, p10});
        // p10 ends L1 and starts L2, and must stand in the ring once.
        QTest::newRow("meeting point once") << l1 + l2 + "SECTOR:S:0:245\nBORDER:L1:L2\n"
                                            << QStringList{"S 0 245: " + square};
        // A border may name lines that come later in the file, so the names can be resolved only
        // after the lines have been read.
        QTest::newRow("lines after the sector") << "SECTOR:S:10:20\nBORDER:L1:L2\n" + l1 + l2
                                                << QStringList{"S 10 20: " + square};
        // The unknown name between them does not keep L1 and L2 from joining.
        QTest::newRow("undefined line passed over") << l1 + l2 + "SECTOR:S:0:1\nBORDER:L1:NOPE:L2\n"
                                                    << QStringList{"S 0 1: " + square};
        // L3 is L2 drawn the other way. Its end meets the end of L1, so it is followed backwards
        // and gives the same square.
        QTest::newRow("line turned round") << l1 + eseLine("L3", {p01, p11, p10}) + "SECTOR:S:0:1\nBORDER:L1:L3\n"
                                           << QStringList{"S 0 1: " + square};
        // Here the first line is the one drawn backwards: it starts at p10, where L2 starts too.
        // Turning it gives p00, p10 and then L2.
        QTest::newRow("first line turned round") << eseLine("L1", {p10, p00}) + l2 + "SECTOR:S:0:1\nBORDER:L1:L2\n"
                                                 << QStringList{"S 0 1: " + square};
        // Lines listed out of their order round the sector, each as it was drawn: joined where
        // they meet, A B C F E D, as the sector is.
        {
            const QPointF A(1, 1), B(2, 1), C(3, 2), D(1, 2), E(1.5, 3), F(2, 3);
            // After A, B, C the line that meets C is S7.3, listed last, turned to C, F. S7.2 is
            // turned to F, E and S7.1 to E, D, A, which closes the ring.
            QTest::newRow("border listed out of order")
                << eseLine("S3.1", {A, B}) + eseLine("S3.2", {B, C}) + eseLine("S7.1", {A, D, E})
                       + eseLine("S7.2", {E, F}) + eseLine("S7.3", {F, C})
                       + "SECTOR:S:0:1\nBORDER:S3.1:S3.2:S7.1:S7.2:S7.3\n"
                << QStringList{"S 0 1: " + ring({A, B, C, F, E, D, A})};
        }
        // Repeats are left out of the ring; walking L1 and L2 again would go round the square more
        // than once.
        QTest::newRow("line listed twice used once") << l1 + l2 + "SECTOR:S:0:1\nBORDER:L1:L2:L1:L2:L1\n"
                                                     << QStringList{"S 0 1: " + square};
        // A SECTORLINE ends the current sector. The BORDER after it belongs to nothing, and S is
        // left without a border.
        QTest::newRow("border after sector line ignored") << "SECTOR:S:0:1\n" + l1 + "BORDER:L1:L2\n" + l2
                                                          << QStringList();
        // A circle line ends the current sector in the same way.
        QTest::newRow("border after circle line ignored")
            << l1 + l2 + "SECTOR:S:0:1\nCIRCLE_SECTORLINE:C:EDDF:5\nBORDER:L1:L2\n" << QStringList();
        // A border with no sector above it is dropped and does not wait for one to come.
        QTest::newRow("border before any sector ignored") << l1 + l2 + "BORDER:L1:L2\n" << QStringList();
        // OWNER and ALTOWNER leave the current sector as it is, so the border still reaches S.
        QTest::newRow("owner lines between") << l1 + l2 + "SECTOR:S:0:1\nOWNER:A:B\nALTOWNER:x:C\nBORDER:L1:L2\n"
                                             << QStringList{"S 0 1: " + square};
        // The later BORDER stands in place of the earlier one. If they added up, the ring would be
        // the square and not the triangle of L2.
        QTest::newRow("second border replaces") << l1 + l2 + "SECTOR:S:0:1\nBORDER:L1:L2\nBORDER:L2\n"
                                                << QStringList{"S 0 1: " + l2Ring};
        // "SECTOR:T:5" lacks a field and starts no sector. S stays current, and the BORDER meant
        // for T replaces the one of S while its limits stay 0 and 1.
        QTest::newRow("three-part sector keeps the earlier current")
            << l1 + l2 + "SECTOR:S:0:1\nBORDER:L1:L2\nSECTOR:T:5\nBORDER:L2\n" << QStringList{"S 0 1: " + l2Ring};
        // A name defined again is another volume of that airspace, with only its own border.
        QTest::newRow("sector defined again keeps no borders")
            << l1 + l2 + "SECTOR:S:0:1\nBORDER:L1:L2\nSECTOR:S:3:4\n" << QStringList{"S 0 1: " + square};
        // The second volume gets the id "S#2" with its own limits and border; the first keeps the
        // square.
        QTest::newRow("sector defined again with other limits")
            << l1 + l2 + "SECTOR:S:0:1\nBORDER:L1:L2\nSECTOR:S:3:4\nBORDER:L2\n"
            << QStringList{"S 0 1: " + square, "S#2 3 4: " + l2Ring};
        // Owners do not tell volumes apart. The same name, limits and border make one sector,
        // however often they are given.
        QTest::newRow("sector repeated for another owner stored once")
            << l1 + l2 + "SECTOR:S:0:1\nOWNER:A\nBORDER:L1:L2\nSECTOR:S:0:1\nOWNER:B\nBORDER:L1:L2\n"
            << QStringList{"S 0 1: " + square};
        // The file itself uses the name S#2, so the second volume of S is numbered 3. Without that
        // step two sectors would share one id.
        QTest::newRow("numbered volume passes over a name the file gives")
            << l1 + l2 + "SECTOR:S#2:5:6\nBORDER:L2\nSECTOR:S:0:1\nBORDER:L1:L2\nSECTOR:S:3:4\nBORDER:L2\n"
            << QStringList{"S 0 1: " + square, "S#2 5 6: " + l2Ring, "S#3 3 4: " + l2Ring};
        // The circle line ends L1, so the coordinate at 5, 5 has no line to go to. If it reached
        // L1, the ring would run far outside the square.
        QTest::newRow("coordinates after a circle line ignored")
            << l1 + "CIRCLE_SECTORLINE:C:EDDF:5\nCOORD:N005.00.00.000:E005.00.00.000\n" + l2
                   + "SECTOR:S:0:1\nBORDER:L1:L2\n"
            << QStringList{"S 0 1: " + square};
        // A SECTOR line does not end the current sector line, though the reverse holds. The
        // coordinate goes to L1, which then has p00, p10 and p11.
        QTest::newRow("coordinate after a sector extends the last line")
            << l1 + "SECTOR:S:0:1\nCOORD:" + point(p11, ":") + "\nBORDER:L1\n"
            << QStringList{"S 0 1: " + ring({p00, p10, p11, p00})};
        // The first L1, two points at p20, is forgotten when the name is defined again. L2 comes
        // after the border and is found all the same.
        QTest::newRow("line defined again starts afresh")
            << eseLine("L1", {p20, p20}) + l1 + "SECTOR:S:0:1\nBORDER:L1:L2\n" + l2
            << QStringList{"S 0 1: " + square};
        // Keywords count in any case; the line names after them are spelled alike here.
        QTest::newRow("keywords in any case")
            << QByteArray("sectorline:L1\ncoord:" + point(p00, ":") + "\nCoord:" + point(p10, ":") + "\n") + l2
                   + "sector:S:0:1\nborder:L1:L2\n"
            << QStringList{"S 0 1: " + square};
        // Display lines stand inside a sector line's block and inside a sector, and end neither of
        // them.
        QTest::newRow("display line changes nothing")
            << l1 + "DISPLAY:S:S:S\n" + l2 + "SECTOR:S:0:1\nDISPLAY_SECTORLINE:L1:S:T\nBORDER:L1:L2\n"
            << QStringList{"S 0 1: " + square};
        // Limits given as words read as 0, and the sector is still stored.
        QTest::newRow("limits not numbers") << l1 + l2 + "SECTOR:S:GND:UNL\nBORDER:L1:L2\n"
                                            << QStringList{"S 0 0: " + square};
        // The unreadable coordinate is skipped and not taken as 0, 0. L1 is left with p10, which
        // L2 has already, so the ring is that of L2.
        QTest::newRow("lower-case hemisphere coordinate skipped")
            << QByteArray("SECTORLINE:L1\nCOORD:n000.00.00.000:e000.00.00.000\nCOORD:") + point(p10, ":") + "\n" + l2
                   + "SECTOR:S:0:1\nBORDER:L1:L2\n"
            << QStringList{"S 0 1: " + l2Ring};
        // L1 alone has two points, and closing it would give a line there and back.
        QTest::newRow("too few points") << l1 + "SECTOR:S:0:1\nBORDER:L1\n" << QStringList();
        // Z stands first in the file and last in the result.
        QTest::newRow("sectors in name order") << l1 + l2 + "SECTOR:Z:0:1\nBORDER:L1:L2\nSECTOR:B:2:3\nBORDER:L2\n"
                                               << QStringList{"B 2 3: " + l2Ring, "Z 0 1: " + square};
    }
    void eseRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        SectorFixture f;
        // A file that gives no sector is refused, and says so.
        if (expected.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded")));
        QCOMPARE(f.load(QStringLiteral("a.ese"), "[AIRSPACE]\n" + body), !expected.isEmpty());
        QCOMPARE(describe(f.manager), expected);
        QCOMPARE(f.changed.size(), expected.isEmpty() ? 0 : 1);
    }

    // Sectors that share lines go round them opposite ways, so a file keeps each line in one
    // direction and borders name lines drawn either way. Two curved sides drawn backwards must
    // not twist the ring: the sector's middle is inside it.
    void eseLinesTurnedRound()
    {
        // EAST is drawn from south to north and SOUTH from west to east, both against the
        // direction of a ring that starts along NORTH. They have to be turned; WEST is followed as
        // drawn.
        const QPointF base(121.0, 31.0);
        const auto at = [&base](double x, double y) { return base + QPointF(x, y); };
        const QByteArray file = "[AIRSPACE]\r\n" + eseLine("NORTH", {at(1, 2), at(1.5, 2.3), at(2, 2)})
                                + eseLine("EAST", {at(2, 1), at(2.3, 1.5), at(2, 2)})
                                + eseLine("SOUTH", {at(1, 1), at(1.5, 0.7), at(2, 1)})
                                + eseLine("WEST", {at(1, 1), at(0.7, 1.5), at(1, 2)})
                                + eseLine("EAST2", {at(2, 2), at(3, 2), at(3, 1), at(2, 1)})
                                + "SECTOR:ZSHA_01:0:24500\r\nOWNER:SHA\r\nBORDER:NORTH:EAST:SOUTH:WEST\r\n"
                                + "SECTOR:ZSHA_02:0:24500\r\nOWNER:SHA\r\nBORDER:EAST:EAST2\r\n";
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("ZSHA.ese"), file));
        // A line joined without being turned would make the ring jump to its far end and cross
        // itself. The list has the eight outer points in order and the first again.
        QCOMPARE(SectorFixture::ring(f.sector(QStringLiteral("ZSHA_01")).polygon),
                 ring({at(1, 2), at(1.5, 2.3), at(2, 2), at(2.3, 1.5), at(2, 1), at(1.5, 0.7), at(1, 1), at(0.7, 1.5),
                       at(1, 2)}));
        const QPointF middle = at(1.5, 1.5);
        QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(middle.y()), geo::Longitude(middle.x())})), QStringList{"ZSHA_01"});
        // East of the straight line between the corners at x = 2, but west of the curve that
        // reaches 2.3. It shows that EAST keeps its middle point.
        const QPointF bulge = at(2.2, 1.5);
        QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(bulge.y()), geo::Longitude(bulge.x())})), QStringList{"ZSHA_01"});
        // Beyond the curve and short of x = 3, so it belongs to the neighbour alone. The two
        // sectors share EAST without overlapping here.
        const QPointF east = at(2.6, 1.5);
        QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(east.y()), geo::Longitude(east.x())})), QStringList{"ZSHA_02"});
    }

    // Circle sector lines name their centre: an airport, a navaid or a fix of the SCT file shipped
    // beside the ESE file, or a coordinate. The circles become rings of their radius in nautical
    // miles.
    void eseCircleLines()
    {
        const QByteArray sct = "[INFO]\r\nZSHA Shanghai\r\n"
                               "[VOR]\r\nPUD 114.600 N031.06.00.000 E121.48.00.000\r\n"
                               "[NDB]\r\nSL 385.000 N031.00.00.000 E121.00.00.000\r\n"
                               "[AIRPORT]\r\nZSPD 118.100 N031.08.37.000 E121.47.34.000 D\r\n"
                               "ZSSS 118.100 N031.11.52.000 E121.20.10.000 D\r\n"
                               "[FIXES]\r\nDUMET N030.30.00.000 E122.00.00.000\r\n"
                               "[ARTCC]\r\n";
        // The centre "zsss" is written small and the airport in capitals, so centres are looked up
        // without regard to case. XXXXX is found nowhere, and LOST, which depends on it, must be
        // missing from the result.
        const QByteArray ese = "[AIRSPACE]\r\n"
                               "CIRCLE_SECTORLINE:ZSPD_CTR:ZSPD:10\r\n"
                               "CIRCLE_SECTORLINE:ZSSS_CTR:zsss:8\r\n"
                               "CIRCLE_SECTORLINE:DUMET_C:DUMET:5\r\n"
                               "CIRCLE_SECTORLINE:OFFSHORE:N030.00.00.000:E123.00.00.000:20\r\n"
                               "CIRCLE_SECTORLINE:NOWHERE:XXXXX:5\r\n"
                               "SECTOR:ZSPD_TWR:0:3000\r\nOWNER:PDT\r\nBORDER:ZSPD_CTR\r\n"
                               "SECTOR:ZSSS_TWR:0:2500\r\nOWNER:SST\r\nBORDER:ZSSS_CTR\r\n"
                               "SECTOR:DUMET_AREA:0:4000\r\nBORDER:DUMET_C\r\n"
                               "SECTOR:SEA:0:1500\r\nBORDER:OFFSHORE\r\n"
                               "SECTOR:LOST:0:1000\r\nBORDER:NOWHERE\r\n";
        SectorFixture f;
        // Written before the ESE file is loaded, since that load is what looks for it. The names
        // differ in case, zsha.SCT and ZSHA.ese, and still belong together.
        f.write(QStringLiteral("zsha.SCT"), sct);
        QVERIFY(f.load(QStringLiteral("ZSHA.ese"), ese));
        QCOMPARE(f.ids(), QStringList({"DUMET_AREA", "SEA", "ZSPD_TWR", "ZSSS_TWR"}));
        struct Circle
        {
            const char* id;
            QPointF centre;
            double radius;
        };
        // The centres are worked out again from the file's degrees, minutes and seconds: 31.08.37
        // is 31 + 8/60 + 37/3600, about 31.1436.
        const Circle circles[] = {
            {"ZSPD_TWR", QPointF(121 + 47 / 60.0 + 34 / 3600.0, 31 + 8 / 60.0 + 37 / 3600.0), 10},
            {"ZSSS_TWR", QPointF(121 + 20 / 60.0 + 10 / 3600.0, 31 + 11 / 60.0 + 52 / 3600.0), 8},
            {"DUMET_AREA", QPointF(122, 30.5), 5},
            {"SEA", QPointF(123, 30), 20},
        };
        for (const Circle& circle : circles) {
            const Sector sector = f.sector(QLatin1String(circle.id));
            const double disc = M_PI * circle.radius * circle.radius;
            // A ring of straight sides inside a circle covers slightly less than the disc; with 36
            // corners it would lack about 0.5 percent. One percent leaves room for that, while a
            // radius wrong by one percent already changes the area by two.
            QVERIFY2(std::abs(SectorFixture::areaNm2(sector.polygon, circle.centre) - disc) < 0.01 * disc, circle.id);
            // A minute of latitude is about one nautical mile, so miles divided by 60 give
            // degrees. For a radius of 10 the two points lie 9/60 = 0.15 and 11/60 = 0.183 degrees
            // north of the centre, a mile on either side of the ring.
            const double inside = circle.centre.y() + (circle.radius - 1) / 60;
            const double outside = circle.centre.y() + (circle.radius + 1) / 60;
            QCOMPARE(SectorFixture::ids(f.manager.sectorsAt({geo::Latitude(inside), geo::Longitude(circle.centre.x())})), QStringList{circle.id});
            QVERIFY(f.manager.sectorsAt({geo::Latitude(outside), geo::Longitude(circle.centre.x())}).isEmpty());
        }
    }

    // Without an SCT file beside it, a circle with a named centre cannot be placed and is left
    // out; one given by its coordinates is still read.
    void eseCircleWithoutSct()
    {
        // Sector A and sector B differ just in how their circle gives its centre. A load that
        // drops A still succeeds, because B remains.
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("alone.ese"), "[AIRSPACE]\nCIRCLE_SECTORLINE:A:ZSPD:10\n"
                                                    "CIRCLE_SECTORLINE:B:N031.00.00.000:E121.00.00.000:3\n"
                                                    "SECTOR:A:0:1\nBORDER:A\nSECTOR:B:0:1\nBORDER:B\n"));
        QCOMPARE(f.ids(), QStringList{"B"});
        const QList<SectorLeftOut> leftOut = f.manager.lastLeftOut();
        QCOMPARE(leftOut.size(), 1);
        QCOMPARE(leftOut.at(0).name, QStringLiteral("A"));
        // Looks for the centre and the file name and not for the whole sentence, so its wording
        // can change. Both are needed for the user to know what to put beside the ESE file.
        QVERIFY2(leftOut.at(0).reason.contains(QLatin1String("ZSPD")) && leftOut.at(0).reason.contains(QLatin1String("alone.sct")),
                 qPrintable(leftOut.at(0).reason));
    }

    // Boundary names written with blanks, as many published SCT files do.
    void sctNamesWithBlanks()
    {
        const QByteArray name = "ZSHA CTR SECTOR 01";
        SectorFixture f;
        const QByteArray fir = "Shanghai FIR";
        // The last word of the first name is a number, which must not be taken for a coordinate.
        // One line ends in a comment, and one has two tabs between name and point, which must not
        // become part of the name.
        QVERIFY(f.load(QStringLiteral("ZSHA.sct"),
                       "[ARTCC HIGH]\n" + segment(name, p00, p10) + segment(name, p10, p11)
                           + segment(name, p11, p01).replace("\n", " ; east side\n")
                           + segment(fir, p20, p10).replace(fir + ' ', fir + "\t\t")
                           + segment(fir, p10, p11) + segment(fir, p11, p20)));
        // Two names, two sectors: lines that differ in the spacing after the name still count as
        // the same name.
        QCOMPARE(f.ids(), QStringList({"Shanghai FIR", "ZSHA CTR SECTOR 01"}));
        QCOMPARE(SectorFixture::ring(f.sector(QString::fromLatin1(name)).polygon), ring({p00, p10, p11, p01, p00}));
    }

    // A small file cannot make a huge ring: a border that lists one line a hundred thousand
    // times uses it once, and many sectors over one long line stop at a bound proportional to
    // the points the file defines.
    void borderListsBounded()
    {
        SectorFixture f;
        // The ring must be the same as for a border that names L1 once. Taking L1 each time would
        // give 400000 points from a file that defines four.
        QVERIFY(f.load(QStringLiteral("a.ese"), "[AIRSPACE]\n" + eseLine("L1", {p00, p10, p11, p01})
                                                    + "SECTOR:S:0:1\nBORDER" + QByteArray(":L1").repeated(100000)
                                                    + "\n"));
        QCOMPARE(SectorFixture::ring(f.sector(QStringLiteral("S")).polygon), ring({p00, p10, p11, p01, p00}));

        // A thousand sectors over the same four points would store at least 4000. The bound grows
        // with the points the file defines, not with the sectors that use them.
        QByteArray many = "[AIRSPACE]\n" + eseLine("L1", {p00, p10, p11, p01});
        for (int i = 0; i < 1000; ++i)
            many += "SECTOR:S" + QByteArray::number(i) + ":0:1\nBORDER:L1\n";
        SectorFixture g;
        const QString path = g.write(QStringLiteral("b.ese"), many);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Too many border points")));
        // Reaching the bound does not make the load fail; the sectors built before it are kept,
        // hence the checks for more than none and fewer than 1000.
        QVERIFY(g.manager.load(path));
        QVERIFY(!g.manager.sectors().isEmpty());
        QVERIFY(g.manager.sectors().size() < 1000);
        // Every sector past the bound is named to the user, none goes in silence.
        QCOMPARE(g.manager.sectors().size() + g.manager.lastLeftOut().size(), 1000);
    }

    // A new section header ends the current line and the current sector.
    void eseSections_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("sectors");
        // The same two lines as in eseRules_data(), so the sector is the square again and just the
        // headers differ.
        const QByteArray lines = eseLine("L1", {p00, p10}) + eseLine("L2", {p10, p11, p01});
        QTest::newRow("airspace") << "[AIRSPACE]\n" + lines + "SECTOR:S:0:1\nBORDER:L1:L2\n" << 1;
        QTest::newRow("lower-case header") << "[airspace]\n" + lines + "SECTOR:S:0:1\nBORDER:L1:L2\n" << 1;
        // The same lines under another header give nothing.
        QTest::newRow("other section") << "[POSITIONS]\n" + lines + "SECTOR:S:0:1\nBORDER:L1:L2\n" << 0;
        // The repeated header ends S although the section stays the same, so the border after it
        // has no sector to go to.
        QTest::newRow("header ends the sector")
            << "[AIRSPACE]\n" + lines + "SECTOR:S:0:1\n[AIRSPACE]\nBORDER:L1:L2\n" << 0;
        // Without its closing bracket the line is no header, and the border still reaches S.
        QTest::newRow("header without bracket keeps the sector")
            << "[AIRSPACE]\n" + lines + "SECTOR:S:0:1\n[AIRSPACE\nBORDER:L1:L2\n" << 1;
        // The header ends L1 before it has a point. The three coordinates belong to no line, and
        // the border finds nothing to draw.
        QTest::newRow("header ends the line")
            << "[AIRSPACE]\nSECTORLINE:L1\n[AIRSPACE]\nCOORD:" + point(p00, ":") + "\nCOORD:" + point(p10, ":")
                   + "\nCOORD:" + point(p11, ":") + "\nSECTOR:S:0:1\nBORDER:L1\n"
            << 0;
    }
    void eseSections()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, sectors);
        SectorFixture f;
        if (sectors == 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SectorManager\\] Nothing loaded")));
        // The suffix is recognised in mixed case too.
        QCOMPARE(f.load(QStringLiteral("a.Ese"), file), sectors > 0);
        QCOMPARE(f.manager.sectors().size(), sectors);
    }

    // An ESE file in the published layout: positions, SID/STAR lines, then the airspace section
    // with display lines inside the sector-line blocks, owner lists, a circle sector and the
    // airport lines that follow a sector.
    void esePublishedLayout()
    {
        // EDDF_N holds a DISPLAY line before its coordinates, which must not end the block. EDDF_S
        // comes back to the starting point of EDDF_N, so the joined lines close by themselves. The
        // positions and the free text hold coordinates as well, which must not end up in a ring.
        const QByteArray file = ";= EuroScope ESE\r\n"
                                "[POSITIONS]\r\n"
                                "EDDF_TWR:Frankfurt Tower:119.900:FT:T:EDDF:TWR:-:-:2501:2577:N050.02.00.000:"
                                "E008.34.00.000\r\n"
                                "[SIDSSTARS]\r\n"
                                "SID:EDDF:25C:ANEKI1L:DF140 DF148 ANEKI\r\n"
                                "[AIRSPACE]\r\n"
                                "SECTORLINE:EDDF_N\r\n"
                                "DISPLAY:EDDF_APP:EDDF_APP:EDDF_CTR\r\n"
                                "COORD:N050.10.00.000:E008.30.00.000\r\n"
                                "COORD:N050.10.00.000:E008.40.00.000\r\n"
                                "\r\n"
                                "SECTORLINE:EDDF_S\r\n"
                                "COORD:N050.10.00.000:E008.40.00.000\r\n"
                                "COORD:N049.50.00.000:E008.40.00.000\r\n"
                                "COORD:N049.50.00.000:E008.30.00.000\r\n"
                                "COORD:N050.10.00.000:E008.30.00.000\r\n"
                                "\r\n"
                                "CIRCLE_SECTORLINE:EDDF_C:EDDF:10\r\n"
                                "\r\n"
                                "SECTOR:EDDF_APP:00000:10500\r\n"
                                "OWNER:FA:FT\r\n"
                                "ALTOWNER:Observer:FT\r\n"
                                "BORDER:EDDF_N:EDDF_S\r\n"
                                "ACTIVE:EDDF:25C\r\n"
                                "DEPAPT:EDDF\r\n"
                                "ARRAPT:EDDF\r\n"
                                "\r\n"
                                "SECTOR:EDDF_TWR:0:2500\r\n"
                                "OWNER:FT\r\n"
                                "BORDER:EDDF_C\r\n"
                                "[FREETEXT]\r\n"
                                "N050.02.00.000:E008.34.00.000:Airports:EDDF\r\n";
        SectorFixture f;
        // The path is needed for the expected message before anything is loaded.
        const QString path = f.write(QStringLiteral("EDGG.ese"), file);
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("[SectorManager] Loaded 1 sectors from ESE \"%1\", 1 left out").arg(path)));
        QVERIFY(f.manager.load(path));
        // The same degrees and minutes as in the file, worked out separately: N050.10 is 50 +
        // 10/60 and N049.50 is 49 + 50/60.
        const double n = 50 + 10 / 60.0;
        const double s = 49 + 50 / 60.0;
        const double w = 8.5;
        const double e = 8 + 40 / 60.0;
        // The lower limit "00000" reads as 0, and the corner where the two lines meet stands in
        // the ring once.
        QCOMPARE(describe(f.manager),
                 QStringList{"EDDF_APP 0 10500: " + ring({QPointF(w, n), QPointF(e, n), QPointF(e, s), QPointF(w, s),
                                                          QPointF(w, n)})});
        // The point lies inside the approach sector, whose upper limit is the answer.
        QCOMPARE(f.manager.msaAt({geo::Latitude(50.0), geo::Longitude(8.6)}), 10500.0);
        // The tower circle names its centre, which only the SCT file beside could give.
        QCOMPARE(f.manager.lastLeftOut().size(), 1);
        QCOMPARE(f.manager.lastLeftOut().at(0).name, QStringLiteral("EDDF_TWR"));
    }

    // Published files build one controller's airspace from several volumes under one name: a
    // terminal area of stepped floors (each step its own border), a boundary split into a low
    // and a high slice over the same lines, and the same volume repeated for another owner list.
    // Every volume counts; a repeat adds nothing.
    void eseVolumesOfOneName()
    {
        const QByteArray file = ";-RJTT START\r\n"
                                "[AIRSPACE]\r\n"
                                "SECTORLINE:RJTT0\r\n"
                                "COORD:N035.00.00.000:E139.00.00.000 ;- TMA WEST\r\n"
                                "COORD:N036.00.00.000:E139.00.00.000\r\n"
                                "COORD:N036.00.00.000:E140.00.00.000\r\n"
                                "COORD:N035.00.00.000:E140.00.00.000\r\n"
                                "COORD:N035.00.00.000:E139.00.00.000\r\n"
                                "\r\n"
                                "SECTORLINE:RJTT1\r\n"
                                "COORD:N035.20.00.000 :E139.20.00.000\r\n"
                                "COORD:N035.40.00.000 :E139.20.00.000\r\n"
                                "COORD:N035.40.00.000 :E139.40.00.000\r\n"
                                "COORD:N035.20.00.000 :E139.40.00.000\r\n"
                                "COORD:N035.20.00.000 :E139.20.00.000\r\n"
                                "\r\n"
                                "SECTORLINE:153\r\n"
                                "COORD:N041.00.00.000:W112.00.00.000\r\n"
                                "COORD:N042.00.00.000:W112.00.00.000\r\n"
                                "COORD:N042.00.00.000:W111.00.00.000\r\n"
                                "SECTORLINE:154\r\n"
                                "COORD:N041.00.00.000:W112.00.00.000\r\n"
                                "COORD:N041.00.00.000:W111.00.00.000\r\n"
                                "COORD:N042.00.00.000:W111.00.00.000\r\n"
                                "\r\n"
                                "SECTOR:RJTT_TMA:0:24000\r\n"
                                "OWNER:TTA\r\n"
                                "BORDER:RJTT0\r\n"
                                "\r\n"
                                "SECTOR:RJTT_TMA:8000:24000\r\n"
                                "OWNER:TTA\r\n"
                                "BORDER:RJTT1\r\n"
                                "\r\n"
                                "SECTOR:RJTT_TMA:8000:24000\r\n"
                                "OWNER:TTB:TTA\r\n"
                                "BORDER:RJTT1\r\n"
                                "; - KZLC\r\n"
                                "SECTOR:ZLC BOUNDARY:00000:25500\r\n"
                                "OWNER:LC\r\n"
                                "BORDER:153:154\r\n"
                                "SECTOR:ZLC BOUNDARY:25500:60000\r\n"
                                "OWNER:LC\r\n"
                                "BORDER:153:154\r\n";
        SectorFixture f;
        QVERIFY(f.load(QStringLiteral("RJTG.ese"), file));
        QCOMPARE(f.ids(), QStringList({"RJTT_TMA", "RJTT_TMA#2", "ZLC BOUNDARY", "ZLC BOUNDARY#2"}));
        // The repeated volume is not a loss and must not be reported as one.
        QVERIFY(f.manager.lastLeftOut().isEmpty());
        // Lists the name and not the id, since volumes share the name the user knows while their
        // ids carry the number.
        const auto describeAt = [&f](double lat, double lon) {
            QStringList out;
            for (const Sector& s : f.manager.sectorsAt({geo::Latitude(lat), geo::Longitude(lon)}))
                out << QStringLiteral("%1 %2-%3").arg(s.name).arg(s.lower).arg(s.upper);
            return out;
        };
        // This point lies in the inner square, from 35.20 to 35.40, and so in both volumes. The
        // next one is in the outer square alone.
        QCOMPARE(describeAt(35.5, 139.5), QStringList({"RJTT_TMA 0-24000", "RJTT_TMA 8000-24000"}));
        QCOMPARE(describeAt(35.9, 139.9), QStringList({"RJTT_TMA 0-24000"}));
        QCOMPARE(describeAt(41.5, -111.5), QStringList({"ZLC BOUNDARY 0-25500", "ZLC BOUNDARY 25500-60000"}));
        // The slices meet at 25500. The answer is the top of the lower slice and not the 60000 of
        // the upper one.
        QCOMPARE(f.manager.msaAt({geo::Latitude(41.5), geo::Longitude(-111.5)}), 25500.0);
    }
};

QTEST_GUILESS_MAIN(tst_SectorEuroScope)
#include "tst_sectoreuroscope.moc"
