/*
 * Turns the bytes of a JSON feed into lists of pilots and controllers and an optional error text,
 * without building a document for the whole feed. The parse function walks the top-level object
 * with a Scanner and hands the two lists to readArray, which lets Qt parse only the objects that
 * are kept. Their fields then pass through small readers that replace a wrong type with 0 or empty
 * text. The scanner's position is the state they share: each step starts where the previous one
 * stopped. A grammar error ends the parse and leaves the caller's feed untouched.
 */
#include "online/vatsimfeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A whole number that fits 32 bits; anything else (text, fractions, huge values) reads as 0.
int wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range must be tested before the cast, since converting a double that does not fit an int
    // is undefined. So 4 stays 4, while 4.5 and 3000000000 become 0.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

// A transponder code: the published feed sends it as text ("2000"), older layouts as a number.
int code(const QJsonValue& value)
{
    if (!value.isString())
        return wholeNumber(value);
    bool ok = false;
    // Read as decimal, so "0200" gives 200 and the leading zero is lost; whoever displays the code
    // has to pad it again.
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : 0;
}

double number(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}

QString text(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

// A facility: the published feed sends a number (4), older layouts a text ("TWR").
QString textOrNumber(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double n = value.toDouble();
        // The bound keeps the cast within qint64 and in the range where doubles hold whole numbers
        // exactly. 4.0 gives "4", 4.5 gives empty text.
        if (std::trunc(n) == n && std::abs(n) < 1e15)
            return QString::number(qint64(n));
        return QString();
    }
    return text(value);
}

// Walks JSON text without building it: each call checks one piece of the grammar and moves past
// it, or returns false at the first byte that breaks it. It takes what Qt's parser takes (".5",
// "1.", unknown escapes, raw control characters in texts) and refuses what it refuses for its
// structure, with the same nesting bound; texts it passes over are not checked for UTF-8, which
// the pilot and controller objects, parsed by Qt, are.
class Scanner
{
public:
    // Keeps pointers only, so the buffer must outlive the scanner and stay unchanged.
    Scanner(const char* begin, const char* end)
        : m_at(begin)
        , m_end(end)
    {
    }

    const char* at() const { return m_at; }
    bool atEnd() const { return m_at == m_end; }
    // At the end this gives a zero byte, which no grammar rule accepts, so callers need no bounds
    // check of their own. A zero byte inside the input looks the same, which is why atEnd compares
    // pointers.
    char peek() const { return m_at < m_end ? *m_at : '\0'; }

    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    // Leading space is consumed even when the character does not match; the character itself stays
    // in place for another try.
    bool take(char c)
    {
        skipSpace();
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }

    // `depth` counts the containers around the value.
    bool skipValue(int depth = 0)
    {
        skipSpace();
        switch (peek()) {
        case '{': return skipContainer('}', depth, true);
        case '[': return skipContainer(']', depth, false);
        case '"': return skipString();
        case 't': return skipWord("true");
        case 'f': return skipWord("false");
        case 'n': return skipWord("null");
        // Stray characters and the end of the input land here too, and fail because no digit is
        // found.
        default: return skipNumber();
        }
    }

    // Does not skip space first, so callers must already stand on the opening quote.
    bool skipString()
    {
        if (peek() != '"')
            return false;
        ++m_at;
        while (m_at < m_end) {
            const char c = *m_at++;
            if (c == '"')
                return true;
            if (c != '\\')
                continue;
            if (m_at == m_end)
                return false;
            // The byte after a backslash is consumed here, so an escaped quote does not end the
            // text. Only the u escape demands more, namely four hex digits.
            if (*m_at++ != 'u')
                continue;
            for (int i = 0; i < 4; ++i) {
                // The cast is needed because isxdigit is undefined for negative char values, which
                // bytes above 127 can be.
                if (m_at == m_end || !std::isxdigit(static_cast<unsigned char>(*m_at)))
                    return false;
                ++m_at;
            }
        }
        return false;
    }

private:
    // Bounds the recursion between skipValue and skipContainer, so deeply nested input cannot
    // exhaust the stack.
    static constexpr int MaxDepth = 1024;

