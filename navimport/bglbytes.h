#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <climits>

#include <cmath>
#include <cstring>

// Latin-1 text trimmed of white space at both ends (the characters QChar::isSpace() takes),
// trimmed before the QString is made so that most texts cost one allocation.
inline QString bglTrimmedLatin1(const uchar* begin, const uchar* end)
{
    const auto isSpace = [](uchar c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0; };
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    return QString::fromLatin1(reinterpret_cast<const char*>(begin), end - begin);
}

// Little-endian access to a whole BGL file held in memory. Every read is bounds-checked and
// gives 0 outside the data, so a caller's own size checks decide what is read and a mistake in
// them can never read outside the buffer. Offsets are 64-bit so that offset + size never wraps.
class BglBytes
{
public:
    explicit BglBytes(const QByteArray& data)
        : m_data(reinterpret_cast<const uchar*>(data.constData())), m_size(data.size())
    {
    }

    qint64 size() const { return m_size; }

    // True when [offset, offset + length) lies inside the data.
    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_size && length <= m_size - offset;
    }

    quint8 u8(qint64 offset) const { return has(offset, 1) ? m_data[offset] : 0; }
    qint8 s8(qint64 offset) const { return qint8(u8(offset)); }
    quint16 u16(qint64 offset) const
    {
        if (!has(offset, 2))
            return 0;
        return quint16(m_data[offset] | (m_data[offset + 1] << 8));
    }
    qint16 s16(qint64 offset) const { return qint16(u16(offset)); }
    quint32 u32(qint64 offset) const
    {
        if (!has(offset, 4))
            return 0;
        return quint32(m_data[offset]) | (quint32(m_data[offset + 1]) << 8)
               | (quint32(m_data[offset + 2]) << 16) | (quint32(m_data[offset + 3]) << 24);
    }
    qint32 s32(qint64 offset) const { return qint32(u32(offset)); }
    float f32(qint64 offset) const
    {
        const quint32 bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A fixed-width Latin-1 text cut at the first NUL and trimmed; empty when the field ends
    // past the data.
    QString text(qint64 offset, int maxLength) const
    {
        if (maxLength < 0 || !has(offset, maxLength))
            return QString();
        const uchar* begin = m_data + offset;
        const void* nul = std::memchr(begin, 0, size_t(maxLength));
        const uchar* end = nul ? static_cast<const uchar*>(nul) : begin + maxLength;
        return bglTrimmedLatin1(begin, end);
    }

    // The bytes as Latin-1, NULs included (airline codes keep them).
    QString rawLatin1(qint64 offset, int length) const
    {
        if (!has(offset, length))
            return QString();
        return QString::fromLatin1(reinterpret_cast<const char*>(m_data + offset), length);
    }

    // Positions are stored as scaled signed 32-bit integers.
    double lon(qint64 offset) const { return s32(offset) * (360.0 / (3.0 * 268435456.0)) - 180.0; }
    double lat(qint64 offset) const { return 90.0 - s32(offset) * (180.0 / 536870912.0); }
    // An 11-bit region code: three bits of the second byte above the first byte.
    quint32 region(qint64 offset) const { return ((u8(offset + 1) << 8) & 0x700) | u8(offset); }

private:
    const uchar* m_data;
    qint64 m_size;
};

// Rounds half away from zero. Floats in a damaged file may be NaN or far outside the int
// range; those give 0 or the nearest int limit instead of an undefined conversion.
inline int bglRound(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::trunc(value + (value < 0 ? -0.5 : 0.5));
    if (rounded >= 2147483647.0)
        return 2147483647;
    if (rounded <= -2147483648.0)
        return -2147483647 - 1;
    return int(rounded);
}

// Metres to feet, the one factor used for every BGL conversion. Not the exact factor of
// core/units.h: the records hold limits that were whole feet before the compiler turned them into
// metres, and the importer truncates, so 3048 m must give 10000 ft, not 9999.99999.
inline constexpr double kBglFeetPerMetre = 3.28084;

// The subsection-table walk shared by the airport, VOR/ILS, NDB, marker and waypoint sections:
// calls visit(dataOffset, recordCount, dataSize) for each 16-byte entry in turn and stops the
// whole section at the first entry that points nowhere or holds no records (and, with
// stopOnEmptyData, at one whose data size is 0 or less).
template<typename Visit>
void bglWalkSubsections(const BglBytes& bytes, quint32 tableOffset, quint32 tableSize,
                        bool stopOnEmptyData, Visit visit)
{
    const qint64 off = qint32(tableOffset);
    if (off <= 0 || off >= bytes.size())
        return;
    const qint64 tableEnd = off + qint64(tableSize);
    for (qint64 e = off; e < tableEnd && bytes.has(e, 16); e += 16) {
        const qint32 count = bytes.s32(e + 4);
        const qint64 dataOffset = bytes.s32(e + 8);
        const qint32 dataSize = bytes.s32(e + 12);
        if (dataOffset <= 0 || dataOffset >= bytes.size() || count < 1)
            return;
        if (stopOnEmptyData && dataSize <= 0)
            return;
        visit(dataOffset, count, dataSize);
    }
}
