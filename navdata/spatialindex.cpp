/*
 * Finds records by position through a coarse grid instead of a full scan. Indexing a kind copies
 * its list and files list positions, not records, under cell numbers, so a list and its cell table
 * belong together and are replaced or cleared together. Searches turn their bounds into rows and
 * columns with the same latBin() and lonBin() that filed the records, then test the real
 * coordinates of what the cells hold. The InBox methods return copies in list order, while the
 * query and nearest methods return pointers into the held lists. A kind not yet indexed gives an
 * empty answer or null.
 */
#include "navdata/spatialindex.h"

#include <QtAlgorithms>
#include <QtMath>

#include <vector>

namespace {

// cellIndex() in the header multiplies by a literal 360 and inListOrder() splits keys with
// gridColumns, so the two must stay equal. The row count sets the size of the counting table and
// the last latitude bin.
constexpr int gridRows = 180;
constexpr int gridColumns = 360;

bool inBox(double lat, double lon, double minLat, double minLon, double maxLat, double maxLon)
{
    // A NaN coordinate fails these comparisons, so such a record is filed under bin 0 but no box
    // returns it.
    return lat >= minLat && lat <= maxLat && lon >= minLon && lon <= maxLon;
}

// Files the positions under their cells (`cellsOf(i, out)` names the cells of record i), each
// cell's list sized once: counted first, then filled, instead of grown a position at a time.
template <typename CellsOf>
void fileCells(qsizetype count, QHash<int, QList<int>>& cells, CellsOf cellsOf)
{
    cells.clear();
    std::vector<int> filed; // cell numbers, three per record at most, -1 where fewer
    filed.reserve(size_t(count) * 3);
    // One counter for each of the 64,800 cells, so a call has this fixed cost even for a handful
    // of records.
    std::vector<int> perCell(size_t(gridRows) * gridColumns, 0);
    int used = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // `cellsOf` writes just the slots it needs and the rest stay -1, which both passes skip.
        // The cells it names for one record must differ, or the position would be filed twice in
        // the same list.
        int these[3] = {-1, -1, -1};
        cellsOf(int(i), these);
        for (int cell : these) {
            filed.push_back(cell);
            // The old count is compared, so `used` rises when a cell gets its first position and
            // not for later ones.
            if (cell >= 0 && perCell[size_t(cell)]++ == 0)
                ++used;
        }
    }
    cells.reserve(used);
    for (size_t cell = 0; cell < perCell.size(); ++cell) {
        if (perCell[cell] > 0)
            cells[int(cell)].reserve(perCell[cell]);
    }
    // Slots were pushed three to a record, so k / 3 gives the record back: slot 7 belongs to
    // record 2. Going upward leaves the positions in each cell ascending, which gives queryCells()
    // its order within a cell.
    for (size_t k = 0; k < filed.size(); ++k) {
        if (filed[k] >= 0)
            cells[filed[k]].append(int(k / 3));
    }
}

template <typename Record>
void buildCells(const SpatialIndex& index, const QList<Record>& records, QHash<int, QList<int>>& cells)
{
    fileCells(records.size(), cells, [&](int i, int* out) {
        const Record& r = records.at(i);
        out[0] = index.cellIndex(index.latBin(r.lat), index.lonBin(r.lon));
    });
}

template <typename Record>
QList<const Record*> queryCells(const SpatialIndex& index, const QList<Record>& records,
                                const QHash<int, QList<int>>& cells, double minLat, double minLon, double maxLat,
                                double maxLon)
{
    QList<const Record*> result;
    if (records.isEmpty())
        return result;
    // With minLon 170 and maxLon -170 the columns run from 350 to 10, so the inner loop never
    // starts. A reversed box that falls within one cell does get here, and inBox() rejects its
    // records.
    const int firstRow = index.latBin(minLat);
    const int lastRow = index.latBin(maxLat);
    const int firstColumn = index.lonBin(minLon);
    const int lastColumn = index.lonBin(maxLon);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const auto it = cells.constFind(index.cellIndex(row, column));
            if (it == cells.constEnd())
                continue;
            for (int position : it.value()) {
                // The reference is into the index's own list, not a copy, so its address can be
                // handed out. Nothing here removes duplicates; that works because buildCells()
                // files each record under a single cell.
                const Record& r = records.at(position);
                if (inBox(r.lat, r.lon, minLat, minLon, maxLat, maxLon))
                    result.append(&r);
            }
        }
    }
    return result;
}

