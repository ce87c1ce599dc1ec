#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

class QIODevice;

// Line and field handling shared by the text-format importers. Files are read as bytes and split
// into views, so a global data file of millions of lines is read without building a QString per
// field; texts reach the database as UTF-8 through BulkStatement.
namespace textlines {

using Fields = QVarLengthArray<QByteArrayView, 32>;

// Reads a device line by line in large blocks. A line excludes its '\n'; a last line without one
// still counts. The view stays valid until the next call.
class LineReader
{
public:
    explicit LineReader(QIODevice* device, qsizetype blockSize = 1 << 20);
    bool next(QByteArrayView& line);

private:
    bool fill();

    QIODevice* m_device;
    QByteArray m_buffer;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    qsizetype m_blockSize;
    bool m_atEnd = false;
};

// Number of lines the device holds from its current position, empty lines included.
qint64 countLines(QIODevice* device);

// Strips ASCII white space (blanks, tabs, CR, LF, VT, FF) from both ends.
QByteArrayView trimmed(QByteArrayView text);

// Splits at runs of the separator: empty fields are dropped, so no field is empty.
void splitRuns(QByteArrayView line, char separator, Fields& out);
// Splits at every separator: empty fields are kept, so a field's number is its position.
void splitEvery(QByteArrayView line, char separator, Fields& out);
// Splits at blanks and tabs alike, runs counting as one separator.
void splitBlanksAndTabs(QByteArrayView line, Fields& out);

// Base-10 integer, 0 when the field is not one or does not fit 32 bits.
int toInt(QByteArrayView field);
// A decimal number: false, and `out` untouched, when the field is not one, or is one no double
// holds ("nan", "inf", "1e999").
bool readDouble(QByteArrayView field, double* out);
// readDouble(), 0 when the field is not a number.
double toDouble(QByteArrayView field);

// Fields from `first` to the end joined by single blanks; empty when there are none.
QByteArray joined(const Fields& fields, int first);

bool startsWith(QByteArrayView text, const char* prefix);
bool contains(QByteArrayView text, const char* needle);

} // namespace textlines
