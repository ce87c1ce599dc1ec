/*
 * Checks the pushback controller by comparing what it writes on start, on each tick and on stop,
 * for a local simulator and for a remote agent, in the X-Plane and the SimConnect style. The
 * helpers build the expected writes in exact order, and most tests set the timer to an hour and
 * call the tick slot themselves, so the number of writes is fixed. A start picks the road and the
 * push keeps it until the stop, even if another target is chosen. The agent station is shared by
 * the tests; the log is cleared before each one.
 */
#include "services/pushbackcontroller.h"

#include "support/agentstation.h"
#include "support/recordingsimbackend.h"

#include "core/applogger.h"
#include "sim/simnames.h"
#include "sim/simoperationdispatcher.h"
#include "sim/xplanebackend.h"
#include "support/xplanepeer.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Direction = PushbackController::Direction;
// Stands for an unknown aircraft heading in the tables.
const double NaN = std::numeric_limits<double>::quiet_NaN();
// 360 degrees span the tug heading event's unsigned 32 bits.
constexpr quint32 Unit = 11930465u;
const QString Fps = QStringLiteral("feet per second");

// Far beyond any test's run time: the tests run the ticks themselves.
constexpr int NoTimer = 3600 * 1000;

// Calls the timer's slot by name. The name is looked up at run time, so renaming the slot still
// compiles and fails only here. Controller and test share a thread, which makes the call direct:
// its writes are recorded when it returns. A failed check leaves only this helper, not the calling
// test.
void tick(PushbackController& c)
{
    QVERIFY(QMetaObject::invokeMethod(&c, "onTimerTick"));
}

// The six writes of one X-Plane update in the order they must come. Only the two horizontal
// velocities and the yaw rate R vary; vertical speed, P and Q are held at 0. The values use the
// recorder's own number format, where 2.947547 reads as 2.94755.
QStringList xplaneWrites(double vx, double vz, double r)
{
    const QString p = QStringLiteral("setData sim/flightmodel/position/");
    return {p + "local_vx " + RecordingSimBackend::number(vx), p + "local_vy 0",
            p + "local_vz " + RecordingSimBackend::number(vz), p + "P 0", p + "Q 0",
            p + "R " + RecordingSimBackend::number(r)};
}

// The body velocities as the SimConnect SDKs list them; the pushback wait flag they list as
// read-only, so a local push never writes it.
QStringList bodyZeros()
{
    QStringList out;
    for (const char* var : {"VELOCITY BODY X", "VELOCITY BODY Y", "VELOCITY BODY Z",
                            "ROTATION VELOCITY BODY X", "ROTATION VELOCITY BODY Y",
                            "ROTATION VELOCITY BODY Z"})
        out << QStringLiteral("setData %1 0 feet per second").arg(QLatin1String(var));
    return out;
}

// Agent commands, numbers rounded to 1e-6 on both sides of a compare.
double round6(double v)
{
    // Rounding a small negative such as -1e-9 gives -0.0; the second line turns that into a plain
    // 0.
    const double r = std::round(v * 1e6) / 1e6;
    return r == 0.0 ? 0.0 : r;
}

// Works on a copy, so the caller's object keeps its values. Only numbers at the top level are
// rounded; texts and nested values pass unchanged.
QJsonObject rounded(QJsonObject o)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Qt reports every JSON number as a double, so whole numbers such as the event data go
        // through here too. They come out unchanged.
        if (it.value().isDouble())
            it.value() = round6(it.value().toDouble());
    }
    return o;
}

QList<QJsonObject> rounded(const QList<QJsonObject>& list)
{
    QList<QJsonObject> out;
    for (const QJsonObject& o : list)
        out << rounded(o);
    return out;
}

// Leaves the units key out when no unit is given. Objects are compared key by key, so an empty
// units text would not match the X-Plane commands, which carry none.
QJsonObject setData(const QString& name, double value, const QString& unit = QString())
{
    QJsonObject o{{"type", "command"}, {"action", "set_data"}, {"dataRef", name}, {"value", value}};
    if (!unit.isEmpty())
        o.insert("units", unit);
    return o;
}

QJsonObject eventCommand(const QString& name, quint32 data)
{
    // The cast to qint64 keeps the full unsigned range. A tug heading such as 260 * Unit is about
    // 3.1 billion, more than a 32-bit int can hold.
    return {{"type", "command"}, {"action", "transmit_event"}, {"eventId", name}, {"data", qint64(data)}};
}

