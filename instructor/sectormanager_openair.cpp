#include "instructor/sectormanager.h"

#include "airspace/openairreader.h"
#include "airspace/sectorfile.h"

#include <vector>

// OpenAir airspace text, read by the reader the navigation-data import shares.

SectorManager::Batch SectorManager::readOpenAir(const QString& path)
{
    Batch batch;
    batch.path = path;
    batch.kind = "sectors from OpenAir";
    QByteArray content;
    if (!sectorfile::readFileForLines(path, MaxFileBytes, &content, &batch.error))
        return batch;
    batch.error = sectorfile::emptyOrBinary(content);
    if (!batch.error.isEmpty())
        return batch;

    openair::Reading reading = openair::read(content, path);
    std::vector<Stored> read;
    read.reserve(reading.airspaces.size());
    for (openair::Drawn& airspace : reading.airspaces)
        read.push_back(stored(std::move(airspace.sector)));
    // The file's own part of every key, worked out once: it asks the file system.
    batch.keyed = underPrefix(generatedKey(path, QString()), std::move(read));
    batch.leftOut = std::move(reading.leftOut);
    return batch;
}
