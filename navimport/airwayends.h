#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QVarLengthArray>
#include <QVector>

#include <utility>

// Where the ends of airway segments lie. An airway file names each end by ident, region and fix
// type only, and the same ident recurs around the globe (and, for fixes, the database keeps no
// region at all). A segment alone cannot tell which namesake it means, but an airway is a chain
// of segments that share their ends, and the namesakes that belong to it are the ones that keep
// that chain short. These functions need no database: the importer looks the candidates up and
// writes the result.
namespace airwayends {

struct Position
{
    double lat = 0.0;
    double lon = 0.0;
};
using Candidates = QVarLengthArray<Position, 4>;

// The most candidates an importer hands over for one point: enough for every namesake real data
// holds, and a bound on the work a file of nothing but namesakes can cause.
constexpr int kMaxCandidates = 256;

struct Segment
{
    int from = 0; // point indexes
    int to = 0;
};

// The points and segments of a whole airway file. A point is one end key (ident, region, fix
// type) on one airway; a segment that carries several airway names ("J13-J52") ties the points
// of those airways together, so each of its ends is one point. Segments keep the order in which
// they were added.
class AirwayNetwork
{
public:
    struct EndKey
    {
        QByteArray ident;
        QByteArray region;
        int type = 0;
    };

    // Room for about this many segments, so the tables need not grow while a file is read.
    void reserve(qsizetype segments);
    // `names` is the row's airway name field, one name or several joined by '-'.
    void addSegment(QByteArrayView names, QByteArrayView fromIdent, QByteArrayView fromRegion, int fromType,
                    QByteArrayView toIdent, QByteArrayView toRegion, int toType);
    // Call once after the last segment; points and segments are valid from then on.
    void finish();

    int pointCount() const { return int(m_pointKey.size()); }
    const EndKey& pointKey(int point) const { return m_keys.at(m_pointKey.at(point)); }
    // Points on several airways share their end key: keys are numbered from 0 to keyCount() - 1.
    int keyCount() const { return int(m_keys.size()); }
    const EndKey& key(int key) const { return m_keys.at(key); }
    int keyOfPoint(int point) const { return m_pointKey.at(point); }
    const QVector<Segment>& segments() const { return m_segments; }

private:
    int keyId(QByteArrayView ident, QByteArrayView region, int type);
    int nameId(QByteArrayView name);
    int nodeId(int name, int key);
    int root(int node);

    QByteArray m_scratch;
    QHash<QByteArray, int> m_keyIds;
    QVector<EndKey> m_keys;
    QHash<QByteArray, int> m_nameIds;
    QVector<QVarLengthArray<std::pair<int, int>, 2>> m_keyNodes; // key -> (name, node)
    QVector<int> m_nodeKey;    // node -> key
    QVector<int> m_parent;     // union-find over nodes
    QVector<Segment> m_segments; // nodes until finish(), points after
    QVector<int> m_pointKey;   // point -> key
};

// Chooses one candidate per point so that the segments are as short as possible in total along
// each chain; returns the chosen index per point, -1 for a point without candidates. Chains
// that close into a ring are decided along all their segments but one. The work per segment is
// bounded: where two neighbouring points have so many namesakes that weighing every pair would
// cost too much, that segment does not take part in the choice.
QVector<int> chooseCandidates(const QVector<Candidates>& candidates, const QVector<Segment>& segments);

} // namespace airwayends
