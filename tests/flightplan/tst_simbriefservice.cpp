/*
 * Checks how SimBriefService turns a user name or an address into an HTTP request, and the XML
 * reply into flight plan data or an error text. The network tests give a LocalHttpServer a canned
 * reply for a path, hand its address to the service, start the fetch and wait on signal spies,
 * because the reply arrives through the event loop. The parsing tests need no server: they call
 * parse() for the bare record, or parseOFPXml(), which has emitted its signal by the time it
 * returns. Each test slot builds its own server and service, so nothing carries over from one
 * table row to the next.
 */
#include "flightplan/simbriefservice.h"
#include "support/localhttpserver.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// loopback() sets no path, so the service has to ask for this one by itself. Replies are
// registered under it, and requestPathAndItems() compares it with what arrived.
const QByteArray fetcherPath("/api/xml.fetcher.php");

// Fields not set here keep their defaults; failedReplies() then narrows the size and time limits
// on the result. The scheme has to be replaced because the default is https, and the port has to
// be read from the running server.
SimBriefService::Endpoint loopback(const LocalHttpServer& server)
{
    SimBriefService::Endpoint endpoint;
    endpoint.scheme = QStringLiteral("http");
    endpoint.host = server.baseUrl().host();
    endpoint.port = server.baseUrl().port();
    return endpoint;
}

// Adds the XML declaration and the root element around the given children. The tail "\n</OFP>\n"
// is 8 bytes long, a length that cutOffReply_data() relies on to remove exactly the root's end.
QByteArray ofp(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OFP>\n" + inner + "\n</OFP>\n";
}

// Two airports are enough for a plan to count as valid, so rows that should fail for another
// reason use this as their body. It is 105 bytes long, well under the 1024 byte bound of
// failedReplies().
const QByteArray minimalOfp = ofp("<origin>ZSPD</origin><destination>ZBAA</destination>");

// SimBrief's own reply layout: the airports and the aircraft are groups of child elements, the
// times are seconds; the alternate has a distance of its own, the ATC section a route of its own,
// and the navlog's fixes carry names, distances and positions.
const char publishedOfp[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<OFP>\n"
    "  <fetch>\n"
    "    <userid>123456</userid>\n"
    "    <static_id></static_id>\n"
    "    <status>Success</status>\n"
    "    <time>0.0312</time>\n"
    "  </fetch>\n"
    "  <params>\n"
    "    <request_id>87654321</request_id>\n"
    "    <units>kgs</units>\n"
    "  </params>\n"
    "  <general>\n"
    "    <icao_airline>CES</icao_airline>\n"
    "    <flight_number>5101</flight_number>\n"
    "    <cruise_profile>CI 30</cruise_profile>\n"
    "    <initial_altitude>31100</initial_altitude>\n"
    "    <cruise_tas>452</cruise_tas>\n"
    "    <route_distance>588</route_distance>\n"
    "    <air_distance>601</air_distance>\n"
    "    <route>PIKAS G330 PIMOL A593 DALIM</route>\n"
    "  </general>\n"
    "  <origin>\n"
    "    <icao_code>ZSPD</icao_code>\n"
    "    <iata_code>PVG</iata_code>\n"
    "    <elevation>13</elevation>\n"
    "    <pos_lat>31.143378</pos_lat>\n"
    "    <pos_long>121.805214</pos_long>\n"
    "    <plan_rwy>17L</plan_rwy>\n"
    "  </origin>\n"
    "  <destination>\n"
    "    <icao_code>ZBAA</icao_code>\n"
    "    <plan_rwy>36R</plan_rwy>\n"
    "  </destination>\n"
    "  <alternate>\n"
    "    <icao_code>ZBTJ</icao_code>\n"
    "    <distance>72</distance>\n"
    "    <route>DCT</route>\n"
    "  </alternate>\n"
    "  <navlog>\n"
    "    <fix>\n"
    "      <ident>PIKAS</ident>\n"
    "      <name>PIKAS</name>\n"
    "      <type>wpt</type>\n"
    "      <via_airway>PIK11D</via_airway>\n"
    "      <distance>24</distance>\n"
    "      <pos_lat>31.283333</pos_lat>\n"
    "      <pos_long>121.633333</pos_long>\n"
    "    </fix>\n"
    "    <fix>\n"
    "      <ident>PIMOL</ident>\n"
    "      <type>wpt</type>\n"
    "      <distance>112</distance>\n"
    "    </fix>\n"
    "  </navlog>\n"
    "  <aircraft>\n"
    "    <icaocode>A320</icaocode>\n"
    "    <name>A320-200</name>\n"
    "  </aircraft>\n"
    "  <fuel>\n"
    "    <plan_ramp>9850</plan_ramp>\n"
    "  </fuel>\n"
    "  <times>\n"
    "    <est_time_enroute>7440</est_time_enroute>\n"
    "  </times>\n"
    "  <weights>\n"
    "    <payload>14250</payload>\n"
    "    <est_zfw>56750</est_zfw>\n"
    "    <est_tow>66500</est_tow>\n"
    "    <est_ldw>58900</est_ldw>\n"
    "  </weights>\n"
    "  <atc>\n"
    "    <callsign>CES5101</callsign>\n"
    "    <route>PIK11D PIKAS G330 PIMOL A593 DALIM</route>\n"
    "  </atc>\n"
    "</OFP>\n";

} // namespace

