/*
 * Turns decoded BGL records into the values the navigation database stores. The small code
 * functions map one number to one column text and keep no state. Two parts combine several
 * records: WaypointPositions is filled once from a complete waypoint list and then queried for
 * airway ends, and procedureRows joins procedures with their legs through a shared text key.
 * legRow copies a single leg into the row type its table writer takes.
 */
#include "navimport/bgldbvalues.h"

#include "navimport/navdbschema.h"

#include <QMap>
#include <QStringList>

#include <cmath>
#include <iterator>
#include <limits>

namespace bgldb {

QList<QString> bglShapeStatements()
{
    return navdb::bglShapeStatements();
}

QList<QString> bglTables()
{
    return {QStringLiteral("airports"),      QStringLiteral("runways"),       QStringLiteral("navaids"),
            QStringLiteral("waypoints"),     QStringLiteral("airspaces"),     QStringLiteral("frequencies"),
            QStringLiteral("parkings"),      QStringLiteral("towers"),        QStringLiteral("taxiway_nodes"),
            QStringLiteral("taxiway_edges"), QStringLiteral("airways"),       QStringLiteral("procedures"),
            QStringLiteral("procedure_legs")};
}

QString runwaySurfaceText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("ASPH");
    case 2: return QStringLiteral("CONC");
    case 3: return QStringLiteral("TURF");
    case 4: return QStringLiteral("DIRT");
    case 5: return QStringLiteral("GRVL");
    case 6: return QStringLiteral("SAND");
    default: return QString();
    }
}

QString runwayDesignatorText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("L");
    case 2: return QStringLiteral("R");
    case 3: return QStringLiteral("C");
    // readRunway appends this text to the runway number, so an unknown code leaves the bare
    // number: 16 with code 1 gives "16L", 9 with code 0 gives "9".
    default: return QString();
    }
}

QString comTypeText(int code)
{
    switch (code) {
    case 100: return QStringLiteral("ATIS");
    case 101: return QStringLiteral("UNICOM");
    case 105: return QStringLiteral("GND");
    case 106: return QStringLiteral("TWR");
    case 107: return QStringLiteral("APP");
    case 108: return QStringLiteral("DEP");
    case 109: return QStringLiteral("CTAF");
    default: return QString();
    }
}

QString parkingTypeText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("RAMP_GA");
    case 2: return QStringLiteral("RAMP_CARGO");
    case 3: return QStringLiteral("RAMP_MIL");
    case 4: return QStringLiteral("GATE");
    // Unlike the other code texts this one is not null for unknown codes: 0 or 5 is stored as
    // "RAMP".
    default: return QStringLiteral("RAMP");
    }
}

QString taxiPathRestriction(int code)
{
    switch (code) {
    case 1: return QStringLiteral("taxi");
    case 2: return QStringLiteral("runway");
    case 3: return QStringLiteral("parking");
    case 4: return QStringLiteral("path");
    case 5: return QStringLiteral("closed");
    case 7: return QStringLiteral("road");
    case 8: return QStringLiteral("painted");
    // Code 6 ends here as well, so a null text alone does not tell a path to be left out from one
    // without a restriction.
    default: return QString();
    }
}

QString boundaryTypeText(int code)
{
    static const char* const names[] = {"CENTER",  "CLASS_B",    "CLASS_C",    "CLASS_D", "CLASS_E",
                                        "RESTRICTED", "PROHIBITED", "MOA", "DANGER",  "TMA"};
    // The array position is the code, so reordering the names would relabel stored airspaces. Code
    // 9 gives "TMA", code 10 gives "10".
    if (code >= 0 && code < int(std::size(names)))
        return QLatin1String(names[code]);
    return QString::number(code);
}

QString routeLevelText(int routeType)
{
    if (routeType == 1)
        return QStringLiteral("LOW");
    if (routeType == 3)
        return QStringLiteral("BOTH");
    // Code 2 lands here, and so do 0 and unknown codes.
    return QStringLiteral("HIGH");
}

QString ringText(const QList<QPointF>& ring)
{
    QStringList points;
    points.reserve(ring.size());
    // Six significant digits, not six decimals: 47.123456 becomes "47.1235" and -122.308912
    // becomes "-122.309". The ring is written as given; no closing point is added.
    for (const QPointF& p : ring)
        points << QString::number(p.x(), 'g', 6) + QLatin1Char(',') + QString::number(p.y(), 'g', 6);
    return points.join(QLatin1Char(';'));
}