// The agent's counterpart of xplaneWrites: the same six datarefs in the same order, as JSON
// commands without units.
QList<QJsonObject> agentXPlane(double vx, double vz, double r)
{
    const QString p = QStringLiteral("sim/flightmodel/position/");
    return {setData(p + "local_vx", vx), setData(p + "local_vy", 0), setData(p + "local_vz", vz),
            setData(p + "P", 0), setData(p + "Q", 0), setData(p + "R", r)};
}

QList<QJsonObject> agentBodyZeros()
{
    QList<QJsonObject> out;
    for (const char* var : {"Velocity Body X", "Velocity Body Y", "Velocity Body Z",
                            "Rotation Velocity Body X", "Rotation Velocity Body Y",
                            "Rotation Velocity Body Z"})
        out << setData(QLatin1String(var), 0, Fps);
    return out;
}

// Differs from a local tick in more than form: the forward velocity comes first, no tug heading
// event is sent, and the wait flag is cleared at the end of each tick.
QList<QJsonObject> agentSimConnectTick(double d, double w)
{
    return {setData("Velocity Body Z", d, Fps), setData("Velocity Body X", 0, Fps),
            setData("Velocity Body Y", 0, Fps), setData("Rotation Velocity Body Y", w, Fps),
            setData("Rotation Velocity Body X", 0, Fps), setData("Rotation Velocity Body Z", 0, Fps),
            setData("Pushback Wait", 0, "Bool")};
}

// Twenty commands in all: the toggle that lets the tug go, three rounds of six zero velocities,
// and finally the wait flag set to 1. A local stop does it the other way round, with one round of
// zeros before the toggle.
QList<QJsonObject> agentSimConnectStop()
{
    QList<QJsonObject> out{eventCommand("TOGGLE_PUSHBACK", 1)};
    for (int i = 0; i < 3; ++i)
        out << agentBodyZeros();
    out << setData("Pushback Wait", 1, "Bool");
    return out;
}

// Flattens entries to "LEVEL category message". The tests expect them oldest first, so the last
// entry is the newest.
QStringList logLines(int count)
{
    QStringList out;
    for (const AppLogger::Entry& e : AppLogger::instance()->recentEntries(count)) {
        out << QStringLiteral("%1 %2 %3").arg(AppLogger::levelName(e.level), e.category, e.message);
    }
    return out;
}

} // namespace

// Keeps the agent connections for the whole run. Controllers, dispatchers and recording back-ends
// are made anew in each test, so no push carries over.
class tst_PushbackController : public QObject
{
    Q_OBJECT

    std::unique_ptr<AgentStation> m_station;

private Q_SLOTS:
    void initTestCase()
    {
        m_station = std::make_unique<AgentStation>();
        QVERIFY(m_station->isRunning());
        // Simulator texts outside the dispatcher's table count as the SimConnect family.
        const QList<QPair<QString, QString>> seats{
            {"A1", "msfs"}, {"X1", "xplane12"}, {"P1", "Prepar3D"}, {"X11", "X-Plane 11"}};
        // One client for each simulator text. The tests look them up by id through agentFor.
        for (const auto& [id, sim] : seats) {
            TlsAgentClient* agent = m_station->addAgent(id, sim);
            QVERIFY(agent);
            m_agents.insert(id, agent);
        }
    }

    void cleanupTestCase() { m_station.reset(); }

    // QtTest runs this before every test and every table row, so the log checks see only entries
    // of the current row.
    void init() { AppLogger::instance()->clear(); }

