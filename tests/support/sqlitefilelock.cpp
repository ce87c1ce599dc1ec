/*
 * Keeps a database locked by leaving an exclusive transaction open on a private connection, and
 * separately watches the Qt log for a load's first message. The lock belongs to one object, while
 * the load flag and the saved handler are shared by the whole process.
 */
#include "support/sqlitefilelock.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

QAtomicInt loadSeen(0);
QAtomicInt lockCounter(0);
QtMessageHandler previousHandler = nullptr;

void noteLoads(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("loadFromDatabase:")))
        loadSeen.storeRelease(1);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

SqliteFileLock::SqliteFileLock(const QString& path)
    : m_name(QStringLiteral("sqlitefilelock_%1").arg(lockCounter.fetchAndAddOrdered(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    // A failed open or a refused BEGIN leaves m_locked false, so callers check locked() before
    // relying on the lock.
    m_locked = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

SqliteFileLock::~SqliteFileLock()
{
    release();
    // A connection may only be removed once no handle to it remains; release() has let go of its
    // own by now.
    QSqlDatabase::removeDatabase(m_name);
}

void SqliteFileLock::release()
{
    // Passing false fetches the connection without opening it, so the destructor's call after an
    // explicit release() finds it closed and does nothing.
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
}

void SqliteFileLock::watchLoads()
{
    // On a repeated call the handler handed back is noteLoads itself; saving that would make it
    // forward to itself without end.
    QtMessageHandler previous = qInstallMessageHandler(noteLoads);
    if (previous != noteLoads)
        previousHandler = previous;
}

bool SqliteFileLock::loadStarted()
{
    return loadSeen.loadAcquire() == 1;
}

void SqliteFileLock::resetLoadStarted()
{
    loadSeen.storeRelease(0);
}