// The records of the cells the box covers that pass `test`, in list order. Each filed position
// sets one bit and the bits are read back in order, which gives list order without a sort and
// takes a leg filed in several cells once. The cell range is a superset of the box (the bins grow
// with the position), and `test` decides exactly, so the answer is the scan's.
template <typename Record, typename Test>
QList<Record> inListOrder(const SpatialIndex& index, const QList<Record>& records,
                          const QHash<int, QList<int>>& cells, double minLat, double minLon, double maxLat,
                          double maxLon, Test test)
{
    QList<Record> result;
    const int firstRow = index.latBin(minLat);
    const int lastRow = index.latBin(maxLat);
    const int firstColumn = index.lonBin(minLon);
    const int lastColumn = index.lonBin(maxLon);
    if (records.isEmpty() || firstRow > lastRow || firstColumn > lastColumn)
        return result;
    // One bit per record, rounded up to whole words: 65 records need (65 + 63) / 64 = 2 words.
    // Position 70 is then bit 6 of word 1.
    std::vector<quint64> marks((size_t(records.size()) + 63) / 64, 0);
    auto mark = [&marks](const QList<int>& positions) {
        for (int position : positions)
            marks[size_t(position) >> 6] |= quint64(1) << (position & 63);
    };
    // Latitudes 40.5 to 49.5 and longitudes 0.5 to 9.5 cover 10 × 10 = 100 cells. If 80 cells are
    // filled, those are walked; if 5,000 are, the 100 are looked up. Both branches mark the same
    // positions.
    const qint64 covered = qint64(lastRow - firstRow + 1) * (lastColumn - firstColumn + 1);
    if (covered > cells.size()) {
        // A box wider than the filled part of the grid: walking the filled cells is cheaper than
        // looking up every covered one.
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            // This undoes cellIndex(): key 46981 is row 130 and column 181, since 130 × 360 + 181
            // = 46981.
            const int row = it.key() / gridColumns;
            const int column = it.key() % gridColumns;
            if (row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn)
                mark(it.value());
        }
    } else {
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const auto it = cells.constFind(index.cellIndex(row, column));
                if (it != cells.constEnd())
                    mark(it.value());
            }
        }
    }
    // The answer is counted before it is copied: a wide view takes thousands of records, and a
    // list grown record by record would copy each of them several times over.
    std::vector<qsizetype> picked;
    for (size_t word = 0; word < marks.size(); ++word) {
        // `bits & (bits - 1)` drops the lowest set bit, so a word holding 12 yields bits 2 and 3
        // and then ends. Empty words cost one comparison.
        for (quint64 bits = marks[word]; bits != 0; bits &= bits - 1) {
            const qsizetype position = qsizetype(word * 64 + qCountTrailingZeroBits(bits));
            if (test(records.at(position)))
                picked.push_back(position);
        }
    }
    result.reserve(qsizetype(picked.size()));
    for (qsizetype position : picked)
        result.append(records.at(position));
    return result;
}

// `Record` cannot be deduced from the four bounds, so callers name it. The bounds are captured by
// value because the returned test outlives this call.
template <typename Record>
auto insideBox(double minLat, double minLon, double maxLat, double maxLon)
{
    return [=](const Record& r) { return inBox(r.lat, r.lon, minLat, minLon, maxLat, maxLon); };
}

