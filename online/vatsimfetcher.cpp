/*
 * Runs one network request at a time and turns its outcome into a single Answer. fetch() drops the
 * reply in flight and starts a new one, onFinished() passes on either the error text or the body
 * by way of parse(), and both end in hand(), which calls the callback before it emits delivered().
 * The generation given with a request goes unchanged into its answer, so the receiver can tell a
 * stale one.
 */
#include "online/vatsimfetcher.h"

#include "online/boundedreply.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

VatsimFetcher::VatsimFetcher(Deliver deliver)
    : m_deliver(std::move(deliver))
{
}

void VatsimFetcher::fetch(const QUrl& url, int transferTimeoutMs, qint64 maxBytes, int deadlineMs, quint64 generation)
{
    cancel();
    // Made here, so that it and its replies live on this thread: the body is read and counted here.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    boundedreply::bound(reply, maxBytes, deadlineMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] { onFinished(reply, generation); });
    m_reply = reply;
}

void VatsimFetcher::cancel()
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

void VatsimFetcher::parse(const QByteArray& data, quint64 generation)
{
    Answer answer;
    answer.generation = generation;
    answer.parsed = vatsimfeed::parse(data, &answer.feed);
    hand(std::move(answer));
}

void VatsimFetcher::onFinished(QNetworkReply* reply, quint64 generation)
{
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (reply == m_reply)
        m_reply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "[VATSIM] Fetch failed:" << reply->errorString();
        Answer answer;
        answer.generation = generation;
        answer.networkError = reply->errorString();
        hand(std::move(answer));
        return;
    }
    parse(reply->readAll(), generation);
}

void VatsimFetcher::hand(Answer answer)
{
    // Taken before the move, since the answer belongs to the callback afterwards.
    const quint64 generation = answer.generation;
    m_deliver(std::move(answer));
    Q_EMIT delivered(generation);
}
