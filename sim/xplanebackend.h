#pragma once

#include "sim/isimbackend.h"
#include "sim/xplanedatagram.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>

class QTimer;
class QUdpSocket;

// X-Plane 11 and 12 over the simulator's UDP interface: a fixed set of RREF subscriptions (sent
// again every 5 s, since X-Plane forgets them when it reloads an aircraft), DREF writes, CMND
// commands and PREL repositioning. Counts as connected from the first RREF reply; a simulator that
// falls silent for about 10 s counts as lost.
//
// Which X-Plane answers is asked of the simulator itself (its internal version is one of the
// subscriptions) at every connect: it may run on another computer, or be another version than
// the last one on the same port. A reply from another version than the one announced is a new
// simulator: the link announces itself lost and connected again, so that everyone asks simType()
// afresh. Only an X-Plane that said it is 12 is asked for what only 12 publishes (the payload
// stations' maxima, announced through payloadStationsChanged, and their weights). The payload on
// board is read from both and announced through payloadReceived.
class XPlaneBackend : public ISimBackend
{
    Q_OBJECT
public:
    explicit XPlaneBackend(QObject* parent = nullptr);
    ~XPlaneBackend() override;

    void setHost(const QString& host, quint16 port);
    void setLocalPort(quint16 port);
    void setSimPath(const QString& path);
    // The major version (11 or 12) assumed until the simulator has told its own.
    void setXPlaneVersion(int version);

    bool connect() override;
    void disconnect() override;
    bool isConnected() const override;
    SimType simType() const override;
    AircraftData aircraftData() const override;
    QString simPath() const override;
    using ISimBackend::setData;
    void setData(const QString& name, double value) override;
    void transmitEvent(const QString& name, quint32 data) override;
    void setPosition(double lat, double lon, double alt, double pitch, double bank, double heading,
                     bool onGround, double speed) override;
    bool announcedFuelConfig(double* totalCapacityLbs, QList<double>* tankRatios) const override;
    bool announcedPayloadStations(QList<double>* stationMaximaKg) const override;
    bool announcedPayload(double* totalKg, QList<double>* stationKg) const override;

    void sendPosi(double a, double b, double c, double d, double e, double f);

    // The request timer ticks this often (default 1000 ms); every fifth tick re-subscribes.
    void setRequestInterval(int ms);
    // A connected simulator that sends no RREF reply for this long counts as lost (default 10 s).
    void setSilenceTimeout(int ms);

    // Read by the main window right after it connects the fuel signals, so that a configuration
    // emitted before that still reaches the fuel manager.
    bool fuelConfigSent = false;
    double totalFuelCapacity = 0;
    double tankRatios[9] = {};

public Q_SLOTS:
    void onReadyRead();
    void onRequestData();

private:
    void registerDataref(int index, const char* name, int frequency);
    void registerAll();
    void registerXPlane12();
    void subscribeDataRefs();
    void sendDrefSet(const QString& path, float value);
    void sendCmnd(const QString& command);
    void sendPrel(double lat, double lon, double alt, double heading);
    void send(const QByteArray& datagram);
    void applyValue(quint32 index, float value);
    void processTankQuantities();
    void processFuelConfig();
    void processPayloadStations();
    void processPayload();
    void forgetPayloadStations();
    void finishDatagram();
    void forgetSimulator();
    int majorVersion() const;

    QUdpSocket* m_socket = nullptr;
    QTimer* m_requestTimer = nullptr;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 49000;
    QHostAddress m_target;
    bool m_connected = false;
    AircraftData m_data;
    QString m_simPath;
    int m_assumedVersion = 11;
    // What the simulator answered on this link (0 until it has), and the version connected() was
    // announced with.
    int m_answeredVersion = 0;
    int m_announcedVersion = 0;
    XPlaneVersioned m_versioned;
    quint32 m_ratioMask = 0;
    double m_tankQuantities[9] = {}; // kg
    // X-Plane 12's payload stations: their maxima as received, which arrived, whether they are
    // subscribed on this link, and the maxima last announced (empty: none yet).
    double m_stationMaxima[9] = {};
    quint32 m_stationMask = 0;
    bool m_xplane12Subscribed = false;
    QList<double> m_announcedStations;
    // The payload on board (m_fixed; NaN until read) and X-Plane 12's station weights, as
    // received and as last announced (payloadAnnounced false: none yet).
    double m_payload = qQNaN();
    double m_stationWeights[9] = {};
    quint32 m_stationWeightMask = 0;
    bool m_payloadAnnounced = false;
    double m_announcedPayload = 0;
    QList<double> m_announcedStationWeights;
    char m_icao[XPlaneTextBytes] = {};
    char m_tailNumber[XPlaneTextBytes] = {};
    // local x, y, z, ground speed, heading, velocity x, y, z (indices 112-119)
    float m_localState[8] = {};
    int m_silenceTimeoutMs = 10000;
    QElapsedTimer m_lastReply;
    QByteArray m_receiveBuffer;
};
