#include "sim/agentprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUuid>

#include <utility>

namespace AgentProtocol {

QString readString(const QJsonObject& message, const QString& key)
{
    return message.value(key).toString();
}

double readNumber(const QJsonObject& message, const QString& key, double fallback)
{
    return message.value(key).toDouble(fallback);
}

bool readBool(const QJsonObject& message, const QString& key)
{
    return message.value(key).toBool(false);
}

int readInt(const QJsonObject& message, const QString& key)
{
    return message.value(key).toInt(0);
}

qint64 readInt64(const QJsonObject& message, const QString& key)
{
    return message.value(key).toInteger(0);
}

QByteArray encode(const QJsonObject& message)
{
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\n');
    return bytes;
}

bool takeLines(QByteArray& buffer, QList<QByteArray>& lines, qsizetype maxLineBytes)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype newline = buffer.indexOf('\n', start);
        if (newline < 0)
            break;
        if (newline - start > maxLineBytes) {
            buffer.clear();
            return false;
        }
        QByteArray line;
        if (start == 0 && newline == buffer.size() - 1) {
            // The buffer is one whole line, as a read mostly brings: the line takes its bytes.
            line = std::exchange(buffer, QByteArray());
            line.chop(1);
            line = std::move(line).trimmed();
        } else {
            line = buffer.mid(start, newline - start).trimmed();
        }
        if (!line.isEmpty())
            lines.append(std::move(line));
        start = newline + 1;
    }
    buffer.remove(0, start);
    if (buffer.size() > maxLineBytes) {
        buffer.clear();
        return false;
    }
    return true;
}

bool parseLine(const QByteArray& line, QJsonObject& message, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
        return false;
    }
    message = doc.isObject() ? doc.object() : QJsonObject();
    return true;
}

namespace {

// Engine i takes element i of the array while the array has one; the rest keep their values.
void applyDoubles(double (&field)[4], const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    for (int i = 0; i < 4 && i < array.size(); ++i)
        field[i] = array.at(i).toDouble(0.0);
}

void applyBools(bool (&field)[4], const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    for (int i = 0; i < 4 && i < array.size(); ++i)
        field[i] = array.at(i).toBool(false);
}

} // namespace

// Keys are looked up as Latin-1 views: a QString made for every key of every message would cost
// an allocation each, some seventy per status.
void applyPositionTo(RemoteAircraft& a, const QJsonObject& message, const QString& registeredCallsign,
                     qint64 nowMs)
{
    const auto number = [&message](const char* key) {
        return message.value(QLatin1StringView(key)).toDouble(0.0);
    };
    const auto sent = [&message](const char* key) { return message.contains(QLatin1StringView(key)); };
    a.agentId = message.value(QLatin1StringView("agentId")).toString();
    a.callsign = registeredCallsign;
    a.lat = number("lat");
    a.lon = number("lon");
    a.alt = number("alt");
    a.hdg = number("hdg");
    a.gs = number("gs");
    a.vs = number("vs");
    a.pitch = number("pitch");
    a.roll = number("roll");
    const struct { const char* key; RemoteAircraft::Reported what; } keys[] = {
        {"lat", RemoteAircraft::Position}, {"alt", RemoteAircraft::Altitude}, {"hdg", RemoteAircraft::Heading},
        {"gs", RemoteAircraft::GroundSpeed}, {"vs", RemoteAircraft::VerticalSpeed},
        {"pitch", RemoteAircraft::Attitude},
    };
    for (const auto& k : keys) {
        if (sent(k.key))
            a.reported |= k.what;
    }
    a.lastUpdate = nowMs;
}

RemoteAircraft applyPosition(const RemoteAircraft& current, const QJsonObject& message,
                             const QString& registeredCallsign, qint64 nowMs)
{
    RemoteAircraft a = current;
    applyPositionTo(a, message, registeredCallsign, nowMs);
    return a;
}

