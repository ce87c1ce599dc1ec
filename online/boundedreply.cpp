/*
 * Puts a time limit and a size limit on a network reply and aborts it once either is exceeded.
 */
#include "online/boundedreply.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimer>

namespace boundedreply {

void bound(QNetworkReply* reply, qint64 maxBytes, int deadlineMs)
{
    // As a child of the reply, the timer is destroyed with it and cannot fire afterwards.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, deadlineMs] {
        qDebug().noquote() << "[Online] Request took longer than" << deadlineMs << "ms, aborted:"
                           << reply->url().toString();
        reply->abort();
    });
    deadline->start(deadlineMs);

    auto tooLarge = [reply, maxBytes](qint64 bytes) {
        // Exactly maxBytes still passes, and a reply that has already ended is not aborted again.
        if (bytes <= maxBytes || !reply->isRunning())
            return;
        qDebug().noquote() << "[Online] Answer larger than" << maxBytes << "bytes, aborted:"
                           << reply->url().toString();
        reply->abort();
    };
    // A declared length over the limit ends the transfer early; without one, only the readyRead
    // check applies.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid())
            tooLarge(declared.toLongLong());
    });
    // This counts the bytes received but not yet read.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, tooLarge] { tooLarge(reply->bytesAvailable()); });
}

} // namespace boundedreply
