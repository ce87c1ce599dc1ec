// Sending the flight plan from the flight-plan page: to the target agent, to Prepar3D and FSX with a
// load request, to MSFS as a file and to X-Plane as an FMS file, and every refusal on the way.
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "flightplan/flightplanfiles.h"
#include "flightplan/flightplanservice.h"
#include "flightplan/flightplantab.h"
#include "navdata/navdataprovider.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentstation.h"
#include "support/recordingsimbackend.h"
#include "support/scopedenv.h"
#include "support/navfixturedb.h"
#include "support/scriptedprompts.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A connected simulator whose folder and load requests the test decides and sees.
class PlanBackend : public RecordingSimBackend
{
public:
    using RecordingSimBackend::RecordingSimBackend;
    // An empty folder, the state in which each test starts, means the back-end knows no path. The
    // X-Plane rows fill it; the row that takes the path from the settings leaves it empty.
    QString simPath() const override { return folder; }
    // Requests are appended and never merged, so comparing loads with a one-entry list also proves
    // that the plan was not requested twice.
    void loadFlightPlan(const QString& path) override { loads.append(path); }
    QString folder;
    QStringList loads;
};

// Finds plan files at any depth below root, so a file that lands in an unexpected subfolder is
// seen as well as one in the right place.
QStringList planFiles(const QString& root)
{
    QStringList files;
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return files;
    // The iterator gives no sorted order. The tests expect at most one file in total, so the order
    // does not matter to them; a test that expects several would have to sort.
    QDirIterator it(root, {QStringLiteral("*.pln"), QStringLiteral("*.fms")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// A file that cannot be opened gives the same empty array as an empty file. Comparing two results
// therefore proves something only once one of them is known to have content.
QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An altitude left at 0 means that the point has none of its own: the en-route points below are
// built that way and are expected at the cruise altitude in the FMS file.
FlightWaypoint waypoint(const char* ident, int type, double lat, double lon, double altitude = 0)
{
    FlightWaypoint wp;
    wp.ident = QLatin1String(ident);
    wp.type = type;
    wp.lat = lat;
    wp.lon = lon;
    wp.altitude = altitude;
    return wp;
}

// The slot runs inside click(), so prompts, files and load requests can be checked as soon as this
// returns. The button is found by its object name; findChild gives null if that name changes.
void sync(FlightPlanTab& page)
{
    page.findChild<QPushButton*>(QStringLiteral("syncButton"))->click();
}

// The page on a plan ZSPD 35L → ZBAA 36R, with the user folders in temporary directories.
struct Fixture
{
    // Members are built in this order and destroyed in reverse. The environment is thus in place
    // before the service and the page exist, and the page goes away before the service it points
    // to.
    TestEnv env{true};
    QTemporaryDir roaming;
    QTemporaryDir local;
    QTemporaryDir xplane;
    FlightPlanService service;
    FlightPlanTab page;
    ScriptedPrompts prompts;

    // With planRunways false the plan itself holds no runways and they stand in the page's two
    // boxes instead. Both ways must lead to the same file name.
    explicit Fixture(const QString& origin = QStringLiteral("ZSPD"), bool planRunways = true)
    {
        page.setFlightPlanService(&service);
        service.newPlan(origin, QStringLiteral("ZBAA"));
        if (planRunways) {
            service.setRunwayOrigin(QStringLiteral("35L"));
            service.setRunwayDest(QStringLiteral("36R"));
        } else {
            // The item text carries heading and length after the runway. The expected name
            // ZSPD_35L_ZBAA_36R.pln holds just "35L" and "36R", so the part from the first space
            // on must not reach it.
            page.findChild<QComboBox*>(QStringLiteral("originRunwayCombo"))->addItem(QStringLiteral("35L 350° (12000ft)"));
            page.findChild<QComboBox*>(QStringLiteral("destRunwayCombo"))->addItem(QStringLiteral("36R 0° (12000ft)"));
        }
    }
    // Looks through all three user folders and the working folder at once. Comparing the result
    // with a single path therefore also proves that no second copy was left in another place.
    QStringList written() const
    {
        return planFiles(roaming.path()) + planFiles(local.path()) + planFiles(xplane.path())
            + planFiles(env.workDir());
    }
};

} // namespace

// Qt Test runs each test function once for every row of the function with the same name plus
// "_data". Each run builds its own Fixture, so plan, folders and prompts do not carry over between
// rows.
class tst_FlightPlanSend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The first two rows have a disconnected back-end too, yet expect the message about the plan.
    // This pins the order of the checks: the plan is judged before the connection.
    void refusals_data()
    {
        QTest::addColumn<int>("waypoints");
        QTest::addColumn<int>("backend"); // 0 none, 1 disconnected
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no plan") << 0 << 1 << "提示" << "没有可同步的飞行计划";
        QTest::newRow("one waypoint") << 1 << 1 << "提示" << "飞行计划至少需要两个航路点";
        QTest::newRow("no back-end") << 2 << 0 << "提示" << "未连接模拟器，请先连接后再同步飞行计划。";
        QTest::newRow("disconnected") << 2 << 1 << "提示" << "未连接模拟器，请先连接后再同步飞行计划。";
    }
    // The fixture starts with two waypoints. Clearing the plan gives none, and a new plan with an
    // empty destination gives one.
    void refusals()
    {
        QFETCH(int, waypoints);
        QFETCH(int, backend);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Fixture f;
        if (waypoints == 0)
            f.service.clearPlan();
        else if (waypoints == 1)
            f.service.newPlan(QStringLiteral("ZSPD"), QString());
        // Checks the setup itself, so that a change in how newPlan treats an empty destination
        // fails here and not as a puzzling wrong message further down.
        QCOMPARE(int(f.service.currentPlan().waypoints.size()), waypoints);
        // goUp() is not called, which leaves this back-end disconnected. In the row without a
        // back-end the page does not even get a dispatcher, and both cases must end in the same
        // message.
        PlanBackend sim(P3D);
        SimOperationDispatcher localRoad;
        if (backend) {
            localRoad.setLocalBackend(&sim);
            f.page.setDispatcher(&localRoad);
        }
        sync(f.page);
        QCOMPARE(f.prompts.asked.size(), 1);
        QCOMPARE(f.prompts.asked.first().title, title);
        QCOMPARE(f.prompts.asked.first().text, text);
        // A refusal must leave no trace: exactly one box, no file in any of the folders and no
        // load request.
        QVERIFY(f.written().isEmpty());
        QVERIFY(sim.loads.isEmpty());
    }

    // The agent road wins over a connected simulator: the agent gets one "load_plan" with the plain
    // base name and loads the plan from its own folder; no file is written here (least of all into
    // the working folder).
    void agent_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("simulator");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("simulator connected") << "ZSPD" << true << "ZSPD_35L_ZBAA_36R.pln" << "ZSPD_35L_ZBAA_36R";
        QTest::newRow("no simulator") << "ZSPD" << false << "ZSPD_35L_ZBAA_36R.pln" << "ZSPD_35L_ZBAA_36R";
        // The quote is dropped from both names. The slash and the two dots stay in the name sent
        // to the agent, but each turns into an underscore in the file name: "ZS", three
        // underscores for "/..", one as separator, then "35L".
        QTest::newRow("quote, slash and dots") << "Z\"S/.." << false << "ZS____35L_ZBAA_36R.pln"
                                               << "ZS/.._35L_ZBAA_36R";
    }
    void agent()
    {
        QFETCH(QString, origin);
        QFETCH(bool, simulator);
        QFETCH(QString, file);
        QFETCH(QString, name);
        AgentStation station;
        SimOperationDispatcher dispatcher;
        TlsAgentClient* agent = station.addTarget(dispatcher, QStringLiteral("A1"), QStringLiteral("msfs"));
        QVERIFY(agent);
        Fixture f(origin);
        // The local back-end is a different simulator from the agent's "msfs". Were the local road
        // taken by mistake, a connected Prepar3D would show it through a load request, a file or
        // another message.
        PlanBackend sim(P3D);
        if (simulator)
            sim.goUp();
        dispatcher.setLocalBackend(&sim);
        f.page.setDispatcher(&dispatcher);
        sync(f.page);
        QCOMPARE(f.written(), QStringList());
        QVERIFY(!QFileInfo::exists(f.env.workPath(file)));
        // The objects must be equal as a whole, so an extra key such as a path would fail. The
        // one-entry list also rules out a second command.
        const QJsonObject command{{"type", "command"}, {"action", "load_plan"}, {"name", name}};
        QCOMPARE(AgentStation::drain(dispatcher, agent), QList<QJsonObject>{command});
        QVERIFY(sim.loads.isEmpty());
        QCOMPARE(f.prompts.asked.size(), 1);
        QCOMPARE(f.prompts.asked.first().title, QStringLiteral("同步成功"));
        // The box shows the origin as it was entered, quote included, unlike the name in the
        // command. Distance and altitude are what newPlan leaves in place, since the test sets
        // neither positions nor a cruise altitude.
        QCOMPARE(f.prompts.asked.first().text,
                 QStringLiteral("飞行计划已同步到 Agent:\n%1 → ZBAA\n航路点: 2 个 | 距离: 0 nm | 巡航高度: 35000 ft")
                     .arg(origin));
    }

    // Each simulator's folder, base name and box. "A:", "L:" and "D:" stand for APPDATA,
    // LOCALAPPDATA and the X-Plane folder.
    void simulator_data()
    {
        QTest::addColumn<int>("sim");
        // "file" points APPDATA at a regular file, below which no folder can be created. "unset"
        // hands over a null string.
        QTest::addColumn<QString>("appData"); // "dir", "unset" or "file"
        // Folders created below the roaming directory before sending, to show which existing one
        // is picked and what happens when there is none.
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("xplane"); // "", "simPath", "setting" or "file"
        QTest::addColumn<QString>("sid");
        QTest::addColumn<bool>("planRunways");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("loads");
        const QStringList none;
        const QString base = QStringLiteral("ZSPD_35L_ZBAA_36R.pln");
        QTest::newRow("P3D v4 only") << int(P3D) << "dir" << QStringList{"Lockheed Martin/Prepar3D v4"} << "" << ""
                                     << true << "同步成功" << "A:Lockheed Martin/Prepar3D v4/" + base << 1;
        // Both versions are present, and the plan must go to v5 alone.
        QTest::newRow("P3D v5 first") << int(P3D) << "dir"
                                      << QStringList{"Lockheed Martin/Prepar3D v4", "Lockheed Martin/Prepar3D v5"}
                                      << "" << "" << true << "同步成功" << "A:Lockheed Martin/Prepar3D v5/" + base << 1;
        // Prepar3D needs a folder that already exists and is refused without one, whereas FSX
        // further down gets its folder created.
        QTest::newRow("P3D without folder") << int(P3D) << "dir" << none << "" << "" << true << "目录未找到" << "" << 0;
        QTest::newRow("P3D without APPDATA") << int(P3D) << "unset" << QStringList{"Lockheed Martin/Prepar3D v4"}
                                             << "" << "" << true << "目录未找到" << "" << 0;
        QTest::newRow("FSX without APPDATA") << int(FSX) << "unset" << none << "" << "" << true << "目录未找到" << ""
                                             << 0;
        // The SID stands between the departure runway and the destination: ZSPD, 35L, S1, ZBAA,
        // 36R.
        QTest::newRow("FSX creates its folder, SID in the name")
            << int(FSX) << "dir" << none << "" << "S1" << true << "同步成功"
            << "A:Microsoft/FSX/ZSPD_35L_S1_ZBAA_36R.pln" << 1;
        QTest::newRow("FSX runways from the boxes") << int(FSX) << "dir" << none << "" << "" << false << "同步成功"
                                                    << "A:Microsoft/FSX/" + base << 1;
        // The SID is ..\"x/ once the C++ escapes are read. Dots, backslash and slash each become
        // an underscore and the quote is dropped, giving "___x_". With a separator on both sides
        // that makes "35L____x__ZBAA", which cannot leave the FSX folder.
        QTest::newRow("unsafe SID stays inside") << int(FSX) << "dir" << none << "" << "..\\\"x/" << true << "同步成功"
                                                 << "A:Microsoft/FSX/ZSPD_35L____x__ZBAA_36R.pln" << 1;
        // APPDATA is set here, so this is a failed export with its own title, not the missing
        // folder of the row without APPDATA.
        QTest::newRow("FSX folder not creatable") << int(FSX) << "file" << none << "" << "" << true << "导出失败" << ""
                                                  << 0;
        // Without a roaming folder the plan goes below LOCALAPPDATA, into a package folder that
        // the test has not created. MSFS gets no load request, hence the 0.
        QTest::newRow("MSFS 2020 package folder")
            << int(MSFS2020) << "dir" << none << "" << "" << true << "导出成功"
            << "L:Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalState/" + base << 0;
        QTest::newRow("MSFS 2020 roaming folder") << int(MSFS2020) << "dir" << QStringList{"Microsoft Flight Simulator"}
                                                  << "" << "" << true << "导出成功"
                                                  << "A:Microsoft Flight Simulator/" + base << 0;
        QTest::newRow("MSFS 2024 package folder")
            << int(MSFS2024) << "unset" << none << "" << "" << true << "导出成功"
            << "L:Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalState/" + base << 0;
        // The name consists of the two airports alone: the SID S1 and both runways are set in this
        // row and must not show up in it.
        QTest::newRow("X-Plane from the back-end") << int(XPlane12) << "dir" << none << "simPath" << "S1" << true
                                                   << "同步成功" << "D:Output/FMS plans/ZSPD_ZBAA.fms" << 0;
        QTest::newRow("X-Plane from the settings") << int(XPlane11) << "dir" << none << "setting" << "" << true
                                                   << "同步成功" << "D:Output/FMS plans/ZSPD_ZBAA.fms" << 0;
        QTest::newRow("X-Plane unknown") << int(XPlane12) << "dir" << none << "" << "" << true << "提示" << "" << 0;
        QTest::newRow("X-Plane folder not creatable") << int(XPlane12) << "dir" << none << "file" << "" << true
                                                      << "提示" << "" << 0;
    }
    void simulator()
    {
        QFETCH(int, sim);
        QFETCH(QString, appData);
        QFETCH(QStringList, folders);
        QFETCH(QString, xplane);
        QFETCH(QString, sid);
        QFETCH(bool, planRunways);
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(int, loads);
        Fixture f(QStringLiteral("ZSPD"), planRunways);
        if (!sid.isEmpty())
            f.service.setSid(sid, {});
        // The name has no plan extension, so written() does not count this file although it lies
        // in the working folder.
        const QString regularFile = TestEnv::writeFile(f.env.workPath(QStringLiteral("plain")), "x");
        for (const QString& folder : folders)
            QVERIFY(QDir(f.roaming.path()).mkpath(folder));
        const ScopedEnv roaming("APPDATA", appData == QLatin1String("dir")    ? f.roaming.path()
                                               : appData == QLatin1String("file") ? regularFile
                                                                                  : QString());
        // Points at a temporary directory in every row, so the user's real folders stay untouched.
        const ScopedEnv local("LOCALAPPDATA", f.local.path());
        PlanBackend backend{SimType(sim)};
        backend.goUp();
        // In the "setting" case the back-end's folder stays empty, so the path can come from
        // nowhere but the settings. With an empty column neither source knows it.
        if (xplane == QLatin1String("simPath"))
            backend.folder = f.xplane.path();
        else if (xplane == QLatin1String("file"))
            backend.folder = regularFile;
        else if (xplane == QLatin1String("setting"))
            appSettings().setValue(keys::XPlanePath, f.xplane.path());
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&backend);
        f.page.setDispatcher(&localRoad);
        sync(f.page);

        QCOMPARE(f.prompts.asked.size(), 1);
        QCOMPARE(f.prompts.asked.first().title, title);
        QString expected = file;
        // Swaps the two-letter prefix for the real directory: "A:Microsoft/FSX/x.pln" becomes the
        // roaming path, a slash and "Microsoft/FSX/x.pln". For an empty file column the result
        // names no plan, so the checks below ask file or loads before using it.
        expected.replace(0, 2, file.startsWith(QLatin1String("A:")) ? f.roaming.path() + QLatin1Char('/')
                               : file.startsWith(QLatin1String("L:")) ? f.local.path() + QLatin1Char('/')
                                                                      : f.xplane.path() + QLatin1Char('/'));
        // The whole list is compared, so a leftover plan file beside the expected one, or any plan
        // file after a refusal, fails the row.
        QCOMPARE(f.written(), file.isEmpty() ? QStringList() : QStringList{expected});
        QCOMPARE(backend.loads, loads ? QStringList{expected} : QStringList());
        // The simulators get their own layout, which gives the plan back.
        if (expected.endsWith(QLatin1String(".pln"))) {
            const QByteArray text = fileText(expected);
            QVERIFY(text.contains("<SimBase.Document Type=\"AceXML\" version=\"1,0\">"));
            QVERIFY(text.contains("<DepartureID>ZSPD</DepartureID>"));
            QVERIFY(text.contains("<ATCWaypointType>Airport</ATCWaypointType>"));
            FlightPlan back;
            // Reading the text back with the program's own reader shows that the simulator layout
            // can also be opened again, with both airports and both waypoints.
            QVERIFY(flightplanfiles::readPln(text, &back));
            QCOMPARE(back.origin + QLatin1Char('>') + back.destination, QStringLiteral("ZSPD>ZBAA"));
            QCOMPARE(back.waypoints.size(), 2);
        }
        // A loaded plan is told by its airports, an exported one by its path.
        if (loads)
            QCOMPARE(f.prompts.asked.first().text,
                     QStringLiteral("飞行计划已加载到模拟器:\nZSPD → ZBAA\n航路点: 2 个 | 距离: 0 nm | 巡航高度: 35000 ft"));
        else if (!file.isEmpty())
            QVERIFY(f.prompts.asked.first().text.startsWith(QStringLiteral("飞行计划已导出:\n") + expected + '\n'));
    }

    // The FMS file sent to X-Plane says what each waypoint is and at what altitude: the airports
    // with their elevations, the VOR and the NDB as navaids, a named fix as a fix, a point the data
    // does not hold as a bare position; en-route points fly at the cruise altitude, a SID point at
    // its own.
    void xplaneEntriesCarryKindAndAltitude_data()
    {
        QTest::addColumn<bool>("navData");
        QTest::addColumn<QStringList>("entries");
        // An entry is kind, name, altitude, latitude, longitude. PK is a VOR (3) at its own 5000
        // ft, SH an NDB (2) at the cruise altitude of 33000, and USR a bare position (28).
        QTest::newRow("with navigation data")
            << true
            << QStringList{"1 ZSPD 13.000000 31.143400 121.805200", "3 PK 5000.000000 31.077200 121.565000",
                           "2 SH 33000.000000 31.150000 121.400000", "11 PIKAS 33000.000000 32.000000 120.500000",
                           "28 USR 33000.000000 33.000000 120.000000", "1 ZBAA 116.000000 40.080000 116.580000"};
        // With nothing to look up, the airports are still known by their role in the plan but get
        // elevation 0. The points between them all become fixes (11), even USR, since nothing can
        // tell that it is unknown.
        QTest::newRow("without navigation data")
            << false
            << QStringList{"1 ZSPD 0.000000 31.143400 121.805200", "11 PK 5000.000000 31.077200 121.565000",
                           "11 SH 33000.000000 31.150000 121.400000", "11 PIKAS 33000.000000 32.000000 120.500000",
                           "11 USR 33000.000000 33.000000 120.000000", "1 ZBAA 0.000000 40.080000 116.580000"};
    }
    void xplaneEntriesCarryKindAndAltitude()
    {
        QFETCH(bool, navData);
        QFETCH(QStringList, entries);
        Fixture f;
        QTemporaryDir dir;
        NavDataProvider nav;
        // The positions match those in the plan below, apart from USR: the plan has it at 33, 120
        // and the database at -33, -120. A lookup by name alone would turn it into a VOR.
        const QString db = NavFixtureDb::create(
            dir.filePath(QStringLiteral("nav.db")),
            {QStringLiteral("INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('ZSPD','',31.1434,121.8052,13)"),
             QStringLiteral("INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('ZBAA','',40.08,116.58,116)"),
             QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) "
                            "VALUES ('PK','VOR',31.0772,121.565,112.5,'')"),
             QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) "
                            "VALUES ('SH','NDB',31.15,121.4,355,'')"),
             // A namesake far away does not make the point a navaid.
             QStringLiteral("INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) "
                            "VALUES ('USR','VOR',-33,-120,113.0,'')"),
             QStringLiteral("INSERT INTO waypoints (ident, lat, lon, type) VALUES ('PIKAS',32,120.5,'WPT')")});
        // The database is loaded in both rows, but the page gets the provider in just one of them,
        // so the rows differ in nothing else.
        QVERIFY(!db.isEmpty() && nav.loadFromDatabase(db));
        if (navData)
            f.page.setNavData(&nav);
        // Set silently: the page reads the plan only when sending.
        FlightPlan& plan = f.service.plan();
        // Differs from the 35000 of a new plan, so the 33000 in the entries can only come from
        // this plan.
        plan.cruiseAltitude = 33000;
        plan.waypoints = {waypoint("ZSPD", FlightWaypoint::Origin, 31.1434, 121.8052),
                          waypoint("PK", FlightWaypoint::Sid, 31.0772, 121.565, 5000),
                          waypoint("SH", FlightWaypoint::Enroute, 31.15, 121.4),
                          waypoint("PIKAS", FlightWaypoint::Enroute, 32, 120.5),
                          waypoint("USR", FlightWaypoint::Enroute, 33, 120),
                          waypoint("ZBAA", FlightWaypoint::Destination, 40.08, 116.58)};
        PlanBackend backend(XPlane12);
        backend.goUp();
        backend.folder = f.xplane.path();
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&backend);
        f.page.setDispatcher(&localRoad);
        sync(f.page);
        QCOMPARE(f.prompts.asked.size(), 1);
        QCOMPARE(f.prompts.asked.first().title, QStringLiteral("同步成功"));
        // The split keeps an empty last element after the final line break, which is why the
        // expected tail below ends in an empty string.
        const QStringList lines =
            QString::fromUtf8(fileText(f.xplane.filePath(QStringLiteral("Output/FMS plans/ZSPD_ZBAA.fms"))))
                .split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 4), QStringList({"I", "3 version", "1", "6"}));
        QCOMPARE(lines.mid(4, 6), entries);
        // mid(10) takes everything after the four header lines and six entries, so a surplus line
        // at the end would fail as well.
        QCOMPARE(lines.mid(10), QStringList({"0 ---- 0 0.000000 0.000000", "0 ---- 0 0.000000 0.000000",
                                             "0 ---- 0 0.000000 0.000000", "0 ---- 0 0.000000 0.000000", ""}));

        // Export writes the same file, and says where.
        const QString exported = f.xplane.filePath(QStringLiteral("exported.fms"));
        // Answers the question for the target file that the export button asks; it must be set
        // before the click.
        f.prompts.textAnswers = {exported};
        f.page.findChild<QPushButton*>(QStringLiteral("exportButton"))->click();
        // One box from sending, then the question for the file and the closing message of the
        // export.
        QCOMPARE(f.prompts.asked.size(), 3);
        QCOMPARE(f.prompts.asked.last().title, QStringLiteral("导出成功"));
        QCOMPARE(f.prompts.asked.last().text, QStringLiteral("飞行计划已导出到:\n%1").arg(exported));
        // The line checks above have shown that the sent file has content, so two unreadable files
        // cannot pass as equal here.
        QCOMPARE(fileText(exported), fileText(f.xplane.filePath(QStringLiteral("Output/FMS plans/ZSPD_ZBAA.fms"))));
    }

    // A write that fails after the file was opened keeps the file that was there.
    void failingWriteKeepsFile()
    {
        Fixture f;
        const ScopedEnv roaming("APPDATA", f.roaming.path());
        // This is exactly the path that sending to FSX would write, so the failing write meets an
        // existing file.
        const QString path = TestEnv::writeFile(f.roaming.filePath(QStringLiteral("Microsoft/FSX/ZSPD_35L_ZBAA_36R.pln")),
                                                "old");
        // Stands in for the write to the already opened device and returns -1, as QIODevice::write
        // does on an error.
        f.service.setFileWriter([](QIODevice&, const QByteArray&) { return qint64(-1); });
        PlanBackend backend(FSX);
        backend.goUp();
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&backend);
        f.page.setDispatcher(&localRoad);
        sync(f.page);
        QCOMPARE(f.prompts.asked.size(), 1);
        QCOMPARE(f.prompts.asked.first().title, QStringLiteral("导出失败"));
        QCOMPARE(f.prompts.asked.first().text, QStringLiteral("无法导出飞行计划文件到:\n%1").arg(path));
        // Opened here and not through fileText(), so that a vanished file is reported as such and
        // not as a difference in content.
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        // The old plan is still at that path, so a load request after the failure would give the
        // simulator the wrong plan.
        QVERIFY(backend.loads.isEmpty());
    }
};

// Provides the main function with the application object that the page's widgets need. The moc
// include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_FlightPlanSend)
#include "tst_flightplansend.moc"
