#pragma once

#include "recording/flightrecordentry.h"
#include "recording/recordingsession.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Writes a flight-record database file before a recorder opens it: the recorder's own tables,
// the given rows and the given closed sessions, over a connection of its own. False when the file
// could not be written.
// Header and source only use the recorder's statement texts; no recording library is linked.
bool seedFlightRecords(const QString& path, const QList<FlightRecordEntry>& rows,
                       const QList<RecordingSession>& sessions);

// Writes a file made by `statements` alone, run in order, for files the recorder must refuse. False
// when a statement failed.
bool craftFlightRecordFile(const QString& path, const QStringList& statements);

// The recorder's own schema statements, for crafted files that keep part of it.
QStringList flightRecordSchema();

// One local-aircraft row at `timestamp` with a position and flight values derived from it, so
// each row of a seeded run is told apart from its neighbours.
FlightRecordEntry seededRow(qint64 timestamp);

// Rows every `stepMs` from `start` to `end`, both included.
QList<FlightRecordEntry> seededRun(qint64 start, qint64 end, qint64 stepMs);

// Milliseconds since the epoch of a local date and time on the seeded day (2026-03-01).
qint64 seededTime(int hour, int minute, int second = 0);
