/*
 * Drives a SimConnectBackend against a fake SimConnect: a test queues raw messages on the fake,
 * lets the event loop run so the back-end's poll reads them, then checks signals, the stored
 * aircraft record, the calls the fake recorded and the log. Because reading happens in the event
 * loop, nothing queued has any effect until a test waits. The usual order is connect(), then an
 * open message, then data, and the Rig helper wraps the first two steps. The application log is
 * shared by the whole process and is cleared before each test and each data row, so exact entry
 * counts hold.
 */
#include "core/applogger.h"
#include "sim/simconnectbackend.h"
#include "support/fakesimconnect.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const QByteArray Msfs = "Microsoft Flight Simulator";
// The name is UTF-8, with \xc2\xae as the registered sign, and the log check in openMessage
// decodes it the same way. The space after \xae matters: a hex escape swallows every hex digit
// that follows it.
const QByteArray Prepar3D = "Lockheed Martin\xc2\xae Prepar3D\xc2\xae v5";

// A fake SimConnect with a back-end on it; the fake is made first so it outlives the back-end.
struct Rig
{
    FakeSimConnect fake;
    // Held by pointer so that destructionCloses can destroy the back-end early and still ask the
    // fake what happened.
    std::unique_ptr<SimConnectBackend> backend{new SimConnectBackend};

    // A short poll keeps the waits brief. tickIsCapped raises it again to get a gap it can look
    // into.
    Rig() { backend->setDispatchInterval(5); }

    // Opens and answers with an open message, and waits until the back-end counts as connected.
    bool connectAs(const QByteArray& application, quint32 major)
    {
        // connect() already returns true when the opening works. The back-end does not count as
        // connected until it has read the open message, which is why a second step follows.
        if (!backend->connect())
            return false;
        fake.queueOpen(application, major);
        // qWaitFor runs the event loop, so the poll can fire meanwhile. After two seconds without
        // success it gives false, which the callers turn into a test failure.
        return QTest::qWaitFor([this] { return backend->isConnected(); }, 2000);
    }
};

QList<double> zeros(int count)
{
    // Parentheses give count copies of 0.0; with braces the two arguments would be taken as the
    // elements of the list.
    return QList<double>(count, 0.0);
}

// Keeps the log entries of the SimConnect category in the order the logger returns them, so that
// lines from other parts of the program cannot disturb the exact counts the tests make.
QList<AppLogger::Entry> simConnectLog()
{
    QList<AppLogger::Entry> entries;
    for (const AppLogger::Entry& entry : AppLogger::instance()->recentEntries(AppLogger::MaxEntries)) {
        if (entry.category == QLatin1String("SimConnect"))
            entries.append(entry);
    }
    return entries;
}

