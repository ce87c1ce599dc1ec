/*
 * Makes the crowded store's test data and works out reference minimum altitudes without the store
 * under test. The data come from the caller's random generator, so the same seed and the same
 * earlier draws are needed to get the same document again. Both reference functions apply one
 * selection rule and differ only in how they pass over sectors that cannot hold the point.
 */
#include "sectorstore.h"

#include <QFile>

#include <cmath>
#include <cstdio>

namespace sectorstore {

// The ring stays open: with 100 points the step is 3.6 degrees and the last point lies at 356.4,
// not back at the start.
QPolygonF circle(const QPointF& centre, double radius, int points)
{
    QPolygonF ring;
    for (int i = 0; i < points; ++i) {
        const double angle = 2.0 * M_PI * i / points;
        ring << QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    }
    return ring;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray generateStore(std::mt19937& rng)
{
    std::uniform_real_distribution<double> lon(minLon, maxLon);
    std::uniform_real_distribution<double> lat(minLat, maxLat);
    std::uniform_int_distribution<int> msa(0, 12000);
    QByteArray out = R"({"type":"FeatureCollection","features":[)";
    for (int n = 0; n < storeRings; ++n) {
        QByteArray positions;
        const QPolygonF ring = circle(QPointF(lon(rng), lat(rng)), 0.5, ringPoints);
        for (const QPointF& p : ring)
            positions += '[' + QByteArray::number(p.x(), 'f', 6) + ',' + QByteArray::number(p.y(), 'f', 6) + "],";
        // Drops the comma left after the last position, which JSON does not allow.
        positions.chop(1);
        out += (n ? "," : "") + QByteArray(R"({"type":"Feature","properties":{"id":"R)") + QByteArray::number(n)
               + R"(","msa":)" + QByteArray::number(msa(rng)) + R"(},"geometry":{"type":"Polygon","coordinates":[[)"
               + positions + "]]}}";
    }
    return out + "]}";
}

double plainMsa(const QList<Sector>& sectors, double lat, double lon)
{
    double msa = 0.0;
    for (const Sector& sector : sectors) {
        // A running value of 0 means nothing found yet, so sectors with an upper of 0 must be
        // skipped: uppers 0, 5000 and 3000 around the point give 3000.
        if (sector.polygon.containsPoint(QPointF(lon, lat), Qt::OddEvenFill) && sector.upper > 0.0
            && (msa == 0.0 || sector.upper < msa))
            msa = sector.upper;
    }
    return msa;
}

// Boxes are matched to sectors by index, so both lists need the same order.
double boxWalkMsa(const QList<Sector>& sectors, const QList<QRectF>& boxes, double lat, double lon)
{
    double msa = 0.0;
    for (qsizetype i = 0; i < sectors.size(); ++i) {
        const QRectF& box = boxes.at(i);
        // Latitude is y here, so top() is the southern edge and bottom() the northern one.
        if (lon < box.left() || lon > box.right() || lat < box.top() || lat > box.bottom())
            continue;
        const Sector& sector = sectors.at(i);
        if (sector.polygon.containsPoint(QPointF(lon, lat), Qt::OddEvenFill) && sector.upper > 0.0
            && (msa == 0.0 || sector.upper < msa))
            msa = sector.upper;
    }
    return msa;
}

// "DP"-style coordinate: degrees, minutes and seconds with the hemisphere after a blank.
QByteArray openAirPoint(const QPointF& p)
{
    const auto part = [](double value, char positive, char negative, int width) {
        const double magnitude = std::abs(value);
        const int degrees = int(magnitude);
        const double minutesFull = (magnitude - degrees) * 60.0;
        const int minutes = int(minutesFull);
        // Truncated, so 59.9 seconds cannot print as 60; longitude -2.5078125 becomes "002:30:28
        // W".
        const int seconds = int((minutesFull - minutes) * 60.0);
        char text[32];
        std::snprintf(text, sizeof text, "%0*d:%02d:%02d %c", width, degrees, minutes, seconds,
                      value < 0 ? negative : positive);
        return QByteArray(text);
    };
    return part(p.y(), 'N', 'S', 2) + ' ' + part(p.x(), 'E', 'W', 3);
}

} // namespace sectorstore
