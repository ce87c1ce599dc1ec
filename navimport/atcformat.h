#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The ATC frequency list of a navigation-data folder: one airport frequency per line, fields
// separated by "|", by "," or by white space, chosen per line. Older lists are binary-ish files
// with NUL bytes; they are read byte by byte and use one-letter types. No database is touched
// here.
namespace atc {

enum class Reading { Text, Bytes };

struct Frequency
{
    QString airport;
    QString type;
    double frequency = 0.0;
    QString name;
};

// The list to read in a folder: the first "*.dat" file as the folder lists it, else the first
// ".dat" or ".txt" file; empty when there is none.
QString inputFile(const QString& folder);

// Byte reading when a NUL byte stands among the first 100 bytes.
Reading readingFor(const QByteArray& content);

// The lines worth reading: trimmed, empty ones dropped, and in the text reading the comment
// lines beginning with "#" or ";" too.
QStringList lines(const QByteArray& content, Reading reading);

// Stored type of a numeric type code ("ATIS", "GND", "TWR" ... "OTHER").
QString typeForCode(int code);

// False for lines that carry no frequency: fewer than three fields, an airport that is not four
// characters long, or a frequency outside 100 to 1400.
bool parseLine(const QString& line, Reading reading, Frequency& out);

} // namespace atc
