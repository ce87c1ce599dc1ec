/*
 * Stands in for SimConnect in memory: calls become entries in one log, and replies are raw byte
 * messages waiting in a queue per connection. A call travels from the connection object to
 * record(), which stores it and runs the onCall hook; the scripted facility simulator answers
 * there by building elements, wrapping them in messages and queueing them on the asking
 * connection. Fetching takes messages from that queue and first gives the onQueueEmpty hook a
 * chance to fill an empty one. The fake owns the connection states, so it must outlive both the
 * connection objects it hands out and the facility simulator attached to it.
 */
#include "support/fakesimconnect.h"

#include <QtEndian>

#include <algorithm>

using platform::SimConnectMessage;
using platform::SimConnectResult::Fail;
using platform::SimConnectResult::Ok;

// The handle given to the code under test. It holds no state beyond an index into the fake's
// m_connections, so closing or deleting it leaves the log and the connection's state there for the
// test to inspect.
class FakeSimConnectConnection : public platform::SimConnectConnection
{
public:
    FakeSimConnectConnection(FakeSimConnect* fake, int index)
        : m_fake(fake)
        , m_index(index)
    {
    }

    // Only marks the state closed. The entry stays in the list because later connections are
    // addressed by position; messages still queued remain counted but are no longer handed out.
    qint32 close() override
    {
        m_fake->m_connections[m_index].open = false;
        m_fake->record(m_index, "Close", {});
        return Ok;
    }

    // Takes the oldest queued message. Fetches are not logged, so polling does not fill the call
    // list. An empty queue and a closed connection both give Fail, which leaves the caller's
    // message untouched.
    qint32 getNextDispatch(SimConnectMessage* message) override
    {
        auto& state = m_fake->m_connections[m_index];
        // The hook runs only for an open connection with nothing queued, and before emptiness is
        // reported, so messages it adds are delivered by this same fetch.
        if (state.open && state.messages.isEmpty() && m_fake->onQueueEmpty)
            m_fake->onQueueEmpty(m_index);
        // Looked up again because the hook may have opened another connection, and a growing list
        // can move its entries and leave the first reference dangling. The hook may also have
        // closed this connection, hence the second check of open.
        auto& current = m_fake->m_connections[m_index];
        if (!current.open || current.messages.isEmpty())
            return Fail;
        message->bytes = current.messages.dequeue();
        return Ok;
    }

    // Logs one entry, then drains the queue through getNextDispatch, so the empty-queue hook works
    // here too. Messages that the handler itself queues on this connection are delivered in the
    // same loop, and a handler that closes the connection ends it.
    qint32 callDispatch(const std::function<void(const SimConnectMessage&)>& handler) override
    {
        m_fake->record(m_index, "CallDispatch", {});
        SimConnectMessage message;
        while (getNextDispatch(&message) >= 0)
            handler(message);
        return Ok;
    }

    // Keeps the argument order of the call, since dataDefinitions() later reads the definition id,
    // name and unit back from positions 0, 1 and 2.
    qint32 addToDataDefinition(quint32 defineId, const QByteArray& datumName,
                               const QByteArray& unitsName, quint32 datumType, float epsilon,
                               quint32 datumId) override
    {
        m_fake->record(m_index, "AddToDataDefinition",
                       {defineId, datumName, unitsName, datumType, epsilon, datumId});
        return Ok;
    }

    qint32 clearDataDefinition(quint32 defineId) override
    {
        m_fake->record(m_index, "ClearDataDefinition", {defineId});
        return Ok;
    }

    qint32 requestDataOnSimObject(quint32 requestId, quint32 defineId, quint32 objectId,
                                  quint32 period, quint32 flags, quint32 origin, quint32 interval,
                                  quint32 limit) override
    {
        m_fake->record(m_index, "RequestDataOnSimObject",
                       {requestId, defineId, objectId, period, flags, origin, interval, limit});
        return Ok;
    }

    // The payload goes into the call's data member, while the argument list carries its byte
    // count. Two doubles, for example, appear as a last argument of 16 with the 16 raw bytes
    // beside it.
    qint32 setDataOnSimObject(quint32 defineId, quint32 objectId, quint32 flags, quint32 arrayCount,
                              const QByteArray& data) override
    {
        m_fake->record(m_index, "SetDataOnSimObject",
                       {defineId, objectId, flags, arrayCount, quint32(data.size())}, data);
        return Ok;
    }

    qint32 mapClientEventToSimEvent(quint32 eventId, const QByteArray& eventName) override
    {
        m_fake->record(m_index, "MapClientEventToSimEvent", {eventId, eventName});
        return Ok;
    }

    qint32 transmitClientEvent(quint32 objectId, quint32 eventId, quint32 data, quint32 groupId,
                               quint32 flags) override
    {
        m_fake->record(m_index, "TransmitClientEvent", {objectId, eventId, data, groupId, flags});
        return Ok;
    }

