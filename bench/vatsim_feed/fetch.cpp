// The GUI thread's longest gap while a VATSIM refresh fetches a 63 MiB answer from a broken or
// hostile server (a feed document that never closes, refused once read), served over loopback by a
// server on a thread of its own. A 1 ms timer beats on the GUI thread; the gap is the longest time
// between two beats from the fetch until its answer has been handled. Beside it, in the same run:
//  - the same time with no fetch at all (what the timer and the machine give on their own);
//  - a small published-size feed (1,000 pilots) fetched by the service;
//  - the 63 MiB answer fetched the way the service did before its worker: the reply on the GUI
//    thread, bounded there, read there with readAll(), then parsed on a worker.
//
//   QT_QPA_PLATFORM=offscreen bench_vatsim_fetch [rounds]   (5 when not given)

#include "benchtimer.h"
#include "gapmeter.h"

#include "online/boundedreply.h"
#include "online/vatsimservice.h"
#include "support/threadedhttpserver.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QByteArray FeedPath = "/v3/vatsim-data.json";

// 63 MiB of a pilots array that never closes: read to its end, then refused as not JSON.
QByteArray brokenAnswer()
{
    const qsizetype size = 63LL * 1024 * 1024;
    QByteArray bytes = "{\"pilots\":[0";
    bytes.reserve(size + 2);
    while (bytes.size() < size - 2)
        bytes += ",0";
    return bytes;
}

QByteArray smallFeed(int pilots)
{
    QByteArray list;
    for (int i = 0; i < pilots; ++i) {
        if (i)
            list += ',';
        list += QStringLiteral(R"({"cid":%1,"callsign":"CCA%1","latitude":%2,"longitude":%3,"altitude":35000,)"
                               R"("heading":90,"groundspeed":450,"transponder":"2000","flight_plan":)"
                               R"({"aircraft":"A320/M-SDE2E3FGHIJ1RWXY/LB1","departure":"ZBAA","arrival":"ZSPD",)"
                               R"("route":"RENOB A461 YQG W142 DALIM A593 ELNEX W157 BAGOP"}})")
                    .arg(i)
                    .arg(-60.0 + (i % 1200) * 0.1)
                    .arg(-170.0 + (i % 3400) * 0.1)
                    .toUtf8();
    }
    return "{\"general\":{\"version\":3},\"pilots\":[" + list + "],\"controllers\":[]}";
}

// Turns the GUI thread's event loop from `start()` until `done()` holds, with a 1 ms timer beating;
// returns the longest gap between two beats (or between the start and the first beat), in ms.
double longestGap(const std::function<void()>& start, const std::function<bool()>& done)
{
    GapMeter gaps(1);
    gaps.start();
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    gaps.waitForBeat();
    return gaps.worstMs();
}

// One refresh through the service; the answer handled is a feed or an error.
double serviceRefresh(VatsimService& service)
{
    int answers = 0;
    const auto received = QObject::connect(&service, &VatsimService::dataReceived, [&] { ++answers; });
    const auto failed = QObject::connect(&service, &VatsimService::fetchError, [&] { ++answers; });
    const double gap = longestGap([&] { service.fetchOnlineData(); }, [&] { return answers > 0; });
    QObject::disconnect(received);
    QObject::disconnect(failed);
    return gap;
}

// The service's fetch as it was: the reply lives on the GUI thread and is read there.
double guiThreadRefresh(QNetworkAccessManager& network, VatsimService& service, const QString& base)
{
    int answers = 0;
    const auto received = QObject::connect(&service, &VatsimService::dataReceived, [&] { ++answers; });
    const auto failed = QObject::connect(&service, &VatsimService::fetchError, [&] { ++answers; });
    const double gap = longestGap(
        [&] {
            QNetworkRequest request(QUrl(base + QLatin1String(FeedPath)));
            request.setTransferTimeout(VatsimService::transferTimeoutMs);
            QNetworkReply* reply = network.get(request);
            boundedreply::bound(reply, VatsimService::maxFeedBytes, VatsimService::requestDeadlineMs);
            QObject::connect(reply, &QNetworkReply::finished, [&service, reply] {
                reply->deleteLater();
                if (reply->error() == QNetworkReply::NoError)
                    service.parseInBackground(reply->readAll());
                else
                    service.parseVatsimJson(QByteArray()); // an error either way
            });
        },
        [&] { return answers > 0; });
    QObject::disconnect(received);
    QObject::disconnect(failed);
    return gap;
}

void print(const char* what, std::vector<double> gaps)
{
    const MinMedian figures = minMedian(gaps);
    std::printf("  %-58s min %7.2f  median %7.2f  max %7.2f ms\n", what, figures.min, figures.median,
                *std::max_element(gaps.begin(), gaps.end()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    LocalHttpServer::Reply answer;
    ThreadedHttpServer broken;
    answer.body = brokenAnswer();
    broken.setReply(FeedPath, answer);
    ThreadedHttpServer small;
    answer.body = smallFeed(1000);
    small.setReply(FeedPath, answer);

    VatsimService brokenService;
    brokenService.setBaseUrl(broken.baseAddress());
    VatsimService smallService;
    smallService.setBaseUrl(small.baseAddress());
    QNetworkAccessManager network;

    std::vector<double> idle, service, feed, onGui;
    // A warm-up of each, then the rounds interleaved so that a change of load hits all alike.
    serviceRefresh(brokenService);
    guiThreadRefresh(network, brokenService, broken.baseAddress());
    serviceRefresh(smallService);
    for (int i = 0; i < rounds; ++i) {
        bool over = false;
        QTimer::singleShot(500, [&] { over = true; });
        idle.push_back(longestGap([] {}, [&] { return over; }));
        service.push_back(serviceRefresh(brokenService));
        feed.push_back(serviceRefresh(smallService));
        onGui.push_back(guiThreadRefresh(network, brokenService, broken.baseAddress()));
    }
    std::printf("Longest GUI-thread gap, %d rounds, %d cores seen:\n", rounds, QThread::idealThreadCount());
    print("no fetch (500 ms of the 1 ms timer alone)", idle);
    print("1,000-pilot feed, read and parsed on the worker", feed);
    print("63 MiB broken answer, read and parsed on the worker", service);
    print("63 MiB broken answer, read on the GUI thread (as before)", onGui);
    return 0;
}
