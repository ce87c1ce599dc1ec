#include "app/mainwindow.h"
#include "core/appsettings.h"
#include "core/settingskeys.h"
#include "services/fuelmanager.h"
#include "sim/simbackendmanager.h"
#include "sim/simconnectbackend.h"
#include "sim/simoperationdispatcher.h"
#include "sim/xplanebackend.h"
#include "support/fakesimconnect.h"
#include "support/processliststandin.h"
#include "support/recordingsimbackend.h"
#include "support/testenv.h"
#include "support/xplanepeer.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

constexpr int Timeout = 5000;
// Far beyond any test's run time: the test drives the X-Plane link by its replies.
constexpr int NoTimer = 3600 * 1000;
// The SimConnect fuel request and its data definition.
constexpr quint32 FuelConfigRequest = 8;

QStringList tankNames(const FuelManager* f)
{
    QStringList out;
    for (const FuelManager::TankInfo& t : f->tanks)
        out << t.name;
    return out;
}

QList<double> capacities(const FuelManager* f)
{
    QList<double> out;
    for (const FuelManager::TankInfo& t : f->tanks)
        out << t.capacity;
    return out;
}

} // namespace

// The window hands every new back-end to the fuel manager, none after a loss, and attaches each
// back-end's fuel reports to it.
class tst_MainWindowFuel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ProcessListStandIn::none(); }
    void cleanup()
    {
        SimBackendManager::setBackendFactory({});
        ProcessListStandIn::none();
    }

    // The fuel connections are made for every hand-over and kept: a back-end handed over twice
    // reports its configuration twice, and the same tanks come out.
    void backendHandedOverTwice_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("MSFS 2020") << int(MSFS2020);
        QTest::newRow("X-Plane 12 without its configuration yet") << int(XPlane12);
    }
    void backendHandedOverTwice()
    {
        QFETCH(int, type);
        SimBackendManager::setBackendFactory(
            [](SimType t, QObject* parent) -> ISimBackend* { return new RecordingSimBackend(t, parent); });
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        FuelManager* fuel = w.fuelManager();
        QVERIFY(fuel);
        QCOMPARE(w.dispatcher()->localBackend(), nullptr);
        w.backendManager()->connectTo(SimType(type));
        auto* backend = qobject_cast<RecordingSimBackend*>(w.backendManager()->backend());
        QVERIFY(backend);
        backend->goUp();
        QCOMPARE(w.dispatcher()->localBackend(), backend);
        // A back-end that is not the real X-Plane one gets no immediate rebuild.
        QVERIFY(fuel->tanks.isEmpty());

        QSignalSpy rebuilt(fuel, &FuelManager::tanksChanged);
        QSignalSpy loaded(fuel, &FuelManager::fuelLoaded);
        Q_EMIT backend->fuelConfigChanged(1320, {0.25, 0, 0.75});
        QCOMPARE(rebuilt.count(), 1);
        const QStringList names = tankNames(fuel);
        const QList<double> caps = capacities(fuel);
        QCOMPARE(names, QStringList({"Tank 1", "Tank 3"}));
        QCOMPARE(caps, QList<double>({50, 150}));

        backend->goUp();
        QCOMPARE(w.dispatcher()->localBackend(), backend);
        Q_EMIT backend->fuelConfigChanged(1320, {0.25, 0, 0.75});
        QCOMPARE(rebuilt.count(), 3);
        QCOMPARE(tankNames(fuel), names);
        QCOMPARE(capacities(fuel), caps);
        Q_EMIT backend->tankQuantitiesReceived({66, 0, 330});
        QCOMPARE(loaded.count(), 2);
        QCOMPARE(fuel->tanks.at(1).current, 50.0);

        // Lost: the dispatcher holds no back-end; the manager keeps its tanks.
        backend->drop();
        QCOMPARE(w.dispatcher()->localBackend(), nullptr);
        QCOMPARE(tankNames(fuel), names);
        w.backendManager()->disconnect();
    }

    // An X-Plane configuration that arrived before the window connected to the back-end is
    // delivered at once from what the back-end holds.
    void xplaneConfigurationBeforeHandOver()
    {
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        const quint16 port = peer.port();
        SimBackendManager::setBackendFactory([port](SimType, QObject* parent) -> ISimBackend* {
            auto* xplane = new XPlaneBackend(parent);
            xplane->setRequestInterval(NoTimer);
            xplane->setHost(QStringLiteral("127.0.0.1"), port);
            return xplane;
        });
        TestEnv env(true);
        appSettings().setValue(keys::AutoConnect, false);
        MainWindow w;
        FuelManager* fuel = w.fuelManager();
        QSignalSpy rebuilt(fuel, &FuelManager::tanksChanged);
        w.backendManager()->connectTo(XPlane11);
        QTRY_VERIFY_WITH_TIMEOUT(peer.clientPort() != 0, Timeout);
        // Capacity and every ratio in the first reply: the back-end reports its configuration
        // before it counts as connected.
        peer.sendReply({{130, 1320.0f}, {131, 0.5f}, {132, 0.5f}, {133, 0}, {134, 0}, {135, 0}, {136, 0},
                        {137, 0}, {138, 0}, {139, 0}});
        QTRY_VERIFY_WITH_TIMEOUT(w.backendManager()->isConnected(), Timeout);
        QCOMPARE(w.dispatcher()->localBackend(), w.backendManager()->backend());
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(tankNames(fuel), QStringList({"Tank 1", "Tank 2"}));
        QCOMPARE(capacities(fuel), QList<double>({100, 100}));

        // Quantities follow through the kept connection.
        // X-Plane weighs its tanks in kilograms: 330 lb and 66 lb, 50 and 10 gallons.
        peer.sendReply({{92, float(330 * 0.45359237)}, {93, float(66 * 0.45359237)}});
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(fuel->tanks.at(0).current - 50.0) < 1e-3, Timeout);
        QVERIFY(std::abs(fuel->tanks.at(1).current - 10.0) < 1e-3);
        w.backendManager()->disconnect();
    }

    // A configuration through the SimConnect layer: named tanks, the empty weight in kilograms
    // and at most nine unnamed stations; tank levels follow.
    void simConnectConfiguration()
    {
        SimBackendManager::setBackendFactory([](SimType type, QObject* parent) {
            ISimBackend* b = SimBackendManager::createDefaultBackend(type, parent);
            if (auto* sc = qobject_cast<SimConnectBackend*>(b))
                sc->setDispatchInterval(5);
            return b;
        });
        TestEnv env(true);
        FakeSimConnect fake;
        appSettings().setValue(keys::AutoConnect, false);
        fake.setAutoOpenMessage("KittyHawk", 12);
        MainWindow w;
        FuelManager* fuel = w.fuelManager();
        w.backendManager()->connectTo(MSFS2024);
        QTRY_VERIFY_WITH_TIMEOUT(w.backendManager()->isConnected(), Timeout);
        QCOMPARE(w.dispatcher()->localBackend(), w.backendManager()->backend());

        QList<double> config(31, 0.0);
        config[0] = 100;                 // left main, gallons
        config[6] = 120;                 // right main
        config[9] = 50;                  // levels, percent
        config[15] = 25;
        config[18] = 90000;              // empty weight, pounds
        config[19] = 170000;             // maximum gross weight
        config[20] = 6.7;                // fuel weight per gallon
        config[21] = 12;                 // payload station count
        for (int i = 22; i < 31; ++i)
            config[i] = 100.0 * (i - 21);
        QSignalSpy payload(fuel, &FuelManager::payloadChanged);
        fake.queueData(FuelConfigRequest, FuelConfigRequest, config);
        QTRY_COMPARE_WITH_TIMEOUT(payload.count(), 1, Timeout);
        QCOMPARE(tankNames(fuel), QStringList({"Left Main", "Right Main"}));
        QCOMPARE(fuel->tanks.at(0).simIndex, 0);
        QCOMPARE(fuel->tanks.at(1).simIndex, 6);
        QCOMPARE(fuel->tanks.at(0).current, 50.0);
        QCOMPARE(fuel->tanks.at(1).current, 30.0);
        QCOMPARE(fuel->emptyWeight, 90000 * 0.45359237);
        QCOMPARE(fuel->stations.size(), 9);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(fuel->stations.at(i).name, QString());
            QCOMPARE(fuel->stations.at(i).maxKg, 0.0);
            QCOMPARE(fuel->stations.at(i).currentKg, 100.0 * (i + 1) * 0.45359237);
        }

        QSignalSpy loaded(fuel, &FuelManager::fuelLoaded);
        fake.queueData(FuelConfigRequest + 1, FuelConfigRequest + 1, {10, 0, 0, 0, 0, 0, 100, 0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, Timeout);
        QCOMPARE(fuel->tanks.at(0).current, 10.0);
        QCOMPARE(fuel->tanks.at(1).current, 120.0);
        w.backendManager()->disconnect();
    }
};

QTEST_MAIN(tst_MainWindowFuel)
#include "tst_mainwindow_fuel.moc"
