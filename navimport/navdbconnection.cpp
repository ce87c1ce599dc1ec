#include "navimport/navdbconnection.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

NavDbConnection::NavDbConnection(const QString& name, const QString& path)
    : m_name(name)
{
    // A name already registered (by an earlier call that is still unwinding elsewhere cannot
    // happen on one thread) is replaced, as the database layer would on a second addDatabase.
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    m_db.setDatabaseName(path);
}

NavDbConnection::~NavDbConnection()
{
    close();
}

bool NavDbConnection::open()
{
    if (!m_db.isValid() || !m_db.open())
        return false;
    // Bulk imports insert into several indexes in file order, which is random order for the
    // index; a page cache of 64 MiB instead of SQLite's 2 MiB keeps those pages in memory.
    QSqlQuery(m_db).exec(QStringLiteral("PRAGMA cache_size = -65536"));
    return true;
}

void NavDbConnection::close()
{
    if (m_name.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

bool NavDbConnection::begin()
{
    if (m_db.transaction())
        return true;
    qWarning() << "Cannot begin transaction on" << m_db.databaseName() << m_db.lastError().text();
    return false;
}

bool NavDbConnection::commit()
{
    if (m_db.commit())
        return true;
    qWarning() << "Commit failed on" << m_db.databaseName() << m_db.lastError().text();
    m_db.rollback();
    return false;
}

void NavDbConnection::rollback()
{
    m_db.rollback();
}

bool NavDbConnection::exec(const QString& sql)
{
    QSqlQuery query(m_db);
    if (query.exec(sql))
        return true;
    recordFailure(sql, query.lastError().text());
    return false;
}

void NavDbConnection::execTolerant(const QString& sql)
{
    QSqlQuery(m_db).exec(sql);
}

void NavDbConnection::recordFailure(const QString& statement, const QString& error)
{
    Q_UNUSED(statement);
    Q_UNUSED(error);
}

QList<qint64> countTableRows(const QString& path, const QString& connectionName, const QStringList& tables)
{
    QList<qint64> counts;
    NavDbConnection conn(connectionName, path);
    const bool open = conn.open();
    for (const QString& table : tables) {
        qint64 rows = 0;
        if (open) {
            QSqlQuery query(conn.database());
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)) && query.next())
                rows = query.value(0).toLongLong();
        }
        counts << rows;
    }
    return counts;
}
