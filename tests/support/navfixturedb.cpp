#include "support/navfixturedb.h"

#include <QAtomicInt>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
QAtomicInt fixtureCounter(0);
}

QStringList NavFixtureDb::baseSchemaStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS airports (icao TEXT PRIMARY KEY, name TEXT, lat REAL, lon REAL, "
                       "elevation INTEGER, city TEXT, country TEXT, has_tower INTEGER DEFAULT 0, "
                       "runway_count INTEGER DEFAULT 0, longest_runway TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS runways (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, "
                       "ident TEXT, length INTEGER, width INTEGER, heading REAL, lat REAL, lon REAL, surface TEXT, "
                       "ils_freq REAL DEFAULT 0, ils_ident TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS navaids (id INTEGER PRIMARY KEY AUTOINCREMENT, ident TEXT, "
                       "type TEXT, lat REAL, lon REAL, freq REAL, range_nm REAL DEFAULT 0, airport_icao TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS waypoints (id INTEGER PRIMARY KEY AUTOINCREMENT, ident TEXT, "
                       "lat REAL, lon REAL, type TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS airways (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
                       "level TEXT, from_waypoint_id INTEGER, to_waypoint_id INTEGER, from_lat REAL DEFAULT 0, "
                       "from_lon REAL DEFAULT 0, to_lat REAL DEFAULT 0, to_lon REAL DEFAULT 0, "
                       "from_ident TEXT DEFAULT '', to_ident TEXT DEFAULT '', distance REAL DEFAULT 0, "
                       "direction TEXT DEFAULT 'B')"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS procedures (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "airport_icao TEXT, type TEXT, runway_ident TEXT, name TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS procedure_legs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "airport_icao TEXT, proc_name TEXT, proc_type TEXT, runway TEXT, seq INTEGER, "
                       "fix_ident TEXT, fix_region TEXT, fix_type1 TEXT, fix_type2 TEXT, fix_type3 TEXT, "
                       "leg_type TEXT, lat REAL, lon REAL, altitude REAL, speed_limit INTEGER)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_airports_latlon ON airports(lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_navaids_latlon ON navaids(lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_waypoints_latlon ON waypoints(lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_waypoints_ident ON waypoints(ident)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_waypoints_ident_latlon ON waypoints(ident, lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_navaids_ident_type_latlon ON navaids(ident, type, lat, lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_airways_name_from ON airways(name, from_ident, to_ident, "
                       "from_lat, from_lon)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_runways_airport ON runways(airport_icao)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS taxiway_nodes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "airport_icao TEXT NOT NULL, node_id INTEGER NOT NULL, lat REAL NOT NULL, lon REAL NOT NULL, "
                       "node_type TEXT, node_name TEXT, UNIQUE(airport_icao, node_id))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS taxiway_edges (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "airport_icao TEXT NOT NULL, from_node_id INTEGER NOT NULL, to_node_id INTEGER NOT NULL, "
                       "direction TEXT, restriction TEXT, taxiway_name TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS taxiways (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, "
                       "name TEXT, width REAL DEFAULT 0, path TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS parkings (id INTEGER PRIMARY KEY AUTOINCREMENT, airport_icao TEXT, "
                       "name TEXT, type TEXT DEFAULT 'GATE', lat REAL, lon REAL, heading REAL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS towers (airport_icao TEXT PRIMARY KEY, lat REAL, lon REAL, "
                       "frequency REAL DEFAULT 0, name TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS frequencies (airport_icao TEXT, type TEXT, "
                       "frequency REAL DEFAULT 0, name TEXT, PRIMARY KEY (airport_icao, type))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS airspaces (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
                       "type TEXT, bottom_alt INTEGER DEFAULT 0, top_alt INTEGER DEFAULT 0, boundary TEXT)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_twy_nodes_airport ON taxiway_nodes(airport_icao)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_twy_edges_airport ON taxiway_edges(airport_icao)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_parkings_airport ON parkings(airport_icao)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_proc_legs_lookup ON procedure_legs(airport_icao, proc_name, "
                       "proc_type, runway)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS navdata_meta (key TEXT PRIMARY KEY, value TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS aptmeta (icao TEXT PRIMARY KEY, region TEXT, lat REAL, lon REAL, "
                       "elevation INTEGER, type TEXT, longest_rwy INTEGER DEFAULT 0, trans_alt INTEGER DEFAULT 0, "
                       "trans_level TEXT)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_aptmeta_latlon ON aptmeta(lat, lon)"),
    };
}

QString NavFixtureDb::create(const QString& path, const QStringList& rows)
{
    return createBaseSchema(path) && exec(path, rows) ? path : QString();
}

bool NavFixtureDb::createBaseSchema(const QString& path)
{
    return exec(path, baseSchemaStatements());
}

bool NavFixtureDb::createLegacyLegTable(const QString& path)
{
    return exec(path, {QStringLiteral(
                          "CREATE TABLE IF NOT EXISTS procedure_legs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "airport_icao TEXT, proc_name TEXT, proc_type TEXT, runway TEXT, transition TEXT, "
                          "seq INTEGER, fix_ident TEXT, fix_region TEXT, fix_type INTEGER, leg_type INTEGER, "
                          "course REAL, dist_or_time REAL, altitude1 REAL, altitude2 REAL, speed_limit REAL, "
                          "alt_descriptor INTEGER, turn_direction INTEGER, flyover INTEGER, lat REAL DEFAULT 0, "
                          "lon REAL DEFAULT 0)")});
}

bool NavFixtureDb::exec(const QString& path, const QStringList& statements)
{
    const QString name = QStringLiteral("navfixture_%1").arg(fixtureCounter.fetchAndAddOrdered(1));
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            qWarning() << "fixture database does not open:" << path;
            ok = false;
        } else {
            db.transaction();
            QSqlQuery q(db);
            for (const QString& sql : statements) {
                if (!q.exec(sql)) {
                    qWarning() << "fixture statement failed:" << sql << q.lastError().text();
                    ok = false;
                    break;
                }
            }
            q.finish();
            if (ok)
                db.commit();
            else
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
