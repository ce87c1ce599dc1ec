/*
 * Checks how a VATSIM feed becomes pilot and controller lists, and which signal reports the
 * outcome. Some tests hand bytes straight to parseVatsimJson and look at the result at once;
 * others go through fetchOnlineData against a local HTTP server, or through parseInBackground, and
 * must turn the event loop before anything arrives. The tests share one pattern: seed the service
 * with a known feed where old contents matter, attach spies after that so the seed is not counted,
 * then trigger the step and compare signals and lists. Services and servers are local to the test
 * function, so no state passes between tests.
 */
#include "online/vatsimservice.h"
#include "support/localhttpserver.h"
#include "support/threadedhttpserver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

// Lets a Reply travel inside a QVariant, which addColumn and QFETCH need for the tables that hold
// a whole reply per row.
Q_DECLARE_METATYPE(LocalHttpServer::Reply)

namespace {

// The service is given just a base address and adds this path itself, so replies have to be
// registered under the same text to be served.
const QByteArray feedPath = "/v3/vatsim-data.json";

// The controllers key is written even when the caller passes none. Without it the feed would be
// refused for a missing list, as the "controllers missing" row shows.
QByteArray feedOf(const QJsonArray& pilots, const QJsonArray& controllers = {})
{
    return QJsonDocument(QJsonObject{{QStringLiteral("pilots"), pilots}, {QStringLiteral("controllers"), controllers}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject pilotNamed(const QString& callsign)
{
    return {{QStringLiteral("callsign"), callsign},
            {QStringLiteral("latitude"), 1.0},
            {QStringLiteral("longitude"), 2.0}};
}

// The parse runs within the call, so the list is ready on the next line. It is returned by value
// because the service is destroyed here.
QList<VatsimPilot> parsedPilots(const QByteArray& feed)
{
    VatsimService service;
    service.parseVatsimJson(feed);
    return service.pilots();
}

} // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data runs first and fills
// the table, then the slot of the same name without the suffix runs once per row. A new test has
// to be declared here to be run.
class tst_VatsimService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pilotFields_data();
    void pilotFields();
    void controllerFacility_data();
    void controllerFacility();
    void documentShapes_data();
    void documentShapes();
    void invalidJsonKeepsLists();
    void publishedLayoutOverHttp();
    void failedRequests_data();
    void failedRequests();
    void fetchedOffTheGuiThread_data();
    void fetchedOffTheGuiThread();
    void newerFetchReplacesOlder();
    void cancelDropsLateAnswers();
    void autoRefreshTimer();
    void malformedLikeQt_data();
    void malformedLikeQt();
    void zeroFilledFeed();
    void entriesBounded();
    void backgroundKeepsOrder();
};

// Each row is one pilot object; the columns are the fields it must yield.
void tst_VatsimService::pilotFields_data()
{
    // Values in a row are streamed in the order of these addColumn calls, and the names and types
    // must match those used by QFETCH and QTEST below.
    QTest::addColumn<QByteArray>("pilot");
    QTest::addColumn<int>("cid");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("transponder");
    QTest::addColumn<QString>("aircraft");
    QTest::addColumn<QString>("route");

    QTest::newRow("complete") << QByteArray(R"({"cid":5,"callsign":"CCA1","altitude":999.9,"heading":90,)"
                                            R"("transponder":7000,"flight_plan":{"aircraft":"A320","route":"DCT"}})")
                              << 5 << "CCA1" << 999.9 << 90 << 7000 << "A320" << "DCT";
    // The published feed sends the code as text.
    QTest::newRow("transponder as text") << QByteArray(R"({"transponder":"2000"})") << 0 << "" << 0.0 << 0 << 2000
                                         << "" << "";
    // Text that is not wholly a number gives 0; the leading digits 20 are not salvaged.
    QTest::newRow("transponder text not a number") << QByteArray(R"({"transponder":"20X0"})") << 0 << "" << 0.0 << 0
                                                   << 0 << "" << "";
    QTest::newRow("null flight plan") << QByteArray(R"({"callsign":"X","flight_plan":null})") << 0 << "X" << 0.0 << 0
                                      << 0 << "" << "";
    QTest::newRow("no flight plan") << QByteArray(R"({"callsign":"Y"})") << 0 << "Y" << 0.0 << 0 << 0 << "" << "";
    // Fractions are not truncated: 1.5 reads as 0 rather than 1, and 12.25 as 0 rather than 12.
    QTest::newRow("fractional cid and heading") << QByteArray(R"({"cid":1.5,"heading":12.25})") << 0 << "" << 0.0
                                                << 0 << 0 << "" << "";
    // 1e12 is a whole number but exceeds the int maximum of 2147483647, so it falls back to 0
    // instead of wrapping.
    QTest::newRow("cid beyond 32 bits") << QByteArray(R"({"cid":1e12})") << 0 << "" << 0.0 << 0 << 0 << "" << "";
    // A field of the wrong type falls back to its default without spoiling the pilot. The text "5"
    // is not converted for cid, although the transponder does accept text.
    QTest::newRow("wrong types") << QByteArray(R"({"cid":"5","callsign":7,"altitude":"high",)"
                                               R"("flight_plan":{"aircraft":320,"route":[]}})")
                                 << 0 << "" << 0.0 << 0 << 0 << "" << "";
    // The parser neither strips nor escapes tags, so whoever displays a callsign receives the raw
    // characters.
    QTest::newRow("markup kept as text") << QByteArray(R"({"callsign":"<b>X</b>"})") << 0 << "<b>X</b>" << 0.0 << 0
                                         << 0 << "" << "";
}

void tst_VatsimService::pilotFields()
{
    QFETCH(QByteArray, pilot);
    // The row's text is spliced in as it stands, so the pilot goes through the same walk as a real
    // feed. Both lists are present because a feed lacking one is refused.
    const QList<VatsimPilot> pilots = parsedPilots("{\"pilots\":[" + pilot + "],\"controllers\":[]}");
    // QCOMPARE leaves the function when it fails, which keeps first() from being called on an
    // empty list.
    QCOMPARE(pilots.size(), 1);
    const VatsimPilot& p = pilots.first();
    // QTEST compares with the named column of the current row, so these fields need no QFETCH of
    // their own.
    QTEST(p.cid, "cid");
    QTEST(p.callsign, "callsign");
    QTEST(p.altitude, "altitude");
    QTEST(p.heading, "heading");
    QTEST(p.transponder, "transponder");
    QTEST(p.aircraft, "aircraft");
    QTEST(p.route, "route");
}

void tst_VatsimService::controllerFacility_data()
{
    QTest::addColumn<QByteArray>("controller");
    QTest::addColumn<QString>("facility");
    QTest::addColumn<int>("visualRange");
    QTest::newRow("facility as text") << QByteArray(R"({"facility":"TWR","visual_range":50})") << "TWR" << 50;
    // The published feed sends the facility as a number.
    QTest::newRow("facility as number") << QByteArray(R"({"facility":4,"visual_range":"50"})") << "4" << 0;
    QTest::newRow("facility as fraction") << QByteArray(R"({"facility":4.5})") << "" << 0;
}

void tst_VatsimService::controllerFacility()
{
    QFETCH(QByteArray, controller);
    QFETCH(QString, facility);
    QFETCH(int, visualRange);
    // Calls the conversion directly, without a service or a surrounding feed.
    VatsimController c = VatsimController::fromJson(QJsonDocument::fromJson(controller).object());
    QCOMPARE(c.facility, facility);
    QCOMPARE(c.visual_range, visualRange);
}

// Valid JSON of any shape never fails: what is not there reads as empty.
// Columns: the pilots and controllers signalled, or -1 and the error the page shows instead.
void tst_VatsimService::documentShapes_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<int>("pilots");
    QTest::addColumn<int>("controllers");
    QTest::addColumn<QString>("error");
    // The text says that the answer has no pilot and controller lists. It is expected when either
    // list is absent or is not an array.
    const QString noLists = QStringLiteral("答复中没有飞行员和管制员列表");
    // Elements that are not objects are passed over.
    QTest::newRow("non-object elements") << QByteArray(R"({"pilots":[1,"x",null,{}],"controllers":[]})") << 1 << 0
                                         << QString();
    // An object inside a nested array is not a pilot, so [[{}],[]] yields 0; of [{},7] the object
    // alone counts.
    QTest::newRow("nested arrays as elements") << QByteArray(R"({"pilots":[[{}],[]],"controllers":[{},7]})") << 0 << 1
                                               << QString();
    QTest::newRow("name written with escapes") << QByteArray(R"({"pil\u006fts":[{}],"controllers":[]})") << 1 << 0
                                               << QString();
    // The closing bracket inside the text "]" must not be taken for the end of the array while the
    // general member is being passed over.
    QTest::newRow("lists after other members")
        << QByteArray(R"({"general":{"a":[1,{"b":"]"}]},"pilots":[{},{}],"controllers":[]})") << 2 << 0 << QString();
    QTest::newRow("empty lists") << QByteArray(R"({"pilots":[],"controllers":[]})") << 0 << 0 << QString();
    // What is not the feed is an error on the page, never "0 pilots".
    QTest::newRow("array document") << QByteArray("[1,2,3]") << -1 << -1 << noLists;
    QTest::newRow("empty object") << QByteArray("{}") << -1 << -1 << noLists;
    // One usable list is not enough: the controllers here hold an object, yet the whole answer is
    // refused.
    QTest::newRow("pilots not an array") << QByteArray(R"({"pilots":{"a":1},"controllers":[{}]})") << -1 << -1
                                         << noLists;
    QTest::newRow("controllers missing") << QByteArray(R"({"pilots":[{}]})") << -1 << -1 << noLists;
    QTest::newRow("error answer") << QByteArray(R"({"error":"Rate limit exceeded"})") << -1 << -1
                                  << QStringLiteral("服务器返回错误: Rate limit exceeded");
    // An error text wins over the lists, even when both are present and well formed.
    QTest::newRow("error beside lists") << QByteArray(R"({"error":"maintenance","pilots":[],"controllers":[]})")
                                        << -1 << -1 << QStringLiteral("服务器返回错误: maintenance");
    // The server's message is quoted only when it is text; an error object falls through to the
    // missing-lists message.
    QTest::newRow("error object") << QByteArray(R"({"error":{"code":503}})") << -1 << -1 << noLists;
}

