#pragma once

#include "navimport/textlines.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// Row formats of X-Plane's text navigation files, read without any database: each function takes
// one raw line and fills a plain record, returning false for lines that carry no row. The
// importers of DatabaseBuilder bind these records; tests call them directly.
namespace xplane {

// Length (feet, truncated) and true headings of a land runway from its two thresholds.
struct RunwayGeometry
{
    int lengthFt = 0;
    double heading1 = 0.0;
    double heading2 = 0.0;
};
RunwayGeometry runwayGeometry(double lat1, double lon1, double lat2, double lon2);

// Type text of an airport frequency's kind code ("ATIS", "TWR" ... "OTHER").
QString frequencyType(int kindCode);

// Names the ramp starts (row 1300) of one airport. Rows of the four usual location types are
// numbered per type ("Gate 1", "Hangar 1"); rows of any other type that carry a name field keep
// that name.
class RampStartNamer
{
public:
    struct Result
    {
        QString name;
        QString type;
    };
    // `fields` is the split row (at least four fields, field 0 the row code).
    Result name(const textlines::Fields& fields);
    void reset() { m_counters.clear(); }

private:
    Result numbered(const QByteArray& locationType, const QString& type);

    QHash<QByteArray, int> m_counters;
};

struct NavaidRow
{
    QString ident;
    QString type;
    double lat = 0.0;
    double lon = 0.0;
    double freq = 0.0;
    double rangeNm = 0.0;
    QString region;
};
bool parseNavaidLine(QByteArrayView line, NavaidRow& row, textlines::Fields& scratch);

struct FixRow
{
    QString ident;
    double lat = 0.0;
    double lon = 0.0;
};
bool parseFixLine(QByteArrayView line, FixRow& row, textlines::Fields& scratch);

struct AirwayRow
{
    QString fromIdent;
    QString fromRegion;
    int fromType = 0;
    QString toIdent;
    QString toRegion;
    int toType = 0;
    QString direction; // "F" one way, "B" both ways
    QString level;     // "LOW" or "HIGH"
    QString name;
};
// For lines after the file's three header lines.
bool parseAirwayLine(QByteArrayView line, AirwayRow& row, textlines::Fields& scratch);

struct AptMetaRow
{
    QString icao;
    QString region;
    double lat = 0.0;
    double lon = 0.0;
    int elevation = 0;
    QString type;
    int longestRunway = 0;
    int transitionAltitude = 0;
    QString transitionLevel;
};
bool parseAptMetaLine(QByteArrayView line, AptMetaRow& row, textlines::Fields& scratch);

// One SID or STAR line of a CIFP airport file: a procedure, and a leg when the line is long
// enough and names both a fix and a leg type.
struct CifpLine
{
    QString type; // "SID" or "STAR"
    QString name;
    QString runway;
    bool hasLeg = false;
    int seq = 0;
    QString fixIdent;
    QString fixRegion;
    QString fixType1;
    QString fixType2;
    QString fixType3;
    QString legType;
    double altitude = 0.0;
    int speedLimit = 0;
};
bool parseCifpLine(QByteArrayView line, CifpLine& row, textlines::Fields& scratch);

} // namespace xplane
