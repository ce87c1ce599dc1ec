#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One traffic alert as the alert engine keeps it and hands it out, by value.
struct Alert
{
    QString id;           // kind prefix + subject: "conflict_A3|B7", "devhdg_A3", "msa_A3", …
    QString agentId;      // the agent concerned; for a conflict the pair key "A|B"
    QString callsign;     // for a conflict both callsigns, "CA / CB"
    int severity = 0;     // 1 warning, 2 critical
    QString type;         // "conflict", "deviation", "msa" or "proximity"
    QString message;      // fixed Chinese wording, never translated
    qint64 firstSeen = 0; // ms since the epoch when raised
    qint64 lastSeen = 0;  // ms since the epoch of the last refresh
    bool acknowledged = false;
};

Q_DECLARE_METATYPE(Alert)