    qint32 cameraSetRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                 float heading) override
    {
        m_fake->record(m_index, "CameraSetRelative6DOF", {dx, dy, dz, pitch, bank, heading});
        return Ok;
    }

    qint32 weatherSetModeCustom() override
    {
        m_fake->record(m_index, "WeatherSetModeCustom", {});
        return Ok;
    }

    qint32 weatherSetObservation(quint32 seconds, const QByteArray& metar) override
    {
        m_fake->record(m_index, "WeatherSetObservation", {seconds, metar});
        return Ok;
    }

    qint32 weatherRequestObservationAtNearestStation(quint32 requestId, float lat,
                                                     float lon) override
    {
        m_fake->record(m_index, "WeatherRequestObservationAtNearestStation", {requestId, lat, lon});
        return Ok;
    }

    // Logged before the result is returned, so a load that the test has made fail still shows up
    // in the calls.
    qint32 flightPlanLoad(const QByteArray& path) override
    {
        m_fake->record(m_index, "FlightPlanLoad", {path});
        return m_fake->flightPlanLoadResult;
    }

    // This and the three facility requests below share one pattern: record() runs the onCall hook
    // before the result is looked up. A scripted answer is therefore already queued when the call
    // returns, and a failure set with setCallResult is still logged.
    qint32 addToFacilityDefinition(quint32 defineId, const QByteArray& fieldName) override
    {
        m_fake->record(m_index, "AddToFacilityDefinition", {defineId, fieldName});
        return m_fake->callResult("AddToFacilityDefinition");
    }

    qint32 requestFacilitiesList(quint32 listType, quint32 requestId) override
    {
        m_fake->record(m_index, "RequestFacilitiesList", {listType, requestId});
        return m_fake->callResult("RequestFacilitiesList");
    }

    qint32 requestFacilityData(quint32 defineId, quint32 requestId, const QByteArray& icao,
                               const QByteArray& region) override
    {
        m_fake->record(m_index, "RequestFacilityData", {defineId, requestId, icao, region});
        return m_fake->callResult("RequestFacilityData");
    }

    // The type character is stored as a one-byte array because the log keeps texts as QByteArray.
    // A zero type gives one zero byte rather than an empty array. The logged name has an
    // underscore, and setCallResult must use that same spelling.
    qint32 requestFacilityDataEx1(quint32 defineId, quint32 requestId, const QByteArray& icao,
                                  const QByteArray& region, char type) override
    {
        m_fake->record(m_index, "RequestFacilityData_EX1",
                       {defineId, requestId, icao, region, QByteArray(1, type)});
        return m_fake->callResult("RequestFacilityData_EX1");
    }

private:
    FakeSimConnect* m_fake;
    int m_index;
};

FakeSimConnect::FakeSimConnect()
{
    platform::setSimConnectApiOverride(this);
}

// Clears the override only while this fake is still the installed one, so destroying an older fake
// does not uninstall a newer one.
FakeSimConnect::~FakeSimConnect()
{
    if (platform::simConnectApi() == this)
        platform::setSimConnectApiOverride(nullptr);
}

// Each attempt is counted, but a failed one adds neither a client name nor a connection, so
// indexes number successful opens only: after one failure and one success there are two attempts
// and a single connection with index 0.
qint32 FakeSimConnect::open(const QByteArray& clientName, quint32 configIndex,
                            std::unique_ptr<platform::SimConnectConnection>* connection)
{
    Q_UNUSED(configIndex);
    ++m_openAttempts;
    if (!openSucceeds) {
        connection->reset();
        return Fail;
    }
    m_clientNames.append(clientName);
    // The state must be added before the handle is made, because latestConnection() is the size
    // minus one and has to name the new entry. The automatic open message relies on this too, as
    // queueOpen targets the last connection.
    m_connections.append(ConnectionState());
    connection->reset(new FakeSimConnectConnection(this, latestConnection()));
    if (m_autoOpen)
        queueOpen(m_autoOpenName, m_autoOpenVersion);
    return Ok;
}

void FakeSimConnect::setAutoOpenMessage(const QByteArray& applicationName, quint32 versionMajor)
{
    m_autoOpen = true;
    m_autoOpenName = applicationName;
    m_autoOpenVersion = versionMajor;
}

void FakeSimConnect::clearAutoOpenMessage()
{
    m_autoOpen = false;
}

// An index that was never opened, including -1, gives false instead of an out-of-range access.
bool FakeSimConnect::isOpen(int connection) const
{
    return connection >= 0 && connection < connectionCount() && m_connections[connection].open;
}

// Filters the log in call order. A negative connection matches all of them, and the function name
// must equal the logged one exactly.
QList<FakeSimConnect::Call> FakeSimConnect::callsOf(const QByteArray& function, int connection) const
{
    QList<Call> result;
    for (const Call& call : m_calls) {
        if (call.function == function && (connection < 0 || call.connection == connection))
            result.append(call);
    }
    return result;
}

