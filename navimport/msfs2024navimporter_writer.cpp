/*
 * Turns the records gathered by the import into rows of the navigation tables. The helpers at the
 * top translate codes into stored text and give missing numbers a defined value;
 * writeAllToDatabase() then works through the record lists table by table, using one writer per
 * table. The statements run through one NavDbConnection, which remembers the first failed exec()
 * and skips later ones, so the outcome is checked once, at the commit. Airways come after the
 * waypoint, VOR and NDB rows and use those same records to place the end of a segment that its own
 * record does not locate.
 */
#include "navimport/msfs2024navimporter.h"

#include "navimport/msfs2024navimporter_p.h"
#include "core/geo.h"
#include "core/units.h"
#include "navimport/bgldbvalues.h"
#include "navimport/navdbconnection.h"
#include "navimport/navdbschema.h"
#include "navimport/navtablewriters.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QMultiHash>

#include <cmath>

// Replaces the navigation tables with what the import collected. Everything, from dropping the
// old tables to the meta rows, runs in one transaction: a database that cannot take the whole
// import keeps what it held.

using msfs2024::DegToRad;
using msfs2024::logError;
using msfs2024::MetresPerDegree;

namespace {

constexpr double FeetPerMetre = units::FeetPerMetre;
// The float versions keep runway sizes and the heading's sine and cosine in single precision; with
// double, a length close to a half foot could round to another integer.
constexpr float FeetPerMetreF = float(units::FeetPerMetre);
constexpr float DegToRadF = 0.017453292f;
constexpr double KmPerNm = units::KilometresPerNauticalMile;

// Replaces only NaN; an infinity passes through.
double orZero(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

// Half away from zero (2.5 gives 3, -2.5 gives -3), as the stored integers are rounded.
qint64 roundHalfAway(double value)
{
    // llround() has no defined result for NaN or infinity, hence the check.
    return std::isfinite(value) ? std::llround(value) : 0;
}

// The position in the table is the code, so 4 is Asphalt, and an entry inserted in the middle
// would rename the ones after it. Codes outside 0 to 19 give a null string.
QString surfaceName(int code)
{
    static const char* const names[] = {
        "Concrete", "Grass", "Water", "Gravel", "Asphalt", "ShortGrass", "LongGrass",
        "HardTurf", "Snow", "Ice", "Dirt", "Coral", "Clay", "Resurfaced", "Sand", "Shale",
        "Tarmac", "Planks", "IceSewedGrass", "Macadam"};
    if (code < 0 || code >= int(std::size(names)))
        return QString();
    return QString::fromLatin1(names[code]);
}

// Codes beyond the table keep their number in the text, so 16, the first without a name, becomes
// FREQ_16.
QString frequencyKindName(int code)
{
    static const char* const names[] = {
        "ATIS", "UNICOM", "CTAF", "GROUND", "TOWER", "CLEARANCE", "APPROACH", "DEPARTURE",
        "FSS", "MULTICOM", "UNICOM_MIL", "CTAF_MIL", "GROUND_MIL", "TOWER_MIL", "GCA",
        "REMOTE_DELIVERY"};
    if (code < 0 || code >= int(std::size(names)))
        return QStringLiteral("FREQ_%1").arg(code);
    return QString::fromLatin1(names[code]);
}

QString fixTypeName(int code)
{
    // Only the low byte selects the name, read as a letter: 87 is 'W' and gives WAYPOINT. Without
    // a match the whole code is stored as a number, so 80 becomes "80".
    switch (char(code & 0xFF)) {
    case 'A':
        return QStringLiteral("AIRPORT");
    case 'N':
        return QStringLiteral("NDB");
    case 'R':
        return QStringLiteral("RUNWAY");
    case 'V':
        return QStringLiteral("VOR");
    case 'W':
        return QStringLiteral("WAYPOINT");
    default:
        return QString::number(code);
    }
}

// Runway end ident: number, then L, R or C (code 4 adds no letter here).
QString runwayIdent(int number, int designator)
{
    // The number is not folded here: 37 stays "37", whereas procedureRunway() makes it 1.
    QString ident = QString::number(number);
    if (designator >= 1 && designator <= 3)
        ident += runwayDesignatorStr(designator);
    return ident;
}

// Runway of a procedure: the number folded into 1 .. 36, then any designator letter.
QString procedureRunway(int number, int designator)
{
    // 37 becomes 1 and 18 stays 18. The remainder of 36 is 0, which is set back to 36. Callers
    // pass numbers from 1 up, so no negative remainder arises.
    int folded = number % 36;
    if (folded == 0)
        folded = 36;
    return QStringLiteral("%1%2").arg(folded).arg(runwayDesignatorStr(designator));
}

// The field may be padded with zero bytes. Text ends at the first of them, or at the end of the
// array if there is none; a field of nothing but zeros gives an empty ident.
QString ilsIdent(const QByteArray& raw)
{
    const int zero = int(raw.indexOf('\0'));
    return QString::fromUtf8(zero < 0 ? raw : raw.left(zero)).trimmed();
}

using Position = QPair<double, double>;

// Picks among fixes with the same ident the one nearest to the reference point. An unknown ident
// gives 0/0, which the airway loop reads as "no position".
Position lookupPosition(const QMultiHash<QString, Position>& index, const QString& ident,
                        double refLat, double refLon)
{
    const QList<Position> candidates = index.values(ident);
    if (candidates.isEmpty())
        return {0.0, 0.0};
    Position best = candidates.first();
    // Squared differences in degrees are enough for ranking, so no root is taken. Comparisons with
    // NaN are false: a candidate without coordinates never replaces another, and if no distance
    // can be computed the first candidate stays.
    double bestDistance = 1e18;
    for (const Position& p : candidates) {
        const double d = (p.first - refLat) * (p.first - refLat)
                         + (p.second - refLon) * (p.second - refLon);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

} // namespace

// The BGL shapes of nodes and parkings; edges with a text direction.
QList<QString> Msfs2024NavImporter::taxiSchemaStatements()
{
    return navdb::msfs2024TaxiShapeStatements();
}

bool Msfs2024NavImporter::writeAllToDatabase(const QString& dbPath)
{
    NavDbConnection connection(QStringLiteral("msfs2024_import"), dbPath);
    if (!connection.open()) {
        logError(QStringLiteral("Cannot open database for writing"));
        return false;
    }
    // Has to come before begin(), because SQLite does not change this setting inside a
    // transaction. It stops SQLite from waiting for the disk to sync; if the statement fails, the
    // import goes on without it.
    connection.execTolerant(QStringLiteral("PRAGMA synchronous = OFF"));
    if (!connection.begin()) {
        logError(QStringLiteral("Cannot open database for writing"));
        return false;
    }

    {
        // SQLite rolls back dropped tables like any other change, which is what lets the drops
        // share the transaction with the inserts. No parking or taxi table is in this list.
        for (const char* table : {"airports", "runways", "navaids", "waypoints", "airways",
                                  "procedures", "procedure_legs", "frequencies", "navdata_meta"})
            connection.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));

        for (const QString& statement : navdb::msfs2024ShapeStatements())
            connection.exec(statement);

        navdb::AirportWriter airportRows(connection);
        // Altitudes are converted from metres to whole feet: 100 m is 328.08 ft and is stored as
        // 328. A NaN altitude becomes 0.
        for (const AirportRecord& a : std::as_const(airports))
            airportRows.write({navdb::Text::orNull(a.icao), navdb::Text::orNull(a.name), orZero(a.lat), orZero(a.lon),
                               roundHalfAway(orZero(a.altitude) * FeetPerMetre), false, a.runwayCount});

        navdb::RunwayWriter runwayRows(connection);
        // One record describes both directions of a runway and gives up to two rows, one for each
        // end that has a number.
        for (const RunwayRecord& r : std::as_const(runways)) {
            const float h = r.heading;
            // Without a heading the ends are laid out along a north-south line, but the heading
            // column still receives h as it came.
            const bool noHeading = std::isnan(h);
            const double sinH = noHeading ? 0.0 : double(std::sin(h * DegToRadF));
            const double cosH = noHeading ? 1.0 : double(std::cos(h * DegToRadF));
            const float lengthFt = std::isnan(r.length) ? 0.0f : r.length * FeetPerMetreF;
            const float widthFt = std::isnan(r.width) ? 0.0f : r.width * FeetPerMetreF;
            const double lat = orZero(r.lat);
            const double lon = orZero(r.lon);
            const double metresPerLonDegree = std::isnan(r.lat)
                                                  ? MetresPerDegree
                                                  : std::cos(lat * DegToRad) * MetresPerDegree;
            // The record's position is the middle of the runway, and each end lies half a length
            // away. At latitude 60, 3000 m on heading 90 gives dLat of about 0 and dLon of 1500 /
            // 55660, about 0.027 degrees. The primary end gets the minus sign: it is the western
            // one, from which heading 90 leads along the runway.
            const double half = std::isnan(r.length) ? 0.0 : double(r.length) * 0.5;
            const double dLat = cosH * half / MetresPerDegree;
            const double dLon = half * sinH / metresPerLonDegree;
            const navdb::Text surface = navdb::Text::orNull(surfaceName(r.surface));
            if (r.primaryNumber > 0)
                runwayRows.write({navdb::Text::orNull(r.airportIcao), runwayIdent(r.primaryNumber, r.primaryDesignator),
                                  roundHalfAway(lengthFt), roundHalfAway(widthFt), h, lat - dLat, lon - dLon,
                                  surface, navdb::Text::orNull(ilsIdent(r.primaryIlsIcao))});
            // The other end has the opposite heading: 270 becomes 90 and 90 becomes 270. Exactly
            // 180 takes the plus branch and gives 360, not 0.
            if (r.secondaryNumber > 0)
                runwayRows.write({navdb::Text::orNull(r.airportIcao), runwayIdent(r.secondaryNumber, r.secondaryDesignator),
                                  roundHalfAway(lengthFt), roundHalfAway(widthFt),
                                  h > 180.0f ? h - 180.0f : h + 180.0f, lat + dLat, lon + dLon, surface,
                                  navdb::Text::orNull(ilsIdent(r.secondaryIlsIcao))});
        }

        navdb::FrequencyWriter frequencyRows(connection);
        // The divisor is a double, so decimals survive: 118700 is stored as 118.7.
        for (const FrequencyRecord& f : std::as_const(frequencies))
            frequencyRows.write({navdb::Text::orNull(f.airportIcao), frequencyKindName(f.type), f.frequency / 1000.0,
                                 navdb::Text::orNull(f.name)});

        navdb::ProcedureWriter procedureRows(connection);
        // SID and STAR rows are derived from the legs, because the runways they serve appear only
        // in the runway transitions. A SID with thirty such legs spread over runways 9 and 27
        // gives two rows. Legs without a runway number add nothing here but still reach
        // procedure_legs below.
        QSet<QString> seen;
        for (const ProcedureLegRecord& leg : std::as_const(procedureLegs)) {
            if ((leg.procType != QLatin1String("SID") && leg.procType != QLatin1String("STAR"))
                || leg.transRunwayNumber <= 0)
                continue;
            const QString runway = procedureRunway(leg.transRunwayNumber, leg.transRunwayDesignator);
            const QString key = QStringLiteral("%1|%2|%3").arg(leg.airportIcao, leg.procName, runway);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            procedureRows.write({navdb::Text::orNull(leg.airportIcao), navdb::Text::orNull(leg.procType), runway,
                                 navdb::Text::orNull(leg.procName)});
        }
        // Approaches carry their runway in the record itself, so each gives exactly one row; a
        // runway number below 1 leaves the column at the empty default.
        for (const ProcedureRecord& p : std::as_const(procedures)) {
            if (p.type != QLatin1String("APPROACH"))
                continue;
            procedureRows.write({navdb::Text::orNull(p.airportIcao), navdb::Text::orNull(p.type),
                                 p.runwayNumber < 1 ? navdb::Text()
                                                    : navdb::Text(procedureRunway(p.runwayNumber,
                                                                                  p.runwayDesignator)),
                                 navdb::Text::orNull(p.name)});
        }

        navdb::ProcedureLegWriter legRows(connection, navdb::ProcedureLegWriter::Shape::BaseWithoutPosition);
        for (const ProcedureLegRecord& leg : std::as_const(procedureLegs)) {
            // The runway column has two uses: for a runway transition with a number it holds the
            // runway, for every other leg the transition text unchanged.
            const QString runway =
                leg.transition == QLatin1String("runway_trans") && leg.transRunwayNumber > 0
                    ? procedureRunway(leg.transRunwayNumber, leg.transRunwayDesignator)
                    : leg.transition;
            navdb::ProcedureLegWriter::Row row;
            row.airport = navdb::Text::orNull(leg.airportIcao);
            row.procName = navdb::Text::orNull(leg.procName);
            row.procType = navdb::Text::orNull(leg.procType);
            row.runway = navdb::Text::orNull(runway);
            row.seq = leg.seq;
            row.fixIdent = navdb::Text::orNull(leg.fixIdent);
            row.fixRegion = navdb::Text::orNull(leg.fixRegion);
            row.fixType1 = fixTypeName(leg.fixType);
            // The code as the text column stores a number.
            row.legType = QByteArray::number(leg.legType);
            row.altitude = double(leg.altitude1);
            // A NaN speed limit is stored as 0 by the rounding, while the altitude above is passed
            // on as it is.
            row.speedLimit = roundHalfAway(leg.speedLimit);
            legRows.write(row);
        }

        navdb::WaypointWriter waypointRows(connection);
        for (const WaypointRecord& w : std::as_const(waypoints))
            waypointRows.write({navdb::Text::orNull(w.ident), orZero(w.lat), orZero(w.lon),
                                QByteArray::number(w.type)});

        // VOR, ILS and NDB rows go into one table and differ by the type text.
        navdb::NavaidWriter navaidRows(connection);
        for (const VorRecord& v : std::as_const(vors))
            navaidRows.write({navdb::Text::orNull(v.ident), v.isIls ? "ILS" : "VOR", orZero(v.lat), orZero(v.lon),
                              v.frequency / 1000.0, orZero(double(v.range)), {}});
        for (const NdbRecord& n : std::as_const(ndbs))
            navaidRows.write({navdb::Text::orNull(n.ident), "NDB", orZero(n.lat), orZero(n.lon),
                              n.frequency / 1000.0, orZero(double(n.range)), {}});

        // Airway ends the walk did not see from their own side are placed by ident; of several
        // fixes sharing one, the nearest to the segment's known end.
        QMultiHash<QString, Position> positions;
        // Waypoints, VORs and NDBs go into one index, so an ident used by more than one kind is
        // settled by distance alone. The coordinates go in unconverted; a NaN turned into 0 here
        // would look like a real place.
        for (const WaypointRecord& w : std::as_const(waypoints))
            positions.insert(w.ident, {w.lat, w.lon});
        for (const VorRecord& v : std::as_const(vors))
            positions.insert(v.ident, {v.lat, v.lon});
        for (const NdbRecord& n : std::as_const(ndbs))
            positions.insert(n.ident, {n.lat, n.lon});

        navdb::AirwayWriter airwayRows(connection, navdb::AirwayWriter::Distance);
        for (const AirwayRecord& a : std::as_const(airways)) {
            const Position here{a.lat, a.lon};
            // The record's own position belongs to the fix that was asked. In a forward segment
            // from A to B that is A, and B is looked up near it; otherwise it is B, and A is
            // looked up.
            const Position from = a.forward ? here : lookupPosition(positions, a.fromIdent, a.lat, a.lon);
            const Position to = a.forward ? lookupPosition(positions, a.toIdent, a.lat, a.lon) : here;
            double distance = 0.0;
            QByteArray direction = "B";
            const Position origin{0.0, 0.0};
            // If either end is unplaced, the row is still written, with distance 0 and direction
            // "B".
            if (from != origin && to != origin) {
                // Angle times earth radius gives kilometres, and the division turns them into
                // nautical miles; one degree of arc comes out at about 60.
                distance = geo::centralAngle(from.first, from.second, to.first, to.second) * geo::EarthRadiusKm
                           / KmPerNm;
                // The direction column is text: a bearing of 89.6 is stored as "90".
                const double bearing = geo::bearingDeg(from.first, from.second, to.first, to.second);
                direction = QByteArray::number(roundHalfAway(bearing));
            }
            airwayRows.write({navdb::Text::orNull(a.name), a.routeType == 2 ? "HIGH" : "LOW",
                              navdb::Text::orNull(a.fromIdent), from.first, from.second,
                              navdb::Text::orNull(a.toIdent), to.first, to.second, {}, {}, distance, direction});
        }

        // Written in the same transaction as the data, so import_time changes only when the import
        // it describes is kept.
        navdb::MetaWriter metaRows(connection, navdb::OnConflict::Replace);
        metaRows.write("provider", "MSFS 2024 SimConnect");
        metaRows.write("import_time", platform::currentDateTime().toString(Qt::ISODate));
    }

    // After a failed exec() this call rolls back instead of committing, which brings back the
    // dropped tables with their rows.
    if (!connection.commit()) {
        logError(QStringLiteral("Database commit failed; the database is unchanged"));
        return false;
    }
    return true;
}
