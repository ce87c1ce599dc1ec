#include "navimport/xplaneformat.h"

#include "core/units.h"
#include "navimport/databasebuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace textlines;

namespace xplane {

RunwayGeometry runwayGeometry(double lat1, double lon1, double lat2, double lon2)
{
    RunwayGeometry g;
    g.heading1 = DatabaseBuilder::bearingDeg(lat1, lon1, lat2, lon2);
    g.heading2 = std::fmod(g.heading1 + 180.0, 360.0);
    g.lengthFt = truncatedInt(DatabaseBuilder::distanceNm(lat1, lon1, lat2, lon2) * units::FeetPerNauticalMile);
    return g;
}

int truncatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lowest = double(std::numeric_limits<int>::min());
    constexpr double highest = double(std::numeric_limits<int>::max());
    return int(std::clamp(std::trunc(value), lowest, highest));
}

FrequencyRowKind frequencyRowKind(int rowCode)
{
    // ATIS (recorded weather), CTAF (unicom), CLD, GND, TWR, APP, DEP.
    static constexpr int kinds[] = {2, 8, 9, 4, 5, 6, 7};
    if (rowCode >= 50 && rowCode <= 56)
        return {kinds[rowCode - 50], 100.0};
    if (rowCode >= 1050 && rowCode <= 1056)
        return {kinds[rowCode - 1050], 1000.0};
    return {};
}

QByteArrayView frequencyType(int kindCode)
{
    switch (kindCode) {
    case 2: return "ATIS";
    case 4: return "GND";
    case 5: return "TWR";
    case 6: return "APP";
    case 7: return "DEP";
    case 8: return "CTAF";
    case 9: return "CLD";
    case 10: return "GMP";
    case 11: return "RMP";
    case 12: return "TFC";
    default: return "OTHER";
    }
}

RampStartNamer::Result RampStartNamer::numbered(const QByteArray& locationType, QByteArrayView type)
{
    const int number = ++m_counters[locationType];
    QByteArray name;
    if (locationType == "gate")
        name = QByteArrayLiteral("Gate ");
    else if (locationType == "hangar")
        name = QByteArrayLiteral("Hangar ");
    else if (locationType == "tie_down")
        name = QByteArrayLiteral("Tie-down ");
    else
        name = QByteArrayLiteral("Ramp ");
    name += QByteArray::number(number);
    return {name, type};
}

RampStartNamer::Result RampStartNamer::name(const Fields& fields)
{
    // A row without a location type is counted with the ramps.
    if (fields.size() < 5)
        return numbered(QByteArrayLiteral("ramp"), "GATE");

    const QByteArray locationType = fields[4].toByteArray().toLower();
    const bool usualType = locationType == "gate" || locationType == "ramp" || locationType == "hangar"
        || locationType == "tie_down";
    if (fields.size() >= 6 && !usualType) {
        bool numeric = false;
        (void)fields[4].toInt(&numeric, 10);
        return {trimmed(fields[5]).toByteArray(), numeric ? QByteArrayView("GATE") : fields[4]};
    }
    return numbered(locationType, fields.size() >= 6 ? fields[5] : QByteArrayView("GATE"));
}

bool parseNavVersionLine(QByteArrayView line, NavLayout& layout)
{
    line = trimmed(line);
    qsizetype digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    if (digits == 0 || !line.sliced(digits).startsWith(QByteArrayView(" Version")))
        return false;
    layout = toInt(line.first(digits)) < 1100 ? NavLayout::WithoutRegions : NavLayout::WithRegions;
    return true;
}

namespace {
// A row's latitude and longitude in degrees; false when either is not a number or lies off the
// Earth, so the row is refused rather than stored at a place it never named.
bool readPosition(QByteArrayView latField, QByteArrayView lonField, double* lat, double* lon)
{
    return readDouble(latField, lat) && readDouble(lonField, lon) && std::abs(*lat) <= 90.0 && std::abs(*lon) <= 180.0;
}

// Rows of the localizer kinds name the airport they serve where other rows put their region.
bool isLocalizerCode(int code)
{
    return code == 4 || code == 5;
}
} // namespace

