#include "sim/xplanedatagram.h"

#include <QtEndian>

#include <cstring>

const XPlaneDataref s_datarefs[XPlaneDatarefCount] = {
    {0, "sim/flightmodel/position/latitude"},
    {1, "sim/flightmodel/position/longitude"},
    {2, "sim/flightmodel/position/elevation"},
    {3, "sim/flightmodel/position/indicated_airspeed"},
    {4, "sim/flightmodel/position/true_airspeed"},
    {5, "sim/flightmodel/position/groundspeed"},
    {6, "sim/cockpit2/gauges/indicators/vvi_fpm_pilot"},
    {7, "sim/flightmodel/position/mag_psi"},
    {8, "sim/flightmodel/position/true_psi"},
    {9, "sim/flightmodel/position/theta"},
    {10, "sim/flightmodel/position/phi"},
    {11, "sim/flightmodel/fuel/total_fuel_kgs"},
    {12, "sim/flightmodel/gear/deploy_ratio"},
    {13, "sim/flightmodel/controls/flaprat"},
    {14, "sim/flightmodel/failures/onground"},
    {15, "sim/flightmodel/position/hpath"},
    {16, "sim/flightmodel/position/machno"},
    {17, "sim/flightmodel/position/y_agl"},
    {18, "sim/flightmodel/engine/ENGN_thro[0]"},
    {19, "sim/flightmodel/engine/ENGN_thro[1]"},
    {20, "sim/aircraft/engine/acf_num_engines"},
    {21, "sim/cockpit2/gauges/indicators/altitude_ft_pilot"},
    {30, "sim/flightmodel/engine/ENGN_N1_[0]"},
    {31, "sim/flightmodel/engine/ENGN_N1_[1]"},
    {32, "sim/flightmodel/engine/ENGN_N1_[2]"},
    {33, "sim/flightmodel/engine/ENGN_N1_[3]"},
    {34, "sim/flightmodel/engine/ENGN_EGT_c[0]"},
    {35, "sim/flightmodel/engine/ENGN_EGT_c[1]"},
    {36, "sim/flightmodel/engine/ENGN_EGT_c[2]"},
    {37, "sim/flightmodel/engine/ENGN_EGT_c[3]"},
    {38, "sim/flightmodel/engine/ENGN_FF_[0]"},
    {39, "sim/flightmodel/engine/ENGN_FF_[1]"},
    {40, "sim/flightmodel/engine/ENGN_FF_[2]"},
    {41, "sim/flightmodel/engine/ENGN_FF_[3]"},
    {42, "sim/flightmodel/engine/ENGN_running[0]"},
    {43, "sim/flightmodel/engine/ENGN_running[1]"},
    {44, "sim/flightmodel/engine/ENGN_running[2]"},
    {45, "sim/flightmodel/engine/ENGN_running[3]"},
    {46, "sim/flightmodel/engine/ENGN_fire[0]"},
    {47, "sim/flightmodel/engine/ENGN_fire[1]"},
    {48, "sim/aircraft/engine/acf_eng_type"},
    {147, "sim/cockpit2/engine/indicators/engine_speed_rpm[0]"},
    {148, "sim/cockpit2/engine/indicators/engine_speed_rpm[1]"},
    {149, "sim/cockpit2/engine/indicators/engine_speed_rpm[2]"},
    {150, "sim/cockpit2/engine/indicators/engine_speed_rpm[3]"},
    {50, "sim/flightmodel/controls/elv_trim"},
    {51, "sim/flightmodel/controls/ail_trim"},
    {52, "sim/flightmodel/controls/rud_trim"},
    {53, "sim/flightmodel/controls/parkbrake"},
    {54, "sim/flightmodel/controls/sbrkrat"},
    {60, "sim/cockpit/radios/nav1_freq_hz"},
    {61, "sim/cockpit/radios/nav1_stdby_freq_hz"},
    {62, "sim/cockpit/radios/nav2_freq_hz"},
    {63, "sim/cockpit/radios/nav2_stdby_freq_hz"},
    {64, "sim/cockpit/radios/com1_freq_hz"},
    {65, "sim/cockpit/radios/com1_stdby_freq_hz"},
    {66, "sim/cockpit/radios/com2_freq_hz"},
    {67, "sim/cockpit/radios/com2_stdby_freq_hz"},
    {68, "sim/cockpit/radios/adf1_freq_hz"},
    {69, "sim/cockpit/radios/transponder_code"},
    {70, "sim/cockpit/autopilot/autopilot_mode"},
    {71, "sim/cockpit/autopilot/heading_mag"},
    {72, "sim/cockpit/autopilot/altitude"},
    {73, "sim/cockpit2/autopilot/airspeed_dial_kts"},
    {74, "sim/cockpit/autopilot/vertical_velocity"},
    {75, "sim/cockpit/autopilot/heading_mode"},
    {76, "sim/cockpit/autopilot/altitude_mode"},
    {77, "sim/cockpit/autopilot/airspeed_mode"},
    {78, "sim/cockpit/autopilot/vnav_enabled"},
    {79, "sim/cockpit/autopilot/mode_hnav"},
    {80, "sim/cockpit/autopilot/mode_gls"},
    {90, "sim/flightmodel/fuel/CF_flow"},
    {91, "sim/flightmodel/weight/m_total"},
    {92, "sim/flightmodel/weight/m_fuel[0]"},
    {93, "sim/flightmodel/weight/m_fuel[1]"},
    {94, "sim/flightmodel/weight/m_fuel[2]"},
    {95, "sim/flightmodel/weight/m_fuel[3]"},
    {96, "sim/flightmodel/weight/m_fuel[4]"},
    {97, "sim/flightmodel/weight/m_fuel[5]"},
    {98, "sim/flightmodel/weight/m_fuel[6]"},
    {99, "sim/flightmodel/weight/m_fuel[7]"},
    {100, "sim/flightmodel/weight/m_fuel[8]"},
    {110, "sim/aircraft/view/acf_ICAO"},
    {111, "sim/aircraft/view/acf_tailnum"},
    {112, "sim/flightmodel/position/local_x"},
    {113, "sim/flightmodel/position/local_y"},
    {114, "sim/flightmodel/position/local_z"},
    {115, "sim/flightmodel/position/V_gnd"},
    {116, "sim/flightmodel/position/heading_psi"},
    {117, "sim/flightmodel/position/local_vx"},
    {118, "sim/flightmodel/position/local_vy"},
    {119, "sim/flightmodel/position/local_vz"},
    {120, "sim/flightmodel/forces/g_nrml"},
    {121, "sim/cockpit2/radios/indicators/nav1_display_horizontal"},
    {122, "sim/cockpit2/radios/indicators/nav1_display_vertical"},
    {130, "sim/aircraft/weight/acf_m_fuel_tot"},
    {131, "sim/aircraft/overflow/acf_tank_rat[0]"},
    {132, "sim/aircraft/overflow/acf_tank_rat[1]"},
    {133, "sim/aircraft/overflow/acf_tank_rat[2]"},
    {134, "sim/aircraft/overflow/acf_tank_rat[3]"},
    {135, "sim/aircraft/overflow/acf_tank_rat[4]"},
    {136, "sim/aircraft/overflow/acf_tank_rat[5]"},
    {137, "sim/aircraft/overflow/acf_tank_rat[6]"},
    {138, "sim/aircraft/overflow/acf_tank_rat[7]"},
    {139, "sim/aircraft/overflow/acf_tank_rat[8]"},
    {140, "sim/weather/temperature_ambient_c"},
    {141, "sim/weather/wind_direction_degt"},
    {142, "sim/weather/wind_speed_kt"},
    {143, "sim/weather/visibility_reported_m"},
    {144, "sim/weather/barometer_sea"},
    {145, "sim/cockpit2/gauges/actuators/barometer_setting_in_hg_pilot"},
};

