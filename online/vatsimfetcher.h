#pragma once

#include "online/vatsimfeed.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// The VATSIM service's worker: fetches the data feed, bounds the answer as its bytes arrive, reads
// and parses it, all on the thread it lives on, and hands over the parsed feed or the error. A
// broken or hostile server's answer (tens of MB) then costs the GUI thread nothing: read and
// copied there, it held the window for a second before it was refused.
//
// Made on the owner's thread and moved to the worker; every call below runs on the worker (the
// owner queues them). One fetch runs at a time: a new one aborts the one in flight, which then
// yields no answer.
class VatsimFetcher : public QObject
{
    Q_OBJECT
public:
    // What one fetch or parse yields, with the owner's number for the request: the network
    // error's text, or whether the bytes were JSON and the feed read from them.
    struct Answer
    {
        quint64 generation = 0;
        QString networkError; // empty when the answer came
        bool parsed = false;
        vatsimfeed::Feed feed;
    };
    // Called on the worker with each answer; hands it on to the owner's thread.
    using Deliver = std::function<void(Answer)>;

    explicit VatsimFetcher(Deliver deliver);

    // Answers of more than `maxBytes`, or taking longer than `deadlineMs` in all, end in the
    // network error "Operation canceled"; `transferTimeoutMs` without a byte as well.
    void fetch(const QUrl& url, int transferTimeoutMs, qint64 maxBytes, int deadlineMs, quint64 generation);
    // Aborts the fetch in flight, without an answer.
    void cancel();
    void parse(const QByteArray& data, quint64 generation);

Q_SIGNALS:
    // On the worker, once an answer has been delivered; lets a test or a benchmark see a fetch end
    // while the owner's thread is held.
    void delivered(quint64 generation);

private:
    void onFinished(QNetworkReply* reply, quint64 generation);
    void hand(Answer answer);

    const Deliver m_deliver;
    QNetworkAccessManager* m_network = nullptr; // made on the worker at the first fetch
    QPointer<QNetworkReply> m_reply;            // the fetch in flight
};