    bool skipContainer(char close, int depth, bool members)
    {
        if (depth >= MaxDepth)
            return false;
        ++m_at;
        skipSpace();
        // The empty container is handled before the loop because the loop insists on a value after
        // each comma; that is what refuses "[1,]".
        if (peek() == close) {
            ++m_at;
            return true;
        }
        for (;;) {
            if (members) {
                skipSpace();
                if (!skipString() || !take(':'))
                    return false;
            }
            if (!skipValue(depth + 1))
                return false;
            skipSpace();
            if (peek() == close) {
                ++m_at;
                return true;
            }
            if (!take(','))
                return false;
        }
    }

    bool skipWord(const char* word)
    {
        const qsizetype length = qsizetype(std::strlen(word));
        // The remaining length is compared first, so memcmp cannot read past the end. For "truex"
        // the word passes and the caller then refuses the x.
        if (m_end - m_at < length || std::memcmp(m_at, word, size_t(length)) != 0)
            return false;
        m_at += length;
        return true;
    }

    // How many digits were passed over.
    qsizetype skipDigits()
    {
        const char* start = m_at;
        while (m_at < m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at - start;
    }

    bool skipNumber()
    {
        if (peek() == '-')
            ++m_at;
        qsizetype digits = 0;
        // A leading zero stands alone: "01" stops after the 0, and the caller fails on the 1.
        if (peek() == '0') {
            ++m_at;
            digits = 1;
        } else {
            digits = skipDigits();
        }
        if (peek() == '.') {
            ++m_at;
            // Digits on both sides of the point count together, so ".5" and "1." pass while "."
            // and "-" fail below.
            digits += skipDigits();
        }
        if (digits == 0)
            return false;
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            if (skipDigits() == 0)
                return false;
        }
        return true;
    }

    const char* m_at;
    const char* m_end;
};

// Wraps the bytes without copying them, so the result is valid only while the feed's buffer is.
QByteArray view(const char* begin, const char* end)
{
    return QByteArray::fromRawData(begin, end - begin);
}

// The member name between the quotes; names written with escapes are decoded like any text.
QString memberName(const char* begin, const char* end)
{
    const QByteArray quoted = view(begin, end);
    if (!quoted.contains('\\'))
        return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    // The quoted text is wrapped in brackets because Qt's parser expects an array or object at the
    // top. If Qt refuses it, the array is empty and the result is empty text.
    return QJsonDocument::fromJson('[' + quoted + ']').array().at(0).toString();
}

// Reads the array at the scanner into `entries`, at most MaxEntries objects; other elements are
// checked and passed over.
template <typename Entry>
bool readArray(Scanner& scanner, QList<Entry>* entries, bool* isArray)
{
    // A repeated member starts afresh, so the last list in the feed replaces an earlier one.
    entries->clear();
    scanner.skipSpace();
    *isArray = scanner.peek() == '[';
    // Null or another type is no error as long as its grammar holds; the list stays empty and the
    // flag tells the caller there was no array.
    if (!*isArray)
        return scanner.skipValue();
    scanner.take('[');
    scanner.skipSpace();
    if (scanner.take(']'))
        return true;
    for (;;) {
        scanner.skipSpace();
        const char* start = scanner.at();
        const bool object = scanner.peek() == '{';
        // Depth 2 stands for the feed's object and this array, which were opened without
        // skipContainer but still count towards the nesting bound.
        if (!scanner.skipValue(2))
            return false;
        if (object && entries->size() < vatsimfeed::MaxEntries) {
            QJsonParseError error;
            const QJsonDocument element = QJsonDocument::fromJson(view(start, scanner.at()), &error);
            // The scanner has passed this object already, so an error here is something only Qt
            // checks, such as bad UTF-8. It fails the whole feed, not just the entry.
            if (error.error != QJsonParseError::NoError)
                return false;
            entries->append(Entry::fromJson(element.object()));
        }
        if (scanner.take(']'))
            return true;
        if (!scanner.take(','))
            return false;
    }
}

} // namespace

