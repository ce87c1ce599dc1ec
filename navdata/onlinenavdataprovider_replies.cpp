#include "navdata/onlinenavdataprovider.h"

#include "navdata/onlinenavparsers.h"

#include <QDebug>
#include <QJsonArray>
#include <QNetworkReply>

using namespace onlinenav;

void OnlineNavDataProvider::handleVersion(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "[OnlineNav] Connection test failed:" << reply->errorString();
        setStatus(ConnectionFailed);
        return;
    }
    // Anything but an object reads as an empty object: reachable, cycle unknown.
    const QJsonObject answer = objectFromBody(reply->readAll());
    CycleInfo cycle;
    if (cycleFromVersionAnswer(answer, &cycle))
        m_cycle = cycle;
    setStatus(Connected);
}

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
    if (!isObject) {
        setStatus(ConnectionFailed);
        return;
    }
    if (answer.contains(QLatin1String("airports")))
        parseAirports(answer.value(QLatin1String("airports")).toArray());
    if (answer.contains(QLatin1String("navaids")))
        parseNavaids(answer.value(QLatin1String("navaids")).toArray());
    if (answer.contains(QLatin1String("waypoints")))
        parseWaypoints(answer.value(QLatin1String("waypoints")).toArray());
    if (answer.contains(QLatin1String("airways")))
        parseAirways(answer.value(QLatin1String("airways")).toArray());
    if (answer.contains(QLatin1String("airspaces")))
        parseAirspaces(answer.value(QLatin1String("airspaces")).toArray());
    if (answer.contains(QLatin1String("runways")))
        parseRunways(answer.value(QLatin1String("runways")).toArray());
    setStatus(Connected);
    Q_EMIT dataChanged();
}

void OnlineNavDataProvider::handleSearch(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return;
    bool isObject = false;
    const QJsonObject answer = objectFromBody(reply->readAll(), &isObject);
    if (isObject) {
        if (answer.contains(QLatin1String("airports")))
            parseAirports(answer.value(QLatin1String("airports")).toArray());
        if (answer.contains(QLatin1String("navaids")))
            parseNavaids(answer.value(QLatin1String("navaids")).toArray());
        if (answer.contains(QLatin1String("waypoints")))
            parseWaypoints(answer.value(QLatin1String("waypoints")).toArray());
    }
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
        if (answer.contains(QLatin1String("runways"))) {
            QList<RunwayRecord> list;
            for (const QJsonValue& v : answer.value(QLatin1String("runways")).toArray()) {
                RunwayRecord r = runwayEndFromJson(v);
                r.airportIcao = icao;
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
                nodes.insert(n.nodeId, n);
            }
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
        const QLatin1String member = type == QLatin1String("STAR") ? QLatin1String("stars") : QLatin1String("sids");
        m_procedures.erase(std::remove_if(m_procedures.begin(), m_procedures.end(),
                                          [&](const Procedure& p) { return p.airportIcao == icao && p.type == type; }),
                           m_procedures.end());
        for (const QJsonValue& v : answer.value(member).toArray())
            m_procedures.append(procedureFromJson(v, icao, type));
    }
    Q_EMIT proceduresReady(icao, type);
}

void OnlineNavDataProvider::parseAirports(const QJsonArray& array)
{
    for (const QJsonValue& v : array) {
        const AirportRecord a = airportFromJson(v);
        m_airports.insert(a.icao, a);
    }
}

void OnlineNavDataProvider::parseNavaids(const QJsonArray& array)
{
    for (const QJsonValue& v : array) {
        const NavaidRecord n = navaidFromJson(v);
        const QString key = navaidKey(n);
        const auto it = m_navaidIndex.constFind(key);
        if (it != m_navaidIndex.constEnd()) {
            m_navaids[*it] = n;
            continue;
        }
        m_navaidIndex.insert(key, int(m_navaids.size()));
        m_navaids.append(n);
    }
}

void OnlineNavDataProvider::parseWaypoints(const QJsonArray& array)
{
    for (const QJsonValue& v : array) {
        const WaypointRecord w = waypointFromJson(v);
        const QString key = waypointKey(w);
        const auto it = m_waypointIndex.constFind(key);
        if (it != m_waypointIndex.constEnd()) {
            m_waypoints[*it] = w;
            continue;
        }
        m_waypointIndex.insert(key, int(m_waypoints.size()));
        m_waypoints.append(w);
    }
}

void OnlineNavDataProvider::parseAirways(const QJsonArray& array)
{
    for (const QJsonValue& v : array) {
        const AirwaySegment s = airwayFromJson(v);
        const QString key = airwayKey(s);
        const auto it = m_airwayIndex.constFind(key);
        if (it != m_airwayIndex.constEnd()) {
            m_airways[*it] = s;
            continue;
        }
        m_airwayIndex.insert(key, int(m_airways.size()));
        m_airways.append(s);
    }
}

// The airspace first stored under an id stays; later ones with that id, also within one answer,
// are skipped.
void OnlineNavDataProvider::parseAirspaces(const QJsonArray& array)
{
    QSet<int> ids;
    for (const AirspaceRecord& a : std::as_const(m_airspaces))
        ids.insert(a.id);
    for (const QJsonValue& v : array) {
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
        QList<RunwayRecord>& ends = m_runways[r.airportIcao];
        auto same = std::find_if(ends.begin(), ends.end(), [&r](const RunwayRecord& e) { return e.ident == r.ident; });
        if (same != ends.end())
            *same = r;
        else
            ends.append(r);
    }
}
