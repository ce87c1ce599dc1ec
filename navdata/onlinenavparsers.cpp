/*
 * Converts the service's JSON into navigation records, derives the keys by which stored records
 * are recognised again, and prepares and compares parts of URLs. The functions keep no state and
 * depend on their arguments alone. Record parsers do not report bad input: a missing or mistyped
 * member becomes an empty string, zero or false, apart from airspace limits, which have their own
 * unknown value. The provider calls a parser for each array element and then merges by key or
 * replaces a whole list.
 */
#include "navdata/onlinenavparsers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace onlinenav {

// Text that fails to parse and text holding an array both return an empty object, just as a valid
// "{}" does. Only isObject tells them apart, so handlers that must notice a bad body pass it; it
// may be null.
QJsonObject objectFromBody(const QByteArray& body, bool* isObject)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    const bool object = error.error == QJsonParseError::NoError && doc.isObject();
    if (isObject)
        *isObject = object;
    return object ? doc.object() : QJsonObject();
}

// An element that is not an object still yields a record, with empty strings and zeros, because
// toObject() then returns an empty object.
AirportRecord airportFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    AirportRecord a;
    a.icao = o.value(QLatin1String("icao")).toString();
    a.name = o.value(QLatin1String("name")).toString();
    a.lat = o.value(QLatin1String("lat")).toDouble();
    a.lon = o.value(QLatin1String("lon")).toDouble();
    // toInt gives 0 for fractions and for numbers outside the int range.
    a.elevation = o.value(QLatin1String("elevation")).toInt();
    a.city = o.value(QLatin1String("city")).toString();
    a.country = o.value(QLatin1String("country")).toString();
    a.hasTower = o.value(QLatin1String("has_tower")).toBool();
    a.runwayCount = o.value(QLatin1String("runway_count")).toInt();
    a.isHardSurface = o.value(QLatin1String("is_hard_surface")).toBool();
    return a;
}

// airportIcao stays empty when the service names no airport, and findNavaid matches such aids by
// an empty code.
NavaidRecord navaidFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    NavaidRecord n;
    n.ident = o.value(QLatin1String("ident")).toString();
    n.type = o.value(QLatin1String("type")).toString();
    n.lat = o.value(QLatin1String("lat")).toDouble();
    n.lon = o.value(QLatin1String("lon")).toDouble();
    n.freq = o.value(QLatin1String("freq")).toDouble();
    n.rangeNm = o.value(QLatin1String("range_nm")).toDouble();
    n.airportIcao = o.value(QLatin1String("airport_icao")).toString();
    n.hasDme = o.value(QLatin1String("has_dme")).toBool();
    return n;
}

WaypointRecord waypointFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    WaypointRecord w;
    w.ident = o.value(QLatin1String("ident")).toString();
    w.lat = o.value(QLatin1String("lat")).toDouble();
    w.lon = o.value(QLatin1String("lon")).toDouble();
    w.type = o.value(QLatin1String("type")).toString();
    return w;
}

// Both ends carry ident and coordinates: airwayKey needs all of them, and the box query tests each
// end by its coordinates.
AirwaySegment airwayFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    AirwaySegment s;
    s.name = o.value(QLatin1String("name")).toString();
    s.level = o.value(QLatin1String("level")).toString();
    s.fromLat = o.value(QLatin1String("from_lat")).toDouble();
    s.fromLon = o.value(QLatin1String("from_lon")).toDouble();
    s.toLat = o.value(QLatin1String("to_lat")).toDouble();
    s.toLon = o.value(QLatin1String("to_lon")).toDouble();
    s.fromIdent = o.value(QLatin1String("from_ident")).toString();
    s.toIdent = o.value(QLatin1String("to_ident")).toString();
    s.distance = o.value(QLatin1String("distance")).toDouble();
    return s;
}

