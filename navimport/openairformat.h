#pragma once

#include <QString>
#include <QVector>

#include <functional>

// OpenAir airspace text: records of the form keyword, blank, argument. Only the class ("AC"),
// name ("AN"), limits ("AL", "AH") and polygon points ("DP") are read; circles and arcs ("DC",
// "DA", "DB" around a "V" centre) draw nothing, so an airspace drawn only with them has no
// polygon and is left out. No database is touched here.
namespace openair {

struct Point
{
    double lat = 0.0;
    double lon = 0.0;
};

struct Airspace
{
    QString name;
    QString type;
    int lowerFt = 0;
    int upperFt = 0;
    QVector<Point> points;
};

// Stored type of an "AC" class (already trimmed and upper-cased): "D" is "CLASS_D", "R"
// "RESTRICTED" and so on; any other class is stored as it is.
QString typeForClass(const QString& airspaceClass);

// Feet of a limit text: "SFC"/"GND" 0, "UNL"/"UNLIMITED" 999999, flight levels times 100, feet
// with "FT" and an optional "MSL"/"AGL" reference, else a plain integer; 0 for anything else.
int altitudeFeet(const QString& text);

// Degrees of a "d:m:s" value (pieces missing or not numbers count 0); negative for "S" and "W".
double coordinate(const QString& value, const QString& hemisphere);

// The point of a "DP" argument: "d:m:s N d:m:s E" or two decimal degrees. False when the
// argument gives no point, or gives exactly 0, 0.
bool parsePoint(const QString& argument, Point& out);

// The boundary text of the airspaces table: "lat,lon" pairs with six decimals, joined by ";".
QString boundaryText(const QVector<Point>& points);

// Reads the lines of one file and hands over each finished airspace that has a polygon of at
// least three points. A fresh reader serves each file.
class Reader
{
public:
    explicit Reader(std::function<void(const Airspace&)> sink);

    void readLine(const QString& rawLine);
    // End of the file: the airspace under construction is finished.
    void finish();

private:
    std::function<void(const Airspace&)> m_sink;
    bool m_inAirspace = false;
    Airspace m_current;
};

} // namespace openair