// Qt Test finds tests through the private slots: a method moved out of that section would silently
// stop running. A slot ending in _data is no test itself but fills the table for the slot named
// before the suffix.
class tst_SimBriefService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Names made of characters that have a meaning in a query: put in unencoded, "a&b=c" would
    // arrive as username=a plus a second item b=c, and "id#7" would lose everything from the "#"
    // on.
    void requestPathAndItems_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("plain") << "pilot1";
        QTest::newRow("ampersand and equals") << "a&b=c";
        QTest::newRow("plus") << "first+last";
        QTest::newRow("hash") << "id#7";
        // The blanks at both ends have to arrive too, so a service that trims the name fails this
        // row.
        QTest::newRow("blanks") << " two words ";
        QTest::newRow("non-ascii") << QStringLiteral("飞行员é");
        QTest::newRow("percent and slash") << "50%/x?y";
    }
    void requestPathAndItems()
    {
        QFETCH(QString, user);
        LocalHttpServer server;
        QVERIFY(server.isListening());
        server.setReply(fetcherPath, minimalOfp);
        SimBriefService service;
        service.setEndpoint(loopback(server));
        // Connected before the fetch starts, so that no signal can slip past uncounted.
        QSignalSpy received(&service, &SimBriefService::ofpReceived);
        service.fetchOFP(user);
        // Waiting for the signal means the round trip is over, so the request list read next is
        // complete.
        QTRY_COMPARE(received.count(), 1);
        const QList<LocalHttpServer::Request> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        const LocalHttpServer::Request& request = requests.at(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, fetcherPath);
        // Lists compare element by element, so the order counts as well as the content: the user
        // name first, then json=0, which goes with a parser that reads XML.
        const QList<QPair<QString, QString>> expected = {{QStringLiteral("username"), user},
                                                         {QStringLiteral("json"), QStringLiteral("0")}};
        QCOMPARE(request.queryItems(), expected);
        // A raw "+" would be read as a blank by the server.
        QVERIFY(!request.query.contains('+'));
        QVERIFY(request.body.isEmpty());
    }

    // The refusal has to come from within the call: the error count is compared directly after
    // fetchOFP(), with no turn of the event loop in between.
    void emptyUserNameSendsNothing()
    {
        LocalHttpServer server;
        SimBriefService service;
        service.setEndpoint(loopback(server));
        QSignalSpy errors(&service, &SimBriefService::ofpError);
        service.fetchOFP(QString());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("用户名不能为空"));
        // A valid fetch afterwards is the first request the server sees.
        server.setReply(fetcherPath, minimalOfp);
        QSignalSpy received(&service, &SimBriefService::ofpReceived);
        service.fetchOFP(QStringLiteral("x"));
        QTRY_COMPARE(received.count(), 1);
        // A request sent for the empty name would make this 2. Counting after a completed fetch
        // proves the silence without waiting some fixed time for nothing to happen.
        QCOMPARE(server.requests().size(), 1);
    }

    // Replies that end in ofpError, each with its text (a prefix where the network layer words it).
    void failedReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind"); // "plain", "declared", "trickle", "stall"
        // An empty text here leaves the wording open; failedReplies() then asks for some message
        // other than the parser's.
        QTest::addColumn<QString>("error");
        QTest::newRow("http 400") << 400 << QByteArray("<OFP><fetch><status>Error</status></fetch></OFP>")
                                  << "plain" << "";
        // The body is a complete valid plan, so the HTTP status alone has to make the fetch fail.
        QTest::newRow("http 500") << 500 << minimalOfp << "plain" << "";
        QTest::newRow("not xml") << 200 << QByteArray("{\"json\": true}") << "plain"
                                 << QStringLiteral("解析 SimBrief XML 失败");
        QTest::newRow("empty") << 200 << QByteArray() << "plain" << QStringLiteral("解析 SimBrief XML 失败");
        QTest::newRow("no origin") << 200 << ofp("<destination>ZBAA</destination>") << "plain"
                                   << QStringLiteral("解析 SimBrief XML 失败");
        // The bytes ff and fe occur nowhere in valid UTF-8, and the root is not closed either; the
        // outcome has to be the ordinary parse error.
        QTest::newRow("non-utf-8 bytes") << 200 << QByteArray("<OFP><origin>\xff\xfe</origin>\x80\x81") << "plain"
                                         << QStringLiteral("解析 SimBrief XML 失败");
        // Trailing blanks leave the plan well-formed, so size is the sole ground for refusing it:
        // 4096 blanks against a bound of 1024 bytes.
        QTest::newRow("huge reply") << 200 << ofp("<origin>ZSPD</origin><destination>ZBAA</destination>"
                                                  + QByteArray(4096, ' '))
                                    << "plain" << QStringLiteral("SimBrief reply larger than 1024 bytes");
        // With no length announced, the bound can be applied only to the bytes as they come in.
        QTest::newRow("huge reply without a length") << 200 << ofp(QByteArray(4096, ' ')) << "nolength"
                                                     << QStringLiteral("SimBrief reply larger than 1024 bytes");
        // The body has 105 bytes but 1048576 are announced and the connection stays open. The size
        // text, rather than the time-out text, shows that the announced length is enough to refuse
        // the reply.
        QTest::newRow("declared length over the bound") << 200 << minimalOfp << "declared"
                                                        << QStringLiteral("SimBrief reply larger than 1024 bytes");
        // The first 160 bytes are 45 of declaration and root, 52 of airports and 63 of navlog,
        // ending just before the ">" of the second closing ident tag. Both airports are already
        // read by then. Without a length a closed connection is a normal end of the reply, which
        // leaves the parser to notice the cut.
        QTest::newRow("cut off mid-navlog, connection closed")
            << 200
            << ofp("<origin>ZSPD</origin><destination>ZBAA</destination><navlog><fix><ident>PIKAS</ident></fix>"
                   "<fix><ident>PIMOL</ident></fix>")
                   .left(160)
            << "nolength" << QStringLiteral("解析 SimBrief XML 失败");
        // Here 205 bytes are announced and 105 come. The plan itself is whole, so the failure has
        // to be seen at the network level, and the parser's text would be wrong.
        QTest::newRow("connection closed before the declared length") << 200 << minimalOfp << "short" << "";
        // Despite the 400, the body is read for its status, which is passed on behind the prefix
        // "SimBrief: ".
        QTest::newRow("unknown user")
            << 400 << QByteArray("<OFP><fetch><userid></userid><status>Error: Unknown UserID</status></fetch></OFP>")
            << "plain" << QStringLiteral("SimBrief: Error: Unknown UserID");
        // The fetcher's status says the plan failed although the reply names both airports.
        QTest::newRow("status error with airports")
            << 200
            << QByteArray("<OFP><fetch><userid>1</userid><static_id/><status>Error: Unknown UserID</status></fetch>"
                          "<origin><icao_code>ZSPD</icao_code></origin>"
                          "<destination><icao_code>ZBAA</icao_code></destination></OFP>")
            << "plain" << QStringLiteral("SimBrief: Error: Unknown UserID");
        // The server takes the request and stays silent, so the service's own time limit has to
        // end the wait.
        QTest::newRow("no answer") << 200 << minimalOfp << "stall"
                                   << QStringLiteral("SimBrief request took longer than 300 ms");
    }
    void failedReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, error);
        LocalHttpServer server;
        LocalHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.contentType = "text/xml";
        // The kind shapes how the reply is sent, independently of its status and body: "stall"
        // holds it back and "nolength" leaves out the length. A "plain" row sets none of these
        // switches.
        reply.stall = kind == QLatin1String("stall");
        reply.omitLength = kind == QLatin1String("nolength");
        if (kind == QLatin1String("declared")) {
            reply.declaredLength = 1 << 20;
            reply.keepOpen = true;
        }
        if (kind == QLatin1String("short"))
            reply.declaredLength = body.size() + 100;
        server.setReply(fetcherPath, reply);
        SimBriefService service;
        SimBriefService::Endpoint endpoint = loopback(server);
        // Limits small enough to be reached quickly. The table's error texts quote both numbers,
        // so changing 1024 or 300 here means changing the rows as well.
        endpoint.maxReplyBytes = 1024;
        endpoint.timeoutMs = 300;
        service.setEndpoint(endpoint);
        QSignalSpy received(&service, &SimBriefService::ofpReceived);
        QSignalSpy errors(&service, &SimBriefService::ofpError);
        service.fetchOFP(QStringLiteral("pilot"));
        // The wait is far longer than the 300 ms limit, so a slow machine does not fail the test.
        // Once the error has come, a plan must not have been delivered beside it.
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        QCOMPARE(received.count(), 0);
        const QString message = errors.at(0).at(0).toString();
        QVERIFY(!message.isEmpty());
        // Where the network layer words the message, the test just makes sure that the parser's
        // text did not take its place, which would mean a failed transfer had been parsed.
        if (!error.isEmpty())
            QCOMPARE(message, error);
        else
            QVERIFY2(message != QStringLiteral("解析 SimBrief XML 失败"), qPrintable(message));
    }

    void importFromUrl_data()
    {
        // The placeholder is needed because the server's port is known only once it runs, after
        // the table has been built.
        QTest::addColumn<QString>("address"); // "{base}" stands for the loopback server
        QTest::addColumn<bool>("received");
        QTest::newRow("http") << "{base}/ofp.xml" << true;
        QTest::newRow("missing path") << "{base}/none.xml" << false;
        // The scheme alone decides: a file address must end in an error whether or not such a file
        // exists.
        QTest::newRow("file address") << "file:///etc/hostname" << false;
        QTest::newRow("not an address") << "::" << false;
    }
    // No endpoint is set, since the caller's address already holds scheme, host and port.
    void importFromUrl()
    {
        QFETCH(QString, address);
        QFETCH(bool, received);
        LocalHttpServer server;
        server.setReply("/ofp.xml", minimalOfp);
        SimBriefService service;
        QSignalSpy ok(&service, &SimBriefService::ofpReceived);
        QSignalSpy errors(&service, &SimBriefService::ofpError);
        // A slash at the end has to go, or "{base}/ofp.xml" would become "//ofp.xml", which is not
        // the path registered above.
        QString base = server.baseAddress();
        if (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        service.importFromUrl(address.replace(QStringLiteral("{base}"), base));
        // Waiting on the sum ends the wait for either outcome, and the next line tells which one
        // it was. Waiting for the expected signal alone would turn a wrong outcome into a
        // time-out.
        QTRY_COMPARE(ok.count() + errors.count(), 1);
        QCOMPARE(ok.count(), received ? 1 : 0);
    }

    // Each row gives some XML, the field to look at and the value it should have. The field is a
    // name that parse() maps to a member, or to a text joined from several members.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("origin trimmed, upper case") << ofp("<origin> zspd </origin>") << "origin" << QVariant("ZSPD");
        QTest::newRow("destination") << ofp("<destination>zbaa</destination>") << "destination" << QVariant("ZBAA");
        QTest::newRow("route keeps its case") << ofp("<route> Pikas G330 pimol </route>") << "route"
                                              << QVariant("Pikas G330 pimol");
        QTest::newRow("aircraft") << ofp("<aircraftICAO> A320 </aircraftICAO>") << "aircraftIcao" << QVariant("A320");
        QTest::newRow("aircraft name") << ofp("<aircraftName>A320-200</aircraftName>") << "aircraftName"
                                       << QVariant("A320-200");
        // XML names differ by case, so this element is unknown and origin stays empty.
        QTest::newRow("element names are case-sensitive") << ofp("<Origin>ZSPD</Origin>") << "origin" << QVariant("");
        // Flight levels count hundreds of feet: 350 becomes 35000.
        QTest::newRow("flight level") << ofp("<flightlevel>350</flightlevel>") << "cruiseAltitude" << QVariant(35000);
        // The number is not picked out of the text; anything but a plain integer gives 0.
        QTest::newRow("FL350") << ofp("<flightlevel>FL350</flightlevel>") << "cruiseAltitude" << QVariant(0);
        // 30000000 fits an int, but times 100 it is 3000000000, above 2147483647. The product has
        // to be checked, not just the number read.
        QTest::newRow("flight level past int when multiplied") << ofp("<flightlevel>30000000</flightlevel>")
                                                               << "cruiseAltitude" << QVariant(0);
        QTest::newRow("flight level beyond int") << ofp("<flightlevel>99999999999</flightlevel>") << "cruiseAltitude"
                                                 << QVariant(0);
        QTest::newRow("ktas") << ofp("<cruisektas>452</cruisektas>") << "cruiseKtas" << QVariant(452);
        // A fraction makes the value unreadable as an integer and gives 0; it is not rounded to
        // 452 or 453.
        QTest::newRow("ktas with fraction") << ofp("<cruisektas>452.5</cruisektas>") << "cruiseKtas" << QVariant(0);
        QTest::newRow("ktas nan") << ofp("<cruisektas>nan</cruisektas>") << "cruiseKtas" << QVariant(0);
        QTest::newRow("distance") << ofp("<distance>588.5</distance>") << "distance" << QVariant(588.5);
        // Text such as "inf" can convert to a double without an error, so the result has to be
        // tested for being finite as well.
        QTest::newRow("distance inf") << ofp("<distance>inf</distance>") << "distance" << QVariant(0.0);
        // Distances occur at two depths of the navlog, 12 in a fix and 13 directly below it, both
        // after the plan's own. Neither may replace 588.
        QTest::newRow("a fix's distance ignored")
            << ofp("<distance>588</distance><navlog><fix><ident>A</ident><distance>12</distance></fix>"
                   "<distance>13</distance></navlog>")
            << "distance" << QVariant(588.0);
        // For plain values the last occurrence counts. Times behave differently: their occurrences
        // add up.
        QTest::newRow("later element replaces") << ofp("<distance>1</distance><distance>2</distance>") << "distance"
                                                << QVariant(2.0);
        // 0:25 is 25 minutes and 2:10 is 130, together 155.
        QTest::newRow("times add up") << ofp("<estgroundtime>0:25</estgroundtime><estflighttime>2:10</estflighttime>")
                                      << "estimatedMinutes" << QVariant(155);
        // A time has to have exactly two parts. "2:10:00" is dropped whole instead of being read
        // as 2:10, and the 25 minutes remain.
        QTest::newRow("three-part time adds nothing")
            << ofp("<estgroundtime>0:25</estgroundtime><estflighttime>2:10:00</estflighttime>") << "estimatedMinutes"
            << QVariant(25);
        QTest::newRow("every occurrence adds")
            << ofp("<estflighttime>1:00</estflighttime><estflighttime>1:00</estflighttime>") << "estimatedMinutes"
            << QVariant(120);
        // A part that is no integer counts as 0 while the other is still used: 0 hours and 30
        // minutes.
        QTest::newRow("time parts not integers") << ofp("<estflighttime>x:30</estflighttime>") << "estimatedMinutes"
                                                 << QVariant(30);
        // The hours fit an int, but 60 times as many minutes do not, so the time adds nothing.
        QTest::newRow("time beyond int") << ofp("<estflighttime>2147483647:00</estflighttime>") << "estimatedMinutes"
                                         << QVariant(0);
        // Five values are checked at once as one text, in the order fuel, payload, zfw, tow, ldw.
        // 14250.5 just fits the six significant digits that arg() prints for a double; a longer
        // number would be rounded in the comparison.
        QTest::newRow("fuel and weights")
            << ofp("<fuel_plan_ramp>9850</fuel_plan_ramp><payload>14250.5</payload><zfw>56750</zfw>"
                   "<tow>66000</tow><ldw>59000</ldw>")
            << "weights" << QVariant("9850 14250.5 56750 66000 59000");
        QTest::newRow("navlog idents")
            << ofp("<navlog><fix><ident>SHA</ident></fix><fix><ident> PIKAS </ident></fix>"
                   "<fix><ident>IBEG</ident><name>x</name></fix></navlog>")
            << "navlogFixes" << QVariant("SHA PIKAS IBEG");
        // Idents are joined by one blank, so an empty one shows as two blanks in a row, and the
        // number of fixes can still be told from the text.
        QTest::newRow("empty ident keeps its blank")
            << ofp("<navlog><fix><ident>SHA</ident></fix><fix><ident></ident></fix><fix><ident>IBEG</ident></fix>"
                   "</navlog>")
            << "navlogFixes" << QVariant("SHA  IBEG");
        // The expected text is the origin, a blank and an empty route: neither XXXX nor r may leak
        // out of the navlog.
        QTest::newRow("table names inside the navlog skipped")
            << ofp("<navlog><fix><ident>SHA</ident><origin>XXXX</origin></fix><route>r</route></navlog>"
                   "<origin>ZSPD</origin>")
            << "origin route" << QVariant("ZSPD ");
        QTest::newRow("origin with child elements")
            << ofp("<origin>\n<icao_code>ZSPD</icao_code>\n</origin><destination>ZBAA</destination>") << "valid"
            << QVariant(true);
        // Of the group's children icao_code is taken and iata_code passed over, with the same
        // trimming and upper case as for the flat form.
        QTest::newRow("grouped origin, code in lower case")
            << ofp("<origin><iata_code>PVG</iata_code><icao_code> zspd </icao_code><name>Pudong</name></origin>")
            << "origin" << QVariant("ZSPD");
        QTest::newRow("group without a code") << ofp("<origin><name>Pudong</name></origin>") << "origin"
                                              << QVariant("");
        // 7469 / 60 is 124.48, which rounds to 124.
        QTest::newRow("time en route in seconds, rounded to minutes")
            << ofp("<times><est_time_enroute>7469</est_time_enroute></times>") << "estimatedMinutes" << QVariant(124);
        // 600 seconds are 10 minutes. They replace the flat hour; adding both would give 70.
        QTest::newRow("seconds win over the flat times")
            << ofp("<estflighttime>1:00</estflighttime><times><est_time_enroute>600</est_time_enroute></times>")
            << "estimatedMinutes" << QVariant(10);
        // The alternate's distance has the same element name as the flat one and comes later, so
        // "last one counts" must not apply once route_distance has been read.
        QTest::newRow("route distance wins over a later flat distance")
            << ofp("<general><route_distance>588</route_distance></general><alternate><distance>72</distance>"
                   "</alternate>")
            << "distance" << QVariant(588.0);
        // This value is already in feet and is taken as it stands, unlike flightlevel, which is
        // multiplied by 100.
        QTest::newRow("initial altitude in feet") << ofp("<general><initial_altitude>31100</initial_altitude></general>")
                                                  << "cruiseAltitude" << QVariant(31100);
        // Dropping 4 bytes leaves "</O" of the closing tag: both airports are there, but the
        // document is not finished.
        QTest::newRow("cut off") << QByteArray(minimalOfp).left(minimalOfp.size() - 4) << "valid" << QVariant(false);
        QTest::newRow("both airports") << minimalOfp << "valid" << QVariant(true);
        // The accented letter takes two bytes in UTF-8; the kept text must hold it as one
        // character.
        QTest::newRow("raw xml kept") << QByteArray("<OFP>é</OFP>") << "rawXml" << QVariant(QStringLiteral("<OFP>é</OFP>"));
    }
    void parse()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        const SimBriefService::OFPData d = SimBriefService::parse(xml);
        // Stays an invalid variant when the row's field matches no branch, so a new field name in
        // the table needs a branch here.
        QVariant actual;
        if (field == QLatin1String("origin"))
            actual = d.origin;
        else if (field == QLatin1String("destination"))
            actual = d.destination;
        else if (field == QLatin1String("route"))
            actual = d.route;
        else if (field == QLatin1String("aircraftIcao"))
            actual = d.aircraftIcao;
        else if (field == QLatin1String("aircraftName"))
            actual = d.aircraftName;
        else if (field == QLatin1String("cruiseAltitude"))
            actual = d.cruiseAltitude;
        else if (field == QLatin1String("cruiseKtas"))
            actual = d.cruiseKtas;
        else if (field == QLatin1String("distance"))
            actual = d.distance;
        else if (field == QLatin1String("estimatedMinutes"))
            actual = d.estimatedMinutes;
        else if (field == QLatin1String("weights"))
            actual = QStringLiteral("%1 %2 %3 %4 %5").arg(d.fuelRamp).arg(d.payload).arg(d.zfw).arg(d.tow).arg(d.ldw);
        else if (field == QLatin1String("navlogFixes"))
            actual = d.navlogFixes;
        else if (field == QLatin1String("origin route"))
            actual = d.origin + QLatin1Char(' ') + d.route;
        else if (field == QLatin1String("valid"))
            actual = d.valid;
        else if (field == QLatin1String("rawXml"))
            actual = d.rawXml;
        QCOMPARE(actual, value);
    }

    // Every value from where the service's reply has it: never the alternate's distance, the ATC
    // route or a navlog fix's values.
    void publishedLayout()
    {
        SimBriefService service;
        QSignalSpy received(&service, &SimBriefService::ofpReceived);
        // No event loop turns before the count is compared, so the signal has to be emitted inside
        // this call.
        service.parseOFPXml(publishedOfp);
        QCOMPARE(received.count(), 1);
        const auto d = received.at(0).at(0).value<SimBriefService::OFPData>();
        QVERIFY(d.valid);
        QCOMPARE(d.origin, QStringLiteral("ZSPD"));
        QCOMPARE(d.destination, QStringLiteral("ZBAA"));
        // The reply has three routes: this one from the general group, DCT for the alternate, and
        // the ATC one that starts with PIK11D.
        QCOMPARE(d.route, QStringLiteral("PIKAS G330 PIMOL A593 DALIM"));
        QCOMPARE(d.aircraftIcao, QStringLiteral("A320"));
        QCOMPARE(d.aircraftName, QStringLiteral("A320-200"));
        QCOMPARE(d.cruiseAltitude, 31100);
        QCOMPARE(d.cruiseKtas, 452);
        // Five elements hold distances: 588 and the 601 air miles in the general group, 72 for the
        // alternate, 24 and 112 in the navlog.
        QCOMPARE(d.distance, 588.0);
        // 7440 seconds divided by 60.
        QCOMPARE(d.estimatedMinutes, 124);
        QCOMPARE(d.fuelRamp, 9850.0);
        QCOMPARE(d.payload, 14250.0);
        QCOMPARE(d.zfw, 56750.0);
        QCOMPARE(d.tow, 66500.0);
        QCOMPARE(d.ldw, 58900.0);
        QCOMPARE(d.navlogFixes, QStringLiteral("PIKAS PIMOL"));
        QVERIFY(d.originPlace.known);
        QCOMPARE(d.originPlace.lat, 31.143378);
        QCOMPARE(d.originPlace.lon, 121.805214);
        // The destination group has no position. The known flag keeps that apart from a real place
        // at 0, 0.
        QVERIFY(!d.destinationPlace.known);
        QCOMPARE(d.navlog.size(), 2);
        QCOMPARE(d.navlog.at(0).ident, QStringLiteral("PIKAS"));
        QCOMPARE(d.navlog.at(0).type, QStringLiteral("wpt"));
        QVERIFY(d.navlog.at(0).place.known);
        QCOMPARE(d.navlog.at(0).place.lat, 31.283333);
        QCOMPARE(d.navlog.at(0).place.lon, 121.633333);
        QCOMPARE(d.navlog.at(1).ident, QStringLiteral("PIMOL"));
        // The second fix gives no position, and must not inherit the one of the fix before it.
        QVERIFY(!d.navlog.at(1).place.known);
    }

    // A reply that ends before its document does is refused whole, wherever it was cut, in either
    // layout.
    void cutOffReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("length");
        // Flat layout with elements on both sides of the navlog, so that a cut can fall inside it
        // or behind it. The cut lengths are searched in the text and move along when it is edited.
        const QByteArray flat = ofp("<origin>ZSPD</origin><destination>ZBAA</destination><navlog><fix><ident>PIKAS"
                                    "</ident></fix><fix><ident>PIMOL</ident></fix></navlog><route>PIKAS PIMOL</route>");
        const QByteArray grouped(publishedOfp);
        QTest::newRow("inside the navlog") << flat << int(flat.indexOf("<ident>PIMOL"));
        QTest::newRow("after the navlog") << flat << int(flat.indexOf("<route>"));
        // Removes exactly "\n</OFP>\n". Every element of the plan is complete then, and just the
        // root is left open.
        QTest::newRow("before the closing tag") << flat << int(flat.size() - 8);
        QTest::newRow("service's layout, inside the navlog") << grouped << int(grouped.indexOf("<ident>PIMOL"));
        QTest::newRow("service's layout, before the closing tag") << grouped << int(grouped.size() - 8);
    }
    void cutOffReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, length);
        // The whole reply has to be valid first, otherwise the refusal of the cut one would prove
        // nothing.
        QVERIFY(SimBriefService::parse(reply).valid);
        const QByteArray cut = reply.left(length);
        QVERIFY(!SimBriefService::parse(cut).valid);
        SimBriefService service;
        QSignalSpy received(&service, &SimBriefService::ofpReceived);
        QSignalSpy errors(&service, &SimBriefService::ofpError);
        // The same bytes go through the signalling entry point, which has to agree with parse()
        // and report one error with no plan beside it.
        service.parseOFPXml(cut);
        QCOMPARE(received.count(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("解析 SimBrief XML 失败"));
    }

    // Takes a flat reply through the network path and checks that the record in the signal is
    // converted in the same way: codes in upper case, level 310 as 31000 feet, and the XML text
    // kept.
    void receivedRecordCarriesEveryField()
    {
        LocalHttpServer server;
        server.setReply(fetcherPath,
                        ofp("<origin>zspd</origin><destination>zbaa</destination><flightlevel>310</flightlevel>"
                            "<cruisektas>452</cruisektas><navlog><fix><ident>PIKAS</ident></fix></navlog>"));
        SimBriefService service;
        service.setEndpoint(loopback(server));
        QSignalSpy received(&service, &SimBriefService::ofpReceived);
        service.fetchOFP(QStringLiteral("pilot"));
        QTRY_COMPARE(received.count(), 1);
        const auto d = received.at(0).at(0).value<SimBriefService::OFPData>();
        QVERIFY(d.valid);
        QCOMPARE(d.origin, QStringLiteral("ZSPD"));
        QCOMPARE(d.destination, QStringLiteral("ZBAA"));
        QCOMPARE(d.cruiseAltitude, 31000);
        QCOMPARE(d.cruiseKtas, 452);
        QCOMPARE(d.navlogFixes, QStringLiteral("PIKAS"));
        QVERIFY(d.rawXml.contains(QLatin1String("<flightlevel>310</flightlevel>")));
    }

    // The network tests overwrite scheme and host, so this is where the defaults are checked.
    // Nothing is sent.
    void defaultEndpointIsSimBrief()
    {
        const SimBriefService::Endpoint endpoint;
        QCOMPARE(endpoint.scheme, QStringLiteral("https"));
        QCOMPARE(endpoint.host, QStringLiteral("www.simbrief.com"));
    }
};

// Creates the application object whose event loop the network tests wait on. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_SimBriefService)
#include "tst_simbriefservice.moc"
