// The flight-plan page's airport, runway and procedure boxes, the new plan, re-planning and the
// online route, offline over a small database and online against a local navigation service.
#include "core/workerpool.h"
#include "flightplan/airwaypathfinder.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/identresolver.h"
#include "flightplan/routeplanner.h"
#include "navdata/navdataprovider.h"
#include "navdata/onlinenavdataprovider.h"
#include "flightplan/flightplantab.h"
#include "support/heldthreadpool.h"
#include "support/localhttpserver.h"
#include "support/navfixturedb.h"
#include "support/onlinefixture.h"
#include "support/planpageboxes.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <optional>

#include <sys/stat.h>

namespace {

QString airport(const char* icao, double lat, double lon, int elevation)
{
    return QStringLiteral("INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('%1','',%2,%3,%4)")
        .arg(QLatin1String(icao))
        .arg(lat)
        .arg(lon)
        .arg(elevation);
}

QString runway(const char* icao, const char* ident, double heading, int length)
{
    return QStringLiteral("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
                          "VALUES ('%1','%2',%3,45,%4,0,0,'ASP')")
        .arg(QLatin1String(icao), QLatin1String(ident))
        .arg(length)
        .arg(heading);
}

QString procedure(const char* icao, const char* type, const char* runwayIdent, const char* name)
{
    return QStringLiteral("INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('%1','%2','%3','%4')")
        .arg(QLatin1String(icao), QLatin1String(type), QLatin1String(runwayIdent), QLatin1String(name));
}

// fixTypes is "type1,type2,type3".
QString leg(const char* icao, const char* name, const char* type, const char* runwayIdent, int seq, const char* fix,
            const char* fixTypes, const char* legType, double lat, double lon, int altitude = 0, int speed = 0)
{
    const QStringList types = QString::fromLatin1(fixTypes).split(QLatin1Char(','));
    return QStringLiteral("INSERT INTO procedure_legs (airport_icao, proc_name, proc_type, runway, seq, fix_ident, "
                          "fix_region, fix_type1, fix_type2, fix_type3, leg_type, lat, lon, altitude, speed_limit) "
                          "VALUES ('%1','%2','%3','%4',%5,'%6','','%7','%8','%9','%10',%11,%12,%13,%14)")
        .arg(QLatin1String(icao), QLatin1String(name), QLatin1String(type), QLatin1String(runwayIdent))
        .arg(seq)
        .arg(QLatin1String(fix), types.value(0), types.value(1), types.value(2), QLatin1String(legType))
        .arg(lat)
        .arg(lon)
        .arg(altitude)
        .arg(speed);
}

QString place(const char* table, const char* ident, double lat, double lon)
{
    if (QByteArray(table) == "navaids")
        return QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) VALUES ('%1','VOR',%2,%3,"
                              "113.2,'')")
            .arg(QLatin1String(ident))
            .arg(lat)
            .arg(lon);
    return QStringLiteral("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('%1',%2,%3,'WPT')")
        .arg(QLatin1String(ident))
        .arg(lat)
        .arg(lon);
}

QString airwayLeg(const char* name, const char* from, double fromLat, double fromLon, const char* to, double toLat,
                  double toLon)
{
    return QStringLiteral("INSERT INTO airways (name, level, from_ident, from_lat, from_lon, to_ident, to_lat, to_lon) "
                          "VALUES ('%1','H','%2',%3,%4,'%5',%6,%7)")
        .arg(QLatin1String(name), QLatin1String(from))
        .arg(fromLat)
        .arg(fromLon)
        .arg(QLatin1String(to))
        .arg(toLat)
        .arg(toLon);
}

QStringList navRows()
{
    return {
        airport("EGLL", 51.47, -0.46, 83), airport("ZSSS", 31.2, 121.3, 10), airport("ZBAA", 40.0, 116.6, 116),
        airport("ZZZZ", 10, 10, 1), airport("ZZZY", 11, 11, 2),
        runway("EGLL", "09L", 89.6, 12799), runway("EGLL", "27R", 269.7, 12799),
        runway("ZSSS", "18", 180, 11155), runway("ZSSS", "18", 180, 11155), runway("ZSSS", "36L", 0.4, 11155),
        runway("ZZZZ", "09L", 90, 9000), runway("ZZZZ", "09", 90, 8000),
        procedure("ZZZZ", "SID", "09L", "P09L"), procedure("ZZZZ", "SID", "09B", "P09B"),
        procedure("ZZZZ", "SID", "09", "P09"), procedure("ZZZZ", "SID", "09C", "P09C"),
        procedure("ZZZZ", "SID", "09R", "P09R"), procedure("ZZZZ", "SID", "27L", "P27L"),
        procedure("ZZZZ", "SID", "ALL", "PALL"), procedure("ZZZZ", "SID", "", "PNONE"),
        procedure("ZZZY", "SID", "09", "A"), procedure("ZZZY", "SID", "27", "A"), procedure("ZZZY", "SID", "", "B"),
        procedure("ZSSS", "SID", "36L", "SIDX"), procedure("ZSSS", "SID", "36L", "SID1"),
        procedure("ZBAA", "STAR", "36R", "STAR1"),
        // SIDX: a heading-to-altitude leg without position only.
        leg("ZSSS", "SIDX", "SID", "36L", 1, "VAFIX", "E,,", "VA", 0, 0),
        // SID1: an empty fix, a VA leg without position, a fix placed at its nearest namesake, a VOR
        // placed by the navaid table and a fix with its own position.
        leg("ZSSS", "SID1", "SID", "36L", 1, "", ",,", "IF", 0, 0),
        leg("ZSSS", "SID1", "SID", "36L", 2, "VAFIX", "E,,", "VA", 0, 0),
        leg("ZSSS", "SID1", "SID", "36L", 3, "DUMET", "E,,", "TF", 0, 0),
        leg("ZSSS", "SID1", "SID", "36L", 4, "PD", "E,,V", "TF", 0, 0),
        leg("ZSSS", "SID1", "SID", "36L", 5, "ABC", "E,,", "TF", 30.9, 121.9, 5000, 210),
        leg("ZBAA", "STAR1", "STAR", "", 1, "DDD", "E,,", "TF", 39.5, 117, 9000, 250),
        place("waypoints", "DUMET", -20, -20), place("waypoints", "DUMET", 31.0, 121.5),
        place("navaids", "PD", 31.1, 121.8), place("navaids", "SHA", 31.15, 121.4),
        place("navaids", "PIKASX", 5, 5), place("waypoints", "PIKAS", 32, 120.5),
        airwayLeg("A1", "AAA", 31.49, 121.0, "BBB", 34, 119), airwayLeg("A1", "BBB", 34, 119, "CCC", 37, 118),
        airwayLeg("B2", "DDD", 39.5, 117, "CCC", 37, 118),
    };
}

using planpageboxes::box;
using planpageboxes::items;

// Each waypoint as "IDENT:type".
QStringList kinds(const FlightPlan& plan)
{
    QStringList list;
    for (const FlightWaypoint& wp : plan.waypoints)
        list << QStringLiteral("%1:%2").arg(wp.ident).arg(wp.type);
    return list;
}

QStringList kinds(const QList<FlightWaypoint>& waypoints, int type)
{
    QStringList list;
    for (const FlightWaypoint& wp : waypoints) {
        if (wp.type == type)
            list << QStringLiteral("%1:%2").arg(wp.ident).arg(wp.type);
    }
    return list;
}

// Each waypoint as "IDENT:type:lat:lon:altitude:speed:procedure".
QStringList details(const FlightPlan& plan)
{
    QStringList list;
    for (const FlightWaypoint& wp : plan.waypoints)
        list << QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
                    .arg(wp.ident)
                    .arg(wp.type)
                    .arg(wp.lat)
                    .arg(wp.lon)
                    .arg(wp.altitude)
                    .arg(wp.speed)
                    .arg(wp.procedure);
    return list;
}