template <typename Record>
const Record* nearestInCells(const SpatialIndex& index, const QList<Record>& records,
                             const QHash<int, QList<int>>& cells, double lat, double lon, double maxDistance)
{
    const int row = index.latBin(lat);
    const int column = index.lonBin(lon);
    // Degrees of longitude shrink toward the poles: at latitude 60 the factor is 0.5, so one
    // degree of longitude counts as half a degree of latitude.
    const double lonScale = qCos(lat * M_PI / 180.0);
    // Distances are compared squared, which saves a square root per candidate. Starting at the
    // limit with a strict comparison leaves the result null when nothing is nearer than
    // maxDistance.
    double best = maxDistance * maxDistance;
    const Record* result = nullptr;
    // The search stays within one cell of the point's own, so a maxDistance above one degree does
    // not widen it. At the grid's edges the missing neighbours are left out.
    for (int r = qMax(0, row - 1); r <= qMin(gridRows - 1, row + 1); ++r) {
        for (int c = qMax(0, column - 1); c <= qMin(gridColumns - 1, column + 1); ++c) {
            const auto it = cells.constFind(index.cellIndex(r, c));
            if (it == cells.constEnd())
                continue;
            for (int position : it.value()) {
                const Record& candidate = records.at(position);
                const double dLat = candidate.lat - lat;
                const double dLon = (candidate.lon - lon) * lonScale;
                const double d2 = dLat * dLat + dLon * dLon;
                // On a tie the record met first stays, in order of row, column and list position.
                if (d2 < best) {
                    best = d2;
                    result = &candidate;
                }
            }
        }
    }
    return result;
}

// Truncation toward zero, then clamped; NaN lands in bin 0 rather than in undefined behaviour.
int clampedBin(double value, int last)
{
    if (!(value > 0.0))
        return 0;
    // The comparison is made on the double, so infinity or a huge value never reaches the
    // conversion to int. Latitude 90 gives 180 and is put into the last row, 179.
    if (value >= double(last))
        return last;
    return int(value);
}

} // namespace

int SpatialIndex::latBin(double lat) const
{
    // Latitude 47.5 becomes 137.5 and so row 137; row 0 starts at the south pole.
    return clampedBin((lat + 90.0) / 180.0 * gridRows, gridRows - 1);
}

int SpatialIndex::lonBin(double lon) const
{
    // Longitude -122.3 becomes 57.7 and so column 57; column 0 starts at -180.
    return clampedBin((lon + 180.0) / 360.0 * gridColumns, gridColumns - 1);
}

void SpatialIndex::indexAirports(const QList<AirportRecord>& records)
{
    // The list is stored before the cells are built from it, so the positions refer to the list
    // that searches will read. The old cells are emptied by fileCells().
    airports = records;
    buildCells(*this, airports, airportCells);
}

void SpatialIndex::indexNavaids(const QList<NavaidRecord>& records)
{
    navaids = records;
    buildCells(*this, navaids, navaidCells);
}

void SpatialIndex::indexWaypoints(const QList<WaypointRecord>& records)
{
    waypoints = records;
    buildCells(*this, waypoints, waypointCells);
}

void SpatialIndex::indexAirways(const QList<AirwaySegment>& records)
{
    airways = records;
    fileCells(airways.size(), airwayCells, [this](int i, int* out) {
        const AirwaySegment& leg = airways.at(i);
        const int from = cellIndex(latBin(leg.fromLat), lonBin(leg.fromLon));
        const int to = cellIndex(latBin(leg.toLat), lonBin(leg.toLon));
        // A leg at latitude 50.5 from longitude 10.2 to 12.8 has its midpoint at 11.5 and is filed
        // under columns 190, 192 and 191.
        const int mid = cellIndex(latBin((leg.fromLat + leg.toLat) * 0.5), lonBin((leg.fromLon + leg.toLon) * 0.5));
        out[0] = from;
        // These comparisons keep the cells of a leg distinct. A short leg inside one cell fills
        // only the first slot.
        if (to != from)
            out[1] = to;
        if (mid != from && mid != to)
            out[2] = mid;
    });
}

