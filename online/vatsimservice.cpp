#include "online/vatsimservice.h"

#include "online/boundedreply.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// A whole number that fits 32 bits; anything else (text, fractions, huge values) reads as 0.
int wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

double number(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}

QString text(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

VatsimPilot VatsimPilot::fromJson(const QJsonObject& object)
{
    VatsimPilot pilot;
    pilot.cid = wholeNumber(object.value(QLatin1String("cid")));
    pilot.callsign = text(object.value(QLatin1String("callsign")));
    pilot.latitude = number(object.value(QLatin1String("latitude")));
    pilot.longitude = number(object.value(QLatin1String("longitude")));
    pilot.altitude = number(object.value(QLatin1String("altitude")));
    pilot.heading = wholeNumber(object.value(QLatin1String("heading")));
    pilot.groundspeed = wholeNumber(object.value(QLatin1String("groundspeed")));
    // Pilots who filed nothing carry null here.
    const QJsonObject plan = object.value(QLatin1String("flight_plan")).toObject();
    pilot.departure = text(plan.value(QLatin1String("departure")));
    pilot.arrival = text(plan.value(QLatin1String("arrival")));
    pilot.aircraft = text(plan.value(QLatin1String("aircraft")));
    pilot.route = text(plan.value(QLatin1String("route")));
    pilot.transponder = wholeNumber(object.value(QLatin1String("transponder")));
    return pilot;
}

VatsimController VatsimController::fromJson(const QJsonObject& object)
{
    VatsimController controller;
    controller.cid = wholeNumber(object.value(QLatin1String("cid")));
    controller.callsign = text(object.value(QLatin1String("callsign")));
    controller.frequency = text(object.value(QLatin1String("frequency")));
    controller.latitude = number(object.value(QLatin1String("latitude")));
    controller.longitude = number(object.value(QLatin1String("longitude")));
    controller.visual_range = wholeNumber(object.value(QLatin1String("visual_range")));
    controller.facility = text(object.value(QLatin1String("facility")));
    return controller;
}

VatsimService::VatsimService(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_refreshTimer(new QTimer(this))
{
    connect(m_refreshTimer, &QTimer::timeout, this, &VatsimService::fetchOnlineData);
}

void VatsimService::setBaseUrl(const QString& url)
{
    QString base = url;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    m_baseUrl = base;
}

void VatsimService::fetchOnlineData()
{
    QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(feedPath)));
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    boundedreply::bound(reply, maxFeedBytes, requestDeadlineMs);
    connect(reply, &QNetworkReply::finished, this, &VatsimService::onDataFetched);
}

void VatsimService::setAutoRefresh(int seconds)
{
    m_refreshTimer->start(seconds * 1000);
}

void VatsimService::stopAutoRefresh()
{
    m_refreshTimer->stop();
}

bool VatsimService::isAutoRefreshing() const
{
    return m_refreshTimer->isActive();
}

int VatsimService::autoRefreshIntervalMs() const
{
    return m_refreshTimer->interval();
}

void VatsimService::onDataFetched()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "[VATSIM] Fetch failed:" << reply->errorString();
        Q_EMIT fetchError(reply->errorString());
        return;
    }
    parseVatsimJson(reply->readAll());
}

void VatsimService::parseVatsimJson(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        Q_EMIT fetchError(QStringLiteral("JSON parse error"));
        return;
    }
    // A document that is valid but no object holds no arrays, so both lists end empty.
    const QJsonObject root = document.object();

    m_pilots.clear();
    const QJsonArray pilots = root.value(QLatin1String("pilots")).toArray();
    m_pilots.reserve(pilots.size());
    for (const QJsonValue& value : pilots)
        m_pilots.append(VatsimPilot::fromJson(value.toObject()));

    m_controllers.clear();
    const QJsonArray controllers = root.value(QLatin1String("controllers")).toArray();
    m_controllers.reserve(controllers.size());
    for (const QJsonValue& value : controllers)
        m_controllers.append(VatsimController::fromJson(value.toObject()));

    Q_EMIT dataReceived(int(m_pilots.size()), int(m_controllers.size()));
}
