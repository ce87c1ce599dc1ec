/*
 * Reads the aircraft from a simulator over SimConnect. connect() only opens the connection and
 * starts the dispatch timer; each tick pollMessages() takes queued messages and handleDispatch()
 * passes them to the onRecv methods. The link counts as connected once the Open message arrives,
 * which registers the variable tables and requests their data. Registration and decoding walk the
 * same table rows, so a value's position alone ties it to its field. The reconnect timer retries a
 * failed open, and lending the connection stops the dispatch timer until it is returned.
 */
#include "sim/simconnectbackend.h"

#include "core/applogger.h"
#include "core/units.h"
#include "sim/enginekind.h"
#include "sim/simconnectbackend_p.h"

#include <QDebug>
#include <QPointer>

#include <atomic>
#include <cmath>
#include <limits>

using platform::SimConnectMessage;
namespace SC = platform::SimConnectConst;

namespace {

const QString LogCategory = QStringLiteral("SimConnect");

// These numbers serve as definition and as request id, and onRecvSimObjectData() tells answers
// apart by them. They must stay clear of 1 to 7, and one-shot reads must use none of these
// numbers, since their ids are looked up last.
constexpr quint32 FuelConfigDefinition = 8;
constexpr quint32 TankLevelsDefinition = 9;
// 9 capacities, 9 levels, 4 single values and 9 payload station weights.
constexpr int FuelConfigValueCount = 31;
constexpr int TankCount = 9;

// Truncation toward zero that stays defined for NaN and for values beyond int's range.
int truncToInt(double v)
{
    // Comparisons with NaN are false, so it would pass both range checks and reach the cast, which
    // is undefined for it.
    if (std::isnan(v))
        return 0;
    // The limits are tested on the double, before the cast, because converting a value outside
    // int's range is undefined. Within the range -2.9 becomes -2.
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(v);
}

// Simulators other than MSFS deliver radio frequencies as BCD: each 4-bit group is one decimal
// digit of the frequency in 10 kHz above 100 MHz (0x1080 is 110.80 MHz). A group above 9 still
// counts as one digit, as the simulator's own displays do.
double bcdFrequency(double v)
{
    // Stays 0 for NaN, infinity and values too large for qint64, whose conversion would be
    // undefined; they then read as 100.0.
    quint32 bits = 0;
    if (std::isfinite(v) && std::fabs(v) < 9.0e18)
        bits = quint32(quint64(qint64(v)) & 0xFFFFFFFFu);
    if (bits == 0)
        return 100.0;
    // Sums the groups from the lowest up: 0x1080 gives 0 + 8 * 10 + 0 + 1 * 1000 = 1080, so 10.80
    // + 100. In 0x1A the group A counts 10 at weight 1, which makes 20 and so 100.20.
    qint64 decimal = 0;
    qint64 weight = 1;
    for (int digit = 0; digit < 8; ++digit) {
        decimal += qint64((bits >> (4 * digit)) & 0xF) * weight;
        weight *= 10;
    }
    return double(decimal) / 100.0 + 100.0;
}

bool isMsfs(SimType type)
{
    return type == MSFS2020 || type == MSFS2024;
}

// MSFS values are taken as the MHz asked for; an unrecognised simulator (NoSim) is decoded as BCD.
double radio(double v, SimType type)
{
    return isMsfs(type) ? v : bcdFrequency(v);
}

double rankineToCelsius(double v)
{
    // 491.67 degrees Rankine is the freezing point of water: 1391.67 gives 900 * 5 / 9 = 500
    // degrees Celsius.
    return (v - 491.67) * 5.0 / 9.0;
}

constexpr double GallonsToKg = 2.687;
constexpr double PoundsToKg = units::KilogramsPerPound;
constexpr double GphToKgPerHour = 3.042;

// One variable of a data definition: its name and unit in the simulator, and where its value
// goes in the aircraft record.
struct Variable
{
    const char* name;
    const char* unit;
    // Gets the simulator type because the same variable can need another conversion, or be
    // ignored, depending on who sent it.
    void (*store)(AircraftData& a, double v, SimType type);
};

// Makes a lambda without captures, which converts to the plain function pointer in Variable. A
// body with a comma outside parentheses would be split into two macro arguments.
#define STORE(body) [](AircraftData& a, double v, SimType type) { Q_UNUSED(type); body; }

// Registered from two places, registerDataDefinitions() and addPositionVariables(), which both
// read this table, so a row added here reaches both.
const Variable positionVariables[] = {
    {"PLANE LATITUDE", "degrees", STORE(a.latitude = v)},
    {"PLANE LONGITUDE", "degrees", STORE(a.longitude = v)},
    {"PLANE ALTITUDE", "feet", STORE(a.altitude = v)},
    {"INDICATED ALTITUDE", "feet", STORE(a.indicatedAltitude = v)},
    {"PLANE ALT ABOVE GROUND", "feet", STORE(a.altitudeAgl = v)},
    {"PLANE HEADING DEGREES MAGNETIC", "degrees", STORE(a.heading = v)},
    {"PLANE HEADING DEGREES TRUE", "degrees", STORE(a.headingTrue = v)},
};

// Vertical speed arrives per second and is kept per minute: 10 feet per second becomes 600.
const Variable motionVariables[] = {
    {"AIRSPEED INDICATED", "knots", STORE(a.ias = v)},
    {"AIRSPEED TRUE", "knots", STORE(a.tas = v)},
    {"GROUND VELOCITY", "knots", STORE(a.groundSpeed = v)},
    {"VERTICAL SPEED", "feet per second", STORE(a.verticalSpeed = v * 60.0)},
    {"AIRSPEED MACH", "mach", STORE(a.mach = v)},
    {"PLANE PITCH DEGREES", "degrees", STORE(a.pitch = v)},
    {"PLANE BANK DEGREES", "degrees", STORE(a.bank = v)},
    {"SIM ON GROUND", "bool", STORE(a.onGround = v > 0.5)},
};

// Throttle and spoiler are kept as fractions (75 percent becomes 0.75), flaps as whole percent,
// and the parking brake as 0 or 100. Per-engine values cover the first two engines only, whatever
// engineCount says.
const Variable engineVariables[] = {
    {"GENERAL ENG THROTTLE LEVER POSITION:1", "percent", STORE(a.throttle[0] = v / 100.0)},
    {"GENERAL ENG THROTTLE LEVER POSITION:2", "percent", STORE(a.throttle[1] = v / 100.0)},
    {"GEAR TOTAL PCT EXTENDED", "percent", STORE(a.gearDown = v > 0.5)},
    {"FLAPS HANDLE PERCENT", "percent", STORE(a.flaps = truncToInt(v))},
    // With MSFS 2024 the fuel total comes only from the weight in definition 6.
    {"FUEL TOTAL QUANTITY", "gallons",
     STORE(if (type != MSFS2024) a.fuelTotal = v * GallonsToKg)},
    {"ENGINE TYPE", "enum", STORE(a.engineType = simConnectEngineKind(v))},
    {"NUMBER OF ENGINES", "number", STORE(a.engineCount = truncToInt(v))},
    {"TURB ENG N1:1", "percent", STORE(a.engineN1[0] = v)},
    {"TURB ENG N1:2", "percent", STORE(a.engineN1[1] = v)},
    {"GENERAL ENG EXHAUST GAS TEMPERATURE:1", "rankine", STORE(a.egt[0] = rankineToCelsius(v))},
    {"GENERAL ENG EXHAUST GAS TEMPERATURE:2", "rankine", STORE(a.egt[1] = rankineToCelsius(v))},
    {"ENG FUEL FLOW GPH:1", "gallons per hour", STORE(a.fuelFlow[0] = v * GphToKgPerHour)},
    {"ENG FUEL FLOW GPH:2", "gallons per hour", STORE(a.fuelFlow[1] = v * GphToKgPerHour)},
    {"GENERAL ENG COMBUSTION:1", "bool", STORE(a.engineRunning[0] = v > 0.5)},
    {"GENERAL ENG COMBUSTION:2", "bool", STORE(a.engineRunning[1] = v > 0.5)},
    {"ELEVATOR TRIM POSITION", "degrees", STORE(a.elevatorTrim = v)},
    {"AILERON TRIM", "degrees", STORE(a.aileronTrim = v)},
    {"RUDDER TRIM", "degrees", STORE(a.rudderTrim = v)},
    {"BRAKE PARKING POSITION", "position", STORE(a.parkingBrake = v > 0.5 ? 100 : 0)},
    {"SPOILERS HANDLE POSITION", "percent", STORE(a.spoiler = v / 100.0)},
};

// Only NAV and COM go through radio(); the ADF frequency and the transponder code are stored as
// they arrive.
const Variable radioVariables[] = {
    {"NAV ACTIVE FREQUENCY:1", "MHz", STORE(a.nav1 = radio(v, type))},
    {"NAV STANDBY FREQUENCY:1", "MHz", STORE(a.nav1Standby = radio(v, type))},
    {"NAV ACTIVE FREQUENCY:2", "MHz", STORE(a.nav2 = radio(v, type))},
    {"NAV STANDBY FREQUENCY:2", "MHz", STORE(a.nav2Standby = radio(v, type))},
    {"COM ACTIVE FREQUENCY:1", "MHz", STORE(a.com1 = radio(v, type))},
    {"COM STANDBY FREQUENCY:1", "MHz", STORE(a.com1Standby = radio(v, type))},
    {"COM ACTIVE FREQUENCY:2", "MHz", STORE(a.com2 = radio(v, type))},
    {"COM STANDBY FREQUENCY:2", "MHz", STORE(a.com2Standby = radio(v, type))},
    {"ADF ACTIVE FREQUENCY:1", "kHz", STORE(a.adf = v)},
    {"TRANSPONDER CODE:1", "number", STORE(a.transponder = v)},
};

// Switches arrive as doubles like everything else, so a bool is read as above or below 0.5.
const Variable autopilotVariables[] = {
    {"AUTOPILOT MASTER", "bool", STORE(a.apMaster = v > 0.5)},
    {"AUTOPILOT HEADING LOCK DIR", "degrees", STORE(a.apHeading = v)},
    {"AUTOPILOT ALTITUDE LOCK VAR", "feet", STORE(a.apAltitude = v)},
    {"AUTOPILOT AIRSPEED HOLD VAR", "knots", STORE(a.apSpeed = v)},
    {"AUTOPILOT VERTICAL HOLD VAR", "feet per minute", STORE(a.apVerticalSpeed = v)},
    {"AUTOPILOT HEADING LOCK", "bool", STORE(a.apHeadingHold = v > 0.5)},
    {"AUTOPILOT ALTITUDE LOCK", "bool", STORE(a.apAltitudeHold = v > 0.5)},
    {"AUTOPILOT AIRSPEED HOLD", "bool", STORE(a.apSpeedHold = v > 0.5)},
    {"AUTOPILOT APPROACH HOLD", "bool", STORE(a.apApproach = v > 0.5)},
    {"AUTOPILOT NAV1 LOCK", "bool", STORE(a.apNav = v > 0.5)},
};

// Every simulator, MSFS 2024 too, answers in the units asked for: gallons and pounds.
const Variable fuelVariables[] = {
    {"FUEL LEFT QUANTITY", "gallons", STORE(a.fuelLeft = v * GallonsToKg)},
    {"FUEL RIGHT QUANTITY", "gallons", STORE(a.fuelRight = v * GallonsToKg)},
    {"TOTAL WEIGHT", "pounds", STORE(a.totalWeight = v * PoundsToKg)},
    // A reading of (nearly) nothing keeps the last total.
    {"FUEL TOTAL QUANTITY WEIGHT", "pounds", STORE(if (v > 0.1) a.fuelTotal = v * PoundsToKg)},
};

// Stored in the units requested, so changing a unit string here changes the meaning of the
// record's field.
const Variable environmentVariables[] = {
    {"G FORCE", "Gforce", STORE(a.gForce = v)},
    {"NAV CDI:1", "number", STORE(a.cdi = v)},
    {"NAV GSI:1", "number", STORE(a.gsi = v)},
    {"KOHLSMAN SETTING MB", "millibars", STORE(a.altimeterSetting = v)},
    {"CG PERCENT", "percent", STORE(a.cg = v)},
    {"AMBIENT TEMPERATURE", "celsius", STORE(a.temperature = v)},
    {"AMBIENT WIND DIRECTION", "degrees", STORE(a.windDirection = v)},
    {"AMBIENT WIND VELOCITY", "knots", STORE(a.windSpeed = v)},
    {"AMBIENT VISIBILITY", "meters", STORE(a.visibility = v)},
    {"BAROMETER PRESSURE", "millibars", STORE(a.seaLevelPressure = v)},
};

#undef STORE

struct Definition
{
    const Variable* variables;
    int count;
};

// Takes the count from the array's type, so it cannot drift from the table when rows are added or
// removed.
template <int N>
constexpr Definition definition(const Variable (&variables)[N])
{
    return {variables, N};
}

// Definitions and requests 1 to 7, in number order.
const Definition aircraftDefinitions[] = {
    definition(positionVariables), definition(motionVariables),   definition(engineVariables),
    definition(radioVariables),    definition(autopilotVariables), definition(fuelVariables),
    definition(environmentVariables),
};
// Must match the number of entries above, since the loops and the request check index the array
// with number - 1.
constexpr quint32 AircraftDefinitionCount = 7;

// This order is also the order of the values in fuelConfigReceived() and tankLevelsReceived();
// receivers know a tank by its position.
const char* const tankNames[TankCount] = {"LEFT MAIN", "LEFT AUX",   "LEFT TIP",
                                          "CENTER",    "CENTER2",    "CENTER3",
                                          "RIGHT MAIN", "RIGHT AUX", "RIGHT TIP"};

// Tank 3 with "CAPACITY" gives "FUEL TANK CENTER CAPACITY".
QByteArray tankVariable(int tank, const char* what)
{
    return QByteArray("FUEL TANK ") + tankNames[tank] + ' ' + what;
}

// Matches parts of the name the simulator reports, and the major version separates the two MSFS
// types: 11 is MSFS2020, 12 is MSFS2024. An unknown name gives NoSim, which does not stop the
// connection.
SimType simTypeFromApplication(const QString& name, quint32 versionMajor)
{
    if (name.contains(QLatin1String("Microsoft Flight Simulator"))
        || name.contains(QLatin1String("KittyHawk")) || name.contains(QLatin1String("SunRise")))
        return versionMajor > 11 ? MSFS2024 : MSFS2020;
    if (name.contains(QLatin1String("Prepar3D")))
        return P3D;
    if (name.contains(QLatin1String("ESP")))
        return FSX;
    return NoSim;
}

// Makes no range check of its own; callers compare valueCount() with what they need first.
QList<double> slice(const platform::SimConnectSimObjectData& data, int first, int count)
{
    QList<double> values;
    values.reserve(count);
    for (int i = first; i < first + count; ++i)
        values.append(data.value(i));
    return values;
}

// Shared by every back-end in the process, so a simulator that speaks a newer protocol cannot
// flood the log.
std::atomic<int> unknownMessageLines{0};
// fetch_add() returns the count before the increment, so the counts 0 to 4 write a line and later
// ones do not.
constexpr int MaxUnknownMessageLines = 5;

} // namespace

