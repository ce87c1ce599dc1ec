#include "online/vatsimservice.h"

#include "online/boundedreply.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <memory>

VatsimService::VatsimService(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_parserThread(new QThread(this))
    , m_parser(new QObject)
    , m_refreshTimer(new QTimer(this))
{
    connect(m_refreshTimer, &QTimer::timeout, this, &VatsimService::fetchOnlineData);
    m_parserThread->setObjectName(QStringLiteral("VATSIM feed parser"));
    m_parser->moveToThread(m_parserThread);
    m_parserThread->start();
}

VatsimService::~VatsimService()
{
    // A parse under way finishes first; what it posts back dies with this object.
    m_parserThread->quit();
    m_parserThread->wait();
    delete m_parser;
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
    // The newer fetch replaces the older: the lists never go back to an older answer.
    abandonReply();
    ++m_generation;
    QNetworkRequest request(QUrl(m_baseUrl + QLatin1String(feedPath)));
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    boundedreply::bound(reply, maxFeedBytes, requestDeadlineMs);
    connect(reply, &QNetworkReply::finished, this, &VatsimService::onDataFetched);
    m_reply = reply;
}

void VatsimService::cancelFetch()
{
    abandonReply();
    ++m_generation;
}

void VatsimService::abandonReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    // Aborting finishes the reply at once; nobody is left to take that as a failed fetch.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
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
    if (reply == m_reply)
        m_reply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "[VATSIM] Fetch failed:" << reply->errorString();
        Q_EMIT fetchError(reply->errorString());
        return;
    }
    parseInBackground(reply->readAll(), m_generation);
}

void VatsimService::parseVatsimJson(const QByteArray& data)
{
    vatsimfeed::Feed feed;
    const bool parsed = vatsimfeed::parse(data, &feed);
    take(m_generation, parsed, std::move(feed));
}

void VatsimService::parseInBackground(const QByteArray& data)
{
    parseInBackground(data, m_generation);
}

void VatsimService::parseInBackground(const QByteArray& data, quint64 generation)
{
    // One worker thread takes the feeds in the order they are handed over, and its answers are
    // queued back in that order.
    QMetaObject::invokeMethod(
        m_parser,
        [this, data, generation] {
            auto feed = std::make_shared<vatsimfeed::Feed>();
            const bool parsed = vatsimfeed::parse(data, feed.get());
            QMetaObject::invokeMethod(
                this, [this, generation, parsed, feed] { take(generation, parsed, std::move(*feed)); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void VatsimService::take(quint64 generation, bool parsed, vatsimfeed::Feed feed)
{
    if (generation != m_generation)
        return; // cancelled, or replaced by a newer fetch
    if (!parsed) {
        Q_EMIT fetchError(QStringLiteral("JSON parse error"));
        return;
    }
    // An answer without the lists is the service saying something else, not an empty network.
    if (!feed.isFeed()) {
        if (!feed.error.isEmpty())
            Q_EMIT fetchError(tr("服务器返回错误: %1").arg(feed.error));
        else
            Q_EMIT fetchError(tr("答复中没有飞行员和管制员列表"));
        return;
    }
    m_pilots = std::move(feed.pilots);
    m_controllers = std::move(feed.controllers);
    Q_EMIT dataReceived(int(m_pilots.size()), int(m_controllers.size()));
}
