#include "navdata/onlinenavdataprovider.h"

#include "navdata/onlinenavparsers.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimer>

namespace {

const char deadlineName[] = "requestDeadline";
const char startedProperty[] = "startedMs";

int remainingMs(int timeoutMs, qint64 elapsedMs)
{
    return int(qBound(qint64(0), qint64(timeoutMs) - elapsedMs, qint64(timeoutMs)));
}

} // namespace

// Everything the service sends is bounded here, on every request alike:
// - time: one deadline from sending to the last byte. Qt's transfer time-out restarts with every
//   byte, so a body trickled slowly would keep a request open for ever;
// - size: a declared Content-Length over the bound is refused before the body comes, and the
//   bytes received are counted for answers that declare none (or declare less);
// - redirects: followed only to the same scheme, host and port as the request, which is where the
//   credential was allowed to go. Qt repeats the request's headers on a redirect, so one elsewhere
//   would carry the "Authorization" header to a host nobody configured (or in the clear); it ends
//   the request instead.
// Each refusal aborts the reply, so its handler sees a network error like any failed request.
void OnlineNavDataProvider::bound(QNetworkReply* reply)
{
    auto* deadline = new QTimer(reply);
    deadline->setObjectName(QLatin1String(deadlineName));
    deadline->setSingleShot(true);
    deadline->setProperty(startedProperty, m_clock.elapsed());
    connect(deadline, &QTimer::timeout, reply, [this, reply] {
        qWarning() << "[OnlineNav] request took longer than" << m_requestTimeoutMs << "ms, aborted:"
                   << reply->url().path();
        reply->abort();
    });
    deadline->start(m_requestTimeoutMs);

    auto tooLarge = [this, reply](qint64 bytes) {
        if (bytes <= m_maxAnswerBytes)
            return false;
        qWarning() << "[OnlineNav] answer larger than" << m_maxAnswerBytes << "bytes, aborted:" << reply->url().path();
        reply->abort();
        return true;
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid())
            tooLarge(declared.toLongLong());
    });
    // The body is read only once the reply has finished, so what is buffered is all that came.
    connect(reply, &QNetworkReply::readyRead, this, [reply, tooLarge] { tooLarge(reply->bytesAvailable()); });

    const QUrl origin = reply->url();
    connect(reply, &QNetworkReply::redirected, this, [reply, origin](const QUrl& target) {
        const QUrl resolved = origin.resolved(target);
        if (onlinenav::sameOrigin(origin, resolved)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        qWarning() << "[OnlineNav] redirect to another origin refused:" << resolved.scheme() << resolved.host()
                   << resolved.port();
        reply->abort();
    });
}

void OnlineNavDataProvider::setRequestTimeout(int ms)
{
    m_requestTimeoutMs = ms;
    const qint64 now = m_clock.elapsed();
    for (QTimer* deadline : m_network->findChildren<QTimer*>(QLatin1String(deadlineName))) {
        const qint64 started = deadline->property(startedProperty).toLongLong();
        deadline->start(remainingMs(ms, now - started));
    }
}