AirspaceRecord airspaceFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    AirspaceRecord r;
    r.id = o.value(QLatin1String("id")).toInt();
    r.name = o.value(QLatin1String("name")).toString();
    r.type = o.value(QLatin1String("type")).toString();
    // Keeps a real limit of 0 apart from one that is not given: the number 0 gives 0, while null,
    // text or an absent member gives UnknownAlt.
    const auto limit = [&o](const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isDouble() ? v.toInt() : AirspaceRecord::UnknownAlt;
    };
    r.bottomAlt = limit("bottom_alt");
    r.topAlt = limit("top_alt");
    const QJsonArray boundary = o.value(QLatin1String("boundary")).toArray();
    r.boundary.reserve(boundary.size());
    for (const QJsonValue& p : boundary) {
        const QJsonObject point = p.toObject();
        // Latitude goes into x and longitude into y. airspacesInBounds reads the points in this
        // order, so both places must change together.
        r.boundary.append(QPointF(point.value(QLatin1String("lat")).toDouble(),
                                  point.value(QLatin1String("lon")).toDouble()));
    }
    return r;
}

// Leaves airportIcao and reciprocalIdent to the caller, because the source of the airport differs:
// area answers name it in each element, while the other two handlers use the airport they asked
// for.
RunwayRecord runwayEndFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    RunwayRecord r;
    r.ident = o.value(QLatin1String("ident")).toString();
    r.length = o.value(QLatin1String("length")).toInt();
    r.width = o.value(QLatin1String("width")).toInt();
    r.heading = o.value(QLatin1String("heading")).toDouble();
    r.lat = o.value(QLatin1String("lat")).toDouble();
    r.lon = o.value(QLatin1String("lon")).toDouble();
    r.surface = o.value(QLatin1String("surface")).toString();
    return r;
}

// The airport comes from the caller and is not read from the element; frequencies and the tower
// are handled alike.
ParkingRecord parkingFromJson(const QJsonValue& value, const QString& icao)
{
    const QJsonObject o = value.toObject();
    ParkingRecord p;
    p.airportIcao = icao;
    p.name = o.value(QLatin1String("name")).toString();
    p.type = o.value(QLatin1String("type")).toString();
    p.lat = o.value(QLatin1String("lat")).toDouble();
    p.lon = o.value(QLatin1String("lon")).toDouble();
    p.heading = o.value(QLatin1String("heading")).toDouble();
    return p;
}

FrequencyRecord frequencyFromJson(const QJsonValue& value, const QString& icao)
{
    const QJsonObject o = value.toObject();
    FrequencyRecord f;
    f.airportIcao = icao;
    f.type = o.value(QLatin1String("type")).toString();
    f.frequency = o.value(QLatin1String("frequency")).toDouble();
    f.name = o.value(QLatin1String("name")).toString();
    return f;
}

TowerRecord towerFromJson(const QJsonValue& value, const QString& icao)
{
    const QJsonObject o = value.toObject();
    TowerRecord t;
    t.airportIcao = icao;
    t.lat = o.value(QLatin1String("lat")).toDouble();
    t.lon = o.value(QLatin1String("lon")).toDouble();
    t.frequency = o.value(QLatin1String("frequency")).toDouble();
    t.name = o.value(QLatin1String("name")).toString();
    return t;
}

// The id becomes the key in the airport's node map, and a node without one reads as 0.
TaxiwayNode taxiwayNodeFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TaxiwayNode n;
    n.nodeId = o.value(QLatin1String("node_id")).toInt();
    n.lat = o.value(QLatin1String("lat")).toDouble();
    n.lon = o.value(QLatin1String("lon")).toDouble();
    n.nodeType = o.value(QLatin1String("node_type")).toString();
    return n;
}

// The ends are kept as bare node ids; whether such nodes exist is not checked here.
TaxiwayEdge taxiwayEdgeFromJson(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    TaxiwayEdge e;
    e.fromNodeId = o.value(QLatin1String("from_node_id")).toInt();
    e.toNodeId = o.value(QLatin1String("to_node_id")).toInt();
    e.direction = o.value(QLatin1String("direction")).toString();
    e.taxiwayName = o.value(QLatin1String("taxiway_name")).toString();
    return e;
}

