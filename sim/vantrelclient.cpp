/*
 * Drives a simulator through a bridge on this computer, exchanging newline-ended JSON objects over
 * a local TCP socket. An open socket is only the first step: the client counts as connected once
 * the bridge sends its own "connected" message, which also settles the simulator type. Incoming
 * bytes gather in a buffer, complete lines are handed out by their type, and data messages update
 * one aircraft record that is emitted after each of them. Outgoing commands pass through
 * sendJson(), which drops them while the socket is not connected. Refused connections are retried
 * a limited number of times.
 */
#include "sim/vantrelclient.h"

#include "core/applogger.h"
#include "sim/enginekind.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTcpSocket>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {

const QString BridgeHost = QStringLiteral("127.0.0.1");

// Variables the bridge takes as an event instead of a variable write: the heading bug variable is
// read-only in Prepar3D and FSX. Callers spell it as the SDK lists it, with spaces; the old
// underscore spelling is kept for those who still send it.
const QHash<QString, QString>& apEvents()
{
    // Names are matched by their exact text, so each spelling needs its own entry. The table is
    // built once, on first use.
    static const QHash<QString, QString> events{
        {QStringLiteral("AUTOPILOT HEADING LOCK DIR"), QStringLiteral("HEADING_BUG_SET")},
        {QStringLiteral("AUTOPILOT_HEADING_LOCK_DIR"), QStringLiteral("HEADING_BUG_SET")},
    };
    return events;
}

// The bridge sends flags as numbers; anything that is not a JSON number reads as 0.
inline double number(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}

// Truncation toward zero, clamped to the int range (a bridge number may be arbitrarily large).
inline int truncated(double value)
{
    const double t = std::trunc(value);
    // NaN has to be caught first: it fails both comparisons below and would reach the cast.
    if (std::isnan(t))
        return 0;
    // The bounds are tested before the cast because converting a double outside the int range is
    // undefined. 3e9 gives 2147483647.
    return t >= double(INT_MAX) ? INT_MAX : t <= double(INT_MIN) ? INT_MIN : int(t);
}

// Halves away from zero, clamped to the 32-bit range.
inline qint32 rounded(double value)
{
    // Half is added away from zero and the fraction is then cut off: 2.5 becomes 3.0 and gives 3,
    // -2.5 becomes -3.0 and gives -3, 2.4 becomes 2.9 and gives 2.
    return truncated(value < 0 ? value - 0.5 : value + 0.5);
}

} // namespace

VantrelClient::VantrelClient(QObject* parent)
    : ISimBackend(parent)
    , m_socket(new QTcpSocket(this))
    , m_retryTimer(new QTimer(this))
{
    // Each refusal arms one attempt; a repeating timer would go on reopening the socket by itself.
    m_retryTimer->setSingleShot(true);
    // QObject is named outright because this class's own connect() hides the inherited one.
    QObject::connect(m_socket, &QTcpSocket::connected, this, &VantrelClient::onConnected);
    QObject::connect(m_socket, &QTcpSocket::disconnected, this, &VantrelClient::onDisconnected);
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, &VantrelClient::onReadyRead);
    QObject::connect(m_socket, &QTcpSocket::errorOccurred, this, &VantrelClient::onError);
    QObject::connect(m_retryTimer, &QTimer::timeout, this, &VantrelClient::openConnection);
}

VantrelClient::~VantrelClient()
{
    disconnect();
}

void VantrelClient::setPort(int port)
{
    m_port = port;
}

void VantrelClient::setRetryInterval(int ms)
{
    m_retryIntervalMs = ms;
}

// Only begins an attempt and returns true before its outcome is known; success shows later, when
// parseMessage() emits connected(). A socket that is already connected is left alone.
bool VantrelClient::connect()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        openConnection();
    return true;
}

void VantrelClient::openConnection()
{
    // Half a line left from an earlier link would otherwise be glued to the first line of the new
    // one.
    m_buffer.clear();
    m_socket->connectToHost(BridgeHost, quint16(m_port), QIODevice::ReadWrite,
                            QAbstractSocket::AnyIPProtocol);
}

void VantrelClient::disconnect()
{
    // A pending retry would otherwise open the connection again behind the caller's back.
    m_retryTimer->stop();
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_socket->disconnectFromHost();
        // The socket may still be flushing written data after the request to close. Waiting lets
        // that finish, but blocks the caller for up to a second.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(1000);
    }
    m_connected = false;
}

