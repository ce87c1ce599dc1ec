/*
 * Turns finished network replies into stored records and signals. Each handler looks at the
 * network error first, then reads the body once, since readAll consumes it, and hands the JSON to
 * the parsers. Area and search answers are merged into what is already stored, whereas details,
 * runway and procedure answers replace the entries of one airport. Only the version and area
 * handlers touch the connection status; the others leave it alone when they fail. Signals are
 * emitted after the containers are updated, so a listener that queries the provider at once sees
 * the new data.
 */
#include "navdata/onlinenavdataprovider.h"

#include "navdata/onlinenavparsers.h"

#include <QDebug>
#include <QJsonArray>
#include <QNetworkReply>

using namespace onlinenav;

namespace {

// Stores every record of an answer: one whose key the index knows replaces the stored record in
// its place, a new one is appended and indexed.
template <typename Record, typename FromJson, typename KeyOf>
void mergeByKey(const QJsonArray& array, QList<Record>& records, QHash<QString, int>& index, FromJson fromJson,
                KeyOf keyOf)
{
    // The index maps each key to a position in records, so records may only grow at the end;
    // removing or reordering entries without rebuilding the index would make it point at the wrong
    // ones. With A and B stored at 0 and 1, an answer of B and C overwrites position 1 and adds C
    // at 2.
    for (const QJsonValue& v : array) {
        const Record record = fromJson(v);
        const QString key = keyOf(record);
        const auto it = index.constFind(key);
        if (it != index.constEnd()) {
            records[*it] = record;
            continue;
        }
        // The size before the append is the position the new record will get, so the index must be
        // written first. Indexing at once also lets a repeat of the key later in the same answer
        // find this record.
        index.insert(key, int(records.size()));
        records.append(record);
    }
}

} // namespace

void OnlineNavDataProvider::handleVersion(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "[OnlineNav] Connection test failed:" << reply->errorString();
        setStatus(ConnectionFailed);
        return;
    }
    // Anything but an object reads as an empty object: reachable, cycle unknown.
    const QJsonObject answer = objectFromBody(reply->readAll());
    // Filled separately so that m_cycle keeps its previous value when the answer lists no
    // versions.
    CycleInfo cycle;
    if (cycleFromVersionAnswer(answer, &cycle))
        m_cycle = cycle;
    setStatus(Connected);
}

// routeReady is emitted only when the answer is an object with a "route" member. After a network
// error or another kind of body no signal follows, so a waiting caller hears nothing from here. A
// "route" that is not an object is passed on as an empty one.
void OnlineNavDataProvider::handleRoute(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "[OnlineNav] fetchRoute error:" << reply->errorString();
        return;
    }
    bool isObject = false;
    const QJsonObject answer = objectFromBody(reply->readAll(), &isObject);
    if (isObject && answer.contains(QLatin1String("route")))
        Q_EMIT routeReady(answer.value(QLatin1String("route")).toObject());
}

void OnlineNavDataProvider::handleArea(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "OnlineNavDataProvider: bbox request failed:" << reply->errorString();
        setStatus(ConnectionFailed);
        return;
    }
    bool isObject = false;
    const QJsonObject answer = objectFromBody(reply->readAll(), &isObject);
    // A body that is not a JSON object counts as a failed connection even though the transfer
    // succeeded. Stored records stay untouched, and dataChanged is not emitted.
    if (!isObject) {
        setStatus(ConnectionFailed);
        return;
    }
    parsePointSections(answer);
    if (answer.contains(QLatin1String("airways")))
        parseAirways(answer.value(QLatin1String("airways")).toArray());
    if (answer.contains(QLatin1String("airspaces")))
        parseAirspaces(answer.value(QLatin1String("airspaces")).toArray());
    if (answer.contains(QLatin1String("runways")))
        parseRunways(answer.value(QLatin1String("runways")).toArray());
    setStatus(Connected);
    Q_EMIT dataChanged();
}

// A failed search is dropped silently and does not alter the status. Every reply without a network
// error ends in dataChanged, even if its body held nothing usable.
void OnlineNavDataProvider::handleSearch(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return;
    bool isObject = false;
    const QJsonObject answer = objectFromBody(reply->readAll(), &isObject);
    if (isObject)
        parsePointSections(answer);
    Q_EMIT dataChanged();
}

