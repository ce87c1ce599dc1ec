#pragma once

#include "online/metardecoder.h"
#include "sim/weatherinjection.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkReply;
class QTimer;

// Fetches METAR reports from the VATSIM METAR service, decodes and caches them by station, and
// reads a report's groups as the weather page injects them. GUI thread only.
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

    // Starts one fetch for `icao` as given; the answer is exactly one of the two signals.
    void fetchMetar(const QString& icao);
    MetarData lastMetar(const QString& icao) const;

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

    MetarDecoder* m_decoder = nullptr;
    QMap<QString, MetarData> m_cache;
    QStringList m_watched;
    QTimer* m_refreshTimer = nullptr;
    QString m_baseUrl = QString::fromLatin1(defaultBaseUrl);
    int m_transferTimeoutMs = transferTimeoutMs;
};