SimConnectBackend::SimConnectBackend(QObject* parent)
    : ISimBackend(parent)
    , d(new Private)
{
    d->api = platform::simConnectApi();
    d->dispatchTimer = new QTimer(this);
    d->dispatchTimer->setInterval(50);
    d->reconnectTimer = new QTimer(this);
    d->reconnectTimer->setInterval(5000);
    // QObject:: must be spelled out, because the class's own connect() hides it; the bare
    // connect() in the lambda below is that one.
    QObject::connect(d->dispatchTimer, &QTimer::timeout, this, &SimConnectBackend::pollMessages);
    QObject::connect(d->reconnectTimer, &QTimer::timeout, this, [this] {
        if (!d->connected)
            connect();
    });
}

SimConnectBackend::~SimConnectBackend()
{
    // Also emits disconnected(), so an owner that must not hear it during destruction has to
    // detach its slots before deleting the back-end.
    SimConnectBackend::disconnect();
}

// True means that the connection is open and being polled, not that the simulator has answered;
// isConnected() turns true only in onRecvOpen().
bool SimConnectBackend::connect()
{
    if (d->connected)
        return true;
    // Drops a connection opened earlier whose Open message has not come, so a retry starts afresh.
    closeConnection();
    if (!openConnection()) {
        // Starting an active timer would begin its interval again, and frequent calls could then
        // put off the retry.
        if (!d->reconnectTimer->isActive())
            d->reconnectTimer->start();
        return false;
    }
    d->dispatchTimer->start();
    return true;
}

