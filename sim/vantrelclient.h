#pragma once

#include "sim/isimbackend.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QJsonObject>

class QTcpSocket;
class QTimer;

// Prepar3D and FSX through the bridge program, which speaks SimConnect to the simulator and
// newline-delimited JSON over TCP on this computer to us. The client only connects; starting the
// bridge is the back-end manager's job. A freshly started bridge gets about 5 s (ten retries
// 500 ms apart) to open its port.
class VantrelClient : public ISimBackend
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 48448;
    static constexpr int MaxRetries = 10;
    // A line that grows past this without a newline is not from a sane bridge.
    static constexpr int MaxBufferedBytes = 1024 * 1024;

    explicit VantrelClient(QObject* parent = nullptr);
    ~VantrelClient() override;

    void setPort(int port);
    int port() const { return m_port; }
    // Delay before a refused connection is tried again (default 500 ms).
    void setRetryInterval(int ms);

    bool connect() override;
    void disconnect() override;
    bool isConnected() const override;
    SimType simType() const override;
    AircraftData aircraftData() const override;
    void setData(const QString& name, double value) override;
    void setData(const QString& name, double value, const QString& units) override;
    void transmitEvent(const QString& name, quint32 data) override;
    void requestSimVarOnce(const QString& var, const QString& unit, int requestId) override;
    void setPosition(double lat, double lon, double alt, double pitch, double bank, double heading,
                     bool onGround, double speed) override;
    void setCameraRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                               float heading) override;
    void setCameraSmoothRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                     float heading, float smoothTime) override;
    void cameraZoomIn() override;
    void cameraZoomOut() override;
    void loadFlightPlan(const QString& path) override;
    void setWeatherObservation(const QString& text) override;
    void requestWeatherObservation(double lat, double lon) override;

private Q_SLOTS:
    void onConnected();
    void onDisconnected();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);

private:
    void openConnection();
    void sendJson(const QJsonObject& message);
    void parseMessage(const QJsonObject& message);
    void processDataMessage(const QJsonObject& message);
    void processFuelConfig(const QJsonObject& message);

    QTcpSocket* m_socket = nullptr;
    QTimer* m_retryTimer = nullptr;
    int m_port = DefaultPort;
    bool m_connected = false;
    SimType m_simType = NoSim;
    AircraftData m_data;
    QByteArray m_buffer;
    int m_retryCount = 0;
    int m_retryIntervalMs = 500;
};
