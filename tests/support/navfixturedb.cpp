/*
 * Writes SQLite files by running lists of SQL statements. Every public helper that touches a file
 * goes through exec(), which opens a connection of its own, runs the list as one transaction and
 * closes the file again, so no connection stays open between calls.
 */
#include "support/navfixturedb.h"

#include "navimport/navdbschema.h"

#include <QAtomicInt>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
QAtomicInt fixtureCounter(0);
}

// The importers' own statements, so a fixture always has the shape a built database has.
QStringList NavFixtureDb::baseSchemaStatements()
{
    return navdb::baseSchemaStatements();
}

QString NavFixtureDb::create(const QString& path, const QStringList& rows)
{
    // Schema and rows are two transactions: when a row fails, the result is empty but the file
    // with its tables remains.
    return createBaseSchema(path) && exec(path, rows) ? path : QString();
}

bool NavFixtureDb::createBaseSchema(const QString& path)
{
    return exec(path, baseSchemaStatements());
}

bool NavFixtureDb::createLegacyLegTable(const QString& path)
{
    // An existing procedure_legs table is left as it is and the call still succeeds, so the older
    // shape only comes about where there is no such table yet.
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
    // Connection names are global to the program; the atomic counter keeps them distinct even when
    // several threads build fixtures.
    const QString name = QStringLiteral("navfixture_%1").arg(fixtureCounter.fetchAndAddOrdered(1));
    bool ok = true;
    {
        // The database handle and the query live in this inner block because removeDatabase()
        // below needs both gone; otherwise Qt warns that the connection is still in use.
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
            // Ends the query's hold on the database before the transaction is closed.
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

QStringList NavFixtureDb::airwayA1Rows()
{
    // The first leg ends at the ident and position where the second begins, so the two rows join
    // at BBB.
    return {"INSERT INTO airways (name, from_ident, from_lat, from_lon, to_ident, to_lat, to_lon) "
            "VALUES ('A1', 'AAA', 31.5, 121.0, 'BBB', 34, 119)",
            "INSERT INTO airways (name, from_ident, from_lat, from_lon, to_ident, to_lat, to_lon) "
            "VALUES ('A1', 'BBB', 34, 119, 'CCC', 37, 118)"};
}
