/*
 * Drives the weather service against a loopback HTTP server and checks what it asks for, emits and
 * caches, including failed, stalled and simultaneous fetches. The rest starts from a filled
 * WeatherInjection and follows it to the simulators: as X-Plane datarefs, as an observation text,
 * and through the dispatcher to a SimConnect or bridge back-end. Slots ending in _data supply the
 * rows that Qt Test feeds one by one to the slot of the same name. A fake or peer has to report
 * its connection before weather is injected, and what bring-up sent is cleared first so that only
 * the injection is compared.
 */
#include "online/weatherservice.h"
#include "sim/simoperationdispatcher.h"
#include "sim/simconnectbackend.h"
#include "sim/vantrelclient.h"
#include "sim/xplanebackend.h"
#include "support/bridgepeer.h"
#include "support/fakesimconnect.h"
#include "support/localhttpserver.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Path without a query: setReply() is keyed by it, so one reply serves whatever station code the
// request carries in "id".
const QByteArray MetarPath = "/metar.php";

// One fully filled injection shared by the X-Plane, observation, SimConnect and bridge tests.
// Changing a value here means changing the expected strings and dataref lists of all of them.
WeatherInjection thunderstorm()
{
    WeatherInjection w;
    w.windDirection = 240;
    w.windSpeed = 35;
    // Ten knots above the wind speed; X-Plane receives that difference as shear (45 - 35 = 10),
    // while the observation text carries the gust itself, as G45.
    w.windGust = 45;
    w.visibility = 1000;
    w.temperature = 8;
    w.dewPoint = 3;
    w.qnh = 998;
    w.precipitation = 1;
    w.turbulence = 0.7;
    WeatherInjection::Cloud cloud;
    cloud.type = QStringLiteral("OVC");
    cloud.base = 500;
    cloud.tops = 3500;
    w.clouds = {cloud};
    return w;
}

// Builds a layer 3,000 ft thick, so the expected tops below are the base plus 3000: a base of 1000
// gives tops of 4000.
WeatherInjection::Cloud cloud(const QString& type, int base)
{
    WeatherInjection::Cloud c;
    c.type = type;
    c.base = base;
    c.tops = base + 3000;
    return c;
}

using Dref = QPair<QByteArray, float>;

} // namespace

// Lets a WeatherInjection be stored in a QVariant, which is how addColumn() and QFETCH carry it
// from a data slot to its test.
Q_DECLARE_METATYPE(WeatherInjection)

class tst_WeatherService : public QObject
{
    Q_OBJECT

    // A service pointed at a fresh loopback METAR server.
    struct Rig
    {
        // Declaration order matters: the spies connect to the service, so it must exist before
        // them, and on destruction the spies go first, then the service, and the server last.
        LocalHttpServer server;
        WeatherService service;
        QSignalSpy received{&service, &WeatherService::metarReceived};
        QSignalSpy failed{&service, &WeatherService::fetchError};

        Rig() { service.setBaseUrl(server.baseAddress()); }
        // Waits up to 10 s until at least `count` fetches have ended, with a report or with an
        // error. The count runs from the Rig's construction, so a test that fetches a second time
        // must pass 2; with 1 it would return at once on the first result.
        bool finished(int count = 1)
        {
            return QTest::qWaitFor([&] { return received.size() + failed.size() >= count; }, 10000);
        }
    };

private Q_SLOTS:
    // Follows one successful fetch from end to end: the request as the server saw it, the signal's
    // code and decoded report, and the copy that lastMetar() returns afterwards.
    void requestLine()
    {
        Rig rig;
        // The body ends in a newline that the expected rawText lacks, so this also pins the
        // trimming of the reply.
        rig.server.setReply(MetarPath, "ZSPD 141200Z 24015KT 9999 Q1013\n", 200);
        rig.service.fetchMetar(QStringLiteral("ZSPD"));
        QVERIFY(rig.finished());
        QCOMPARE(rig.server.requests().size(), 1);
        QCOMPARE(rig.server.requests().first().method, QByteArray("GET"));
        QCOMPARE(rig.server.requests().first().target, QByteArray("/metar.php?id=ZSPD"));
        QCOMPARE(rig.received.size(), 1);
        QCOMPARE(rig.received.first().at(0).toString(), QStringLiteral("ZSPD"));
        const MetarData data = rig.received.first().at(1).value<MetarData>();
        QVERIFY(data.valid);
        QCOMPARE(data.rawText, QStringLiteral("ZSPD 141200Z 24015KT 9999 Q1013"));
        QCOMPARE(rig.service.lastMetar(QStringLiteral("ZSPD")).windDirection, 240);
    }

