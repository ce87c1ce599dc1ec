#pragma once

#include "platform/simconnectmessage.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace platform {

// The program's own view of the SimConnect client library: exactly the calls it makes, with
// Qt types at the edge. Every call returns the library's result code: negative means failure.
// Texts are passed as the bytes the library expects (UTF-8 or Latin-1, as the caller decides).
namespace SimConnectResult {
constexpr qint32 Ok = 0;
constexpr qint32 Fail = qint32(0x80004005u);
inline bool succeeded(qint32 result)
{
    return result >= 0;
}
} // namespace SimConnectResult

// Numbers the library gives a meaning to.
namespace SimConnectConst {
constexpr quint32 Unused = 0xFFFFFFFFu;        // "no datum number"
constexpr quint32 UserObject = 0;              // the user's aircraft
constexpr quint32 DatumFloat64 = 4;
constexpr quint32 DatumInitPosition = 12;
constexpr quint32 PeriodOnce = 1;
constexpr quint32 PeriodSimFrame = 3;
constexpr quint32 DataRequestChanged = 1;      // answer only when a value changed
constexpr quint32 EventFlagGroupIsPriority = 16;
constexpr quint32 PriorityHighest = 1;
} // namespace SimConnectConst

// One open connection. The back-end that opened it owns it; the MSFS 2024 navigation importer
// borrows it while the back-end's own polling is paused.
class SimConnectConnection
{
public:
    SimConnectConnection();
    virtual ~SimConnectConnection();

    // A number no other connection of this process ever had. A borrower keys what it set up on
    // the simulator side to it (an address can be reused by a later connection, this number
    // cannot), and asks isAlive() before touching a connection it lent out of sight.
    quint64 serial() const { return m_serial; }
    // True while the connection with that serial exists.
    static bool isAlive(quint64 serial);

    virtual qint32 close() = 0;

    // Takes the next queued message. A negative result (the queue is empty, or the call failed)
    // leaves `message` untouched.
    virtual qint32 getNextDispatch(SimConnectMessage* message) = 0;
    // Hands every queued message to `handler`, in order.
    virtual qint32 callDispatch(const std::function<void(const SimConnectMessage&)>& handler) = 0;

    virtual qint32 addToDataDefinition(quint32 defineId, const QByteArray& datumName,
                                       const QByteArray& unitsName, quint32 datumType,
                                       float epsilon, quint32 datumId) = 0;
    virtual qint32 clearDataDefinition(quint32 defineId) = 0;
    virtual qint32 requestDataOnSimObject(quint32 requestId, quint32 defineId, quint32 objectId,
                                          quint32 period, quint32 flags, quint32 origin,
                                          quint32 interval, quint32 limit) = 0;
    // `data` holds one unit; its size is the unit size handed to the library.
    virtual qint32 setDataOnSimObject(quint32 defineId, quint32 objectId, quint32 flags,
                                      quint32 arrayCount, const QByteArray& data) = 0;

    virtual qint32 mapClientEventToSimEvent(quint32 eventId, const QByteArray& eventName) = 0;
    virtual qint32 transmitClientEvent(quint32 objectId, quint32 eventId, quint32 data,
                                       quint32 groupId, quint32 flags) = 0;

    virtual qint32 cameraSetRelative6DOF(float dx, float dy, float dz, float pitch, float bank,
                                         float heading) = 0;

    virtual qint32 weatherSetModeCustom() = 0;
    virtual qint32 weatherSetObservation(quint32 seconds, const QByteArray& metar) = 0;
    virtual qint32 weatherRequestObservationAtNearestStation(quint32 requestId, float lat,
                                                             float lon) = 0;

    virtual qint32 flightPlanLoad(const QByteArray& path) = 0;

    // Facility data (MSFS 2024).
    virtual qint32 addToFacilityDefinition(quint32 defineId, const QByteArray& fieldName) = 0;
    virtual qint32 requestFacilitiesList(quint32 listType, quint32 requestId) = 0;
    virtual qint32 requestFacilityData(quint32 defineId, quint32 requestId, const QByteArray& icao,
                                       const QByteArray& region) = 0;
    virtual qint32 requestFacilityDataEx1(quint32 defineId, quint32 requestId,
                                          const QByteArray& icao, const QByteArray& region,
                                          char type) = 0;

private:
    quint64 m_serial;
};

// Opens connections. There is no window or event handle: messages are only ever polled.
class ISimConnectApi
{
public:
    virtual ~ISimConnectApi();

    // On success `connection` receives the new connection; on failure it stays empty.
    virtual qint32 open(const QByteArray& clientName, quint32 configIndex,
                        std::unique_ptr<SimConnectConnection>* connection) = 0;
};

// The layer every SimConnect user goes through: the machine's own unless a test installed
// another. This build carries no SimConnect client library, so the machine's own layer fails
// every open and a back-end stays in its retry cycle, as it does on Windows with no simulator.
ISimConnectApi* simConnectApi();
// Installs `api` in place of the machine's layer; nullptr restores it. The caller keeps ownership.
void setSimConnectApiOverride(ISimConnectApi* api);

} // namespace platform
