/*
 * Turns stored navigation values into display text: frequencies, coordinates, and runway lengths,
 * widths and surfaces. The functions keep no state, so they can be called in any order. Latitude,
 * longitude and position texts share one formatter, while both width functions take the unit from
 * the form of the runway's surface text. Surface names come from a fixed table and pass through
 * Qt's translator.
 */
#include "navdata/navtexts.h"

#include "core/units.h"
#include "navdata/navrecords.h"

#include <QCoreApplication>

#include <cmath>

namespace navtexts {

namespace {

constexpr double kMetresPerFoot = units::MetresPerFoot;

// Stored surface texts of every source (X-Plane's codes, the BGL readers' short names, the MSFS
// 2024 names) and the name they are shown with.
struct Surface
{
    const char* stored;
    const char* name;
};

// QT_TRANSLATE_NOOP only marks a name for translation and leaves the literal as it is; the lookup
// happens in runwaySurfaceText, so the context "RunwaySurface" must be the same in both places.
const Surface kSurfaces[] = {
    {"1", QT_TRANSLATE_NOOP("RunwaySurface", "沥青")},     {"ASPH", QT_TRANSLATE_NOOP("RunwaySurface", "沥青")},
    {"Asphalt", QT_TRANSLATE_NOOP("RunwaySurface", "沥青")}, {"Tarmac", QT_TRANSLATE_NOOP("RunwaySurface", "沥青")},
    {"2", QT_TRANSLATE_NOOP("RunwaySurface", "混凝土")},   {"CONC", QT_TRANSLATE_NOOP("RunwaySurface", "混凝土")},
    {"Concrete", QT_TRANSLATE_NOOP("RunwaySurface", "混凝土")},
    {"3", QT_TRANSLATE_NOOP("RunwaySurface", "草地")},     {"TURF", QT_TRANSLATE_NOOP("RunwaySurface", "草地")},
    {"Grass", QT_TRANSLATE_NOOP("RunwaySurface", "草地")}, {"ShortGrass", QT_TRANSLATE_NOOP("RunwaySurface", "草地")},
    {"LongGrass", QT_TRANSLATE_NOOP("RunwaySurface", "草地")},
    {"HardTurf", QT_TRANSLATE_NOOP("RunwaySurface", "草地")},
    {"4", QT_TRANSLATE_NOOP("RunwaySurface", "土质")},     {"DIRT", QT_TRANSLATE_NOOP("RunwaySurface", "土质")},
    {"5", QT_TRANSLATE_NOOP("RunwaySurface", "砾石")},     {"GRVL", QT_TRANSLATE_NOOP("RunwaySurface", "砾石")},
    {"Gravel", QT_TRANSLATE_NOOP("RunwaySurface", "砾石")},
    {"SAND", QT_TRANSLATE_NOOP("RunwaySurface", "沙地")},  {"12", QT_TRANSLATE_NOOP("RunwaySurface", "干湖床")},
    {"13", QT_TRANSLATE_NOOP("RunwaySurface", "水面")},    {"Water", QT_TRANSLATE_NOOP("RunwaySurface", "水面")},
    {"14", QT_TRANSLATE_NOOP("RunwaySurface", "冰雪")},    {"Snow", QT_TRANSLATE_NOOP("RunwaySurface", "冰雪")},
    {"Ice", QT_TRANSLATE_NOOP("RunwaySurface", "冰雪")},   {"15", QT_TRANSLATE_NOOP("RunwaySurface", "透明")},
    {"Clay", QT_TRANSLATE_NOOP("RunwaySurface", "黏土")},  {"Coral", QT_TRANSLATE_NOOP("RunwaySurface", "珊瑚")},
    {"Planks", QT_TRANSLATE_NOOP("RunwaySurface", "木板")},
};

// The whole text must read as an integer: "12" passes, "ASPH" and an empty text do not. A number
// without a row in kSurfaces, such as "7", still counts as a code.
bool isSurfaceCode(const QString& stored)
{
    bool numeric = false;
    (void)stored.toInt(&numeric);
    return numeric;
}

QString degrees(double value, QChar positive, QChar negative)
{
    // The sign goes into the letter, so the number is written without it; zero takes the positive
    // letter.
    return QStringLiteral("%1°%2").arg(std::abs(value), 0, 'f', 4).arg(value < 0 ? negative : positive);
}

} // namespace

double vhfMegahertz(double frequency)
{
    // 11030 becomes 110.3, while 110.3 is below 1000 and stays as it is.
    return frequency >= 1000.0 ? frequency / 100.0 : frequency;
}

QString frequencyText(const QString& type, double frequency)
{
    // NDBs are handled before vhfMegahertz, which would divide a value of 1000 kHz or more by 100.
    if (type.compare(QLatin1String("NDB"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1 kHz").arg(frequency, 0, 'f', 0);
    return QStringLiteral("%1 MHz").arg(vhfMegahertz(frequency), 0, 'f', 2);
}

QString latitudeText(double lat)
{
    return degrees(lat, QLatin1Char('N'), QLatin1Char('S'));
}

QString longitudeText(double lon)
{
    return degrees(lon, QLatin1Char('E'), QLatin1Char('W'));
}

QString positionText(double lat, double lon)
{
    return latitudeText(lat) + QStringLiteral(", ") + longitudeText(lon);
}

QString runwayLengthText(int feet)
{
    return QStringLiteral("%1 m").arg(std::lround(feet * kMetresPerFoot));
}

QString runwayWidthText(const RunwayRecord& runway)
{
    if (isSurfaceCode(runway.surface))
        return QStringLiteral("%1 m").arg(runway.width);
    // A stored 150 ft gives 45.72 and is shown as "46 m".
    return QStringLiteral("%1 m").arg(std::lround(runway.width * kMetresPerFoot));
}

int runwayWidthFeet(const RunwayRecord& runway)
{
    // The reverse conversion: 45 m gives 147.6 and returns 148. The test must stay the same as in
    // runwayWidthText, or the two would disagree on the stored unit.
    if (isSurfaceCode(runway.surface))
        return int(std::lround(runway.width / kMetresPerFoot));
    return runway.width;
}

QString runwaySurfaceText(const QString& stored)
{
    const QString key = stored.trimmed();
    for (const Surface& surface : kSurfaces) {
        // The whole key is compared, ignoring case, so abbreviations and full names each need
        // their own row.
        if (key.compare(QLatin1String(surface.stored), Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("RunwaySurface", surface.name);
    }
    // An unlisted text comes back untranslated, without its outer spaces; an empty one stays
    // empty.
    return key;
}

} // namespace navtexts
