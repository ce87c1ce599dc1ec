#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// One decoded METAR or SPECI report. A default record is also what a lookup of a station never
// fetched yields: valid false, visibility 9999 m, QNH 1013 hPa.
struct MetarData
{
    struct CloudLayer
    {
        QString coverage; // upper case: FEW, SCT, BKN, OVC, NSC, SKC or CLR
        int base = 0;     // feet above the station; 0 when the group gives no height
    };

    QString rawText;
    QString station;
    QDateTime observationTime; // UTC, today's date at the report's hour and minute
    int windDirection = 0;     // degrees true; -1 for a variable wind
    int windSpeed = 0;         // kt
    int windGust = 0;          // kt; 0 without a gust
    int visibility = 9999;     // m; 9999 means 10 km or more
    QList<CloudLayer> clouds;
    int temperature = 0; // °C
    int dewPoint = 0;    // °C
    int qnh = 1013;      // hPa
    QStringList weather; // present-weather groups as written
    bool valid = false;  // a station was recognised
};

Q_DECLARE_METATYPE(MetarData)

// Reads the groups of a report in their fixed order: station, time, wind, visibility, present
// weather, clouds, temperature/dew point and pressure. A token that fits none of the groups still
// possible at its place (CAVOK, runway visual range, variable wind sector, vertical visibility,
// statute-mile visibility) is passed over, so the groups after it are still read. Decoding stops
// at the pressure group and at the first trend or remark word, so a forecast's groups are never
// taken for the observation's own.
class MetarDecoder : public QObject
{
    Q_OBJECT
public:
    explicit MetarDecoder(QObject* parent = nullptr);

    MetarData decode(const QString& text) const;

    bool parseWind(const QString& token, MetarData& data) const;
    bool parseVisibility(const QString& token, MetarData& data) const;
    bool parsePhenomenon(const QString& token, MetarData& data) const;
    bool parseCloud(const QString& token, MetarData& data) const;
    bool parseTemperature(const QString& token, MetarData& data) const;
    bool parsePressure(const QString& token, MetarData& data) const;
};