void tst_VatsimService::documentShapes()
{
    QFETCH(QByteArray, feed);
    QFETCH(int, pilots);
    QFETCH(QString, error);
    VatsimService service;
    // Seeds one pilot, so that a refused feed, which must leave it in place, can be told from an
    // accepted one, which must replace it.
    service.parseVatsimJson(feedOf({pilotNamed(QStringLiteral("OLD"))}));
    QSignalSpy received(&service, &VatsimService::dataReceived);
    QSignalSpy errors(&service, &VatsimService::fetchError);
    service.parseVatsimJson(feed);
    if (pilots < 0) {
        QCOMPARE(received.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), error);
        // The page keeps what the last feed showed.
        QCOMPARE(service.pilots().size(), 1);
        QCOMPARE(service.pilots().first().callsign, QStringLiteral("OLD"));
        return;
    }
    QCOMPARE(errors.count(), 0);
    QCOMPARE(received.count(), 1);
    QTEST(received.first().at(0).toInt(), "pilots");
    QTEST(received.first().at(1).toInt(), "controllers");
    QTEST(int(service.pilots().size()), "pilots");
    // The pilots in these rows have no callsign, so a name found here would be OLD left over,
    // meaning the new list was added to the previous one instead of replacing it.
    for (const VatsimPilot& pilot : service.pilots())
        QVERIFY(pilot.callsign.isEmpty());
}

