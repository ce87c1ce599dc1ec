#pragma once

#include "platform/simconnectapi.h"
#include "sim/simconnectbackend.h"

#include <QHash>
#include <QTimer>

// State shared by the connection/data half and the writes half of SimConnectBackend.
struct SimConnectBackend::Private
{
    struct SetDataEntry
    {
        quint32 definition = 0;
        QString unit;
    };

    // Number plan of the connection. Fixed aircraft definitions and requests are 1 to 9. The three
    // kinds of definitions made on demand each own ranges that never meet, however long the
    // back-end lives: a one-shot read uses request n and definition n + 1, n even, first below
    // 5000 and, once that is used up, from one million upward; write definitions count up from
    // 5000 below one million and step over the initial-position definition 6000.
    static constexpr quint32 FirstOneShotRequest = 100;
    static constexpr quint32 WriteRangeStart = 5000;
    static constexpr quint32 WriteRangeEnd = 1000000;
    static constexpr quint32 PositionDefinition = 6000;
    static constexpr quint32 HighOneShotRequest = WriteRangeEnd;
    static constexpr quint32 OneShotRangeEnd = 0xFFFFFF00u;
    static constexpr quint32 FirstEventNumber = 200;

    platform::ISimConnectApi* api = nullptr;
    std::unique_ptr<platform::SimConnectConnection> connection;
    bool connected = false;
    quint64 lentSerial = 0;  // serial of the connection a lease holds, 0 for none
    SimType simType = NoSim;
    AircraftData aircraft;
    QTimer* dispatchTimer = nullptr;
    QTimer* reconnectTimer = nullptr;
    int reopenDelayMs = 2000;
    bool fuelConfigRequested = false;
    // The aircraft the fuel configuration was read for (title and type): another one loaded in
    // the same simulator has its own tanks and stations, read again.
    QString fuelConfigAircraft;

    QHash<QString, quint32> eventNumbers;
    quint32 nextEventNumber = FirstEventNumber;
    QHash<QString, SetDataEntry> writeDefinitions;
    quint32 nextWriteDefinition = WriteRangeStart;
    bool positionDefined = false;
    bool reopening = false;
    quint32 nextOneShotRequest = FirstOneShotRequest;
    QHash<quint32, int> pendingOneShotReads;

    // What a new connection starts without: the simulator forgets definitions and client events
    // with the connection that made them.
    void forgetConnectionRegistrations()
    {
        positionDefined = false;
        writeDefinitions.clear();
        eventNumbers.clear();
        nextEventNumber = FirstEventNumber;
    }

    bool takeWriteDefinition(quint32* definition)
    {
        if (nextWriteDefinition == PositionDefinition)
            ++nextWriteDefinition;
        if (nextWriteDefinition >= WriteRangeEnd)
            return false;
        *definition = nextWriteDefinition++;
        return true;
    }

    bool takeOneShotRequest(quint32* request)
    {
        if (nextOneShotRequest + 1 >= WriteRangeStart && nextOneShotRequest < HighOneShotRequest)
            nextOneShotRequest = HighOneShotRequest;
        if (nextOneShotRequest >= OneShotRangeEnd)
            return false;
        *request = nextOneShotRequest;
        nextOneShotRequest += 2;
        return true;
    }
};