bool parseNavaidLine(QByteArrayView line, NavaidRow& row, Fields& f, NavLayout layout)
{
    line = trimmed(line);
    if (line.isEmpty() || line.front() == 'I')
        return false;
    splitRuns(line, ' ', f);
    if (f.size() < 6)
        return false;
    const int code = toInt(f[0]);
    switch (code) {
    case 2: row.type = "NDB"; break;
    case 3: row.type = "VOR"; break;
    case 4:
    case 5: row.type = "ILS"; break;
    case 12:
    case 13: row.type = "DME"; break;
    default: return false;
    }
    // A row holds its layout's columns and a name: ten fields where rows carry a region, and for
    // a localizer in either layout (airport and runway before the name); nine for the other rows
    // of the 810 layout.
    const bool regions = layout == NavLayout::WithRegions;
    if (f.size() < (regions || isLocalizerCode(code) ? 10 : 9))
        return false;
    row.ident = f[7];
    if (!readPosition(f[1], f[2], &row.lat, &row.lon))
        return false;
    // X-Plane writes NDBs in kHz and every VHF aid (a DME in the VHF frequency it is paired with)
    // in 10 kHz units (11690 is 116.90 MHz); the database holds MHz for them, as the BGL import does.
    row.freq = code == 2 ? toDouble(f[4]) : toDouble(f[4]) / 100.0;
    row.rangeNm = toDouble(f[5]);
    if (isLocalizerCode(code))
        row.airport = f[8];
    else
        row.airport = regions ? f[9] : QByteArrayView();
    return true;
}

namespace {
// The bearing column of a localizer holds the true bearing; from the 1150 layout on, the magnetic
// course is put before it as a multiple of 360 (97109.717 is 269° magnetic, 269.717° true). A glide
// slope puts its angle before the bearing as a multiple of 100000 (300232.655 is 3° on 232.655°).
double trueBearing(double field, bool glideSlope)
{
    if (!std::isfinite(field) || field < 0.0)
        return 0.0;
    if (glideSlope)
        field = std::fmod(field, 100000.0);
    return std::fmod(field, 360.0);
}
} // namespace

bool parseRunwayIlsLine(QByteArrayView line, RunwayIlsRow& row, Fields& f, NavLayout layout)
{
    line = trimmed(line);
    // Most rows are of other kinds: they are passed over before being split.
    if (line.size() < 2 || (line[0] != '4' && line[0] != '5' && line[0] != '6') || line[1] != ' ')
        return false;
    splitRuns(line, ' ', f);
    // The runway follows the airport, after the region where the layout has one.
    const qsizetype runwayField = layout == NavLayout::WithRegions ? 10 : 9;
    const int code = toInt(f[0]);
    if ((code != 4 && code != 5 && code != 6) || f.size() <= runwayField)
        return false;
    row.glideSlope = code == 6;
    row.ident = f[7];
    row.airport = f[8];
    row.runway = f[runwayField];
    row.freq = toDouble(f[4]) / 100.0;
    row.course = trueBearing(toDouble(f[6]), row.glideSlope);
    return !row.airport.isEmpty() && !row.runway.isEmpty();
}

bool parseFixLine(QByteArrayView line, FixRow& row, Fields& f)
{
    line = trimmed(line);
    if (line.isEmpty() || line.front() == 'I' || contains(line, "Version"))
        return false;
    splitRuns(line, ' ', f);
    if (f.size() < 3)
        return false;
    row.ident = f[2];
    return readPosition(f[0], f[1], &row.lat, &row.lon);
}

bool parseAirwayLine(QByteArrayView line, AirwayRow& row, Fields& f)
{
    line = trimmed(line);
    if (line.isEmpty())
        return false;
    splitBlanksAndTabs(line, f);
    if (f.size() < 11)
        return false;
    row.fromIdent = f[0];
    row.fromRegion = f[1];
    row.fromType = toInt(f[2]);
    row.toIdent = f[3];
    row.toRegion = f[4];
    row.toType = toInt(f[5]);
    row.direction = f[6] == "F" ? "F" : "B";
    row.level = f[7] == "1" ? "LOW" : "HIGH";
    row.baseLevel = f[8];
    row.topLevel = f[9];
    row.name = f[10];
    return true;
}

bool parseAptMetaLine(QByteArrayView line, AptMetaRow& row, Fields& f)
{
    line = trimmed(line);
    if (line.isEmpty() || line.front() == 'I' || contains(line, "Version"))
        return false;
    splitRuns(line, ' ', f);
    if (f.size() < 7)
        return false;
    row.icao = f[0];
    row.region = f[1];
    if (!readPosition(f[2], f[3], &row.lat, &row.lon))
        return false;
    row.elevation = toInt(f[4]);
    row.type = f[5];
    row.longestRunway = toInt(f[6]);
    row.transitionAltitude = f.size() >= 9 ? toInt(f[8]) : 0;
    row.transitionLevel = f.size() >= 10 ? f[9] : QByteArrayView();
    return true;
}