void applyStatusTo(RemoteAircraft& a, const QJsonObject& message, qint64 nowMs)
{
    const auto value = [&message](const char* key) { return message.value(QLatin1StringView(key)); };
    a.agentId = value("agentId").toString();
    const QJsonValue callsign = value("callsign");
    if (callsign.isString())
        a.callsign = callsign.toString();

    // Kinematics only when the agent sent them, so a status without a position keeps the last one.
    // A key that is there never reads as undefined.
    const auto kinematic = [&value, &a](const char* key, double& field, quint32 what) {
        const QJsonValue v = value(key);
        if (!v.isUndefined()) {
            field = v.toDouble(0.0);
            a.reported |= what;
        }
    };
    kinematic("lat", a.lat, RemoteAircraft::Position);
    kinematic("lon", a.lon, 0);
    kinematic("alt", a.alt, RemoteAircraft::Altitude);
    kinematic("hdg", a.hdg, RemoteAircraft::Heading);
    kinematic("hdg_true", a.hdg_true, 0);
    kinematic("gs", a.gs, RemoteAircraft::GroundSpeed);
    kinematic("track", a.track, RemoteAircraft::Track);
    kinematic("vs", a.vs, RemoteAircraft::VerticalSpeed);
    kinematic("pitch", a.pitch, RemoteAircraft::Attitude);
    kinematic("roll", a.roll, 0);
    if (const QJsonValue onGround = value("on_ground"); !onGround.isUndefined()) {
        a.on_ground = onGround.toBool(false);
        a.reported |= RemoteAircraft::OnGround;
    }

    // The other keys are as this status has them.
    quint32 reported = a.reported & RemoteAircraft::PositionKeys;
    const struct { const char* key; RemoteAircraft::Reported what; } statusKeys[] = {
        {"ias", RemoteAircraft::Ias}, {"tas", RemoteAircraft::Tas}, {"agl", RemoteAircraft::Agl},
        {"eng_count", RemoteAircraft::Engines}, {"gear_down", RemoteAircraft::Gear},
        {"flaps", RemoteAircraft::Flaps}, {"spoiler", RemoteAircraft::Spoiler}, {"brake", RemoteAircraft::Brake},
        {"trim_elv", RemoteAircraft::Trim}, {"ap_on", RemoteAircraft::Autopilot},
        {"ap_tgt_alt", RemoteAircraft::AutopilotTargets}, {"com1", RemoteAircraft::Com1},
        {"com2", RemoteAircraft::Com2}, {"nav1", RemoteAircraft::Nav1}, {"nav2", RemoteAircraft::Nav2},
        {"adf", RemoteAircraft::Adf}, {"xpdr", RemoteAircraft::Transponder},
        {"fuel_total", RemoteAircraft::Fuel}, {"weight", RemoteAircraft::Weight},
    };
    for (const auto& k : statusKeys) {
        if (!value(k.key).isUndefined())
            reported |= k.what;
    }
    a.reported = reported;

    const auto flag = [&value](const char* key) { return value(key).toBool(false); };
    const auto number = [&value](const char* key) { return value(key).toDouble(0.0); };
    const auto integer = [&value](const char* key) { return value(key).toInt(0); };

    a.paused = flag("paused");
    a.frozen_pos = flag("frozen_pos");
    a.gear_down = flag("gear_down");
    a.ap_on = flag("ap_on");
    a.ap_hdg = flag("ap_hdg");
    a.ap_alt = flag("ap_alt");
    a.ap_vs = flag("ap_vs");
    a.ap_spd = flag("ap_spd");
    a.ap_vnav = flag("ap_vnav");
    a.ap_lnav = flag("ap_lnav");
    a.ap_app = flag("ap_app");
    a.ap_nav = flag("ap_nav");

    a.ias = number("ias");
    a.tas = number("tas");
    a.mach = number("mach");
    a.agl = number("agl");
    a.spoiler = number("spoiler");
    a.com1 = number("com1");
    a.com1_stby = number("com1_stby");
    a.com2 = number("com2");
    a.com2_stby = number("com2_stby");
    a.nav1 = number("nav1");
    a.nav1_stby = number("nav1_stby");
    a.nav2 = number("nav2");
    a.nav2_stby = number("nav2_stby");
    a.adf = number("adf");
    a.xpdr = number("xpdr");
    a.ap_tgt_alt = number("ap_tgt_alt");
    a.ap_tgt_hdg = number("ap_tgt_hdg");
    a.ap_tgt_spd = number("ap_tgt_spd");
    a.ap_tgt_vs = number("ap_tgt_vs");
    a.trim_elv = number("trim_elv");
    a.trim_rud = number("trim_rud");
    a.trim_ail = number("trim_ail");
    a.fuel_total = number("fuel_total");
    a.fuel_left = number("fuel_left");
    a.fuel_right = number("fuel_right");
    a.weight = number("weight");
    a.cg = number("cg");
    a.temp = number("temp");
    a.baro = number("baro");
    a.wind_dir = number("wind_dir");
    a.wind_spd = number("wind_spd");
    a.g_force = value("g_force").toDouble(1.0);

    a.eng_count = integer("eng_count");
    a.eng_type = integer("eng_type");
    a.flaps = integer("flaps");
    a.brake = integer("brake");
    a.xpdr_mode = integer("xpdr_mode");

    applyBools(a.eng_running, value("eng_running"));
    applyDoubles(a.eng_n1, value("eng_n1"));
    applyDoubles(a.eng_n2, value("eng_n2"));
    applyDoubles(a.eng_rpm, value("eng_rpm"));
    applyDoubles(a.eng_egt, value("eng_egt"));
    applyDoubles(a.eng_ff, value("eng_ff"));
    applyDoubles(a.throttle, value("throttle"));
    applyBools(a.eng_on_fire, value("eng_on_fire"));

    a.failures.clear();
    const QJsonArray failures = value("failures").toArray();
    for (const QJsonValue& id : failures)
        a.failures.append(id.toString());

    a.lastUpdate = nowMs;
    a.ts = value("ts").toInteger(0);
}

