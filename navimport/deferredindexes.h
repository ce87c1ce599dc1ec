#pragma once

#include <QList>
#include <QString>

#include <initializer_list>

class NavDbConnection;

// Builds the indexes of a bulk-filled table once after its rows instead of row by row: an index
// kept up to date through a million inserts in file order is written all over, one made after
// them is written once, in key order.
//
// For each of the named tables that holds no row when the object is made, the indexes made by
// CREATE INDEX that are not UNIQUE are dropped within the import's transaction; restore() makes
// them again with their own statements. Unique keys and primary keys stay, so the rows the
// table keeps or replaces are the same. A table that already holds rows keeps its indexes: an
// import that adds to it would pay for indexing the old rows again. If the import fails, its
// rollback brings the dropped indexes back with everything else.
class DeferredIndexes
{
public:
    DeferredIndexes(NavDbConnection& conn, std::initializer_list<const char*> tables);
    // Restores what is still dropped (on a failed connection that writes nothing, and the
    // rollback keeps the old indexes).
    ~DeferredIndexes();

    DeferredIndexes(const DeferredIndexes&) = delete;
    DeferredIndexes& operator=(const DeferredIndexes&) = delete;

    // Creates the dropped indexes again; false when one could not be made (recorded on the
    // connection as the import's failure). Reading a deferred table by one of its indexes must
    // wait until this has run.
    bool restore();

private:
    NavDbConnection& m_conn;
    QList<QString> m_creates;
};
