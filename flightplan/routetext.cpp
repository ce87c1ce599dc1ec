#include "flightplan/routetext.h"

#include "flightplan/airwaypathfinder.h"
#include "flightplan/identresolver.h"

#include <QHash>
#include <QQueue>

namespace {

// The fixes along the airway from the graph node standing for `from` to the nearest (in legs)
// node of the ident `to`, `from` left out; empty when the airway does not join them.
QList<AirwayPathfinder::PathPoint> alongAirway(const AirwayPathfinder& graph, const FlightWaypoint& from,
                                               const QString& airway, const QString& to)
{
    // The node of that very ident nearest to the point; the graph would offer a node of another
    // ident when it has none of this one, which is no start on the airway.
    const QString start = graph.findNearestNode(from.ident, from.lat, from.lon, 0);
    if (start.isEmpty() || graph.node(start).ident != from.ident)
        return {};
    QHash<QString, QString> cameFrom; // node key → the key it was reached from
    cameFrom.insert(start, QString());
    QQueue<QString> queue;
    queue.enqueue(start);
    QString goal;
    while (!queue.isEmpty() && goal.isEmpty()) {
        const QString key = queue.dequeue();
        for (const AirwayPathfinder::Neighbor& next : graph.neighbors(key)) {
            if (next.airway != airway || cameFrom.contains(next.key))
                continue;
            cameFrom.insert(next.key, key);
            if (next.ident == to) {
                goal = next.key;
                break;
            }
            queue.enqueue(next.key);
        }
    }
    QList<AirwayPathfinder::PathPoint> path;
    for (QString key = goal; !key.isEmpty() && key != start; key = cameFrom.value(key)) {
        const AirwayPathfinder::WaypointInfo info = graph.node(key);
        path.prepend({info.ident, info.lat, info.lon, airway});
    }
    return path;
}

// Whether the airway passes the graph node standing for the point.
bool airwayPasses(const AirwayPathfinder& graph, const FlightWaypoint& at, const QString& airway)
{
    const QString key = graph.findNearestNode(at.ident, at.lat, at.lon, 0);
    if (key.isEmpty() || graph.node(key).ident != at.ident)
        return false;
    for (const AirwayPathfinder::Neighbor& next : graph.neighbors(key)) {
        if (next.airway == airway)
            return true;
    }
    return false;
}

} // namespace

RouteText::Result RouteText::expand(const QString& text, const NavDataProvider* navData,
                                    const AirwayPathfinder* airways, const FlightWaypoint* start)
{
    Result result;
    QStringList tokens = text.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The start stands in the list while the text is read, so an airway after it leads on from
    // it; it is taken out again at the end.
    const bool anchored = start && !tokens.isEmpty() && tokens.constFirst() == start->ident.toUpper();
    if (anchored) {
        tokens.removeFirst();
        result.waypoints.append(*start);
    }
    auto refuse = [&](const QString& token) {
        result.waypoints.clear();
        result.refused = token;
        result.error = tr("航路中的 “%1” 既不是已知的航路点，也不是连接前后两点的航路。").arg(token);
        return result;
    };
    for (int i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens.at(i);
        if (token == QLatin1String("DCT"))
            continue;
        // An airway between the point before it and the token after it.
        if (airways && !result.waypoints.isEmpty() && i + 1 < tokens.size()) {
            const QList<AirwayPathfinder::PathPoint> path =
                alongAirway(*airways, result.waypoints.constLast(), token, tokens.at(i + 1));
            if (!path.isEmpty()) {
                for (const AirwayPathfinder::PathPoint& point : path) {
                    FlightWaypoint wp;
                    wp.ident = point.ident;
                    wp.lat = point.lat;
                    wp.lon = point.lon;
                    wp.airway = point.airway;
                    result.waypoints.append(wp);
                }
                ++i; // the fix at the airway's end is placed
                continue;
            }
        }
        const identresolver::Position position = identresolver::navaidOrWaypoint(navData, token);
        if (!position.found) {
            // An airway that passes the point before it but does not lead to the word after it:
            // the word after it is the wrong one when it is no known point either.
            if (airways && !result.waypoints.isEmpty() && i + 1 < tokens.size()
                && airwayPasses(*airways, result.waypoints.constLast(), token)
                && !identresolver::navaidOrWaypoint(navData, tokens.at(i + 1)).found)
                return refuse(tokens.at(i + 1));
            return refuse(token);
        }
        result.waypoints.append(identresolver::enrouteWaypoint(token, position));
    }
    if (anchored)
        result.waypoints.removeFirst();
    result.ok = true;
    return result;
}

QString RouteText::describe(const QList<FlightWaypoint>& enroute, const FlightWaypoint* before)
{
    const bool hasBefore = before && !before->ident.isEmpty();
    QStringList words;
    for (int i = 0; i < enroute.size(); ++i) {
        const FlightWaypoint& wp = enroute.at(i);
        // The first point's airway counts only when there is a point it leads from.
        const bool alongAirway =
            !wp.airway.isEmpty() && wp.airway != QLatin1String("DCT") && (i > 0 || hasBefore);
        if (!alongAirway) {
            words << wp.ident;
            continue;
        }
        // A fix inside a stretch of one airway is the airway's to find again.
        if (i + 1 < enroute.size() && enroute.at(i + 1).airway == wp.airway)
            continue;
        // Nothing written yet: the stretch leads from the point before the part.
        if (words.isEmpty())
            words << before->ident;
        words << wp.airway << wp.ident;
    }
    return words.join(QLatin1Char(' '));
}
