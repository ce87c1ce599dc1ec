#include "online/weatherservice.h"

#include "online/boundedreply.h"
#include "sim/isimbackend.h"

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
    m_cache.insert(icao, data);
    Q_EMIT metarReceived(icao, data);
}

MetarData WeatherService::lastMetar(const QString& icao) const
{
    return m_cache.value(icao);
}

void WeatherService::injectWeather(const WeatherInjection& weather)
{
    if (!m_backend || !m_backend->isConnected())
        return;
    const SimType type = m_backend->simType();
    if (type == XPlane11 || type == XPlane12)
        writeXPlaneWeather(weather);
    else
        m_backend->setWeatherObservation(observationText(weather));
}

// X-Plane takes the fields one by one, in the names and units of the running version (the
// back-end's table); cover is written in eighths, the gust as its gain over the wind.
void WeatherService::writeXPlaneWeather(const WeatherInjection& weather)
{
    const auto write = [this](SimOperation::WeatherFields field, double value, int layer = 0) {
        m_backend->perform(SimOperation::weather(field, value, layer));
    };
    write(SimOperation::WindDirection, weather.windDirection);
    write(SimOperation::WindSpeed, weather.windSpeed);
    write(SimOperation::WindGust, weather.windGust > weather.windSpeed ? weather.windGust - weather.windSpeed : 0);
    write(SimOperation::Visibility, weather.visibility);
    write(SimOperation::Temperature, weather.temperature);
    write(SimOperation::DewPoint, weather.dewPoint);
    write(SimOperation::SeaLevelPressure, weather.qnh);
    const int layers = int(std::min<qsizetype>(weather.clouds.size(), 3));
    for (int n = 0; n < layers; ++n) {
        const WeatherInjection::Cloud& cloud = weather.clouds[n];
        double eighths = 8;
        if (cloud.type == QLatin1String("FEW"))
            eighths = 2;
        else if (cloud.type == QLatin1String("SCT"))
            eighths = 4;
        else if (cloud.type == QLatin1String("BKN"))
            eighths = 6;
        write(SimOperation::CloudCover, eighths, n);
        write(SimOperation::CloudBase, cloud.base, n);
        write(SimOperation::CloudTops, cloud.tops, n);
    }
    write(SimOperation::Precipitation, weather.precipitation > 0 ? 0.7 : 0.0);
    write(SimOperation::Turbulence, weather.turbulence);
}

QString WeatherService::observationText(const WeatherInjection& weather)
{
    const auto celsius = [](int value) {
        const QString digits = QStringLiteral("%1").arg(std::abs(value), 2, 10, QLatin1Char('0'));
        return value < 0 ? QStringLiteral("M") + digits : digits;
    };
    // Wind speed and gust keep two digits at least, as every METAR wind group does: a reader of
    // the text cannot be relied on to take "3605KT".
    QString text = QStringLiteral("TOLMR AUTO %1%2")
                       .arg(weather.windDirection, 3, 10, QLatin1Char('0'))
                       .arg(weather.windSpeed, 2, 10, QLatin1Char('0'));
    if (weather.windGust > weather.windSpeed)
        text += QStringLiteral("G%1").arg(weather.windGust, 2, 10, QLatin1Char('0'));
    text += QStringLiteral("KT");
    const int miles = std::max(0, int(std::round(weather.visibility / 1609.34)));
    text += QStringLiteral(" %1SM").arg(miles);
    text += QStringLiteral(" %1/%2").arg(celsius(weather.temperature), celsius(weather.dewPoint));
    text += QStringLiteral(" Q%1").arg(weather.qnh, 4, 10, QLatin1Char('0'));
    for (const WeatherInjection::Cloud& cloud : weather.clouds) {
        if (!cloud.type.isEmpty())
            text += QStringLiteral(" %1%2").arg(cloud.type).arg(cloud.base / 100, 3, 10, QLatin1Char('0'));
    }
    switch (weather.precipitation) {
    case 1: text += QStringLiteral(" RA"); break;
    case 2: text += QStringLiteral(" SN"); break;
    case 3: text += QStringLiteral(" FZRA"); break;
    default: break;
    }
    return text;
}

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
    return gust > 20 ? std::min(1.0, (gust - 20) / 30.0) : 0.0;
}

QString WeatherService::injectedCoverage(const QString& coverage)
{
    return coverage == QLatin1String("VV") ? QStringLiteral("OVC") : coverage;
}

// What the report could not tell keeps the injection's own default rather than a made-up
// calm, 0 °C or a cloud on the ground.
WeatherInjection WeatherService::injectionFromMetar(const MetarData& metar) const
{
    WeatherInjection weather;
    if (metar.windKnown) {
        weather.windDirection = metar.windDirection < 0 ? 360 : metar.windDirection;
        weather.windSpeed = metar.windSpeed;
        weather.windGust = metar.windGust;
        weather.turbulence = turbulenceFromGust(metar.windGust);
    }
    if (metar.visibilityKnown)
        weather.visibility = metar.visibility;
    if (metar.temperatureKnown)
        weather.temperature = metar.temperature;
    if (metar.dewPointKnown)
        weather.dewPoint = metar.dewPoint;
    if (metar.qnhKnown)
        weather.qnh = metar.qnh;
    for (const MetarData::CloudLayer& layer : metar.clouds) {
        if (layer.isLayer() && !layer.baseKnown)
            continue;
        WeatherInjection::Cloud cloud;
        cloud.type = injectedCoverage(layer.coverage);
        cloud.base = layer.base;
        cloud.tops = layer.base + 3000;
        weather.clouds.append(cloud);
    }
    weather.precipitation = precipitationFromGroups(metar.weather);
    return weather;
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
