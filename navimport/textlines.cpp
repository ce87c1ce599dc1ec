/*
 * Reads text data as bytes and cuts it into views instead of copies. LineReader hands out lines
 * that point into its own buffer, the split functions cut such a line into fields pointing at the
 * same bytes, and the number functions read those fields. Lines and fields must therefore be used
 * or copied before the next call of LineReader::next(), which may move or reallocate the buffer.
 */
#include "navimport/textlines.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace textlines {

LineReader::LineReader(QIODevice* device, qsizetype blockSize)
    : m_device(device)
    , m_blockSize(blockSize)
{
    m_buffer.resize(m_blockSize);
}

// The unread bytes are those from m_begin up to m_end. Returns false once the device gives nothing
// more, a read error included; m_atEnd then keeps it from being read again.
bool LineReader::fill()
{
    if (m_atEnd)
        return false;
    // Move the unfinished line to the front and grow the buffer when it is already full of it.
    const qsizetype pending = m_end - m_begin;
    // The old and new ranges may overlap, which memmove allows and memcpy does not.
    if (m_begin > 0 && pending > 0)
        std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, size_t(pending));
    m_begin = 0;
    m_end = pending;
    // Keeps at least half a block free for reading. With a block of 1024 KiB and 600 KiB pending,
    // only 424 KiB are free, so the buffer grows to 2048 KiB.
    if (m_buffer.size() - m_end < m_blockSize / 2)
        m_buffer.resize(m_buffer.size() + m_blockSize);
    const qint64 got = m_device->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got <= 0) {
        m_atEnd = true;
        return false;
    }
    m_end += got;
    return true;
}

bool LineReader::next(QByteArrayView& line)
{
    for (;;) {
        // Taken anew on each pass, since fill() may have moved the line or reallocated the buffer.
        const char* start = m_buffer.constData() + m_begin;
        const void* nl = std::memchr(start, '\n', size_t(m_end - m_begin));
        if (nl) {
            const qsizetype length = static_cast<const char*>(nl) - start;
            line = QByteArrayView(start, length);
            m_begin += length + 1;
            return true;
        }
        if (!fill()) {
            // Whatever is left at the end is a last line without '\n'. Consuming it makes the next
            // call return false.
            if (m_end > m_begin) {
                line = QByteArrayView(m_buffer.constData() + m_begin, m_end - m_begin);
                m_begin = m_end;
                return true;
            }
            return false;
        }
    }
}

qint64 countLines(QIODevice* device)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 lines = 0;
    // Starting with '\n' makes an empty device count 0 lines. "a\nb" and "a\nb\n" both count 2, as
    // many as LineReader would deliver. The device is left at its end, so it has to be rewound
    // before it is read again.
    char last = '\n';
    for (;;) {
        const qint64 got = device->read(block.data(), block.size());
        if (got <= 0)
            break;
        lines += std::count(block.constData(), block.constData() + got, '\n');
        last = block.at(got - 1);
    }
    if (last != '\n')
        ++lines;
    return lines;
}

namespace {
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
} // namespace

// Text of nothing but white space gives an empty view, because begin stops at end.
QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

void splitRuns(QByteArrayView line, char separator, Fields& out)
{
    out.clear();
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
        while (p < end && *p == separator)
            ++p;
        // Reached after trailing separators; without this check they would add an empty field.
        // ",a,,b," gives "a" and "b".
        if (p == end)
            break;
        const char* start = p;
        while (p < end && *p != separator)
            ++p;
        out.append(QByteArrayView(start, p - start));
    }
}

void splitEvery(QByteArrayView line, char separator, Fields& out)
{
    out.clear();
    qsizetype start = 0;
    // Runs one step past the last character to close the last field: "a,,b" gives "a", "" and "b",
    // and an empty line gives one empty field.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == separator) {
            out.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
}

// A '\r' is no separator here, so it stays attached to the last field unless the line was trimmed
// before.
void splitBlanksAndTabs(QByteArrayView line, Fields& out)
{
    out.clear();
    const char* p = line.data();
    const char* end = p + line.size();
    auto sep = [](char c) { return c == ' ' || c == '\t'; };
    while (p < end) {
        while (p < end && sep(*p))
            ++p;
        if (p == end)
            break;
        const char* start = p;
        while (p < end && !sep(*p))
            ++p;
        out.append(QByteArrayView(start, p - start));
    }
}

// The fields of the data files are plain numbers ("-122.309", "11680"): std::from_chars reads
// those without Qt's locale-aware path, several times faster on files of millions of fields.
// Anything else it would read otherwise or not at all (a leading '+' or blank, an exponent beyond
// the range, hex) goes to Qt's reading; what Qt reads as no finite number ("nan", "inf") is no
// number here either.
namespace {
// A lone "-" and forms such as ".5" or "+5" fail this test and are left to Qt.
bool plainNumberStart(QByteArrayView field)
{
    const qsizetype digit = !field.isEmpty() && field.front() == '-' ? 1 : 0;
    return digit < field.size() && field[digit] >= '0' && field[digit] <= '9';
}
} // namespace

int toInt(QByteArrayView field)
{
    if (plainNumberStart(field)) {
        int value = 0;
        const char* end = field.data() + field.size();
        const auto [stop, error] = std::from_chars(field.data(), end, value);
        // The whole field must be consumed: "12.5" stops at the dot, and Qt rejects it too, giving
        // 0. "2147483648" overflows in both readings and also gives 0.
        if (error == std::errc() && stop == end)
            return value;
    }
    bool ok = false;
    const int value = field.toInt(&ok, 10);
    return ok ? value : 0;
}

bool readDouble(QByteArrayView field, double* out)
{
    if (plainNumberStart(field)) {
        double value = 0.0;
        const char* end = field.data() + field.size();
        const auto [stop, error] = std::from_chars(field.data(), end, value);
        if (error == std::errc() && stop == end && std::isfinite(value)) {
            *out = value;
            return true;
        }
    }
    bool ok = false;
    const double value = field.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

// A bad field and a true zero look alike here; callers that must tell them apart need
// readDouble().
double toDouble(QByteArrayView field)
{
    double value = 0.0;
    return readDouble(field, &value) ? value : 0.0;
}

// Rebuilds a text that splitting took apart: "KSEA", "SEATTLE", "TACOMA" from 1 gives "SEATTLE
// TACOMA". Runs of blanks in the original line come back as one.
QByteArray joined(const Fields& fields, int first)
{
    QByteArray all;
    for (int i = first; i < fields.size(); ++i) {
        if (i > first)
            all.append(' ');
        all.append(fields[i]);
    }
    return all;
}

bool startsWith(QByteArrayView text, const char* prefix)
{
    return text.startsWith(QByteArrayView(prefix));
}

bool contains(QByteArrayView text, const char* needle)
{
    return text.indexOf(QByteArrayView(needle)) >= 0;
}

} // namespace textlines