namespace {
// The sequence number is the run of digits that ends the first field ("SID:010" gives 10).
int trailingNumber(QByteArrayView field)
{
    qsizetype start = field.size();
    while (start > 0 && field[start - 1] >= '0' && field[start - 1] <= '9')
        --start;
    if (start == field.size())
        return 0;
    return toInt(field.sliced(start));
}

// Positions of the fields of a SID or STAR line, as X-Plane's CIFP layout orders them.
enum CifpField {
    CfSequence = 0,
    CfIdent = 2,
    CfTransition = 3,
    CfFix = 4,
    CfFixRegion = 5,
    CfFixSection = 6,
    CfFixSubsection = 7,
    CfDescription = 8,
    CfPathTerminator = 11,
    CfRecommendedNavaid = 13,
    CfTheta = 18,
    CfRho = 19,
    CfCourse = 20,
    CfDistance = 21,
    CfAltitudeDescription = 22,
    CfAltitude1 = 23,
    CfAltitude2 = 24,
    CfSpeedLimit = 27,
};

// An unsigned run of digits, nothing else; empty for a blank or any other text.
std::optional<qint64> digitsValue(QByteArrayView field)
{
    if (field.isEmpty() || field.size() > 9)
        return std::nullopt;
    qint64 value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A field written in tenths without a point ("1985" is 198.5).
std::optional<double> tenths(const Fields& f, int index)
{
    if (index >= f.size())
        return std::nullopt;
    const std::optional<qint64> value = digitsValue(trimmed(f[index]));
    return value ? std::optional<double>(double(*value) / 10.0) : std::nullopt;
}

// Feet ("04000", "-0100" below sea level) or a flight level ("FL100", hundreds of feet).
std::optional<double> altitudeFeet(const Fields& f, int index)
{
    if (index >= f.size())
        return std::nullopt;
    const QByteArrayView field = trimmed(f[index]);
    if (field.startsWith(QByteArrayView("FL"))) {
        const std::optional<qint64> level = digitsValue(field.sliced(2));
        return level ? std::optional<double>(double(*level) * 100.0) : std::nullopt;
    }
    if (field.startsWith('-')) {
        const std::optional<qint64> below = digitsValue(field.sliced(1));
        return below ? std::optional<double>(-double(*below)) : std::nullopt;
    }
    const std::optional<qint64> feet = digitsValue(field);
    return feet ? std::optional<double>(double(*feet)) : std::nullopt;
}

} // namespace

bool parseCifpLine(QByteArrayView line, CifpLine& row, Fields& f)
{
    line = trimmed(line);
    const bool sid = startsWith(line, "SID");
    if (!sid && !startsWith(line, "STAR"))
        return false;
    splitEvery(line, ',', f);
    if (f.size() <= CfTransition)
        return false;
    row = CifpLine();
    row.type = sid ? "SID" : "STAR";
    row.name = trimmed(f[CfIdent]);
    QByteArrayView runway = trimmed(f[CfTransition]);
    if (runway.startsWith(QByteArrayView("RW")))
        runway = runway.sliced(2);
    // "ALL": the procedure serves every runway of the airport, stored as no runway.
    row.runway = runway == "ALL" ? QByteArrayView() : runway;

    if (f.size() <= CfPathTerminator)
        return true;
    const QByteArrayView fixIdent = trimmed(f[CfFix]);
    const QByteArrayView legType = trimmed(f[CfPathTerminator]);
    if (fixIdent.isEmpty() || legType.isEmpty())
        return true;
    row.hasLeg = true;
    row.seq = trailingNumber(f[CfSequence]);
    row.fixIdent = fixIdent;
    row.fixRegion = trimmed(f[CfFixRegion]);
    row.fixType1 = trimmed(f[CfFixSection]);
    row.fixType2 = trimmed(f[CfFixSubsection]);
    row.fixType3 = trimmed(f[CfDescription]);
    row.legType = legType;
    if (f.size() > CfRecommendedNavaid)
        row.recommendedNavaid = trimmed(f[CfRecommendedNavaid]);
    row.theta = tenths(f, CfTheta);
    row.rho = tenths(f, CfRho);
    // A true course is written with a "T" in place of the tenths; only magnetic courses are kept.
    row.course = tenths(f, CfCourse);
    row.distance = tenths(f, CfDistance);
    row.altitude1 = altitudeFeet(f, CfAltitude1);
    row.altitude2 = altitudeFeet(f, CfAltitude2);
    if ((row.altitude1 || row.altitude2) && f.size() > CfAltitudeDescription)
        row.altitudeDescriptor = trimmed(f[CfAltitudeDescription]);
    if (f.size() > CfSpeedLimit) {
        const std::optional<qint64> knots = digitsValue(trimmed(f[CfSpeedLimit]));
        if (knots && *knots > 0)
            row.speedLimit = int(*knots);
    }
    return true;
}

} // namespace xplane
