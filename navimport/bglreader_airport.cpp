/*
 * Decodes the airport section of a BGL file in nested walks: subsections, airport records, the
 * subrecords of an airport and, for runways, their own subrecords. Each record begins with a
 * 16-bit id and a 32-bit size that includes these six bytes, and the size leads to the next record
 * whether or not the id is known. parseAirportSection fills one BglAirport at a time, passes it
 * through parseAirportSubrecords and its read methods, and appends it to airports when they are
 * done. The read methods rely on the size checks made by their callers.
 */
#include "navimport/bglreader.h"

#include "navimport/bglbytes.h"
#include "navimport/bgldbvalues.h"

#include <QStringList>
#include <QtMath>

#include <cmath>

namespace {

// These caps hold whatever count the file states. Those for taxi data and parkings apply to one
// subrecord, not to the airport as a whole.
constexpr int kMaxAirportsPerSubsection = 500;
constexpr int kMaxTaxiPoints = 10000;
constexpr int kMaxTaxiPaths = 10000;
constexpr int kMaxTaxiNames = 1000;
constexpr int kMaxParkings = 2000;
// Airport records are only read when this much of the file is left from their start.
constexpr int kMinAirportRemaining = 68;
constexpr double kMetresPerDegreeLatitude = 111320.0;

// Where an airport's subrecords begin, by record id; 0 for ids that are no airport.
int airportHeaderSize(quint16 id)
{
    switch (id) {
    case 0x0003:
        return 52;
    case 0x003C:
        return 56;
    case 0x0044:
    case 0x0056:
        return 68;
    case 0x00AB:
        return 60;
    default:
        return 0;
    }
}

// The name word of a parking by its 6-bit name code.
QString parkingName(int code)
{
    if (code >= 1 && code <= 3)
        return QStringLiteral("RAMP");
    if (code >= 4 && code <= 7)
        return QStringLiteral("GATE");
    if (code >= 8 && code <= 11)
        return QStringLiteral("DOCK");
    if (code >= 12 && code <= 15)
        return QStringLiteral("GATE");
    if (code >= 16 && code <= 62)
        return QStringLiteral("RAMP");
    // Codes 0 and 63 end here; such a parking is named by its number alone unless it has airline
    // codes.
    return QString();
}

BglIls readRunwayIls(const BglBytes& b, qint64 pos)
{
    BglIls ils;
    ils.lat = b.lat(pos + 10);
    ils.lon = b.lon(pos + 14);
    // The file stores hertz: 110300000 becomes 110.3.
    ils.frequency = b.u32(pos + 18) / 1000000.0;
    ils.range = b.f32(pos + 22);
    // The ident carries other data in its low 5 bits, the region does not, hence the different
    // flags.
    ils.ident = BglReader::decodeIdent(b.u32(pos + 26), true);
    ils.region = BglReader::decodeIdent(b.u32(pos + 30), false);
    ils.valid = true;
    return ils;
}

} // namespace

void BglReader::parseAirportSection(const QByteArray& data, const BglSectionEntry& entry)
{
    const BglBytes b(data);
    bglWalkSubsections(b, entry.subsectionTableOffset, entry.subsectionTableSize, false,
                       [&](qint64 dataOffset, qint32 count, qint32) {
        const int limit = qMin(count, kMaxAirportsPerSubsection);
        qint64 pos = dataOffset;
        for (int n = 0; n < limit; ++n) {
            // The six bytes are the id and size read next. A record already read ends the walk of
            // this subsection instead of being skipped.
            if (!b.has(pos, 6) || !firstRead(data, entry.type, pos))
                return;
            const qint64 size = b.u32(pos + 2);
            // A size below 6 would not even cover the record's own header, and 0 would keep the
            // loop on the same spot.
            if (size <= 5 || !b.has(pos, size))
                return;
            const int headerSize = airportHeaderSize(b.u16(pos));
            if (headerSize != 0 && b.has(pos, kMinAirportRemaining)) {
                BglAirport airport;
                airport.lon = b.lon(pos + 12);
                airport.lat = b.lat(pos + 16);
                // Rounded to whole metres first, then to feet.
                const int elevationM = bglRound(b.s32(pos + 20) / 1000.0);
                airport.ident = decodeIdent(b.u32(pos + 40), true);
                // Without an ident the airport is dropped before its subrecords are parsed; the
                // walk still moves on by its size.
                if (!airport.ident.isEmpty()) {
                    // If the header size exceeds the record size, start lies past end and no
                    // subrecord is read.
                    parseAirportSubrecords(airport, data, pos + headerSize, pos + size);
                    // A stored 131600 is 131.6 m, rounded to 132 m and then to 433 ft; converting
                    // directly would give 432 ft.
                    airport.elevationFt = bglRound(elevationM * kBglFeetPerMetre);
                    airports.append(airport);
                }
            }
            pos += size;
        }
    });
}

