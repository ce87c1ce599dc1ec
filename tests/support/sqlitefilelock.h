#pragma once

#include <QString>

// Holds an exclusive lock on a SQLite file, so that a navigation-data load reading it waits
// (SQLite's busy wait) while holding the provider's write lock, until release(). Lets a test act
// while a load is provably running. Create, use and destroy it on one thread.
class SqliteFileLock
{
public:
    explicit SqliteFileLock(const QString& path);
    ~SqliteFileLock();
    SqliteFileLock(const SqliteFileLock&) = delete;
    SqliteFileLock& operator=(const SqliteFileLock&) = delete;

    bool locked() const { return m_locked; }
    void release();

    // Installs a message handler that notes when a load has taken its write lock (its first
    // diagnostic line); loadStarted() is then true until resetLoadStarted().
    static void watchLoads();
    static bool loadStarted();
    static void resetLoadStarted();

private:
    QString m_name;
    bool m_locked = false;
};