VatsimPilot VatsimPilot::fromJson(const QJsonObject& object)
{
    VatsimPilot pilot;
    pilot.cid = wholeNumber(object.value(QLatin1String("cid")));
    pilot.callsign = text(object.value(QLatin1String("callsign")));
    pilot.latitude = number(object.value(QLatin1String("latitude")));
    pilot.longitude = number(object.value(QLatin1String("longitude")));
    pilot.altitude = number(object.value(QLatin1String("altitude")));
    pilot.heading = wholeNumber(object.value(QLatin1String("heading")));
    pilot.groundspeed = wholeNumber(object.value(QLatin1String("groundspeed")));
    // Pilots who filed nothing carry null here.
    const QJsonObject plan = object.value(QLatin1String("flight_plan")).toObject();
    // Without a plan the object is empty, and these four fields become empty text.
    pilot.departure = text(plan.value(QLatin1String("departure")));
    pilot.arrival = text(plan.value(QLatin1String("arrival")));
    pilot.aircraft = text(plan.value(QLatin1String("aircraft")));
    pilot.route = text(plan.value(QLatin1String("route")));
    pilot.transponder = code(object.value(QLatin1String("transponder")));
    return pilot;
}

VatsimController VatsimController::fromJson(const QJsonObject& object)
{
    VatsimController controller;
    controller.cid = wholeNumber(object.value(QLatin1String("cid")));
    controller.callsign = text(object.value(QLatin1String("callsign")));
    controller.frequency = text(object.value(QLatin1String("frequency")));
    controller.latitude = number(object.value(QLatin1String("latitude")));
    controller.longitude = number(object.value(QLatin1String("longitude")));
    controller.visual_range = wholeNumber(object.value(QLatin1String("visual_range")));
    controller.facility = textOrNumber(object.value(QLatin1String("facility")));
    return controller;
}

namespace vatsimfeed {

bool parse(const QByteArray& bytes, Feed* feed)
{
    // Filled locally and moved to the caller only at the end, so a feed that breaks halfway does
    // not leave partial lists.
    Feed read;
    Scanner scanner(bytes.constData(), bytes.constData() + bytes.size());
    scanner.skipSpace();
    if (scanner.peek() == '[') {
        // Valid JSON of another shape holds no lists.
        if (!scanner.skipValue())
            return false;
    } else if (scanner.peek() != '{') {
        // Covers empty input and top-level texts, numbers and words.
        return false;
    } else {
        scanner.take('{');
        if (!scanner.take('}')) {
            for (;;) {
                scanner.skipSpace();
                const char* nameStart = scanner.at();
                if (!scanner.skipString())
                    return false;
                const QString name = memberName(nameStart, scanner.at());
                if (!scanner.take(':'))
                    return false;
                bool ok = true;
                if (name == QLatin1String("pilots")) {
                    ok = readArray(scanner, &read.pilots, &read.hasPilots);
                } else if (name == QLatin1String("controllers")) {
                    ok = readArray(scanner, &read.controllers, &read.hasControllers);
                } else if (name == QLatin1String("error")) {
                    scanner.skipSpace();
                    const char* valueStart = scanner.at();
                    const bool isText = scanner.peek() == '"';
                    ok = scanner.skipValue(1);
                    // Set for any value, null included; the message is filled only when the value
                    // is text, and is cut to the maximum length.
                    read.hasError = true;
                    if (ok && isText)
                        read.error = memberName(valueStart, scanner.at()).left(MaxErrorLength);
                } else {
                    // Unknown members are dropped, but their grammar still has to be right.
                    ok = scanner.skipValue(1);
                }
                if (!ok)
                    return false;
                if (scanner.take('}'))
                    break;
                // After a comma the loop demands another quoted name, so a trailing comma before
                // the closing brace is refused.
                if (!scanner.take(','))
                    return false;
            }
        }
    }
    scanner.skipSpace();
    // Only space may follow the top-level value; anything else, such as a second object, refuses
    // the feed.
    if (!scanner.atEnd())
        return false;
    *feed = std::move(read);
    return true;
}

} // namespace vatsimfeed