void SimConnectBackend::disconnect()
{
    closeConnection();
    d->connected = false;
    d->simType = NoSim;
    d->dispatchTimer->stop();
    // A requested disconnect is not undone by a retry; callers that want one start the timer again
    // after this method.
    d->reconnectTimer->stop();
    // The manager hears of this close; a connection made afterwards is a new one it must be told of.
    d->reopening = false;
    Q_EMIT disconnected();
}

bool SimConnectBackend::isConnected() const
{
    return d->connected;
}

SimType SimConnectBackend::simType() const
{
    return d->simType;
}

AircraftData SimConnectBackend::aircraftData() const
{
    // Neither disconnect() nor a simulator quit clears the record, so the last values stay
    // readable without a link.
    return d->aircraft;
}

platform::SimConnectConnection* SimConnectBackend::simConnectHandle() const
{
    // Still owned by this back-end: the pointer dangles once closeConnection() runs and must not
    // be kept beyond that.
    return d->connection.get();
}

void SimConnectBackend::pauseDispatch()
{
    d->dispatchTimer->stop();
}

void SimConnectBackend::resumeDispatch()
{
    // While the connection is lent the borrower reads its messages, so polling must wait for
    // returnConnection().
    if (d->connected && !isLent())
        d->dispatchTimer->start();
}

