// BGL records (MSFS 2020, Prepar3D, FSX scenery) into the navigation database.

#include "navimport/databasebuilder.h"

#include "navimport/bgldbvalues.h"
#include "navimport/bglreader.h"
#include "navimport/navdbconnection.h"
#include "navimport/navdbschema.h"
#include "navimport/navtablewriters.h"

#include <QDebug>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

namespace {

// Airway ends that the in-memory resolution left at (0, 0) take the first row of that ident.
QString fillAirwayEnd(const char* end, const char* table)
{
    const QString e = QLatin1String(end);
    const QString t = QLatin1String(table);
    // For end "to" and table "waypoints" this selects from waypoints where waypoints.ident =
    // airways.to_ident and takes the row with the lowest id. Latitude and longitude use the same
    // ordering, so both come from the same row.
    const QString first = QStringLiteral("(SELECT %1 FROM %2 WHERE %2.ident = airways.%3_ident ORDER BY %2.id LIMIT 1)");
    // An end counts as unplaced when either coordinate is NULL or 0, and then both are replaced.
    // Without the EXISTS test, an ident the table does not hold would get NULL coordinates,
    // because the inner SELECT would find no row.
    return QStringLiteral("UPDATE airways SET %1_lat = %2, %1_lon = %3 "
                          "WHERE (%1_lat IS NULL OR %1_lat = 0 OR %1_lon IS NULL OR %1_lon = 0) "
                          "AND %1_ident <> '' "
                          "AND EXISTS (SELECT 1 FROM %4 WHERE %4.ident = airways.%1_ident AND %4.lat <> 0)")
        .arg(e, first.arg(QStringLiteral("lat"), t, e), first.arg(QStringLiteral("lon"), t, e), t);
}

} // namespace

