#include "recording/walcheckpointer.h"

#include "recording/flightrecordersql.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

namespace {

QString uniqueConnectionName(const void* owner)
{
    return QStringLiteral("WalCheckpointer-%1").arg(quintptr(owner), 0, 16);
}

// The file as an SQLite address that opens it for reading and writing, but fails instead of
// creating it when it is not there; characters of the path that mean something in an address are
// escaped.
QString existingFileUri(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
           + QStringLiteral("?mode=rw");
}

} // namespace

WalCheckpointer::WalCheckpointer(const QString& path, const platform::FileIdentity& identity)
    : m_path(path)
    , m_identity(identity)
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
    if (!openConnection())
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // A failed or partial copy loses nothing: the rows stay in the log, and the next request or
    // the owner's close copies them.
    const bool overgrown = QFileInfo(m_path + QStringLiteral("-wal")).size() > MaxLogBytes;
    QSqlQuery(db).exec(QLatin1String(overgrown ? FlightRecorderSql::CheckpointTruncate : FlightRecorderSql::Checkpoint));
    QMutexLocker lock(&m_mutex);
    if (m_durations.size() >= MaxDurations)
        m_durations.removeFirst();
    m_durations.append(double(timer.nsecsElapsed()) / 1e6);
}

bool WalCheckpointer::openConnection()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        return true;
    if (m_beforeOpen)
        m_beforeOpen();
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(existingFileUri(m_path));
    }
    if (!db.open()) {
        qDebug().noquote() << "[FlightRecorder] No log copy, the file is not there:" << m_path;
        return false;
    }
    // Opened by its path: a file put there since the owner opened its own is another file, whose
    // log is not the owner's to copy.
    if (platform::fileIdentity(m_path) != m_identity) {
        db.close();
        qDebug().noquote() << "[FlightRecorder] No log copy, another file is at" << m_path;
        return false;
    }
    return true;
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
