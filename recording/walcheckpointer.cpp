#include "recording/walcheckpointer.h"

#include "recording/flightrecordersql.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

QString uniqueConnectionName(const void* owner)
{
    return QStringLiteral("WalCheckpointer-%1").arg(quintptr(owner), 0, 16);
}

} // namespace

WalCheckpointer::WalCheckpointer(const QString& path)
    : m_path(path)
    , m_connectionName(uniqueConnectionName(this))
    , m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("WalCheckpointer"));
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

WalCheckpointer::~WalCheckpointer()
{
    stop();
}

void WalCheckpointer::request()
{
    if (m_stopped || m_pending.exchange(true))
        return;
    QMetaObject::invokeMethod(m_context, [this] { checkpoint(); }, Qt::QueuedConnection);
}

void WalCheckpointer::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    // Queued behind any checkpoint still waiting, so those run first.
    QMetaObject::invokeMethod(m_context, [this] { closeConnection(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void WalCheckpointer::waitUntilIdle()
{
    if (!m_stopped)
        QMetaObject::invokeMethod(m_context, [] {}, Qt::BlockingQueuedConnection);
}

QList<double> WalCheckpointer::durations() const
{
    QMutexLocker lock(&m_mutex);
    return m_durations;
}

void WalCheckpointer::checkpoint()
{
    // Cleared first: commits made while this one copies ask for the next.
    m_pending = false;
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_path);
    }
    if (!db.isOpen() && !db.open())
        return;
    // A failed or partial copy loses nothing: the rows stay in the log, and the next request or
    // the owner's close copies them.
    const bool overgrown = QFileInfo(m_path + QStringLiteral("-wal")).size() > MaxLogBytes;
    QSqlQuery(db).exec(QLatin1String(overgrown ? FlightRecorderSql::CheckpointTruncate : FlightRecorderSql::Checkpoint));
    QMutexLocker lock(&m_mutex);
    if (m_durations.size() >= MaxDurations)
        m_durations.removeFirst();
    m_durations.append(double(timer.nsecsElapsed()) / 1e6);
}

void WalCheckpointer::closeConnection()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}
