/*
 * Turns one JSON element into an airspace record. readAirspace copies the name, type and limits
 * first and the geometry last, so a false result can leave those earlier fields filled.
 */
#include "navimport/openaipformat.h"

#include <QJsonArray>
#include <QJsonValue>

namespace openaip {

QString typeFor(const QString& typeText)
{
    // Order decides when a text holds several kinds: "TMA CLASS_C" gives "TMA".
    static const char* const kinds[] = {"CTR",     "TMA",     "RESTRICTED", "PROHIBITED", "DANGER",  "MOA",
                                        "FIR",     "CLASS_A", "CLASS_B",    "CLASS_C",    "CLASS_D", "CLASS_E"};
    for (const char* kind : kinds) {
        if (typeText.contains(QLatin1String(kind)))
            return QString::fromLatin1(kind);
    }
    return typeText;
}

namespace {

// Whole numbers in the 32-bit range only; anything else is 0.
int limitValue(const QJsonValue& limit)
{
    // A limit that is missing or no object reads as an empty object, and so gives 0 too.
    return limit.toObject().value(QLatin1String("value")).toInt(0);
}

} // namespace

bool readAirspace(const QJsonObject& element, openair::Airspace& out)
{
    out = openair::Airspace();
    out.name = element.value(QLatin1String("name")).toString();
    out.type = typeFor(element.value(QLatin1String("type")).toString());
    out.lowerFt = limitValue(element.value(QLatin1String("lower")));
    out.upperFt = limitValue(element.value(QLatin1String("upper")));

    const QJsonObject geometry = element.value(QLatin1String("geometry")).toObject();
    if (geometry.value(QLatin1String("type")).toString() != QLatin1String("Polygon"))
        return false;
    const QJsonArray rings = geometry.value(QLatin1String("coordinates")).toArray();
    if (rings.isEmpty())
        return false;
    for (const QJsonValue& position : rings.at(0).toArray()) {
        const QJsonArray pair = position.toArray();
        if (pair.size() < 2)
            continue;
        // The position [8.5, 47.4] becomes lat 47.4, lon 8.5. A closing point in the ring is kept
        // here, unlike in fromSector.
        out.points.append({pair.at(1).toDouble(0.0), pair.at(0).toDouble(0.0)});
    }
    return !out.points.isEmpty();
}

} // namespace openaip
