#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
class QSqlDatabase;

// Reads the rows of one SELECT straight from the SQLite handle of an open QSQLITE connection,
// front to back. Large tables go through here because Qt's row cache turns every cell into a
// variant and every text into a fresh UTF-16 copy; values come out exactly as QSqlQuery::value()
// and Qt's variant conversions would give them.
class SqliteRows
{
public:
    SqliteRows(const QSqlDatabase& db, const char* sql);
    ~SqliteRows();
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    // False when the statement could not be prepared or its first step failed, like a failed exec.
    bool ok() const { return m_ok; }
    bool next();

    // The cell as the QSQLITE driver hands it out.
    QVariant value(int column) const;
    QString text(int column) const;
    double real(int column) const { return value(column).toDouble(); }
    int integer(int column) const { return value(column).toInt(); }
    bool boolean(int column) const { return value(column).toBool(); }

    // The raw UTF-8 bytes of a text cell; null for any other storage class.
    const char* utf8(int column, int* size) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_ok = false;
    bool m_pending = false; // the first row was stepped to check the statement
    bool m_row = false;
};
