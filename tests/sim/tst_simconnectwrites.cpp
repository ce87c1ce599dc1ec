/*
 * Checks what SimConnectBackend sends to the simulator by reading back the calls that a fake
 * SimConnect records. A test connects through Rig, often clears the calls made while connecting,
 * uses the back-end and compares the recorded arguments and bytes. The numbers follow one scheme:
 * one-shot reads count from 100 in pairs, events from 200, variable writes from 5000, and the
 * initial position has 6000. Setting a position also makes the back-end close and re-open its
 * connection after a delay, and the new connection needs its definitions and event mappings made
 * again.
 */
#include "sim/simconnectbackend.h"
#include "support/fakesimconnect.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

// Together with major version 11, this application name makes the back-end report MSFS2020.
const QByteArray Msfs = "Microsoft Flight Simulator";

// Members are destroyed in reverse order, so the back-end goes first and can still reach the fake
// while it closes.
struct Rig
{
    FakeSimConnect fake;
    std::unique_ptr<SimConnectBackend> backend{new SimConnectBackend};

    Rig()
    {
        backend->setDispatchInterval(5);
        // setPosition() leads to a re-open after this delay. Tests that must stay on one
        // connection raise it to 60000 ms, well past their own end.
        backend->setReopenDelay(40);
    }

    // Gives false when the handle does not open or when no poll takes up the open message within 2
    // s. The message is queued only after connect(), so that it belongs to the handle just opened.
    bool connectAs(const QByteArray& application = Msfs, quint32 major = 11)
    {
        if (!backend->connect())
            return false;
        fake.queueOpen(application, major);
        return QTest::qWaitFor([this] { return backend->isConnected(); }, 2000);
    }

    // Waits for the re-open after a repositioning and answers it with an open message.
    bool awaitReopen(int connections)
    {
        if (!QTest::qWaitFor([&] { return fake.connectionCount() == connections; }, 2000))
            return false;
        fake.queueOpen(Msfs, 11);
        return QTest::qWaitFor([this] { return backend->isConnected(); }, 2000);
    }
};

// The offset is in bytes and is not checked: eight bytes must be present from there on.
double float64(const QByteArray& bytes, int offset = 0)
{
    return qFromLittleEndian<double>(bytes.constData() + offset);
}