    // Both speeds grow in proportion to the setting, so 50 gives half of 100. The SimConnect value
    // is negative because a push moves the aircraft backwards along its own axis, while the
    // X-Plane value is a plain ground speed without direction.
    void bodyVelocity_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("v");
        QTest::newRow("0") << 0 << 0.0 << 0.0;
        QTest::newRow("50") << 50 << -0.506343 << 0.771666;
        QTest::newRow("100") << 100 << -1.012686 << 1.543332;
    }

    void bodyVelocity()
    {
        QFETCH(int, speed);
        QFETCH(double, d);
        QFETCH(double, v);
        QVERIFY(std::abs(PushbackController::simConnectBodyVelocity(speed) - d) < 1e-9);
        QVERIFY(std::abs(PushbackController::xplaneGroundSpeed(speed) - v) < 1e-9);
    }

    // The yaw rate is ground speed over turn radius, in degrees: 0.771666 / 15 = 0.051444 rad/s,
    // or 2.9475 degrees per second. The SimConnect rotation takes no radius and is 0.002 times the
    // body velocity of 0.506343. The two families use opposite signs for the same turn.
    void turnRates_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("yaw");
        QTest::addColumn<double>("rotation");
        QTest::newRow("left") << int(PushbackController::Left) << 2.9475 << -0.001012686;
        QTest::newRow("right") << int(PushbackController::Right) << -2.9475 << 0.001012686;
        QTest::newRow("straight") << int(PushbackController::Straight) << 0.0 << 0.0;
        QTest::newRow("idle") << int(PushbackController::Idle) << 0.0 << 0.0;
    }

    void turnRates()
    {
        QFETCH(int, direction);
        QFETCH(double, yaw);
        QFETCH(double, rotation);
        QVERIFY(std::abs(PushbackController::xplaneYawRate(50, 15, Direction(direction)) - yaw) < 1e-4);
        QVERIFY(std::abs(PushbackController::simConnectRotation(50, Direction(direction)) - rotation) < 1e-12);
    }

    // The expected data is whole degrees times Unit. The heading loses its fraction first, then
    // left adds 90 and right takes 90 away, wrapped to 0..359: 350.7 left is 350 + 90 = 440, so
    // 80. The fraction is cut towards zero, hence -10.5 left is -10 + 90 = 80.
    void tugHeading_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<quint32>("data");
        QTest::newRow("350.7 left") << 350.7 << int(PushbackController::Left) << true << 80 * Unit;
        QTest::newRow("350.7 right") << 350.7 << int(PushbackController::Right) << true << 260 * Unit;
        QTest::newRow("0 right") << 0.0 << int(PushbackController::Right) << true << 270 * Unit;
        QTest::newRow("359.99 right") << 359.99 << int(PushbackController::Right) << true << 269 * Unit;
        QTest::newRow("negative left") << -10.5 << int(PushbackController::Left) << true << 80 * Unit;
        QTest::newRow("negative right") << -100.9 << int(PushbackController::Right) << true << 170 * Unit;
        // Here the data column is only a filler. A heading this large has no meaningful whole
        // degree, so the test checks just that the result is in range.
        QTest::newRow("huge") << 1e300 << int(PushbackController::Left) << true << 0u;
        QTest::newRow("NaN") << NaN << int(PushbackController::Left) << false << 0u;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << int(PushbackController::Right)
                                  << false << 0u;
    }

    void tugHeading()
    {
        QFETCH(double, heading);
        QFETCH(int, direction);
        QFETCH(bool, sent);
        QFETCH(quint32, data);
        // The event's data as the simulator gets it: the degrees through the name table.
        const std::optional<int> degrees = PushbackController::tugHeadingDegrees(heading, Direction(direction));
        // Stays empty when the controller gives no degrees, as for NaN and infinity. The event is
        // then to be left out, not sent as 0, which would be a real direction.
        std::optional<quint32> got;
        if (degrees) {
            const SimOperation op = SimOperation::tugHeading(*degrees);
            got = quint32(SimNames::convert(*SimNames::find(MSFS2020, op), op));
        }
        QCOMPARE(got.has_value(), sent);
        if (sent && heading < 1e10)
            QCOMPARE(*got, data);
        // The degrees must stay below 360. Unit is 2^32 / 360 rounded up, so 359 * Unit still fits
        // into 32 bits, but 360 * Unit would exceed them by 104 and wrap round to almost north.
        if (sent)
            QVERIFY(*got % Unit == 0 && *got / Unit < 360);
    }

    // Speed is held to 0..100 and turn radius to 5..50. Values outside move to the nearer limit.
    void clamps_data()
    {
        QTest::addColumn<bool>("radius");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        QTest::newRow("speed 150") << false << 150 << 100;
        QTest::newRow("speed -5") << false << -5 << 0;
        QTest::newRow("speed 30") << false << 30 << 30;
        QTest::newRow("radius 2") << true << 2 << 5;
        QTest::newRow("radius 80") << true << 80 << 50;
        QTest::newRow("radius 20") << true << 20 << 20;
    }

    void clamps()
    {
        QFETCH(bool, radius);
        QFETCH(int, value);
        QFETCH(int, stored);
        PushbackController c;
        // The values of a fresh controller. Each row differs from them, so each setter call is a
        // real change.
        QCOMPARE(c.speed(), 50);
        QCOMPARE(c.turnRadius(), 15);
        QCOMPARE(c.direction(), PushbackController::Idle);
        QSignalSpy speed(&c, &PushbackController::speedChanged);
        QSignalSpy turn(&c, &PushbackController::turnRadiusChanged);
        if (radius)
            c.setTurnRadius(value);
        else
            c.setSpeed(value);
        QSignalSpy& spy = radius ? turn : speed;
        QCOMPARE(spy.count(), 1);
        // The signal carries the value that was stored, not the one asked for: 150 is announced as
        // 100.
        QCOMPARE(spy.at(0).at(0).toInt(), stored);
        QCOMPARE(radius ? c.turnRadius() : c.speed(), stored);
        QCOMPARE((radius ? speed : turn).count(), 0);
    }

    // The local writes of a start, one tick and a stop, per simulator family.
    void localWrites_data()
    {
        QTest::addColumn<int>("simType");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("speed");
        QTest::addColumn<double>("heading");
        QTest::addColumn<QStringList>("atStart");
        QTest::addColumn<QStringList>("perTick");
        QTest::addColumn<QStringList>("atStop");
        const QStringList xplaneZeros = xplaneWrites(0, 0, 0);
        // X-Plane's local axes run east for x and south for z. An aircraft heading 90 is pushed
        // west, so vx is negative and vz is 0; heading 0 in the next row is pushed south, which
        // makes vz positive.
        QTest::newRow("X-Plane 12 left at 90") << int(XPlane12) << int(PushbackController::Left) << 50 << 90.0
            << xplaneWrites(-0.771666, 0, 2.94755) << xplaneWrites(-0.771666, 0, 2.94755) << xplaneZeros;
        QTest::newRow("X-Plane 11 straight at 0") << int(XPlane11) << int(PushbackController::Straight) << 100
            << 0.0 << xplaneWrites(0, 1.54333, 0) << xplaneWrites(0, 1.54333, 0) << xplaneZeros;
        // Without a heading the push direction can't be split into east and south parts, so start
        // and tick write nothing. The stop needs no heading and still writes its zeros.
        QTest::newRow("X-Plane right, no heading: no writes") << int(XPlane12) << int(PushbackController::Right)
            << 50 << NaN << QStringList() << QStringList() << xplaneZeros;

        const QString toggle = QStringLiteral("event TOGGLE_PUSHBACK 1");
        const QStringList simConnectStop = bodyZeros() + QStringList{toggle};
        // Builds one local SimConnect tick. The tug list holds either one event or nothing and
        // sits just before the yaw rotation, so its place in the order is checked along with its
        // content.
        auto simConnectTick = [](const QString& d, const QStringList& tug, const QString& w) {
            return QStringList{"setData VELOCITY BODY X 0 feet per second",
                               "setData VELOCITY BODY Y 0 feet per second",
                               "setData VELOCITY BODY Z " + d + " feet per second",
                               "setData ROTATION VELOCITY BODY X 0 feet per second",
                               "setData ROTATION VELOCITY BODY Z 0 feet per second"}
                + tug + QStringList{"setData ROTATION VELOCITY BODY Y " + w + " feet per second"};
        };
        // MSFS lists the tug heading event without the KEY_ prefix the older SDKs spell.
        QTest::newRow("MSFS right at 350.7") << int(MSFS2020) << int(PushbackController::Right) << 50 << 350.7
            << QStringList{toggle}
            << simConnectTick("-0.506343", {QStringLiteral("event TUG_HEADING %1").arg(260 * Unit)}, "0.00101269")
            << simConnectStop;
        QTest::newRow("Prepar3D left at 350.7") << int(P3D) << int(PushbackController::Left) << 100 << 350.7
            << QStringList{toggle}
            << simConnectTick("-1.01269", {QStringLiteral("event KEY_TUG_HEADING %1").arg(80 * Unit)},
                              "-0.00202537")
            << simConnectStop;
        QTest::newRow("FSX straight at speed 0") << int(FSX) << int(PushbackController::Straight) << 0
            << 10.0 << QStringList{toggle} << simConnectTick("0", {}, "0") << simConnectStop;
        // Idle still pushes straight back at the set speed; it only sends no tug heading and no
        // rotation.
        QTest::newRow("MSFS 2024 idle: no tug heading") << int(MSFS2024) << int(PushbackController::Idle) << 50
            << 10.0 << QStringList{toggle} << simConnectTick("-0.506343", {}, "0") << simConnectStop;
        QTest::newRow("MSFS left, no heading: no tug heading") << int(MSFS2020) << int(PushbackController::Left)
            << 50 << NaN << QStringList{toggle} << simConnectTick("-0.506343", {}, "-0.00101269")
            << simConnectStop;
    }

    // Goes through one whole push. X-Plane gets its first velocities at the start already, whereas
    // the SimConnect family gets only the toggle there and its velocities from the first tick on.
    void localWrites()
    {
        QFETCH(int, simType);
        QFETCH(int, direction);
        QFETCH(int, speed);
        QFETCH(double, heading);
        QFETCH(QStringList, atStart);
        QFETCH(QStringList, perTick);
        QFETCH(QStringList, atStop);
        RecordingSimBackend local;
        local.up = true;
        local.data.onGround = true;
        local.type = SimType(simType);
        local.data.headingTrue = heading;
        PushbackController c;
        // The timer is reached as a child object of the controller, since the test has to see
        // whether it is running. Its normal pace is 50 ms.
        auto* timer = c.findChild<QTimer*>();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 50);
        // The timer still counts as active after the start, but won't fire within the test.
        // Otherwise an extra tick could add writes to the lists compared below.
        c.setTickInterval(NoTimer);
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&local);
        c.dispatcher = &localRoad;
        c.setSpeed(speed);
        QSignalSpy started(&c, &PushbackController::pushbackStarted);
        QSignalSpy stopped(&c, &PushbackController::pushbackStopped);
        QSignalSpy turned(&c, &PushbackController::directionChanged);

        c.start(Direction(direction));
        QCOMPARE(local.calls, atStart);
        QVERIFY(c.isRunning());
        QVERIFY(timer->isActive());
        // Only the SimConnect family has a tug to toggle, so X-Plane pushes run without one
        // engaged.
        QCOMPARE(c.isTugEngaged(), simType != XPlane11 && simType != XPlane12);
        QCOMPARE(started.count(), 1);
        QCOMPARE(turned.count(), 1);
        QCOMPARE(turned.at(0).at(0).value<PushbackController::Direction>(), Direction(direction));

        local.calls.clear();
        tick(c);
        QCOMPARE(local.calls, perTick);

        local.calls.clear();
        c.stop();
        QCOMPARE(local.calls, atStop);
        QVERIFY(!c.isRunning());
        QVERIFY(!timer->isActive());
        QVERIFY(!c.isTugEngaged());
        QCOMPARE(c.direction(), PushbackController::Idle);
        QCOMPARE(turned.count(), 1);   // the stop turns to Idle silently
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(logLines(2), (QStringList{"INFO Pushback pushback started", "INFO Pushback pushback stopped"}));

        // Idle again: ticks, stops and a lost link do nothing.
        local.calls.clear();
        tick(c);
        c.stop();
        QVERIFY(local.calls.isEmpty());
        QCOMPARE(stopped.count(), 1);
    }

    // The agent's commands of a start, one tick and a stop; the local simulator is left alone.
    void agentWrites_data()
    {
        QTest::addColumn<QString>("agentId");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QList<QJsonObject>>("atStart");
        QTest::addColumn<QList<QJsonObject>>("perTick");
        QTest::addColumn<QList<QJsonObject>>("atStop");
        // An X-Plane agent gets the six zero writes three times at the stop, where a local X-Plane
        // gets them once.
        QList<QJsonObject> xplaneStop;
        for (int i = 0; i < 3; ++i)
            xplaneStop << agentXPlane(0, 0, 0);
        QTest::newRow("X-Plane agent left at 90") << "X1" << int(PushbackController::Left) << QList<QJsonObject>()
            << agentXPlane(-0.771666, 0, 2.947547) << xplaneStop;
        QTest::newRow("MSFS agent right") << "A1" << int(PushbackController::Right)
            << QList<QJsonObject>{eventCommand("TOGGLE_PUSHBACK", 1)} << agentSimConnectTick(-0.506343, 0.001013)
            << agentSimConnectStop();
        QTest::newRow("Prepar3D text: SimConnect family") << "P1" << int(PushbackController::Left)
            << QList<QJsonObject>{eventCommand("TOGGLE_PUSHBACK", 1)} << agentSimConnectTick(-0.506343, -0.001013)
            << agentSimConnectStop();
        QTest::newRow("X-Plane 11 text: SimConnect family") << "X11" << int(PushbackController::Straight)
            << QList<QJsonObject>{eventCommand("TOGGLE_PUSHBACK", 1)} << agentSimConnectTick(-0.506343, 0)
            << agentSimConnectStop();
    }

    void agentWrites()
    {
        QFETCH(QString, agentId);
        QFETCH(int, direction);
        QFETCH(QList<QJsonObject>, atStart);
        QFETCH(QList<QJsonObject>, perTick);
        QFETCH(QList<QJsonObject>, atStop);
        TlsAgentClient* agent = agentFor(agentId);
        QVERIFY(agent);
        // Has to come before the start, which refuses an aircraft not known to be on the ground.
        // The heading of 90 also decides the X-Plane values: a push to the west gives vx
        // -0.771666.
        QVERIFY(m_station->reportPosition(agent, agentId, 31.0, 121.0, 13.0, 90.0, true));
        RecordingSimBackend local;   // connected, and still not written to
        local.up = true;
        local.data.onGround = true;
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(m_station->server());
        dispatcher.setLocalBackend(&local);
        dispatcher.setTarget(agentId);
        PushbackController c;
        c.setTickInterval(NoTimer);
        c.dispatcher = &dispatcher;
        QSignalSpy started(&c, &PushbackController::pushbackStarted);
        QSignalSpy stopped(&c, &PushbackController::pushbackStopped);
        // Throws away whatever the agent received so far, so the next drain holds only what the
        // start sent.
        AgentStation::drain(dispatcher, agent);

        c.start(Direction(direction));
        QCOMPARE(started.count(), 1);
        // The table has six decimals, the controller sends full precision. Both sides are rounded
        // to make them comparable.
        QCOMPARE(rounded(AgentStation::drain(dispatcher, agent)), rounded(atStart));
        tick(c);
        QCOMPARE(rounded(AgentStation::drain(dispatcher, agent)), rounded(perTick));
        c.stop();
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(rounded(AgentStation::drain(dispatcher, agent)), rounded(atStop));
        QVERIFY(local.calls.isEmpty());
        QVERIFY(!c.isTugEngaged());
        QCOMPARE(logLines(2), (QStringList{"INFO Pushback pushback started (agent)",
                                           "INFO Pushback pushback stopped (agent)"}));
    }

    // A tug pushes a parked aircraft: in the air or rolling at 30 kt or more nothing is written,
    // for this simulator and for a student alike, and the refusal says why.
    void refusedUnlessParked_data()
    {
        QTest::addColumn<QString>("agentId"); // empty: this simulator
        QTest::addColumn<bool>("onGround");
        QTest::addColumn<double>("groundSpeed");
        QTest::addColumn<QString>("reason");
        const QString air = QStringLiteral("飞机不在地面，无法推出");
        // Off the ground and fast at once: the reason given is the ground state, so that check
        // comes before the speed.
        QTest::newRow("local in the air") << QString() << false << 280.0 << air;
        // The limit itself is refused; a push needs less than 30 kt.
        QTest::newRow("local rolling at 30 kt") << QString() << true << 30.0 << QStringLiteral("地速 30 kt，需低于 30 kt 才能推出");
        QTest::newRow("student in the air") << QStringLiteral("A1") << false << 0.0 << air;
    }
    void refusedUnlessParked()
    {
        QFETCH(QString, agentId);
        QFETCH(bool, onGround);
        QFETCH(double, groundSpeed);
        QFETCH(QString, reason);
        RecordingSimBackend local;
        local.up = true;
        local.data.onGround = onGround;
        local.data.groundSpeed = groundSpeed;
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(m_station->server());
        dispatcher.setLocalBackend(&local);
        TlsAgentClient* agent = agentId.isEmpty() ? nullptr : agentFor(agentId);
        if (agent) {
            QVERIFY(m_station->reportPosition(agent, agentId, 31.0, 121.0, 35000.0, 90.0));
            agent->send(QJsonObject{{"type", "status"}, {"agentId", agentId}, {"on_ground", onGround}});
            // The status message reaches the server asynchronously, so this polls for up to 5 s.
            // Starting earlier could judge the aircraft by an older state.
            QTRY_COMPARE_WITH_TIMEOUT(m_station->server()->aircraft(agentId).on_ground, onGround, 5000);
            dispatcher.setTarget(agentId);
            AgentStation::drain(dispatcher, agent);
        }
        PushbackController c;
        c.setTickInterval(NoTimer);
        c.dispatcher = &dispatcher;
        QSignalSpy started(&c, &PushbackController::pushbackStarted);
        QSignalSpy refused(&c, &PushbackController::pushbackRefused);
        c.start(PushbackController::Straight);
        QVERIFY(!c.isRunning());
        QCOMPARE(started.count(), 0);
        // The refusal is signalled once with its reason, and there is no start signal beside it.
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), reason);
        QCOMPARE(local.calls, QStringList());
        if (agent)
            QCOMPARE(AgentStation::drain(dispatcher, agent), QList<QJsonObject>());
    }

    // A start while pushing only turns: no second toggle, the tug stays as it is.
    void secondStartOnlyTurns()
    {
        RecordingSimBackend local;
        local.up = true;
        local.data.onGround = true;
        PushbackController c;
        c.setTickInterval(NoTimer);
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&local);
        c.dispatcher = &localRoad;
        QSignalSpy started(&c, &PushbackController::pushbackStarted);
        QSignalSpy turned(&c, &PushbackController::directionChanged);
        c.start(PushbackController::Straight);
        c.start(PushbackController::Left);
        // The event flips the pushback state, so sending it again in mid-push would let the tug go
        // instead of turning.
        QCOMPARE(local.calls, QStringList{"event TOGGLE_PUSHBACK 1"});
        QCOMPARE(started.count(), 1);
        QCOMPARE(turned.count(), 2);
        QCOMPARE(turned.at(1).at(0).value<PushbackController::Direction>(), PushbackController::Left);
        QCOMPARE(c.direction(), PushbackController::Left);
        QVERIFY(c.isTugEngaged());
        c.stop();
        // One toggle from the first start and one from the stop. The turn in between added none.
        QCOMPARE(local.calls.count(QStringLiteral("event TOGGLE_PUSHBACK 1")), 2);
        QVERIFY(!c.isTugEngaged());
    }

    // A target chosen mid-push changes nothing of it: the ticks and the stop go to the aircraft it
    // started on, which gets its tug back; the student chosen meanwhile receives nothing.
    void targetChosenMidPush()
    {
        TlsAgentClient* agent = agentFor("A1");
        QVERIFY(agent);
        RecordingSimBackend local;
        local.up = true;
        local.data.onGround = true;
        SimOperationDispatcher dispatcher;
        dispatcher.setBridgeServer(m_station->server());
        dispatcher.setLocalBackend(&local);
        PushbackController c;
        c.setTickInterval(NoTimer);
        c.dispatcher = &dispatcher;
        c.start(PushbackController::Right);
        QVERIFY(c.isTugEngaged());
        // The road is fixed at the start and can be asked for through road(). With no target set
        // it is the local one.
        QVERIFY(!c.road()->isAgent());
        local.calls.clear();

        dispatcher.setTarget("A1");
        // Clears anything the agent received up to now, so the empty list at the end speaks for
        // the tick and the stop alone.
        AgentStation::drain(dispatcher, agent);
        tick(c);
        // A SimConnect tick makes six writes, or seven when a tug heading is known, so this holds
        // in both cases.
        QVERIFY(local.calls.size() >= 6);
        c.stop();
        QCOMPARE(local.calls.last(), QStringLiteral("event TOGGLE_PUSHBACK 1"));
        QVERIFY(!c.isTugEngaged());
        QCOMPARE(AgentStation::drain(dispatcher, agent), QList<QJsonObject>());

        // The next start takes the road chosen now.
        QVERIFY(m_station->reportPosition(agent, "A1", 31.0, 121.0, 10.0, 90.0, true));
        c.start(PushbackController::Straight);
        QVERIFY(c.road()->isAgent());
        c.stop();
    }

    void withoutRoute_data()
    {
        QTest::addColumn<bool>("backendSet");
        QTest::newRow("no simulator link") << false;
        QTest::newRow("link down, no target") << true;
    }

    // No route: a start does nothing; a stop after the link went still ends the pushback.
    void withoutRoute()
    {
        QFETCH(bool, backendSet);
        RecordingSimBackend local;
        local.up = false;
        SimOperationDispatcher dispatcher;
        if (backendSet)
            dispatcher.setLocalBackend(&local);
        PushbackController c;
        c.setTickInterval(NoTimer);
        c.dispatcher = &dispatcher;
        QSignalSpy started(&c, &PushbackController::pushbackStarted);
        QSignalSpy stopped(&c, &PushbackController::pushbackStopped);
        QSignalSpy turned(&c, &PushbackController::directionChanged);
        // A stop with nothing running must stay silent: no signal and no log entry, as the checks
        // below confirm.
        c.stop();
        c.start(PushbackController::Left);
        QVERIFY(!c.isRunning());
        QCOMPARE(started.count() + stopped.count() + turned.count(), 0);
        QCOMPARE(c.direction(), PushbackController::Idle);
        QVERIFY(AppLogger::instance()->recentEntries(1).isEmpty());
        // The second half needs a back-end whose link can come and go, so the row without one ends
        // here.
        if (!backendSet)
            return;

        local.up = true;

        local.data.onGround = true;
        c.start(PushbackController::Left);
        // The link drops while the aircraft is being pushed. The tick and the stop then write
        // nothing, yet the stop still ends the push, signals it and logs it.
        local.up = false;
        local.calls.clear();
        tick(c);
        c.stop();
        QVERIFY(local.calls.isEmpty());
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(logLines(1), QStringList{"INFO Pushback pushback stopped"});
        QVERIFY(c.isTugEngaged());   // owed to the simulator until a local stop reaches it
    }

    void destructorStops()
    {
        RecordingSimBackend local;
        local.up = true;
        local.data.onGround = true;
        {
            // The inner scope decides the order. The dispatcher is declared before the controller
            // and so outlives it, which lets the controller's destructor still reach the
            // simulator. The back-end sits outside, so its record can be read afterwards.
            SimOperationDispatcher localRoad;
            localRoad.setLocalBackend(&local);
            PushbackController c;
            c.dispatcher = &localRoad;
            // The interval keeps its default here, but no event loop runs inside the scope, so the
            // timer can't fire. What is recorded after the clear comes from the destructor.
            c.start(PushbackController::Straight);
            local.calls.clear();
        }
        QCOMPARE(local.calls.last(), QStringLiteral("event TOGGLE_PUSHBACK 1"));
        QCOMPARE(logLines(1), QStringList{"INFO Pushback pushback stopped"});
    }

    // The timer drives the ticks by itself at its own pace.
    void timerTicks()
    {
        RecordingSimBackend local;
        local.up = true;
        local.data.onGround = true;
        local.type = XPlane12;
        PushbackController c;
        c.setTickInterval(1);
        SimOperationDispatcher localRoad;
        localRoad.setLocalBackend(&local);
        c.dispatcher = &localRoad;
        c.start(PushbackController::Straight);
        // The start writes six values itself, so 18 calls need at least two ticks. Waiting this
        // way runs the event loop, without which the timer would not fire.
        QTRY_VERIFY_WITH_TIMEOUT(local.calls.size() >= 18, 5000);
        // The dispatcher is declared after the controller and is destroyed first, so the push has
        // to end here while the dispatcher still exists.
        c.stop();
    }

    // Through the real X-Plane back-end: the DREF datagrams on the wire.
    void xplaneDatagrams()
    {
        XPlanePeer peer;
        QVERIFY(peer.isBound());
        XPlaneBackend xplane;
        QVERIFY(peer.bringUp(xplane, {{8, 90.0f}, {14, 1.0f}}));   // true heading, parked
        // The heading arrives by datagram a little later. A start before that would find no
        // heading and send no velocities, and the count of 18 would not be reached.
        QTRY_COMPARE_WITH_TIMEOUT(xplane.aircraftData().headingTrue, 90.0, 5000);

        PushbackController c;
        c.setTickInterval(NoTimer);
        SimOperationDispatcher xplaneRoad;
        xplaneRoad.setLocalBackend(&xplane);
        c.dispatcher = &xplaneRoad;
        c.setSpeed(50);
        c.setTurnRadius(15);
        c.start(PushbackController::Left);
        tick(c);
        c.stop();
        // Six datagrams each for the start, the tick and the stop.
        QTRY_COMPARE_WITH_TIMEOUT(peer.datagramsTagged("DREF").size(), 18, 5000);

        const QList<QByteArray> drefs = peer.datagramsTagged("DREF");
        const char* names[] = {"local_vx", "local_vy", "local_vz", "P", "Q", "R"};
        // The same values as in the row for X-Plane left at 90: west at 0.771666 and a yaw rate of
        // 2.947547.
        const float moving[] = {-0.771666f, 0, 0, 0, 0, 2.947547f};
        for (int i = 0; i < drefs.size(); ++i) {
            QByteArray path;
            float value = 0;
            QVERIFY(XPlanePeer::decodeDref(drefs.at(i), &path, &value));
            QCOMPARE(path, QByteArray("sim/flightmodel/position/") + names[i % 6]);
            // Datagrams 0 to 11 belong to the start and the tick and carry the moving values; 12
            // to 17 are the zeros of the stop. The values travel as 32-bit floats, hence the
            // tolerance of 1e-5.
            const float expected = i < 12 ? moving[i % 6] : 0.0f;
            QVERIFY2(std::abs(value - expected) < 1e-5, qPrintable(QString::number(i)));
        }
    }

private:
    // Gives a null pointer for an id that isn't seated, which is why callers check the result.
    TlsAgentClient* agentFor(const QString& agentId) const { return m_agents.value(agentId); }

    // Filled once in initTestCase. It holds plain pointers that are not deleted here and are not
    // to be used after cleanupTestCase.
    QHash<QString, TlsAgentClient*> m_agents;
};

// The timers, the agent connections and the datagram sockets need the event loop of a
// QCoreApplication, which this main provides.
QTEST_GUILESS_MAIN(tst_PushbackController)
#include "tst_pushbackcontroller.moc"
