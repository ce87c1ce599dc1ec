#pragma once

#include "simtypes/simtype.h"

#include <QString>

#include <functional>

// A flight plan on its way to an aircraft. Its owner writes the plan's content (the writers);
// where a simulator keeps its plans, how the file is named and who loads it is decided in sim/.
struct FlightPlanDelivery
{
    QString origin;
    QString originRunway;       // as the plan names it; may be empty
    QString destination;
    QString destinationRunway;  // as the plan names it; may be empty
    QString sid;
    QString star;
    // The runways to name a simulator's file by when the plan names none (the page's choice).
    QString chosenOriginRunway;
    QString chosenDestinationRunway;
    // Writes the plan to `path` in the layout the simulators load (PLN), or as an X-Plane FMS
    // file; false when the file could not be written.
    std::function<bool(const QString& path)> writeSimulatorPln;
    std::function<bool(const QString& path)> writeFms;

    // The plan's name as an agent loads it from its own folder: origin, runway, destination,
    // runway, quotes removed.
    QString agentPlanName() const;
    // The file a Prepar3D, FSX or MSFS plan is written to, in `folder`.
    QString simulatorPlnPath(const QString& folder) const;
    // The FMS file in X-Plane's plan folder below `xplaneFolder`.
    QString xplaneFmsPath(const QString& xplaneFolder) const;
    // Where a SimConnect-family simulator keeps its plans (empty when no such folder is found).
    static QString simulatorPlanFolder(SimType type);
    // X-Plane's plan folder below its installation.
    static QString xplanePlanFolder(const QString& xplaneFolder);
    // A plan field as it appears in a file name: everything but letters, digits, "_" and "-"
    // becomes "_".
    static QString fileNamePart(const QString& part);
};

// What became of a plan handed to the dispatcher.
struct FlightPlanSent
{
    enum Outcome {
        NotConnected,      // no target agent and no connected simulator
        SentToAgent,       // the target agent was told the plan's name
        Loaded,            // written and loaded (Prepar3D, FSX)
        Exported,          // written for the user to load (MSFS's world map, X-Plane's FMS)
        NoFolder,          // the simulator's plan folder was not found
        WriteFailed,       // the file could not be written
    };
    Outcome outcome = NotConnected;
    SimType simType = NoSim;
    QString path;
};
