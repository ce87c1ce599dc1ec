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

void setGeoJsonFields(Sector& sector, const QJsonObject& properties)
{
    sector.name = properties.value(QLatin1String("name")).toString();
    sector.frequency = properties.value(QLatin1String("frequency")).toString();
    sector.upper = properties.value(QLatin1String("msa")).toDouble();
}

} // namespace

bool SectorManager::loadGeoJson(const QString& path)
{
    QByteArray content;
    if (!sectorfile::readFile(path, MaxFileBytes, &content))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "[SectorManager] JSON parse error:" << error.errorString();
        return false;
    }
    content.clear();

    const bool openAip = document.isArray();
    const QJsonArray elements
        = openAip ? document.array() : document.object().value(QLatin1String("features")).toArray();
    const QLatin1String idKey = openAip ? QLatin1String("_id") : QLatin1String("id");
    const QLatin1String idPattern = openAip ? QLatin1String("oap_%1") : QLatin1String("geo_%1");

    // The file's own part of generated keys, worked out once: it asks the file system.
    const QString keyPrefix = generatedKey(path, QString());
    int count = 0;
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
            sector.id = (generated ? madeIds : fileIds).take(baseId);
            if (openAip)
                setOpenAipFields(sector, element);
            else
                setGeoJsonFields(sector, properties);
            if (sector.name.isEmpty())
                sector.name = sector.id;
            store(generated ? keyPrefix + sector.id : sector.id, sector);
            ++count;
        }
    }
    finishLoad(count, openAip ? "sectors from OpenAIP JSON" : "sectors from GeoJSON", path);
    return true;
}
