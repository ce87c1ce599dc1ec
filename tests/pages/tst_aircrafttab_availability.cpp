#include "pages/aircrafttab.h"
#include "sim/simconnectbackend.h"
#include "sim/simoperationdispatcher.h"
#include "sim/xplanebackend.h"
#include "support/agentstation.h"
#include "support/fakesimconnect.h"
#include "support/simpeerlink.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

constexpr int Timeout = 5000;

// Every control of the autopilot and radio groups that sends an operation, by object name, with
// the name its reason gives it.
struct Control
{
    const char* objectName;
    const char* shownAs;
    bool autopilot;
};

const Control controls[] = {
    {"autopilotAP", "AP", true},
    {"autopilotHDG", "HDG", true},
    {"autopilotALT", "ALT", true},
    {"autopilotNAV", "NAV", true},
    {"autopilotAPR", "APR", true},
    {"autopilotSPD", "SPD", true},
    {"autopilotV/S", "V/S", true},
    {"autopilotLNAV", "LNAV", true},
    {"autopilotVNAV", "VNAV", true},
    {"apAltitudeBox", "ALT", true},
    {"apHeadingBox", "HDG", true},
    {"apSpeedBox", "SPD", true},
    {"apVerticalSpeedBox", "VS", true},
    {"com1Standby", "COM1", false},
    {"com2Standby", "COM2", false},
    {"nav1Standby", "NAV1", false},
    {"nav2Standby", "NAV2", false},
    {"com1Swap", "COM1 ⇄", false},
    {"com2Swap", "COM2 ⇄", false},
    {"nav1Swap", "NAV1 ⇄", false},
    {"nav2Swap", "NAV2 ⇄", false},
    {"adfBox", "ADF", false},
    {"xpdrBox", "XPDR", false},
};