bool VantrelClient::isConnected() const
{
    // Both are needed: the socket can be open before the bridge has reported a simulator, or stay
    // open after the bridge has reported it lost.
    return m_connected && m_socket->state() == QAbstractSocket::ConnectedState;
}

SimType VantrelClient::simType() const
{
    return m_simType;
}

AircraftData VantrelClient::aircraftData() const
{
    return m_data;
}

void VantrelClient::setData(const QString& name, double value)
{
    setData(name, value, QStringLiteral("number"));
}

void VantrelClient::setData(const QString& name, double value, const QString& units)
{
    // A listed variable leaves as an event with a whole number, and its units are dropped: a
    // heading of 89.6 is sent as HEADING_BUG_SET with 90.
    const auto event = apEvents().constFind(name);
    if (event != apEvents().constEnd()) {
        transmitEvent(event.value(), quint32(rounded(value)));
        return;
    }
    sendJson({{QStringLiteral("cmd"), QStringLiteral("set")},
              {QStringLiteral("var"), name},
              {QStringLiteral("value"), value},
              {QStringLiteral("units"), units}});
}

void VantrelClient::transmitEvent(const QString& name, quint32 data)
{
    // The data is unsigned in the call but written signed, so a -1 that setData() passed in as
    // 4294967295 goes out as -1 again.
    sendJson({{QStringLiteral("cmd"), QStringLiteral("event")},
              {QStringLiteral("name"), name},
              {QStringLiteral("data"), qint32(data)}});
}

void VantrelClient::requestSimVarOnce(const QString& var, const QString& unit, int requestId)
{
    Q_UNUSED(var);
    Q_UNUSED(unit);
    Q_EMIT simVarValueReceived(requestId, 0.0);
}

void VantrelClient::setPosition(double lat, double lon, double alt, double pitch, double bank,
                                double heading, bool onGround, double speed)
{
    sendJson({{QStringLiteral("cmd"), QStringLiteral("position")},
              {QStringLiteral("lat"), lat},
              {QStringLiteral("lon"), lon},
              {QStringLiteral("alt"), alt},
              {QStringLiteral("pitch"), pitch},
              {QStringLiteral("roll"), bank},
              {QStringLiteral("heading"), heading},
              {QStringLiteral("airspeed"), speed},
              {QStringLiteral("onGround"), onGround ? 1 : 0}});
}

void VantrelClient::setCameraRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                          float heading)
{
    // The bridge's camera pitch runs the other way round.
    sendJson({{QStringLiteral("cmd"), QStringLiteral("camera")},
              {QStringLiteral("dx"), double(dx)},
              {QStringLiteral("dy"), double(dy)},
              {QStringLiteral("dz"), double(dz)},
              {QStringLiteral("pitch"), -double(pitch)},
              {QStringLiteral("bank"), double(bank)},
              {QStringLiteral("heading"), double(heading)}});
}

void VantrelClient::setCameraSmoothRelative6DOF(float dx, float dy, float dz, float pitch,
                                                float bank, float heading, float smoothTime)
{
    // The camera command has no field for a duration, so a smooth move is sent as an ordinary one.
    Q_UNUSED(smoothTime);
    setCameraRelative6DOF(dx, dy, dz, pitch, bank, heading);
}

void VantrelClient::cameraZoomIn()
{
    transmitEvent(QStringLiteral("ZOOM_IN"), 1);
}

void VantrelClient::cameraZoomOut()
{
    transmitEvent(QStringLiteral("ZOOM_OUT"), 1);
}

void VantrelClient::loadFlightPlan(const QString& path)
{
    // The bridge gets the name without its folder and last extension: "plans/EGLL-KJFK.v2.pln" is
    // sent as "EGLL-KJFK.v2".
    sendJson({{QStringLiteral("cmd"), QStringLiteral("load_plan")},
              {QStringLiteral("name"), QFileInfo(path).completeBaseName()}});
}

void VantrelClient::setWeatherObservation(const QString& text)
{
    sendJson({{QStringLiteral("cmd"), QStringLiteral("weather")}, {QStringLiteral("metar"), text}});
}

void VantrelClient::requestWeatherObservation(double lat, double lon)
{
    sendJson({{QStringLiteral("cmd"), QStringLiteral("req_weather")},
              {QStringLiteral("lat"), lat},
              {QStringLiteral("lon"), lon}});
}

