/*
 * Serves canned HTTP answers to the provider and checks what they do to its stores, status and
 * signals. The tests share no provider: each builds a fixture, connects, triggers an answer and
 * waits for a signal, a count or a stored value before it reads the rest. Signal spies are created
 * before the fetch, since they record nothing emitted earlier. The kinds of answer follow
 * different rules. Area answers merge records by their keys and also drive the status, while
 * runway and procedure answers replace a list of one airport.
 */
#include "support/onlinefixture.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Ends in a slash, so endpoint paths are made by appending, as in api + "search".
const QByteArray api = OnlineFixture::apiPath;

// One record for each of the six stores, so a count of 1 after a second answer proves that nothing
// was doubled. repeatedAnswersDoNotGrowTheStores() edits this text by exact match: with a space
// after the colon of "freq", its replace() call would find nothing and change nothing.
const QByteArray fullArea = R"({
  "airports": [{"icao":"ZSPD","name":"Pudong","lat":31.14,"lon":121.8,"elevation":13,"city":"Shanghai",
                "country":"CN","has_tower":true,"runway_count":4,"is_hard_surface":true}],
  "navaids": [{"ident":"PD","type":"VOR","lat":31.1,"lon":121.7,"freq":114.3,"range_nm":130,
               "airport_icao":"ZSPD","has_dme":true}],
  "waypoints": [{"ident":"PIKAS","lat":31.5,"lon":122.1,"type":"RNAV"}],
  "airways": [{"name":"A593","level":"H","from_lat":31.1,"from_lon":121.7,"to_lat":32,"to_lon":123,
               "from_ident":"PD","to_ident":"PIKAS","distance":55.5}],
  "airspaces": [{"id":12,"name":"Shanghai TMA","type":"C","bottom_alt":0,"top_alt":6000,
                 "boundary":[{"lat":30,"lon":120},{"lat":32,"lon":123}]}],
  "runways": [{"airport_icao":"ZSPD","ident":"17L","length":12467,"width":197,"heading":168.5,
               "lat":31.2,"lon":121.8,"surface":"ASP"}]
})";

QStringList icaos(const QList<AirportRecord>& list)
{
    QStringList result;
    for (const AirportRecord& a : list)
        result << a.icao;
    return result;
}

} // namespace

