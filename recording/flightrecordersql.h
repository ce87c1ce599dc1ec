#pragma once

// The statements of the flight-record database, in one place so that the recorder and the
// benchmark that measures its queries run the very same text.
namespace FlightRecorderSql {

// Run in this order on every open; each is idempotent.
inline constexpr const char* Schema[] = {
    "CREATE TABLE IF NOT EXISTS flight_records (  id INTEGER PRIMARY KEY AUTOINCREMENT,  timestamp INTEGER NOT NULL,"
    "  agentId TEXT NOT NULL,  callsign TEXT,  lat REAL, lon REAL, alt REAL,  heading REAL, groundSpeed REAL,"
    " verticalSpeed REAL,  pitch REAL, roll REAL,  onGround INTEGER DEFAULT 0,  paused INTEGER DEFAULT 0,"
    "  fuelTotalKg REAL DEFAULT 0,  locDeviation REAL DEFAULT 0,  gsDeviation REAL DEFAULT 0,"
    "  failures TEXT DEFAULT '')",
    "CREATE INDEX IF NOT EXISTS idx_records_time ON flight_records(timestamp)",
    "CREATE INDEX IF NOT EXISTS idx_records_agent ON flight_records(agentId, timestamp)",
    "CREATE TABLE IF NOT EXISTS recording_sessions (  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  start_time INTEGER NOT NULL,  end_time INTEGER DEFAULT 0,  record_count INTEGER DEFAULT 0)",
};

// The columns each table must have for the statements here to work; further columns are left alone.
inline constexpr const char* RecordColumns[] = {
    "id", "timestamp", "agentId", "callsign", "lat", "lon", "alt", "heading", "groundSpeed", "verticalSpeed",
    "pitch", "roll", "onGround", "paused", "fuelTotalKg", "locDeviation", "gsDeviation", "failures",
};
inline constexpr const char* SessionColumns[] = {"id", "start_time", "end_time", "record_count"};

// Every object of the file: views and triggers are code that runs inside the file's own statements.
inline constexpr const char* Objects = "SELECT type, name, sql FROM sqlite_master";

// A commit then waits for the disk only at checkpoints, not at every record tick; a crash may lose
// the last ticks but never corrupts the file.
inline constexpr const char* Journal[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"};
inline constexpr const char* JournalMode = "PRAGMA journal_mode";
// The log is copied back into the file by a connection on another thread (the copy waits for the
// disk); the connection that commits the ticks never does it itself.
inline constexpr const char* NoAutoCheckpoint = "PRAGMA wal_autocheckpoint=0";
inline constexpr const char* Checkpoint = "PRAGMA wal_checkpoint(PASSIVE)";
inline constexpr const char* CheckpointTruncate = "PRAGMA wal_checkpoint(TRUNCATE)";

inline constexpr const char* InsertRecord =
    "INSERT INTO flight_records (timestamp, agentId, callsign, lat, lon, alt, heading, groundSpeed, verticalSpeed,"
    "  pitch, roll, onGround, paused, fuelTotalKg, locDeviation, gsDeviation, failures) VALUES (?, ?, ?, ?, ?, ?, ?,"
    " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr const char* InsertSession = "INSERT INTO recording_sessions (start_time) VALUES (?)";
inline constexpr const char* CloseSession =
    "UPDATE recording_sessions SET end_time=%1, record_count=%2 WHERE id=%3";

inline constexpr const char* RangeFrom = "SELECT MIN(timestamp), MAX(timestamp) FROM flight_records WHERE timestamp >= ?";
inline constexpr const char* RangeAll = "SELECT MIN(timestamp), MAX(timestamp) FROM flight_records";
inline constexpr const char* Window = "SELECT * FROM flight_records WHERE timestamp BETWEEN ? AND ? ORDER BY timestamp";

inline constexpr const char* ListSessions =
    "SELECT id, start_time, end_time, record_count FROM recording_sessions WHERE end_time > 0 ORDER BY start_time DESC";
inline constexpr const char* DeleteRecords = "DELETE FROM flight_records WHERE timestamp >= ? AND timestamp <= ?";
// Only closed sessions: a recording that runs inside the range keeps its row and is listed once it
// stops, instead of losing its row while its ticks go on writing.
inline constexpr const char* DeleteSessions =
    "DELETE FROM recording_sessions WHERE start_time >= ? AND end_time <= ? AND end_time > 0";
inline constexpr const char* Cleanup = "DELETE FROM flight_records WHERE timestamp < ?";

} // namespace FlightRecorderSql
