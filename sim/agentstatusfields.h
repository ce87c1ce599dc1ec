#pragma once

#include "simtypes/remoteaircraft.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

// The keys of an agent's "status" message and how they land in its record, written once for the
// two readers of a status line: the general one over a parsed JSON object, and the scanner that
// reads the usual flat line without building one (AgentStatusLine). A reader is a source with
//   QJsonValue value(StatusKey key) const;   // Undefined when the key is not there
//   template<typename F> void elements(StatusKey key, F take) const;
//       // take(index, QJsonValue) for each element of an array, none for anything else
//   bool text(StatusKey key, QString& target) const;
//       // target set to the key's string and true; false, target untouched, for anything else
//   void texts(StatusKey key, QStringList& target) const;
//       // target set to the elements' strings (an empty text for any other element), empty when
//       // the key holds no array
// A reader may leave a target that already holds the same text as it is, so that a record whose
// texts do not change keeps them without a new copy per status.
namespace AgentStatusFields {

// In the byte order of the names below, so that a name is found by binary search.
enum Key : int {
    Adf, AgentId, Agl, Alt, ApAlt, ApApp, ApHdg, ApLnav, ApNav, ApOn, ApSpd, ApTgtAlt, ApTgtHdg,
    ApTgtSpd, ApTgtVs, ApVnav, ApVs, Baro, Brake, Callsign, Cg, Com1, Com1Stby, Com2, Com2Stby,
    EngCount, EngEgt, EngFf, EngN1, EngN2, EngOnFire, EngRpm, EngRunning, EngType, Failures, Flaps,
    FrozenPos, FuelLeft, FuelRight, FuelTotal, GForce, GearDown, Gs, Hdg, HdgTrue, Ias, Lat, Lon, Mach,
    Nav1, Nav1Stby, Nav2, Nav2Stby, OnGround, Paused, Pitch, Roll, Spoiler, Tas, Temp, Throttle, Track,
    TrimAil, TrimElv, TrimRud, Ts, Type, Vs, Weight, WindDir, WindSpd, Xpdr, XpdrMode, Count
};

inline constexpr std::array<std::string_view, Count> names = {
    "adf", "agentId", "agl", "alt", "ap_alt", "ap_app", "ap_hdg", "ap_lnav", "ap_nav", "ap_on",
    "ap_spd", "ap_tgt_alt", "ap_tgt_hdg", "ap_tgt_spd", "ap_tgt_vs", "ap_vnav", "ap_vs", "baro",
    "brake", "callsign", "cg", "com1", "com1_stby", "com2", "com2_stby", "eng_count", "eng_egt",
    "eng_ff", "eng_n1", "eng_n2", "eng_on_fire", "eng_rpm", "eng_running", "eng_type", "failures",
    "flaps", "frozen_pos", "fuel_left", "fuel_right", "fuel_total", "g_force", "gear_down", "gs",
    "hdg", "hdg_true", "ias", "lat", "lon", "mach", "nav1", "nav1_stby", "nav2", "nav2_stby",
    "on_ground", "paused", "pitch", "roll", "spoiler", "tas", "temp", "throttle", "track", "trim_ail",
    "trim_elv", "trim_rud", "ts", "type", "vs", "weight", "wind_dir", "wind_spd", "xpdr", "xpdr_mode"};

constexpr bool namesInOrder()
{
    for (size_t i = 1; i < names.size(); ++i) {
        if (!(names[i - 1] < names[i]))
            return false;
    }
    return true;
}
static_assert(namesInOrder(), "the status keys must stay in byte order");

// The key called `name`, or -1 for a key a status does not use.
inline int keyNamed(std::string_view name)
{
    size_t low = 0;
    size_t high = names.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (names[middle] < name)
            low = middle + 1;
        else
            high = middle;
    }
    return low < names.size() && names[low] == name ? int(low) : -1;
}

// A parsed JSON object as a source.
class JsonSource
{
public:
    explicit JsonSource(const QJsonObject& message)
        : m_message(message)
    {
    }
    QJsonValue value(Key key) const
    {
        return m_message.value(QLatin1StringView(names[key].data(), qsizetype(names[key].size())));
    }
    template<typename F>
    void elements(Key key, F take) const
    {
        const QJsonArray array = value(key).toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            take(i, array.at(i));
    }
    bool text(Key key, QString& target) const
    {
        const QJsonValue v = value(key);
        if (!v.isString())
            return false;
        target = v.toString();
        return true;
    }
    void texts(Key key, QStringList& target) const
    {
        target.clear();
        elements(key, [&target](qsizetype, const QJsonValue& v) { target.append(v.toString()); });
    }

private:
    const QJsonObject& m_message;
};

