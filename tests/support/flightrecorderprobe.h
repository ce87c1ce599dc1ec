#pragma once

#include "recording/flightrecorder.h"
#include "recording/walcheckpointer.h"
#include "sim/bridgeserver.h"
#include "sim/isimbackend.h"

#include <QSqlQuery>
#include <QTimer>

#include <functional>

// The flight recorder's internals for its tests and benchmark: the playback tick without waiting
// for its timer, the state that no public call reports, and the journal of the file before.
// Header only: whoever includes it links the recording library.
struct FlightRecorderProbe
{
    static void playbackTick(FlightRecorder& r) { r.onPlaybackTick(); }
    static qint64 cursor(const FlightRecorder& r) { return r.m_cursor; }
    static qint64 playbackStart(const FlightRecorder& r) { return r.m_playbackStart; }
    static qint64 playbackEnd(const FlightRecorder& r) { return r.m_playbackEnd; }
    static int step(const FlightRecorder& r) { return r.m_step; }
    static bool paused(const FlightRecorder& r) { return r.m_paused; }
    static bool playbackTimerActive(const FlightRecorder& r) { return r.m_playbackTimer->isActive(); }
    static int recordCount(const FlightRecorder& r) { return r.m_recordCount; }
    static qint64 sessionId(const FlightRecorder& r) { return r.m_sessionId; }
    // The record timer's period while it runs, 0 while it is stopped.
    static int recordInterval(const FlightRecorder& r)
    {
        return r.m_recordTimer->isActive() ? r.m_recordTimer->interval() : 0;
    }
    static BridgeServer* bridgeServer(const FlightRecorder& r) { return r.m_bridgeServer; }
    static const ISimBackend* simBackend(const FlightRecorder& r) { return r.m_backend; }
    // The journal of the file before the write-ahead log: every commit waits for the disk.
    static void useRollbackJournal(FlightRecorder& r)
    {
        r.m_checkpointer.reset();
        QSqlQuery pragma(r.m_db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    // The write-ahead log as it was first used: the connection that commits the ticks also copies
    // the log back into the file, every 1000 pages, waiting for the disk.
    static void checkpointOnRecordThread(FlightRecorder& r)
    {
        r.m_checkpointer.reset();
        QSqlQuery(r.m_db).exec(QStringLiteral("PRAGMA wal_autocheckpoint=1000"));
    }
    // Runs `sql` on the recorder's own connection, once the queued ticks are written: how a test
    // makes its file full or read-only.
    static bool exec(FlightRecorder& r, const QString& sql)
    {
        r.waitForWrites();
        return QSqlQuery(r.m_db).exec(sql);
    }
    static bool checkpointsOnWorker(const FlightRecorder& r) { return r.m_checkpointer != nullptr; }
    // Runs `hook` on the checkpointer's thread right before its connection opens on the file, at
    // the first checkpoint of the file open now; false when the file copies no log.
    static bool beforeCheckpointerOpens(FlightRecorder& r, std::function<void()> hook)
    {
        if (!r.m_checkpointer)
            return false;
        r.m_checkpointer->setBeforeOpen(std::move(hook));
        return true;
    }
    // Returns once the ticks so far are written and the checkpoints asked for have ended, as they
    // are between two ticks half a second apart.
    static void waitForCheckpoints(FlightRecorder& r)
    {
        r.waitForWrites();
        if (r.m_checkpointer)
            r.m_checkpointer->waitUntilIdle();
    }
    // Lets the worker's queued checkpoints end; the milliseconds each took. The recorder copies
    // nothing more until it is closed.
    static QList<double> finishCheckpoints(FlightRecorder& r)
    {
        r.waitForWrites();
        if (!r.m_checkpointer)
            return {};
        r.m_checkpointer->stop();
        return r.m_checkpointer->durations();
    }
};
