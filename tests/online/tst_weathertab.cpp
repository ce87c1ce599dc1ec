/*
 * Tests the weather page from its widgets to what leaves the program. A report comes in through
 * the service or straight through onMetarReceived(); the tests then read the labels and injection
 * controls and press a button. The result is checked at the far end: X-Plane datagrams, the
 * observation line of MSFS and Prepar3D, or the JSON command of a student's agent. Cloud heights
 * run through much of it: a report gives them above the station, the controls and X-Plane hold
 * them above sea level, and observation texts and agent commands go back to heights above the
 * station. Groups that can't be read must never turn into invented weather.
 */
#include "online/weathertab.h"

#include "support/agentstation.h"
#include "navdata/navdataprovider.h"
#include "online/weatherservice.h"
#include "sim/simoperationdispatcher.h"
#include "sim/xplanebackend.h"
#include "support/localhttpserver.h"
#include "support/navfixturedb.h"
#include "support/recordingsimbackend.h"
#include "support/simpeerlink.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// What the thunderstorm preset must produce; the expected text of that preset's row.
const QString ThunderstormText = QStringLiteral("TOLMR AUTO 24035G45KT 1SM 08/03 Q0998 OVC005 RA");

// A page with a weather service pointed at a loopback METAR server.
struct Page
{
    // The tab keeps a pointer to the service, so it is declared after it and is destroyed first.
    LocalHttpServer server;
    WeatherService service;
    WeatherTab tab;

    Page()
    {
        service.setBaseUrl(server.baseAddress());
        tab.setWeatherService(&service);
    }

    // Finds a child by type and object name and ends the program if there is none, so the helpers
    // below may use the result without a null check. The object names set by the page are thus
    // part of what these tests rely on.
    template <typename T>
    T* find(const char* name) const
    {
        T* child = tab.findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    QString text(const char* label) const { return find<QLabel>(label)->text(); }
    QString status() const { return text("statusLabel"); }
    int spin(const char* name) const { return find<QSpinBox>(name)->value(); }
    int combo(const char* name) const { return find<QComboBox>(name)->currentIndex(); }
    void click(const char* button) { find<QPushButton>(button)->click(); }
};

// Uses the real decoder without any network, so a test can hand the page a report directly and
// still get the data a fetch would have produced.
MetarData decode(const QString& report)
{
    return MetarDecoder().decode(report);
}

using Dref = QPair<QByteArray, float>;

// Navigation data that knows Mexico City (7,316 ft) and Denver (5,431 ft), for the pages that
// need station elevations.
struct Stations
{
    // Comes before the provider so that the temporary directory with the database is removed only
    // after the provider is gone.
    QTemporaryDir dir;
    NavDataProvider nav;

    bool load()
    {
        // Only these two airports are given elevations by the tests. Reports from other stations,
        // such as KPHX, EGLL or SLLP, exercise the case where the elevation is unknown.
        const QString db = NavFixtureDb::create(
            dir.filePath(QStringLiteral("nav.db")),
            {QStringLiteral("INSERT INTO airports (icao, name, lat, lon, elevation) "
                            "VALUES ('MMMX','Mexico City',19.4363,-99.0721,7316)"),
             QStringLiteral("INSERT INTO airports (icao, name, lat, lon, elevation) "
                            "VALUES ('KDEN','Denver',39.8617,-104.6732,5431)")});
        // An empty path means the database could not be made, and loading is then not attempted.
        // Callers have to check the result, since without the data every elevation test would
        // compare the wrong heights.
        return !db.isEmpty() && nav.loadFromDatabase(db);
    }
};

// The page on a real X-Plane link (a loopback peer that answers the version asked at connect)
// with navigation data that knows Mexico City and Denver.
struct XPlanePage : Page
{
    TestEnv env;
    Stations stations;
    XPlanePeer peer;
    XPlaneBackend xplane;
    SimOperationDispatcher dispatcher;

    bool bringUp(int version)
    {
        if (!stations.load())
            return false;
        // Must be set before the link comes up, because the version is asked for at connect. Any
        // argument other than 12 gives an X-Plane 11 peer.
        peer.setVersion(version == 12 ? 120105 : 115501);
        if (!peer.bringUp(xplane, {{8, 90.0f}}))
            return false;
        dispatcher.setLocalBackend(&xplane);
        tab.setDispatcher(&dispatcher);
        tab.setNavData(&stations.nav);
        const SimType type = version == 12 ? XPlane12 : XPlane11;
        // The dispatcher may learn the simulator type a little later than the link comes up.
        // Injecting earlier could write the other version's datarefs, so bring-up counts as done
        // only when the type matches.
        return QTest::qWaitFor([this, type] { return dispatcher.simType() == type; }, 5000);
    }

    // Injects and returns every DREF written, once the injection's last one (turbulence, or
    // X-Plane 12's "at once" after it) has arrived.
    QList<Dref> inject()
    {
        // Earlier datagrams must go first: a last dataref left over from a previous injection
        // would end the wait below at once.
        peer.clear();
        click("injectButton");
        QList<Dref> written;
        // Runs again on each poll and rebuilds the list from scratch, so no datagram is counted
        // twice. It is satisfied only when the newest entry is the closing dataref.
        const auto last = [this, &written] {
            written.clear();
            for (const QByteArray& datagram : peer.datagramsTagged("DREF")) {
                QByteArray path;
                float value = 0;
                if (XPlanePeer::decodeDref(datagram, &path, &value))
                    written.append({path, value});
            }
            const QByteArray final = dispatcher.simType() == XPlane12 ? "sim/weather/region/update_immediately"
                                                                      : "sim/weather/turbulence[0]";
            return !written.isEmpty() && written.last().first == final;
        };
        // A time-out only warns; the list so far is still returned and the caller's comparison
        // then fails showing what did arrive.
        if (!QTest::qWaitFor(last, 5000))
            qWarning() << "the injection's last dataref did not arrive:" << written;
        return written;
    }

    // The cloud datarefs written, as "coverage[0]=1" or "base[1]=2839.5" (metres above sea level).
    static QStringList clouds(const QList<Dref>& written)
    {
        QStringList out;
        for (const Dref& d : written) {
            // The search is for "cloud_" anywhere in the path, which fits both the X-Plane 11
            // names and the "region/" names of 12. Datarefs without it are skipped.
            const int at = d.first.indexOf("cloud_");
            if (at < 0)
                continue;
            QString name = QString::fromLatin1(d.first.mid(at + 6));
            // Strips what differs between the versions, so "cloud_coverage_percent[0]" and
            // "cloud_coverage[0]" both become "coverage[0]". The value passes through arg() with
            // its default of six significant digits, so expected strings have to be built the same
            // way: 9316 ft is 2839.5168 m and reads 2839.52.
            name.remove(QStringLiteral("_percent")).remove(QStringLiteral("_msl_m"));
            out << QStringLiteral("%1=%2").arg(name).arg(d.second);
        }
        return out;
    }
};


// The reports the receivers are tried with: a clear sky, an unknown sky, layers without a
// height, a high field reporting in statute miles.
const QString ClearReport = QStringLiteral("METAR KPHX 171451Z 09005KT 10SM CLR 25/M02 A2998");
// No sky group at all, from a station whose elevation is known. Seven miles decode to 11265 m, and
// 30.32 inHg to 1027 hPa.
const QString UnknownSkyReport = QStringLiteral("METAR MMMX 171242Z 02005KT 7SM 14/09 A3032");
// The layer has a cover but no height, so it can be shown but not placed at any altitude.
const QString HeightlessReport = QStringLiteral("METAR EGLL 170820Z 27004KT 9999 BKN/// 15/09 Q1021");
// One usable layer followed by one without a height: FEW020 must survive on its own.
const QString HeightlessAboveLayerReport = QStringLiteral("METAR EGLL 170820Z 27004KT 9999 FEW020 BKN/// 15/09 Q1021");
// Raises three matters at once: 8000 ft above the field is 8000 + 5431 = 13431 ft above sea level,
// the temperatures are negative and need reducing to sea level, and 9 miles (14484 m) exceed the
// 9999 m that a metric report stops at.
const QString DenverReport = QStringLiteral("METAR KDEN 171453Z 35006KT 9SM FEW080 M08/M09 A2995");

// The standard lapse rate from a field of `elevationFt`, as a float dataref carries it.
float seaLevel(double celsius, int elevationFt)
{
    return float(celsius + 0.0065 * 0.3048 * elevationFt);
}

} // namespace

