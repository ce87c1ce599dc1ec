/*
 * Turns the back-end's write and request calls into SimConnect calls on d->connection. Sending
 * depends on canSend(): when it says no, the call is dropped silently, except that a one-shot read
 * still gets an answer. Definitions and event numbers are registered on first use, kept in d and
 * reused until the connection is replaced. A repositioning leads to such a replacement: a timer
 * closes the connection, clears these records and opens another.
 */
#include "sim/simconnectbackend.h"

#include "core/units.h"
#include "sim/simconnectbackend_p.h"

#include <QDebug>
#include <QtEndian>

#include <cmath>

namespace SC = platform::SimConnectConst;

namespace {

constexpr double FeetPerMetre = units::FeetPerMetre;
// Six 8-byte floats and two 4-byte words: 6 * 8 + 2 * 4 = 56.
constexpr int InitialPositionBytes = 56;

QByteArray float64Bytes(double value)
{
    QByteArray bytes(int(sizeof(double)), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Knots as the simulator's unsigned airspeed word: truncated toward zero, and defined for
// negative, NaN and huge inputs.
quint32 airspeedWord(double speed)
{
    // The negated comparison also catches NaN, for which every ordering test is false.
    if (!(speed > 0.0))
        return 0;
    // Converting a double beyond the range of quint32 is undefined behaviour, so large values stop
    // at the maximum; 250.9 passes both checks and becomes 250.
    if (speed >= 4294967295.0)
        return 0xFFFFFFFFu;
    return quint32(speed);
}

// The simulator's initial-position datum: six 64-bit floats, then the on-ground and airspeed
// words, little-endian and without gaps.
QByteArray initialPosition(double lat, double lon, double altMetres, double pitch, double bank,
                           double heading, bool onGround, double speed)
{
    QByteArray bytes(InitialPositionBytes, '\0');
    char* p = bytes.data();
    const double values[] = {lat, lon, altMetres * FeetPerMetre, pitch, bank, heading};
    for (double value : values) {
        qToLittleEndian(value, p);
        p += sizeof(double);
    }
    // The loop has moved p to offset 48, so the ground word fills bytes 48 to 51 and the airspeed
    // 52 to 55.
    qToLittleEndian(quint32(onGround ? 1 : 0), p);
    qToLittleEndian(airspeedWord(speed), p + 4);
    return bytes;
}

} // namespace

void SimConnectBackend::setData(const QString& name, double value)
{
    setData(name, value, QStringLiteral("number"));
}

// One definition is remembered per variable name. The same name and unit reuse its number; another
// unit takes a new number and replaces the entry, since a definition is registered with its unit.
void SimConnectBackend::setData(const QString& name, double value, const QString& unit)
{
    if (!canSend())
        return;
    quint32 definition = 0;
    const auto entry = d->writeDefinitions.constFind(name);
    if (entry != d->writeDefinitions.cend() && entry->unit == unit) {
        definition = entry->definition;
    } else {
        // The write range holds close to a million definitions; beyond that the write is dropped
        // rather than let a number run into another kind of definition.
        if (!d->takeWriteDefinition(&definition))
            return;
        d->connection->addToDataDefinition(definition, name.toUtf8(), unit.toUtf8(),
                                           SC::DatumFloat64, 0.0f, SC::Unused);
        d->writeDefinitions.insert(name, {definition, unit});
    }
    d->connection->setDataOnSimObject(definition, SC::UserObject, 0, 0, float64Bytes(value));
}

void SimConnectBackend::transmitEvent(const QString& event, quint32 data)
{
    if (!canSend())
        return;
    d->connection->transmitClientEvent(SC::UserObject, mapEvent(event), data, SC::PriorityHighest,
                                       SC::EventFlagGroupIsPriority);
}

// Numbers start at 200 on each connection, and a known name keeps its number. transmitEvent()
// calls this while building its arguments, so the mapping is made before the event that relies on
// it is sent.
quint32 SimConnectBackend::mapEvent(const QString& name)
{
    const auto known = d->eventNumbers.constFind(name);
    if (known != d->eventNumbers.cend())
        return known.value();
    const quint32 number = d->nextEventNumber++;
    d->eventNumbers.insert(name, number);
    d->connection->mapClientEventToSimEvent(number, name.toUtf8());
    return number;
}

// The first read uses request 100 with definition 101, the next 102 with 103. After 4998 and 4999
// the numbers jump to 1000000, past the write range.
void SimConnectBackend::requestSimVarOnce(const QString& var, const QString& unit, int requestId)
{
    quint32 request = 0;
    // canSend() is tested first so that a refused call uses up no number. The 0.0 is emitted
    // before this method returns, so a directly connected slot runs inside the call.
    if (!canSend() || !d->takeOneShotRequest(&request)) {
        Q_EMIT simVarValueReceived(requestId, 0.0);
        return;
    }
    // Recorded before the request goes out, so that the caller's requestId can be found from the
    // request number.
    d->pendingOneShotReads.insert(request, requestId);
    d->connection->addToDataDefinition(request + 1, var.toUtf8(), unit.toUtf8(), SC::DatumFloat64,
                                       0.0f, SC::Unused);
    d->connection->requestDataOnSimObject(request, request + 1, SC::UserObject, SC::PeriodOnce, 0,
                                          0, 0, 0);
}

void SimConnectBackend::setPosition(double lat, double lon, double altMetres, double pitch,
                                    double bank, double heading, bool onGround, double speed)
{
    if (!canSend())
        return;
    // One definition serves every jump on a connection; forgetConnectionRegistrations() clears the
    // flag so that the next connection gets its own.
    if (!d->positionDefined) {
        d->connection->addToDataDefinition(Private::PositionDefinition, "INITIAL POSITION",
                                           QByteArray(), SC::DatumInitPosition, 0.0f, SC::Unused);
        d->positionDefined = true;
    }
    d->connection->setDataOnSimObject(
        Private::PositionDefinition, SC::UserObject, 0, 0,
        initialPosition(lat, lon, altMetres, pitch, bank, heading, onGround, speed));
    // Shortly after the jump the back-end starts over on a fresh connection, without telling
    // the manager; every call gets its own timer.
    QTimer::singleShot(d->reopenDelayMs, Qt::CoarseTimer, this,
                       &SimConnectBackend::reopenAfterRepositioning);
}

void SimConnectBackend::reopenAfterRepositioning()
{
    // The connection may have gone during the delay, which leaves nothing to replace.
    if (!d->connection)
        return;
    d->reopening = true;
    closeConnection();
    d->connected = false;
    d->dispatchTimer->stop();
    // The old numbers mean nothing to a new connection: with the records kept, setData() would
    // write to a definition never added there.
    d->forgetConnectionRegistrations();
    d->fuelConfigRequested = false;
    // If the open fails, the reconnect timer takes over. It is left alone when already running,
    // because start() would begin its interval again.
    if (openConnection())
        d->dispatchTimer->start();
    else if (!d->reconnectTimer->isActive())
        d->reconnectTimer->start();
}

void SimConnectBackend::setCameraRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                              float heading)
{
    if (!canSend())
        return;
    d->connection->cameraSetRelative6DOF(dx, dy, dz, pitch, bank, heading);
}

void SimConnectBackend::setCameraSmoothRelative6DOF(float dx, float dy, float dz, float pitch,
                                                    float bank, float heading, float smoothTime)
{
    Q_UNUSED(smoothTime);
    if (!canSend())
        return;
    d->connection->cameraSetRelative6DOF(dx, dy, dz, pitch, bank, heading);
}

void SimConnectBackend::cameraZoomIn()
{
    transmitEvent(QStringLiteral("ZOOM_PLUS"), 0);
}

void SimConnectBackend::cameraZoomOut()
{
    transmitEvent(QStringLiteral("ZOOM_MINUS"), 0);
}

void SimConnectBackend::setWeatherObservation(const QString& text)
{
    if (!canSend())
        return;
    d->connection->weatherSetModeCustom();
    d->connection->weatherSetObservation(0, text.toUtf8());
}

void SimConnectBackend::requestWeatherObservation(double lat, double lon)
{
    if (!canSend())
        return;
    // Request number 1 lies in the fixed range 1 to 9, clear of the one-shot reads that start at
    // 100.
    d->connection->weatherRequestObservationAtNearestStation(1, float(lat), float(lon));
}

void SimConnectBackend::loadFlightPlan(const QString& path)
{
    if (!canSend())
        return;
    // A negative result means failure and is only logged. The unsigned cast prints the familiar
    // form, for instance 0x80004005 for -2147467259.
    const qint32 result = d->connection->flightPlanLoad(path.toUtf8());
    if (result < 0)
        qWarning() << "SimConnect_FlightPlanLoad failed:" << Qt::hex << Qt::showbase
                   << quint32(result);
}