qint64 truncatedFeet(double feet)
{
    // NaN must go first: it fails both range comparisons below and would reach the cast.
    if (std::isnan(feet))
        return 0;
    // Slightly below 2^63 (about 9.22e18), so whatever passes both checks fits the cast. Inside
    // the range 2.7 gives 2 and -2.7 gives -2.
    constexpr double limit = 9.0e18;
    if (feet >= limit)
        return std::numeric_limits<qint64>::max();
    if (feet <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(feet); // towards zero
}

WaypointPositions::WaypointPositions(const QList<BglWaypoint>& waypoints)
{
    for (const BglWaypoint& w : waypoints) {
        if (w.ident.isEmpty() || w.lat == 0.0 || w.lon == 0.0)
            continue;
        // Appending keeps the entry order on which the tie rule in resolve depends.
        m_positions[w.ident].append(QPointF(w.lat, w.lon));
    }
}

QPointF WaypointPositions::resolve(const QString& ident, double lat, double lon) const
{
    const auto it = m_positions.constFind(ident);
    if (it == m_positions.cend())
        return QPointF(0.0, 0.0);
    const QVector<QPointF>& candidates = it.value();
    // A lone candidate is taken however far it lies from the given position.
    if (candidates.size() == 1)
        return candidates.first();
    // Most recently entered first, strict comparison: on a tie the later waypoint stays.
    double best = 1e18;
    QPointF chosen(0.0, 0.0);
    // With (47, 8) entered before (47, 12) and a query at (47, 10), both distances are 4. The
    // later one is tried first and stays, because 4 < 4 fails.
    for (auto c = candidates.crbegin(); c != candidates.crend(); ++c) {
        const double dLat = c->x() - lat;
        const double dLon = c->y() - lon;
        const double d = dLat * dLat + dLon * dLon;
        if (d < best) {
            best = d;
            chosen = *c;
        }
    }
    return chosen;
}

QList<ProcedureRow> procedureRows(const QList<BglProcedure>& procedures, const QList<BglProcedureLeg>& legs)
{
    const auto key = [](const QString& airport, const QString& type, const QString& name) {
        return airport + QLatin1Char('|') + type + QLatin1Char('|') + name;
    };
    QMap<QString, QStringList> runwaysByProcedure;
    for (const BglProcedure& p : procedures) {
        const QString k = key(p.airportIdent, p.type, p.name);
        // The empty list makes a procedure without runway legs show up in the result. Repeated
        // procedures share one entry.
        if (!runwaysByProcedure.contains(k))
            runwaysByProcedure.insert(k, QStringList());
    }
    for (const BglProcedureLeg& leg : legs) {
        if (leg.runway.isEmpty())
            continue;
        // Legs only add runways to known procedures; a leg without a matching procedure creates no
        // row.
        const auto it = runwaysByProcedure.find(key(leg.airportIdent, leg.procedureType, leg.procedureName));
        if (it != runwaysByProcedure.end() && !it->contains(leg.runway))
            it->append(leg.runway);
    }

    QList<ProcedureRow> rows;
    for (auto it = runwaysByProcedure.cbegin(); it != runwaysByProcedure.cend(); ++it) {
        // Empty parts are kept so that a procedure with an empty text still splits into three.
        const QStringList parts = it.key().split(QLatin1Char('|'), Qt::KeepEmptyParts);
        if (parts.size() != 3)
            continue;
        if (it.value().isEmpty()) {
            rows.append({parts.at(0), parts.at(1), QStringLiteral(""), parts.at(2)});
            continue;
        }
        // The braces fill ProcedureRow in field order, where the runway comes before the name,
        // unlike in the key.
        for (const QString& runway : it.value())
            rows.append({parts.at(0), parts.at(1), runway, parts.at(2)});
    }
    return rows;
}

navdb::ProcedureLegWriter::BglRow legRow(const BglProcedureLeg& leg)
{
    navdb::ProcedureLegWriter::BglRow row;
    row.airport = leg.airportIdent;
    row.procName = leg.procedureName;
    row.procType = leg.procedureType;
    row.runway = leg.runway;
    row.transition = leg.transition;
    row.seq = leg.seq;
    row.fixIdent = leg.fixIdent;
    row.fixRegion = leg.fixRegion;
    row.fixType = leg.fixType;
    row.legType = leg.legType;
    // Numbers are only converted to double here, with no change of unit.
    row.course = double(leg.course);
    row.distanceOrTime = double(leg.distanceOrTime);
    row.altitude1 = double(leg.altitude1);
    row.altitude2 = double(leg.altitude2);
    row.speedLimit = double(leg.speedLimit);
    row.altitudeDescriptor = leg.altitudeDescriptor;
    row.turnDirection = leg.turnDirection;
    row.flyover = leg.flyover;
    return row;
}

} // namespace bgldb