RemoteAircraft applyStatus(const RemoteAircraft& current, const QJsonObject& message, qint64 nowMs)
{
    RemoteAircraft a = current;
    applyStatusTo(a, message, nowMs);
    return a;
}

QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject commandMessage(const QString& requestId, const QString& action,
                           const QMap<QString, QVariant>& params)
{
    QJsonObject command;
    command.insert(QStringLiteral("type"), QStringLiteral("command"));
    command.insert(QStringLiteral("requestId"), requestId);
    command.insert(QStringLiteral("action"), action);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        command.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return command;
}

QJsonObject heartbeatAck()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("heartbeat_ack")}};
}

QJsonObject emptyAgentIdError()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                       {QStringLiteral("message"),
                        QStringLiteral("Registration requires a non-empty agentId")}};
}

QJsonObject machineIdMismatchError()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                       {QStringLiteral("reason"), QStringLiteral("machine_id_mismatch")},
                       {QStringLiteral("message"),
                        QStringLiteral("Agent ID already bound to a different machine")}};
}

QJsonObject tooManyAgentsError(int maxAgents)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                       {QStringLiteral("reason"), QStringLiteral("too_many_agents")},
                       {QStringLiteral("message"),
                        QStringLiteral("At most %1 agents may register on one connection").arg(maxAgents)}};
}

QJsonObject handoffRequest(const QString& transferId, const QString& agentId,
                           const QString& callsign, const QString& targetHost, int targetPort)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("handoff_request")},
                       {QStringLiteral("transferId"), transferId},
                       {QStringLiteral("agentId"), agentId},
                       {QStringLiteral("callsign"), callsign},
                       {QStringLiteral("targetHost"), targetHost},
                       {QStringLiteral("targetPort"), targetPort}};
}

} // namespace AgentProtocol
