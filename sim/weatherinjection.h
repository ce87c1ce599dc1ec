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
    int visibility = 9999;   // m, as reported (9 statute miles are 14,484 m)
    // The layers to set; none is a clear sky. keepClouds: the sky is unknown (a report without a
    // sky group), so no cloud is written at all and the simulator keeps its own.
    QList<Cloud> clouds;
    bool keepClouds = false;
    // The elevation of the station the weather was observed at (ft above sea level): the
    // observation text is a METAR, whose cloud heights are above the station, and its
    // temperatures are the station's.
    int stationElevationFt = 0;
    int temperature = 22; // °C at the station
    int dewPoint = 15;    // °C at the station
    int qnh = 1013;       // hPa
    int precipitation = 0; // 0 none, 1 rain, 2 snow, 3 freezing rain
    double turbulence = 0.0; // 0.0 to 1.0

    // The text handed to simulators that take weather as one METAR-style observation. A known
    // sky without a layer is written as a clear sky (SKC); an unknown one gets no sky group.
    static QString observationText(const WeatherInjection& weather);
    // A temperature at the station, reduced to sea level by the standard lapse rate (1.98 °C per
    // 1,000 ft): what a simulator's sea-level temperature takes.
    static double seaLevelCelsius(double stationCelsius, int stationElevationFt);
    // A cloud's base as a report gives it, in feet above the station (never below it).
    int baseAboveStation(const Cloud& cloud) const;
};
