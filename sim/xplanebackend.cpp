#include "sim/xplanebackend.h"

#include "core/applogger.h"
#include "core/units.h"
#include "sim/xplanedatagram.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

constexpr double KgPerPound = units::KilogramsPerPound;
constexpr int SubscriptionFrequency = 5;
constexpr int TicksPerResubscription = 5;
constexpr quint32 AllTankRatios = 0x1FF;
constexpr quint32 AllStationMaxima = 0x1FF;
constexpr quint32 AllStationWeights = 0x1FF;
constexpr int ReceiveBufferBytes = 1024 * 1024;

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
    m_assumedVersion = version;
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
    forgetSimulator();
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
    memset(m_icao, 0, sizeof(m_icao));
    memset(m_tailNumber, 0, sizeof(m_tailNumber));
    forgetSimulator();
    Q_EMIT disconnected();
}

void XPlaneBackend::forgetSimulator()
{
    m_answeredVersion = 0;
    m_versioned = XPlaneVersioned();
    forgetPayloadStations();
}

void XPlaneBackend::forgetPayloadStations()
{
    m_xplane12Subscribed = false;
    m_stationMask = 0;
    std::fill(std::begin(m_stationMaxima), std::end(m_stationMaxima), 0.0);
    m_announcedStations.clear();
    m_payload = qQNaN();
    m_stationWeightMask = 0;
    std::fill(std::begin(m_stationWeights), std::end(m_stationWeights), 0.0);
    m_payloadAnnounced = false;
    m_announcedStationWeights.clear();
}

bool XPlaneBackend::isConnected() const
{
    return m_connected;
}

SimType XPlaneBackend::simType() const
{
    return majorVersion() >= 12 ? XPlane12 : XPlane11;
}

int XPlaneBackend::majorVersion() const
{
    return m_answeredVersion > 0 ? m_answeredVersion : m_assumedVersion;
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
    if (m_xplane12Subscribed)
        registerXPlane12();
    qDebug() << "[XPlane] socket state:" << int(m_socket->state())
             << "bound=" << (m_socket->isValid() ? "true" : "false")
             << "localPort=" << m_socket->localPort();
}

// Asked only of a simulator that said it is 12: X-Plane 11 publishes none of these names.
void XPlaneBackend::registerXPlane12()
{
    m_xplane12Subscribed = true;
    for (const XPlaneDataref& row : s_xplane12Datarefs)
        registerDataref(row.index, row.path, SubscriptionFrequency);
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
        // Whoever answers next on this port is asked again which X-Plane it is.
        m_connected = false;
        forgetSimulator();
        Q_EMIT disconnected();
    }
}

void XPlaneBackend::onReadyRead()
{
    // A receiver of the signals below may delete the back-end.
    const QPointer<XPlaneBackend> self(this);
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
            if (!self)
                return;
        }
    } catch (const std::exception&) {
        // A datagram that cannot be handled is dropped; the rest are read at the next readyRead.
    }
}

void XPlaneBackend::finishDatagram()
{
    m_lastReply.start();
    if (const int answered = xplaneMajorVersion(m_versioned.internalVersion))
        m_answeredVersion = answered;
    if (m_answeredVersion >= 12 && !m_xplane12Subscribed)
        registerXPlane12();
    else if (m_answeredVersion < 12 && m_xplane12Subscribed)
        forgetPayloadStations();
    applyVersioned(m_versioned, majorVersion(), m_data);
    if (m_connected && majorVersion() != m_announcedVersion) {
        // Another X-Plane answers on this port than the one announced: everyone who chose names
        // for the old one hears of a new connection, and the fuel configuration goes out again.
        m_connected = false;
        fuelConfigSent = false;
        const QPointer<XPlaneBackend> self(this);
        Q_EMIT disconnected();
        if (!self)
            return;
    }
    m_data.icaoType = QString::fromLatin1(m_icao, int(qstrnlen(m_icao, XPlaneTextBytes)));
    m_data.registration = QString::fromLatin1(m_tailNumber, int(qstrnlen(m_tailNumber, XPlaneTextBytes)));
    Q_EMIT aircraftDataChanged(m_data);
    processTankQuantities();
    processFuelConfig();
    processPayloadStations();
    processPayload();
    if (!m_connected) {
        m_connected = true;
        m_announcedVersion = majorVersion();
        Q_EMIT connected();
    }
}

void XPlaneBackend::processTankQuantities()
{
    // X-Plane weighs its tanks in kilograms; the fuel manager takes pounds. The record's total
    // stays the simulator's own (kilograms), so nothing here rewrites it.
    QList<double> quantities;
    quantities.reserve(9);
    for (double kg : m_tankQuantities)
        quantities.append(kg / KgPerPound);
    Q_EMIT tankQuantitiesReceived(quantities);
}

bool XPlaneBackend::announcedFuelConfig(double* totalCapacityLbs, QList<double>* ratios) const
{
    if (!fuelConfigSent)
        return false;
    *totalCapacityLbs = totalFuelCapacity;
    *ratios = QList<double>(std::begin(tankRatios), std::end(tankRatios));
    return true;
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

bool XPlaneBackend::announcedPayloadStations(QList<double>* stationMaximaKg) const
{
    if (m_announcedStations.isEmpty())
        return false;
    *stationMaximaKg = m_announcedStations;
    return true;
}

// Announced once all nine maxima are in, and again whenever they change (another aircraft).
void XPlaneBackend::processPayloadStations()
{
    if (m_stationMask != AllStationMaxima)
        return;
    const QList<double> maxima(std::begin(m_stationMaxima), std::end(m_stationMaxima));
    if (maxima == m_announcedStations)
        return;
    m_announcedStations = maxima;
    Q_EMIT payloadStationsChanged(maxima);
}

bool XPlaneBackend::announcedPayload(double* totalKg, QList<double>* stationKg) const
{
    if (!m_payloadAnnounced)
        return false;
    *totalKg = m_announcedPayload;
    *stationKg = m_announcedStationWeights;
    return true;
}

// Announced once the payload has arrived (and, for an X-Plane 12 aircraft whose stations are
// known, every station's weight), and again whenever it changes.
void XPlaneBackend::processPayload()
{
    if (std::isnan(m_payload))
        return;
    QList<double> stations;
    if (m_xplane12Subscribed) {
        if (m_stationWeightMask != AllStationWeights)
            return;
        stations = QList<double>(std::begin(m_stationWeights), std::end(m_stationWeights));
    }
    if (m_payloadAnnounced && m_payload == m_announcedPayload && stations == m_announcedStationWeights)
        return;
    m_payloadAnnounced = true;
    m_announcedPayload = m_payload;
    m_announcedStationWeights = stations;
    Q_EMIT payloadReceived(m_payload, stations);
}

void XPlaneBackend::applyValue(quint32 index, float value)
{
    // Indexes nobody subscribed to are ignored.
    const XPlaneDataref* row = xplaneDatarefFor(index);
    if (!row || !row->store)
        return;
    XPlaneReceived into{m_data,      m_tankQuantities, m_localState,     totalFuelCapacity,
                        tankRatios,  m_ratioMask,      fuelConfigSent, m_icao,
                        m_tailNumber, m_versioned,     m_stationMaxima, m_stationMask,
                        m_payload,   m_stationWeights, m_stationWeightMask};
    row->store(into, value);
}
