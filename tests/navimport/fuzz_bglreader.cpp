#include "navimport/bglreader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// libFuzzer entry: the input is the whole content of one BGL file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    BglReader reader;
    reader.parseData(bytes, QStringLiteral("fuzz.bgl"));
    // Merging walks every record once more, copying all nested lists.
    BglReader merged;
    merged.mergeFrom(reader);
    return 0;
}
