#include "instructor/sectormanager.h"

#include "core/units.h"
#include "airspace/sectorfile.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <iterator>

// GeoJSON feature collections and OpenAIP airspace arrays, told apart by the document's top level.
// Each element gives one sector per polygon: the outer ring of a Polygon, or of every polygon of a
// MultiPolygon. Ids stay unique within a file: the second sector under an id gets "<id>#2".

namespace {

// A GeoJSON position: longitude, latitude[, height].
geo::LatLon positionOf(const QJsonArray& entries)
{
    return geo::LatLon(geo::Latitude(entries.at(1).toDouble()), geo::Longitude(entries.at(0).toDouble()));
}

// Positions shorter than two entries are passed over.
QPolygonF ringOf(const QJsonArray& positions)
{
    QPolygonF ring;
    ring.reserve(positions.size());
    for (const QJsonValue& position : positions) {
        const QJsonArray entries = position.toArray();
        if (entries.size() >= 2)
            ring.append(sectorfile::ringPoint(positionOf(entries)));
    }
    return ring;
}

// The outer ring of each polygon, holes left out.
QList<QPolygonF> outerRings(const QJsonObject& geometry)
{
    const QString type = geometry.value(QLatin1String("type")).toString();
    const QJsonArray coordinates = geometry.value(QLatin1String("coordinates")).toArray();
    QList<QPolygonF> rings;
    if (type == QLatin1String("MultiPolygon")) {
        for (const QJsonValue& polygon : coordinates)
            rings.append(ringOf(polygon.toArray().at(0).toArray()));
    } else {
        rings.append(ringOf(coordinates.at(0).toArray()));
    }
    return rings;
}

bool isPolygon(const QJsonObject& geometry)
{
    const QString type = geometry.value(QLatin1String("type")).toString();
    return type == QLatin1String("Polygon") || type == QLatin1String("MultiPolygon");
}

bool isPoint(const QJsonObject& geometry)
{
    return geometry.value(QLatin1String("type")).toString() == QLatin1String("Point");
}

bool isGeometryType(const QString& type)
{
    static const char* const types[] = {"Point",      "MultiPoint",   "LineString",        "MultiLineString",
                                        "Polygon",    "MultiPolygon", "GeometryCollection"};
    return std::any_of(std::begin(types), std::end(types),
                       [&type](const char* name) { return type == QLatin1String(name); });
}

// The elements of a GeoJSON document: the features of a collection, or a file that is one
// Feature or one Geometry, read as a collection of it (as RFC 7946 allows all three).
QJsonArray geoJsonElements(const QJsonObject& document)
{
    const QJsonValue features = document.value(QLatin1String("features"));
    if (features.isArray())
        return features.toArray();
    const QString type = document.value(QLatin1String("type")).toString();
    if (type == QLatin1String("Feature"))
        return QJsonArray{document};
    if (isGeometryType(type))
        return QJsonArray{QJsonObject{{QLatin1String("type"), QLatin1String("Feature")},
                                      {QLatin1String("geometry"), document}}};
    return QJsonArray();
}

// A Point with a "radius" in metres (as the property exports give it) is a circle round it. An
// empty ring when there is no such radius; `outOfRange` for a centre off the Earth or a radius
// past any chart.
QPolygonF circleOf(const QJsonObject& geometry, const QJsonObject& properties, bool* outOfRange)
{
    const QJsonValue radius = properties.value(QLatin1String("radius"));
    const QJsonArray position = geometry.value(QLatin1String("coordinates")).toArray();
    QPolygonF ring;
    if (!radius.isDouble() || position.size() < 2 || !position.at(0).isDouble() || !position.at(1).isDouble())
        return ring;
    const QPointF centre = sectorfile::ringPoint(positionOf(position));
    const double radiusNm = radius.toDouble() / units::MetresPerNauticalMile;
    if (!sectorfile::onEarth(centre) || radiusNm > sectorfile::MaxRadiusNm) {
        *outOfRange = true;
        return ring;
    }
    sectorfile::appendCircle(ring, centre, radiusNm);
    return ring;
}

// An openAIP limit object: {"value": 65, "unit": 6 or "FL", "referenceDatum": 2 or "STD"}. Units
// are openAIP's codes or their names: 0 or "M" metres, 1 or "FT" feet, 6 or "FL" a flight level
// (feet when none is given); reference data 0 or "GND" the ground, 1 or "MSL" and 2 or "STD" sea
// level or the standard setting. False when the value is not a number or a code is unknown.
bool readLimitObject(const QJsonObject& limit, double* feet, Sector::LimitReference* reference, QString* text)
{
    const QJsonValue value = limit.value(QLatin1String("value"));
    if (!value.isDouble())
        return false;
    const QJsonValue unit = limit.value(QLatin1String("unit"));
    const QJsonValue datum = limit.value(QLatin1String("referenceDatum"));
    const auto is = [](const QJsonValue& field, int code, const char* name) {
        return (field.isDouble() && field.toDouble() == code)
               || field.toString().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const double number = value.toDouble();
    const QString written = QString::number(number, 'g', 10);
    if (is(unit, 6, "FL")) {
        *feet = number * 100.0;
        *reference = Sector::LimitReference::MeanSeaLevel;
        *text = QLatin1String("FL") + written;
        return true;
    }
    QString unitText;
    if (is(unit, 0, "M")) {
        *feet = number * units::FeetPerMetre;
        unitText = QStringLiteral("m");
    } else if (unit.isUndefined() || is(unit, 1, "FT")) {
        *feet = number;
        unitText = QStringLiteral("ft");
    } else {
        return false;
    }
    if (is(datum, 0, "GND")) {
        *reference = number == 0.0 ? Sector::LimitReference::Surface : Sector::LimitReference::AboveGround;
        *text = number == 0.0 ? QStringLiteral("GND") : written + unitText + QStringLiteral(" GND");
    } else if (datum.isUndefined() || is(datum, 1, "MSL") || is(datum, 2, "STD")) {
        *reference = Sector::LimitReference::MeanSeaLevel;
        const QString datumText = is(datum, 2, "STD") ? QStringLiteral(" STD") : QStringLiteral(" MSL");
        *text = datum.isUndefined() ? QString() : written + unitText + datumText;
    } else {
        return false;
    }
    return true;
}

// Airspace types 1 to 3 (restricted, danger, prohibited) are drawn red.
void setOpenAipFields(Sector& sector, const QJsonObject& element)
{
    sector.name = element.value(QLatin1String("name")).toString();
    const QJsonArray frequencies = element.value(QLatin1String("frequencies")).toArray();
    if (!frequencies.isEmpty())
        sector.frequency = frequencies.at(0).toObject().value(QLatin1String("value")).toString();
    if (!readLimitObject(element.value(QLatin1String("upperLimit")).toObject(), &sector.upper,
                         &sector.upperReference, &sector.upperText))
        sector.upperReference = Sector::LimitReference::Unknown;
    if (!readLimitObject(element.value(QLatin1String("lowerLimit")).toObject(), &sector.lower,
                         &sector.lowerReference, &sector.lowerText))
        sector.lowerReference = Sector::LimitReference::Unknown;
    const int type = element.value(QLatin1String("type")).toInt();
    if (type >= 1 && type <= 3) {
        sector.fillColor = QStringLiteral("#ff000020");
        sector.borderColor = QStringLiteral("#ff0000");
    }
}

// A limit property as exports write it: a number of feet, a text read as sector files write
// limits ("FL130", "FL 195", "2000ft AMSL", "SFC"), or an openAIP limit object. Anything else (a
// list, a text not understood) gives nothing.
bool readLimitValue(const QJsonValue& value, double* feet, Sector::LimitReference* reference, QString* text)
{
    if (value.isObject())
        return readLimitObject(value.toObject(), feet, reference, text);
    if (value.isDouble()) {
        *feet = value.toDouble();
        *reference = Sector::LimitReference::MeanSeaLevel;
        text->clear();
        return true;
    }
    if (!value.isString())
        return false;
    const QString written = value.toString().trimmed();
    const auto limit = sectorfile::readLimit(written.toUtf8());
    if (!limit)
        return false;
    *feet = limit->feet;
    *reference = limit->reference;
    *text = written;
    return true;
}

// A flight level given as a number ("upperFL": 195).
bool readFlightLevel(const QJsonValue& value, double* feet, Sector::LimitReference* reference, QString* text)
{
    if (!value.isDouble())
        return false;
    *feet = value.toDouble() * 100.0;
    *reference = Sector::LimitReference::MeanSeaLevel;
    *text = QStringLiteral("FL%1").arg(value.toDouble());
    return true;
}

// Whether a property's name plainly names a limit with its unit and reference, as exports write
// them when the value is a bare number: "from (ft amsl)", "to (FL)", "lower (m agl)". The side
// ("from", "lower", "bottom", "floor" or "to", "upper", "top", "ceiling") in `upper`, and what
// the number is written in, to be read after it, in `unit`.
bool isLimitWithUnit(const QString& key, bool* upper, QString* unit)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(from|lower|bottom|floor|to|upper|top|ceiling)\\s*\\(\\s*(ft|m|fl)\\s*(amsl|msl|agl|gnd|sfc)?\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(key);
    if (!match.hasMatch())
        return false;
    const QString side = match.captured(1).toLower();
    *upper = side == QLatin1String("to") || side == QLatin1String("upper") || side == QLatin1String("top")
             || side == QLatin1String("ceiling");
    *unit = match.captured(2) + QLatin1Char(' ') + match.captured(3);
    return true;
}

// A value under such a name: a number, or a text that is one, read with the unit of the name.
bool readLimitWithUnit(const QJsonValue& value, const QString& unit, double* feet, Sector::LimitReference* reference,
                       QString* text)
{
    QString number;
    if (value.isDouble())
        number = QString::number(value.toDouble(), 'g', 17);
    else if (value.isString())
        number = value.toString().trimmed();
    else
        return false;
    const QString written = unit.startsWith(QLatin1String("fl"), Qt::CaseInsensitive)
                                ? QLatin1String("FL") + number
                                : (number + QLatin1Char(' ') + unit).trimmed();
    const auto limit = sectorfile::readLimit(written.toUtf8());
    if (!limit)
        return false;
    *feet = limit->feet;
    *reference = limit->reference;
    *text = value.isDouble() ? QString() : written;
    return true;
}

// The first of the properties, in this order, that holds a limit the reader understands, and
// after them one whose name gives its unit ("to (ft amsl)"). When none does but one is there, the
// limit is unknown (no number), with its text when it is one; when none is there, unknown too.
void readLimitProperties(const QJsonObject& properties, bool upper, std::initializer_list<const char*> limitKeys,
                         std::initializer_list<const char*> flightLevelKeys, double* feet,
                         Sector::LimitReference* reference, QString* text)
{
    for (const char* key : limitKeys) {
        if (readLimitValue(properties.value(QLatin1String(key)), feet, reference, text))
            return;
    }
    for (const char* key : flightLevelKeys) {
        if (readFlightLevel(properties.value(QLatin1String(key)), feet, reference, text))
            return;
    }
    QJsonValue unread;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        bool isUpper = false;
        QString unit;
        if (!isLimitWithUnit(it.key(), &isUpper, &unit) || isUpper != upper)
            continue;
        if (readLimitWithUnit(it.value(), unit, feet, reference, text))
            return;
        if (unread.isUndefined())
            unread = it.value();
    }
    for (const char* key : limitKeys) {
        const QJsonValue value = properties.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull()) {
            unread = value;
            break;
        }
    }
    *feet = 0.0;
    *reference = Sector::LimitReference::Unknown;
    *text = unread.toString();
}