// Each section present replaces the airport's entry as a whole; the airport record itself comes
// only from area and search answers.
void OnlineNavDataProvider::handleDetails(QNetworkReply* reply, const QString& icao)
{
    if (reply->error() != QNetworkReply::NoError)
        return;
    bool isObject = false;
    const QJsonObject answer = objectFromBody(reply->readAll(), &isObject);
    if (isObject) {
        // Presence is tested apart from content: a section sent as an empty array clears the
        // airport's stored list, while an absent section leaves it as it was. The same holds for
        // the other lists below.
        if (answer.contains(QLatin1String("runways"))) {
            QList<RunwayRecord> list;
            for (const QJsonValue& v : answer.value(QLatin1String("runways")).toArray()) {
                RunwayRecord r = runwayEndFromJson(v);
                // The airport is the one the request was made for, which keeps the record in step
                // with the key it is stored under.
                r.airportIcao = icao;
                // Read here because runwayEndFromJson does not fill it; ends from the other two
                // runway paths keep the default.
                r.reciprocalIdent = v.toObject().value(QLatin1String("reciprocal_ident")).toString();
                list.append(r);
            }
            m_runways.insert(icao, list);
        }
        if (answer.contains(QLatin1String("parkings"))) {
            QList<ParkingRecord> list;
            for (const QJsonValue& v : answer.value(QLatin1String("parkings")).toArray())
                list.append(parkingFromJson(v, icao));
            m_parkings.insert(icao, list);
        }
        if (answer.contains(QLatin1String("frequencies"))) {
            QList<FrequencyRecord> list;
            for (const QJsonValue& v : answer.value(QLatin1String("frequencies")).toArray())
                list.append(frequencyFromJson(v, icao));
            m_frequencies.insert(icao, list);
        }
        if (answer.contains(QLatin1String("tower")))
            m_towers.insert(icao, towerFromJson(answer.value(QLatin1String("tower")), icao));
        if (answer.contains(QLatin1String("taxiway_nodes"))) {
            QMap<int, TaxiwayNode> nodes;
            for (const QJsonValue& v : answer.value(QLatin1String("taxiway_nodes")).toArray()) {
                const TaxiwayNode n = taxiwayNodeFromJson(v);
                // A node id that occurs twice keeps the later node.
                nodes.insert(n.nodeId, n);
            }
            // The map is built completely before it is stored, so nodes from an earlier answer do
            // not linger among the new ones.
            m_taxiwayNodes.insert(icao, nodes);
        }
        if (answer.contains(QLatin1String("taxiway_edges"))) {
            QList<TaxiwayEdge> list;
            for (const QJsonValue& v : answer.value(QLatin1String("taxiway_edges")).toArray())
                list.append(taxiwayEdgeFromJson(v));
            m_taxiwayEdges.insert(icao, list);
        }
    }
    Q_EMIT dataChanged();
}

void OnlineNavDataProvider::handleRunways(QNetworkReply* reply, const QString& icao)
{
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "[OnlineNav] fetchRunways error:" << reply->errorString();
        return;
    }
    bool isObject = false;
    const QJsonObject answer = objectFromBody(reply->readAll(), &isObject);
    if (!isObject)
        return;
    // Unlike in handleDetails, a missing "runways" member reads as an empty array and therefore
    // empties the airport's list. An answer that is no object returns above and keeps the old
    // list.
    QList<RunwayRecord> list;
    for (const QJsonValue& v : answer.value(QLatin1String("runways")).toArray()) {
        RunwayRecord r = runwayEndFromJson(v);
        r.airportIcao = icao;
        list.append(r);
    }
    m_runways.insert(icao, list);
    Q_EMIT runwaysReady(icao);
}