namespace {

// A zeroed packet with its tag and the zero byte after it.
QByteArray packet(const char* tag, int size)
{
    QByteArray out(size, '\0');
    memcpy(out.data(), tag, 4);
    return out;
}

template<typename T>
void put(QByteArray& out, int offset, T value)
{
    qToLittleEndian(value, out.data() + offset);
}

// Copies at most maxBytes of text into the packet; the rest of the field stays zero.
void putText(QByteArray& out, int offset, const QByteArray& text, int maxBytes)
{
    memcpy(out.data() + offset, text.constData(), size_t(qMin(int(text.size()), maxBytes)));
}

} // namespace

QByteArray buildRrefRequest(qint32 index, const char* path, qint32 frequency)
{
    QByteArray out = packet("RREF", RrefRequestSize);
    put<qint32>(out, 5, frequency);
    put<qint32>(out, 9, index);
    putText(out, 13, QByteArray(path), 399);
    return out;
}

QByteArray buildDrefPacket(const QString& path, float value)
{
    QByteArray out = packet("DREF", DrefPacketSize);
    put<float>(out, 5, value);
    putText(out, 9, path.toUtf8(), 500);
    return out;
}

QByteArray buildCmndPacket(const QString& command)
{
    QByteArray out = packet("CMND", CmndPacketSize);
    putText(out, 5, command.toUtf8(), 250);
    return out;
}

QByteArray buildPrelPacket(double latitude, double longitude, double altitudeMetres, double heading)
{
    QByteArray out = packet("PREL", PrelPacketSize);
    put<qint32>(out, 5, 6);
    put<double>(out, 29, latitude);
    put<double>(out, 37, longitude);
    put<double>(out, 45, altitudeMetres);
    put<double>(out, 53, heading);
    return out;
}

QByteArray buildPosiPacket(double a, double b, double c, double d, double e, double f)
{
    QByteArray out = packet("POSI", PosiPacketSize);
    put<double>(out, 8, a);
    put<double>(out, 16, b);
    put<double>(out, 24, c);
    put<float>(out, 32, float(d));
    put<float>(out, 36, float(e));
    put<float>(out, 40, float(f));
    return out;
}

int rrefHeaderLength(const char* data, int size)
{
    if (size <= 4 || memcmp(data, "RREF", 4) != 0)
        return 0;
    const char sep = data[4];
    return (sep == '\0' || sep == 'O' || sep == ',') ? 5 : 4;
}
