/*
 * Checks the limits that OnlineNavDataProvider puts on its HTTP requests: which redirects it
 * follows, how large an answer may grow and how long a request may stay open. The tests are
 * table-driven over request kinds, where a kind is a short string that pathOf turns into a server
 * path and send into a provider call. A typical test prepares a local server through fixtureFor,
 * attaches an Outcome to record signals, sends the request and waits until openRequests is back to
 * 0. Only then does it compare the recorded answers and status changes. The Outcome has to exist
 * before the request is sent, because it cannot see earlier signals.
 */
#include "navdata/onlinenavparsers.h"
#include "support/onlinefixture.h"

#include <memory>

namespace {

const QByteArray api = OnlineFixture::apiPath;

// An answer every handler takes as a success, so a request that should have failed shows.
const QByteArray acceptedEverywhere = R"({"versions":[{"cycle":"2405","source":"xplane12"}],)"
                                      R"("airports":[{"icao":"EVIL"}],"runways":[{"ident":"17L"}],)"
                                      R"("sids":[{"name":"PIK1A"}],"route":{"distance":1}})";

QByteArray pathOf(const QString& kind)
{
    // The ZSPD in these paths must agree with the airport used in send. A kind missing from the
    // table yields the bare API prefix, so a test using it would wait on the wrong path.
    static const QHash<QString, QByteArray> paths{
        {QStringLiteral("version"), "version"},
        {QStringLiteral("area"), "query"},
        {QStringLiteral("search"), "search"},
        {QStringLiteral("details"), "airport/ZSPD/details"},
        {QStringLiteral("runways"), "airport/ZSPD/runways"},
        {QStringLiteral("procedures"), "route/sids"},
        {QStringLiteral("route"), "route"},
    };
    return api + paths.value(kind);
}

// The version request goes out from the constructor; the others are sent here.
void send(OnlineNavDataProvider* provider, const QString& kind)
{
    // The kind "version" matches no branch below, so tests can call send for any kind without a
    // special case.
    const QString icao = QStringLiteral("ZSPD");
    if (kind == QLatin1String("area"))
        provider->fetchBboxFromApi(30, 110, 35, 120, 10);
    else if (kind == QLatin1String("search"))
        provider->fetchSearch(icao, QStringLiteral("all"));
    else if (kind == QLatin1String("details"))
        provider->fetchAirportDetails(icao);
    else if (kind == QLatin1String("runways"))
        provider->fetchRunways(icao);
    else if (kind == QLatin1String("procedures"))
        provider->fetchProcedures(icao, QStringLiteral("SID"), QString());
    else if (kind == QLatin1String("route"))
        provider->fetchRoute(icao, QStringLiteral("ZBAA"), {}, {}, {}, {});
}

// The provider's signals of one request: any answer signal counts as taken.
struct Outcome
{
    // The spies count from construction on. When another kind is tested, the status change of the
    // earlier connection test has already happened and is not recorded.
    explicit Outcome(OnlineNavDataProvider* provider)
        : changed(provider, &OnlineNavDataProvider::dataChanged)
        , runways(provider, &OnlineNavDataProvider::runwaysReady)
        , procedures(provider, &OnlineNavDataProvider::proceduresReady)
        , route(provider, &OnlineNavDataProvider::routeReady)
        , status(provider, &OnlineNavDataProvider::statusChanged)
    {
    }

    // A successful version request emits none of these four signals; it shows in the status
    // instead, which is why tests treat that kind separately.
    qsizetype answers() const { return changed.size() + runways.size() + procedures.size() + route.size(); }
    QList<int> statuses() const
    {
        // Keeps the sequence of changes and not just the last one, so an extra or repeated status
        // change fails the comparison too.
        QList<int> result;
        for (const QList<QVariant>& s : status)
            result << s.first().toInt();
        return result;
    }

