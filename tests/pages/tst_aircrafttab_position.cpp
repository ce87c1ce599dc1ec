/*
 * Drives the aircraft page's positioning controls and checks where the aircraft ends up and what
 * the status label says. Most tests build a Rig, which joins the page to fixture navigation data
 * and the real positioning service, and on request to an X-Plane back-end talking to a loopback
 * peer. A test types an airport code, picks a mode and clicks the locate button, finding the
 * widgets by object name. The outcome is read from the status label or decoded from the PREL
 * datagram the peer received. The mode has to be set before its own controls are looked up, since
 * they exist only while that mode is current.
 */
#include "navdata/navdataprovider.h"
#include "pages/aircrafttab.h"
#include "sim/simoperationdispatcher.h"
#include "services/positionaircraft.h"
#include "sim/xplanebackend.h"
#include "support/navfixturedb.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QtEndian>

#include <memory>

// Lets PositionResult be a column type for QTest::addColumn and QFETCH. The macro has to stand at
// global scope, so it comes before the anonymous namespace.
Q_DECLARE_METATYPE(PositionResult)

namespace {

// Upper limit in milliseconds for qWaitFor, which returns as soon as its condition holds.
constexpr int Timeout = 5000;

// ZSPD: runway ends 17L, 35R, a second 17L end and 16 (no reciprocal), two parkings.
// ZSSS: one runway, no parkings. ZBAA: no runways.
const QStringList fixtureRows = {
    "INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('ZSPD','Pudong',31.14,121.79,13)",
    "INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('ZSSS','Hongqiao',31.19,121.33,10)",
    "INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('ZBAA','Capital',40.07,116.59,116)",
    "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
    "VALUES ('ZSPD','17L',3800,60,170,31.2,121.8,'ASPHALT')",
    "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
    "VALUES ('ZSPD','35R',3800,60,350,31.1,121.81,'ASPHALT')",
    "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
    "VALUES ('ZSPD','17L',3000,45,170,31.25,121.85,'CONCRETE')",
    "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
    "VALUES ('ZSPD','16',3400,45,160,31.22,121.77,'')",
    "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
    "VALUES ('ZSSS','18',3300,45,180,31.2,121.34,'ASPHALT')",
    "INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) VALUES ('ZSPD','G12','GATE',31.15,121.8,90)",
    "INSERT INTO parkings (airport_icao, name, type, lat, lon, heading) "
    "VALUES ('ZSPD','Remote 7','RAMP',31.16,121.81,270.4)",
};

// The values are indexes into modeBox, so their order has to match the entry list checked in
// controlsAfterBuild. Final10, for example, is 2 and selects the 10nm entry.
enum ModeIndex { RunwayMode, Final3, Final10, Final15, PatternMode, VectorsMode, GateMode, FreeMode };

// Finds a descendant by type and object name. A missing name or a widget of another type ends the
// run through qFatal, so callers can use the result without a null check.
template<typename T>
T* child(const QObject& parent, const QString& name)
{
    T* widget = parent.findChild<T*>(name);
    if (!widget)
        qFatal("no widget %s", qPrintable(name));
    return widget;
}

// Destroys objects waiting in deleteLater() at once, without an event loop; the null receiver
// means those of all objects. Without this, a lookup by name could still meet a control of the
// previous mode.
void dropDiscarded()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The placement as X-Plane reads a PREL datagram: latitude, longitude, altitude (metres) and
// heading as little-endian doubles after the tag, the aircraft index and the 20 reserved bytes.
PositionResult decodePrel(const QByteArray& datagram)
{
    // Each double takes eight bytes, so the fields start at 29, 37, 45 and 53 and the datagram
    // must hold at least 61 bytes. Altitude is turned back into feet to match PositionResult:
    // 3.9624 m / 0.3048 gives 13 ft.
    auto at = [&datagram](int offset) { return qFromLittleEndian<double>(datagram.constData() + offset); };
    return {at(29), at(37), at(45) / 0.3048, at(53)};
}

// A page over the fixture's navigation data with the real positioning service; `linked` puts an
// X-Plane back-end on a loopback peer under it.
struct Rig
{
    // Set-up results are gathered in `loaded` because a QVERIFY here would only leave the
    // constructor and the test would run on. When not linked, the page gets no dispatcher, and the
    // refusal tests use this for the unconnected simulator.
    explicit Rig(bool linked = false)
    {
        db = NavFixtureDb::create(env.appPath(QStringLiteral("nav.db")), fixtureRows);
        // An empty path means the fixture could not be made; loading is then skipped and `loaded`
        // stays false.
        loaded = !db.isEmpty() && nav.loadFromDatabase(db);
        positioning.setNavDataProvider(&nav);
        if (linked) {
            xplane = std::make_unique<XPlaneBackend>();
            loaded = loaded && peer.bringUp(*xplane, {{8, 90.0f}});
            dispatcher.setLocalBackend(xplane.get());
        }
        page.setNavData(&nav);
        page.setPositionAircraft(&positioning);
        // The page hands its dispatcher on to the positioning service.
        if (linked)
            page.setDispatcher(&dispatcher);
    }

