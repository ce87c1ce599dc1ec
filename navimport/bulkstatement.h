#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class NavDbConnection;
class QSqlDatabase;

// One prepared INSERT of a bulk import, reused for every row of a file. Text is bound as UTF-8
// straight from the line being read, so no QString or QVariant is built per value.
//
// When the Qt SQLite driver runs on the very SQLite library this program links (same version
// and source id), the statement talks to that library through the driver's connection handle;
// otherwise it goes through QSqlQuery with the same results, only slower.
class BulkStatement
{
public:
    BulkStatement(QSqlDatabase& db, const char* sql);
    // A statement of an import: a row written through a statement that did not prepare, or one
    // the database cannot write (locked, read-only, not a database, full), is recorded on the
    // connection as the import's failure, and once the connection has one no row is executed any more (so a locked
    // file is waited for once, not once per row). A row that a key or constraint of the table
    // refuses is only skipped: the table's shape decides which rows it keeps.
    BulkStatement(NavDbConnection& conn, const char* sql);
    ~BulkStatement();

    BulkStatement(const BulkStatement&) = delete;
    BulkStatement& operator=(const BulkStatement&) = delete;

    // Positions count from 0, as with QSqlQuery.
    void bindInt(int pos, qint64 value);
    void bindDouble(int pos, double value);
    // Bytes that are not UTF-8 (Latin-1 names) are stored as replacement characters; an empty
    // text is stored as '' (never NULL).
    void bindText(int pos, QByteArrayView utf8);
    void bindNull(int pos);
    // Runs the statement with the values bound; false when the row was refused or not written.
    bool exec();

    // Whether statements on this connection use the direct path (for diagnostics and tests).
    static bool isDirect(QSqlDatabase& db);
    // Lets tests run the QSqlQuery path on a build that has the direct one.
    static void setDirectBindingEnabled(bool enabled);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
