#pragma once

#include <QPolygonF>
#include <QString>

// One sector or airspace as read from a sector file. The polygon is x = longitude, y = latitude in
// degrees, at least three distinct points, closed (last point equals the first). `upper` and
// `lower` are feet (a flight level is converted); `upper` doubles as the minimum safe altitude.
// `upperText` is the upper limit as the file wrote it ("FL95"), empty when the file gave a bare
// number, so the map can show what the chart says.
struct Sector
{
    QString id;
    QString name;
    QString frequency; // as written in the file, never parsed
    QPolygonF polygon;
    double upper = 0.0;
    double lower = 0.0;
    QString fillColor = QStringLiteral("#0000ff20");
    QString borderColor = QStringLiteral("#0000ff");
    QString upperText;
};
