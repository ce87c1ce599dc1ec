#pragma once

#include <QList>
#include <QString>

// The base shape of the navigation database: the statements that create every table and index,
// each "IF NOT EXISTS", in the order they run on a new file. Writers that replace a table take
// its single statements from here so the replacement has the same shape.
namespace navdb {

QList<QString> baseSchemaStatements();

QString createProcedureLegsTable();
QString createProcedureLegsIndex();

} // namespace navdb
