#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "instructor/alertengine.h"
#include "pages/aircrafttab.h"
#include "services/fuelmanager.h"
#include "services/pushbackcontroller.h"
#include "sim/bridgeserver.h"
#include "sim/simbackendmanager.h"
#include "sim/simoperationdispatcher.h"
#include "support/agentseats.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

constexpr int Timeout = AgentSeats::TimeoutMs;
// Long enough that the pushback's own timer never ticks during a test: the test ticks it.
constexpr int NoTimer = 3600 * 1000;

QStringList actions(const TlsAgentClient& agent)
{
    QStringList out;
    for (const QJsonObject& message : agent.messages()) {
        if (message.value(QStringLiteral("type")).toString() == QLatin1String("command"))
            out << message.value(QStringLiteral("action")).toString() + QLatin1Char(' ')
                       + message.value(QStringLiteral("eventId")).toString()
                       + message.value(QStringLiteral("dataRef")).toString();
    }
    return out;
}

// What reached the seat since it was last cleared, after a round trip has made sure all of it did.
QStringList received(TlsAgentClient& agent, const char* agentId)
{
    if (!AgentSeats::roundTrip(agent, QLatin1String(agentId)))
        return {QStringLiteral("(no round trip)")};
    const QStringList out = actions(agent);
    agent.clearMessages();
    return out;
}

void tick(PushbackController& c)
{
    QVERIFY(QMetaObject::invokeMethod(&c, "onTimerTick"));
}

// The window with its agent server up, every test's own station.
struct Station
{
    TestEnv env{true};
    AgentSeats seats{env.appDir()};
    std::unique_ptr<MainWindow> window;

    Station()
    {
        appSettings().setValue(keys::AutoConnect, false);
        window = std::make_unique<MainWindow>();
    }
    BridgeServer* server() const { return window->bridgeServer(); }
    std::unique_ptr<TlsAgentClient> seat(const char* agentId, const char* callsign, const char* sim)
    {
        return seats.registered(quint16(server()->port()), QLatin1String(agentId), QLatin1String(callsign),
                                QLatin1String(sim));
    }
    // A student parked at the gate: position, on the ground, at rest.
    bool parked(TlsAgentClient& agent, const char* agentId, double lat)
    {
        const QString id = QLatin1String(agentId);
        agent.send({{"type", "position"}, {"agentId", id}, {"lat", lat}, {"lon", 121.0}, {"alt", 10}, {"hdg", 90}});
        agent.send({{"type", "status"}, {"agentId", id}, {"on_ground", true}, {"gs", 0}});
        return QTest::qWaitFor([&] {
            const RemoteAircraft a = server()->aircraft(id);
            return a.lat == lat && a.on_ground;
        }, Timeout);
    }
    AircraftTab* aircraftPage() const
    {
        return qobject_cast<AircraftTab*>(window->tabWidget()->widget(MainWindow::AircraftPage));
    }
};

QString shown(const QWidget& page, const char* name)
{
    if (auto* label = page.findChild<QLabel*>(QLatin1String(name)))
        return label->text();
    if (auto* box = page.findChild<QAbstractSpinBox*>(QLatin1String(name)))
        return box->text();
    return QStringLiteral("(missing %1)").arg(QLatin1String(name));
}

} // namespace

