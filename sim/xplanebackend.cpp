#include "sim/xplanebackend.h"

#include "core/applogger.h"
#include "sim/xplanedatagram.h"

#include <QDebug>
#include <QTimer>
#include <QUdpSocket>

#include <climits>
#include <cmath>
#include <exception>

namespace {

constexpr double MetresToFeet = 3.28084;
constexpr double MetresPerSecondToKnots = 1.94384;
constexpr double InHgToMillibar = 33.8639;
constexpr double KnotsToMetresPerSecond = 0.514444;
constexpr double Pi = 3.14159265358979323846;
constexpr double KgPerPound = 0.4536;
constexpr int SubscriptionFrequency = 5;
constexpr int TicksPerResubscription = 5;
constexpr quint32 AllTankRatios = 0x1FF;
constexpr int ReceiveBufferBytes = 1024 * 1024;

// Strict threshold; a value that is not a number is false.
inline bool above(float value, double threshold)
{
    return double(value) > threshold;
}

// Truncation toward zero into an int. A value that is not a number leaves the field as it was,
// since converting it would be undefined; values beyond the int range are clamped.
inline void truncateInto(double value, int& field)
{
    if (std::isnan(value))
        return;
    const double t = std::trunc(value);
    field = t >= double(INT_MAX) ? INT_MAX : t <= double(INT_MIN) ? INT_MIN : int(t);
}

inline bool integerPartIs(float value, double code)
{
    return std::trunc(double(value)) == code;
}

} // namespace

XPlaneBackend::XPlaneBackend(QObject* parent)
    : ISimBackend(parent)
    , m_socket(new QUdpSocket(this))
    , m_requestTimer(new QTimer(this))
{
    m_requestTimer->setInterval(1000);
    QObject::connect(m_socket, &QUdpSocket::readyRead, this, &XPlaneBackend::onReadyRead);
    QObject::connect(m_requestTimer, &QTimer::timeout, this, &XPlaneBackend::onRequestData);
}

XPlaneBackend::~XPlaneBackend()
{
    disconnect();
}

void XPlaneBackend::setHost(const QString& host, quint16 port)
{
    m_host = host;
    m_port = port;
}

void XPlaneBackend::setLocalPort(quint16 port)
{
    // The socket always binds to a port the system picks; X-Plane answers to the sender's port.
    Q_UNUSED(port);
}

void XPlaneBackend::setSimPath(const QString& path)
{
    m_simPath = path;
}

void XPlaneBackend::setXPlaneVersion(int version)
{
    m_version = version;
}

void XPlaneBackend::setRequestInterval(int ms)
{
    m_requestTimer->setInterval(ms);
}

void XPlaneBackend::setSilenceTimeout(int ms)
{
    m_silenceTimeoutMs = ms;
}

bool XPlaneBackend::connect()
{
    m_connected = false;
    m_socket->abort();
    m_requestTimer->stop();

    // Names are not resolved: a host that is not a numeric address could never be reached.
    m_target = QHostAddress(m_host);
    if (m_target.isNull()) {
        AppLogger::instance()->log(AppLogger::Warning, QStringLiteral("XPlane"),
                                   QStringLiteral("host is not a numeric address: %1").arg(m_host));
        return false;
    }
    if (!m_socket->bind(QHostAddress::Any, 0)) {
        AppLogger::instance()->log(AppLogger::Warning, QStringLiteral("XPlane"),
                                   QStringLiteral("bind failed"));
        return false;
    }
    // Room for a few hundred replies, so that a busy GUI thread does not make the kernel drop them.
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    registerAll();
    m_requestTimer->start();
    return true;
}

void XPlaneBackend::disconnect()
{
    m_requestTimer->stop();
    m_socket->abort();
    m_connected = false;
    totalFuelCapacity = 0;
    m_ratioMask = 0;
    fuelConfigSent = false;
    Q_EMIT disconnected();
}

bool XPlaneBackend::isConnected() const
{
    return m_connected;
}