QWidget* widget(const AircraftTab& page, const char* name)
{
    QWidget* w = page.findChild<QWidget*>(QString::fromUtf8(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

const QLabel* note(const AircraftTab& page, bool autopilot)
{
    return page.findChild<QLabel*>(autopilot ? QStringLiteral("autopilotUnavailableLabel")
                                             : QStringLiteral("radioUnavailableLabel"));
}

// What stands behind the page: nothing, X-Plane 11 or 12 answering on a loopback UDP port (its
// version told by the simulator, the back-end assuming the other one), MSFS over the scripted
// SimConnect, Prepar3D through the bridge, or MSFS here with a student's agent chosen.
enum class Sim { None, XPlane11, XPlane12, Msfs, Prepar3D, XPlaneAgent, MsfsAgent };

struct Rig
{
    explicit Rig(Sim sim)
    {
        switch (sim) {
        case Sim::None: break;
        case Sim::XPlane11:
        case Sim::XPlane12: {
            const bool eleven = sim == Sim::XPlane11;
            xplane = std::make_unique<XPlaneBackend>();
            xplane->setXPlaneVersion(eleven ? 12 : 11);
            peer.setVersion(eleven ? 115501 : 120105);
            up = peer.bringUp(*xplane, {{8, 90.0f}});
            dispatcher.setLocalBackend(xplane.get());
            break;
        }
        case Sim::Prepar3D:
            link = std::make_unique<SimPeerLink>(SimPeerLink::Bridge);
            up = link->isUp();
            dispatcher.setLocalBackend(link->backend());
            break;
        case Sim::Msfs:
        case Sim::XPlaneAgent:
        case Sim::MsfsAgent:
            link = std::make_unique<SimPeerLink>(SimPeerLink::SimConnect);
            up = link->isUp();
            dispatcher.setLocalBackend(link->backend());
            break;
        }
        page.setDispatcher(&dispatcher);
        if (sim == Sim::XPlaneAgent || sim == Sim::MsfsAgent) {
            station = std::make_unique<AgentStation>();
            up = up && station->isRunning()
                 && station->addTarget(dispatcher, QStringLiteral("A1"), sim == Sim::XPlaneAgent ? "xplane12" : "msfs");
        }
    }

    TestEnv env;
    XPlanePeer peer;
    std::unique_ptr<XPlaneBackend> xplane;
    std::unique_ptr<SimPeerLink> link;
    std::unique_ptr<AgentStation> station;
    SimOperationDispatcher dispatcher;
    AircraftTab page;
    bool up = true;
};

// The controls greyed out, each checked to carry its reason and every other one to be enabled
// without a tooltip; each group's note names what of it is greyed out, and is hidden otherwise.
QStringList greyedOut(const AircraftTab& page)
{
    QStringList out;
    QStringList noted[2];
    for (const Control& c : controls) {
        const QWidget* w = widget(page, c.objectName);
        const QString reason = QString::fromUtf8(c.shownAs) + QStringLiteral("：此模拟器不提供");
        if (w->isEnabled()) {
            if (!w->toolTip().isEmpty())
                return {QStringLiteral("%1 enabled with a tooltip").arg(QLatin1String(c.objectName))};
            continue;
        }
        if (w->toolTip() != reason)
            return {QStringLiteral("%1 says \"%2\"").arg(QLatin1String(c.objectName), w->toolTip())};
        out << QString::fromUtf8(c.objectName);
        noted[c.autopilot] << reason;
    }
    for (bool autopilot : {false, true}) {
        const QLabel* line = note(page, autopilot);
        if (!line)
            return out << QStringLiteral("no note");
        noted[autopilot].removeDuplicates();
        if (line->isHidden() != noted[autopilot].isEmpty() || line->text() != noted[autopilot].join(QStringLiteral("；")))
            return {QStringLiteral("note \"%1\"").arg(line->text())};
    }
    return out;
}

} // namespace

class tst_AircraftTabAvailability : public QObject
{
    Q_OBJECT
private slots:
    // The published lists: X-Plane 11 (from its later releases) and 12 list GPS steering
    // (sim/autopilot/gpss) and VNAV (sim/autopilot/vnav); the SimConnect SDKs of MSFS, Prepar3D
    // and FSX have no LNAV or VNAV key event. Every simulator publishes the other modes, the
    // targets and the radios. An agent takes every mode through its own commands, whatever its
    // simulator; with nothing connected nothing is known to be missing.
    void greyedOutWhereMissing_data()
    {
        QTest::addColumn<int>("sim");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("greyed");
        QTest::newRow("nothing connected") << int(Sim::None) << int(NoSim) << QStringList();
        QTest::newRow("X-Plane 11") << int(Sim::XPlane11) << int(XPlane11) << QStringList();
        QTest::newRow("X-Plane 12") << int(Sim::XPlane12) << int(XPlane12) << QStringList();
        QTest::newRow("MSFS") << int(Sim::Msfs) << int(MSFS2020)
                              << QStringList{"autopilotLNAV", "autopilotVNAV"};
        QTest::newRow("Prepar3D") << int(Sim::Prepar3D) << int(P3D)
                                  << QStringList{"autopilotLNAV", "autopilotVNAV"};
        QTest::newRow("X-Plane agent") << int(Sim::XPlaneAgent) << int(XPlane12) << QStringList();
        QTest::newRow("MSFS agent") << int(Sim::MsfsAgent) << int(MSFS2020) << QStringList();
    }
    void greyedOutWhereMissing()
    {
        QFETCH(int, sim);
        QFETCH(int, type);
        QFETCH(QStringList, greyed);
        Rig rig{Sim(sim)};
        QVERIFY(rig.up);
        QCOMPARE(int(rig.dispatcher.simType()), type);
        QCOMPARE(greyedOut(rig.page), greyed);
    }

    // What is greyed out follows the simulator as it connects, quits and is replaced by another,
    // and the target as a student is chosen and dropped.
    void followsLinkAndTarget()
    {
        TestEnv env;
        FakeSimConnect fake;
        SimConnectBackend simConnect;
        simConnect.setDispatchInterval(5);
        SimOperationDispatcher dispatcher;
        dispatcher.setLocalBackend(&simConnect);
        AircraftTab page;
        page.setDispatcher(&dispatcher);
        const QStringList modes{"autopilotLNAV", "autopilotVNAV"};
        QCOMPARE(greyedOut(page), QStringList());

        QVERIFY(simConnect.connect());
        fake.queueOpen("Microsoft Flight Simulator", 11);
        QTRY_COMPARE_WITH_TIMEOUT(greyedOut(page), modes, Timeout);

        AgentStation station;
        QVERIFY(station.isRunning());
        QVERIFY(station.addTarget(dispatcher, QStringLiteral("A1"), QStringLiteral("msfs")));
        QCOMPARE(greyedOut(page), QStringList());
        dispatcher.setTarget(QString());
        QCOMPARE(greyedOut(page), modes);

        fake.queueQuit();
        QTRY_COMPARE_WITH_TIMEOUT(greyedOut(page), QStringList(), Timeout);

        XPlanePeer peer;
        XPlaneBackend xplane;
        peer.setVersion(120105);
        dispatcher.setLocalBackend(&xplane);
        QVERIFY(peer.bringUp(xplane, {{8, 90.0f}}));
        QCOMPARE(greyedOut(page), QStringList());
        dispatcher.setLocalBackend(&simConnect);
        QVERIFY(simConnect.connect());
        fake.queueOpen("Lockheed Martin Prepar3D v5", 5);
        QTRY_COMPARE_WITH_TIMEOUT(greyedOut(page), modes, Timeout);
        dispatcher.setLocalBackend(nullptr);
    }
};

QTEST_MAIN(tst_AircraftTabAvailability)
#include "tst_aircrafttab_availability.moc"