    QSignalSpy changed;
    QSignalSpy runways;
    QSignalSpy procedures;
    QSignalSpy route;
    QSignalSpy status;
};

// A fixture whose request of `kind` is answered with `reply`; the connection test is answered
// normally unless it is the request under test.
std::unique_ptr<OnlineFixture> fixtureFor(const QString& kind, const LocalHttpServer::Reply& reply)
{
    // For "version" the connection test is itself the request under test, so it must not get the
    // normal answer and there is no connection to wait for.
    const bool testingVersion = kind == QLatin1String("version");
    auto f = std::make_unique<OnlineFixture>(QStringLiteral("tok"), !testingVersion);
    f->server.setReply(pathOf(kind), reply);
    // Other kinds need a working connection first. Null reports that it was not reached, so
    // callers check the pointer before using it.
    if (!testingVersion && !f->connected())
        return nullptr;
    return f;
}

// A failed version or area request leaves the provider failed; the others change no status.
QList<int> failedStatuses(const QString& kind)
{
    if (kind == QLatin1String("version") || kind == QLatin1String("area"))
        return {int(INavDataProvider::ConnectionFailed)};
    // An empty list is a strict expectation: no status change at all may follow the failed
    // request.
    return {};
}

// Each entry needs a path in pathOf and, apart from "version", a branch in send. The redirect and
// time-out tests build their rows from this list, so a new kind is covered there once it is added.
const char* const everyKind[] = {"version", "area", "search", "details", "runways", "procedures", "route"};

} // namespace

