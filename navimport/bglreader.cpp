/*
 * Parses a BGL file held in memory into the reader's record lists. parseFile loads the bytes and
 * parseData checks the header, then walks the section table and hands each known section to its
 * own parser, which receives the whole file and the table entry. The section parsers share the set
 * behind firstRead, which belongs to one buffer at a time and is therefore reset around each
 * parse. mergeFrom joins the results of separate readers.
 */
#include "navimport/bglreader.h"

#include "navimport/bglbytes.h"

#include <QFile>

namespace {

// Digits of the packed idents; 0 and 1 both stand for a blank.
constexpr char kSceneryAlphabet[] = "  0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Two blanks, ten digits and 26 letters; sizeof the array would also count the closing NUL.
constexpr quint32 kAlphabetSize = 38;

constexpr int kFileHeaderSize = 56;
constexpr quint16 kMagic = 0x1992;
constexpr quint32 kMaxSections = 100;
constexpr quint32 kMaxFirstSectionType = 200;


} // namespace

BglReader::BglReader(SimType simType, QObject* parent)
    : QObject(parent), simType(simType)
{
}

QString BglReader::decodeIdent(quint32 value, bool shifted)
{
    if (shifted)
        value >>= 5;
    if (value == 0)
        return QString();
    // Base 38, least significant digit first; anything above five digits is dropped.
    char digits[5];
    int count = 0;
    // 469 gives 13 ('B') and then 12 ('A'), as 469 = 12 * 38 + 13; reversed below this reads "AB".
    // The count limit also keeps the writes inside digits.
    while (value != 0 && count < 5) {
        digits[count++] = kSceneryAlphabet[value % kAlphabetSize];
        value /= kAlphabetSize;
    }
    uchar text[5];
    for (int i = 0; i < count; ++i)
        text[i] = uchar(digits[count - 1 - i]);
    return bglTrimmedLatin1(text, text + count);
}

QString BglReader::extractString(const QByteArray& data, qint64 offset, int maxLength)
{
    return BglBytes(data).text(offset, maxLength);
}

// sectionTypes is kept: it collects the types of every file parsed with this reader.
void BglReader::clearRecords()
{
    airports.clear();
    vors.clear();
    ndbs.clear();
    waypoints.clear();
    markers.clear();
    boundaries.clear();
    airwaySegments.clear();
    procedures.clear();
    procedureLegs.clear();
    ilsRecords.clear();
}

bool BglReader::firstRead(const QByteArray& data, quint32 sectionType, qint64 pos)
{
    // The section parsers are public and can be called without parseData, so a different buffer
    // starts a new set here.
    if (m_readRecordsData != data.constData() || m_readRecordsSize != data.size()) {
        m_readRecords.clear();
        m_readRecordsData = data.constData();
        m_readRecordsSize = data.size();
    }
    // The type sits above the low 40 bits of the position, so one offset read under two section
    // types counts as two records: type 3 at 0x1000 gives 0x30000001000.
    const qint64 key = (qint64(sectionType & 0xFF) << 40) | (pos & 0xFFFFFFFFFFLL);
    if (m_readRecords.contains(key))
        return false;
    m_readRecords.insert(key);
    return true;
}

bool BglReader::parseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Without this the records of the previous file would remain after a failed open.
        clearRecords();
        lastError = QStringLiteral("Cannot open: %1").arg(path);
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    return parseData(data, path);
}

bool BglReader::parseData(const QByteArray& data, const QString& path)
{
    clearRecords();
    lastError.clear();
    // Cleared explicitly because a new buffer can have the same address and size as an earlier
    // one, which firstRead could not tell apart.
    m_readRecords.clear();
    m_readRecordsData = data.constData();
    m_readRecordsSize = data.size();

    const BglBytes bytes(data);
    if (bytes.size() < kFileHeaderSize) {
        lastError = QStringLiteral("File too small: %1").arg(path);
        return false;
    }
    if (bytes.u16(2) != kMagic) {
        lastError = QStringLiteral("Not a BGL file (bad magic): %1").arg(path);
        return false;
    }
    const quint32 count = bytes.u32(0x14);
    if (count > kMaxSections) {
        lastError = QStringLiteral("Too many sections (%1): %2").arg(count).arg(path);
        return false;
    }
    // A table cut off by the end of the file reads as zero words.
    if (count != 0 && bytes.u32(kFileHeaderSize) > kMaxFirstSectionType)
        return false;

    for (quint32 i = 0; i < count; ++i) {
        // Entries are 20 bytes long and follow the file header, so entry 2 starts at 56 + 40 = 96.
        // The word at 4 is not read.
        const qint64 at = kFileHeaderSize + qint64(i) * 20;
        BglSectionEntry entry;
        entry.type = bytes.u32(at);
        entry.subsectionCount = quint16(bytes.u32(at + 8) & 0xFFFF);
        entry.subsectionTableOffset = bytes.u32(at + 12);
        entry.subsectionTableSize = bytes.u32(at + 16);
        switch (entry.type) {
        case BglAirportSection:
            parseAirportSection(data, entry);
            break;
        case BglVorIlsSection:
            parseVorSection(data, entry);
            break;
        case BglNdbSection:
            parseNdbSection(data, entry);
            break;
        case BglMarkerSection:
            parseMarkerSection(data, entry);
            break;
        case BglBoundarySection:
            parseBoundarySection(data, entry);
            break;
        case BglWaypointSection:
            parseWaypointSection(data, entry);
            break;
        default:
            break;
        }
        sectionTypes.append(int(entry.type));
    }
    m_readRecords = QSet<qint64>();
    // The buffer may be freed after the return, so its address must not be kept for comparison.
    m_readRecordsData = nullptr;
    return true;
}

void BglReader::mergeFrom(const BglReader& other)
{
    // Lists are joined without looking for duplicates; simType and lastError stay those of this
    // reader.
    airports.append(other.airports);
    vors.append(other.vors);
    ndbs.append(other.ndbs);
    waypoints.append(other.waypoints);
    markers.append(other.markers);
    boundaries.append(other.boundaries);
    sectionTypes.append(other.sectionTypes);
    airwaySegments.append(other.airwaySegments);
    procedures.append(other.procedures);
    procedureLegs.append(other.procedureLegs);
    ilsRecords.append(other.ilsRecords);
}