void tst_VatsimService::invalidJsonKeepsLists()
{
    VatsimService service;
    // The empty object gives the seed one controller, so both lists can be checked for survival.
    service.parseVatsimJson(feedOf({pilotNamed(QStringLiteral("KEEP"))}, {QJsonObject{}}));
    QSignalSpy received(&service, &VatsimService::dataReceived);
    QSignalSpy errors(&service, &VatsimService::fetchError);
    // The text breaks off after the pilots array has opened. A walk that cleared or filled the
    // stored lists as it went would already have damaged them when the failure shows.
    service.parseVatsimJson("{\"pilots\": [");
    QCOMPARE(received.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("JSON parse error"));
    QCOMPARE(service.pilots().size(), 1);
    QCOMPARE(service.pilots().first().callsign, QStringLiteral("KEEP"));
    QCOMPARE(service.controllerCount(), 1);
}

// The feed as the network publishes it: extra sections, a text transponder, a null flight
// plan, controllers with a numeric facility and no position.
void tst_VatsimService::publishedLayoutOverHttp()
{
    // TOLMAR_SOURCE_DIR must point at the source tree; otherwise the path does not lead to the
    // fixture and the open check below fails the test.
    QFile fixture(qEnvironmentVariable("TOLMAR_SOURCE_DIR") + QStringLiteral("/tests/online/data/vatsim-data-v3.json"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    LocalHttpServer server;
    server.setReply(feedPath, fixture.readAll());
    VatsimService service;
    // The trailing slash is deliberate input: the request must still arrive at feedPath, which
    // begins with a slash of its own, and the request count below confirms it.
    service.setBaseUrl(server.baseAddress() + QStringLiteral("/"));
    QSignalSpy received(&service, &VatsimService::dataReceived);
    service.fetchOnlineData();
    // Turns the event loop until the signal has come or ten seconds have passed; fetchOnlineData
    // itself returns before the answer is there.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(received.first().at(0).toInt(), 2);
    QCOMPARE(received.first().at(1).toInt(), 1);
    QCOMPARE(server.requestsTo(feedPath).size(), 1);
    QCOMPARE(server.requestsTo(feedPath).first().method, QByteArray("GET"));

    // Keeps a list of its own, so that the reference taken on the next line stays valid for the
    // checks that follow.
    const QList<VatsimPilot> pilots = service.pilots();
    const VatsimPilot& first = pilots.at(0);
    QCOMPARE(first.cid, 1234567);
    QCOMPARE(first.callsign, QStringLiteral("BAW123"));
    QCOMPARE(first.latitude, 51.47002);
    QCOMPARE(first.longitude, -0.45429);
    QCOMPARE(first.altitude, 36998.0);
    QCOMPARE(first.heading, 271);
    QCOMPARE(first.groundspeed, 452);
    QCOMPARE(first.departure, QStringLiteral("EGLL"));
    QCOMPARE(first.arrival, QStringLiteral("KJFK"));
    QCOMPARE(first.aircraft, QStringLiteral("B77W/H-SDE3FGHIJ2J3J4J5M1RWXY/LB1D1"));
    QCOMPARE(first.route, QStringLiteral("CPT3F CPT UL9 KENET NATB"));
    QCOMPARE(first.transponder, 2000);
    QCOMPARE(pilots.at(1).callsign, QStringLiteral("N172SP"));
    QVERIFY(pilots.at(1).departure.isEmpty());
    QVERIFY(pilots.at(1).aircraft.isEmpty());
}

// Every failure ends in fetchError and leaves the last good lists; none passes as a feed.
void tst_VatsimService::failedRequests_data()
{
    QTest::addColumn<LocalHttpServer::Reply>("reply");
    QTest::addColumn<QString>("message"); // empty: any non-empty text

    LocalHttpServer::Reply serverError;
    serverError.status = 500;
    serverError.body = "oops";
    QTest::newRow("5xx") << serverError << QString();

    LocalHttpServer::Reply stalled;
    stalled.stall = true;
    // The request ends through the transfer timeout that failedRequests sets, and the text is the
    // one expected for a canceled request.
    QTest::newRow("stalled server") << stalled << QStringLiteral("Operation canceled");

    LocalHttpServer::Reply oversized;
    oversized.body = "{}";
    // The declared length is one byte over the bound while the body has two bytes, so counting the
    // bytes received could not find this answer too large.
    oversized.declaredLength = VatsimService::maxFeedBytes + 1;
    oversized.keepOpen = true;
    QTest::newRow("body over the bound") << oversized << QStringLiteral("Operation canceled");
}

void tst_VatsimService::failedRequests()
{
    QFETCH(LocalHttpServer::Reply, reply);
    QFETCH(QString, message);
    LocalHttpServer server;
    VatsimService service;
    service.setBaseUrl(server.baseAddress());
    // Kept short so that the stalled row ends through the service's own limit, well before the
    // wait below gives up.
    service.setTransferTimeout(300);
    service.parseVatsimJson(feedOf({pilotNamed(QStringLiteral("GOOD"))}));
    server.setReply(feedPath, reply);
    QSignalSpy received(&service, &VatsimService::dataReceived);
    QSignalSpy errors(&service, &VatsimService::fetchError);
    service.fetchOnlineData();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    const QString text = errors.first().first().toString();
    QVERIFY(!text.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(text, message);
    // An error must not be accompanied by a success signal, and the two checks after it show that
    // the seeded pilot is untouched.
    QCOMPARE(received.count(), 0);
    QCOMPARE(service.pilots().size(), 1);
    QCOMPARE(service.pilots().first().callsign, QStringLiteral("GOOD"));
}

// The answer is read, bounded and parsed without the GUI thread, which gets the result only: here
// that thread is held, turning no event, until the worker has delivered. An answer over the bound
// is still refused as its bytes come, and a feed still arrives parsed.
void tst_VatsimService::fetchedOffTheGuiThread_data()
{
    QTest::addColumn<LocalHttpServer::Reply>("reply");
    QTest::addColumn<int>("pilots"); // -1: refused with the error below
    QTest::addColumn<QString>("error");

    QFile fixture(qEnvironmentVariable("TOLMAR_SOURCE_DIR") + QStringLiteral("/tests/online/data/vatsim-data-v3.json"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    LocalHttpServer::Reply feed;
    feed.body = fixture.readAll();
    QTest::newRow("published feed") << feed << 2 << QString();

    // No length declared: only counting the bytes as they come finds the answer too large.
    LocalHttpServer::Reply oversized;
    oversized.body = QByteArray(VatsimService::maxFeedBytes + 1, ' ');
    oversized.omitLength = true;
    QTest::newRow("body over the bound, no length") << oversized << -1 << QStringLiteral("Operation canceled");
}

void tst_VatsimService::fetchedOffTheGuiThread()
{
    QFETCH(LocalHttpServer::Reply, reply);
    QFETCH(int, pilots);
    QFETCH(QString, error);
    // The semaphore below blocks this thread, so a server relying on this thread's event loop
    // could not answer.
    ThreadedHttpServer server;
    server.setReply(feedPath, reply);
    VatsimService service;
    service.setBaseUrl(server.baseAddress());
    QSignalSpy received(&service, &VatsimService::dataReceived);
    QSignalSpy errors(&service, &VatsimService::fetchError);
    QSemaphore delivered;
    // With a direct connection the lambda runs in the thread that emits delivered, so the release
    // does not wait for an event loop.
    connect(service.fetcher(), &VatsimFetcher::delivered, service.fetcher(), [&delivered] { delivered.release(); },
            Qt::DirectConnection);
    service.fetchOnlineData();
    // Blocks without turning events. If reading or parsing needed this thread, nothing would be
    // delivered and the wait would run out after 30 seconds.
    QVERIFY(delivered.tryAcquire(1, 30000));
    // The worker has finished, yet neither signal may have fired: the result is handed over once
    // this thread turns its events again, which the next wait does.
    QCOMPARE(received.count() + errors.count(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(received.count() + errors.count(), 1, 10000);
    if (pilots < 0) {
        QCOMPARE(errors.first().first().toString(), error);
        // This service was not seeded, so a refused answer leaves its list empty.
        QVERIFY(service.pilots().isEmpty());
        return;
    }
    QCOMPARE(received.first().at(0).toInt(), pilots);
    QCOMPARE(service.pilots().size(), pilots);
    QCOMPARE(service.pilots().first().callsign, QStringLiteral("BAW123"));
}

// A newer fetch aborts the older one: its answer, however late, never replaces the newer one's.
void tst_VatsimService::newerFetchReplacesOlder()
{
    LocalHttpServer server;
    VatsimService service;
    service.setBaseUrl(server.baseAddress());
    server.setHolding(true);
    server.setReply(feedPath, feedOf({pilotNamed(QStringLiteral("FIRST"))}));
    service.fetchOnlineData();
    // Waiting for the first request to reach the server makes sure that two requests are really in
    // flight, instead of the second replacing one that was not yet sent.
    QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, 10000);
    server.setReply(feedPath, feedOf({pilotNamed(QStringLiteral("SECOND")), pilotNamed(QStringLiteral("TWO"))}));
    service.fetchOnlineData();
    QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 2, 10000);

    QStringList parsedOrder;
    connect(&service, &VatsimService::dataReceived, this,
            [&] { parsedOrder << service.pilots().first().callsign; });
    QSignalSpy errors(&service, &VatsimService::fetchError);
    server.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(parsedOrder.size(), 1, 10000);
    QCOMPARE(parsedOrder, QStringList{QStringLiteral("SECOND")});
    // Aborting the older fetch must stay silent, unlike a timeout or an oversized body, which do
    // report "Operation canceled".
    QCOMPARE(errors.count(), 0);
    // A third fetch, answered at once, comes after anything the first could still have sent.
    server.setHolding(false);
    server.setReply(feedPath, feedOf({pilotNamed(QStringLiteral("THIRD"))}));
    service.fetchOnlineData();
    QTRY_COMPARE_WITH_TIMEOUT(parsedOrder.size(), 2, 10000);
    QCOMPARE(parsedOrder, (QStringList{QStringLiteral("SECOND"), QStringLiteral("THIRD")}));
    QCOMPARE(errors.count(), 0);
}

// Disconnect: the fetch in flight is aborted and its answer, held back until after, is dropped;
// so is a feed already being parsed.
void tst_VatsimService::cancelDropsLateAnswers()
{
    LocalHttpServer server;
    VatsimService service;
    service.setBaseUrl(server.baseAddress());
    service.parseVatsimJson(feedOf({pilotNamed(QStringLiteral("SHOWN"))}));
    QSignalSpy received(&service, &VatsimService::dataReceived);
    QSignalSpy errors(&service, &VatsimService::fetchError);
    server.setHolding(true);
    server.setReply(feedPath, feedOf({pilotNamed(QStringLiteral("LATE"))}));
    service.fetchOnlineData();
    QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, 10000);
    service.cancelFetch();
    // Released after the cancel, so the answer comes, if at all, when nobody should be listening
    // for it.
    server.releaseHeld();

    // A feed handed to the parser just before the cancel is dropped as well.
    service.parseInBackground(feedOf({pilotNamed(QStringLiteral("PARSING"))}));
    service.cancelFetch();

    // Connecting again shows the new answer only.
    server.setHolding(false);
    server.setReply(feedPath, feedOf({pilotNamed(QStringLiteral("AGAIN"))}));
    service.fetchOnlineData();
    // Three feeds were prepared but one signal is expected. Had LATE or PARSING slipped through,
    // it would have come as a signal too many or left its own callsign in the check below.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(service.pilots().first().callsign, QStringLiteral("AGAIN"));
    QCOMPARE(errors.count(), 0);
}

void tst_VatsimService::autoRefreshTimer()
{
    VatsimService service;
    QVERIFY(!service.isAutoRefreshing());
    // The argument is in seconds and the interval in milliseconds, so 30 gives 30000. The event
    // loop is not turned before the stop, so the timer cannot fire during the test.
    service.setAutoRefresh(30);
    QVERIFY(service.isAutoRefreshing());
    QCOMPARE(service.autoRefreshIntervalMs(), 30000);
    service.stopAutoRefresh();
    QVERIFY(!service.isAutoRefreshing());
}

// The feed is walked without building it; it takes what Qt's own parser takes and refuses what
// that refuses for its structure.
void tst_VatsimService::malformedLikeQt_data()
{
    // Rows carry no expected result. Their names describe the input, not the verdict, since the
    // test asks Qt's parser at run time and requires the service to agree.
    QTest::addColumn<QByteArray>("feed");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut in a pilot") << QByteArray(R"({"pilots":[{"callsign":"A")");
    QTest::newRow("cut between members") << QByteArray(R"({"pilots":[],)");
    QTest::newRow("garbage after") << QByteArray(R"({"pilots":[]} x)");
    QTest::newRow("two documents") << QByteArray(R"({}{})");
    QTest::newRow("trailing comma") << QByteArray(R"({"pilots":[{},]})");
    QTest::newRow("missing colon") << QByteArray(R"({"pilots" []})");
    // The faults from here on mostly sit in a member other than the two lists, so a walk that
    // skipped such members without checking them would be caught.
    QTest::newRow("bad escape") << QByteArray(R"({"general":"\q","pilots":[]})");
    QTest::newRow("short unicode escape") << QByteArray(R"({"general":"\u12","pilots":[]})");
    QTest::newRow("raw line break in text") << QByteArray("{\"general\":\"a\nb\",\"pilots\":[]}");
    QTest::newRow("leading zero") << QByteArray(R"({"general":01,"pilots":[]})");
    QTest::newRow("bare minus") << QByteArray(R"({"general":-,"pilots":[]})");
    QTest::newRow("fraction without digits") << QByteArray(R"({"general":1.,"pilots":[]})");
    QTest::newRow("unknown word") << QByteArray(R"({"general":nul,"pilots":[]})");
    QTest::newRow("number at the top") << QByteArray("42");
    // The outer object is one level and the 1023 arrays bring it to 1024. The next row reaches
    // 1025.
    QTest::newRow("nested as deep as allowed") << QByteArray(R"({"general":)") + QByteArray(1023, '[')
                                                      + QByteArray(1023, ']') + "}";
    QTest::newRow("nested one deeper") << QByteArray(R"({"general":)") + QByteArray(1024, '[') + QByteArray(1024, ']')
                                              + "}";
    // The object, the pilots array and 1023 more arrays make 1025 levels, so the depth must be
    // counted inside the lists as well as in other members.
    QTest::newRow("pilots nested one deeper") << QByteArray(R"({"pilots":[)") + QByteArray(1023, '[')
                                                     + QByteArray(1023, ']') + "]}";
    QTest::newRow("fraction without leading digits") << QByteArray(R"({"general":[.5,-0,1.e5,1E5],"pilots":[]})");
    QTest::newRow("exponent without digits") << QByteArray(R"({"general":1e+,"pilots":[]})");
    QTest::newRow("only a point") << QByteArray(R"({"general":.,"pilots":[]})");
    QTest::newRow("valid, spaced") << QByteArray(" {\t\"pilots\" :\r\n [ { } ] , \"x\" : -1.5e+3 } \n");
    QTest::newRow("valid, literals") << QByteArray(R"({"a":[true,false,null,"\"\\\/\b\f\n\r\t\u00e9"],"pilots":[]})");
}

void tst_VatsimService::malformedLikeQt()
{
    QFETCH(QByteArray, feed);
    QJsonParseError error;
    // The document is thrown away; only the error code matters as the reference verdict.
    QJsonDocument::fromJson(feed, &error);
    const bool valid = error.error == QJsonParseError::NoError;
    VatsimService service;
    QSignalSpy received(&service, &VatsimService::dataReceived);
    QSignalSpy errors(&service, &VatsimService::fetchError);
    service.parseVatsimJson(feed);
    // Valid JSON that is not the feed (no lists) is an error of its own, not a parse error.
    QCOMPARE(received.count() + errors.count(), 1);
    const bool parseError = !errors.isEmpty() && errors.first().first().toString() == QStringLiteral("JSON parse error");
    // For example, the "valid, spaced" row has no controllers, so it ends in fetchError with the
    // missing-lists text. That is not the parse error text, which matches Qt calling the row
    // valid.
    QCOMPARE(parseError, !valid);
}

// A reply within the byte bound made of millions of tiny elements yields no pilots, not millions.
void tst_VatsimService::zeroFilledFeed()
{
    QByteArray feed = "{\"pilots\":[0";
    feed.reserve(600 * 1000);
    // The start is 12 bytes and a pass adds 2, so the loop stops at 500000 bytes with 249995 zeros
    // in the list. The reserve above leaves room for the tail, so the buffer need not grow.
    while (feed.size() < 500 * 1000)
        feed += ",0";
    // The repeated text ends in a comma, which the {} completes. This one object after 1000 zeros
    // must still be found and counted.
    feed += "],\"controllers\":[" + QByteArray("0,").repeated(1000) + "{}]}";
    VatsimService service;
    QSignalSpy received(&service, &VatsimService::dataReceived);
    service.parseVatsimJson(feed);
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.first().at(0).toInt(), 0);
    QCOMPARE(received.first().at(1).toInt(), 1);
    QVERIFY(service.pilots().isEmpty());
}

void tst_VatsimService::entriesBounded()
{
    const int over = vatsimfeed::MaxEntries + 3;
    QByteArray pilots = "{\"callsign\":\"P\"}";
    // Joins the entries without a trailing comma, which would make the feed malformed: if over
    // were 4, this would give three entries each followed by a comma, then a fourth.
    pilots = (pilots + ',').repeated(over - 1) + pilots;
    VatsimService service;
    QSignalSpy received(&service, &VatsimService::dataReceived);
    // The same entries fill both lists. Each must reach MaxEntries on its own, so the bound
    // applies per list and not to their sum.
    service.parseVatsimJson("{\"pilots\":[" + pilots + "],\"controllers\":[" + pilots + "]}");
    // Going over the bound is not an error: the three surplus entries are dropped and the feed is
    // still signalled as received.
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.first().at(0).toInt(), vatsimfeed::MaxEntries);
    QCOMPARE(received.first().at(1).toInt(), vatsimfeed::MaxEntries);
    QCOMPARE(service.pilots().size(), vatsimfeed::MaxEntries);
    QCOMPARE(service.pilots().last().callsign, QStringLiteral("P"));
}

// Feeds parsed on the worker come back one by one in the order they were handed over, with the
// same values and signals as a parse on the spot.
void tst_VatsimService::backgroundKeepsOrder()
{
    VatsimService service;
    QStringList order;
    connect(&service, &VatsimService::dataReceived, this, [&](int pilots, int controllers) {
        // value(0) gives a default pilot when the list is empty, where first() would not be
        // allowed.
        order << QStringLiteral("%1 %2 %3").arg(service.pilots().value(0).callsign).arg(pilots).arg(controllers);
    });
    connect(&service, &VatsimService::fetchError, this, [&](const QString& message) { order << message; });
    service.parseInBackground(feedOf({pilotNamed(QStringLiteral("FIRST"))}, {QJsonObject{}}));
    // A broken feed in the middle must report its error in its own place and must not stop the
    // feed after it.
    service.parseInBackground("{\"pilots\": [");
    service.parseInBackground(feedOf({pilotNamed(QStringLiteral("THIRD")), pilotNamed(QStringLiteral("X"))}));
    // Nothing may arrive during the calls themselves, however quick the worker is; results come in
    // when the wait below turns the event loop.
    QVERIFY(order.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 10000);
    // The first feed has one pilot and one controller, the second fails, and the third has two
    // pilots and no controllers. The lists checked next are those of the third.
    QCOMPARE(order, (QStringList{"FIRST 1 1", "JSON parse error", "THIRD 2 0"}));
    QCOMPARE(service.pilots().size(), 2);
    QCOMPARE(service.pilots().at(1).callsign, QStringLiteral("X"));
}

// Runs the tests with a core application, which supplies the event loop the waits need without
// requiring a display. The moc include after it is needed because a class with Q_OBJECT is defined
// in a source file.
QTEST_GUILESS_MAIN(tst_VatsimService)
#include "tst_vatsimservice.moc"
