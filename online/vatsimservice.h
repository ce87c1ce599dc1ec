#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QByteArray;
class QJsonObject;
class QNetworkAccessManager;
class QTimer;

// One online pilot of the network data feed; every field stays zero or empty when the feed
// leaves it out or sends it with another type.
struct VatsimPilot
{
    int cid = 0;
    QString callsign;
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    double altitude = 0.0;  // feet
    int heading = 0;        // degrees
    int groundspeed = 0;    // knots
    QString departure;
    QString arrival;
    QString aircraft;
    QString route;
    int transponder = 0;

    static VatsimPilot fromJson(const QJsonObject& object);
};

// One online air traffic controller of the feed, read as leniently as a pilot.
struct VatsimController
{
    int cid = 0;
    QString callsign;
    QString frequency;
    double latitude = 0.0;
    double longitude = 0.0;
    int visual_range = 0;
    QString facility;

    static VatsimController fromJson(const QJsonObject& object);
};

// Polls the public VATSIM data feed and keeps the pilots and controllers of the last feed that
// parsed. Lives on the GUI thread; replies are parsed when they arrive, so of overlapping
// requests the last reply parsed decides the lists.
class VatsimService : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* defaultBaseUrl = "https://data.vatsim.net";
    static constexpr const char* feedPath = "/v3/vatsim-data.json";
    // The whole feed is a few MB; a server that goes silent or sends without end must still
    // end in an error the page can show.
    static constexpr int transferTimeoutMs = 20000;
    static constexpr int requestDeadlineMs = 120000;
    static constexpr qint64 maxFeedBytes = 64LL * 1024 * 1024;

    explicit VatsimService(QObject* parent = nullptr);

    // The data service's address without the path; tests point it at a loopback server.
    void setBaseUrl(const QString& url);
    QString baseUrl() const { return m_baseUrl; }
    // How long a request may move no data before it is aborted.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }

    void fetchOnlineData();
    void setAutoRefresh(int seconds);
    void stopAutoRefresh();
    bool isAutoRefreshing() const;
    int autoRefreshIntervalMs() const;

    void parseVatsimJson(const QByteArray& data);
    QList<VatsimPilot> pilots() const { return m_pilots; }
    int controllerCount() const { return int(m_controllers.size()); }

Q_SIGNALS:
    void dataReceived(int pilots, int controllers);
    void fetchError(const QString& message);

private Q_SLOTS:
    void onDataFetched();

private:
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QString m_baseUrl = QString::fromLatin1(defaultBaseUrl);
    int m_transferTimeoutMs = transferTimeoutMs;
    QList<VatsimPilot> m_pilots;
    QList<VatsimController> m_controllers;
};
