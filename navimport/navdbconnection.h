#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// One SQLite connection of the navigation database, registered under the fixed name of the
// operation that uses it. The connection is closed and unregistered when the object goes out of
// scope, so every early return leaves nothing open; queries on it must be destroyed first.
//
// An import runs in one transaction and keeps its first database failure (a statement that does
// not prepare, a delete or a row the database refuses): once it has one, no statement of the
// import runs any more and commit() rolls everything back. Waiting for another writer's lock is
// bounded by one busy time-out for the whole connection, from open() to commit(), not one per
// statement.
class NavDbConnection
{
public:
    NavDbConnection(const QString& name, const QString& path);
    ~NavDbConnection();

    NavDbConnection(const NavDbConnection&) = delete;
    NavDbConnection& operator=(const NavDbConnection&) = delete;

    bool open();
    void close();
    // Begins the run's transaction and takes the write lock at once; false when the database
    // refuses it (locked beyond the busy time-out, not a database), in which case the caller writes
    // nothing rather than committing row by row.
    bool begin();
    // Commits the run's transaction. After a recorded failure, or when the commit itself fails,
    // everything the run wrote is rolled back, one warning names the first failure, and false is
    // returned, so no half-written import stays behind.
    bool commit();
    void rollback();
    QSqlDatabase& database() { return m_db; }

    // A statement of the import (a delete, a replacement of a table); false when it failed or an
    // earlier one had.
    bool exec(const QString& sql);
    // A statement whose failure is expected on some files and harmless (adding a column a table
    // may already have, creating a table or index that may exist in another shape).
    void execTolerant(const QString& sql);
    // Creates what the statements create where it is missing ("IF NOT EXISTS"); tolerant, since a
    // table of another shape may refuse an index.
    void createMissing(const QList<QString>& statements);

    // The import's first database failure, as statements report it.
    void recordFailure(const QString& statement, const QString& error);
    bool failed() const { return m_failed; }

    // How long an import waits in all for another connection's lock (5000 ms unless changed).
    static int busyTimeoutMs();
    static void setBusyTimeoutMs(int milliseconds);
    // Tests only: runs on every connection right after it opened (to make it read-only, say);
    // an empty function removes it.
    static void setOpenHook(std::function<void(QSqlDatabase&)> hook);

private:
    void setBusyTimeout(int milliseconds);
    int remainingWaitMs() const;

    QString m_name;
    QSqlDatabase m_db;
    QElapsedTimer m_opened;
    bool m_failed = false;
    QString m_failure;
};

// Row counts of `tables`, in their order, read over the named connection. A table that is missing,
// or a database that does not open, counts 0: the counts only ever feed summaries.
QList<qint64> countTableRows(const QString& path, const QString& connectionName, const QStringList& tables);