bool SimConnectBackend::isPolling() const
{
    return d->dispatchTimer->isActive();
}

// A lease is tied to the connection it was granted on: once that connection is closed, a new one
// is nobody's and is polled as usual.
bool SimConnectBackend::isLent() const
{
    return d->lentSerial != 0 && d->connection && d->connection->serial() == d->lentSerial;
}

quint64 SimConnectBackend::lendConnection()
{
    // Serial 0 stands for not lent, which is also the result when there is no connection to lend.
    d->lentSerial = d->connection ? d->connection->serial() : 0;
    pauseDispatch();
    return d->lentSerial;
}

void SimConnectBackend::returnConnection(quint64 serial)
{
    // Ignores a late return. If serial 4 was lent, then closed, and its successor 5 is lent now,
    // returning 4 must not end the lease on 5. A 0 would match the state in which nothing is lent.
    if (serial == 0 || serial != d->lentSerial)
        return;
    // Cleared before resuming, because resumeDispatch() does nothing while isLent() is true.
    d->lentSerial = 0;
    resumeDispatch();
}

void SimConnectBackend::requestFuelConfig()
{
    // One request is enough until the flag is reset; a change of aircraft goes past this check by
    // calling makeFuelConfigRequest() directly.
    if (canSend() && !d->fuelConfigRequested)
        makeFuelConfigRequest();
}