void BglReader::parseAirportSubrecords(BglAirport& airport, const QByteArray& data, qint64 start,
                                       qint64 end)
{
    const BglBytes b(data);
    end = qMin(end, b.size());
    qint64 pos = start;
    while (pos >= 0 && end - pos >= 6) {
        const quint16 id = b.u16(pos);
        const qint64 size = b.u32(pos + 2);
        // Ends only this airport's subrecords; what was read so far stays and the caller still
        // appends the airport.
        if (size <= 5 || size > end - pos)
            return;
        switch (id) {
        case 0x0004:
        case 0x003E:
        case 0x00CE:
            if (size >= 40)
                readRunway(airport, b, pos, size);
            break;
        case 0x0011:
            // The heading lies at 20, just past the smallest size; it must still be in the file.
            if (size >= 20 && b.has(pos, 22)) {
                BglStart startPos;
                startPos.number = b.u8(pos + 6);
                startPos.lon = b.lon(pos + 8);
                startPos.lat = b.lat(pos + 12);
                // The 16-bit value divides the full circle into 65536 steps, so 16384 is 90
                // degrees.
                startPos.heading = b.u16(pos + 20) * 360.0 / 65536.0;
                airport.starts.append(startPos);
            }
            break;
        case 0x0012:
            if (size >= 12)
                readComFrequency(airport, b, pos, size);
            break;
        case 0x0019:
            // The first non-empty name wins; later name subrecords are ignored.
            if (size >= 12 && airport.name.isEmpty()) {
                const QString name = b.text(pos + 6, int(qMin<qint64>(size - 6, INT_MAX)));
                if (!name.isEmpty())
                    airport.name = name;
            }
            break;
        case 0x001A:
        case 0x00AC:
            if (size >= 8)
                readTaxiPoints(airport, b, pos, size);
            break;
        // The four parking ids differ in the fixed length of an entry, passed as the last
        // argument. A wrong length would shift every entry after the first.
        case 0x001B:
            if (size >= 10)
                readParkings(airport, b, pos, size, 32);
            break;
        case 0x003D:
            if (size >= 10)
                readParkings(airport, b, pos, size, 36);
            break;
        case 0x00AD:
            if (size >= 10)
                readParkings(airport, b, pos, size, 40);
            break;
        case 0x00E7:
            if (size >= 10)
                readParkings(airport, b, pos, size, 56);
            break;
        case 0x001C:
        case 0x0040:
        case 0x00AE:
            if (size >= 8)
                readTaxiPaths(airport, b, pos, size, 20);
            break;
        // These entries are 48 bytes long and keep the end index in another place, which
        // readTaxiPaths recognises by this size.
        case 0x00D4:
            if (size >= 8)
                readTaxiPaths(airport, b, pos, size, 48);
            break;
        case 0x001D:
            if (size >= 8)
                readTaxiNames(airport, b, pos, size);
            break;
        case 0x0024:
            if (size >= 26)
                readApproach(airport, b, pos, size);
            break;
        case 0x0042:
            if (size >= 14)
                readSidStar(airport, b, pos, size, true);
            break;
        case 0x0048:
            if (size >= 14)
                readSidStar(airport, b, pos, size, false);
            break;
        case 0x0066:
            // A later tower subrecord overwrites an earlier one.
            if (size >= 24) {
                airport.towerLon = b.lon(pos + 6);
                airport.towerLat = b.lat(pos + 10);
                airport.towerAltM = b.s32(pos + 14) / 1000.0;
                airport.hasTower = true;
            }
            break;
        default:
            break;
        }
        // Unknown and too small subrecords are stepped over too, so they do not stop the walk.
        pos += size;
    }
}