class tst_OnlineReplies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void areaAnswerFillsEveryStore()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        // Created after connecting, so signals from that phase are not counted; the six arrays
        // together must give one dataChanged.
        QSignalSpy changed(f.provider.get(), &OnlineNavDataProvider::dataChanged);
        QVERIFY(f.area(fullArea));
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 3000);

        const AirportRecord a = f.provider->airport(QStringLiteral("ZSPD"));
        QCOMPARE(a.name, QStringLiteral("Pudong"));
        QCOMPARE(a.elevation, 13);
        QCOMPARE(a.city, QStringLiteral("Shanghai"));
        QCOMPARE(a.country, QStringLiteral("CN"));
        QVERIFY(a.hasTower);
        QCOMPARE(a.runwayCount, 4);
        QVERIFY(a.isHardSurface);

        // value(0) gives a default record for an empty list, so a missing record fails a
        // comparison instead of reading out of range.
        const NavaidRecord n = f.provider->navaids().value(0);
        QCOMPARE(n.ident, QStringLiteral("PD"));
        QCOMPARE(n.freq, 114.3);
        QCOMPARE(n.rangeNm, 130.0);
        QCOMPARE(n.airportIcao, QStringLiteral("ZSPD"));
        QVERIFY(n.hasDme);

        QCOMPARE(f.provider->waypoints().value(0).type, QStringLiteral("RNAV"));
        const AirwaySegment s = f.provider->airways().value(0);
        QCOMPARE(s.name, QStringLiteral("A593"));
        QCOMPARE(s.toIdent, QStringLiteral("PIKAS"));
        QCOMPARE(s.distance, 55.5);
        const AirspaceRecord sp = f.provider->airspaces().value(0);
        QCOMPARE(sp.topAlt, 6000);
        // A boundary point carries latitude as x and longitude as y: lat 30, lon 120 becomes {30,
        // 120}.
        QCOMPARE(sp.boundary, (QList<QPointF>{{30, 120}, {32, 123}}));

        const RunwayRecord r = f.provider->runways(QStringLiteral("ZSPD")).value(0);
        QCOMPARE(r.ident, QStringLiteral("17L"));
        QCOMPARE(r.length, 12467);
        QCOMPARE(r.heading, 168.5);
        // The area answer has no key for the ILS width or the reciprocal end, so these show the
        // defaults of RunwayRecord.
        QCOMPARE(r.ilsWidth, 5.0);
        QVERIFY(r.reciprocalIdent.isEmpty());
    }

    // Panning over the same area again must not grow the stores.
    void repeatedAnswersDoNotGrowTheStores()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        QVERIFY(f.area(fullArea));
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->navaids().size(), 1, 3000);
        QByteArray changedArea = fullArea;
        // Three records keep their identity and change one value: the airspace its name, the
        // navaid its frequency and, on the next line, the runway its length. The edits are made on
        // a copy, so fullArea stays intact for the other tests.
        changedArea.replace("\"Shanghai TMA\"", "\"Renamed\"").replace("\"freq\":114.3", "\"freq\":115.0");
        changedArea.replace("\"length\":12467", "\"length\":13000");
        QSignalSpy changed(f.provider.get(), &OnlineNavDataProvider::dataChanged);
        QVERIFY(f.area(changedArea));
        // The sizes are the same before and after, so the signal is what tells that the second
        // answer is in.
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 3000);
        QCOMPARE(f.provider->airports().size(), 1);
        QCOMPARE(f.provider->navaids().size(), 1);
        QCOMPARE(f.provider->navaids().first().freq, 115.0); // the latest answer's values
        QCOMPARE(f.provider->waypoints().size(), 1);
        QCOMPARE(f.provider->airways().size(), 1);
        QCOMPARE(f.provider->runways(QStringLiteral("ZSPD")).size(), 1);
        QCOMPARE(f.provider->runways(QStringLiteral("ZSPD")).first().length, 13000);
        QCOMPARE(f.provider->airspaces().size(), 1);
        // The airspace's id 12 is already stored, so the new name is dropped, unlike the new
        // values of the navaid and the runway above.
        QCOMPARE(f.provider->airspaces().first().name, QStringLiteral("Shanghai TMA")); // the first stays

        // Same ident elsewhere, or another kind at the same place, is another record.
        QVERIFY(f.area(R"({"navaids":[{"ident":"PD","type":"NDB","lat":31.1,"lon":121.7},
                                      {"ident":"PD","type":"VOR","lat":45,"lon":7}],
                           "waypoints":[{"ident":"PIKAS","lat":1,"lon":2}],
                           "airways":[{"name":"A593","from_ident":"PD","to_ident":"PIKAS","from_lat":31.1,
                                       "from_lon":121.7,"to_lat":32,"to_lon":124}],
                           "runways":[{"airport_icao":"ZSPD","ident":"35R"}]})"));
        // The stored VOR at 31.1,121.7, an NDB at the same place and a VOR at 45,7 make 3, so
        // ident, type and position together tell navaids apart.
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->navaids().size(), 3, 3000);
        QCOMPARE(f.provider->waypoints().size(), 2);
        // Name and both idents match the stored leg and to_lon alone differs, 124 against 123. The
        // coordinates are therefore part of what identifies a leg.
        QCOMPARE(f.provider->airways().size(), 2);
        QCOMPARE(f.provider->runways(QStringLiteral("ZSPD")).size(), 2);
    }

    // The status column holds the integer value of the provider's Status: 0 after a good answer, 3
    // after a failed one, so reordering that enum would break these rows. The changed column is
    // the number of dataChanged signals.
    void areaAnswerStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("changed");
        // An object without a single known key still counts as a good answer and emits
        // dataChanged.
        QTest::newRow("empty object") << QByteArray("{}") << 200 << 0 << 1;
        QTest::newRow("array") << QByteArray("[1,2]") << 200 << 3 << 0;
        QTest::newRow("not JSON") << QByteArray("{\"airports\":[") << 200 << 3 << 0;
        // The body is complete and valid, so the check for an empty airport list proves that it is
        // not stored when the HTTP status is an error.
        QTest::newRow("http error") << QByteArray(fullArea) << 503 << 3 << 0;
    }
    void areaAnswerStatus()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        QFETCH(int, status);
        QFETCH(int, changed);
        OnlineFixture f;
        QVERIFY(f.connected());
        QSignalSpy changedSpy(f.provider.get(), &OnlineNavDataProvider::dataChanged);
        QSignalSpy statusSpy(f.provider.get(), &OnlineNavDataProvider::statusChanged);
        QVERIFY(f.area(body, httpStatus));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.provider->status()), status, 3000);
        QCOMPARE(changedSpy.size(), changed);
        // The provider is already connected, so a good answer changes no status; the first failure
        // changes it once.
        QCOMPARE(statusSpy.size(), status == 0 ? 0 : 1);
        QVERIFY(f.provider->airports().isEmpty());

        // From failure back to connected, and a failure while failed is no change.
        if (status == 3) {
            QVERIFY(f.area(body, httpStatus));
            // The size is 1 already, so there is nothing to wait for; the fixed pause gives a
            // wrong second signal time to arrive.
            QTest::qWait(50);
            QCOMPARE(statusSpy.size(), 1);
            QVERIFY(f.area(fullArea));
            QTRY_COMPARE_WITH_TIMEOUT(statusSpy.size(), 2, 3000);
            QCOMPARE(statusSpy.at(1).first().value<INavDataProvider::Status>(), INavDataProvider::Connected);
        }
    }

    void failedConnectionTestThenAreaAnswer()
    {
        OnlineFixture f(QStringLiteral("tok"), false);
        // Must be set before connected() runs, because the version request is the connection test.
        // With 500 it reports ConnectionFailed, and then an area answer as small as "{}" is enough
        // to report Connected.
        f.server.setReply(api + "version", "{}", 500);
        QSignalSpy statusSpy(f.provider.get(), &OnlineNavDataProvider::statusChanged);
        QVERIFY(f.connected());
        QVERIFY(f.area("{}"));
        QTRY_COMPARE_WITH_TIMEOUT(statusSpy.size(), 2, 3000);
        QCOMPARE(statusSpy.at(0).first().value<INavDataProvider::Status>(), INavDataProvider::ConnectionFailed);
        QCOMPARE(statusSpy.at(1).first().value<INavDataProvider::Status>(), INavDataProvider::Connected);
    }

    // Wrong types and missing keys give the fields' defaults; the record is still stored.
    void conversionsToDefaults()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        QVERIFY(f.area(R"({
          "airports":[{"icao":"AAAA","elevation":354.5,"runway_count":"4","lat":"31"},
                      {"icao":"BBBB","elevation":354,"has_tower":"yes"}, 7],
          "navaids":[{"ident":"X","freq":"114.3","has_dme":1}, "junk"],
          "waypoints":[{"ident":5,"lat":1}],
          "airways":"not an array",
          "airspaces":[{"id":3,"boundary":[{"x":1},{"lat":2,"lon":3}]}, {"name":"no id 1"}, {"name":"no id 2"}],
          "runways":[{"ident":"09","length":9000.5}]
        })"));
        // The bare 7 is not an object but still makes a record, with an empty code, so three
        // airports are counted.
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->airports().size(), 3, 3000);
        // As with QJsonValue::toInt(), a number that is not whole gives the default, so 354.5
        // becomes 0 and not 354. "4" and "31" are strings, not numbers, and give 0 as well.
        QCOMPARE(f.provider->airport(QStringLiteral("AAAA")).elevation, 0);
        QCOMPARE(f.provider->airport(QStringLiteral("AAAA")).runwayCount, 0);
        QCOMPARE(f.provider->airport(QStringLiteral("AAAA")).lat, 0.0);
        QCOMPARE(f.provider->airport(QStringLiteral("BBBB")).elevation, 354);
        QVERIFY(!f.provider->airport(QStringLiteral("BBBB")).hasTower);
        QCOMPARE(icaos(f.provider->airports()), QStringList({"", "AAAA", "BBBB"})); // the non-object element
        QCOMPARE(f.provider->navaids().size(), 2);
        QCOMPARE(f.provider->navaids().first().freq, 0.0);
        // 1 is a number and not a JSON bool, so it counts as false, just as "yes" does for
        // has_tower above.
        QVERIFY(!f.provider->navaids().first().hasDme);
        QVERIFY(f.provider->navaids().at(1).ident.isEmpty());
        QVERIFY(f.provider->waypoints().first().ident.isEmpty());
        QVERIFY(f.provider->airways().isEmpty());
        // A missing id becomes the same default for both records, so the second counts as a
        // duplicate and is dropped.
        QCOMPARE(f.provider->airspaces().size(), 2); // id 3 and the first without an id
        // {"x":1} lacks both coordinates and is kept as the point 0,0, so the number of points
        // stays that of the answer.
        QCOMPARE(f.provider->airspaces().first().boundary, (QList<QPointF>{{0, 0}, {2, 3}}));
        QCOMPARE(f.provider->airspaces().at(1).name, QStringLiteral("no id 1"));
        // Without airport_icao the runway is filed under the empty code, which is why an empty
        // QString() finds it. Its length of 9000.5 is not whole and so becomes 0.
        QCOMPARE(f.provider->runways(QString()).size(), 1);
        QCOMPARE(f.provider->runways(QString()).first().length, 0);
    }

    void airportRecordIsReplacedWhole()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        QVERIFY(f.area(R"({"airports":[{"icao":"ZSPD","has_tower":true,"name":"first"},
                                       {"icao":"ZSPD","has_tower":true,"name":"second"}]})"));
        // Two records with one code in the same answer leave one airport, and the later one wins.
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->airport(QStringLiteral("ZSPD")).name, QStringLiteral("second"), 3000);
        QCOMPARE(f.provider->airports().size(), 1);
        QVERIFY(f.area(R"({"airports":[{"icao":"ZSPD","name":"third"}]})"));
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->airport(QStringLiteral("ZSPD")).name, QStringLiteral("third"), 3000);
        // The third answer leaves out has_tower, so it falls back to false; the true of the
        // earlier record is not merged in.
        QVERIFY(!f.provider->airport(QStringLiteral("ZSPD")).hasTower);
        QVERIFY(f.provider->airport(QStringLiteral("zspd")).icao.isEmpty());
    }

    void searchAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("airports");
        QTest::newRow("airports") << QByteArray(R"({"airports":[{"icao":"ZSSS"}],"navaids":[{"ident":"SS"}]})") << 200
                                  << 1 << 1;
        // A search answer fills neither airspaces nor airways, so both arrays are ignored, yet the
        // signal is sent.
        QTest::newRow("airspaces only") << QByteArray(R"({"airspaces":[{"id":1}],"airways":[{"name":"A1"}]})") << 200
                                        << 1 << 0;
        // Unlike an area answer, unreadable JSON still emits dataChanged here; the HTTP error in
        // the next row does not.
        QTest::newRow("not JSON") << QByteArray("oops") << 200 << 1 << 0;
        QTest::newRow("http error") << QByteArray(R"({"airports":[{"icao":"ZSSS"}]})") << 404 << 0 << 0;
    }
    void searchAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        QFETCH(int, changed);
        QFETCH(int, airports);
        OnlineFixture f;
        QVERIFY(f.connected());
        f.server.setReply(api + "search", body, httpStatus);
        QSignalSpy changedSpy(f.provider.get(), &OnlineNavDataProvider::dataChanged);
        QSignalSpy statusSpy(f.provider.get(), &OnlineNavDataProvider::statusChanged);
        f.provider->fetchSearch(QStringLiteral("ZS"), QStringLiteral("all"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "search").size(), 1, 3000);
        // An expected signal can be waited for, but an absent one cannot, so that case pauses for
        // a fixed time. The exact count is compared afterwards in both cases.
        if (changed)
            QTRY_COMPARE_WITH_TIMEOUT(changedSpy.size(), 1, 3000);
        else
            QTest::qWait(100);
        QCOMPARE(changedSpy.size(), changed);
        QCOMPARE(f.provider->airports().size(), airports);
        QVERIFY(f.provider->airspaces().isEmpty());
        QVERIFY(f.provider->airways().isEmpty());
        // The status stays as it was in all rows, even for broken JSON and the 404, where an area
        // answer would have reported a failure.
        QCOMPARE(statusSpy.size(), 0);
    }

    void airportDetails()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        // None of the entries names its airport; the provider fills in ZSPD from the request.
        f.server.setReply(api + "airport/ZSPD/details", R"({
          "runways":[{"ident":"17L","reciprocal_ident":"35R","length":12467,"width":197,"heading":168,
                      "lat":31.2,"lon":121.8,"surface":"ASP"}],
          "parkings":[{"name":"A1","type":"GATE","lat":31.15,"lon":121.81,"heading":90}],
          "frequencies":[{"type":"TWR","frequency":118.1,"name":"Pudong Tower"}],
          "tower":{"lat":31.14,"lon":121.8,"frequency":118.1,"name":"Tower"},
          "taxiway_nodes":[{"node_id":7,"lat":1,"lon":1,"node_type":"first"},{"node_id":7,"lat":2,"lon":2,"node_type":"later"},
                           {"node_id":8,"lat":3,"lon":3}],
          "taxiway_edges":[{"from_node_id":7,"to_node_id":8,"direction":"both","taxiway_name":"A"}]
        })");
        QSignalSpy changed(f.provider.get(), &OnlineNavDataProvider::dataChanged);
        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 3000);
        const RunwayRecord r = f.provider->runways(QStringLiteral("ZSPD")).value(0);
        QCOMPARE(r.airportIcao, QStringLiteral("ZSPD"));
        QCOMPARE(r.reciprocalIdent, QStringLiteral("35R"));
        QCOMPARE(f.provider->parkings(QStringLiteral("ZSPD")).value(0).airportIcao, QStringLiteral("ZSPD"));
        QCOMPARE(f.provider->parkings(QStringLiteral("ZSPD")).value(0).heading, 90.0);
        QCOMPARE(f.provider->frequencies(QStringLiteral("ZSPD")).value(0).name, QStringLiteral("Pudong Tower"));
        QCOMPARE(f.provider->tower(QStringLiteral("ZSPD")).frequency, 118.1);
        // Nodes are keyed by node_id: the second 7 overwrites the first, so three entries give two
        // nodes.
        const QMap<int, TaxiwayNode> nodes = f.provider->taxiwayNodes(QStringLiteral("ZSPD"));
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(nodes.value(7).nodeType, QStringLiteral("later"));
        QCOMPARE(f.provider->taxiwayEdges(QStringLiteral("ZSPD")).value(0).taxiwayName, QStringLiteral("A"));
        QVERIFY(f.provider->airports().isEmpty()); // details never create the airport

        // Answered: the map's next asks send nothing and keep what the answer brought.
        f.provider->fetchAirportDetails(QStringLiteral("ZSPD"));
        QTest::qWait(100);
        QCOMPARE(f.server.requestsTo(api + "airport/ZSPD/details").size(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.provider->parkings(QStringLiteral("ZSPD")).size(), 1);
        QCOMPARE(f.provider->taxiwayNodes(QStringLiteral("ZSPD")).size(), 2);

        // Not JSON: nothing changes but the signal, and the airport counts as answered.
        f.server.setReply(api + "airport/ZSSS/details", "<html>");
        f.provider->fetchAirportDetails(QStringLiteral("ZSSS"));
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 3000);
        QVERIFY(f.provider->parkings(QStringLiteral("ZSSS")).isEmpty());
        f.provider->fetchAirportDetails(QStringLiteral("ZSSS"));
        QTest::qWait(100);
        QCOMPARE(f.server.requestsTo(api + "airport/ZSSS/details").size(), 1);

        // A network error: nothing at all, and the airport is asked again.
        f.server.setReply(api + "airport/ZBAA/details", R"({"parkings":[{"name":"B1"}]})", 500);
        f.provider->fetchAirportDetails(QStringLiteral("ZBAA"));
        // The count shows that the request arrived, openRequests() that it is finished. Without
        // both waits the unchanged signal count of 2 could be read too early and prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "airport/ZBAA/details").size(), 1, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->openRequests(), 0, 3000);
        QCOMPARE(changed.size(), 2);
        QVERIFY(f.provider->parkings(QStringLiteral("ZBAA")).isEmpty());
        f.provider->fetchAirportDetails(QStringLiteral("ZBAA"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "airport/ZBAA/details").size(), 2, 3000);
    }

    void runwayAnswer_data()
    {
        // The runways column is the size of ZSPD's list afterwards. The test stores one runway,
        // OLD, beforehand, so 1 means that OLD was kept, 0 that the list was emptied and 2 that
        // both new ends took its place.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("emitted");
        QTest::addColumn<int>("runways");
        QTest::newRow("two ends") << QByteArray(R"({"runways":[{"ident":"17L","reciprocal_ident":"35R"},{"ident":"35R"}]})")
                                  << 200 << 1 << 2;
        QTest::newRow("empty array") << QByteArray(R"({"runways":[]})") << 200 << 1 << 0;
        // A missing "runways" counts as an empty list and so clears the airport.
        QTest::newRow("member missing") << QByteArray(R"({})") << 200 << 1 << 0;
        QTest::newRow("not an object") << QByteArray(R"([{"ident":"17L"}])") << 200 << 0 << 1;
        QTest::newRow("http error") << QByteArray(R"({"runways":[]})") << 500 << 0 << 1;
    }
    void runwayAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        QFETCH(int, emitted);
        QFETCH(int, runways);
        OnlineFixture f;
        QVERIFY(f.connected());
        // OLD comes in through an area answer, which shows that both kinds of answer work on the
        // same runway list.
        QVERIFY(f.area(R"({"runways":[{"airport_icao":"ZSPD","ident":"OLD"}]})"));
        QTRY_COMPARE_WITH_TIMEOUT(f.provider->runways(QStringLiteral("ZSPD")).size(), 1, 3000);
        f.server.setReply(api + "airport/ZSPD/runways", body, httpStatus);
        QSignalSpy ready(f.provider.get(), &OnlineNavDataProvider::runwaysReady);
        f.provider->fetchRunways(QStringLiteral("ZSPD"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "airport/ZSPD/runways").size(), 1, 3000);
        if (emitted)
            QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 3000);
        else
            QTest::qWait(100);
        QCOMPARE(ready.size(), emitted);
        QCOMPARE(f.provider->runways(QStringLiteral("ZSPD")).size(), runways);
        if (emitted && runways) {
            // The body does give 17L a reciprocal_ident of 35R, but this answer does not carry it
            // into the record, whereas the airport details do. The airport code is again taken
            // from the request.
            QVERIFY(f.provider->runways(QStringLiteral("ZSPD")).first().reciprocalIdent.isEmpty());
            QCOMPARE(f.provider->runways(QStringLiteral("ZSPD")).first().airportIcao, QStringLiteral("ZSPD"));
        }
        // The key is free again in every case.
        f.provider->fetchRunways(QStringLiteral("ZSPD"));
        // Unlike the details, runways that were answered may be asked for again, so a second
        // request is expected after success as well as after failure.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "airport/ZSPD/runways").size(), 2, 3000);
    }

    void procedureAnswersReplaceTheirTypeOnly()
    {
        OnlineFixture f;
        QVERIFY(f.connected());
        f.server.setReply(api + "route/sids", R"({"sids":[{"name":"PIK1A","runway_ident":"17L"},{"name":"PIK1B"}]})");
        f.server.setReply(api + "route/stars", R"({"stars":[{"name":"GIT1A","runway_ident":"35R"}]})");
        QSignalSpy ready(f.provider.get(), &OnlineNavDataProvider::proceduresReady);
        // Both fetches are under way together, for one airport but with different types, and
        // neither swallows the other: two signals follow.
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QString());
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("STAR"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 3000);
        // An empty type means all types: two SIDs and one STAR.
        QCOMPARE(f.provider->procedures(QStringLiteral("ZSPD"), QString()).size(), 3);
        const auto stars = f.provider->procedures(QStringLiteral("ZSPD"), QStringLiteral("STAR"));
        QCOMPARE(stars.size(), 1);
        QCOMPARE(stars.first().runway, QStringLiteral("35R"));
        QCOMPARE(stars.first().airportIcao, QStringLiteral("ZSPD"));

        // A STAR answer holding only "sids" empties the STARs; the SIDs stay.
        f.server.setReply(api + "route/stars", R"({"sids":[{"name":"X"}]})");
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("STAR"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, 3000);
        QCOMPARE(ready.last(), (QVariantList{"ZSPD", "STAR"}));
        QVERIFY(f.provider->procedures(QStringLiteral("ZSPD"), QStringLiteral("STAR")).isEmpty());
        QCOMPARE(f.provider->procedures(QStringLiteral("ZSPD"), QStringLiteral("SID")).size(), 2);

        // Not an object: list unchanged, signal still; lower-case "star" reads "sids".
        f.server.setReply(api + "route/sids", "nope");
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 4, 3000);
        QCOMPARE(f.provider->procedures(QStringLiteral("ZSPD"), QStringLiteral("SID")).size(), 2);
        f.server.setReply(api + "route/sids", R"({"sids":[{"name":"LOW1"}]})");
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("star"), QString());
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 5, 3000);
        // Procedures are filed under the type as it was asked for, so LOW1 sits under "star" and
        // the two stored under "SID" stay, as the last check confirms.
        QCOMPARE(f.provider->procedures(QStringLiteral("ZSPD"), QStringLiteral("star")).value(0).name,
                 QStringLiteral("LOW1"));

        // A network error: no signal, nothing changed.
        f.server.setReply(api + "route/sids", R"({"sids":[]})", 500);
        f.provider->fetchProcedures(QStringLiteral("ZSPD"), QStringLiteral("SID"), QString());
        // The fourth on this path, after the first SID ask, the one answered with "nope" and the
        // lower-case "star".
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "route/sids").size(), 4, 3000);
        QTest::qWait(100);
        // The five signals came from the first two answers, the emptied STARs, "nope" and LOW1;
        // the error adds none.
        QCOMPARE(ready.size(), 5);
        QCOMPARE(f.provider->procedures(QStringLiteral("ZSPD"), QStringLiteral("SID")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_OnlineReplies)
#include "tst_onlinereplies.moc"