void SimConnectBackend::refreshPositionDataDefinition()
{
    if (!canSend())
        return;
    // Cleared first because adding appends to what the definition already holds: without this the
    // 7 values would become 14.
    d->connection->clearDataDefinition(1);
    addPositionVariables();
    d->connection->requestDataOnSimObject(1, 1, SC::UserObject, SC::PeriodSimFrame, 0, 0, 0, 0);
}

void SimConnectBackend::processWinMessage(void* message)
{
    // Messages are fetched by the dispatch timer, so a window message has nothing to trigger.
    Q_UNUSED(message);
}

void SimConnectBackend::setDispatchInterval(int ms)
{
    d->dispatchTimer->setInterval(ms);
}

void SimConnectBackend::setReconnectInterval(int ms)
{
    d->reconnectTimer->setInterval(ms);
}

void SimConnectBackend::setReopenDelay(int ms)
{
    d->reopenDelayMs = ms;
}

bool SimConnectBackend::canSend() const
{
    // The flag alone is not enough, since closeConnection() drops the connection without touching
    // it.
    return d->connected && d->connection;
}

bool SimConnectBackend::openConnection()
{
    std::unique_ptr<platform::SimConnectConnection> connection;
    const qint32 result = d->api->open(QByteArrayLiteral("Tolmar"), 0, &connection);
    // A success code without a connection object counts as a failure too. The member is replaced
    // only after this check.
    if (!platform::SimConnectResult::succeeded(result) || !connection)
        return false;
    d->connection = std::move(connection);
    // SimConnect keeps definitions and requests per connection, so nothing registered on an
    // earlier one holds for this one.
    d->forgetConnectionRegistrations();
    return true;
}

