/*
 * Runs an OnlineNavDataProvider against a local HTTP server and checks both directions: what each
 * kind of request puts on the wire, and which signals, stores and status follow from the answer.
 * Tests that use the network build their own OnlineFixture and wait for f.connected() before
 * sending anything else. That start-up leaves the version request at the head of the server's
 * list, so totals over all requests are one higher than the fetches a test made. Holding replies
 * back on the server keeps requests in flight while a test repeats calls or switches the source;
 * releasing them then shows which answers still count.
 */
#include "support/onlinefixture.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Items = QList<QPair<QString, QString>>;

// Paths are built by plain concatenation, so the parts appended to it in the tests have no leading
// slash.
const QByteArray api = OnlineFixture::apiPath;

// Scripts area, details and runway answers for ZSPD that carry `tag`, then asks for all three.
void askForZspd(OnlineFixture& f, const QByteArray& tag)
{
    // The tag is spliced between raw string pieces without any JSON escaping, so it must hold no
    // quote or backslash. With the tag OLD the first body becomes {"airports":[{"icao":"OLD"}]}.
    f.server.setReply(api + "query", R"({"airports":[{"icao":")" + tag + R"("}]})");
    f.server.setReply(api + "airport/ZSPD/details", R"({"parkings":[{"name":")" + tag + R"("}]})");
    f.server.setReply(api + "airport/ZSPD/runways", R"({"runways":[{"ident":")" + tag + R"("}]})");
    // These fetches return before any answer is in. The caller has to wait on the server's held
    // count or on openRequests() before it looks at a result.
    f.provider->fetchBboxFromApi(0, 0, 1, 1, 10);
    f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
    f.provider->fetchRunways(QStringLiteral("ZSPD"));
}