bool DatabaseBuilder::importBglRecords(const QString& dbPath, const BglReader& reader, const QString& stage)
{
    // SQLite opens any file lazily: a file that is no database only shows when it is first read.
    NavDbConnection conn(QStringLiteral("bgl_import"), dbPath);
    // The query is a temporary that ends with this condition, so its read is finished before begin
    // starts the transaction.
    if (!conn.open() || !QSqlQuery(conn.database()).exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
        qWarning() << "importBglRecords: cannot open db for schema";
        return false;
    }
    if (!conn.begin())
        return false;
    // Must come before the deletes, which expect the tables to exist.
    conn.createMissing(navdb::bglShapeStatements());

    // The deletes belong to the same transaction as the inserts, so if the import fails later the
    // previous rows come back.
    for (const QString& table : bgldb::bglTables())
        conn.exec(QStringLiteral("DELETE FROM %1").arg(table));

    // One record per ident: the one with most runways, the first among equals.
    QMap<QString, int> chosen;
    // The map holds indexes into reader.airports, not copies. For records of one ident with 2, 3
    // and 3 runways, index 0 is replaced by 1, and the third stays out because the comparison is
    // strict. The map is sorted, so airports are later written in ident order.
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
        // The writers are made once, ahead of the loop, and reused for all airports, since the
        // rows of one airport go to several tables in turn.
        navdb::AirportWriter airports(conn);
        navdb::RunwayWriter runways(conn);
        navdb::NavaidWriter navaids(conn);
        navdb::FrequencyWriter frequencies(conn);
        navdb::ParkingWriter parkings(conn);
        navdb::TaxiNodeWriter nodes(conn);
        navdb::TaxiEdgeWriter edges(conn);

        // Keys have the form ident|primary runway, such as "EDDF|07L". A repeated key skips the
        // whole record: both runway ends and its ILS.
        QSet<QString> runwayKeys;
        const int airportTotal = int(chosen.size());
        int written = 0;
        for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
            const BglAirport& a = reader.airports.at(it.value());
            const QByteArray icao = a.ident.toUtf8();
            // The runway count given here is the number of records; the UPDATE after this block
            // replaces it with the number of stored runway rows.
            airports.write({icao, a.name, a.lat, a.lon, a.elevationFt, a.hasTower, int(a.runways.size())});

            for (const BglRunway& r : a.runways) {
                const QString key = a.ident + QLatin1Char('|') + r.primaryIdent;
                if (runwayKeys.contains(key))
                    continue;
                runwayKeys.insert(key);
                const navdb::Text surface = navdb::Text::orNull(bgldb::runwaySurfaceText(r.surface));
                // Heading of the opposite end, kept below 360: 70 gives 250, 250 gives 430 and so
                // 70, and 180 gives 360 and so 0.
                double reciprocal = r.heading + 180.0;
                if (reciprocal >= 360.0)
                    reciprocal -= 360.0;
                // One record becomes two rows, one per end, which share length, width and surface
                // but have their own ident, heading and position.
                runways.write({icao, r.primaryIdent, r.lengthFt, r.widthFt, r.heading, r.primaryLat, r.primaryLon,
                               surface, {}});
                runways.write({icao, r.secondaryIdent, r.lengthFt, r.widthFt, reciprocal, r.secondaryLat,
                               r.secondaryLon, surface, {}});
                // An ILS found on a runway is stored with the airport's ident; those from the
                // reader's separate ILS list below are stored without one.
                if (r.ils.valid && r.ils.frequency > 0.0)
                    navaids.write({r.ils.ident, "ILS", r.ils.lat, r.ils.lon, r.ils.frequency, r.ils.range, icao});
            }
            for (const BglComFreq& f : a.comFrequencies)
                frequencies.write({icao, navdb::Text::orNull(bgldb::comTypeText(f.type)), f.frequency, f.name});
            for (const BglParking& p : a.parkings)
                parkings.write({icao, p.name, bgldb::parkingTypeText(p.type), p.lat, p.lon, p.heading});
            for (const BglTaxiPoint& t : a.taxiPoints) {
                navdb::TaxiNodeWriter::Row node;
                node.airport = icao;
                // Point indexes are stored as read, and so are the two end indexes of the edges
                // below; nothing is renumbered.
                node.nodeId = t.index;
                node.lat = t.lat;
                node.lon = t.lon;
                node.usageCode = t.type;
                nodes.write(node);
            }
            for (const BglTaxiPath& path : a.taxiPaths) {
                if (bgldb::skipTaxiPath(path.type))
                    continue;
                // An index that is negative or past the end of the name list means no name; the
                // test also keeps at() within its range.
                const navdb::Text name = path.nameIndex >= 0 && path.nameIndex < a.taxiNames.size()
                    ? navdb::Text(a.taxiNames.at(path.nameIndex).name)
                    : navdb::Text();
                edges.write({icao, path.startIndex, path.endIndex, "twoway",
                             navdb::Text::orNull(bgldb::taxiPathRestriction(path.type)), name});
            }

            ++written;
            // Moves from 50 towards 54: with 8000 airports, the 2000th reports 50 + 8000 / 8000 =
            // 51. The total cannot be 0 inside the loop.
            if (written % 2000 == 0)
                emit importProgress(stage, 50 + (4 * written) / airportTotal, 100);
        }
    }

    // Runs after all runway rows are in, because it counts them. Each record gives up to two rows,
    // so an airport written with 2 can end up with 4.
    conn.exec(QStringLiteral(
        "UPDATE airports SET runway_count = (SELECT COUNT(*) FROM runways WHERE runways.airport_icao = airports.icao)"));

    {
        navdb::NavaidWriter navaids(conn);
        for (const BglVor& v : reader.vors)
            navaids.write({v.ident, "VOR", v.lat, v.lon, v.frequency, v.range, {}});
        for (const BglNdb& n : reader.ndbs)
            navaids.write({n.ident, "NDB", n.lat, n.lon, n.frequency, n.range, {}});
        for (const BglIls& i : reader.ilsRecords) {
            // The same filter as for runway ILS: the record must be valid and have a frequency
            // above 0.
            if (i.valid && i.frequency > 0.0)
                navaids.write({i.ident, "ILS", i.lat, i.lon, i.frequency, i.range, {}});
        }
    }

    {
        navdb::WaypointWriter waypoints(conn);
        const int total = int(reader.waypoints.size());
        int written = 0;
        for (const BglWaypoint& w : reader.waypoints) {
            waypoints.write({w.ident, w.lat, w.lon, "WPT"});
            ++written;
            // Integer arithmetic again: after 50000 of 100000 waypoints it reports 65 + 350000 /
            // 100000 = 68.
            if (written % 50000 == 0)
                emit importProgress(stage, 65 + (7 * written) / total, 100);
        }
    }

    {
        navdb::AirspaceWriter airspaces(conn);
        for (const BglBoundary& b : reader.boundaries) {
            if (b.rings.isEmpty())
                continue;
            const QByteArray type = bgldb::boundaryTypeText(b.type).toUtf8();
            const qint64 bottom = bgldb::truncatedFeet(b.bottomAltFt);
            const qint64 top = bgldb::truncatedFeet(b.topAltFt);
            // A boundary with several rings becomes several airspace rows with equal type and
            // altitudes. The type text fills the first two fields.
            for (const QList<QPointF>& ring : b.rings)
                airspaces.write({type, type, bottom, top, bgldb::ringText(ring)});
        }
    }

    {
        // Built once over all waypoints before the loop. Idents are not unique worldwide, so
        // resolve also receives the position of the segment's own waypoint. In the point it
        // returns, x is the latitude and y the longitude.
        const bgldb::WaypointPositions positions(reader.waypoints);
        navdb::AirwayWriter airways(conn, navdb::AirwayWriter::Segment);
        for (const BglAirwaySegment& s : reader.airwaySegments) {
            const QByteArray name = s.routeName.toUtf8();
            const QByteArray level = bgldb::routeLevelText(s.routeType).toUtf8();
            const QByteArray self = s.waypointIdent.toUtf8();
            // A record describes one waypoint and its neighbours, so it gives up to two rows. On a
            // route A-B-C, the record of B writes B to C and A to B; the record of A may offer A
            // to B again, and the table's key decides whether both stay.
            if (!s.nextIdent.isEmpty()) {
                const QPointF to = positions.resolve(s.nextIdent, s.lat, s.lon);
                airways.write({name, level, self, s.lat, s.lon, s.nextIdent, to.x(), to.y(), {}, {}, 0.0, "B"});
            }
            if (!s.prevIdent.isEmpty()) {
                const QPointF from = positions.resolve(s.prevIdent, s.lat, s.lon);
                airways.write({name, level, s.prevIdent, from.x(), from.y(), self, s.lat, s.lon, {}, {}, 0.0, "B"});
            }
        }
    }

    {
        navdb::ProcedureWriter procedures(conn);
        for (const bgldb::ProcedureRow& p : bgldb::procedureRows(reader.procedures, reader.procedureLegs))
            procedures.write({navdb::Text::orNull(p.airportIdent), navdb::Text::orNull(p.type),
                              navdb::Text::orNull(p.runwayIdent), navdb::Text::orNull(p.name)});

        // The tables here are created by bglShapeStatements, hence the Bgl shape; the CIFP import
        // recreates the legs table and writes the Base shape.
        navdb::ProcedureLegWriter legs(conn, navdb::ProcedureLegWriter::Shape::Bgl);
        for (const BglProcedureLeg& l : reader.procedureLegs)
            legs.write(bgldb::legRow(l));
    }
    emit importProgress(stage, 90, 100);

    {
        // Created after the bulk inserts, so they need not be maintained row by row, and before
        // the updates, which look up an ident for each unplaced airway end and would otherwise
        // scan the whole table.
        conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_wp_ident ON waypoints(ident)"));
        conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_nav_ident ON navaids(ident)"));
        // Waypoints go first, so navaids fill only the ends that no waypoint could place. The four
        // updates report 92, 94, 96 and 98.
        const QString updates[] = {fillAirwayEnd("to", "waypoints"), fillAirwayEnd("from", "waypoints"),
                                   fillAirwayEnd("to", "navaids"), fillAirwayEnd("from", "navaids")};
        int progress = 92;
        for (const QString& sql : updates) {
            conn.exec(sql);
            emit importProgress(stage, progress, 100);
            progress += 2;
        }
    }

    // Results of single statements and rows were not checked above; a failure recorded on the
    // connection surfaces here as false.
    return conn.commit();
}
