/*
 * Keeps instructions as rows of an SQLite table and reads them back with optional filters. Call
 * init first: it replaces the current connection and creates the table, and the other methods
 * build their queries on that shared handle. Without an open database their statements fail to
 * prepare, which they report through their return values. Times written by logInstruction and
 * acknowledge come from the platform clock, in the same unit that cleanup and query compare
 * against.
 */
#include "instructor/atcinstructionlog.h"

#include "platform/clock.h"

#include <QDebug>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

const QString AtcInstructionLog::ConnectionName = QStringLiteral("atc_log");
const QString AtcInstructionLog::DefaultFileName = QStringLiteral("tolmar_atc_log.db");

namespace {

// The column order is part of the contract with `query`, which selects * and reads columns 0 to 9
// by position. A table that already exists is left as it is, so a column added here does not reach
// older files.
const char* const schema[] = {
    "CREATE TABLE IF NOT EXISTS instructions (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp INTEGER NOT NULL, "
    "agentId TEXT NOT NULL, callsign TEXT, type TEXT NOT NULL, value TEXT, mode TEXT DEFAULT 'auto', "
    "acknowledged INTEGER DEFAULT 0, ack_timestamp INTEGER DEFAULT 0, response_time_ms INTEGER DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS idx_instructions_ts ON instructions(timestamp)",
    "CREATE INDEX IF NOT EXISTS idx_instructions_agent ON instructions(agentId)",
};

// Through the platform clock, so tests give rows the times they need.
qint64 nowMs()
{
    return platform::currentMSecsSinceEpoch();
}

} // namespace

AtcInstructionLog::AtcInstructionLog(QObject* parent)
    : QObject(parent)
{
}

AtcInstructionLog::~AtcInstructionLog()
{
    release();
}

// The connection goes with the log, so a later log of the same program opens its own under the
// same name instead of inheriting a handle to a closed file.
void AtcInstructionLog::release()
{
    if (!db.isValid())
        return;
    db.close();
    // The member must let go of the connection before removeDatabase, which expects that no handle
    // to that name is still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
}

bool AtcInstructionLog::init(const QString& dbPath)
{
    const QString path = dbPath.isEmpty() ? QDir::currentPath() + QLatin1Char('/') + DefaultFileName : dbPath;
    // Frees the connection name first, so init can be called again to switch to another file.
    release();
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        qWarning().noquote() << "[AtcInstructionLog] Cannot open DB:" << path << db.lastError().text();
        return false;
    }
    // A file that opens but is no SQLite database only fails at its first statement; it must
    // not count as an open log.
    QSqlQuery statement(db);
    bool created = true;
    // Each statement runs even after a failure, because exec stands before the &&. An existing
    // table without a timestamp or agentId column passes the first statement and is caught when
    // its index is created.
    for (const char* sql : schema)
        created = statement.exec(QString::fromLatin1(sql)) && created;
    if (!created) {
        qWarning().noquote() << "[AtcInstructionLog] Cannot open DB:" << path << statement.lastError().text();
        db.close();
        return false;
    }
    qDebug().noquote() << "[AtcInstructionLog] DB initialized:" << path;
    return true;
}

qint64 AtcInstructionLog::logInstruction(const QString& agentId, const QString& callsign, const QString& type,
                                         const QString& value, const QString& mode)
{
    QSqlQuery insert(db);
    bool ok = insert.prepare(QStringLiteral("INSERT INTO instructions (timestamp, agentId, callsign, type, value, mode) "
                                            "VALUES (?, ?, ?, ?, ?, ?)"));
    if (ok) {
        insert.addBindValue(nowMs());
        // The order must match the placeholders after the timestamp. The mode is bound each time,
        // so the column's default 'auto' does not apply to these rows; the acknowledgement columns
        // start at their default of 0.
        for (const QString& text : {agentId, callsign, type, value, mode})
            insert.addBindValue(text);
        ok = insert.exec();
    }
    if (!ok) {
        qWarning().noquote() << "[AtcInstructionLog] Insert failed:" << insert.lastError().text();
        return -1;
    }
    const QVariant id = insert.lastInsertId();
    return id.isValid() ? id.toLongLong() : -1;
}

bool AtcInstructionLog::acknowledge(qint64 id)
{
    QSqlQuery update(db);
    if (!update.prepare(QStringLiteral("UPDATE instructions SET acknowledged=1, ack_timestamp=? WHERE id=?")))
        return false;
    // Acknowledging a row again overwrites the earlier time.
    update.addBindValue(nowMs());
    update.addBindValue(id);
    return update.exec();
}

int AtcInstructionLog::cleanup(qint64 beforeMs)
{
    QSqlQuery remove(db);
    if (!remove.prepare(QStringLiteral("DELETE FROM instructions WHERE timestamp < ?")))
        return -1;
    remove.addBindValue(beforeMs);
    if (!remove.exec())
        return -1;
    // The comparison is strict, so a row stamped exactly `beforeMs` stays; 0 means that nothing
    // was old enough.
    return remove.numRowsAffected();
}

QList<InstructionLogEntry> AtcInstructionLog::query(qint64 fromMs, qint64 toMs, const QString& agentId,
                                                    const QString& type, int limit) const
{
    // The condition 1=1 lets each filter begin with AND, whichever comes first. Each one appends
    // its placeholder and its value together, which keeps the two in step: from 1000, agent A1 and
    // limit 50 give "timestamp >= ? AND agentId = ?" and LIMIT ?, with the values 1000, A1, 50.
    // Both time bounds are inclusive.
    QString sql = QStringLiteral("SELECT * FROM instructions WHERE 1=1");
    QVariantList values;
    if (fromMs > 0) {
        sql += QStringLiteral(" AND timestamp >= ?");
        values << fromMs;
    }
    if (toMs > 0) {
        sql += QStringLiteral(" AND timestamp <= ?");
        values << toMs;
    }
    if (!agentId.isEmpty()) {
        sql += QStringLiteral(" AND agentId = ?");
        values << agentId;
    }
    if (!type.isEmpty()) {
        sql += QStringLiteral(" AND type = ?");
        values << type;
    }
    sql += QStringLiteral(" ORDER BY timestamp DESC LIMIT ?");
    values << limit;

    QList<InstructionLogEntry> entries;
    QSqlQuery select(db);
    // A failure returns the same empty list as a search without matches, and logs nothing.
    if (!select.prepare(sql))
        return entries;
    for (const QVariant& value : values)
        select.addBindValue(value);
    if (!select.exec())
        return entries;
    while (select.next()) {
        InstructionLogEntry entry;
        entry.id = select.value(0).toLongLong();
        entry.timestamp = select.value(1).toLongLong();
        entry.agentId = select.value(2).toString();
        entry.callsign = select.value(3).toString();
        entry.type = select.value(4).toString();
        entry.value = select.value(5).toString();
        entry.mode = select.value(6).toString();
        entry.acknowledged = select.value(7).toLongLong() > 0;
        entry.ackTimestamp = select.value(8).toLongLong();
        entry.responseTimeMs = select.value(9).toInt();
        entries.append(entry);
    }
    return entries;
}