// Type and airport are those of the request, not of the element. handleProcedures removes old
// entries by these same two values, so they must be stored exactly as given.
INavDataProvider::Procedure procedureFromJson(const QJsonValue& value, const QString& icao, const QString& type)
{
    const QJsonObject o = value.toObject();
    INavDataProvider::Procedure p;
    p.name = o.value(QLatin1String("name")).toString();
    p.runway = o.value(QLatin1String("runway_ident")).toString();
    p.type = type;
    p.airportIcao = icao;
    return p;
}

// Takes the first entry of "versions" and ignores the rest. When it returns false, *cycle has not
// been written; the pointer must not be null.
bool cycleFromVersionAnswer(const QJsonObject& answer, INavDataProvider::CycleInfo* cycle)
{
    const QJsonArray versions = answer.value(QLatin1String("versions")).toArray();
    if (versions.isEmpty())
        return false;
    const QJsonObject first = versions.first().toObject();
    bool ok = false;
    // The service writes the cycle as text; a JSON number is not taken.
    const int major = first.value(QLatin1String("cycle")).toString().toInt(&ok, 10);
    // The text "2401" gives 2401, while "24.1" or a missing member gives 0. The result is still
    // true then, so the source name is kept even without a readable cycle.
    cycle->cycleMajor = ok ? major : 0;
    cycle->cycleMinor = 0;
    cycle->provider = first.value(QLatin1String("source")).toString();
    return true;
}

namespace {

QString position(double v)
{
    // 17 significant digits tell any two different doubles apart. With the default of 6, both
    // 48.353812 and 48.353847 would become 48.3538, and two nearby records would share a key.
    return QString::number(v, 'g', 17);
}

// A control character that is not expected in idents or names. Without a separator, "AB" followed
// by "C" and "A" followed by "BC" would give the same key.
const QChar sep(0x1f);

} // namespace

// Including the type keeps two aids apart that share ident and position. Frequency and range are
// left out, so a change in them updates the stored record.
QString navaidKey(const NavaidRecord& n)
{
    return n.ident + sep + n.type + sep + position(n.lat) + sep + position(n.lon);
}

// Type is not part of the key, so a waypoint sent again with another type replaces the stored one.
QString waypointKey(const WaypointRecord& w)
{
    return w.ident + sep + position(w.lat) + sep + position(w.lon);
}

// The ends enter in order, so the same leg listed in the opposite direction has a different key
// and is stored separately.
QString airwayKey(const AirwaySegment& s)
{
    return s.name + sep + s.fromIdent + sep + s.toIdent + sep + position(s.fromLat) + sep + position(s.fromLon) + sep
           + position(s.toLat) + sep + position(s.toLon);
}

// Encodes an ident as one path segment: "A/B" becomes "A%2FB" and cannot add a level.
// Percent-encoding leaves dots alone, and "." and ".." have a special meaning in paths, so these
// two and an empty ident give an empty string, which the caller has to check for.
QString pathSegment(const QString& ident)
{
    if (ident.isEmpty() || ident == QLatin1String(".") || ident == QLatin1String(".."))
        return QString();
    return QString::fromLatin1(QUrl::toPercentEncoding(ident));
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // An invalid URL matches nothing, not even itself.
    if (!a.isValid() || !b.isValid() || a.scheme().compare(b.scheme(), Qt::CaseInsensitive) != 0
        || a.host().compare(b.host(), Qt::CaseInsensitive) != 0)
        return false;
    const QString scheme = a.scheme().toLower();
    // An https URL without a port equals one with port 443 but not one with 8443. For other
    // schemes the -1 means that a missing port equals only another missing port.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return a.port(defaultPort) == b.port(defaultPort);
}

// Joins the pairs in list order and keeps repeated names; an empty list gives an empty string.
QString encodeQuery(const QList<QPair<QString, QString>>& items)
{
    QString query;
    for (const auto& item : items) {
        // After the first pair the text contains at least "=", so this test marks the first pair
        // reliably even if its name and value are empty.
        if (!query.isEmpty())
            query += QLatin1Char('&');
        // Name and value are encoded separately, before the joining characters are added: the
        // value "A&B" becomes "A%26B" and does not start a new pair.
        query += QString::fromLatin1(QUrl::toPercentEncoding(item.first)) + QLatin1Char('=')
                 + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    }
    return query;
}

} // namespace onlinenav
