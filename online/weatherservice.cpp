/*
 * Asks a web service for one station's report at a time, decodes the text and keeps the last good
 * result under the code exactly as the caller gave it. fetchMetar() starts the request and
 * onReply() ends it with one signal, for success or for failure. The refresh timer sends each
 * watched code down the same path, and the static helpers turn report values into values for
 * injection.
 */
#include "online/weatherservice.h"

#include "online/boundedreply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

WeatherService::WeatherService(QObject* parent)
    : QObject(parent)
    , m_decoder(new MetarDecoder(this))
{
    qRegisterMetaType<MetarData>();
}

void WeatherService::setBaseUrl(const QString& url)
{
    m_baseUrl = url;
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
}

void WeatherService::fetchMetar(const QString& icao)
{
    auto* network = new QNetworkAccessManager(this);
    QUrl url(m_baseUrl + QStringLiteral("/metar.php"));
    // Fully percent-encoded, so that "&", "#", "%" or "+" in a code reach the server as part of
    // the one "id" value ("+" would otherwise read as a space).
    QUrlQuery query;
    query.setQuery(QStringLiteral("id=") + QString::fromLatin1(QUrl::toPercentEncoding(icao)));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = network->get(request);
    boundedreply::bound(reply, maxReportBytes, requestDeadlineMs);
    connect(reply, &QNetworkReply::finished, this, [this, icao, reply, network] {
        // Both deletions are deferred, so onReply() can still read the body; the manager served
        // this one request.
        reply->deleteLater();
        network->deleteLater();
        onReply(icao, reply);
    });
}

void WeatherService::onReply(const QString& icao, QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT fetchError(icao, reply->errorString());
        return;
    }
    const QString text = QString::fromUtf8(reply->readAll()).trimmed();
    if (text.isEmpty()) {
        Q_EMIT fetchError(icao, QStringLiteral("Empty response"));
        return;
    }
    const MetarData data = m_decoder->decode(text);
    // A failed or empty answer returns before this, so lastMetar() keeps giving the previous
    // report.
    m_cache.insert(icao, data);
    Q_EMIT metarReceived(icao, data);
}

MetarData WeatherService::lastMetar(const QString& icao) const
{
    return m_cache.value(icao);
}

// Within one group SN is tested before FZ, and FZ before RA or DZ: "RASN" gives 2 and "FZRA" gives
// 3. Across groups the later match wins, so "SN" followed by "RA" gives 1.
int WeatherService::precipitationFromGroups(const QStringList& groups)
{
    int code = 0;
    for (const QString& group : groups) {
        if (group.contains(QLatin1String("SN")))
            code = 2;
        else if (group.contains(QLatin1String("FZ")))
            code = 3;
        else if (group.contains(QLatin1String("RA")) || group.contains(QLatin1String("DZ")))
            code = 1;
    }
    return code;
}

double WeatherService::turbulenceFromGust(int gust)
{
    // A gust of 35 gives 15 / 30 = 0.5; above 50 the result is capped at 1.0.
    return gust > 20 ? std::min(1.0, (gust - 20) / 30.0) : 0.0;
}

QString WeatherService::injectedCoverage(const QString& coverage)
{
    return coverage == QLatin1String("VV") ? QStringLiteral("OVC") : coverage;
}

void WeatherService::setAutoRefresh(int seconds)
{
    if (!m_refreshTimer) {
        m_refreshTimer = new QTimer(this);
        connect(m_refreshTimer, &QTimer::timeout, this, &WeatherService::onRefreshTimer);
    }
    m_refreshTimer->start(seconds * 1000);
}

void WeatherService::onRefreshTimer()
{
    for (const QString& icao : std::as_const(m_watched))
        fetchMetar(icao);
}

void WeatherService::addWatchedAirport(const QString& icao)
{
    if (!m_watched.contains(icao))
        m_watched.append(icao);
}

void WeatherService::removeWatchedAirport(const QString& icao)
{
    m_watched.removeAll(icao);
}
