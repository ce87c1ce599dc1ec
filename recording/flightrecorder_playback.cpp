/*
 * Plays stored rows back on a timer and lists, queries and deletes what the database holds.
 * startPlayback() sets the time range and starts the timer; each tick moves m_cursor one step and
 * emits the rows around it, until the cursor passes the end of the range. Playback, query() and
 * the session list only read, while deleteRecords() and cleanup() change the tables and then ask
 * for a checkpoint. Each of these methods calls waitForWrites() before it executes a statement on
 * m_db.
 */
#include "recording/flightrecorder.h"

#include "recording/flightrecordersql.h"
#include "recording/walcheckpointer.h"

#include <QDebug>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QVariant>

// A fromMs of 0 or less plays from the oldest row. When no range is found the method returns with
// playback stopped, even if one was running before the call.
void FlightRecorder::startPlayback(qint64 fromMs, int stepMs)
{
    if (m_playing)
        stopPlayback();
    waitForWrites();
    QSqlQuery range(m_db);
    if (fromMs > 0) {
        range.prepare(QLatin1String(FlightRecorderSql::RangeFrom));
        range.addBindValue(fromMs);
    } else {
        range.prepare(QLatin1String(FlightRecorderSql::RangeAll));
    }
    // MIN and MAX give one row even when nothing matches, with NULL in both columns. next()
    // therefore succeeds on an empty table, and toLongLong() turns the NULLs into 0.
    if (!range.exec() || !range.next())
        return;
    const qint64 first = recordtime::clamped(range.value(0).toLongLong());
    const qint64 last = recordtime::clamped(range.value(1).toLongLong());
    if (first == 0 || last == 0)
        return;

    m_playbackStart = first;
    m_playbackEnd = last;
    m_cursor = first;
    // The step is both the timer interval and the distance the cursor moves per tick, so recorded
    // time passes at about the speed of real time.
    m_step = qMax(stepMs, MinPlaybackStepMs);
    m_playing = true;
    m_paused = false;
    m_playbackTimer->start(m_step);
    qDebug() << "[FlightRecorder] Playback started:" << first << "→" << last << "speed:" << stepMs << "ms";
}

// The cursor and the range keep their values, so playbackProgress() still reports where playback
// ended.
void FlightRecorder::stopPlayback()
{
    m_playing = false;
    m_paused = false;
    m_playbackTimer->stop();
    qDebug() << "[FlightRecorder] Playback stopped";
}

// The timer keeps firing during a pause; onPlaybackTick() returns before it moves the cursor, so
// resuming goes on from the same position.
void FlightRecorder::pausePlayback()
{
    m_paused = true;
}

void FlightRecorder::resumePlayback()
{
    m_paused = false;
}

double FlightRecorder::playbackProgress() const
{
    // Also covers a range holding a single timestamp, which would divide by zero. From 1000 to
    // 5000, a cursor at 2000 gives 0.25.
    if (m_playbackEnd <= m_playbackStart)
        return 0;
    return double(m_cursor - m_playbackStart) / double(m_playbackEnd - m_playbackStart);
}

void FlightRecorder::onPlaybackTick()
{
    if (!m_playing || m_paused)
        return;
    m_cursor += m_step;
    if (m_cursor > m_playbackEnd) {
        stopPlayback();
        return;
    }
    // Both ends belong to the window: a row on the boundary of two windows comes in both.
    waitForWrites();
    QSqlQuery window(m_db);
    window.prepare(QLatin1String(FlightRecorderSql::Window));
    // Half a step each way makes neighbouring windows meet. With step 1000 and the cursor at 61000
    // the window is 60500 to 61500, and the next starts at 61500. An odd step rounds down without
    // leaving a gap: step 1001 at 5000 covers 4500 to 5500, then 5501 to 6501.
    window.addBindValue(m_cursor - m_step / 2);
    window.addBindValue(m_cursor + m_step / 2);
    // A failed query loses this window only; the cursor has already moved and the next tick goes
    // on.
    if (!window.exec())
        return;
    const QList<FlightRecordEntry> entries = readEntries(window);
    // Listeners hear nothing while the cursor crosses a gap in the recording.
    if (!entries.isEmpty())
        emit playbackTick(entries, m_cursor);
}

