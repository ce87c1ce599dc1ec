#include "sim/weatherinjection.h"

#include <algorithm>
#include <cmath>

QString WeatherInjection::observationText(const WeatherInjection& weather)
{
    const auto celsius = [](int value) {
        const QString digits = QStringLiteral("%1").arg(std::abs(value), 2, 10, QLatin1Char('0'));
        return value < 0 ? QStringLiteral("M") + digits : digits;
    };
    // Wind speed and gust keep two digits at least, as every METAR wind group does: a reader of
    // the text cannot be relied on to take "3605KT".
    QString text = QStringLiteral("TOLMR AUTO %1%2")
                       .arg(weather.windDirection, 3, 10, QLatin1Char('0'))
                       .arg(weather.windSpeed, 2, 10, QLatin1Char('0'));
    if (weather.windGust > weather.windSpeed)
        text += QStringLiteral("G%1").arg(weather.windGust, 2, 10, QLatin1Char('0'));
    text += QStringLiteral("KT");
    const int miles = std::max(0, int(std::round(weather.visibility / 1609.34)));
    text += QStringLiteral(" %1SM").arg(miles);
    text += QStringLiteral(" %1/%2").arg(celsius(weather.temperature), celsius(weather.dewPoint));
    text += QStringLiteral(" Q%1").arg(weather.qnh, 4, 10, QLatin1Char('0'));
    // A METAR cannot say "keep the clouds": an unknown sky is left out, as the report left it out.
    // A known sky without a layer says so, or a reader could not tell it from an unknown one.
    bool layer = false;
    for (const WeatherInjection::Cloud& cloud : weather.clouds) {
        if (weather.keepClouds || cloud.type.isEmpty())
            continue;
        layer = true;
        text += QStringLiteral(" %1%2").arg(cloud.type).arg(weather.baseAboveStation(cloud) / 100, 3, 10, QLatin1Char('0'));
    }
    if (!weather.keepClouds && !layer)
        text += QStringLiteral(" SKC");
    switch (weather.precipitation) {
    case 1: text += QStringLiteral(" RA"); break;
    case 2: text += QStringLiteral(" SN"); break;
    case 3: text += QStringLiteral(" FZRA"); break;
    default: break;
    }
    return text;
}

double WeatherInjection::seaLevelCelsius(double stationCelsius, int stationElevationFt)
{
    constexpr double StandardLapsePerFoot = 0.0065 * 0.3048; // 6.5 °C per kilometre
    return stationCelsius + StandardLapsePerFoot * stationElevationFt;
}

int WeatherInjection::baseAboveStation(const Cloud& cloud) const
{
    return std::max(0, cloud.base - stationElevationFt);
}
