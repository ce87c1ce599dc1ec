#pragma once

#include <QList>
#include <QString>

// Every shape of the navigation tables, written once. The base shape is what a new file gets;
// the BGL scenery imports and the MSFS 2024 import create the tables they miss in shapes of
// their own, which the offline load reads alike. Writers that replace a table take its single
// statements from here so the replacement has the same shape.
namespace navdb {

// The base shape: the statements that create every table and index, each "IF NOT EXISTS", in the
// order they run on a new file.
QList<QString> baseSchemaStatements();

// "CREATE TABLE IF NOT EXISTS" for the thirteen tables a BGL import writes, in the order they
// are created: airports, runways, navaids, waypoints, airspaces, frequencies, parkings, towers,
// taxiway_nodes, taxiway_edges, airways, procedures, procedure_legs (the legacy leg shape).
QList<QString> bglShapeStatements();

// The tables and indexes the MSFS 2024 import creates after dropping the old tables, in order:
// base airports, runways, navaids and waypoints, BGL airways, base procedures and legs, its own
// frequencies, the meta table, the taxi tables, then the indexes.
QList<QString> msfs2024ShapeStatements();
// Its taxi tables: BGL nodes and parkings, edges with a text direction, and their indexes.
QList<QString> msfs2024TaxiShapeStatements();

QString createProcedureLegsTable();
QString createProcedureLegsIndex();

} // namespace navdb