SimType XPlaneBackend::simType() const
{
    return m_version > 11 ? XPlane12 : XPlane11;
}

AircraftData XPlaneBackend::aircraftData() const
{
    return m_data;
}

QString XPlaneBackend::simPath() const
{
    return m_simPath;
}

void XPlaneBackend::setData(const QString& name, double value)
{
    sendDrefSet(name, float(value));
}

void XPlaneBackend::transmitEvent(const QString& name, quint32 data)
{
    Q_UNUSED(data);
    sendCmnd(name);
}

void XPlaneBackend::setPosition(double lat, double lon, double alt, double pitch, double bank,
                                double heading, bool onGround, double speed)
{
    Q_UNUSED(pitch);
    Q_UNUSED(bank);
    Q_UNUSED(onGround);
    Q_UNUSED(speed);
    sendPrel(lat, lon, alt, heading);
}

void XPlaneBackend::pushbackSetHeading(double deg)
{
    m_localState[4] = float(deg);
}

void XPlaneBackend::pushbackStart(double knots)
{
    const double v = knots * KnotsToMetresPerSecond;
    const double theta = double(m_localState[4]) * Pi / 180.0 + Pi;
    sendDrefSet(QStringLiteral("sim/flightmodel/position/local_vx"), float(v * std::sin(theta)));
    sendDrefSet(QStringLiteral("sim/flightmodel/position/local_vy"), 0.0f);
    sendDrefSet(QStringLiteral("sim/flightmodel/position/local_vz"), float(v * std::cos(theta)));
    sendDrefSet(QStringLiteral("sim/flightmodel/position/P"), 0.0f);
    sendDrefSet(QStringLiteral("sim/flightmodel/position/Q"), 0.0f);
    sendDrefSet(QStringLiteral("sim/flightmodel/position/R"), 0.0f);
}

void XPlaneBackend::pushbackStop()
{
    for (const char* path : {"sim/flightmodel/position/local_vx", "sim/flightmodel/position/local_vy",
                             "sim/flightmodel/position/local_vz", "sim/flightmodel/position/P",
                             "sim/flightmodel/position/Q", "sim/flightmodel/position/R"})
        sendDrefSet(QString::fromLatin1(path), 0.0f);
}

void XPlaneBackend::pushbackSetDirection(int direction)
{
    const double w = std::abs(double(m_localState[3])) * KnotsToMetresPerSecond;
    const double r = w > 0.1 ? direction * 20.0 / w : 0.0;
    sendDrefSet(QStringLiteral("sim/flightmodel/position/local_vx"), m_localState[5]);
    sendDrefSet(QStringLiteral("sim/flightmodel/position/local_vy"), 0.0f);
    sendDrefSet(QStringLiteral("sim/flightmodel/position/local_vz"), m_localState[7]);
    sendDrefSet(QStringLiteral("sim/flightmodel/position/P"), 0.0f);
    sendDrefSet(QStringLiteral("sim/flightmodel/position/Q"), 0.0f);
    sendDrefSet(QStringLiteral("sim/flightmodel/position/R"), float(r));
}

void XPlaneBackend::sendPosi(double a, double b, double c, double d, double e, double f)
{
    send(buildPosiPacket(a, b, c, d, e, f));
}

void XPlaneBackend::registerDataref(int index, const char* name, int frequency)
{
    send(buildRrefRequest(index, name, frequency));
}

void XPlaneBackend::registerAll()
{
    for (const XPlaneDataref& row : s_datarefs)
        registerDataref(row.index, row.path, SubscriptionFrequency);
    qDebug() << "[XPlane] socket state:" << int(m_socket->state())
             << "bound=" << (m_socket->isValid() ? "true" : "false")
             << "localPort=" << m_socket->localPort();
}

void XPlaneBackend::subscribeDataRefs()
{
    registerAll();
}

void XPlaneBackend::sendDrefSet(const QString& path, float value)
{
    send(buildDrefPacket(path, value));
}

void XPlaneBackend::sendCmnd(const QString& command)
{
    send(buildCmndPacket(command));
}

