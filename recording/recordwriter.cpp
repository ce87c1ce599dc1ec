#include "recording/recordwriter.h"

#include "recording/walcheckpointer.h"

#include <QDebug>

#include <sqlite3.h>

namespace {

// Binds a text without copying it; the text must stay unchanged until the statement has run. Texts
// are stored as '' when empty or null (a null pointer would store NULL), as the columns' default is,
// so that a filter on '' finds them.
void bindText(sqlite3_stmt* insert, int column, const QString& text)
{
    const void* chars = text.isEmpty() ? static_cast<const void*>(u"") : static_cast<const void*>(text.constData());
    sqlite3_bind_text16(insert, column, chars, int(text.size() * 2), SQLITE_STATIC);
}

// Writes one row in the insert statement's column order, bound straight to SQLite: through
// QSqlQuery every cell became a variant that the driver converted again at each execution, about
// half of a tick's time. Returns SQLite's result code (SQLITE_DONE when the row went in).
int insertRow(sqlite3_stmt* insert, const RecordRow& row)
{
    sqlite3_bind_int64(insert, 1, row.timestamp);
    bindText(insert, 2, row.agentId);
    bindText(insert, 3, row.callsign);
    const double reals[] = {row.lat, row.lon, row.alt, row.heading, row.groundSpeed, row.verticalSpeed, row.pitch,
                            row.roll};
    int column = 4;
    for (double value : reals)
        sqlite3_bind_double(insert, column++, value);
    sqlite3_bind_int(insert, column++, row.onGround ? 1 : 0);
    sqlite3_bind_int(insert, column++, row.paused ? 1 : 0);
    sqlite3_bind_double(insert, column++, row.fuelTotalKg);
    sqlite3_bind_double(insert, column++, row.locDeviation);
    sqlite3_bind_double(insert, column++, row.gsDeviation);
    bindText(insert, column, row.failures);
    const int code = sqlite3_step(insert);
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    return code;
}

} // namespace

QSqlError sqliteError(sqlite3* handle, int code)
{
    return QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                     QString::number(code));
}

RecordWriter::RecordWriter(sqlite3* handle, sqlite3_stmt* insert, WalCheckpointer* checkpointer, int checkpointRows,
                           int checkpointTicks, std::function<void()> failed)
    : m_handle(handle)
    , m_insert(insert)
    , m_checkpointer(checkpointer)
    , m_checkpointRows(checkpointRows)
    , m_checkpointTicks(checkpointTicks)
    , m_failed(std::move(failed))
{
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("RecordWriter"));
    m_thread->start();
}

RecordWriter::~RecordWriter()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_queued.wakeAll();
    }
    m_thread->wait();
}

void RecordWriter::enqueue(std::vector<RecordRow> rows)
{
    QMutexLocker lock(&m_mutex);
    while (m_queue.size() >= size_t(MaxQueuedTicks))
        m_progress.wait(&m_mutex);
    m_queue.push_back(std::move(rows));
    m_queued.wakeOne();
}

void RecordWriter::flush()
{
    QMutexLocker lock(&m_mutex);
    while (!m_queue.empty() || m_writing)
        m_progress.wait(&m_mutex);
}

QSqlError RecordWriter::takeFailure()
{
    QMutexLocker lock(&m_mutex);
    if (!m_failure.isValid())
        return {};
    while (!m_queue.empty() || m_writing)
        m_progress.wait(&m_mutex);
    QSqlError failure = m_failure;
    m_failure = QSqlError();
    return failure;
}

void RecordWriter::run()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        while (m_queue.empty() && !m_stopping)
            m_queued.wait(&m_mutex);
        if (m_queue.empty())
            return;
        const std::vector<RecordRow> rows = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        const bool leftOut = m_failure.isValid();
        m_progress.wakeAll();
        lock.unlock();
        const QSqlError error = leftOut ? QSqlError() : write(rows);
        lock.relock();
        m_writing = false;
        const bool firstFailure = error.isValid() && !m_failure.isValid();
        if (firstFailure)
            m_failure = error;
        m_progress.wakeAll();
        if (firstFailure && m_failed) {
            lock.unlock();
            m_failed();
            lock.relock();
        }
    }
}

QSqlError RecordWriter::write(const std::vector<RecordRow>& rows)
{
    // One transaction per tick instead of one commit per row; when it is refused each row commits
    // alone.
    const bool inTransaction = sqlite3_exec(m_handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    QSqlError failure;
    for (const RecordRow& row : rows) {
        const int code = insertRow(m_insert, row);
        if (code != SQLITE_DONE && !failure.isValid()) {
            failure = sqliteError(m_handle, code);
            qWarning().noquote() << "[FlightRecorder] Insert failed:" << failure.text();
        }
    }
    // A tick whose rows did not all go in is dropped whole (a full disk has usually undone the
    // transaction already).
    if (inTransaction && failure.isValid()) {
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (inTransaction) {
        failure = commit();
    }
    countForCheckpoint(int(rows.size()));
    return failure;
}

// A disk full at commit is told with SQLite's own code and message.
QSqlError RecordWriter::commit()
{
    const int code = sqlite3_exec(m_handle, "COMMIT", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
        return {};
    const QSqlError failure = sqliteError(m_handle, code);
    qWarning().noquote() << "[FlightRecorder] Insert failed:" << failure.text();
    if (!sqlite3_get_autocommit(m_handle))
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    return failure;
}

void RecordWriter::countForCheckpoint(int rows)
{
    if (!m_checkpointer)
        return;
    m_rowsSinceCheckpoint += rows;
    ++m_ticksSinceCheckpoint;
    if (m_rowsSinceCheckpoint >= m_checkpointRows || m_ticksSinceCheckpoint >= m_checkpointTicks) {
        m_rowsSinceCheckpoint = 0;
        m_ticksSinceCheckpoint = 0;
        m_checkpointer->request();
    }
}