void SimConnectBackend::closeConnection()
{
    // May be called with nothing open. The flags, the simulator type and the timers are left to
    // the caller.
    if (!d->connection)
        return;
    d->connection->close();
    d->connection.reset();
}

void SimConnectBackend::addPositionVariables()
{
    for (const Variable& variable : positionVariables)
        d->connection->addToDataDefinition(1, variable.name, variable.unit, SC::DatumFloat64, 0.0f,
                                           SC::Unused);
}

void SimConnectBackend::registerDataDefinitions()
{
    for (quint32 number = 1; number <= AircraftDefinitionCount; ++number) {
        // Definition numbers start at 1 and the array at 0: number 3 is the engine table at index
        // 2.
        const Definition& def = aircraftDefinitions[number - 1];
        for (int i = 0; i < def.count; ++i)
            d->connection->addToDataDefinition(number, def.variables[i].name, def.variables[i].unit,
                                               SC::DatumFloat64, 0.0f, SC::Unused);
    }
}

void SimConnectBackend::registerFuelConfigDefinitions()
{
    auto add = [this](const QByteArray& name, const char* unit) {
        d->connection->addToDataDefinition(FuelConfigDefinition, name, unit, SC::DatumFloat64, 0.0f,
                                           SC::Unused);
    };
    // The order of the add() calls fixes the indexes read in onRecvSimObjectData(): capacities 0
    // to 8, levels 9 to 17, empty weight 18, maximum gross weight 19, weight per gallon 20,
    // station count 21, station weights 22 to 30. A variable added in between shifts all that
    // follow, and FuelConfigValueCount must change with it.
    for (int tank = 0; tank < TankCount; ++tank)
        add(tankVariable(tank, "CAPACITY"), "gallons");
    for (int tank = 0; tank < TankCount; ++tank)
        add(tankVariable(tank, "LEVEL"), "percent");
    add("EMPTY WEIGHT", "pounds");
    add("MAX GROSS WEIGHT", "pounds");
    add("FUEL WEIGHT PER GALLON", "pounds");
    add("PAYLOAD STATION COUNT", "number");
    // Nine stations are registered whatever the station count says, which keeps the answer's
    // length fixed.
    for (int station = 1; station <= 9; ++station)
        add("PAYLOAD STATION WEIGHT:" + QByteArray::number(station), "pounds");
}

void SimConnectBackend::registerTankLevelsDefinition()
{
    // The levels are in the fuel configuration too, but that is requested once; a definition of
    // their own lets them be sent again on every change.
    for (int tank = 0; tank < TankCount; ++tank)
        d->connection->addToDataDefinition(TankLevelsDefinition, tankVariable(tank, "LEVEL"),
                                           "percent", SC::DatumFloat64, 0.0f, SC::Unused);
}

void SimConnectBackend::requestAircraftData()
{
    // The position comes with every simulation frame, the other definitions only when a value has
    // changed, which keeps the traffic down.
    for (quint32 number = 1; number <= AircraftDefinitionCount; ++number)
        d->connection->requestDataOnSimObject(number, number, SC::UserObject, SC::PeriodSimFrame,
                                              number == 1 ? 0 : SC::DataRequestChanged, 0, 0, 0);
    // The same condition as for the registration in onRecvOpen(); the two must agree, or the
    // request would name a definition that was not registered.
    if (isMsfs(d->simType))
        d->connection->requestDataOnSimObject(TankLevelsDefinition, TankLevelsDefinition,
                                              SC::UserObject, SC::PeriodSimFrame,
                                              SC::DataRequestChanged, 0, 0, 0);
}

