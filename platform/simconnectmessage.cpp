/*
 * Turns the raw bytes of a SimConnect message into typed structures. size() limits reading to the
 * smaller of the claimed and the delivered length, and readUInt32() and the text helper take their
 * bounds from it. Each decode() checks the message id first, then reads its fixed words, then
 * copies any text or trailing bytes. It fills a local result and assigns it to `out` only at the
 * end, so a failed decode leaves the caller's structure as it was.
 */
#include "platform/simconnectmessage.h"

#include <QtEndian>

#include <cstring>

namespace platform {

namespace {

// A zero-terminated byte string inside [offset, offset + maxBytes) of the message, cut at the
// message's end when no zero byte comes first.
QString zeroTerminatedText(const SimConnectMessage& message, int offset, int maxBytes)
{
    // An offset at or past the end gives zero or less and so an empty text. An invalid message
    // lands here too, because its size() is 0.
    const int available = qMin(maxBytes, message.size() - offset);
    if (available <= 0)
        return QString();
    const char* start = message.bytes.constData() + offset;
    // The search is bounded because the sender may leave the zero byte out; the text then takes
    // all the available bytes.
    const void* zero = std::memchr(start, 0, size_t(available));
    const int length = zero ? int(static_cast<const char*>(zero) - start) : available;
    return QString::fromUtf8(start, length);
}

} // namespace

// A claim larger than the delivery is still valid, since size() caps it. Twenty delivered bytes
// that claim 8 are not.
bool SimConnectMessage::isValid() const
{
    // Must come before the read below, which takes four bytes unconditionally.
    if (bytes.size() < HeaderSize)
        return false;
    const quint32 claimed = qFromLittleEndian<quint32>(bytes.constData());
    return claimed >= quint32(HeaderSize);
}

int SimConnectMessage::size() const
{
    if (!isValid())
        return 0;
    const quint32 claimed = qFromLittleEndian<quint32>(bytes.constData());
    // Compared as unsigned, so a huge claim cannot turn negative. Claimed 40 with 32 delivered
    // gives 32; claimed 28 with 32 delivered gives 28.
    return claimed < quint32(bytes.size()) ? int(claimed) : int(bytes.size());
}

quint32 SimConnectMessage::id() const
{
    // Preset because readUInt32() leaves the value alone when it fails, which is how an invalid
    // message comes out as Null.
    quint32 value = Null;
    readUInt32(8, &value);
    return value;
}

bool SimConnectMessage::readUInt32(int offset, quint32* value) const
{
    // Subtracting from the size, not adding to the offset, keeps a large offset from overflowing.
    // With size 16, offset 12 passes and 13 fails; with size 0 the limit is -4, so nothing passes.
    if (offset < 0 || offset > size() - 4)
        return false;
    *value = qFromLittleEndian<quint32>(bytes.constData() + offset);
    return true;
}

bool SimConnectOpen::decode(const SimConnectMessage& message, SimConnectOpen* out)
{
    SimConnectOpen result;
    if (message.id() != SimConnectMessage::Open
        || !message.readUInt32(VersionMajorOffset, &result.applicationVersionMajor))
        return false;
    // The version word at offset 268 has been read by now, so the message has at least 272 bytes
    // and the whole 256-byte name block is present.
    result.applicationName = zeroTerminatedText(message, ApplicationNameOffset, ApplicationNameBytes);
    *out = result;
    return true;
}

bool SimConnectException::decode(const SimConnectMessage& message, SimConnectException* out)
{
    SimConnectException result;
    if (message.id() != SimConnectMessage::Exception
        || !message.readUInt32(SimConnectMessage::HeaderSize, &result.exception))
        return false;
    *out = result;
    return true;
}

bool SimConnectEvent::decode(const SimConnectMessage& message, SimConnectEvent* out)
{
    SimConnectEvent result;
    if (message.id() != SimConnectMessage::Event || !message.readUInt32(12, &result.groupId)
        || !message.readUInt32(16, &result.eventId) || !message.readUInt32(20, &result.data))
        return false;
    *out = result;
    return true;
}

int SimConnectSimObjectData::valueCount() const
{
    // Bytes left over after the last whole value are ignored: a 20-byte payload with defineCount 5
    // holds 2 values.
    const qsizetype whole = payload.size() / qsizetype(sizeof(double));
    return int(qMin<qsizetype>(whole, qsizetype(defineCount)));
}

double SimConnectSimObjectData::value(int index) const
{
    // A 0.0 from here looks the same as a real zero, so callers that care must check valueCount()
    // first.
    if (index < 0 || index >= valueCount())
        return 0.0;
    return qFromLittleEndian<double>(payload.constData() + index * int(sizeof(double)));
}

QList<double> SimConnectSimObjectData::values() const
{
    QList<double> result;
    const int count = valueCount();
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result.append(value(i));
    return result;
}

bool SimConnectSimObjectData::decode(const SimConnectMessage& message, SimConnectSimObjectData* out)
{
    SimConnectSimObjectData result;
    // These two words are read along with the others but not kept in the result.
    quint32 entryNumber = 0;
    quint32 outOf = 0;
    if (message.id() != SimConnectMessage::SimObjectData
        || !message.readUInt32(RequestIdOffset, &result.requestId)
        || !message.readUInt32(ObjectIdOffset, &result.objectId)
        || !message.readUInt32(DefineIdOffset, &result.defineId)
        || !message.readUInt32(FlagsOffset, &result.flags)
        || !message.readUInt32(EntryNumberOffset, &entryNumber)
        || !message.readUInt32(OutOfOffset, &outOf)
        || !message.readUInt32(DefineCountOffset, &result.defineCount))
        return false;
    // mid() treats a negative length as "to the end", hence the floor at 0. A message of size 56
    // leaves 16 payload bytes, two values.
    result.payload = message.bytes.mid(DataOffset, qMax(0, message.size() - DataOffset));
    *out = result;
    return true;
}

bool SimConnectWeatherObservation::decode(const SimConnectMessage& message,
                                          SimConnectWeatherObservation* out)
{
    SimConnectWeatherObservation result;
    if (message.id() != SimConnectMessage::WeatherObservation
        || !message.readUInt32(RequestIdOffset, &result.requestId))
        return false;
    // The limit passed is larger than what remains after the offset, so the message's end is what
    // bounds the text. A message that stops right after the request id decodes with an empty text.
    result.metar = zeroTerminatedText(message, MetarOffset, message.size());
    *out = result;
    return true;
}

bool SimConnectAirportList::decode(const SimConnectMessage& message, SimConnectAirportList* out)
{
    SimConnectAirportList result;
    if (message.id() != SimConnectMessage::AirportList
        || !message.readUInt32(RequestIdOffset, &result.requestId)
        || !message.readUInt32(EntryCountOffset, &result.entryCount)
        || !message.readUInt32(PartNumberOffset, &result.partNumber)
        || !message.readUInt32(PartCountOffset, &result.partCount))
        return false;
    // Bounded by the bytes present before anything is reserved, so a false claim cannot cause a
    // huge allocation. With size 128, 100 bytes follow the fixed fields and hold 2 whole entries;
    // a claim of 3 still gives 2 idents, while entryCount stays 3.
    const qint64 whole = qMax(0, message.size() - EntriesOffset) / EntryBytes;
    const qint64 count = qMin<qint64>(whole, qint64(result.entryCount));
    result.idents.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        result.idents.append(
            zeroTerminatedText(message, EntriesOffset + int(i) * EntryBytes, EntryBytes));
    *out = result;
    return true;
}

bool SimConnectFacilityData::decode(const SimConnectMessage& message, SimConnectFacilityData* out)
{
    SimConnectFacilityData result;
    if (message.id() != SimConnectMessage::FacilityData
        || !message.readUInt32(RequestIdOffset, &result.requestId)
        || !message.readUInt32(UniqueRequestIdOffset, &result.uniqueRequestId)
        || !message.readUInt32(ParentUniqueRequestIdOffset, &result.parentUniqueRequestId)
        || !message.readUInt32(TypeOffset, &result.type)
        || !message.readUInt32(IsListItemOffset, &result.isListItem)
        || !message.readUInt32(ItemIndexOffset, &result.itemIndex)
        || !message.readUInt32(ListSizeOffset, &result.listSize))
        return false;
    // Copies only up to size(), so delivered bytes beyond the header's claim are dropped.
    result.data = message.bytes.mid(DataOffset, qMax(0, message.size() - DataOffset));
    *out = result;
    return true;
}

bool SimConnectFacilityDataEnd::decode(const SimConnectMessage& message,
                                       SimConnectFacilityDataEnd* out)
{
    SimConnectFacilityDataEnd result;
    if (message.id() != SimConnectMessage::FacilityDataEnd
        || !message.readUInt32(RequestIdOffset, &result.requestId))
        return false;
    *out = result;
    return true;
}

} // namespace platform
