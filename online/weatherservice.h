#pragma once

#include "online/metardecoder.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class ISimBackend;
class QNetworkReply;
class QTimer;

// Weather to write into the simulator.
struct WeatherInjection
{
    struct Cloud
    {
        QString type; // FEW, SCT, BKN or OVC as a rule
        int base = 5000; // ft
        int tops = 8000; // ft
    };

    int windDirection = 360; // degrees
    int windSpeed = 5;       // kt
    int windGust = 0;        // kt; 0 for none
    int visibility = 9999;   // m
    QList<Cloud> clouds;
    int temperature = 22; // °C
    int dewPoint = 15;    // °C
    int qnh = 1013;       // hPa
    int precipitation = 0; // 0 none, 1 rain, 2 snow, 3 freezing rain
    double turbulence = 0.0; // 0.0 to 1.0
};

// Fetches METAR reports from the VATSIM METAR service, decodes and caches them by station, and
// writes weather into the connected simulator: datarefs on X-Plane, one observation text for the
// others. GUI thread only. The back-end is not owned; the weather page keeps it current.
class WeatherService : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* defaultBaseUrl = "https://metar.vatsim.net";
    static constexpr int transferTimeoutMs = 20000;
    static constexpr int requestDeadlineMs = 120000;
    static constexpr qint64 maxReportBytes = 64 * 1024;

    explicit WeatherService(QObject* parent = nullptr);

    void setBaseUrl(const QString& url);
    QString baseUrl() const { return m_baseUrl; }
    // How long a request may move no data before it fails.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void setBackend(ISimBackend* backend) { m_backend = backend; }
    ISimBackend* backend() const { return m_backend; }

    // Starts one fetch for `icao` as given; the answer is exactly one of the two signals.
    void fetchMetar(const QString& icao);
    MetarData lastMetar(const QString& icao) const;

    void injectWeather(const WeatherInjection& weather);
    WeatherInjection injectionFromMetar(const MetarData& metar) const;
    // The text handed to simulators that take weather as one METAR-style observation.
    static QString observationText(const WeatherInjection& weather);

    void setAutoRefresh(int seconds);
    void addWatchedAirport(const QString& icao);
    void removeWatchedAirport(const QString& icao);

    // The precipitation code the report's weather groups stand for (the last group that names one wins).
    static int precipitationFromGroups(const QStringList& groups);
    // The cloud cover to inject for a report's coverage: a hidden sky (vertical visibility)
    // flies as an overcast.
    static QString injectedCoverage(const QString& coverage);
    // Turbulence from the gust: nothing up to 20 kt, full strength at 50 kt.
    static double turbulenceFromGust(int gust);

Q_SIGNALS:
    void metarReceived(const QString& icao, const MetarData& data);
    void fetchError(const QString& icao, const QString& message);

private Q_SLOTS:
    void onRefreshTimer();

private:
    void onReply(const QString& icao, QNetworkReply* reply);
    void writeXPlaneWeather(const WeatherInjection& weather);

    MetarDecoder* m_decoder = nullptr;
    QMap<QString, MetarData> m_cache;
    QStringList m_watched;
    QTimer* m_refreshTimer = nullptr;
    ISimBackend* m_backend = nullptr;
    QString m_baseUrl = QString::fromLatin1(defaultBaseUrl);
    int m_transferTimeoutMs = transferTimeoutMs;
};
