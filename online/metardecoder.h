#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// One decoded METAR or SPECI report. A default record is also what a lookup of a station never
// fetched yields: valid false, visibility 9999 m, QNH 1013 hPa, and nothing known.
//
// The values keep their defaults where the report left a group out or wrote it as missing
// ("/////KT", "////", "M35/", "Q////"); the matching "known" flag then stays false, so no reader
// takes such a default for an observed calm, 0 °C or standard pressure.
struct MetarData
{
    struct CloudLayer
    {
        QString coverage; // upper case: FEW, SCT, BKN, OVC, NSC, NCD, SKC, CLR, or VV for an obscured sky
        int base = 0;     // feet above the station; 0 when the group gives no height
        bool baseKnown = false; // the group gave a height ("BKN///" and "NSC" give none)

        // Whether the coverage is a layer at some height; NSC, NCD, SKC and CLR say there is none.
        bool isLayer() const
        {
            return coverage != QLatin1String("NSC") && coverage != QLatin1String("NCD")
                   && coverage != QLatin1String("SKC") && coverage != QLatin1String("CLR");
        }
    };

    QString rawText;
    QString station;
    QDateTime observationTime; // UTC, today's date at the report's hour and minute
    int windDirection = 0;     // degrees true; -1 for a variable wind
    int windSpeed = 0;         // kt
    int windGust = 0;          // kt; 0 without a gust
    int visibility = 9999;     // m; 9999 means 10 km or more, miles are converted as reported
    QList<CloudLayer> clouds;
    // The report said what the sky is: a sky group (a layer, vertical visibility or one of the
    // no-cloud words) or CAVOK. Without one the sky is unknown, which is not a clear sky.
    bool cloudsKnown = false;
    int temperature = 0; // °C
    int dewPoint = 0;    // °C
    int qnh = 1013;      // hPa
    QStringList weather; // present-weather groups as written
    bool valid = false;  // a station and an observation time group were recognised

    bool windKnown = false;
    bool visibilityKnown = false;
    bool temperatureKnown = false;
    bool dewPointKnown = false;
    bool qnhKnown = false;
};

Q_DECLARE_METATYPE(MetarData)

// Reads the groups of a report in their fixed order: station, time, wind, visibility, present
// weather, clouds, temperature/dew point and pressure; a visibility written after the weather
// groups, before the clouds, is read as well. A token that fits none of the groups still
// possible at its place (runway visual range, variable wind sector, trend-free extras) is passed
// over, so the groups after it are still read. Decoding stops at the pressure group and at the
// first trend or remark word, so a forecast's groups are never taken for the observation's own.
//
// Groups are read as stations write them around the world: wind in knots, metres per second or
// kilometres per hour (converted to knots), visibility in metres or statute miles (converted to
// metres), vertical visibility as an obscured layer. Every pattern is compiled once for the
// program, so a long reply of unknown words costs a few table look-ups per word.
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