void BglReader::readRunway(BglAirport& airport, const BglBytes& b, qint64 pos, qint64 size)
{
    // The heading field ends 4 bytes past the smallest runway size.
    if (!b.has(pos, 44))
        return;
    BglRunway runway;
    runway.surface = b.s16(pos + 6);
    runway.primaryIdent = QString::number(b.u8(pos + 8)) + bgldb::runwayDesignatorText(b.u8(pos + 9));
    runway.secondaryIdent = QString::number(b.u8(pos + 10)) + bgldb::runwayDesignatorText(b.u8(pos + 11));
    const double centreLon = b.lon(pos + 20);
    const double centreLat = b.lat(pos + 24);
    const double lengthM = b.f32(pos + 32);
    const double widthM = b.f32(pos + 36);
    runway.heading = b.f32(pos + 40);
    runway.lengthFt = bglRound(lengthM * kBglFeetPerMetre);
    runway.widthFt = bglRound(widthM * kBglFeetPerMetre);

    // Both ends lie half the length from the centre along the heading (flat-earth offset).
    const double halfLengthDeg = lengthM * 0.5 / kMetresPerDegreeLatitude;
    // A degree of longitude shrinks with the cosine of the latitude. For 3000 m the half length is
    // about 0.0135 degrees; at 60 degrees north the same distance east or west is about 0.027
    // degrees of longitude.
    const double lonScale = std::cos(qDegreesToRadians(centreLat));
    const double h = qDegreesToRadians(runway.heading);
    // The primary end lies backwards along the heading, where a movement in that direction begins:
    // with heading 90 it is the western end.
    runway.primaryLat = centreLat - std::cos(h) * halfLengthDeg;
    runway.primaryLon = centreLon - std::sin(h) * halfLengthDeg / lonScale;
    runway.secondaryLat = centreLat + std::cos(h) * halfLengthDeg;
    runway.secondaryLon = centreLon + std::sin(h) * halfLengthDeg / lonScale;

    // Runway sub-records: only the ILS is read; a later one replaces an earlier one.
    const qint64 end = pos + size;
    // Subrecords start after the 44 fixed bytes. A damaged one ends this loop only, and the runway
    // is still appended.
    qint64 sub = pos + 44;
    while (end - sub >= 6) {
        const quint16 id = b.u16(sub);
        const qint64 subSize = b.u32(sub + 2);
        if (subSize <= 5 || subSize > end - sub)
            break;
        // The 40 bytes cover the fields readRunwayIls reads, the last of which ends at 34.
        if (id == 0x000A && subSize >= 40)
            runway.ils = readRunwayIls(b, sub);
        sub += subSize;
    }
    airport.runways.append(runway);
}

void BglReader::readComFrequency(BglAirport& airport, const BglBytes& b, qint64 pos, qint64 size)
{
    BglComFreq com;
    com.type = b.s16(pos + 6);
    // Brings a second range of type codes, offset by 1792, down to the codes comTypeText knows:
    // 1892 becomes 100 ("ATIS") and 1898 becomes 106 ("TWR").
    if (com.type > 1701)
        com.type -= 0x700;
    // Stored in thousandths: 118300 becomes 118.3. Zero and negative values are dropped below.
    com.frequency = b.s32(pos + 8) / 1000.0;
    // A subrecord of exactly 12 bytes has no name; longer ones give at most 48 bytes of it.
    if (size > 12)
        com.name = b.text(pos + 12, int(qMin<qint64>(size - 12, 48)));
    if (com.frequency > 0)
        airport.comFrequencies.append(com);
}

namespace {

// Taxi points, paths and names: an s16 count at 6, then fixed-size entries from 8, read while
// they lie in the subrecord, at most count and at most cap of them.
template<typename Read>
void readCountedEntries(const BglBytes& b, qint64 pos, qint64 size, int entrySize, int cap, Read read)
{
    // A negative count reads nothing. With count 5, size 44 and 12-byte entries, 36 bytes remain
    // after the first 8, so three entries are read.
    const int count = b.s16(pos + 6);
    const qint64 end = pos + size;
    qint64 at = pos + 8;
    for (int n = 0; n < count && n < cap && end - at >= entrySize; ++n, at += entrySize)
        read(at);
}

} // namespace

