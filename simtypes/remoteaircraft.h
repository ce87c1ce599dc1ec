#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// The latest reported state of an agent's aircraft. Field names are the keys of the agent's
// "position" and "status" messages; values are stored as the agent sends them, unconverted.
struct RemoteAircraft
{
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
};

Q_DECLARE_METATYPE(RemoteAircraft)