void OnlineNavDataProvider::handleProcedures(QNetworkReply* reply, const QString& icao, const QString& type)
{
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "[OnlineNav] fetchProcedures error:" << reply->errorString();
        return;
    }
    bool isObject = false;
    const QJsonObject answer = objectFromBody(reply->readAll(), &isObject);
    if (isObject) {
        // Any type other than exactly "STAR" reads the "sids" member, but the records are stored
        // under the type as given.
        const QLatin1String member = type == QLatin1String("STAR") ? QLatin1String("stars") : QLatin1String("sids");
        // The earlier procedures of this airport and type go first, so fetching again does not
        // double them. Other airports, and the other type at this airport, are kept in their
        // order.
        m_procedures.erase(std::remove_if(m_procedures.begin(), m_procedures.end(),
                                          [&](const Procedure& p) { return p.airportIcao == icao && p.type == type; }),
                           m_procedures.end());
        for (const QJsonValue& v : answer.value(member).toArray())
            m_procedures.append(procedureFromJson(v, icao, type));
    }
    // Also emitted when the body was no object, in which case the earlier procedures are still
    // stored. Only a network error ends without this signal.
    Q_EMIT proceduresReady(icao, type);
}

// Holds the sections that area and search answers have in common; airways, airspaces and area
// runways are read by handleArea alone.
void OnlineNavDataProvider::parsePointSections(const QJsonObject& answer)
{
    if (answer.contains(QLatin1String("airports")))
        parseAirports(answer.value(QLatin1String("airports")).toArray());
    if (answer.contains(QLatin1String("navaids")))
        parseNavaids(answer.value(QLatin1String("navaids")).toArray());
    if (answer.contains(QLatin1String("waypoints")))
        parseWaypoints(answer.value(QLatin1String("waypoints")).toArray());
}

// A later record with the same code replaces the stored one whole; fields it lacks become defaults
// instead of keeping their old values.
void OnlineNavDataProvider::parseAirports(const QJsonArray& array)
{
    for (const QJsonValue& v : array) {
        const AirportRecord a = airportFromJson(v);
        m_airports.insert(a.icao, a);
    }
}

// The key contains ident, type and position, so an aid whose coordinates changed is added as a new
// record beside the old one.
void OnlineNavDataProvider::parseNavaids(const QJsonArray& array)
{
    mergeByKey(array, m_navaids, m_navaidIndex, navaidFromJson, navaidKey);
}

void OnlineNavDataProvider::parseWaypoints(const QJsonArray& array)
{
    mergeByKey(array, m_waypoints, m_waypointIndex, waypointFromJson, waypointKey);
}

// Level and distance are not in the key, so a segment that differs only in those replaces the
// stored one.
void OnlineNavDataProvider::parseAirways(const QJsonArray& array)
{
    mergeByKey(array, m_airways, m_airwayIndex, airwayFromJson, airwayKey);
}

// The airspace first stored under an id stays; later ones with that id, also within one answer,
// are skipped.
void OnlineNavDataProvider::parseAirspaces(const QJsonArray& array)
{
    // Collected afresh from the stored list on each call, so no separate index has to be kept in
    // step. std::as_const keeps the loop from detaching the shared list.
    QSet<int> ids;
    for (const AirspaceRecord& a : std::as_const(m_airspaces))
        ids.insert(a.id);
    for (const QJsonValue& v : array) {
        // The id is read before the whole record is parsed, which spares building the boundary of
        // an airspace that is skipped. A missing id reads as 0, so such entries count as having
        // the same id.
        const int id = v.toObject().value(QLatin1String("id")).toInt();
        if (ids.contains(id))
            continue;
        ids.insert(id);
        m_airspaces.append(airspaceFromJson(v));
    }
}

// Area runway ends join their airport's list; an end the list already holds (same ident) is replaced.
void OnlineNavDataProvider::parseRunways(const QJsonArray& array)
{
    for (const QJsonValue& v : array) {
        RunwayRecord r = runwayEndFromJson(v);
        r.airportIcao = v.toObject().value(QLatin1String("airport_icao")).toString();
        // operator[] creates an empty list for an airport not seen before. The reference stays
        // valid because m_runways is not changed again within this pass.
        QList<RunwayRecord>& ends = m_runways[r.airportIcao];
        // With 08L and 26R stored, an incoming 26R overwrites the second entry and an incoming 08R
        // is appended.
        auto same = std::find_if(ends.begin(), ends.end(), [&r](const RunwayRecord& e) { return e.ident == r.ident; });
        if (same != ends.end())
            *same = r;
        else
            ends.append(r);
    }
}
