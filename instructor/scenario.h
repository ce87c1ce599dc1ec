#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One aircraft of a scenario: where to put it and, optionally, the weather, failures and fuel to
// send to its agent.
struct ScenarioAircraft
{
    QString agentId;
    QString callsign;
    QJsonObject position; // reposition parameters, handed to the agent key by key
    QString weather;      // METAR; empty for none
    QStringList failures; // failure ids to set; empty for none
    double fuelGallons = 0; // per tank, two tanks; 0 or less for none
};

// A named snapshot of the agents' aircraft. An empty `id` counts as no scenario (what a failed
// load gives).
struct Scenario
{
    QString id; // UUID without braces
    QString name;
    QString description;
    QList<ScenarioAircraft> aircraft;
    qint64 createdAt = 0; // ms since the epoch
};
