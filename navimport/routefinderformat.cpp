/*
 * Reads single comma-separated lines into fixes, airports, runways, navaids, airway segments and
 * procedure legs. Each parser splits the line into the caller's Fields buffer, checks the field
 * count and then picks fields by number; false means the line gives no record. The buffer is
 * overwritten by the next line parsed with it. Airway and procedure lines depend on their order: a
 * header comes back as its own record, and linking later segments or legs to it is left to the
 * caller.
 */
#include "navimport/routefinderformat.h"

#include <cmath>
#include <limits>

using namespace textlines;

namespace routefinder {

// Cuts toward zero, so -12.7 gives -12. The range is tested before the cast because converting a
// double that int cannot hold is undefined; NaN and infinities give 0.
int truncatedInt(double value)
{
    const double t = std::trunc(value);
    if (!std::isfinite(t) || t > std::numeric_limits<int>::max() || t < std::numeric_limits<int>::min())
        return 0;
    return int(t);
}

namespace {

// Splits at "," with empty fields dropped; fields are trimmed where they are read.
void split(QByteArrayView line, Fields& fields)
{
    splitRuns(line, ',', fields);
}

// Field n counted from 1, trimmed.
QByteArrayView field(const Fields& fields, int n)
{
    // The caller must have checked that n fields exist. Dropped empty fields are not counted: in
    // "ABC,,47.5" field 2 is "47.5".
    return trimmed(fields[n - 1]);
}

double number(const Fields& fields, int n)
{
    const double value = toDouble(field(fields, n));
    return std::isfinite(value) ? value : 0.0;
}

// The trimmed line split into fields; false when it has fewer than `needed`.
bool splitLine(QByteArrayView line, int needed, Fields& fields)
{
    const QByteArrayView text = trimmed(line);
    if (text.isEmpty())
        return false;
    split(text, fields);
    return fields.size() >= needed;
}

// Unlike number(), this tells text that is no number from a real 0, which the altitude search in
// parseProcLine needs.
bool readsAsNumber(QByteArrayView text, double& out)
{
    bool ok = false;
    out = trimmed(text).toDouble(&ok);
    return ok && std::isfinite(out);
}

} // namespace

bool parseFix(QByteArrayView line, Fix& out, Fields& fields)
{
    if (!splitLine(line, 3, fields))
        return false;
    out.ident = field(fields, 1);
    out.lat = number(fields, 2);
    out.lon = number(fields, 3);
    // Only a position with both coordinates 0 is refused; a fix on the equator or the zero
    // meridian passes.
    return out.ident.size() >= 3 && (out.lat != 0.0 || out.lon != 0.0);
}

bool parseAirportLine(QByteArrayView line, AirportRecord& out, Fields& fields)
{
    // Reset first, and the kind is set only after the field count is checked, so a refused line
    // leaves a default record.
    out = AirportRecord();
    if (!splitLine(line, 1, fields))
        return false;
    // The record letter is compared untrimmed: "A " is no record.
    const QByteArrayView letter = fields[0];
    if (letter == QByteArrayView("A")) {
        if (fields.size() < 9)
            return false;
        out.kind = AirportRecord::Airport;
        out.ident = field(fields, 2);
        out.name = field(fields, 3);
        out.lat = number(fields, 4);
        out.lon = number(fields, 5);
        out.elevation = truncatedInt(number(fields, 6));
        return true;
    }
    if (letter == QByteArrayView("R")) {
        if (fields.size() < 12)
            return false;
        out.kind = AirportRecord::Runway;
        out.ident = field(fields, 2);
        out.heading = number(fields, 3);
        out.length = truncatedInt(number(fields, 4));
        out.width = truncatedInt(number(fields, 5));
        out.lat = number(fields, 11);
        out.lon = number(fields, 12);
        return true;
    }
    return false;
}

// `out` is not reset here, so after a false result it can hold values of the refused line or of an
// earlier one.
bool parseNavaid(QByteArrayView line, Navaid& out, Fields& fields)
{
    if (!splitLine(line, 10, fields))
        return false;
    out.ident = field(fields, 1);
    if (out.ident.size() > 5)
        return false;
    const double f = number(fields, 3);
    out.lat = number(fields, 7);
    out.lon = number(fields, 8);
    out.airport = field(fields, 10);
    if (out.lat == 0.0 && out.lon == 0.0)
        return false;
    // Both NDB notations end on one scale: 0.35 stays 0.35, and 350 is divided to 0.35. A value
    // outside the two ranges, such as 113.9, is kept unchanged as a VOR.
    if (f > 0.0 && f < 1.0) {
        out.type = "NDB";
        out.freq = f;
    } else if (f >= 200.0 && f < 600.0) {
        out.type = "NDB";
        out.freq = f / 1000.0;
    } else {
        out.type = "VOR";
        out.freq = f;
    }
    return true;
}

bool parseAtsLine(QByteArrayView line, AtsRecord& out, Fields& fields)
{
    out = AtsRecord();
    const QByteArrayView text = trimmed(line);
    if (startsWith(text, "A,")) {
        split(text, fields);
        out.kind = AtsRecord::Header;
        // A header without a name still counts as a record; hasName lets the caller tell it from a
        // named one.
        out.hasName = fields.size() >= 2;
        if (out.hasName)
            out.name = field(fields, 2);
        return true;
    }
    if (!startsWith(text, "S,"))
        return false;
    split(text, fields);
    if (fields.size() < 13)
        return false;
    out.kind = AtsRecord::Segment;
    out.fromIdent = field(fields, 2);
    out.fromLat = number(fields, 3);
    out.fromLon = number(fields, 4);
    out.toIdent = field(fields, 5);
    out.toLat = number(fields, 6);
    out.toLon = number(fields, 7);
    out.distance = number(fields, 10);
    const QByteArrayView level = field(fields, 11);
    // Any level other than "H" or "L" becomes "BOTH".
    out.level = level == QByteArrayView("H") ? "HIGH" : level == QByteArrayView("L") ? "LOW" : "BOTH";
    out.minAlt = field(fields, 12);
    out.maxAlt = field(fields, 13);
    return true;
}

namespace {

// The comma in each prefix makes the whole first field match: "IF,ABC" is a leg, "IFX,ABC" is not.
bool isLegLine(QByteArrayView text)
{
    static const char* const prefixes[] = {"IF,", "TF,", "CF,", "DF,", "FM,", "FD,", "FA,", "VM,", "HM,",
                                           "HA,", "HF,", "FC,", "AF,", "VA,", "CA,", "PI,", "RF,"};
    for (const char* prefix : prefixes) {
        if (startsWith(text, prefix))
            return true;
    }
    return false;
}

} // namespace

bool parseProcLine(QByteArrayView line, ProcRecord& out, Fields& fields)
{
    out = ProcRecord();
    const QByteArrayView text = trimmed(line);
    if (startsWith(text, "SID,") || startsWith(text, "STAR,")) {
        split(text, fields);
        if (fields.size() < 4)
            return false;
        out.kind = ProcRecord::Header;
        out.type = field(fields, 1);
        out.name = field(fields, 2);
        out.runway = field(fields, 3);
        // An empty runway stands for all runways, as in ProcedureWriter::Row.
        if (out.runway == QByteArrayView("ALL"))
            out.runway = QByteArrayView();
        return true;
    }
    if (!isLegLine(text))
        return false;
    split(text, fields);
    if (fields.size() < 4)
        return false;
    out.kind = ProcRecord::Leg;
    out.legType = field(fields, 1);
    out.fixIdent = field(fields, 2);
    out.lat = number(fields, 3);
    out.lon = number(fields, 4);
    // The altitude is the first later field that looks like one.
    for (int n = 5; n <= 18 && n <= fields.size(); ++n) {
        double value = 0.0;
        if (readsAsNumber(fields[n - 1], value) && value > 100.0 && value < 60000.0) {
            out.altitude = value;
            break;
        }
    }
    return true;
}

// Second filter for legs that parseProcLine accepted. At position 0,0 a "TF" leg with a fix is
// kept, but "VM", "HM", "HA", "HF" and "PI" legs are dropped, as they are not in the list below.
bool isStoredLeg(const ProcRecord& leg)
{
    if (leg.fixIdent.isEmpty())
        return false;
    if (leg.lat != 0.0 || leg.lon != 0.0)
        return true;
    static const char* const withoutPosition[] = {"IF", "TF", "CF", "DF", "FM", "FC",
                                                  "FA", "FD", "AF", "RF", "VA", "CA"};
    for (const char* type : withoutPosition) {
        if (leg.legType == QByteArrayView(type))
            return true;
    }
    return false;
}

} // namespace routefinder
