#pragma once

#include "airspace/sector.h"

#include <QPolygonF>
#include <QString>
#include <QVector>

#include <optional>

// What the airspaces table holds of an airspace, and how an OpenAir airspace (read by the reader
// the sector page shares, airspace/openairreader.h) and an OpenAIP one fill it. No database is
// touched here.
namespace openair {

struct Point
{
    double lat = 0.0;
    double lon = 0.0;
};

// A limit the table holds: feet, or nothing (NULL) when the file's limit is not understood.
using TableFeet = std::optional<qint64>;

struct Airspace
{
    QString name;
    QString type;
    TableFeet lowerFt = 0;
    TableFeet upperFt = 0;
    QVector<Point> points;
};

// Stored type of an "AC" class (already trimmed and upper-cased): "D" is "CLASS_D", "R"
// "RESTRICTED" and so on; any other class is stored as it is.
QString typeForClass(const QString& airspaceClass);

// Feet of a limit as the table holds them: the ground 0, no limit 999999, feet above sea level
// or above the ground as they are (rounded), nothing for a limit not understood.
TableFeet tableFeet(double feet, Sector::LimitReference reference);

// The table's record of an airspace the OpenAir reader drew: its ring as points, without the
// point that closes it.
Airspace fromSector(const Sector& sector, const QString& airspaceClass);

// The boundary text of the airspaces table: "lat,lon" pairs with six decimals, joined by ";".
QString boundaryText(const QVector<Point>& points);

} // namespace openair