// A new plan already shows its airports in the boxes: the text is typed anew, as a user would.
void type(FlightPlanTab& page, const char* name, const QString& text)
{
    box(page, name)->lineEdit()->clear();
    box(page, name)->lineEdit()->setText(text);
}

// Picks the runway whose item begins with the ident.
void pickRunway(FlightPlanTab& page, const char* name, const QString& ident)
{
    QComboBox* b = box(page, name);
    for (int i = 0; i < b->count(); ++i) {
        if (b->itemText(i).section(QLatin1Char(' '), 0, 0) == ident) {
            b->setCurrentIndex(i);
            return;
        }
    }
    QFAIL("no such runway");
}

// A shown page on the small database, with a planner over its airways.
struct Offline
{
    TestEnv env{true};
    QTemporaryDir dir;
    FlightPlanService service;
    NavDataProvider nav;
    AirwayPathfinder finder;
    RoutePlanner planner;
    FlightPlanTab page;

    explicit Offline(const QStringList& moreRows = {})
    {
        const QString db = NavFixtureDb::create(dir.filePath(QStringLiteral("nav.db")), navRows() + moreRows);
        if (db.isEmpty() || !nav.loadFromDatabase(db))
            qFatal("fixture database");
        QList<AirwayPathfinder::AirwaySegment> segments;
        for (const AirwaySegment& a : nav.airways())
            segments.append({a.fromIdent, a.toIdent, a.fromLat, a.fromLon, a.toLat, a.toLon, a.name});
        finder.setSegments(segments);
        planner.setNavData(&nav);
        planner.setPathfinder(&finder);
        page.setFlightPlanService(&service);
        page.setNavData(&nav);
        page.show();
    }
};

// The small database with two more fixes on airway A1, and the airports ZSSS and ZBAA typed.
struct RouteFromZsss : Offline
{
    RouteFromZsss()
        : Offline({place("waypoints", "AAA", 31.49, 121.0), place("waypoints", "CCC", 37, 118)})
    {
        page.setRoutePlanner(&planner);
        type(page, "originCombo", QStringLiteral("ZSSS"));
        type(page, "destCombo", QStringLiteral("ZBAA"));
    }
};

const QByteArray api = OnlineFixture::apiPath;

QJsonObject parse(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

// A shown page whose facade is online against a local stand-in of the service.
struct Online
{
    TestEnv env{true};
    LocalHttpServer server;
    FlightPlanService service;
    NavDataProvider nav;
    FlightPlanTab page;

    Online()
    {
        OnlineFixture::answerVersion(server);
        nav.initializeOnline(server.baseAddress(), QString(), QString());
        provider()->setRequestTimeout(200);
        provider()->setDebounceInterval(20);
        page.setFlightPlanService(&service);
        page.setNavData(&nav);
        page.show();
    }
    // Only to shorten the provider's times and see its open requests.
    OnlineNavDataProvider* provider() const { return dynamic_cast<OnlineNavDataProvider*>(nav.activeProvider()); }
    bool settled() const
    {
        return QTest::qWaitFor([this] { return provider()->openRequests() == 0; }, 5000);
    }
};

// Each waypoint as "IDENT@lat,lon/airway".
QStringList placed(const QList<FlightWaypoint>& waypoints)
{
    QStringList list;
    for (const FlightWaypoint& wp : waypoints)
        list << QStringLiteral("%1@%2,%3/%4").arg(wp.ident).arg(wp.lat).arg(wp.lon).arg(wp.airway);
    return list;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An MSFS 2024 plan ZSSS → ZBAA as it saves one: the airports in the header without positions,
// each waypoint by its kind, region and ident alone.
QByteArray msfs2024Plan(const QList<QPair<const char*, const char*>>& waypoints)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SimBase.Document>\n    <FlightPlan.FlightPlan>\n"
                     "        <DepartureID>ZSSS</DepartureID>\n        <DestinationID>ZBAA</DestinationID>\n"
                     "        <Title>ZSSS - ZBAA</Title>\n        <FPType>IFR</FPType>\n"
                     "        <CruisingAlt>29000</CruisingAlt>\n";
    for (const auto& [kind, ident] : waypoints) {
        doc += QByteArray("        <ATCWaypoint>\n            <ATCWaypointType>") + kind
            + "</ATCWaypointType>\n            <ICAO>\n                <ICAORegion>ZS</ICAORegion>\n"
              "                <ICAOIdent>" + ident + "</ICAOIdent>\n            </ICAO>\n        </ATCWaypoint>\n";
    }
    return doc + "    </FlightPlan.FlightPlan>\n</SimBase.Document>\n";
}

// Imports the file through the page's import button, without waiting for work on a worker thread.
void startImport(FlightPlanTab& page, ScriptedPrompts& prompts, const QString& path)
{
    prompts.textAnswers = {path};
    page.findChild<QPushButton*>(QStringLiteral("importButton"))->click();
}

// Whether no import of the page still waits for a worker thread.
bool importsSettled(FlightPlanTab& page)
{
    return QTest::qWaitFor([&page] { return page.findChildren<QFutureWatcherBase*>().isEmpty(); }, 10000);
}

// Imports the file through the page's import button and waits until it is taken or refused.
void importThroughPage(FlightPlanTab& page, ScriptedPrompts& prompts, const QString& path)
{
    startImport(page, prompts, path);
    QVERIFY(importsSettled(page));
}

} // namespace