// Lets a data row name a record field by text. Each entry reads one field and widens it to double,
// so flags come out as 0.0 or 1.0 and integers can share a column with real numbers.
double field(const AircraftData& a, const QByteArray& name)
{
    static const QHash<QByteArray, double (*)(const AircraftData&)> fields = {
        {"latitude", [](const AircraftData& a) { return a.latitude; }},
        {"headingTrue", [](const AircraftData& a) { return a.headingTrue; }},
        {"verticalSpeed", [](const AircraftData& a) { return a.verticalSpeed; }},
        {"onGround", [](const AircraftData& a) { return double(a.onGround); }},
        {"throttle1", [](const AircraftData& a) { return a.throttle[1]; }},
        {"gearDown", [](const AircraftData& a) { return double(a.gearDown); }},
        {"flaps", [](const AircraftData& a) { return double(a.flaps); }},
        {"fuelTotal", [](const AircraftData& a) { return a.fuelTotal; }},
        {"engineCount", [](const AircraftData& a) { return double(a.engineCount); }},
        {"engineType", [](const AircraftData& a) { return double(a.engineType); }},
        {"egt0", [](const AircraftData& a) { return a.egt[0]; }},
        {"fuelFlow1", [](const AircraftData& a) { return a.fuelFlow[1]; }},
        {"engineRunning1", [](const AircraftData& a) { return double(a.engineRunning[1]); }},
        {"parkingBrake", [](const AircraftData& a) { return double(a.parkingBrake); }},
        {"spoiler", [](const AircraftData& a) { return a.spoiler; }},
        {"nav1", [](const AircraftData& a) { return a.nav1; }},
        {"com2Standby", [](const AircraftData& a) { return a.com2Standby; }},
        {"adf", [](const AircraftData& a) { return a.adf; }},
        {"transponder", [](const AircraftData& a) { return a.transponder; }},
        {"apMaster", [](const AircraftData& a) { return double(a.apMaster); }},
        {"apVerticalSpeed", [](const AircraftData& a) { return a.apVerticalSpeed; }},
        {"apNav", [](const AircraftData& a) { return double(a.apNav); }},
        {"fuelLeft", [](const AircraftData& a) { return a.fuelLeft; }},
        {"fuelRight", [](const AircraftData& a) { return a.fuelRight; }},
        {"totalWeight", [](const AircraftData& a) { return a.totalWeight; }},
        {"gForce", [](const AircraftData& a) { return a.gForce; }},
        {"seaLevelPressure", [](const AircraftData& a) { return a.seaLevelPressure; }},
    };
    // A name that is not in the table yields a null function pointer, and calling that is
    // undefined. A new data row with a new field name therefore needs an entry above first.
    return fields.value(name)(a);
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class tst_SimConnectBackend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // With debug entries let through, a test that expects an empty log also notices low-level
        // lines.
        AppLogger::instance()->setLevel(AppLogger::Debug);
    }

    // Runs before each test function and again before each data row, so one row's "connected to"
    // line is not counted in the next.
    void init()
    {
        AppLogger::instance()->clear();
    }

    // Uses no fake, so the back-end meets whatever SimConnect layer the machine has. The test
    // passes only where that cannot be opened, so a running simulator could make it fail.
    void machineLayerKeepsRetrying()
    {
        SimConnectBackend backend;
        backend.setReconnectInterval(10);
        QSignalSpy connectedSpy(&backend, &ISimBackend::connected);
        QVERIFY(!backend.connect());
        // At an interval of 10 this leaves room for several retries. They have to stay silent: no
        // signal, no handle and no log entry.
        QTest::qWait(60);
        QVERIFY(!backend.isConnected());
        QVERIFY(!backend.simConnectHandle());
        QCOMPARE(connectedSpy.count(), 0);
        QVERIFY(simConnectLog().isEmpty());
    }

    void failedOpenIsRetriedUntilItSucceeds()
    {
        Rig rig;
        rig.fake.openSucceeds = false;
        // Longer than a poll, so an opened connection gets its open message read before the
        // next tick would replace it.
        rig.backend->setReconnectInterval(120);
        QSignalSpy connectedSpy(rig.backend.get(), &ISimBackend::connected);
        QVERIFY(!rig.backend->connect());
        // The first attempt comes from connect() itself and the further ones from the retry timer,
        // so three attempts prove that the timer repeats.
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake.openAttempts() >= 3, 3000);
        QCOMPARE(rig.fake.connectionCount(), 0);

        // Both settings change before the event loop runs again, so the attempt that succeeds
        // already brings its open message.
        rig.fake.setAutoOpenMessage(Msfs, 11);
        rig.fake.openSucceeds = true;
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 2000);
        const int attempts = rig.fake.openAttempts();
        // Longer than two retry intervals of 120. An unchanged attempt count shows that retrying
        // has stopped once connected.
        QTest::qWait(300);
        QCOMPARE(rig.fake.openAttempts(), attempts);
        // The name the back-end gives for itself when it opens a connection.
        QCOMPARE(rig.fake.openedClientNames().first(), QByteArray("Tolmar"));
    }

    // The type is chosen from the application name first, and the major number then separates the
    // two MSFS types. The tables show 11 as MSFS2020 and both 12 and 13 as MSFS2024.
    void openMessage_data()
    {
        QTest::addColumn<QByteArray>("application");
        QTest::addColumn<quint32>("major");
        QTest::addColumn<int>("type");

        QTest::newRow("MSFS 12") << Msfs << 12u << int(MSFS2024);
        QTest::newRow("MSFS 11") << Msfs << 11u << int(MSFS2020);
        // This name and the next are accepted as MSFS too, with the major number deciding as
        // before.
        QTest::newRow("KittyHawk 11") << QByteArray("KittyHawk") << 11u << int(MSFS2020);
        QTest::newRow("SunRise 13") << QByteArray("SunRise") << 13u << int(MSFS2024);
        QTest::newRow("Prepar3D") << Prepar3D << 5u << int(P3D);
        // The text contains both names, so Prepar3D has to be looked for before ESP; the other
        // order would give FSX.
        QTest::newRow("Prepar3D before ESP") << QByteArray("ESP Prepar3D") << 5u << int(P3D);
        QTest::newRow("ESP") << QByteArray("Microsoft ESP") << 1u << int(FSX);
        // Major 12 alone does not make a simulator MSFS. An unrecognised name still connects, as
        // NoSim.
        QTest::newRow("unknown") << QByteArray("FlightGear") << 12u << int(NoSim);
        QTest::newRow("case matters") << QByteArray("microsoft flight simulator") << 12u
                                      << int(NoSim);
    }

    // Checks the whole set-up that follows an open message: type, log line, data definitions and
    // data requests. The positions checked here matter elsewhere, because a data message carries
    // its values in the order of the definition.
    void openMessage()
    {
        QFETCH(QByteArray, application);
        QFETCH(quint32, major);
        QFETCH(int, type);
        Rig rig;
        QSignalSpy connectedSpy(rig.backend.get(), &ISimBackend::connected);
        QVERIFY(rig.backend->connect());
        QVERIFY(rig.backend->simConnectHandle());
        // The event loop has not run yet, so the connection has a handle but is still waiting for
        // its open message.
        QVERIFY(!rig.backend->isConnected());
        rig.fake.queueOpen(application, major);
        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 2000);
        QCOMPARE(int(rig.backend->simType()), type);

        const auto log = simConnectLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().level, AppLogger::Info);
        QCOMPARE(log.first().message, QStringLiteral("connected to ") + QString::fromUtf8(application));

        // Definition 9 and its request are made for the two MSFS types and left out for the rest,
        // including NoSim.
        const bool msfs = type == MSFS2020 || type == MSFS2024;
        const auto definitions = rig.fake.dataDefinitions(0);
        const QList<quint32> expectedDefinitions = msfs ? QList<quint32>{1, 2, 3, 4, 5, 6, 7, 8, 9}
                                                        : QList<quint32>{1, 2, 3, 4, 5, 6, 7, 8};
        QCOMPARE(definitions.keys(), expectedDefinitions);
        // The number of variables in definitions 1 to 9, hence the index number - 1. A message
        // with fewer values than this is not stored, so adding a variable changes what the other
        // tests have to send.
        const int counts[] = {7, 8, 20, 10, 10, 4, 10, 31, 9};
        for (quint32 number : definitions.keys())
            QCOMPARE(definitions[number].size(), counts[number - 1]);
        for (const auto& call : rig.fake.callsOf("AddToDataDefinition")) {
            // Arguments 3 to 5 are the datum type, the epsilon and the datum id; they are the same
            // for all variables.
            QCOMPARE(call.args[3].toUInt(), 4u);
            QCOMPARE(call.args[4].toFloat(), 0.0f);
            QCOMPARE(call.args[5].toUInt(), 0xFFFFFFFFu);
        }
        QCOMPARE(definitions[1].first(), FakeSimConnect::Variable("PLANE LATITUDE", "degrees"));
        // Requested per second, while the record holds feet per minute. The factor of 60 is
        // checked in conversions.
        QCOMPARE(definitions[2][3], FakeSimConnect::Variable("VERTICAL SPEED", "feet per second"));
        QCOMPARE(definitions[3][9],
                 FakeSimConnect::Variable("GENERAL ENG EXHAUST GAS TEMPERATURE:1", "rankine"));
        QCOMPARE(definitions[6].last(),
                 FakeSimConnect::Variable("FUEL TOTAL QUANTITY WEIGHT", "pounds"));
        // Capacities fill positions 0 to 8 and levels 9 to 17 in the same tank order, so a tank's
        // level sits nine places after its capacity, here 4 and 13.
        QCOMPARE(definitions[8][4], FakeSimConnect::Variable("FUEL TANK CENTER2 CAPACITY", "gallons"));
        QCOMPARE(definitions[8][13], FakeSimConnect::Variable("FUEL TANK CENTER2 LEVEL", "percent"));
        QCOMPARE(definitions[8][21], FakeSimConnect::Variable("PAYLOAD STATION COUNT", "number"));
        QCOMPARE(definitions[8].last(), FakeSimConnect::Variable("PAYLOAD STATION WEIGHT:9", "pounds"));
        if (msfs)
            QCOMPARE(definitions[9].last(), FakeSimConnect::Variable("FUEL TANK RIGHT TIP LEVEL", "percent"));

        // request, definition, object, period, flags, origin, interval, limit
        QList<QVariantList> requests;
        for (const auto& call : rig.fake.callsOf("RequestDataOnSimObject"))
            requests.append(call.args);
        // The comparison covers order as well as content: requests 1 to 7, then 9 for MSFS, and 8
        // last. Two later tests look at the last request to see whether the fuel configuration was
        // asked for, so 8 has to stay at the end.
        QList<QVariantList> expected;
        for (quint32 r = 1; r <= 7; ++r)
            expected.append({r, r, 0u, 3u, r == 1 ? 0u : 1u, 0u, 0u, 0u});
        if (msfs)
            expected.append({9u, 9u, 0u, 3u, 1u, 0u, 0u, 0u});
        expected.append({8u, 8u, 0u, 1u, 0u, 0u, 0u, 0u});
        QCOMPARE(requests, expected);
    }

    // Each row puts one value at one position of an otherwise zero message and names the single
    // field it should reach. A row whose name contains "2024" is run as major 12 and the others as
    // 11, so the row names are part of the input.
    void conversions_data()
    {
        QTest::addColumn<QByteArray>("application");
        QTest::addColumn<quint32>("request");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<double>("expected");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("latitude") << Msfs << 1u << 0 << 47.5 << QByteArray("latitude") << 47.5;
        QTest::newRow("true heading") << Msfs << 1u << 6 << 271.0 << QByteArray("headingTrue") << 271.0;
        // 10 ft/s times 60 is 600 ft/min.
        QTest::newRow("vertical speed ft/s to ft/min") << Msfs << 2u << 3 << 10.0
                                                       << QByteArray("verticalSpeed") << 600.0;
        QTest::newRow("on ground above half") << Msfs << 2u << 7 << 0.6 << QByteArray("onGround") << 1.0;
        // The limit itself does not count: 0.6 is on the ground, 0.5 is not.
        QTest::newRow("on ground at half") << Msfs << 2u << 7 << 0.5 << QByteArray("onGround") << 0.0;
        QTest::newRow("throttle percent") << Msfs << 3u << 1 << 55.0 << QByteArray("throttle1") << 0.55;
        QTest::newRow("gear") << Msfs << 3u << 2 << 100.0 << QByteArray("gearDown") << 1.0;
        QTest::newRow("flaps truncated") << Msfs << 3u << 3 << 37.9 << QByteArray("flaps") << 37.0;
        // Converting NaN or an out-of-range double to int is undefined in C++, so the back-end has
        // to catch these first. NaN becomes 0, and huge values stop at the largest or smallest
        // int.
        QTest::newRow("flaps NaN") << Msfs << 3u << 3 << nan << QByteArray("flaps") << 0.0;
        QTest::newRow("flaps huge") << Msfs << 3u << 3 << 1e300 << QByteArray("flaps")
                                    << double(std::numeric_limits<int>::max());
        QTest::newRow("engine count huge negative") << Msfs << 3u << 6 << -1e300
                                                    << QByteArray("engineCount")
                                                    << double(std::numeric_limits<int>::min());
        // ENGINE TYPE as the SDK numbers it (0 piston, 1 jet, 2 none, 3 helicopter turbine,
        // 4 unsupported, 5 turboprop) in the record's kinds (2 turboprop, 3 helicopter, -1 none).
        QTest::newRow("engine piston") << Msfs << 3u << 5 << 0.0 << QByteArray("engineType") << 0.0;
        QTest::newRow("engine jet") << Msfs << 3u << 5 << 1.0 << QByteArray("engineType") << 1.0;
        QTest::newRow("engine none") << Msfs << 3u << 5 << 2.0 << QByteArray("engineType") << -1.0;
        QTest::newRow("engine helicopter") << Msfs << 3u << 5 << 3.0 << QByteArray("engineType") << 3.0;
        QTest::newRow("engine unsupported") << Msfs << 3u << 5 << 4.0 << QByteArray("engineType") << -1.0;
        QTest::newRow("engine turboprop") << Msfs << 3u << 5 << 5.0 << QByteArray("engineType") << 2.0;
        QTest::newRow("engine turboprop 2024") << Msfs << 3u << 5 << 5.0 << QByteArray("engineType") << 2.0;
        QTest::newRow("engine turboprop P3D") << Prepar3D << 3u << 5 << 5.0 << QByteArray("engineType") << 2.0;
        // NaN has to end as -1 here and not as 0, since 0 would report a piston engine.
        QTest::newRow("engine NaN") << Msfs << 3u << 5 << nan << QByteArray("engineType") << -1.0;
        // 100 gallons times 2.687 kg is 268.7.
        QTest::newRow("fuel gallons to kg 2020") << Msfs << 3u << 4 << 100.0
                                                 << QByteArray("fuelTotal") << 268.7;
        // For MSFS2024 this position is passed over, and the total comes from the fuel weight in
        // request 6 alone.
        QTest::newRow("fuel gallons ignored 2024") << Msfs << 3u << 4 << 100.0
                                                   << QByteArray("fuelTotal") << 0.0;
        // 671.67 times 5/9 is 373.15 kelvin, and minus 273.15 that is 100 degrees.
        QTest::newRow("EGT rankine to celsius") << Msfs << 3u << 9 << 671.67 << QByteArray("egt0") << 100.0;
        // Flow uses 3.042 kg per gallon, not the 2.687 used for tank contents, so the two factors
        // must not be merged.
        QTest::newRow("fuel flow gph to kg/h") << Msfs << 3u << 12 << 10.0 << QByteArray("fuelFlow1") << 30.42;
        QTest::newRow("combustion") << Msfs << 3u << 14 << 1.0 << QByteArray("engineRunning1") << 1.0;
        // The simulator's flag of 1 becomes 100 in the record, not 1.
        QTest::newRow("parking brake set") << Msfs << 3u << 18 << 1.0 << QByteArray("parkingBrake") << 100.0;
        QTest::newRow("spoiler percent") << Msfs << 3u << 19 << 50.0 << QByteArray("spoiler") << 0.5;
        QTest::newRow("MSFS radio plain") << Msfs << 4u << 0 << 110.5 << QByteArray("nav1") << 110.5;
        // Each hex digit is one decimal digit and the leading hundred is implied: 0x1080 reads as
        // 10.80, plus 100 gives 110.80. Zero, and NaN treated as zero, leave just the 100.
        QTest::newRow("P3D radio BCD") << Prepar3D << 4u << 0 << double(0x1080) << QByteArray("nav1") << 110.8;
        QTest::newRow("P3D radio zero") << Prepar3D << 4u << 0 << 0.0 << QByteArray("nav1") << 100.0;
        QTest::newRow("P3D radio NaN") << Prepar3D << 4u << 7 << nan << QByteArray("com2Standby") << 100.0;
        // A digit above nine still counts with its full value: 100 + 11 + 10 tenths + 5 hundredths
        // is 112.05.
        QTest::newRow("BCD group above nine") << QByteArray("ESP") << 4u << 7 << double(0x11A5)
                                              << QByteArray("com2Standby") << 112.05;
        // Bits above the low 32 are cut off before decoding, which leaves 0x1080.
        QTest::newRow("BCD low 32 bits") << QByteArray("ESP") << 4u << 0 << double(0x100001080LL)
                                         << QByteArray("nav1") << 110.8;
        // Decoding applies to whatever is not MSFS, so NoSim gets it too: 0x2275 gives 122.75.
        QTest::newRow("unknown simulator decodes BCD") << QByteArray("Other") << 4u << 0
                                                       << double(0x2275) << QByteArray("nav1") << 122.75;
        // 0x1080 is 4224 in decimal and arrives unchanged. ADF and transponder share the radio
        // message but bypass its decoding.
        QTest::newRow("ADF never decoded") << Prepar3D << 4u << 8 << double(0x1080) << QByteArray("adf") << 4224.0;
        QTest::newRow("transponder never decoded") << Prepar3D << 4u << 9 << 7000.0
                                                   << QByteArray("transponder") << 7000.0;
        QTest::newRow("autopilot master") << Msfs << 5u << 0 << 1.0 << QByteArray("apMaster") << 1.0;
        QTest::newRow("autopilot vs") << Msfs << 5u << 4 << -800.0 << QByteArray("apVerticalSpeed") << -800.0;
        QTest::newRow("autopilot nav") << Msfs << 5u << 9 << 1.0 << QByteArray("apNav") << 1.0;
        QTest::newRow("left fuel 2020") << Msfs << 6u << 0 << 10.0 << QByteArray("fuelLeft") << 26.87;
        QTest::newRow("total weight 2020") << Msfs << 6u << 2 << 1000.0 << QByteArray("totalWeight") << 453.59237;
        QTest::newRow("fuel weight 2020") << Msfs << 6u << 3 << 1000.0 << QByteArray("fuelTotal") << 453.59237;
        QTest::newRow("left fuel 2024") << Msfs << 6u << 0 << 10.0 << QByteArray("fuelLeft") << 26.87;
        QTest::newRow("right fuel 2024") << Msfs << 6u << 1 << 20.0 << QByteArray("fuelRight") << 53.74;
        QTest::newRow("total weight 2024") << Msfs << 6u << 2 << 1000.0 << QByteArray("totalWeight") << 453.59237;
        QTest::newRow("fuel weight 2024") << Msfs << 6u << 3 << 1000.0 << QByteArray("fuelTotal") << 453.59237;
        // 0.05 pounds would be about 0.02 kg, but so small a weight is not stored and the field
        // keeps its starting 0.
        QTest::newRow("fuel weight near zero") << Msfs << 6u << 3 << 0.05 << QByteArray("fuelTotal") << 0.0;
        QTest::newRow("g force") << Msfs << 7u << 0 << 2.5 << QByteArray("gForce") << 2.5;
        QTest::newRow("pressure") << Msfs << 7u << 9 << 1013.2 << QByteArray("seaLevelPressure") << 1013.2;
    }

    void conversions()
    {
        QFETCH(QByteArray, application);
        QFETCH(quint32, request);
        QFETCH(int, index);
        QFETCH(double, value);
        QFETCH(QByteArray, field);
        QFETCH(double, expected);
        // Taken from the row's name, which saves a column but means that renaming a row can change
        // the simulator it runs on.
        const bool msfs2024 = QByteArray(QTest::currentDataTag()).contains("2024");
        Rig rig;
        QVERIFY(rig.connectAs(application, msfs2024 ? 12 : 11));
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        // Lengths of definitions 1 to 7, as in openMessage. The message must be complete, because
        // a short one would leave the record untouched.
        const int counts[] = {7, 8, 20, 10, 10, 4, 10};
        QList<double> values = zeros(counts[request - 1]);
        values[index] = value;
        rig.fake.queueData(request, request, values);
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 1, 2000);
        // The leading :: reaches the helper function, since QFETCH has declared a local variable
        // with the same name.
        QVERIFY(qAbs(::field(rig.backend->aircraftData(), field) - expected) < 1e-9);
        // The signal carries the record as well, and it must already hold the new value when it is
        // sent.
        QVERIFY(qAbs(::field(dataSpy.first().first().value<AircraftData>(), field) - expected) < 1e-9);
    }

    // The total can come from gallons in request 3 or from weight in request 6. A near-zero weight
    // must not wipe out the 268.7 kg that 100 gallons gave before it.
    void fuelTotalKeptByNearEmptyWeight()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        QList<double> engine = zeros(20);
        engine[4] = 100.0;
        rig.fake.queueData(3, 3, engine);
        rig.fake.queueData(6, 6, {0, 0, 0, 0.05});
        // Both messages send the record, although the second leaves the total alone.
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 2, 2000);
        QCOMPARE(rig.backend->aircraftData().fuelTotal, 100.0 * 2.687);
    }

    // MSFS 2024 answers in the units asked for, gallons and pounds, as 2020 does.
    void msfs2024AnswersConverted()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 12));
        QCOMPARE(rig.backend->simType(), MSFS2024);
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        // One message fills four fields: 3000 pounds become 1360.77711 kg and 500 pounds
        // 226.796185 kg, with the tanks at 2.687 kg per gallon.
        rig.fake.queueData(6, 6, {10, 20, 3000, 500});
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 1, 2000);
        const AircraftData a = rig.backend->aircraftData();
        QCOMPARE(a.fuelLeft, 10 * 2.687);
        QCOMPARE(a.fuelRight, 20 * 2.687);
        QCOMPARE(a.totalWeight, 3000 * 0.45359237);
        QCOMPARE(a.fuelTotal, 500 * 0.45359237);
    }

    // Works through malformed messages on one connection. The signal count runs on from step to
    // step and shows when a message has been handled, so a new step in the middle shifts all the
    // counts after it.
    void valueCounts()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        QSignalSpy fuelSpy(rig.backend.get(), &SimConnectBackend::fuelConfigReceived);
        QSignalSpy tankSpy(rig.backend.get(), &SimConnectBackend::tankLevelsReceived);

        // Too few values: nothing stored, the record still goes out.
        rig.fake.queueData(1, 1, {1, 2, 3, 4, 5, 6});
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 1, 2000);
        QCOMPARE(rig.backend->aircraftData(), AircraftData());

        // More values than the definition has: the first ones count.
        rig.fake.queueData(1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 2, 2000);
        // The true heading is the seventh value, at index 6.
        QCOMPARE(rig.backend->aircraftData().headingTrue, 7.0);

        // A count larger than what arrived reads only what arrived.
        rig.fake.queueMessage(FakeSimConnect::dataMessage(2, 2, {150, 0, 0, 0, 0, 0, 0, 0}, 5000));
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 3, 2000);
        QCOMPARE(rig.backend->aircraftData().ias, 150.0);
        // The header claims fewer bytes than were delivered: the values beyond it are not there.
        QByteArray cut = FakeSimConnect::dataMessage(2, 2, {250, 0, 0, 0, 0, 0, 0, 0});
        // The fixed fields take 40 bytes and each value 8. The rewritten size of 96 leaves seven
        // values where definition 2 needs eight, so 250 is not stored and the airspeed stays 150.
        qToLittleEndian(quint32(40 + 7 * 8), cut.data());
        rig.fake.queueMessage(cut);
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 4, 2000);
        QCOMPARE(rig.backend->aircraftData().ias, 150.0);

        // Fuel configuration with 30 values: nothing at all.
        rig.fake.queueData(8, 8, zeros(30));
        // Tank levels with 8 values: no levels, but the record goes out.
        rig.fake.queueData(9, 9, zeros(8));
        // The count rises by one for two messages, because a fuel configuration never sends the
        // record. Being queued second, the tank message also proves that the first has been read.
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 5, 2000);
        QCOMPARE(fuelSpy.count(), 0);
        QCOMPARE(tankSpy.count(), 0);

        // An unknown request number sends the record unchanged.
        const AircraftData before = rig.backend->aircraftData();
        rig.fake.queueData(4711, 4711, {1, 2, 3});
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 6, 2000);
        QCOMPARE(rig.backend->aircraftData(), before);

        // A data message cut before its fixed fields is dropped.
        rig.fake.queueMessage(FakeSimConnect::dataMessage(1, 1, zeros(7)).left(30));
        rig.fake.queueData(4711, 4711, {});
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 7, 2000);
        QCOMPARE(rig.fake.queuedMessages(), 0);
        QCOMPARE(dataSpy.count(), 7);
    }

    void fuelConfigAndTankLevels()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 12));
        QSignalSpy fuelSpy(rig.backend.get(), &SimConnectBackend::fuelConfigReceived);
        QSignalSpy tankSpy(rig.backend.get(), &SimConnectBackend::tankLevelsReceived);
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        // Filled with 1 to 31, so each number tells its own position and a wrongly split group
        // shows at once.
        QList<double> config;
        for (int i = 1; i <= 31; ++i)
            config.append(i);
        // Position 21 is the payload station count. 3.9 has to arrive as 3, cut and not rounded.
        config[21] = 3.9;
        rig.fake.queueData(8, 8, config);
        QTRY_COMPARE_WITH_TIMEOUT(fuelSpy.count(), 1, 2000);
        const QList<QVariant> args = fuelSpy.first();
        // The message is split into nine capacities, nine levels, three single values, the station
        // count and nine station weights: 9 + 9 + 3 + 1 + 9 = 31.
        QCOMPARE(args[0].value<QList<double>>(), config.mid(0, 9));
        QCOMPARE(args[1].value<QList<double>>(), config.mid(9, 9));
        QCOMPARE(args[2].toDouble(), 19.0);
        QCOMPARE(args[3].toDouble(), 20.0);
        QCOMPARE(args[4].toDouble(), 21.0);
        QCOMPARE(args[5].toInt(), 3);
        QCOMPARE(args[6].value<QList<double>>(), config.mid(22, 9));
        QCOMPARE(dataSpy.count(), 0);

        const QList<double> levels{10, 20, 30, 40, 50, 60, 70, 80, 90};
        rig.fake.queueData(9, 9, levels);
        QTRY_COMPARE_WITH_TIMEOUT(tankSpy.count(), 1, 2000);
        QCOMPARE(tankSpy.first().first().value<QList<double>>(), levels);
        // Tank levels are followed by the record, unlike the fuel configuration above.
        QCOMPARE(dataSpy.count(), 1);
    }

    void eventsAndWeather()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        QSignalSpy eventSpy(rig.backend.get(), &ISimBackend::eventReceived);
        QSignalSpy metarSpy(rig.backend.get(), &SimConnectBackend::weatherMetarReceived);
        // Sending an event gives its name a number, and incoming events are turned back into names
        // through it. GEAR_TOGGLE is sent second and comes back below as 201.
        rig.backend->transmitEvent("PARKING_BRAKES", 0);
        rig.backend->transmitEvent("GEAR_TOGGLE", 0);
        // 999 was never given to a name and the third event is cut to 20 bytes, so neither may
        // raise a signal. The weather message is queued last, and its arrival shows that all three
        // events have been read.
        rig.fake.queueEvent(1, 999, 5);
        rig.fake.queueEvent(1, 201, 7);
        rig.fake.queueMessage(FakeSimConnect::eventMessage(1, 200, 9).left(20));
        rig.fake.queueWeatherObservation(1, "KSEA 121253Z 18005KT 10SM FEW030 12/08 A3001");
        QTRY_COMPARE_WITH_TIMEOUT(metarSpy.count(), 1, 2000);
        QCOMPARE(eventSpy.count(), 1);
        QCOMPARE(eventSpy.first()[0].toString(), QStringLiteral("GEAR_TOGGLE"));
        QCOMPARE(eventSpy.first()[1].toUInt(), 7u);
        QCOMPARE(metarSpy.first().first().toString(),
                 QStringLiteral("KSEA 121253Z 18005KT 10SM FEW030 12/08 A3001"));
    }

    void quitReconnectsAndAsksFuelAgain()
    {
        Rig rig;
        // Leaves a gap after the quit in which the closed state can be checked before the next
        // attempt.
        rig.backend->setReconnectInterval(200);
        QVERIFY(rig.connectAs(Msfs, 11));
        QSignalSpy connectedSpy(rig.backend.get(), &ISimBackend::connected);
        QSignalSpy disconnectedSpy(rig.backend.get(), &ISimBackend::disconnected);
        AppLogger::instance()->clear();
        // The new connection reports another major number, so the type must be worked out afresh
        // and not kept from the first one.
        rig.fake.setAutoOpenMessage(Msfs, 12);
        rig.fake.queueQuit();
        QTRY_COMPARE_WITH_TIMEOUT(disconnectedSpy.count(), 1, 2000);
        QVERIFY(!rig.fake.isOpen(0));
        QCOMPARE(simConnectLog().first().message, QStringLiteral("simulator quit"));

        QTRY_COMPARE_WITH_TIMEOUT(connectedSpy.count(), 1, 2000);
        QCOMPARE(rig.fake.connectionCount(), 2);
        QCOMPARE(rig.backend->simType(), MSFS2024);
        // Request 8 comes last on the second connection: a quit makes the back-end ask for the
        // fuel configuration again. An explicit disconnect() does not, as the next test shows.
        QCOMPARE(rig.fake.callsOf("RequestDataOnSimObject", 1).last().args[0].toUInt(), 8u);
        QCOMPARE(disconnectedSpy.count(), 1);
    }

    void disconnectKeepsFuelRequestDone()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        QSignalSpy disconnectedSpy(rig.backend.get(), &ISimBackend::disconnected);
        rig.backend->disconnect();
        // disconnect() does its work at once, without the event loop, so everything can be checked
        // straight away.
        QCOMPARE(disconnectedSpy.count(), 1);
        QVERIFY(!rig.backend->isConnected());
        QVERIFY(!rig.backend->simConnectHandle());
        QCOMPARE(rig.backend->simType(), NoSim);
        QVERIFY(!rig.fake.isOpen(0));

        QVERIFY(rig.connectAs(Msfs, 11));
        // Index 1 is the second connection. The mark that the fuel configuration was already asked
        // for survives disconnect(), so request 8 must be missing here.
        for (const auto& call : rig.fake.callsOf("RequestDataOnSimObject", 1))
            QVERIFY(call.args[0].toUInt() != 8u);
        // Asked for explicitly it is not made either, the flag being set.
        rig.backend->requestFuelConfig();
        QVERIFY(rig.fake.callsOf("RequestDataOnSimObject", 1).last().args[0].toUInt() != 8u);
    }

    // The columns say whether the exception ends the connection, whether the back-end then tries
    // again, and which error is logged. An empty text means no SimConnect entry at all.
    void exceptions_data()
    {
        QTest::addColumn<quint32>("exception");
        QTest::addColumn<bool>("disconnects");
        QTest::addColumn<bool>("retries");
        QTest::addColumn<QString>("logged");

        QTest::newRow("15: lost, retried") << 15u << true << true << QString();
        // Trying again would not help against a version that does not fit, so the back-end gives
        // up and logs one error.
        QTest::newRow("2: unsupported version") << 2u << true << false
                                                << QStringLiteral("Unsupported simulator version");
        QTest::newRow("other: ignored") << 3u << false << false << QString();
    }

    void exceptions()
    {
        QFETCH(quint32, exception);
        QFETCH(bool, disconnects);
        QFETCH(bool, retries);
        QFETCH(QString, logged);
        Rig rig;
        rig.backend->setReconnectInterval(10);
        QVERIFY(rig.connectAs(Msfs, 11));
        AppLogger::instance()->clear();
        QSignalSpy disconnectedSpy(rig.backend.get(), &ISimBackend::disconnected);
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        // Further attempts are still counted but cannot succeed, so a lost connection stays lost
        // while it is being checked.
        rig.fake.openSucceeds = false;
        rig.fake.queueException(exception);
        // In the ignored case this message shows that reading went on. The one after it is an
        // exception 15 cut short, which must not be taken for a lost connection.
        rig.fake.queueData(4711, 4711, {});
        rig.fake.queueMessage(FakeSimConnect::exceptionMessage(15).left(14));
        QTRY_VERIFY_WITH_TIMEOUT(disconnectedSpy.count() == 1 || dataSpy.count() == 1, 2000);
        QCOMPARE(disconnectedSpy.count(), disconnects ? 1 : 0);
        QCOMPARE(rig.backend->isConnected(), !disconnects);
        QTest::qWait(60);
        // One attempt belongs to connectAs, so more than one means the retry timer ran.
        QCOMPARE(rig.fake.openAttempts() > 1, retries);
        // Failed retries must not report the loss a second time.
        QCOMPARE(disconnectedSpy.count(), disconnects ? 1 : 0);
        const auto log = simConnectLog();
        QCOMPARE(log.size(), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty()) {
            QCOMPARE(log.first().level, AppLogger::Error);
            QCOMPARE(log.first().message, logged);
        }
    }

    void truncatedOpenIsIgnored()
    {
        Rig rig;
        QSignalSpy connectedSpy(rig.backend.get(), &ISimBackend::connected);
        QVERIFY(rig.backend->connect());
        // Both messages are too short to use: an open message cut to 200 bytes, and five bytes
        // that cannot hold a message header. They have to leave the queue without connecting or
        // defining anything.
        rig.fake.queueMessage(FakeSimConnect::openMessage(Msfs, 12).left(200));
        rig.fake.queueMessage(QByteArray(5, '\x02'));
        QTRY_COMPARE_WITH_TIMEOUT(rig.fake.queuedMessages(), 0, 2000);
        QVERIFY(!rig.backend->isConnected());
        QCOMPARE(connectedSpy.count(), 0);
        QVERIFY(rig.fake.callsOf("AddToDataDefinition").isEmpty());
    }

    void burstDrainedInOneTick()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        for (int i = 0; i < 400; ++i)
            rig.fake.queueData(1, 1, {double(i), 0, 0, 0, 0, 0, 0});
        QTRY_VERIFY_WITH_TIMEOUT(dataSpy.count() > 0, 2000);
        // Each message gives its own signal, with none merged or dropped. The latitude of 399
        // comes from the last one queued, so order is kept.
        QCOMPARE(dataSpy.count(), 400);
        QCOMPARE(rig.backend->aircraftData().latitude, 399.0);
    }

    void tickIsCapped()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        // Raised after connecting, so that the first batch can be seen alone before the next tick.
        // The 100 messages beyond the limit wait in the queue for that tick.
        rig.backend->setDispatchInterval(400);
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        const int total = SimConnectBackend::MaxMessagesPerTick + 100;
        for (int i = 0; i < total; ++i)
            rig.fake.queueData(1, 1, zeros(7));
        QTRY_VERIFY_WITH_TIMEOUT(dataSpy.count() > 0, 2000);
        QCOMPARE(dataSpy.count(), SimConnectBackend::MaxMessagesPerTick);
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), total, 2000);
    }

    void pauseAndResume()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        rig.backend->pauseDispatch();
        rig.fake.queueData(1, 1, zeros(7));
        // Many times the poll interval of 5. The message has to stay in the queue and not be read
        // and thrown away.
        QTest::qWait(120);
        QCOMPARE(dataSpy.count(), 0);
        QCOMPARE(rig.fake.queuedMessages(), 1);
        rig.backend->resumeDispatch();
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 1, 2000);
    }

    void pauseFromAReceiverStopsTheDrain()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        QSignalSpy dataSpy(rig.backend.get(), &ISimBackend::aircraftDataChanged);
        // The slot runs inside the reading loop, so a pause has to be noticed between two messages
        // and not just at the next tick.
        QObject::connect(rig.backend.get(), &ISimBackend::aircraftDataChanged, rig.backend.get(),
                         [&rig] { rig.backend->pauseDispatch(); });
        rig.fake.queueData(1, 1, zeros(7));
        rig.fake.queueData(1, 1, zeros(7));
        QTRY_COMPARE_WITH_TIMEOUT(dataSpy.count(), 1, 2000);
        QTest::qWait(120);
        QCOMPARE(dataSpy.count(), 1);
        QCOMPARE(rig.fake.queuedMessages(), 1);
    }

    // The connection is open but its open message has not been read. Resuming in that state does
    // not start the polling again, so the message stays queued and connected is not sent.
    void resumeWhileClosedStaysStopped()
    {
        Rig rig;
        QSignalSpy connectedSpy(rig.backend.get(), &ISimBackend::connected);
        QVERIFY(rig.backend->connect());
        rig.backend->pauseDispatch();
        rig.backend->resumeDispatch();
        rig.fake.queueOpen(Msfs, 11);
        QTest::qWait(120);
        QCOMPARE(rig.fake.queuedMessages(), 1);
        QCOMPARE(connectedSpy.count(), 0);
    }

    void refreshPositionDefinition()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        rig.fake.clearCalls();
        rig.backend->refreshPositionDataDefinition();
        const auto calls = rig.fake.calls();
        // One clear, seven variables and one request. Without the clear, the definition would grow
        // to 14 variables.
        QCOMPARE(calls.size(), 9);
        QCOMPARE(calls.first().function, QByteArray("ClearDataDefinition"));
        QCOMPARE(calls.first().args[0].toUInt(), 1u);
        QCOMPARE(rig.fake.dataDefinitions(0)[1].size(), 7);
        QCOMPARE(calls.last().function, QByteArray("RequestDataOnSimObject"));
        // The same arguments as for request 1 at connection time, so position data goes on as
        // before.
        QCOMPARE(calls.last().args, (QVariantList{1u, 1u, 0u, 3u, 0u, 0u, 0u, 0u}));
    }

    void destructionCloses()
    {
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        QSignalSpy disconnectedSpy(rig.backend.get(), &ISimBackend::disconnected);
        // The destructor itself has to close the connection and send disconnected. The spy
        // outlives its sender and keeps the count.
        rig.backend.reset();
        QCOMPARE(disconnectedSpy.count(), 1);
        QVERIFY(!rig.fake.isOpen(0));
    }

    // Must stay the only test that feeds unknown message ids: the limit is per process.
    void unknownMessagesLogOnlyFiveLines()
    {
        // Static, because a message handler is a plain function pointer and the lambda therefore
        // cannot capture anything.
        static QStringList lines;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (text.startsWith(QLatin1String("[debug] handleDispatch")))
                    lines.append(text);
            });
        Rig rig;
        QVERIFY(rig.connectAs(Msfs, 11));
        // Seven unknown ids, 40 to 46, meet a limit of five lines: 40 to 44 are logged, while 45
        // and 46 are read in silence.
        for (quint32 id = 40; id < 47; ++id)
            rig.fake.queueMessage(FakeSimConnect::header(id, 16));
        QTRY_COMPARE_WITH_TIMEOUT(rig.fake.queuedMessages(), 0, 2000);
        // Put back before the comparisons, since a failing one returns from the function at once.
        qInstallMessageHandler(previous);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.first(), QStringLiteral("[debug] handleDispatch unknown dwID=40"));
        QCOMPARE(lines.last(), QStringLiteral("[debug] handleDispatch unknown dwID=44"));
    }
};

// Supplies an application object without a GUI; the timers and waits used throughout need its
// event loop. The .moc file is included because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_SimConnectBackend)
#include "tst_simconnectbackend.moc"
