/*
 * Every reading helper goes through rows() and picks its answer out of the list that comes back,
 * while exec() is the writing path with a connection name of its own. The readers report no
 * errors: a database that does not open or a statement that fails gives an empty list, just like a
 * query without matches. Table and type names are pasted into the SQL text, so callers pass plain
 * names.
 */
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

// Reads rows back from a navigation database file with plain SQL, on a connection of the test's
// own that is closed again before returning.
namespace navdbtest {

inline QList<QVariantList> rows(const QString& dbPath, const QString& sql)
{
    const QString name = QStringLiteral("navdbtest_read");
    QList<QVariantList> out;
    {
        // The inner block destroys the handle and the query before removeDatabase() runs, as Qt
        // warns about a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                while (q.next()) {
                    QVariantList row;
                    for (int i = 0; i < q.record().count(); ++i)
                        row << q.value(i);
                    out << row;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Gives the first column of the first row, or an invalid QVariant when there is no row.
inline QVariant value(const QString& dbPath, const QString& sql)
{
    const auto r = rows(dbPath, sql);
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

inline int count(const QString& dbPath, const QString& table)
{
    // An invalid value converts to 0, so a missing table counts like an empty one.
    return value(dbPath, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// The first column of every row of a query, as text.
inline QStringList firstColumn(const QString& dbPath, const QString& sql)
{
    QStringList out;
    for (const QVariantList& r : rows(dbPath, sql))
        out << r.first().toString();
    return out;
}

inline bool exec(const QString& dbPath, const QStringList& statements)
{
    const QString name = QStringLiteral("navdbtest_write");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        ok = db.open();
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            // After the first failure the && skips the remaining statements. Those before it stay
            // applied, unless the list opened a transaction itself.
            ok = ok && q.exec(sql);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

inline QStringList columns(const QString& dbPath, const QString& table)
{
    QStringList names;
    // SQLite's table_info returns the column number first and the column name second, hence index
    // 1.
    for (const QVariantList& r : rows(dbPath, QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names << r.at(1).toString();
    return names;
}

inline QStringList objects(const QString& dbPath, const QString& type)
{
    QStringList names;
    for (const QVariantList& r : rows(dbPath, QStringLiteral("SELECT name FROM sqlite_master WHERE type='%1' "
                                                             "AND name NOT LIKE 'sqlite_%' ORDER BY name")
                                                  .arg(type)))
        names << r.at(0).toString();
    return names;
}

} // namespace navdbtest
