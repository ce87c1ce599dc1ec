#pragma once

#include <QPolygonF>
#include <QString>

// One sector or airspace as read from a sector file. The polygon is x = longitude, y = latitude in
// degrees, at least three points, closed (last point equals the first). `upper` and `lower` keep
// the file's number without unit conversion; `upper` doubles as the minimum safe altitude in feet.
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
};