// Rebuilds the definitions by replaying the log in order instead of keeping separate state. Adding
// A and B to definition 1, clearing it and then adding C leaves 1 with just C. A cleared
// definition has no key until something is added again, and calls dropped by clearCalls() no
// longer count.
QMap<quint32, QList<FakeSimConnect::Variable>> FakeSimConnect::dataDefinitions(int connection) const
{
    QMap<quint32, QList<Variable>> definitions;
    for (const Call& call : m_calls) {
        if (call.connection != connection)
            continue;
        if (call.function == "AddToDataDefinition")
            definitions[call.args[0].toUInt()].append({call.args[1].toByteArray(),
                                                       call.args[2].toByteArray()});
        else if (call.function == "ClearDataDefinition")
            definitions.remove(call.args[0].toUInt());
    }
    return definitions;
}

// The single entry point for logging. The call is stored before the hook runs, so a hook that
// looks at calls() finds the current one as the last entry.
void FakeSimConnect::record(int connection, const QByteArray& function, const QVariantList& args,
                            const QByteArray& data)
{
    m_calls.append({connection, function, args, data});
    if (onCall)
        onCall(m_calls.last());
}

// A later result for the same function replaces the earlier one and holds until it is set again.
// Only the four facility calls consult this table; FlightPlanLoad has its own member.
void FakeSimConnect::setCallResult(const QByteArray& function, qint32 result)
{
    m_callResults.insert(function, result);
}

qint32 FakeSimConnect::callResult(const QByteArray& function) const
{
    return m_callResults.value(function, Ok);
}

// Unknown indexes are dropped silently. A closed connection still accepts messages, but they stay
// in its queue because fetching stops at the open check.
void FakeSimConnect::queueMessageOn(int connection, const QByteArray& raw)
{
    if (connection < 0 || connection >= connectionCount())
        return;
    m_connections[connection].messages.enqueue(raw);
}

// Targets the newest connection even if it has been closed. Before the first open the message is
// discarded rather than saved, so queue only after the code under test has connected.
void FakeSimConnect::queueMessage(const QByteArray& raw)
{
    if (m_connections.isEmpty())
        return;
    m_connections.last().messages.enqueue(raw);
}

void FakeSimConnect::queueOpen(const QByteArray& applicationName, quint32 versionMajor)
{
    queueMessage(openMessage(applicationName, versionMajor));
}

void FakeSimConnect::queueQuit()
{
    queueMessage(quitMessage());
}

void FakeSimConnect::queueException(quint32 exception)
{
    queueMessage(exceptionMessage(exception));
}

void FakeSimConnect::queueEvent(quint32 groupId, quint32 eventId, quint32 data)
{
    queueMessage(eventMessage(groupId, eventId, data));
}

// Leaves the define count at its default, so the message claims exactly the number of values it
// carries. For a mismatched count, build it with dataMessage and pass it to queueMessage.
void FakeSimConnect::queueData(quint32 requestId, quint32 defineId, const QList<double>& values)
{
    queueMessage(dataMessage(requestId, defineId, values));
}

void FakeSimConnect::queueWeatherObservation(quint32 requestId, const QByteArray& metar)
{
    queueMessage(weatherObservationMessage(requestId, metar));
}

// A negative index means the latest connection. With none opened that is -1 again, which the range
// check turns into 0.
int FakeSimConnect::queuedMessages(int connection) const
{
    if (connection < 0)
        connection = latestConnection();
    if (connection < 0 || connection >= connectionCount())
        return 0;
    return int(m_connections[connection].messages.size());
}