void XPlaneBackend::sendPrel(double lat, double lon, double alt, double heading)
{
    send(buildPrelPacket(lat, lon, alt, heading));
}

void XPlaneBackend::send(const QByteArray& datagram)
{
    // Writes are fire-and-forget: X-Plane sends no acknowledgement, and send errors change nothing.
    if (m_target.isNull())
        return;
    m_socket->writeDatagram(datagram, m_target, m_port);
}

void XPlaneBackend::onRequestData()
{
    // One count for every instance: the cycle only has to come round every few ticks.
    static quint64 ticks = 0;
    ++ticks;
    if (ticks % TicksPerResubscription == 0)
        registerAll();

    if (m_connected && m_lastReply.isValid() && m_lastReply.elapsed() >= m_silenceTimeoutMs) {
        m_connected = false;
        Q_EMIT disconnected();
    }
}

void XPlaneBackend::onReadyRead()
{
    try {
        while (m_socket->hasPendingDatagrams()) {
            const qint64 pending = m_socket->pendingDatagramSize();
            m_receiveBuffer.resize(int(qMax<qint64>(pending, 1)));
            QHostAddress sender;
            const qint64 size = m_socket->readDatagram(m_receiveBuffer.data(), m_receiveBuffer.size(),
                                                       &sender);
            if (size < 0)
                break;
            // Only the configured simulator may feed the record; the socket listens on every
            // interface, so anyone who finds the port could otherwise inject values.
            if (!sender.isEqual(m_target, QHostAddress::ConvertV4MappedToIPv4))
                continue;
            const bool decoded = decodeRrefReply(m_receiveBuffer.constData(), int(size),
                                                 [this](quint32 index, float value) {
                                                     applyValue(index, value);
                                                 });
            if (decoded)
                finishDatagram();
        }
    } catch (const std::exception&) {
        // A datagram that cannot be handled is dropped; the rest are read at the next readyRead.
    }
}

void XPlaneBackend::finishDatagram()
{
    m_lastReply.start();
    Q_EMIT aircraftDataChanged(m_data);
    processTankQuantities();
    processFuelConfig();
    if (!m_connected) {
        m_connected = true;
        Q_EMIT connected();
    }
}

void XPlaneBackend::processTankQuantities()
{
    QList<double> quantities;
    quantities.reserve(9);
    double sum = 0;
    for (double q : m_tankQuantities) {
        quantities.append(q);
        sum += q;
    }
    m_data.fuelTotal = sum * KgPerPound;
    Q_EMIT tankQuantitiesReceived(quantities);
}

void XPlaneBackend::processFuelConfig()
{
    if (fuelConfigSent || !(totalFuelCapacity > 0) || m_ratioMask != AllTankRatios)
        return;
    fuelConfigSent = true;
    QList<double> ratios;
    ratios.reserve(9);
    for (double r : tankRatios)
        ratios.append(r);
    Q_EMIT fuelConfigChanged(totalFuelCapacity, ratios);
}