// Names and limits as the common exports write them: "name" or "title"; the upper limit from
// "msa", else "upperLimit", "upperCeiling" (openAIP objects), "upperAltitude", "tops", "upperFL" or
// "maxFL"; the lower from the same with "lower", "base" and "minFL".
void setGeoJsonFields(Sector& sector, const QJsonObject& properties)
{
    sector.name = properties.value(QLatin1String("name")).toString();
    if (sector.name.isEmpty())
        sector.name = properties.value(QLatin1String("title")).toString();
    sector.frequency = properties.value(QLatin1String("frequency")).toString();
    const QJsonValue msa = properties.value(QLatin1String("msa"));
    if (msa.isDouble())
        sector.upper = msa.toDouble();
    else
        readLimitProperties(properties, true, {"upperLimit", "upperCeiling", "upperAltitude", "tops"},
                            {"upperFL", "maxFL"}, &sector.upper, &sector.upperReference, &sector.upperText);
    readLimitProperties(properties, false, {"lowerLimit", "lowerCeiling", "lowerAltitude", "base"},
                        {"lowerFL", "minFL"}, &sector.lower, &sector.lowerReference, &sector.lowerText);
}

} // namespace

SectorManager::Batch SectorManager::readGeoJson(const QString& path)
{
    Batch batch;
    batch.path = path;
    QByteArray content;
    if (!sectorfile::readFile(path, MaxFileBytes, &content, &batch.error))
        return batch;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "[SectorManager] JSON parse error:" << error.errorString();
        const QString empty = sectorfile::emptyOrBinary(content);
        batch.error = !empty.isEmpty() ? empty : tr("不是有效的 JSON: %1").arg(error.errorString());
        return batch;
    }
    content.clear();

    const bool openAip = document.isArray();
    batch.kind = openAip ? "sectors from OpenAIP JSON" : "sectors from GeoJSON";
    const QJsonArray elements = openAip ? document.array() : geoJsonElements(document.object());
    const QLatin1String idKey = openAip ? QLatin1String("_id") : QLatin1String("id");
    const QLatin1String idPattern = openAip ? QLatin1String("oap_%1") : QLatin1String("geo_%1");

    // The file's own part of generated keys, worked out once: it asks the file system.
    const QString keyPrefix = generatedKey(path, QString());
    int count = 0;
    sectorfile::PointBudget budget(path);
    // Ids the file gives and ids made up are kept apart, as they are stored apart.
    sectorfile::UniqueIds fileIds;
    sectorfile::UniqueIds madeIds;
    for (const QJsonValue& value : elements) {
        const QJsonObject element = value.toObject();
        const QJsonObject geometry = element.value(QLatin1String("geometry")).toObject();
        const QJsonObject properties = element.value(QLatin1String("properties")).toObject();
        QList<QPolygonF> rings;
        bool outOfRange = false;
        if (isPolygon(geometry))
            rings = outerRings(geometry);
        else if (!openAip && isPoint(geometry))
            rings = {circleOf(geometry, properties, &outOfRange)};
        // Lines and points without a radius are drawn features, not areas.
        if (rings.isEmpty() || (rings.constFirst().isEmpty() && !outOfRange))
            continue;
        const QJsonObject& idHolder = openAip ? element : properties;
        const QJsonValue id = idHolder.value(idKey);
        const bool generated = !id.isString();
        const QString baseId = generated ? QString(idPattern).arg(count) : id.toString();

        for (QPolygonF& ring : rings) {
            Sector sector;
            sector.polygon = std::move(ring);
            if (!outOfRange && !sectorfile::finishRing(sector.polygon))
                continue;
            if (openAip)
                setOpenAipFields(sector, element);
            else
                setGeoJsonFields(sector, properties);
            const QString label = sector.name.isEmpty() ? baseId : sector.name;
            // The points a file gives lie on the Earth; a circle's own points may rightly pass the
            // date line, its centre was checked.
            if (outOfRange || (!isPoint(geometry) && !sectorfile::onEarth(sector.polygon))) {
                budget.refuseOutOfRange(label);
                continue;
            }
            if (!budget.admit(sector.polygon, label))
                continue;
            sector.id = (generated ? madeIds : fileIds).take(baseId);
            if (sector.name.isEmpty())
                sector.name = sector.id;
            const QString key = generated ? keyPrefix + sector.id : sector.id;
            batch.keyed.emplace_back(key, stored(std::move(sector)));
            ++count;
        }
    }
    batch.leftOut = budget.takeLeftOut();
    return batch;
}