class tst_FlightPlanBoxes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The box is emptied on every change of the airport text and filled for a four-letter code only.
    void runwayBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("planOrigin");
        const QStringList egll = {QStringLiteral("09L 90° (12799ft)"), QStringLiteral("27R 270° (12799ft)")};
        QTest::newRow("one letter") << "E" << QStringList() << "EGLL";
        QTest::newRow("three letters") << "EGL" << QStringList() << "EGLL";
        QTest::newRow("four letters") << "EGLL" << egll << "EGLL";
        QTest::newRow("fifth letter") << "EGLLX" << QStringList() << "EGLL";
        QTest::newRow("lower case with blanks") << " zsss "
                                                << QStringList{QStringLiteral("18 180° (11155ft)"),
                                                               QStringLiteral("36L 0° (11155ft)")}
                                                << "ZSSS";
        QTest::newRow("unknown airport") << "QQQQ" << QStringList() << "QQQQ";
        QTest::newRow("path characters") << "Z/.." << QStringList() << "Z/..";
        QTest::newRow("markup") << "<b>x" << QStringList() << "<B>X";
    }
    void runwayBox()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(QString, planOrigin);
        Offline f;
        f.service.newPlan(QStringLiteral("ABCD"), QStringLiteral("ZBAA"));
        type(f.page, "originCombo", QStringLiteral("EGL"));
        QVERIFY(items(box(f.page, "originRunwayCombo")).isEmpty());
        type(f.page, "originCombo", QStringLiteral("EGLL"));
        QCOMPARE(box(f.page, "originRunwayCombo")->count(), 2);
        type(f.page, "originCombo", text);
        QCOMPARE(items(box(f.page, "originRunwayCombo")), expected);
        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(plan.origin, planOrigin);
        // The origin waypoint follows the code, with the airport's place when the data knows it.
        QCOMPARE(plan.waypoints.first().ident, planOrigin);
        if (planOrigin == QLatin1String("ZSSS")) {
            QCOMPARE(plan.waypoints.first().lat, 31.2);
            QCOMPARE(plan.waypoints.first().altitude, 10.0);
            QCOMPARE(plan.runwayOrigin, QStringLiteral("18"));
        }
    }

    // Runway 09L takes 09L, 09B and the runways of its number without a side (09, 09C); runway 09
    // takes 09B, 09 and 09C; "ALL" and no runway serve every runway. Without a runway every name
    // comes once. The entry shown is the one the plan flies: the first, applied at once.
    void procedureFilter_data()
    {
        QTest::addColumn<QString>("icao");
        QTest::addColumn<QString>("runway");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("09L") << "ZZZZ" << "09L" << QStringList{"P09L", "P09B", "P09", "P09C", "PALL", "PNONE"};
        QTest::newRow("09") << "ZZZZ" << "09" << QStringList{"P09B", "P09", "P09C", "PALL", "PNONE"};
        QTest::newRow("no runway") << "ZZZY" << "" << QStringList{"A", "B"};
    }
    void procedureFilter()
    {
        QFETCH(QString, icao);
        QFETCH(QString, runway);
        QFETCH(QStringList, expected);
        Offline f;
        f.service.newPlan(icao, QStringLiteral("ZBAA"));
        type(f.page, "originCombo", icao);
        if (!runway.isEmpty())
            pickRunway(f.page, "originRunwayCombo", runway);
        QCOMPARE(items(box(f.page, "sidCombo")), expected);
        QCOMPARE(box(f.page, "sidCombo")->currentText(), expected.first());
        QCOMPARE(f.service.currentPlan().sid, expected.first());
        QCOMPARE(f.service.currentPlan().runwayOrigin, runway);
    }

    // Choosing a SID turns its legs into waypoints; legs without any position are left out, a fix
    // without one sits at its nearest namesake, a VOR at the navaid's place.
    void sidLegs()
    {
        Offline f;
        f.page.setRoutePlanner(&f.planner);
        f.service.newPlan(QStringLiteral("ZSSS"), QStringLiteral("ZBAA"));
        FlightWaypoint hand;
        hand.ident = QStringLiteral("HAND");
        f.service.addWaypoint(hand);
        type(f.page, "destCombo", QStringLiteral("ZBAA"));
        type(f.page, "originCombo", QStringLiteral("ZSSS"));
        pickRunway(f.page, "originRunwayCombo", QStringLiteral("36L"));
        QComboBox* sid = box(f.page, "sidCombo");
        QCOMPARE(items(sid), (QStringList{"SIDX", "SID1"}));
        // The shown entry is the one applied.
        QCOMPARE(sid->currentIndex(), 0);
        QCOMPARE(f.service.currentPlan().sid, QStringLiteral("SIDX"));

        sid->setCurrentIndex(1);
        FlightPlan plan = f.service.currentPlan();
        QCOMPARE(plan.sid, QStringLiteral("SID1"));
        const QStringList sidPart = details(plan).filter(QStringLiteral(":3:"));
        QCOMPARE(sidPart, (QStringList{"DUMET:3:31:121.5:0:0:SID1", "PD:3:31.1:121.8:0:0:SID1",
                                       "ABC:3:30.9:121.9:5000:210:SID1"}));
        // Re-planning replaced every en-route waypoint, the one added by hand too, between the SID
        // and the STAR the destination's box shows (and the plan flies).
        QCOMPARE(plan.star, QStringLiteral("STAR1"));
        const auto legsOf = [&plan](int type) {
            QList<FlightWaypoint> legs;
            for (const FlightWaypoint& wp : plan.waypoints)
                if (wp.type == type)
                    legs << wp;
            return legs;
        };
        const RoutePlanResult expected =
            f.planner.planRoute(QStringLiteral("ZSSS"), QStringLiteral("ZBAA"), QStringLiteral("SID1"),
                                legsOf(FlightWaypoint::Sid), plan.star, legsOf(FlightWaypoint::Star), 35000);
        QVERIFY(expected.success);
        QVERIFY(!kinds(expected.waypoints, FlightWaypoint::Enroute).isEmpty());
        QCOMPARE(kinds(plan.waypoints, FlightWaypoint::Enroute), kinds(expected.waypoints, FlightWaypoint::Enroute));
        QVERIFY(!kinds(plan).contains(QStringLiteral("HAND:2")));

        // A SID whose legs all lack a position keeps its name, with no legs.
        sid->setCurrentIndex(0);
        plan = f.service.currentPlan();
        QCOMPARE(plan.sid, QStringLiteral("SIDX"));
        QVERIFY(kinds(plan.waypoints, FlightWaypoint::Sid).isEmpty());
    }

    // A new plan places the airports with their elevations and adds the SID, the STAR and the
    // en-route part: the route line where one is typed, in place of the planner's route, each
    // ident by its exact navaid, else its waypoint; else the planner's route.
    void newPlan_data()
    {
        QTest::addColumn<bool>("procedures");
        QTest::addColumn<QString>("routeLine");
        QTest::newRow("planner only") << false << "";
        QTest::newRow("route line") << false << " sha  pikas ";
        QTest::newRow("procedures and the planner") << true << "";
        QTest::newRow("procedures and a route line") << true << "SHA";
    }
    void newPlan()
    {
        QFETCH(bool, procedures);
        QFETCH(QString, routeLine);
        Offline f;
        f.page.setRoutePlanner(&f.planner);
        if (procedures) {
            type(f.page, "originCombo", QStringLiteral("ZSSS"));
            pickRunway(f.page, "originRunwayCombo", QStringLiteral("36L"));
            box(f.page, "sidCombo")->setCurrentIndex(1);
            type(f.page, "destCombo", QStringLiteral("ZBAA"));
        } else {
            type(f.page, "originCombo", QStringLiteral(" zsss"));
            type(f.page, "destCombo", QStringLiteral("ZBAA"));
            box(f.page, "sidCombo")->clear();
            box(f.page, "starCombo")->clear();
        }
        f.page.findChild<QLineEdit*>(QStringLiteral("routeEdit"))->setText(routeLine);
        f.page.findChild<QPushButton*>(QStringLiteral("newButton"))->click();

        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(plan.origin, QStringLiteral("ZSSS"));
        QCOMPARE(plan.waypoints.first().lat, 31.2);
        QCOMPARE(plan.waypoints.first().altitude, 10.0);
        QCOMPARE(plan.waypoints.last().ident, QStringLiteral("ZBAA"));
        QCOMPARE(plan.waypoints.last().altitude, 116.0);
        const QList<FlightWaypoint> sidLegs = procedures
            ? f.planner.resolveSidLegs(QStringLiteral("ZSSS"), QStringLiteral("SID1"), QStringLiteral("36L"))
            : QList<FlightWaypoint>();
        const QList<FlightWaypoint> starLegs =
            procedures ? f.planner.resolveStarLegs(QStringLiteral("ZBAA"), QStringLiteral("STAR1"), QString())
                       : QList<FlightWaypoint>();
        const RoutePlanResult route =
            f.planner.planRoute(QStringLiteral("ZSSS"), QStringLiteral("ZBAA"), procedures ? "SID1" : "", sidLegs,
                                procedures ? "STAR1" : "", starLegs, 35000);
        QStringList expected = {QStringLiteral("ZSSS:0")};
        for (const FlightWaypoint& wp : sidLegs)
            expected << QStringLiteral("%1:3").arg(wp.ident);
        if (routeLine.trimmed().isEmpty())
            expected << kinds(route.waypoints, FlightWaypoint::Enroute);
        else if (procedures)
            expected << QStringLiteral("SHA:2");
        else
            expected << QStringLiteral("SHA:2") << QStringLiteral("PIKAS:2");
        for (const FlightWaypoint& wp : starLegs)
            expected << QStringLiteral("%1:4").arg(wp.ident);
        expected << QStringLiteral("ZBAA:1");
        QCOMPARE(kinds(plan), expected);
        QVERIFY(!kinds(route.waypoints, FlightWaypoint::Enroute).isEmpty());
        if (!procedures && !routeLine.isEmpty()) {
            const FlightWaypoint pikas = plan.waypoints.at(plan.waypoints.size() - 2);
            QCOMPARE(pikas.lat, 32.0); // the waypoint, not the navaid PIKASX
            QCOMPARE(plan.waypoints.at(plan.waypoints.size() - 3).lon, 121.4);
        }
    }

    void newPlanNeedsBothAirports()
    {
        Offline f;
        ScriptedPrompts prompts;
        f.service.newPlan(QStringLiteral("ZSSS"), QStringLiteral("ZBAA"));
        type(f.page, "originCombo", QStringLiteral("ZSSS"));
        type(f.page, "destCombo", QStringLiteral("  "));
        f.page.findChild<QPushButton*>(QStringLiteral("newButton"))->click();
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().title, QStringLiteral("提示"));
        QCOMPARE(prompts.asked.first().text, QStringLiteral("请输入出发和到达机场 ICAO"));
        QCOMPARE(f.service.currentPlan().waypoints.size(), 2);
    }

    // Online: runways asked, filled, procedures asked; the still empty SID box asks for a route;
    // the first SID is applied and asks again. Each request body holds its non-empty members only.
    void onlineChain()
    {
        Online f;
        f.server.setReply(api + "airport/ZSPD/runways",
                          R"({"runways":[{"ident":"35L","heading":350,"length":12000},{"ident":"17R","heading":170,"length":12000}]})");
        f.server.setReply(api + "route/sids", R"({"sids":[{"name":"S1","runway_ident":"35L"},{"name":"S2","runway_ident":"35L"},{"name":"S9","runway_ident":"17R"}]})");
        f.server.setReply(api + "route", R"({"route":{"enroute":{"waypoints":[{"ident":"E1","lat":33,"lon":119,"airway":"A1"}]}}})");
        f.service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        type(f.page, "destCombo", QStringLiteral("ZBAA"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "airport/ZBAA/runways").size(), 1, 5000);
        QVERIFY(f.settled());
        type(f.page, "originCombo", QStringLiteral("zspd"));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(api + "route").size(), 2, 5000);
        QVERIFY(f.settled());
        QCOMPARE(items(box(f.page, "originRunwayCombo")),
                 (QStringList{"35L 350° (12000ft)", "17R 170° (12000ft)"}));
        QCOMPARE(items(box(f.page, "sidCombo")), (QStringList{"S1", "S2"}));
        QCOMPARE(f.server.requestsTo(api + "route/sids").size(), 1);
        const QJsonObject sidAsk = parse(f.server.requestsTo(api + "route/sids").first().body);
        QCOMPARE(sidAsk.value("icao").toString(), QStringLiteral("ZSPD"));

        const QList<LocalHttpServer::Request> routes = f.server.requestsTo(api + "route");
        QJsonObject first = parse(routes.at(0).body);
        QJsonObject second = parse(routes.at(1).body);
        QVERIFY(!first.value("source").toString().isEmpty());
        first.remove("source");
        second.remove("source");
        QCOMPARE(first, (QJsonObject{{"origin", "ZSPD"}, {"destination", "ZBAA"}, {"origin_runway", "35L"}}));
        QCOMPARE(second, (QJsonObject{{"origin", "ZSPD"},
                                      {"destination", "ZBAA"},
                                      {"origin_runway", "35L"},
                                      {"departure_procedure", "S1"}}));
        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(plan.sid, QStringLiteral("S1"));
        QCOMPARE(plan.runwayOrigin, QStringLiteral("35L"));
        QCOMPARE(kinds(plan), (QStringList{"ZSPD:0", "E1:2", "ZBAA:1"}));
    }

    // The answer's parts replace their own part of the plan only; mistyped members read as zero or
    // empty; elements that are not objects are skipped; the airports move in one announced edit.
    void onlineAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("sid");
        const QStringList base = {"ZSPD:0:0:0:0:0:", "S:3:1:1:0:0:SX", "E0:2:2:2:0:0:", "T:4:3:3:0:0:TX",
                                  "ZBAA:1:0:0:0:0:"};
        QTest::newRow("empty en-route list") << QByteArray(R"({"enroute":{"waypoints":[]}})")
                                             << QStringList{base.at(0), base.at(1), base.at(3), base.at(4)} << 1
                                             << "SX";
        QTest::newRow("empty departure, no arrival") << QByteArray(R"({"departure":{}})") << base << 0 << "SX";
        QTest::newRow("parts of wrong types") << QByteArray(R"({"departure":[1],"enroute":"x","arrival":7})") << base
                                              << 0 << "SX";
        QTest::newRow("mistyped leg members")
            << QByteArray(R"({"departure":{"procedure":"D1","legs":[{"fix_ident":"A","altitude":350.5,"lat":"31.2",)"
                          R"("lon":121,"speed_limit":250},3,"x",null,{"fix_ident":7,"altitude":4000,"speed_limit":2.5}]}})")
            << QStringList{base.at(0), "A:3:0:121:0:250:D1", ":3:0:0:4000:0:D1", base.at(2), base.at(3), base.at(4)}
            << 1 << "D1";
        QTest::newRow("en-route and arrival")
            << QByteArray(R"({"enroute":{"waypoints":[{"ident":"E1","lat":33,"lon":119,"airway":"A1"},[],1]},)"
                          R"("arrival":{"procedure":"A9","legs":[{"fix_ident":"T9","lat":39,"lon":117}]}})")
            << QStringList{base.at(0), base.at(1), "E1:2:33:119:0:0:", "T9:4:39:117:0:0:A9", base.at(4)} << 2
            << "SX";
        QTest::newRow("destination only")
            << QByteArray(R"({"origin_lat":0,"origin_lon":121.8,"dest_lat":40.08,"dest_lon":116.58})")
            << QStringList{base.at(0), base.at(1), base.at(2), base.at(3), "ZBAA:1:40.08:116.58:0:0:"} << 1 << "SX";
        QTest::newRow("origin only")
            << QByteArray(R"({"origin_lat":31.14,"origin_lon":121.8,"dest_lat":0,"dest_lon":116.58})")
            << QStringList{"ZSPD:0:31.14:121.8:0:0:", base.at(1), base.at(2), base.at(3), base.at(4)} << 1 << "SX";
        QTest::newRow("positions as text") << QByteArray(R"({"origin_lat":"31.14","dest_lat":"40"})") << base << 0
                                           << "SX";
    }
    void onlineAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, expected);
        QFETCH(int, changes);
        QFETCH(QString, sid);
        Online f;
        f.service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        auto at = [](const char* ident, double p) {
            FlightWaypoint wp;
            wp.ident = QLatin1String(ident);
            wp.lat = p;
            wp.lon = p;
            return wp;
        };
        f.service.setSid(QStringLiteral("SX"), {at("S", 1)});
        f.service.setEnroute({at("E0", 2)});
        f.service.setStar(QStringLiteral("TX"), {at("T", 3)});
        QSignalSpy changed(&f.service, &FlightPlanService::planChanged);
        f.page.onOnlineRouteReady(QJsonDocument::fromJson(answer).object());
        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(details(plan), expected);
        QCOMPARE(int(changed.size()), changes);
        QCOMPARE(plan.sid, sid);
        // The totals always describe the positions shown.
        FlightPlanService check;
        check.plan() = plan;
        check.recalculateDistances();
        QCOMPARE(check.currentPlan().totalDistance(), plan.totalDistance());
    }

    // A runway or procedure request that never gets its answer ends by its time-out and can be asked
    // again; an answer for a data source that is no longer current fills nothing.
    void onlineFailures_data()
    {
        QTest::addColumn<bool>("procedures");
        QTest::addColumn<bool>("stall");
        QTest::newRow("runways time out") << false << true;
        QTest::newRow("procedures time out") << true << true;
        QTest::newRow("runways for an old source") << false << false;
        QTest::newRow("procedures for an old source") << true << false;
    }
    void onlineFailures()
    {
        QFETCH(bool, procedures);
        QFETCH(bool, stall);
        Online f;
        const QByteArray runways = api + "airport/ZSPD/runways";
        const QByteArray sids = api + "route/sids";
        f.server.setReply(runways, R"({"runways":[{"ident":"35L","heading":350,"length":1},{"ident":"17R"}]})");
        f.server.setReply(sids, R"({"sids":[{"name":"S1","runway_ident":"35L"}]})");
        f.server.setReply(api + "route", R"({"route":{}})");
        const QByteArray asked = procedures ? sids : runways;
        QComboBox* filled = box(f.page, procedures ? "sidCombo" : "originRunwayCombo");
        // Held answers must not run into the time-out.
        f.provider()->setRequestTimeout(stall ? 200 : 30000);
        QVERIFY(f.settled());
        if (stall) {
            LocalHttpServer::Reply never;
            never.stall = true;
            f.server.setReply(asked, never);
        } else {
            f.server.setHolding(true);
        }
        type(f.page, "originCombo", QStringLiteral("ZSPD"));
        if (!stall && procedures) {
            QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 1, 5000);
            f.server.releaseHeld(); // the runways; the procedures are held next
            QTRY_VERIFY_WITH_TIMEOUT(f.server.heldCount() >= 1, 5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(asked).size(), 1, 5000);
        if (!stall) {
            QTRY_VERIFY_WITH_TIMEOUT(f.server.heldCount() > 0, 5000);
            f.nav.setOnlineSource(NavDataMsfs2020);
            f.server.setHolding(false);
            f.server.releaseHeld();
        }
        QVERIFY(f.settled());
        QCOMPARE(filled->count(), 0);
        if (!stall)
            return;
        // Asked again: the runway picked anew, or the airport typed anew.
        if (procedures) {
            pickRunway(f.page, "originRunwayCombo", QStringLiteral("17R"));
        } else {
            type(f.page, "originCombo", QStringLiteral("ZSP"));
            type(f.page, "originCombo", QStringLiteral("ZSPD"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(asked).size(), 2, 5000);
        QVERIFY(f.settled());
    }

    // Route text: an airway between two points stands for its fixes from the one to the other; a
    // word that is neither a known point nor an airway joining its neighbours refuses the text by
    // name and leaves the plan as it was. No point is ever put at 0, 0.
    void routeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("typed"); // the points before the destination
        QTest::addColumn<QString>("refused");
        QTest::newRow("airway between two fixes")
            << "aaa A1 ccc" << QStringList{"AAA@31.49,121/", "BBB@34,119/A1", "CCC@37,118/A1"} << "";
        QTest::newRow("airway walked against its listing")
            << "CCC A1 AAA" << QStringList{"CCC@37,118/", "BBB@34,119/A1", "AAA@31.49,121/A1"} << "";
        QTest::newRow("direct between known points")
            << "SHA DCT PIKAS" << QStringList{"SHA@31.15,121.4/", "PIKAS@32,120.5/"} << "";
        QTest::newRow("unknown word") << "AAA XYZ CCC" << QStringList() << "XYZ";
        QTest::newRow("airway not joining its neighbours") << "AAA B2 CCC" << QStringList() << "B2";
        QTest::newRow("airway without a point before it") << "A1 CCC" << QStringList() << "A1";
        QTest::newRow("airway at the end") << "AAA A1" << QStringList() << "A1";
        QTest::newRow("airway to an unknown word") << "AAA A1 CCCX" << QStringList() << "CCCX";
        QTest::newRow("unknown word after an unknown airway") << "AAA A9 CCCX" << QStringList() << "A9";
    }
    void routeText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, typed);
        QFETCH(QString, refused);
        RouteFromZsss f;
        ScriptedPrompts prompts;
        box(f.page, "sidCombo")->clear();
        box(f.page, "starCombo")->clear();
        const QStringList before = kinds(f.service.currentPlan());
        f.page.findChild<QLineEdit*>(QStringLiteral("routeEdit"))->setText(text);
        f.page.findChild<QPushButton*>(QStringLiteral("newButton"))->click();

        const FlightPlan plan = f.service.currentPlan();
        if (!refused.isEmpty()) {
            QCOMPARE(prompts.asked.size(), 1);
            QCOMPARE(prompts.asked.first().title, QStringLiteral("提示"));
            QVERIFY2(prompts.asked.first().text.contains(QStringLiteral("“%1”").arg(refused)),
                     qPrintable(prompts.asked.first().text));
            QCOMPARE(kinds(plan), before);
            return;
        }
        QVERIFY(prompts.asked.isEmpty());
        // The typed route is the whole en-route part: nothing of a planned route before or after it.
        QCOMPARE(plan.waypoints.first().ident, QStringLiteral("ZSSS"));
        QCOMPARE(plan.waypoints.last().ident, QStringLiteral("ZBAA"));
        QCOMPARE(placed(plan.waypoints.mid(1, plan.waypoints.size() - 2)), typed);
        for (const FlightWaypoint& wp : plan.waypoints)
            QVERIFY2(wp.lat != 0 || wp.lon != 0, qPrintable(wp.ident));
    }

    // The planner has a route of its own between the airports; a typed route replaces it, between
    // the SID and the destination, also when a SID was chosen.
    void routeTextReplacesThePlannedRoute()
    {
        RouteFromZsss f;
        ScriptedPrompts prompts;
        box(f.page, "starCombo")->clear();
        pickRunway(f.page, "originRunwayCombo", QStringLiteral("36L"));
        box(f.page, "sidCombo")->setCurrentIndex(box(f.page, "sidCombo")->findText(QStringLiteral("SID1")));
        auto* route = f.page.findChild<QLineEdit*>(QStringLiteral("routeEdit"));
        auto* newButton = f.page.findChild<QPushButton*>(QStringLiteral("newButton"));
        newButton->click();
        const QStringList planned = kinds(f.service.currentPlan().waypoints, FlightWaypoint::Enroute);
        QVERIFY2(!planned.isEmpty(), "the planner should find a route of its own");

        route->setText(QStringLiteral("SHA DCT PIKAS"));
        newButton->click();
        const FlightPlan plan = f.service.currentPlan();
        QVERIFY(prompts.asked.isEmpty());
        QCOMPARE(kinds(plan),
                 QStringList({"ZSSS:0", "DUMET:3", "PD:3", "ABC:3", "SHA:2", "PIKAS:2", "ZBAA:1"}));
        QVERIFY(plan.totalDistance() < 800);
    }

    // The route box follows the plan: an import fills it with the file's own route, so New
    // afterwards builds the imported route again, not a route typed for the plan before it.
    void importAfterATypedRoute()
    {
        RouteFromZsss f;
        ScriptedPrompts prompts;
        box(f.page, "sidCombo")->clear();
        box(f.page, "starCombo")->clear();
        auto* route = f.page.findChild<QLineEdit*>(QStringLiteral("routeEdit"));
        auto* newButton = f.page.findChild<QPushButton*>(QStringLiteral("newButton"));
        route->setText(QStringLiteral("SHA DCT PIKAS"));
        newButton->click();
        QCOMPARE(kinds(f.service.currentPlan()), QStringList({"ZSSS:0", "SHA:2", "PIKAS:2", "ZBAA:1"}));

        const QString path = f.dir.filePath(QStringLiteral("plan.fms"));
        QVERIFY(writeFile(path, "I\n1100 Version\nCYCLE 2401\nADEP ZSSS\nADES ZBAA\nNUMENR 4\n"
                                "1 ZSSS ADEP 10.000000 31.200000 121.300000\n"
                                "11 AAA DRCT 0.000000 31.490000 121.000000\n"
                                "11 CCC DRCT 0.000000 37.000000 118.000000\n"
                                "1 ZBAA ADES 116.000000 40.000000 116.600000\n"));
        importThroughPage(f.page, prompts, path);
        QCOMPARE(route->text(), QStringLiteral("AAA CCC"));
        newButton->click();
        QVERIFY(prompts.asked.size() == 1);
        QCOMPARE(kinds(f.service.currentPlan()), QStringList({"ZSSS:0", "AAA:2", "CCC:2", "ZBAA:1"}));
    }

    // A runway, SID or STAR chosen on a routed plan applies at once: the procedure box shows what
    // the plan flies, and the en-route part is planned again from the SID's end. The route box
    // shows the new route, and New builds from it the plan it shows.
    void sidChosenOnARoutedPlan()
    {
        RouteFromZsss f;
        box(f.page, "starCombo")->clear();
        auto* newButton = f.page.findChild<QPushButton*>(QStringLiteral("newButton"));
        newButton->click();
        QVERIFY(!kinds(f.service.currentPlan().waypoints, FlightWaypoint::Enroute).isEmpty());
        QCOMPARE(f.service.currentPlan().sid, QString());

        pickRunway(f.page, "originRunwayCombo", QStringLiteral("36L"));
        QComboBox* sid = box(f.page, "sidCombo");
        QCOMPARE(f.service.currentPlan().runwayOrigin, QStringLiteral("36L"));
        QVERIFY(!sid->currentText().isEmpty());
        QCOMPARE(f.service.currentPlan().sid, sid->currentText());

        sid->setCurrentIndex(sid->findText(QStringLiteral("SID1")));
        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(plan.sid, QStringLiteral("SID1"));
        QCOMPARE(kinds(plan.waypoints, FlightWaypoint::Sid), QStringList({"DUMET:3", "PD:3", "ABC:3"}));
        const RoutePlanResult expected = f.planner.planRoute(
            QStringLiteral("ZSSS"), QStringLiteral("ZBAA"), QStringLiteral("SID1"),
            f.planner.resolveSidLegs(QStringLiteral("ZSSS"), QStringLiteral("SID1"), QStringLiteral("36L")), QString(),
            {}, 35000);
        QCOMPARE(kinds(plan.waypoints, FlightWaypoint::Enroute), kinds(expected.waypoints, FlightWaypoint::Enroute));

        newButton->click();
        QCOMPARE(kinds(f.service.currentPlan()), kinds(plan));
    }

    // Typed route text that starts with the SID's last fix or ends with the STAR's first flies
    // that fix once, as the procedure's; typed points show the altitude the FMS file gets.
    void typedTextMeetsTheProcedures_data()
    {
        QTest::addColumn<bool>("sid");
        QTest::addColumn<bool>("star");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("starts with the SID's last fix")
            << true << false << "ABC W1 SHA DCT PIKAS"
            << QStringList{"ZSSS:0", "DUMET:3", "PD:3", "ABC:3", "SHA:2", "PIKAS:2", "ZBAA:1"};
        QTest::newRow("ends with the STAR's first fix")
            << false << true << "SHA DCT DDD" << QStringList{"ZSSS:0", "SHA:2", "DDD:4", "ZBAA:1"};
        QTest::newRow("both") << true << true << "ABC W1 SHA DDD"
                              << QStringList{"ZSSS:0", "DUMET:3", "PD:3", "ABC:3", "SHA:2", "DDD:4", "ZBAA:1"};
    }
    void typedTextMeetsTheProcedures()
    {
        QFETCH(bool, sid);
        QFETCH(bool, star);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Offline f({place("navaids", "ABC", 30.9, 121.9), place("waypoints", "DDD", 39.5, 117),
                   airwayLeg("W1", "ABC", 30.9, 121.9, "SHA", 31.15, 121.4)});
        f.page.setRoutePlanner(&f.planner);
        ScriptedPrompts prompts;
        type(f.page, "originCombo", QStringLiteral("ZSSS"));
        type(f.page, "destCombo", QStringLiteral("ZBAA"));
        if (sid) {
            pickRunway(f.page, "originRunwayCombo", QStringLiteral("36L"));
            box(f.page, "sidCombo")->setCurrentIndex(box(f.page, "sidCombo")->findText(QStringLiteral("SID1")));
        } else {
            box(f.page, "sidCombo")->clear();
        }
        if (!star)
            box(f.page, "starCombo")->clear();
        f.page.findChild<QLineEdit*>(QStringLiteral("routeEdit"))->setText(text);
        f.page.findChild<QPushButton*>(QStringLiteral("newButton"))->click();
        QVERIFY(prompts.asked.isEmpty());

        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(kinds(plan), expected);
        for (int i = 1; i < plan.waypoints.size(); ++i)
            QVERIFY2(plan.waypoints.at(i).legDistance > 0.1, qPrintable(plan.waypoints.at(i).ident));
        const int sha = int(kinds(plan).indexOf(QStringLiteral("SHA:2")));
        if (sid)
            QCOMPARE(plan.waypoints.at(sha).airway, QStringLiteral("W1"));
        // The row shows what the file gets: the cruise altitude of a typed point.
        const QList<flightplanfiles::FmsEntry> entries = identresolver::fmsEntries(&f.nav, plan);
        QCOMPARE(entries.at(sha).altitude, 35000.0);
        auto* table = f.page.findChild<QTableWidget*>(QStringLiteral("waypointTable"));
        QCOMPARE(table->item(sha, 5)->text(), QStringLiteral("35000 ft"));
    }

    // An MSFS 2024 plan names its waypoints without positions: the page places them through the
    // navigation data by ident and kind, nearest to their placed neighbours; what it cannot place
    // refuses the import by name and the plan stays.
    void importPlacesPositionlessWaypoints_data()
    {
        using Points = QList<QPair<const char*, const char*>>;
        QTest::addColumn<Points>("waypoints");
        QTest::addColumn<QStringList>("expected"); // empty: refused
        QTest::addColumn<QString>("refused");
        QTest::newRow("every kind placed")
            << Points{{"VOR", "SHA"}, {"Intersection", "DUMET"}, {"Intersection", "PIKAS"}}
            << QStringList{"ZSSS@31.2,121.3/", "SHA@31.15,121.4/", "DUMET@31,121.5/", "PIKAS@32,120.5/",
                           "ZBAA@40,116.6/"}
            << "";
        QTest::newRow("a fix the data lacks")
            << Points{{"VOR", "SHA"}, {"Intersection", "NOWHR"}} << QStringList() << "NOWHR";
        QTest::newRow("a VOR known only as a fix") << Points{{"VOR", "PIKAS"}} << QStringList() << "PIKAS";
    }
    void importPlacesPositionlessWaypoints()
    {
        using Points = QList<QPair<const char*, const char*>>;
        QFETCH(Points, waypoints);
        QFETCH(QStringList, expected);
        QFETCH(QString, refused);
        Offline f;
        ScriptedPrompts prompts;
        f.service.newPlan(QStringLiteral("ZZZZ"), QStringLiteral("ZZZY"));
        const QStringList before = kinds(f.service.currentPlan());
        const QString path = f.dir.filePath(QStringLiteral("msfs2024.pln"));
        QVERIFY(writeFile(path, msfs2024Plan(waypoints)));
        importThroughPage(f.page, prompts, path);
        const FlightPlan plan = f.service.currentPlan();
        if (!refused.isEmpty()) {
            QCOMPARE(prompts.asked.size(), 2); // the file, then the warning
            QCOMPARE(prompts.asked.last().title, QStringLiteral("导入失败"));
            QVERIFY2(prompts.asked.last().text.contains(refused), qPrintable(prompts.asked.last().text));
            QCOMPARE(kinds(plan), before);
            return;
        }
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(placed(plan.waypoints), expected);
        QCOMPARE(plan.waypoints.first().altitude, 10.0); // the airport's elevation
        QCOMPARE(plan.origin + QLatin1Char('>') + plan.destination, QStringLiteral("ZSSS>ZBAA"));
    }

    // After an import the boxes and the cruise altitude show the file's choices, never the
    // previous plan's; the imported route is not planned again.
    void importShowsTheFilesChoices_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("originRunway"); // the box's chosen runway; "" none
        QTest::addColumn<QString>("sid");
        QTest::addColumn<int>("cruise"); // the box; the plan's where the file gives one
        QTest::newRow("fms naming the departure runway")
            << "plan.fms"
            << QByteArray("I\n1100 Version\nCYCLE 2401\nADEP ZSSS\nDEPRWY RW18\nADES ZBAA\nNUMENR 3\n"
                          "1 ZSSS ADEP 10.000000 31.200000 121.300000\n11 PIKAS DRCT 0.000000 32.000000 120.500000\n"
                          "1 ZBAA ADES 116.000000 40.000000 116.600000\n")
            << "18" << "" << 31000;
        QTest::newRow("fms naming its SID")
            << "plan.fms"
            << QByteArray("I\n1100 Version\nCYCLE 2401\nADEP ZSSS\nDEPRWY RW36L\nSID SIDX\nADES ZBAA\nNUMENR 3\n"
                          "1 ZSSS ADEP 10.000000 31.200000 121.300000\n11 PIKAS DRCT 0.000000 32.000000 120.500000\n"
                          "1 ZBAA ADES 116.000000 40.000000 116.600000\n")
            << "36L" << "SIDX" << 31000;
        QTest::newRow("pln with its cruise altitude")
            << "plan.pln"
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SimBase.Document>\n<FlightPlan.FlightPlan>\n"
                          "<CruisingAlt>25000</CruisingAlt>\n<DepartureID>ZSSS</DepartureID>\n"
                          "<DepartureLLA>N31° 12' 0.00\",E121° 18' 0.00\",+000010.00</DepartureLLA>\n"
                          "<DestinationID>ZBAA</DestinationID>\n"
                          "<DestinationLLA>N40° 0' 0.00\",E116° 36' 0.00\",+000116.00</DestinationLLA>\n"
                          "<ATCWaypoint id=\"ZSSS\"><ATCWaypointType>Airport</ATCWaypointType>"
                          "<WorldPosition>N31° 12' 0.00\",E121° 18' 0.00\",+000010.00</WorldPosition></ATCWaypoint>\n"
                          "<ATCWaypoint id=\"PIKAS\"><ATCWaypointType>Intersection</ATCWaypointType>"
                          "<WorldPosition>N32° 0' 0.00\",E120° 30' 0.00\",+025000.00</WorldPosition></ATCWaypoint>\n"
                          "<ATCWaypoint id=\"ZBAA\"><ATCWaypointType>Airport</ATCWaypointType>"
                          "<WorldPosition>N40° 0' 0.00\",E116° 36' 0.00\",+000116.00</WorldPosition></ATCWaypoint>\n"
                          "</FlightPlan.FlightPlan>\n</SimBase.Document>\n")
            << "" << "" << 25000;
        QTest::newRow("pln naming its departure runway")
            << "plan.pln"
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SimBase.Document>\n<FlightPlan.FlightPlan>\n"
                          "<CruisingAlt>27000</CruisingAlt>\n<DepartureID>ZSSS</DepartureID>\n"
                          "<DepartureLLA>N31° 12' 0.00\",E121° 18' 0.00\",+000010.00</DepartureLLA>\n"
                          "<DestinationID>ZBAA</DestinationID>\n"
                          "<DestinationLLA>N40° 0' 0.00\",E116° 36' 0.00\",+000116.00</DestinationLLA>\n"
                          "<ATCWaypoint id=\"ZSSS\"><ATCWaypointType>Airport</ATCWaypointType>"
                          "<WorldPosition>N31° 12' 0.00\",E121° 18' 0.00\",+000010.00</WorldPosition>"
                          "<RunwayNumberFP>36</RunwayNumberFP><RunwayDesignatorFP>LEFT</RunwayDesignatorFP>"
                          "</ATCWaypoint>\n"
                          "<ATCWaypoint id=\"PIKAS\"><ATCWaypointType>Intersection</ATCWaypointType>"
                          "<WorldPosition>N32° 0' 0.00\",E120° 30' 0.00\",+025000.00</WorldPosition></ATCWaypoint>\n"
                          "<ATCWaypoint id=\"ZBAA\"><ATCWaypointType>Airport</ATCWaypointType>"
                          "<WorldPosition>N40° 0' 0.00\",E116° 36' 0.00\",+000116.00</WorldPosition></ATCWaypoint>\n"
                          "</FlightPlan.FlightPlan>\n</SimBase.Document>\n")
            << "36L" << "" << 27000;
    }
    void importShowsTheFilesChoices()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, originRunway);
        QFETCH(QString, sid);
        QFETCH(int, cruise);
        Offline f;
        f.page.setRoutePlanner(&f.planner);
        ScriptedPrompts prompts;
        // The user's plan: ZSSS 36L with SID1 to ZBAA, cruise 31000 ft.
        type(f.page, "originCombo", QStringLiteral("ZSSS"));
        type(f.page, "destCombo", QStringLiteral("ZBAA"));
        f.page.findChild<QSpinBox*>(QStringLiteral("cruiseAltSpin"))->setValue(31000);
        f.page.findChild<QPushButton*>(QStringLiteral("newButton"))->click();
        pickRunway(f.page, "originRunwayCombo", QStringLiteral("36L"));
        box(f.page, "sidCombo")->setCurrentIndex(1);
        QCOMPARE(box(f.page, "sidCombo")->currentText(), QStringLiteral("SID1"));
        QCOMPARE(f.service.currentPlan().runwayOrigin, QStringLiteral("36L"));

        const QString path = f.dir.filePath(file);
        QVERIFY(writeFile(path, content));
        importThroughPage(f.page, prompts, path);
        QCOMPARE(prompts.asked.size(), 1);
        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(kinds(plan), QStringList({"ZSSS:0", "PIKAS:2", "ZBAA:1"}));
        QCOMPARE(plan.runwayOrigin, originRunway);
        QCOMPARE(plan.sid, sid);
        QCOMPARE(box(f.page, "originRunwayCombo")->currentText().section(QLatin1Char(' '), 0, 0), originRunway);
        QCOMPARE(box(f.page, "sidCombo")->currentText(), sid);
        QCOMPARE(box(f.page, "destRunwayCombo")->currentIndex(), -1);
        QCOMPARE(box(f.page, "starCombo")->currentIndex(), -1);
        QCOMPARE(f.page.findChild<QSpinBox*>(QStringLiteral("cruiseAltSpin"))->value(), cruise);
        if (file.endsWith(QLatin1String(".pln")))
            QCOMPARE(plan.cruiseAltitude, cruise);
    }

    // A large file is read on a worker thread: the plan changes only once the reading is done and
    // the event loop delivers it, placed like any other import. The worker is the program's own
    // pool, not Qt's global one (whose threads the raster engine's fills wait for): while ours is
    // held, nothing of the import has run once Qt's has ended all it was given.
    void largeImportReadOffTheWindowThread_data()
    {
        QTest::addColumn<bool>("ownPoolHeld");
        QTest::newRow("pool free") << false;
        QTest::newRow("program's pool held") << true;
    }
    void largeImportReadOffTheWindowThread()
    {
        QFETCH(bool, ownPoolHeld);
        Offline f;
        ScriptedPrompts prompts;
        f.page.setSyncImportBytes(0);
        f.service.newPlan(QStringLiteral("ZZZZ"), QStringLiteral("ZZZY"));
        const QString path = f.dir.filePath(QStringLiteral("large.pln"));
        QVERIFY(writeFile(path, msfs2024Plan({{"VOR", "SHA"}})));
        QSignalSpy changed(&f.service, &FlightPlanService::planChanged);
        std::optional<HeldThreadPool> held;
        if (ownPoolHeld)
            held.emplace(workerPool());
        startImport(f.page, prompts, path);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.service.currentPlan().origin, QStringLiteral("ZZZZ"));
        if (held) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            QCOMPARE(changed.count(), 0);
            held->release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 10000);
        QCOMPARE(placed(f.service.currentPlan().waypoints),
                 QStringList({"ZSSS@31.2,121.3/", "SHA@31.15,121.4/", "ZBAA@40,116.6/"}));
        QCOMPARE(prompts.asked.size(), 1);
    }

    // The newest import wins: a large file still being read on a worker when a small one is
    // imported is dropped when it arrives, and so is one overtaken by a new plan.
    void largeImportOvertaken_data()
    {
        QTest::addColumn<bool>("byNewPlan");
        QTest::newRow("by a small import") << false;
        QTest::newRow("by a new plan") << true;
    }
    void largeImportOvertaken()
    {
        QFETCH(bool, byNewPlan);
        Offline f;
        ScriptedPrompts prompts;
        // Over 256 KiB: a plan of many fixes, each with its position.
        QByteArray large = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FlightPlan Title=\"LARGE\"><Route>\n";
        while (large.size() <= 300 * 1024)
            large += "<ATCWaypoint id=\"FIX\"><WorldPosition>N31.000000,E121.000000,+0000</WorldPosition></ATCWaypoint>\n";
        large += "</Route></FlightPlan>\n";
        const QString largePath = f.dir.filePath(QStringLiteral("large.pln"));
        QVERIFY(writeFile(largePath, large));
        const QString smallPath = f.dir.filePath(QStringLiteral("small.fms"));
        QVERIFY(writeFile(smallPath, "I\n3 version\n1\n1\n1 ZSSS 10.000000 31.200000 121.300000\n"
                                     "1 ZBAA 116.000000 40.000000 116.600000\n"));

        startImport(f.page, prompts, largePath);
        QVERIFY(!f.page.findChildren<QFutureWatcherBase*>().isEmpty()); // still being read
        if (byNewPlan) {
            type(f.page, "originCombo", QStringLiteral("EGLL"));
            type(f.page, "destCombo", QStringLiteral("ZSSS"));
            f.page.findChild<QPushButton*>(QStringLiteral("newButton"))->click();
        } else {
            startImport(f.page, prompts, smallPath);
        }
        const QStringList newest = byNewPlan ? QStringList{"EGLL:0", "ZSSS:1"} : QStringList{"ZSSS:0", "ZBAA:1"};
        QCOMPARE(kinds(f.service.currentPlan()), newest);
        QSignalSpy changed(&f.service, &FlightPlanService::planChanged);
        QVERIFY(importsSettled(f.page));
        QCOMPARE(kinds(f.service.currentPlan()), newest);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(prompts.asked.size(), byNewPlan ? 1 : 2); // the files chosen, no warning
    }

    // Many waypoints without positions are placed on the worker, and the window takes the placed
    // plan.
    void positionlessWaypointsPlacedOnTheWorker()
    {
        Offline f;
        ScriptedPrompts prompts;
        QList<QPair<const char*, const char*>> points;
        // Under 256 KiB: a file read at once, its placing still on the worker.
        for (int i = 0; i < 1000; ++i)
            points.append(qMakePair(i % 2 ? "VOR" : "Intersection", i % 2 ? "SHA" : "PIKAS"));
        const QString path = f.dir.filePath(QStringLiteral("many.pln"));
        QVERIFY(writeFile(path, msfs2024Plan(points)));
        QVERIFY(QFileInfo(path).size() < 256 * 1024);
        startImport(f.page, prompts, path);
        QCOMPARE(f.service.currentPlan().waypoints.size(), 0); // placed on the worker, not here
        QVERIFY(importsSettled(f.page));
        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(plan.waypoints.size(), 1002);
        QCOMPARE(placed(plan.waypoints.mid(0, 3)),
                 QStringList({"ZSSS@31.2,121.3/", "PIKAS@32,120.5/", "SHA@31.15,121.4/"}));
        for (const FlightWaypoint& wp : plan.waypoints)
            QVERIFY(wp.lat != 0);
        QCOMPARE(prompts.asked.size(), 1);
    }

    // A pipe picked as a plan is refused at once, saying why; the window never waits on it.
    void pipeRefusedThroughThePage()
    {
        Offline f;
        ScriptedPrompts prompts;
        f.service.newPlan(QStringLiteral("ZZZZ"), QStringLiteral("ZZZY"));
        const QString path = f.dir.filePath(QStringLiteral("pipe.pln"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        importThroughPage(f.page, prompts, path);
        QCOMPARE(prompts.asked.size(), 2);
        QCOMPARE(prompts.asked.last().title, QStringLiteral("导入失败"));
        QVERIFY2(prompts.asked.last().text.contains(QStringLiteral("不是普通文件")), qPrintable(prompts.asked.last().text));
        QCOMPARE(kinds(f.service.currentPlan()), QStringList({"ZZZZ:0", "ZZZY:1"}));
    }

    // Online, an imported plan's runways and procedures are shown once the service has answered
    // for its airports, as offline; the imported route is not planned again.
    void onlineImportShowsTheFilesChoices()
    {
        Online f;
        ScriptedPrompts prompts;
        f.server.setReply(api + "airport/ZSPD/runways",
                          R"({"runways":[{"ident":"17R","heading":170,"length":12000},{"ident":"35L","heading":350,"length":12000}]})");
        f.server.setReply(api + "airport/ZBAA/runways",
                          R"({"runways":[{"ident":"36L","heading":360,"length":12000},{"ident":"36R","heading":360,"length":12000}]})");
        f.server.setReply(api + "route/sids", R"({"sids":[{"name":"S1","runway_ident":"35L"},{"name":"S2","runway_ident":"35L"}]})");
        f.server.setReply(api + "route/stars", R"({"stars":[{"name":"T1","runway_ident":"36R"},{"name":"T2","runway_ident":"36R"}]})");
        f.server.setReply(api + "route", R"({"route":{"enroute":{"waypoints":[{"ident":"E1","lat":33,"lon":119}]}}})");
        QVERIFY(f.settled());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plan.fms"));
        QVERIFY(writeFile(path, "I\n1100 Version\nCYCLE 2401\nADEP ZSPD\nDEPRWY RW35L\nSID S2\nADES ZBAA\n"
                                "DESRWY RW36R\nSTAR T2\nNUMENR 3\n1 ZSPD ADEP 13.000000 31.143400 121.805200\n"
                                "11 PIKAS DRCT 0.000000 32.000000 120.500000\n1 ZBAA ADES 116.000000 40.080000 116.584000\n"));
        importThroughPage(f.page, prompts, path);
        QTRY_COMPARE_WITH_TIMEOUT(box(f.page, "sidCombo")->currentText(), QStringLiteral("S2"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(box(f.page, "starCombo")->currentText(), QStringLiteral("T2"), 5000);
        QVERIFY(f.settled());
        QCOMPARE(box(f.page, "originRunwayCombo")->currentText().section(QLatin1Char(' '), 0, 0), QStringLiteral("35L"));
        QCOMPARE(box(f.page, "destRunwayCombo")->currentText().section(QLatin1Char(' '), 0, 0), QStringLiteral("36R"));
        QCOMPARE(items(box(f.page, "sidCombo")), (QStringList{"S1", "S2"}));
        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(kinds(plan), (QStringList{"ZSPD:0", "PIKAS:2", "ZBAA:1"}));
        QCOMPARE(plan.runwayOrigin + QLatin1Char('>') + plan.runwayDest, QStringLiteral("35L>36R"));
        QCOMPARE(plan.sid + QLatin1Char('/') + plan.star, QStringLiteral("S2/T2"));
        QCOMPARE(f.server.requestsTo(api + "route").size(), 0);
        QCOMPARE(prompts.asked.size(), 1);
    }

    // An ident with path characters is asked for as one path segment.
    void onlineIdentSegment()
    {
        Online f;
        QVERIFY(f.settled());
        type(f.page, "originCombo", QStringLiteral("a/?."));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size() > 1, true, 5000);
        QVERIFY(f.settled());
        QCOMPARE(f.server.requests().last().path, api + "airport/A%2F%3F./runways");
        QCOMPARE(box(f.page, "originRunwayCombo")->count(), 0);
    }
};

QTEST_MAIN(tst_FlightPlanBoxes)
#include "tst_flightplanboxes.moc"