void XPlaneBackend::applyValue(quint32 index, float value)
{
    AircraftData& d = m_data;
    const double v = double(value);
    switch (index) {
    case 0: d.latitude = v; break;
    case 1: d.longitude = v; break;
    case 2: d.altitude = v * MetresToFeet; break;
    case 3: d.ias = v; break;
    case 4: d.tas = v; break;
    case 5: d.groundSpeed = v * MetresPerSecondToKnots; break;
    case 6: d.verticalSpeed = v; break;
    case 7: d.heading = v; break;
    case 8: d.headingTrue = v; break;
    case 9: d.pitch = v; break;
    case 10: d.bank = v; break;
    case 11: d.fuelTotal = v; break;
    case 12: d.gearDown = above(value, 0.5); break;
    case 13: truncateInto(v * 100.0, d.flaps); break;
    case 14: d.onGround = above(value, 0.5); break;
    case 15: d.track = v; break;
    case 16: d.mach = v; break;
    case 17: d.altitudeAgl = v * MetresToFeet; break;
    case 18:
    case 19:
        if (v >= 0.0 && v <= 1.0)
            d.throttle[index - 18] = v;
        break;
    case 20:
        truncateInto(v, d.engineCount);
        d.engineCount = qBound(0, d.engineCount, 4);
        break;
    case 21: d.indicatedAltitude = v; break;
    case 30: case 31: case 32: case 33: d.engineN1[index - 30] = v; break;
    case 34: case 35: case 36: case 37: d.egt[index - 34] = v; break;
    case 38: case 39: case 40: case 41: d.fuelFlow[index - 38] = v; break;
    case 42: case 43: case 44: case 45: d.engineRunning[index - 42] = above(value, 0.5); break;
    case 46: case 47: d.engineFire[index - 46] = above(value, 0.5); break;
    case 48:
        truncateInto(v, d.engineType);
        d.engineType = qBound(0, d.engineType, 4);
        break;
    case 50: d.elevatorTrim = v; break;
    case 51: d.aileronTrim = v; break;
    case 52: d.rudderTrim = v; break;
    case 53: truncateInto(v * 100.0, d.parkingBrake); break;
    case 54: d.spoiler = v; break;
    case 60: d.nav1 = v / 100.0; break;
    case 61: d.nav1Standby = v / 100.0; break;
    case 62: d.nav2 = v / 100.0; break;
    case 63: d.nav2Standby = v / 100.0; break;
    case 64: d.com1 = v / 100.0; break;
    case 65: d.com1Standby = v / 100.0; break;
    case 66: d.com2 = v / 100.0; break;
    case 67: d.com2Standby = v / 100.0; break;
    case 68: d.adf = v; break;
    case 69: d.transponder = v; break;
    case 70: d.apMaster = above(value, 0.5); break;
    case 71: d.apHeading = v; break;
    case 72: d.apAltitude = v; break;
    case 73: d.apSpeed = v; break;
    case 74: d.apVerticalSpeed = v; break;
    case 75: d.apHeadingHold = integerPartIs(value, 11); break;
    case 76:
        d.apAltitudeHold = integerPartIs(value, 16);
        d.apVerticalSpeedHold = integerPartIs(value, 14);
        break;
    case 77: d.apSpeedHold = integerPartIs(value, 13); break;
    case 78: d.apVnav = above(value, 0.5); break;
    case 79: d.apNav = integerPartIs(value, 21) || integerPartIs(value, 22); break;
    case 80: d.apApproach = integerPartIs(value, 23); break;
    case 91: d.totalWeight = v; break;
    case 92: case 93: case 94: case 95: case 96: case 97: case 98: case 99: case 100:
        m_tankQuantities[index - 92] = v;
        break;
    case 112: case 113: case 114: case 115: case 116: case 117: case 118: case 119:
        m_localState[index - 112] = value;
        break;
    case 120: d.gForce = v; break;
    case 121: d.cdi = v; break;
    case 122: d.gsi = v; break;
    case 130:
        // A capacity that moves by more than a pound or so means another aircraft was loaded.
        if (fuelConfigSent && totalFuelCapacity > 0 && std::abs(v - totalFuelCapacity) > 1.0) {
            fuelConfigSent = false;
            m_ratioMask = 0;
            for (double& r : tankRatios)
                r = 0;
        }
        totalFuelCapacity = v;
        break;
    case 131: case 132: case 133: case 134: case 135: case 136: case 137: case 138: case 139:
        tankRatios[index - 131] = v;
        m_ratioMask |= 1u << (index - 131);
        break;
    case 140: d.temperature = v; break;
    case 141: d.windDirection = v; break;
    case 142: d.windSpeed = v; break;
    case 143: d.visibility = v; break;
    case 144: d.seaLevelPressure = v * InHgToMillibar; break;
    case 145: d.altimeterSetting = v * InHgToMillibar; break;
    case 147: case 148: case 149: case 150: d.rpm[index - 147] = v; break;
    default:
        // 90, 110 and 111 are subscribed but carry nothing the record uses; others are unknown.
        break;
    }
}
