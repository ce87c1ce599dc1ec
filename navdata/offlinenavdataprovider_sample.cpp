/*
 * Adds a built-in demonstration set to the provider's content. loadSampleData() passes
 * addSampleData() to installChanged(), and addSampleData() turns the rows of the constant tables
 * into records, with fixed values for some fields the tables lack. Rows relate to other tables
 * only by equal codes or coordinates, so a changed ICAO or position has to be changed there by
 * hand. Airports are stored by ICAO and replace an earlier entry, while the other kinds are
 * appended and would repeat if added twice to the same content.
 */
#include "navdata/offlinenavdataprovider.h"

#include "navdata/offlinenavdatacontent.h"

namespace {

// The tables hold plain C strings and numbers, so they are constant data, and QString objects are
// made only when the sample is loaded.
struct SampleAirport
{
    const char* icao;
    const char* name;
    double lat;
    double lon;
    int elevation;
};

// ZSSS appears twice: the second entry replaces the first with the same values.
const SampleAirport sampleAirports[] = {
    {"ZSPD", "Shanghai Pudong", 31.1443, 121.8083, 13},
    {"ZSSS", "Shanghai Hongqiao", 31.1979, 121.3363, 9},
    {"ZBAA", "Beijing Capital", 40.0801, 116.5846, 116},
    {"ZBAD", "Beijing Daxing", 39.5098, 116.4105, 30},
    {"ZGGG", "Guangzhou Baiyun", 23.3925, 113.2988, 15},
    {"ZGSZ", "Shenzhen Bao'an", 22.6393, 113.8147, 13},
    {"ZUUU", "Chengdu Shuangliu", 30.5785, 103.947, 496},
    {"ZLXY", "Xi'an Xianyang", 34.4371, 108.7534, 479},
    {"ZHHH", "Wuhan Tianhe", 30.7838, 114.2081, 33},
    {"ZSNJ", "Nanjing Lukou", 31.742, 118.862, 13},
    {"ZSHC", "Hangzhou Xiaoshan", 30.235, 120.4347, 9},
    {"ZSPG", "Shanghai Pudong", 31.1443, 121.8083, 13},
    {"ZSSS", "Shanghai Hongqiao", 31.1979, 121.3363, 9},
    {"RJTT", "Tokyo Haneda", 35.5522, 139.7796, 9},
    {"RKSI", "Seoul Incheon", 37.4602, 126.4407, 22},
    {"VHHH", "Hong Kong Intl", 22.308, 113.9185, 28},
    {"WSSS", "Singapore Changi", 1.3644, 103.9915, 7},
    {"KLAX", "Los Angeles Intl", 33.9425, -118.408, 38},
    {"KSFO", "San Francisco Intl", 37.6213, -122.379, 4},
    {"KJFK", "New York JFK", 40.6413, -73.7781, 4},
    {"EGLL", "London Heathrow", 51.47, -0.4543, 83},
    {"LFPG", "Paris CDG", 49.0097, 2.5479, 119},
};

// One row is one runway end, so a runway takes two rows with ident and reciprocal swapped and
// headings 180 degrees apart: 16L has 158 and 34R has 338. North is written as 360, not 0. Without
// its partner row, an end would name a reciprocal that runways() does not list.
struct SampleRunway
{
    const char* airport;
    const char* ident;
    const char* reciprocal;
    int length;
    double heading;
    double lat;
    double lon;
};

const SampleRunway sampleRunways[] = {
    {"ZSPD", "16L", "34R", 4000, 158, 31.1288, 121.8083}, {"ZSPD", "34R", "16L", 4000, 338, 31.16, 121.8083},
    {"ZSPD", "16R", "34L", 3800, 158, 31.126, 121.82},    {"ZSPD", "34L", "16R", 3800, 338, 31.156, 121.82},
    {"ZSPD", "17L", "35R", 4000, 170, 31.12, 121.79},     {"ZSPD", "35R", "17L", 4000, 350, 31.168, 121.79},
    {"ZSSS", "18L", "36R", 3400, 180, 31.183, 121.3363},  {"ZSSS", "36R", "18L", 3400, 360, 31.213, 121.3363},
    {"ZSSS", "18R", "36L", 3400, 180, 31.181, 121.342},   {"ZSSS", "36L", "18R", 3400, 360, 31.211, 121.342},
    {"ZBAA", "01", "19", 3800, 10, 40.06, 116.5846},      {"ZBAA", "19", "01", 3800, 190, 40.1, 116.5846},
    {"ZBAA", "18L", "36R", 3200, 180, 40.065, 116.595},   {"ZBAA", "36R", "18L", 3200, 360, 40.095, 116.595},
    {"ZBAD", "01L", "19R", 3800, 10, 39.49, 116.4105},    {"ZBAD", "19R", "01L", 3800, 190, 39.53, 116.4105},
    {"ZBAD", "11L", "29R", 3400, 110, 39.51, 116.4},      {"ZBAD", "29R", "11L", 3400, 290, 39.51, 116.43},
    {"ZGGG", "01", "19", 3600, 10, 23.38, 113.2988},      {"ZGGG", "19", "01", 3600, 190, 23.41, 113.2988},
    {"ZGGG", "02L", "20R", 3800, 20, 23.375, 113.305},    {"ZGGG", "20R", "02L", 3800, 200, 23.41, 113.305},
    {"KLAX", "06L", "24R", 3685, 60, 33.9375, -118.41},   {"KLAX", "24R", "06L", 3685, 240, 33.9475, -118.396},
    {"KLAX", "06R", "24L", 3135, 60, 33.935, -118.416},   {"KLAX", "24L", "06R", 3135, 240, 33.944, -118.403},
    {"EGLL", "09L", "27R", 3901, 90, 51.4775, -0.468},    {"EGLL", "27R", "09L", 3901, 270, 51.4775, -0.433},
    {"EGLL", "09R", "27L", 3660, 90, 51.4625, -0.468},    {"EGLL", "27L", "09R", 3660, 270, 51.4625, -0.433},
};

// The unit of freq follows the type: megahertz for a VOR, such as 116.3, and kilohertz for an NDB,
// such as 355. range is in nautical miles, as it goes into rangeNm.
struct SampleNavaid
{
    const char* ident;
    const char* type;
    double lat;
    double lon;
    double freq;
    double range;
    const char* airport;
    bool hasDme;
    double magVar;
};

const SampleNavaid sampleNavaids[] = {
    {"SHA", "VOR", 31.0917, 121.3333, 116.3, 80, "ZSPD", true, 0},
    {"PK", "VOR", 31.0772, 121.565, 112.5, 50, "ZSSS", true, 0},
    {"PEK", "VOR", 40.08, 116.58, 114.5, 100, "ZBAA", true, -5.5},
    {"CAN", "VOR", 23.39, 113.3, 113.6, 80, "ZGGG", true, -2.0},
    {"SH", "NDB", 31.15, 121.4, 355, 30, "ZSPD", false, 0},
    {"BJ", "NDB", 40.0, 116.5, 280, 40, "ZBAA", false, 0},
};

struct SampleWaypoint
{
    const char* ident;
    double lat;
    double lon;
};

const SampleWaypoint sampleWaypoints[] = {
    {"KUBAT", 31.5, 122.0}, {"DUMET", 31.0, 121.5}, {"BEKOL", 31.3, 121.0}, {"ODULO", 31.8, 121.5},
    {"ELATO", 31.6, 122.5},
};

// One row is one leg, given by the coordinates of its ends without idents. Legs join where the
// numbers are equal: the first G212 row runs from 31.5, 122.0 (KUBAT) to 31.0, 121.5 (DUMET),
// where the second begins.
struct SampleAirway
{
    const char* name;
    const char* level;
    double fromLat, fromLon, toLat, toLon;
    int minAltitude, maxAltitude;
};

const SampleAirway sampleAirways[] = {
    {"G212", "LOW", 31.5, 122.0, 31.0, 121.5, 6000, 15000},
    {"G212", "LOW", 31.0, 121.5, 30.5, 121.0, 6000, 15000},
    {"A593", "HIGH", 31.5, 122.0, 31.8, 121.5, 15000, 28000},
    {"J35", "HIGH", 40.08, 116.58, 35.0, 120.0, 18000, 35000},
    {"G330", "LOW", 23.39, 113.3, 22.0, 113.0, 3000, 12000},
};

// The floor is fixed at 0. Boundary points must be given as latitude, longitude, because
// airspacesInBounds() reads x as the latitude; the corners are listed once, without repeating the
// first.
AirspaceRecord sampleAirspace(int id, const char* name, const char* type, int top, const QList<QPointF>& boundary)
{
    AirspaceRecord a;
    a.id = id;
    a.name = QString::fromLatin1(name);
    a.type = QString::fromLatin1(type);
    a.bottomAlt = 0;
    a.topAlt = top;
    a.boundary = boundary;
    return a;
}

void addSampleData(OfflineNavDataProvider::Content& c)
{
    for (const SampleAirport& s : sampleAirports) {
        AirportRecord a;
        // fromLatin1() is enough because the tables hold ASCII text; a name in Chinese script
        // would need fromUtf8().
        a.icao = QString::fromLatin1(s.icao);
        a.name = QString::fromLatin1(s.name);
        a.lat = s.lat;
        a.lon = s.lon;
        a.elevation = s.elevation;
        // These values are the same for each airport and are not counted from the runway table, so
        // editing that table leaves runwayCount at 2.
        a.hasTower = true;
        a.runwayCount = 2;
        a.isHardSurface = true;
        // The map keeps one entry per ICAO, so the 22 rows add 21 airports to an empty map.
        c.airports.insert(a.icao, a);
    }

    for (const SampleRunway& s : sampleRunways) {
        RunwayRecord r;
        r.airportIcao = QString::fromLatin1(s.airport);
        r.ident = QString::fromLatin1(s.ident);
        r.reciprocalIdent = QString::fromLatin1(s.reciprocal);
        r.length = s.length;
        r.heading = s.heading;
        r.lat = s.lat;
        r.lon = s.lon;
        r.surface = QStringLiteral("ASPH");
        // operator[] creates the list at an airport's first row and later rows append in table
        // order, so ZSPD gets six runway ends when starting from empty content.
        c.runways[r.airportIcao].append(r);
    }

    for (const SampleNavaid& s : sampleNavaids) {
        NavaidRecord n;
        n.ident = QString::fromLatin1(s.ident);
        n.type = QString::fromLatin1(s.type);
        n.lat = s.lat;
        n.lon = s.lon;
        n.freq = s.freq;
        n.rangeNm = s.range;
        n.airportIcao = QString::fromLatin1(s.airport);
        n.hasDme = s.hasDme;
        n.magVar = s.magVar;
        c.navaids.append(n);
    }

    for (const SampleWaypoint& s : sampleWaypoints) {
        WaypointRecord w;
        w.ident = QString::fromLatin1(s.ident);
        w.lat = s.lat;
        w.lon = s.lon;
        w.type = QStringLiteral("WPT");
        c.waypoints.append(w);
    }

    for (const SampleAirway& s : sampleAirways) {
        AirwaySegment a;
        a.name = QString::fromLatin1(s.name);
        a.level = QString::fromLatin1(s.level);
        a.fromLat = s.fromLat;
        a.fromLon = s.fromLon;
        a.toLat = s.toLat;
        a.toLon = s.toLon;
        a.minAltitude = s.minAltitude;
        a.maxAltitude = s.maxAltitude;
        a.direction = QStringLiteral("BOTH");
        c.airways.append(a);
    }

    c.airspaces.append(sampleAirspace(1, "Shanghai TMA", "CLASS_C", 6600,
                                      {{31.5, 121.0}, {31.5, 122.2}, {30.7, 122.2}, {30.7, 121.0}}));
    // Lies wholly inside the first area, so a query for 31.12 to 31.18 and 121.65 to 121.75
    // returns both, in the order added here.
    c.airspaces.append(sampleAirspace(2, "R-ALPHA", "RESTRICTED", 10000,
                                      {{31.2, 121.6}, {31.2, 121.8}, {31.1, 121.8}, {31.1, 121.6}}));
}

} // namespace

// A small demonstration set so the map and the pages have something to show without a database.
void OfflineNavDataProvider::loadSampleData()
{
    installChanged([](Content& c) { addSampleData(c); });
}
