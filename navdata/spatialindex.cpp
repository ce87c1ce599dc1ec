#include "navdata/spatialindex.h"

#include <QtMath>

namespace {

constexpr int gridRows = 180;
constexpr int gridColumns = 360;

template <typename Record>
void buildCells(const SpatialIndex& index, const QList<Record>& records, QHash<int, QList<int>>& cells)
{
    cells.clear();
    for (int i = 0; i < records.size(); ++i) {
        const Record& r = records.at(i);
        cells[index.cellIndex(index.latBin(r.lat), index.lonBin(r.lon))].append(i);
    }
}

template <typename Record>
QList<const Record*> queryCells(const SpatialIndex& index, const QList<Record>& records,
                                const QHash<int, QList<int>>& cells, double minLat, double minLon, double maxLat,
                                double maxLon)
{
    QList<const Record*> result;
    if (records.isEmpty())
        return result;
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
                const Record& r = records.at(position);
                if (r.lat >= minLat && r.lat <= maxLat && r.lon >= minLon && r.lon <= maxLon)
                    result.append(&r);
            }
        }
    }
    return result;
}

template <typename Record>
const Record* nearestInCells(const SpatialIndex& index, const QList<Record>& records,
                             const QHash<int, QList<int>>& cells, double lat, double lon, double maxDistance)
{
    const int row = index.latBin(lat);
    const int column = index.lonBin(lon);
    const double lonScale = qCos(lat * M_PI / 180.0);
    double best = maxDistance * maxDistance;
    const Record* result = nullptr;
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
    if (value >= double(last))
        return last;
    return int(value);
}

} // namespace

int SpatialIndex::latBin(double lat) const
{
    return clampedBin((lat + 90.0) / 180.0 * gridRows, gridRows - 1);
}

int SpatialIndex::lonBin(double lon) const
{
    return clampedBin((lon + 180.0) / 360.0 * gridColumns, gridColumns - 1);
}

void SpatialIndex::indexAirports(const QList<AirportRecord>& records)
{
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
    return nearestInCells(*this, airports, airportCells, lat, lon, maxDistance);
}

const NavaidRecord* SpatialIndex::nearestNavaid(double lat, double lon, double maxDistance) const
{
    return nearestInCells(*this, navaids, navaidCells, lat, lon, maxDistance);
}

void SpatialIndex::clear()
{
    airports.clear();
    navaids.clear();
    waypoints.clear();
    airportCells.clear();
    navaidCells.clear();
    waypointCells.clear();
}