void BglReader::readTaxiPoints(BglAirport& airport, const BglBytes& b, qint64 pos, qint64 size)
{
    readCountedEntries(b, pos, size, 12, kMaxTaxiPoints, [&](qint64 at) {
        BglTaxiPoint point;
        // The index is the position in the airport's list, so a second subrecord continues the
        // numbering of the first.
        point.index = int(airport.taxiPoints.size());
        point.type = b.u8(at);
        point.lon = b.lon(at + 4);
        point.lat = b.lat(at + 8);
        airport.taxiPoints.append(point);
    });
}

void BglReader::readTaxiPaths(BglAirport& airport, const BglBytes& b, qint64 pos, qint64 size,
                              int pathSize)
{
    readCountedEntries(b, pos, size, pathSize, kMaxTaxiPaths, [&](qint64 at) {
        BglTaxiPath path;
        path.startIndex = b.s16(at);
        // The 20-byte layout keeps the index in the low 12 bits, so 0x3005 gives 5. The 48-byte
        // layout has a full 16-bit index in its last two bytes.
        path.endIndex = pathSize == 48 ? b.s16(at + 46) : (b.u16(at + 2) & 0x0FFF);
        path.type = b.u8(at + 4) & 0x0F;
        path.nameIndex = b.s8(at + 5);
        path.width = b.f32(at + 8);
        airport.taxiPaths.append(path);
    });
}

void BglReader::readTaxiNames(BglAirport& airport, const BglBytes& b, qint64 pos, qint64 size)
{
    readCountedEntries(b, pos, size, 8, kMaxTaxiNames, [&](qint64 at) {
        BglTaxiName name;
        // Empty names are appended as well; skipping them would shift the index of the names that
        // follow.
        name.index = int(airport.taxiNames.size());
        name.name = b.text(at, 8);
        airport.taxiNames.append(name);
    });
}

void BglReader::readParkings(BglAirport& airport, const BglBytes& b, qint64 pos, qint64 size,
                             int baseSize)
{
    const int count = b.s16(pos + 6);
    const qint64 end = pos + size;
    // Airline codes follow the entry's fixed part; the MSFS 2020 layout has 4 more bytes first.
    const int codesOffset = baseSize == 40 ? 40 : 36;
    qint64 at = pos + 8;
    // Entries vary in length with their airline codes, so this loop finds each entry's size itself
    // instead of using readCountedEntries.
    for (int n = 0; n < count && n < kMaxParkings; ++n) {
        if (end - at < 12)
            return;
        // One word holds the name code (bits 0 to 5), type (8 to 11), number (12 to 23) and count
        // of airline codes (24 to 31). 0x0000C404 gives name code 4, type 4, number 12 and no
        // airline codes, so the name is "GATE 12".
        const quint32 flags = b.u32(at);
        const int codeCount = int(flags >> 24);
        const qint64 entrySize = baseSize + 4 * codeCount;
        // The latitude of the smallest layout ends past its base size; it must be in the file.
        if (entrySize > end - at || !b.has(at, 36))
            return;
        BglParking parking;
        const int nameCode = int(flags & 0x3F);
        parking.type = int((flags >> 8) & 0x0F);
        const int number = int((flags >> 12) & 0x0FFF);
        parking.heading = b.f32(at + 4);
        parking.lon = b.lon(at + 28);
        parking.lat = b.lat(at + 32);

        QStringList codes;
        // Codes are four bytes each and must end inside this entry, or bytes of the next one would
        // be taken for a code. A 36-byte layout with three codes is 48 bytes long and has them at
        // 36, 40 and 44.
        for (int c = 0; c < codeCount && codesOffset + 4 * (c + 1) <= entrySize; ++c)
            codes.append(b.rawLatin1(at + codesOffset + 4 * c, 4).trimmed());
        // Airline codes replace the name word: two codes AAA and BBB at number 12 give "AAA, BBB
        // 12". The trim removes the leading blank when the word is empty.
        const QString word = codes.isEmpty() ? parkingName(nameCode) : codes.join(QStringLiteral(", "));
        parking.name = (word + QLatin1Char(' ') + QString::number(number)).trimmed();
        airport.parkings.append(parking);
        at += entrySize;
    }
}
