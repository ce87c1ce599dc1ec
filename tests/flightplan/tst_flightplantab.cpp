/*
 * Drives the flight plan page as a user would: the tests press its buttons, answer its dialogs
 * from a script and then compare the table, the summary line, the prompts and the plan held by the
 * service. An edit goes from the page to the plan service, whose planChanged signal brings the
 * result back into the table. SimBrief plans come either over HTTP from a server inside the test,
 * or by handing XML or a finished record straight to the SimBrief service. Scripted answers and
 * stored settings have to be in place before a click, because the page asks for them while it
 * handles it.
 */
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/simbriefservice.h"
#include "navdata/navdataprovider.h"
#include "flightplan/flightplantab.h"
#include "platform/appdir.h"
#include "sim/simoperationdispatcher.h"
#include "support/localhttpserver.h"
#include "support/navfixturedb.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

// Makes the type known to Qt's meta-type system, so that tableCells() can use it as a column and
// read it back with QFETCH.
Q_DECLARE_METATYPE(FlightWaypoint)

namespace {

// The idents overlap on purpose. DUM is a waypoint and also the beginning of the navaid DUMA and
// the waypoint DUMET, and ABC begins with the "ab" that a test types, so a lookup that accepts the
// beginning of an ident returns the wrong place. ZSPD and ZBAA are left out, so they get no
// position from here.
const QStringList navRows = {
    "INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('ZSSS','Hongqiao',31.19,121.33,10)",
    "INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) VALUES ('PD','VOR',31.1,121.8,114.6,'')",
    "INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) VALUES ('ABC','VOR',30.5,120.5,113.2,'')",
    "INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) VALUES ('DUMA','NDB',28.0,118.0,352,'')",
    "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('DUM',29.5,119.5,'FIX')",
    "INSERT INTO waypoints (ident, lat, lon, type) VALUES ('DUMET',31.0,121.5,'FIX')",
};

FlightWaypoint point(const QString& ident, int type)
{
    FlightWaypoint wp;
    wp.ident = ident;
    wp.type = type;
    return wp;
}

QStringList idents(const FlightPlan& plan)
{
    QStringList list;
    for (const FlightWaypoint& wp : plan.waypoints)
        list << wp.ident;
    return list;
}

// The name has to be that of an existing button; in a debug build the assertion stops the run at a
// wrong one.
QPushButton* button(FlightPlanTab& page, const char* name)
{
    auto* b = page.findChild<QPushButton*>(QLatin1String(name));
    Q_ASSERT(b);
    return b;
}

QString summary(FlightPlanTab& page)
{
    return page.findChild<QLabel*>(QStringLiteral("summaryLabel"))->text();
}

// A page on a plan service, optionally with navigation data loaded from a small database.
struct Fixture
{
    // Members are built in this order and destroyed in reverse. The environment is therefore set
    // up before the service and the page exist, and the page goes first at the end, while the
    // service and the navigation data it points to are still alive.
    TestEnv env{true};
    QTemporaryDir dir;
    FlightPlanService service;
    NavDataProvider nav;
    FlightPlanTab page;

