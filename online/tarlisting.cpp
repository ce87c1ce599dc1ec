/*
 * Turns the text of a verbose tar listing into Member records and refuses lines whose form it does
 * not recognise. listArguments() fixes the output format that parseLine() relies on, so the two
 * must change together. parse() splits a whole listing and gives each line to parseLine(), which
 * checks the columns before the name and leaves the name itself to unquote(). Results go through
 * the out pointers only on success, so a caller's values survive a false answer.
 */
#include "online/tarlisting.h"

namespace tarlisting {

namespace {

// Empty text is refused, so an owner such as "/0" or "0/" fails in parseLine().
bool allDigits(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

} // namespace

QStringList listArguments(const QString& packagePath)
{
    // The f closes the option group because the archive path must follow it as its value.
    return {QStringLiteral("--numeric-owner"), QStringLiteral("--quoting-style=c"), QStringLiteral("-tvzf"),
            packagePath};
}

bool unquote(const QByteArray& text, qsizetype quote, QByteArray* out, qsizetype* end)
{
    if (quote < 0 || quote >= text.size() || text.at(quote) != '"')
        return false;
    QByteArray bytes;
    for (qsizetype k = quote + 1; k < text.size(); ++k) {
        const char c = text.at(k);
        if (c == '"') {
            *out = bytes;
            *end = k + 1;
            return true;
        }
        if (c != '\\') {
            bytes.append(c);
            continue;
        }
        if (++k >= text.size())
            return false;
        const char e = text.at(k);
        if (isOctal(e)) {
            int value = 0;
            int digits = 0;
            // Up to three digits are read: \303 gives (3*8+0)*8+3 = 195, byte 0xC3. The loop stops
            // one past the last digit, so k steps back and the for loop's ++k lands on the next
            // unread character.
            while (digits < 3 && k < text.size() && isOctal(text.at(k))) {
                value = value * 8 + (text.at(k) - '0');
                ++digits;
                ++k;
            }
            --k;
            // \377 is 255, the largest byte; \400 would be 256 and is refused instead of being cut
            // to 0.
            if (value > 0xFF)
                return false;
            bytes.append(char(value));
            continue;
        }
        switch (e) {
        case 'a': bytes.append('\a'); break;
        case 'b': bytes.append('\b'); break;
        case 'f': bytes.append('\f'); break;
        case 'n': bytes.append('\n'); break;
        case 'r': bytes.append('\r'); break;
        case 't': bytes.append('\t'); break;
        case 'v': bytes.append('\v'); break;
        default: bytes.append(e); break; // \\, \", \? and the like stand for themselves
        }
    }
    return false;
}

bool parseLine(const QByteArray& line, Member* member)
{
    const qsizetype quote = line.indexOf('"');
    if (quote < 1 || line.at(quote - 1) != ' ')
        return false;
    // Before the name only the mode, owner, size and time stamp, none of which holds a quote.
    const QList<QByteArray> fields = line.left(quote).simplified().split(' ');
    if (fields.size() < 4)
        return false;
    const QByteArray& mode = fields.at(0);
    const QByteArray& owner = fields.at(1);
    const QByteArray& size = fields.at(2);
    if (mode.size() != 10)
        return false;
    const qsizetype slash = owner.indexOf('/');
    if (slash < 0 || !allDigits(owner.left(slash)) || !allDigits(owner.mid(slash + 1)))
        return false;
    Member m;
    m.type = mode.at(0);
    // Eighteen digits stay below the qint64 limit of about 9.22e18, so the conversion cannot
    // overflow. A device showing "1,3" keeps size -1.
    if (allDigits(size) && size.size() <= 18) {
        m.size = size.toLongLong();
    } else if (m.type != 'c' && m.type != 'b') {
        // Only a device shows "major,minor" in place of a size.
        return false;
    }
    QByteArray name;
    qsizetype end = 0;
    if (!unquote(line, quote, &name, &end))
        return false;
    // A regular file or a folder ends with its name; a link goes on with " -> " or " link to " and
    // its target, which nothing here needs.
    if ((m.type == '-' || m.type == 'd') && end != line.size())
        return false;
    m.name = QString::fromUtf8(name);
    *member = m;
    return true;
}

bool parse(const QByteArray& listing, int maxMembers, QList<Member>* members)
{
    QList<Member> out;
    const QList<QByteArray> lines = listing.split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        Member member;
        // The limit is tested before parsing: with maxMembers 2, a third non-empty line fails the
        // whole listing.
        if (out.size() >= maxMembers || !parseLine(line, &member))
            return false;
        out.append(member);
    }
    *members = out;
    return true;
}

} // namespace tarlisting
