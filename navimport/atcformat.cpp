/*
 * Turns an ATC frequency list into Frequency records, in steps that share no state. A caller finds
 * the list with inputFile(), reads its content, and lets readingFor() pick the reading. That same
 * reading then goes to lines() and to parseLine(), since it decides both how bytes become text and
 * how types and names are taken from the fields.
 */
#include "navimport/atcformat.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace atc {

QString inputFile(const QString& folder)
{
    const QDir dir(folder);
    // Unsorted keeps the order in which the file system lists the entries, so among several .dat
    // files the first listed wins, whatever its name.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        if (info.fileName().endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
            return info.filePath();
    }
    // A .txt file is considered after the whole folder has been searched for .dat, so its place in
    // the listing gives it no precedence.
    for (const QFileInfo& info : entries) {
        const QString suffix = info.suffix();
        if (suffix.compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0
            || suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
            return info.filePath();
    }
    return QString();
}

Reading readingFor(const QByteArray& content)
{
    // Content shorter than 100 bytes is checked whole, and empty content gives Text.
    return content.left(100).contains('\0') ? Reading::Bytes : Reading::Text;
}

QStringList lines(const QByteArray& content, Reading reading)
{
    QStringList out;
    if (reading == Reading::Bytes) {
        // Latin-1 maps each byte to one character, so no byte sequence is invalid and NULs stay in
        // the lines.
        const QString text = QString::fromLatin1(content);
        for (const QString& piece : text.split(QLatin1Char('\n'))) {
            const QString line = piece.trimmed();
            if (!line.isEmpty())
                out << line;
        }
        return out;
    }
    const QString text = QString::fromUtf8(content);
    for (const QString& piece : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of CRLF line ends and lets an indented # or ;
        // count as a comment.
        const QString line = piece.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        out << line;
    }
    return out;
}

QString typeForCode(int code)
{
    switch (code) {
    case 1:
    case 2:
    case 3: return QStringLiteral("ATIS");
    case 4: return QStringLiteral("GND");
    case 5: return QStringLiteral("TWR");
    case 6:
    case 14: return QStringLiteral("APP");
    case 7:
    case 15: return QStringLiteral("DEP");
    case 8: return QStringLiteral("CTAF");
    case 9: return QStringLiteral("CLD");
    case 10: return QStringLiteral("GMP");
    case 11: return QStringLiteral("RMP");
    case 12: return QStringLiteral("TFC");
    case 13: return QStringLiteral("FSS");
    default: break;
    }
    return QStringLiteral("OTHER");
}

namespace {

// Type field of the comma and white-space layouts: a code when it is an integer, else a text.
QString typeFromField(const QString& field)
{
    const QString code = field.trimmed();
    bool ok = false;
    const int value = code.toInt(&ok, 10);
    // "5" gives TWR and "99" gives OTHER, while "twr" is no integer and is kept as TWR.
    return ok ? typeForCode(value) : code.toUpper();
}

QString oneLetterType(const QString& type)
{
    if (type == QLatin1String("T"))
        return QStringLiteral("TWR");
    if (type == QLatin1String("G"))
        return QStringLiteral("GND");
    if (type == QLatin1String("A"))
        return QStringLiteral("APP");
    if (type == QLatin1String("D"))
        return QStringLiteral("DEP");
    return type;
}

} // namespace

bool parseLine(const QString& line, Reading reading, Frequency& out)
{
    enum class Layout { Pipe, Comma, Blank };
    Layout layout = Layout::Blank;
    QStringList fields;
    // The pipe is tested first, so commas in a pipe-separated line remain part of its fields.
    if (line.contains(QLatin1Char('|'))) {
        layout = Layout::Pipe;
        fields = line.split(QLatin1Char('|'));
    } else if (line.contains(QLatin1Char(','))) {
        layout = Layout::Comma;
        fields = line.split(QLatin1Char(','));
    } else {
        fields = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    if (fields.size() < 3)
        return false;

    const QString airport = fields.at(0).trimmed().toUpper();
    if (airport.size() != 4)
        return false;
    bool ok = false;
    const double frequency = fields.at(1).trimmed().toDouble(&ok);
    // Both limits are accepted. The negated form also rejects NaN, for which every comparison is
    // false.
    if (!ok || !(frequency >= 100.0 && frequency <= 1400.0))
        return false;

    Frequency f;
    f.airport = airport;
    f.frequency = frequency;
    switch (layout) {
    case Layout::Pipe:
        f.type = fields.at(2).trimmed().toUpper();
        // The letters are matched in upper case, so this has to follow toUpper(); longer types
        // pass through unchanged.
        if (reading == Reading::Bytes)
            f.type = oneLetterType(f.type);
        if (fields.size() > 3)
            f.name = fields.at(3).trimmed();
        break;
    case Layout::Comma:
        f.type = typeFromField(fields.at(2));
        if (fields.size() > 3) {
            // In the text reading a name may contain commas: "KSEA,119.9,5,Tower, West" gives
            // "Tower, West", whereas the byte reading stops at "Tower".
            f.name = reading == Reading::Text ? fields.mid(3).join(QLatin1Char(','))
                                              : fields.at(3).trimmed();
        }
        break;
    case Layout::Blank:
        f.type = typeFromField(fields.at(2));
        // Runs of white space were collapsed before the split, so the words of the name are
        // rejoined with single spaces; with three fields the name is empty.
        f.name = fields.mid(3).join(QLatin1Char(' '));
        break;
    }
    // Assigned once everything has been accepted, so a rejected line leaves the caller's record as
    // it was.
    out = f;
    return true;
}

} // namespace atc