    explicit Fixture(bool withNav = false)
    {
        page.setFlightPlanService(&service);
        if (withNav) {
            const QString db = NavFixtureDb::create(dir.filePath(QStringLiteral("nav.db")), navRows);
            // When the database cannot be made or loaded, the page simply gets no navigation data.
            // A test that relies on it can check page.navData(), as addWaypoint() does.
            if (!db.isEmpty() && nav.loadFromDatabase(db))
                page.setNavData(&nav);
        }
    }
};

// Sends the SimBrief service to the test's own server over plain HTTP. The port is read from the
// running server, so it need not be fixed in the tests.
SimBriefService::Endpoint loopback(const LocalHttpServer& server)
{
    SimBriefService::Endpoint endpoint;
    endpoint.scheme = QStringLiteral("http");
    endpoint.host = server.baseUrl().host();
    endpoint.port = server.baseUrl().port();
    return endpoint;
}

// The inner text goes in as it is, so markup that should arrive as text has to be escaped by the
// caller. The header and the opening tag take 45 bytes, which matters to the rows that cut a reply
// off after a given length.
QByteArray ofp(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OFP>\n" + inner + "\n</OFP>\n";
}

const QByteArray fetcherPath("/api/xml.fetcher.php");

// Presses the page's SimBrief button and gives the name "pilot"; the service asks `server`.
void fetchThroughPage(FlightPlanTab& page, SimBriefService& simBrief, const LocalHttpServer& server,
                      ScriptedPrompts& prompts)
{
    // The endpoint has to be set before the click, since the click starts the request.
    simBrief.setEndpoint(loopback(server));
    page.setSimBriefService(&simBrief);
    prompts.textAnswers = {QStringLiteral("pilot")};
    page.findChild<QPushButton*>(QStringLiteral("simBriefButton"))->click();
}

// The page said where it wrote, and the file there begins as its format does.
void checkExported(const ScriptedPrompts& prompts, const QString& path, const QByteArray& starts)
{
    // The save dialog is the first prompt and the success message the second. A failed comparison
    // leaves only this helper, so the calling test still runs the lines after it.
    QCOMPARE(prompts.asked.size(), 2);
    QCOMPARE(prompts.asked.last().title, QStringLiteral("导出成功"));
    QCOMPARE(prompts.asked.last().text, QStringLiteral("飞行计划已导出到:\n%1").arg(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(starts));
}

} // namespace

class tst_FlightPlanTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tableCells_data()
    {
        QTest::addColumn<FlightWaypoint>("second");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        // One fully filled leg, from which the rows below take copies and change single fields.
        // Its values are picked to show the rounding of each column.
        FlightWaypoint leg = point(QStringLiteral("PD"), FlightWaypoint::Enroute);
        leg.legDistance = 12.34;
        leg.bearing = 359.6;
        leg.altitude = 3500.7;
        leg.airway = QStringLiteral("A593");
        leg.remarks = QStringLiteral("<b>note</b>");
        // The first point has no leg leading to it, so distance and course show a dash rather than
        // 0.
        QTest::newRow("row 0 distance") << leg << 0 << 3 << "--";
        QTest::newRow("row 0 course") << leg << 0 << 4 << "--";
        QTest::newRow("row 0 altitude empty") << leg << 0 << 5 << "--";
        QTest::newRow("row 0 airway empty") << leg << 0 << 6 << "--";
        QTest::newRow("row 0 kind") << leg << 0 << 2 << "ORIG";
        QTest::newRow("number") << leg << 1 << 0 << "2";
        QTest::newRow("ident") << leg << 1 << 1 << "PD";
        QTest::newRow("kind") << leg << 1 << 2 << "ENR";
        QTest::newRow("leg 12.34 NM") << leg << 1 << 3 << "12.3 nm";
        // The course is rounded to whole degrees and not wrapped, so 359.6 reads 360 and not 0.
        QTest::newRow("course 359.6") << leg << 1 << 4 << "360°";
        // The altitude is cut, not rounded: 3500.7 reads 3500.
        QTest::newRow("altitude cut") << leg << 1 << 5 << "3500 ft";
        QTest::newRow("airway") << leg << 1 << 6 << "A593";
        // Remarks are shown letter for letter, so tags in them stay visible as text.
        QTest::newRow("remarks as given") << leg << 1 << 7 << "<b>note</b>";
        FlightWaypoint below = leg;
        below.altitude = -20;
        below.airway.clear();
        // The page shows what the files write: an en-route point without an altitude of its own
        // is flown at the cruise altitude, any other point has none.
        QTest::newRow("altitude below 0: the cruise altitude") << below << 1 << 5 << "35000 ft";
        FlightWaypoint customBelow = below;
        customBelow.type = FlightWaypoint::Custom;
        // Differs from the row above only in its kind: the cruise altitude of 35000 stands in for
        // en-route points alone.
        QTest::newRow("custom point without altitude") << customBelow << 1 << 5 << "--";
        QTest::newRow("airway empty") << below << 1 << 6 << "--";
        // Values on both sides of the known kinds; the page shows question marks for them instead
        // of an empty cell.
        for (int type : {7, -1, 99}) {
            FlightWaypoint odd = leg;
            odd.type = type;
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type))) << odd << 1 << 2 << "??";
        }
        FlightWaypoint custom = leg;
        custom.type = FlightWaypoint::Custom;
        QTest::newRow("type 6") << custom << 1 << 2 << "CUSTOM";
    }
    void tableCells()
    {
        QFETCH(FlightWaypoint, second);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        Fixture f;
        // Written silently, so the computed leg values stay as the row gives them.
        f.service.plan().waypoints = {point(QStringLiteral("ZSPD"), FlightWaypoint::Origin), second};
        // Writing through plan() sends no signal, so the page is told by hand. An edit through the
        // service would recalculate the legs and overwrite the values under test.
        f.page.onPlanChanged(f.service.currentPlan());
        auto* table = f.page.findChild<QTableWidget*>(QStringLiteral("waypointTable"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 8);
        QVERIFY(table->item(row, column));
        QCOMPARE(table->item(row, column)->text(), text);
    }

    void summaryLine_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<QString>("text");
        // The plan of this row has two points and no distance between them. It still gets real
        // figures, the fixed 15 minutes and their 499 kg; the dashes are for a page that has not
        // been given a plan.
        QTest::newRow("empty plan") << 0.0 << "总距离: 0 nm | 预计时间: 0:15 | 预计燃油: 499 kg";
        // At the default 450 kt, 1000 NM takes 133.33 minutes; with 15 added and cut that is 148,
        // shown as 2:28.
        QTest::newRow("1000 NM") << 1000.0 << "总距离: 1000 nm | 预计时间: 2:28 | 预计燃油: 4928 kg";
        // 5325 NM takes 710 minutes, with 15 added 725. That is 12 hours and 5 minutes, and the
        // minutes are padded to two digits.
        QTest::newRow("725 minutes") << 5325.0 << "总距离: 5325 nm | 预计时间: 12:05 | 预计燃油: 24142 kg";
    }
    void summaryLine()
    {
        QFETCH(double, distance);
        QFETCH(QString, text);
        Fixture f;
        const QString none = QStringLiteral("总距离: -- | 预计时间: -- | 预计燃油: --");
        QCOMPARE(summary(f.page), none);
        QCOMPARE(f.page.findChild<QTableWidget*>(QStringLiteral("waypointTable"))->rowCount(), 0);
        // The plan goes straight to the page and the service stays empty, so after the language
        // event the figures can only come from what the page has kept itself.
        FlightPlan plan;
        FlightWaypoint last = point(QStringLiteral("ZBAA"), FlightWaypoint::Destination);
        last.cumulativeDistance = distance;
        plan.waypoints = {point(QStringLiteral("ZSPD"), FlightWaypoint::Origin), last};
        f.page.onPlanChanged(plan);
        QCOMPARE(summary(f.page), text);
        // A language switch writes the same figures again, never the placeholder.
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers at once, so the text can be compared on the next line without
        // waiting.
        QCoreApplication::sendEvent(&f.page, &change);
        QCOMPARE(summary(f.page), text);
    }

    // After a switch to English the plan's figures stay, in English; the table numbers each row once.
    void summaryAfterLanguageSwitch()
    {
        Fixture f;
        FlightPlan plan;
        FlightWaypoint last = point(QStringLiteral("ZBAA"), FlightWaypoint::Destination);
        last.cumulativeDistance = 1000.0;
        plan.waypoints = {point(QStringLiteral("ZSPD"), FlightWaypoint::Origin), last};
        f.page.onPlanChanged(plan);
        QTranslator english;
        // The translation is loaded from the build's output folder, so it has to be built before
        // this test runs.
        QVERIFY(english.load(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm")));
        QCoreApplication::installTranslator(&english);
        // Installing a translator posts the language change to the widgets, and the macro keeps
        // processing events until the text appears or its time runs out.
        QTRY_COMPARE(summary(f.page), QStringLiteral("Total distance: 1000 nm | Est. time: 2:28 | Est. fuel: 4928 kg"));
        // Later tests expect the untranslated texts, so the translator must not stay installed.
        QCoreApplication::removeTranslator(&english);
        auto* table = f.page.findChild<QTableWidget*>(QStringLiteral("waypointTable"));
        // The table's first column already numbers the rows; a visible row header would number
        // them a second time.
        QVERIFY(table->verticalHeader()->isHidden());
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("#"));
    }

    // The page follows the language: the English file replaces its texts, the fixed ones stay.
    void languageChange_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("text");
        QTest::newRow("import") << "importButton" << "📂 Import";
        QTest::newRow("add") << "addButton" << "➕ Add Waypoint";
        QTest::newRow("up") << "upButton" << "⬆ Up";
        QTest::newRow("sync") << "syncButton" << "🔄 Send to Simulator";
        QTest::newRow("SimBrief") << "simBriefButton" << "🌐 SimBrief";
    }
    void languageChange()
    {
        QFETCH(QString, object);
        QFETCH(QString, text);
        Fixture f;
        QTranslator english;
        QVERIFY(english.load(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm")));
        QCoreApplication::installTranslator(&english);
        QObject* target = f.page.findChild<QObject*>(object);
        QVERIFY(target);
        // The translator's language change reaches the widgets as a posted event.
        QTRY_COMPARE(summary(f.page), QStringLiteral("Total distance: -- | Est. time: -- | Est. fuel: --"));
        // Reads the text through the property system, so a row may name any kind of widget that
        // has a text property.
        QCOMPARE(target->property("text").toString(), text);
        auto* table = f.page.findChild<QTableWidget*>(QStringLiteral("waypointTable"));
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("#"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Waypoint"));
        QCoreApplication::removeTranslator(&english);
    }

    void moves_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("selected");
        const QStringList start = {"ZSPD", "PD", "DUMET", "ZBAA"};
        QTest::newRow("up row 0") << "upButton" << 0 << start << 0;
        // Row 0 holds the origin and keeps its place: row 0 cannot move down and row 1 cannot move
        // up past it. The last row has no such hold, so ZBAA can change places with the point
        // before it.
        QTest::newRow("up row 1") << "upButton" << 1 << start << 1;
        // The selection follows the moved point, from row 2 to row 1, so pressing the button again
        // moves the same point on.
        QTest::newRow("up row 2") << "upButton" << 2 << QStringList{"ZSPD", "DUMET", "PD", "ZBAA"} << 1;
        QTest::newRow("up last row") << "upButton" << 3 << QStringList{"ZSPD", "PD", "ZBAA", "DUMET"} << 2;
        QTest::newRow("down row 0") << "downButton" << 0 << start << 0;
        QTest::newRow("down row 1") << "downButton" << 1 << QStringList{"ZSPD", "DUMET", "PD", "ZBAA"} << 2;
        QTest::newRow("down before last") << "downButton" << 2 << QStringList{"ZSPD", "PD", "ZBAA", "DUMET"} << 3;
        QTest::newRow("down last row") << "downButton" << 3 << start << 3;
        // A row of -1 means that no row is selected; the press then changes nothing.
        QTest::newRow("up without selection") << "upButton" << -1 << start << -1;
        QTest::newRow("down without selection") << "downButton" << -1 << start << -1;
        // A selected value of -2 leaves the selection unchecked, since this row only settles which
        // point goes.
        QTest::newRow("remove row 1") << "removeButton" << 1 << QStringList{"ZSPD", "DUMET", "ZBAA"} << -2;
        QTest::newRow("remove without selection") << "removeButton" << -1 << start << -1;
    }
    void moves()
    {
        QFETCH(QString, action);
        QFETCH(int, row);
        QFETCH(QStringList, order);
        QFETCH(int, selected);
        Fixture f;
        f.service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        // Both points go in front of the destination, which gives the order ZSPD, PD, DUMET, ZBAA
        // that the rows start from.
        f.service.insertWaypoint(1, point(QStringLiteral("PD"), FlightWaypoint::Enroute));
        f.service.insertWaypoint(2, point(QStringLiteral("DUMET"), FlightWaypoint::Enroute));
        auto* table = f.page.findChild<QTableWidget*>(QStringLiteral("waypointTable"));
        QCOMPARE(table->rowCount(), 4);
        if (row >= 0)
            table->setCurrentCell(row, 0);
        // For a row of -1 this also makes sure that filling the table did not select anything by
        // itself.
        QCOMPARE(table->currentRow(), row);
        button(f.page, qPrintable(action))->click();
        QCOMPARE(idents(f.service.currentPlan()), order);
        // The table must have followed the plan through the signal, with no row left over or
        // missing.
        QCOMPARE(table->rowCount(), order.size());
        if (selected != -2)
            QCOMPARE(table->currentRow(), selected);
    }

    void addWaypoint_data()
    {
        QTest::addColumn<bool>("withNav");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QList<double>>("position"); // lat, lon, altitude
        // The answer is trimmed and put into capitals before the lookup. An airport gives its
        // elevation of 10 as the altitude; navaids and waypoints give 0.
        QTest::newRow("airport") << true << "zsss" << true << "ZSSS" << QList<double>{31.19, 121.33, 10};
        QTest::newRow("navaid exact") << true << " pd " << true << "PD" << QList<double>{31.1, 121.8, 0};
        // ABC begins with AB but is another navaid, so its position must not be taken. The point
        // is still added under the typed ident, at 0, 0.
        QTest::newRow("navaid prefix only") << true << "ab" << true << "AB" << QList<double>{0, 0, 0};
        // The navaid DUMA only begins with DUM, while the waypoint DUM matches in full, so the
        // position is the waypoint's 29.5, 119.5.
        QTest::newRow("navaid prefix, waypoint exact")
            << true << "dum" << true << "DUM" << QList<double>{29.5, 119.5, 0};
        QTest::newRow("unknown") << true << "xyz" << true << "XYZ" << QList<double>{0, 0, 0};
        QTest::newRow("markup") << true << "<b>x" << true << "<B>X" << QList<double>{0, 0, 0};
        QTest::newRow("no navigation data") << false << "zsss" << true << "ZSSS" << QList<double>{0, 0, 0};
        // A blank answer leaves nothing after trimming and counts like a cancelled dialog: nothing
        // is added and nothing is announced.
        QTest::newRow("blank") << true << "   " << false << "" << QList<double>{};
        QTest::newRow("cancelled") << true << "" << false << "" << QList<double>{};
    }
    void addWaypoint()
    {
        QFETCH(bool, withNav);
        QFETCH(QString, answer);
        QFETCH(bool, added);
        QFETCH(QString, ident);
        QFETCH(QList<double>, position);
        Fixture f(withNav);
        // Stops the test when the small database did not load, which would otherwise look like a
        // failed lookup.
        QCOMPARE(f.page.navData() != nullptr, withNav);
        f.service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        ScriptedPrompts prompts;
        prompts.textAnswers = {answer};
        // Attached after newPlan(), so that only a change made by the button is counted.
        QSignalSpy changed(&f.service, &FlightPlanService::planChanged);
        button(f.page, "addButton")->click();
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().title, QStringLiteral("添加航路点"));
        QCOMPARE(prompts.asked.first().text, QStringLiteral("航路点标识:"));
        QCOMPARE(prompts.asked.first().initial, QString());
        const FlightPlan plan = f.service.currentPlan();
        if (!added) {
            QCOMPARE(changed.count(), 0);
            QCOMPARE(idents(plan), QStringList({"ZSPD", "ZBAA"}));
            // Without a new point the checks below would look at the destination instead.
            return;
        }
        // The new point goes to the end, behind the destination; the user moves it from there.
        QCOMPARE(idents(plan), QStringList({"ZSPD", "ZBAA", ident}));
        const FlightWaypoint& wp = plan.waypoints.last();
        // An airport typed here becomes an en-route point as well; what the lookup found does not
        // change the kind.
        QCOMPARE(wp.type, int(FlightWaypoint::Enroute));
        QCOMPARE(wp.lat, position.at(0));
        QCOMPARE(wp.lon, position.at(1));
        QCOMPARE(wp.altitude, position.at(2));
        QCOMPARE(f.page.findChild<QTableWidget*>(QStringLiteral("waypointTable"))->item(2, 1)->text(), ident);
    }

    // A refused file leaves the plan as it was and says why; a readable one replaces it.
    void import_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<QString>("reason"); // empty: no warning
        const QStringList kept = {"ZSPD", "ZBAA"};
        QTest::newRow("not a plan") << "plan.fms" << QByteArray("garbage") << false << kept << "不是 FMS 飞行计划文件";
        QTest::newRow("empty file") << "plan.fms" << QByteArray() << false << kept << "不是 FMS 飞行计划文件";
        QTest::newRow("readme") << "README.fms"
                                << QByteArray("Flight plans for X-Plane\n\nCopy these files into Output/FMS plans\n")
                                << false << kept << "不是 FMS 飞行计划文件";
        QTest::newRow("html page") << "page.fms"
                                   << QByteArray("<!DOCTYPE html>\n<html><body><h1>502 Bad Gateway</h1>\n"
                                                 "<p>nginx answered instead of the file</p></body></html>\n")
                                   << false << kept << "不是 FMS 飞行计划文件";
        // The first point of this file is readable and the second is not. The whole file is
        // refused, so no half plan is left behind, and the message names the point at fault,
        // SASAN.
        QTest::newRow("pln with an unreadable position")
            << "plan.pln"
            << QByteArray("<SimBase.Document><FlightPlan.FlightPlan><DepartureID>ZSSS</DepartureID>"
                          "<ATCWaypoint id=\"ZSSS\"><WorldPosition>N31° 11' 24.00\",E121° 19' 48.00\",+000010.00"
                          "</WorldPosition></ATCWaypoint><ATCWaypoint id=\"SASAN\"><WorldPosition>north of here"
                          "</WorldPosition></ATCWaypoint></FlightPlan.FlightPlan></SimBase.Document>")
            << false << kept << "SASAN";
        QTest::newRow("cancelled") << "plan.fms" << QByteArray() << true << kept << "";
        QTest::newRow("readable plan") << "plan.fms"
                                       << QByteArray("I\n3 version\n1\n1\n"
                                                     "1 ZSSS 0.000000 31.190000 121.330000\n"
                                                     "1 ZSPD 0.000000 31.140000 121.800000\n")
                                       << false << QStringList{"ZSSS", "ZSPD"} << "";
        // The points carry no id attribute here, so their idents have to come from the ICAOIdent
        // element. The positions are those of the row above written in degrees and minutes: 31°
        // 11' 24" is 31 + 11/60 + 24/3600 = 31.19.
        QTest::newRow("simulator's plan")
            << "plan.pln"
            << QByteArray("<SimBase.Document><FlightPlan.FlightPlan><DepartureID>ZSSS</DepartureID>"
                          "<DestinationID>ZSPD</DestinationID><ATCWaypoint><WorldPosition>N31° 11' 24.00\","
                          "E121° 19' 48.00\",+000010.00</WorldPosition><ICAO><ICAOIdent>ZSSS</ICAOIdent></ICAO>"
                          "</ATCWaypoint><ATCWaypoint><WorldPosition>N31° 8' 24.00\",E121° 48' 0.00\",+000013.00"
                          "</WorldPosition><ICAO><ICAOIdent>ZSPD</ICAOIdent></ICAO></ATCWaypoint>"
                          "</FlightPlan.FlightPlan></SimBase.Document>")
            << false << QStringList{"ZSSS", "ZSPD"} << "";
    }
    void import()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, cancel);
        QFETCH(QStringList, plan);
        QFETCH(QString, reason);
        Fixture f;
        f.service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        const QString path = TestEnv::writeFile(f.dir.filePath(file), content);
        ScriptedPrompts prompts;
        // An empty answer stands for a cancelled dialog. The file exists even then, so the plan
        // can only have stayed because nothing was picked.
        prompts.textAnswers = {cancel ? QString() : path};
        button(f.page, "importButton")->click();
        QVERIFY(!prompts.asked.isEmpty());
        QCOMPARE(prompts.asked.first().kind, QStringLiteral("openFile"));
        QCOMPARE(prompts.asked.first().title, QStringLiteral("导入飞行计划"));
        QCOMPARE(prompts.asked.first().text, QString());
        QCOMPARE(prompts.asked.first().filter, QStringLiteral("飞行计划 (*.pln *.fms);;PLN (*.pln);;FMS (*.fms)"));
        QCOMPARE(idents(f.service.currentPlan()), plan);
        // A successful import is silent: the file dialog is the only prompt, and a second one
        // appears only with a reason for refusal.
        QCOMPARE(prompts.asked.size(), reason.isEmpty() ? 1 : 2);
        if (!reason.isEmpty()) {
            QCOMPARE(prompts.asked.last().icon, platform::UserPrompts::Icon::Warning);
            QCOMPARE(prompts.asked.last().title, QStringLiteral("导入失败"));
            const QString text = prompts.asked.last().text;
            // The first line is fixed and the reason follows it, so the check pins the start and
            // looks for the reason anywhere after it.
            QVERIFY2(text.startsWith(QStringLiteral("无法导入飞行计划文件\n")) && text.contains(reason), qPrintable(text));
            QCOMPARE(prompts.asked.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
    }

    void exportPlan_data()
    {
        QTest::addColumn<bool>("hasPlan");
        QTest::addColumn<QString>("fileName"); // empty cancels; "/" puts it under a regular file
        QTest::addColumn<QString>("boxTitle");
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("nothing to export") << false << "x.pln" << "提示" << QByteArray();
        // The simulators' own layout, which FSX, Prepar3D and MSFS load.
        QTest::newRow("pln") << true << "out.pln" << ""
                             << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<SimBase.Document Type=\"AceXML\" version=\"1,0\">\n");
        // The capital letters show that the extension chooses the format whatever its case.
        QTest::newRow("fms") << true << "out.FMS" << "" << QByteArray("I\n");
        QTest::newRow("cancelled") << true << "" << "" << QByteArray();
        // The leading slash puts the file below a path that is itself a regular file, so it cannot
        // be created, whatever rights the test runs with.
        QTest::newRow("folder is a file") << true << "/out.pln" << "导出失败" << QByteArray();
    }
    void exportPlan()
    {
        QFETCH(bool, hasPlan);
        QFETCH(QString, fileName);
        QFETCH(QString, boxTitle);
        QFETCH(QByteArray, starts);
        Fixture f;
        if (hasPlan)
            f.service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        const QString blocker = TestEnv::writeFile(f.dir.filePath(QStringLiteral("file")), "x");
        // Three cases: an empty name cancels the dialog, a leading slash leads below the blocking
        // file, and other names go into the temporary folder.
        const QString path = fileName.isEmpty()         ? QString()
                             : fileName.startsWith('/') ? blocker + fileName
                                                        : f.dir.filePath(fileName);
        ScriptedPrompts prompts;
        prompts.textAnswers = {path};
        button(f.page, "exportButton")->click();
        // With nothing to export the page says so at once and opens no save dialog, so the
        // scripted file name is never used and no file appears.
        if (!hasPlan) {
            QCOMPARE(prompts.asked.size(), 1);
            QCOMPARE(prompts.asked.first().kind, QStringLiteral("message"));
            QCOMPARE(prompts.asked.first().title, boxTitle);
            QCOMPARE(prompts.asked.first().text, QStringLiteral("没有可导出的飞行计划"));
            QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(prompts.asked.first().kind, QStringLiteral("saveFile"));
        QCOMPARE(prompts.asked.first().title, QStringLiteral("导出飞行计划"));
        QCOMPARE(prompts.asked.first().filter, QStringLiteral("PLN (*.pln);;FMS (*.fms)"));
        if (!boxTitle.isEmpty()) {
            QCOMPARE(prompts.asked.size(), 2);
            QCOMPARE(prompts.asked.last().title, boxTitle);
            QCOMPARE(prompts.asked.last().text, QStringLiteral("无法导出飞行计划文件到:\n%1").arg(path));
            return;
        }
        // Only the cancelled row gets here with nothing to compare; the save dialog was then the
        // only prompt and no result is reported.
        if (starts.isEmpty()) {
            QCOMPARE(prompts.asked.size(), 1);
            return;
        }
        checkExported(prompts, path, starts);
    }

    // A name typed without a plan extension is written as the type chosen in the dialog, and the
    // page names the file it wrote; a name with its own extension keeps it.
    void exportAddsTheChosenExtension_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("chosenType");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("starts");
        const QByteArray pln("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        QTest::newRow("FMS chosen, no extension") << "plan" << "FMS (*.fms)" << "plan.fms" << QByteArray("I\n");
        QTest::newRow("PLN chosen, no extension") << "plan" << "PLN (*.pln)" << "plan.pln" << pln;
        // A dot alone does not make a plan extension: ".LOWW" is part of the name, so ".fms" is
        // added behind it and the name is not cut.
        QTest::newRow("FMS chosen, a dot in the name") << "EDDF.LOWW" << "FMS (*.fms)" << "EDDF.LOWW.fms"
                                                       << QByteArray("I\n");
        // The typed extension wins over the type chosen in the dialog, for the content as well as
        // for the name.
        QTest::newRow("own extension kept") << "plan.PLN" << "FMS (*.fms)" << "plan.PLN" << pln;
    }
    void exportAddsTheChosenExtension()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, chosenType);
        QFETCH(QString, written);
        QFETCH(QByteArray, starts);
        Fixture f;
        f.service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        ScriptedPrompts prompts;
        prompts.textAnswers = {f.dir.filePath(fileName)};
        // The dialog returns the chosen type beside the name, and both have to be scripted before
        // the click.
        prompts.filterAnswers = {chosenType};
        button(f.page, "exportButton")->click();
        checkExported(prompts, f.dir.filePath(written), starts);
        // The file may exist only under the completed name, with none left under the name as
        // typed.
        if (written != fileName)
            QVERIFY(!QFile::exists(f.dir.filePath(fileName)));
    }

    // Without a plan service only the export and the sending answer, each with its notice.
    void withoutServices()
    {
        TestEnv env(true);
        FlightPlanTab page;
        ScriptedPrompts prompts;
        // Answers are ready for every dialog, so a button that did open one would show up in the
        // count of prompts.
        prompts.textAnswers = {QStringLiteral("zsss"), QStringLiteral("x.pln"), QStringLiteral("name")};
        for (const char* name :
             {"addButton", "removeButton", "upButton", "downButton", "importButton", "newButton", "simBriefButton"})
            button(page, name)->click();
        QCOMPARE(prompts.asked.size(), 0);
        button(page, "exportButton")->click();
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().title, QStringLiteral("提示"));
        button(page, "syncButton")->click();
        QCOMPARE(prompts.asked.size(), 2);
        QCOMPARE(prompts.asked.last().text, QStringLiteral("没有可同步的飞行计划"));
        SimBriefService::OFPData data;
        data.origin = QStringLiteral("ZSPD");
        data.destination = QStringLiteral("ZBAA");
        data.valid = true;
        SimBriefService simBrief;
        page.setSimBriefService(&simBrief);
        // The signal is sent by hand with a valid record, so no fetch is needed. There is no plan
        // service the page could write the plan to.
        Q_EMIT simBrief.ofpReceived(data);
        QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("routeEdit"))->text(), QString());
    }

    void simBriefName_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("fetched");
        // The & separates items in a query, so it has to be encoded in the request. Sent as it is,
        // the server would read only "pilot" as the first value.
        QTest::newRow("trimmed") << " pilot&1 " << "pilot&1" << true;
        // Neither a blank nor a cancelled answer may overwrite the stored name or start a request.
        QTest::newRow("blank") << "   " << "old name" << false;
        QTest::newRow("cancelled") << "" << "old name" << false;
    }
    void simBriefName()
    {
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        QFETCH(bool, fetched);
        Fixture f(true);
        // Stored before the click, because the page offers the saved name as the first text of the
        // dialog.
        appSettings().setValue(keys::SimbriefUser, QStringLiteral("old name"));
        LocalHttpServer server;
        QVERIFY(server.isListening());
        // The reply gives its fixes by ident only, so their positions have to come from the
        // navigation data.
        server.setReply(fetcherPath, ofp("<origin>ZSPD</origin><destination>ZBAA</destination>"
                                         "<route>PIK A593 DUMET</route><navlog><fix><ident>PD</ident></fix>"
                                         "<fix><ident>DUMET</ident></fix><fix><ident>ab</ident></fix></navlog>"));
        SimBriefService simBrief;
        simBrief.setEndpoint(loopback(server));
        f.page.setSimBriefService(&simBrief);
        QSignalSpy received(&simBrief, &SimBriefService::ofpReceived);
        QSignalSpy changed(&f.service, &FlightPlanService::planChanged);
        ScriptedPrompts prompts;
        prompts.textAnswers = {answer};
        f.page.findChild<QPushButton*>(QStringLiteral("simBriefButton"))->click();
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().title, QStringLiteral("SimBrief"));
        QCOMPARE(prompts.asked.first().text, QStringLiteral("SimBrief 用户名:"));
        QCOMPARE(prompts.asked.first().initial, QStringLiteral("old name"));
        QCOMPARE(appSettings().value(keys::SimbriefUser).toString(), stored);
        if (!fetched) {
            // Gives a request started by mistake the chance to reach the server before its
            // requests are counted.
            QCoreApplication::processEvents();
            QCOMPARE(server.requests().size(), 0);
            QCOMPARE(changed.count(), 0);
            return;
        }
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().queryItems().first().second, stored);
        // The navlog's fixes sit between the airports and arrive in one edit.
        const FlightPlan plan = f.service.currentPlan();
        // The fix "ab" keeps its small letters, unlike a point typed by hand, and the navaid ABC
        // does not lend it a position, so it stands at 0, 0.
        QCOMPARE(idents(plan), QStringList({"ZSPD", "PD", "DUMET", "ab", "ZBAA"}));
        // Three fixes but only two announcements in all: adding the fixes one at a time would have
        // given more.
        QCOMPARE(changed.count(), 2);
        const QList<int> kinds = {0, 2, 2, 2, 1};
        const QList<QPair<double, double>> positions = {{0, 0}, {31.1, 121.8}, {31.0, 121.5}, {0, 0}, {0, 0}};
        for (int i = 0; i < plan.waypoints.size(); ++i) {
            QCOMPARE(plan.waypoints.at(i).type, kinds.at(i));
            QCOMPARE(plan.waypoints.at(i).lat, positions.at(i).first);
            QCOMPARE(plan.waypoints.at(i).lon, positions.at(i).second);
        }
        QCOMPARE(f.page.findChild<QLineEdit*>(QStringLiteral("routeEdit"))->text(), QStringLiteral("PIK A593 DUMET"));
    }

    void ofpHandler_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<QString>("route");
        const QStringList kept = {"ZSSS", "ZSPD"};
        QTest::newRow("no destination") << ofp("<origin>ZSPD</origin><route>X</route>") << kept << "";
        QTest::newRow("not xml") << QByteArray("<<<") << kept << "";
        QTest::newRow("empty navlog") << ofp("<origin>ZSPD</origin><destination>ZBAA</destination><route>R</route>")
                                      << QStringList{"ZSPD", "ZBAA"} << "R";
        // Here the airports are nested elements and two routes are present. The one under general
        // counts, so the box shows "PD DUMET" and not the longer route under atc.
        QTest::newRow("the service's own layout")
            << ofp("<general><route>PD DUMET</route></general><origin><icao_code>ZSPD</icao_code>"
                   "<plan_rwy>17L</plan_rwy></origin><destination><icao_code>ZBAA</icao_code></destination>"
                   "<navlog><fix><ident>PD</ident></fix><fix><ident>DUMET</ident></fix></navlog>"
                   "<atc><route>PIK1D PD DUMET</route></atc>")
            << QStringList{"ZSPD", "PD", "DUMET", "ZBAA"} << "PD DUMET";
        // After the 45 bytes in front, 75 bytes of the content remain. Both airports take 52 of
        // them, and the cut falls just behind the ident PD. The reply has usable airports, yet it
        // is refused as a whole because the XML does not end properly.
        QTest::newRow("cut off in the navlog")
            << ofp("<origin>ZSPD</origin><destination>ZBAA</destination><navlog><fix><ident>PD</ident></fix>").left(120)
            << QStringList{"ZSSS", "ZSPD"} << "";
        // The escaped characters turn back into text, and the page has to show them as such: the
        // route box reads "<b>R".
        QTest::newRow("markup in texts")
            << ofp("<origin>ZSPD</origin><destination>ZBAA</destination><route>&lt;b&gt;R</route>"
                   "<navlog><fix><ident>&lt;i&gt;</ident></fix></navlog>")
            << QStringList{"ZSPD", "<i>", "ZBAA"} << "<b>R";
    }
    void ofpHandler()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, plan);
        QFETCH(QString, route);
        Fixture f(true);
        f.service.newPlan(QStringLiteral("ZSSS"), QStringLiteral("ZSPD"));
        SimBriefService simBrief;
        f.page.setSimBriefService(&simBrief);
        ScriptedPrompts prompts;
        // The XML goes straight to the parser, which reports before it returns, so neither a
        // server nor waiting is needed.
        simBrief.parseOFPXml(body);
        // A refused reply is told on the page.
        QCOMPARE(prompts.asked.size(), route.isEmpty() ? 1 : 0);
        QCOMPARE(idents(f.service.currentPlan()), plan);
        QCOMPARE(f.page.findChild<QLineEdit*>(QStringLiteral("routeEdit"))->text(), route);
    }

    // The service's navlog places its fixes and lists the destination airport and the top of climb
    // and descent among them; the plan gets the fixes to fly over, where the OFP puts them (else
    // where the navigation data knows them), and the airports at the OFP's positions.
    void ofpNavlogAsTheServiceWritesIt()
    {
        Fixture f(true);
        SimBriefService simBrief;
        f.page.setSimBriefService(&simBrief);
        // An empty position leaves the coordinates out of the fix, which sends the page to the
        // navigation data for it, as with PD below.
        auto fix = [](const char* ident, const char* type, const char* position) {
            return QByteArray("<fix><ident>") + ident + "</ident><name>x</name><type>" + type + "</type>" + position
                + "<distance>10</distance></fix>";
        };
        const QByteArray body = ofp(
            "<origin><icao_code>ZSPD</icao_code><pos_lat>31.143378</pos_lat><pos_long>121.805214</pos_long></origin>"
            "<destination><icao_code>ZBAA</icao_code><pos_lat>40.080111</pos_lat><pos_long>116.584556</pos_long>"
            "</destination><navlog>"
            + fix("PIKAS", "wpt", "<pos_lat>31.283333</pos_lat><pos_long>121.633333</pos_long>")
            + fix("TOC", "ltlg", "<pos_lat>31.5</pos_lat><pos_long>121.4</pos_long>") + fix("PD", "vor", "")
            + fix("5530N", "ltlg", "<pos_lat>35.5</pos_lat><pos_long>119.0</pos_long>")
            + fix("TOD", "ltlg", "<pos_lat>39.0</pos_lat><pos_long>117.0</pos_long>")
            + fix("ZBAA", "apt", "<pos_lat>40.080111</pos_lat><pos_long>116.584556</pos_long>") + "</navlog>");
        simBrief.parseOFPXml(body);
        const FlightPlan plan = f.service.currentPlan();
        // TOC and TOD are dropped, while 5530N stays although it has the same type "ltlg", so the
        // type alone cannot decide. The ZBAA of the navlog must not stand beside the destination a
        // second time.
        QCOMPARE(idents(plan), QStringList({"ZSPD", "PIKAS", "PD", "5530N", "ZBAA"}));
        const QList<QPair<double, double>> positions = {
            {31.143378, 121.805214}, {31.283333, 121.633333}, {31.1, 121.8}, {35.5, 119.0}, {40.080111, 116.584556}};
        for (int i = 0; i < plan.waypoints.size(); ++i) {
            QCOMPARE(plan.waypoints.at(i).lat, positions.at(i).first);
            QCOMPARE(plan.waypoints.at(i).lon, positions.at(i).second);
        }
        QCOMPARE(plan.waypoints.first().type, int(FlightWaypoint::Origin));
        QCOMPARE(plan.waypoints.last().type, int(FlightWaypoint::Destination));
        // The airports lie about 594 NM apart in a straight line and a route through fixes cannot
        // be shorter, so 500 leaves a margin.
        QVERIFY(plan.totalDistance() > 500);
    }

    // A record holding only the idents of its fixes, as one built by hand, still fills the plan.
    void ofpWithIdentsOnly()
    {
        Fixture f(true);
        SimBriefService simBrief;
        f.page.setSimBriefService(&simBrief);
        SimBriefService::OFPData data;
        data.origin = QStringLiteral("ZSPD");
        data.destination = QStringLiteral("ZBAA");
        // The two spaces are deliberate: splitting the text must not produce a point with an empty
        // ident.
        data.navlogFixes = QStringLiteral("PD  DUMET");
        data.valid = true;
        Q_EMIT simBrief.ofpReceived(data);
        const FlightPlan plan = f.service.currentPlan();
        QCOMPARE(idents(plan), QStringList({"ZSPD", "PD", "DUMET", "ZBAA"}));
        // The record holds no coordinates, so 31.0 can only come from the navigation data for
        // DUMET.
        QCOMPARE(plan.waypoints.at(2).lat, 31.0);
    }

    // Every failed fetch ends in a box on the page, and the plan stays.
    void simBriefErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("omitLength"); // the body runs until the connection ends
        QTest::addColumn<QString>("shown");   // a part of the box's text; empty: any
        QTest::newRow("server error") << 500 << QByteArray("oops") << false << "";
        // A reply with an error status can still explain itself; the text of its status element
        // has to reach the user.
        QTest::newRow("unknown user")
            << 400 << QByteArray("<OFP><fetch><status>Error: Unknown UserID</status></fetch></OFP>") << false
            << "SimBrief: Error: Unknown UserID";
        // Cut at 100 bytes, 55 of them content: both airports are complete and the navlog tag is
        // not. No length is sent, so the transfer itself does not look short and the parser has to
        // notice the cut.
        QTest::newRow("cut-off reply")
            << 200 << ofp("<origin>ZSPD</origin><destination>ZBAA</destination><navlog><fix>").left(100) << true
            << "解析 SimBrief XML 失败";
        QTest::newRow("no airports") << 200 << ofp("<route>DCT</route>") << false << "解析 SimBrief XML 失败";
    }
    void simBriefErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, omitLength);
        QFETCH(QString, shown);
        Fixture f;
        // A plan in place before the fetch, so that the last check can show that a failure leaves
        // it alone.
        f.service.newPlan(QStringLiteral("ZSSS"), QStringLiteral("ZSPD"));
        LocalHttpServer server;
        LocalHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.contentType = "text/xml";
        reply.omitLength = omitLength;
        server.setReply(fetcherPath, reply);
        SimBriefService simBrief;
        QSignalSpy errors(&simBrief, &SimBriefService::ofpError);
        ScriptedPrompts prompts;
        fetchThroughPage(f.page, simBrief, server, prompts);
        QTRY_COMPARE(errors.count(), 1);
        // The first prompt asked for the user name and the second is the warning, so one failure
        // gives exactly one box.
        QCOMPARE(prompts.asked.size(), 2);
        QCOMPARE(prompts.asked.last().kind, QStringLiteral("message"));
        QCOMPARE(prompts.asked.last().icon, platform::UserPrompts::Icon::Warning);
        QCOMPARE(prompts.asked.last().title, QStringLiteral("SimBrief"));
        const QString text = prompts.asked.last().text;
        QCOMPARE(text, QStringLiteral("无法获取 SimBrief 飞行计划:\n") + errors.at(0).at(0).toString());
        // Every text contains the empty one, so a row without an expected part passes here and
        // relies on the comparison above.
        QVERIFY2(text.contains(shown), qPrintable(text));
        QCOMPARE(idents(f.service.currentPlan()), QStringList({"ZSSS", "ZSPD"}));
    }

    // A settings file that cannot be written: the fetch goes ahead with the name typed.
    void simBriefWithoutSettingsFile()
    {
        Fixture f;
        const QString blocker = TestEnv::writeFile(f.dir.filePath(QStringLiteral("file")), "x");
        // The folder would have to lie below a regular file, so it cannot be created and no
        // settings can be stored in it.
        platform::setApplicationDirectoryOverride(blocker + QStringLiteral("/app"));
        LocalHttpServer server;
        server.setReply(fetcherPath, ofp("<origin>ZSPD</origin><destination>ZBAA</destination>"));
        SimBriefService simBrief;
        QSignalSpy received(&simBrief, &SimBriefService::ofpReceived);
        ScriptedPrompts prompts;
        fetchThroughPage(f.page, simBrief, server, prompts);
        // Nothing could be read from the settings either, so the dialog starts empty.
        QCOMPARE(prompts.asked.first().initial, QString());
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(idents(f.service.currentPlan()), QStringList({"ZSPD", "ZBAA"}));
        // Puts the environment's own folder back, because the override outlasts this test.
        platform::setApplicationDirectoryOverride(f.env.appDir());
    }

    // The cruise-altitude box is the plan's cruise altitude (what is sent, exported and drawn),
    // announced once per change and kept by a new plan.
    void cruiseAltitudeBox()
    {
        Fixture f;
        f.service.newPlan(QStringLiteral("ZSPD"), QStringLiteral("ZBAA"));
        QSignalSpy changed(&f.service, &FlightPlanService::planChanged);
        auto* box = f.page.findChild<QSpinBox*>(QStringLiteral("cruiseAltSpin"));
        box->setValue(25000);
        QCOMPARE(f.service.currentPlan().cruiseAltitude, 25000);
        QCOMPARE(changed.count(), 1);
        // Setting the value it already has is no change to a spin box, so the plan must not be
        // announced again.
        box->setValue(25000);
        QCOMPARE(changed.count(), 1);
        // The new plan replaces the airports but keeps 25000, so the box and the plan still agree.
        f.service.newPlan(QStringLiteral("ZSSS"), QStringLiteral("ZBAA"));
        QCOMPARE(f.service.currentPlan().cruiseAltitude, 25000);
    }

    void servicePointers()
    {
        FlightPlanTab page;
        QVERIFY(!page.flightPlanService() && !page.navData() && !page.simBriefService()
                && !page.routePlanner() && !page.dispatcher());
        SimOperationDispatcher dispatcher;
        page.setDispatcher(&dispatcher);
        QCOMPARE(page.dispatcher(), &dispatcher);
        // The dispatcher is declared after the page and so is destroyed before it. Handing over a
        // null pointer detaches it first, and the page has to accept that.
        page.setDispatcher(nullptr);
        QVERIFY(!page.dispatcher());
    }
};

// The page is made of widgets, so this test needs the full application object and not one without
// a GUI.
QTEST_MAIN(tst_FlightPlanTab)
#include "tst_flightplantab.moc"