void SimConnectBackend::makeFuelConfigRequest()
{
    d->fuelConfigRequested = true;
    d->connection->requestDataOnSimObject(FuelConfigDefinition, FuelConfigDefinition,
                                          SC::UserObject, SC::PeriodOnce, 0, 0, 0, 0);
}

void SimConnectBackend::pollMessages()
{
    // Handling a message emits signals, and a receiver may delete this back-end, as
    // SimBackendManager::connectTo() does with the one it replaces.
    const QPointer<SimConnectBackend> self(this);
    // The limit lets the event loop run between batches when the simulator sends fast; the rest
    // waits for the next tick.
    for (int i = 0; i < MaxMessagesPerTick; ++i) {
        // A handler may have closed the connection, or a receiver paused the polling to lend
        // the connection to someone else.
        if (!d->connection || !d->dispatchTimer->isActive())
            return;
        SimConnectMessage message;
        // A failed call or an empty message means there is nothing more to read in this tick.
        if (!platform::SimConnectResult::succeeded(d->connection->getNextDispatch(&message))
            || message.bytes.isEmpty())
            return;
        handleDispatch(message);
        if (!self)
            return;
    }
}

void SimConnectBackend::handleDispatch(const SimConnectMessage& message)
{
    if (!message.isValid())
        return;
    switch (message.id()) {
    case SimConnectMessage::Exception:
        onRecvException(message);
        break;
    case SimConnectMessage::Open:
        onRecvOpen(message);
        break;
    case SimConnectMessage::Quit:
        onRecvQuit();
        break;
    case SimConnectMessage::Event:
        onRecvEvent(message);
        break;
    case SimConnectMessage::SimObjectData:
        onRecvSimObjectData(message);
        break;
    case SimConnectMessage::WeatherObservation:
        onRecvWeatherObservation(message);
        break;
    default:
        if (unknownMessageLines.fetch_add(1) < MaxUnknownMessageLines)
            qDebug("[debug] handleDispatch unknown dwID=%u", unsigned(message.id()));
        break;
    }
}

void SimConnectBackend::onRecvOpen(const SimConnectMessage& message)
{
    platform::SimConnectOpen open;
    if (!platform::SimConnectOpen::decode(message, &open))
        return;
    // Set before anything is registered or requested, because the type decides on the tank levels,
    // and later on how radio and fuel values are read.
    d->simType = simTypeFromApplication(open.applicationName, open.applicationVersionMajor);
    AppLogger::instance()->log(AppLogger::Info, LogCategory,
                               QStringLiteral("connected to %1").arg(open.applicationName));

    // Definitions come before the requests below, which refer to them by number.
    registerDataDefinitions();
    registerFuelConfigDefinitions();
    if (isMsfs(d->simType))
        registerTankLevelsDefinition();

    // Set before the fuel request, which canSend() would otherwise refuse, and before connected(),
    // whose receivers may ask isConnected().
    d->connected = true;
    d->reconnectTimer->stop();

    requestAircraftData();
    if (canSend() && !d->fuelConfigRequested)
        makeFuelConfigRequest();

    // The flag is used up by this one Open message, which goes unannounced; the next one is
    // announced again.
    if (d->reopening) {
        d->reopening = false;
        return;
    }
    Q_EMIT connected();
}

void SimConnectBackend::onRecvQuit()
{
    AppLogger::instance()->log(AppLogger::Info, LogCategory, QStringLiteral("simulator quit"));
    // All state is reset before the signal goes out, so receivers already see a closed link
    // without a simulator type.
    closeConnection();
    d->connected = false;
    d->simType = NoSim;
    d->fuelConfigRequested = false;
    // The next aircraft then counts as the first one, and does not add a second fuel request to
    // the one onRecvOpen() makes.
    d->fuelConfigAircraft.clear();
    d->reopening = false;
    const QPointer<SimConnectBackend> self(this);
    Q_EMIT disconnected();
    // The simulator may come back, so retries start here, unless a receiver of the signal has
    // deleted the back-end.
    if (self && !d->reconnectTimer->isActive())
        d->reconnectTimer->start();
}

