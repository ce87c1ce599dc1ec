#pragma once

#include "navimport/bglrecords.h"
#include "navimport/navtablewriters.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVector>

class BglReader;

// What the two importers of BGL records (the scenery import and the Navigraph overlay) share: the
// texts the database stores for the simulator's codes, the airspace ring text, the resolution of
// airway ends by ident and the procedure rows.
namespace bgldb {

// The shapes of the thirteen tables a BGL import writes (navdb::bglShapeStatements).
QList<QString> bglShapeStatements();

// The thirteen tables above, in the order the scenery import empties them.
QList<QString> bglTables();

// Codes as the reader keeps them; a null text where the database stores NULL.
QString runwaySurfaceText(int code);   // 1 "ASPH" … 6 "SAND", else null
QString runwayDesignatorText(int code); // 1 "L", 2 "R", 3 "C", else empty
QString comTypeText(int code);         // 100 "ATIS", 101 "UNICOM", 105 "GND" … 109 "CTAF", else null
QString parkingTypeText(int code);     // 1 "RAMP_GA" … 4 "GATE", else "RAMP"
// The restriction of a taxi path; null for codes 0 and above 8. Code 6 paths are not written at
// all: skipTaxiPath tells the caller.
QString taxiPathRestriction(int code);
inline bool skipTaxiPath(int code) { return code == 6; }
QString boundaryTypeText(int code);    // 0 "CENTER" … 9 "TMA", else the code in decimal
QString routeLevelText(int routeType); // 1 "LOW", 3 "BOTH", else "HIGH"

// A ring as stored in airspaces.boundary: "lat,lon" pairs (6 significant digits, no trailing
// zeros) joined by ";".
QString ringText(const QList<QPointF>& ring);

// An altitude in feet cut towards zero to an integer column value; values beyond the column's
// range are clamped (the reader never gives them, but a cast would be undefined).
qint64 truncatedFeet(double feet);

// Positions of the waypoints an airway end may name. Several waypoints may share an ident (in
// different regions); an end takes the one nearest to the waypoint that carries the route entry.
class WaypointPositions
{
public:
    // Enters every waypoint with an ident and a position off (0, 0), in list order.
    explicit WaypointPositions(const QList<BglWaypoint>& waypoints);

    // (0, 0) for an unknown ident; otherwise the candidate with the smallest squared degree
    // distance to (lat, lon), the most recently entered one winning a tie.
    QPointF resolve(const QString& ident, double lat, double lon) const;

private:
    QHash<QString, QVector<QPointF>> m_positions; // x = latitude, y = longitude, in entry order
};

// One procedures row: a procedure for one runway, or for all runways when runwayIdent is ''.
struct ProcedureRow
{
    QString airportIdent;
    QString type;
    QString runwayIdent;
    QString name;
};

// The procedures rows of a reader: per procedure (airport, type, name), one row per runway met
// in its legs in order of first appearance, or one row with an empty runway when there is none.
// Procedures come in ascending order of "airport|type|name"; a procedure whose texts contain
// "|" gives no row (its key no longer splits into three parts).
QList<ProcedureRow> procedureRows(const QList<BglProcedure>& procedures, const QList<BglProcedureLeg>& legs);

// A procedure leg as the legacy leg shape stores it; a null text is stored as ''.
navdb::ProcedureLegWriter::BglRow legRow(const BglProcedureLeg& leg);

} // namespace bgldb