// What an action acts on and what a page shows, in the running window with a fake simulator of
// this station's own and real students over TLS on loopback.
class tst_MainWindowRoads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { RecordingBackendScope::install(); }
    void cleanup() { RecordingBackendScope::uninstall(); }

    // A pushback keeps the aircraft it started on: choosing another one mid-push moves neither
    // the ticks nor the stop to it.
    void pushbackKeepsItsAircraft_data()
    {
        QTest::addColumn<QString>("startedOn"); // empty: this station's simulator
        QTest::addColumn<QString>("chosenNext");
        QTest::newRow("own simulator, then a student") << QString() << QStringLiteral("A1");
        QTest::newRow("a student, then another") << QStringLiteral("A1") << QStringLiteral("B2");
    }
    void pushbackKeepsItsAircraft()
    {
        QFETCH(QString, startedOn);
        QFETCH(QString, chosenNext);
        Station s;
        QVERIFY(s.server()->start(0));
        auto a1 = s.seat("A1", "CES501", "msfs");
        auto b2 = s.seat("B2", "CSN302", "msfs");
        QVERIFY(a1 && b2);
        QVERIFY(s.parked(*a1, "A1", 31.1));
        QVERIFY(s.parked(*b2, "B2", 31.2));
        RecordingSimBackend* local = RecordingSimBackend::connectThrough(s.window->backendManager());
        QVERIFY(local);
        local->data.onGround = true;

        PushbackController* push = s.window->pushbackController();
        push->setTickInterval(NoTimer);
        s.window->dispatcher()->setTarget(startedOn);
        push->start(PushbackController::Straight);
        QVERIFY(push->isRunning());
        s.window->dispatcher()->setTarget(chosenNext);
        received(*a1, "A1");
        received(*b2, "B2");
        local->calls.clear();

        tick(*push);
        push->stop();
        const QStringList toA1 = received(*a1, "A1");
        const QStringList toB2 = received(*b2, "B2");
        if (startedOn.isEmpty()) {
            QVERIFY(local->calls.contains(QStringLiteral("event TOGGLE_PUSHBACK 1")));
            QVERIFY(local->calls.size() > 6);
            QCOMPARE(toA1, QStringList());
        } else {
            QVERIFY(local->calls.isEmpty());
            // The stop reaches the one pushed: its tug, three rounds of zeros and the hold.
            QVERIFY(toA1.size() > 7);
            QVERIFY(toA1.contains(QStringLiteral("transmit_event TOGGLE_PUSHBACK")));
        }
        QCOMPARE(toB2, QStringList());
    }

    // A station that never had a simulator of its own reaches the student it chose from the
    // aircraft page: the autopilot, the radios and the fuel freeze go to the student.
    void aircraftPageWithoutOwnSimulator()
    {
        Station s;
        QVERIFY(s.server()->start(0));
        auto a1 = s.seat("A1", "CES501", "msfs");
        QVERIFY(a1);
        QVERIFY(s.parked(*a1, "A1", 31.1));
        QVERIFY(!s.window->dispatcher()->localBackend());
        s.window->dispatcher()->setTarget(QStringLiteral("A1"));
        AircraftTab* page = s.aircraftPage();
        QVERIFY(page);
        received(*a1, "A1");

        auto* master = page->findChild<QPushButton*>(QStringLiteral("autopilotAP"));
        QVERIFY(master && master->isEnabled());
        master->click();
        auto* xpdr = page->findChild<QAbstractSpinBox*>(QStringLiteral("xpdrBox"));
        QVERIFY(xpdr && xpdr->isEnabled());
        xpdr->selectAll();
        QTest::keyClick(xpdr, Qt::Key_Delete);
        QTest::keyClicks(xpdr, QStringLiteral("7700"));
        QTest::keyClick(xpdr, Qt::Key_Return);
        auto* freeze = page->findChild<QCheckBox*>(QStringLiteral("fuelFreezeBox"));
        QVERIFY(freeze && freeze->isEnabled());
        freeze->click();
        const QStringList toA1 = received(*a1, "A1");
        QCOMPARE(toA1.size(), 3);
        QVERIFY(toA1.at(0).contains(QStringLiteral("AP_MASTER")));
        QVERIFY(toA1.at(1).contains(QStringLiteral("XPNDR_SET")));
        QCOMPARE(shown(*page, "xpdrBox"), QStringLiteral("7700"));
    }

    // A change of aircraft replaces every shown value at once; a student who reports only his
    // position shows "--" everywhere else, and a box clicked into and left sends nothing.
    void changeOfAircraftShowsOnlyTheNewOne()
    {
        Station s;
        QVERIFY(s.server()->start(0));
        auto b2 = s.seat("B2", "CCA403", "p3d");
        QVERIFY(b2);
        b2->send({{"type", "position"}, {"agentId", "B2"}, {"lat", 30.5}, {"lon", 120.5}, {"alt", 11000}});
        QTRY_COMPARE_WITH_TIMEOUT(s.server()->aircraft(QStringLiteral("B2")).lat, 30.5, Timeout);
        RecordingSimBackend* local = RecordingSimBackend::connectThrough(s.window->backendManager());
        QVERIFY(local);
        local->data.latitude = 31.25;
        local->data.ias = 250;
        local->data.adf = 352;
        local->data.transponder = 2200;
        local->data.apAltitude = 9000;
        local->data.com1 = 121.5;
        local->data.com1Standby = 122.8;
        emit local->aircraftDataChanged(local->data);
        AircraftTab* page = s.aircraftPage();
        QTRY_COMPARE_WITH_TIMEOUT(shown(*page, "latValue"), QStringLiteral("31.25000"), Timeout);
        QCOMPARE(shown(*page, "xpdrBox"), QStringLiteral("2200"));

        s.window->dispatcher()->setTarget(QStringLiteral("B2"));
        QCOMPARE(shown(*page, "latValue"), QStringLiteral("30.50000"));
        QCOMPARE(shown(*page, "altValue"), QStringLiteral("11000 ft"));
        for (const char* name : {"iasValue", "gsValue", "hdgValue", "gearValue", "groundValue", "enginesValue",
                                 "xpdrBox", "adfBox", "apAltitudeBox", "com1Standby", "com1Display", "xpdrDisplay",
                                 "adfDisplay"})
            QCOMPARE(shown(*page, name), QStringLiteral("--"));

        received(*b2, "B2");
        local->calls.clear();
        for (const char* name : {"xpdrBox", "adfBox", "apAltitudeBox", "com1Standby"}) {
            auto* box = page->findChild<QAbstractSpinBox*>(QLatin1String(name));
            box->setFocus();
            emit box->editingFinished();
            box->clearFocus();
            emit box->editingFinished();
        }
        QCOMPARE(received(*b2, "B2"), QStringList());
        QVERIFY(local->calls.isEmpty());
    }

    // An unreported value is unknown, never 0: a student at 11,000 ft who reports no height
    // above ground raises no low-altitude alert, and a slew step for a student who has not said
    // where he is is refused with the reason instead of placing him at 0 ft.
    void unreportedIsUnknown()
    {
        Station s;
        QVERIFY(s.server()->start(0));
        auto b2 = s.seat("B2", "CCA403", "p3d");
        auto c3 = s.seat("C3", "CSN777", "msfs");
        QVERIFY(b2 && c3);
        b2->send({{"type", "position"}, {"agentId", "B2"}, {"lat", 30.5}, {"lon", 120.5}, {"alt", 11000}});
        b2->send({{"type", "status"}, {"agentId", "B2"}, {"com1", 118.1}});
        QTRY_COMPARE_WITH_TIMEOUT(s.server()->aircraft(QStringLiteral("B2")).com1, 118.1, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(s.server()->aircraft(QStringLiteral("B2")).lat, 30.5, Timeout);
        s.window->alertEngine()->onCheckTimer();
        QCOMPARE(s.window->alertEngine()->activeAlerts().size(), 0);

        RecordingSimBackend* local = RecordingSimBackend::connectThrough(s.window->backendManager());
        QVERIFY(local);
        c3->send({{"type", "status"}, {"agentId", "C3"}, {"com1", 121.9}});
        QTRY_COMPARE_WITH_TIMEOUT(s.server()->aircraft(QStringLiteral("C3")).com1, 121.9, Timeout);
        s.window->dispatcher()->setTarget(QStringLiteral("C3"));
        received(*c3, "C3");
        QWidget* view = s.window->tabWidget()->widget(MainWindow::ViewPage);
        QPushButton* forward = nullptr;
        for (QPushButton* button : view->findChildren<QPushButton*>()) {
            if (button->property("slewDir").toString() == QLatin1String("forward"))
                forward = button;
        }
        QVERIFY(forward);
        forward->click();
        QCOMPARE(received(*c3, "C3"), QStringList());
        auto* refusal = view->findChild<QLabel*>(QStringLiteral("slewRefusal"));
        QVERIFY(refusal && !refusal->isHidden());
        QCOMPARE(refusal->text(), QStringLiteral("学员飞机未报告位置，无法微调"));
        QVERIFY(local->placements.isEmpty());
    }

    // A simulator switch without a restart is a new aircraft: X-Plane's payload stations and
    // weights are not carried over to Prepar3D, and a preset then writes nothing of them.
    void simulatorSwitchStartsANewRecord()
    {
        Station s;
        FuelManager* fuel = s.window->fuelManager();
        RecordingSimBackend* xplane = RecordingSimBackend::connectThrough(s.window->backendManager(), XPlane12);
        QVERIFY(xplane);
        emit xplane->fuelConfigChanged(1320, {0.5, 0.5});
        emit xplane->payloadStationsChanged({4000, 4000, 3000, 1000});
        QVERIFY(fuel->payloadStationsFromSim());
        QCOMPARE(fuel->stations.size(), 4);
        fuel->loadPayloadStation(0, 4000);
        QCOMPARE(fuel->tanks.size(), 2);

        RecordingSimBackend* p3d = RecordingSimBackend::connectThrough(s.window->backendManager(), P3D);
        QVERIFY(p3d);
        QVERIFY(p3d != xplane);
        QVERIFY(!fuel->payloadStationsFromSim());
        QVERIFY(fuel->tanks.isEmpty());
        QCOMPARE(fuel->totalPayloadWeight(), 0.0);
        p3d->calls.clear();
        QVERIFY(!fuel->presets.isEmpty());
        fuel->applyPreset(fuel->presets.first().name);
        for (const QString& call : std::as_const(p3d->calls))
            QVERIFY2(!call.contains(QLatin1String("8818")), qPrintable(call));
    }
};

QTEST_MAIN(tst_MainWindowRoads)
#include "tst_mainwindow_roads.moc"
