#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Holds a read transaction on a navigation database while it lives, so that an import's commit
// cannot take the write lock and fails: the way to make a write fail without file permissions.
namespace navdbtest {

class ReaderLock
{
public:
    explicit ReaderLock(const QString& dbPath, const QString& table)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        db.setDatabaseName(dbPath);
        if (!db.open())
            return;
        m_query = new QSqlQuery(db);
        m_query->exec(QStringLiteral("BEGIN"));
        m_held = m_query->exec(QStringLiteral("SELECT * FROM %1").arg(table)) && m_query->next();
    }
    ~ReaderLock()
    {
        if (m_query) {
            m_query->finish();
            m_query->exec(QStringLiteral("COMMIT"));
            delete m_query;
        }
        QSqlDatabase::database(name(), false).close();
        QSqlDatabase::removeDatabase(name());
    }
    ReaderLock(const ReaderLock&) = delete;
    ReaderLock& operator=(const ReaderLock&) = delete;

    // False when the table had no row to hold the read on.
    bool held() const { return m_held; }

private:
    static QString name() { return QStringLiteral("navdbtest_reader_lock"); }
    QSqlQuery* m_query = nullptr;
    bool m_held = false;
};

} // namespace navdbtest
