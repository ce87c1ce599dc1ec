#include "navimport/msfs2024navimporter.h"

#include "navimport/msfs2024navimporter_p.h"
#include "navimport/bgldbvalues.h"
#include "navimport/navdbconnection.h"
#include "navimport/navdbschema.h"

#include <QDateTime>
#include <QMultiHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

// Replaces the navigation tables with what the import collected. Everything, from dropping the
// old tables to the meta rows, runs in one transaction: a database that cannot take the whole
// import keeps what it held.

using msfs2024::DegToRad;
using msfs2024::logError;
using msfs2024::MetresPerDegree;

namespace {

constexpr double FeetPerMetre = 3.28084;
constexpr float FeetPerMetreF = 3.28084f;
constexpr float DegToRadF = 0.017453292f;
constexpr double RadToDeg = 57.29577951308232;
constexpr double EarthRadiusKm = 6371.0;
constexpr double KmPerNm = 1.852;

double orZero(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

// Half away from zero (2.5 gives 3, -2.5 gives -3), as the stored integers are rounded.
qint64 roundHalfAway(double value)
{
    return std::isfinite(value) ? std::llround(value) : 0;
}

// A creating statement of another writer's shape, looked up by the object it creates, so that
// shapes the writers share stay one text.
QString statementFor(const QList<QString>& statements, const QString& object)
{
    const QString table = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (").arg(object);
    const QString index = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ").arg(object);
    for (const QString& statement : statements) {
        if (statement.startsWith(table) || statement.startsWith(index))
            return statement;
    }
    return QString();
}

QString baseStatement(const QString& object)
{
    return statementFor(navdb::baseSchemaStatements(), object);
}

QString bglStatement(const QString& table)
{
    return statementFor(bgldb::bglShapeStatements(), table);
}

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
    QString ident = QString::number(number);
    if (designator >= 1 && designator <= 3)
        ident += runwayDesignatorStr(designator);
    return ident;
}

// Runway of a procedure: the number folded into 1 .. 36, then any designator letter.
QString procedureRunway(int number, int designator)
{
    int folded = number % 36;
    if (folded == 0)
        folded = 36;
    return QStringLiteral("%1%2").arg(folded).arg(runwayDesignatorStr(designator));
}

QString ilsIdent(const QByteArray& raw)
{
    const int zero = int(raw.indexOf('\0'));
    return QString::fromUtf8(zero < 0 ? raw : raw.left(zero)).trimmed();
}

// One prepared insert of a group; logs the group's first refused row only.
class GroupInsert
{
public:
    GroupInsert(QSqlDatabase& db, const QString& sql)
        : m_query(db)
    {
        m_query.prepare(sql);
    }
    void row(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values[i]);
        if (!m_query.exec() && !m_logged) {
            m_logged = true;
            if (m_query.lastError().isValid())
                logError(QStringLiteral("Database insert failed"));
        }
    }

private:
    QSqlQuery m_query;
    bool m_logged = false;
};

using Position = QPair<double, double>;

Position lookupPosition(const QMultiHash<QString, Position>& index, const QString& ident,
                        double refLat, double refLon)
{
    const QList<Position> candidates = index.values(ident);
    if (candidates.isEmpty())
        return {0.0, 0.0};
    Position best = candidates.first();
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
    return {
        bglStatement(QStringLiteral("taxiway_nodes")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS taxiway_edges (airport_icao TEXT, "
                       "from_node_id INTEGER, to_node_id INTEGER, direction TEXT, "
                       "restriction TEXT, taxiway_name TEXT)"),
        bglStatement(QStringLiteral("parkings")),
        baseStatement(QStringLiteral("idx_twy_nodes_airport")),
        baseStatement(QStringLiteral("idx_twy_edges_airport")),
        baseStatement(QStringLiteral("idx_parkings_airport")),
    };
}

bool Msfs2024NavImporter::writeAllToDatabase(const QString& dbPath)
{
    NavDbConnection connection(QStringLiteral("msfs2024_import"), dbPath);
    if (!connection.open()) {
        logError(QStringLiteral("Cannot open database for writing"));
        return false;
    }
    QSqlDatabase& db = connection.database();
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
    if (!connection.begin()) {
        logError(QStringLiteral("Cannot open database for writing"));
        return false;
    }

    {
        for (const char* table : {"airports", "runways", "navaids", "waypoints", "airways",
                                  "procedures", "procedure_legs", "frequencies", "navdata_meta"})
            QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));

        QList<QString> creates;
        for (const char* table : {"airports", "runways", "navaids", "waypoints"})
            creates << baseStatement(QLatin1String(table));
        creates << bglStatement(QStringLiteral("airways"));
        creates << baseStatement(QStringLiteral("procedures"))
                << baseStatement(QStringLiteral("procedure_legs"));
        creates << QStringLiteral(
            "CREATE TABLE IF NOT EXISTS frequencies (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "airport_icao TEXT, type TEXT, frequency REAL DEFAULT 0, name TEXT)");
        creates << baseStatement(QStringLiteral("navdata_meta"));
        const QList<QString> taxi = taxiSchemaStatements();
        creates << taxi.mid(0, 3);
        for (const char* index : {"idx_airports_latlon", "idx_navaids_latlon",
                                  "idx_waypoints_latlon", "idx_waypoints_ident",
                                  "idx_runways_airport", "idx_proc_legs_lookup"})
            creates << baseStatement(QLatin1String(index));
        creates << taxi.mid(3);
        for (const QString& statement : std::as_const(creates)) {
            if (!QSqlQuery(db).exec(statement))
                logError(QStringLiteral("Database table creation failed"));
        }

        GroupInsert airportRows(db, QStringLiteral(
            "INSERT OR REPLACE INTO airports (icao, name, lat, lon, elevation, runway_count) "
            "VALUES (?, ?, ?, ?, ?, ?)"));
        for (const AirportRecord& a : std::as_const(airports))
            airportRows.row({a.icao, a.name, orZero(a.lat), orZero(a.lon),
                             roundHalfAway(orZero(a.altitude) * FeetPerMetre), a.runwayCount});

        GroupInsert runwayRows(db, QStringLiteral(
            "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface, "
            "ils_ident) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const RunwayRecord& r : std::as_const(runways)) {
            const float h = r.heading;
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
            const double half = std::isnan(r.length) ? 0.0 : double(r.length) * 0.5;
            const double dLat = cosH * half / MetresPerDegree;
            const double dLon = half * sinH / metresPerLonDegree;
            const QString surface = surfaceName(r.surface);
            const QVariant surfaceValue = surface.isNull() ? QVariant(QMetaType::fromType<QString>())
                                                           : QVariant(surface);
            if (r.primaryNumber > 0)
                runwayRows.row({r.airportIcao, runwayIdent(r.primaryNumber, r.primaryDesignator),
                                roundHalfAway(lengthFt), roundHalfAway(widthFt), h, lat - dLat,
                                lon - dLon, surfaceValue, ilsIdent(r.primaryIlsIcao)});
            if (r.secondaryNumber > 0)
                runwayRows.row({r.airportIcao,
                                runwayIdent(r.secondaryNumber, r.secondaryDesignator),
                                roundHalfAway(lengthFt), roundHalfAway(widthFt),
                                h > 180.0f ? h - 180.0f : h + 180.0f, lat + dLat, lon + dLon,
                                surfaceValue, ilsIdent(r.secondaryIlsIcao)});
        }

        GroupInsert frequencyRows(db, QStringLiteral(
            "INSERT INTO frequencies (airport_icao, type, frequency, name) VALUES (?, ?, ?, ?)"));
        for (const FrequencyRecord& f : std::as_const(frequencies))
            frequencyRows.row({f.airportIcao, frequencyKindName(f.type), f.frequency / 1000.0,
                               f.name});

        GroupInsert procedureRows(db, QStringLiteral(
            "INSERT INTO procedures (airport_icao, type, name, runway_ident) VALUES (?, ?, ?, ?)"));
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
            procedureRows.row({leg.airportIcao, leg.procType, leg.procName, runway});
        }
        for (const ProcedureRecord& p : std::as_const(procedures)) {
            if (p.type != QLatin1String("APPROACH"))
                continue;
            procedureRows.row({p.airportIcao, p.type, p.name,
                               p.runwayNumber < 1
                                   ? QVariant(QMetaType::fromType<QString>())
                                   : QVariant(procedureRunway(p.runwayNumber, p.runwayDesignator))});
        }

        GroupInsert legRows(db, QStringLiteral(
            "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, "
            "fix_region, fix_type1, leg_type, altitude, speed_limit) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const ProcedureLegRecord& leg : std::as_const(procedureLegs)) {
            const QString runway =
                leg.transition == QLatin1String("runway_trans") && leg.transRunwayNumber > 0
                    ? procedureRunway(leg.transRunwayNumber, leg.transRunwayDesignator)
                    : leg.transition;
            legRows.row({leg.airportIcao, leg.procName, leg.procType, runway, leg.seq,
                         leg.fixIdent, leg.fixRegion, fixTypeName(leg.fixType), leg.legType,
                         leg.altitude1, roundHalfAway(leg.speedLimit)});
        }

        GroupInsert waypointRows(db, QStringLiteral(
            "INSERT INTO waypoints (ident, lat, lon, type) VALUES (?, ?, ?, ?)"));
        for (const WaypointRecord& w : std::as_const(waypoints))
            waypointRows.row({w.ident, orZero(w.lat), orZero(w.lon), QString::number(w.type)});

        const QString navaidInsert = QStringLiteral(
            "INSERT INTO navaids (ident, type, lat, lon, freq, range_nm) VALUES (?, ?, ?, ?, ?, ?)");
        GroupInsert vorRows(db, navaidInsert);
        for (const VorRecord& v : std::as_const(vors))
            vorRows.row({v.ident, v.isIls ? QStringLiteral("ILS") : QStringLiteral("VOR"),
                         orZero(v.lat), orZero(v.lon), v.frequency / 1000.0,
                         orZero(double(v.range))});
        GroupInsert ndbRows(db, navaidInsert);
        for (const NdbRecord& n : std::as_const(ndbs))
            ndbRows.row({n.ident, QStringLiteral("NDB"), orZero(n.lat), orZero(n.lon),
                         n.frequency / 1000.0, orZero(double(n.range))});

        // Airway ends the walk did not see from their own side are placed by ident; of several
        // fixes sharing one, the nearest to the segment's known end.
        QMultiHash<QString, Position> positions;
        for (const WaypointRecord& w : std::as_const(waypoints))
            positions.insert(w.ident, {w.lat, w.lon});
        for (const VorRecord& v : std::as_const(vors))
            positions.insert(v.ident, {v.lat, v.lon});
        for (const NdbRecord& n : std::as_const(ndbs))
            positions.insert(n.ident, {n.lat, n.lon});

        GroupInsert airwayRows(db, QStringLiteral(
            "INSERT INTO airways (name, level, from_lat, from_lon, to_lat, to_lon, from_ident, "
            "to_ident, distance, direction) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const AirwayRecord& a : std::as_const(airways)) {
            const Position here{a.lat, a.lon};
            const Position from = a.forward ? here : lookupPosition(positions, a.fromIdent, a.lat, a.lon);
            const Position to = a.forward ? lookupPosition(positions, a.toIdent, a.lat, a.lon) : here;
            double distance = 0.0;
            QString direction = QStringLiteral("B");
            const Position origin{0.0, 0.0};
            if (from != origin && to != origin) {
                const double phi1 = from.first * DegToRad;
                const double phi2 = to.first * DegToRad;
                const double dPhi = phi2 - phi1;
                const double dLambda = (to.second - from.second) * DegToRad;
                const double h = std::sin(dPhi / 2) * std::sin(dPhi / 2)
                                 + std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2)
                                       * std::sin(dLambda / 2);
                distance = 2 * std::atan2(std::sqrt(h), std::sqrt(1 - h)) * EarthRadiusKm / KmPerNm;
                const double bearing = std::atan2(std::sin(dLambda) * std::cos(phi2),
                                                  std::cos(phi1) * std::sin(phi2)
                                                      - std::sin(phi1) * std::cos(phi2)
                                                            * std::cos(dLambda));
                direction = QString::number(
                    roundHalfAway(std::fmod(bearing * RadToDeg + 360.0, 360.0)));
            }
            airwayRows.row({a.name, a.routeType == 2 ? QStringLiteral("HIGH") : QStringLiteral("LOW"),
                            from.first, from.second, to.first, to.second, a.fromIdent, a.toIdent,
                            distance, direction});
        }

        GroupInsert metaRows(db, QStringLiteral(
            "INSERT OR REPLACE INTO navdata_meta (key, value) VALUES (?, ?)"));
        metaRows.row({QStringLiteral("provider"), QStringLiteral("MSFS 2024 SimConnect")});
        metaRows.row({QStringLiteral("import_time"),
                      QDateTime::currentDateTime().toString(Qt::ISODate)});
    }

    if (!connection.commit()) {
        logError(QStringLiteral("Database commit failed; the database is unchanged"));
        return false;
    }
    return true;
}
