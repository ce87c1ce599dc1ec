#pragma once

#include <QString>
#include <QStringList>

// Builds small navigation databases for the tests with plain SQL, in the table shapes the
// importers write (the base shape and the older BGL leg table).
class NavFixtureDb
{
public:
    // A database of the base shape holding the given rows; its path, or empty on failure.
    static QString create(const QString& path, const QStringList& rows);
    // Creates every table and index of the base shape that is missing.
    static bool createBaseSchema(const QString& path);
    // The older procedure_legs shape (transition, altitude1, no fix_type1).
    static bool createLegacyLegTable(const QString& path);
    // Runs the statements in order in one transaction; false (with a warning) at the first failure.
    static bool exec(const QString& path, const QStringList& statements);
    static QStringList baseSchemaStatements();
    // The airway A1 from AAA (31.5, 121.0) over BBB (34, 119) to CCC (37, 118): two legs.
    static QStringList airwayA1Rows();
};
