#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One SQLite connection of the navigation database, registered under the fixed name of the
// operation that uses it. The connection is closed and unregistered when the object goes out of
// scope, so every early return leaves nothing open; queries on it must be destroyed first.
class NavDbConnection
{
public:
    NavDbConnection(const QString& name, const QString& path);
    ~NavDbConnection();

    NavDbConnection(const NavDbConnection&) = delete;
    NavDbConnection& operator=(const NavDbConnection&) = delete;

    bool open();
    void close();
    // Begins the run's transaction; false when the database refuses it (locked, not a database),
    // in which case the caller writes nothing rather than committing row by row.
    bool begin();
    // Commits the run's transaction; when that fails everything the run wrote is rolled back
    // and false is returned, so no half-written import stays behind.
    bool commit();
    void rollback();
    QSqlDatabase& database() { return m_db; }

    // A statement of the import (a delete, a replacement of a table); false when it failed.
    bool exec(const QString& sql);
    // A statement whose failure is expected on some files and harmless (adding a column a table
    // may already have, creating a table or index that may exist in another shape).
    void execTolerant(const QString& sql);

    // The import's first database failure, as statements report it.
    void recordFailure(const QString& statement, const QString& error);
    bool failed() const { return m_failed; }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_failed = false;
};

// Row counts of `tables`, in their order, read over the named connection. A table that is missing,
// or a database that does not open, counts 0: the counts only ever feed summaries.
QList<qint64> countTableRows(const QString& path, const QString& connectionName, const QStringList& tables);
