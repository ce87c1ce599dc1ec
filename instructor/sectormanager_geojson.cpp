#include "instructor/sectormanager.h"

#include "instructor/sectorfile.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

// GeoJSON feature collections and OpenAIP airspace arrays, told apart by the document's top level.
// Each element gives one sector per polygon: the outer ring of a Polygon, or of every polygon of a
// MultiPolygon. Ids stay unique within a file: the second sector under an id gets "<id>#2".

namespace {

// Positions are longitude, latitude[, height]; shorter ones are passed over.
QPolygonF ringOf(const QJsonArray& positions)
{
    QPolygonF ring;
    ring.reserve(positions.size());
    for (const QJsonValue& position : positions) {
        const QJsonArray entries = position.toArray();
        if (entries.size() >= 2)
            ring.append(QPointF(entries.at(0).toDouble(), entries.at(1).toDouble()));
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

// Hands out each id once per file: the second sector under an id gets "<id>#2", the third "#3".
class UniqueIds
{
public:
    QString take(const QString& id)
    {
        QString unique;
        do {
            const int n = ++m_uses[id];
            unique = n == 1 ? id : id + QLatin1Char('#') + QString::number(n);
        } while (m_given.contains(unique));
        m_given.insert(unique);
        return unique;
    }

private:
    QHash<QString, int> m_uses;
    QSet<QString> m_given;
};

bool isPolygon(const QJsonObject& geometry)
{
    const QString type = geometry.value(QLatin1String("type")).toString();
    return type == QLatin1String("Polygon") || type == QLatin1String("MultiPolygon");
}

// Airspace types 1 to 3 (restricted, danger, prohibited) are drawn red.
void setOpenAipFields(Sector& sector, const QJsonObject& element)
{
    sector.name = element.value(QLatin1String("name")).toString();
    const QJsonArray frequencies = element.value(QLatin1String("frequencies")).toArray();
    if (!frequencies.isEmpty())
        sector.frequency = frequencies.at(0).toObject().value(QLatin1String("value")).toString();
    sector.upper = element.value(QLatin1String("upperLimit")).toObject().value(QLatin1String("value")).toDouble();
    sector.lower = element.value(QLatin1String("lowerLimit")).toObject().value(QLatin1String("value")).toDouble();
    const int type = element.value(QLatin1String("type")).toInt();
    if (type >= 1 && type <= 3) {
        sector.fillColor = QStringLiteral("#ff000020");
        sector.borderColor = QStringLiteral("#ff0000");
    }
}

// A limit property as exports write it: a number of feet, or a text read as sector files write
// limits ("FL130", "2000ft AMSL", "SFC"). Anything else (an object, a list) is not plain and
// gives nothing.
bool readLimitValue(const QJsonValue& value, double* feet, Sector::LimitReference* reference, QString* text)
{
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

// The first of the properties, in this order, that holds a plain limit.
void readLimitProperties(const QJsonObject& properties, const char* limitKey, const char* flightLevelKey,
                         const char* altitudeKey, double* feet, Sector::LimitReference* reference, QString* text)
{
    if (readLimitValue(properties.value(QLatin1String(limitKey)), feet, reference, text))
        return;
    if (readFlightLevel(properties.value(QLatin1String(flightLevelKey)), feet, reference, text))
        return;
    readLimitValue(properties.value(QLatin1String(altitudeKey)), feet, reference, text);
}

// Names and limits as the common exports write them: "name" or "title"; the upper limit from
// "msa", else "upperLimit", "upperFL" or "tops"; the lower from "lowerLimit", "lowerFL" or "base".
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
        readLimitProperties(properties, "upperLimit", "upperFL", "tops", &sector.upper, &sector.upperReference,
                            &sector.upperText);
    readLimitProperties(properties, "lowerLimit", "lowerFL", "base", &sector.lower, &sector.lowerReference,
                        &sector.lowerText);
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
    const QJsonArray elements
        = openAip ? document.array() : document.object().value(QLatin1String("features")).toArray();
    const QLatin1String idKey = openAip ? QLatin1String("_id") : QLatin1String("id");
    const QLatin1String idPattern = openAip ? QLatin1String("oap_%1") : QLatin1String("geo_%1");

    // The file's own part of generated keys, worked out once: it asks the file system.
    const QString keyPrefix = generatedKey(path, QString());
    int count = 0;
    sectorfile::PointBudget budget(path);
    // Ids the file gives and ids made up are kept apart, as they are stored apart.
    UniqueIds fileIds;
    UniqueIds madeIds;
    for (const QJsonValue& value : elements) {
        const QJsonObject element = value.toObject();
        const QJsonObject geometry = element.value(QLatin1String("geometry")).toObject();
        if (geometry.isEmpty() || !isPolygon(geometry))
            continue;
        const QJsonObject properties = element.value(QLatin1String("properties")).toObject();
        const QJsonObject& idHolder = openAip ? element : properties;
        const QJsonValue id = idHolder.value(idKey);
        const bool generated = !id.isString();
        const QString baseId = generated ? QString(idPattern).arg(count) : id.toString();

        for (QPolygonF& ring : outerRings(geometry)) {
            Sector sector;
            sector.polygon = std::move(ring);
            if (!sectorfile::finishRing(sector.polygon))
                continue;
            if (openAip)
                setOpenAipFields(sector, element);
            else
                setGeoJsonFields(sector, properties);
            const QString label = sector.name.isEmpty() ? baseId : sector.name;
            if (!sectorfile::onEarth(sector.polygon)) {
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
    return batch;
}
