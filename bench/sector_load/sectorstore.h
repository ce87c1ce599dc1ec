#pragma once

// The crowded sector store shared by the benchmarks: 5,000 rings of 100 points about 1 degree
// across, scattered over longitudes 0–60° and latitudes 10–50°, each with an MSA of 0 to 12,000 ft,
// written as one GeoJSON document.

#include "airspace/sector.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <random>

namespace sectorstore {

constexpr int storeRings = 5000;
constexpr int ringPoints = 100;
constexpr double minLon = 0.0;
constexpr double maxLon = 60.0;
constexpr double minLat = 10.0;
constexpr double maxLat = 50.0;

// `points` points on a circle, x = longitude, y = latitude.
QPolygonF circle(const QPointF& centre, double radius, int points);
QByteArray generateStore(std::mt19937& rng);
bool writeFile(const QString& path, const QByteArray& content);
// "DP"-style OpenAir coordinate: degrees, minutes and seconds with the hemisphere after a blank.
QByteArray openAirPoint(const QPointF& p);
// The baseline without bounding boxes: the polygon test of every sector.
double plainMsa(const QList<Sector>& sectors, double lat, double lon);
// The baseline of a store without an index: every sector's box looked at, the polygon tested
// where the box holds the point.
double boxWalkMsa(const QList<Sector>& sectors, const QList<QRectF>& boxes, double lat, double lon);

} // namespace sectorstore
