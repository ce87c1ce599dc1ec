/*
 * Checks when asking for an airport's details leads to an HTTP request, by counting what arrives
 * at the fixture's local server. A test builds its own fixture, connects and then asks. The asks
 * return before their answer, so openRequests() back at 0 marks the point where the outcome is
 * settled and the counts may be read.
 */
#include "navdata/onlinenavdataprovider.h"
#include "support/onlinefixture.h"

#include <QtTest>

// The airport-details request of the online provider: the map asks for a diagram on every repaint,
// so an answered airport must not be asked again, while a failure leaves it to be asked again.
class TestOnlineDetails : public QObject
{
    Q_OBJECT

private slots:
    void askedAgainOnlyAfterFailure_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stall");
        // Total for the path after the ask that follows the first answer: 1 where that answer
        // settled the airport, 2 where it failed.
        QTest::addColumn<int>("requestsAfterSecondAsk");
        QTest::newRow("taxi network") << QByteArray(R"({"taxiway_nodes":[{"node_id":1,"lat":1,"lon":2}],)"
                                                    R"("taxiway_edges":[{"from_node_id":1,"to_node_id":1}]})")
                                      << 200 << false << 1;
        QTest::newRow("no taxi network") << QByteArray(R"({"parkings":[]})") << 200 << false << 1;
        // An array is still a 200 answer, so it settles the airport although it holds no details.
        QTest::newRow("body not an object") << QByteArray("[1,2]") << 200 << false << 1;
        QTest::newRow("server error") << QByteArray("{}") << 500 << false << 2;
        QTest::newRow("time-out") << QByteArray() << 200 << true << 2;
    }
    void askedAgainOnlyAfterFailure()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, stall);
        QFETCH(int, requestsAfterSecondAsk);
        OnlineFixture f;
        QVERIFY(f.connected());
        // The stalled reply is ended by this timeout, which must stay well below the five seconds
        // QTRY_COMPARE waits by default.
        f.provider->setRequestTimeout(300);
        const QByteArray path = OnlineFixture::apiPath + "airport/ZSPD/details";
        LocalHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.stall = stall;
        f.server.setReply(path, reply);

        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        // A second ask while the first is under way sends nothing.
        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        // Passes as soon as one request is in; a duplicate from the second ask would still show in
        // the total compared further down.
        QTRY_COMPARE(f.server.requestsTo(path).size(), 1);
        QTRY_COMPARE(f.provider->openRequests(), 0);

        f.server.setReply(path, QByteArray("{}"));
        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        QTRY_COMPARE(f.provider->openRequests(), 0);
        QCOMPARE(f.server.requestsTo(path).size(), requestsAfterSecondAsk);

        // A new source asks again, once.
        f.provider->setSource(NavDataMsfs2020);
        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        QTRY_COMPARE(f.provider->openRequests(), 0);
        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        QTRY_COMPARE(f.provider->openRequests(), 0);
        // The path stays the same for the new source, so the total goes on: 1 + 1 = 2 for an
        // answered row, 2 + 1 = 3 for a failed one.
        QCOMPARE(f.server.requestsTo(path).size(), requestsAfterSecondAsk + 1);
    }

    // Idents that cannot be one path segment never reach the service.
    void unusableIdentsSendNothing_data()
    {
        QTest::addColumn<QString>("icao");
        // In a URL path "." and ".." are steps that get resolved away, and an empty ident leaves
        // nothing between the slashes.
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }
    void unusableIdentsSendNothing()
    {
        QFETCH(QString, icao);
        OnlineFixture f;
        QVERIFY(f.connected());
        const qsizetype before = f.server.requests().size();
        f.provider->fetchAirportDetails(icao);
        QCOMPARE(f.provider->openRequests(), 0);
        QTest::qWait(20);
        QCOMPARE(f.server.requests().size(), before);
    }

    // "/" and "?" stay inside the one segment.
    void slashAndQuestionMarkAreEncoded()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        f.provider->fetchAirportDetails(QStringLiteral("A/B?C"));
        QTRY_COMPARE(f.provider->openRequests(), 0);
        const QList<LocalHttpServer::Request> requests = f.server.requests();
        QVERIFY(!requests.isEmpty());
        // Unencoded, "/" would start another segment and "?" the query.
        QCOMPARE(requests.last().path, QByteArray("/api/v1/tolmar/nav/airport/A%2FB%3FC/details"));
    }
};

QTEST_MAIN(TestOnlineDetails)
#include "tst_onlinedetails.moc"