// QJsonObject returns its keys sorted, so expected lists must be written in alphabetical order. A
// body that is not a JSON object gives an empty list rather than an error.
QStringList keysOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().keys();
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot with the same name plus _data exists, it
// runs first and the test is repeated for each of its rows, with QFETCH reading the columns by
// name and type; a column renamed in one place must be renamed in the other.
class tst_OnlineRequests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The status column holds raw enum values: 0 goes with the connected message and 3 with the
    // failed one. The rows fix that a cycle counts only as text: "2405" gives 2405, while the
    // number 2405 gives 0 although its source is still taken. An empty list or a body that is not
    // JSON still counts as connected, with cycle 0 and no provider name; the HTTP error is what
    // makes the connection fail.
    void versionAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<QString>("provider");
        QTest::newRow("cycle as text") << QByteArray(R"({"versions":[{"cycle":"2405","source":"xplane12"}]})") << 200
                                       << 0 << 2405 << "xplane12";
        QTest::newRow("cycle as number") << QByteArray(R"({"versions":[{"cycle":2405,"source":"p3d"}]})") << 200 << 0
                                         << 0 << "p3d";
        QTest::newRow("empty versions") << QByteArray(R"({"versions":[]})") << 200 << 0 << 0 << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << 0 << 0 << "";
        QTest::newRow("server error") << QByteArray("{}") << 500 << 3 << 0 << "";
    }
    void versionAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        QFETCH(int, status);
        QFETCH(int, cycle);
        QFETCH(QString, provider);
        OnlineFixture f(QStringLiteral("tok"), false);
        // The order matters here: the answer is scripted, the Connecting state is read and the spy
        // is attached before f.connected() runs. A spy attached later would miss the one status
        // change that is counted below.
        f.server.setReply("/api/v1/tolmar/nav/version", body, httpStatus);
        QCOMPARE(f.provider->status(), INavDataProvider::Connecting);
        QCOMPARE(f.provider->statusMessage(), QStringLiteral("正在连接..."));
        QSignalSpy statusSpy(f.provider.get(), &OnlineNavDataProvider::statusChanged);
        QVERIFY(f.connected());
        QCOMPARE(statusSpy.size(), 1);
        QCOMPARE(int(f.provider->status()), status);
        QCOMPARE(f.provider->cycleInfo().cycleMajor, cycle);
        QCOMPARE(f.provider->cycleInfo().cycleMinor, 0);
        QCOMPARE(f.provider->cycleInfo().provider, provider);
        // The message names the source the provider asks for, not the one in the answer. In the
        // row "cycle as number" the answer says p3d, yet the text still ends in xplane12.
        QCOMPARE(f.provider->statusMessage(), status == 0 ? QStringLiteral("已连接 · xplane12") : QStringLiteral("连接失败"));

        const LocalHttpServer::Request r = f.server.requests().first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.target, QByteArray("/api/v1/tolmar/nav/version?source=xplane12"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
    }

    // Every request of the provider, with and without a credential.
    void credentialHeader_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("token") << "tok";
        QTest::newRow("no token") << "";
    }
    void credentialHeader()
    {
        QFETCH(QString, token);
        OnlineFixture f(token);
        QVERIFY(f.connected());
        // One call for each kind of request, so that a request built without the shared credential
        // handling shows up here. A new fetch method needs a call here and a higher total below.
        f.provider->fetchBboxFromApi(1, 2, 3, 4, 5);
        f.provider->fetchSearch(QStringLiteral("ZS"), QStringLiteral("all"));
        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        f.provider->fetchRunways(QStringLiteral("ZSPD"));
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QString());
        f.provider->fetchRoute(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"), {}, {}, {}, {});
        // Seven is the version request from the start-up plus the six fetches above.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 7, 3000);
        for (const LocalHttpServer::Request& r : f.server.requests()) {
            // Without a token the header must be missing altogether, not sent as "Bearer" with
            // nothing after it. The target is printed on failure because the loop would not
            // otherwise tell which request was wrong.
            if (token.isEmpty())
                QVERIFY2(!r.hasHeader("Authorization"), r.target.constData());
            else
                QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
        }
    }

    void credentialOnlyOverSafeAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://nav.example.com" << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8080" << true;
        QTest::newRow("http localhost") << "http://localhost" << true;
        QTest::newRow("http remote") << "http://nav.example.com" << false;
        QTest::newRow("http lookalike") << "http://127.0.0.1.example.com" << false;
        QTest::newRow("http private address") << "http://192.168.1.10" << false;
    }
    void credentialOnlyOverSafeAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(OnlineNavDataProvider::mayCarryCredential(QUrl(url)), allowed);
    }

    void areaRequest()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        // The arguments are minimum latitude, minimum longitude, maximum latitude, maximum
        // longitude and zoom.
        f.provider->fetchBboxFromApi(30, 110, 35, 120, 10);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "query").size(), 1, 3000);
        const LocalHttpServer::Request r = f.server.requestsTo(api + "query").first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        // The comparison covers the order of the items as well as their values. Coordinates are
        // written with six decimals, so 30 becomes 30.000000, while the zoom stays a whole number.
        const Items expected{{"source", "xplane12"}, {"minLat", "30.000000"}, {"minLon", "110.000000"},
                             {"maxLat", "35.000000"}, {"maxLon", "120.000000"}, {"zoom", "10"},
                             {"layers", "airports,navaids,waypoints,airways,runways,airspaces"}};
        QCOMPARE(r.queryItems(), expected);
    }

    // Only the last of a burst of map movements reaches the service, once the interval has passed.
    // The interval is an hour while the burst is made, so no pause of a busy machine splits it;
    // shortening it then sends the pending area at once.
    void areaRequestsAreDebounced()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        f.provider->setDebounceInterval(60 * 60 * 1000);
        for (int i = 0; i < 10; ++i) {
            f.provider->requestBbox(i, 100 + i, 10 + i, 110 + i, i);
            // Gives timers and network events a chance to run between the calls, so an area sent
            // too early would show in the two checks after the loop.
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.provider->openRequests(), 0);
        QVERIFY(f.server.requestsTo(api + "query").isEmpty());
        f.provider->setDebounceInterval(0);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "query").size(), 1, 3000);
        // Waiting until nothing is open before counting again lets a second area request show up;
        // the wait above ends as soon as the first one has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->openRequests(), 0, 3000);
        const QList<LocalHttpServer::Request> sent = f.server.requestsTo(api + "query");
        QCOMPARE(sent.size(), 1);
        // The last pass has i = 9 and asks for (9, 109, 19, 119, 9). Item 0 is the source, so item
        // 1 is the minimum latitude 9.000000, item 4 the maximum longitude 119.000000 and item 5
        // the zoom 9. QList::value() returns an empty pair for a missing item, which fails the
        // comparison instead of asserting.
        const Items items = sent.first().queryItems();
        QCOMPARE(items.value(1).second, QStringLiteral("9.000000"));
        QCOMPARE(items.value(4).second, QStringLiteral("119.000000"));
        QCOMPARE(items.value(5).second, QStringLiteral("9"));
    }

    void searchRequestCarriesTextUnchanged()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        // Each special character would change the query if it went out unescaped: & would start a
        // new item, # would cut the query off, % would begin an escape and + can be read as a
        // space. The Chinese characters check the encoding beyond ASCII.
        const QString text = QStringLiteral("a&b+c d/?#%=,浦东");
        f.provider->fetchSearch(text, QStringLiteral("all"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "search").size(), 1, 3000);
        const LocalHttpServer::Request r = f.server.requestsTo(api + "search").first();
        QCOMPARE(r.queryItems(), (Items{{"source", "xplane12"}, {"q", text}, {"type", "all"}}));
        // Unlike the area request, a search sends no Accept header of the provider's own.
        QVERIFY(!r.hasHeader("Accept"));
    }

    // An ident is one path segment whatever characters it holds.
    void identsInPathsAreOneSegment_data()
    {
        QTest::addColumn<QString>("icao");
        QTest::addColumn<QByteArray>("segment");
        QTest::newRow("plain") << "ZSPD" << QByteArray("ZSPD");
        QTest::newRow("slash") << "A/B" << QByteArray("A%2FB");
        QTest::newRow("question mark") << "ZS?x=1" << QByteArray("ZS%3Fx%3D1");
        // The dots stay as they are; escaping the slash is enough, because "..%2Fx" is a single
        // segment different from ".." and is therefore not resolved as a step upwards.
        QTest::newRow("dots inside") << "../x" << QByteArray("..%2Fx");
        QTest::newRow("space and hash") << "Z S#" << QByteArray("Z%20S%23");
    }
    void identsInPathsAreOneSegment()
    {
        QFETCH(QString, icao);
        QFETCH(QByteArray, segment);
        OnlineFixture f;
        QVERIFY(f.connected());
        f.provider->fetchRunways(icao);
        f.provider->fetchAirportDetails(icao);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 3, 3000);
        // Index 0 is the version request, so the runway request is at 1 and the details request at
        // 2, in the order of the calls. The path is compared in its escaped form; a decoded one
        // could not tell A%2FB from two segments.
        QCOMPARE(f.server.requests().at(1).path, api + "airport/" + segment + "/runways");
        QCOMPARE(f.server.requests().at(2).path, api + "airport/" + segment + "/details");
        QCOMPARE(f.server.requests().at(1).queryItems(), (Items{{"source", "xplane12"}}));
    }

    // A dot segment would be resolved by URL handling into another path of the service.
    void dotSegmentIdentsAreNotSent_data()
    {
        // An empty ident belongs with the dots, since it would leave an empty segment between
        // "airport/" and "/runways".
        QTest::addColumn<QString>("icao");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }
    void dotSegmentIdentsAreNotSent()
    {
        QFETCH(QString, icao);
        OnlineFixture f;
        QVERIFY(f.connected());
        QSignalSpy runways(f.provider.get(), &OnlineNavDataProvider::runwaysReady);
        f.provider->fetchRunways(icao);
        f.provider->fetchAirportDetails(icao);
        f.provider->fetchSearch(QStringLiteral("x"), QString()); // a later request still goes out
        // Two is the version request plus the search. The search was called last, so its arrival
        // suggests that the refused calls sent nothing, and the short wait after it gives a stray
        // request time to appear. Finding the search at index 1 confirms that neither call came
        // before it.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 2, 3000);
        QTest::qWait(50);
        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(f.server.requests().at(1).path, api + "search");
        QCOMPARE(runways.size(), 0);
    }

    // Exactly "STAR", in capitals, selects the path for arrivals. Any other text in the rows,
    // "star" and "APPROACH" included, goes to route/sids.
    void procedureRequests_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("STAR") << "STAR" << QByteArray("route/stars");
        QTest::newRow("SID") << "SID" << QByteArray("route/sids");
        QTest::newRow("lower-case star") << "star" << QByteArray("route/sids");
        QTest::newRow("approach") << "APPROACH" << QByteArray("route/sids");
    }
    void procedureRequests()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, path);
        OnlineFixture f;
        QVERIFY(f.connected());
        // The ident with a slash shows that it travels unchanged in the body, without the escaping
        // used in paths. The runway 17L is passed as well but must not appear in the request.
        f.provider->fetchProcedures(QStringLiteral("Z/1"), type, QStringLiteral("17L"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + path).size(), 1, 3000);
        const LocalHttpServer::Request r = f.server.requestsTo(api + path).first();
        QCOMPARE(r.method, QByteArray("POST"));
        QVERIFY(r.query.isEmpty());
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        // The body is compared byte for byte. That works because QJsonObject keeps its keys
        // sorted, so the order in which they were inserted has no effect on the text.
        QJsonObject body{{"source", "xplane12"}, {"icao", "Z/1"}};
        QCOMPARE(r.body, QJsonDocument(body).toJson(QJsonDocument::Indented));
    }

    // The six arguments start with origin and destination; the third is the origin runway and the
    // fifth the destination runway. An empty argument leaves its key out instead of sending an
    // empty string, so "one runway" has dest_runway but no origin_runway.
    void routeRequestBody_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("plain") << QStringList{"ZSPD", "ZBAA", "", "", "", ""}
                               << QStringList{"destination", "origin", "source"};
        QTest::newRow("all") << QStringList{"ZSPD", "ZBAA", "17L", "PIK1A", "36R", "GITUM"}
                             << QStringList{"arrival_procedure", "departure_procedure", "dest_runway", "destination",
                                            "origin", "origin_runway", "source"};
        QTest::newRow("one runway") << QStringList{"ZSPD", "ZBAA", "", "", "36R", ""}
                                    << QStringList{"dest_runway", "destination", "origin", "source"};
    }
    void routeRequestBody()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, keys);
        OnlineFixture f;
        QVERIFY(f.connected());
        f.provider->fetchRoute(args[0], args[1], args[2], args[3], args[4], args[5]);
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "route").size(), 1, 3000);
        const LocalHttpServer::Request r = f.server.requestsTo(api + "route").first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(keysOf(r.body), keys);
        QVERIFY(r.body.contains("\n    \"")); // indented layout
        // Holds for rows without an origin runway too: a missing key reads as an empty string,
        // which equals the empty argument.
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value("origin_runway").toString(), args[2]);
    }

    // The emitted column is both the expected number of signals and the switch for how the test
    // waits. A "route" that is an array still raises the signal, but with an empty object. A
    // missing "route", a body that is not JSON or an HTTP error raises none, even when the 502
    // body does contain a route.
    void routeAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("emitted");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("route object") << QByteArray(R"({"route":{"waypoints":[1],"distance":3}})") << 200 << 1
                                      << QStringList{"distance", "waypoints"};
        QTest::newRow("route array") << QByteArray(R"({"route":[1,2]})") << 200 << 1 << QStringList();
        QTest::newRow("no route") << QByteArray(R"({"other":1})") << 200 << 0 << QStringList();
        QTest::newRow("not JSON") << QByteArray("nope") << 200 << 0 << QStringList();
        QTest::newRow("http error") << QByteArray(R"({"route":{}})") << 502 << 0 << QStringList();
    }
    void routeAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        QFETCH(int, emitted);
        QFETCH(QStringList, keys);
        OnlineFixture f;
        QVERIFY(f.connected());
        f.server.setReply(api + "route", body, httpStatus);
        QSignalSpy ready(f.provider.get(), &OnlineNavDataProvider::routeReady);
        QSignalSpy status(f.provider.get(), &OnlineNavDataProvider::statusChanged);
        f.provider->fetchRoute(QStringLiteral("A"), QStringLiteral("B"), {}, {}, {}, {});
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "route").size(), 1, 3000);
        // A signal that should come can be waited for, but one that should not come can only be
        // given time. The wait above just shows that the request reached the server, not that the
        // provider has handled the answer.
        if (emitted)
            QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 3000);
        else
            QTest::qWait(100);
        QCOMPARE(ready.size(), emitted);
        if (emitted)
            QCOMPARE(ready.first().first().toJsonObject().keys(), keys);
        // A route that fails, even with a 502, leaves the connection status alone.
        QCOMPARE(status.size(), 0);
    }

    // One runway request per airport and source while it is in flight; letter case makes another airport.
    void runwayRequestsInFlightOnce()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        f.server.setReply(api + "airport/ZSPD/runways", R"({"runways":[{"ident":"17L"}]})");
        // Without holding, the first answer could arrive between the calls and free its key, and
        // the second call would then rightly send a new request.
        f.server.setHolding(true);
        QSignalSpy ready(f.provider.get(), &OnlineNavDataProvider::runwaysReady);
        f.provider->fetchRunways(QStringLiteral("ZSPD"));
        f.provider->fetchRunways(QStringLiteral("ZSPD"));
        f.provider->fetchRunways(QStringLiteral("zspd"));
        // Three calls give two requests: the repeated ZSPD is dropped and zspd counts as a
        // separate airport.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 2, 3000);
        QTest::qWait(50);
        QCOMPARE(f.server.heldCount(), 2);
        f.server.setHolding(false);
        f.server.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 3000); // the lower-case airport got a 404
        QCOMPARE(ready.first().first().toString(), QStringLiteral("ZSPD"));
        // Having the runways stored does not stop a later call from asking again, so the ZSPD path
        // reaches two requests.
        f.provider->fetchRunways(QStringLiteral("ZSPD"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "airport/ZSPD/runways").size(), 2, 3000);
        // The failed lower-case request freed its key as well.
        f.provider->fetchRunways(QStringLiteral("zspd"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "airport/zspd/runways").size(), 2, 3000);
    }

    void procedureRequestsInFlightOnce()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        f.server.setHolding(true);
        // Airport and procedure type decide whether a call is a repeat; the runway does not. The
        // SID call for 35R is therefore dropped while the one for 17L is under way, and the STAR
        // call goes out, which makes two held requests.
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QStringLiteral("17L"));
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QStringLiteral("35R"));
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("STAR"), QStringLiteral("17L"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 2, 3000);
        QTest::qWait(50);
        QCOMPARE(f.server.heldCount(), 2);
        f.server.releaseHeld();
    }

    // A stalled request ends after the transfer time-out as a network error and frees its airport.
    void stalledRequestsTimeOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("runways") << "runways";
        QTest::newRow("procedures") << "procedures";
        QTest::newRow("details") << "details";
    }
    void stalledRequestsTimeOut()
    {
        QFETCH(QString, kind);
        OnlineFixture f;
        QVERIFY(f.connected());
        // Set after f.connected(), so the short limit cannot end the version request on a slow
        // machine.
        f.provider->setRequestTimeout(200);
        // The default reply covers paths with no reply of their own, so all three kinds of request
        // stall without being scripted one by one.
        LocalHttpServer::Reply stall;
        stall.stall = true;
        f.server.setDefaultReply(stall);
        QSignalSpy runways(f.provider.get(), &OnlineNavDataProvider::runwaysReady);
        QSignalSpy procedures(f.provider.get(), &OnlineNavDataProvider::proceduresReady);
        QSignalSpy changed(f.provider.get(), &OnlineNavDataProvider::dataChanged);
        // Kept as a lambda because the polling check further down calls it on each attempt. While
        // the key is taken those calls send nothing; the first one after the time-out sends
        // request number three, and the calls after that are dropped again, so the count stops at
        // exactly 3.
        auto send = [&] {
            if (kind == QLatin1String("runways"))
                f.provider->fetchRunways(QStringLiteral("ZSPD"));
            else if (kind == QLatin1String("procedures"))
                f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QString());
            else
                f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        };
        send();
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 2, 3000);
        send(); // still in flight
        // Half of the 200 ms limit, so the first request should still be open and the repeated
        // call must not have reached the server. The count stays at the version request plus one.
        QTest::qWait(100);
        QCOMPARE(f.server.requests().size(), 2);
        // Once timed out the key is free and the next call asks again.
        QTRY_VERIFY_WITH_TIMEOUT((send(), f.server.requests().size() == 3), 3000);
        // A time-out is silent: no ready signal, no data change and no loss of the connected
        // status.
        QCOMPARE(runways.size(), 0);
        QCOMPARE(procedures.size(), 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(f.provider->status(), INavDataProvider::Connected);
    }

    // Answers for a source that is no longer current are dropped, their keys freed, nothing signalled.
    void answersForAnOldSourceAreDropped()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        f.server.setReply(api + "query", R"({"airports":[{"icao":"ZSPD"}]})");
        f.server.setReply(api + "search", R"({"airports":[{"icao":"ZSSS"}]})");
        f.server.setReply(api + "airport/ZSPD/details", R"({"parkings":[{"name":"A1"}]})");
        f.server.setReply(api + "airport/ZSPD/runways", R"({"runways":[{"ident":"17L"}]})");
        f.server.setReply(api + "route/sids", R"({"sids":[{"name":"PIK1A"}]})");
        f.server.setHolding(true);
        f.provider->fetchBboxFromApi(0, 0, 1, 1, 10);
        f.provider->fetchSearch(QStringLiteral("ZS"), QStringLiteral("all"));
        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        f.provider->fetchRunways(QStringLiteral("ZSPD"));
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QString());
        // One request of each of the five kinds is now under way for the first source.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 5, 3000);

        QSignalSpy changed(f.provider.get(), &OnlineNavDataProvider::dataChanged);
        QSignalSpy status(f.provider.get(), &OnlineNavDataProvider::statusChanged);
        QSignalSpy runways(f.provider.get(), &OnlineNavDataProvider::runwaysReady);
        QSignalSpy procedures(f.provider.get(), &OnlineNavDataProvider::proceduresReady);
        // The switch itself signals one data change, because it empties the stores. The spies were
        // attached just before it, so any further count would have to come from one of the old
        // answers.
        f.provider->setSource(NavDataMsfs2024);
        QCOMPARE(changed.size(), 1);
        f.server.setHolding(false);
        f.server.releaseHeld();
        // Time for all five answers to arrive and be dropped, as there is no signal to wait for.
        QTest::qWait(300);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(status.size(), 0);
        QCOMPARE(runways.size(), 0);
        QCOMPARE(procedures.size(), 0);
        QVERIFY(f.provider->airports().isEmpty());
        QVERIFY(f.provider->parkings(QStringLiteral("ZSPD")).isEmpty());
        QVERIFY(f.provider->runways(QStringLiteral("ZSPD")).isEmpty());
        QVERIFY(f.provider->procedures(QStringLiteral("ZSPD"), QString()).isEmpty());

        // Back on the first source, the freed keys let the same requests go out again.
        f.provider->setSource(NavDataXPlane12);
        f.provider->fetchRunways(QStringLiteral("ZSPD"));
        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        // The runway spy was still at zero after the dropped answers, so this one signal belongs
        // to the new request.
        QTRY_COMPARE_WITH_TIMEOUT(runways.size(), 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->parkings(QStringLiteral("ZSPD")).size(), 1, 3000);
    }

    // An answer belongs to the switch that sent it: after switching away and back to the same
    // source, the older answers are dropped (their keys freed) and only the new ones count,
    // although both name the same source.
    void answersFromBeforeASwitchBackAreDropped()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        f.server.setHolding(true);
        askForZspd(f, "OLD");
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 3, 3000);

        // The provider is back on xplane12 after these two calls, so comparing source names would
        // accept the old answers. The switches send no requests themselves; the held count stays
        // at three until the next round.
        f.provider->setSource(NavDataP3D);
        f.provider->setSource(NavDataXPlane12);
        // The same requests under the current switch go out while the older ones are under way.
        askForZspd(f, "NEW");
        // Six at most: Qt's connection limit per host.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 6, 3000);
        // The old and the new runway request look the same on the wire, so nothing in them tells
        // the two rounds apart.
        for (const LocalHttpServer::Request& r : f.server.requestsTo(api + "airport/ZSPD/runways"))
            QCOMPARE(r.queryItems(), (Items{{"source", "xplane12"}}));

        // Attached after both switches, so the data changes signalled by setSource() are not in
        // the count.
        QSignalSpy changed(f.provider.get(), &OnlineNavDataProvider::dataChanged);
        QSignalSpy runways(f.provider.get(), &OnlineNavDataProvider::runwaysReady);
        f.server.setHolding(false);
        f.server.releaseHeld();
        // Dropped answers must also leave the open count. Reaching zero means all six are
        // finished, so the counts below are final without a further wait.
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->openRequests(), 0, 3000);
        QCOMPARE(changed.size(), 2); // the new area and details answers
        QCOMPARE(runways.size(), 1);
        QCOMPARE(f.provider->airports().size(), 1);
        QCOMPARE(f.provider->airports().first().icao, QStringLiteral("NEW"));
        QCOMPARE(f.provider->parkings(QStringLiteral("ZSPD")).first().name, QStringLiteral("NEW"));
        QCOMPARE(f.provider->runways(QStringLiteral("ZSPD")).size(), 1);
        QCOMPARE(f.provider->runways(QStringLiteral("ZSPD")).first().ident, QStringLiteral("NEW"));

        // Every key was freed, the dropped answers' included.
        f.provider->fetchRunways(QStringLiteral("ZSPD"));
        // Three runway requests in all: the old one, the new one and this one.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "airport/ZSPD/runways").size(), 3, 3000);
    }

    void sourceNames_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "xplane11";
        QTest::newRow("1") << 1 << "xplane12";
        QTest::newRow("2") << 2 << "p3d";
        QTest::newRow("3") << 3 << "msfs2020";
        QTest::newRow("4") << 4 << "msfs2024";
        // A number outside the known values falls back to xplane12 instead of giving an empty
        // name.
        QTest::newRow("other") << 9 << "xplane12";
    }
    void sourceNames()
    {
        QFETCH(int, source);
        QFETCH(QString, name);
        OnlineFixture f;
        QVERIFY(f.connected());
        f.provider->setSource(NavDataSource(source));
        QCOMPARE(f.provider->sourceName(), name);
        f.provider->fetchSearch(QStringLiteral("x"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "search").size(), 1, 3000);
        // The source is the first item of the query, which makes this the name really sent. The
        // status message follows the new source as well, although no new version request has been
        // made.
        QCOMPARE(f.server.requestsTo(api + "search").first().queryItems().first().second, name);
        QCOMPARE(f.provider->statusMessage(), QStringLiteral("已连接 · ") + name);
    }

    void setSourceEmptiesTheStoresOnlyOnAChange()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        QVERIFY(f.area(R"({"airports":[{"icao":"ZSPD"}],"navaids":[{"ident":"PD"}]})"));
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->airports().size(), 1, 3000);
        // Taken before the switches, to show at the end that they sent nothing.
        const int requests = int(f.server.requests().size());
        QSignalSpy changed(f.provider.get(), &OnlineNavDataProvider::dataChanged);
        // The fixture already runs on this source, so the call must leave the stores alone and
        // signal nothing.
        f.provider->setSource(NavDataXPlane12);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(f.provider->airports().size(), 1);
        f.provider->setSource(NavDataP3D);
        QCOMPARE(changed.size(), 1);
        QVERIFY(f.provider->airports().isEmpty());
        QVERIFY(f.provider->navaids().isEmpty());
        // Cycle and status come from the version answer at start-up and outlive the switch; only
        // the stored map data is dropped. The new source is not asked for anything until a fetch
        // is called.
        QCOMPARE(f.provider->cycleInfo().cycleMajor, 2405);
        QCOMPARE(f.provider->status(), INavDataProvider::Connected);
        QTest::qWait(50);
        QCOMPARE(f.server.requests().size(), requests);
    }
};

// The guiless main creates a QCoreApplication, which supplies the event loop for network and
// timers without needing a display. The moc include must follow the class because a Q_OBJECT class
// defined in a .cpp file has its generated code compiled in here.
QTEST_GUILESS_MAIN(tst_OnlineRequests)
#include "tst_onlinerequests.moc"
