/*
 * Parses one line of agent JSON in place and hands its fields to an aircraft record. read() walks
 * the line once with the cursor m_at and fills m_fields; strings are kept as offsets into the
 * caller's bytes, so later calls need those bytes alive. Array elements of the whole line share
 * one pool, m_elements, where each array field holds a first index and a count. applyTo() passes
 * this object to AgentStatusFields::apply as the source of values. A failed read() can leave
 * fields half filled, so use the accessors only after it returned true.
 */
#include "sim/agentstatusline.h"

#include <QtNumeric>

#include <charconv>
#include <limits>
#include <string_view>

namespace {

// Compares bytes directly: std::isdigit is undefined for a negative char, which bytes beyond ASCII
// can be.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

static_assert(AgentStatusFields::Count <= std::numeric_limits<qint8>::max(), "key indexes fit m_keyAt");

AgentStatusLine::AgentStatusLine()
{
    // -1 means no key is remembered for that place, which sends readObject() to the search by
    // name. read() does not reset this table, so it carries over from line to line.
    m_keyAt.fill(-1);
}

bool AgentStatusLine::read(QByteArrayView line)
{
    m_data = line.constData();
    // Offsets are int, so a longer line is clamped here and refused by the comparison below
    // instead of wrapping in the cast.
    m_size = int(qMin<qsizetype>(line.size(), std::numeric_limits<int>::max()));
    if (m_size != line.size())
        return false;
    m_at = 0;
    m_elementCount = 0;
    // Without this reset a key of the previous line would show through and also trip the duplicate
    // check in readObject(). m_elements needs no reset, being reached only through a field's first
    // and count.
    m_fields.fill(Field());
    if (!readObject())
        return false;
    skipSpace();
    // Only white space may follow the closing brace.
    if (m_at != m_size)
        return false;
    const Field& type = m_fields[AgentStatusFields::Type];
    return type.kind == Field::Value && type.scalar.kind == Scalar::String
           && std::string_view(m_data + type.scalar.begin, size_t(type.scalar.length)) == "status";
}

QLatin1StringView AgentStatusLine::agentIdText() const
{
    const Field& field = m_fields[AgentStatusFields::AgentId];
    if (field.kind != Field::Value || field.scalar.kind != Scalar::String)
        return QLatin1StringView();
    return textOf(field.scalar);
}

// Returns false and leaves target alone when the key is absent, an array, or a scalar other than a
// string, null included. Equal text is not assigned again, which spares an allocation.
bool AgentStatusLine::text(AgentStatusFields::Key key, QString& target) const
{
    const Field& field = m_fields[size_t(key)];
    if (field.kind != Field::Value || field.scalar.kind != Scalar::String)
        return false;
    const QLatin1StringView text = textOf(field.scalar);
    // Empty text is assigned even when it compares equal, because == does not tell a null QString
    // from an empty one.
    if (text.isEmpty() || target != text)
        target = QString(text);
    return true;
}

void AgentStatusLine::texts(AgentStatusFields::Key key, QStringList& target) const
{
    const Field& field = m_fields[size_t(key)];
    // An absent or scalar field counts as zero elements, so target ends up empty.
    const int count = field.kind == Field::Array ? field.count : 0;
    // Kept as it is only when every element is the same non-empty string already.
    bool same = target.size() == count;
    for (int i = 0; same && i < count; ++i) {
        const Scalar& element = m_elements[size_t(field.first + i)];
        same = element.kind == Scalar::String && element.length > 0 && target.at(i) == textOf(element);
    }
    if (same)
        return;
    target.clear();
    for (int i = 0; i < count; ++i) {
        const Scalar& element = m_elements[size_t(field.first + i)];
        // Elements that are not strings keep their place as a null QString: ["A",5,"B"] gives
        // three entries, the middle one null.
        target.append(element.kind == Scalar::String ? QString(textOf(element)) : QString());
    }
}

void AgentStatusLine::applyTo(RemoteAircraft& aircraft, qint64 nowMs) const
{
    AgentStatusFields::apply(aircraft, *this, nowMs);
}

// Undefined tells a missing key from an explicit null. For an array the result is an empty array
// that only marks the kind; its contents come through elements() or texts().
QJsonValue AgentStatusLine::value(AgentStatusFields::Key key) const
{
    const Field& field = m_fields[size_t(key)];
    switch (field.kind) {
    case Field::Absent:
        return QJsonValue(QJsonValue::Undefined);
    case Field::Array:
        return QJsonValue(QJsonValue::Array);
    case Field::Value:
        break;
    }
    return scalarValue(field.scalar);
}

QJsonValue AgentStatusLine::scalarValue(const Scalar& scalar) const
{
    switch (scalar.kind) {
    case Scalar::Integer:
        return QJsonValue(scalar.integer);
    case Scalar::Double:
        return QJsonValue(scalar.number);
    case Scalar::True:
        return QJsonValue(true);
    case Scalar::False:
        return QJsonValue(false);
    case Scalar::Null:
        break;
    case Scalar::String:
        // Latin-1 decoding is exact because readString() admits ASCII only. The text is copied, so
        // the value outlives the line.
        return QJsonValue(QString::fromLatin1(m_data + scalar.begin, scalar.length));
    }
    return QJsonValue(QJsonValue::Null);
}

void AgentStatusLine::skipSpace()
{
    while (m_at < m_size) {
        const char c = m_data[m_at];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_at;
    }
}

// One object of keys with scalars or arrays of scalars.
bool AgentStatusLine::readObject()
{
    skipSpace();
    if (m_at >= m_size || m_data[m_at] != '{')
        return false;
    ++m_at;
    skipSpace();
    // Handled ahead of the loop, which demands a key on each turn; that demand is also what
    // refuses a trailing comma.
    if (m_at < m_size && m_data[m_at] == '}') {
        ++m_at;
        return true;
    }
    for (int members = 0;; ++members) {
        // Tested before a member is read: 128 members pass, a 129th fails, and members stays a
        // valid index into m_keyAt.
        if (members >= MaxMembers)
            return false;
        int keyBegin = 0;
        int keyLength = 0;
        skipSpace();
        if (!readString(keyBegin, keyLength))
            return false;
        skipSpace();
        if (m_at >= m_size || m_data[m_at] != ':')
            return false;
        ++m_at;
        skipSpace();
        if (m_at >= m_size)
            return false;
        Field field;
        if (m_data[m_at] == '[') {
            ++m_at;
            field.kind = Field::Array;
            field.first = m_elementCount;
            skipSpace();
            if (m_at < m_size && m_data[m_at] == ']') {
                ++m_at;
            } else {
                for (;;) {
                    // The bound covers all arrays of the line together, not each one.
                    if (m_elementCount >= MaxElements)
                        return false;
                    skipSpace();
                    if (!readScalar(m_elements[size_t(m_elementCount)]))
                        return false;
                    ++m_elementCount;
                    skipSpace();
                    if (m_at >= m_size)
                        return false;
                    const char c = m_data[m_at++];
                    if (c == ']')
                        break;
                    if (c != ',')
                        return false;
                }
            }
            field.count = m_elementCount - field.first;
        } else {
            field.kind = Field::Value;
            if (!readScalar(field.scalar))
                return false;
        }
        const std::string_view name(m_data + keyBegin, size_t(keyLength));
        int key = m_keyAt[size_t(members)];
        // The remembered key is only a guess and is confirmed by name, so a line with another key
        // order costs a search but cannot misplace a value.
        if (key < 0 || AgentStatusFields::names[size_t(key)] != name) {
            key = AgentStatusFields::keyNamed(name);
            m_keyAt[size_t(members)] = qint8(key);
        }
        // A negative key is a name the record does not use. Its value has been parsed, and so
        // checked, before being dropped here.
        if (key >= 0) {
            // Which of two equal keys a JSON reader keeps is its own choice: the general way decides.
            if (m_fields[size_t(key)].kind != Field::Absent)
                return false;
            m_fields[size_t(key)] = field;
        }
        skipSpace();
        if (m_at >= m_size)
            return false;
        const char c = m_data[m_at++];
        if (c == '}')
            return true;
        if (c != ',')
            return false;
    }
}

// A string of printable ASCII without escapes, whose bytes are the text.
bool AgentStatusLine::readString(int& begin, int& length)
{
    if (m_at >= m_size || m_data[m_at] != '"')
        return false;
    // Begin lies past the opening quote and length leaves out the closing one: for "AB" with its
    // quote at 10, begin is 11, length 2, and m_at ends at 14.
    begin = ++m_at;
    while (m_at < m_size) {
        const unsigned char c = static_cast<unsigned char>(m_data[m_at]);
        if (c == '"') {
            length = m_at - begin;
            ++m_at;
            return true;
        }
        if (c < 0x20 || c >= 0x80 || c == '\\')
            return false;
        ++m_at;
    }
    return false;
}

bool AgentStatusLine::readScalar(Scalar& scalar)
{
    if (m_at >= m_size)
        return false;
    switch (m_data[m_at]) {
    case '"':
        scalar.kind = Scalar::String;
        return readString(scalar.begin, scalar.length);
    case 't':
        return readWord("true", Scalar::True, scalar);
    case 'f':
        return readWord("false", Scalar::False, scalar);
    case 'n':
        return readWord("null", Scalar::Null, scalar);
    default:
        // Whatever is left is tried as a number, which is how a nested object or array gets
        // refused: it starts with neither a minus nor a digit.
        return readNumber(scalar);
    }
}

bool AgentStatusLine::readWord(const char* word, Scalar::Kind kind, Scalar& scalar)
{
    const std::string_view expected(word);
    // The length is tested first so that the view stays inside the line. What follows the word is
    // left to the caller, which refuses truex at the x.
    if (m_size - m_at < int(expected.size()) || std::string_view(m_data + m_at, expected.size()) != expected)
        return false;
    m_at += int(expected.size());
    scalar.kind = kind;
    return true;
}

// A number in JSON's own grammar. Written without fraction or exponent it is an integer while it
// fits 64 bits, as a JSON object keeps it; otherwise the nearest double. A number beyond a double's
// range (or down to nothing) is left to the general way.
bool AgentStatusLine::readNumber(Scalar& scalar)
{
    const int begin = m_at;
    bool integral = true;
    if (m_at < m_size && m_data[m_at] == '-')
        ++m_at;
    if (m_at >= m_size || !isDigit(m_data[m_at]))
        return false;
    // No digit is taken after a leading zero, so 012 stops at the 1 and the caller refuses it.
    if (m_data[m_at] == '0') {
        ++m_at;
    } else {
        while (m_at < m_size && isDigit(m_data[m_at]))
            ++m_at;
    }
    if (m_at < m_size && m_data[m_at] == '.') {
        integral = false;
        ++m_at;
        if (m_at >= m_size || !isDigit(m_data[m_at]))
            return false;
        while (m_at < m_size && isDigit(m_data[m_at]))
            ++m_at;
    }
    if (m_at < m_size && (m_data[m_at] == 'e' || m_data[m_at] == 'E')) {
        integral = false;
        ++m_at;
        if (m_at < m_size && (m_data[m_at] == '+' || m_data[m_at] == '-'))
            ++m_at;
        if (m_at >= m_size || !isDigit(m_data[m_at]))
            return false;
        while (m_at < m_size && isDigit(m_data[m_at]))
            ++m_at;
    }
    if (m_at - begin > MaxNumberChars)
        return false;
    const char* first = m_data + begin;
    const char* last = m_data + m_at;
    if (integral) {
        qint64 integer = 0;
        // from_chars ignores the locale and needs no terminating zero, which the line does not
        // promise. 9223372036854775808 is one too large for qint64, fails here and goes on to the
        // double below.
        const auto [end, error] = std::from_chars(first, last, integer);
        if (error == std::errc() && end == last) {
            scalar.kind = Scalar::Integer;
            scalar.integer = integer;
            return true;
        }
    }
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || !qIsFinite(number))
        return false;
    scalar.kind = Scalar::Double;
    scalar.number = number;
    return true;
}
