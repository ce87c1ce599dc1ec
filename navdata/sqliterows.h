#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
class QSqlDatabase;

// The SQLite connection under an open QSQLITE connection, or null for any other driver or a
// closed connection. Statements made on it see and join the Qt connection's transactions; they
// must be finalized before that connection closes.
sqlite3* sqliteHandle(const QSqlDatabase& db);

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

    // The cell as the QSQLITE driver hands it out, and as the variant's conversions turn it into
    // a number or a flag; numbers stored as numbers are read without going through a variant.
    QVariant value(int column) const;
    QString text(int column) const;
    double real(int column) const;
    int integer(int column) const;
    bool boolean(int column) const;
    bool isNull(int column) const;

    // The raw UTF-8 bytes of a text cell; null for any other storage class.
    const char* utf8(int column, int* size) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_ok = false;
    bool m_pending = false; // the first row was stepped to check the statement
    bool m_row = false;
};
