#pragma once

#include <QMetaType>
#include <QString>

// One registered agent (a remote simulator seat) as the agent server knows it.
struct AgentConnection
{
    QString agentId;
    QString callsign;
    QString sim;                    // free text naming the seat's simulator
    QString host;                   // peer address as text
    quint16 port = 0;               // the agent's end of the TCP connection
    QString machineId;              // may be empty
    bool connected = false;
    qint64 connectedAt = 0;         // ms since the epoch, station clock
    qint64 lastHeartbeat = 0;       // ms since the epoch, station clock
    QString instructionMode = QStringLiteral("auto");   // "auto" or "display"
};

Q_DECLARE_METATYPE(AgentConnection)
