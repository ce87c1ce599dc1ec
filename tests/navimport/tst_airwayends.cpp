/*
 * Checks how airway segments known only by the names of their ends are given positions. Segments
 * go into an AirwayNetwork, finish() follows the last of them, and only then are its points, keys
 * and segments read. Each point gets a list of candidate positions, and chooseCandidates gives one
 * index per point, negative where there is nothing to pick. Further tests cover how segment ends
 * merge into points and how very long candidate lists are handled.
 */
#include "navimport/airwayends.h"

#include <QMap>
#include <QPointF>
#include <QTest>

using airwayends::AirwayNetwork;
using airwayends::Candidates;
using airwayends::Position;

namespace {

using Places = QMap<QString, QList<QPointF>>; // ident -> candidate positions (lat, lon)

// Runs rows "NAME FROM TO" (all ends fixes of one region) through the network and the choice and
// gives, per row, "lat,lon lat,lon" of its ends or "skipped".
QStringList resolve(const QStringList& rows, const Places& places)
{
    AirwayNetwork network;
    for (const QString& row : rows) {
        const QStringList f = row.split(QLatin1Char(' '));
        network.addSegment(f.at(0).toUtf8(), f.at(1).toUtf8(), "XX", 11, f.at(2).toUtf8(), "XX", 11);
    }
    network.finish();
    // Indexed by point number, like the keys and the choice. A point whose ident is not in places
    // keeps an empty list, because value() gives an empty list for a missing key.
    QVector<Candidates> candidates(network.pointCount());
    for (int p = 0; p < network.pointCount(); ++p) {
        for (const QPointF& c : places.value(QString::fromUtf8(network.pointKey(p).ident)))
            candidates[p].append(Position{c.x(), c.y()});
    }
    const QVector<int> chosen = airwayends::chooseCandidates(candidates, network.segments());
    // Only for points with a choice: a negative index is out of range for at(), so the loop below
    // tests both ends first.
    auto text = [&](int point) {
        const Position& at = candidates.at(point).at(chosen.at(point));
        return QStringLiteral("%1,%2").arg(at.lat).arg(at.lon);
    };
    QStringList out;
    for (const airwayends::Segment& s : network.segments()) {
        if (chosen.at(s.from) < 0 || chosen.at(s.to) < 0)
            out << QStringLiteral("skipped");
        else
            out << text(s.from) + QLatin1Char(' ') + text(s.to);
    }
    return out;
}

} // namespace