// The midpoint is worked out here and in indexAirways with the same expression, so a leg filed by
// its midpoint is found by exactly that point.
bool SpatialIndex::airwayTouchesBox(const AirwaySegment& leg, double minLat, double minLon, double maxLat,
                                    double maxLon)
{
    // A leg that crosses the box with none of these three points inside does not match.
    return inBox(leg.fromLat, leg.fromLon, minLat, minLon, maxLat, maxLon)
        || inBox(leg.toLat, leg.toLon, minLat, minLon, maxLat, maxLon)
        || inBox((leg.fromLat + leg.toLat) * 0.5, (leg.fromLon + leg.toLon) * 0.5, minLat, minLon, maxLat, maxLon);
}

QList<AirportRecord> SpatialIndex::airportsInBox(double minLat, double minLon, double maxLat, double maxLon) const
{
    return inListOrder(*this, airports, airportCells, minLat, minLon, maxLat, maxLon,
                       insideBox<AirportRecord>(minLat, minLon, maxLat, maxLon));
}

QList<NavaidRecord> SpatialIndex::navaidsInBox(double minLat, double minLon, double maxLat, double maxLon) const
{
    return inListOrder(*this, navaids, navaidCells, minLat, minLon, maxLat, maxLon,
                       insideBox<NavaidRecord>(minLat, minLon, maxLat, maxLon));
}

QList<WaypointRecord> SpatialIndex::waypointsInBox(double minLat, double minLon, double maxLat, double maxLon) const
{
    return inListOrder(*this, waypoints, waypointCells, minLat, minLon, maxLat, maxLon,
                       insideBox<WaypointRecord>(minLat, minLon, maxLat, maxLon));
}

QList<AirwaySegment> SpatialIndex::airwaysInBox(double minLat, double minLon, double maxLat, double maxLon) const
{
    return inListOrder(*this, airways, airwayCells, minLat, minLon, maxLat, maxLon,
                       [=](const AirwaySegment& leg) { return airwayTouchesBox(leg, minLat, minLon, maxLat, maxLon); });
}

QList<const AirportRecord*> SpatialIndex::queryAirports(double minLat, double minLon, double maxLat,
                                                        double maxLon) const
{
    return queryCells(*this, airports, airportCells, minLat, minLon, maxLat, maxLon);
}

QList<const NavaidRecord*> SpatialIndex::queryNavaids(double minLat, double minLon, double maxLat,
                                                      double maxLon) const
{
    return queryCells(*this, navaids, navaidCells, minLat, minLon, maxLat, maxLon);
}

QList<const WaypointRecord*> SpatialIndex::queryWaypoints(double minLat, double minLon, double maxLat,
                                                          double maxLon) const
{
    return queryCells(*this, waypoints, waypointCells, minLat, minLon, maxLat, maxLon);
}

const AirportRecord* SpatialIndex::nearestAirport(double lat, double lon, double maxDistance) const
{
    // The result points into the held list, or is null, and lasts as long as the pointers of the
    // query methods.
    return nearestInCells(*this, airports, airportCells, lat, lon, maxDistance);
}

const NavaidRecord* SpatialIndex::nearestNavaid(double lat, double lon, double maxDistance) const
{
    return nearestInCells(*this, navaids, navaidCells, lat, lon, maxDistance);
}

void SpatialIndex::clear()
{
    // Lists and cells are emptied together, since a leftover position would index past the end of
    // an empty list.
    airports.clear();
    navaids.clear();
    waypoints.clear();
    airways.clear();
    airportCells.clear();
    navaidCells.clear();
    waypointCells.clear();
    airwayCells.clear();
}
