#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace platform {

// One message as the SimConnect client library hands it out: the bytes exactly as delivered,
// starting with the common header (size, version, message id; 32 bits each, little-endian).
// Nothing here ever reads past the delivered bytes, nor past the size the header claims.
struct SimConnectMessage
{
    enum Id : quint32 {
        Null = 0,
        Exception = 1,
        Open = 2,
        Quit = 3,
        Event = 4,
        SimObjectData = 8,
        WeatherObservation = 10,
        AirportList = 18,
        FacilityData = 28,
        FacilityDataEnd = 29
    };

    static constexpr int HeaderSize = 12;

    QByteArray bytes;

    // False when the bytes cannot even hold the header, or the header claims less than that.
    bool isValid() const;
    // The number of bytes that may be read: the delivered count, or the header's size when smaller.
    int size() const;
    // The message id, or Null for an invalid message.
    quint32 id() const;

    // A little-endian 32-bit word at `offset`; false when it does not lie wholly inside size().
    bool readUInt32(int offset, quint32* value) const;
};

// The open message: the simulator's application name and its major version.
struct SimConnectOpen
{
    // The name field is a fixed block of this many bytes; the name ends at its first zero byte.
    static constexpr int ApplicationNameBytes = 256;
    static constexpr int ApplicationNameOffset = SimConnectMessage::HeaderSize;
    static constexpr int VersionMajorOffset = ApplicationNameOffset + ApplicationNameBytes;

    QString applicationName;
    quint32 applicationVersionMajor = 0;

    // False when the message is not an open message or ends before the major version.
    static bool decode(const SimConnectMessage& message, SimConnectOpen* out);
};

struct SimConnectException
{
    quint32 exception = 0;

    static bool decode(const SimConnectMessage& message, SimConnectException* out);
};

// A client event: the group it was sent with, the client event number and one data word.
struct SimConnectEvent
{
    quint32 groupId = 0;
    quint32 eventId = 0;
    quint32 data = 0;

    static bool decode(const SimConnectMessage& message, SimConnectEvent* out);
};

// Data for one request on a simulation object. The values follow the fixed fields as 64-bit floats;
// `defineCount` is the number of values the sender says it put there, but only those whose bytes
// actually arrived are ever read.
struct SimConnectSimObjectData
{
    static constexpr int RequestIdOffset = 12;
    static constexpr int ObjectIdOffset = 16;
    static constexpr int DefineIdOffset = 20;
    static constexpr int FlagsOffset = 24;
    static constexpr int EntryNumberOffset = 28;
    static constexpr int OutOfOffset = 32;
    static constexpr int DefineCountOffset = 36;
    static constexpr int DataOffset = 40;

    quint32 requestId = 0;
    quint32 objectId = 0;
    quint32 defineId = 0;
    quint32 flags = 0;
    quint32 defineCount = 0;
    QByteArray payload;   // the bytes after the fixed fields, up to the message's size

    // min(defineCount, whole 64-bit values in the payload)
    int valueCount() const;
    // The value at `index`; 0 outside 0 .. valueCount() - 1.
    double value(int index) const;
    QList<double> values() const;

    static bool decode(const SimConnectMessage& message, SimConnectSimObjectData* out);
};

// The observation nearest to a position, as a METAR text ending at its zero byte (or at the
// message's end when the sender left the zero out).
struct SimConnectWeatherObservation
{
    static constexpr int RequestIdOffset = 12;
    static constexpr int MetarOffset = 16;

    quint32 requestId = 0;
    QString metar;

    static bool decode(const SimConnectMessage& message, SimConnectWeatherObservation* out);
};

// One part of the facilities list of airports. The entries follow the fixed fields, each a block
// of EntryBytes whose ident is the zero-terminated text at its start. `entryCount` is what the
// sender claims; `idents` holds only the entries whose whole block arrived, and never more than
// claimed.
struct SimConnectAirportList
{
    static constexpr int RequestIdOffset = 12;
    static constexpr int EntryCountOffset = 16;
    static constexpr int PartNumberOffset = 20;
    static constexpr int PartCountOffset = 24;
    static constexpr int EntriesOffset = 28;
    static constexpr int EntryBytes = 36;

    quint32 requestId = 0;
    quint32 entryCount = 0;
    quint32 partNumber = 0;
    quint32 partCount = 0;
    QList<QString> idents;

    static bool decode(const SimConnectMessage& message, SimConnectAirportList* out);
};

// One element of a facility-data answer: the object or child object it describes (type code)
// and that element's fields, packed in the order of the facility definition. `data` holds the
// delivered bytes after the fixed fields and nothing more, so readers cannot run past them.
struct SimConnectFacilityData
{
    static constexpr int RequestIdOffset = 12;
    static constexpr int UniqueRequestIdOffset = 16;
    static constexpr int ParentUniqueRequestIdOffset = 20;
    static constexpr int TypeOffset = 24;
    static constexpr int IsListItemOffset = 28;
    static constexpr int ItemIndexOffset = 32;
    static constexpr int ListSizeOffset = 36;
    static constexpr int DataOffset = 40;

    quint32 requestId = 0;
    quint32 uniqueRequestId = 0;
    quint32 parentUniqueRequestId = 0;
    quint32 type = 0;
    quint32 isListItem = 0;
    quint32 itemIndex = 0;
    quint32 listSize = 0;
    QByteArray data;

    static bool decode(const SimConnectMessage& message, SimConnectFacilityData* out);
};

// The last message of one facility-data request's answer.
struct SimConnectFacilityDataEnd
{
    static constexpr int RequestIdOffset = 12;

    quint32 requestId = 0;

    static bool decode(const SimConnectMessage& message, SimConnectFacilityDataEnd* out);
};

} // namespace platform
