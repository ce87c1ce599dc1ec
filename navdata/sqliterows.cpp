/*
 * Runs one statement directly on SQLite and converts its cells on request. The constructor
 * prepares the statement and takes the first step, next() hands out that row before stepping
 * further, and the accessors read the current row, so they need a next() that returned true.
 * Numbers and flags have short paths for the common storage classes and leave the rest to value()
 * and its variant conversions.
 */
#include "navdata/sqliterows.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

#include <limits>

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver wraps its handle in a variant, and the type name is checked before the cast
    // because another driver's handle would be a different type. The variant stores the pointer
    // itself, hence the extra dereference.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

namespace {

bool isAscii(const char* bytes, int size)
{
    for (int i = 0; i < size; ++i) {
        // Plain char may be signed, and a byte such as 0xC3 would then be negative and pass as
        // ASCII without the cast.
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

// The cell as one value: each sqlite3_column_*() call takes the connection's mutex, the value's
// own accessors do not, and a statement is only ever stepped on the thread that reads it.
sqlite3_value* cell(sqlite3_stmt* stmt, int column)
{
    return sqlite3_column_value(stmt, column);
}

} // namespace

SqliteRows::SqliteRows(const QSqlDatabase& db, const char* sql)
{
    sqlite3* handle = sqliteHandle(db);
    // After a failure here both row flags are still false, so next() returns false without
    // touching the statement.
    if (!handle || sqlite3_prepare_v2(handle, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        return;
    // An empty result ends at once with SQLITE_DONE, which counts as ok but leaves no row pending.
    const int first = sqlite3_step(m_stmt);
    m_ok = first == SQLITE_ROW || first == SQLITE_DONE;
    m_pending = first == SQLITE_ROW;
}

SqliteRows::~SqliteRows()
{
    sqlite3_finalize(m_stmt);
}

bool SqliteRows::next()
{
    if (m_pending) {
        m_pending = false;
        m_row = true;
    } else {
        // Once m_row is false the statement is not stepped again; stepping a finished statement
        // could start the query over.
        m_row = m_row && sqlite3_step(m_stmt) == SQLITE_ROW;
    }
    return m_row;
}

QVariant SqliteRows::value(int column) const
{
    sqlite3_value* v = cell(m_stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        // Only text cells get here, and text() calls back into value() only for other classes, so
        // the two do not loop.
        return QVariant(text(column));
    }
}

// NULL reads as the driver's null text, which every conversion below turns into 0 or false.
double SqliteRows::real(int column) const
{
    sqlite3_value* v = cell(m_stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_INTEGER:
        return double(sqlite3_value_int64(v));
    case SQLITE_NULL:
        return 0.0;
    default:
        return value(column).toDouble();
    }
}

int SqliteRows::integer(int column) const
{
    sqlite3_value* v = cell(m_stmt, column);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(v);
        // An integer outside the range of int falls through to the variant's conversion, as floats
        // and texts do.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
    } else if (type == SQLITE_NULL) {
        return 0;
    }
    return value(column).toInt();
}

bool SqliteRows::boolean(int column) const
{
    sqlite3_value* v = cell(m_stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v) != 0;
    case SQLITE_NULL:
        return false;
    default:
        // For a text cell the variant's rule applies: empty, "0" and "false" are false, other
        // texts true.
        return value(column).toBool();
    }
}

bool SqliteRows::isNull(int column) const
{
    return sqlite3_value_type(cell(m_stmt, column)) == SQLITE_NULL;
}

QString SqliteRows::text(int column) const
{
    int size = 0;
    const char* bytes = utf8(column, &size);
    if (!bytes)
        return value(column).toString();
    // ASCII reads the same in every decoder; anything else takes SQLite's own UTF-16 conversion,
    // the one the Qt driver uses, so malformed bytes decode as they always did.
    if (isAscii(bytes, size))
        return QString::fromLatin1(bytes, size);
    // SQLite gives the length in bytes, so 6 bytes make 3 UTF-16 units.
    return QString(static_cast<const QChar*>(sqlite3_column_text16(m_stmt, column)),
                   sqlite3_column_bytes16(m_stmt, column) / qsizetype(sizeof(QChar)));
}

const char* SqliteRows::utf8(int column, int* size) const
{
    sqlite3_value* v = cell(m_stmt, column);
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return nullptr;
    // The text is fetched before its size, so the size is that of the UTF-8 form. The bytes belong
    // to SQLite and must be used before the next step or the end of this object.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
    *size = sqlite3_value_bytes(v);
    // Null is kept for cells that are not text, because text() answers it by calling value().
    return bytes ? bytes : "";
}