    // The server's decoded "id" is the code as given, whatever characters it holds.
    void codeEncoding_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("encoded");
        // An ampersand left bare would end the "id" value and begin a second query item; the later
        // check that there is exactly one item catches that.
        QTest::newRow("ampersand") << "ZS&D" << QByteArray("ZS%26D");
        QTest::newRow("hash") << "ZS#D" << QByteArray("ZS%23D");
        QTest::newRow("question mark") << "ZS?D" << QByteArray("ZS%3FD");
        QTest::newRow("percent") << "ZS%D" << QByteArray("ZS%25D");
        QTest::newRow("plus") << "ZS+D" << QByteArray("ZS%2BD");
        // A space has to travel as %20 and a plus as %2B. Query decoders differ on whether a bare
        // plus means a space, so neither is left open to reading.
        QTest::newRow("equals and space") << "Z=S D" << QByteArray("Z%3DS%20D");
    }

    // Compares the query twice: raw, to fix the exact escapes, and decoded, to show that the
    // server gets the code back unchanged. The signal must carry the plain code too, not its
    // escaped form.
    void codeEncoding()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, encoded);
        Rig rig;
        rig.server.setReply(MetarPath, "ZSPD 141200Z 24015KT", 200);
        rig.service.fetchMetar(code);
        QVERIFY(rig.finished());
        QCOMPARE(rig.server.requests().size(), 1);
        const LocalHttpServer::Request request = rig.server.requests().first();
        QCOMPARE(request.path, MetarPath);
        QCOMPARE(request.query, QByteArray("id=") + encoded);
        QCOMPARE(request.queryItems().size(), 1);
        QCOMPARE(request.queryItems().first().first, QStringLiteral("id"));
        QCOMPARE(request.queryItems().first().second, code);
        QCOMPARE(rig.received.first().at(0).toString(), code);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("spaces only") << 200 << QByteArray("   \n\t ") << "Empty response";
        QTest::newRow("empty") << 200 << QByteArray() << "Empty response";
        // The body is a good METAR on purpose: the HTTP status alone must make the fetch fail,
        // without the body being decoded.
        QTest::newRow("HTTP 500") << 500 << QByteArray("ZSPD 141200Z 24015KT") << "server replied";
        QTest::newRow("HTTP 404") << 404 << QByteArray("not here") << "server replied";
        // One byte over the limit, the smallest body that must be refused. The expected text is
        // that of a cancelled network operation, so the transfer is aborted rather than cut short
        // and decoded.
        QTest::newRow("oversized body") << 200 << QByteArray(WeatherService::maxReportBytes + 1, 'A')
                                        << "Operation canceled";
    }

    // A failed fetch reports the error and keeps the earlier report of the station.
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Rig rig;
        // A good first fetch fills the cache with QNH 1005. The second fetch fails, and finding
        // 1005 afterwards shows that the failure neither erased nor replaced the entry.
        rig.server.setReply(MetarPath, "ZSPD 141200Z 24015KT Q1005", 200);
        rig.service.fetchMetar(QStringLiteral("ZSPD"));
        QVERIFY(rig.finished());
        QCOMPARE(rig.service.lastMetar(QStringLiteral("ZSPD")).qnh, 1005);

        rig.server.setReply(MetarPath, body, status);
        rig.service.fetchMetar(QStringLiteral("ZSPD"));
        QVERIFY(rig.finished(2));
        QCOMPARE(rig.received.size(), 1);
        QCOMPARE(rig.failed.size(), 1);
        QCOMPARE(rig.failed.first().at(0).toString(), QStringLiteral("ZSPD"));
        // The empty-response message is compared in full. The others contain wording from Qt's
        // network layer with details around it, so only the stable part is looked for.
        if (message == QLatin1String("Empty response"))
            QCOMPARE(rig.failed.first().at(1).toString(), message);
        else
            QVERIFY2(rig.failed.first().at(1).toString().contains(message),
                     qPrintable(rig.failed.first().at(1).toString()));
        QCOMPARE(rig.service.lastMetar(QStringLiteral("ZSPD")).qnh, 1005);
        QVERIFY(rig.service.lastMetar(QStringLiteral("ZSPD")).valid);
    }

    // A non-empty 200 reply that is no METAR still counts as received: metarReceived is emitted
    // and the raw text is cached, with `valid` false. Receivers therefore have to check `valid`
    // and can't take the signal itself as proof of a usable report.
    void nonMetarBodyIsCachedInvalid()
    {
        Rig rig;
        rig.server.setReply(MetarPath, "<html>no such station</html>", 200);
        rig.service.fetchMetar(QStringLiteral("XXXX"));
        QVERIFY(rig.finished());
        QCOMPARE(rig.received.size(), 1);
        QVERIFY(!rig.received.first().at(1).value<MetarData>().valid);
        QCOMPARE(rig.service.lastMetar(QStringLiteral("XXXX")).rawText, QStringLiteral("<html>no such station</html>"));
        QVERIFY(!rig.service.lastMetar(QStringLiteral("XXXX")).valid);
    }

    // An unknown station yields a default MetarData, not an error. Its 9999 m and 1013 hPa look
    // like real weather, so `valid` is what tells the two apart.
    void neverFetchedGivesDefaults()
    {
        WeatherService service;
        const MetarData d = service.lastMetar(QStringLiteral("ZBAA"));
        QVERIFY(!d.valid);
        QCOMPARE(d.visibility, 9999);
        QCOMPARE(d.qnh, 1013);
    }

    // Holding the replies until both requests have arrived guarantees that the two fetches
    // overlap; otherwise the first could finish before the second began and nothing would be
    // tested.
    void twoFetchesKeepTheirCodes()
    {
        Rig rig;
        rig.server.setHolding(true);
        // Both requests get a body that names ZSPD, so finding a ZBAA entry shows that the code
        // comes from the request and not from the report's text.
        rig.server.setReply(MetarPath, "ZSPD 141200Z 24015KT", 200);
        rig.service.fetchMetar(QStringLiteral("ZSPD"));
        rig.service.fetchMetar(QStringLiteral("ZBAA"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.heldCount(), 2, 10000);
        rig.server.releaseHeld();
        QVERIFY(rig.finished(2));
        QStringList codes;
        for (const QList<QVariant>& signal : std::as_const(rig.received))
            codes << signal.at(0).toString();
        codes.sort();
        QCOMPARE(codes, (QStringList{"ZBAA", "ZSPD"}));
        QVERIFY(rig.service.lastMetar(QStringLiteral("ZBAA")).valid);
        QVERIFY(rig.service.lastMetar(QStringLiteral("ZSPD")).valid);
    }

    // A server that never answers ends in an error once no data moved for the transfer time-out.
    void stalledServer()
    {
        Rig rig;
        LocalHttpServer::Reply stall;
        stall.stall = true;
        rig.server.setReply(MetarPath, stall);
        // Well below the 10 s that finished() waits, so the service's own time-out ends the fetch
        // and not the test's.
        rig.service.setTransferTimeout(300);
        rig.service.fetchMetar(QStringLiteral("ZSPD"));
        QVERIFY(rig.finished());
        QCOMPARE(rig.received.size(), 0);
        QCOMPARE(rig.failed.size(), 1);
        QVERIFY(!rig.failed.first().at(1).toString().isEmpty());
    }

    // Names and units as X-Plane 11's and 12's DataRefs.txt publish them: 11 keeps its own
    // weather set in knots, 12 its region set in m/s, statute miles and pascals.
    void xplaneDatarefs_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<WeatherInjection>("weather");
        QTest::addColumn<QList<Dref>>("expected");

        // The thunderstorm's fields before and after its clouds, as each version names them.
        const QList<Dref> storm11{{"sim/weather/wind_direction_degt[0]", 240.0f},
                                  {"sim/weather/wind_speed_kt[0]", 35.0f},
                                  {"sim/weather/shear_speed_kt[0]", 10.0f},
                                  {"sim/weather/visibility_reported_m", 1000.0f},
                                  {"sim/weather/temperature_sealevel_c", 8.0f},
                                  {"sim/weather/dewpoi_sealevel_c", 3.0f},
                                  {"sim/weather/barometer_sealevel_inhg", float(998 / 33.86389)}};
        // Turbulence goes from 0..1 to X-Plane's scale of ten: 0.7 becomes 7. The rain value of
        // 0.7 is unrelated to it and comes from precipitation being set, as the later row with
        // snow and no turbulence shows.
        const QList<Dref> stormEnd11{{"sim/weather/rain_percent", 0.7f}, {"sim/weather/turbulence[0]", 7.0f}};
        // Unit conversions for 12: 35 kt * 1852 / 3600 is about 18.0 m/s, 1000 m is about 0.62
        // statute miles, and 998 hPa * 100 is 99800 Pa.
        const QList<Dref> storm12{{"sim/weather/region/wind_direction_degt[0]", 240.0f},
                                  {"sim/weather/region/wind_speed_msc[0]", float(35 * 1852.0 / 3600)},
                                  {"sim/weather/region/shear_speed_msc[0]", float(10 * 1852.0 / 3600)},
                                  {"sim/weather/region/visibility_reported_sm", float(1000 / 1609.344)},
                                  {"sim/weather/region/sealevel_temperature_c", 8.0f},
                                  {"sim/weather/region/dewpoint_deg_c[0]", 3.0f},
                                  {"sim/weather/region/sealevel_pressure_pas", 99800.0f}};
        // X-Plane 12 is asked to take the region's weather at once, after everything else.
        const QList<Dref> stormEnd12{{"sim/weather/region/rain_percent", 0.7f},
                                     {"sim/weather/region/turbulence[0]", 7.0f},
                                     {"sim/weather/region/update_immediately", 1.0f}};

        // One layer given: the two above it are cleared.
        QTest::newRow("thunderstorm, X-Plane 11")
            << 11 << thunderstorm()
            << storm11 + QList<Dref>{{"sim/weather/cloud_coverage[0]", 6.0f},
                                     {"sim/weather/cloud_base_msl_m[0]", float(500 * 0.3048)},
                                     {"sim/weather/cloud_tops_msl_m[0]", float(3500 * 0.3048)},
                                     {"sim/weather/cloud_coverage[1]", 0.0f},
                                     {"sim/weather/cloud_coverage[2]", 0.0f}}
                   + stormEnd11;
        QTest::newRow("thunderstorm, X-Plane 12")
            << 12 << thunderstorm()
            << storm12 + QList<Dref>{{"sim/weather/region/cloud_coverage_percent[0]", 1.0f},
                                     {"sim/weather/region/cloud_base_msl_m[0]", float(500 * 0.3048)},
                                     {"sim/weather/region/cloud_tops_msl_m[0]", float(3500 * 0.3048)},
                                     {"sim/weather/region/cloud_coverage_percent[1]", 0.0f},
                                     {"sim/weather/region/cloud_coverage_percent[2]", 0.0f}}
                   + stormEnd12;
        // A clear sky clears every layer; a sky nobody reported is not written at all.
        WeatherInjection clear = thunderstorm();
        // keepClouds stays false, and that is what makes an empty list mean a clear sky instead of
        // an unreported one.
        clear.clouds.clear();
        QTest::newRow("clear sky, X-Plane 11")
            << 11 << clear
            << storm11 + QList<Dref>{{"sim/weather/cloud_coverage[0]", 0.0f},
                                     {"sim/weather/cloud_coverage[1]", 0.0f},
                                     {"sim/weather/cloud_coverage[2]", 0.0f}}
                   + stormEnd11;
        WeatherInjection unknownSky = thunderstorm();
        // The OVC layer is still in the list, yet no cloud dataref is expected: keepClouds takes
        // precedence over whatever the list holds.
        unknownSky.keepClouds = true;
        QTest::newRow("sky unknown, X-Plane 12") << 12 << unknownSky << storm12 + stormEnd12;

        WeatherInjection four;
        // A gust below the default wind speed of 5 must give a shear of 0, not -5.
        four.windGust = 0;
        four.precipitation = 2;
        // X-Plane takes three layers here, so the OVC at 4000 ft is dropped. On X-Plane 11's scale
        // FEW, SCT and BKN become 1.5, 3 and 4.5, where the overcast storm above gives 6.
        four.clouds = {cloud("FEW", 1000), cloud("SCT", 2000), cloud("BKN", 3000), cloud("OVC", 4000)};
        QTest::newRow("no gust, snow, four clouds, X-Plane 11")
            << 11 << four
            << QList<Dref>{{"sim/weather/wind_direction_degt[0]", 360.0f},
                           {"sim/weather/wind_speed_kt[0]", 5.0f},
                           {"sim/weather/shear_speed_kt[0]", 0.0f},
                           {"sim/weather/visibility_reported_m", 9999.0f},
                           {"sim/weather/temperature_sealevel_c", 22.0f},
                           {"sim/weather/dewpoi_sealevel_c", 15.0f},
                           {"sim/weather/barometer_sealevel_inhg", float(1013 / 33.86389)},
                           {"sim/weather/cloud_coverage[0]", 1.5f},
                           {"sim/weather/cloud_base_msl_m[0]", float(1000 * 0.3048)},
                           {"sim/weather/cloud_tops_msl_m[0]", float(4000 * 0.3048)},
                           {"sim/weather/cloud_coverage[1]", 3.0f},
                           {"sim/weather/cloud_base_msl_m[1]", float(2000 * 0.3048)},
                           {"sim/weather/cloud_tops_msl_m[1]", float(5000 * 0.3048)},
                           {"sim/weather/cloud_coverage[2]", 4.5f},
                           {"sim/weather/cloud_base_msl_m[2]", float(3000 * 0.3048)},
                           {"sim/weather/cloud_tops_msl_m[2]", float(6000 * 0.3048)},
                           {"sim/weather/rain_percent", 0.7f},
                           {"sim/weather/turbulence[0]", 0.0f}};

        WeatherInjection equalGust;
        equalGust.windSpeed = 20;
        equalGust.windGust = 20;
        // A layer without a type is written to X-Plane as full cover (1.0). The observation text
        // treats the same layer differently and leaves it out.
        equalGust.clouds = {cloud(QString(), 1500)};
        QTest::newRow("gust equal to speed, empty cloud type, X-Plane 12")
            << 12 << equalGust
            << QList<Dref>{{"sim/weather/region/wind_direction_degt[0]", 360.0f},
                           {"sim/weather/region/wind_speed_msc[0]", float(20 * 1852.0 / 3600)},
                           {"sim/weather/region/shear_speed_msc[0]", 0.0f},
                           {"sim/weather/region/visibility_reported_sm", float(9999 / 1609.344)},
                           {"sim/weather/region/sealevel_temperature_c", 22.0f},
                           {"sim/weather/region/dewpoint_deg_c[0]", 15.0f},
                           {"sim/weather/region/sealevel_pressure_pas", 101300.0f},
                           {"sim/weather/region/cloud_coverage_percent[0]", 1.0f},
                           {"sim/weather/region/cloud_base_msl_m[0]", float(1500 * 0.3048)},
                           {"sim/weather/region/cloud_tops_msl_m[0]", float(4500 * 0.3048)},
                           {"sim/weather/region/cloud_coverage_percent[1]", 0.0f},
                           {"sim/weather/region/cloud_coverage_percent[2]", 0.0f},
                           {"sim/weather/region/rain_percent", 0.0f},
                           {"sim/weather/region/turbulence[0]", 0.0f},
                           {"sim/weather/region/update_immediately", 1.0f}};
    }

    // Through the real X-Plane back-end: the DREF datagrams arrive in this order, one per value.
    void xplaneDatarefs()
    {
        QFETCH(int, version);
        QFETCH(WeatherInjection, weather);
        QFETCH(QList<Dref>, expected);
        TestEnv env;
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        XPlaneBackend xplane;
        // Chooses between the two dataref sets, so it is set before the link comes up and anything
        // is written.
        xplane.setXPlaneVersion(version);
        QVERIFY(peer.bringUp(xplane, {{8, 90.0f}}));

        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&xplane);
        // Drops whatever the bring-up sent, so the count below covers the injection's datagrams
        // only.
        peer.clear();
        dispatcher.injectWeather(weather);
        // Waits for the exact number, since UDP datagrams arrive one at a time. A missing or extra
        // dataref fails here; wrong names, values or order fail in the list comparison below.
        QTRY_COMPARE_WITH_TIMEOUT(peer.datagramsTagged("DREF").size(), expected.size(), 5000);
        QList<Dref> written;
        for (const QByteArray& datagram : peer.datagramsTagged("DREF")) {
            QByteArray path;
            float value = 0;
            QVERIFY(XPlanePeer::decodeDref(datagram, &path, &value));
            written.append({path, value});
        }
        QCOMPARE(written, expected);
    }

    void observationText_data()
    {
        QTest::addColumn<WeatherInjection>("weather");
        QTest::addColumn<QString>("text");

        // Visibility becomes whole miles by rounding: 1000 m is 0.62 and gives 1SM, 9999 m is 6.2
        // and gives 6SM, and 800 m is 0.497 and gives 0SM.
        QTest::newRow("thunderstorm") << thunderstorm() << "TOLMR AUTO 24035G45KT 1SM 08/03 Q0998 OVC005 RA";
        QTest::newRow("defaults: a clear sky") << WeatherInjection() << "TOLMR AUTO 36005KT 6SM 22/15 Q1013 SKC";
        WeatherInjection w;
        w.visibility = 800;
        w.temperature = -5;
        w.dewPoint = 0;
        w.windSpeed = 20;
        w.windGust = 20;
        w.precipitation = 2;
        QTest::newRow("800 m, M05, gust equal") << w << "TOLMR AUTO 36020KT 0SM M05/00 Q1013 SKC SN";
        w = WeatherInjection();
        w.windDirection = 90;
        w.windSpeed = 3;
        w.windGust = 8;
        w.precipitation = 3;
        // All four usable layers appear, since the text has no limit of three. Heights are cut to
        // whole hundreds, not rounded: 2550 ft gives 025.
        w.clouds = {cloud("FEW", 1000), cloud(QString(), 2000), cloud("SCT", 2550), cloud("BKN", 3000),
                    cloud("OVC", 12000)};
        QTest::newRow("gust, empty cloud left out, four clouds")
            << w << "TOLMR AUTO 09003G08KT 6SM 22/15 Q1013 FEW010 SCT025 BKN030 OVC120 FZRA";
        w = WeatherInjection();
        w.windSpeed = 120;
        w.windGust = 150;
        w.visibility = 0;
        w.qnh = 950;
        w.precipitation = 7;
        // Precipitation 7 matches none of the known kinds, so no weather group is written at the
        // end.
        QTest::newRow("three-digit wind, unknown precipitation") << w << "TOLMR AUTO 360120G150KT 0SM 22/15 Q0950 SKC";
        // A METAR gives its heights above the station: the bases above sea level less its elevation.
        w = WeatherInjection();
        w.stationElevationFt = 7316;
        // With the station at 7316 ft, 9316 becomes 2000 and reads SCT020. The base of 7000 lies
        // below the station; its negative height is held at 000.
        w.clouds = {cloud("SCT", 9316), cloud("BKN", 15316), cloud("FEW", 7000)};
        QTest::newRow("high station") << w << "TOLMR AUTO 36005KT 6SM 22/15 Q1013 SCT020 BKN080 FEW000";
        // The layers stay in the list but must not appear, and neither must SKC, which would claim
        // a clear sky.
        w.keepClouds = true;
        QTest::newRow("sky unknown") << w << "TOLMR AUTO 36005KT 6SM 22/15 Q1013";
    }

    void observationText()
    {
        QFETCH(WeatherInjection, weather);
        QFETCH(QString, text);
        QCOMPARE(WeatherInjection::observationText(weather), text);
    }

    // MSFS takes the observation text through SimConnect.
    void simConnectObservation()
    {
        // Declared before the back-end, so it is destroyed after it and is still there while the
        // back-end shuts down.
        FakeSimConnect fake;
        SimConnectBackend backend;
        backend.setDispatchInterval(5);
        backend.setReopenDelay(40);
        QVERIFY(backend.connect());
        // connect() alone doesn't make the back-end connected. It reports so once its dispatch has
        // picked up this open message, hence the wait before injecting.
        fake.queueOpen("Microsoft Flight Simulator", 11);
        QTRY_VERIFY_WITH_TIMEOUT(backend.isConnected(), 2000);
        fake.clearCalls();

        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&backend);
        dispatcher.injectWeather(thunderstorm());
        const auto calls = fake.callsOf("WeatherSetObservation");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.at(1), QVariant(QByteArray("TOLMR AUTO 24035G45KT 1SM 08/03 Q0998 OVC005 RA")));
    }

    // Prepar3D and FSX take it through the bridge program as its "weather" line.
    void bridgeObservation()
    {
        BridgePeer peer;
        QVERIFY(peer.listen());
        VantrelClient client;
        client.setPort(peer.port());
        QVERIFY(client.connect());
        QTRY_VERIFY_WITH_TIMEOUT(peer.hasClient(), 2000);
        // The link comes up in two steps: the socket first, then this line from the bridge. Only
        // after the second is the client expected to report a connection, and only then does the
        // dispatcher have somewhere to send weather.
        peer.sendObject({{"type", "connected"}, {"app", "Prepar3D"}});
        QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 2000);
        peer.clear();

        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&client);
        dispatcher.injectWeather(thunderstorm());
        QTRY_COMPARE_WITH_TIMEOUT(peer.objects().size(), 1, 2000);
        const QJsonObject line = peer.objects().first();
        QCOMPARE(line.value("cmd").toString(), QStringLiteral("weather"));
        QCOMPARE(line.value("metar").toString(), QStringLiteral("TOLMR AUTO 24035G45KT 1SM 08/03 Q0998 OVC005 RA"));
    }

    // Nothing reaches a simulator that is not connected.
    void disconnectedBackendGetsNothing()
    {
        FakeSimConnect fake;
        SimConnectBackend backend;
        SimOperationDispatcher dispatcher;
        // Two ways of having no simulator: no back-end at all, then one that never connected. Both
        // must return false, so that the caller can tell the user.
        QVERIFY(!dispatcher.injectWeather(thunderstorm()));
        dispatcher.setLocalBackend(&backend);
        QVERIFY(!dispatcher.injectWeather(thunderstorm()));
        QVERIFY(fake.callsOf("WeatherSetObservation").isEmpty());
    }

    void watchedAirportsRefresh()
    {
        Rig rig;
        rig.server.setReply(MetarPath, "ZSPD 141200Z 24015KT", 200);
        rig.service.addWatchedAirport(QStringLiteral("ZSPD"));
        rig.service.addWatchedAirport(QStringLiteral("ZSPD"));
        rig.service.addWatchedAirport(QStringLiteral("ZBAA"));
        // Codes are compared as written. "zbaa" is a separate entry, and removing it must leave
        // "ZBAA" watched; if case were folded, the removal would take ZBAA out and only ZSPD would
        // be fetched.
        rig.service.addWatchedAirport(QStringLiteral("zbaa"));
        rig.service.removeWatchedAirport(QStringLiteral("zbaa"));
        rig.service.setAutoRefresh(1);
        QVERIFY(rig.finished(2));
        // The short interval brings the first round within the wait; the long one then keeps
        // further rounds away. Any reply that still slipped in is cut off by taking the first two
        // codes only.
        rig.service.setAutoRefresh(3600);
        QStringList codes;
        for (const QList<QVariant>& signal : std::as_const(rig.received))
            codes << signal.at(0).toString();
        // One fetch per watched code; replies may finish in either order.
        codes = codes.mid(0, 2);
        codes.sort();
        QCOMPARE(codes, (QStringList{"ZBAA", "ZSPD"}));
    }
};

// Supplies main(): it creates the application object whose event loop the waits above run on, then
// calls the private slots in order of declaration.
QTEST_MAIN(tst_WeatherService)
#include "tst_weatherservice.moc"
