#pragma once

#include <QMutex>
#include <QSqlError>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class WalCheckpointer;
struct sqlite3;
struct sqlite3_stmt;

// One row of flight_records, copied out of the agent server or the back-end on the GUI thread.
struct RecordRow
{
    qint64 timestamp = 0;
    QString agentId;
    QString callsign;
    double lat = 0, lon = 0, alt = 0, heading = 0, groundSpeed = 0, verticalSpeed = 0, pitch = 0, roll = 0;
    bool onGround = false;
    bool paused = false;
    double fuelTotalKg = 0, locDeviation = 0, gsDeviation = 0;
    QString failures;
};

// SQLite's message and result code for `code`, as the Qt driver reports a failed statement.
QSqlError sqliteError(sqlite3* handle, int code);

// Writes the record ticks' rows on a thread of its own: a commit at 200 agents writes about a
// megabyte of log (the agent index takes its rows at scattered places), which held the GUI thread
// for milliseconds at every tick. The GUI thread only copies the rows and queues them; this thread
// commits each tick in one transaction, in the order they were queued.
//
// It borrows the recorder's connection and its prepared insert: while a tick is queued or being
// written nothing else may use that connection, so the owner calls flush() before any statement
// of its own. At most MaxQueuedTicks wait; a tick queued beyond that waits until the oldest has
// been written, so a disk slower than the ticks slows the ticks instead of losing rows.
//
// The first tick that cannot be stored is kept as the failure (its rows rolled back, SQLite's
// message logged); the ticks queued after it are not written, since the owner ends the recording
// on it. `failed` is called on the writer's thread when that happens.
class RecordWriter
{
public:
    static constexpr int MaxQueuedTicks = 16;

    // After `checkpointRows` rows or `checkpointTicks` ticks, whichever comes first, the log is
    // handed to `checkpointer` (none: the file has no log to copy).
    RecordWriter(sqlite3* handle, sqlite3_stmt* insert, WalCheckpointer* checkpointer, int checkpointRows,
                 int checkpointTicks, std::function<void()> failed);
    // Writes what is queued, then ends the thread.
    ~RecordWriter();

    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Queues one tick's rows; waits while the queue is full.
    void enqueue(std::vector<RecordRow> rows);
    // Returns once every tick queued so far is written (or left out after a failure).
    void flush();
    // The first tick's error since the last call, once the ticks queued after it are left out; then
    // forgets it, and writes the ticks queued later. Invalid at once while every tick went in.
    QSqlError takeFailure();

private:
    void run();
    QSqlError write(const std::vector<RecordRow>& rows);
    QSqlError commit();
    void countForCheckpoint(int rows);

    sqlite3* const m_handle;
    sqlite3_stmt* const m_insert;
    WalCheckpointer* const m_checkpointer;
    const int m_checkpointRows;
    const int m_checkpointTicks;
    const std::function<void()> m_failed;
    int m_rowsSinceCheckpoint = 0;   // writer thread only
    int m_ticksSinceCheckpoint = 0;  // writer thread only

    QMutex m_mutex;
    QWaitCondition m_queued;         // a tick was queued, or stopping
    QWaitCondition m_progress;       // a tick was taken or written
    std::deque<std::vector<RecordRow>> m_queue;
    bool m_writing = false;
    bool m_stopping = false;
    QSqlError m_failure;
    std::unique_ptr<QThread> m_thread;
};