void VantrelClient::sendJson(const QJsonObject& message)
{
    // Dropped, not queued: a command given while the socket is down is not repeated after a
    // reconnect.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // JSON escapes line breaks inside strings and the compact form adds none, so this newline is
    // the only one and marks the end of the message.
    line.append('\n');
    m_socket->write(line);
}

void VantrelClient::onConnected()
{
    // A link that came up restores the full number of retries. m_connected stays false here until
    // the bridge's own message arrives.
    m_retryCount = 0;
}

void VantrelClient::onDisconnected()
{
    m_connected = false;
    Q_EMIT disconnected();
}

void VantrelClient::onError(QAbstractSocket::SocketError error)
{
    m_connected = false;
    // Only a refusal is retried, and without a signal while attempts remain. Other errors, and a
    // refusal once the attempts are used up, are reported as disconnected().
    if (error == QAbstractSocket::ConnectionRefusedError && m_retryCount < MaxRetries) {
        ++m_retryCount;
        m_retryTimer->start(m_retryIntervalMs);
        return;
    }
    Q_EMIT disconnected();
}

void VantrelClient::onReadyRead()
{
    // TCP keeps no message boundaries: one read may bring several lines or end in the middle of
    // one, so the bytes are joined to what is already waiting.
    m_buffer.append(m_socket->readAll());

    qsizetype start = 0;
    for (;;) {
        const qsizetype newline = m_buffer.indexOf('\n', start);
        if (newline < 0)
            break;
        const QByteArray line = m_buffer.mid(start, newline - start).trimmed();
        // Moved on before the line is parsed, so that skipping a blank or unreadable line cannot
        // find the same line again.
        start = newline + 1;
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError) {
            // Older bridges write texts in the system's code page.
            doc = QJsonDocument::fromJson(QString::fromLocal8Bit(line).toUtf8(), &error);
            if (error.error != QJsonParseError::NoError)
                continue;
        }
        parseMessage(doc.object());
    }
    // The lines already handled go in one cut; an unfinished tail stays for the next read.
    m_buffer.remove(0, start);

    if (m_buffer.size() > MaxBufferedBytes) {
        // A line that never ends would grow without limit; drop the peer instead.
        m_buffer.clear();
        m_socket->abort();
    }
}

void VantrelClient::parseMessage(const QJsonObject& message)
{
    // A type not listed below has no effect. A line holding valid JSON that is not an object
    // arrives here as an empty object and is ignored in the same way.
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("connected")) {
        const QString app = message.value(QStringLiteral("app")).toString();
        AppLogger::instance()->log(AppLogger::Info, QStringLiteral("Vantrel"),
                                   QStringLiteral("SimConnect connected: %1").arg(app));
        if (app.contains(QLatin1String("Prepar3D")))
            m_simType = P3D;
        else if (app.contains(QLatin1String("Flight Simulator")) || app.contains(QLatin1String("FSX")))
            m_simType = FSX;
        else
            m_simType = P3D;
        // State comes before the signal, so a slot that asks at once finds the link up, the type
        // settled and a blank record without values from an earlier session.
        m_connected = true;
        m_data = AircraftData();
        Q_EMIT connected();
    } else if (type == QLatin1String("disconnected")) {
        m_connected = false;
        Q_EMIT disconnected();
    } else if (type == QLatin1String("data")) {
        processDataMessage(message);
    } else if (type == QLatin1String("fuel_config")) {
        processFuelConfig(message);
    }
}

