#pragma once

#include "navimport/openairformat.h"

#include <QJsonObject>
#include <QString>

// One element of the "airspace" array of an OpenAIP JSON file. Limits are stored as the file
// gives their "value", whatever unit stands beside it; only a "Polygon" geometry gives points
// (its first ring, positions longitude first). No database is touched here.
namespace openaip {

// The stored type: the first known kind ("CTR", "TMA", "RESTRICTED" ...) that occurs in the
// text, compared case-sensitively, else the text itself.
QString typeFor(const QString& typeText);

// Fills `out` from an element; false when the element gives no point at all.
bool readAirspace(const QJsonObject& element, openair::Airspace& out);

} // namespace openaip
