/*
 * Writes flight-record files over short-lived SQLite connections and supplies the rows to put in
 * them. Seeding runs the recorder's schema statements, then inserts rows and sessions in one
 * transaction; crafting runs only the caller's statements. Row values are computed from the
 * timestamp, so a test can work out what it should read back.
 */
#include "support/flightrecordseed.h"

#include "recording/flightrecordersql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool writeRows(QSqlDatabase& db, const QList<FlightRecordEntry>& rows)
{
    QSqlQuery insert(db);
    if (!insert.prepare(QLatin1String(FlightRecorderSql::InsertRecord)))
        return false;
    for (const FlightRecordEntry& e : rows) {
        // The order here must match the placeholders of InsertRecord, since values are bound by
        // position.
        const QVariantList values{e.timestamp, e.agentId, e.callsign, e.lat, e.lon, e.alt, e.heading,
                                  e.groundSpeed, e.verticalSpeed, e.pitch, e.roll, int(e.onGround),
                                  int(e.paused), e.fuelTotalKg, e.locDeviation, e.gsDeviation, e.failures};
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values[i]);
        if (!insert.exec())
            return false;
    }
    return true;
}

bool writeSessions(QSqlDatabase& db, const QList<RecordingSession>& sessions)
{
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral(
            "INSERT INTO recording_sessions (start_time, end_time, record_count) VALUES (?, ?, ?)")))
        return false;
    for (const RecordingSession& s : sessions) {
        insert.bindValue(0, s.startTime);
        insert.bindValue(1, s.endTime);
        insert.bindValue(2, s.recordCount);
        if (!insert.exec())
            return false;
    }
    return true;
}

} // namespace

bool seedFlightRecords(const QString& path, const QList<FlightRecordEntry>& rows,
                       const QList<RecordingSession>& sessions)
{
    const QString name = QStringLiteral("flightrecordseed");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            ok = db.transaction();
            QSqlQuery schema(db);
            for (const char* statement : FlightRecorderSql::Schema)
                ok = ok && schema.exec(QLatin1String(statement));
            // The chain stops at the first failure, so the commit is reached only when every
            // earlier step succeeded.
            ok = ok && writeRows(db, rows) && writeSessions(db, sessions) && db.commit();
            db.close();
        }
    }
    // The inner scope has already destroyed the handle and its queries; Qt warns that a connection
    // is still in use if it is removed before that.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool craftFlightRecordFile(const QString& path, const QStringList& statements)
{
    const QString name = QStringLiteral("flightrecordcraft");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            ok = true;
            QSqlQuery query(db);
            // No transaction is opened here, so statements that ran before a failed one can stay
            // in the file.
            for (const QString& statement : statements)
                ok = ok && query.exec(statement);
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QStringList flightRecordSchema()
{
    QStringList statements;
    for (const char* statement : FlightRecorderSql::Schema)
        statements << QLatin1String(statement);
    return statements;
}

// Whole seconds drive the values, so timestamps within one second differ in nothing else. At 3725
// s, latitude is 30.03725, altitude 4725, heading 3725 % 360 = 125 and ground speed 100 + 25 =
// 125.
FlightRecordEntry seededRow(qint64 timestamp)
{
    // Seconds into the seeded day give each row its own values.
    const double s = double((timestamp / 1000) % 86400);
    FlightRecordEntry e;
    e.timestamp = timestamp;
    e.agentId = QStringLiteral("self");
    e.callsign = QStringLiteral("CCA1234");
    e.lat = 30.0 + s / 100000.0;
    e.lon = 120.0 + s / 200000.0;
    e.alt = 1000.0 + s;
    e.heading = double(int(s) % 360);
    e.groundSpeed = 100.0 + double(int(s) % 50);
    e.verticalSpeed = 500.0;
    e.pitch = 2.5;
    e.roll = -3.0;
    e.onGround = false;
    e.fuelTotalKg = 5000;
    e.locDeviation = 0.25;
    e.gsDeviation = -0.5;
    return e;
}

// The step must be positive, or the loop would not advance. The end is included only when a step
// lands on it: 0 to 2500 by 1000 gives 0, 1000 and 2000.
QList<FlightRecordEntry> seededRun(qint64 start, qint64 end, qint64 stepMs)
{
    QList<FlightRecordEntry> rows;
    for (qint64 t = start; t <= end; t += stepMs)
        rows << seededRow(t);
    return rows;
}

// The result depends on the machine's time zone, and so do the values seededRow derives from it.
qint64 seededTime(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 3, 1), QTime(hour, minute, second)).toMSecsSinceEpoch();
}