// Expects an executed query that has not been stepped yet, and reads it to its end. The callers
// use SELECT *, so columns are found by name, once before the loop: their order in the table does
// not matter and further columns are ignored.
QList<FlightRecordEntry> FlightRecorder::readEntries(QSqlQuery& query)
{
    QList<FlightRecordEntry> entries;
    const QSqlRecord columns = query.record();
    const int id = columns.indexOf(QStringLiteral("id"));
    const int timestamp = columns.indexOf(QStringLiteral("timestamp"));
    const int agentId = columns.indexOf(QStringLiteral("agentId"));
    const int callsign = columns.indexOf(QStringLiteral("callsign"));
    const int lat = columns.indexOf(QStringLiteral("lat"));
    const int lon = columns.indexOf(QStringLiteral("lon"));
    const int alt = columns.indexOf(QStringLiteral("alt"));
    const int heading = columns.indexOf(QStringLiteral("heading"));
    const int groundSpeed = columns.indexOf(QStringLiteral("groundSpeed"));
    const int verticalSpeed = columns.indexOf(QStringLiteral("verticalSpeed"));
    const int pitch = columns.indexOf(QStringLiteral("pitch"));
    const int roll = columns.indexOf(QStringLiteral("roll"));
    const int onGround = columns.indexOf(QStringLiteral("onGround"));
    const int paused = columns.indexOf(QStringLiteral("paused"));
    const int fuelTotalKg = columns.indexOf(QStringLiteral("fuelTotalKg"));
    const int locDeviation = columns.indexOf(QStringLiteral("locDeviation"));
    const int gsDeviation = columns.indexOf(QStringLiteral("gsDeviation"));
    const int failures = columns.indexOf(QStringLiteral("failures"));
    while (query.next()) {
        FlightRecordEntry e;
        e.id = query.value(id).toLongLong();
        e.timestamp = recordtime::clamped(query.value(timestamp).toLongLong());
        e.agentId = query.value(agentId).toString();
        e.callsign = query.value(callsign).toString();
        e.lat = query.value(lat).toDouble();
        e.lon = query.value(lon).toDouble();
        e.alt = query.value(alt).toDouble();
        e.heading = query.value(heading).toDouble();
        e.groundSpeed = query.value(groundSpeed).toDouble();
        e.verticalSpeed = query.value(verticalSpeed).toDouble();
        e.pitch = query.value(pitch).toDouble();
        e.roll = query.value(roll).toDouble();
        e.onGround = query.value(onGround).toInt() != 0;
        e.paused = query.value(paused).toInt() != 0;
        e.fuelTotalKg = query.value(fuelTotalKg).toDouble();
        e.locDeviation = query.value(locDeviation).toDouble();
        e.gsDeviation = query.value(gsDeviation).toDouble();
        e.failures = query.value(failures).toString();
        entries.append(e);
    }
    return entries;
}

// Sessions without an end time are left out by the statement, so a running recording is not
// listed. A failed query gives an empty list, just like a database without sessions.
QList<RecordingSession> FlightRecorder::querySessions() const
{
    QList<RecordingSession> sessions;
    waitForWrites();
    QSqlQuery list(m_db);
    if (!list.exec(QLatin1String(FlightRecorderSql::ListSessions)))
        return sessions;
    while (list.next()) {
        RecordingSession s;
        // Positions follow the column list of ListSessions; column 0 is the id, which is not
        // passed on.
        s.startTime = recordtime::clamped(list.value(1).toLongLong());
        s.endTime = recordtime::clamped(list.value(2).toLongLong());
        s.recordCount = list.value(3).toInt();
        sessions.append(s);
    }
    return sessions;
}

// Both ends are included for rows, but a session goes only if it lies wholly inside the range.
// Deleting 1000 to 2000 keeps the entry of a session from 1500 to 2500, though its rows up to 2000
// are gone. The result speaks for the rows alone.
bool FlightRecorder::deleteRecords(qint64 startMs, qint64 endMs) const
{
    waitForWrites();
    QSqlQuery rows(m_db);
    rows.prepare(QLatin1String(FlightRecorderSql::DeleteRecords));
    rows.addBindValue(startMs);
    rows.addBindValue(endMs);
    const bool ok = rows.exec();
    QSqlQuery sessions(m_db);
    sessions.prepare(QLatin1String(FlightRecorderSql::DeleteSessions));
    sessions.addBindValue(startMs);
    sessions.addBindValue(endMs);
    sessions.exec();
    // In WAL mode a delete adds its changed pages to the log, so a checkpoint is requested; the
    // pointer may be null.
    if (m_checkpointer)
        m_checkpointer->request();
    return ok;
}

QList<FlightRecordEntry> FlightRecorder::query(qint64 fromMs, qint64 toMs, const QString& agentId, int limit) const
{
    // The condition that is always true lets each filter below start with AND. Values are
    // collected in the order of their placeholders, because they are bound by position: fromMs
    // 1000, no toMs and agent "A1" with limit 50 bind 1000, "A1", 50.
    QString sql = QStringLiteral("SELECT * FROM flight_records WHERE 1=1");
    QVariantList values;
    if (fromMs > 0) {
        sql += QStringLiteral(" AND timestamp >= ?");
        values.append(fromMs);
    }
    if (toMs > 0) {
        sql += QStringLiteral(" AND timestamp <= ?");
        values.append(toMs);
    }
    if (!agentId.isEmpty()) {
        sql += QStringLiteral(" AND agentId = ?");
        values.append(agentId);
    }
    // Sorting comes before the limit, so the oldest matching rows are kept. SQLite takes a
    // negative limit as no limit.
    sql += QStringLiteral(" ORDER BY timestamp LIMIT ?");
    values.append(limit);

    waitForWrites();
    QSqlQuery rows(m_db);
    rows.prepare(sql);
    for (const QVariant& value : values)
        rows.addBindValue(value);
    if (!rows.exec())
        return {};
    return readEntries(rows);
}

// A row exactly at beforeMs stays, and recording_sessions is not touched. The result is 0 both
// when the delete fails and when nothing was old enough.
int FlightRecorder::cleanup(qint64 beforeMs) const
{
    waitForWrites();
    QSqlQuery rows(m_db);
    rows.prepare(QLatin1String(FlightRecorderSql::Cleanup));
    rows.addBindValue(beforeMs);
    if (!rows.exec())
        return 0;
    if (m_checkpointer)
        m_checkpointer->request();
    return rows.numRowsAffected();
}