    QComboBox* box(const char* name) const { return child<QComboBox>(page, QLatin1String(name)); }
    QString status() const { return child<QLabel>(page, QStringLiteral("positionStatus"))->text(); }
    void setCode(const QString& code) const { box("icaoBox")->setEditText(code); }
    // setCurrentIndex signals only a real change, so asking for mode 0 on a new page rebuilds
    // nothing. The controls of the mode just left are destroyed before returning, so the next
    // lookup by name meets the new ones.
    void setMode(int mode) const
    {
        box("modeBox")->setCurrentIndex(mode);
        dropDiscarded();
    }
    // click() runs the directly connected slots before it returns, so tests read the status label
    // straight afterwards. The datagram travels through a socket and has to be waited for in
    // received().
    void locate() const { child<QPushButton>(page, QStringLiteral("locateButton"))->click(); }
    // The one placement the simulator received since the last clear, or false.
    bool received(PositionResult* placed)
    {
        // qWaitFor keeps processing events while it polls, so socket traffic can arrive during the
        // wait.
        if (!QTest::qWaitFor([this] { return !peer.datagramsTagged("PREL").isEmpty(); }, Timeout))
            return false;
        *placed = decodePrel(peer.datagramsTagged("PREL").first());
        // If more than one datagram is already there, the result is false although `placed` has
        // been filled from the first.
        return peer.datagramsTagged("PREL").size() == 1;
    }

    // Declaration order matters here. Members are destroyed from the bottom up, so the page goes
    // before the service, dispatcher and provider it was given, the dispatcher goes before the
    // back-end, and the test environment outlives them all.
    TestEnv env;
    QString db;
    NavDataProvider nav;
    XPlanePeer peer;
    // Null unless the rig was built linked.
    std::unique_ptr<XPlaneBackend> xplane;
    SimOperationDispatcher dispatcher;
    PositionAircraft positioning;
    AircraftTab page;
    // True only once the database has loaded and, for a linked rig, the peer is up. Tests check it
    // before relying on anything else.
    bool loaded = false;
};

} // namespace

