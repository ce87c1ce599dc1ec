#pragma once

#include "recording/flightrecordentry.h"
#include "recording/recordingsession.h"
#include "platform/fileidentity.h"
#include "simtypes/remoteaircraft.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <memory>

class BridgeServer;
class ISimBackend;
class QSqlQuery;
class QTimer;
class RecordWriter;
class WalCheckpointer;
struct sqlite3_stmt;

// Keeps the flight-record database ("flight_records.db"): while a recording runs it writes, every
// interval, one row per agent aircraft the agent server holds, or one row for the local aircraft
// when no agent is there; each recording is a session row. It plays recorded rows back on a timer,
// one time window per tick, and lists and deletes recordings.
//
// GUI thread only: the timers, the signals and the database connection all live there. A tick only
// copies its rows; a writer thread commits them over that connection, tick by tick in order, while
// the recorder's own statements wait until it is idle (flush()). Copying the write-ahead log back
// into the file (which waits for the disk) runs on another thread, over a connection of its own. The agent
// server and the back-end are borrowed; the owner hands in a new back-end (or none) whenever it
// changes. Only one recorder may be open at a time: the connection name is fixed, and the
// destructor releases it.
class FlightRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* ConnectionName = "FlightRecorderDB";
    static constexpr int MinRecordIntervalMs = 500;
    static constexpr int MinPlaybackStepMs = 50;
    // The log is copied back into the file after this many rows or ticks, whichever comes first
    // (at 100 agents about 450 pages of log, under SQLite's own 1000).
    static constexpr int CheckpointRows = 1000;
    static constexpr int CheckpointTicks = 100;

    // Whose rows a record tick wrote: the agents' aircraft (the students), else the local aircraft.
    enum class Subject { Nothing, LocalAircraft, Students };
    Q_ENUM(Subject)

    explicit FlightRecorder(QObject* parent = nullptr);
    ~FlightRecorder() override;

    // Opens (and creates) the database at `dbPath`, or "flight_records.db" in the current directory
    // when empty, and makes sure the tables exist. False when the file cannot be opened or is not a
    // database; every later statement then fails quietly.
    bool init(const QString& dbPath);
    // Why no recording can be read or written: the reason the file did not open, or "not opened";
    // empty while the file is open.
    QString unavailableReason() const;
    void setBridgeServer(BridgeServer* server);
    void setSimBackend(const ISimBackend* backend);

    // Nothing while a recording runs (true). The interval is raised to at least 500 ms. A file
    // that did not open or takes no session row starts nothing: false, after recordingFailed. When
    // the file open is no longer the one at its path (deleted, moved away, replaced), it is closed
    // and the path opened anew first (created when nothing is there): nothing is recorded into a
    // file the user can no longer find there.
    bool startRecording(int intervalMs);
    bool isRecording() const { return m_recording; }
    // Nothing unless recording. Closes the session with its end time and tick count, once every
    // tick's rows are written; rows that could not be written are reported (recordingFailed) after
    // recordingStopped.
    void stopRecording();
    // Returns once the rows of every tick so far are in the file; a tick that could not be written
    // has then ended the recording (recordingStopped, recordingFailed).
    void flush();

    // Plays from the first row at or after `fromMs` (the whole table when `fromMs` <= 0) to the
    // table's last row, moving `stepMs` (at least 50 ms) of recorded time per tick of `stepMs`.
    // An empty range starts nothing.
    void startPlayback(qint64 fromMs, int stepMs);
    void stopPlayback();
    void pausePlayback();
    void resumePlayback();
    double playbackProgress() const;
    bool isPlaying() const { return m_playing; }

    // Closed sessions, newest first.
    QList<RecordingSession> querySessions() const;
    // Removes every agent's rows in [startMs, endMs] and the closed sessions inside that range.
    // The result is the success of the row deletion.
    bool deleteRecords(qint64 startMs, qint64 endMs) const;
    // Rows by time (a bound <= 0 is open) and agent (empty: every agent), oldest first.
    QList<FlightRecordEntry> query(qint64 fromMs, qint64 toMs, const QString& agentId, int limit) const;
    // Rows deleted, 0 when the statement fails.
    int cleanup(qint64 beforeMs) const;

Q_SIGNALS:
    void playbackTick(const QList<FlightRecordEntry>& entries, qint64 time);
    void recordingStarted();
    void recordingStopped();
    // A recording could not start, or stopped because its rows could not be stored or its file
    // left its folder; `reason` is for the user. When it stopped, recordingStopped came first.
    void recordingFailed(const QString& reason);
    // After each record tick: whose rows it wrote, and how many (0 with Nothing).
    void tickRecorded(FlightRecorder::Subject subject, int rows);

public Q_SLOTS:
    void onRecordTick();

private:
    // Lets the recorder's tests drive the playback tick without waiting for its timer, and its
    // benchmark write with the journal the file had before, to compare against.
    friend struct FlightRecorderProbe;

    void onPlaybackTick();
    void closeDatabase();
    // Lets the writer finish the queued ticks: the connection is then free for a statement.
    void waitForWrites() const;
    // Ends the recording when the writer could not store a tick.
    void reportWriteFailure();
    RecordWriter& writer(sqlite3_stmt* insert);
    // The open file is no longer the one at its path (deleted, moved away, or another put in its
    // place): rows would go where the user does not look for them. Asks by the file's identity, not
    // its name, since a new file at the path has the name too.
    bool fileLeftItsFolder() const;
    // Ends the recording with `reason` for the user; `detail` goes to the log.
    void failRecording(const QString& reason, const QString& detail);
    // The row insert, prepared on the open file's SQLite connection at its first use; null with
    // the reason in `error` when it cannot be.
    sqlite3_stmt* insertStatement(QSqlError* error);
    static QString failureReason(const QSqlError& error);
    static QList<FlightRecordEntry> readEntries(QSqlQuery& query);

    QPointer<BridgeServer> m_bridgeServer;
    QPointer<const ISimBackend> m_backend;
    QTimer* m_recordTimer = nullptr;
    QTimer* m_playbackTimer = nullptr;
    QSqlDatabase m_db;
    QString m_openFailure; // why the file did not open; empty once it has
    platform::FileIdentity m_fileIdentity; // of the file at the path when it was opened
    std::unique_ptr<WalCheckpointer> m_checkpointer;   // only while the file is in write-ahead mode
    sqlite3_stmt* m_insert = nullptr;                   // finalized before m_db closes
    std::unique_ptr<RecordWriter> m_writer;             // from the first tick written until m_db closes
    bool m_recording = false;
    bool m_playing = false;
    bool m_paused = false;
    qint64 m_sessionStart = 0;
    qint64 m_lastTick = 0;
    qint64 m_sessionId = 0;
    int m_recordCount = 0;
    qint64 m_playbackStart = 0;
    qint64 m_playbackEnd = 0;
    qint64 m_cursor = 0;
    int m_step = 100;
};