void SimConnectBackend::onRecvEvent(const SimConnectMessage& message)
{
    platform::SimConnectEvent event;
    if (!platform::SimConnectEvent::decode(message, &event))
        return;
    // The map runs from key to event number, so the number is searched among the values; an
    // unknown one is dropped. Returning right after the signal matters, since a receiver may
    // change the map and invalidate the iterator.
    for (auto it = d->eventNumbers.cbegin(); it != d->eventNumbers.cend(); ++it) {
        if (it.value() == event.eventId) {
            Q_EMIT eventReceived(it.key(), event.data);
            return;
        }
    }
}

void SimConnectBackend::onRecvException(const SimConnectMessage& message)
{
    platform::SimConnectException exception;
    if (!platform::SimConnectException::decode(message, &exception))
        return;
    // Both codes close the link, but only this one goes on retrying. The timer is started after
    // disconnect(), which stops it. Exceptions with other codes are ignored.
    if (exception.exception == 15) {
        const QPointer<SimConnectBackend> self(this);
        disconnect();
        if (self && !d->reconnectTimer->isActive())
            d->reconnectTimer->start();
    } else if (exception.exception == 2) {
        AppLogger::instance()->log(AppLogger::Error, LogCategory,
                                   QStringLiteral("Unsupported simulator version"));
        // The reconnect timer stays stopped, so this back-end makes no further attempt by itself.
        disconnect();
    }
}

void SimConnectBackend::onRecvSimObjectData(const SimConnectMessage& message)
{
    platform::SimConnectSimObjectData data;
    if (!platform::SimConnectSimObjectData::decode(message, &data))
        return;
    const quint32 request = data.requestId;

    if (request >= 1 && request <= AircraftDefinitionCount) {
        const Definition& def = aircraftDefinitions[request - 1];
        // A short answer is not stored even in part, as its values could not be matched to the
        // rows; the signal below still goes out with the earlier values.
        if (data.valueCount() >= def.count) {
            for (int i = 0; i < def.count; ++i)
                def.variables[i].store(d->aircraft, data.value(i), d->simType);
        }
        // A lone "|" means that model and type are both still empty. The first aircraft seen is
        // only remembered, because onRecvOpen() has already asked for its fuel configuration; a
        // different one later asks again.
        const QString aircraft = d->aircraft.aircraftModel + QLatin1Char('|') + d->aircraft.icaoType;
        if (aircraft != QLatin1String("|") && aircraft != d->fuelConfigAircraft) {
            const bool another = !d->fuelConfigAircraft.isEmpty();
            d->fuelConfigAircraft = aircraft;
            if (another && canSend())
                makeFuelConfigRequest();
        }
        Q_EMIT aircraftDataChanged(d->aircraft);
        return;
    }
    if (request == FuelConfigDefinition) {
        // Indexes up to 30 are read below, so a shorter answer is dropped whole.
        if (data.valueCount() < FuelConfigValueCount)
            return;
        Q_EMIT fuelConfigReceived(slice(data, 0, TankCount), slice(data, 9, TankCount),
                                  data.value(18), data.value(19), data.value(20),
                                  truncToInt(data.value(21)), slice(data, 22, 9));
        return;
    }
    if (request == TankLevelsDefinition) {
        // Two signals follow each other here, and a receiver of the first may delete the back-end.
        const QPointer<SimConnectBackend> self(this);
        if (data.valueCount() >= TankCount)
            Q_EMIT tankLevelsReceived(slice(data, 0, TankCount));
        if (self)
            Q_EMIT aircraftDataChanged(d->aircraft);
        return;
    }
    const auto pending = d->pendingOneShotReads.find(request);
    if (pending != d->pendingOneShotReads.end()) {
        // The id is copied and the entry erased before the signal, so each read is answered once
        // and a receiver can start another read without upsetting the iterator.
        const int requestId = pending.value();
        d->pendingOneShotReads.erase(pending);
        Q_EMIT simVarValueReceived(requestId, data.value(0));
        return;
    }
    // An answer to a request that is not known here still announces the record, though nothing in
    // it was changed by this message.
    Q_EMIT aircraftDataChanged(d->aircraft);
}

void SimConnectBackend::onRecvWeatherObservation(const SimConnectMessage& message)
{
    platform::SimConnectWeatherObservation observation;
    if (!platform::SimConnectWeatherObservation::decode(message, &observation))
        return;
    Q_EMIT weatherMetarReceived(observation.metar);
}
