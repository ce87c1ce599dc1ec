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
    row.lat = toDouble(f[1]);
    row.lon = toDouble(f[2]);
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
    row.lat = toDouble(f[0]);
    row.lon = toDouble(f[1]);
    return true;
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
    row.lat = toDouble(f[2]);
    row.lon = toDouble(f[3]);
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

} // namespace

bool parseCifpLine(QByteArrayView line, CifpLine& row, Fields& f)
{
    line = trimmed(line);
    const bool sid = startsWith(line, "SID");
    if (!sid && !startsWith(line, "STAR"))
        return false;
    splitRuns(line, ',', f);
    if (f.size() < 4)
        return false;
    row.type = sid ? "SID" : "STAR";
    row.name = trimmed(f[2]);
    QByteArrayView runway = trimmed(f[3]);
    if (runway.startsWith(QByteArrayView("RW")))
        runway = runway.sliced(2);
    row.runway = runway == "ALL" ? QByteArrayView() : runway;

    row.hasLeg = false;
    if (f.size() < 12)
        return true;
    const QByteArrayView fixIdent = trimmed(f[4]);
    const QByteArrayView legType = trimmed(f[11]);
    if (fixIdent.isEmpty() || legType.isEmpty())
        return true;
    row.hasLeg = true;
    row.seq = trailingNumber(f[0]);
    row.fixIdent = fixIdent;
    row.fixRegion = trimmed(f[5]);
    row.fixType1 = trimmed(f[6]);
    row.fixType2 = trimmed(f[7]);
    row.fixType3 = trimmed(f[8]);
    row.legType = legType;
    row.altitude = 0.0;
    if (f.size() >= 19) {
        const QByteArrayView alt = trimmed(f[18]);
        if (!alt.isEmpty())
            row.altitude = toDouble(alt) / 10.0;
    }
    row.speedLimit = 0;
    if (f.size() >= 21) {
        const QByteArrayView speed = trimmed(f[20]);
        if (!speed.isEmpty())
            row.speedLimit = truncatedInt(toDouble(speed) / 10.0);
    }
    return true;
}

} // namespace xplane
