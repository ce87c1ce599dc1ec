#pragma once

#include "sim/isimbackend.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>

// A local simulator for the aircraft services: records every write in order as one text line and
// every placement with its arguments, and answers with the type, link state and aircraft data the
// test sets.
class ServicesTestBackend : public ISimBackend
{
public:
    struct Placement
    {
        double lat = 0;
        double lon = 0;
        double altMetres = 0;
        double pitch = 0;
        double bank = 0;
        double heading = 0;
        bool onGround = false;
        double speed = 0;
    };

    bool connect() override { return true; }
    void disconnect() override {}
    bool isConnected() const override { return connectedFlag; }
    SimType simType() const override { return type; }
    AircraftData aircraftData() const override { return data; }
    void setData(const QString& name, double value) override
    {
        calls.append(QStringLiteral("setData %1 %2").arg(name, number(value)));
    }
    void setData(const QString& name, double value, const QString& unit) override
    {
        calls.append(QStringLiteral("setData %1 %2 %3").arg(name, number(value), unit));
    }
    void transmitEvent(const QString& event, quint32 value) override
    {
        calls.append(QStringLiteral("event %1 %2").arg(event, QString::number(value)));
    }
    void setPosition(double lat, double lon, double altMetres, double pitch, double bank,
                     double heading, bool onGround, double speed) override
    {
        calls.append(QStringLiteral("position"));
        placements.append({lat, lon, altMetres, pitch, bank, heading, onGround, speed});
    }

    // Six significant digits; rounding noise next to zero (sin π) is written as 0.
    static QString number(double value)
    {
        return QString::number(std::abs(value) < 1e-9 ? 0.0 : value);
    }

    bool connectedFlag = true;
    SimType type = MSFS2020;
    AircraftData data;
    QStringList calls;
    QList<Placement> placements;
};