// Qt Test calls each private slot as a test, and once per row where a slot with the same name plus
// _data supplies rows. The class holds no state; tests create the objects they need, so they do
// not depend on their order.
class tst_AircraftTabPosition : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsAfterBuild()
    {
        TestEnv env;
        AircraftTab page;
        auto* modes = child<QComboBox>(page, QStringLiteral("modeBox"));
        QCOMPARE(items(modes), (QStringList{"跑道起飞", "短五边 (3nm)", "长五边 (10nm)", "15nm 进近", "起落航线",
                                            "Vectors 引导", "停机位", "自由坐标"}));
        QCOMPARE(modes->currentIndex(), 0);
        QCOMPARE(child<QPushButton>(page, QStringLiteral("locateButton"))->text(), QStringLiteral("📍 定位"));
        // The page is never shown here, so isVisible() would be false for every child. isHidden()
        // tells whether the row itself was hidden explicitly.
        QVERIFY(!child<QWidget>(page, QStringLiteral("runwayRow"))->isHidden());
        // Only the stretch.
        QCOMPARE(child<QWidget>(page, QStringLiteral("paramRow"))->layout()->count(), 1);
        QVERIFY(child<QComboBox>(page, QStringLiteral("icaoBox"))->currentText().isEmpty());
        QCOMPARE(child<QComboBox>(page, QStringLiteral("runwayBox"))->count(), 0);
        QVERIFY(child<QLabel>(page, QStringLiteral("positionStatus"))->text().isEmpty());
    }

    void codeFillsRunwaysAndGates()
    {
        Rig rig;
        QVERIFY(rig.loaded);
        // Gate mode has to come first because gateBox exists only in that mode, and box() aborts
        // the run on a missing name.
        rig.setMode(GateMode);
        // The spaces and lower case are deliberate: the page has to trim the code and raise its
        // case before looking up the airport.
        rig.setCode(QStringLiteral(" zspd "));
        // Lengths are stored in feet and shown in metres.
        const QStringList entries{"17L 170° (1158 m)", "35R 350° (1158 m)", "16 160° (1036 m)"};
        // Four fixture rows give three entries: the second 17L end, 3000 ft long, is left out and
        // the first is kept. The order is that of the rows, not of the idents. 3800 ft is 1158.24
        // m, shown as 1158, and 3400 ft is 1036.32 m, shown as 1036.
        QCOMPARE(items(rig.box("runwayBox")), entries);
        QCOMPARE(items(rig.box("gateBox")), (QStringList{"G12", "Remote 7"}));
        QCOMPARE(rig.box("runwayBox")->currentIndex(), 0);
        // The box may grow to its entries' width.
        QVERIFY(rig.box("runwayBox")->maximumWidth() >= rig.box("runwayBox")->sizeHint().width());

        // An incomplete code keeps the last airport's lists.
        rig.setCode(QStringLiteral("ZSS"));
        QCOMPARE(items(rig.box("runwayBox")), entries);
        QCOMPARE(items(rig.box("gateBox")), (QStringList{"G12", "Remote 7"}));

        // An airport without parkings empties the gate list.
        rig.setCode(QStringLiteral("zsss"));
        // Metres are rounded, not cut off: 3300 ft is 1005.84 m and shows as 1006.
        QCOMPARE(items(rig.box("runwayBox")), QStringList{"18 180° (1006 m)"});
        QCOMPARE(rig.box("gateBox")->count(), 0);
    }

    void runwayLine_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("line");
        // The width is converted like the length: 60 ft is 18.29 m, shown as 18, and 45 ft is
        // 13.72 m, shown as 14. The reciprocal of 17L is 17 + 18 = 35 with L and R swapped. Runway
        // 16 would need a 34, which the airport lacks, so that part is left out together with its
        // separator.
        QTest::newRow("with reciprocal") << 0 << "1158 m × 18 m | 沥青 | 反跑道: 35R";
        QTest::newRow("other end") << 1 << "1158 m × 18 m | 沥青 | 反跑道: 17L";
        QTest::newRow("no surface, no reciprocal") << 2 << "1036 m × 14 m";
    }
    void runwayLine()
    {
        QFETCH(int, entry);
        QFETCH(QString, line);
        Rig rig;
        QVERIFY(rig.loaded);
        rig.setCode(QStringLiteral("ZSPD"));
        rig.box("runwayBox")->setCurrentIndex(entry);
        QCOMPARE(child<QLabel>(rig.page, QStringLiteral("runwayLine"))->text(), line);
    }

    // The navigation database carries no ILS, so the ILS part is checked on the record itself.
    void runwayDetails_data()
    {
        QTest::addColumn<double>("ilsFreq");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("reciprocal");
        QTest::addColumn<QString>("line");
        // X-Plane stores a surface code and the width in metres; the other sources a name and feet.
        QTest::newRow("everything") << 110.5 << "1" << "35R" << "1158 m × 60 m | 沥青 | ILS 110.50 IPD | 反跑道: 35R";
        QTest::newRow("ILS only") << 109.1 << "" << "" << "1158 m × 18 m | ILS 109.10 IPD";
        QTest::newRow("BGL turf") << 0.0 << "TURF" << "" << "1158 m × 18 m | 草地";
        QTest::newRow("MSFS 2024 concrete") << 0.0 << "Concrete" << "" << "1158 m × 18 m | 混凝土";
        QTest::newRow("X-Plane water") << 0.0 << "13" << "" << "1158 m × 60 m | 水面";
        QTest::newRow("unknown name kept") << 0.0 << "Resurfaced" << "" << "1158 m × 18 m | Resurfaced";
    }
    void runwayDetails()
    {
        QFETCH(double, ilsFreq);
        QFETCH(QString, surface);
        QFETCH(QString, reciprocal);
        QFETCH(QString, line);
        RunwayRecord runway;
        runway.ident = QStringLiteral("17L");
        runway.length = 3800;
        // The same 60 is expected as 60 m in the rows with a numeric surface code and as 18 m in
        // those with a name or no surface. The surface text therefore decides the unit of the
        // width, while the length is read as feet in every row.
        runway.width = 60;
        runway.surface = surface;
        runway.ilsFreq = ilsFreq;
        // The ident is set for every row, yet rows with a frequency of 0.0 expect no ILS part, so
        // the frequency has to switch it on.
        runway.ilsIdent = QStringLiteral("IPD");
        runway.reciprocalIdent = reciprocal;
        QCOMPARE(AircraftTab::runwayDetails(runway), line);
    }

    // Each mode's call, checked as the placement the simulator receives.
    void modes_data()
    {
        // `entry` is an index into runwayBox and `choice` an index into the mode's own box, where
        // it has one. An empty message means that only the start of the status text is checked.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("choice");
        QTest::addColumn<PositionResult>("expected");
        QTest::addColumn<QString>("message");

        // The expected placements come from the service's own calculations, which need neither
        // provider nor dispatcher. The rows therefore check which runway, distance and side the
        // page passes on, not the geometry itself.
        const PositionAircraft geometry;
        // Entry 0 is the first 17L, entry 2 the runway 16 listed after the second 17L end.
        const double lat17 = 31.2, lon17 = 121.8, lat16 = 31.22, lon16 = 121.77;
        QTest::newRow("runway") << int(RunwayMode) << 0 << 0 << PositionResult{lat17, lon17, 13, 170}
                                << "✅ ZSPD 跑道 170° @ 13ft";
        QTest::newRow("runway after the duplicate") << int(RunwayMode) << 2 << 0
                                                    << PositionResult{lat16, lon16, 13, 160} << "✅ ZSPD 跑道 160° @ 13ft";
        for (const auto& [mode, nm] : {std::pair{int(Final3), 3.0}, {int(Final10), 10.0}, {int(Final15), 15.0}}) {
            const PositionResult p = geometry.calcFinalPosition(lat17, lon17, 170, 13, nm, 0);
            QTest::newRow(qPrintable(QStringLiteral("final %1").arg(nm))) << mode << 0 << 0 << p
                << QStringLiteral("✅ ZSPD Final %1nm @ %2ft hdg 170°").arg(nm, 0, 'f', 1).arg(p.alt, 0, 'f', 0);
        }
        // Choice 3 of patternBox has to reach the service as base_right, and choice 0 in the next
        // row as downwind_left. Reordering the box entries without their mapping would break these
        // rows.
        QTest::newRow("pattern base right") << int(PatternMode) << 0 << 3
                                            << geometry.calcPatternPosition(lat17, lon17, 170, 13, "base_right", 1000, 1)
                                            << "";
        QTest::newRow("pattern downwind left") << int(PatternMode) << 2 << 0
                                               << geometry.calcPatternPosition(lat16, lon16, 160, 13, "downwind_left", 1000, 1)
                                               << "";
        QTest::newRow("vectors right") << int(VectorsMode) << 0 << 0
                                       << geometry.calcVectorsPosition(lat17, lon17, 170, 13, "right", 10, 30) << "";
        QTest::newRow("vectors left") << int(VectorsMode) << 0 << 1
                                      << geometry.calcVectorsPosition(lat17, lon17, 170, 13, "left", 10, 30) << "";
        // The heading goes to the simulator unrounded as 270.4, while the status text shows 270.
        // The expected altitude is 0 rather than the airport's 13 ft.
        QTest::newRow("gate by name") << int(GateMode) << 0 << 1 << PositionResult{31.16, 121.81, 0, 270.4}
                                      << "✅ ZSPD Remote 7 hdg 270°";
        QTest::newRow("free coordinates") << int(FreeMode) << 0 << 0 << PositionResult{-33.9461, 151.1772, 4500, 34.4}
                                          << "✅ -33.9461,151.1772 @ 4500ft hdg 34°";
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(int, entry);
        QFETCH(int, choice);
        QFETCH(PositionResult, expected);
        QFETCH(QString, message);
        Rig rig(true);
        QVERIFY(rig.loaded);
        rig.setCode(QStringLiteral("zspd"));
        rig.box("runwayBox")->setCurrentIndex(entry);
        // The runway is picked before the mode and has to survive the change. The pattern, vectors
        // and gate boxes can be set only afterwards, because they are created with their mode.
        rig.setMode(mode);
        if (mode == PatternMode)
            rig.box("patternBox")->setCurrentIndex(choice);
        else if (mode == VectorsMode)
            rig.box("vectorsBox")->setCurrentIndex(choice);
        else if (mode == GateMode)
            rig.box("gateBox")->setCurrentIndex(choice);
        if (mode == FreeMode) {
            // setValue rounds to the decimals of the box. latBox keeps five, so -33.9461 passes
            // through unchanged and can meet the tight tolerance below.
            child<QDoubleSpinBox>(rig.page, QStringLiteral("latBox"))->setValue(expected.lat);
            child<QDoubleSpinBox>(rig.page, QStringLiteral("lonBox"))->setValue(expected.lon);
            child<QDoubleSpinBox>(rig.page, QStringLiteral("altBox"))->setValue(expected.alt);
            child<QDoubleSpinBox>(rig.page, QStringLiteral("hdgBox"))->setValue(expected.hdg);
        }
        // Drops what was received during set-up, so that received() counts only the datagrams of
        // this click.
        rig.peer.clear();
        rig.locate();

        PositionResult placed;
        QVERIFY(rig.received(&placed));
        // Absolute tolerances are used because QCOMPARE compares doubles relatively, which does
        // not suit an expected 0 such as the gate altitude. Altitude gets a wider margin since it
        // has been converted between metres and feet.
        QVERIFY2(qAbs(placed.lat - expected.lat) < 1e-9, qPrintable(QString::number(placed.lat, 'g', 12)));
        QVERIFY2(qAbs(placed.lon - expected.lon) < 1e-9, qPrintable(QString::number(placed.lon, 'g', 12)));
        QVERIFY2(qAbs(placed.alt - expected.alt) < 1e-6, qPrintable(QString::number(placed.alt, 'g', 12)));
        QVERIFY2(qAbs(placed.hdg - expected.hdg) < 1e-9, qPrintable(QString::number(placed.hdg, 'g', 12)));
        if (message.isEmpty())
            QVERIFY2(rig.status().startsWith(QStringLiteral("✅ ZSPD ")), qPrintable(rig.status()));
        else
            QCOMPARE(rig.status(), message);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("navData");
        QTest::addColumn<bool>("service");
        QTest::addColumn<QString>("status");
        // Rows expecting this text describe a click that returns silently; the other rows expect
        // the reason to replace it.
        const QString untouched = QStringLiteral("earlier");
        QTest::newRow("empty code") << "" << int(RunwayMode) << true << true << untouched;
        // A code of spaces counts as empty, and this holds in free mode too, although the
        // coordinates do not come from the airport.
        QTest::newRow("spaces only") << "   " << int(FreeMode) << true << true << untouched;
        QTest::newRow("no navigation data") << "ZSPD" << int(RunwayMode) << false << true << untouched;
        QTest::newRow("no service") << "ZSPD" << int(RunwayMode) << true << false << untouched;
        QTest::newRow("unknown airport") << "zzzz" << int(RunwayMode) << true << true << "❌ 未找到机场 ZZZZ";
        QTest::newRow("no runways") << "ZBAA" << int(RunwayMode) << true << true << "❌ 无跑道数据";
        // Free coordinates need no runway entry, yet an airport without runways is still refused
        // in this mode.
        QTest::newRow("no runways, free coordinates") << "ZBAA" << int(FreeMode) << true << true << "❌ 无跑道数据";
        QTest::newRow("no parkings") << "ZSSS" << int(GateMode) << true << true << "❌ 该机场无停机位数据";
        // The data checks all pass in this row, so the refusal comes from the rig being unlinked.
        QTest::newRow("no simulator") << "ZSPD" << int(Final10) << true << true << "❌ 模拟器未连接";
        QTest::newRow("gate without simulator") << "ZSPD" << int(GateMode) << true << true << "❌ 模拟器未连接";
    }
    void refusals()
    {
        QFETCH(QString, code);
        QFETCH(int, mode);
        QFETCH(bool, navData);
        QFETCH(bool, service);
        QFETCH(QString, status);
        Rig rig;
        QVERIFY(rig.loaded);
        rig.setCode(code);
        rig.setMode(mode);
        // The provider and the service are taken away only after the code has filled the lists, so
        // the refusal has to happen at the click and not because the boxes are empty.
        if (!navData)
            rig.page.setNavData(nullptr);
        if (!service)
            rig.page.setPositionAircraft(nullptr);
        // Written after every setter, so a status text left by one of them cannot pass for the
        // result of the click.
        child<QLabel>(rig.page, QStringLiteral("positionStatus"))->setText(QStringLiteral("earlier"));
        QSignalSpy set(&rig.positioning, &PositionAircraft::positionSet);
        rig.locate();
        QCOMPARE(rig.status(), status);
        QCOMPARE(set.count(), 0);
    }

    // A runway entry made from an older list of the airport: the list is read again and nothing
    // is positioned, so the user picks again.
    void staleRunwayEntry()
    {
        // Linked, because the second click has to end in a real placement.
        Rig rig(true);
        QVERIFY(rig.loaded);
        rig.setCode(QStringLiteral("ZSPD"));
        rig.box("runwayBox")->setCurrentIndex(2);
        // The new database holds a single runway, so the chosen index 2 no longer matches one.
        const QString shorter = NavFixtureDb::create(rig.env.appPath(QStringLiteral("nav2.db")), {
            "INSERT INTO airports (icao, name, lat, lon, elevation) VALUES ('ZSPD','Pudong',31.14,121.79,13)",
            "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
            "VALUES ('ZSPD','34L',3800,60,340,31.1,121.8,'ASPHALT')",
        });
        QVERIFY(!shorter.isEmpty());
        QVERIFY(rig.nav.loadFromDatabase(shorter));
        child<QLabel>(rig.page, QStringLiteral("positionStatus"))->setText(QStringLiteral("earlier"));
        rig.peer.clear();
        rig.locate();
        // Empty means that the old text was cleared and neither success nor failure was reported.
        QVERIFY(rig.status().isEmpty());
        QCOMPARE(items(rig.box("runwayBox")), QStringList{"34L 340° (1158 m)"});

        // Picked again: the new runway is used.
        rig.locate();
        PositionResult placed;
        // The peer was cleared only before the first click, so the demand for exactly one datagram
        // also covers that click, which must send nothing.
        QVERIFY(rig.received(&placed));
        QCOMPARE(placed.hdg, 340.0);
        QCOMPARE(rig.status(), QStringLiteral("✅ ZSPD 跑道 340° @ 13ft"));
    }

    void runwaysReadyRefills()
    {
        Rig rig;
        QVERIFY(rig.loaded);
        rig.setCode(QStringLiteral("ZSPD"));
        rig.box("runwayBox")->setCurrentIndex(2);
        // The code in the box is ZSPD, so news about another airport must be ignored. A refill
        // puts the selection back to entry 0; the index therefore shows whether one took place,
        // while the count is 3 either way.
        Q_EMIT rig.nav.runwaysReady(QStringLiteral("ZSSS"));
        QCOMPARE(rig.box("runwayBox")->count(), 3);
        QCOMPARE(rig.box("runwayBox")->currentIndex(), 2);
        Q_EMIT rig.nav.runwaysReady(QStringLiteral("ZSPD"));
        QCOMPARE(rig.box("runwayBox")->count(), 3);
        QCOMPARE(rig.box("runwayBox")->currentIndex(), 0);

        // A replaced provider no longer reaches the page.
        NavDataProvider other;
        rig.page.setNavData(&other);
        rig.box("runwayBox")->setCurrentIndex(1);
        Q_EMIT rig.nav.runwaysReady(QStringLiteral("ZSPD"));
        QCOMPARE(rig.box("runwayBox")->currentIndex(), 1);
    }

    // `controls` names the widgets in the order in which the parameter row holds them, as the list
    // comparison depends on order.
    void runwayRowByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("controls");
        const QStringList none;
        QTest::newRow("runway") << int(RunwayMode) << true << none;
        QTest::newRow("final 3") << int(Final3) << true << none;
        QTest::newRow("final 10") << int(Final10) << true << none;
        QTest::newRow("final 15") << int(Final15) << true << none;
        QTest::newRow("pattern") << int(PatternMode) << true << QStringList{"patternBox"};
        QTest::newRow("vectors") << int(VectorsMode) << true << QStringList{"vectorsBox"};
        QTest::newRow("gate") << int(GateMode) << false << QStringList{"gateBox"};
        QTest::newRow("free") << int(FreeMode) << false << QStringList{"latBox", "lonBox", "altBox", "hdgBox"};
    }
    // Checks the parameter row both by the names of its controls and by its number of layout
    // items: 1 for the runway and final modes, 3 for a caption with one box, and 9 for the four
    // free coordinates.
    void runwayRowByMode()
    {
        TestEnv env;
        QFETCH(int, mode);
        QFETCH(bool, shown);
        QFETCH(QStringList, controls);
        AircraftTab page;
        auto* modes = child<QComboBox>(page, QStringLiteral("modeBox"));
        // Many changes of mode leave only the current mode's controls.
        for (int round = 0; round < 20; ++round) {
            for (int m = 0; m < modes->count(); ++m)
                modes->setCurrentIndex(m);
        }
        // The loop ends on the last index, so this is a real change for every mode except
        // FreeMode, which is already current. Widgets discarded along the way are destroyed only
        // by the call that follows.
        modes->setCurrentIndex(mode);
        dropDiscarded();
        QCOMPARE(!child<QWidget>(page, QStringLiteral("runwayRow"))->isHidden(), shown);
        QStringList present;
        // Captions have no object name and are skipped below. Taking direct children only keeps
        // out inner widgets, such as the line edit inside a spin box, which Qt gives a name of its
        // own.
        for (QWidget* w : child<QWidget>(page, QStringLiteral("paramRow"))->findChildren<QWidget*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            if (!w->objectName().isEmpty())
                present << w->objectName();
        }
        QCOMPARE(present, controls);
        // Captions and controls, plus the stretch.
        QCOMPARE(child<QWidget>(page, QStringLiteral("paramRow"))->layout()->count(),
                 (mode == PatternMode || mode == VectorsMode || mode == GateMode ? 2 : controls.size() * 2) + 1);
    }

    void freeCoordinatesStartAfresh()
    {
        TestEnv env;
        AircraftTab page;
        auto* modes = child<QComboBox>(page, QStringLiteral("modeBox"));
        modes->setCurrentIndex(FreeMode);
        child<QDoubleSpinBox>(page, QStringLiteral("latBox"))->setValue(45.5);
        child<QDoubleSpinBox>(page, QStringLiteral("altBox"))->setValue(3000);
        modes->setCurrentIndex(RunwayMode);
        modes->setCurrentIndex(FreeMode);
        // Needed before the lookup: findChild returns the first match, which could otherwise be
        // the old latBox still holding 45.5.
        dropDiscarded();
        for (const char* name : {"latBox", "lonBox", "altBox", "hdgBox"})
            QCOMPARE(child<QDoubleSpinBox>(page, QLatin1String(name))->value(), 0.0);
        auto* alt = child<QDoubleSpinBox>(page, QStringLiteral("altBox"));
        QCOMPARE(alt->maximum(), 60000.0);
        QCOMPARE(alt->suffix(), QStringLiteral(" ft"));
        QCOMPARE(child<QDoubleSpinBox>(page, QStringLiteral("latBox"))->decimals(), 5);
    }

    // The rig is not linked, so the service answers the click with positionFailed. Both lambdas
    // run directly when their signal is emitted, so the list records the true order: the page
    // announces the click before it calls the service.
    void locateSignalComesFirst()
    {
        Rig rig;
        QVERIFY(rig.loaded);
        rig.setCode(QStringLiteral("ZSPD"));
        QStringList order;
        QObject::connect(&rig.page, &AircraftTab::locateAircraft, [&order] { order << "locate"; });
        QObject::connect(&rig.positioning, &PositionAircraft::positionFailed, [&order] { order << "service"; });
        rig.locate();
        QCOMPARE(order, (QStringList{"locate", "service"}));
    }

    // After a switch to English the chosen mode is still recognised and reached.
    void languageSwitch()
    {
        Rig rig(true);
        QVERIFY(rig.loaded);
        rig.setCode(QStringLiteral("ZSPD"));
        rig.setMode(Final10);
        QTranslator english;
        // The compiled translation is read from the build directory, so it has to be built before
        // this test can pass.
        QVERIFY(english.load(TestEnv::buildBinDir() + QStringLiteral("/translations/tolmar_en_US.qm")));
        QCoreApplication::installTranslator(&english);
        auto* locate = child<QPushButton>(rig.page, QStringLiteral("locateButton"));
        // The page may take up the new language only when events are processed, hence the retrying
        // comparison. Once the button has changed, the remaining texts are compared directly.
        QTRY_COMPARE(locate->text(), QStringLiteral("📍 Locate"));
        QCOMPARE(child<QCheckBox>(rig.page, QStringLiteral("fuelFreezeBox"))->text(), QStringLiteral("Freeze Fuel"));
        QCOMPARE(child<QPushButton>(rig.page, QStringLiteral("savePresetButton"))->text(), QStringLiteral("Save Preset"));
        // The texts of the entries change but the index has to stay. The placement further down
        // confirms that 10 nm is still what reaches the service.
        QCOMPARE(rig.box("modeBox")->currentIndex(), int(Final10));
        QCOMPARE(rig.box("modeBox")->currentText(), QStringLiteral("Long Final (10nm)"));
        QCOMPARE(rig.box("modeBox")->count(), 8);

        rig.peer.clear();
        rig.locate();
        PositionResult placed;
        QVERIFY(rig.received(&placed));
        const PositionResult expected = rig.positioning.calcFinalPosition(31.2, 121.8, 170, 13, 10, 0);
        QVERIFY(qAbs(placed.lat - expected.lat) < 1e-9);
        QVERIFY(qAbs(placed.alt - expected.alt) < 1e-6);
        // Removed by hand to check the way back to Chinese as well. If an earlier check fails, the
        // destructor of QTranslator takes it out, so later tests are not left in English.
        QCoreApplication::removeTranslator(&english);
        QTRY_COMPARE(locate->text(), QStringLiteral("📍 定位"));
    }

    void completion()
    {
        Rig rig;
        QVERIFY(rig.loaded);
        rig.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.page));
        // The completer is expected only after the page has been shown, so this check follows the
        // wait for exposure.
        QVERIFY(rig.page.completersReady());
        auto* completer = child<QCompleter>(rig.page, QStringLiteral("icaoCompleter"));
        QCOMPARE(rig.box("icaoBox")->completer(), completer);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        QCOMPARE(completer->completionMode(), QCompleter::PopupCompletion);
        QCOMPARE(completer->maxVisibleItems(), 20);
        completer->setCompletionPrefix(QStringLiteral("zs"));
        // The lower-case prefix matches ZSPD and ZSSS but not ZBAA, which also shows that case is
        // ignored.
        QCOMPARE(completer->completionCount(), 2);
        // Built once: showing again adds none.
        rig.page.hide();
        rig.page.show();
        // Counts every completer of that name, since child() returns the first match and would not
        // notice a second.
        QCOMPARE(rig.page.findChildren<QCompleter*>(QStringLiteral("icaoCompleter")).size(), 1);
    }
};

// Supplies main() with an application object, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_AircraftTabPosition)
#include "tst_aircrafttab_position.moc"
