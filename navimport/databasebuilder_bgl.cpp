// BGL records (MSFS 2020, Prepar3D, FSX scenery) into the navigation database.

#include "navimport/databasebuilder.h"

#include "navimport/bgldbvalues.h"
#include "navimport/bglreader.h"
#include "navimport/navdbconnection.h"

#include <QDebug>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Record texts are stored as they are; an empty text as '' so that a column is NULL only where
// a mapping has no text for a code.
QVariant text(const QString& value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QVariant nullableText(const QString& value)
{
    return value.isNull() ? QVariant() : QVariant(value);
}

// One prepared statement of the run, executed once per row with positional values.
class RowStatement
{
public:
    RowStatement(QSqlDatabase& db, const char* sql)
        : m_query(db)
    {
        m_query.prepare(QString::fromLatin1(sql));
    }

    // A refused row (a table an earlier writer created in another shape) is skipped.
    bool insert(std::initializer_list<QVariant> values)
    {
        int pos = 0;
        for (const QVariant& v : values)
            m_query.bindValue(pos++, v);
        return m_query.exec();
    }

private:
    QSqlQuery m_query;
};

// False when the file does not open as a SQLite database (SQLite opens any file lazily, so a
// file that is no database only shows when it is first read).
bool createBglTables(const QString& dbPath)
{
    NavDbConnection conn(QStringLiteral("bgl_schema"), dbPath);
    if (!conn.open())
        return false;
    QSqlQuery query(conn.database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")))
        return false;
    for (const QString& sql : bgldb::bglShapeStatements())
        query.exec(sql);
    return true;
}

// Airway ends that the in-memory resolution left at (0, 0) take the first row of that ident.
QString fillAirwayEnd(const char* end, const char* table)
{
    const QString e = QLatin1String(end);
    const QString t = QLatin1String(table);
    const QString first = QStringLiteral("(SELECT %1 FROM %2 WHERE %2.ident = airways.%3_ident ORDER BY %2.id LIMIT 1)");
    return QStringLiteral("UPDATE airways SET %1_lat = %2, %1_lon = %3 "
                          "WHERE (%1_lat IS NULL OR %1_lat = 0 OR %1_lon IS NULL OR %1_lon = 0) "
                          "AND %1_ident <> '' "
                          "AND EXISTS (SELECT 1 FROM %4 WHERE %4.ident = airways.%1_ident AND %4.lat <> 0)")
        .arg(e, first.arg(QStringLiteral("lat"), t, e), first.arg(QStringLiteral("lon"), t, e), t);
}

} // namespace

bool DatabaseBuilder::importBglRecords(const QString& dbPath, const BglReader& reader, const QString& stage)
{
    if (!createBglTables(dbPath)) {
        qWarning() << "importBglRecords: cannot open db for schema";
        return false;
    }

    NavDbConnection conn(QStringLiteral("bgl_import"), dbPath);
    if (!conn.open()) {
        qWarning() << "importBglRecords: cannot open db";
        return false;
    }
    if (!conn.begin())
        return false;
    QSqlDatabase& db = conn.database();

    {
        QSqlQuery clear(db);
        for (const QString& table : bgldb::bglTables())
            clear.exec(QStringLiteral("DELETE FROM %1").arg(table));
    }

    // One record per ident: the one with most runways, the first among equals.
    QMap<QString, int> chosen;
    for (int i = 0; i < reader.airports.size(); ++i) {
        const BglAirport& a = reader.airports.at(i);
        const auto it = chosen.find(a.ident);
        if (it == chosen.end())
            chosen.insert(a.ident, i);
        else if (a.runways.size() > reader.airports.at(it.value()).runways.size())
            it.value() = i;
    }
    emit importProgress(stage, 50, 100);

    {
        RowStatement airports(db, "INSERT OR REPLACE INTO airports (icao, name, lat, lon, elevation, has_tower, "
                                  "runway_count) VALUES (?, ?, ?, ?, ?, ?, ?)");
        RowStatement runways(db, "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, "
                                 "surface) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        RowStatement navaids(db, "INSERT INTO navaids (ident, type, lat, lon, freq, range_nm, airport_icao) "
                                 "VALUES (?, 'ILS', ?, ?, ?, ?, ?)");
        RowStatement frequencies(db, "INSERT INTO frequencies (airport_icao, type, frequency, name) "
                                     "VALUES (?, ?, ?, ?)");
        RowStatement parkings(db, "INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) "
                                  "VALUES (?, ?, ?, ?, ?, ?)");
        RowStatement nodes(db, "INSERT OR REPLACE INTO taxiway_nodes (airport_icao, node_id, lat, lon, node_type) "
                               "VALUES (?, ?, ?, ?, ?)");
        RowStatement edges(db, "INSERT INTO taxiway_edges (airport_icao, from_node_id, to_node_id, direction, "
                               "restriction, taxiway_name) VALUES (?, ?, ?, 'twoway', ?, ?)");

        QSet<QString> runwayKeys;
        const int airportTotal = int(chosen.size());
        int written = 0;
        for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
            const BglAirport& a = reader.airports.at(it.value());
            const QVariant icao = text(a.ident);
            airports.insert({icao, text(a.name), a.lat, a.lon, a.elevationFt, a.hasTower ? 1 : 0,
                             int(a.runways.size())});

            for (const BglRunway& r : a.runways) {
                const QString key = a.ident + QLatin1Char('|') + r.primaryIdent;
                if (runwayKeys.contains(key))
                    continue;
                runwayKeys.insert(key);
                const QVariant surface = nullableText(bgldb::runwaySurfaceText(r.surface));
                double reciprocal = r.heading + 180.0;
                if (reciprocal >= 360.0)
                    reciprocal -= 360.0;
                runways.insert({icao, text(r.primaryIdent), r.lengthFt, r.widthFt, r.heading, r.primaryLat,
                                r.primaryLon, surface});
                runways.insert({icao, text(r.secondaryIdent), r.lengthFt, r.widthFt, reciprocal, r.secondaryLat,
                                r.secondaryLon, surface});
                if (r.ils.valid && r.ils.frequency > 0.0)
                    navaids.insert({text(r.ils.ident), r.ils.lat, r.ils.lon, r.ils.frequency, r.ils.range, icao});
            }
            for (const BglComFreq& f : a.comFrequencies)
                frequencies.insert({icao, nullableText(bgldb::comTypeText(f.type)), f.frequency, text(f.name)});
            for (const BglParking& p : a.parkings)
                parkings.insert({icao, text(p.name), bgldb::parkingTypeText(p.type), p.lat, p.lon, p.heading});
            for (const BglTaxiPoint& t : a.taxiPoints)
                nodes.insert({icao, t.index, t.lat, t.lon, t.type});
            for (const BglTaxiPath& path : a.taxiPaths) {
                if (bgldb::skipTaxiPath(path.type))
                    continue;
                const QVariant name = path.nameIndex >= 0 && path.nameIndex < a.taxiNames.size()
                    ? text(a.taxiNames.at(path.nameIndex).name)
                    : QVariant();
                edges.insert({icao, path.startIndex, path.endIndex,
                              nullableText(bgldb::taxiPathRestriction(path.type)), name});
            }

            ++written;
            if (written % 2000 == 0)
                emit importProgress(stage, 50 + (4 * written) / airportTotal, 100);
        }
    }

    QSqlQuery(db).exec(QStringLiteral(
        "UPDATE airports SET runway_count = (SELECT COUNT(*) FROM runways WHERE runways.airport_icao = airports.icao)"));

    {
        RowStatement navaids(db, "INSERT INTO navaids (ident, type, lat, lon, freq, range_nm) VALUES (?, ?, ?, ?, ?, ?)");
        const QVariant vor = QStringLiteral("VOR");
        const QVariant ndb = QStringLiteral("NDB");
        const QVariant ils = QStringLiteral("ILS");
        for (const BglVor& v : reader.vors)
            navaids.insert({text(v.ident), vor, v.lat, v.lon, v.frequency, v.range});
        for (const BglNdb& n : reader.ndbs)
            navaids.insert({text(n.ident), ndb, n.lat, n.lon, n.frequency, n.range});
        for (const BglIls& i : reader.ilsRecords) {
            if (i.valid && i.frequency > 0.0)
                navaids.insert({text(i.ident), ils, i.lat, i.lon, i.frequency, i.range});
        }
    }

    {
        RowStatement waypoints(db, "INSERT INTO waypoints (ident, lat, lon, type) VALUES (?, ?, ?, 'WPT')");
        const int total = int(reader.waypoints.size());
        int written = 0;
        for (const BglWaypoint& w : reader.waypoints) {
            waypoints.insert({text(w.ident), w.lat, w.lon});
            ++written;
            if (written % 50000 == 0)
                emit importProgress(stage, 65 + (7 * written) / total, 100);
        }
    }

    {
        RowStatement airspaces(db, "INSERT INTO airspaces (name, type, bottom_alt, top_alt, boundary) "
                                   "VALUES (?, ?, ?, ?, ?)");
        for (const BglBoundary& b : reader.boundaries) {
            if (b.rings.isEmpty())
                continue;
            const QVariant type = bgldb::boundaryTypeText(b.type);
            const QVariant bottom = bgldb::truncatedFeet(b.bottomAltFt);
            const QVariant top = bgldb::truncatedFeet(b.topAltFt);
            for (const QList<QPointF>& ring : b.rings)
                airspaces.insert({type, type, bottom, top, bgldb::ringText(ring)});
        }
    }

    {
        const bgldb::WaypointPositions positions(reader.waypoints);
        RowStatement airways(db, "INSERT INTO airways (name, level, from_lat, from_lon, to_lat, to_lon, from_ident, "
                                 "to_ident, direction) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'B')");
        for (const BglAirwaySegment& s : reader.airwaySegments) {
            const QVariant name = text(s.routeName);
            const QVariant level = bgldb::routeLevelText(s.routeType);
            const QVariant self = text(s.waypointIdent);
            if (!s.nextIdent.isEmpty()) {
                const QPointF to = positions.resolve(s.nextIdent, s.lat, s.lon);
                airways.insert({name, level, s.lat, s.lon, to.x(), to.y(), self, s.nextIdent});
            }
            if (!s.prevIdent.isEmpty()) {
                const QPointF from = positions.resolve(s.prevIdent, s.lat, s.lon);
                airways.insert({name, level, from.x(), from.y(), s.lat, s.lon, s.prevIdent, self});
            }
        }
    }

    {
        RowStatement procedures(db, "INSERT INTO procedures (airport_icao, type, runway_ident, name) "
                                    "VALUES (?, ?, ?, ?)");
        for (const bgldb::ProcedureRow& p : bgldb::procedureRows(reader.procedures, reader.procedureLegs))
            procedures.insert({p.airportIdent, p.type, p.runwayIdent, p.name});

        RowStatement legs(db, "INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, transition, "
                              "seq, fix_ident, fix_region, fix_type, leg_type, course, dist_or_time, altitude1, "
                              "altitude2, speed_limit, alt_descriptor, turn_direction, flyover) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const BglProcedureLeg& l : reader.procedureLegs) {
            legs.insert({text(l.airportIdent), text(l.procedureName), text(l.procedureType), text(l.runway),
                         text(l.transition), l.seq, text(l.fixIdent), text(l.fixRegion), l.fixType, l.legType,
                         double(l.course), double(l.distanceOrTime), double(l.altitude1), double(l.altitude2),
                         double(l.speedLimit), l.altitudeDescriptor, l.turnDirection, l.flyover ? 1 : 0});
        }
    }
    emit importProgress(stage, 90, 100);

    {
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_wp_ident ON waypoints(ident)"));
        query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nav_ident ON navaids(ident)"));
        const QString updates[] = {fillAirwayEnd("to", "waypoints"), fillAirwayEnd("from", "waypoints"),
                                   fillAirwayEnd("to", "navaids"), fillAirwayEnd("from", "navaids")};
        int progress = 92;
        for (const QString& sql : updates) {
            query.exec(sql);
            emit importProgress(stage, progress, 100);
            progress += 2;
        }
    }

    return conn.commit();
}
