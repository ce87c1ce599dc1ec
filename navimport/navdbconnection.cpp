#include "navimport/navdbconnection.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

int g_busyTimeoutMs = 5000;

std::function<void(QSqlDatabase&)>& openHook()
{
    static std::function<void(QSqlDatabase&)> hook;
    return hook;
}

} // namespace

int NavDbConnection::busyTimeoutMs()
{
    return g_busyTimeoutMs;
}

void NavDbConnection::setBusyTimeoutMs(int milliseconds)
{
    g_busyTimeoutMs = std::max(0, milliseconds);
}

void NavDbConnection::setOpenHook(std::function<void(QSqlDatabase&)> hook)
{
    openHook() = std::move(hook);
}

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
    m_opened.start();
    setBusyTimeout(g_busyTimeoutMs);
    if (openHook())
        openHook()(m_db);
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

void NavDbConnection::setBusyTimeout(int milliseconds)
{
    QSqlQuery(m_db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
}

int NavDbConnection::remainingWaitMs() const
{
    if (!m_opened.isValid())
        return g_busyTimeoutMs;
    return int(std::max<qint64>(0, g_busyTimeoutMs - m_opened.elapsed()));
}

bool NavDbConnection::begin()
{
    // IMMEDIATE takes the write lock now: a file held by another writer, or one that is no
    // database, shows here once instead of in every statement that follows.
    setBusyTimeout(remainingWaitMs());
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    qWarning() << "Cannot begin transaction on" << m_db.databaseName() << query.lastError().text();
    return false;
}

bool NavDbConnection::commit()
{
    if (m_failed) {
        rollback();
        qWarning().noquote() << "Import rolled back, nothing written to" << m_db.databaseName() + QLatin1Char(':')
                             << m_failure;
        return false;
    }
    // What is left of the connection's wait goes to the commit, which needs the readers gone.
    setBusyTimeout(remainingWaitMs());
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("COMMIT")))
        return true;
    qWarning() << "Commit failed on" << m_db.databaseName() << query.lastError().text();
    rollback();
    return false;
}

void NavDbConnection::rollback()
{
    QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

bool NavDbConnection::exec(const QString& sql)
{
    if (m_failed)
        return false;
    QSqlQuery query(m_db);
    if (query.exec(sql))
        return true;
    recordFailure(sql, query.lastError().text());
    return false;
}

void NavDbConnection::execTolerant(const QString& sql)
{
    if (!m_failed)
        QSqlQuery(m_db).exec(sql);
}

void NavDbConnection::createMissing(const QList<QString>& statements)
{
    for (const QString& sql : statements)
        execTolerant(sql);
}

void NavDbConnection::recordFailure(const QString& statement, const QString& error)
{
    if (m_failed)
        return;
    m_failed = true;
    // The statement's first words say what was written (a delete, an insert into which table).
    const QString what = statement.simplified().section(QLatin1Char(' '), 0, 4);
    m_failure = QStringLiteral("%1 (%2 ...)").arg(error, what);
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
