#include "support/fakesimconnect.h"

#include <QtEndian>

using platform::SimConnectMessage;
using platform::SimConnectResult::Fail;
using platform::SimConnectResult::Ok;

class FakeSimConnectConnection : public platform::SimConnectConnection
{
public:
    FakeSimConnectConnection(FakeSimConnect* fake, int index)
        : m_fake(fake)
        , m_index(index)
    {
    }

    qint32 close() override
    {
        m_fake->m_connections[m_index].open = false;
        m_fake->record(m_index, "Close", {});
        return Ok;
    }

    qint32 getNextDispatch(SimConnectMessage* message) override
    {
        auto& state = m_fake->m_connections[m_index];
        if (!state.open || state.messages.isEmpty())
            return Fail;
        message->bytes = state.messages.dequeue();
        return Ok;
    }

    qint32 callDispatch(const std::function<void(const SimConnectMessage&)>& handler) override
    {
        m_fake->record(m_index, "CallDispatch", {});
        SimConnectMessage message;
        while (getNextDispatch(&message) >= 0)
            handler(message);
        return Ok;
    }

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

    qint32 flightPlanLoad(const QByteArray& path) override
    {
        m_fake->record(m_index, "FlightPlanLoad", {path});
        return m_fake->flightPlanLoadResult;
    }

    qint32 addToFacilityDefinition(quint32 defineId, const QByteArray& fieldName) override
    {
        m_fake->record(m_index, "AddToFacilityDefinition", {defineId, fieldName});
        return Ok;
    }

    qint32 requestFacilitiesList(quint32 listType, quint32 requestId) override
    {
        m_fake->record(m_index, "RequestFacilitiesList", {listType, requestId});
        return Ok;
    }

    qint32 requestFacilityData(quint32 defineId, quint32 requestId, const QByteArray& icao,
                               const QByteArray& region) override
    {
        m_fake->record(m_index, "RequestFacilityData", {defineId, requestId, icao, region});
        return Ok;
    }

    qint32 requestFacilityDataEx1(quint32 defineId, quint32 requestId, const QByteArray& icao,
                                  const QByteArray& region, char type) override
    {
        m_fake->record(m_index, "RequestFacilityData_EX1",
                       {defineId, requestId, icao, region, QByteArray(1, type)});
        return Ok;
    }

private:
    FakeSimConnect* m_fake;
    int m_index;
};

FakeSimConnect::FakeSimConnect()
{
    platform::setSimConnectApiOverride(this);
}

FakeSimConnect::~FakeSimConnect()
{
    if (platform::simConnectApi() == this)
        platform::setSimConnectApiOverride(nullptr);
}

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

bool FakeSimConnect::isOpen(int connection) const
{
    return connection >= 0 && connection < connectionCount() && m_connections[connection].open;
}

QList<FakeSimConnect::Call> FakeSimConnect::callsOf(const QByteArray& function, int connection) const
{
    QList<Call> result;
    for (const Call& call : m_calls) {
        if (call.function == function && (connection < 0 || call.connection == connection))
            result.append(call);
    }
    return result;
}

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

void FakeSimConnect::record(int connection, const QByteArray& function, const QVariantList& args,
                            const QByteArray& data)
{
    m_calls.append({connection, function, args, data});
}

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

void FakeSimConnect::queueData(quint32 requestId, quint32 defineId, const QList<double>& values)
{
    queueMessage(dataMessage(requestId, defineId, values));
}

void FakeSimConnect::queueWeatherObservation(quint32 requestId, const QByteArray& metar)
{
    queueMessage(weatherObservationMessage(requestId, metar));
}

int FakeSimConnect::queuedMessages(int connection) const
{
    if (connection < 0)
        connection = latestConnection();
    if (connection < 0 || connection >= connectionCount())
        return 0;
    return int(m_connections[connection].messages.size());
}

namespace {

void putUInt32(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

} // namespace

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
    bytes.replace(platform::SimConnectOpen::ApplicationNameOffset, int(name.size()), name);
    putUInt32(bytes, platform::SimConnectOpen::VersionMajorOffset, versionMajor);
    return bytes;
}

QByteArray FakeSimConnect::quitMessage()
{
    return header(SimConnectMessage::Quit, SimConnectMessage::HeaderSize);
}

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
    QByteArray bytes = header(SimConnectMessage::WeatherObservation,
                              Obs::MetarOffset + int(metar.size()) + 1);
    putUInt32(bytes, Obs::RequestIdOffset, requestId);
    bytes.replace(Obs::MetarOffset, int(metar.size()), metar);
    return bytes;
}