void VantrelClient::processDataMessage(const QJsonObject& message)
{
    AircraftData& d = m_data;
    // Each present key updates its field; a missing key leaves the field as it was.
    auto read = [&message](const char* key, auto&& apply) {
        const auto it = message.constFind(QLatin1String(key));
        if (it != message.constEnd())
            apply(number(it.value()));
    };
    auto set = [&read](const char* key, double& field) {
        read(key, [&field](double v) { field = v; });
    };
    auto flag = [&read](const char* key, bool& field) {
        read(key, [&field](double v) { field = v > 0; });
    };

    set("lat", d.latitude);
    set("lon", d.longitude);
    set("alt", d.altitude);
    set("altInd", d.indicatedAltitude);
    set("altAGL", d.altitudeAgl);
    set("ias", d.ias);
    set("gs", d.groundSpeed);
    // 10 ft/s is stored as 600 ft/min.
    read("vs", [&d](double v) { d.verticalSpeed = v * 60.0; });  // ft/s from the bridge
    set("mach", d.mach);
    set("pitch", d.pitch);
    set("bank", d.bank);
    set("hdg", d.heading);
    set("hdgTrue", d.headingTrue);
    flag("onGround", d.onGround);
    // Percent from the bridge, a fraction in the record: 75 is stored as 0.75.
    read("thr1", [&d](double v) { d.throttle[0] = v / 100.0; });
    read("thr2", [&d](double v) { d.throttle[1] = v / 100.0; });
    read("gear", [&d](double v) { d.gearDown = v > 50; });
    // Handle notch 0-7 from the bridge's percentage, not a percentage.
    read("flaps", [&d](double v) { d.flaps = truncated(v / 100.0 * 7.0); });
    set("fuelTotal", d.fuelTotal);
    // The bridge forwards the simulator's SimConnect ENGINE TYPE.
    read("engType", [&d](double v) { d.engineType = simConnectEngineKind(v); });
    read("engCnt", [&d](double v) { d.engineCount = truncated(v); });
    set("engN1_1", d.engineN1[0]);
    set("engN1_2", d.engineN1[1]);
    set("rpm_1", d.rpm[0]);
    set("rpm_2", d.rpm[1]);
    set("egt_1", d.egt[0]);
    set("egt_2", d.egt[1]);
    set("ff_1", d.fuelFlow[0]);
    set("ff_2", d.fuelFlow[1]);
    flag("engRun1", d.engineRunning[0]);
    flag("engRun2", d.engineRunning[1]);
    set("elevTrim", d.elevatorTrim);
    set("ailTrim", d.aileronTrim);
    set("rudTrim", d.rudderTrim);
    // Either fully set or released: a value of 1 is stored as 100.
    read("parkBrake", [&d](double v) { d.parkingBrake = v > 0 ? 100 : 0; });
    read("spoiler", [&d](double v) { d.spoiler = v / 100.0; });
    set("nav1", d.nav1);
    set("nav1s", d.nav1Standby);
    set("nav2", d.nav2);
    set("nav2s", d.nav2Standby);
    set("com1", d.com1);
    set("com1s", d.com1Standby);
    set("com2", d.com2);
    set("com2s", d.com2Standby);
    set("adf", d.adf);
    set("xpdr", d.transponder);
    flag("apMaster", d.apMaster);
    set("apHdg", d.apHeading);
    set("apAlt", d.apAltitude);
    set("apSpd", d.apSpeed);
    set("apVs", d.apVerticalSpeed);
    flag("apHdgLock", d.apHeadingHold);
    flag("apAltLock", d.apAltitudeHold);
    flag("apSpdLock", d.apSpeedHold);
    flag("apAppr", d.apApproach);
    flag("apNavLock", d.apNav);
    set("fuelL", d.fuelLeft);
    set("fuelR", d.fuelRight);
    set("totalWt", d.totalWeight);
    set("gForce", d.gForce);
    set("loc", d.cdi);
    // The glideslope deviation has its own key; "gs" is the ground speed.
    set("gsi", d.gsi);
    set("baro", d.altimeterSetting);
    set("cg", d.cg);
    set("ambTemp", d.temperature);
    set("windDir", d.windDirection);
    set("windSpd", d.windSpeed);
    set("vis", d.visibility);

    // Emitted once, after all the keys have been applied, so listeners do not see a half-updated
    // record.
    Q_EMIT aircraftDataChanged(m_data);
}

void VantrelClient::processFuelConfig(const QJsonObject& message)
{
    const QJsonArray caps = message.value(QStringLiteral("tankCap")).toArray();
    QList<double> tanks;
    double sum = 0;
    // At most nine tanks are read; later entries count neither in the list nor in the sum.
    for (qsizetype i = 0; i < caps.size() && i < 9; ++i) {
        const double cap = number(caps.at(i));
        tanks.append(cap);
        sum += cap;
    }
    // Capacities of 50 and 150 at a weight of 6 give a total of 1200 and shares of 0.25 and 0.75.
    // A total above zero also means that the sum is not zero, so the division below is defined.
    const double total = sum * number(message.value(QStringLiteral("fuelWtPerGal")));
    // Shares of the whole, which is what the fuel manager expects beside the total in pounds.
    if (total > 0) {
        for (double& t : tanks)
            t /= sum;
    }
    Q_EMIT fuelConfigChanged(total, tanks);
}
