#pragma once

#include "core/units.h"

#include <QList>

class FuelManager;
class ISimBackend;
class QObject;

// Attaches a newly handed-over back-end's reports to the fuel manager, through the interface alone
// (no concrete back-end, nothing written): the shared fuel signals of every back-end; the fuel
// configuration and payload stations a back-end already announced (X-Plane's, emitted before
// these connections existed) at once; the SimConnect simulators' fuel configuration and tank
// levels; X-Plane 12's payload stations; the payload X-Plane reports on board (also one already
// announced), which the fuel manager takes before it writes any. The connections are never removed and end with the
// back-end: a back-end handed over again is attached again and delivers its fuel signals once per
// attachment. The SimConnect and X-Plane 12 handlers live as long as `context` too.
class FuelBackendLink
{
public:
    static void attach(const ISimBackend* backend, FuelManager* fuel, QObject* context);

    // SimConnect's fuel configuration: nine tanks in its own order, capacities in gallons,
    // levels in percent, weights in pounds. Tanks carry no name (the fuel manager names them);
    // the weights go on in kilograms, except the fuel weight per gallon; at most nine stations.
    static void applySimConnectConfig(FuelManager* fuel, const QList<double>& capacitiesGallons,
                                      const QList<double>& levelsPercent, double emptyWeightLbs,
                                      double maxGrossWeightLbs, double fuelWeightPerGallonLbs,
                                      int stationCount, const QList<double>& stationWeightsLbs);

    // X-Plane 12's stations by their maxima (kg), slot by slot: the slots up to the last one with
    // a maximum become the aircraft's stations, in slot order, each with no weight yet; a slot
    // before it without a maximum stays a station that takes no share of a total. Without any
    // maximum the aircraft has no stations and the program's own come back. The same maxima
    // again (the link handed over again, or back after a silence) keep the weights as they are.
    static void applyXPlaneStations(FuelManager* fuel, const QList<double>& stationMaximaKg);

    // Pounds to kilograms as the SimConnect fuel handler converts them.
    static constexpr double KgPerPound = units::KilogramsPerPound;
    static constexpr int MaxStations = 9;
};
