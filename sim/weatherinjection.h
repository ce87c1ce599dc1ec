#pragma once

#include <QList>
#include <QString>

// Weather to write into a simulator, in the program's own units.
struct WeatherInjection
{
    struct Cloud
    {
        QString type; // FEW, SCT, BKN or OVC as a rule
        int base = 5000; // ft above sea level
        int tops = 8000; // ft above sea level
    };

    int windDirection = 360; // degrees
    int windSpeed = 5;       // kt
    int windGust = 0;        // kt; 0 for none
    int visibility = 9999;   // m
    // The layers to set; none is a clear sky. keepClouds: the sky is unknown (a report without a
    // sky group), so no cloud is written at all and the simulator keeps its own.
    QList<Cloud> clouds;
    bool keepClouds = false;
    // The elevation of the station the weather was observed at (ft above sea level): the
    // observation text is a METAR, whose cloud heights are above the station.
    int stationElevationFt = 0;
    int temperature = 22; // °C
    int dewPoint = 15;    // °C
    int qnh = 1013;       // hPa
    int precipitation = 0; // 0 none, 1 rain, 2 snow, 3 freezing rain
    double turbulence = 0.0; // 0.0 to 1.0

    // The text handed to simulators that take weather as one METAR-style observation.
    static QString observationText(const WeatherInjection& weather);
};
