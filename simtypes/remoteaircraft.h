#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// The latest reported state of an agent's aircraft. Field names are the keys of the agent's
// "position" and "status" messages; values are stored as the agent sends them, unconverted. A field
// the agent has not sent holds 0 and is unknown: `reported` says which were sent.
struct RemoteAircraft
{
    // What the agent sent: the position message's keys stay reported once sent, the status
    // message's other keys are as the latest status had them.
    enum Reported : quint32 {
        Position = 1u << 0,      // lat and lon
        Altitude = 1u << 1,
        Heading = 1u << 2,
        GroundSpeed = 1u << 3,
        VerticalSpeed = 1u << 4,
        Attitude = 1u << 5,      // pitch and roll
        OnGround = 1u << 6,
        Ias = 1u << 7,
        Tas = 1u << 8,
        Agl = 1u << 9,
        Engines = 1u << 10,      // eng_count and the engine arrays
        Gear = 1u << 11,
        Flaps = 1u << 12,
        Spoiler = 1u << 13,
        Brake = 1u << 14,
        Trim = 1u << 15,
        Autopilot = 1u << 16,    // the mode flags
        AutopilotTargets = 1u << 17,
        Com1 = 1u << 18,
        Com2 = 1u << 19,
        Nav1 = 1u << 20,
        Nav2 = 1u << 21,
        Adf = 1u << 22,
        Transponder = 1u << 23,
        Fuel = 1u << 24,         // fuel_total
        Weight = 1u << 25,
        Track = 1u << 26,
    };
    static constexpr quint32 PositionKeys = Position | Altitude | Heading | GroundSpeed | VerticalSpeed | Attitude
        | OnGround | Track;
    bool has(Reported what) const { return (reported & what) == quint32(what); }

    QString agentId;
    QString callsign;
    double lat = 0;                 // degrees
    double lon = 0;                 // degrees
    double alt = 0;                 // ft
    double hdg = 0;                 // degrees
    double hdg_true = 0;            // degrees
    double gs = 0;                  // kt
    double track = 0;               // degrees
    double vs = 0;                  // ft/min
    double pitch = 0;               // degrees
    double roll = 0;                // degrees
    bool on_ground = false;
    bool paused = false;
    bool frozen_pos = false;
    double ias = 0;                 // kt
    double tas = 0;                 // kt
    double mach = 0;
    double agl = 0;                 // ft
    double g_force = 1.0;           // g
    int eng_count = 0;              // 0 to 4
    int eng_type = 0;               // the agent's own code
    bool eng_running[4] = {false, false, false, false};
    double eng_n1[4] = {0, 0, 0, 0};     // percent
    double eng_n2[4] = {0, 0, 0, 0};
    double eng_rpm[4] = {0, 0, 0, 0};
    double eng_egt[4] = {0, 0, 0, 0};    // °C
    double eng_ff[4] = {0, 0, 0, 0};     // kg/h
    double throttle[4] = {0, 0, 0, 0};   // 0 to 1
    bool eng_on_fire[4] = {false, false, false, false};
    bool gear_down = false;
    int flaps = 0;                  // percent
    double spoiler = 0;             // percent
    int brake = 0;                  // percent
    double com1 = 0;                // MHz
    double com1_stby = 0;
    double com2 = 0;
    double com2_stby = 0;
    double nav1 = 0;
    double nav1_stby = 0;
    double nav2 = 0;
    double nav2_stby = 0;
    double adf = 0;                 // kHz
    double xpdr = 0;                // code digits as a decimal number
    int xpdr_mode = 0;              // the agent's own code
    bool ap_on = false;
    bool ap_hdg = false;
    bool ap_alt = false;
    bool ap_vs = false;
    bool ap_spd = false;
    bool ap_vnav = false;
    bool ap_lnav = false;
    bool ap_app = false;
    bool ap_nav = false;
    double ap_tgt_alt = 0;
    double ap_tgt_hdg = 0;
    double ap_tgt_spd = 0;
    double ap_tgt_vs = 0;
    double trim_elv = 0;
    double trim_rud = 0;
    double trim_ail = 0;
    double fuel_total = 0;          // kg
    double fuel_left = 0;
    double fuel_right = 0;
    double weight = 0;              // kg
    double cg = 0;                  // percent MAC
    double temp = 0;
    double baro = 0;
    double wind_dir = 0;
    double wind_spd = 0;
    QStringList failures;           // ids of the active failures
    qint64 lastUpdate = 0;          // station clock when last applied, ms since the epoch
    qint64 ts = 0;                  // the agent's own time stamp, unchanged
    quint32 reported = 0;           // Reported flags
};

Q_DECLARE_METATYPE(RemoteAircraft)