// Each test builds its own page, so no control value or report carries over from one to the next,
// and the starting values (wind 360 at 5 kt, first cloud row FEW at 5000 ft) can be relied on.
class tst_WeatherTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedCodeIsLookedUpInUpperCase()
    {
        Page page;
        page.server.setReply("/metar.php", "ZSPD 141200Z 24015G25KT 9999 -RA FEW020 12/M02 Q1008");
        auto* edit = page.find<QLineEdit>("icaoEdit");
        // The leading space uses up one of the field's four places, so the last letter is refused.
        // Typing therefore can't give a full code here, and the text is set directly for the
        // lookup itself.
        QTest::keyClicks(edit, QStringLiteral(" zspd"));
        QCOMPARE(edit->text(), QStringLiteral(" zsp")); // at most four characters
        edit->setText(QStringLiteral("zspd"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(page.status(), QStringLiteral("查询中..."));
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), QStringLiteral("已更新"), 10000);
        QCOMPARE(page.server.requests().size(), 1);
        // The field still holds "zspd"; the change to upper case happens on the way to the
        // request.
        QCOMPARE(page.server.requests().first().target, QByteArray("/metar.php?id=ZSPD"));
        QCOMPARE(page.text("rawMetar"), QStringLiteral("ZSPD 141200Z 24015G25KT 9999 -RA FEW020 12/M02 Q1008"));
        QCOMPARE(page.text("decodedWind"), QStringLiteral("240° 15 kt G 25 kt"));
        QCOMPARE(page.spin("qnh"), 1008);
    }

    // Covers which inputs lead to a request. A blank field is ignored silently by refresh, while
    // one to three characters bring the hint to enter four.
    void lookupButtons_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("requests");
        QTest::newRow("three characters") << "ZSP" << "fetchButton" << "请输入 4 位 ICAO" << 0;
        QTest::newRow("refresh, empty") << "   " << "refreshButton" << "" << 0;
        QTest::newRow("refresh, three characters") << "zsp" << "refreshButton" << "请输入 4 位 ICAO" << 0;
        QTest::newRow("refresh, four characters") << "zbaa" << "refreshButton" << "查询中..." << 1;
        // Four characters typed but three left after trimming, so the length is judged on the
        // trimmed text.
        QTest::newRow("fetch, spaces around") << " zba" << "fetchButton" << "请输入 4 位 ICAO" << 0;
    }

    void lookupButtons()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, status);
        QFETCH(int, requests);
        Page page;
        LocalHttpServer::Reply stall;
        // A server that never answers keeps the "querying" status in place, so it can be compared
        // without racing against the reply.
        stall.stall = true;
        page.server.setReply("/metar.php", stall);
        page.find<QLineEdit>("icaoEdit")->setText(typed);
        page.click(button.toLatin1().constData());
        QCOMPARE(page.status(), status);
        if (requests > 0)
            QTRY_COMPARE_WITH_TIMEOUT(page.server.requests().size(), requests, 10000);
        // Lets pending events run before the requests are counted again, to notice a second one or
        // one that should not have been made.
        QTest::qWait(0);
        QCOMPARE(page.server.requests().size(), requests);
    }

    // With neither a service nor a dispatcher the handlers must return before touching the status:
    // even a three-letter code brings no hint, and a preset reports neither success nor failure.
    void withoutServiceNothingHappens()
    {
        WeatherTab tab;
        auto* edit = tab.findChild<QLineEdit*>(QStringLiteral("icaoEdit"));
        edit->setText(QStringLiteral("ZSP"));
        QTest::keyClick(edit, Qt::Key_Return);
        auto* status = tab.findChild<QLabel*>(QStringLiteral("statusLabel"));
        QCOMPARE(status->text(), QString());
        RecordingSimBackend sim;
        sim.goUp();
        tab.applyInjectionUI();
        tab.findChild<QPushButton*>(QStringLiteral("preset4"))->click();
        QCOMPARE(status->text(), QString());
        QVERIFY(sim.calls.isEmpty());
    }

    // A failed fetch shows the error and leaves the report and the controls as they were.
    void fetchError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("spaces only") << 200 << QByteArray("  \r\n ") << "错误: Empty response";
        // Only the prefix is given, because the rest is Qt's own network message; the test
        // separately requires that some text follows it.
        QTest::newRow("HTTP 500") << 500 << QByteArray("oops") << "错误: ";
        QTest::newRow("oversized") << 200 << QByteArray(WeatherService::maxReportBytes * 2, 'Q')
                                   << "错误: Operation canceled";
    }

    void fetchError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        Page page;
        // Puts a known report on the page without a fetch. After the failure its raw text, QNH
        // 1001 and 800 m must still be there, although the failed request was for another station.
        page.tab.onMetarReceived(QStringLiteral("ZSPD"), decode(QStringLiteral("ZSPD 141200Z 24015KT 0800 Q1001")));
        page.server.setReply("/metar.php", body, status);
        page.find<QLineEdit>("icaoEdit")->setText(QStringLiteral("ZBAA"));
        page.click("fetchButton");
        QTRY_VERIFY_WITH_TIMEOUT(page.status().startsWith(QStringLiteral("错误: ")), 10000);
        QVERIFY2(page.status().startsWith(shown), qPrintable(page.status()));
        // The prefix is four characters long, so anything longer means that a reason is shown
        // after it.
        QVERIFY(page.status().size() > 4);
        QCOMPARE(page.text("rawMetar"), QStringLiteral("ZSPD 141200Z 24015KT 0800 Q1001"));
        QCOMPARE(page.spin("qnh"), 1001);
        QCOMPARE(page.spin("visibility"), 800);
    }

    void shownReport_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("wind");
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<QString>("clouds");
        QTest::addColumn<QString>("weather");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("precipitation");
        QTest::addColumn<double>("turbulence");
        QTest::addColumn<QList<int>>("cloudTypes");
        QTest::addColumn<QList<int>>("cloudBases");

        // The starting bases of the three rows. A row without a reported layer keeps its base,
        // which is why these values reappear in the expectations.
        const QList<int> defaultBases{5000, 8000, 12000};
        // Variable wind has no direction to show, so the text says VRB while the control takes
        // 360. CAVOK counts as a clear sky: all three rows go to type 0.
        QTest::newRow("variable wind, no clouds")
            << "ZSPD 141200Z VRB03KT CAVOK 12/10 Q1013" << "VRB 3 kt" << ">10 km" << "SKC" << "--" << 360 << 0
            << 0.0 << QList<int>{0, 0, 0} << defaultBases;
        // Expected turbulence fits (gust - 20) / 30 held within 0..1: a gust of 25 gives 1/6, 35
        // gives 0.5 and 60 gives 1. Cloud types are row indexes, from 1 for FEW to 4 for OVC.
        QTest::newRow("gust 25, rain and mist")
            << "ZSPD 141200Z 24015G25KT 0800 -RA BR FEW020 BKN040CB 12/M02 Q1008" << "240° 15 kt G 25 kt"
            << "800 m" << "FEW 2000 ft\nBKN 4000 ft" << "-RA, BR" << 240 << 1 << 1.0 / 6 << QList<int>{1, 3, 0}
            << QList<int>{2000, 4000, 12000};
        // NSC stands among real layers. The label lists it, but it takes up no row: OVC, SCT and
        // OVC fill rows one to three as 4, 2, 4.
        QTest::newRow("freezing rain")
            << "ZSPD 141200Z 09005KT 3000 FZRA OVC005 NSC SCT100 OVC200 M02/M03 Q1030" << "90° 5 kt" << "3000 m"
            << "OVC 500 ft\nNSC 0 ft\nSCT 10000 ft\nOVC 20000 ft" << "FZRA" << 90 << 3 << 0.0
            << QList<int>{4, 2, 4} << QList<int>{500, 10000, 20000};
        // No sky group: the sky is unknown, and the cloud rows keep what they held.
        QTest::newRow("snow then rain, gust 60, sky not reported")
            << "ZSPD 141200Z 36030G60KT 9999 -SN RA 01/00 Q0990" << "360° 30 kt G 60 kt" << ">10 km" << "未知"
            << "-SN, RA" << 360 << 1 << 1.0 << QList<int>{1, 0, 0} << defaultBases;
    }

    // Expectations that are more than a copy of the decoded value come as columns; the plain ones,
    // such as speed, temperature and QNH, are taken from the decoded data itself.
    void shownReport()
    {
        QFETCH(QString, report);
        QFETCH(QString, wind);
        QFETCH(QString, visibility);
        QFETCH(QString, clouds);
        QFETCH(QString, weather);
        QFETCH(int, direction);
        QFETCH(int, precipitation);
        QFETCH(double, turbulence);
        QFETCH(QList<int>, cloudTypes);
        QFETCH(QList<int>, cloudBases);
        Page page;
        const MetarData data = decode(report);
        page.tab.onMetarReceived(QStringLiteral("ZZZZ"), data);
        QCOMPARE(page.status(), QStringLiteral("已更新"));
        QCOMPARE(page.text("rawMetar"), report);
        QCOMPARE(page.text("decodedWind"), wind);
        QCOMPARE(page.text("decodedVisibility"), visibility);
        QCOMPARE(page.text("decodedClouds"), clouds);
        QCOMPARE(page.text("decodedWeather"), weather);
        QCOMPARE(page.text("decodedTemperature"),
                 QStringLiteral("%1°C / 露点 %2°C").arg(data.temperature).arg(data.dewPoint));
        QCOMPARE(page.text("decodedQnh"), QStringLiteral("%1 hPa").arg(data.qnh));
        QCOMPARE(page.spin("windDirection"), direction);
        QCOMPARE(page.spin("windSpeed"), data.windSpeed);
        QCOMPARE(page.spin("windGust"), data.windGust);
        QCOMPARE(page.spin("visibility"), data.visibility);
        QCOMPARE(page.spin("temperature"), data.temperature);
        QCOMPARE(page.spin("dewPoint"), data.dewPoint);
        QCOMPARE(page.spin("qnh"), data.qnh);
        QCOMPARE(page.combo("precipitation"), precipitation);
        // The spin box holds one decimal, so the expected 1/6 has to be rounded the same way, to
        // 0.2.
        QCOMPARE(page.find<QDoubleSpinBox>("turbulence")->value(), std::round(turbulence * 10) / 10);
        QCOMPARE((QList<int>{page.combo("cloud1Type"), page.combo("cloud2Type"), page.combo("cloud3Type")}),
                 cloudTypes);
        QCOMPARE((QList<int>{page.spin("cloud1Base"), page.spin("cloud2Base"), page.spin("cloud3Base")}),
                 cloudBases);
    }

    // Groups that real reports write as missing, or that stations send in other units: what could
    // not be read is shown as unknown and leaves its injection control as it was (here the
    // page's starting values); nothing is shown or injected as calm or 0.
    void unreadableGroups_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("shown"); // wind, visibility, clouds, temperature, QNH
        QTest::addColumn<QList<int>>("controls"); // direction, speed, gust, visibility, temperature, dew point, QNH
        QTest::addColumn<QList<int>>("cloud1"); // type index, base

        // Every control except the temperature keeps its starting value. The cloud label still
        // names BKN with an unknown height, but the first row stays FEW at 5000 ft, since a layer
        // can't be placed without a base.
        QTest::newRow("automatic station, sensors out")
            << "METAR LFPG 170830Z AUTO /////KT //// // BKN/// 12/// Q////"
            << QStringList{"未知", "未知", "BKN 未知", "12°C / 露点 未知", "未知"}
            << QList<int>{360, 5, 0, 9999, 12, 15, 1013} << QList<int>{1, 5000};
        // 2 m/s are 3.9 kt and round to 4. This is a unit to convert, not a group to treat as
        // missing.
        QTest::newRow("wind in metres per second")
            << "METAR ZBAA 170800Z 35002MPS 9999 24/M08 Q1014"
            << QStringList{"350° 4 kt", ">10 km", "未知", "24°C / 露点 -8°C", "1014 hPa"}
            << QList<int>{350, 4, 0, 9999, 24, -8, 1014} << QList<int>{1, 5000};
        // 00000KT is a real calm and does set the controls to 0, unlike a missing group. 1/8 mile
        // is 201 m, 30.12 inHg is 1020 hPa, and a vertical visibility of 002 fills the first row
        // as OVC at 200 ft.
        QTest::newRow("US fog in miles under an obscured sky")
            << "METAR K6S2 171455Z AUTO 00000KT 1/8SM FG VV002 M02/M03 A3012"
            << QStringList{"0° 0 kt", "201 m", "VV 200 ft", "-2°C / 露点 -3°C", "1020 hPa"}
            << QList<int>{0, 0, 0, 201, -2, -3, 1020} << QList<int>{4, 200};
        // Half of the temperature group is missing: -35 is taken, and the dew point control stays
        // at its starting 15.
        QTest::newRow("no dew point") << "METAR NZSP 170750Z 02012KT 9999 FEW030 M35/ A2874"
                                      << QStringList{"20° 12 kt", ">10 km", "FEW 3000 ft", "-35°C / 露点 未知", "973 hPa"}
                                      << QList<int>{20, 12, 0, 9999, -35, 15, 973} << QList<int>{1, 3000};
    }
    // Checks the label and the control separately, because they answer differently to a missing
    // group: the label says unknown, the control doesn't move.
    void unreadableGroups()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, controls);
        QFETCH(QList<int>, cloud1);
        Page page;
        page.tab.onMetarReceived(QStringLiteral("ZZZZ"), decode(report));
        QCOMPARE((QStringList{page.text("decodedWind"), page.text("decodedVisibility"), page.text("decodedClouds"),
                              page.text("decodedTemperature"), page.text("decodedQnh")}),
                 shown);
        QCOMPARE((QList<int>{page.spin("windDirection"), page.spin("windSpeed"), page.spin("windGust"),
                             page.spin("visibility"), page.spin("temperature"), page.spin("dewPoint"), page.spin("qnh")}),
                 controls);
        QCOMPARE((QList<int>{page.combo("cloud1Type"), page.spin("cloud1Base")}), cloud1);
    }

    // Each preset sets the controls and injects them into the connected simulator.
    void presets_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("values"); // direction, speed, gust, visibility, temperature, dew point, QNH
        QTest::addColumn<int>("precipitation");
        QTest::addColumn<double>("turbulence");
        QTest::addColumn<int>("cloudType");
        QTest::addColumn<int>("cloudBase");
        QTest::addColumn<QString>("observation");
        // In these rows the dew point lies 5 degrees below the temperature. Cloud type 0 means no
        // layer, so the base of 5000 has no effect and the text ends in SKC.
        QTest::newRow("VFR") << 0 << "VFR" << QList<int>{360, 5, 0, 9999, 22, 17, 1013} << 0 << 0.0 << 0 << 5000
                             << "TOLMR AUTO 36005KT 6SM 22/17 Q1013 SKC";
        // 8000 m are 4.97 miles and become 5SM. The presets below it go further down: 2500 m give
        // 2SM and 800 m give 0SM.
        QTest::newRow("MVFR") << 1 << "MVFR" << QList<int>{270, 12, 0, 8000, 18, 13, 1010} << 0 << 0.0 << 2 << 2500
                              << "TOLMR AUTO 27012KT 5SM 18/13 Q1010 SCT025";
        QTest::newRow("IFR") << 2 << "IFR" << QList<int>{310, 18, 0, 2500, 14, 9, 1005} << 1 << 0.2 << 4 << 800
                             << "TOLMR AUTO 31018KT 2SM 14/09 Q1005 OVC008 RA";
        QTest::newRow("LIFR") << 3 << "LIFR" << QList<int>{200, 8, 0, 800, 10, 5, 1002} << 1 << 0.3 << 4 << 200
                              << "TOLMR AUTO 20008KT 0SM 10/05 Q1002 OVC002 RA";
        QTest::newRow("thunderstorm") << 4 << "雷暴" << QList<int>{240, 35, 45, 1000, 8, 3, 998} << 1 << 0.7 << 4
                                      << 500 << ThunderstormText;
        QTest::newRow("strong wind") << 5 << "强风" << QList<int>{90, 35, 0, 9999, 20, 15, 1015} << 0 << 0.4 << 1
                                     << 3000 << "TOLMR AUTO 09035KT 6SM 20/15 Q1015 FEW030";
    }

    // One click must both fill the controls and inject once. The recorded call list is compared
    // whole, so a second injection caused by the changing controls would fail the test.
    void presets()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QList<int>, values);
        QFETCH(int, precipitation);
        QFETCH(double, turbulence);
        QFETCH(int, cloudType);
        QFETCH(int, cloudBase);
        QFETCH(QString, observation);
        Page page;
        RecordingSimBackend sim;
        sim.goUp();
        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&sim);
        page.tab.setDispatcher(&dispatcher);
        // Rows 2 and 3 hold layers before; a preset clears them and keeps their bases.
        page.find<QComboBox>("cloud2Type")->setCurrentIndex(3);
        page.find<QComboBox>("cloud3Type")->setCurrentIndex(4);
        // Presets are reached by object name, "preset0" to "preset5" in these rows, so the index
        // is tied to the page's naming and not to a button's position.
        page.click(QStringLiteral("preset%1").arg(index).toLatin1().constData());
        QCOMPARE((QList<int>{page.spin("windDirection"), page.spin("windSpeed"), page.spin("windGust"),
                             page.spin("visibility"), page.spin("temperature"), page.spin("dewPoint"),
                             page.spin("qnh")}),
                 values);
        QCOMPARE(page.combo("precipitation"), precipitation);
        QCOMPARE(page.find<QDoubleSpinBox>("turbulence")->value(), turbulence);
        QCOMPARE(page.combo("cloud1Type"), cloudType);
        QCOMPARE(page.spin("cloud1Base"), cloudBase);
        QCOMPARE(page.combo("cloud2Type"), 0);
        QCOMPARE(page.combo("cloud3Type"), 0);
        QCOMPARE(page.spin("cloud2Base"), 8000);
        QCOMPARE(page.spin("cloud3Base"), 12000);
        QCOMPARE(sim.calls, QStringList{QStringLiteral("weather ") + observation});
        QCOMPARE(page.status(), QStringLiteral("已注入: %1").arg(name));
    }

    // With a target agent the weather goes to the agent as its "weather" command; the simulator on
    // this computer gets nothing. With the target cleared, the local simulator gets it.
    void targetAgentGetsWeatherCommand()
    {
        // A bridge server with a real agent client stands in for a student's computer, so the
        // command is checked after it has crossed the connection.
        AgentStation station;
        QVERIFY(station.isRunning());
        TlsAgentClient* agent = station.addAgent(QStringLiteral("A1"), QStringLiteral("msfs"));
        QVERIFY(agent);
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(station.server());
        dispatcher.setTarget(QStringLiteral("A1"));

        Page page;
        RecordingSimBackend sim;
        // The local simulator is connected as well. Its empty call list later shows that the
        // target took precedence, not that there was nowhere else to go.
        sim.goUp();
        dispatcher.setLocalBackend(&sim);
        page.tab.setDispatcher(&dispatcher);
        page.click("preset4");
        // Index 2 is SCT. Only the second row changes after the preset, so the second command
        // should differ from the first in its cloud list alone.
        page.find<QComboBox>("cloud2Type")->setCurrentIndex(2);
        page.find<QSpinBox>("cloud2Base")->setValue(7000);
        page.click("injectButton");
        QCOMPARE(page.status(), QStringLiteral("已注入天气到模拟器"));

        const QJsonObject storm = QJsonDocument::fromJson(R"({"type":"command","action":"weather","windDir":240,
            "windSpeed":35,"windGust":45,"visibility":1000,"temperature":8,"dewpoint":3,"qnh":998,"precipitation":1,
            "turbulence":0.7,"clouds":[{"type":"OVC","base":500}]})").object();
        QJsonObject twoLayers = storm;
        twoLayers.insert(QStringLiteral("clouds"),
                         QJsonArray{QJsonObject{{"type", "OVC"}, {"base", 500}},
                                    QJsonObject{{"type", "SCT"}, {"base", 7000}}});
        // Both commands are compared in full and in order, so an additional field or a third
        // command would fail too. The layers carry type and base but no tops.
        QCOMPARE(AgentStation::drain(dispatcher, agent), (QList<QJsonObject>{storm, twoLayers}));
        QVERIFY(sim.calls.isEmpty());

        // The same controls now go to the local simulator, where the second layer shows up as
        // SCT070.
        dispatcher.setTarget(QString());
        page.click("injectButton");
        QCOMPARE(sim.calls, QStringList{QStringLiteral("weather TOLMR AUTO 24035G45KT 1SM 08/03 Q0998 OVC005 SCT070 RA")});
    }

    // With a student chosen the simulator weather lines show the student's, as its agent reported
    // it ("--" for the visibility no agent reports); with the student cleared, this simulator's.
    void studentsWeatherShown()
    {
        AgentStation station;
        QVERIFY(station.isRunning());
        TlsAgentClient* agent = station.addAgent(QStringLiteral("A1"), QStringLiteral("msfs"));
        QVERIFY(agent);
        QSignalSpy updates(station.server(), &BridgeServer::aircraftUpdated);
        // This status has no visibility field, which is the source of the "--" expected later.
        agent->send(QJsonObject{{"type", "status"}, {"agentId", "A1"}, {"wind_dir", 200}, {"wind_spd", 8},
                                {"temp", 5}, {"baro", 1002}});
        // The server must have taken in the agent's status before the agent becomes the target, or
        // the page would have nothing of the student's to show.
        QTRY_COMPARE_WITH_TIMEOUT(updates.size(), 1, AgentStation::Timeout);
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(station.server());
        RecordingSimBackend sim;
        sim.goUp();
        sim.data.windDirection = 90;
        sim.data.windSpeed = 3;
        sim.data.visibility = 4000;
        sim.data.temperature = 25;
        sim.data.seaLevelPressure = 1020;
        dispatcher.setLocalBackend(&sim);
        Page page;
        page.tab.setDispatcher(&dispatcher);
        // Reads the four labels anew at each call, so the three comparisons follow the page as the
        // target changes.
        const auto shown = [&page] {
            return QStringList{page.text("simWindValue"), page.text("simVisibilityValue"),
                               page.text("simTemperatureValue"), page.text("simQnhValue")};
        };
        // Called directly so that the test needn't wait for the page's own timer between the
        // changes of target.
        page.tab.refreshSimulatorWeather();
        QCOMPARE(shown(), (QStringList{"90° / 3.0 kt", "4000 m", "25.0°C", "1020 hPa"}));
        dispatcher.setTarget(QStringLiteral("A1"));
        page.tab.refreshSimulatorWeather();
        QCOMPARE(shown(), (QStringList{"200° / 8.0 kt", "--", "5.0°C", "1002 hPa"}));
        dispatcher.setTarget(QString());
        page.tab.refreshSimulatorWeather();
        QCOMPARE(shown(), (QStringList{"90° / 3.0 kt", "4000 m", "25.0°C", "1020 hPa"}));
    }

    // Nothing connected and no target: the page says so instead of claiming an injection.
    void notConnected_data()
    {
        QTest::addColumn<bool>("withBackend");
        QTest::addColumn<QString>("button");
        QTest::newRow("no back-end, inject") << false << "injectButton";
        QTest::newRow("no back-end, preset") << false << "preset0";
        QTest::newRow("disconnected, inject") << true << "injectButton";
        QTest::newRow("disconnected, preset") << true << "preset5";
    }

    // Injection and presets share one outcome when there is nowhere to send: the message that no
    // simulator is connected, and no call on the back-end. `sim` is never brought up, so passing
    // it covers a back-end that exists but is not connected.
    void notConnected()
    {
        QFETCH(bool, withBackend);
        QFETCH(QString, button);
        Page page;
        SimOperationDispatcher dispatcher;
        page.tab.setDispatcher(&dispatcher);
        RecordingSimBackend sim;
        dispatcher.setLocalBackend(withBackend ? &sim : nullptr);
        page.click(button.toLatin1().constData());
        QCOMPARE(page.status(), QStringLiteral("模拟器未连接"));
        QVERIFY(sim.calls.isEmpty());
    }

    void simulatorWeather_data()
    {
        QTest::addColumn<double>("visibility");
        QTest::addColumn<QString>("shown");
        // The limit lies below the usual 9999 m: 9990.5 already reads as more than 10 km. The row
        // after it shows rounding to whole metres, from 3999.6 to 4000.
        QTest::newRow("above 9990 m") << 9990.5 << ">10 km";
        QTest::newRow("4000 m") << 3999.6 << "4000 m";
    }

    void simulatorWeather()
    {
        QFETCH(double, visibility);
        QFETCH(QString, shown);
        Page page;
        const auto* timer = page.tab.findChild<QTimer*>(QStringLiteral("simulatorWeatherTimer"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 2000);

        // No dispatcher has been set yet, so the wind label must keep its placeholder instead of
        // showing zeros.
        page.tab.refreshSimulatorWeather();
        QCOMPARE(page.text("simWindValue"), QStringLiteral("--"));

        RecordingSimBackend sim; // not connected: its state is not consulted
        sim.data.windDirection = 271.6;
        sim.data.windSpeed = 12.34;
        sim.data.visibility = visibility;
        sim.data.temperature = -3.26;
        sim.data.seaLevelPressure = 1012.7;
        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&sim);
        page.tab.setDispatcher(&dispatcher);
        page.tab.refreshSimulatorWeather();
        // Each label rounds in its own way: 271.6 to a whole degree, 12.34 to one decimal, -3.26
        // to -3.3 and 1012.7 to 1013.
        QCOMPARE(page.text("simWindValue"), QStringLiteral("272° / 12.3 kt"));
        QCOMPARE(page.text("simVisibilityValue"), shown);
        QCOMPARE(page.text("simTemperatureValue"), QStringLiteral("-3.3°C"));
        QCOMPARE(page.text("simQnhValue"), QStringLiteral("1013 hPa"));

        // Taking the back-end away leaves the last values standing; the refresh neither clears
        // them nor reads through the missing back-end.
        dispatcher.setLocalBackend(nullptr);
        page.tab.refreshSimulatorWeather();
        QCOMPARE(page.text("simQnhValue"), QStringLiteral("1013 hPa"));
    }

    // A report's cloud heights are above its station: they are written to X-Plane as heights
    // above sea level with the station's elevation from the navigation data, and the page says
    // which elevation it took, or that it had none. X-Plane 12 is then asked to take the weather
    // at once; X-Plane 11 publishes no such thing.
    void highFieldClouds_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QList<int>>("rows"); // cloud row bases, feet above sea level
        QTest::addColumn<QStringList>("covers"); // as the version's list gives cover: 12 a ratio, 11 0..6
        QTest::addColumn<QString>("note");
        // Bases in the rows are the reported ones plus the elevation: 2000 + 7316 = 9316 and 8000
        // + 7316 = 15316. SCT and BKN become 0.5 and 0.75 for X-Plane 12, and 3 and 4.5 for 11.
        QTest::newRow("Mexico City, X-Plane 12")
            << 12 << "METAR MMMX 171242Z 02005KT 7SM SCT020 BKN080 14/09 A3032 RMK 8/230" << QList<int>{9316, 15316}
            << QStringList{"0.5", "0.75"} << "云底高为海拔高度：报告的云高加 MMMX 的标高 7316 ft";
        QTest::newRow("Mexico City, X-Plane 11")
            << 11 << "METAR MMMX 171242Z 02005KT 7SM SCT020 BKN080 14/09 A3032 RMK 8/230" << QList<int>{9316, 15316}
            << QStringList{"3", "4.5"} << "云底高为海拔高度：报告的云高加 MMMX 的标高 7316 ft";
        // Without an elevation the reported heights go in unchanged as if above sea level, and the
        // note has to tell the user so.
        QTest::newRow("station not in the navigation data")
            << 12 << "METAR SLLP 171300Z 09008KT 9999 FEW030 SCT100 12/M02 Q1028" << QList<int>{3000, 10000}
            << QStringList{"0.25", "0.5"} << "导航数据中没有 SLLP，其标高未知：报告的云高（离场站高度）按海拔高度注入";
    }

    // Checks three stages of one report in turn: the note, the cloud rows, and the datarefs
    // written from those rows.
    void highFieldClouds()
    {
        QFETCH(int, version);
        QFETCH(QString, report);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, covers);
        QFETCH(QString, note);
        XPlanePage page;
        QVERIFY(page.bringUp(version));
        page.tab.onMetarReceived(QString(), decode(report));
        QCOMPARE(page.text("cloudNote"), note);
        // isHidden() asks whether the label itself was hidden. The page is never shown in these
        // tests, so isVisible() would be false in any case.
        QVERIFY(!page.find<QLabel>("cloudNote")->isHidden());
        QCOMPARE((QList<int>{page.spin("cloud1Base"), page.spin("cloud2Base")}), rows);

        const QList<Dref> written = page.inject();
        // Has to end in the same float that the datagram carries, as both sides are then turned
        // into text by the same formatting.
        const auto metres = [](int feet) { return float(feet * 0.3048); };
        // Each layer is written as cover, base and tops, with the tops 3,000 ft above the base.
        // The empty third row gets only a cover of 0, as its heights would mean nothing.
        QCOMPARE(XPlanePage::clouds(written),
                 (QStringList{QStringLiteral("coverage[0]=") + covers[0],
                              QStringLiteral("base[0]=%1").arg(metres(rows[0])),
                              QStringLiteral("tops[0]=%1").arg(metres(rows[0] + 3000)),
                              QStringLiteral("coverage[1]=") + covers[1],
                              QStringLiteral("base[1]=%1").arg(metres(rows[1])),
                              QStringLiteral("tops[1]=%1").arg(metres(rows[1] + 3000)),
                              QStringLiteral("coverage[2]=0")}));
        // X-Plane 12's region writes are followed by its "at once"; 11 is never sent it.
        QList<QByteArray> paths;
        for (const Dref& d : written)
            paths << d.first;
        const QByteArray atOnce("sim/weather/region/update_immediately");
        if (version == 12) {
            QCOMPARE(paths.count(atOnce), 1);
            QCOMPARE(paths.last(), atOnce);
            QCOMPARE(written.last().second, 1.0f);
            for (const QByteArray& path : std::as_const(paths))
                QVERIFY2(path.startsWith("sim/weather/region/"), path.constData());
        } else {
            QVERIFY(!paths.contains(atOnce));
        }
    }

    // Clouds shown and written as the report gives them: without a sky group they are unknown
    // and not written at all (the cloud rows keep what they held, and nothing claims a clear
    // sky); CAVOK and the no-cloud words are a clear sky, written as no cover on every layer.
    // Setting a cloud row afterwards writes that row.
    void skyCondition_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("clouds");
        // All three layers are written as zero. Leaving them out would keep whatever clouds the
        // simulator had, which is the behaviour wanted for an unknown sky only.
        const QStringList clear{"coverage[0]=0", "coverage[1]=0", "coverage[2]=0"};
        QTest::newRow("no sky group") << "METAR MMMX 171242Z 02005KT 7SM 14/09 A3032" << "未知"
                                      << "报告未给出云况：云层未知，注入时不写入任何云层数据" << QStringList();
        QTest::newRow("sky group missing") << "METAR LFPG 170830Z AUTO 24008KT 9999 ////// 12/08 Q1016" << "未知"
                                           << "报告未给出云况：云层未知，注入时不写入任何云层数据" << QStringList();
        QTest::newRow("CAVOK") << "METAR MMMX 171242Z 02005KT CAVOK 14/09 A3032" << "SKC" << "" << clear;
        // No-cloud words that stand in the sky group are shown as decoded, with a height of 0,
        // whereas CAVOK is shown as SKC. What gets injected is the same for both.
        QTest::newRow("NCD") << "METAR EDDM 170820Z AUTO 24008KT 9999 NCD 14/08 Q1018" << "NCD 0 ft" << "" << clear;
        QTest::newRow("NSC") << "METAR EGLL 170820Z 27004KT 9999 NSC 15/09 Q1021" << "NSC 0 ft" << "" << clear;
        QTest::newRow("SKC") << "METAR UTTT 170800Z 27036KMH 9999 SKC 30/05 Q1010" << "SKC 0 ft" << "" << clear;
        QTest::newRow("CLR") << "METAR KPHX 171451Z 09005KT 10SM CLR 25/M02 A2998" << "CLR 0 ft" << "" << clear;
    }

    // Injects twice: once as the report left the page, then after a change by hand, which must end
    // the unknown state and make the rows count again.
    void skyCondition()
    {
        QFETCH(QString, report);
        QFETCH(QString, shown);
        QFETCH(QString, note);
        QFETCH(QStringList, clouds);
        XPlanePage page;
        QVERIFY(page.bringUp(12));
        // Gives the first row a BKN layer before the report arrives. If the sky is unknown the row
        // keeps it, and the injection must still not write it.
        page.find<QComboBox>("cloud1Type")->setCurrentIndex(3);
        page.find<QSpinBox>("cloud1Base")->setValue(4000);
        page.tab.onMetarReceived(QString(), decode(report));
        QCOMPARE(page.text("decodedClouds"), shown);
        QCOMPARE(page.text("cloudNote"), note);
        QCOMPARE(page.find<QLabel>("cloudNote")->isHidden(), note.isEmpty());
        QCOMPARE(XPlanePage::clouds(page.inject()), clouds);

        // Both new values differ from what the row holds, which matters because Qt's change
        // signals fire only on a real change. The base is taken as typed, above sea level: 3000 ft
        // is written as 3000 ft even when the report's station lies at 7316.
        page.find<QComboBox>("cloud1Type")->setCurrentIndex(4);
        page.find<QSpinBox>("cloud1Base")->setValue(3000);
        QVERIFY(page.find<QLabel>("cloudNote")->isHidden());
        QCOMPARE(XPlanePage::clouds(page.inject()),
                 (QStringList{"coverage[0]=1", QStringLiteral("base[0]=%1").arg(float(3000 * 0.3048)),
                              QStringLiteral("tops[0]=%1").arg(float(6000 * 0.3048)), "coverage[1]=0",
                              "coverage[2]=0"}));
    }

    // A report as MSFS and Prepar3D read it, from the page to the wire of each: a clear sky has
    // its sky group (SKC), an unknown sky none, so the two differ; a layer without a height is
    // never written; heights are the report's, above the station; visibility keeps its value
    // (9 miles stay 9, never 9999 m).
    void observationOnTheWire_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("observation");
        // Pairs a name for the row with the kind of link to open. The loop below runs the same
        // five reports over both, since both simulators must receive the same text.
        const struct
        {
            const char* name;
            SimPeerLink::Family family;
        } families[] = {{"MSFS", SimPeerLink::SimConnect}, {"Prepar3D", SimPeerLink::Bridge}};
        for (const auto& f : families) {
            // Builds one row with the simulator's name in its tag, so a failure tells which of the
            // two links it came from. The family goes in as an int and is cast back in the test.
            const auto row = [&f](const char* what, const QString& report, const char* observation) {
                QTest::addRow("%s, %s", f.name, what) << int(f.family) << report << QString::fromLatin1(observation);
            };
            row("clear", ClearReport, "TOLMR AUTO 09005KT 10SM 25/M02 Q1015 SKC");
            row("sky unknown", UnknownSkyReport, "TOLMR AUTO 02005KT 7SM 14/09 Q1027");
            // Neither SKC nor a layer is expected: the sky is known to be cloudy, but there is no
            // height to give. The 9999 m become 6SM.
            row("BKN///", HeightlessReport, "TOLMR AUTO 27004KT 6SM 15/09 Q1021");
            row("FEW020 BKN///", HeightlessAboveLayerReport, "TOLMR AUTO 27004KT 6SM 15/09 Q1021 FEW020");
            // The height makes a round trip. 8000 ft become 13431 in the cloud row with Denver's
            // elevation, which is taken off again for the text, so FEW080 comes out as reported.
            row("Denver, 9 miles", DenverReport, "TOLMR AUTO 35006KT 9SM M08/M09 Q1014 FEW080");
        }
    }
    void observationOnTheWire()
    {
        QFETCH(int, family);
        QFETCH(QString, report);
        QFETCH(QString, observation);
        TestEnv env;
        Stations stations;
        QVERIFY(stations.load());
        QStringList received;
        // Acts on the page it is handed rather than on one built here: it gives it the navigation
        // data, then the report, then presses inject. The data has to be there before the report,
        // because the cloud rows are filled when the report arrives.
        const auto drive = [&](WeatherTab& tab) {
            tab.setNavData(&stations.nav);
            tab.onMetarReceived(QString(), decode(report));
            tab.findChild<QPushButton*>(QStringLiteral("injectButton"))->click();
            return true;
        };
        QVERIFY(SimPeerLink::receivedFromPage<WeatherTab>(SimPeerLink::Family(family), drive, &received));
        // The whole list is compared, so exactly one weather line may arrive.
        QCOMPARE(received, QStringList{QStringLiteral("weather ") + observation});
    }

    // The same reports on X-Plane 11 and 12: a clear sky clears every layer, an unknown sky and
    // layers that all lack a height write no cloud at all; the sea-level temperature (and X-Plane
    // 11's sea-level dew point) is the station's reduced by the standard lapse rate from Denver's
    // 5,431 ft; 9 miles stay 9 miles (14,484 m).
    void xplaneDatarefs_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("clouds");
        QTest::addColumn<QList<Dref>>("fields"); // visibility, temperature, dew point
        const QStringList clear{"coverage[0]=0", "coverage[1]=0", "coverage[2]=0"};
        // Ten miles arrive as 16093 whole metres. Phoenix is not in the navigation data, so 25 and
        // -2 are expected without any reduction to sea level.
        const QList<Dref> kphx11{{"sim/weather/visibility_reported_m", float(16093)},
                                 {"sim/weather/temperature_sealevel_c", 25.0f},
                                 {"sim/weather/dewpoi_sealevel_c", -2.0f}};
        QTest::newRow("clear, X-Plane 11") << 11 << ClearReport << clear << kphx11;
        QTest::newRow("clear, X-Plane 12")
            << 12 << ClearReport << clear
            << QList<Dref>{{"sim/weather/region/visibility_reported_sm", float(16093 / 1609.344)},
                           {"sim/weather/region/sealevel_temperature_c", 25.0f},
                           {"sim/weather/region/dewpoint_deg_c[0]", -2.0f}};
        // Whole metres are turned back into miles, so the expected value is 11265 / 1609.344,
        // slightly under 7. Only the temperature is reduced to sea level here; X-Plane 12's dew
        // point stays at the reported 9.
        const QList<Dref> mmmx12{{"sim/weather/region/visibility_reported_sm", float(11265 / 1609.344)},
                                 {"sim/weather/region/sealevel_temperature_c", seaLevel(14, 7316)},
                                 {"sim/weather/region/dewpoint_deg_c[0]", 9.0f}};
        QTest::newRow("sky unknown, X-Plane 12") << 12 << UnknownSkyReport << QStringList() << mmmx12;
        const QList<Dref> egll11{{"sim/weather/visibility_reported_m", 9999.0f},
                                 {"sim/weather/temperature_sealevel_c", 15.0f},
                                 {"sim/weather/dewpoi_sealevel_c", 9.0f}};
        QTest::newRow("BKN///, X-Plane 11") << 11 << HeightlessReport << QStringList() << egll11;
        // The layer with a height takes the first row at 2000 ft, with no elevation added for
        // EGLL. The BKN without a height takes no row, so the other two layers are cleared.
        QTest::newRow("FEW020 BKN///, X-Plane 11")
            << 11 << HeightlessAboveLayerReport
            << QStringList{"coverage[0]=1.5", QStringLiteral("base[0]=%1").arg(float(2000 * 0.3048)),
                           QStringLiteral("tops[0]=%1").arg(float(5000 * 0.3048)), "coverage[1]=0", "coverage[2]=0"}
            << egll11;
        // Denver's FEW080 above sea level: 8000 + 5431 = 13431 ft, with the tops 3000 ft higher at
        // 16431.
        const QStringList denverClouds{"coverage[0]=0.25", QStringLiteral("base[0]=%1").arg(float(13431 * 0.3048)),
                                       QStringLiteral("tops[0]=%1").arg(float(16431 * 0.3048)), "coverage[1]=0",
                                       "coverage[2]=0"};
        QTest::newRow("Denver, X-Plane 12")
            << 12 << DenverReport << denverClouds
            << QList<Dref>{{"sim/weather/region/visibility_reported_sm", float(14484 / 1609.344)},
                           {"sim/weather/region/sealevel_temperature_c", seaLevel(-8, 5431)},
                           {"sim/weather/region/dewpoint_deg_c[0]", -9.0f}};
        // X-Plane 11 gets both values reduced: 5431 ft add about 10.8 degrees, so -8 becomes about
        // 2.8 and -9 about 1.8.
        QTest::newRow("Denver, X-Plane 11")
            << 11 << DenverReport
            << QStringList{"coverage[0]=1.5", QStringLiteral("base[0]=%1").arg(float(13431 * 0.3048)),
                           QStringLiteral("tops[0]=%1").arg(float(16431 * 0.3048)), "coverage[1]=0", "coverage[2]=0"}
            << QList<Dref>{{"sim/weather/visibility_reported_m", 14484.0f},
                           {"sim/weather/temperature_sealevel_c", seaLevel(-8, 5431)},
                           {"sim/weather/dewpoi_sealevel_c", seaLevel(-9, 5431)}};
    }
    // Brings up a link of the wanted version and compares two parts of a single injection, the
    // clouds and the remaining fields, so a failure shows which of them is wrong.
    void xplaneDatarefs()
    {
        QFETCH(int, version);
        QFETCH(QString, report);
        QFETCH(QStringList, clouds);
        QFETCH(QList<Dref>, fields);
        XPlanePage page;
        QVERIFY(page.bringUp(version));
        // Rows set earlier by hand: a report that cannot say where its clouds are never writes these.
        page.find<QComboBox>("cloud1Type")->setCurrentIndex(3);
        page.find<QSpinBox>("cloud1Base")->setValue(5000);
        page.tab.onMetarReceived(QString(), decode(report));
        const QList<Dref> written = page.inject();
        QCOMPARE(XPlanePage::clouds(written), clouds);
        QList<Dref> shown;
        for (const Dref& d : written) {
            // "dewpoi" is cut short on purpose: it matches X-Plane 11's "dewpoi_sealevel_c" as
            // well as 12's "dewpoint_deg_c[0]".
            if (d.first.contains("visibility") || d.first.contains("temperature") || d.first.contains("dewpoi"))
                shown << d;
        }
        QCOMPARE(shown, fields);
    }

    // A student's agent gets the report as it was given: cloud bases above the station (Mexico
    // City's SCT020 is 2,000 ft, whatever the field's elevation), a clear sky as an empty list,
    // an unknown sky or heightless layers without "clouds", the station's own temperature, the
    // visibility as reported; the gust's turbulence and the weather groups' precipitation as the
    // page reads them.
    void agentGetsTheReport_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QJsonObject>("expected"); // the fields compared; "clouds": null for none
        // Rows name only the fields they are about; anything else in the command is left
        // unchecked.
        const auto fields = [](const char* json) { return QJsonDocument::fromJson(json).object(); };
        QTest::newRow("clear") << ClearReport
                               << fields(R"({"visibility":16093,"temperature":25,"clouds":[]})");
        QTest::newRow("sky unknown") << UnknownSkyReport << fields(R"({"temperature":14,"clouds":null})");
        QTest::newRow("BKN///") << HeightlessReport << fields(R"({"clouds":null})");
        QTest::newRow("FEW020 BKN///") << HeightlessAboveLayerReport
                                       << fields(R"({"clouds":[{"type":"FEW","base":2000}]})");
        // Mexico City's elevation is known to the page, so heights above sea level would show up
        // as 9316 and 15316. The agent must get 2000 and 8000, and the temperature not reduced to
        // sea level.
        QTest::newRow("Mexico City") << QStringLiteral("METAR MMMX 171242Z 02005KT 7SM SCT020 BKN080 14/09 A3032")
                                     << fields(R"({"temperature":14,"clouds":[{"type":"SCT","base":2000},
                                                   {"type":"BKN","base":8000}]})");
        QTest::newRow("Denver") << DenverReport
                                << fields(R"({"visibility":14484,"temperature":-8,"dewpoint":-9,
                                              "clouds":[{"type":"FEW","base":8000}]})");
        // The shower prefix and the minus sign must not hide the snow, which gives precipitation
        // 2. Variable wind is sent as 360.
        QTest::newRow("-SHSN") << QStringLiteral("ZSPD 141200Z VRB03KT 9999 -SHSN OVC005 M05/M10 Q0998")
                               << fields(R"({"windDir":360,"precipitation":2,"turbulence":0,"qnh":998,
                                             "clouds":[{"type":"OVC","base":500}]})");
        // A gust of 35 gives (35 - 20) / 30 = 0.5. Mist comes after the rain and must not change
        // the precipitation.
        QTest::newRow("-RA BR, gust 35") << QStringLiteral("ZSPD 141200Z 24015G35KT 9999 -RA BR OVC005 M05/M10 Q0998")
                                         << fields(R"({"windDir":240,"windGust":35,"precipitation":1,"turbulence":0.5})");
        // (60 - 20) / 30 would be 1.33, so the value is held at 1.
        QTest::newRow("FZRA, gust 60") << QStringLiteral("ZSPD 141200Z 24015G60KT 9999 FZRA OVC005 M05/M10 Q0998")
                                       << fields(R"({"precipitation":3,"turbulence":1})");
        // A gust of 20 is just where turbulence begins and gives 0. Snow followed by rain counts
        // as rain.
        QTest::newRow("-SN then RA") << QStringLiteral("ZSPD 141200Z 24015G20KT 9999 -SN RA OVC005 M05/M10 Q0998")
                                     << fields(R"({"precipitation":1,"turbulence":0})");
        QTest::newRow("DZ") << QStringLiteral("ZSPD 141200Z 24015KT 9999 DZ HZ OVC005 M05/M10 Q0998")
                            << fields(R"({"precipitation":1})");
    }
    // Sends one report through the page to an agent and compares the fields that the row lists.
    void agentGetsTheReport()
    {
        QFETCH(QString, report);
        QFETCH(QJsonObject, expected);
        AgentStation station;
        QVERIFY(station.isRunning());
        SimOperationDispatcher dispatcher;
        TlsAgentClient* agent = station.addTarget(dispatcher, QStringLiteral("A1"), QStringLiteral("msfs"));
        QVERIFY(agent);
        Stations stations;
        // Loaded so that station elevations are known to the page; without them a height above sea
        // level could not be told from one above the station.
        QVERIFY(stations.load());
        Page page;
        page.tab.setDispatcher(&dispatcher);
        page.tab.setNavData(&stations.nav);
        page.tab.onMetarReceived(QString(), decode(report));
        page.click("injectButton");
        const QList<QJsonObject> commands = AgentStation::drain(dispatcher, agent);
        // Makes sure the click sent one command and also guards first(), which must not be called
        // on an empty list.
        QCOMPARE(commands.size(), 1);
        const QJsonObject command = commands.first();
        QCOMPARE(command.value(QStringLiteral("action")).toString(), QStringLiteral("weather"));
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            // A null in the row means that the key has to be absent. An empty "clouds" list would
            // not do, because to the agent it says the sky is clear.
            if (it.value().isNull())
                QVERIFY2(!command.contains(it.key()), qPrintable(it.key()));
            else
                QCOMPARE(command.value(it.key()), it.value());
        }
    }

    // The combo's texts are translated, so a language change has to renew them. Adding them again
    // without clearing would give more than 4 entries, and clearing without restoring the index
    // would lose the choice.
    void languageChangeKeepsPrecipitation()
    {
        Page page;
        auto* precipitation = page.find<QComboBox>("precipitation");
        QCOMPARE(precipitation->count(), 4);
        QCOMPARE(precipitation->itemText(3), QStringLiteral("冰"));
        precipitation->setCurrentIndex(3);
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers the event before it returns, so the page has already handled it
        // when the checks follow.
        QCoreApplication::sendEvent(&page.tab, &change);
        QCOMPARE(precipitation->count(), 4);
        QCOMPARE(precipitation->currentIndex(), 3);
        QCOMPARE(page.find<QPushButton>("injectButton")->text(), QStringLiteral("注入天气到模拟器"));
        QCOMPARE(page.find<QPushButton>("preset4")->text(), QStringLiteral("雷暴"));
    }
};

// The page is made of widgets, so the application object created here has to exist before any test
// builds a WeatherTab; that is why the tests create their pages inside the slots.
QTEST_MAIN(tst_WeatherTab)
#include "tst_weathertab.moc"