class tst_AirwayEnds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chains_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<Places>("places");
        QTest::addColumn<QStringList>("ends");

        QTest::newRow("one candidate each is taken as it is")
            << QStringList({"V1 AAA BBB"}) << Places({{"AAA", {{1, 1}}}, {"BBB", {{60, 60}}}})
            << QStringList({"1,1 60,60"});
        // Taking the first candidate of each would give -30,150 and 10,10; the second ones are
        // only a tenth of a degree apart in each direction and win.
        QTest::newRow("a lone segment joins its nearest pair")
            << QStringList({"V1 AAA BBB"}) << Places({{"AAA", {{-30, 150}, {50, 8}}}, {"BBB", {{10, 10}, {50.1, 8.1}}}})
            << QStringList({"50,8 50.1,8.1"});

        // The far namesakes of MID and END lie nearer each other than the true ones, which only
        // the rest of the chain gives away.
        const Places chain = {{"START", {{40, -100}}},
                              {"MID", {{10, 100}, {40, -98}}},
                              {"END", {{10, 100.01}, {40, -96}}},
                              {"LAST", {{40, -94}}}};
        // MID to END alone would pick the pair 0.01 degrees apart. START at longitude -100 decides
        // it: MID at 40,-98 is 2 degrees of longitude away, MID at 10,100 about 160, so the chain
        // as a whole is shorter through the former.
        QTest::newRow("the chain keeps the namesakes that belong to it")
            << QStringList({"V2 START MID", "V2 MID END"}) << chain
            << QStringList({"40,-100 40,-98", "40,-98 40,-96"});
        // MID END now comes before the row that anchors it. Results come back in row order, not in
        // chain order.
        QTest::newRow("rows in any order")
            << QStringList({"V2 MID END", "V2 END LAST", "V2 START MID"}) << chain
            << QStringList({"40,-98 40,-96", "40,-96 40,-94", "40,-100 40,-98"});
        QTest::newRow("an end no record locates skips its segment only")
            << QStringList({"V2 START MID", "V2 MID END", "V2 END GHOST"}) << chain
            << QStringList({"40,-100 40,-98", "40,-98 40,-96", "skipped"});
        QTest::newRow("a segment with both ends unknown") << QStringList({"V2 NONE GHOST"}) << chain
                                                          << QStringList({"skipped"});

        // MID to END lies on both airways: V3's START ties V4's END down as well.
        QTest::newRow("a segment on two airways ties them together")
            << QStringList({"V3 START MID", "V3-V4 MID END", "V4 END TAIL"})
            << Places({{"START", {{40, -100}}},
                       {"MID", {{10, 100}, {40, -98}}},
                       {"END", {{10, 100.01}, {40, -96}}},
                       {"TAIL", {{10, 100.02}, {40, -95}}}})
            << QStringList({"40,-100 40,-98", "40,-98 40,-96", "40,-96 40,-95"});

        // One ident on two airways half a world apart: each airway takes its own namesake.
        QTest::newRow("namesakes on different airways stay apart")
            << QStringList({"A1 WEST DUP", "B2 DUP EAST"})
            << Places({{"WEST", {{40, -100}}}, {"DUP", {{40, -99}, {-30, 150}}}, {"EAST", {{-30, 151}}}})
            << QStringList({"40,-100 40,-99", "-30,150 -30,151"});
        // A closed loop has no end to start from. CCC has the single candidate 51,50, which goes
        // with the second candidate of AAA and the first of BBB.
        QTest::newRow("a ring of segments")
            << QStringList({"R1 AAA BBB", "R1 BBB CCC", "R1 CCC AAA"})
            << Places({{"AAA", {{0, 0.5}, {50, 50}}}, {"BBB", {{50, 51}, {-20, 20}}}, {"CCC", {{51, 50}}}})
            << QStringList({"50,50 50,51", "50,51 51,50", "51,50 50,50"});
        // The hyphen joins names, so both rows are on V5 and share MID. Were they apart, MID END
        // would fall back to its nearest pair, 10,100 and 10,100.01.
        QTest::newRow("an empty name part is no airway")
            << QStringList({"-V5 START MID", "V5- MID END"}) << chain
            << QStringList({"40,-100 40,-98", "40,-98 40,-96"});
    }
    void chains()
    {
        QFETCH(QStringList, rows);
        QFETCH(Places, places);
        QFETCH(QStringList, ends);
        QCOMPARE(resolve(rows, places), ends);
    }

    void points_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("points");
        QTest::newRow("ends shared along one airway") << QStringList({"V1 A B", "V1 B C"}) << 3;
        QTest::newRow("one end key on two airways") << QStringList({"V1 A B", "V2 B C"}) << 4;
        // Points are kept per airway, so B counts twice in the row above. Here V1-V2 makes B and C
        // common to both airways, leaving A, B, C and D instead of six points.
        QTest::newRow("joined names merge their points") << QStringList({"V1 A B", "V1-V2 B C", "V2 C D"}) << 4;
    }
    void points()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, points);
        AirwayNetwork network;
        for (const QString& row : rows) {
            const QStringList f = row.split(QLatin1Char(' '));
            network.addSegment(f.at(0).toUtf8(), f.at(1).toUtf8(), "XX", 11, f.at(2).toUtf8(), "XX", 11);
        }
        network.finish();
        QCOMPARE(network.pointCount(), points);
        QCOMPARE(network.segments().size(), rows.size());
    }

    void endKeysKeepRegionAndType()
    {
        AirwayNetwork network;
        // These ends differ in region, and the first end of the next segment differs in type. Its
        // second end repeats ABC K1 3, so four ends make three points.
        network.addSegment("J1", "ABC", "K1", 3, "ABC", "K2", 3);
        network.addSegment("J1", "ABC", "K1", 2, "ABC", "K1", 3);
        network.finish();
        QCOMPARE(network.pointCount(), 3);
        const auto& key = network.pointKey(network.segments().at(1).from);
        QCOMPARE(key.ident, QByteArray("ABC"));
        QCOMPARE(key.region, QByteArray("K1"));
        QCOMPARE(key.type, 2);
    }

    // Neighbours with more namesakes than the work bound allows still get a candidate each; the
    // segment between them just takes no part in the choice.
    void manyNamesakesStayBounded()
    {
        QVector<Candidates> candidates(3);
        // 300 by 300 candidates make 90,000 pairs between points 0 and 1. The remainder takes the
        // sign of -i, so -85 % 80 is -5 and the latitudes of point 1 run from -79 to 0.
        for (int i = 0; i < 300; ++i) {
            candidates[0].append(Position{double(i % 80), double(i)});
            candidates[1].append(Position{double(-i % 80), double(-i)});
        }
        // The same spot as candidate 1 of point 1, so the segment between points 1 and 2, with
        // only 300 pairs, still decides point 1.
        candidates[2].append(Position{-1, -1});
        const QVector<int> chosen = airwayends::chooseCandidates(candidates, {{0, 1}, {1, 2}});
        QCOMPARE(chosen.size(), 3);
        // Point 0 has no other segment to tie it down, so any valid index will do.
        QVERIFY(chosen[0] >= 0 && chosen[0] < 300);
        QCOMPARE(candidates[1].at(chosen[1]).lon, -1.0);
        QCOMPARE(chosen[2], 0);
    }
};

QTEST_GUILESS_MAIN(tst_AirwayEnds)
#include "tst_airwayends.moc"
