#pragma once

#include "navimport/textlines.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Row formats of X-Plane's text navigation files, read without any database: each function takes
// one raw line and fills a plain record, returning false for lines that carry no row. Text fields
// are views into the line (UTF-8 or whatever the file holds) and stay valid until the line's
// buffer changes. The importers of DatabaseBuilder bind these records; tests call them directly.
namespace xplane {

// Length (feet, truncated) and true headings of a land runway from its two thresholds.
struct RunwayGeometry
{
    int lengthFt = 0;
    double heading1 = 0.0;
    double heading2 = 0.0;
};
RunwayGeometry runwayGeometry(double lat1, double lon1, double lat2, double lon2);

// Truncates toward zero into int's range. A file may hold any number, NaN included, and a plain
// cast of those is undefined: NaN gives 0 and values beyond the range give the nearest limit.
int truncatedInt(double value);

// Type text of an airport frequency's kind code ("ATIS", "TWR" ... "OTHER").
QByteArrayView frequencyType(int kindCode);

// Published apt.dat files name a frequency's use by its row code: 50 to 56 give the frequency in
// units of 10 kHz, 1050 to 1056 in kHz, each followed by the name. The use maps onto the kind
// codes that frequencyType() reads (ATIS, CTAF, CLD, GND, TWR, APP, DEP in row-code order).
struct FrequencyRowKind
{
    int kindCode = 0;         // 0 when the row code names no frequency
    double unitsPerMHz = 1.0; // 100 for 10 kHz units, 1000 for kHz
};
FrequencyRowKind frequencyRowKind(int rowCode);

// Names the ramp starts (row 1300) of one airport. Rows of the four usual location types are
// numbered per type ("Gate 1", "Hangar 1"); rows of any other type that carry a name field keep
// that name.
class RampStartNamer
{
public:
    struct Result
    {
        QByteArray name;
        QByteArrayView type; // a field of the row, or "GATE"
    };
    // `fields` is the split row (at least four fields, field 0 the row code).
    Result name(const textlines::Fields& fields);
    void reset() { m_counters.clear(); }

private:
    Result numbered(const QByteArray& locationType, QByteArrayView type);

    QHash<QByteArray, int> m_counters;
};

// Layout of the navaid file's rows. Up to the 810 layout a row has no region: the name follows
// the ident, and only the ILS parts (localizers, glide slopes, markers, their DMEs) name their
// airport and runway first. From 1100 on every row carries the airport (or ENRT) and the ICAO
// region after the ident, and an ILS part its runway after those.
enum class NavLayout { WithoutRegions, WithRegions };

// Reads the file's version line ("810 Version - data cycle ...", "1200 Version ..."). False for
// any other line; files without the header are taken as today's layout.
bool parseNavVersionLine(QByteArrayView line, NavLayout& layout);

// The navaids of the file: NDBs (code 2), VORs (3), localizers with and without glide slope (4
// and 5, written as "ILS"), and DMEs, paired with a VOR or localizer (12) or alone (13).
struct NavaidRow
{
    QByteArrayView ident;
    QByteArrayView type;
    double lat = 0.0;
    double lon = 0.0;
    double freq = 0.0; // kHz for NDBs, MHz for the others
    double rangeNm = 0.0;
    // What the airport_icao column holds: the airport an ILS serves, the ICAO region of the others
    // (the airway import finds its ends by it); empty for those of the 810 layout, which has none.
    QByteArrayView airport;
};
bool parseNavaidLine(QByteArrayView line, NavaidRow& row, textlines::Fields& scratch,
                     NavLayout layout = NavLayout::WithRegions);

// A localizer (with or without glide slope) or a glide slope row, tied to one runway end by its
// airport and runway columns.
struct RunwayIlsRow
{
    QByteArrayView ident;
    QByteArrayView airport;
    QByteArrayView runway;
    double freq = 0.0;   // MHz
    double course = 0.0; // true degrees, 0 when the row gives none
    bool glideSlope = false;
};
bool parseRunwayIlsLine(QByteArrayView line, RunwayIlsRow& row, textlines::Fields& scratch,
                        NavLayout layout = NavLayout::WithRegions);

struct FixRow
{
    QByteArrayView ident;
    double lat = 0.0;
    double lon = 0.0;
};
bool parseFixLine(QByteArrayView line, FixRow& row, textlines::Fields& scratch);

struct AirwayRow
{
    QByteArrayView fromIdent;
    QByteArrayView fromRegion;
    int fromType = 0;
    QByteArrayView toIdent;
    QByteArrayView toRegion;
    int toType = 0;
    QByteArrayView direction; // "F" one way, "B" both ways
    QByteArrayView level;     // "LOW" or "HIGH"
    QByteArrayView baseLevel; // the lowest flight level the airway is published for ("180")
    QByteArrayView topLevel;  // the highest ("450")
    QByteArrayView name;
};
// For lines after the file's three header lines.
bool parseAirwayLine(QByteArrayView line, AirwayRow& row, textlines::Fields& scratch);

struct AptMetaRow
{
    QByteArrayView icao;
    QByteArrayView region;
    double lat = 0.0;
    double lon = 0.0;
    int elevation = 0;
    QByteArrayView type;
    int longestRunway = 0;
    int transitionAltitude = 0;
    QByteArrayView transitionLevel;
};
bool parseAptMetaLine(QByteArrayView line, AptMetaRow& row, textlines::Fields& scratch);

// One SID or STAR line of a CIFP airport file: a procedure, and a leg when the line is long
// enough and names both a fix and a leg type. X-Plane writes the fields of ARINC 424 in a fixed
// order, comma-separated, blank-padded and never left out, so a field is found by its position.
// A value the line leaves blank (or writes in a way not read here) stays empty: no constraint,
// never 0.
struct CifpLine
{
    QByteArrayView type; // "SID" or "STAR"
    QByteArrayView name;
    QByteArrayView runway;
    bool hasLeg = false;
    int seq = 0;
    QByteArrayView fixIdent;
    QByteArrayView fixRegion;
    QByteArrayView fixType1; // section code
    QByteArrayView fixType2; // subsection code
    QByteArrayView fixType3; // waypoint description code
    QByteArrayView legType;  // path terminator
    QByteArrayView recommendedNavaid;
    std::optional<double> theta;    // degrees, bearing from the recommended navaid
    std::optional<double> rho;      // nautical miles from the recommended navaid
    std::optional<double> course;   // degrees, magnetic
    std::optional<double> distance; // nautical miles (a hold's time is not read)
    // The altitude description ("+", "-", "B", ...; empty for "at") given only with an altitude.
    QByteArrayView altitudeDescriptor;
    std::optional<double> altitude1; // feet; "FL100" reads 10000
    std::optional<double> altitude2;
    std::optional<int> speedLimit; // knots
};
bool parseCifpLine(QByteArrayView line, CifpLine& row, textlines::Fields& scratch);

} // namespace xplane