namespace {

// Writes in place without a bounds check, so the array must already reach offset + 4. The explicit
// byte order keeps the messages identical on any host.
void putUInt32(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

} // namespace

// Starts the other builders: a zero-filled buffer of the full message size with the size at byte 0
// and the id at byte 8. totalSize includes these first 12 bytes and must be at least 12. Fields a
// builder leaves alone read as zero.
QByteArray FakeSimConnect::header(quint32 id, int totalSize)
{
    QByteArray bytes(totalSize, '\0');
    putUInt32(bytes, 0, quint32(totalSize));
    putUInt32(bytes, 4, 4);
    putUInt32(bytes, 8, id);
    return bytes;
}

QByteArray FakeSimConnect::openMessage(const QByteArray& applicationName, quint32 versionMajor)
{
    // Name block, then major, minor, build major and minor of the application and of SimConnect,
    // and two reserved words.
    const int size = platform::SimConnectOpen::VersionMajorOffset + 10 * 4;
    QByteArray bytes = header(SimConnectMessage::Open, size);
    const QByteArray name = applicationName.left(platform::SimConnectOpen::ApplicationNameBytes);
    // Replaces as many bytes as it inserts, so the buffer keeps its length and the offsets after
    // the name stay valid. The other builders insert text the same way.
    bytes.replace(platform::SimConnectOpen::ApplicationNameOffset, int(name.size()), name);
    putUInt32(bytes, platform::SimConnectOpen::VersionMajorOffset, versionMajor);
    return bytes;
}

QByteArray FakeSimConnect::quitMessage()
{
    return header(SimConnectMessage::Quit, SimConnectMessage::HeaderSize);
}

// The 24 bytes are the 12-byte header and three words, of which only the first is filled.
QByteArray FakeSimConnect::exceptionMessage(quint32 exception)
{
    QByteArray bytes = header(SimConnectMessage::Exception, 24);
    putUInt32(bytes, 12, exception);
    return bytes;
}

QByteArray FakeSimConnect::eventMessage(quint32 groupId, quint32 eventId, quint32 data)
{
    QByteArray bytes = header(SimConnectMessage::Event, 24);
    putUInt32(bytes, 12, groupId);
    putUInt32(bytes, 16, eventId);
    putUInt32(bytes, 20, data);
    return bytes;
}

// Packs the values as consecutive 64-bit floats, so three values take 24 bytes after DataOffset.
// The message presents itself as entry 1 of 1. A non-negative defineCount changes the claimed
// number only, which lets a test send a message whose count disagrees with its length.
QByteArray FakeSimConnect::dataMessage(quint32 requestId, quint32 defineId,
                                       const QList<double>& values, int defineCount)
{
    using Data = platform::SimConnectSimObjectData;
    const int size = Data::DataOffset + int(values.size()) * 8;
    QByteArray bytes = header(SimConnectMessage::SimObjectData, size);
    putUInt32(bytes, Data::RequestIdOffset, requestId);
    putUInt32(bytes, Data::DefineIdOffset, defineId);
    putUInt32(bytes, Data::EntryNumberOffset, 1);
    putUInt32(bytes, Data::OutOfOffset, 1);
    putUInt32(bytes, Data::DefineCountOffset,
              quint32(defineCount < 0 ? int(values.size()) : defineCount));
    for (int i = 0; i < values.size(); ++i)
        qToLittleEndian(values[i], bytes.data() + Data::DataOffset + i * 8);
    return bytes;
}

QByteArray FakeSimConnect::weatherObservationMessage(quint32 requestId, const QByteArray& metar)
{
    using Obs = platform::SimConnectWeatherObservation;
    // The extra byte stays zero from header() and ends the text, even for an empty report.
    QByteArray bytes = header(SimConnectMessage::WeatherObservation,
                              Obs::MetarOffset + int(metar.size()) + 1);
    putUInt32(bytes, Obs::RequestIdOffset, requestId);
    bytes.replace(Obs::MetarOffset, int(metar.size()), metar);
    return bytes;
}

// The size follows the idents really present, while claimedEntries changes just the count field,
// as in dataMessage. An empty list is valid and gives a message that stops at EntriesOffset.
QByteArray FakeSimConnect::airportListMessage(quint32 requestId, const QList<QByteArray>& idents,
                                              quint32 partNumber, quint32 partCount,
                                              int claimedEntries)
{
    using List = platform::SimConnectAirportList;
    QByteArray bytes = header(SimConnectMessage::AirportList,
                              List::EntriesOffset + int(idents.size()) * List::EntryBytes);
    putUInt32(bytes, List::RequestIdOffset, requestId);
    putUInt32(bytes, List::EntryCountOffset,
              quint32(claimedEntries < 0 ? int(idents.size()) : claimedEntries));
    putUInt32(bytes, List::PartNumberOffset, partNumber);
    putUInt32(bytes, List::PartCountOffset, partCount);
    // An entry: ident (up to 8 bytes and its zero), region at 9, then latitude, longitude and
    // altitude as 64-bit floats from 12; only the ident is ever read.
    for (int i = 0; i < idents.size(); ++i) {
        const QByteArray ident = idents[i].left(8);
        bytes.replace(List::EntriesOffset + i * List::EntryBytes, int(ident.size()), ident);
    }
    return bytes;
}

// The message length follows the element given, so a truncated element yields a shorter message
// whose size field still agrees with its bytes.
QByteArray FakeSimConnect::facilityDataMessage(quint32 requestId, quint32 elementType,
                                               const QByteArray& element)
{
    using Data = platform::SimConnectFacilityData;
    QByteArray bytes = header(SimConnectMessage::FacilityData, Data::DataOffset + int(element.size()));
    putUInt32(bytes, Data::RequestIdOffset, requestId);
    putUInt32(bytes, Data::TypeOffset, elementType);
    bytes.replace(Data::DataOffset, int(element.size()), element);
    return bytes;
}

QByteArray FakeSimConnect::facilityDataEndMessage(quint32 requestId)
{
    using End = platform::SimConnectFacilityDataEnd;
    QByteArray bytes = header(SimConnectMessage::FacilityDataEnd, End::RequestIdOffset + 4);
    putUInt32(bytes, End::RequestIdOffset, requestId);
    return bytes;
}

namespace {

// Little-endian packing of element fields at fixed offsets, as the simulator lays them out.
class ElementBytes
{
public:
    explicit ElementBytes(int size)
        : m_bytes(size, '\0')
    {
    }
    ElementBytes& i32(int offset, qint32 value)
    {
        qToLittleEndian(value, m_bytes.data() + offset);
        return *this;
    }
    ElementBytes& u32(int offset, quint32 value)
    {
        qToLittleEndian(value, m_bytes.data() + offset);
        return *this;
    }
    ElementBytes& f32(int offset, float value)
    {
        qToLittleEndian(value, m_bytes.data() + offset);
        return *this;
    }
    ElementBytes& f64(int offset, double value)
    {
        qToLittleEndian(value, m_bytes.data() + offset);
        return *this;
    }
    // Text in a block of `width` bytes, cut so that a zero byte always ends it.
    ElementBytes& text(int offset, const QByteArray& value, int width)
    {
        // With a width of 8 at most 7 characters survive, so ABCDEFGHIJ becomes ABCDEFG; the
        // untouched eighth byte is the ending zero.
        const QByteArray cut = value.left(width - 1);
        m_bytes.replace(offset, int(cut.size()), cut);
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Sent for every refusal, whatever its cause, so tests cannot tell the reasons apart by this code.
constexpr quint32 AnyException = 1;
constexpr int NameBytes = 64;

} // namespace

// Takes over both hooks of the fake, replacing what a test had set there. They capture this
// object, which is why the destructor has to clear them.
FakeFacilitySimulator::FakeFacilitySimulator(FakeSimConnect* fake)
    : m_fake(fake)
{
    m_fake->onCall = [this](const FakeSimConnect::Call& call) { onCall(call); };
    m_fake->onQueueEmpty = [this](int connection) { flushHeld(connection); };
}

FakeFacilitySimulator::~FakeFacilitySimulator()
{
    m_fake->onCall = nullptr;
    m_fake->onQueueEmpty = nullptr;
}

// Runs inside the fake's record(), before the call returns to its caller. Each branch checks the
// configured result first, so a call scripted to fail registers nothing and gets no answer.
void FakeFacilitySimulator::onCall(const FakeSimConnect::Call& call)
{
    const auto arg = [&call](int i) { return call.args.value(i); };
    if (call.function == "AddToFacilityDefinition") {
        if (m_fake->callResult(call.function) >= 0)
            m_registered[call.connection].insert(arg(0).toUInt());
    } else if (call.function == "RequestFacilitiesList") {
        if (m_fake->callResult(call.function) >= 0)
            answerList(call.connection, arg(1).toUInt());
    } else if (call.function == "RequestFacilityData") {
        if (m_fake->callResult(call.function) >= 0)
            answerFacility(call.connection, arg(0).toUInt(), arg(1).toUInt(),
                           arg(2).toByteArray(), arg(3).toByteArray(), 0);
    } else if (call.function == "RequestFacilityData_EX1") {
        if (m_fake->callResult(call.function) >= 0)
            answerFacility(call.connection, arg(0).toUInt(), arg(1).toUInt(),
                           arg(2).toByteArray(), arg(3).toByteArray(),
                           arg(4).toByteArray().left(1).append(char(0)).at(0));
    }
}

// Collects the idents of the held airports and then listedOnly, and cuts them into numbered parts.
// With a part size of 2, five idents give parts of 2, 2 and 1, numbered 0 to 2, each stating a
// count of 3.
void FakeFacilitySimulator::answerList(int connection, quint32 requestId)
{
    if (listAnswer == Answer::Never)
        return;
    if (listAnswer == Answer::ExceptionsOnly) {
        send(connection, {FakeSimConnect::exceptionMessage(AnyException)});
        return;
    }
    QList<QByteArray> idents;
    for (const Airport& airport : std::as_const(airports))
        idents.append(airport.ident);
    idents.append(listedOnly);
    QList<QList<QByteArray>> parts;
    // At least 1, since a step of zero would never end the loop below.
    const int perPart = qMax(1, listPartSize);
    for (int i = 0; i < idents.size(); i += perPart)
        parts.append(idents.mid(i, perPart));
    // With no idents one empty part is still sent, so the asker receives a complete list of
    // nothing instead of waiting.
    if (parts.isEmpty())
        parts.append(QList<QByteArray>());
    QList<QByteArray> messages;
    for (int i = 0; i < parts.size(); ++i)
        messages.append(FakeSimConnect::airportListMessage(requestId, parts[i], quint32(i),
                                                           quint32(parts.size())));
    // Reverses the sending order only. The parts keep their numbers, so the first message to
    // arrive is the one with the highest number.
    if (listPartsReversed)
        std::reverse(messages.begin(), messages.end());
    send(connection, messages);
}

// Answers one request with its elements and an end message, or with a single exception when the
// facility is not found or the definition is unregistered on this connection. Only requests
// answered with elements enter m_answered; refused and ignored ones do not.
void FakeFacilitySimulator::answerFacility(int connection, quint32 definition, quint32 requestId,
                                           const QByteArray& icao, const QByteArray& region,
                                           char type)
{
    if (facilityAnswer == Answer::Never)
        return;
    bool found = false;
    const QList<Element> elements = elementsFor(definition, icao, region, type, &found);
    if (facilityAnswer == Answer::ExceptionsOnly || !found
        || !m_registered.value(connection).contains(definition)) {
        send(connection, {FakeSimConnect::exceptionMessage(AnyException)});
        return;
    }
    m_answered.append(definition);
    QList<Element> ordered = elements;
    // Moves the facility element behind its children, so A, B, C becomes B, C, A. The end message
    // is added later and remains last.
    if (order == Order::ChildrenFirst && ordered.size() > 1)
        ordered.append(ordered.takeFirst());
    QList<QByteArray> messages;
    for (const Element& element : ordered) {
        // Cuts the element bytes only; the message around them stays well formed. An element
        // already shorter than truncatedBytes is unchanged.
        const QByteArray bytes = truncatedTypes.contains(element.first)
                                     ? element.second.left(truncatedBytes)
                                     : element.second;
        messages.append(FakeSimConnect::facilityDataMessage(requestId, element.first, bytes));
    }
    messages.append(FakeSimConnect::facilityDataEndMessage(requestId));

    if (order != Order::Interleaved) {
        send(connection, messages);
        return;
    }
    // The first answer of a pair is kept back and nothing is queued yet. If no second request
    // follows, flushHeld releases it at the next fetch that finds the queue empty.
    if (m_held.isEmpty()) {
        m_held = messages;
        m_heldConnection = connection;
        return;
    }
    // Alternates the two answers, newer one first, and appends the rest of the longer one. Held
    // A1, A2, Aend and new B1, Bend come out as B1, A1, Bend, A2, Aend, so each answer keeps its
    // own order. The hold is then empty and the next request starts a new pair.
    QList<QByteArray> mixed;
    for (int i = 0; i < qMax(m_held.size(), messages.size()); ++i) {
        if (i < messages.size())
            mixed.append(messages[i]);
        if (i < m_held.size())
            mixed.append(m_held[i]);
    }
    m_held.clear();
    send(connection, mixed);
}

void FakeFacilitySimulator::send(int connection, const QList<QByteArray>& messages)
{
    for (const QByteArray& message : messages)
        m_fake->queueMessageOn(connection, message);
}

// The fake's empty-queue hook. It acts only for the connection whose answer is held, and the
// waiting fetch then returns the first released message.
void FakeFacilitySimulator::flushHeld(int connection)
{
    if (connection != m_heldConnection || m_held.isEmpty())
        return;
    const QList<QByteArray> held = m_held;
    m_held.clear();
    send(connection, held);
}

// Turns the records into a flat list of type codes and bytes, parents before children. found is
// separate from the list so that the caller can refuse unknown facilities and definitions with an
// exception.
QList<FakeFacilitySimulator::Element>
FakeFacilitySimulator::elementsFor(quint32 definition, const QByteArray& icao,
                                   const QByteArray& region, char type, bool* found) const
{
    QList<Element> out;
    *found = false;
    // Airport definitions look up by ident alone and ignore region and type. The search does not
    // stop at a match, so of two airports with the same ident the last one is used.
    if (definition >= 1001 && definition <= 1008) {
        const Airport* airport = nullptr;
        for (const Airport& candidate : airports) {
            if (candidate.ident == icao)
                airport = &candidate;
        }
        if (!airport)
            return out;
        *found = true;
        const auto legs = [&out](const QList<Leg>& list) {
            for (const Leg& leg : list)
                out.append({7, legElement(leg)});
        };
        // Elements carry no link to their parent, so order is what ties legs to their owner. A
        // departure with one common leg and a runway transition of two legs comes out as codes 10,
        // 7, 12, 7, 7.
        const auto procedure = [&](quint32 code, const Procedure& p) {
            out.append({code, nameElement(p.name)});
            legs(p.legs);
            for (const RunwayTransition& t : p.runwayTransitions) {
                out.append({12, runwayTransitionElement(t)});
                legs(t.legs);
            }
            for (const EnrouteTransition& t : p.enrouteTransitions) {
                out.append({13, nameElement(t.name)});
                legs(t.legs);
            }
        };
        switch (definition) {
        case 1001:
            out.append({0, airportCountsElement(*airport)});
            break;
        case 1002:
            out.append({0, airportBasicElement(*airport)});
            break;
        case 1003:
            out.append({0, airportIdentElement(*airport)});
            for (const Frequency& f : airport->frequencies)
                out.append({3, frequencyElement(f)});
            break;
        case 1005:
            out.append({0, airportIdentElement(*airport)});
            for (const Runway& r : airport->runways) {
                out.append({1, runwayElement(r)});
                // The threshold of each end comes as an element of its own.
                out.append({2, ElementBytes(4).f32(0, 0).bytes()});
            }
            break;
        // Legs use code 7 inside transitions, 8 on the final part and 9 on the missed part, so the
        // receiver can tell them apart although legElement builds all three. Departures and
        // arrivals follow in the same answer.
        case 1007:
            out.append({0, airportIdentElement(*airport)});
            for (const Approach& a : airport->approaches) {
                out.append({5, approachElement(a)});
                for (const QList<Leg>& t : a.transitions) {
                    out.append({6, ElementBytes(32).bytes()});
                    legs(t);
                }
                for (const Leg& leg : a.finalLegs)
                    out.append({8, legElement(leg)});
                for (const Leg& leg : a.missedLegs)
                    out.append({9, legElement(leg)});
            }
            for (const Procedure& p : airport->departures)
                procedure(10, p);
            for (const Procedure& p : airport->arrivals)
                procedure(11, p);
            break;
        // Parkings, points, paths and names go out as four consecutive groups, each in its list's
        // own order.
        case 1008:
            out.append({0, airportIdentElement(*airport)});
            for (const TaxiParking& p : airport->parkings)
                out.append({15, taxiParkingElement(p)});
            for (const TaxiPoint& p : airport->taxiPoints)
                out.append({14, taxiPointElement(p)});
            for (const TaxiPath& p : airport->taxiPaths)
                out.append({16, taxiPathElement(p)});
            for (const QByteArray& name : airport->taxiNames)
                out.append({17, nameElement(name)});
            break;
        // An airport was found, but the definition number has no layout here, so found is taken
        // back and the request ends in an exception.
        default:
            *found = false;
            break;
        }
        return out;
    }
    // An empty region accepts any region, in which case the first record with the ident wins,
    // since the loops below return at their first match.
    const auto matches = [&](const QByteArray& ident, const QByteArray& itsRegion) {
        return ident == icao && (region.isEmpty() || itsRegion == region);
    };
    if (definition == 2001 || definition == 2002) {
        // Waypoints are the only kind that checks the type: 0 from the plain request and 'W' pass,
        // while another letter counts as not found.
        if (type != 0 && type != 'W')
            return out;
        for (const Waypoint& w : waypoints) {
            if (!matches(w.ident, w.region))
                continue;
            *found = true;
            out.append({21, waypointElement(w)});
            // Both definitions send the waypoint itself; 2001 adds its routes as child elements,
            // and 2002 leaves them out.
            if (definition == 2001) {
                for (const Route& r : w.routes)
                    out.append({22, routeElement(r)});
            }
            return out;
        }
    } else if (definition == 2003) {
        for (const Ndb& n : ndbs) {
            if (matches(n.ident, n.region)) {
                *found = true;
                out.append({20, ndbElement(n)});
                return out;
            }
        }
    } else if (definition == 2004) {
        for (const Vor& v : vors) {
            if (matches(v.ident, v.region)) {
                *found = true;
                out.append({19, vorElement(v)});
                return out;
            }
        }
    }
    return out;
}

// Gives the list sizes, which should match the number of elements the detail definitions deliver
// because both come from the same record. The layout is full: 8 bytes of ident and seven 32-bit
// numbers make 36.
QByteArray FakeFacilitySimulator::airportCountsElement(const Airport& airport)
{
    return ElementBytes(36)
        .text(0, airport.ident, 8)
        .i32(8, qint32(airport.runways.size()))
        .i32(12, 0)
        .i32(16, qint32(airport.frequencies.size()))
        .i32(20, 0)
        .i32(24, qint32(airport.approaches.size()))
        .i32(28, qint32(airport.departures.size()))
        .i32(32, qint32(airport.arrivals.size()))
        .bytes();
}

// The name occupies the last 64 of the 104 bytes and keeps at most 63 characters.
QByteArray FakeFacilitySimulator::airportBasicElement(const Airport& airport)
{
    return ElementBytes(104)
        .text(0, airport.ident, 8)
        .text(8, airport.region, 8)
        .f64(16, airport.lat)
        .f64(24, airport.lon)
        .f64(32, airport.altitude)
        .text(40, airport.name, 64)
        .bytes();
}

// Opens the detail answers so that the children have a facility element before them. The ident is
// cut to 7 characters here, whereas the airport list allows 8.
QByteArray FakeFacilitySimulator::airportIdentElement(const Airport& airport)
{
    return ElementBytes(8).text(0, airport.ident, 8).bytes();
}

// Bytes 60 to 71 and 88 to 99 are not written and stay zero. The value at 36 is fixed, so a test
// cannot vary it through Runway.
QByteArray FakeFacilitySimulator::runwayElement(const Runway& r)
{
    return ElementBytes(100)
        .f64(0, r.lat)
        .f64(8, r.lon)
        .f64(16, r.altitude)
        .f32(24, r.heading)
        .f32(28, r.length)
        .f32(32, r.width)
        .f32(36, 1000.0f)
        .i32(40, r.surface)
        .i32(44, r.primaryNumber)
        .i32(48, r.primaryDesignator)
        .text(52, r.primaryIls, 8)
        .i32(72, r.secondaryNumber)
        .i32(76, r.secondaryDesignator)
        .text(80, r.secondaryIls, 8)
        .bytes();
}

QByteArray FakeFacilitySimulator::frequencyElement(const Frequency& f)
{
    return ElementBytes(8 + NameBytes).i32(0, f.type).i32(4, f.frequency).text(8, f.name, NameBytes).bytes();
}

// The fix type is a character in the record but a 32-bit number in the element, so 'W' is written
// as 87. Legs and routes widen theirs likewise. Bytes 4, 32 and 40 onward stay zero.
QByteArray FakeFacilitySimulator::approachElement(const Approach& a)
{
    return ElementBytes(48)
        .i32(0, a.type)
        .i32(8, a.runwayNumber)
        .i32(12, a.runwayDesignator)
        .text(16, a.fafIcao, 8)
        .text(24, a.fafRegion, 8)
        .i32(36, qint32(a.fafType))
        .bytes();
}

// Packed without gaps: 4 bytes of type, two texts of 8, the fix type and three floats make 36. A
// new field would have to change the size as well.
QByteArray FakeFacilitySimulator::legElement(const Leg& leg)
{
    return ElementBytes(36)
        .i32(0, leg.type)
        .text(4, leg.fixIcao, 8)
        .text(12, leg.fixRegion, 8)
        .i32(20, qint32(leg.fixType))
        .f32(24, leg.altitude1)
        .f32(28, leg.altitude2)
        .f32(32, leg.speedLimit)
        .bytes();
}

// Shared by procedures, enroute transitions and taxi names; the type code sent with it tells them
// apart. Names keep up to 31 characters.
QByteArray FakeFacilitySimulator::nameElement(const QByteArray& name)
{
    return ElementBytes(32).text(0, name, 32).bytes();
}

QByteArray FakeFacilitySimulator::runwayTransitionElement(const RunwayTransition& t)
{
    return ElementBytes(8).i32(0, t.runwayNumber).i32(4, t.runwayDesignator).bytes();
}

// The words at 4 and 20 have no counterpart in the record and read as zero.
QByteArray FakeFacilitySimulator::taxiParkingElement(const TaxiParking& p)
{
    return ElementBytes(40)
        .i32(0, p.type)
        .i32(8, p.name)
        .i32(12, p.suffix)
        .u32(16, p.number)
        .f32(24, p.heading)
        .f32(28, p.radius)
        .f32(32, p.biasX)
        .f32(36, p.biasZ)
        .bytes();
}

QByteArray FakeFacilitySimulator::taxiPointElement(const TaxiPoint& p)
{
    return ElementBytes(16).i32(0, p.type).i32(4, p.orientation).f32(8, p.biasX).f32(12, p.biasZ).bytes();
}

// Bytes 16 to 27 stay zero; start, end and nameIndex are copied as given, without a check against
// the airport's lists.
QByteArray FakeFacilitySimulator::taxiPathElement(const TaxiPath& p)
{
    return ElementBytes(40)
        .i32(0, p.type)
        .u32(4, p.width)
        .i32(8, p.runwayNumber)
        .i32(12, p.runwayDesignator)
        .i32(28, p.start)
        .i32(32, p.end)
        .i32(36, p.nameIndex)
        .bytes();
}

QByteArray FakeFacilitySimulator::waypointElement(const Waypoint& w)
{
    return ElementBytes(36)
        .f64(0, w.lat)
        .f64(8, w.lon)
        .i32(16, w.type)
        .text(20, w.ident, 8)
        .text(28, w.region, 8)
        .bytes();
}

// The next and previous neighbours use the same 24-byte block of ident, region, type and altitude,
// at 36 and at 60. With the 36 bytes of name and type in front, that fills the 84.
QByteArray FakeFacilitySimulator::routeElement(const Route& r)
{
    return ElementBytes(84)
        .text(0, r.name, 32)
        .i32(32, r.type)
        .text(36, r.nextIcao, 8)
        .text(44, r.nextRegion, 8)
        .i32(52, qint32(r.nextType))
        .u32(56, r.nextAltitude)
        .text(60, r.prevIcao, 8)
        .text(68, r.prevRegion, 8)
        .i32(76, qint32(r.prevType))
        .u32(80, r.prevAltitude)
        .bytes();
}

// The last field written ends at byte 140 of 212, and the tail is left zero. The size is kept in
// full so that a reader expecting the whole element does not see it as cut. The word at 72 is
// fixed at 1.
QByteArray FakeFacilitySimulator::vorElement(const Vor& v)
{
    return ElementBytes(144 + NameBytes + 4)
        .f64(0, v.lat)
        .f64(8, v.lon)
        .f64(16, v.altitude)
        .i32(72, 1)
        .u32(100, v.frequency)
        .i32(104, v.type)
        .f32(108, v.range)
        .f32(112, v.magVar)
        .text(116, v.ident, 8)
        .text(124, v.region, 8)
        .f32(132, v.localizer)
        .f32(136, v.localizerWidth)
        .bytes();
}

// Unlike the VOR element, this one fills its layout: the fixed fields end at 52 and the name block
// takes the remaining 64 bytes.
QByteArray FakeFacilitySimulator::ndbElement(const Ndb& n)
{
    return ElementBytes(52 + NameBytes)
        .f64(0, n.lat)
        .f64(8, n.lon)
        .f64(16, n.altitude)
        .u32(24, n.frequency)
        .i32(28, n.type)
        .f32(32, n.range)
        .text(36, n.ident, 8)
        .text(44, n.region, 8)
        .text(52, n.name, NameBytes)
        .bytes();
}
