#include "online/vatsimservice.h"

#include <QDebug>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

VatsimService::VatsimService(QObject* parent)
    : QObject(parent)
    , m_workerThread(new QThread(this))
    , m_refreshTimer(new QTimer(this))
{
    connect(m_refreshTimer, &QTimer::timeout, this, &VatsimService::fetchOnlineData);
    // Each answer is queued back in the order the worker delivers them.
    m_fetcher = new VatsimFetcher([this](VatsimFetcher::Answer answer) {
        auto shared = std::make_shared<VatsimFetcher::Answer>(std::move(answer));
        QMetaObject::invokeMethod(this, [this, shared] { take(std::move(*shared)); }, Qt::QueuedConnection);
    });
    m_workerThread->setObjectName(QStringLiteral("VATSIM feed"));
    m_fetcher->moveToThread(m_workerThread);
    m_workerThread->start();
}

VatsimService::~VatsimService()
{
    // The worker's network objects go on its own thread; a parse under way finishes first, and
    // what it posts back dies with this object.
    QMetaObject::invokeMethod(m_fetcher, [fetcher = m_fetcher] { delete fetcher; }, Qt::BlockingQueuedConnection);
    m_workerThread->quit();
    m_workerThread->wait();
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
    const quint64 generation = ++m_generation;
    const QUrl url(m_baseUrl + QLatin1String(feedPath));
    const int transferTimeout = m_transferTimeoutMs;
    QMetaObject::invokeMethod(
        m_fetcher,
        [fetcher = m_fetcher, url, transferTimeout, generation] {
            fetcher->fetch(url, transferTimeout, maxFeedBytes, requestDeadlineMs, generation);
        },
        Qt::QueuedConnection);
}

void VatsimService::cancelFetch()
{
    ++m_generation;
    QMetaObject::invokeMethod(m_fetcher, [fetcher = m_fetcher] { fetcher->cancel(); }, Qt::QueuedConnection);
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

void VatsimService::parseVatsimJson(const QByteArray& data)
{
    VatsimFetcher::Answer answer;
    answer.generation = m_generation;
    answer.parsed = vatsimfeed::parse(data, &answer.feed);
    take(std::move(answer));
}

void VatsimService::parseInBackground(const QByteArray& data)
{
    QMetaObject::invokeMethod(
        m_fetcher, [fetcher = m_fetcher, data, generation = m_generation] { fetcher->parse(data, generation); },
        Qt::QueuedConnection);
}

void VatsimService::take(VatsimFetcher::Answer answer)
{
    if (answer.generation != m_generation)
        return; // cancelled, or replaced by a newer fetch
    if (!answer.networkError.isEmpty()) {
        Q_EMIT fetchError(answer.networkError);
        return;
    }
    if (!answer.parsed) {
        Q_EMIT fetchError(QStringLiteral("JSON parse error"));
        return;
    }
    // An answer without the lists is the service saying something else, not an empty network.
    if (!answer.feed.isFeed()) {
        if (!answer.feed.error.isEmpty())
            Q_EMIT fetchError(tr("服务器返回错误: %1").arg(answer.feed.error));
        else
            Q_EMIT fetchError(tr("答复中没有飞行员和管制员列表"));
        return;
    }
    m_pilots = std::move(answer.feed.pilots);
    m_controllers = std::move(answer.feed.controllers);
    Q_EMIT dataReceived(int(m_pilots.size()), int(m_controllers.size()));
}
