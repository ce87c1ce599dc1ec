#include "navimport/deferredindexes.h"

#include "navimport/navdbconnection.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

bool holdsNoRow(QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    // A table that is missing or unreadable counts as holding rows: its indexes are left alone.
    return query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quotedName(table))) && query.next()
        && query.value(0).toInt() == 0;
}

} // namespace

DeferredIndexes::DeferredIndexes(NavDbConnection& conn, std::initializer_list<const char*> tables)
    : m_conn(conn)
{
    if (conn.failed())
        return;
    QSqlDatabase& db = conn.database();
    for (const char* name : tables) {
        const QString table = QString::fromUtf8(name);
        if (!holdsNoRow(db, table))
            continue;
        // Origin 'c' is an index of its own CREATE INDEX statement, as opposed to the ones SQLite
        // makes for UNIQUE and PRIMARY KEY constraints, which can neither be dropped nor left out.
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT m.name, m.sql FROM pragma_index_list(?) AS l "
                                     "JOIN sqlite_master AS m ON m.type = 'index' AND m.name = l.name "
                                     "WHERE l.\"unique\" = 0 AND l.origin = 'c' AND m.sql IS NOT NULL"));
        query.addBindValue(table);
        if (!query.exec())
            continue;
        QList<QString> names;
        while (query.next()) {
            names << query.value(0).toString();
            m_creates << query.value(1).toString();
        }
        query.finish();
        for (const QString& index : names)
            conn.exec(QStringLiteral("DROP INDEX %1").arg(quotedName(index)));
    }
}

DeferredIndexes::~DeferredIndexes()
{
    restore();
}

bool DeferredIndexes::restore()
{
    bool ok = true;
    for (const QString& create : std::as_const(m_creates))
        ok = m_conn.exec(create) && ok;
    m_creates.clear();
    return ok;
}