// Each test that sends requests builds its own servers and provider, so limits changed in one row
// do not carry over to the next.
class tst_OnlineBounds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameOrigin_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same") << "http://127.0.0.1:8080/x" << "http://127.0.0.1:8080/y?z=1" << true;
        QTest::newRow("case of scheme and host") << "https://Nav.Example.com/a" << "HTTPS://nav.example.com/b" << true;
        QTest::newRow("default port written") << "https://nav.example.com/a" << "https://nav.example.com:443/b" << true;
        QTest::newRow("other port") << "http://127.0.0.1:8080/x" << "http://127.0.0.1:8081/x" << false;
        QTest::newRow("other host") << "https://nav.example.com/x" << "https://evil.example.com/x" << false;
        QTest::newRow("https to http") << "https://nav.example.com/x" << "http://nav.example.com/x" << false;
        QTest::newRow("http to https") << "http://127.0.0.1/x" << "https://127.0.0.1/x" << false;
        QTest::newRow("loopback to localhost") << "http://127.0.0.1/x" << "http://localhost/x" << false;
        QTest::newRow("relative") << "http://127.0.0.1/x" << "/x" << false;
    }
    void sameOrigin()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(onlinenav::sameOrigin(QUrl(a), QUrl(b)), same);
        // The swapped call checks that the order of the two addresses does not matter.
        QCOMPARE(onlinenav::sameOrigin(QUrl(b), QUrl(a)), same);
    }

    // Reads the defaults from a provider on which no setter was called: 30000 ms, or 30 s, and 32
    // MiB, which is 33,554,432 bytes. The tests below replace them with small values to finish
    // quickly.
    void programBounds()
    {
        OnlineFixture f;
        OnlineNavDataProvider fresh(f.server.baseAddress(), QString(), QString());
        QCOMPARE(fresh.requestTimeout(), 30000);
        QCOMPARE(fresh.maxAnswerBytes(), qint64(32) * 1024 * 1024);
    }

    // A redirect to another origin, directly or after a hop within the service, ends the request
    // as a network error; the other server never hears of it, let alone of the credential.
    void redirectToAnotherOriginIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("viaHop");
        for (const char* kind : everyKind) {
            // With 307 a followed redirect keeps the POST method, while 302 usually turns it into
            // a GET, so both forms are tried for each kind, directly and after a hop.
            for (int status : {302, 307}) {
                QTest::addRow("%s %d", kind, status) << QString::fromLatin1(kind) << status << false;
                QTest::addRow("%s %d after a hop", kind, status) << QString::fromLatin1(kind) << status << true;
            }
        }
    }
    void redirectToAnotherOriginIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(bool, viaHop);
        LocalHttpServer other;
        LocalHttpServer::Reply accepted;
        accepted.body = acceptedEverywhere;
        other.setDefaultReply(accepted);
        // The other server accepts the same path with a valid answer. If the redirect were
        // followed, it would show both as a request there and as an answer signal.
        const QByteArray elsewhere = other.baseAddress().toUtf8() + pathOf(kind);
        const QByteArray hop = api + "hop";
        auto f = fixtureFor(kind, LocalHttpServer::Reply::redirect(status, viaHop ? hop : elsewhere));
        QVERIFY(f);
        // The hop is always set up but only reached when the first redirect points to it; the
        // count of 1 or 0 further down confirms which way was taken.
        f->server.setReply(hop, LocalHttpServer::Reply::redirect(status, elsewhere));
        Outcome outcome(f->provider.get());
        send(f->provider.get(), kind);

        // Waiting for the arrival first makes sure that the request really went out, so that 0
        // open requests afterwards means it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!f->server.requestsTo(pathOf(kind)).isEmpty(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(f->provider->openRequests(), 0, 3000);
        // The first request did carry the credential. Without this check, its absence elsewhere
        // would prove nothing.
        QCOMPARE(f->server.requestsTo(pathOf(kind)).first().header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(f->server.requestsTo(hop).size(), viaHop ? 1 : 0);
        QVERIFY(other.requests().isEmpty());
        QCOMPARE(outcome.answers(), 0);
        QCOMPARE(outcome.statuses(), failedStatuses(kind));
    }

    // Within the service's own origin a redirect is followed, the credential with it.
    void redirectWithinTheOriginIsFollowed_data()
    {
        // The relative rows give only a path as the location, which has to be resolved against the
        // request's address before origins are compared; sameOrigin alone rejects a relative URL.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("relative");
        QTest::newRow("version 301") << "version" << 301 << false;
        QTest::newRow("runways 302") << "runways" << 302 << false;
        QTest::newRow("runways 302, relative location") << "runways" << 302 << true;
        QTest::newRow("procedures 307") << "procedures" << 307 << false;
        QTest::newRow("route 308, relative location") << "route" << 308 << true;
    }
    void redirectWithinTheOriginIsFollowed()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(bool, relative);
        const QByteArray moved = api + "moved";
        // Starts with a default reply because an absolute location needs the server's address,
        // which is known only once the fixture exists.
        auto f = fixtureFor(kind, {});
        QVERIFY(f);
        // Nothing was asked for this path yet, so the reply can still be replaced.
        const QByteArray location = relative ? moved : f->server.baseAddress().toUtf8() + moved;
        f->server.setReply(pathOf(kind), LocalHttpServer::Reply::redirect(status, location));
        f->server.setReply(moved, acceptedEverywhere);
        Outcome outcome(f->provider.get());
        send(f->provider.get(), kind);

        QTRY_COMPARE_WITH_TIMEOUT(f->server.requestsTo(moved).size(), 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(f->provider->openRequests(), 0, 3000);
        const LocalHttpServer::Request target = f->server.requestsTo(moved).first();
        QCOMPARE(target.header("Authorization"), QByteArray("Bearer tok"));
        // The version answer is visible through the status and the parsed cycle, where "2405" from
        // the body becomes the number 2405. The other kinds emit exactly one answer signal.
        if (kind == QLatin1String("version")) {
            QCOMPARE(outcome.statuses(), QList<int>{int(INavDataProvider::Connected)});
            QCOMPARE(f->provider->cycleInfo().cycleMajor, 2405);
        } else {
            QCOMPARE(outcome.answers(), 1);
        }
        // These two statuses require the method to be kept. Their rows, procedures and route, are
        // the ones sent as POST.
        if (status == 307 || status == 308)
            QCOMPARE(target.method, QByteArray("POST"));
    }

    // A body over the bound ends the request whether its length was declared (it never comes) or
    // not (counted as it arrives); the connection stays open, so only the bound can end it.
    void oversizedAnswerIsAborted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<bool>("omitLength");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("taken");
        for (const char* kind : {"version", "runways", "area"}) {
            const QString k = QString::fromLatin1(kind);
            // Starting the product with qint64 matters: 3 GiB is 3,221,225,472, more than a 32-bit
            // int can hold.
            QTest::addRow("%s declared 3 GiB", kind) << k << qint64(3) * 1024 * 1024 * 1024 << false << 100 << false;
            // The bound set in the test is 4096, so 4097 is the smallest length to be refused,
            // while the last row shows that exactly 4096 is still accepted.
            QTest::addRow("%s declared one byte over", kind) << k << qint64(4097) << false << 100 << false;
            QTest::addRow("%s undeclared, sent over", kind) << k << qint64(-1) << true << 6000 << false;
            QTest::addRow("%s exactly at the bound", kind) << k << qint64(-1) << false << 4096 << true;
        }
    }
    void oversizedAnswerIsAborted()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, declared);
        QFETCH(bool, omitLength);
        QFETCH(int, bodyBytes);
        QFETCH(bool, taken);
        LocalHttpServer::Reply reply;
        // A JSON object padded with spaces to the size wanted.
        reply.body = acceptedEverywhere.leftJustified(bodyBytes, ' ');
        // Padding never shortens the body, so with 100 the JSON stays whole, longer than 100 but
        // well under 4096. In those rows only the declared length can exceed the bound.
        reply.declaredLength = declared;
        reply.omitLength = omitLength;
        // A refused answer keeps its connection open, so the server closing it cannot be mistaken
        // for the provider ending the request.
        reply.keepOpen = !taken;
        auto f = fixtureFor(kind, reply);
        QVERIFY(f);
        // The provider's constructor has already started the version request by now, so for that
        // kind the bound must also hold for a request under way and not just for later ones.
        f->provider->setMaxAnswerBytes(4096);
        f->provider->setRequestTimeout(60000); // far beyond the waits below
        Outcome outcome(f->provider.get());
        send(f->provider.get(), kind);

        QTRY_COMPARE_WITH_TIMEOUT(f->server.requestsTo(pathOf(kind)).size(), 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(f->provider->openRequests(), 0, 5000);
        if (taken) {
            QCOMPARE(outcome.answers(), kind == QLatin1String("version") ? 0 : 1);
            QCOMPARE(f->provider->status(), INavDataProvider::Connected);
            return;
        }
        QCOMPARE(outcome.answers(), 0);
        QCOMPARE(outcome.statuses(), failedStatuses(kind));
        // Fetching the same airport again must raise the server's count from 1 to 2. If the
        // aborted request still held its key, the second fetch would not go out and the wait would
        // fail.
        if (kind == QLatin1String("runways")) {
            // The airport's key is free again.
            send(f->provider.get(), kind);
            QTRY_COMPARE_WITH_TIMEOUT(f->server.requestsTo(pathOf(kind)).size(), 2, 3000);
        }
    }

    // Neither a trickled body (each byte would restart a transfer time-out) nor an answer that
    // never comes keeps a request open past the request time-out.
    void everyRequestEndsWithinTheTimeout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stall");
        for (const char* kind : everyKind) {
            QTest::addRow("%s trickled", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s never answered", kind) << QString::fromLatin1(kind) << true;
        }
    }
    void everyRequestEndsWithinTheTimeout()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stall);
        LocalHttpServer::Reply reply;
        reply.body = acceptedEverywhere.leftJustified(2000, ' ');
        reply.trickleMs = 20; // 40 s for the whole body
        reply.stall = stall;
        auto f = fixtureFor(kind, reply);
        QVERIFY(f);
        // As with the size bound, the version request has already begun, so the new time-out has
        // to reach it as well.
        f->provider->setRequestTimeout(300);
        Outcome outcome(f->provider.get());
        send(f->provider.get(), kind);

        QTRY_COMPARE_WITH_TIMEOUT(f->server.requestsTo(pathOf(kind)).size(), 1, 3000);
        // 5 s leaves ample room beyond the 300 ms time-out but is far less than the 40 s body or
        // the default 30 s, so neither of those could let this wait pass.
        QTRY_COMPARE_WITH_TIMEOUT(f->provider->openRequests(), 0, 5000);
        // At one byte every 20 ms about 15 bytes arrive in 300 ms. Such a partial body must be
        // dropped and not be reported as an answer.
        QCOMPARE(outcome.answers(), 0);
        QCOMPARE(outcome.statuses(), failedStatuses(kind));
    }
};

QTEST_GUILESS_MAIN(tst_OnlineBounds)
#include "tst_onlinebounds.moc"
