/*
 * Checks how the airway graph is built from legs, how its nodes are looked up and how routes are
 * searched over it. Legs are mostly written as short strings that a parser turns into segments,
 * the finder under test takes them through setSegments(), and results are flattened back to text
 * so that a row can state its expected answer in one string. The table rows also pin the edge
 * cases: NaN and infinite coordinates, ends at (0, 0), ties, parallel airways and unreachable
 * goals. Later tests check that a finder carries nothing from one search or graph into the next,
 * and read its search statistics to see how much work was done.
 */
#include "flightplan/airwaypathfinder.h"

#include <QThread>
#include <QtTest>

#include <cmath>
#include <limits>

using Segment = AirwayPathfinder::AirwaySegment;
using Segments = QList<Segment>;

Q_DECLARE_METATYPE(Segment)

namespace {

// NaN and Inf serve both the parser below and the rows that pass such positions straight to the
// finder.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// One leg written as "FROM lat lon TO lat lon AIRWAY"; "nan" and "inf" stand for those values,
// "-" for an empty ident.
Segments legs(const QString& text)
{
    // Fields are split at blanks, so an empty ident could not be written as nothing; "-" holds its
    // place and keeps the field count at seven.
    const auto text_ = [](const QString& s) { return s == QLatin1String("-") ? QString() : s; };
    const auto number = [](const QString& s) {
        if (s == QLatin1String("nan"))
            return NaN;
        if (s == QLatin1String("inf"))
            return Inf;
        return s.toDouble();
    };
    Segments result;
    // Skipping empty parts makes "" an empty list of legs, which is how rows describe an empty
    // graph, and allows a trailing semicolon.
    for (const QString& line : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() removes the blank that follows each semicolon; without it the split would
        // yield an extra empty first field.
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // A malformed leg is a mistake in the test data itself, so it aborts the whole program
        // instead of failing one row.
        if (f.size() != 7)
            qFatal("bad leg %s", qPrintable(line));
        // The text gives ident and position together, the segment wants both idents first, hence
        // f[3] before f[1]. The altitude limits that follow the airway are left at their defaults;
        // tests that need them set them afterwards.
        result.append({text_(f[0]), text_(f[3]), number(f[1]), number(f[2]), number(f[4]), number(f[5]), f[6]});
    }
    return result;
}

// A route as "IDENT/AIRWAY IDENT/AIRWAY".
QString describe(const QList<AirwayPathfinder::PathPoint>& path)
{
    // An empty path gives an empty string, so an expected route of "" means that no route was
    // found.
    QStringList parts;
    for (const auto& p : path)
        parts << p.ident + QLatin1Char('/') + p.airway;
    return parts.join(QLatin1Char(' '));
}

// Entries keep the order in which the finder returns them, so a comparison checks the order of the
// neighbours as well as their number.
QString describe(const QList<AirwayPathfinder::Neighbor>& list)
{
    QStringList parts;
    for (const auto& n : list)
        parts << n.key + QLatin1Char('/') + n.airway;
    return parts.join(QLatin1Char(' '));
}

// One degree of latitude in NM on the pathfinder's sphere.
const double NmPerDegree = AirwayPathfinder::heuristicDistance(0, 10, 1, 10);

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data has filled in.
// The table-driven slots create their finder inside the slot, so no graph passes from one row to
// the next.
class tst_AirwayPathfinder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waypointKey_data()
    {
        QTest::addColumn<QString>("ident");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("key");
        QTest::newRow("four decimals") << "ABC" << 31.2 << -121.5 << "ABC@31.2000,-121.5000";
        // 1.23456 rounds up to 1.2346, while -0.00004 becomes -0.0000 with its sign kept, so that
        // point has another key than one at longitude 0.0000.
        QTest::newRow("rounded") << "X" << 1.23456 << -0.00004 << "X@1.2346,-0.0000";
        // An ident may itself look like a placeholder. Filling a template by chained arg() calls
        // would put the latitude in place of this ident's %2.
        QTest::newRow("placeholder in ident") << "%2" << 1.0 << 2.0 << "%2@1.0000,2.0000";
        QTest::newRow("empty ident") << "" << 0.0 << 0.0 << "@0.0000,0.0000";
    }
    void waypointKey()
    {
        QFETCH(QString, ident);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, key);
        AirwayPathfinder finder;
        QCOMPARE(finder.waypointKey(ident, lat, lon), key);
    }

    // What one node holds after setSegments: its neighbour entries in order and its position.
    void setSegments_data()
    {
        QTest::addColumn<QString>("segments");
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("neighbors");
        QTest::addColumn<double>("lat");

        QTest::newRow("both directions") << "C 1 1 D 2 2 J1" << 2 << "D@2.0000,2.0000" << "C@1.0000,1.0000/J1" << 2.0;
        // One end at latitude 0 and longitude 0 removes the whole leg, whichever end it is. Of the
        // three legs J3 alone remains, so B has the neighbour C at (2, 2) and the graph has two
        // nodes.
        QTest::newRow("end at (0, 0) dropped")
            << "A 0 0 B 1 1 J1; B 1 1 C 0 0 J2; C 2 2 B 1 1 J3" << 2 << "B@1.0000,1.0000" << "C@2.0000,2.0000/J3" << 1.0;
        QTest::newRow("latitude 0 alone kept") << "A 0 5 B 1 1 J1" << 2 << "A@0.0000,5.0000" << "B@1.0000,1.0000/J1" << 0.0;
        // NaN does not compare equal to 0, so an end at (NaN, 0) is not taken for (0, 0) and its
        // leg stays, with "nan" written into the key.
        QTest::newRow("NaN counts as non-zero") << "A nan 0 B 1 1 J1" << 2 << "B@1.0000,1.0000" << "A@nan,0.0000/J1" << 1.0;
        // Three legs join the same two nodes and A gets three entries in leg order. The repeated
        // J1 is not merged, and J2, listed from B to A, counts for A too because legs work both
        // ways.
        QTest::newRow("parallel entries kept")
            << "A 1 1 B 2 2 J1; B 2 2 A 1 1 J2; A 1 1 B 2 2 J1" << 2 << "A@1.0000,1.0000"
            << "B@2.0000,2.0000/J1 B@2.0000,2.0000/J2 B@2.0000,2.0000/J1" << 1.0;
        // 1.00001 and 1.00002 both round to 1.0000 and share one key, hence one node. Its position
        // is the unrounded one of the leg given last, 1.00002.
        QTest::newRow("last segment's full precision")
            << "A 1.00001 1 B 2 2 J1; B 2 2 A 1.00002 1 J2" << 2 << "A@1.0000,1.0000"
            << "B@2.0000,2.0000/J1 B@2.0000,2.0000/J2" << 1.00002;
        // The position is part of the key, so A at (1, 1) and A at (3, 3) are separate nodes; with
        // B that makes three.
        QTest::newRow("one ident at two places") << "A 1 1 B 2 2 J1; A 3 3 B 2 2 J1" << 3 << "B@2.0000,2.0000"
                                                 << "A@1.0000,1.0000/J1 A@3.0000,3.0000/J1" << 2.0;
        // With its leg dropped the key is unknown: neighbors() is then empty and node() reports
        // latitude 0.
        QTest::newRow("all legs at (0, 0)") << "A 0 0 B 0 0 J1" << 0 << "A@0.0000,0.0000" << "" << 0.0;
    }
    void setSegments()
    {
        QFETCH(QString, segments);
        QFETCH(int, nodes);
        QFETCH(QString, key);
        QFETCH(QString, neighbors);
        QFETCH(double, lat);
        AirwayPathfinder finder;
        const Segments given = legs(segments);
        finder.setSegments(given);
        // segments() returns the list as it was given, including legs that were left out of the
        // graph.
        QCOMPARE(finder.segments().size(), given.size());
        QCOMPARE(finder.nodeCount(), nodes);
        QCOMPARE(describe(finder.neighbors(key)), neighbors);
        QCOMPARE(finder.node(key).lat, lat);
    }

    void replacesTheWholeGraph()
    {
        AirwayPathfinder finder;
        finder.setSegments(legs("A 1 1 B 2 2 J1"));
        finder.setSegments(legs("C 5 5 D 6 6 J2"));
        QCOMPARE(finder.nodeCount(), 2);
        QVERIFY(finder.neighbors(QStringLiteral("A@1.0000,1.0000")).isEmpty());
        finder.setSegments({});
        QVERIFY(finder.isEmpty());
        // C and D were nodes until the line above emptied the graph; a search between them must
        // now find nothing instead of using old nodes.
        QVERIFY(finder.findPath("C", 5, 5, "D", 6, 6, 0).isEmpty());
    }

    void findNearestNode_data()
    {
        QTest::addColumn<QString>("segments");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("key");

        const QString twoPlaces = "ABC 10 10 X 10 11 J1; ABC 20 10 Y 20 11 J2";
        // From latitude 19 the ABC at 20 is one degree away and the one at 10 nine degrees, so
        // among nodes of the same ident the nearest wins.
        QTest::newRow("ident at two places, nearer one") << twoPlaces << "ABC" << 19.0 << 10.0 << 0.0 << "ABC@20.0000,10.0000";
        QTest::newRow("ident at two places, other one") << twoPlaces << "ABC" << 11.0 << 10.0 << 0.0 << "ABC@10.0000,10.0000";
        // The radius applies to the search by position, not to a matching ident: ABC is found
        // although it lies more than 7,000 NM away.
        QTest::newRow("known ident at any distance") << twoPlaces << "ABC" << -60.0 << 150.0 << 0.0 << "ABC@10.0000,10.0000";
        // "abc" matches no ident, so the nearest node of any name is taken: X, a tenth of a degree
        // to the east.
        QTest::newRow("ident is case-sensitive") << twoPlaces << "abc" << 10.0 << 10.9 << 0.0 << "X@10.0000,11.0000";
        // Three degrees of latitude are about 180 NM, four about 240 NM.
        QTest::newRow("unknown within 200 NM") << twoPlaces << "Q" << 13.0 << 10.0 << 0.0 << "ABC@10.0000,10.0000";
        // Latitude 14.5 is 4.5 degrees, about 270 NM, from the nearest node. That is outside the
        // default 200 NM but inside the 300 NM of the next row.
        QTest::newRow("unknown beyond 200 NM") << twoPlaces << "Q" << 14.5 << 10.0 << 0.0 << "";
        QTest::newRow("unknown within a larger limit") << twoPlaces << "Q" << 14.5 << 10.0 << 300.0 << "ABC@10.0000,10.0000";
        QTest::newRow("negative limit is 200 NM") << twoPlaces << "Q" << 14.5 << 10.0 << -500.0 << "";
        // A limit counts when it is greater than zero. Zero, negative values and NaN all fall back
        // to 200 NM.
        QTest::newRow("NaN limit is 200 NM") << twoPlaces << "Q" << 14.5 << 10.0 << NaN << "";
        // Both nodes are one degree of longitude away. B comes first in the leg, yet A wins
        // because its key sorts first, so the answer does not depend on the order of the data.
        QTest::newRow("tie goes to the first key") << "B 1 0 A 1 2 J1" << "" << 1.0 << 1.0 << 0.0 << "A@1.0000,2.0000";
        QTest::newRow("tie along a meridian") << "K2 0.5 10 K1 1.5 10 J1" << "" << 1.0 << 10.0 << 0.0 << "K1@1.5000,10.0000";
        // All of A, B and C are well within the radius; C is 0.001 degrees away, B 0.009 and A
        // 0.011. Stopping at the first node in range would return the wrong one.
        QTest::newRow("nearest of many, not the first") << "A 1 1 B 1 1.02 J1; C 1 1.01 D 5 5 J1" << "Q" << 1.0 << 1.011
                                                        << 0.0 << "C@1.0000,1.0100";
        QTest::newRow("empty ident") << twoPlaces << "" << 20.0 << 11.0 << 0.0 << "Y@20.0000,11.0000";
        QTest::newRow("empty graph") << "" << "ABC" << 10.0 << 10.0 << 1e9 << "";
        // A position that is not finite finds nothing, even when the ident is known.
        QTest::newRow("NaN position") << twoPlaces << "ABC" << NaN << 10.0 << 0.0 << "";
        QTest::newRow("infinite position") << twoPlaces << "X" << 10.0 << Inf << 1e9 << "";
        // N matches by ident, but no distance to it can be computed, so the lookup goes on to the
        // nearest node with a usable position.
        QTest::newRow("node at NaN is never nearest") << "N nan 1 M 1 1 J1" << "N" << 1.0 << 1.0 << 0.0 << "M@1.0000,1.0000";
    }
    void findNearestNode()
    {
        QFETCH(QString, segments);
        QFETCH(QString, ident);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, limit);
        QFETCH(QString, key);
        AirwayPathfinder finder;
        finder.setSegments(legs(segments));
        QCOMPARE(finder.findNearestNode(ident, lat, lon, limit), key);
    }

    void findPath_data()
    {
        QTest::addColumn<QString>("segments");
        QTest::addColumn<QString>("from");
        // In these points x is the latitude and y the longitude, the order in which findPath()
        // takes them.
        QTest::addColumn<QPointF>("fromPos");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QPointF>("toPos");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("route");

        const QString chain = "A 10 10 B 11 10 J1; B 11 10 C 12 10 J2";
        // Each point of a route names the airway that leads to it. The start has none and is left
        // out, so three fixes give two entries.
        QTest::newRow("start node left out") << chain << "A" << QPointF(10, 10) << "C" << QPointF(12, 10) << 0.0
                                             << "B/J1 C/J2";
        QTest::newRow("flown backwards") << chain << "C" << QPointF(12, 10) << "A" << QPointF(10, 10) << 0.0
                                         << "B/J2 A/J1";
        // TARGET is no node, and the nearest to its position is B, the start. The route is then a
        // single direct point that bears the ident asked for, not B's.
        QTest::newRow("start equals goal") << chain << "B" << QPointF(11, 10) << "TARGET" << QPointF(11.01, 10.01)
                                           << 0.0 << "TARGET/DCT";
        // Both ways have two legs, so counting legs would not decide. Over B it is about 120 NM,
        // over D about 370 NM.
        QTest::newRow("shorter of two ways")
            << "A 10 10 B 11 10 J1; B 11 10 C 12 10 J1; A 10 10 D 11 13 J9; D 11 13 C 12 10 J9" << "A"
            << QPointF(10, 10) << "C" << QPointF(12, 10) << 0.0 << "B/J1 C/J1";
        // Both airways cost the same between these nodes; the one listed first must give the name,
        // so the result stays the same from run to run.
        QTest::newRow("first-listed parallel airway names the leg")
            << "A 10 10 B 11 10 J1; A 10 10 B 11 10 J2" << "A" << QPointF(10, 10) << "B" << QPointF(11, 10) << 0.0
            << "B/J1";
        QTest::newRow("unreachable goal") << "A 10 10 B 11 10 J1; C 30 30 D 31 30 J2" << "A" << QPointF(10, 10) << "D"
                                          << QPointF(31, 30) << 0.0 << "";
        QTest::newRow("unknown start too far") << chain << "Q" << QPointF(40, 10) << "C" << QPointF(12, 10) << 0.0 << "";
        QTest::newRow("empty graph") << "" << "A" << QPointF(10, 10) << "C" << QPointF(12, 10) << 0.0 << "";
        QTest::newRow("NaN goal position") << chain << "A" << QPointF(10, 10) << "C" << QPointF(NaN, 10) << 0.0 << "";
        QTest::newRow("infinite start position") << chain << "A" << QPointF(Inf, 10) << "C" << QPointF(12, 10) << 0.0
                                                 << "";
        // A leg with a NaN or infinite end costs NaN; the search still closes the reachable part.
        QTest::newRow("NaN leg does not hang the search")
            << "A 10 10 N nan 10 J1; N nan 10 B 11 10 J1; B 11 10 A 10 10 J1; C 30 30 D 31 30 J2" << "A"
            << QPointF(10, 10) << "D" << QPointF(31, 30) << 0.0 << "";
        QTest::newRow("infinite leg does not hang the search")
            << "A 10 10 N inf 10 J1; N inf 10 B 11 10 J1; C 30 30 D 31 30 J2" << "A" << QPointF(10, 10) << "D"
            << QPointF(31, 30) << 100.0 << "";
        QTest::newRow("NaN leg beside the route") << "A 10 10 N nan 10 J1; A 10 10 B 11 10 J2" << "A"
                                                  << QPointF(10, 10) << "B" << QPointF(11, 10) << 0.0 << "B/J2";
        // In findPath() zero or less means no limit at all, unlike findNearestNode(), where it
        // selects 200 NM.
        QTest::newRow("negative limit means none") << chain << "A" << QPointF(10, 10) << "C" << QPointF(12, 10)
                                                   << -1.0 << "B/J1 C/J2";
        QTest::newRow("huge limit") << chain << "A" << QPointF(10, 10) << "C" << QPointF(12, 10) << 1e300
                                    << "B/J1 C/J2";
        QTest::newRow("empty start ident") << "- 10 10 B 11 10 J1" << "" << QPointF(10, 10) << "B" << QPointF(11, 10)
                                           << 0.0 << "B/J1";
        // An empty ident is an ident like any other: both ends find the one node that has it.
        QTest::newRow("empty idents at both ends") << "- 10 10 B 11 10 J1" << "" << QPointF(10, 10) << ""
                                                   << QPointF(11, 10) << 0.0 << "/DCT";
    }
    void findPath()
    {
        QFETCH(QString, segments);
        QFETCH(QString, from);
        QFETCH(QPointF, fromPos);
        QFETCH(QString, to);
        QFETCH(QPointF, toPos);
        QFETCH(double, limit);
        QFETCH(QString, route);
        AirwayPathfinder finder;
        finder.setSegments(legs(segments));
        const auto path = finder.findPath(from, fromPos.x(), fromPos.y(), to, toPos.x(), toPos.y(), limit);
        QCOMPARE(describe(path), route);
        // This row also checks that the point has the position asked for, (11.01, 10.01), and not
        // that of the node it was matched to.
        if (route == QLatin1String("TARGET/DCT")) {
            QCOMPARE(path.first().lat, toPos.x());
            QCOMPARE(path.first().lon, toPos.y());
        }
    }

    // One finder answers search after search as a fresh one does: nothing of an earlier search
    // (costs, closed nodes, the way back) reaches the next, also once the graph was replaced by
    // another of as many nodes.
    void searchesOneAfterAnother()
    {
        // Both graphs join the same five fixes by different legs. From A to E the way leads over B
        // and C in the first, over D and C in the second, where B hangs on E alone; anything kept
        // from the first graph would show.
        const Segments first = legs("A 10 10 B 11 10 J1; B 11 10 C 12 10 J2; A 10 10 D 11 13 J9; "
                                    "D 11 13 C 12 10 J9; C 12 10 E 13 10 J3");
        const Segments second = legs("A 10 10 D 11 13 J5; D 11 13 C 12 10 J5; C 12 10 E 13 10 J7; "
                                     "E 13 10 B 11 10 J8");
        struct Search
        {
            QString from;
            QPointF at;
            QString to;
            QPointF goal;
            double limit;
        };
        const QList<Search> searches{{"A", {10, 10}, "E", {13, 10}, 0},    {"E", {13, 10}, "A", {10, 10}, 0},
                                     {"B", {11, 10}, "D", {11, 13}, 0},    {"D", {11, 13}, "B", {11, 10}, 200},
                                     {"A", {10, 10}, "C", {12, 10}, 100},  {"C", {12, 10}, "C", {12, 10}, 0}};
        // Declared outside the loops so that it lives through both graphs and all searches, which
        // is what gives leftovers a chance to do harm.
        AirwayPathfinder reused;
        for (const Segments& graph : {first, second}) {
            reused.setSegments(graph);
            // The second round asks the same questions after all the others have been asked, so
            // the first search of the list also follows an earlier one on the same graph.
            for (int round = 0; round < 2; ++round) {
                for (const Search& q : searches) {
                    AirwayPathfinder once;
                    once.setSegments(graph);
                    const auto search = [&](const AirwayPathfinder& finder) {
                        return describe(
                            finder.findPath(q.from, q.at.x(), q.at.y(), q.to, q.goal.x(), q.goal.y(), q.limit));
                    };
                    // The fresh finder is the reference here, so this proves that both agree;
                    // whether the routes themselves are right is checked by findPath().
                    QCOMPARE(search(reused), search(once));
                }
            }
        }
    }

    // The limit bounds the nodes that are expanded, not the goal.
    // With an altitude the route keeps to legs whose levels hold it, a leg without limits holding
    // every altitude; where those legs do not join the ends it takes any leg. Two ways lead from A
    // to D (away from 0, 0, where no leg is kept): the short one over B (FL0 to FL180), the long one over C (FL180 to FL450, or no
    // limits at all).
    void levels_data()
    {
        QTest::addColumn<int>("highMin");
        QTest::addColumn<int>("highMax");
        QTest::addColumn<int>("altitude");
        QTest::addColumn<QString>("route");
        const QString low = QStringLiteral("B/V1 D/V1");
        const QString high = QStringLiteral("C/J1 D/J1");
        // Altitude 0 means that none is asked for, and the levels of the legs are ignored.
        QTest::newRow("no altitude: the shorter") << 18000 << 45000 << 0 << low;
        QTest::newRow("FL250: the high airway") << 18000 << 45000 << 25000 << high;
        QTest::newRow("8,000 ft: the low airway") << 18000 << 45000 << 8000 << low;
        // The limits are inclusive: 18,000 ft is the top of the low airway and the bottom of the
        // high one, so the distance decides.
        QTest::newRow("FL180 both hold it: the shorter") << 18000 << 45000 << 18000 << low;
        // No leg reaches 50,000 ft. The search then runs over all legs, and the shorter way wins
        // again.
        QTest::newRow("FL500 above both: any airway") << 18000 << 45000 << 50000 << low;
        // Zero for both limits leaves a leg open to every altitude, while the low legs still end
        // at 18,000 ft.
        QTest::newRow("FL250, high legs without limits") << 0 << 0 << 25000 << high;
    }
    void levels()
    {
        QFETCH(int, highMin);
        QFETCH(int, highMax);
        QFETCH(int, altitude);
        QFETCH(QString, route);
        Segments segments = legs(QStringLiteral("A 10 0 B 10 1 V1; B 10 1 D 10 2 V1; A 10 0 C 11 1 J1; C 11 1 D 10 2 J1"));
        // The leg text has no place for levels, so they are filled in here, by airway name.
        for (Segment& leg : segments) {
            const bool high = leg.airway == QLatin1String("J1");
            leg.minAltitudeFt = high ? highMin : 0;
            leg.maxAltitudeFt = high ? highMax : 18000;
        }
        AirwayPathfinder finder;
        finder.setSegments(segments);
        QCOMPARE(describe(finder.findPath(QStringLiteral("A"), 10, 0, QStringLiteral("D"), 10, 2, 0, altitude)), route);
    }

    // Where the legs that hold the altitude cannot join the ends, the route takes any leg without
    // first walking everything those legs reach; a new graph is judged by its own legs. From A a
    // high airway runs 40 fixes north; D lies on a low airway beside A only, or in the second
    // graph also at the high airway's end.
    void levelThatCannotJoinIsNotWalked()
    {
        Segments segments;
        const auto high = [&](int count) {
            Segments chain;
            QString from = QStringLiteral("A");
            double lat = 10;
            for (int i = 1; i <= count; ++i) {
                const QString to = QStringLiteral("H%1").arg(i);
                // A minimum of 18,000 with a maximum of 0 is a leg without a ceiling, so it holds
                // the 35,000 ft asked for below.
                chain.append({from, to, lat, 0, lat + 0.1, 0, QStringLiteral("J1"), 18000, 0});
                from = to;
                lat += 0.1;
            }
            return chain;
        };
        segments = high(40);
        // The only leg to D ends at 17,500 ft, so at 35,000 ft no permitted leg reaches the goal.
        segments.append({"A", "D", 10, 0, 10, 0.5, "V1", 0, 17500});
        AirwayPathfinder finder;
        finder.setSegments(segments);
        QCOMPARE(describe(finder.findPath("A", 10, 0, "D", 10, 0.5, 0, 35000)), QStringLiteral("D/V1"));
        // Trying the high legs first would expand the 40 fixes of the chain before giving up;
        // fewer than five shows that the dead end was known beforehand.
        QVERIFY2(finder.lastSearchStats().expanded < 5, qPrintable(QString::number(finder.lastSearchStats().expanded)));

        Segments joined = high(40);
        joined.append({"A", "D", 10, 0, 10, 0.5, "V1", 0, 17500});
        // The chain's last latitude is a sum of 40 steps of 0.1 and may differ from 14 in its last
        // digits. Keys are rounded to four decimals, so this leg still starts at the same H40.
        joined.append({"H40", "D", 14, 0, 10, 0.5, "J2", 18000, 0});
        finder.setSegments(joined);
        const auto path = finder.findPath("A", 10, 0, "D", 10, 0.5, 0, 35000);
        // The 40 fixes of the chain and D, without the start. The route takes some 480 NM at the
        // right level although V1 would reach D in about 30 NM: levels come before distance.
        QCOMPARE(path.size(), 41);
        QCOMPARE(path.last().airway, QStringLiteral("J2"));
    }

    void distanceLimit_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("found");
        // B at 60 NM is within the limit and is expanded, which reaches C although the whole route
        // is 120 NM long.
        QTest::newRow("60 + 60 within 100") << 60.0 << 60.0 << 100.0 << true;
        // The same 120 NM in all, but B lies at 110 NM. It is not expanded, so C is never reached.
        QTest::newRow("110 + 10 beyond 100") << 110.0 << 10.0 << 100.0 << false;
        QTest::newRow("60 + 60 without limit") << 60.0 << 60.0 << 0.0 << true;
        QTest::newRow("110 + 10 without limit") << 110.0 << 10.0 << 0.0 << true;
    }
    void distanceLimit()
    {
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(double, limit);
        QFETCH(bool, found);
        // Along a meridian, so the distances are exact multiples of a degree's length.
        const double b = first / NmPerDegree;
        const double c = (first + second) / NmPerDegree;
        Segments segments{{"A", "B", 0.5, 20, 0.5 + b, 20, "J1"}, {"B", "C", 0.5 + b, 20, 0.5 + c, 20, "J2"}};
        AirwayPathfinder finder;
        finder.setSegments(segments);
        const auto path = finder.findPath("A", 0.5, 20, "C", 0.5 + c, 20, limit);
        // A route that is found has two points, B and C, since the start is left out.
        QCOMPARE(path.size(), found ? 2 : 0);
    }

    // A goal in another part of the network is answered without a search; one in the same part
    // still gets one.
    void otherPartAnsweredAtOnce_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QPointF>("toPos");
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("searched");
        // F exists and is matched by its ident, so the empty answer comes from the missing
        // connection and not from an unknown goal.
        QTest::newRow("island, no limit") << "F" << QPointF(41, 30) << 0.0 << false;
        QTest::newRow("island, with limit") << "F" << QPointF(41, 30) << 5000.0 << false;
        QTest::newRow("same part") << "D" << QPointF(13, 10) << 0.0 << true;
    }
    void otherPartAnsweredAtOnce()
    {
        QFETCH(QString, to);
        QFETCH(QPointF, toPos);
        QFETCH(double, limit);
        QFETCH(bool, searched);
        AirwayPathfinder finder;
        finder.setSegments(legs("A 10 10 B 11 10 J1; B 11 10 C 12 10 J1; C 12 10 D 13 10 J1; E 40 30 F 41 30 J2"));
        const auto path = finder.findPath("A", 10, 10, to, toPos.x(), toPos.y(), limit);
        QCOMPARE(path.isEmpty(), !searched);
        // The count of expanded nodes tells an immediate answer from a search that ran and failed,
        // which the empty path alone could not.
        QCOMPARE(finder.lastSearchStats().expanded > 0, searched);
    }

    // A graph prepared on another thread is taken over only for the list it was built from.
    void preparedGraph_data()
    {
        QTest::addColumn<QString>("prepared");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("route");
        QTest::newRow("same list") << "A 10 10 B 11 10 J1; B 11 10 C 12 10 J2" << "A 10 10 B 11 10 J1; B 11 10 C 12 10 J2"
                                   << "B/J1 C/J2";
        // The two lists differ in nothing but the airway names, so a graph wrongly taken over
        // would show as B/J7 C/J8.
        QTest::newRow("another list") << "A 10 10 B 11 10 J7; B 11 10 C 12 10 J8"
                                      << "A 10 10 B 11 10 J1; B 11 10 C 12 10 J2" << "B/J1 C/J2";
        QTest::newRow("emptied") << "A 10 10 B 11 10 J7; B 11 10 C 12 10 J8" << "" << "";
    }
    void preparedGraph()
    {
        QFETCH(QString, prepared);
        QFETCH(QString, given);
        QFETCH(QString, route);
        AirwayPathfinder finder;
        // The thread works on the finder itself, by reference, but on its own copy of the text.
        QThread* builder = QThread::create([&finder, prepared] { finder.prepareSegments(legs(prepared)); });
        builder->start();
        // The wait must come before the delete, because a QThread may not be destroyed while it
        // runs, and before the finder is used again on this thread.
        builder->wait();
        delete builder;
        // Preparing leaves the graph in use as it was.
        QVERIFY(finder.isEmpty());
        // This list is parsed anew, so it can equal the prepared one in content without being the
        // same object.
        finder.setSegments(legs(given));
        QCOMPARE(finder.segments(), legs(given));
        QCOMPARE(describe(finder.findPath("A", 10, 10, "C", 12, 10, 0)), route);
    }

    void distances()
    {
        QVERIFY(std::abs(AirwayPathfinder::heuristicDistance(0, 0, 0, 1) - 3440.065 * M_PI / 180) < 1e-9);
        // QCOMPARE allows no tolerance against 0.0, so identical points must give exactly zero.
        QCOMPARE(AirwayPathfinder::heuristicDistance(31.2, 121.5, 31.2, 121.5), 0.0);
        const Segments two = legs("A 0 10 B 1 10 J1; B 1 10 C 1 11 J1");
        // The sum uses the Earth's diameter with a single atan2: half a degree's arc times 12742 km.
        const double a = std::pow(std::sin(M_PI / 360), 2);
        // Half a degree is 0.0087266 rad; times 12742 that is about 111.19 km, and times 0.539957
        // about 60.04 NM, the length of one degree.
        const double expected = std::atan2(std::sqrt(a), std::sqrt(1 - a)) * 12742 * 0.539957;
        QVERIFY(std::abs(AirwayPathfinder::totalDistanceNm(two.mid(0, 1)) - expected) < 1e-9);
        QVERIFY(AirwayPathfinder::totalDistanceNm(two) > AirwayPathfinder::totalDistanceNm(two.mid(0, 1)));
        QCOMPARE(AirwayPathfinder::totalDistanceNm({}), 0.0);

        AirwayPathfinder finder;
        // A direct route needs no graph: this finder was never given any segments.
        const Segments direct = finder.directRoute(1, 2, 3, 4);
        QCOMPARE(direct.size(), 1);
        // The two positions pass through unchanged, in the order from latitude, from longitude, to
        // latitude, to longitude.
        QCOMPARE(direct.first(), Segment({"DIRECT", "DIRECT", 1, 2, 3, 4, "DCT"}));
    }
};

// The tests need no window system, so the program runs on a QCoreApplication. The include after it
// brings in the meta-object code, needed because the class with Q_OBJECT is defined in this source
// file.
QTEST_GUILESS_MAIN(tst_AirwayPathfinder)
#include "tst_airwaypathfinder.moc"
