#pragma once

#include "platform/fileidentity.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// Copies a database file's write-ahead log back into the file, on a thread and a connection of its
// own. The copy waits for the disk twice (the log, then the file): when the connection that commits
// the record ticks did it, it held the GUI thread for 10-25 ms every few seconds. A passive
// checkpoint neither waits for that connection's commits nor makes them wait.
//
// A passive copy takes what was committed when it began; once it reached the log's end, the next
// commit starts the log again from its beginning, so the log stays small. Should it fall behind and
// grow past 16 MiB, one copy waits for the commits instead (they wait for it, at most the busy time
// of the owner's connection) and empties the log.
//
// Its connection opens the file at the path only when that is still the owner's file (`identity`):
// it never creates one, so a file deleted or moved away stays gone for the owner to notice, and a
// file put in its place is left alone.
//
// Made and destroyed on one thread; request() may be called from that thread at any time. The
// destructor lets a running checkpoint end and closes the connection before it returns, so that the
// owner's own connection is the last one on the file when it closes.
class WalCheckpointer
{
public:
    WalCheckpointer(const QString& path, const platform::FileIdentity& identity);
    ~WalCheckpointer();

    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Returns at once. Requests made while one waits are one checkpoint; a request made while one
    // runs gets another after it.
    void request();
    // Lets queued checkpoints run, then ends the thread; nothing runs afterwards.
    void stop();
    // Returns once every checkpoint requested so far has ended. For the benchmark, whose ticks come
    // back to back instead of every half second.
    void waitUntilIdle();

    // Milliseconds each finished checkpoint took on the worker, oldest first; the latest 4096.
    QList<double> durations() const;
    // Runs `hook` on the worker right before the connection opens, so that a test can act in the
    // moment between a checkpoint's request and the open. Set before the first request.
    void setBeforeOpen(std::function<void()> hook) { m_beforeOpen = std::move(hook); }

private:
    static constexpr int MaxDurations = 4096;
    // A log that never got copied up to its end (the disk slower than the commits) is at this size
    // copied while commits wait, and then starts again from empty.
    static constexpr qint64 MaxLogBytes = 16 * 1024 * 1024;

    void checkpoint();
    // The connection on the owner's file, opened at the first use; closed again and false when the
    // file at the path is not there or not the owner's.
    bool openConnection();
    void closeConnection();

    const QString m_path;
    const platform::FileIdentity m_identity;
    std::function<void()> m_beforeOpen;
    const QString m_connectionName;
    QThread m_thread;
    QObject* m_context = nullptr;    // lives in m_thread; runs the queued calls
    std::atomic<bool> m_pending{false};
    bool m_stopped = false;
    mutable QMutex m_mutex;
    QList<double> m_durations;       // guarded by m_mutex
};