// As float64(), but for a 32-bit field, so four bytes must be present.
quint32 word(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

class tst_SimConnectWrites : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An open handle is not yet a connection: until the open message arrives, writes, events,
    // camera, weather and flight plan calls must be dropped without reaching SimConnect.
    void nothingWhileClosed()
    {
        Rig rig;
        QSignalSpy valueSpy(rig.backend.get(), &ISimBackend::simVarValueReceived);
        QVERIFY(rig.backend->connect()); // opened, but no open message yet
        // Drops what connect() itself recorded, so the empty list at the end speaks only for the
        // calls below.
        rig.fake.clearCalls();
        rig.backend->setData("AUTOPILOT HEADING LOCK DIR", 90, "degrees");
        rig.backend->transmitEvent("GEAR_TOGGLE", 0);
        rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);
        rig.backend->setCameraRelative6DOF(0, 0, 0, 0, 0, 0);
        rig.backend->cameraZoomIn();
        rig.backend->setWeatherObservation("EDDF CAVOK");
        rig.backend->requestWeatherObservation(47, 8);
        rig.backend->loadFlightPlan("/tmp/plan.pln");
        // A read cannot just be dropped, as its caller waits for a value. It is answered at once,
        // before the call returns, with the caller's number 42 and the value 0.0.
        rig.backend->requestSimVarOnce("PLANE ALTITUDE", "feet", 42);
        QCOMPARE(valueSpy.count(), 1);
        QCOMPARE(valueSpy.first()[0].toInt(), 42);
        QCOMPARE(valueSpy.first()[1].toDouble(), 0.0);
        QVERIFY(rig.fake.calls().isEmpty());
    }

    // For each variable name the back-end remembers the latest unit and its definition. Writing in
    // the same unit uses that definition again; a change of unit makes a new one, and the older
    // one is not looked up later.
    void writesShareOneDefinitionPerNameAndUnit()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        rig.fake.clearCalls();
        rig.backend->setData("AUTOPILOT ALTITUDE LOCK VAR", 5000, "feet");
        rig.backend->setData("AUTOPILOT ALTITUDE LOCK VAR", 6000, "feet");
        rig.backend->setData("AUTOPILOT ALTITUDE LOCK VAR", 1500, "meters");
        rig.backend->setData("AUTOPILOT ALTITUDE LOCK VAR", 7000, "feet");

        const auto adds = rig.fake.callsOf("AddToDataDefinition");
        QCOMPARE(adds.size(), 3);
        // The arguments are definition number, name, unit, data type, epsilon and datum number.
        // Type 4 is SimConnect's 64-bit float, which is why each write below carries 8 bytes.
        QCOMPARE(adds[0].args, (QVariantList{5000u, QByteArray("AUTOPILOT ALTITUDE LOCK VAR"),
                                             QByteArray("feet"), 4u, 0.0f, 0xFFFFFFFFu}));
        QCOMPARE(adds[1].args[0].toUInt(), 5001u);
        QCOMPARE(adds[1].args[2].toByteArray(), QByteArray("meters"));
        // "feet" again after "meters" replaced it: a new definition.
        QCOMPARE(adds[2].args[0].toUInt(), 5002u);

        const auto sets = rig.fake.callsOf("SetDataOnSimObject");
        QCOMPARE(sets.size(), 4);
        // Four writes use three definitions: 5000 and 6000 feet share number 5000, 1500 meters
        // gets 5001, and 7000 feet after the change of unit gets 5002. Values go out in the unit
        // given, without conversion.
        const quint32 definitions[] = {5000, 5000, 5001, 5002};
        const double values[] = {5000, 6000, 1500, 7000};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(sets[i].args, (QVariantList{definitions[i], 0u, 0u, 0u, 8u}));
            QCOMPARE(float64(sets[i].data), values[i]);
        }
    }

    // Without a unit the variable is defined as "number", and the value still travels as a double.
    void twoArgumentWriteUsesNumber()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        rig.fake.clearCalls();
        rig.backend->setData("LIGHT LANDING", 1);
        const auto adds = rig.fake.callsOf("AddToDataDefinition");
        QCOMPARE(adds.size(), 1);
        QCOMPARE(adds[0].args[1].toByteArray(), QByteArray("LIGHT LANDING"));
        QCOMPARE(adds[0].args[2].toByteArray(), QByteArray("number"));
        QCOMPARE(float64(rig.fake.callsOf("SetDataOnSimObject")[0].data), 1.0);
    }

    // An event name gets a number from 200 upwards on its first use and keeps it. The camera zoom
    // goes the same way, as the events ZOOM_PLUS and ZOOM_MINUS, so five sends need only four
    // mappings.
    void eventsAreMappedOnce()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        rig.fake.clearCalls();
        rig.backend->transmitEvent("PARKING_BRAKES", 0);
        rig.backend->transmitEvent("HEADING_BUG_SET", 270);
        rig.backend->transmitEvent("PARKING_BRAKES", 1);
        rig.backend->cameraZoomIn();
        rig.backend->cameraZoomOut();

        const auto maps = rig.fake.callsOf("MapClientEventToSimEvent");
        QCOMPARE(maps.size(), 4);
        QCOMPARE(maps[0].args, (QVariantList{200u, QByteArray("PARKING_BRAKES")}));
        QCOMPARE(maps[1].args, (QVariantList{201u, QByteArray("HEADING_BUG_SET")}));
        QCOMPARE(maps[2].args, (QVariantList{202u, QByteArray("ZOOM_PLUS")}));
        QCOMPARE(maps[3].args, (QVariantList{203u, QByteArray("ZOOM_MINUS")}));

        const auto sends = rig.fake.callsOf("TransmitClientEvent");
        QCOMPARE(sends.size(), 5);
        // The arguments are object, event number, data, group and flags. Object 0 is the user's
        // aircraft, and flag 16 makes SimConnect read the group as a priority. Only the event
        // number and the data differ between the sends.
        QCOMPARE(sends[0].args, (QVariantList{0u, 200u, 0u, 1u, 16u}));
        QCOMPARE(sends[1].args, (QVariantList{0u, 201u, 270u, 1u, 16u}));
        QCOMPARE(sends[2].args, (QVariantList{0u, 200u, 1u, 1u, 16u}));
        QCOMPARE(sends[3].args[1].toUInt(), 202u);
    }

    // Each read takes two numbers in a row, first the request and then the definition: 100 and
    // 101, then 102 and 103. The caller's own numbers, 7 and 8, are not sent; the back-end keeps
    // them and hands them back with the value.
    void oneShotReads()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        QSignalSpy valueSpy(rig.backend.get(), &ISimBackend::simVarValueReceived);
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        rig.fake.clearCalls();
        rig.backend->requestSimVarOnce("FUEL TOTAL CAPACITY", "gallons", 7);
        rig.backend->requestSimVarOnce("PLANE ALTITUDE", "feet", 8);
        QCOMPARE(valueSpy.count(), 0);

        const auto adds = rig.fake.callsOf("AddToDataDefinition");
        QCOMPARE(adds[0].args, (QVariantList{101u, QByteArray("FUEL TOTAL CAPACITY"),
                                             QByteArray("gallons"), 4u, 0.0f, 0xFFFFFFFFu}));
        QCOMPARE(adds[1].args[0].toUInt(), 103u);
        const auto requests = rig.fake.callsOf("RequestDataOnSimObject");
        // The fourth argument is the period, and 1 means once, so the simulator sends each value a
        // single time.
        QCOMPARE(requests[0].args, (QVariantList{100u, 101u, 0u, 1u, 0u, 0u, 0u, 0u}));
        QCOMPARE(requests[1].args, (QVariantList{102u, 103u, 0u, 1u, 0u, 0u, 0u, 0u}));

        // The second request is answered first, to show that replies are matched by request number
        // and not by order.
        rig.fake.queueData(102, 103, {3500.5});
        // A reply without values still has to answer its caller, with 0.0.
        rig.fake.queueData(100, 101, {});
        rig.fake.queueData(100, 101, {12.0}); // already answered: an unknown request now
        // Data for an unknown request is handled as aircraft data. That message is the last in the
        // queue, so once its signal is seen the two replies before it have been handled as well.
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 1, 2000);
        QCOMPARE(valueSpy.count(), 2);
        QCOMPARE(valueSpy[0], (QVariantList{8, 3500.5}));
        QCOMPARE(valueSpy[1], (QVariantList{7, 0.0}));
    }

    void initialPosition()
    {
        Rig rig;
        // Keeps the re-open out of this test, so both positions go to the same connection.
        rig.backend->setReopenDelay(60000);
        QVERIFY(rig.connectAs());
        rig.fake.clearCalls();
        rig.backend->setPosition(47.25, -122.5, 1000, -2.5, 1.5, 275, true, 250.9);
        rig.backend->setPosition(47.25, -122.5, 1000, 0, 0, 275, false, -3);

        const auto adds = rig.fake.callsOf("AddToDataDefinition");
        QCOMPARE(adds.size(), 1);
        // The position has the fixed number 6000 and is defined once for both calls. Type 12 is
        // SimConnect's initial position structure, which has no unit.
        QCOMPARE(adds[0].args, (QVariantList{6000u, QByteArray("INITIAL POSITION"), QByteArray(),
                                             12u, 0.0f, 0xFFFFFFFFu}));
        const auto sets = rig.fake.callsOf("SetDataOnSimObject");
        QCOMPARE(sets.size(), 2);
        // The structure has six doubles and two 32-bit words: 6 * 8 + 2 * 4 = 56 bytes.
        QCOMPARE(sets[0].args, (QVariantList{6000u, 0u, 0u, 0u, 56u}));
        const QByteArray d = sets[0].data;
        QCOMPARE(float64(d, 0), 47.25);
        QCOMPARE(float64(d, 8), -122.5);
        // The altitude is given in metres and sent in feet: 1000 / 0.3048 is about 3280.84.
        QCOMPARE(float64(d, 16), 1000 / 0.3048);
        QCOMPARE(float64(d, 24), -2.5);
        QCOMPARE(float64(d, 32), 1.5);
        QCOMPARE(float64(d, 40), 275.0);
        // The words after the doubles are the on-ground flag and the airspeed. The airspeed is cut
        // to a whole number, so 250.9 becomes 250, and a negative one such as -3 in the second
        // call becomes 0.
        QCOMPARE(word(d, 48), 1u);
        QCOMPARE(word(d, 52), 250u);
        QCOMPARE(word(sets[1].data, 48), 0u);
        QCOMPARE(word(sets[1].data, 52), 0u);
    }

    // A repositioning replaces the connection, but listeners hear nothing of it: neither
    // connected() nor disconnected() is emitted, and the simulator type and the last aircraft data
    // stay.
    void repositioningReopensQuietly()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        QSignalSpy connectedSpy(rig.backend.get(), &ISimBackend::connected);
        QSignalSpy disconnectedSpy(rig.backend.get(), &ISimBackend::disconnected);
        // These use up write number 5000, event number 200 and the read pair 100 and 101, so the
        // numbers seen on the second connection show which counters go on and which start again.
        rig.backend->setData("AUTOPILOT HEADING LOCK DIR", 90, "degrees");
        rig.backend->transmitEvent("GEAR_TOGGLE", 0);
        rig.backend->requestSimVarOnce("PLANE ALTITUDE", "feet", 1);
        const AircraftData before = rig.backend->aircraftData();
        rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);
        // setPosition() only schedules the re-open; the old connection is still in use when it
        // returns.
        QVERIFY(rig.backend->isConnected());

        QVERIFY(QTest::qWaitFor([&] { return rig.fake.connectionCount() == 2; }, 2000));
        QVERIFY(!rig.fake.isOpen(0));
        QVERIFY(rig.fake.isOpen(1));
        // The new handle is open but its open message has not come yet, so calls made now would be
        // dropped.
        QVERIFY(!rig.backend->isConnected());
        QCOMPARE(rig.backend->simType(), MSFS2020);
        QCOMPARE(rig.backend->aircraftData(), before);
        QCOMPARE(rig.fake.openedClientNames().last(), QByteArray("Tolmar"));
        rig.fake.queueOpen(Msfs, 11);
        QTRY_VERIFY_WITH_TIMEOUT(rig.backend->isConnected(), 2000);
        QCOMPARE(connectedSpy.count(), 0);
        QCOMPARE(disconnectedSpy.count(), 0);

        // The new connection gets every definition, request and mapping afresh.
        QCOMPARE(rig.fake.dataDefinitions(1).keys(), (QList<quint32>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(rig.fake.callsOf("RequestDataOnSimObject", 1).last().args[0].toUInt(), 8u);
        // Event numbers start again with each connection: 200 was GEAR_TOGGLE on the first one and
        // is PARKING_BRAKES here.
        rig.backend->transmitEvent("PARKING_BRAKES", 0);
        rig.backend->setData("AUTOPILOT HEADING LOCK DIR", 180, "degrees");
        rig.backend->requestSimVarOnce("PLANE ALTITUDE", "feet", 2);
        rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);
        QCOMPARE(rig.fake.callsOf("MapClientEventToSimEvent", 1).first().args,
                 (QVariantList{200u, QByteArray("PARKING_BRAKES")}));
        // The first connection used 5000 for its write and 101 for its read, so the second one has
        // 5001 and 103. The position keeps 6000 and is defined again.
        const auto definitions = rig.fake.dataDefinitions(1);
        QCOMPARE(definitions.value(5001).size(), 1); // write numbers keep counting
        QCOMPARE(definitions.value(5001).first().first, QByteArray("AUTOPILOT HEADING LOCK DIR"));
        QCOMPARE(definitions.value(103).size(), 1);  // read numbers keep counting
        QCOMPARE(definitions.value(6000).size(), 1);
    }

    void everyRepositioningReopens()
    {
        Rig rig;
        // Longer than the 50 ms between the two calls, so the second call is made before the first
        // re-open.
        rig.backend->setReopenDelay(150);
        QVERIFY(rig.connectAs());
        rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);
        QTest::qWait(50);
        rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);
        // The first timer closes and re-opens; the second finds the new handle open and does it again.
        QTRY_COMPARE_WITH_TIMEOUT(rig.fake.connectionCount(), 3, 2000);
        // Three connections are the first one plus one for each call. The middle one never got an
        // open message and was closed all the same, so a due re-open does not depend on being
        // connected.
        QVERIFY(!rig.fake.isOpen(1));
        QVERIFY(rig.fake.isOpen(2));
    }

    void failedReopenRetriesWithoutAnnouncing()
    {
        Rig rig;
        // After a failed re-open the back-end tries again at this interval.
        rig.backend->setReconnectInterval(100);
        QVERIFY(rig.connectAs());
        QSignalSpy connectedSpy(rig.backend.get(), &ISimBackend::connected);
        rig.fake.openSucceeds = false;
        rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);
        // Three attempts are more than the first connection and one failed re-open, so at least
        // one retry has run.
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.openAttempts() >= 3, 2000);
        QVERIFY(!rig.backend->isConnected());
        // Set before opening is allowed again, so that whichever retry succeeds finds its open
        // message.
        rig.fake.setAutoOpenMessage(Msfs, 11);
        rig.fake.openSucceeds = true;
        QTRY_VERIFY_WITH_TIMEOUT(rig.backend->isConnected(), 2000);
        // The loss was never announced, so the recovery is not announced either.
        QCOMPARE(connectedSpy.count(), 0);
    }

    // Once the manager has heard disconnected(), the next connection is announced again, even if
    // a repositioning's re-open was under way.
    void disconnectDuringReopenAnnouncesNextConnection()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        QSignalSpy connectedSpy(rig.backend.get(), &ISimBackend::connected);
        rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);
        // From here the second connection is open but unanswered, which is the middle of a quiet
        // re-open.
        QVERIFY(QTest::qWaitFor([&] { return rig.fake.connectionCount() == 2; }, 2000));
        // This has to end the quiet state that setPosition() began; otherwise the connection made
        // next would come up without a signal.
        rig.backend->disconnect();
        QVERIFY(rig.connectAs());
        QCOMPARE(connectedSpy.count(), 1);
    }

    // Definitions and mappings live only as long as their connection. What the back-end remembers
    // of them must be forgotten after a quit message and after disconnect(), or later writes would
    // use numbers unknown to the new connection.
    void newConnectionAfterQuitRegistersAgain()
    {
        Rig rig;
        rig.backend->setReconnectInterval(100);
        QVERIFY(rig.connectAs());
        rig.backend->setData("AUTOPILOT HEADING LOCK DIR", 90, "degrees");
        rig.backend->transmitEvent("GEAR_TOGGLE", 0);
        // With this delay the second connection can only come from the quit, not from the
        // repositioning.
        rig.backend->setReopenDelay(60000);
        rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);

        rig.fake.setAutoOpenMessage(Msfs, 11);
        rig.fake.queueQuit();
        QVERIFY(QTest::qWaitFor([&] { return rig.fake.connectionCount() == 2; }, 2000));
        QTRY_VERIFY_WITH_TIMEOUT(rig.backend->isConnected(), 2000);

        rig.backend->setData("AUTOPILOT HEADING LOCK DIR", 180, "degrees");
        rig.backend->transmitEvent("GEAR_TOGGLE", 0);
        rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);

        const auto definitions = rig.fake.dataDefinitions(1);
        QVERIFY(definitions.contains(6000));
        const auto writes = rig.fake.callsOf("SetDataOnSimObject", 1);
        // The variable comes first and the position second, so writes[0] is the heading.
        QCOMPARE(writes.size(), 2);
        // The number itself does not matter, only that it was defined on this connection and for
        // the right variable.
        QVERIFY(definitions.contains(writes[0].args[0].toUInt()));
        QCOMPARE(definitions.value(writes[0].args[0].toUInt()).first().first,
                 QByteArray("AUTOPILOT HEADING LOCK DIR"));
        const auto maps = rig.fake.callsOf("MapClientEventToSimEvent", 1);
        QCOMPARE(maps.size(), 1);
        // The event sent must carry the number mapped on this connection.
        QCOMPARE(rig.fake.callsOf("TransmitClientEvent", 1).first().args[1], maps[0].args[0]);

        // The same after disconnect() and connect() on the same back-end.
        rig.backend->disconnect();
        QVERIFY(rig.connectAs());
        rig.backend->transmitEvent("GEAR_TOGGLE", 0);
        rig.backend->setData("AUTOPILOT HEADING LOCK DIR", 270, "degrees");
        QCOMPARE(rig.fake.callsOf("MapClientEventToSimEvent", 2).size(), 1);
        QCOMPARE(rig.fake.callsOf("AddToDataDefinition", 2).last().args[1].toByteArray(),
                 QByteArray("AUTOPILOT HEADING LOCK DIR"));
    }

    // Counting straight on, writes from 5000 would reach the position's 6000 after 1000 variables,
    // and read definitions from 101 in steps of two would reach 5001 after 2450 reads. 2000 writes
    // and 3000 reads go past both points. A number used twice would put two variables into one
    // definition.
    void definitionNumbersNeverMeet()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        // Leaves the definitions made while connecting out of the count below.
        rig.fake.clearCalls();
        // The event loop does not run inside this loop, so no re-open can come due and everything
        // stays on connection 0.
        for (int i = 0; i < 3000; ++i) {
            if (i < 2000)
                rig.backend->setData(QStringLiteral("L:VAR_%1").arg(i), i, "number");
            rig.backend->requestSimVarOnce(QStringLiteral("L:READ_%1").arg(i), "number", i);
            if (i % 500 == 0)
                rig.backend->setPosition(47, 8, 500, 0, 0, 90, true, 0);
        }
        // Every definition made on the connection holds exactly one variable.
        const auto definitions = rig.fake.dataDefinitions(0);
        // The position is set six times, at 0, 500 and so on up to 2500, but adds only one
        // definition.
        QCOMPARE(definitions.size(), 2000 + 3000 + 1);
        for (auto it = definitions.cbegin(); it != definitions.cend(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(QString::number(it.key())));
        QCOMPARE(definitions.value(6000).first().first, QByteArray("INITIAL POSITION"));
        for (const auto& call : rig.fake.callsOf("SetDataOnSimObject")) {
            const quint32 number = call.args[0].toUInt();
            // All other writes must point to a written variable, never to one defined for reading.
            if (number != 6000)
                QVERIFY(definitions.value(number).first().first.startsWith("L:VAR_"));
        }
        for (const auto& call : rig.fake.callsOf("RequestDataOnSimObject")) {
            const quint32 definition = call.args[1].toUInt();
            // Request and definition must stay neighbours even where the numbering skips a range
            // in use.
            QCOMPARE(definition, call.args[0].toUInt() + 1);
            QVERIFY(definitions.value(definition).first().first.startsWith("L:READ_"));
        }
    }

    // The smooth variant makes the same call with the same six values; its seventh argument does
    // not reach SimConnect.
    void camera()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        rig.fake.clearCalls();
        rig.backend->setCameraRelative6DOF(1.5f, -0.5f, 2, 10, 0, -45);
        rig.backend->setCameraSmoothRelative6DOF(1.5f, -0.5f, 2, 10, 0, -45, 3.0f);
        const auto calls = rig.fake.callsOf("CameraSetRelative6DOF");
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].args, (QVariantList{1.5f, -0.5f, 2.0f, 10.0f, 0.0f, -45.0f}));
        QCOMPARE(calls[1].args, calls[0].args);
    }

    // Setting an observation takes two calls, with the custom weather mode set before the
    // observation. The request adds the third call.
    void weather()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        rig.fake.clearCalls();
        rig.backend->setWeatherObservation(QStringLiteral("ZBAA 121200Z 36004MPS CAVOK 05/M10 Q1025"));
        rig.backend->requestWeatherObservation(39.5, 116.25);
        const auto calls = rig.fake.calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].function, QByteArray("WeatherSetModeCustom"));
        QCOMPARE(calls[1].function, QByteArray("WeatherSetObservation"));
        QCOMPARE(calls[1].args, (QVariantList{0u, QByteArray("ZBAA 121200Z 36004MPS CAVOK 05/M10 Q1025")}));
        QCOMPARE(calls[2].function, QByteArray("WeatherRequestObservationAtNearestStation"));
        // Latitude and longitude are passed as floats. The values chosen are exact in that type,
        // so they can be compared directly.
        QCOMPARE(calls[2].args, (QVariantList{1u, 39.5f, 116.25f}));
    }

    void flightPlan()
    {
        Rig rig;
        QVERIFY(rig.connectAs());
        rig.fake.clearCalls();
        // The umlaut shows that the path is handed over as UTF-8.
        const QString path = QString::fromUtf8("C:/Pläne/EDDF-LSZH.pln");
        rig.backend->loadFlightPlan(path);
        QCOMPARE(rig.fake.callsOf("FlightPlanLoad").first().args.first().toByteArray(), path.toUtf8());

        rig.fake.flightPlanLoadResult = platform::SimConnectResult::Fail;
        // The test also fails if this warning does not appear. A flight plan that cannot be loaded
        // is only logged and leaves the connection as it is.
        QTest::ignoreMessage(QtWarningMsg, "SimConnect_FlightPlanLoad failed: 0x80004005");
        rig.backend->loadFlightPlan(path);
        QVERIFY(rig.backend->isConnected());
    }
};

QTEST_GUILESS_MAIN(tst_SimConnectWrites)
#include "tst_simconnectwrites.moc"
