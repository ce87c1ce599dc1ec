#include "navimport/bulkstatement.h"

#include "navimport/navdbconnection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>

#include <algorithm>

#ifdef TOLMAR_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace {

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The stored form of a text: valid UTF-8 as it is, anything else decoded with replacement
// characters and encoded again.
QByteArray normalizedUtf8(QByteArrayView text)
{
    return QString::fromUtf8(text).toUtf8();
}

bool g_directEnabled = true;

// SQLite's result code for a row that a key or constraint of the table refuses (the low byte of
// the extended codes). Such a row is the table's decision about that row, not a failure of the
// database: the import skips it, as the tables' keys are there to do.
constexpr int kConstraintCode = 19;

bool refusedByKey(int resultCode)
{
    return (resultCode & 0xff) == kConstraintCode;
}

#ifdef TOLMAR_SQLITE_DIRECT
sqlite3* directHandle(QSqlDatabase& db)
{
    if (!g_directEnabled)
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3* raw = *static_cast<sqlite3* const*>(handle.data());
    if (!raw)
        return nullptr;
    // Only hand the handle to our SQLite when the driver was built on the same one.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT sqlite_version(), sqlite_source_id()")) || !q.next())
        return nullptr;
    if (q.value(0).toString() != QLatin1String(sqlite3_libversion())
        || q.value(1).toString() != QLatin1String(sqlite3_sourceid()))
        return nullptr;
    return raw;
}
#endif

} // namespace

struct BulkStatement::Impl
{
#ifdef TOLMAR_SQLITE_DIRECT
    sqlite3* handle = nullptr;
    sqlite3_stmt* stmt = nullptr;
#endif
    std::unique_ptr<QSqlQuery> query;
    QVector<QByteArray> owned;
    NavDbConnection* conn = nullptr;
    bool prepared = false;
    QString sql;
    QString prepareError;

    void prepare(QSqlDatabase& db, const char* sql);
    QString lastError() const;
};

void BulkStatement::Impl::prepare(QSqlDatabase& db, const char* sql)
{
#ifdef TOLMAR_SQLITE_DIRECT
    if (sqlite3* direct = directHandle(db)) {
        if (sqlite3_prepare_v2(direct, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
        if (stmt) {
            handle = direct;
            owned.resize(sqlite3_bind_parameter_count(stmt));
            prepared = true;
            return;
        }
    }
#endif
    query = std::make_unique<QSqlQuery>(db);
    prepared = query->prepare(QString::fromUtf8(sql));
}

QString BulkStatement::Impl::lastError() const
{
#ifdef TOLMAR_SQLITE_DIRECT
    if (stmt)
        return QString::fromUtf8(sqlite3_errmsg(handle));
#endif
    return query->lastError().text();
}

BulkStatement::BulkStatement(QSqlDatabase& db, const char* sql)
    : d(new Impl)
{
    d->prepare(db, sql);
}

BulkStatement::BulkStatement(NavDbConnection& conn, const char* sql)
    : d(new Impl)
{
    d->conn = &conn;
    if (conn.failed())
        return;
    d->prepare(conn.database(), sql);
    // A table of another shape refuses the statement; that only fails the import when a row is
    // to be written into it.
    if (!d->prepared) {
        d->sql = QString::fromUtf8(sql);
        d->prepareError = d->lastError();
    }
}

BulkStatement::~BulkStatement()
{
#ifdef TOLMAR_SQLITE_DIRECT
    if (d->stmt)
        sqlite3_finalize(d->stmt);
#endif
}

bool BulkStatement::isDirect(QSqlDatabase& db)
{
#ifdef TOLMAR_SQLITE_DIRECT
    return directHandle(db) != nullptr;
#else
    Q_UNUSED(db);
    return false;
#endif
}

void BulkStatement::setDirectBindingEnabled(bool enabled)
{
    g_directEnabled = enabled;
}

void BulkStatement::bindInt(int pos, qint64 value)
{
#ifdef TOLMAR_SQLITE_DIRECT
    if (d->stmt) {
        sqlite3_bind_int64(d->stmt, pos + 1, value);
        return;
    }
#endif
    if (d->query)
        d->query->bindValue(pos, value);
}

void BulkStatement::bindDouble(int pos, double value)
{
#ifdef TOLMAR_SQLITE_DIRECT
    if (d->stmt) {
        sqlite3_bind_double(d->stmt, pos + 1, value);
        return;
    }
#endif
    if (d->query)
        d->query->bindValue(pos, value);
}

void BulkStatement::bindText(int pos, QByteArrayView utf8)
{
#ifdef TOLMAR_SQLITE_DIRECT
    if (d->stmt) {
        if (pos < 0 || pos >= d->owned.size())
            return;
        if (utf8.isEmpty()) {
            sqlite3_bind_text(d->stmt, pos + 1, "", 0, SQLITE_STATIC);
        } else if (isAscii(utf8)) {
            // The line buffer stays unchanged until the row is executed.
            sqlite3_bind_text(d->stmt, pos + 1, utf8.data(), int(utf8.size()), SQLITE_STATIC);
        } else {
            d->owned[pos] = normalizedUtf8(utf8);
            sqlite3_bind_text(d->stmt, pos + 1, d->owned[pos].constData(), int(d->owned[pos].size()), SQLITE_STATIC);
        }
        return;
    }
#endif
    if (d->query)
        d->query->bindValue(pos, utf8.isEmpty() ? QStringLiteral("") : QString::fromUtf8(utf8));
}

void BulkStatement::bindNull(int pos)
{
#ifdef TOLMAR_SQLITE_DIRECT
    if (d->stmt) {
        sqlite3_bind_null(d->stmt, pos + 1);
        return;
    }
#endif
    if (d->query)
        d->query->bindValue(pos, QVariant());
}

bool BulkStatement::exec()
{
    if (d->conn && d->conn->failed())
        return false;
    if (!d->prepared) {
        if (d->conn)
            d->conn->recordFailure(d->sql, d->prepareError);
        return false;
    }
    bool ok = false;
#ifdef TOLMAR_SQLITE_DIRECT
    if (d->stmt) {
        const int rc = sqlite3_step(d->stmt);
        ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
        // The message belongs to the step; reset may replace it.
        if (!ok && d->conn && !refusedByKey(rc))
            d->conn->recordFailure(QString::fromUtf8(sqlite3_sql(d->stmt)), d->lastError());
        sqlite3_reset(d->stmt);
        return ok;
    }
#endif
    if (!d->query)
        return false;
    ok = d->query->exec();
    if (!ok && d->conn && !refusedByKey(d->query->lastError().nativeErrorCode().toInt()))
        d->conn->recordFailure(d->query->lastQuery(), d->lastError());
    return ok;
}
