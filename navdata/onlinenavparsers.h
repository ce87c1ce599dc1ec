#pragma once

#include "navdata/inavdataprovider.h"
#include "navdata/navrecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Readers of the navigation service's answers. Every value goes through Qt's JSON conversions with
// their defaults, so a missing key or a value of another JSON type gives the field's default and an
// element that is not an object gives a default record; nothing here fails.
namespace onlinenav {

// The body as a JSON object; *isObject tells whether it was one (invalid JSON and arrays are not).
QJsonObject objectFromBody(const QByteArray& body, bool* isObject = nullptr);

AirportRecord airportFromJson(const QJsonValue& value);
NavaidRecord navaidFromJson(const QJsonValue& value);
WaypointRecord waypointFromJson(const QJsonValue& value);
AirwaySegment airwayFromJson(const QJsonValue& value);
AirspaceRecord airspaceFromJson(const QJsonValue& value);
// "ident", "length", "width", "heading", "lat", "lon", "surface"; the caller sets the airport and,
// where the answer carries it, the reciprocal ident.
RunwayRecord runwayEndFromJson(const QJsonValue& value);
ParkingRecord parkingFromJson(const QJsonValue& value, const QString& icao);
FrequencyRecord frequencyFromJson(const QJsonValue& value, const QString& icao);
TowerRecord towerFromJson(const QJsonValue& value, const QString& icao);
TaxiwayNode taxiwayNodeFromJson(const QJsonValue& value);
TaxiwayEdge taxiwayEdgeFromJson(const QJsonValue& value);
INavDataProvider::Procedure procedureFromJson(const QJsonValue& value, const QString& icao, const QString& type);

// The cycle named by the first element of "versions"; false when the array is missing or empty.
bool cycleFromVersionAnswer(const QJsonObject& answer, INavDataProvider::CycleInfo* cycle);

// Identity of a record for recognising it when a later answer repeats it.
QString navaidKey(const NavaidRecord& n);
QString waypointKey(const WaypointRecord& w);
QString airwayKey(const AirwaySegment& s);

// An ident as one path segment, every reserved character percent-encoded. Empty for idents that
// cannot stand as a segment ("", "." and ".."; URL handling would resolve the dot segments).
QString pathSegment(const QString& ident);
// Same scheme, host and port (the scheme's default port when none is written); letter case of
// scheme and host does not matter.
bool sameOrigin(const QUrl& a, const QUrl& b);
// "key=value&…" with keys and values percent-encoded, in the given order.
QString encodeQuery(const QList<QPair<QString, QString>>& items);

} // namespace onlinenav