// Applying a "status": kinematic keys only when present, every other scalar always (missing ones
// as their defaults), engine arrays element by element, "failures" replaced.
template<typename Source>
void apply(RemoteAircraft& a, const Source& s, qint64 nowMs)
{
    if (!s.text(AgentId, a.agentId))
        a.agentId = QString();
    s.text(Callsign, a.callsign);

    // Kinematics only when the agent sent them, so a status without a position keeps the last one.
    // A key that is there never reads as undefined.
    const auto kinematic = [&s, &a](Key key, double& field, quint32 what) {
        const QJsonValue v = s.value(key);
        if (!v.isUndefined()) {
            field = v.toDouble(0.0);
            a.reported |= what;
        }
    };
    kinematic(Lat, a.lat, RemoteAircraft::Position);
    kinematic(Lon, a.lon, 0);
    kinematic(Alt, a.alt, RemoteAircraft::Altitude);
    kinematic(Hdg, a.hdg, RemoteAircraft::Heading);
    kinematic(HdgTrue, a.hdg_true, 0);
    kinematic(Gs, a.gs, RemoteAircraft::GroundSpeed);
    kinematic(Track, a.track, RemoteAircraft::Track);
    kinematic(Vs, a.vs, RemoteAircraft::VerticalSpeed);
    kinematic(Pitch, a.pitch, RemoteAircraft::Attitude);
    kinematic(Roll, a.roll, 0);
    if (const QJsonValue onGround = s.value(OnGround); !onGround.isUndefined()) {
        a.on_ground = onGround.toBool(false);
        a.reported |= RemoteAircraft::OnGround;
    }

    // The other keys are as this status has them: a value the agent does not send is unknown.
    quint32 reported = a.reported & RemoteAircraft::PositionKeys;
    const struct {
        Key key;
        RemoteAircraft::Reported what;
    } statusKeys[] = {
        {Ias, RemoteAircraft::Ias},           {Tas, RemoteAircraft::Tas},
        {Agl, RemoteAircraft::Agl},           {EngCount, RemoteAircraft::Engines},
        {GearDown, RemoteAircraft::Gear},     {Flaps, RemoteAircraft::Flaps},
        {Spoiler, RemoteAircraft::Spoiler},   {Brake, RemoteAircraft::Brake},
        {TrimElv, RemoteAircraft::Trim},      {ApOn, RemoteAircraft::Autopilot},
        {ApTgtAlt, RemoteAircraft::AutopilotTargets}, {Com1, RemoteAircraft::Com1},
        {Com2, RemoteAircraft::Com2},         {Nav1, RemoteAircraft::Nav1},
        {Nav2, RemoteAircraft::Nav2},         {Adf, RemoteAircraft::Adf},
        {Xpdr, RemoteAircraft::Transponder},  {FuelTotal, RemoteAircraft::Fuel},
        {Weight, RemoteAircraft::Weight},
    };
    for (const auto& k : statusKeys) {
        if (!s.value(k.key).isUndefined())
            reported |= k.what;
    }
    a.reported = reported;

    const auto flag = [&s](Key key) { return s.value(key).toBool(false); };
    const auto number = [&s](Key key) { return s.value(key).toDouble(0.0); };
    const auto integer = [&s](Key key) { return s.value(key).toInt(0); };

    a.paused = flag(Paused);
    a.frozen_pos = flag(FrozenPos);
    a.gear_down = flag(GearDown);
    a.ap_on = flag(ApOn);
    a.ap_hdg = flag(ApHdg);
    a.ap_alt = flag(ApAlt);
    a.ap_vs = flag(ApVs);
    a.ap_spd = flag(ApSpd);
    a.ap_vnav = flag(ApVnav);
    a.ap_lnav = flag(ApLnav);
    a.ap_app = flag(ApApp);
    a.ap_nav = flag(ApNav);

    a.ias = number(Ias);
    a.tas = number(Tas);
    a.mach = number(Mach);
    a.agl = number(Agl);
    a.spoiler = number(Spoiler);
    a.com1 = number(Com1);
    a.com1_stby = number(Com1Stby);
    a.com2 = number(Com2);
    a.com2_stby = number(Com2Stby);
    a.nav1 = number(Nav1);
    a.nav1_stby = number(Nav1Stby);
    a.nav2 = number(Nav2);
    a.nav2_stby = number(Nav2Stby);
    a.adf = number(Adf);
    a.xpdr = number(Xpdr);
    a.ap_tgt_alt = number(ApTgtAlt);
    a.ap_tgt_hdg = number(ApTgtHdg);
    a.ap_tgt_spd = number(ApTgtSpd);
    a.ap_tgt_vs = number(ApTgtVs);
    a.trim_elv = number(TrimElv);
    a.trim_rud = number(TrimRud);
    a.trim_ail = number(TrimAil);
    a.fuel_total = number(FuelTotal);
    a.fuel_left = number(FuelLeft);
    a.fuel_right = number(FuelRight);
    a.weight = number(Weight);
    a.cg = number(Cg);
    a.temp = number(Temp);
    a.baro = number(Baro);
    a.wind_dir = number(WindDir);
    a.wind_spd = number(WindSpd);
    a.g_force = s.value(GForce).toDouble(1.0);

    a.eng_count = integer(EngCount);
    a.eng_type = integer(EngType);
    a.flaps = integer(Flaps);
    a.brake = integer(Brake);
    a.xpdr_mode = integer(XpdrMode);

    // Engine i takes element i of the array while the array has one; the rest keep their values.
    const auto bools = [&s](Key key, bool (&field)[4]) {
        s.elements(key, [&field](qsizetype i, const QJsonValue& v) {
            if (i < 4)
                field[i] = v.toBool(false);
        });
    };
    const auto doubles = [&s](Key key, double (&field)[4]) {
        s.elements(key, [&field](qsizetype i, const QJsonValue& v) {
            if (i < 4)
                field[i] = v.toDouble(0.0);
        });
    };
    bools(EngRunning, a.eng_running);
    doubles(EngN1, a.eng_n1);
    doubles(EngN2, a.eng_n2);
    doubles(EngRpm, a.eng_rpm);
    doubles(EngEgt, a.eng_egt);
    doubles(EngFf, a.eng_ff);
    doubles(Throttle, a.throttle);
    bools(EngOnFire, a.eng_on_fire);

    s.texts(Failures, a.failures);

    a.lastUpdate = nowMs;
    a.ts = s.value(Ts).toInteger(0);
}

} // namespace AgentStatusFields
