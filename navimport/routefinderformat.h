#pragma once

#include "navimport/textlines.h"

#include <QByteArray>
#include <QByteArrayView>

// Line formats of a RouteFinder navigation-data folder: comma-separated fields where empty
// fields are dropped before counting, every field is trimmed, and a number that does not read
// counts 0. Each function takes one raw line and fills a record of views into it, returning
// false when the line carries no row. No database is touched here.
namespace routefinder {

// Integer columns take the number truncated toward zero; numbers beyond 32 bits count 0.
int truncatedInt(double value);

// "Waypoints.txt": ident, latitude, longitude. Idents shorter than three characters and
// positions at exactly 0, 0 give no fix.
struct Fix
{
    QByteArrayView ident;
    double lat = 0.0;
    double lon = 0.0;
};
bool parseFix(QByteArrayView line, Fix& out, textlines::Fields& fields);

// "Airports.txt": "A" airport records and "R" runway records of the last airport.
struct AirportRecord
{
    enum Kind { None, Airport, Runway };
    Kind kind = None;
    QByteArrayView ident; // airport or runway ident
    QByteArrayView name;
    double lat = 0.0;
    double lon = 0.0;
    int elevation = 0;
    double heading = 0.0;
    int length = 0;
    int width = 0;
};
bool parseAirportLine(QByteArrayView line, AirportRecord& out, textlines::Fields& fields);

// "Navaids.txt": kind and stored frequency follow from the frequency: below 1 an NDB in MHz
// already, 200 to 600 an NDB in kHz (stored divided by 1000), anything else a VOR.
struct Navaid
{
    QByteArrayView ident;
    QByteArrayView type;
    double lat = 0.0;
    double lon = 0.0;
    double freq = 0.0;
    QByteArrayView airport;
};
bool parseNavaid(QByteArrayView line, Navaid& out, textlines::Fields& fields);

// "ATS.txt": "A," airway headers and "S," segments of the last header's airway.
struct AtsRecord
{
    enum Kind { None, Header, Segment };
    Kind kind = None;
    bool hasName = false; // header: whether it names an airway at all
    QByteArrayView name;  // header: the airway name
    QByteArrayView fromIdent;
    double fromLat = 0.0;
    double fromLon = 0.0;
    QByteArrayView toIdent;
    double toLat = 0.0;
    double toLon = 0.0;
    double distance = 0.0;
    QByteArrayView level; // "HIGH", "LOW" or "BOTH"
    QByteArrayView minAlt;
    QByteArrayView maxAlt;
};
bool parseAtsLine(QByteArrayView line, AtsRecord& out, textlines::Fields& fields);

// Procedure files of the "PROC" folder: "SID,"/"STAR," headers and their legs.
struct ProcRecord
{
    enum Kind { None, Header, Leg };
    Kind kind = None;
    QByteArrayView type;   // header
    QByteArrayView name;   // header
    QByteArrayView runway; // header; "ALL" reads as empty
    QByteArrayView legType;
    QByteArrayView fixIdent;
    double lat = 0.0;
    double lon = 0.0;
    double altitude = 0.0;
};
bool parseProcLine(QByteArrayView line, ProcRecord& out, textlines::Fields& fields);
// Whether a leg is worth storing: a fix ident, and a position unless the leg type needs none.
bool isStoredLeg(const ProcRecord& leg);

} // namespace routefinder
